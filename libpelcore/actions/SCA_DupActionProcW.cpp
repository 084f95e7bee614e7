#include "SCA_DupActionProcW.h"

#include "SCA_DupActionProc.h"
#include "SCA_DupReport.h"
#include "SCA_FileActions.h"
#include "SCA_FileInformation.h"
#include "SCA_FileTask.h"
#include "SCA_Path.h"
#include "SCA_ProcessLog.h"
#include "SCA_Report.h"
#include "SCA_Time.h"
#include "SCA_ZipFile.h"
#include "SPP_PathHash.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr SCA_ULONG kCopyBufferSize = 524288;
constexpr SCA_ULONG kLastCopyNumber = 999998;
// A move that finds its free name taken by the time it renames looks again,
// a few times.
constexpr int kMoveAttempts = 3;

// A report holds times only to its resolution (the millisecond for older
// report files, the second for the database); a report time on that step
// therefore matches a disk time within the same step.
int TimesMatch(SCA_UINT64 reportTime, SCA_UINT64 diskTime, SCA_UINT64 resolution)
{
    if (reportTime == diskTime)
        return 1;
    if (resolution == 0)
        return 0;
    return reportTime % resolution == 0 && diskTime / resolution * resolution == reportTime;
}

int IsRegular(const SCA_FileInformation& info)
{
    return S_ISREG(info.Mode) ? 1 : 0;
}

int SameFile(const SCA_FileInformation& a, const SCA_FileInformation& b)
{
    return a.Device == b.Device && a.Inode == b.Inode;
}

SCA_DupFileStamp StampOf(const SCA_FileInformation& info)
{
    return SCA_DupFileStamp{info.Device, info.Inode, info.ChangeTimeNs};
}

SCA_DupFileStamp StampOf(const struct stat& st)
{
    return SCA_DupFileStamp{static_cast<SCA_UINT64>(st.st_dev), static_cast<SCA_UINT64>(st.st_ino),
                            SCA_ChangeTimeNs(st.st_ctim.tv_sec, st.st_ctim.tv_nsec)};
}

// Reads len bytes at offset, fewer only at the end of the file; the count,
// or -1 with errno set.
ssize_t ReadFull(int fd, unsigned char* buffer, std::size_t len, SCA_UINT64 offset)
{
    std::size_t done = 0;
    while (done < len) {
        ssize_t n = pread(fd, buffer + done, len - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

struct FdCloser {
    int fd = -1;
    ~FdCloser()
    {
        if (fd >= 0)
            close(fd);
    }
};

// A write into the target failed for want of room or through the device:
// the following actions would meet it as well.
int IsWriteFailure(SCA_ULONG code)
{
    return code == ENOSPC || code == EDQUOT || code == EFBIG || code == EIO;
}

} // namespace

SCA_DupActionProcW::SCA_DupActionProcW(SCA_DupActionProc* proc, SCA_FastDataQueue<tagSCA_DUP_ACTION*>* workRing,
                                       SCA_Event* pauseEvent, SCA_Event* stopAllEvent, SPP_PathHash* paths,
                                       SCA_ProcessLog* processLog)
    : m_copyBuffer(kCopyBufferSize), m_workRing(workRing), m_proc(proc), m_paths(paths), m_processLog(processLog),
      m_pauseEvent(pauseEvent), m_stopAllEvent(stopAllEvent)
{
    m_status = m_copyBuffer.GetStatus() ? 1 : 0;
}

SCA_DupActionProcW::~SCA_DupActionProcW()
{
    Unlock("SCA_DupActionProcW::~SCA_DupActionProcW");
}

SCA_ULONG SCA_DupActionProcW::ThreadFunc()
{
    m_workerStatus = SCA_STATUS_RUNNING;
    while (!IsStopRequested()) {
        tagSCA_DUP_ACTION* action = nullptr;
        if (m_workRing->Get(&action, 100) && action) {
            if (action->actionType == 0)
                break;
            // After a fatal failure no further file is touched.
            if (m_stopAllEvent->IsSet()) {
                m_proc->ReleaseAction(action);
                break;
            }
            int done = Perform(action);
            if (done) {
                action->state = SCA_DUP_ACTION_STATE_DONE;
                m_proc->AddProcessedFile(action->fileSize);
            } else {
                action->state = SCA_DUP_ACTION_STATE_FAILED;
                m_proc->AddErrorFile();
            }
            ++m_completed;
            m_proc->ReleaseAction(action);
            if (!done && m_stopAllEvent->IsSet())
                break;
        }
        m_pauseEvent->Wait(SCA_INFINITE);
    }
    m_workerStatus = SCA_STATUS_COMPLETED;
    return 1;
}

int SCA_DupActionProcW::Perform(tagSCA_DUP_ACTION* action)
{
    m_stamped = false;
    const char* name = action->name ? action->name : "";
    const char* dupDir = m_paths->GetPath(action->pathId);
    char path[SCA_PATH_SIZE];
    if (!dupDir || !SCA_DupReport::IsSafeDirectoryPath(dupDir) || !SCA_DupReport::IsSafeFileName(name) ||
        !m_paths->BuildFullName(action->pathId, name, path, sizeof(path))) {
        LogError(dupDir ? SCA_JoinPath(dupDir, name) : std::string(name), "Invalid File Path", SCA_DUP_ACTION_ERR_NAME,
                 0);
        return 0;
    }
    std::string dup = path;

    // The original is checked before every action, so its path is built for
    // every type, not only for the links that point at it.
    const char* orgName = action->orgName ? action->orgName : "";
    const char* orgDir = m_paths->GetPath(action->orgPathId);
    if (!orgDir || !SCA_DupReport::IsSafeDirectoryPath(orgDir) || !SCA_DupReport::IsSafeFileName(orgName) ||
        !m_paths->BuildFullName(action->orgPathId, orgName, path, sizeof(path))) {
        LogError(orgDir ? SCA_JoinPath(orgDir, orgName) : std::string(orgName), "Invalid File Path",
                 SCA_DUP_ACTION_ERR_NAME, 0);
        return 0;
    }
    std::string org = path;

    switch (action->actionType) {
    case 1: return DoShortcut(action, dup, org);
    case 2: return DoDelete(action, dup, org);
    case 3: return DoMove(action, dup, org);
    case 4:
    case 5: return DoCompress(action, dup, org);
    case 6: return DoHardLink(action, dup, org);
    default:
        // An unknown type fails this action only; the record still goes back
        // as the next token so that the run goes on.
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupActionProcW::ThreadFunc: invalid action type - " SCA_FMT_L,
                   static_cast<SCA_LONG>(action->actionType));
        char text[SCA_NAME_SIZE];
        std::snprintf(text, sizeof(text), "Invalid Action Type - " SCA_FMT_L,
                      static_cast<SCA_LONG>(action->actionType));
        LogError(dup, text, EINVAL, 0);
        return 0;
    }
}

void SCA_DupActionProcW::LogError(const std::string& path, const char* message, SCA_ULONG code, int fatal)
{
    char text[SCA_NAME_SIZE];
    if (code != 0 && code != SCA_NONE)
        std::snprintf(text, sizeof(text), "%s (ERR:" SCA_FMT_UL ")", message, code);
    else
        std::snprintf(text, sizeof(text), "%s", message);
    m_processLog->AddError(path.c_str(), text);
    if (fatal)
        m_proc->SetFatalError(code);
}

int SCA_DupActionProcW::CheckDuplicate(const SCA_DupActionExpect* expect, tagSCA_DUP_ACTION* action,
                                       const std::string& dup, SCA_FileInformation* info)
{
    SCA_ULONG err = 0;
    if (!SCA_GetFileInformation(dup.c_str(), info, 0, &err)) {
        LogError(dup, "Cannot Find Duplicate File", err, 0);
        return 0;
    }
    if (!IsRegular(*info) || info->Size != action->fileSize ||
        !TimesMatch(expect->dupModificationTime, info->ModificationTime, expect->timeResolution) ||
        (m_stamped && StampOf(*info) != m_dupStamp)) {
        LogError(dup, "Duplicate File Changed Since Search", SCA_DUP_ACTION_ERR_FILE, 0);
        return 0;
    }
    return 1;
}

int SCA_DupActionProcW::TakeStamps(const SCA_DupActionExpect* expect, tagSCA_DUP_ACTION* action, const std::string& dup,
                                   const std::string& org, const SCA_FileInformation& dupInfo,
                                   const SCA_FileInformation& orgInfo)
{
    if (m_stamped)
        return 1;
    if (expect->dupStamp.IsKnown() && expect->orgStamp && expect->orgStamp->IsKnown()) {
        m_dupStamp = expect->dupStamp;
        m_orgStamp = *expect->orgStamp;
        m_stamped = true;
        return 1;
    }
    return CompareContents(action, dup, org, dupInfo, orgInfo);
}

int SCA_DupActionProcW::CompareContents(tagSCA_DUP_ACTION* action, const std::string& dup, const std::string& org,
                                        const SCA_FileInformation& dupInfo, const SCA_FileInformation& orgInfo)
{
    // Both files are read through descriptors opened on the names just
    // checked (no link followed); their stamps are taken on the descriptors
    // before the first byte and must still hold after the last.
    FdCloser dupFile, orgFile;
    struct stat dupBefore, orgBefore;
    dupFile.fd = SCA_OpenRegularFile(dup.c_str(), 0, &dupBefore);
    if (dupFile.fd < 0) {
        LogError(dup, "Cannot Read File", static_cast<SCA_ULONG>(errno), 0);
        return 0;
    }
    orgFile.fd = SCA_OpenRegularFile(org.c_str(), 0, &orgBefore);
    if (orgFile.fd < 0) {
        LogError(org, "Cannot Read File", static_cast<SCA_ULONG>(errno), 0);
        return 0;
    }
    SCA_DupFileStamp dupStamp = StampOf(dupBefore), orgStamp = StampOf(orgBefore);
    if (dupStamp.device != dupInfo.Device || dupStamp.inode != dupInfo.Inode ||
        static_cast<SCA_UINT64>(dupBefore.st_size) != action->fileSize) {
        LogError(dup, "Duplicate File Changed Since Search", SCA_DUP_ACTION_ERR_FILE, 0);
        return 0;
    }
    if (orgStamp.device != orgInfo.Device || orgStamp.inode != orgInfo.Inode ||
        static_cast<SCA_UINT64>(orgBefore.st_size) != action->fileSize) {
        LogError(org, "Original File Changed Since Search", SCA_DUP_ACTION_ERR_FILE, 0);
        return 0;
    }

    const std::size_t half = m_copyBuffer.GetBufferLength() / 2;
    unsigned char* dupBytes = m_copyBuffer.GetDataBuffer();
    unsigned char* orgBytes = dupBytes + half;
    for (SCA_UINT64 offset = 0; offset < action->fileSize;) {
        if (IsStopRequested() || m_stopAllEvent->IsSet())
            return 0; // stopped: no failure to report
        ssize_t got = ReadFull(dupFile.fd, dupBytes, half, offset);
        if (got < 0) {
            LogError(dup, "Cannot Read File", static_cast<SCA_ULONG>(errno), 0);
            return 0;
        }
        ssize_t orgGot = ReadFull(orgFile.fd, orgBytes, half, offset);
        if (orgGot < 0) {
            LogError(org, "Cannot Read File", static_cast<SCA_ULONG>(errno), 0);
            return 0;
        }
        if (got != orgGot || got == 0 || std::memcmp(dupBytes, orgBytes, static_cast<std::size_t>(got)) != 0) {
            LogError(dup, "Duplicate File Differs From Original", SCA_DUP_ACTION_ERR_FILE, 0);
            return 0;
        }
        offset += static_cast<SCA_UINT64>(got);
    }

    struct stat dupAfter, orgAfter;
    if (fstat(dupFile.fd, &dupAfter) != 0 || StampOf(dupAfter) != dupStamp) {
        LogError(dup, "Duplicate File Changed Since Search", SCA_DUP_ACTION_ERR_FILE, 0);
        return 0;
    }
    if (fstat(orgFile.fd, &orgAfter) != 0 || StampOf(orgAfter) != orgStamp) {
        LogError(org, "Original File Changed Since Search", SCA_DUP_ACTION_ERR_FILE, 0);
        return 0;
    }
    m_dupStamp = dupStamp;
    m_orgStamp = orgStamp;
    m_stamped = true;
    return 1;
}

void SCA_DupActionProcW::TakeOriginalChange(tagSCA_DUP_ACTION* action, const SCA_FileInformation& now)
{
    m_orgStamp.changeTimeNs = now.ChangeTimeNs;
    m_proc->NoteOriginalChanged(action, now.ChangeTimeNs);
}

int SCA_DupActionProcW::CheckFiles(tagSCA_DUP_ACTION* action, const std::string& dup, const std::string& org,
                                   SCA_FileInformation* orgInfo)
{
    const SCA_DupActionExpect* expect = m_proc->GetExpect(action);
    if (!expect) {
        LogError(dup, "Duplicate File Not In Report", SCA_DUP_ACTION_ERR_FILE, 0);
        return 0;
    }
    SCA_FileInformation dupInfo;
    if (!CheckDuplicate(expect, action, dup, &dupInfo))
        return 0;
    SCA_ULONG err = 0;
    if (!SCA_GetFileInformation(org.c_str(), orgInfo, 0, &err)) {
        LogError(org, "Cannot Find Original File", err, 0);
        return 0;
    }
    if (!IsRegular(*orgInfo) || orgInfo->Size != expect->orgFileSize ||
        !TimesMatch(expect->orgModificationTime, orgInfo->ModificationTime, expect->timeResolution)) {
        LogError(org, "Original File Changed Since Search", SCA_DUP_ACTION_ERR_FILE, 0);
        return 0;
    }
    if (SameFile(dupInfo, *orgInfo)) {
        LogError(dup, "Duplicate Is The Original File", SCA_DUP_ACTION_ERR_FILE, 0);
        return 0;
    }
    if (!TakeStamps(expect, action, dup, org, dupInfo, *orgInfo))
        return 0;
    if (StampOf(dupInfo) != m_dupStamp) {
        LogError(dup, "Duplicate File Changed Since Search", SCA_DUP_ACTION_ERR_FILE, 0);
        return 0;
    }
    if (StampOf(*orgInfo) != m_orgStamp) {
        LogError(org, "Original File Changed Since Search", SCA_DUP_ACTION_ERR_FILE, 0);
        return 0;
    }
    return 1;
}

int SCA_DupActionProcW::DoShortcut(tagSCA_DUP_ACTION* action, const std::string& dup, const std::string& org)
{
    SCA_FileInformation orgInfo;
    if (!CheckFiles(action, dup, org, &orgInfo))
        return 0;
    // The link is made beside the duplicate and renamed over it, so the
    // duplicate is never missing: no delete comes first.
    SCA_ULONG err = 0;
    if (!SCA_CreateLink(org.c_str(), dup.c_str(), &err)) {
        LogError(dup, "Cannot Create Link", err, 0);
        return 0;
    }
    m_proc->AddFreedSpace(action->fileSize);
    return 1;
}

int SCA_DupActionProcW::DoDelete(tagSCA_DUP_ACTION* action, const std::string& dup, const std::string& org)
{
    SCA_FileInformation orgInfo;
    if (!CheckFiles(action, dup, org, &orgInfo))
        return 0;
    SCA_ULONG err = 0;
    if (!SCA_DeleteFileEx(dup.c_str(), 0, &err)) {
        LogError(dup, "Cannot Delete File", err, 0);
        return 0;
    }
    m_proc->AddFreedSpace(action->fileSize);
    return 1;
}

int SCA_DupActionProcW::FindCopyName(const std::string& path, std::string* out)
{
    std::size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const char* ext = SCA_FileTask::FindExtension(base.c_str());
    std::string stem = *ext ? base.substr(0, base.size() - std::strlen(ext) - 1) : base;
    char name[SCA_PATH_SIZE];
    for (SCA_ULONG n = 1; n <= kLastCopyNumber; ++n) {
        int len =
            *ext ? std::snprintf(name, sizeof(name), "%s Copy(" SCA_FMT_L ").%s", stem.c_str(),
                                 static_cast<SCA_LONG>(n), ext)
                 : std::snprintf(name, sizeof(name), "%s Copy(" SCA_FMT_L ")", base.c_str(), static_cast<SCA_LONG>(n));
        if (len < 0 || static_cast<std::size_t>(len) >= sizeof(name))
            return 0;
        std::string candidate = slash == std::string::npos ? std::string(name) : SCA_JoinPath(dir, name);
        if (!SCA_IsPathExists(candidate.c_str())) {
            *out = candidate;
            return 1;
        }
    }
    return 0;
}

int SCA_DupActionProcW::FreeTarget(const std::string& path, std::string* out)
{
    if (!SCA_IsPathExists(path.c_str())) {
        *out = path;
        return 1;
    }
    if (FindCopyName(path, out))
        return 1;
    LogError(path, "Cannot Find Free File Name", EEXIST, 0);
    return 0;
}

int SCA_DupActionProcW::DoMove(tagSCA_DUP_ACTION* action, const std::string& dup, const std::string& org)
{
    const char* dir = action->actionValue;
    const char* name = action->name ? action->name : "";
    if (!dir || !SCA_DupReport::IsSafeDirectoryPath(dir)) {
        LogError(dir ? dir : "", "Invalid Target Directory", EINVAL, 0);
        return 0;
    }
    std::string wanted = SCA_JoinPath(dir, name);
    for (int attempt = 0;; ++attempt) {
        std::string target;
        if (!FreeTarget(wanted, &target))
            return 0;
        SCA_FileInformation orgInfo;
        if (!CheckFiles(action, dup, org, &orgInfo))
            return 0;
        // Never replaces; across file systems the file is copied to a new
        // file, flushed and checked before the duplicate goes.
        SCA_ULONG err = 0;
        if (SCA_MoveFileEx(dup.c_str(), target.c_str(), SCA_MOVEFILE_COPY_ALLOWED | SCA_MOVEFILE_WRITE_THROUGH, &err)) {
            m_proc->AddFreedSpace(action->fileSize);
            return 1;
        }
        if (err == EEXIST && attempt + 1 < kMoveAttempts)
            continue;
        if (IsWriteFailure(err))
            LogError(target, "Error Writing File", err, 1);
        else
            LogError(dup, "Cannot Move File", err, 0);
        return 0;
    }
}

int SCA_DupActionProcW::ZipProgress(SCA_UINT64, SCA_UINT64, SCA_UINT64 delta, void* userData)
{
    static_cast<SCA_DupActionProcW*>(userData)->m_proc->AddFreedSpace(delta);
    return 1;
}

int SCA_DupActionProcW::DoCompress(tagSCA_DUP_ACTION* action, const std::string& dup, const std::string& org)
{
    std::string archive;
    if (action->actionType == 5) {
        const char* dir = action->actionValue;
        const char* name = action->name ? action->name : "";
        if (!dir || !SCA_DupReport::IsSafeDirectoryPath(dir)) {
            LogError(dir ? dir : "", "Invalid Target Directory", EINVAL, 0);
            return 0;
        }
        if (!FreeTarget(SCA_JoinPath(dir, std::string(name) + ".zip"), &archive))
            return 0;
    } else {
        archive = dup + ".zip";
    }

    // The entry is the path below the root, so an archive never names an
    // absolute path.
    std::size_t skip = dup.find_first_not_of('/');
    if (skip == std::string::npos) {
        LogError(dup, "Cannot Split File Name", SCA_DUP_ACTION_ERR_NAME, 1);
        return 0;
    }
    std::string entry = dup.substr(skip);

    SCA_FileInformation orgInfo;
    if (!CheckFiles(action, dup, org, &orgInfo))
        return 0;

    // The writer never replaces an existing file and leaves nothing behind
    // when it fails, so a failure needs no clean-up here (an existing file at
    // the archive's name is never deleted).
    SCA_ZipFile zip(6, 49152, 0);
    SCA_ULONG err = 0;
    if (!zip.Create(archive.c_str(), &err)) {
        // A name taken by an unrelated file, or one the file system cannot
        // hold, concerns this action alone; only a failing target stops the
        // whole run.
        LogError(archive, "Cannot Create ZIP File", err, IsWriteFailure(err));
        return 0;
    }
    if (!zip.AddFile(dup.c_str(), entry.c_str(), GetStopEvent(), &SCA_DupActionProcW::ZipProgress, this, &err)) {
        if (err == ECANCELED)
            return 0; // stopped: no failure to report
        LogError(dup, "Cannot Compress File", err, 1);
        return 0;
    }
    if (!zip.Close(&err)) {
        if (err == ECANCELED)
            return 0; // stopped: no failure to report
        // The archive is first written at its close: as at its creation, a
        // directory that refuses it (no write permission there, a file
        // system mounted read-only) or a duplicate that changed while it
        // was read concerns this action alone; only a failing target stops
        // the whole run.
        LogError(archive, "Cannot Close ZIP File", err, IsWriteFailure(err));
        return 0;
    }

    // The archive is complete and on disk; the duplicate goes only while it
    // is still the file that was archived.
    const SCA_DupActionExpect* expect = m_proc->GetExpect(action);
    SCA_FileInformation dupInfo;
    if (!expect || !CheckDuplicate(expect, action, dup, &dupInfo))
        return 0;
    if (!SCA_DeleteFileEx(dup.c_str(), 0, &err)) {
        LogError(dup, "Cannot Delete File", err, 0);
        return 0;
    }
    return 1;
}

int SCA_DupActionProcW::LinkBeside(const std::string& org, const std::string& dup, const SCA_FileInformation& orgInfo,
                                   std::string* link, SCA_ULONG* err)
{
    // The new name is "<duplicate>.pelimor", or "<duplicate>.pelimor.N" when
    // another file holds it. A name that is already a second name of the
    // original was left by a run that was killed between the link and the
    // rename: it holds no data of its own and is taken again. Anything else
    // there is never touched.
    constexpr int kNames = 100;
    for (int n = 0; n < kNames; ++n) {
        *link = dup + ".pelimor";
        if (n > 0)
            link->append(1, '.').append(std::to_string(n));
        if (SCA_CreateHardLink(org.c_str(), link->c_str(), err))
            return 1;
        if (*err != EEXIST)
            return 0;
        SCA_FileInformation there;
        if (SCA_GetFileInformation(link->c_str(), &there, 0, nullptr) && SameFile(there, orgInfo) &&
            SCA_DeleteFileEx(link->c_str(), 0, nullptr) && SCA_CreateHardLink(org.c_str(), link->c_str(), err))
            return 1;
    }
    *link = dup + ".pelimor";
    *err = EEXIST;
    return 0;
}

int SCA_DupActionProcW::DoHardLink(tagSCA_DUP_ACTION* action, const std::string& dup, const std::string& org)
{
    SCA_FileInformation orgInfo;
    if (!CheckFiles(action, dup, org, &orgInfo))
        return 0;
    std::string link;
    SCA_ULONG err = 0;
    if (!LinkBeside(org, dup, orgInfo, &link, &err)) {
        LogError(link, "Cannot Create Hard Link", err, 0);
        return 0;
    }
    // The new name moved the original's ctime: taken from the new name, so
    // that the checks below, and the set's later actions, expect the change
    // this action made (a change by anyone else after the check above is as
    // late as one after the last check of any action).
    SCA_FileInformation linked;
    if (SCA_GetFileInformation(link.c_str(), &linked, 0, nullptr) && SameFile(linked, orgInfo))
        TakeOriginalChange(action, linked);

    // Takes the new link away only while it is still a second name of the
    // original, so the data stays reachable under the original's name.
    auto dropLink = [&]() {
        SCA_FileInformation now, orgNow;
        if (SCA_GetFileInformation(link.c_str(), &now, 0, nullptr) &&
            SCA_GetFileInformation(org.c_str(), &orgNow, 0, nullptr) && SameFile(now, orgInfo) &&
            SameFile(orgNow, orgInfo))
            SCA_DeleteFileEx(link.c_str(), 0, nullptr);
    };

    // The duplicate is replaced in one step by renaming the link over it; it
    // is not deleted first.
    SCA_FileInformation orgAgain;
    if (!CheckFiles(action, dup, org, &orgAgain)) {
        dropLink();
        return 0;
    }
    if (!SameFile(orgAgain, orgInfo)) {
        dropLink();
        LogError(org, "Original File Changed Since Search", SCA_DUP_ACTION_ERR_FILE, 0);
        return 0;
    }
    if (!SCA_MoveFileEx(link.c_str(), dup.c_str(), SCA_MOVEFILE_REPLACE_EXISTING, &err)) {
        dropLink();
        LogError(link, "Cannot Rename Hard Link File", err, 0);
        return 0;
    }
    // The rename moved it again.
    SCA_FileInformation renamed;
    if (SCA_GetFileInformation(dup.c_str(), &renamed, 0, nullptr) && SameFile(renamed, orgInfo))
        TakeOriginalChange(action, renamed);
    m_proc->AddFreedSpace(action->fileSize);
    return 1;
}
