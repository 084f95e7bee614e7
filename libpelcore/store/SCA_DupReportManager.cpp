/*
 * Keeps the store of duplicate reports: local report files with an index that lists them, and
 * reports in an SQL database reached through temporary connections. Init loads or rebuilds the
 * index and reconciles it with what lies on disk, so it comes before other use. Reports mode 0
 * means the local store. m_lock guards the index, cache, displays and pending rewrites, while
 * report files are mostly read and written outside it, so methods look at the index again after
 * such work. A rewritten report whose file cannot be written waits in m_unsaved, with a kept copy
 * on disk, and is retried by later operations.
 */
#include "SCA_DupReportManager.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportDisplay.h"
#include "SCA_DupReporter.h"
#include "SCA_DupUseSlot.h"
#include "SCA_Escape.h"
#include "SCA_FileActions.h"
#include "SCA_Path.h"
#include "SCA_Report.h"
#include "SCA_SqlManager.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The same prefix and suffix are spelled out in the format strings of BuildReportFileName and
// HeldCopyPath, and the prefix again in the scan pattern of TakeHeldCopies. A change here has to
// be made there too, or the store no longer recognises the names it writes.
constexpr const char* kFilePrefix = "report_";
constexpr const char* kFileSuffix = ".bkr";
// The first line of a removal's mark that names its report's folders.
constexpr const char* kMarkHead = "pelmr rewrite mark 1\n";
// A mark larger than this is not one the store wrote (a report's folders
// with their names): it names no folder.
constexpr off_t kMarkLimit = 256 * 1024 * 1024;

// The id of a name "report_" + digits + ".bkr"; 0 for any other name.
int ParseReportFileName(const char* name, SCA_ULONG* id)
{
    std::size_t prefix = std::strlen(kFilePrefix);
    std::size_t suffix = std::strlen(kFileSuffix);
    std::size_t length = std::strlen(name);
    // At least one digit is needed between the two parts: they take 11 characters together, so
    // "report_.bkr" is refused and "report_7.bkr", with 12, gives id 7. Leading zeros are
    // accepted, so "report_000007.bkr" gives 7 as well and two files can claim one id.
    if (length <= prefix + suffix || std::strncmp(name, kFilePrefix, prefix) != 0 ||
        std::strcmp(name + length - suffix, kFileSuffix) != 0)
        return 0;
    unsigned long long value = 0;
    for (std::size_t i = prefix; i < length - suffix; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        value = value * 10 + static_cast<unsigned>(name[i] - '0');
        // Checked after each digit, so the wide accumulator cannot overflow however long the name
        // is, and the reserved value SCA_NONE is not taken for an id. It also lets callers add 1
        // to a parsed id without wrapping.
        if (value >= SCA_NONE)
            return 0;
    }
    if (id)
        *id = static_cast<SCA_ULONG>(value);
    return 1;
}

const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string RealPath(const std::string& path)
{
    // With a null buffer realpath allocates the result itself, hence the free below. An empty
    // string stands for a path that cannot be resolved, so a caller comparing two results must
    // rule out empty first.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return std::string();
    std::string result = real;
    std::free(real);
    return result;
}

// Removes every occurrence of a secret from a text before it is reported.
std::string Scrub(std::string text, const char* secret)
{
    if (!secret || !*secret)
        return text;
    std::size_t length = std::strlen(secret);
    // The search goes on behind the three asterisks just put in, which keeps a secret made of
    // asterisks from matching its own replacement forever. With the secret "*", "a*b" becomes
    // "a***b" and the next search starts at position 4.
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
        text.replace(at, length, "***");
    return text;
}

// Copies a report through its tree form (what a search read of its files
// stays behind: the copy's actions compare the files' bytes). 1 or 0.
int CopyReport(SCA_DupReport* from, SCA_DupReport* to)
{
    SCA_ConfigObj tree("Report");
    return from->Save(&tree, nullptr) && to->Load(&tree, nullptr) ? 1 : 0;
}

// The first error reported while an operation failed, or what failed when
// nothing was reported.
std::string ReasonOf(const SCA_ThreadErrors& errors, const char* otherwise)
{
    // The SCA_ThreadErrors object has to exist before the operation starts, as the callers here
    // arrange it; the fallback text covers an operation that failed without reporting anything.
    return errors.First().empty() ? std::string(otherwise) : errors.First();
}

} // namespace

// Loads no reports: that is left to Init. The destructor still writes pending reports through
// m_user's reports directory, so the user object must outlive this one.
SCA_DupReportManager::SCA_DupReportManager(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* settings)
    : m_config(config), m_user(user), m_settings(settings), m_index(config, user, settings)
{
    m_status = 1;
}

SCA_DupReportManager::~SCA_DupReportManager()
{
    // ClearAll first tries once more to write the reports and the index that an earlier operation
    // could not write.
    ClearAll();
}

// Pads the id to at least six digits: 7 gives "report_000007.bkr" and 1234567 gives
// "report_1234567.bkr". The result is cut to the buffer's size, and 1 is returned even when there
// is no buffer to fill.
int SCA_DupReportManager::BuildReportFileName(SCA_ULONG reportId, char* buffer, SCA_ULONG size) const
{
    if (buffer && size)
        std::snprintf(buffer, size, "%s/report_%.6" PRIu32 ".bkr", m_user ? m_user->GetReportsDirectory() : "",
                      reportId);
    return 1;
}

std::string SCA_DupReportManager::ReportFilePath(SCA_ULONG reportId) const
{
    char path[SCA_PATH_SIZE];
    BuildReportFileName(reportId, path, sizeof(path));
    return path;
}

// Brings memory and disk together in a fixed order: load the index, rebuild it if needed, raise
// the next id, list stray files, take over what removals left behind, then correct figures. The
// result tells whether the index was loaded or rebuilt; trouble with a single report is logged and
// does not fail it. Everything after the directory check runs under m_lock, so the helpers called
// here must not take it again.
int SCA_DupReportManager::Init()
{
    const char* dir = m_user ? m_user->GetReportsDirectory() : "";
    SCA_ULONG error = 0;
    if (!SCA_CreateDirectory(dir, &error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::Init: Cannot create reports directory - %s", dir);
        return 0;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    SCA_ULONG code = SCA_CFG_ERR_NONE;
    int ok = m_index.Load(&code);
    if (!ok && code == SCA_CFG_ERR_NONE) {
        // A readable file whose entries are not an index: kept aside like a
        // file that cannot be read at all.
        char path[SCA_PATH_SIZE];
        m_index.BuildIndexFileName(path, sizeof(path));
        std::string aside;
        // Setting the code to the format error is what sends a damaged index into the rebuild
        // below. If the file cannot be moved aside, the code stays as it was, the rebuild is
        // skipped and Init returns 0.
        if (SCA_ConfigObj::KeepAside(path, 1, &aside)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::Init: Report index %s is damaged; kept as %s", path,
                       aside.c_str());
            code = SCA_CFG_ERR_FORMAT;
        } else {
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_DupReportManager::Init: Report index %s is damaged; cannot keep it aside: %s", path,
                       std::strerror(errno));
        }
    }
    // Two cases lead to a rebuild: an index that cannot be used, and one that does not exist yet.
    // In the second case damaged is 0, so a new store without report files gets no index written
    // here. Any other load failure leaves ok at 0 and rebuilds nothing.
    if (code == SCA_CFG_ERR_FORMAT || (ok && code == SCA_CFG_ERR_NOT_FOUND)) {
        // The report files are what the index only lists: without a sound
        // index it is made again from them.
        m_index.ClearAll();
        ok = RebuildIndex(code == SCA_CFG_ERR_FORMAT);
    }
    // Runs before ListUnlistedFiles, which deletes empty report files: their ids are counted while
    // the names are still there.
    RaiseIdsAboveFiles();
    ListUnlistedFiles();
    // Rewritten reports still waiting for their files describe the disk.
    for (const auto& [id, report] : m_unsaved)
        m_index.UpdateReportFigures(id, report.get());
    // Must follow ListUnlistedFiles: TakeHeldCopies deletes the kept copy of an id the index does
    // not list, so a report whose file was merely unlisted has to be back in the index first.
    TakeHeldCopies();
    // Comes last because it trusts the report files, and TakeHeldCopies may just have rewritten
    // some of them. Reports still held in m_unsaved are skipped inside.
    if (MendIndexFigures())
        SaveIndexLocked();
    return ok;
}

// Compares each entry's figures with the header of its report file and returns 1 when at least one
// entry was corrected; the caller then saves the index. An example is an entry that says 10 sets
// when a removal wrote the file with 8 and the process ended before the index followed: the entry
// becomes 8.
int SCA_DupReportManager::MendIndexFigures()
{
    int changed = 0;
    for (auto& item : m_index) {
        SCA_DupReportInfo* entry = item.element;
        // A held rewrite is what the entry follows, not its file.
        if (!entry || m_unsaved.count(item.id))
            continue;
        // Every file is read, whatever its time: a copy of the data root
        // (a backup tool, a plain copy) gives its files new times in any
        // order, so a file rewritten after the index may look older.
        const std::string path = ReportFilePath(item.id);
        // lstat does not follow links, so a link, directory or pipe under a report's name is
        // passed over without being opened.
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // The header holds the figures: no set is read.
        SCA_DupReport header(m_config, m_user, m_settings);
        SCA_ULONG error = 0;
        if (!header.Load(path.c_str(), nullptr, 0, &error))
            continue;
        // Only the entry's own report gives it figures: the same moment,
        // date, time and id.
        if (header.GetAbsTime() != entry->GetAbsTime() || std::strcmp(header.GetDate(), entry->GetDate()) != 0 ||
            std::strcmp(header.GetTime(), entry->GetTime()) != 0 ||
            std::strcmp(header.GetGlobalId(), entry->GetGlobalId()) != 0)
            continue;
        if (entry->GetDupSets() == header.GetDupSets() && entry->GetDupFiles() == header.GetDupFiles() &&
            entry->GetDiskSpace() == header.GetDiskSpace())
            continue;
        SCA_REPORT(SCA_LEVEL_WARNING,
                   "SCA_DupReportManager::Init: The list's figures of report " SCA_FMT_UL
                   " were behind its file (the server ended between the two writes); they are taken from the file",
                   item.id);
        m_index.UpdateReportFigures(item.id, &header);
        changed = 1;
    }
    return changed;
}

// Gives the place of a kept copy, such as "rewritten/report_000007.bkr" below the reports
// directory. The subfolder keeps copies apart from report files: the directory scans read only the
// top level, where the folder's own name does not parse as a report name.
std::string SCA_DupReportManager::HeldCopyPath(SCA_ULONG reportId) const
{
    char name[64];
    std::snprintf(name, sizeof(name), "/rewritten/report_%.6" PRIu32 ".bkr", reportId);
    return std::string(m_user ? m_user->GetReportsDirectory() : "") + name;
}

// Writes the report beside its stale file so that a restart can find it. Returns 1 once the copy
// is saved; otherwise reason, if given, gets the first error reported meanwhile. The rewrite mark
// is left alone, and m_unsaved is the caller's business.
int SCA_DupReportManager::WriteHeldCopy(SCA_DupReport* report, SCA_ULONG reportId, std::string* reason)
{
    const std::string path = HeldCopyPath(reportId);
    const std::string dir = path.substr(0, path.rfind('/'));
    SCA_ThreadErrors errors;
    SCA_ULONG error = 0;
    if (report && SCA_CreateDirectory(dir.c_str(), &error) && report->Save(path.c_str(), nullptr, &error))
        return 1;
    if (reason)
        *reason = ReasonOf(errors, "its copy cannot be written");
    return 0;
}

// Removes both traces of a rewrite, the kept copy and the mark. Call it when the report's own file
// holds the current content or the report is gone, since these traces are what the next start
// would recover from. A trace that does not exist is no error.
void SCA_DupReportManager::DropHeldCopy(SCA_ULONG reportId)
{
    for (const std::string& path : {HeldCopyPath(reportId), RewriteMarkPath(reportId)})
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager: Cannot remove %s of a written report: %s", path.c_str(),
                       std::strerror(errno));
}

std::string SCA_DupReportManager::RewriteMarkPath(SCA_ULONG reportId) const
{
    const std::string held = HeldCopyPath(reportId);
    // Cuts the four characters of ".bkr" off, so "report_000007.bkr" becomes
    // "report_000007.pending" in the same folder. A change of the copy's suffix length has to be
    // followed here.
    return held.substr(0, held.size() - 4) + ".pending";
}

// Leaves a mark on disk saying that a removal is about to change this report, with the identity of
// each folder its files lie in. It has to run before files are deleted, while the folders are
// still as the removal sees them, and it syncs the mark before returning. If the mark cannot be
// made, that is logged and the removal is not stopped. EndRewrite or DropHeldCopy takes the mark
// away.
void SCA_DupReportManager::BeginRewrite(SCA_ULONG reportId, SCA_DupReport* report)
{
    const std::string mark = RewriteMarkPath(reportId);
    SCA_ULONG error = 0;
    int fd = SCA_CreateDirectory(mark.substr(0, mark.rfind('/')).c_str(), &error)
                 ? ::open(mark.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)
                 : -1;
    if (fd < 0) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_DupReportManager: Cannot mark report " SCA_FMT_UL
                   " as being rewritten (%s); a stop before it is written may leave it naming removed files",
                   reportId, std::strerror(errno));
        return;
    }
    // "<device> <inode> <bytes> <folder>\n" per folder of the report's
    // files that is there now; a folder name may hold any byte but NUL.
    std::string text = kMarkHead;
    if (report) {
        SPP_PathHash* paths = report->GetPathHash();
        std::set<SCA_ULONG> seen;
        for (SCA_DupReport::SetItem& item : *report->GetSetList())
            for (SCA_DupFileItem& fileItem : *item.element->GetFileList()) {
                SCA_DupFile* file = fileItem.element;
                // Many files share a folder, so a path id goes into the mark once, at the first
                // file that has it.
                if (!file || !seen.insert(file->GetPathId()).second)
                    continue;
                const char* folder = paths->GetPath(file->GetPathId());
                struct stat st;
                if (!folder || ::stat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
                    continue;
                char numbers[96];
                // A folder "/srv/data" gives a record such as "2049 131074 9 /srv/data". The byte
                // count lets the reader take the name whole even when it contains spaces or line
                // breaks. Three numbers of at most 20 digits with their spaces need 63 characters,
                // so the buffer has room.
                std::snprintf(numbers, sizeof(numbers), "%" PRIu64 " %" PRIu64 " %zu ",
                              static_cast<SCA_UINT64>(st.st_dev), static_cast<SCA_UINT64>(st.st_ino),
                              std::strlen(folder));
                text.append(numbers).append(folder).push_back('\n');
            }
    }
    // A mark cut short by a full disk names fewer folders: fewer files can
    // be taken out at the next start, never more.
    for (std::size_t at = 0; at < text.size();) {
        ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            SCA_REPORT(SCA_LEVEL_WARNING,
                       "SCA_DupReportManager: The mark of report " SCA_FMT_UL
                       " cannot name its folders (%s); a stop before it is written leaves it naming removed files",
                       reportId, std::strerror(errno));
            // What was written so far stays in place: the reader keeps the complete records and
            // stops at a broken one. Even a mark with no complete record counts, since its name
            // alone tells TakeHeldCopies that a removal had begun.
            break;
        }
        at += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
}

// Takes the mark away after a removal, unless the report still waits in m_unsaved. In that case
// its file is stale, the mark is still needed after a crash, and DropHeldCopy removes it once the
// file has been written.
void SCA_DupReportManager::EndRewrite(SCA_ULONG reportId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_unsaved.count(reportId))
        ::unlink(RewriteMarkPath(reportId).c_str());
}

// Fills folders with the identity recorded for each folder name. Returns 1 if at least one was
// read, and 0 for a mark that is missing, too large, of another format or without a complete
// record. In the last cases the map is empty, which MendFromDisk treats as a mark that names
// nothing.
int SCA_DupReportManager::ReadRewriteMark(SCA_ULONG reportId, std::map<std::string, FolderId>* folders) const
{
    folders->clear();
    int fd = ::open(RewriteMarkPath(reportId).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st;
    std::string text;
    // Size and type are checked on the open descriptor, so they belong to the very file that is
    // read, and the limit bounds the memory taken for it.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMarkLimit) {
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    const std::size_t head = std::strlen(kMarkHead);
    if (text.compare(0, head, kMarkHead) != 0)
        return 0;
    // Reads one decimal number and the space that must follow it, moving the position past both.
    // Twenty digits are enough for the largest 64-bit value; a longer run fails because the next
    // character is then not a space.
    auto number = [&](std::size_t* at, SCA_UINT64* value) {
        std::size_t start = *at;
        *value = 0;
        while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9' && *at - start < 20)
            *value = *value * 10 + static_cast<unsigned>(text[(*at)++] - '0');
        if (*at == start || *at >= text.size() || text[*at] != ' ')
            return false;
        ++*at;
        return true;
    };
    for (std::size_t at = head; at < text.size();) {
        FolderId id{};
        SCA_UINT64 length = 0;
        // The length is bounded before it is used in sums, and the text must still hold the name
        // and its closing line break. In "2049 131074 9 /srv/data" the third number makes the
        // reader take exactly nine bytes and expect the line break after them. The first record
        // that does not fit ends the reading; those before it are kept.
        if (!number(&at, &id.device) || !number(&at, &id.inode) || !number(&at, &length) || length == 0 ||
            length >= SCA_PATH_SIZE || text.size() - at < length + 1 || text[at + length] != '\n')
            break;
        std::string folder = text.substr(at, length);
        at += length + 1;
        if (folder.find('\0') != std::string::npos)
            break;
        // A folder named twice proves neither identity.
        auto [it, added] = folders->emplace(folder, id);
        // Inode 0 is the value MendFromDisk refuses, so such a folder never counts as the same
        // one. It stays in the map all the same, which keeps the mark from being treated as one
        // that names no folder.
        if (!added && (it->second.device != id.device || it->second.inode != id.inode))
            it->second = FolderId{0, 0};
    }
    return folders->empty() ? 0 : 1;
}

namespace {

// For a mark that names no folder (the disk was full when the removal
// began): a folder counts as there when it is inside a searched folder of
// the report that is there, not empty and on the folder's device. An
// unmounted disk or share leaves its mount point empty or its folders
// missing; an empty folder bound over the searched one hides its folders.
bool IsInsideFilledInput(SCA_DupReport* report, const char* folder)
{
    struct stat inner;
    if (::stat(folder, &inner) != 0 || !S_ISDIR(inner.st_mode))
        return false;
    const std::size_t length = std::strlen(folder);
    for (SCA_ListItem<SCA_ULONG>& input : *report->GetInputs()) {
        const char* top = input.name;
        const std::size_t topLength = top ? std::strlen(top) : 0;
        // The character after the common part decides whether the match ends at a folder boundary.
        // With "/srv/data" as the searched folder, "/srv/data/x" counts as inside and
        // "/srv/database" does not. A searched folder that itself ends in a slash, such as "/",
        // needs no further check.
        if (input.element == 1 || topLength == 0 || topLength > length || std::strncmp(folder, top, topLength) != 0 ||
            (length > topLength && top[topLength - 1] != '/' && folder[topLength] != '/'))
            continue;
        struct stat outer;
        // A folder on another device than the searched one is on a separate mount, about which the
        // searched folder proves nothing.
        if (::stat(top, &outer) != 0 || !S_ISDIR(outer.st_mode) || outer.st_dev != inner.st_dev)
            continue;
        DIR* dir = ::opendir(top);
        if (!dir)
            continue;
        bool filled = false;
        // One entry besides "." and ".." is enough, so a large folder is not read to its end.
        while (struct dirent* e = ::readdir(dir))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                filled = true;
                break;
            }
        ::closedir(dir);
        if (filled)
            return true;
    }
    return false;
}

} // namespace

// Takes out of the report the files that are missing from the disk, but only where their folder
// can be shown to be the one the removal worked in. Returns the number of sets dropped plus the
// number of files listed for removal from other sets; 0 means the report is unchanged. Folders
// that had missing files but could not be confirmed are added to unchecked.
SCA_ULONG SCA_DupReportManager::MendFromDisk(SCA_DupReport* report, const std::map<std::string, FolderId>& folders,
                                             std::set<std::string>* unchecked)
{
    SPP_PathHash* paths = report->GetPathHash();
    // Whether each folder is still the one the mark names, asked once.
    std::map<SCA_ULONG, bool> sameFolder;
    auto isSame = [&](SCA_ULONG pathId) {
        auto found = sameFolder.find(pathId);
        // The answer is kept per path id, so a folder with thousands of missing files is looked at
        // once.
        if (found != sameFolder.end())
            return found->second;
        const char* folder = paths->GetPath(pathId);
        auto named = folder ? folders.find(folder) : folders.end();
        struct stat st;
        // The name alone is not enough: another disk mounted at the same path would make all the
        // files look deleted. Device and inode must both match what the mark recorded.
        bool same = named != folders.end() && named->second.inode != 0 && ::stat(folder, &st) == 0 &&
                    S_ISDIR(st.st_mode) && static_cast<SCA_UINT64>(st.st_dev) == named->second.device &&
                    static_cast<SCA_UINT64>(st.st_ino) == named->second.inode;
        // With no folder named in the mark there is no identity to compare, so the weaker test on
        // the report's searched folders decides instead.
        if (folders.empty() && folder)
            same = IsInsideFilledInput(report, folder);
        if (!same && folder)
            unchecked->insert(folder);
        sameFolder.emplace(pathId, same);
        return same;
    };
    std::vector<SCA_ULONG> goneSets;
    std::vector<std::pair<SCA_ULONG, SCA_ULONG>> goneFiles;
    for (SCA_DupReport::SetItem& item : *report->GetSetList()) {
        SCA_DupSet* set = item.element;
        if (!set)
            continue;
        std::vector<SCA_ULONG> missing;
        for (SCA_DupFileItem& fileItem : *set->GetFileList()) {
            SCA_DupFile* file = fileItem.element;
            // Only "no such entry" counts as gone; a permission or I/O error leaves the file in
            // the report. lstat looks at the name itself, so a link whose target is missing is
            // still there. The folder is checked last, and so only for files that are missing.
            char full[SCA_PATH_SIZE];
            struct stat st;
            // A name missing from a folder that is away or another one says
            // nothing of the file.
            if (file && paths->BuildFullName(file->GetPathId(), file->GetName(), full, sizeof(full)) &&
                ::lstat(full, &st) != 0 && errno == ENOENT && isSame(file->GetPathId()))
                missing.push_back(file->GetFileId());
        }
        if (missing.empty())
            continue;
        // A set needs two files to be a set of duplicates. Of 4 files with 3 missing, 4 < 5 holds
        // and the whole set goes; with 2 missing, 4 < 4 does not hold, and the two are taken out
        // one by one, leaving two.
        if (set->GetFileCount() < missing.size() + 2) {
            goneSets.push_back(item.id);
            continue;
        }
        for (SCA_ULONG fileId : missing)
            goneFiles.emplace_back(item.id, fileId);
    }
    // Deleting waits until the walk is over, because it changes the lists the loops above go
    // through.
    for (SCA_ULONG id : goneSets)
        report->DeleteSet(id);
    // When a single file cannot be taken out of its set, the whole set goes, so that the report
    // does not go on naming a file that is gone.
    for (const auto& [setId, fileId] : goneFiles)
        if (!report->DeleteSetFile(setId, fileId))
            report->DeleteSet(setId);
    report->UpdateSelectedCounters();
    return static_cast<SCA_ULONG>(goneSets.size() + goneFiles.size());
}

namespace {

// Names (escaped, a few at most) the folders of a marked report that could
// not be checked; a folder inside one named is not named again.
void ReportUncheckedFolders(SCA_ULONG reportId, const std::set<std::string>& folders)
{
    std::string names;
    std::size_t shown = 0, left = 0;
    const std::string* outer = nullptr;
    for (const std::string& folder : folders) {
        if (outer && folder.size() > outer->size() && folder.compare(0, outer->size(), *outer) == 0 &&
            (outer->back() == '/' || folder[outer->size()] == '/'))
            continue;
        outer = &folder;
        // At most eight folders are named and the rest are counted: eleven to report give eight
        // names and "and 3 more".
        if (shown == 8) {
            ++left;
            continue;
        }
        names += (shown++ ? ", " : "") + SCA_ShownName(folder);
    }
    if (left)
        names += " and " + std::to_string(left) + " more";
    SCA_REPORT(SCA_LEVEL_WARNING,
               "SCA_DupReportManager::Init: report " SCA_FMT_UL
               " was being rewritten by a removal when the server ended, and its %s %s cannot be checked (not "
               "there, or not the folder the removal saw): the sets of its files stay in the report until a start "
               "finds the folder back",
               reportId, shown + left > 1 ? "folders" : "folder", names.c_str());
}

} // namespace

// Finishes removals that an earlier run could not. Kept copies are handled first: each holds the
// report as the removal left it and is saved over the stale report file. Marks follow: there the
// report file is loaded and mended from what is missing on disk. In both cases a report whose file
// still cannot be written goes into m_unsaved. Init calls this with m_lock held.
void SCA_DupReportManager::TakeHeldCopies()
{
    const std::string dir = HeldCopyPath(0).substr(0, HeldCopyPath(0).rfind('/'));
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    std::vector<SCA_ULONG> ids;
    std::set<SCA_ULONG> marked;
    while (struct dirent* e = ::readdir(d)) {
        unsigned long id = 0;
        // Only the names the store gives: a half-written copy (".tmp...")
        // never counts.
        if (std::sscanf(e->d_name, "report_%lu.", &id) != 1 || id >= SCA_NONE)
            continue;
        // The scan pattern is loose, so the name is built again from the id and compared:
        // "report_7.bkr" scans as 7 but is not "report_000007.bkr" and is passed over. The names
        // are collected first because the loops below delete from this folder.
        if (HeldCopyPath(static_cast<SCA_ULONG>(id)) == dir + "/" + e->d_name)
            ids.push_back(static_cast<SCA_ULONG>(id));
        else if (RewriteMarkPath(static_cast<SCA_ULONG>(id)) == dir + "/" + e->d_name)
            marked.insert(static_cast<SCA_ULONG>(id));
    }
    ::closedir(d);
    int changed = 0;
    for (SCA_ULONG id : ids) {
        const std::string copy = HeldCopyPath(id);
        // A copy without an index entry belongs to a report that was deleted, and saving it would
        // bring the report back.
        if (!m_index.GetListItem(id)) {
            DropHeldCopy(id);
            continue;
        }
        // The one in memory is the later one.
        if (m_unsaved.count(id))
            continue;
        SCA_DupReportRef held(new (std::nothrow) SCA_DupReport(m_config, m_user, m_settings));
        SCA_ULONG error = 0;
        struct stat st;
        if (!held || ::lstat(copy.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            !held->Load(copy.c_str(), nullptr, 1, &error)) {
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_DupReportManager::Init: The kept copy %s of report " SCA_FMT_UL
                       " as a removal left it cannot be read; its report file is served",
                       copy.c_str(), id);
            continue;
        }
        // The figures follow the copy whether or not the save below succeeds, because the copy is
        // what the store serves in either case.
        m_index.UpdateReportFigures(id, held.get());
        changed = 1;
        // The copy and the mark may go only after the report's own file has been written. On
        // failure both stay on disk, and the loaded report joins m_unsaved for WriteUnsaved to
        // retry.
        if (held->Save(ReportFilePath(id).c_str(), nullptr, &error)) {
            DropHeldCopy(id);
            continue;
        }
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_DupReportManager::Init: report " SCA_FMT_UL
                   " still cannot be written as a removal left it; its kept copy %s is served and written later",
                   id, copy.c_str());
        m_unsaved[id] = held;
    }
    for (SCA_ULONG id : marked) {
        if (!m_index.GetListItem(id)) {
            DropHeldCopy(id);
            continue;
        }
        if (m_unsaved.count(id))
            continue;
        // A removal acted on the report and neither its file nor a copy
        // took what it left: the disk says what it removed.
        SCA_DupReportRef mended(new (std::nothrow) SCA_DupReport(m_config, m_user, m_settings));
        const std::string path = ReportFilePath(id);
        SCA_ULONG error = 0;
        // A report file that cannot be loaded keeps its mark, so a later start tries again.
        if (!mended || !mended->Load(path.c_str(), nullptr, 1, &error))
            continue;
        std::map<std::string, FolderId> folders;
        ReadRewriteMark(id, &folders);
        std::set<std::string> unchecked;
        const SCA_ULONG gone = MendFromDisk(mended.get(), folders, &unchecked);
        // Kept while a folder could not be looked at: a later start with it
        // back takes out what the removal took from it.
        const int keepMark = !unchecked.empty();
        if (!unchecked.empty())
            ReportUncheckedFolders(id, unchecked);
        // Nothing was missing in a folder that could be confirmed, so the report file is right as
        // far as can be told. The mark goes unless some folder is still to be checked.
        if (gone == 0) {
            if (!keepMark)
                DropHeldCopy(id);
            continue;
        }
        SCA_REPORT(SCA_LEVEL_WARNING,
                   "SCA_DupReportManager::Init: report " SCA_FMT_UL
                   " was being rewritten by a removal when the server ended; the files gone from the disk are "
                   "taken out of it",
                   id);
        m_index.UpdateReportFigures(id, mended.get());
        changed = 1;
        if (mended->Save(path.c_str(), nullptr, &error)) {
            if (!keepMark)
                DropHeldCopy(id);
            continue;
        }
        // Same state as after a failed RewriteReport: held in memory, with a copy on disk in case
        // the process ends before the file can be written.
        m_unsaved[id] = mended;
        std::string why;
        WriteHeldCopy(mended.get(), id, &why);
    }
    if (changed)
        SaveIndexLocked();
}

// Gives the path of a file that holds the report as the store serves it: normally its own file, or
// the kept copy while a rewrite waits in m_unsaved. Returns 0, with a reason if one is wanted, for
// an unlisted report or when no copy can be made. path must not be null.
int SCA_DupReportManager::GetServedReportFile(SCA_ULONG reportId, std::string* path, std::string* reason)
{
    SCA_DupReportRef held;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_index.GetListItem(reportId)) {
            if (reason)
                *reason = "report " + std::to_string(reportId) + " is not listed";
            return 0;
        }
        auto it = m_unsaved.find(reportId);
        if (it == m_unsaved.end()) {
            *path = ReportFilePath(reportId);
            return 1;
        }
        // The shared reference keeps the report alive after the lock is released, even if it is
        // deleted or written meanwhile.
        held = it->second;
    }
    // Its report file is stale: the copy kept beside it is what is served.
    const std::string copy = HeldCopyPath(reportId);
    struct stat st;
    std::string why;
    // The copy normally exists since the failed rewrite; it is written again only when it is
    // missing or is not a regular file.
    if ((::lstat(copy.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) && !WriteHeldCopy(held.get(), reportId, &why)) {
        if (reason)
            *reason = "report " + std::to_string(reportId) +
                      " as a removal left it is held in memory and cannot be put in a file (" + why + ")";
        return 0;
    }
    *path = copy;
    return 1;
}

// Fills an index the caller has emptied from the headers of the report files, then saves it. Files
// that cannot be read are logged and left out without failing the rebuild. Returns 0 when an entry
// cannot be added or the index cannot be saved.
int SCA_DupReportManager::RebuildIndex(int damaged)
{
    const char* dirName = m_user ? m_user->GetReportsDirectory() : "";
    DIR* dir = ::opendir(dirName);
    if (!dir)
        return 1;
    std::map<SCA_ULONG, std::string> files;
    while (dirent* entry = ::readdir(dir)) {
        SCA_ULONG id = 0;
        if (!ParseReportFileName(entry->d_name, &id))
            continue;
        // Of two names of one id ("report_7.bkr", "report_000007.bkr") the
        // one the store itself writes is taken.
        std::string path = std::string(dirName) + "/" + entry->d_name;
        // The first name found for an id is taken, and the store's own form replaces it whenever
        // it turns up. The result for "report_7.bkr" and "report_000007.bkr" is therefore the
        // second, in whatever order the directory lists them.
        if (!files.count(id) || path == ReportFilePath(id))
            files[id] = path;
    }
    ::closedir(dir);
    // After damage the index is saved even with nothing to list, so that a readable file takes the
    // place of the one moved aside.
    if (files.empty() && !damaged)
        return 1;

    SCA_ULONG listed = 0;
    SCA_ULONG skipped = 0;
    for (const auto& [id, path] : files) {
        // Only the header is read: the listing needs no set.
        SCA_DupReport report(m_config, m_user, m_settings);
        SCA_ULONG error = 0;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !report.Load(path.c_str(), nullptr, 0, &error)) {
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_DupReportManager::Init: Report file %s cannot be read; it is left out of the "
                       "rebuilt index",
                       path.c_str());
            ++skipped;
            continue;
        }
        // The map yields the ids in ascending order whatever the directory order was. Later
        // pruning in StoreReport starts at the head of the index.
        if (!m_index.AddReportWithId(nullptr, &report, path.c_str(), id))
            return 0;
        ++listed;
    }
    SCA_REPORT(SCA_LEVEL_WARNING,
               "SCA_DupReportManager::Init: Report index rebuilt from the report files: " SCA_FMT_UL
               " listed, " SCA_FMT_UL " left out",
               listed, skipped);
    return m_index.Save();
}

// Moves the next id past each report file on disk, including files that are unreadable or not
// listed, so that a new report is not given the number of an old file. Adding 1 cannot wrap, as
// the parser refuses SCA_NONE and above.
void SCA_DupReportManager::RaiseIdsAboveFiles()
{
    DIR* dir = ::opendir(m_user ? m_user->GetReportsDirectory() : "");
    if (!dir)
        return;
    while (dirent* entry = ::readdir(dir)) {
        SCA_ULONG id = 0;
        if (ParseReportFileName(entry->d_name, &id))
            m_index.RaiseNextReportId(id + 1);
    }
    ::closedir(dir);
}

// Goes through the report files that no index entry covers: empty ones are removed, readable ones
// are listed again, and others are logged and left. The index is saved once at the end, and only
// if something was added.
void SCA_DupReportManager::ListUnlistedFiles()
{
    const char* dirName = m_user ? m_user->GetReportsDirectory() : "";
    DIR* dir = ::opendir(dirName);
    if (!dir)
        return;
    std::map<SCA_ULONG, std::string> unlisted;
    while (dirent* entry = ::readdir(dir)) {
        SCA_ULONG id = 0;
        if (!ParseReportFileName(entry->d_name, &id))
            continue;
        bool listed = false;
        // Either the id or the file name is enough to count as listed. An entry for id 7 thus also
        // covers a second file "report_7.bkr" beside "report_000007.bkr", which is not added as
        // another report.
        for (SCA_ListItem<SCA_DupReportInfo*>& item : m_index)
            listed = listed || item.element->GetReportId() == id ||
                     std::strcmp(BaseName(item.element->GetFileName()), entry->d_name) == 0;
        if (!listed)
            unlisted[id] = std::string(dirName) + "/" + entry->d_name;
    }
    ::closedir(dir);
    int added = 0;
    for (const auto& [id, path] : unlisted) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // ClaimReportFile creates the name empty before the report is saved, which is how such a
        // file comes about.
        if (st.st_size == 0) {
            // A name claimed for a report whose save never came: it holds
            // nothing.
            if (::unlink(path.c_str()) == 0)
                SCA_REPORT(SCA_LEVEL_WARNING,
                           "SCA_DupReportManager::Init: removed the empty report file %s, left by a store that was "
                           "killed",
                           path.c_str());
            continue;
        }
        // A whole report the index does not list yet (a store or a delete
        // killed between its file and its index entry) is listed again
        // rather than lost.
        SCA_DupReport report(m_config, m_user, m_settings);
        SCA_ULONG error = 0;
        if (!report.Load(path.c_str(), nullptr, 0, &error)) {
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_DupReportManager::Init: Report file %s is not listed and cannot be read; it is left "
                       "as it is",
                       path.c_str());
            continue;
        }
        if (!m_index.AddReportWithId(nullptr, &report, path.c_str(), id))
            continue;
        SCA_REPORT(SCA_LEVEL_WARNING, "SCA_DupReportManager::Init: Report file %s was not listed; it is listed again",
                   path.c_str());
        added = 1;
    }
    if (added)
        SaveIndexLocked();
}

// Reserves an id together with its file name by creating the file empty; the caller holds m_lock.
// Exclusive creation makes the claim hold against files the index does not know: a name already
// taken just leads to the next id. The device and inode returned let RemoveOwnFile recognise the
// file later.
int SCA_DupReportManager::ClaimReportFile(SCA_ULONG* reportId, std::string* path, dev_t* device, ino_t* inode)
{
    for (;;) {
        SCA_ULONG id = m_index.ReserveReportId();
        if (id == SCA_NONE) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::AddReport: no report id is left");
            return 0;
        }
        std::string name = ReportFilePath(id);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::AddReport: Cannot create report file %s: %s",
                       name.c_str(), std::strerror(errno));
            return 0;
        }
        struct stat st {};
        ::fstat(fd, &st);
        ::close(fd);
        *reportId = id;
        *path = name;
        *device = st.st_dev;
        *inode = st.st_ino;
        return 1;
    }
}

// Deletes the file only if it is still the one identified by device and inode, so a file that
// something else has put under the name since then is left alone.
void SCA_DupReportManager::RemoveOwnFile(const std::string& path, dev_t device, ino_t inode)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == device && st.st_ino == inode)
        ::unlink(path.c_str());
}

// Stores a report in the local store in steps: claim an id and file, save without the lock, add
// the index entry, save the index, then prune if asked. A failure up to the saved index undoes the
// earlier steps and returns 0. commandId is used only when no command object is given.
int SCA_DupReportManager::StoreReport(SCA_DupCommand* command, SCA_DupReport* report, SCA_ULONG* reportId,
                                      SCA_ProgressObj* progress, int prune, SCA_ULONG commandId)
{
    if (!report)
        return 0;
    // Has to come before the lock below: WriteUnsaved takes m_lock itself, and a std::mutex cannot
    // be locked twice by one thread.
    WriteUnsaved();
    SCA_ULONG id = SCA_NONE;
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!ClaimReportFile(&id, &path, &device, &inode))
            return 0;
        // While the id is in this set, DeleteLocal leaves the file alone. Each path below takes it
        // out again, whether the save worked or not.
        m_saving.insert(id);
    }
    // The file is written without the lock: a large report takes long.
    SCA_ULONG error = 0;
    if (!report->Save(path.c_str(), progress, &error)) {
        RemoveOwnFile(path, device, inode);
        std::lock_guard<std::mutex> guard(m_lock);
        m_saving.erase(id);
        return 0;
    }
    // The save replaced the claimed file with its own: that one is ours now.
    struct stat saved {};
    // Without the new identity RemoveOwnFile would no longer match the file, and a report that
    // could not be indexed would stay on disk.
    if (::lstat(path.c_str(), &saved) == 0) {
        device = saved.st_dev;
        inode = saved.st_ino;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_saving.erase(id);
    if (!m_index.AddReportWithId(command, report, path.c_str(), id)) {
        RemoveOwnFile(path, device, inode);
        return 0;
    }
    if (!command)
        m_index.GetListItem(id)->element->SetCommandId(commandId);
    // A report the saved index does not list is gone at the next start: it
    // is taken back, and no older report is pruned for it.
    if (!SaveIndexLocked()) {
        m_index.DeleteReport(id);
        RemoveOwnFile(path, device, inode);
        return 0;
    }
    if (reportId)
        *reportId = id;
    if (!prune)
        return 1;
    SCA_ULONG max = m_user ? m_user->GetMaxReportsInDatabase() : SCA_NONE;
    std::set<SCA_ULONG> oldest;
    SCA_ULONG left = m_index.Count();
    // Walks from the head of the index and takes entries until the limit is met. With 12 reports
    // and a limit of 10, the first two are taken: the count goes 12, 11, and stops at 10.
    for (Item* it = m_index.GetHead(); it && left > max; it = it->next, --left)
        oldest.insert(it->id);
    // The new report is stored whatever the pruning does; when the index
    // cannot be written without the oldest, they stay (listed and on disk)
    // and go at the next report.
    if (!oldest.empty())
        DeleteLocal(oldest, nullptr);
    return 1;
}

int SCA_DupReportManager::AddReport(SCA_DupCommand* command, SCA_DupReport* report, SCA_ULONG* reportId,
                                    SCA_ProgressObj* progress)
{
    return StoreReport(command, report, reportId, progress, 1);
}

// Stores in the local store for mode 0 and in the SQL database otherwise. Unlike AddReport, the
// local case passes prune as 0, so no older report is removed to make room.
int SCA_DupReportManager::AddReportEx(SCA_ULONG reportsMode, SCA_DupReport* report, SCA_ULONG* reportId,
                                      SCA_ULONG commandId)
{
    if (!IsValidMode(reportsMode)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::AddReportEx: invalid reports mode - " SCA_FMT_UL,
                   reportsMode);
        return 0;
    }
    if (reportsMode == 0)
        return StoreReport(nullptr, report, reportId, nullptr, 0, commandId);
    // A report meant for the database goes there or nowhere: a copy in the
    // local store would leave the database without it while saying OK.
    if (!report)
        return 0;
    SCA_SqlManager manager(m_config, m_user, m_settings);
    if (!ConnectSql(&manager, "AddReportEx"))
        return 0;
    SCA_DupReporter exporter(m_config, m_user, m_settings);
    if (!exporter.StartProcess(&manager, report, SCA_NONE, SCA_REPORTER_SQL_SAVE))
        return 0;
    // The exporter works on after StartProcess returns, so its status is polled until it is no
    // longer running. The manager, the exporter and the report must all stay alive until then.
    while (exporter.GetProcessStatus() == SCA_STATUS_RUNNING)
        exporter.Wait(100);
    if (exporter.GetProcessStatus() != SCA_STATUS_COMPLETED) {
        // The database's own words say why (a name it cannot hold, a table in
        // the way, a lost connection).
        const char* why = manager.GetLastError();
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::AddReportEx: Cannot save the report to the SQL database%s%s",
                   *why ? ": " : ".", why);
        return 0;
    }
    if (reportId)
        *reportId = exporter.GetReportId();
    return 1;
}

// Takes a report file that already lies in the reports directory into the index under a new id,
// renaming it to the store's own name for that id. The file is checked and loaded in full without
// the lock, so the checks that can go stale are made again before it is listed. commandOf, if
// given, turns the report's label into a command id.
int SCA_DupReportManager::ImportReport(SCA_ULONG reportsMode, const char* fileName, SCA_ULONG* errorCode,
                                       SCA_ULONG* reportId, const std::function<SCA_ULONG(const char*)>& commandOf)
{
    // Common exit for a refused file: logs the reason, sets the file error code if one is wanted,
    // and returns 0 for the caller to pass on.
    auto refuse = [&](const char* why) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::ImportReport: Cannot import report file - %s (%s)",
                   fileName ? fileName : "", why);
        if (errorCode)
            *errorCode = SCA_DUP_IMPORT_ERR_FILE;
        return 0;
    };
    // The file is taken over by the local store, where it lies already; the
    // database takes reports through AddReportEx.
    if (reportsMode != 0)
        return refuse("report files are imported into the local store only");
    if (!fileName || !*fileName || std::strlen(fileName) >= SCA_PATH_SIZE)
        return refuse("not a report file name");
    const char* dirName = m_user ? m_user->GetReportsDirectory() : "";
    const char* base = BaseName(fileName);
    SCA_ULONG nameId = 0;
    if (!ParseReportFileName(base, &nameId))
        return refuse("not a report file name");
    // A bare name is taken to lie in the reports directory. Otherwise the given folder must
    // resolve to the same real path, so a relative or linked spelling of the directory is
    // accepted. The test for empty matters because two folders that cannot be resolved would
    // compare as equal.
    if (base != fileName) {
        std::string given(fileName, static_cast<std::size_t>(base - fileName));
        std::string real = RealPath(given);
        if (real.empty() || real != RealPath(dirName))
            return refuse("not in the reports directory");
    }
    std::string path = std::string(dirName) + "/" + base;
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode))
        return refuse("not a regular file");
    // Must be called with m_lock held. It runs twice, first to refuse before a long load and again
    // afterwards, since another thread may have listed the file while the lock was free.
    auto indexed = [&]() {
        for (SCA_ListItem<SCA_DupReportInfo*>& item : m_index) {
            const char* known = item.element->GetFileName();
            if (path == known || std::strcmp(BaseName(known), base) == 0)
                return true;
        }
        return false;
    };
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (indexed())
            return refuse("already in the index");
    }
    SCA_DupReport report(m_config, m_user, m_settings);
    SCA_ULONG error = 0;
    if (!report.Load(path.c_str(), nullptr, 1, &error))
        return refuse("cannot read it");
    struct stat after {};
    // Device and inode must be the same before and after the load; otherwise the report in memory
    // may not be the file that is about to be renamed.
    if (::lstat(path.c_str(), &after) != 0 || !S_ISREG(after.st_mode) || after.st_dev != before.st_dev ||
        after.st_ino != before.st_ino)
        return refuse("it changed while it was read");
    // Called before the lock is taken, so the callback does not run under m_lock. An empty label
    // gives no command.
    const SCA_ULONG commandId = commandOf && *report.GetLabel() ? commandOf(report.GetLabel()) : SCA_NONE;

    std::lock_guard<std::mutex> guard(m_lock);
    if (indexed())
        return refuse("already in the index");
    SCA_ULONG id = SCA_NONE;
    std::string target;
    for (;;) {
        // Each round reserves a new id and tries to move the file to that id's name; a name
        // already taken leads to the next round. With 42 as the next free id, "report_7.bkr"
        // becomes "report_000042.bkr". If the file already has the target name, no move is needed.
        id = m_index.ReserveReportId();
        if (id == SCA_NONE)
            return refuse("no report id is left");
        target = ReportFilePath(id);
        if (target == path)
            break;
        SCA_ULONG moveError = 0;
        if (SCA_MoveFileEx(path.c_str(), target.c_str(), 0, &moveError))
            break;
        if (moveError != EEXIST)
            return refuse(std::strerror(static_cast<int>(moveError)));
    }
    if (!m_index.AddReportWithId(nullptr, &report, target.c_str(), id)) {
        if (errorCode)
            *errorCode = SCA_DUP_IMPORT_ERR_INDEX;
        return 0;
    }
    m_index.GetListItem(id)->element->SetCommandId(commandId);
    if (reportId)
        *reportId = id;
    if (errorCode)
        *errorCode = 0;
    return SaveIndexLocked();
}

// Writes a changed report over the file of a listed id. Unlike RewriteReport it leaves the index
// figures and the cached object as they are. If the file cannot be written but the report is
// already held in m_unsaved, the new content takes the held one's place and the call still
// succeeds, since the store now serves it.
int SCA_DupReportManager::SaveReport(SCA_DupReport* report, SCA_ULONG reportId)
{
    if (!report)
        return 0;
    WriteUnsaved();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_index.GetListItem(reportId)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::SaveReport: cannot save report - " SCA_FMT_UL, reportId);
            return 0;
        }
    }
    SCA_ULONG error = 0;
    if (!report->Save(ReportFilePath(reportId).c_str(), nullptr, &error)) {
        // A report held while its file cannot take it stays held with what
        // the caller saved, its kept copy written again: that is what the
        // store serves and a removal of it reads.
        SCA_DupReportRef held;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            auto it = m_unsaved.find(reportId);
            if (it != m_unsaved.end())
                held = it->second;
        }
        // A caller may save the very object the store holds, which then needs no copying. Another
        // object belongs to the caller, so the store holds a copy of its own.
        if (held && held.get() != report) {
            SCA_DupReportRef copy(new (std::nothrow) SCA_DupReport(m_config, m_user, m_settings));
            held = copy && CopyReport(report, copy.get()) ? copy : nullptr;
        }
        std::string why;
        if (held && WriteHeldCopy(report, reportId, &why)) {
            std::lock_guard<std::mutex> guard(m_lock);
            // The lock was free while the copy was written. If the report was deleted or its
            // pending version written meanwhile, putting it back into m_unsaved would revive a
            // state that is over.
            if (m_unsaved.count(reportId) && m_index.GetListItem(reportId)) {
                m_unsaved[reportId] = held;
                return 1;
            }
        }
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::SaveReport: cannot save report - " SCA_FMT_UL, reportId);
        return 0;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // A rewritten report waiting for its file is handed out by the store:
    // that is what a caller saves.
    if (m_unsaved.erase(reportId))
        DropHeldCopy(reportId);
    return 1;
}

// Replaces a report's content after a removal has acted on its files. Returns 1 when both file and
// index are written, or when the report was deleted meanwhile. On other failures the result is 0
// with a reason, and what could not be written stays pending for WriteUnsaved. By then the removal
// has happened, so the figures in memory follow it in any case.
int SCA_DupReportManager::RewriteReport(SCA_DupReport* report, SCA_ULONG reportId, std::string* reason)
{
    if (!report)
        return 0;
    WriteUnsaved();
    const std::string path = ReportFilePath(reportId);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Doubles as the test that the report is still listed, before its file is touched.
        if (!m_index.UpdateReportFigures(reportId, report)) {
            if (reason)
                *reason = "the report is no longer in the index";
            return 0;
        }
        // The cached object still shows the removed files, so it must go before another caller is
        // handed it.
        DropCached(0, reportId);
    }
    SCA_ThreadErrors errors;
    SCA_ULONG error = 0;
    int fileWritten = report->Save(path.c_str(), nullptr, &error);
    std::string why;
    SCA_DupReportRef kept;
    if (!fileWritten) {
        why = ReasonOf(errors, "the report file cannot be written");
        // The store goes on handing out this report, not its old file.
        kept.reset(new (std::nothrow) SCA_DupReport(m_config, m_user, m_settings));
        if (kept && !CopyReport(report, kept.get()))
            kept.reset();
        // Kept on disk too, so that a stop or a kill does not lose it.
        std::string held;
        if (!WriteHeldCopy(report, reportId, &held))
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_DupReportManager::RewriteReport: report " SCA_FMT_UL
                       " as the removal left it cannot be kept on disk either (%s); a stop loses it",
                       reportId, SCA_ShownText(held).c_str());
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // The lock was free during the save, so a delete may have run in between. Left in place, the
    // file just written would be listed again at the next start.
    if (!m_index.GetListItem(reportId)) {
        // Deleted meanwhile: the file written here is not the store's.
        if (fileWritten)
            ::unlink(path.c_str());
        return 1;
    }
    if (fileWritten) {
        m_unsaved.erase(reportId);
        DropHeldCopy(reportId);
    } else if (kept)
        m_unsaved[reportId] = kept;
    // Saved even when the report file failed, because the held version is what the index
    // describes. If only the index fails, the result is still 0, and m_indexUnsaved makes
    // WriteUnsaved try it again.
    int indexWritten = SaveIndexLocked();
    if (!indexWritten && why.empty())
        why = ReasonOf(errors, "the report index cannot be written");
    if (fileWritten && indexWritten)
        return 1;
    SCA_REPORT(SCA_LEVEL_ERROR,
               "SCA_DupReportManager::RewriteReport: report " SCA_FMT_UL
               " cannot be written as the removal left it (%s); it is kept in memory and written later",
               reportId, SCA_ShownText(why).c_str());
    if (reason)
        *reason = why;
    return 0;
}

// Needs m_lock held by the caller. The flag remembers a failed save, so that WriteUnsaved repeats
// it and a later success clears it.
int SCA_DupReportManager::SaveIndexLocked()
{
    if (!m_index.Save()) {
        m_indexUnsaved = 1;
        return 0;
    }
    m_indexUnsaved = 0;
    return 1;
}

// Retries the writes that failed earlier: the reports in m_unsaved and then the index. Call it
// without m_lock, which it takes several times itself. A report that still cannot be written
// simply stays pending for the next call.
void SCA_DupReportManager::WriteUnsaved()
{
    std::vector<std::pair<SCA_ULONG, SCA_DupReportRef>> pending;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_unsaved.empty() && !m_indexUnsaved)
            return;
        pending.assign(m_unsaved.begin(), m_unsaved.end());
    }
    for (const auto& [id, report] : pending) {
        const std::string path = ReportFilePath(id);
        SCA_ULONG error = 0;
        if (!report->Save(path.c_str(), nullptr, &error))
            continue;
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_unsaved.find(id);
        // The pointers are compared because a newer rewrite may have replaced the entry while this
        // one was being written. The newer version then stays pending and its kept copy is not
        // dropped.
        if (it != m_unsaved.end() && it->second == report) {
            m_unsaved.erase(it);
            DropHeldCopy(id);
        }
        // Deleted meanwhile: the file written here is not the store's.
        if (!m_index.GetListItem(id))
            ::unlink(path.c_str());
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_indexUnsaved)
        SaveIndexLocked();
}

// Opens the database connection with the user's ODBC settings, or logs why it cannot. operation
// only names the calling method in the log.
int SCA_DupReportManager::ConnectSql(SCA_SqlManager* manager, const char* operation)
{
    if (!m_user || !m_user->GetEnableOdbc()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::%s: SQL Database is not configured", operation);
        return 0;
    }
    char error[SCA_PATH_SIZE];
    if (!manager->Connect(m_user->GetOdbcDataSource(), m_user->GetOdbcUser(), m_user->GetOdbcPassword(), error,
                          sizeof(error))) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::%s: Unable to connect to the specified ODBC data source.",
                   operation);
        // Connection errors can repeat the connection settings, so the password is taken out
        // before the text reaches the log.
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", Scrub(error, m_user->GetOdbcPassword()).c_str());
        return 0;
    }
    return 1;
}

// Runs the SQL load to its end, passing its progress on if the caller wants it. Returns 1 only if
// the process completed, so a report half filled by a failed load must not be used.
int SCA_DupReportManager::LoadSqlReport(SCA_SqlManager* manager, SCA_DupReport* report, SCA_ULONG reportId,
                                        SCA_ProgressObj* progress)
{
    SCA_DupReporter exporter(m_config, m_user, m_settings);
    if (!exporter.StartProcess(manager, report, reportId, SCA_REPORTER_SQL_LOAD))
        return 0;
    while (exporter.GetProcessStatus() == SCA_STATUS_RUNNING) {
        exporter.Wait(100);
        if (progress)
            progress->SetProgress(exporter.GetProgress());
    }
    return exporter.GetProcessStatus() == SCA_STATUS_COMPLETED ? 1 : 0;
}

// Fills the caller's own report object, which is neither taken from the cache nor put there, so
// the caller may change it freely. GetReport hands out shared objects instead.
int SCA_DupReportManager::LoadReport(SCA_ULONG reportsMode, SCA_ULONG reportId, SCA_DupReport* report,
                                     SCA_ProgressObj* progress)
{
    if (!IsValidMode(reportsMode)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::LoadReport: invalid reports mode - " SCA_FMT_UL,
                   reportsMode);
        return 0;
    }
    if (!report)
        return 0;
    if (reportsMode == 0) {
        std::string file;
        SCA_DupReportRef unsaved;
        {
            // Only the file name and the reference to a held report are taken under the lock; the
            // reading or copying, which can take long, follows without it.
            std::lock_guard<std::mutex> guard(m_lock);
            SCA_DupReportInfo* info = nullptr;
            if (!m_index.GetReportInfo(0, reportId, &info)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::LoadReportLocal: Invalid report ID - " SCA_FMT_UL,
                           reportId);
                return 0;
            }
            file = info->GetFileName();
            auto it = m_unsaved.find(reportId);
            if (it != m_unsaved.end())
                unsaved = it->second;
        }
        // The report as a removal left it, whose file could not be written.
        if (unsaved)
            return CopyReport(unsaved.get(), report);
        SCA_ULONG error = 0;
        if (!report->Load(file.c_str(), progress, 1, &error)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::LoadReportLocal: Cannot load report file - %s",
                       file.c_str());
            return 0;
        }
        return 1;
    }
    SCA_SqlManager manager(m_config, m_user, m_settings);
    if (!ConnectSql(&manager, "LoadReportSql"))
        return 0;
    if (!LoadSqlReport(&manager, report, reportId, progress)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::LoadReportSql: Cannot load SQL database report.");
        return 0;
    }
    return 1;
}

// Creates and loads a report for GetReport and returns null on failure, after logging it. It runs
// without m_lock; GetReport has looked up fileName beforehand, and for the database it is not
// used.
SCA_DupReportRef SCA_DupReportManager::LoadForCache(SCA_ULONG reportsMode, SCA_ULONG reportId,
                                                    const std::string& fileName)
{
    const char* what = reportsMode == 0 ? "GetReport" : "GetReportSql";
    SCA_DupReportRef report(new (std::nothrow) SCA_DupReport(m_config, m_user, m_settings));
    if (!report) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::%s: Cannot create report object", what);
        return nullptr;
    }
    if (reportsMode == 0) {
        SCA_ULONG error = 0;
        if (!report->Load(fileName.c_str(), nullptr, 1, &error)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::GetReport: Cannot load report file - %s",
                       fileName.c_str());
            return nullptr;
        }
        return report;
    }
    SCA_SqlManager manager(m_config, m_user, m_settings);
    if (!ConnectSql(&manager, "GetReportSql"))
        return nullptr;
    if (!LoadSqlReport(&manager, report.get(), reportId, nullptr)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::GetReportSql: Cannot load SQL database report.");
        return nullptr;
    }
    return report;
}

// Hands out a shared report from the first place that has it: a pending rewrite, the cache, a load
// already running in another thread, or a load of its own. Threads asking for the same report at
// once therefore cause one load and get the same object. A null result of that load reaches all of
// them as 0.
int SCA_DupReportManager::GetReport(SCA_ULONG reportsMode, SCA_ULONG reportId, SCA_DupReportRef* out)
{
    if (!IsValidMode(reportsMode)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::GetReport: invalid reports mode - " SCA_FMT_UL, reportsMode);
        return 0;
    }
    if (!out)
        return 0;
    std::shared_future<SCA_DupReportRef> pending;
    std::promise<SCA_DupReportRef> promise;
    std::string fileName;
    const auto key = std::make_pair(reportsMode, reportId);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (reportsMode == 0) {
            auto unsaved = m_unsaved.find(reportId);
            // A pending rewrite comes before the cache and the file, both of which may be older
            // than it.
            if (unsaved != m_unsaved.end() && m_index.GetListItem(reportId)) {
                *out = unsaved->second;
                return 1;
            }
        }
        std::deque<CachedReport>& cache = m_cache[reportsMode];
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            if (it->id == reportId) {
                *out = it->report;
                // The report in use stays: the one used longest ago goes
                // first when another is loaded.
                if (std::next(it) != cache.end()) {
                    // Moving the entry to the back marks it as the one used last, since entries
                    // are dropped from the front.
                    CachedReport used = std::move(*it);
                    cache.erase(it);
                    cache.push_back(std::move(used));
                }
                return 1;
            }
        }
        auto loading = m_loading.find(key);
        if (loading != m_loading.end()) {
            pending = loading->second;
        } else {
            if (reportsMode == 0) {
                SCA_DupReportInfo* info = nullptr;
                if (!m_index.GetReportInfo(0, reportId, &info)) {
                    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::GetReport: Invalid report ID - " SCA_FMT_UL,
                               reportId);
                    return 0;
                }
                fileName = info->GetFileName();
            }
            // Registered under the same lock as the lookup above, so the next thread asking for
            // this report finds the future and waits instead of loading again.
            m_loading.emplace(key, promise.get_future().share());
        }
    }
    // The wait happens after the lock is released: the loading thread needs m_lock to finish.
    if (pending.valid()) {
        // Another thread is loading this report: it is cached once, and
        // this thread gets the same one.
        *out = pending.get();
        return *out ? 1 : 0;
    }

    SCA_DupReportRef report = LoadForCache(reportsMode, reportId, fileName);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Waiting threads hold their own copy of the future, so the entry can go before the value
        // is set. A thread arriving from now on finds the cache entry or starts a new load, which
        // also lets a failed load be tried again.
        m_loading.erase(key);
        // A report deleted while it loaded is handed out but not cached.
        if (report && (reportsMode != 0 || m_index.GetListItem(reportId))) {
            std::deque<CachedReport>& cache = m_cache[reportsMode];
            cache.push_back({reportId, report});
            // At most two reports are cached per mode. With 7 and 9 cached, using 7 changes the
            // order to 9, 7; loading 12 gives 9, 7, 12, and 9 is dropped. Those who still hold its
            // reference keep the object.
            while (cache.size() > 2)
                cache.pop_front();
        }
    }
    // Reached with a null report too, otherwise the threads waiting for this load would not learn
    // that it failed.
    promise.set_value(report);
    *out = report;
    return report ? 1 : 0;
}

// Gives a borrowed pointer. The reference taken here ends with the call, so the object lasts only
// while the cache, m_unsaved or another holder keeps it; a caller that needs it longer uses the
// overload with a reference.
int SCA_DupReportManager::GetReport(SCA_ULONG reportsMode, SCA_ULONG reportId, SCA_DupReport** out)
{
    SCA_DupReportRef report;
    if (!GetReport(reportsMode, reportId, &report))
        return 0;
    if (out)
        *out = report.get();
    return 1;
}

// Needs m_lock held by the caller. Only the cache's own reference goes; a caller still using the
// report is not disturbed.
void SCA_DupReportManager::DropCached(SCA_ULONG reportsMode, SCA_ULONG reportId)
{
    std::deque<CachedReport>& cache = m_cache[reportsMode];
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->id == reportId) {
            cache.erase(it);
            return;
        }
    }
}

int SCA_DupReportManager::UnloadReport(SCA_ULONG reportsMode, SCA_ULONG reportId)
{
    if (!IsValidMode(reportsMode)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::UnloadReport: invalid reports mode - " SCA_FMT_UL,
                   reportsMode);
        return 0;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    DropCached(reportsMode, reportId);
    return 1;
}

// Deletes local reports with m_lock held by the caller. The index is first saved without them,
// then each report's files are removed, then its traces in memory. If that first save fails,
// nothing is deleted. A report whose file cannot be removed stays in the index in memory, which is
// saved again at the end so that the report is listed once more. Returns 1 only when all of them
// are gone.
int SCA_DupReportManager::DeleteLocal(const std::set<SCA_ULONG>& reportIds, std::string* reason)
{
    // The index goes first: a file deleted while the index on disk still
    // lists it would be listed again at the next start, unreadable.
    SCA_ThreadErrors errors;
    if (!m_index.Save(&reportIds)) {
        m_indexUnsaved = 1;
        std::string why = ReasonOf(errors, "the report index cannot be written");
        std::string ids;
        for (SCA_ULONG id : reportIds)
            ids += (ids.empty() ? "" : ", ") + std::to_string(id);
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_DupReportManager::DeleteReport: Cannot delete report %s: the report index cannot be written "
                   "without it (%s); the report is kept",
                   ids.c_str(), SCA_ShownText(why).c_str());
        if (reason)
            *reason = "the report index cannot be written (" + why + ")";
        return 0;
    }
    m_indexUnsaved = 0;
    // Each report that stays, with its own reason.
    std::vector<std::pair<SCA_ULONG, std::string>> kept;
    for (SCA_ULONG reportId : reportIds) {
        // Only the id's own name, and a link there is removed itself, never
        // what it points to.
        // A report still being saved is not indexed yet: its file is left to
        // its saver, or the index would gain an entry without a file.
        std::vector<std::string> paths{ReportFilePath(reportId)};
        // A report listed from a file of another name of its id
        // ("report_7.bkr") loses that file too: left behind, the next start
        // would list the deleted report again.
        if (SCA_ListItem<SCA_DupReportInfo*>* listed = m_index.GetListItem(reportId)) {
            const char* known = listed->element ? listed->element->GetFileName() : nullptr;
            SCA_ULONG knownId = SCA_NONE;
            const std::string dirName = m_user ? m_user->GetReportsDirectory() : "";
            // The second file is deleted only if its name parses to this very id, it lies directly
            // in the reports directory and it is not the standard name already in the list. A path
            // recorded in the index that points elsewhere is left alone.
            if (known && ParseReportFileName(BaseName(known), &knownId) && knownId == reportId &&
                dirName + "/" + BaseName(known) == known && paths[0] != known)
                paths.emplace_back(known);
        }
        std::string stuck;
        SCA_ULONG error = 0;
        // Stops at the first file that cannot be removed. A file that has vanished in the meantime
        // counts as deleted, hence the exception for ENOENT.
        for (const std::string& path : paths)
            if (stuck.empty() && !m_saving.count(reportId) && SCA_IsFileExists(path.c_str()) &&
                !SCA_DeleteFileEx(path.c_str(), 0, &error) && error != ENOENT)
                stuck = path;
        if (!stuck.empty()) {
            // A file that stays (immutable, its directory not to be
            // changed) keeps its report listed: it is never left on disk
            // where no list names it.
            kept.emplace_back(reportId, "its file " + stuck + " cannot be removed (" +
                                            std::strerror(static_cast<int>(error)) + ")");
            continue;
        }
        // Each place that could still serve the report is cleared. The pending entry goes too, so
        // that WriteUnsaved does not write the file of a deleted report again.
        m_index.DeleteReport(reportId);
        DropCached(0, reportId);
        m_unsaved.erase(reportId);
        DropHeldCopy(reportId);
        m_displays.erase(reportId);
    }
    if (kept.empty())
        return 1;
    // The index written above no longer lists them.
    SaveIndexLocked();
    // One report asked for is named by its asker; of several, each that
    // stays is named with its own reason.
    std::string why;
    // For a single report the text is just its own reason. For several, each is introduced by its
    // number, as in "report 7: ...; report 9: ...; the reports stay listed".
    for (const auto& [id, text] : kept)
        why +=
            (why.empty() ? "" : "; ") + (reportIds.size() == 1 ? text : "report " + std::to_string(id) + ": " + text);
    why += kept.size() == 1 ? "; the report stays listed" : "; the reports stay listed";
    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::DeleteReport: Cannot delete %s%s",
               reportIds.size() == 1 ? ("report " + std::to_string(kept[0].first) + ": ").c_str() : "",
               SCA_ShownText(why).c_str());
    if (reason)
        *reason = why;
    return 0;
}

// The unnamed argument has no effect. A set of one id goes the same way as a larger one.
int SCA_DupReportManager::DeleteReport(SCA_ULONG reportsMode, SCA_ULONG reportId, int, std::string* reason)
{
    return DeleteReports(reportsMode, {reportId}, reason);
}

// Local reports are deleted in one step with a single index save before the files. Database
// reports are deleted one by one: a refusal makes the result 0 but does not stop the rest, and
// those already deleted stay deleted. An empty set succeeds at once.
int SCA_DupReportManager::DeleteReports(SCA_ULONG reportsMode, const std::set<SCA_ULONG>& reportIds,
                                        std::string* reason)
{
    if (!IsValidMode(reportsMode)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportManager::DeleteReport: invalid reports mode - " SCA_FMT_UL,
                   reportsMode);
        return 0;
    }
    if (reportIds.empty())
        return 1;
    if (reportsMode == 0) {
        std::lock_guard<std::mutex> guard(m_lock);
        return DeleteLocal(reportIds, reason);
    }
    SCA_ThreadErrors errors;
    SCA_SqlManager manager(m_config, m_user, m_settings);
    if (!ConnectSql(&manager, "GetReportSql")) {
        if (reason)
            *reason = ReasonOf(errors, "the database cannot be reached");
        return 0;
    }
    int ok = 1;
    for (SCA_ULONG reportId : reportIds) {
        if (!manager.DeleteReport(reportId)) {
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_DupReportManager::DeleteReportSql: cannot delete SQL database report - " SCA_FMT_UL,
                       reportId);
            ok = 0;
        }
    }
    if (!ok && reason)
        *reason = ReasonOf(errors, "the database refused the delete");
    return ok;
}

// Empties the local store. If a report cannot be deleted, it returns 0 before anything is cleared
// here, so the reports that stay remain listed. Cached database reports are dropped from memory,
// while the database itself is not touched.
int SCA_DupReportManager::DeleteAllReports()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::set<SCA_ULONG> all;
    for (Item& item : m_index)
        all.insert(item.id);
    // An empty index is written too: the file may still list reports.
    if (all.empty() ? !SaveIndexLocked() : !DeleteLocal(all, nullptr))
        return 0;
    // Taken before the index is cleared and put back afterwards, so that the numbering goes on and
    // ids of deleted reports are not given to new ones.
    SCA_ULONG next = m_index.GetNextReportId();
    m_cache[0].clear();
    m_cache[1].clear();
    m_displays.clear();
    m_unsaved.clear();
    m_index.ClearAll();
    m_index.RaiseNextReportId(next);
    return 1;
}

// Hands out the display object of a report, creating it at the first request. Looking up and
// inserting under one lock makes all threads share one slot per id. Whether the report exists is
// not checked here.
int SCA_DupReportManager::GetReportDisplay(SCA_ULONG reportId, SCA_DupReportDisplayRef* out)
{
    if (!out)
        return 0;
    // The shared pointer keeps the slot alive between releasing the lock and taking the use, even
    // if DeleteReportDisplay removes it from the map in between.
    std::shared_ptr<DisplaySlot> slot;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_displays.find(reportId);
        if (found != m_displays.end()) {
            slot = found->second;
        } else {
            slot = std::make_shared<DisplaySlot>();
            slot->object.reset(new (std::nothrow) SCA_DupReportDisplay(
                m_config, m_user, m_settings, m_user ? m_user->GetCustomRules() : nullptr, reportId));
            if (!slot->object) {
                SCA_REPORT(SCA_LEVEL_ERROR,
                           "SCA_DupReportManager::GetReportDisplay: Cannot create report display object");
                return 0;
            }
            m_displays.emplace(reportId, slot);
        }
    }
    *out = DisplaySlot::TakeUse(slot);
    return 1;
}

// The use taken here ends when the method returns, so the pointer is only borrowed: it lasts while
// the map or another holder keeps the display.
int SCA_DupReportManager::GetReportDisplay(SCA_ULONG reportId, SCA_DupReportDisplay** out)
{
    SCA_DupReportDisplayRef display;
    if (!GetReportDisplay(reportId, &display))
        return 0;
    if (out)
        *out = display.get();
    return 1;
}

int SCA_DupReportManager::DeleteReportDisplay(SCA_ULONG reportId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_displays.erase(reportId);
    return 1;
}

// Empties what is held in memory without deleting reports from disk; the next id carries over.
// m_unsaved is not cleared, and a following Init takes its entries into account.
int SCA_DupReportManager::ClearAll()
{
    // Must come before the index is cleared: WriteUnsaved removes the file of a report the index
    // does not list. It also takes m_lock itself, so it cannot move below the guard.
    WriteUnsaved();
    std::lock_guard<std::mutex> guard(m_lock);
    m_cache[0].clear();
    m_cache[1].clear();
    m_displays.clear();
    SCA_ULONG next = m_index.GetNextReportId();
    m_index.ClearAll();
    m_index.RaiseNextReportId(next);
    return 1;
}

SCA_ULONG SCA_DupReportManager::GetReportCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_index.Count();
}

// The entry returned belongs to the index, and the lock is released on return, so another thread
// may change or delete it. The overload below copies it under the lock instead.
int SCA_DupReportManager::GetReportInfo(SCA_ULONG reportsMode, SCA_ULONG reportId, SCA_DupReportInfo** info)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_index.GetReportInfo(reportsMode, reportId, info);
}

int SCA_DupReportManager::GetReportInfo(SCA_ULONG reportsMode, SCA_ULONG reportId, SCA_DupReportInfo* copy)
{
    std::lock_guard<std::mutex> guard(m_lock);
    SCA_DupReportInfo* info = nullptr;
    if (!m_index.GetReportInfo(reportsMode, reportId, &info))
        return 0;
    // Without a target object the call only tells whether the entry exists.
    return copy ? copy->SetContent(info) : 1;
}

int SCA_DupReportManager::IsReportExists(SCA_ULONG reportsMode, SCA_ULONG reportId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_index.GetReportInfo(reportsMode, reportId, nullptr);
}

// Takes over the report list that a temporary index has read from the database, so that m_index
// knows it for later calls. The callers query the database through an index of their own, without
// m_lock, and hold the lock only for this hand-over.
void SCA_DupReportManager::KeepSqlList(SCA_DupReportIndex* from)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_index.TakeSqlReports(from);
}

int SCA_DupReportManager::SerializeIndex(SCA_ULONG reportsMode, SCA_ConfigObj* target, SCA_ULONG* reportsStatus)
{
    // A slow database does not block the local store, because the query runs on the temporary
    // index outside the lock. GetReportsStatus takes m_lock itself and so may not be called from
    // under a guard.
    if (reportsMode != 0) {
        SCA_DupReportIndex sql(m_config, m_user, m_settings);
        int ok = sql.Serialize(reportsMode, target);
        KeepSqlList(&sql);
        if (reportsStatus)
            *reportsStatus = GetReportsStatus();
        return ok;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // Read under the same lock as the list below, so the status belongs to exactly the content
    // that is written out.
    if (reportsStatus)
        *reportsStatus = m_index.GetReportsStatus();
    return m_index.Serialize(0, target);
}

int SCA_DupReportManager::IsReportExists(SCA_ULONG reportsMode, const char* date, const char* time,
                                         const char* hostName, const char* label, const char* inputSignature,
                                         SCA_ULONG* reportId)
{
    // Follows the same pattern as SerializeIndex: the database is asked through a temporary index
    // without the lock, and other modes use m_index under it. CopyReports and FillFilterValues do
    // the same.
    if (reportsMode == 1) {
        SCA_DupReportIndex sql(m_config, m_user, m_settings);
        int found = sql.IsReportExists(1, date, time, hostName, label, inputSignature, reportId);
        KeepSqlList(&sql);
        return found;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    return m_index.IsReportExists(reportsMode, date, time, hostName, label, inputSignature, reportId);
}

int SCA_DupReportManager::CopyReports(SCA_ULONG reportsMode, int filter, SCA_ULONG column, SCA_ULONG matchMode,
                                      const char* pattern, SCA_List<SCA_DupReportInfo*>* target)
{
    if (reportsMode == 1) {
        SCA_DupReportIndex sql(m_config, m_user, m_settings);
        int ok = sql.CopyReports(1, filter, column, matchMode, pattern, target);
        // The list is kept whatever the result was; ok only tells the caller how the copying went.
        KeepSqlList(&sql);
        return ok;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    return m_index.CopyReports(reportsMode, filter, column, matchMode, pattern, target);
}

int SCA_DupReportManager::FillFilterValues(SCA_ULONG reportsMode, SCA_ULONG column, SCA_ConfigObj* values, int showAll)
{
    if (reportsMode == 1) {
        SCA_DupReportIndex sql(m_config, m_user, m_settings);
        int ok = sql.FillFilterValues(1, column, values, showAll);
        KeepSqlList(&sql);
        return ok;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    return m_index.FillFilterValues(reportsMode, column, values, showAll);
}

SCA_ULONG SCA_DupReportManager::GetNextReportId()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_index.GetNextReportId();
}

SCA_ULONG SCA_DupReportManager::GetReportsStatus()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_index.GetReportsStatus();
}
