// CRC and content signatures of files for the duplicate search.
//
// Two stages, each reading a file at most once:
// - the CRC stage reads at most the first and the last "l" bytes (the length
//   setting) and gives the zlib CRC-32 of the first l bytes followed by the
//   last l bytes, or of the whole file when it is not longer than 2 l;
// - the signature stage hashes the whole file in large sequential reads with
//   one of the standard digests; the one-pass forms give the CRC of the first
//   and last l bytes from the same reads.
// A CRC of 0 is a valid result like any other; whether a step succeeded is
// told by its result (1 or 0), never by the CRC value.
//
// Only regular files are read: symbolic links, FIFOs, sockets and devices are
// refused without being opened for reading (a FIFO never blocks a worker), and
// a file whose size differs from the expected one or changes while it is read
// is refused. The task forms take the record's name as a scan listed it, a
// regular file: they open it without looking at it first (one walk of the
// path less per file), and what is open is still refused unless it is a
// regular file. Error codes are errno values:
//   ECANCELED  the stop event was signalled before or during the read
//   EBUSY      the file's size is not the expected one or changed while read
//   EISDIR     a directory; EINVAL another file that is not a regular file
//   ELOOP      a symbolic link
//   ENOTSUP    an unknown signature type
// plus what open and read give (ENOENT, EACCES, EIO ...).
//
// One object may be used for many files but by one thread at a time; several
// objects work in parallel. The read buffer and digest contexts are kept per
// thread, so making an object per file costs nothing.
#pragma once

#include "SCA_Object.h"
#include "SCA_Sync.h"

#include <atomic>

class SCA_FileTask;
struct stat;

namespace SCA_FileSigDetail {
class FileHandle;
enum class Cached : int;
} // namespace SCA_FileSigDetail

// Signature type codes.
constexpr SCA_ULONG SCA_SIGNATURE_SHA256 = 0;
constexpr SCA_ULONG SCA_SIGNATURE_SHA1 = 1;
constexpr SCA_ULONG SCA_SIGNATURE_MD5 = 2;
constexpr SCA_ULONG SCA_SIGNATURE_BLAKE2S = 5;
constexpr SCA_ULONG SCA_SIGNATURE_BLAKE2B = 6;
constexpr SCA_ULONG SCA_SIGNATURE_SHA512 = 7;

// Longest signature in bytes, and its text with the terminating zero.
constexpr SCA_ULONG SCA_SIGNATURE_MAX_LENGTH = 64;
constexpr SCA_ULONG SCA_SIGNATURE_TEXT_SIZE = 2 * SCA_SIGNATURE_MAX_LENGTH + 1;

// Default of the length setting "l".
constexpr SCA_ULONG SCA_FILESIG_DEFAULT_LENGTH = 1024;

// The most tasks SCA_FileSig::CalcMany takes at once.
constexpr SCA_ULONG SCA_FILESIG_BATCH = 16;

// Expected size meaning "do not compare".
constexpr SCA_UINT64 SCA_FILESIG_ANY_SIZE = ~static_cast<SCA_UINT64>(0);

// Progress of the signature stage: the file's size, the bytes hashed so far
// and the bytes hashed just now, with the user data. The result is ignored.
typedef int (*SCA_FileSigProgressCallback)(SCA_UINT64 total, SCA_UINT64 done, SCA_UINT64 delta, void* userData);

// What one step found out about a file.
struct SCA_FileSigResult {
    SCA_UINT64 size; // bytes read (the file's size)
    SCA_ULONG hardLinks; // link count of the file when it was opened
    SCA_UINT64 device; // device and inode of the file that was read
    SCA_UINT64 inode;
    SCA_UINT64 changeTimeNs; // its ctime on the open file, before the first byte was read
    int crcValid; // 1 when the step computed the CRC
    SCA_ULONG crc; // 0 is a valid CRC
    SCA_ULONG sigLength; // 0 when the step computed no signature
    unsigned char signature[SCA_SIGNATURE_MAX_LENGTH];
    char sigText[SCA_SIGNATURE_TEXT_SIZE]; // upper-case hexadecimal, two digits a byte
};

class SCA_FileSig : public SCA_Object {
public:
    // stopEvent: tested before a file is opened and between blocks (may be
    // null). length: the length setting "l"; 0 takes the default 1024.
    // signatureMode and sigThreshold are kept for the caller; every signature
    // is computed over the whole file whatever they say, so two files are
    // only ever called equal on their full content. showErrors: 1 reports
    // failures at level 5 (ShowErrors); reserved: must be 0.
    SCA_FileSig(SCA_VirtualEvent* stopEvent, SCA_ULONG length, SCA_ULONG signatureMode, SCA_ULONG sigThreshold,
                int showErrors = 0, SCA_ULONG reserved = 0);
    ~SCA_FileSig() override = default;

    int GetShowErrors() const { return m_showErrors; }
    void SetShowErrors(int show) { m_showErrors = show; }
    void SetProgressCallback(SCA_FileSigProgressCallback callback, void* userData)
    {
        m_progress = callback;
        m_progressData = userData;
    }
    // A pause of this many milliseconds before each block read (the
    // slowed speed modes); the stop event ends a pause at once and the step
    // then fails with ECANCELED. 0: no pause.
    void SetBlockDelay(SCA_ULONG ms) { m_blockDelay = ms; }
    // The delay read from source before each block instead, so that a speed
    // mode changed by another thread holds from the next block; null goes
    // back to the fixed one. The source outlives the steps.
    void FollowBlockDelay(const std::atomic<SCA_ULONG>* source) { m_blockDelaySource = source; }
    SCA_ULONG GetBlockDelay() const
    {
        return m_blockDelaySource ? m_blockDelaySource->load(std::memory_order_relaxed) : m_blockDelay;
    }
    // Pauses begun before block reads since the object was made; another
    // thread may read it while a step runs.
    SCA_ULONG GetBlockPauses() const { return m_blockPauses.load(std::memory_order_relaxed); }
    SCA_ULONG GetLength() const { return m_length; }
    SCA_ULONG GetSignatureMode() const { return m_signatureMode; }
    SCA_ULONG GetSigThreshold() const { return m_sigThreshold; }

    // Core forms over a path. expectedSize is the size the caller saw when it
    // listed the file (SCA_FILESIG_ANY_SIZE: no comparison). Each returns 1 and
    // fills the result, or 0 with an error code (the result is then cleared).
    int CalcCRC(const char* path, SCA_UINT64 expectedSize, SCA_FileSigResult* result, SCA_ULONG* error);
    int CalcSignature(SCA_ULONG signatureType, const char* path, SCA_UINT64 expectedSize, SCA_FileSigResult* result,
                      SCA_ULONG* error);
    int CalcCRCSignature(SCA_ULONG signatureType, const char* path, SCA_UINT64 expectedSize, SCA_FileSigResult* result,
                         SCA_ULONG* error);

    int CalcSHA256(const char* p, SCA_UINT64 s, SCA_FileSigResult* r, SCA_ULONG* e)
    {
        return CalcSignature(SCA_SIGNATURE_SHA256, p, s, r, e);
    }
    int CalcSHA1(const char* p, SCA_UINT64 s, SCA_FileSigResult* r, SCA_ULONG* e)
    {
        return CalcSignature(SCA_SIGNATURE_SHA1, p, s, r, e);
    }
    int CalcMD5(const char* p, SCA_UINT64 s, SCA_FileSigResult* r, SCA_ULONG* e)
    {
        return CalcSignature(SCA_SIGNATURE_MD5, p, s, r, e);
    }
    int CalcBlake2S(const char* p, SCA_UINT64 s, SCA_FileSigResult* r, SCA_ULONG* e)
    {
        return CalcSignature(SCA_SIGNATURE_BLAKE2S, p, s, r, e);
    }
    int CalcBlake2B(const char* p, SCA_UINT64 s, SCA_FileSigResult* r, SCA_ULONG* e)
    {
        return CalcSignature(SCA_SIGNATURE_BLAKE2B, p, s, r, e);
    }
    int CalcSHA512(const char* p, SCA_UINT64 s, SCA_FileSigResult* r, SCA_ULONG* e)
    {
        return CalcSignature(SCA_SIGNATURE_SHA512, p, s, r, e);
    }
    int CalcCRCSHA256(const char* p, SCA_UINT64 s, SCA_FileSigResult* r, SCA_ULONG* e)
    {
        return CalcCRCSignature(SCA_SIGNATURE_SHA256, p, s, r, e);
    }
    int CalcCRCSHA1(const char* p, SCA_UINT64 s, SCA_FileSigResult* r, SCA_ULONG* e)
    {
        return CalcCRCSignature(SCA_SIGNATURE_SHA1, p, s, r, e);
    }
    int CalcCRCMD5(const char* p, SCA_UINT64 s, SCA_FileSigResult* r, SCA_ULONG* e)
    {
        return CalcCRCSignature(SCA_SIGNATURE_MD5, p, s, r, e);
    }
    int CalcCRCBlake2S(const char* p, SCA_UINT64 s, SCA_FileSigResult* r, SCA_ULONG* e)
    {
        return CalcCRCSignature(SCA_SIGNATURE_BLAKE2S, p, s, r, e);
    }
    int CalcCRCBlake2B(const char* p, SCA_UINT64 s, SCA_FileSigResult* r, SCA_ULONG* e)
    {
        return CalcCRCSignature(SCA_SIGNATURE_BLAKE2B, p, s, r, e);
    }
    int CalcCRCSHA512(const char* p, SCA_UINT64 s, SCA_FileSigResult* r, SCA_ULONG* e)
    {
        return CalcCRCSignature(SCA_SIGNATURE_SHA512, p, s, r, e);
    }

    // Forms over a file task record, as the hashing workers call them: the
    // path is the task's full name and the expected size its size. On
    // success the CRC (CRC forms; 0 is a valid CRC), the signature bytes
    // (signature forms), the hard-link count and the file's device and inode
    // are written into the task;
    // the task's status is left to the caller. On failure the task is not
    // changed.
    int CalcCRC(SCA_FileTask* task, SCA_ULONG* error);
    // Steps of CalcMany: CalcCRC, CalcSignature or CalcCRCSignature.
    enum { STEP_CRC = 0, STEP_SIGNATURE = 1, STEP_CRC_SIGNATURE = 2 };
    // The steps of up to SCA_FILESIG_BATCH tasks (steps[i] for tasks[i]):
    // done[i] and errors[i] are what the task form of the step gives, and
    // the tasks are filled as it fills them. Where the kernel has io_uring,
    // the system calls of the CRC steps and of the signature steps of small
    // files go to it together, many files a submission (see SCA_IoRing);
    // where it lacks or refuses it, or while a block delay is set, each file
    // takes the plain path.
    void CalcMany(SCA_ULONG signatureType, SCA_FileTask** tasks, const int* steps, SCA_ULONG count, int* done,
                  SCA_ULONG* errors);
    // io_uring may be switched off for the whole process (the plain path is
    // then taken as where the kernel refuses it); on by default.
    static void SetRingAllowed(bool allowed);
    static bool IsRingAllowed();
    // Files whose CRC step went through io_uring since the process started.
    static SCA_UINT64 GetRingFiles();
    // While an object of this class lives on a thread, the task forms on that
    // thread open each file relative to its directory, which they keep open
    // until a file of another directory comes, Release() is called (a worker
    // going idle) or the last such object of the thread ends: a run of files
    // of one directory walks the directory's path once instead of once per
    // file. Nothing else about the open changes.
    class DirHold {
    public:
        DirHold();
        ~DirHold();
        DirHold(const DirHold&) = delete;
        DirHold& operator=(const DirHold&) = delete;
        static void Release();
    };
    int CalcSignature(SCA_ULONG signatureType, SCA_FileTask* task, SCA_ULONG* error);
    int CalcCRCSignature(SCA_ULONG signatureType, SCA_FileTask* task, SCA_ULONG* error);

    int CalcSHA256(SCA_FileTask* t, SCA_ULONG* e) { return CalcSignature(SCA_SIGNATURE_SHA256, t, e); }
    int CalcSHA1(SCA_FileTask* t, SCA_ULONG* e) { return CalcSignature(SCA_SIGNATURE_SHA1, t, e); }
    int CalcMD5(SCA_FileTask* t, SCA_ULONG* e) { return CalcSignature(SCA_SIGNATURE_MD5, t, e); }
    int CalcBlake2S(SCA_FileTask* t, SCA_ULONG* e) { return CalcSignature(SCA_SIGNATURE_BLAKE2S, t, e); }
    int CalcBlake2B(SCA_FileTask* t, SCA_ULONG* e) { return CalcSignature(SCA_SIGNATURE_BLAKE2B, t, e); }
    int CalcSHA512(SCA_FileTask* t, SCA_ULONG* e) { return CalcSignature(SCA_SIGNATURE_SHA512, t, e); }
    int CalcCRCSHA256(SCA_FileTask* t, SCA_ULONG* e) { return CalcCRCSignature(SCA_SIGNATURE_SHA256, t, e); }
    int CalcCRCSHA1(SCA_FileTask* t, SCA_ULONG* e) { return CalcCRCSignature(SCA_SIGNATURE_SHA1, t, e); }
    int CalcCRCMD5(SCA_FileTask* t, SCA_ULONG* e) { return CalcCRCSignature(SCA_SIGNATURE_MD5, t, e); }
    int CalcCRCBlake2S(SCA_FileTask* t, SCA_ULONG* e) { return CalcCRCSignature(SCA_SIGNATURE_BLAKE2S, t, e); }
    int CalcCRCBlake2B(SCA_FileTask* t, SCA_ULONG* e) { return CalcCRCSignature(SCA_SIGNATURE_BLAKE2B, t, e); }
    int CalcCRCSHA512(SCA_FileTask* t, SCA_ULONG* e) { return CalcCRCSignature(SCA_SIGNATURE_SHA512, t, e); }

    // Signature length in bytes of a type (32, 20, 16, 32, 64, 64), 0 when
    // the type is unknown.
    static SCA_ULONG GetSignatureLength(SCA_ULONG signatureType);
    // Writes bytes as upper-case hexadecimal ("%.2X" a byte) into text;
    // truncates to whole bytes when size is too small.
    static void FormatSignature(const unsigned char* bytes, SCA_ULONG length, char* text, SCA_ULONG size);

private:
    SCA_FileSig(const SCA_FileSig&) = delete;
    SCA_FileSig& operator=(const SCA_FileSig&) = delete;

    // The block delay's pause, none while the delay is 0; false when the
    // stop event ended it.
    bool PauseBeforeBlock();
    int Fail(const char* op, const char* path, int code, SCA_FileSigResult* result, SCA_ULONG* error);
    // listed: the name comes from a scan that saw a regular file there.
    int Crc(const char* path, bool listed, SCA_UINT64 expectedSize, SCA_FileSigResult* result, SCA_ULONG* error);
    // The CRC step on a file already open and checked (a regular file of the
    // expected size); known tells what the caller learnt of its pages.
    int CrcOpened(const char* path, const SCA_FileSigDetail::FileHandle& file, const struct stat& st,
                  SCA_FileSigDetail::Cached known, SCA_FileSigResult* result, SCA_ULONG* error);
    // The steps of the first of the tasks (as many as one submission takes)
    // through the thread's io_uring ring; how many it did (0: none, the ring
    // failed).
    SCA_ULONG RingBatch(SCA_ULONG signatureType, SCA_FileTask** tasks, const int* steps, SCA_ULONG count, int* done,
                        SCA_ULONG* errors);
    int Stream(const char* op, SCA_ULONG signatureType, int withCrc, const char* path, bool listed,
               SCA_UINT64 expectedSize, SCA_FileSigResult* result, SCA_ULONG* error);

    SCA_VirtualEvent* m_stopEvent;
    SCA_ULONG m_length;
    SCA_ULONG m_signatureMode;
    SCA_ULONG m_sigThreshold;
    int m_showErrors;
    SCA_ULONG m_blockDelay = 0;
    const std::atomic<SCA_ULONG>* m_blockDelaySource = nullptr;
    std::atomic<SCA_ULONG> m_blockPauses{0};
    SCA_FileSigProgressCallback m_progress = nullptr;
    void* m_progressData = nullptr;
};
