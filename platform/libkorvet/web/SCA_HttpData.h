// A response body that is not a built page: a loaded resource file or the
// lines of an XML feed, with its content type and disposition.
#pragma once

#include "SCA_Object.h"

#include <string>

class SCA_StringList;

// Largest file LoadFile reads into memory; larger files are sent from disk
// (reply kind 2).
constexpr SCA_ULONG SCA_HTTP_LOAD_MAX = 16u << 20;

class SCA_HttpData : public SCA_Object {
public:
    SCA_HttpData();
    SCA_HttpData(const SCA_HttpData&) = default;
    SCA_HttpData& operator=(const SCA_HttpData&) = default;

    const char* GetDataBuffer() const { return m_data.data(); }
    SCA_ULONG GetDataLength() const { return static_cast<SCA_ULONG>(m_data.size()); }

    // "" until set; the core then sends "application/octet-stream".
    const char* GetContentType() const { return m_contentType.c_str(); }
    void SetContentType(const char* text);
    const char* GetContentDisposition() const { return m_contentDisposition.c_str(); }
    // The whole text (at most 4096 bytes); a text holding a line break or a
    // control character is refused (0), so no header can be forged through it.
    int SetContentDisposition(const char* text);

    // Reads the file at path into the body: a regular file, not through a
    // symbolic link at its last component, at most SCA_HTTP_LOAD_MAX bytes.
    // The content type is chosen by the file's extension (SCA_HttpContentType)
    // unless one is set already. 1, or 0 (reported).
    int LoadFile(const char* path);
    // The same for a file already open (the caller keeps the descriptor).
    int LoadFileFd(int fd, const char* nameForType);
    // The lines, each followed by "\n", become the body. 1, or 0 for a null
    // list.
    int SetData(SCA_StringList* lines);
    // The bytes become the body. 1.
    int SetBytes(const char* bytes, SCA_ULONG length);

private:
    std::string m_data;
    std::string m_contentType;
    std::string m_contentDisposition;
};

// The content type a file is sent with, by its extension (case ignored):
// "text/css", "application/javascript", "image/png", "text/html; charset=utf-8",
// ...; "application/octet-stream" for any other.
const char* SCA_HttpContentType(const char* fileName);
