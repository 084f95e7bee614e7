// The record of one file on its way through scanning, rule matching and
// hashing, with its file-information records.
//
// Text setters copy with a bound (a text that does not fit is cut at a
// UTF-8 character boundary), so no caller can overrun a member.
#pragma once

#include "SCA_FileDate.h"
#include "SCA_Object.h"

constexpr SCA_ULONG SCA_SIGNATURE_SIZE = 260;

struct tagSPP_FILE_INFO {
    char FullName[4096];
    char FileName[1024];
    char DirName[4096];
    char FileExt[64];
    unsigned char Signature[SCA_SIGNATURE_SIZE];
    SCA_ULONG SigLength;
    SCA_ULONG Reserved;
    SCA_UINT64 Size;
    tagSCA_FILE_DATE Date;
};

// Task types.
constexpr SCA_ULONG SCA_TASK_CANCEL = 0;
constexpr SCA_ULONG SCA_TASK_SCAN = 1;
constexpr SCA_ULONG SCA_TASK_CRC = 2;
constexpr SCA_ULONG SCA_TASK_SIG = 3;
constexpr SCA_ULONG SCA_TASK_DIR = 6;

class SCA_FileTask : public SCA_Object {
public:
    explicit SCA_FileTask(SCA_ULONG taskType = SCA_TASK_SCAN);
    SCA_FileTask(const SCA_FileTask&) = default;
    SCA_FileTask& operator=(const SCA_FileTask&) = default;

    // Prepares the record for a new task; the ids are kept.
    void Reset(SCA_ULONG taskType);
    static void ResetFileInfo(tagSPP_FILE_INFO* info);
    // Sets the extension from the file name: the text after the last dot,
    // none for a name without a dot or whose only dot leads it (".profile").
    int ExtractFileExtension();
    // The extension of a name as above, pointing into the name ("" for none).
    static const char* FindExtension(const char* fileName);

    tagSPP_FILE_INFO* GetFileInfo() { return &m_info; }
    const tagSPP_FILE_INFO* GetFileInfo() const { return &m_info; }
    // Asks the processor for the lines a search reads of a record handed on
    // from another thread (size and dates, file name, signature and the small
    // members), so that their transfers overlap; changes nothing.
    void Prefetch() const
    {
        __builtin_prefetch(&m_info.Size);
        __builtin_prefetch(m_info.FileName);
        __builtin_prefetch(m_info.Signature);
        __builtin_prefetch(&m_taskStatus);
        __builtin_prefetch(&m_userData);
    }
    const char* GetFullName() const { return m_info.FullName; }
    void SetFullName(const char* text);
    const char* GetFileName() const { return m_info.FileName; }
    void SetFileName(const char* text);
    const char* GetDirName() const { return m_info.DirName; }
    void SetDirName(const char* text);
    const char* GetFileExt() const { return m_info.FileExt; }
    void SetFileExt(const char* text);
    // The whole extension: the record keeps 63 bytes of it, so a longer one
    // is read from the file name, which the record keeps whole. Rules and
    // classes compare this, so that a file of a stored report matches as it
    // did in the search that found it.
    const char* GetWholeFileExt() const;
    const unsigned char* GetSignature() const { return m_info.Signature; }
    SCA_ULONG GetSigLength() const { return m_info.SigLength; }
    void SetSignature(const void* bytes, SCA_ULONG length);
    SCA_UINT64 GetSize() const { return m_info.Size; }
    void SetSize(SCA_UINT64 size) { m_info.Size = size; }
    tagSCA_FILE_DATE* GetFileDate() { return &m_info.Date; }
    const tagSCA_FILE_DATE* GetFileDate() const { return &m_info.Date; }
    void SetFileDate(const tagSCA_FILE_DATE* date) { m_info.Date = *date; }
    void SetFileDate(SCA_UINT64 creation, SCA_UINT64 modification, SCA_UINT64 lastAccess)
    {
        m_info.Date.CreationTime = creation;
        m_info.Date.ModificationTime = modification;
        m_info.Date.LastAccessTime = lastAccess;
    }
    void SetModificationDate(SCA_UINT64 time) { m_info.Date.ModificationTime = time; }

    tagSPP_FILE_INFO* GetRefFileInfo() { return &m_refInfo; }
    const unsigned char* GetRefSignature() const { return m_refInfo.Signature; }
    SCA_ULONG GetRefSigLength() const { return m_refInfo.SigLength; }
    void SetRefSignature(const void* bytes, SCA_ULONG length);

    SCA_ULONG GetDirAttributes() const { return m_dirAttributes; }
    void SetDirAttributes(SCA_ULONG v) { m_dirAttributes = v; }
    tagSCA_FILE_DATE* GetDirDate() { return &m_dirDate; }
    void SetDirDate(const tagSCA_FILE_DATE* date) { m_dirDate = *date; }
    // The record's own status; distinct from the object status word.
    SCA_ULONG GetStatus() const { return m_taskStatus; }
    void SetStatus(SCA_ULONG v) { m_taskStatus = v; }
    SCA_ULONG GetStatusCode() const { return m_statusCode; }
    void SetStatusCode(SCA_ULONG v) { m_statusCode = v; }
    SCA_ULONG GetTaskType() const { return m_taskType; }
    void SetTaskType(SCA_ULONG v) { m_taskType = v; }
    const char* GetTaskDescr() const;
    SCA_ULONG GetScanMode() const { return m_scanMode; }
    void SetScanMode(SCA_ULONG v) { m_scanMode = v; }
    SCA_ULONG GetCrc() const { return m_crc; }
    void SetCrc(SCA_ULONG v) { m_crc = v; }
    SCA_ULONG GetId() const { return m_id; }
    void SetId(SCA_ULONG v) { m_id = v; }
    SCA_ULONG GetWorkerId() const { return m_workerId; }
    void SetWorkerId(SCA_ULONG v) { m_workerId = v; }
    SCA_ULONG GetWorkerTaskId() const { return m_workerTaskId; }
    void SetWorkerTaskId(SCA_ULONG v) { m_workerTaskId = v; }
    SCA_ULONG GetSessionId() const { return m_sessionId; }
    void SetSessionId(SCA_ULONG v) { m_sessionId = v; }
    SCA_ULONG GetAttributes() const { return m_attributes; }
    void SetAttributes(SCA_ULONG v) { m_attributes = v; }
    SCA_ULONG GetHardLinks() const { return m_hardLinks; }
    void SetHardLinks(SCA_ULONG v) { m_hardLinks = v; }
    int IsLastFileInDirectory() const { return m_lastFileInDir; }
    void SetLastFileInDirectory(int v) { m_lastFileInDir = v; }
    int IsLinkFile() const { return m_linkFile; }
    void SetLinkFile(int v) { m_linkFile = v; }
    int IsCompressedFile() const { return m_compressedFile; }
    void SetCompressedFile(int v) { m_compressedFile = v; }
    SCA_ULONG GetMatchCount() const { return m_matchCount; }
    void SetMatchCount(SCA_ULONG v) { m_matchCount = v; }
    void AddMatch() { ++m_matchCount; }
    SCA_UINT64 GetSizeOnDisk() const { return m_sizeOnDisk; }
    void SetSizeOnDisk(SCA_UINT64 v) { m_sizeOnDisk = v; }
    void* GetUserData() const { return m_userData; }
    void SetUserData(void* v) { m_userData = v; }
    const char* GetScanRoot() const { return m_scanRoot; }
    void SetScanRoot(const char* text);
    int IsDirectScan() const { return m_directScan; }
    void SetDirectScan(int v) { m_directScan = v; }
    const char* GetDestFileName() const { return m_destFileName; }
    void SetDestFileName(const char* text);
    const char* GetSourceSignature() const { return m_sourceSignature; }
    void SetSourceSignature(const char* text);
    int IsDestError() const { return m_destError; }
    void SetDestError(int v) { m_destError = v; }
    const char* GetErrorObjectName() const { return m_errorObjectName; }
    void SetErrorObjectName(const char* text);
    char* GetErrorDescription() { return m_errorDescription; }
    const char* GetUserName() const { return m_userName; }
    void SetUserName(const char* text);
    const char* GetDirUserName() const { return m_dirUserName; }
    void SetDirUserName(const char* text);
    SCA_ULONG GetActionId() const { return m_actionId; }
    void SetActionId(SCA_ULONG v) { m_actionId = v; }
    // Device, inode and ctime (nanoseconds) of the file a hashing step read,
    // taken on the open file before its bytes (0 until one did): tell
    // hard-link names apart, and let a later action prove the file is still
    // the one whose bytes were hashed, without asking the file system again.
    SCA_UINT64 GetFileDevice() const { return m_fileDevice; }
    SCA_UINT64 GetFileInode() const { return m_fileInode; }
    SCA_UINT64 GetFileChangeTime() const { return m_fileChangeTime; }
    void SetFileIdentity(SCA_UINT64 device, SCA_UINT64 inode, SCA_UINT64 changeTimeNs = 0)
    {
        m_fileDevice = device;
        m_fileInode = inode;
        m_fileChangeTime = changeTimeNs;
    }

private:
    tagSPP_FILE_INFO m_info;
    tagSPP_FILE_INFO m_refInfo;
    SCA_ULONG m_dirAttributes = 0;
    tagSCA_FILE_DATE m_dirDate{};
    SCA_ULONG m_taskStatus = 10;
    SCA_ULONG m_statusCode = 1;
    SCA_ULONG m_taskType = SCA_TASK_SCAN;
    SCA_ULONG m_scanMode = 0;
    SCA_ULONG m_crc = 0;
    SCA_ULONG m_id = 0;
    SCA_ULONG m_workerId = 0;
    SCA_ULONG m_workerTaskId = 0;
    SCA_ULONG m_sessionId = 0;
    SCA_ULONG m_attributes = 0;
    SCA_ULONG m_hardLinks = 1;
    int m_lastFileInDir = 0;
    int m_linkFile = 0;
    int m_compressedFile = 0;
    SCA_ULONG m_matchCount = 0;
    SCA_UINT64 m_sizeOnDisk = 0;
    void* m_userData = nullptr;
    char m_scanRoot[4096];
    int m_directScan = 0;
    char m_destFileName[4096];
    char m_sourceSignature[260];
    int m_destError = 0;
    char m_errorObjectName[4096];
    char m_errorDescription[260];
    char m_userName[260];
    char m_dirUserName[260];
    SCA_ULONG m_actionId = SCA_NONE;
    SCA_UINT64 m_fileDevice = 0;
    SCA_UINT64 m_fileInode = 0;
    SCA_UINT64 m_fileChangeTime = 0;
};
