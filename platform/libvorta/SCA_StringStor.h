// The line store: a sequence of byte strings written one at a time and read
// back in the same order, in a file or in memory.
//
// File form: one string per line. A string may hold any bytes; the backslash,
// line feed, carriage return and zero byte are written as the escapes "\\",
// "\n", "\r" and "\0", so every line end in the file ends a string. A last
// line without its line end is a cut file and is refused, never returned.
//
// A store created on a path is written to a temporary file beside it; Close
// flushes it to disk and renames it over the path, so the path holds either
// the old file or the whole new one. A store destroyed without Close leaves
// the path as it was and no temporary file behind.
//
// Reading is bounded: a line longer than the line limit (escapes counted as
// they stand in the file) is refused as soon as the reader has that many bytes
// without a line end, naming the file and the line. A file without line ends
// therefore costs the limit in memory, never its own size.
#pragma once

#include "SCA_Object.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/types.h>

// What went wrong with a store (GetError).
constexpr SCA_ULONG SCA_STOR_OK = 0;
constexpr SCA_ULONG SCA_STOR_ERR_NOT_FOUND = 1; // Open: no such file
constexpr SCA_ULONG SCA_STOR_ERR_IO = 2; // a system call failed (errno in GetErrno)
constexpr SCA_ULONG SCA_STOR_ERR_FORMAT = 3; // a cut last string or a bad escape
constexpr SCA_ULONG SCA_STOR_ERR_STATE = 4; // call that does not fit the store's mode
constexpr SCA_ULONG SCA_STOR_ERR_TOO_LONG = 5; // a line longer than the line limit

// Line limit of a store whose reader sets none. Every format kept in a store
// has a tighter bound of its own; this one only keeps a reader that sets none
// from following an endless line.
constexpr std::size_t SCA_STOR_DEFAULT_LINE_LIMIT = 16u << 20;

class SCA_StringStor : public SCA_Object {
public:
    SCA_StringStor();
    ~SCA_StringStor() override;

    SCA_StringStor(const SCA_StringStor&) = delete;
    SCA_StringStor& operator=(const SCA_StringStor&) = delete;

    // Mode of the next file that Create makes. Without it a new file gets
    // 0666 less the umask and a replaced file keeps its mode.
    void SetFileMode(mode_t mode);
    // Longest line the reader takes, in bytes of the file without the line
    // end; 0 restores the default. Kept across Open.
    void SetLineLimit(std::size_t bytes);
    std::size_t GetLineLimit() const { return m_lineLimit; }

    // Starts writing the store file at path (see above). 1 or 0.
    int Create(const char* path);
    int Create(const char* path, mode_t mode);
    // Opens a store file for reading. 1 or 0 (GetError tells why).
    int Open(const char* path);

    // In-memory stores: written into GetMemory, or read from a copy of data.
    int CreateMemory();
    int OpenMemory(const char* data, std::size_t length);
    const std::string& GetMemory() const { return m_out; }

    // Appends one string, printf-style. 1 or 0.
    int WriteString(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Appends one string of exactly these bytes. 1 or 0.
    int WriteRaw(const char* bytes, std::size_t length);
    // Appends bytes already in the file form (escaped, each string's line
    // end included); the caller keeps every string whole. 1 or 0.
    int WriteEscaped(const char* bytes, std::size_t length);
    // Writes src[0, n) in the file form at out, which has room for 2 * n
    // bytes, and answers the bytes written (no line end). The bytes are
    // copied a word at a time and looked over on the way; the few texts that
    // need an escape are written again byte by byte. Neither side is read or
    // written outside [0, n): a short tail goes through a word that overlaps
    // the bytes before it.
    __attribute__((always_inline)) static std::size_t EscapeInto(char* out, const char* src, std::size_t n)
    {
        std::uint64_t found = 0;
        if (n >= 8) {
            std::uint64_t v;
            std::size_t i = 0;
            for (; i + 8 <= n; i += 8) {
                std::memcpy(&v, src + i, 8);
                found |= WordHasByteToEscape(v);
                std::memcpy(out + i, &v, 8);
            }
            if (i < n) {
                std::memcpy(&v, src + n - 8, 8);
                found |= WordHasByteToEscape(v);
                std::memcpy(out + n - 8, &v, 8);
            }
        } else if (n >= 4) {
            std::uint32_t low, high;
            std::memcpy(&low, src, 4);
            std::memcpy(&high, src + n - 4, 4);
            found = WordHasByteToEscape(std::uint64_t(low) | std::uint64_t(high) << 32);
            std::memcpy(out, &low, 4);
            std::memcpy(out + n - 4, &high, 4);
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                out[i] = src[i];
                found |= src[i] == '\\' || src[i] == '\n' || src[i] == '\r' || src[i] == 0;
            }
        }
        return found ? EscapeSlowly(out, src, n) : n;
    }

    // The next string, or nullptr at the end of the store or on an error
    // (GetError). The text stays valid until the next call on the store and
    // is zero-terminated; length (when asked) counts its bytes, since a
    // string may itself hold zero bytes.
    const char* GetNextString(std::size_t* length = nullptr);
    // Copies the next string into buffer. A string longer than size - 1 bytes
    // is cut on a UTF-8 character boundary and that is reported. 1, or 0 at
    // the end of the store or on an error.
    int GetNextString(char* buffer, SCA_ULONG size);

    // Writing: flushes, syncs and renames the file into place. Reading:
    // releases the file. 1, or 0 when the written file could not be put in
    // place (the old file at the path is then untouched).
    int Close();

    SCA_ULONG GetError() const { return m_error; }
    int GetErrno() const { return m_errno; }
    const char* GetPath() const { return m_path.c_str(); }
    int IsWriting() const { return m_mode == Mode::FileWrite || m_mode == Mode::MemoryWrite; }

private:
    enum class Mode { None, FileWrite, FileRead, MemoryWrite, MemoryRead };

    void Reset();
    void Discard();
    int Fail(SCA_ULONG error, int err);
    int FlushOut();
    int AppendEscaped(const char* bytes, std::size_t length);
    // Whether any byte of the word is one the file form escapes: each of
    // them, xor'ed in, makes a zero byte, which the borrow of the
    // subtraction finds.
    static std::uint64_t WordHasByteToEscape(std::uint64_t v)
    {
        constexpr std::uint64_t ones = 0x0101010101010101ull;
        constexpr std::uint64_t highs = 0x8080808080808080ull;
        auto zero = [](std::uint64_t w) { return (w - ones) & ~w & highs; };
        return zero(v) | zero(v ^ (ones * '\\')) | zero(v ^ (ones * '\n')) | zero(v ^ (ones * '\r'));
    }
    // EscapeInto's rarely taken part: writes src[0, n) escaped at out byte by
    // byte; answers the bytes written.
    static std::size_t EscapeSlowly(char* out, const char* src, std::size_t n);
    // Makes sure a whole line starts at m_pos; false at the end or on error.
    bool FillLine(char** lineEnd);
    // Reports the line at m_lineNumber as too long and fails the store.
    bool RefuseLongLine();

    Mode m_mode = Mode::None;
    int m_fd = -1;
    std::string m_path;
    std::string m_tempPath;
    mode_t m_fileMode = 0;
    bool m_hasFileMode = false;

    std::string m_out; // write buffer, or the whole store in memory
    char* m_in = nullptr; // read buffer
    std::size_t m_inCap = 0;
    // Bytes the next read asks for: small at first, so that a reader that
    // stops after the header of a large file reads little of it, then
    // doubling up to the block size for sequential reads.
    std::size_t m_readSize = 0;
    std::size_t m_inLen = 0;
    std::size_t m_pos = 0;
    bool m_eof = false;
    std::size_t m_lineLimit = SCA_STOR_DEFAULT_LINE_LIMIT;
    // Number of the line the next GetNextString returns, from 1.
    std::size_t m_lineNumber = 1;

    SCA_ULONG m_error = SCA_STOR_OK;
    int m_errno = 0;
};
