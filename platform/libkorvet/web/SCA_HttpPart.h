// One part of a multipart/form-data body: its bytes and the headers that
// name it. The request owns its parts. A file part may view its bytes in the
// request body it came from (a buffer, or the mapping of the file an upload
// was written to; kept alive by the part) rather than hold a copy, so an
// upload is held once, not twice; the bytes never change either way.
#pragma once

#include "SCA_Object.h"

#include <memory>
#include <string>

// Longest text of the request and part records, in bytes (the URL holds one
// more: a URL of exactly 260 bytes is still served).
constexpr SCA_ULONG SCA_HTTP_TEXT_SIZE = 260;

class SCA_HttpPart : public SCA_Object {
public:
    SCA_HttpPart();
    SCA_HttpPart(const SCA_HttpPart&) = default;
    SCA_HttpPart& operator=(const SCA_HttpPart&) = default;

    // The part's bytes (not terminated; may hold any byte).
    const char* GetData() const { return m_view ? m_view.get() : m_data.data(); }
    SCA_ULONG GetDataLength() const { return static_cast<SCA_ULONG>(m_view ? m_length : m_data.size()); }
    // Truncates or zero-fills the held bytes to the length.
    void SetDataLength(SCA_ULONG length);
    void SetData(const char* bytes, SCA_ULONG length);
    // The bytes at offset, length of body, without copying them.
    void SetDataView(std::shared_ptr<const std::string> body, std::size_t offset, std::size_t length);
    // The length bytes at bytes (whose owner keeps them alive), without
    // copying them.
    void SetDataView(std::shared_ptr<const char> bytes, std::size_t length);

    // The texts keep at most SCA_HTTP_TEXT_SIZE bytes, cut on a character
    // boundary.
    const char* GetContentType() const { return m_contentType.c_str(); }
    void SetContentType(const char* text);
    const char* GetContentDisposition() const { return m_contentDisposition.c_str(); }
    void SetContentDisposition(const char* text);
    // The form field name.
    const char* GetContentName() const { return m_contentName.c_str(); }
    void SetContentName(const char* text);
    // The uploaded file's name as the browser sent it ("" for a text part);
    // never a path to use as it stands.
    const char* GetContentFileName() const { return m_contentFileName.c_str(); }
    void SetContentFileName(const char* text);
    int IsFile() const { return m_isFile; }
    void SetIsFile(int v) { m_isFile = v; }

private:
    std::string m_data;
    std::shared_ptr<const char> m_view;
    std::size_t m_length = 0;
    std::string m_contentType;
    std::string m_contentDisposition;
    std::string m_contentName;
    std::string m_contentFileName;
    int m_isFile = 0;
};

// Copies text into a record field of at most limit bytes, cut on a UTF-8
// character boundary.
void SCA_HttpSetText(std::string* field, const char* text, SCA_ULONG limit);
