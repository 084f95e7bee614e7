/*
 * Walks directories on a background thread while other threads read the totals through atomics.
 * Explore copies the inputs into the scout's list, resets the counters and starts Walk, which
 * counts single-file inputs first and then works through a stack of directories. The stop flag and
 * a callback returning 0 both end the walk early as failed. Walk publishes the final status before
 * it sets the ready event. The callback has to be set before Explore, since the walk reads it
 * without a lock.
 */
#include "SCA_DirScout.h"

#include "SCA_ExcludeDirs.h"
#include "SCA_Path.h"
#include "SPP_ConfigUser.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Device and inode number, which together identify a file or directory whatever path leads to it.
typedef std::pair<SCA_UINT64, SCA_UINT64> Identity;

std::string JoinName(const std::string& dir, const char* name)
{
    std::string path;
    path.reserve(dir.size() + 1 + std::strlen(name));
    path = dir;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

} // namespace

SCA_DirScout::~SCA_DirScout()
{
    Stop();
}

// Must not be called from the callback: that runs on the very thread joined here. The flag stays
// set until the next Explore clears it.
int SCA_DirScout::Stop()
{
    m_stop.store(true, std::memory_order_relaxed);
    if (m_thread.joinable())
        m_thread.join();
    return 1;
}

int SCA_DirScout::Explore(SCA_List<SCA_ULONG>* inputs, SPP_ConfigUser* user, SCA_ULONG flags)
{
    if (GetProcessStatus() == SCA_STATUS_RUNNING)
        return 0;
    // A walk that has ended still leaves its thread joinable, and assigning a new std::thread over
    // a joinable one terminates the program.
    if (m_thread.joinable())
        m_thread.join();
    m_inputDirs.Clear();
    if (inputs)
        for (SCA_ListItem<SCA_ULONG>& item : *inputs)
            if (item.name && !m_inputDirs.AddItemToTail(item.element, item.name))
                return 0;
    SetTotalDirectories(0);
    SetTotalFiles(0);
    SetTotalSpace(0);
    m_errorCount.store(0);
    m_stop.store(false);
    m_readyEvent.Reset();
    // Set before the thread exists; set afterwards, it could overwrite the final status of a very
    // short walk.
    SetProcessStatus(SCA_STATUS_RUNNING);
    try {
        // The user configuration is read on the new thread, so it must stay valid while the walk
        // runs.
        m_thread = std::thread([this, user, flags] { Walk(user, flags); });
    } catch (...) {
        SetProcessStatus(SCA_STATUS_FAILED);
        // Releases whoever waits for the end of a walk that never began.
        m_readyEvent.Set();
        return 0;
    }
    return 1;
}

void SCA_DirScout::Walk(SPP_ConfigUser* user, SCA_ULONG flags)
{
    SCA_ExcludeDirs excludes;
    if (user)
        excludes.AddExcludeDirs(user->GetExcludeDirs());
    // Applied to subdirectories only, so a system directory is left out when met from above but
    // can still be walked as an input.
    auto skipped = [&excludes](const std::string& path) {
        for (const char* dir : SCA_ExcludeDirs::kSystemDirs)
            if (path == dir)
                return true;
        return excludes.GetCount() && excludes.IsExcluded(path.c_str());
    };

    std::set<Identity> visited;
    std::set<Identity> fileInputs;
    struct Work {
        std::string path;
        bool isInput;
    };
    // Used as a stack: the directory pushed last is walked next.
    std::vector<Work> pending;
    // Stays false if no input file was found and no directory could be opened; the walk then ends
    // as failed even without a stop.
    bool anyRead = false;
    bool failed = false;
    // Passes an entry on only if the flags ask for its kind. Once the callback has returned 0 it
    // is not called again, and the loops end on the same variable.
    auto deliver = [this, flags, &failed](SCA_ULONG flag, const std::string& path) {
        if (!m_callback || failed)
            return;
        if ((flag == 0 && (flags & SCA_DIRSCOUT_FILES)) ||
            (flag == SCA_DIRSCOUT_ENTRY_DIR && (flags & SCA_DIRSCOUT_DIRS))) {
            if (!m_callback(flag, path.c_str(), m_callbackData))
                failed = true;
        }
    };

    // Inputs: a relative path from the current directory, in the normal form
    // the scanner keeps. Single-file inputs count once, before any directory.
    std::vector<std::string> dirInputs;
    for (SCA_ListItem<SCA_ULONG>* it = m_inputDirs.GetHead(); it && !failed; it = it->next) {
        std::string path = it->name;
        if (path.empty())
            continue;
        if (path[0] != '/') {
            char cwd[SCA_PATH_SIZE];
            if (!getcwd(cwd, sizeof(cwd)))
                continue;
            path = JoinName(cwd, path.c_str());
        }
        path = SCA_NormalizeLocalPath(path, 1);
        struct stat st;
        // Follows symbolic links, so an input may itself be a link to a file or directory.
        if (stat(path.c_str(), &st) != 0) {
            m_errorCount.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            anyRead = true;
            // The same file named twice as an input counts once.
            if (!fileInputs.insert({st.st_dev, st.st_ino}).second)
                continue;
            m_totalFiles.fetch_add(1, std::memory_order_relaxed);
            m_totalSpace.fetch_add(static_cast<SCA_UINT64>(st.st_size), std::memory_order_relaxed);
            deliver(0, path);
        } else if (S_ISDIR(st.st_mode)) {
            dirInputs.push_back(path);
        }
    }
    // As in a search: a directory named as an input is walked even below a
    // system directory the exclusions list.
    for (const std::string& input : dirInputs)
        excludes.ReleaseSystemDirsOver(input.c_str());
    // Walked depth first, inputs in the order given.
    for (auto it = dirInputs.rbegin(); it != dirInputs.rend(); ++it)
        pending.push_back({*it, true});

    while (!pending.empty() && !failed) {
        // Looked at once per directory, so a stop takes effect after the current directory's
        // entries are done.
        if (m_stop.load(std::memory_order_relaxed)) {
            failed = true;
            break;
        }
        std::string dir = std::move(pending.back().path);
        bool isInput = pending.back().isInput;
        pending.pop_back();
        // Below an input, O_NOFOLLOW refuses a directory that was replaced by a symbolic link
        // after it was listed.
        int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isInput ? 0 : O_NOFOLLOW));
        if (fd < 0) {
            m_errorCount.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        struct stat st;
        if (fstat(fd, &st) != 0) {
            close(fd);
            m_errorCount.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        anyRead = true;
        m_totalDirectories.fetch_add(1, std::memory_order_relaxed);
        // The directory is already counted here, so one reached by two paths adds 2 to the total
        // but is delivered and read once.
        if ((isInput && excludes.GetCount() && excludes.IsExcluded(dir.c_str())) ||
            !visited.insert({st.st_dev, st.st_ino}).second) {
            close(fd);
            continue;
        }
        deliver(SCA_DIRSCOUT_ENTRY_DIR, dir);
        // On success the stream owns fd and closedir() closes it; only the failure branch closes
        // it directly.
        DIR* d = fdopendir(fd);
        if (!d) {
            close(fd);
            m_errorCount.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        // Entries in name order: the walk meets the files in the same order
        // on every run.
        std::vector<std::pair<std::string, unsigned char>> entries;
        while (struct dirent* e = readdir(d)) {
            if (!SCA_ExcludeDirs::IsDotName(e->d_name))
                entries.emplace_back(e->d_name, e->d_type);
        }
        std::sort(entries.begin(), entries.end());
        std::vector<std::string> subdirs;
        for (const auto& entry : entries) {
            const char* name = entry.first.c_str();
            unsigned char type = entry.second;
            struct stat es;
            bool haveStat = false;
            // Some file systems report no type, and a regular file needs its size and identity
            // anyway. Other entries are spared the stat call.
            if (type == DT_UNKNOWN || type == DT_REG) {
                if (fstatat(dirfd(d), name, &es, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                haveStat = true;
                // DT_LNK stands for everything that is neither file nor directory; such entries
                // are dropped below.
                type = S_ISREG(es.st_mode) ? DT_REG : S_ISDIR(es.st_mode) ? DT_DIR : DT_LNK;
            }
            if (type == DT_DIR) {
                if (!(flags & SCA_DIRSCOUT_RECURSE))
                    continue;
                std::string child = JoinName(dir, name);
                if (skipped(child)) {
                    // Counted although it is not entered, like an excluded input above.
                    m_totalDirectories.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                subdirs.push_back(std::move(child));
                continue;
            }
            if (type != DT_REG || !haveStat)
                continue;
            // Already counted as an input of its own.
            if (!fileInputs.empty() && fileInputs.count({es.st_dev, es.st_ino}))
                continue;
            m_totalFiles.fetch_add(1, std::memory_order_relaxed);
            m_totalSpace.fetch_add(static_cast<SCA_UINT64>(es.st_size), std::memory_order_relaxed);
            deliver(0, JoinName(dir, name));
            if (failed)
                break;
        }
        closedir(d);
        // Pushed in reverse so that they are popped in name order: a, b, c go on as c, b, a, and a
        // is walked first with all below it.
        for (auto s = subdirs.rbegin(); s != subdirs.rend(); ++s)
            pending.push_back({std::move(*s), false});
    }
    // Catches a stop that came during the last directory, after the loop's own check.
    if (m_stop.load(std::memory_order_relaxed))
        failed = true;
    SetProcessStatus(failed || !anyRead ? SCA_STATUS_FAILED : SCA_STATUS_COMPLETED);
    m_readyEvent.Set();
}
