/*
 * Learns which files under a set of directories are identical, runs the scanner, the search, the
 * report export and the database save, and compares their results with what was learnt. Learn
 * comes first: its walk calls LearnEntry through LearnCallback, which fills the sets, their hash
 * index and the duplicate counters that CheckFigures and CheckSets read later. The long steps
 * share one pattern: start, poll the status while it is running, stop or leave the loop, then
 * judge the final status. Steps answer 1 or 0, and the text for the user goes to the context, the
 * log or standard output.
 */
#include "SCA_DupTestData.h"

#include "SCA_CalcFileSHA256.h"
#include "SCA_Console.h"
#include "SCA_DirScout.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupManager.h"
#include "SCA_DupReport.h"
#include "SCA_DupReporter.h"
#include "SCA_DupXml.h"
#include "SCA_FileInformation.h"
#include "SCA_FileScout.h"
#include "SCA_Format.h"
#include "SCA_Path.h"
#include "SCA_Report.h"
#include "SCA_SqlManager.h"
#include "SPP_Product.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <unistd.h>

namespace {

// Bridges the walker's plain function pointer to the object. The data pointer must be the
// SCA_DupTestData that Learn registered, since the cast checks nothing, and LearnEntry's answer
// goes back unchanged to steer the walk.
int LearnCallback(SCA_ULONG flag, const char* path, void* data)
{
    return static_cast<SCA_DupTestData*>(data)->LearnEntry(flag, path);
}

// Ties a phrase in a test's name to the format and mode handed to the reporter. GetReportOutput
// turns mode 5, 1 or 0 into the file name's "report", "compact" or "summary", so a row with a new
// mode also needs a case there.
struct ReportFormatRow {
    const char* label;
    SCA_ULONG format;
    SCA_ULONG mode;
};

// Searched in order; the first label the test name contains wins. The files
// take the table's extensions.
const ReportFormatRow kReportFormats[] = {
    {"HTML Report", SPP_REPORT_HTML, 5}, {"HTML Compact", SPP_REPORT_HTML, 1}, {"HTML Summary", SPP_REPORT_HTML, 0},
    {"Text Report", SPP_REPORT_TEXT, 5}, {"Text Compact", SPP_REPORT_TEXT, 1}, {"Text Summary", SPP_REPORT_TEXT, 0},
    {"CSV Report", SPP_REPORT_CSV, 5},   {"CSV Compact", SPP_REPORT_CSV, 1},   {"CSV Summary", SPP_REPORT_CSV, 0},
    {"XML Report", SPP_REPORT_XML, 5},   {"XML Compact", SPP_REPORT_XML, 1},   {"XML Summary", SPP_REPORT_XML, 0},
    {"PDF Report", SPP_REPORT_PDF, 5},   {"PDF Compact", SPP_REPORT_PDF, 1},   {"PDF Summary", SPP_REPORT_PDF, 0},
    {"Excel Report", SPP_REPORT_XLS, 5}, {"Excel Compact", SPP_REPORT_XLS, 1}, {"Excel Summary", SPP_REPORT_XLS, 0},
    {"JSON Report", SPP_REPORT_JSON, 5}, {"JSON Compact", SPP_REPORT_JSON, 1}, {"JSON Summary", SPP_REPORT_JSON, 0},
    {"BKR Report", SPP_REPORT_BKR, 5},
};

// The attribute makes the compiler check the arguments from the third on against the format, which
// is the second parameter.
void SetResult(tagSCA_DUP_TEST_CTX* ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SetResult(tagSCA_DUP_TEST_CTX* ctx, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The size limit cuts a long text to fit the context's buffer and still ends it with a null,
    // so long paths in messages cannot overrun it.
    std::vsnprintf(ctx->result, sizeof(ctx->result), format, args);
    va_end(args);
}

// Gives a path the same form as the names LearnEntry stores, because both use
// SCA_NormalizeLocalPath with the same last argument. CheckSets compares the two as plain strings.
// When normalising fails the path is used as it came.
std::string NormalPath(const char* path)
{
    char buffer[SCA_PATH_SIZE];
    if (!SCA_NormalizeLocalPath(path, buffer, sizeof(buffer), 1))
        return std::string(path);
    return buffer;
}

} // namespace

// ---------------------------------------------------------------------------

SCA_DupTestData::SCA_DupTestData(SPP_Config* config, SCA_DupConfigUser* configUser, SCA_ConfigObj* options)
    : m_config(config), m_configUser(configUser), m_options(options)
{
}

SCA_DupTestData::~SCA_DupTestData()
{
    // Clear must run here because the list holds bare pointers and would not destroy the sets
    // itself. The file name is empty until WriteCommand has stored one, so nothing is unlinked
    // before then.
    Clear();
    if (!m_commandFile.empty())
        unlink(m_commandFile.c_str());
}

void SCA_DupTestData::Clear()
{
    // The sets are destroyed while the list can still reach them. The index holds the same
    // pointers without owning them, so it has to be emptied in the same call, or FindSet would
    // read destroyed sets.
    for (SCA_ListItem<SCA_DupTestSet*>& item : m_sets)
        item.element->Destroy();
    m_sets.Clear();
    m_setIndex.clear();
    // Emptying a vector keeps its memory; this asks for it back. IndexSet starts again at 1024
    // slots when it finds the vector empty.
    m_setIndex.shrink_to_fit();
    m_indexed = 0;
    // Left in place, these entries would make the next Learn skip files with several names as if
    // it had already met them.
    m_linkedFiles.clear();
    m_totalFiles = 0;
    m_totalSpace = 0;
    m_dupFiles = 0;
    m_dupSets = 0;
    m_dupSpace = 0;
}

namespace {

// FindSet and IndexSet must both use this hash, or a stored set would be searched for in the wrong
// slots. The view lets the text be hashed without copying it into a string.
std::size_t TextHash(const char* text)
{
    return std::hash<std::string_view>()(std::string_view(text));
}

} // namespace

SCA_DupTestSet* SCA_DupTestData::FindSet(const char* sha256) const
{
    if (!sha256 || m_setIndex.empty())
        return nullptr;
    // The table's size is a power of two (1024, then doubled), so the mask replaces a modulo: with
    // 1024 slots, hash 1030 starts at slot 6. On a clash the probe steps to the next slot and
    // wraps at the end. The loop ends because IndexSet keeps at least half of the slots empty.
    std::size_t mask = m_setIndex.size() - 1;
    for (std::size_t i = TextHash(sha256) & mask;; i = (i + 1) & mask) {
        SCA_DupTestSet* set = m_setIndex[i];
        if (!set)
            return nullptr;
        if (std::strcmp(set->GetSHA256(), sha256) == 0)
            return set;
    }
}

// Adds a set that FindSet has just failed to find; it does not look for duplicates itself. The
// index only borrows the pointer, while m_sets owns the set. Returns 0 when there is no memory for
// a bigger table.
int SCA_DupTestData::IndexSet(SCA_DupTestSet* set)
{
    try {
        // Grows before the table would be more than half full: with 1024 slots the 512th set still
        // fits (2 * 512 = 1024), and the 513th (1026) doubles the table to 2048.
        if (2 * (m_indexed + 1) > m_setIndex.size()) {
            std::vector<SCA_DupTestSet*> bigger(m_setIndex.empty() ? 1024 : 2 * m_setIndex.size(), nullptr);
            std::size_t mask = bigger.size() - 1;
            for (SCA_DupTestSet* s : m_setIndex) {
                if (!s)
                    continue;
                // Slots depend on the mask, so each set is placed anew for the larger table;
                // copying the slots across would break lookups.
                std::size_t i = TextHash(s->GetSHA256()) & mask;
                while (bigger[i])
                    i = (i + 1) & mask;
                bigger[i] = s;
            }
            // Swapping only after the new table is complete leaves the old index whole if the
            // allocation throws.
            m_setIndex.swap(bigger);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::size_t mask = m_setIndex.size() - 1;
    std::size_t i = TextHash(set->GetSHA256()) & mask;
    while (m_setIndex[i])
        i = (i + 1) & mask;
    m_setIndex[i] = set;
    ++m_indexed;
    return 1;
}

// The key is read only when one is waiting, so the polling loops do not block here. A key other
// than Esc is consumed and ignored; 27 is the code of Esc.
int SCA_DupTestData::EscPressed()
{
    // SCA_KbHit reads keys only when standard input is a terminal.
    return SCA_KbHit() && SCA_GetChar() == 27;
}

// ---------------------------------------------------------------------------
// Learning.

int SCA_DupTestData::Learn(tagSCA_DUP_TEST_CTX* ctx)
{
    // Starting from nothing lets Learn run repeatedly, as it does when the tests are iterated,
    // without adding to earlier counters or sets.
    Clear();
    SCA_DirScout scout;
    scout.SetProcessCallback(LearnCallback, this);
    if (scout.Explore(ctx->dirs, m_configUser, SCA_DIRSCOUT_FILES | SCA_DIRSCOUT_RECURSE)) {
        while (scout.GetProcessStatus() == SCA_STATUS_RUNNING) {
            if (EscPressed())
                break;
            // The bounded wait brings the loop back to look at Esc and the status even if the
            // event is not signalled.
            scout.GetReadyEvent()->Wait(100);
        }
    }
    // A walk still running here was interrupted.
    scout.Stop();
    // Read after Stop, so this is the final status. A walk that could not start, was interrupted
    // or failed ends in the same error text unless it reports completion.
    SCA_ULONG status = scout.GetProcessStatus();
    if (status != SCA_STATUS_COMPLETED) {
        SetResult(ctx, "Unexpected DirScout Process Status: %ld", static_cast<long>(status));
        return 0;
    }
    // The totals come from the walker and not from LearnEntry, which returns early for empty files
    // and for further names of a linked file, although both belong in the totals.
    m_totalFiles = scout.GetTotalFiles();
    m_totalSpace = scout.GetTotalSpace();
    char space[64];
    SCA_FormatSize(m_totalSpace, space, sizeof(space));
    SetResult(ctx, "Files: %lu, Space: %s", static_cast<unsigned long>(m_totalFiles), space);
    return 1;
}

int SCA_DupTestData::LearnEntry(SCA_ULONG flag, const char* path)
{
    // Answering 1 skips the entry and lets the walk go on; 0 is kept for errors that make the
    // truth unusable.
    if (flag)
        return 1;
    SCA_FileInformation info;
    if (!SCA_GetFileInfo(path, 0, &info)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot get file info for - %s", path);
        return 0;
    }
    // Empty files share one hash and would otherwise all form a single group.
    if (info.Size == 0)
        return 1;
    // Another name of a file learnt already is no duplicate of it.
    if (info.LinkCount > 1 && !m_linkedFiles.insert({info.Device, info.Inode}).second)
        return 1;
    char sha256[SCA_NAME_SIZE];
    if (!SCA_CalcFileSHA256(path, sha256, sizeof(sha256))) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot calc SHA256 signature for - %s", path);
        return 0;
    }
    SCA_DupTestSet* set = FindSet(sha256);
    if (!set) {
        set = new (std::nothrow) SCA_DupTestSet(sha256, info.Size);
        // Until the list has accepted the set it belongs to this method, which destroys it on
        // failure. After that the list owns it, so a failure of IndexSet must not destroy it here;
        // Clear will.
        if (!set || !set->GetStatus() || !m_sets.AddItemToTail(set, sha256)) {
            if (set)
                set->Destroy();
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create SCA_DupSetTest");
            return 0;
        }
        if (!IndexSet(set)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create SCA_DupSetTest");
            return 0;
        }
    }
    // The first file with a hash fixes the set's size. A later file with the same hash but another
    // size points to a file that changed between the size query and the hashing, so learning
    // stops.
    if (set->GetFileSize() != info.Size) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Dup set file size missmatch: expected %" PRIu64 ", actual %" PRIu64,
                   set->GetFileSize(), info.Size);
        return 0;
    }
    char normal[SCA_PATH_SIZE];
    if (!SCA_NormalizeLocalPath(path, normal, sizeof(normal), 1) ||
        !set->AddPath(normal, {info.Device, info.Inode, info.LinkCount})) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create SCA_DupSetTest");
        return 0;
    }
    // Runs after AddPath, so the count includes this file. For three identical files of 100 bytes
    // the duplicate count goes 0, 1, 2: the second file adds the set, and the second and third
    // each add a file, giving 1 set, 2 files and 200 bytes.
    if (set->GetDupCount() == 1)
        ++m_dupSets;
    if (set->GetDupCount() >= 1) {
        ++m_dupFiles;
        m_dupSpace += info.Size;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// File scanner, search command and local search.

int SCA_DupTestData::ScanFiles(SCA_List<SCA_ULONG>* dirs, SCA_ULONG* files, SCA_UINT64* space)
{
    SCA_FileScout scout(m_config, m_configUser);
    if (!scout.Init(dirs, m_options) || !scout.StartProcess())
        return 0;
    int cancel = 0;
    // Polls so that Esc can cancel the scan. The scanner is stopped after a normal end too, and
    // the caller's totals are written only when that stop succeeds.
    while (scout.GetProcessStatus() == SCA_STATUS_RUNNING) {
        if (EscPressed()) {
            cancel = 1;
            break;
        }
        scout.Wait(200);
    }
    if (!scout.StopProcess(cancel))
        return 0;
    *files = scout.GetTotalFiles();
    *space = scout.GetTotalSpace();
    return 1;
}

int SCA_DupTestData::WriteCommand(SCA_List<SCA_ULONG>* dirs, SCA_ULONG scanners, SCA_ULONG streams,
                                  SCA_ULONG signatureType, SCA_DupCommand* command)
{
    SCA_DupXml xml(m_config);
    if (!xml.GetStatus())
        return 0;
    // Remembered before anything is added, so the destructor removes the file even if a later step
    // fails. Close has to come before ImportXml, which reads the file by its path.
    m_commandFile = xml.GetFilePath();
    if (!xml.AddDirectories(dirs) || !xml.AddSearchOptions(scanners, streams, signatureType) || !xml.Close())
        return 0;
    return command->ImportXml(m_config, xml.GetFilePath());
}

int SCA_DupTestData::RunLocalSearch(SCA_DupCommand* command, SCA_DupManager* manager)
{
    if (!manager->Init(command) || !manager->StartProcess()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Unexpected DUP Manager Process Status: %ld",
                   static_cast<long>(manager->GetProcessStatus()));
        return 0;
    }
    int cancel = 0;
    while (manager->GetProcessStatus() == SCA_STATUS_RUNNING) {
        if (EscPressed()) {
            cancel = 1;
            break;
        }
        manager->Wait(200);
    }
    manager->StopProcess(cancel);
    SCA_ULONG status = manager->GetProcessStatus();
    // A search that completed with errors is still accepted, as its report can be checked against
    // the truth; other final statuses are logged and fail.
    if (status != SCA_STATUS_COMPLETED && status != SCA_STATUS_COMPLETED_ERRORS) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Unexpected DUP Manager Process Status: %ld", static_cast<long>(status));
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Checks.

int SCA_DupTestData::CheckFigures(SCA_DupReport* report, SCA_ULONG what)
{
    // The bits pick the comparisons: CHECK_TOTALS | CHECK_SETS (5) compares files, space and sets
    // but no duplicate figures. The order is fixed, so the first mismatch in it is the one
    // printed.
    if (what & CHECK_TOTALS) {
        if (report->GetTotalFiles() != m_totalFiles) {
            std::printf("The total file count mismatch: expected=%lu, actual=%lu\n",
                        static_cast<unsigned long>(m_totalFiles), static_cast<unsigned long>(report->GetTotalFiles()));
            return 0;
        }
        if (report->GetTotalSpace() != m_totalSpace) {
            std::printf("The total disk space mismatch: expected=%" PRIu64 ", actual=%" PRIu64 "\n", m_totalSpace,
                        report->GetTotalSpace());
            return 0;
        }
    }
    if (what & CHECK_DUPS) {
        if (report->GetDupFiles() != m_dupFiles) {
            std::printf("The duplicate file count mismatch: expected=%lu, actual=%lu\n",
                        static_cast<unsigned long>(m_dupFiles), static_cast<unsigned long>(report->GetDupFiles()));
            return 0;
        }
        if (report->GetDiskSpace() != m_dupSpace) {
            // CHECK_WASTED changes only the wording of this message; the figures compared are the
            // same, and without CHECK_DUPS it has no effect.
            std::printf((what & CHECK_WASTED)
                            ? "The wasted disk space mismatch: expected=%" PRIu64 ", actual=%" PRIu64 "\n"
                            : "The dup disk space mismatch: expected=%" PRIu64 ", actual=%" PRIu64 "\n",
                        m_dupSpace, report->GetDiskSpace());
            return 0;
        }
    }
    if ((what & CHECK_SETS) && report->GetDupSets() != m_dupSets) {
        std::printf("The duplicate set count mismatch: expected=%lu, actual=%lu\n",
                    static_cast<unsigned long>(m_dupSets), static_cast<unsigned long>(report->GetDupSets()));
        return 0;
    }
    return 1;
}

// Borrows the set pointers from the report, so it must not outlive it. CheckSets builds one for
// each call and fills byPath before the first lookup.
struct SCA_DupTestData::ReportIndex {
    std::unordered_map<std::string, SCA_DupSet*> byPath;
    // A separate flag is needed because byIdentity may rightly stay empty; testing the map instead
    // would query every file again at each miss.
    bool identitiesBuilt = false;
    std::map<std::pair<SCA_UINT64, SCA_UINT64>, SCA_DupSet*> byIdentity;
};

// Looks a learnt file up by path first and by device and inode second. Returns null when neither
// finds it, which CheckSets treats as a mismatch.
SCA_DupSet* SCA_DupTestData::LocateFile(ReportIndex* index, SCA_DupReport* report, const char* path,
                                        const SCA_DupTestFileId& id)
{
    auto found = index->byPath.find(path);
    if (found != index->byPath.end())
        return found->second;
    // The search may have kept another name of a file with several names.
    if (id.links <= 1)
        return nullptr;
    if (!index->identitiesBuilt) {
        index->identitiesBuilt = true;
        for (auto& entry : index->byPath) {
            SCA_FileInformation info;
            // Only files with several links can be stored under a name other than the learnt one,
            // so the rest stay out of the map.
            if (SCA_GetFileInfo(entry.first.c_str(), 0, &info) && info.LinkCount > 1)
                index->byIdentity.emplace(std::make_pair(info.Device, info.Inode), entry.second);
        }
    }
    (void)report;
    auto byId = index->byIdentity.find({id.device, id.inode});
    return byId == index->byIdentity.end() ? nullptr : byId->second;
}

// Takes each learnt group with duplicates, finds the report's set through its first path, then
// requires equal file counts and every path in that same set. For a learnt group a, b, c, a report
// set of a, b fails on the count, and a set of a, b, x passes the count but fails at c.
int SCA_DupTestData::CheckSets(SCA_DupReport* report, tagSCA_DUP_TEST_CTX* ctx)
{
    ReportIndex index;
    SPP_PathHash* paths = report->GetPathHash();
    for (SCA_ListItem<SCA_DupSet*>& item : *report->GetSetList()) {
        for (SCA_DupFileItem& f : *item.element->GetFileList()) {
            const char* dir = paths->GetPath(f.element->GetPathId());
            const char* name = f.element->GetName();
            std::string full = NormalPath(SCA_JoinPath(dir ? dir : "", name ? name : "").c_str());
            index.byPath.emplace(std::move(full), item.element);
        }
    }
    SCA_ULONG checkedSets = 0;
    SCA_ULONG matchedFiles = 0;
    for (SCA_ListItem<SCA_DupTestSet*>& it : m_sets) {
        SCA_DupTestSet* set = it.element;
        if (set->GetDupCount() == 0)
            continue;
        // The count lives in the learnt set and would carry over from an earlier check of another
        // report.
        set->SetMatchedCount(0);
        SCA_ListItem<SCA_ULONG>* first = set->GetPaths()->GetHead();
        SCA_DupSet* found = LocateFile(&index, report, first->name, set->GetFileId(0));
        if (!found) {
            SetResult(ctx, "Cannot get set by file: %s", first->name);
            return 0;
        }
        if (found->GetFileCount() != set->GetFileCount()) {
            SetResult(ctx, "Dup set file count mismatch: expected %lu, actual %lu",
                      static_cast<unsigned long>(set->GetFileCount()),
                      static_cast<unsigned long>(found->GetFileCount()));
            return 0;
        }
        // Counts along with the path list, since a path and its file identity are found by the
        // same position.
        SCA_ULONG n = 0;
        for (SCA_ListItem<SCA_ULONG>* p = first; p; p = p->next, ++n) {
            if (LocateFile(&index, report, p->name, set->GetFileId(n)) != found) {
                SetResult(ctx, "Cannot match file in set: %s", p->name);
                return 0;
            }
            set->AddMatched();
        }
        if (set->GetMatchedCount() != set->GetFileCount()) {
            SetResult(ctx, "Dup set match count mismatch: expected %lu, actual %lu",
                      static_cast<unsigned long>(set->GetFileCount()),
                      static_cast<unsigned long>(set->GetMatchedCount()));
            return 0;
        }
        ++checkedSets;
        matchedFiles += set->GetMatchedCount();
    }
    SetResult(ctx, "Validated Sets: %lu, Validated Files: %lu", static_cast<unsigned long>(checkedSets),
              static_cast<unsigned long>(matchedFiles));
    return 1;
}

// ---------------------------------------------------------------------------
// Report export and database save.

int SCA_DupTestData::GetReportOutput(const char* testName, const char* className, const char** label, SCA_ULONG* format,
                                     SCA_ULONG* mode, std::string* path)
{
    const ReportFormatRow* row = nullptr;
    for (const ReportFormatRow& r : kReportFormats) {
        // The label may stand anywhere in the test's name: a name containing "Text Compact" gives
        // the text format with mode 1.
        if (std::strstr(testName, r.label)) {
            row = &r;
            break;
        }
    }
    if (!row) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s::DupTestReport: invalid report format.", className);
        return 0;
    }
    const char* variant = nullptr;
    switch (row->mode) {
    case 5: variant = "report"; break;
    case 1: variant = "compact"; break;
    case 0: variant = "summary"; break;
    default:
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupTest::DupTestReport: invalid report mode - %lu",
                   static_cast<unsigned long>(row->mode));
        return 0;
    }
    char home[SCA_PATH_SIZE];
    if (!SCA_GetUserDir(home, sizeof(home))) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s::DupTestReport: cannot get the user's directory.", className);
        return 0;
    }
    // The name depends only on mode and format, so a repeated export of the same kind uses the
    // same path, while two formats of one mode differ by extension. The caller's outputs are set
    // only after this point, so a failure leaves them untouched.
    std::string name = std::string("dup_test_") + variant + "." + SPP_GetReportFileExt(row->format);
    *path = NormalPath(SCA_JoinPath(home, name).c_str());
    *label = row->label;
    *format = row->format;
    *mode = row->mode;
    return 1;
}

int SCA_DupTestData::ExportReport(SCA_DupReport* report, SCA_ULONG format, SCA_ULONG mode, const std::string& path,
                                  const char* label, tagSCA_DUP_TEST_CTX* ctx)
{
    SCA_DupReporter reporter(m_config, m_configUser, m_options);
    if (!reporter.StartExport(report, format, mode, path.c_str())) {
        SetResult(ctx, "%s", reporter.GetStatusString());
        return 0;
    }
    while (reporter.GetProcessStatus() == SCA_STATUS_RUNNING)
        reporter.Wait(200);
    if (reporter.GetProcessStatus() != SCA_STATUS_COMPLETED) {
        char status[SCA_NAME_SIZE];
        reporter.CopyStatusString(status, sizeof(status));
        SetResult(ctx, "%s", status);
        return 0;
    }
    std::string note;
    std::string failure;
    // A completed status is not enough: the file is read back too. The reporter's own set limit is
    // passed on so that the check expects no more sets than the export was allowed to list.
    if (!CheckWritten(report, format, mode, reporter.GetMaxSet(), path, &note, &failure)) {
        SetResult(ctx, "%s", failure.c_str());
        return 0;
    }
    // Shows the file name alone: "/a/dup_test_report.txt" becomes "dup_test_report.txt". Without a
    // slash the whole path is shown, and any note from the check follows it.
    std::size_t slash = path.rfind('/');
    SetResult(ctx, "%s Saved To: %s%s", label, slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1,
              note.c_str());
    return 1;
}

int SCA_DupTestData::SaveToDatabase(SCA_DupReport* report, tagSCA_DUP_TEST_CTX* ctx)
{
    SCA_SqlManager sql(m_config, m_configUser, m_options);
    char error[1024] = {};
    if (!sql.Connect(m_configUser->GetOdbcDataSource(), m_configUser->GetOdbcUser(), m_configUser->GetOdbcPassword(),
                     error, sizeof(error))) {
        SetResult(ctx, "Unable to connect to the specified ODBC data source.");
        return 0;
    }
    // Declared after sql, so it is destroyed first and does not outlive the connection manager it
    // was given.
    SCA_DupReporter reporter(m_config, m_configUser, m_options);
    if (!reporter.StartProcess(&sql, report, SCA_NONE, SCA_REPORTER_SQL_SAVE))
        return 0;
    while (reporter.GetProcessStatus() == SCA_STATUS_RUNNING)
        reporter.Wait(100);
    // The report is deleted only after a completed save, because the deletion uses the id the
    // reporter then holds.
    if (reporter.GetProcessStatus() != SCA_STATUS_COMPLETED) {
        char status[SCA_NAME_SIZE];
        reporter.CopyStatusString(status, sizeof(status));
        SetResult(ctx, "%s", status);
        return 0;
    }
    // The test leaves nothing behind in the user's database.
    if (!sql.DeleteReport(reporter.GetReportId())) {
        SetResult(ctx, "Cannot delete the test report from the SQL Database");
        return 0;
    }
    SetResult(ctx, "Report Saved to the SQL Database");
    return 1;
}
