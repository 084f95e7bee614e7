// Platform file interface, its open modes and the factory behind SCA_File.
//
// Operations return 1 on success and 0 on failure; where there is an error
// out-parameter it receives an errno value (EBADF when the file is not open).
// Positions and sizes are 64-bit, so files above 4 GiB work throughout.
#pragma once

#include "SCA_Object.h"

// Open modes, combined with |. One of SCA_FILE_READ and SCA_FILE_WRITE is
// required; the disposition bits decide what happens with the name:
// - none, or SCA_FILE_OPEN_EXISTING alone: the file must exist;
// - SCA_FILE_CREATE: create it, or empty an existing file;
// - SCA_FILE_CREATE | SCA_FILE_OPEN_EXISTING: open it, creating it when missing;
// - SCA_FILE_CREATE | SCA_FILE_EXCL: create a new file, never touch an
//   existing one (EEXIST), also not through a symbolic link.
// New files get mode 0666 less the umask.
constexpr SCA_ULONG SCA_FILE_OPEN_EXISTING = 0x2;
constexpr SCA_ULONG SCA_FILE_CREATE = 0x4;
constexpr SCA_ULONG SCA_FILE_READ = 0x8;
constexpr SCA_ULONG SCA_FILE_WRITE = 0x10;
// Every write goes to the end of the file.
constexpr SCA_ULONG SCA_FILE_APPEND = 0x20;
constexpr SCA_ULONG SCA_FILE_EXCL = 0x80;
// Sharing is not restricted on Linux; the bit is accepted and has no effect.
constexpr SCA_ULONG SCA_FILE_SHARE_READ = 0x200;
// The file will be read from start to end (advice to the page cache).
constexpr SCA_ULONG SCA_FILE_SEQUENTIAL = 0x400;

// The modes the callers use.
// Read an existing file (10; 1546 when read from start to end).
constexpr SCA_ULONG SCA_FILE_MODE_READ = SCA_FILE_READ | SCA_FILE_OPEN_EXISTING;
// Write an existing file (18).
constexpr SCA_ULONG SCA_FILE_MODE_WRITE_EXISTING = SCA_FILE_WRITE | SCA_FILE_OPEN_EXISTING;
// Create or empty a file for writing (20; 1556 with the advice bits).
constexpr SCA_ULONG SCA_FILE_MODE_CREATE = SCA_FILE_WRITE | SCA_FILE_CREATE;
// Create a new file for writing, never overwriting one (1684).
constexpr SCA_ULONG SCA_FILE_MODE_CREATE_NEW =
    SCA_FILE_WRITE | SCA_FILE_CREATE | SCA_FILE_EXCL | SCA_FILE_SHARE_READ | SCA_FILE_SEQUENTIAL;

// Error code of a file object that could not be made.
constexpr SCA_ULONG SCA_ERROR_CANNOT_CREATE_OBJECT = 100137;

class SCA_VirtualFile : public SCA_Object {
public:
    virtual int Open(const char* name, SCA_ULONG mode, SCA_ULONG* error) = 0;
    // Reads up to length bytes; fewer only at the end of the file.
    virtual int Read(void* buffer, SCA_ULONG length, SCA_ULONG* bytesRead, SCA_ULONG* error) = 0;
    // Writes all length bytes or fails.
    virtual int Write(const void* buffer, SCA_ULONG length, SCA_ULONG* bytesWritten, SCA_ULONG* error) = 0;
    // Reads one line without its line end ("\n" or "\r\n") into buffer
    // (length bytes). A longer line comes in pieces, each cut on a character
    // boundary. 0 at the end of the file.
    virtual int ReadString(char* buffer, SCA_ULONG length, SCA_ULONG* error) = 0;
    // Writes the text and a line end ("\n").
    virtual int WriteString(const char* text) = 0;
    // Moves to the absolute position high:low.
    virtual int Seek(SCA_ULONG high, SCA_ULONG low, SCA_ULONG* error) = 0;
    virtual int GetCurrentPos(SCA_UINT64* pos) = 0;
    virtual int GetCurrentPos(SCA_ULONG* high, SCA_ULONG* low) = 0;
    virtual int GetFileSize(SCA_UINT64* size, SCA_ULONG* error) = 0;
    // Sets the size; growing makes a sparse tail of zeros.
    virtual int SetFileSize(SCA_UINT64 size, SCA_ULONG* error) = 0;
    // Identity of the file: the major and minor number of its device and its
    // inode; two names with equal properties are one file.
    virtual int GetProperties(SCA_ULONG* deviceMajor, SCA_ULONG* deviceMinor, SCA_UINT64* inode) = 0;
    // Number of hard links, 0 when unknown.
    virtual SCA_ULONG GetHardLinks() = 0;
    // Writes buffered data and makes the file's data durable (fsync).
    virtual int Flush() = 0;
    virtual int IsEof() = 0;
    // printf-style line: WriteString of the formatted text.
    __attribute__((format(printf, 2, 3))) virtual int WriteStringEx(const char* format, ...) = 0;
};

// A new, closed platform file; null when memory is short.
SCA_VirtualFile* SCA_CreateFile();
