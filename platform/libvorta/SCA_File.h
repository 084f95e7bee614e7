// File object of the system: holds one platform file made by SCA_CreateFile
// and forwards to it. The file is closed when the object is destroyed.
//
// Results and error codes are those of SCA_VirtualFile; every operation on an
// object that has no platform file (never opened, or the platform file could
// not be made) fails with EBADF.
#pragma once

#include "SCA_VirtualFile.h"

class SCA_File : public SCA_VirtualFile {
public:
    SCA_File();
    ~SCA_File() override;

    // Stores the mode, makes a new platform file (an earlier one is closed)
    // and opens it. When the platform file cannot be made: error 100137, 0.
    int Open(const char* name, SCA_ULONG mode, SCA_ULONG* error) override;
    int Read(void* buffer, SCA_ULONG length, SCA_ULONG* bytesRead, SCA_ULONG* error) override;
    int Write(const void* buffer, SCA_ULONG length, SCA_ULONG* bytesWritten, SCA_ULONG* error) override;
    int ReadString(char* buffer, SCA_ULONG length, SCA_ULONG* error) override;
    int WriteString(const char* text) override;
    int Seek(SCA_ULONG high, SCA_ULONG low, SCA_ULONG* error) override;
    int GetCurrentPos(SCA_UINT64* pos) override;
    int GetCurrentPos(SCA_ULONG* high, SCA_ULONG* low) override;
    int GetFileSize(SCA_UINT64* size, SCA_ULONG* error) override;
    int SetFileSize(SCA_UINT64 size, SCA_ULONG* error) override;
    int GetProperties(SCA_ULONG* deviceMajor, SCA_ULONG* deviceMinor, SCA_UINT64* inode) override;
    SCA_ULONG GetHardLinks() override;
    int Flush() override;
    int IsEof() override;
    __attribute__((format(printf, 2, 3))) int WriteStringEx(const char* format, ...) override;

    // Move to a 64-bit position (through the high and low halves).
    int SetPos(SCA_UINT64 pos, SCA_ULONG* error);
    int Seek(SCA_UINT64 pos, SCA_ULONG* error);
    // The current position, or 0xFFFFFFFF (not the all-ones 64-bit value)
    // when it cannot be read.
    SCA_UINT64 GetPos();
    // The high half of the current position, or 0xFFFFFFFF.
    SCA_ULONG GetPosHigh();

    // Writes the UTF-8 byte-order mark (EF BB BF) at the current position,
    // which text and CSV reports put first so that spreadsheets read them as
    // UTF-8. 1, or 0 with an errno value in *error.
    int AddHeaderUtf8(SCA_ULONG* error);

    SCA_VirtualFile* GetVirtualFile() { return m_file; }
    SCA_ULONG GetOpenMode() const { return m_mode; }

private:
    SCA_File(const SCA_File&) = delete;
    SCA_File& operator=(const SCA_File&) = delete;

    SCA_VirtualFile* m_file = nullptr;
    SCA_ULONG m_mode = 0;
};
