/*
 * Fills, resets and reads the record that carries one file through a scan, with one information
 * block for the file itself and one for a reference file. The constructor sets the ids and leaves
 * the rest to Reset, which can run again for each new task on the same record. Texts go into fixed
 * buffers through one bounded copy, and signatures are clamped to their array. The extension is
 * taken from the stored file name on request, so the name has to be set first.
 */
#include "SCA_FileTask.h"

#include "SCA_KorvetText.h"

#include <cstring>

namespace {

// Empties a text field unless it is empty already. A record is reset for
// every file, but most of its text fields (the reference file's, the
// destination's, the error's) stay unused in a search: left unwritten, their
// pages of a fresh record are never mapped, about a third of its 32 KB.
void ClearTaskText(char* text)
{
    // Only the first byte is cleared and older text stays behind it, so read a field up to its
    // terminator, not by its full size.
    if (text[0])
        text[0] = 0;
}

} // namespace

SCA_FileTask::SCA_FileTask(SCA_ULONG taskType)
{
    // Reset leaves these four ids alone, so a new record gets its zeros here.
    m_id = 0;
    m_workerId = 0;
    m_workerTaskId = 0;
    m_sessionId = 0;
    Reset(taskType);
    m_status = 1;
}

void SCA_FileTask::ResetFileInfo(tagSPP_FILE_INFO* info)
{
    ClearTaskText(info->FullName);
    ClearTaskText(info->FileName);
    ClearTaskText(info->DirName);
    ClearTaskText(info->FileExt);
    // The other signature bytes keep their old values; SigLength 0 is what marks them as unused.
    info->Signature[0] = 0;
    info->SigLength = 0;
    info->Reserved = 0;
    info->Size = 0;
    info->Date = tagSCA_FILE_DATE{};
}

void SCA_FileTask::Reset(SCA_ULONG taskType)
{
    m_taskType = taskType;
    m_taskStatus = 10;
    m_statusCode = 1;
    m_hardLinks = 1;
    m_actionId = SCA_NONE;
    m_fileDevice = 0;
    m_fileInode = 0;
    m_fileChangeTime = 0;

    m_scanMode = 0;
    m_matchCount = 0;
    m_crc = 0;
    m_attributes = 0;
    m_lastFileInDir = 0;
    m_linkFile = 0;
    m_compressedFile = 0;
    m_directScan = 0;
    m_destError = 0;
    // The pointer is only forgotten, not freed: the record does not own what it points to.
    m_userData = nullptr;
    m_sizeOnDisk = 0;
    m_dirAttributes = 0;
    m_dirDate = tagSCA_FILE_DATE{};

    ClearTaskText(m_scanRoot);
    ClearTaskText(m_destFileName);
    ClearTaskText(m_sourceSignature);
    ClearTaskText(m_errorObjectName);
    ClearTaskText(m_errorDescription);
    ClearTaskText(m_userName);
    ClearTaskText(m_dirUserName);

    ResetFileInfo(&m_info);
    ResetFileInfo(&m_refInfo);
}

// Expects a bare file name, since a dot in a directory part could be taken for the extension.
// "a.tar.gz" gives "gz", while "name." gives an empty text.
const char* SCA_FileTask::FindExtension(const char* fileName)
{
    if (!fileName)
        return "";
    const char* dot = std::strrchr(fileName, '.');
    if (!dot || dot == fileName)
        return "";
    return dot + 1;
}

int SCA_FileTask::ExtractFileExtension()
{
    sca_set_record_text(m_info.FileExt, sizeof(m_info.FileExt), FindExtension(m_info.FileName));
    return 1;
}

const char* SCA_FileTask::GetWholeFileExt() const
{
    const char* kept = m_info.FileExt;
    const std::size_t length = std::strlen(kept);
    // A cut stops on a character boundary, up to three bytes short of the
    // room: a text shorter than that was kept whole.
    if (length + 4 < sizeof(m_info.FileExt))
        return kept;
    // Reached with 60 to 63 kept bytes. An extension of 70 ASCII letters is kept as 63, matches
    // the start of the one in the name, and the full 70 are returned. If the two differ, as after
    // SetFileExt with another text, the kept one wins.
    const char* whole = FindExtension(m_info.FileName);
    return std::strncmp(whole, kept, length) == 0 ? whole : kept;
}

const char* SCA_FileTask::GetTaskDescr() const
{
    switch (m_taskType) {
    case SCA_TASK_CANCEL: return "CANCEL";
    case SCA_TASK_SCAN: return "SCAN";
    case SCA_TASK_CRC: return "CRC";
    case SCA_TASK_SIG: return "SIG";
    case SCA_TASK_DIR: return "DIR";
    default: return "ERR";
    }
}

static void StoreSignature(tagSPP_FILE_INFO* info, const void* bytes, SCA_ULONG length)
{
    if (length > SCA_SIGNATURE_SIZE)
        length = SCA_SIGNATURE_SIZE;
    if (length && bytes)
        std::memcpy(info->Signature, bytes, length);
    // A null pointer stores length 0 whatever length was passed, so stale bytes never count as a
    // signature.
    info->SigLength = bytes ? length : 0;
}

void SCA_FileTask::SetSignature(const void* bytes, SCA_ULONG length)
{
    StoreSignature(&m_info, bytes, length);
}
void SCA_FileTask::SetRefSignature(const void* bytes, SCA_ULONG length)
{
    StoreSignature(&m_refInfo, bytes, length);
}

void SCA_FileTask::SetFullName(const char* t)
{
    sca_set_record_text(m_info.FullName, sizeof(m_info.FullName), t);
}
void SCA_FileTask::SetFileName(const char* t)
{
    sca_set_record_text(m_info.FileName, sizeof(m_info.FileName), t);
}
void SCA_FileTask::SetDirName(const char* t)
{
    sca_set_record_text(m_info.DirName, sizeof(m_info.DirName), t);
}
void SCA_FileTask::SetFileExt(const char* t)
{
    sca_set_record_text(m_info.FileExt, sizeof(m_info.FileExt), t);
}
void SCA_FileTask::SetScanRoot(const char* t)
{
    sca_set_record_text(m_scanRoot, sizeof(m_scanRoot), t);
}
void SCA_FileTask::SetDestFileName(const char* t)
{
    sca_set_record_text(m_destFileName, sizeof(m_destFileName), t);
}
void SCA_FileTask::SetSourceSignature(const char* t)
{
    sca_set_record_text(m_sourceSignature, sizeof(m_sourceSignature), t);
}
void SCA_FileTask::SetErrorObjectName(const char* t)
{
    sca_set_record_text(m_errorObjectName, sizeof(m_errorObjectName), t);
}
void SCA_FileTask::SetUserName(const char* t)
{
    sca_set_record_text(m_userName, sizeof(m_userName), t);
}
void SCA_FileTask::SetDirUserName(const char* t)
{
    sca_set_record_text(m_dirUserName, sizeof(m_dirUserName), t);
}
