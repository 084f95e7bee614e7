#include "SCA_FileScanner.h"

#include "SCA_AbsTime.h"
#include "SCA_FileInformation.h"
#include "SCA_FileTask.h"
#include "SCA_KorvetText.h"
#include "SCA_ProcessLog.h"
#include "SCA_Report.h"
#include "SCA_RingTake.h"
#include "SCA_System.h"
#include "SPP_Command.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Directory entries are read in blocks of this size; one block holds a few
// hundred names.
constexpr std::size_t kDirBufferSize = 64 * 1024;

// Subdirectories found in one directory are handed to the other threads in
// batches of this size, so that a wide directory feeds them early.
constexpr std::size_t kPushBatch = 64;

struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

SCA_UINT64 UnixToAbs(const struct statx_timestamp& ts)
{
    return SCA_UnixTimeToAbs(ts.tv_sec, ts.tv_nsec);
}

std::string JoinPath(const std::string& dir, const char* name)
{
    std::string path;
    path.reserve(dir.size() + std::strlen(name) + 1);
    path = dir;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

constexpr unsigned kStatxMask =
    STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_SIZE | STATX_INO | STATX_ATIME | STATX_MTIME | STATX_BTIME;

} // namespace

SCA_FileScannerW::SCA_FileScannerW(SCA_FileScanner* scanner, SCA_ULONG workerId)
    : m_scanner(scanner), m_workerId(workerId)
{
    m_status = 1;
}

SCA_FileScannerW::~SCA_FileScannerW()
{
    Join();
}

int SCA_FileScannerW::Start()
{
    if (!m_scanner || m_thread.joinable())
        return 0;
    try {
        m_thread = std::thread(&SCA_FileScanner::ThreadMain, m_scanner, this);
    } catch (const std::system_error& e) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_FileScanner: cannot start scanner thread (ERR:" SCA_FMT_UL ")",
                   static_cast<SCA_ULONG>(e.code().value()));
        return 0;
    }
    return 1;
}

void SCA_FileScannerW::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

SCA_FileScanner::SCA_FileScanner(SPP_ConfigUser* user, SCA_ULONG taskQueueCapacity)
    : m_taskQueue(taskQueueCapacity), m_user(user)
{
    m_currentDir[0] = 0;
    m_scanDescription[0] = 0;
    m_status = 1;
}

SCA_ULONG SCA_FileScanner::GetFileDelay() const
{
    if (m_fileDelaySet.load())
        return m_fileDelay.load();
    return m_command ? m_command->GetFileDelay() : 0;
}

void SCA_FileScanner::SetFileDelay(SCA_ULONG ms)
{
    m_fileDelay.store(ms);
    m_fileDelaySet.store(true);
}

void SCA_FileScanner::SetScanDescription(const char* text)
{
    sca_set_record_text(m_scanDescription, sizeof(m_scanDescription), text);
}

SCA_FileScanner::~SCA_FileScanner()
{
    ClearAll();
}

int SCA_FileScanner::AddInput(const char* path, SCA_ULONG inputType)
{
    if (!path || !*path || (inputType != SCA_SCAN_INPUT_DIR && inputType != SCA_SCAN_INPUT_FILE))
        return 0;
    std::string absolute;
    if (path[0] == '/') {
        absolute = path;
    } else {
        char cwd[4096];
        if (!getcwd(cwd, sizeof(cwd)))
            return 0;
        absolute = JoinPath(cwd, path);
    }
    std::string norm;
    if (!SCA_ExcludeDirs::NormalizePath(absolute.c_str(), &norm))
        return 0;
    std::unique_ptr<SCA_FileScanTask> task(new (std::nothrow) SCA_FileScanTask(norm.c_str(), inputType));
    if (!task || !m_taskList.AddItemToTail(task.get(), norm.c_str()))
        return 0;
    task.release();
    return 1;
}

int SCA_FileScanner::AddInputs(const SCA_List<SCA_ULONG>* inputs)
{
    if (!inputs)
        return 0;
    for (SCA_ListItem<SCA_ULONG>& item : *inputs)
        if (!AddInput(item.name, item.element))
            return 0;
    return 1;
}

SCA_ULONG SCA_FileScanner::GetTaskCount()
{
    SCA_ULONG total = 0;
    for (SCA_ListItem<SCA_FileScannerW*>& item : m_scannerList)
        if (item.element)
            total += item.element->GetTaskCount();
    return total;
}

void SCA_FileScanner::SetCurrentDir(const char* text)
{
    std::lock_guard<std::mutex> guard(m_currentDirLock);
    sca_set_record_text(m_currentDir, sizeof(m_currentDir), text);
}

void SCA_FileScanner::CopyCurrentDir(char* buffer, SCA_ULONG size)
{
    std::lock_guard<std::mutex> guard(m_currentDirLock);
    sca_set_record_text(buffer, size, m_currentDir);
}

int SCA_FileScanner::StartProcess()
{
    if (!m_inputQueue || !m_outputQueue || GetProcessStatus() == SCA_STATUS_RUNNING) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_FileScanner::StartProcess: the scanner is not ready");
        return 0;
    }
    ClearWorkingData();
    if (!m_fileDelaySet.load())
        m_fileDelay.store(GetFileDelay());
    m_filePauses = 0;

    // Single-file inputs are known before any directory is read, so that a
    // walk meeting one of them again leaves it to its input.
    std::vector<WorkItem> work;
    m_walkExcludes = m_excludeDirs;
    // An exclusion named through a link also leaves out what lies below the
    // directory it leads to.
    for (SCA_ULONG i = 0, count = m_excludeDirs.GetCount(); i < count; ++i) {
        std::unique_ptr<char, void (*)(void*)> real(realpath(m_excludeDirs.GetExcludeDir(i), nullptr), std::free);
        if (real)
            m_walkExcludes.AddExcludeDir(real.get());
    }
    for (SCA_ListItem<SCA_FileScanTask*>& item : m_taskList) {
        SCA_FileScanTask* task = item.element;
        if (task->GetInputType() == SCA_SCAN_INPUT_DIR) {
            m_walkExcludes.ReleaseSystemDirsOver(task->GetPath());
            work.push_back({task->GetPath(), WORK_INPUT_DIR});
            continue;
        }
        struct stat st;
        if (lstat(task->GetPath(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (!m_fileInputs.insert({static_cast<SCA_UINT64>(st.st_dev), static_cast<SCA_UINT64>(st.st_ino)}).second)
                continue;
        }
        work.push_back({task->GetPath(), WORK_INPUT_FILE});
    }
    m_hasFileInputs.store(!m_fileInputs.empty(), std::memory_order_relaxed);
    // An excluded directory is also left out where the walk meets it under
    // another path: through a link given as an input or as the exclusion,
    // or a mount of the same tree.
    m_excludedIds.clear();
    for (SCA_ULONG i = 0; i < m_walkExcludes.GetCount(); ++i) {
        struct stat st;
        const char* dir = m_walkExcludes.GetExcludeDir(i);
        if (stat(dir, &st) == 0 && S_ISDIR(st.st_mode))
            m_excludedIds.emplace(Identity{static_cast<SCA_UINT64>(st.st_dev), static_cast<SCA_UINT64>(st.st_ino)},
                                  dir);
    }
    // The work list is a stack: inputs are taken in their list order.
    m_pendingWork.assign(work.rbegin(), work.rend());

    SetProcessStatus(SCA_STATUS_RUNNING);
    SCA_ULONG threads = m_dirScanThreads ? m_dirScanThreads : 1;
    // Every thread counts as running before the first one starts: a worker
    // on a small tree can finish before the next one starts, and the last
    // one out declares the scan finished.
    {
        std::lock_guard<std::mutex> guard(m_workLock);
        m_runningThreads = threads;
    }
    SCA_ULONG started = 0;
    for (SCA_ULONG id = 0; id < threads; ++id) {
        std::unique_ptr<SCA_FileScannerW> worker(new (std::nothrow) SCA_FileScannerW(this, id));
        if (worker && m_scannerList.AddItemToTail(worker.get())) {
            m_ownWorkers.push_back(std::move(worker));
            if (m_ownWorkers.back()->Start()) {
                ++started;
                continue;
            }
        }
        // This thread and those not yet started never run.
        std::lock_guard<std::mutex> guard(m_workLock);
        m_runningThreads -= threads - id;
        if (started > 0 && m_runningThreads == 0)
            SetFinalStatus();
        break;
    }
    if (started == 0) {
        StopAll();
        m_aborted = 1;
        m_abortStatusCode = EAGAIN;
        SetProcessStatus(SCA_STATUS_FAILED);
        return 0;
    }
    return 1;
}

int SCA_FileScanner::StopAll()
{
    m_stop.store(true, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> guard(m_workLock);
        m_workReady.notify_all();
    }
    for (const std::unique_ptr<SCA_FileScannerW>& worker : m_ownWorkers)
        worker->Join();
    if (GetProcessStatus() == SCA_STATUS_RUNNING)
        SetProcessStatus(SCA_STATUS_COMPLETED);
    return 1;
}

int SCA_FileScanner::ClearWorkingData()
{
    StopAll();
    if (!m_ownWorkers.empty()) {
        std::vector<SCA_FileScannerW*> others;
        for (SCA_ListItem<SCA_FileScannerW*>& item : m_scannerList)
            if (std::none_of(
                    m_ownWorkers.begin(), m_ownWorkers.end(),
                    [&item](const std::unique_ptr<SCA_FileScannerW>& own) { return own.get() == item.element; }))
                others.push_back(item.element);
        m_scannerList.Clear();
        for (SCA_FileScannerW* worker : others)
            m_scannerList.AddItemToTail(worker);
        m_ownWorkers.clear();
    }
    m_stop.store(false, std::memory_order_relaxed);
    m_pendingWork.clear();
    m_visitedDirs.clear();
    m_fileInputs.clear();
    m_hasFileInputs.store(false, std::memory_order_relaxed);
    m_busyThreads = 0;
    m_runningThreads = 0;
    m_inputsRead = 0;
    m_inputsFailed = 0;
    m_firstInputError = 0;
    m_totalDirs = 0;
    m_excludedDirCount = 0;
    m_scanErrors = 0;
    m_totalFiles = 0;
    m_dirSerial = 0;
    m_aborted = 0;
    m_abortStatusCode = 0;
    SetCurrentDir("");
    SetProcessStatus(SCA_STATUS_IDLE);
    return 1;
}

int SCA_FileScanner::ClearAll()
{
    ClearWorkingData();
    for (SCA_ListItem<SCA_FileScanTask*>& item : m_taskList) {
        delete item.element;
        item.element = nullptr;
    }
    m_taskList.Clear();
    return 1;
}

void SCA_FileScanner::ThreadMain(SCA_FileScannerW* worker)
{
    for (;;) {
        WorkItem item;
        {
            std::unique_lock<std::mutex> lock(m_workLock);
            m_workReady.wait(lock, [this] { return Stopping() || !m_pendingWork.empty() || m_busyThreads == 0; });
            if (Stopping() || m_pendingWork.empty())
                break;
            item = std::move(m_pendingWork.back());
            m_pendingWork.pop_back();
            ++m_busyThreads;
        }
        if (item.kind == WORK_INPUT_FILE)
            ScanFileInput(item.path);
        else
            ScanDirectory(worker, item.path, item.kind == WORK_INPUT_DIR);
        FlushRecords();
        std::lock_guard<std::mutex> guard(m_workLock);
        --m_busyThreads;
        if (m_busyThreads == 0 && m_pendingWork.empty())
            m_workReady.notify_all();
    }

    std::lock_guard<std::mutex> guard(m_workLock);
    // The walk is over for every thread: wake those still waiting.
    m_workReady.notify_all();
    if (--m_runningThreads == 0)
        SetFinalStatus();
}

void SCA_FileScanner::SetFinalStatus()
{
    if (!Stopping() && m_inputsRead == 0 && m_inputsFailed > 0) {
        m_aborted = 1;
        m_abortStatusCode = m_firstInputError;
        SetProcessStatus(SCA_STATUS_FAILED);
    } else {
        SetProcessStatus(SCA_STATUS_COMPLETED);
    }
    // The consumer learns of the end now, not at its wait's time-out (the
    // last records may have reached it before the walk ended): one unit
    // without a record wakes it, and finding no record it looks at the
    // status, as after a time-out.
    if (m_outputQueue && m_outputQueue->GetSemaphore())
        m_outputQueue->GetSemaphore()->Release();
}

void SCA_FileScanner::InputRead(bool ok, int code)
{
    std::lock_guard<std::mutex> guard(m_workLock);
    if (ok) {
        ++m_inputsRead;
    } else {
        if (m_inputsFailed++ == 0)
            m_firstInputError = static_cast<SCA_ULONG>(code);
    }
}

void SCA_FileScanner::PushWork(std::vector<WorkItem>* items)
{
    if (items->empty())
        return;
    std::lock_guard<std::mutex> guard(m_workLock);
    for (WorkItem& item : *items)
        m_pendingWork.push_back(std::move(item));
    items->clear();
    m_workReady.notify_all();
}

bool SCA_FileScanner::IsSkippedDir(const std::string& path) const
{
    for (const char* dir : SCA_ExcludeDirs::kSystemDirs)
        if (path == dir)
            return true;
    return m_walkExcludes.GetCount() && m_walkExcludes.IsExcluded(path.c_str());
}

bool SCA_FileScanner::MarkVisited(const Identity& id)
{
    std::lock_guard<std::mutex> guard(m_workLock);
    return m_visitedDirs.insert(id).second;
}

void SCA_FileScanner::LogError(const char* object, const char* what, int code)
{
    AddScanError();
    if (!m_processLog)
        return;
    char descr[260];
    SCA_GetErrorDescr(static_cast<SCA_ULONG>(code), descr, sizeof(descr));
    char text[400];
    std::snprintf(text, sizeof(text), "%s (%s)", what, descr);
    m_processLog->AddError(object, text);
}

namespace {

// Records a scanner thread takes from the free ring at once, and filled
// records it hands on at once: one lock per ring for several files instead
// of one per file. Few enough that the threads together hold back only part
// of the 64 records of a search.
constexpr SCA_ULONG kRecordBatch = 4;

struct RecordBuffers {
    SCA_FileTask* empty[kRecordBatch];
    SCA_ULONG emptyCount = 0;
    SCA_FileTask* filled[kRecordBatch];
    SCA_ULONG filledCount = 0;
};

thread_local RecordBuffers t_records;

void PutAll(SCA_FastDataQueue<SCA_FileTask*>* ring, SCA_FileTask** tasks, SCA_ULONG count)
{
    // The rings have room for every record of the run, so a refusal means
    // something is badly wrong; losing a record would hang the run.
    SCA_ULONG done = 0;
    while (done < count) {
        done += ring->PutMany(tasks + done, count - done);
        if (done < count) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_FileScanner: record queue is full");
            SCA_Sleep(10);
        }
    }
}

} // namespace

SCA_FileTask* SCA_FileScanner::TakeRecord()
{
    RecordBuffers& b = t_records;
    if (b.emptyCount == 0) {
        // Filled records go first: the engine may need them to free others.
        if (b.filledCount) {
            PutAll(m_outputQueue, b.filled, b.filledCount);
            b.filledCount = 0;
        }
        while (!Stopping()) {
            b.emptyCount = SCA_RingTakeMany(m_inputQueue, b.empty, kRecordBatch, 100, [this] { return Stopping(); });
            // The engine's rings carry no empty entries, but a record is a
            // record only when it is there.
            SCA_ULONG kept = 0;
            for (SCA_ULONG i = 0; i < b.emptyCount; ++i)
                if (b.empty[i])
                    b.empty[kept++] = b.empty[i];
            b.emptyCount = kept;
            if (kept)
                break;
        }
        if (b.emptyCount == 0)
            return nullptr;
    }
    return b.empty[--b.emptyCount];
}

void SCA_FileScanner::Deliver(SCA_FileTask* task)
{
    m_totalFiles.fetch_add(1, std::memory_order_relaxed);
    RecordBuffers& b = t_records;
    b.filled[b.filledCount++] = task;
    // A slowed scan hands each file on before it waits.
    const SCA_ULONG delay = m_fileDelay.load(std::memory_order_relaxed);
    if (b.filledCount == kRecordBatch || delay) {
        PutAll(m_outputQueue, b.filled, b.filledCount);
        b.filledCount = 0;
    }
    if (delay)
        PauseAfterFile(delay);
}

void SCA_FileScanner::PauseAfterFile(SCA_ULONG delay)
{
    m_filePauses.fetch_add(1, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(m_workLock);
    m_workReady.wait_for(lock, std::chrono::milliseconds(delay), [this] { return Stopping(); });
}

void SCA_FileScanner::FlushRecords()
{
    RecordBuffers& b = t_records;
    if (b.filledCount) {
        PutAll(m_outputQueue, b.filled, b.filledCount);
        b.filledCount = 0;
    }
    if (b.emptyCount) {
        PutAll(m_inputQueue, b.empty, b.emptyCount);
        b.emptyCount = 0;
    }
}

void SCA_FileScanner::ScanFileInput(const std::string& path)
{
    struct statx stx;
    if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &stx) != 0) {
        int code = errno;
        InputRead(false, code);
        LogError(path.c_str(), "Cannot Read File", code);
        return;
    }
    InputRead(true, 0);
    if (!S_ISREG(stx.stx_mode))
        return;
    std::size_t slash = path.rfind('/');
    std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash);
    const char* name = path.c_str() + slash + 1;
    SCA_FileTask* task = TakeRecord();
    if (!task)
        return;
    task->Reset(SCA_TASK_SCAN);
    task->SetFullName(path.c_str());
    task->SetFileName(name);
    task->SetDirName(dir.c_str());
    task->SetSize(stx.stx_size);
    SCA_UINT64 mtime = UnixToAbs(stx.stx_mtime);
    task->SetFileDate((stx.stx_mask & STATX_BTIME) ? UnixToAbs(stx.stx_btime) : mtime, mtime, UnixToAbs(stx.stx_atime));
    task->SetAttributes(SCA_MakeFileAttributes(name, stx.stx_mode));
    task->SetHardLinks(stx.stx_nlink);
    task->SetWorkerTaskId(0);
    Deliver(task);
}

void SCA_FileScanner::ScanDirectory(SCA_FileScannerW* worker, const std::string& path, bool isInput)
{
    // An input may itself be a link to a directory (the user named it); below
    // an input no link is followed.
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isInput ? 0 : O_NOFOLLOW);
    int fd = open(path.c_str(), flags);
    if (fd < 0) {
        int code = errno;
        if (isInput)
            InputRead(false, code);
        // A directory that vanished or was replaced by a link since it was
        // listed is no longer part of the tree.
        if (!isInput && (code == ENOENT || code == ELOOP || code == ENOTDIR))
            return;
        LogError(path.c_str(), "Cannot Open Directory", code);
        return;
    }
    std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { close(*f); });

    struct stat st;
    if (fstat(fd, &st) != 0) {
        int code = errno;
        if (isInput)
            InputRead(false, code);
        LogError(path.c_str(), "Cannot Open Directory", code);
        return;
    }
    if (isInput)
        InputRead(true, 0);
    const Identity identity{static_cast<SCA_UINT64>(st.st_dev), static_cast<SCA_UINT64>(st.st_ino)};
    const auto excludedId = m_excludedIds.find(identity);
    if (!isInput && excludedId != m_excludedIds.end()) {
        AddTotalDirs();
        AddExcludedDir();
        return;
    }
    if (isInput && (m_walkExcludes.GetCount() || excludedId != m_excludedIds.end())) {
        // The user named the directory and excluded it too: it is left out,
        // as the exclusion says, and the run says so instead of ending with
        // nothing found and no word why.
        const char* exclusion = m_walkExcludes.FindExclusion(path.c_str());
        if (!exclusion) {
            std::unique_ptr<char, void (*)(void*)> real(realpath(path.c_str(), nullptr), std::free);
            if (real)
                exclusion = m_walkExcludes.FindExclusion(real.get());
        }
        if (!exclusion && excludedId != m_excludedIds.end())
            exclusion = excludedId->second.c_str();
        if (exclusion) {
            AddTotalDirs();
            AddExcludedDir();
            AddScanError();
            if (m_processLog)
                m_processLog->AddError(path.c_str(),
                                       (std::string("Input Directory Is Excluded (") + exclusion + ")").c_str());
            return;
        }
    }
    if (!MarkVisited(identity))
        return;
    AddTotalDirs();
    worker->AddTask();
    SetCurrentDir(path.c_str());
    const SCA_ULONG dirSerial = m_dirSerial.fetch_add(1, std::memory_order_relaxed) + 1;

    thread_local std::unique_ptr<char[]> buffer(new char[kDirBufferSize]);
    std::vector<WorkItem> subdirs;
    const bool checkInputs = m_hasFileInputs.load(std::memory_order_relaxed);

    for (;;) {
        long got = syscall(SYS_getdents64, fd, buffer.get(), kDirBufferSize);
        if (got < 0) {
            LogError(path.c_str(), "Cannot Read Directory", errno);
            break;
        }
        if (got == 0)
            break;
        for (long pos = 0; pos < got;) {
            if (Stopping())
                return;
            const LinuxDirent64* entry = reinterpret_cast<const LinuxDirent64*>(buffer.get() + pos);
            pos += entry->d_reclen;
            const char* name = entry->d_name;
            if (SCA_ExcludeDirs::IsDotName(name))
                continue;
            unsigned char type = entry->d_type;
            if (type != DT_DIR && type != DT_REG && type != DT_UNKNOWN)
                continue; // links, FIFOs, sockets and devices are never opened

            struct statx stx;
            if (type != DT_DIR) {
                if (statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &stx) != 0) {
                    int code = errno;
                    if (code != ENOENT)
                        LogError(JoinPath(path, name).c_str(), "Cannot Read File", code);
                    continue;
                }
                if (S_ISDIR(stx.stx_mode))
                    type = DT_DIR;
                else if (!S_ISREG(stx.stx_mode))
                    continue;
            }

            if (type == DT_DIR) {
                std::string child = JoinPath(path, name);
                if (IsSkippedDir(child)) {
                    AddTotalDirs();
                    AddExcludedDir();
                    continue;
                }
                subdirs.push_back({std::move(child), WORK_DIR});
                if (subdirs.size() >= kPushBatch)
                    PushWork(&subdirs);
                continue;
            }

            if (checkInputs && m_fileInputs.count({makedev(stx.stx_dev_major, stx.stx_dev_minor), stx.stx_ino}))
                continue; // delivered as its own input

            std::size_t nameLen = std::strlen(name);
            std::size_t dirLen = path.size();
            bool rootDir = dirLen == 1;
            if (dirLen + nameLen + (rootDir ? 0 : 1) >= sizeof(tagSPP_FILE_INFO::FullName)) {
                LogError(JoinPath(path, name).c_str(), "Cannot Read File", ENAMETOOLONG);
                continue;
            }
            SCA_FileTask* task = TakeRecord();
            if (!task)
                return;
            task->Reset(SCA_TASK_SCAN);
            tagSPP_FILE_INFO* info = task->GetFileInfo();
            std::memcpy(info->FullName, path.data(), dirLen);
            std::size_t at = dirLen;
            if (!rootDir)
                info->FullName[at++] = '/';
            std::memcpy(info->FullName + at, name, nameLen + 1);
            std::memcpy(info->DirName, path.c_str(), dirLen + 1);
            std::memcpy(info->FileName, name, nameLen + 1);
            task->SetSize(stx.stx_size);
            SCA_UINT64 mtime = UnixToAbs(stx.stx_mtime);
            task->SetFileDate((stx.stx_mask & STATX_BTIME) ? UnixToAbs(stx.stx_btime) : mtime, mtime,
                              UnixToAbs(stx.stx_atime));
            task->SetAttributes(SCA_MakeFileAttributes(name, stx.stx_mode));
            task->SetHardLinks(stx.stx_nlink);
            task->SetWorkerTaskId(dirSerial);
            Deliver(task);
        }
    }
    PushWork(&subdirs);
}
