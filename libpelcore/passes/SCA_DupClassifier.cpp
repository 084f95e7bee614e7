/*
 * Sorts the files of a duplicate report into named categories, each with a file count and a size
 * sum in m_catReport. A run goes from Classify (on a thread) or the four-argument DoClassify (on
 * the caller's) through PrepareRun and FindMode to a ClassifyBy walk, which hands over the files
 * one by one. Records of a search come singly through ClassifyFile. Both kinds are viewed as a
 * ClsFile, so they share the CategoryBy methods. SCA_DupBuildCategoryRule parses many of the names
 * made here, so their wording must change in both places.
 */
#include "SCA_DupClassifier.h"

#include "SCA_DupFileTask.h"
#include "SCA_DupReport.h"
#include "SCA_FileTask.h"
#include "SCA_Owner.h"
#include "SCA_PathParts.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_Text.h"
#include "SCA_Time.h"
#include "SCA_TimeFormat.h"
#include "SPP_ConfigUser.h"
#include "SPP_FileAttributes.h"
#include "tagSCA_DUP_SIZE.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr SCA_ULONG kNameSize = 1024;

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The tests run upward, so each band begins where the one before ends: 1023 bytes is tiny, 1024 is
// small. ParseSize in SCA_DupCategoryRule.cpp compares these texts as a whole and holds the same
// limits.
const char* SizeBand(SCA_UINT64 size)
{
    if (size == 0)
        return "Zero-Length Files";
    if (size < 1024ull)
        return "Tiny Files (1 Byte ... 1 KB)";
    if (size < 102400ull)
        return "Small Files (1 KB ... 100 KB)";
    if (size < 10485760ull)
        return "Medium-Sized Files (100 KB ... 10 MB)";
    if (size < 104857600ull)
        return "Large Files (10 MB ... 100 MB)";
    if (size < 1073741824ull)
        return "Very Large Files (100 MB ... 1 GB)";
    return "Huge Files (More Than 1 GB)";
}

// Names the age of a day. The future is sorted out before the subtraction, because the numbers are
// unsigned and a later day would wrap to a huge age. With today 20000, day 19990 is 10 days old
// and falls into "8 - 14 Days Ago".
const char* TimeBand(SCA_ULONG today, SCA_ULONG day)
{
    if (day == today)
        return "Today";
    if (day > today)
        return "in the Future";
    SCA_ULONG diff = today - day;
    if (diff == 1)
        return "Yesterday";
    if (diff <= 7)
        return "2 - 7 Days Ago";
    if (diff <= 14)
        return "8 - 14 Days Ago";
    if (diff <= 30)
        return "15 - 30 Days Ago";
    if (diff <= 90)
        return "1 - 3 Months Ago";
    if (diff <= 180)
        return "3 - 6 Months Ago";
    if (diff <= 365)
        return "6 - 12 Months Ago";
    if (diff <= 730)
        return "1 - 2 Years Ago";
    if (diff <= 1095)
        return "2 - 3 Years Ago";
    if (diff <= 1825)
        return "3 - 5 Years Ago";
    return "More Than 5 Years Ago";
}

// The division drops the time of day, so two times compare as equal when they fall on the same day
// of this count, not when they lie less than 24 hours apart.
SCA_ULONG DayNumber(SCA_UINT64 absTime)
{
    return static_cast<SCA_ULONG>(absTime / SCA_TIME_UNITS_PER_DAY);
}

// Changes only a to z, in place; bytes of multi-byte characters stay untouched, and no locale
// plays a part.
void AsciiUpper(char* text)
{
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z')
            *text = static_cast<char>(*text - 'a' + 'A');
}

} // namespace

// The two tasks are separate so that judging a search's record does not overwrite the task of a
// running walk. m_fileLock is an event used as a lock: set means free, so it has to be set here
// before the first ClassifyFile or ReadCategories can get past its wait. The status word is 0 when
// either task could not be allocated.
SCA_DupClassifier::SCA_DupClassifier(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params,
                                     SCA_SearchRuleSet* customRules)
    : m_config(config), m_user(user), m_params(params), m_customRules(customRules), m_module(config, user, params),
      m_clsCommand(user), m_task(new (std::nothrow) SCA_FileTask(SCA_TASK_SCAN)),
      m_searchTask(new (std::nothrow) SCA_FileTask(SCA_TASK_SCAN))
{
    SCA_ClsModule::InstallCategoryMatcher();
    m_catReport.Init();
    m_fileLock.Set();
    m_status = m_task && m_searchTask ? 1 : 0;
}

SCA_DupClassifier::~SCA_DupClassifier()
{
    ClearAll();
    // ClearAll leaves the category report initialised for another run, so it is cleared once more
    // here.
    m_catReport.ClearAll();
}

int SCA_DupClassifier::StopProcess()
{
    // Any state but idle goes through Unlock, a completed or failed run included, since its thread
    // has been started too. Idle is stored only after Unlock has returned. Calling this on an idle
    // classifier does nothing.
    if (m_processStatus.load() != SCA_STATUS_IDLE) {
        Unlock(__FILE__);
        m_processStatus.store(SCA_STATUS_IDLE);
    }
    return 1;
}

int SCA_DupClassifier::ClearAll()
{
    // The walk has to end first, because it writes into the category report and uses the module
    // that are cleared next. The report is initialised again right away, and that is the one step
    // whose failure is returned. Pointers to categories taken before this call must not be used
    // after it.
    StopProcess();
    m_catReport.ClearAll();
    int ok = m_catReport.Init();
    m_module.ClearAll();
    m_processStatus.store(SCA_STATUS_IDLE);
    m_progress.store(0);
    m_fileCount.store(0);
    m_totalSpace.store(0);
    return ok ? 1 : 0;
}

int SCA_DupClassifier::InitCustomRules()
{
    if (!m_customRules)
        return 1;
    // One list that is missing or cannot be initialised fails the whole run, rather than letting
    // its files land under "Unknown Files".
    for (SCA_ListItem<SCA_SearchRuleList*>& item : *m_customRules) {
        if (!item.element || !item.element->Init(m_config, m_user, m_params)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupClassifier::InitCustomRules: cannot init rule list");
            return 0;
        }
    }
    return 1;
}

// Sets what the walk reads: report, filter and mode. A null report is allowed and gives an empty
// walk. The host and share caches are keyed by the path ids of one report, so they must not
// outlive it; the mount table is read again on first need. The categories themselves are not
// cleared here, which is left to ClearAll.
int SCA_DupClassifier::PrepareRun(SCA_DupReport* report, SCA_ULONG mode, SCA_SearchRuleList* ruleFilter)
{
    m_report = report;
    m_userList = report ? report->GetUserList() : nullptr;
    m_pathHash = report ? report->GetPathHash() : nullptr;
    m_ruleFilter = ruleFilter;
    m_clsMode = mode;
    m_catReport.SetClsMode(mode);
    m_progress.store(0);
    m_fileCount.store(0);
    m_totalSpace.store(0);
    m_hostShares.clear();
    m_hostSpellings.clear();
    m_mountsLoaded = 0;
    return 1;
}

int SCA_DupClassifier::Classify(SCA_DupReport* report, SCA_ULONG mode, int markedOnly, SCA_SearchRuleList* ruleFilter)
{
    if (m_processStatus.load() == SCA_STATUS_RUNNING)
        StopProcess();
    ClearAll();
    PrepareRun(report, mode, ruleFilter);
    m_markedOnly = markedOnly;
    // The running state is stored before the thread starts. Stored afterwards, it could overwrite
    // the completed or failed state of a walk that was already over.
    m_processStatus.store(SCA_STATUS_RUNNING);
    SCA_ULONG error = 0;
    if (!Lock(&error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupClassifier::Classify: Cannot start process thread (ERR:" SCA_FMT_UL ")",
                   error);
        m_processStatus.store(SCA_STATUS_FAILED);
        return 0;
    }
    return 1;
}

int SCA_DupClassifier::DoClassify(SCA_DupReport* report, SCA_ULONG mode, int clear, SCA_SearchRuleList* ruleFilter)
{
    // Two walks must never fill one category report at once.
    if (m_processStatus.load() == SCA_STATUS_RUNNING)
        StopProcess();
    // Without clear the categories of earlier calls stay and this walk adds to them, while
    // PrepareRun still sets the classifier's own counters to 0.
    if (clear && !ClearAll())
        return 0;
    PrepareRun(report, mode, ruleFilter);
    m_markedOnly = 0;
    // A stop request left over from an earlier thread run must not end this
    // walk after its first set; no thread runs now, so nobody else waits on
    // the event.
    GetStopEvent()->Reset();
    if (!DoClassify())
        return 0;
    m_progress.store(0);
    return 1;
}

SCA_ULONG SCA_DupClassifier::ThreadFunc()
{
    // A walk that was stopped also returns 1, so it ends as completed here. Progress is stored
    // before the status, so whoever sees the completed state also reads 100. The end notice comes
    // last and runs on this thread.
    if (DoClassify()) {
        m_progress.store(100);
        m_processStatus.store(SCA_STATUS_COMPLETED);
    } else {
        m_progress.store(0);
        m_processStatus.store(SCA_STATUS_FAILED);
    }
    if (m_endNotice)
        m_endNotice();
    return 1;
}

const SCA_DupClassifier::ModeEntry* SCA_DupClassifier::FindMode(SCA_ULONG mode)
{
    typedef SCA_DupClassifier C;
    // Each row covers a closed range of modes, with the walk over a report and the operation for
    // one search record. The ClassifyFileBy names are overloaded, and the type of the field
    // selects the version for search records. A null there marks a mode that works only on
    // reports. Ranges of three are creation, modification and access in that order, which FileTime
    // and TimePrefix rely on. Numbers in no row, such as 114 or 120, have no entry.
    static const ModeEntry modes[] = {
        {100, 100, &C::ClassifyByExtension, &C::ClassifyFileByExtension},
        {101, 101, &C::ClassifyByPlugin, &C::ClassifyFileByPlugin},
        {102, 102, &C::ClassifyBySize, &C::ClassifyFileBySize},
        {103, 103, &C::ClassifyByUser, &C::ClassifyFileByUser},
        {104, 106, &C::ClassifyByTime, &C::ClassifyFileByTime},
        {107, 109, &C::ClassifyByDate, &C::ClassifyFileByDate},
        {110, 112, &C::ClassifyByDays, nullptr},
        {113, 113, &C::ClassifyByRules, &C::ClassifyFileByRules},
        {115, 115, &C::ClassifyByAttributes, &C::ClassifyFileByAttributes},
        {116, 116, &C::ClassifyByDirectory, &C::ClassifyFileByDirectory},
        {117, 119, &C::ClassifyByYear, &C::ClassifyFileByYear},
        {121, 123, &C::ClassifyByHour, &C::ClassifyFileByHour},
        {124, 124, &C::ClassifyByGroup, &C::ClassifyFileByGroup},
        {125, 125, &C::ClassifyByUserDomain, &C::ClassifyFileByUserDomain},
        {126, 126, &C::ClassifyByGroupDomain, &C::ClassifyFileByGroupDomain},
        {130, 132, &C::ClassifyByWDay, nullptr},
        {133, 133, &C::ClassifyByHost, nullptr},
        {134, 134, &C::ClassifyByShare, nullptr},
    };
    for (const ModeEntry& entry : modes)
        if (mode >= entry.first && mode <= entry.last)
            return &entry;
    return nullptr;
}

int SCA_DupClassifier::DoClassify()
{
    // Modes without an entry classify nothing.
    const ModeEntry* entry = FindMode(m_clsMode);
    return entry ? (this->*entry->walk)() : 1;
}

int SCA_DupClassifier::ClassifyFile(SCA_DupReport* report, SPP_PathHash* pathHash, tagSCA_DUP_SIGNATURE* signature,
                                    tagSCA_DUP_FILE* file, SCA_ULONG mode)
{
    // One record at a time: the lock guards m_searchTask and the m_search fields, which carry this
    // call's report, paths and mode to SearchFileView. Every way out has to pass the Set below, or
    // the next caller would wait for ever; an early return must not be added in between.
    m_fileLock.Wait(SCA_INFINITE);
    int result = 0;
    const ModeEntry* entry = FindMode(mode);
    if (!entry || !entry->searchFileOp) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupClassifier::ClassifyFile: invalid classification mode - " SCA_FMT_UL, mode);
    } else if (signature && file && m_searchTask) {
        m_searchReport = report;
        m_searchPaths = pathHash;
        m_searchMode = mode;
        result = (this->*entry->searchFileOp)(signature, file);
        // The borrowed pointers are dropped at once, as they are meant for this one call only.
        m_searchReport = nullptr;
        m_searchPaths = nullptr;
    }
    m_fileLock.Set();
    return result;
}

int SCA_DupClassifier::ReadCategories(const std::function<int(SCA_CatReport* categories)>& reader)
{
    if (!reader)
        return 0;
    // Takes the same lock as ClassifyFile, so the reader does not see a category half updated by a
    // search record. The reader must not call ClassifyFile or this method itself, as they would
    // wait for the lock it is holding.
    m_fileLock.Wait(SCA_INFINITE);
    int result = reader(&m_catReport);
    m_fileLock.Set();
    return result;
}

// Runs one operation on every file of every set. An operation that returns 0 ends the walk as
// failed; a stop request ends it as successful, with the counts reached so far. The stop is tested
// after a whole set, so a set is not left half counted by it. A null report counts as an empty
// one.
int SCA_DupClassifier::WalkReport(FileOp op)
{
    if (!m_report)
        return 1;
    SCA_List<SCA_DupSet*>* sets = m_report->GetSetList();
    SCA_ULONG total = sets->Count();
    SCA_ULONG done = 0;
    for (SCA_ListItem<SCA_DupSet*>& item : *sets) {
        SCA_DupSet* set = item.element;
        for (SCA_DupFileItem& f : *set->GetFileList())
            if (!(this->*op)(set, f.element))
                return 0;
        ++done;
        // Progress counts sets, not files: 3 of 8 sets give 37. The total cannot be 0 inside the
        // loop.
        m_progress.store(static_cast<SCA_ULONG>(static_cast<double>(done) / static_cast<double>(total) * 100.0));
        // The stop event is manual-reset: a test of its state is the 0 ms wait.
        if (IsStopRequested())
            return 1;
    }
    return 1;
}

int SCA_DupClassifier::PassesFilters(SCA_DupFile* file)
{
    // This flag is tested first, so an unmarked file costs no rule evaluation.
    if (m_markedOnly && !file->IsFiltered())
        return 0;
    return m_ruleFilter ? MatchSearchRules(file) : 1;
}

// Adds to two totals: the atomic counters, which may be read while a walk runs, and those of the
// category report. The relaxed order is enough as each counter stands alone, so a reader may see
// the count of a file before its size.
void SCA_DupClassifier::CountFile(SCA_UINT64 size)
{
    m_fileCount.fetch_add(1, std::memory_order_relaxed);
    m_totalSpace.fetch_add(size, std::memory_order_relaxed);
    m_catReport.AddTotals(size);
}

int SCA_DupClassifier::MatchSearchRules(SCA_DupFile* file)
{
    // A filter without rules lets every file through. Otherwise the file is written into the
    // shared m_task, which is overwritten with each file, and the stop event is passed along with
    // it.
    if (!m_ruleFilter || m_ruleFilter->GetRuleCount() == 0)
        return 1;
    SCA_BuildDupFileTask(m_task.get(), m_pathHash, m_userList, file, 1);
    SCA_ULONG error = 0;
    return m_ruleFilter->Evaluate(m_task.get(), GetStopEvent(), 0, &error) ? 1 : 0;
}

// Presents a report's file in the common form. The list follows the field order of ClsFile, and
// the three times must stay in the order creation, modification, access. The last two entries tell
// the kinds apart: here the search record is null, and the CategoryBy methods test just that one.
SCA_DupClassifier::ClsFile SCA_DupClassifier::ReportFileView(SCA_DupFile* file) const
{
    return ClsFile{m_clsMode,
                   file->GetName(),
                   file->GetPathId(),
                   file->GetUserId(),
                   file->GetAttributes(),
                   file->GetFileSize(),
                   {file->GetCreationDate(), file->GetModificationDate(), file->GetAccessDate()},
                   m_pathHash,
                   m_userList,
                   m_report,
                   file,
                   nullptr};
}

SCA_DupClassifier::ClsFile SCA_DupClassifier::SearchFileView(tagSCA_DUP_SIGNATURE* signature,
                                                             tagSCA_DUP_FILE* file) const
{
    // The same view for a search record. The record has no size of its own here, so it comes from
    // the size group of its signature, or is 0 without one. The mode is the one given to
    // ClassifyFile, not that of the last walk. Without a report there is no user list.
    return ClsFile{m_searchMode,
                   file->name,
                   file->dirId,
                   file->userId,
                   file->attributes,
                   signature->sizeGroup ? signature->sizeGroup->size : 0,
                   {file->creationTime, file->modificationTime, file->lastAccessTime},
                   m_searchPaths,
                   m_searchReport ? m_searchReport->GetUserList() : nullptr,
                   m_searchReport,
                   nullptr,
                   file};
}

int SCA_DupClassifier::ClassifyReportFile(SCA_DupFile* file, CategoryOp op)
{
    // A file that the filters reject gets no category but is still counted below, so the totals
    // cover the walked files and not only those in categories.
    if (PassesFilters(file) && !(this->*op)(ReportFileView(file)))
        return 0;
    CountFile(file->GetFileSize());
    return 1;
}

int SCA_DupClassifier::ClassifySearchFile(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file, CategoryOp op)
{
    // Neither the marked-only flag nor the rule filter applies to a search record; it goes
    // straight to its category and is counted once that worked.
    ClsFile f = SearchFileView(signature, file);
    if (!(this->*op)(f))
        return 0;
    CountFile(f.size);
    return 1;
}

int SCA_DupClassifier::FullName(const ClsFile& f, char* buffer, SCA_ULONG size)
{
    // The buffer is made an empty string first, so it can be read even when there are no paths and
    // 0 is returned.
    buffer[0] = 0;
    return f.paths && f.paths->BuildFullName(f.pathId, f.name ? f.name : "", buffer, size);
}

// Finds the category or makes it, then replaces its sample path. Each sampled file overwrites the
// one before, so the category ends with the path of its last file. When no path is given or none
// can be built, the sample is reset to null, so it does not show an older file.
int SCA_DupClassifier::GetSampledCategory(const char* name, tagSCA_CLS_CATEGORY** out, SPP_PathHash* paths,
                                          SCA_ULONG pathId, const char* fileName)
{
    tagSCA_CLS_CATEGORY* cat = nullptr;
    if (!m_catReport.GetCategory(name, &cat, nullptr))
        return 0;
    char path[SCA_PATH_SIZE];
    if (paths && paths->BuildFullName(pathId, fileName ? fileName : "", path, sizeof(path)))
        m_catReport.SetSamplePath(cat, path);
    else
        cat->samplePath = nullptr;
    *out = cat;
    return 1;
}

int SCA_DupClassifier::GetCategory(const char* name, tagSCA_CLS_CATEGORY** out, SCA_DupFile* file)
{
    // A null file asks for the category alone; note that this also resets a sample path it already
    // had.
    return file ? GetSampledCategory(name, out, m_pathHash, file->GetPathId(), file->GetName())
                : GetSampledCategory(name, out, nullptr, 0, nullptr);
}

int SCA_DupClassifier::GetCategoryEx(const char* name, tagSCA_CLS_CATEGORY** out, SPP_PathHash* pathHash,
                                     tagSCA_DUP_FILE* file)
{
    return file ? GetSampledCategory(name, out, pathHash, file->dirId, file->name)
                : GetSampledCategory(name, out, nullptr, 0, nullptr);
}

// The place where a ClsFile is added to a category's count and size. Of the CategoryBy methods
// only the one for extensions asks for a sample. Totals are not touched here, as a file may enter
// several categories but is to be counted once.
int SCA_DupClassifier::AddToCategory(const char* name, const ClsFile& f, int sample)
{
    tagSCA_CLS_CATEGORY* cat = nullptr;
    if (!(sample ? GetSampledCategory(name, &cat, f.paths, f.pathId, f.name)
                 : GetSampledCategory(name, &cat, nullptr, 0, nullptr)))
        return 0;
    ++cat->fileCount;
    cat->diskSpace += f.size;
    return 1;
}

SCA_UINT64 SCA_DupClassifier::FileTime(const ClsFile& f, SCA_ULONG firstMode)
{
    // The first mode of the group is the base: mode 118 with base 117 gives 1, the modification
    // time. Any larger distance falls back to the access time, just as the default case of
    // TimePrefix does, so time and wording agree.
    SCA_ULONG which = f.mode - firstMode;
    return f.times[which < 3 ? which : 2];
}

const char* SCA_DupClassifier::TimePrefix(const ClsFile& f, SCA_ULONG firstMode)
{
    switch (f.mode - firstMode) {
    case 0: return "Created ";
    case 1: return "Last Modified ";
    default: return "Last Accessed ";
    }
}

// ---- walks ----

int SCA_DupClassifier::ClassifyByExtension()
{
    return WalkReport(&SCA_DupClassifier::ClassifyFileByExtension);
}
int SCA_DupClassifier::ClassifyBySize()
{
    return WalkReport(&SCA_DupClassifier::ClassifyFileBySize);
}
int SCA_DupClassifier::ClassifyByUser()
{
    return WalkReport(&SCA_DupClassifier::ClassifyFileByUser);
}
int SCA_DupClassifier::ClassifyByDate()
{
    return WalkReport(&SCA_DupClassifier::ClassifyFileByDate);
}
int SCA_DupClassifier::ClassifyByAttributes()
{
    return WalkReport(&SCA_DupClassifier::ClassifyFileByAttributes);
}
int SCA_DupClassifier::ClassifyByDirectory()
{
    return WalkReport(&SCA_DupClassifier::ClassifyFileByDirectory);
}
int SCA_DupClassifier::ClassifyByGroup()
{
    return WalkReport(&SCA_DupClassifier::ClassifyFileByGroup);
}
int SCA_DupClassifier::ClassifyByUserDomain()
{
    return WalkReport(&SCA_DupClassifier::ClassifyFileByUserDomain);
}
int SCA_DupClassifier::ClassifyByGroupDomain()
{
    return WalkReport(&SCA_DupClassifier::ClassifyFileByGroupDomain);
}
int SCA_DupClassifier::ClassifyByWDay()
{
    return WalkReport(&SCA_DupClassifier::ClassifyFileByWDay);
}
int SCA_DupClassifier::ClassifyByHost()
{
    return WalkReport(&SCA_DupClassifier::ClassifyFileByHost);
}
int SCA_DupClassifier::ClassifyByShare()
{
    return WalkReport(&SCA_DupClassifier::ClassifyFileByShare);
}

int SCA_DupClassifier::ClassifyByTime()
{
    // Today is fixed once for the walk, so files are measured against the same day even when the
    // walk runs past midnight.
    m_today = DayNumber(SCA_GetAbsTime());
    return WalkReport(&SCA_DupClassifier::ClassifyFileByTime);
}

int SCA_DupClassifier::ClassifyByDays()
{
    m_today = DayNumber(SCA_GetAbsTime());
    // Makes a category for each age from 0 to m_historyDays, both included, so days without files
    // appear with a count of 0: a history of 7 gives the eight names "0" to "7". The end is tested
    // after the category is made, so even a history of 0 gives one.
    for (SCA_ULONG day = 0;; ++day) {
        char name[32];
        std::snprintf(name, sizeof(name), SCA_FMT_UL, day);
        tagSCA_CLS_CATEGORY* cat = nullptr;
        if (!m_catReport.GetCategory(name, &cat, nullptr))
            return 0;
        if (day >= m_historyDays)
            break;
    }
    return WalkReport(&SCA_DupClassifier::ClassifyFileByDays);
}

int SCA_DupClassifier::ClassifyByYear()
{
    // Empty years are made beforehand only when both limits are set and in order. The names are
    // bare years such as "2021", so they meet the files only when CategoryByYear builds short
    // names; with a time prefix the files would go into other categories.
    if (m_preBuildCategories && m_minYear != SCA_NONE && m_maxYear != SCA_NONE && m_maxYear >= m_minYear) {
        for (SCA_ULONG year = m_minYear;; ++year) {
            char name[32];
            std::snprintf(name, sizeof(name), "%.lu", static_cast<unsigned long>(year));
            tagSCA_CLS_CATEGORY* cat = nullptr;
            if (!m_catReport.GetCategory(name, &cat, nullptr))
                return 0;
            if (year >= m_maxYear)
                break;
        }
    }
    return WalkReport(&SCA_DupClassifier::ClassifyFileByYear);
}

int SCA_DupClassifier::ClassifyByHour()
{
    if (m_preBuildCategories) {
        // Makes "00" to "23", the same two digits that CategoryByHour writes when short names are
        // on, so hours without files show as well.
        for (unsigned long hour = 0; hour < 24; ++hour) {
            char name[8];
            std::snprintf(name, sizeof(name), "%.2lu", hour);
            tagSCA_CLS_CATEGORY* cat = nullptr;
            if (!m_catReport.GetCategory(name, &cat, nullptr))
                return 0;
        }
    }
    return WalkReport(&SCA_DupClassifier::ClassifyFileByHour);
}

int SCA_DupClassifier::ClassifyByRules()
{
    // The lists must be initialised before the first file is matched against them.
    if (!InitCustomRules())
        return 0;
    return WalkReport(&SCA_DupClassifier::ClassifyFileByRules);
}

int SCA_DupClassifier::InitModule()
{
    m_module.ClearAll();
    SCA_ULONG error = 0;
    SCA_ClsModuleInfo* item = nullptr;
    SCA_ClsModuleList* plugins = m_user ? m_user->GetPluginList() : nullptr;
    // A module named in the user's plug-in list is loaded from the file given there, so that entry
    // goes before the built-in one.
    if (plugins && plugins->GetModule(SCA_CLS_DEFAULT_MODULE_NAME, &item) && item)
        return m_module.Load(item->GetFileName(), 1, 1, &error);
    // The file-type module is part of the library, so it is there even when
    // the user's plug-in list does not name it.
    return m_module.Load(SCA_CLS_DEFAULT_MODULE_FILE, 1, 1, &error);
}

// Classes are first gathered in a local result set and become categories after the walk. m_results
// points to that set only while the walk runs, because ClassifyFileByPlugin has no other way to
// reach it, and it must be null again before the set goes away.
int SCA_DupClassifier::ClassifyByPlugin()
{
    SCA_ClsResultsModule results(m_user);
    // A loaded module has classes, so 0 means that it has to be loaded now. It stays loaded for
    // later calls until ClearAll empties it.
    if (m_module.GetClassCount() == 0) {
        if (!InitModule())
            return 0;
        if (!m_clsCommand.GetSearchRules()->Init(m_config, m_user, m_params))
            return 0;
    }
    results.SetModuleName(m_module.GetModuleName());
    m_results = &results;
    int ok = WalkReport(&SCA_DupClassifier::ClassifyFileByPlugin);
    m_results = nullptr;
    // Runs even after a failed walk, so the groups found up to then become categories, while the
    // walk's result is still what is returned. The numbers are added, so a category kept from an
    // earlier run grows. A group whose category cannot be made is passed over.
    for (SCA_ListItem<SCA_ClsResultsGroup*>& item : *results.GetGroupList()) {
        tagSCA_CLS_CATEGORY* cat = nullptr;
        if (!GetCategory(item.element->GetGroupName(), &cat, nullptr))
            continue;
        cat->fileCount += item.element->GetFileCount();
        cat->diskSpace += item.element->GetTotalSize();
    }
    results.ClearAll();
    return ok;
}

// ---- categories of one file ----

int SCA_DupClassifier::CategoryByExtension(const ClsFile& f)
{
    char name[kNameSize];
    const char* ext = SCA_GetExtension(f.name);
    if (*ext) {
        std::snprintf(name, sizeof(name), "%s Files", ext);
        // The whole name is raised, then the last 6 characters are put back: "txt" becomes "txt
        // Files", "TXT FILES" and at last "TXT Files". So "txt" and "TXT" share one category, and
        // ParseExtension finds the suffix it cuts off.
        AsciiUpper(name);
        // " Files" keeps its case.
        std::memcpy(name + std::strlen(name) - 6, " Files", 6);
    } else {
        std::snprintf(name, sizeof(name), "NOEXT Files");
    }
    return AddToCategory(name, f, 1);
}

int SCA_DupClassifier::CategoryBySize(const ClsFile& f)
{
    return AddToCategory(SizeBand(f.size), f, 0);
}

// The owner's name comes from the user list that goes with the file. For a report's file the list
// is used only when the report shows users, and with m_fetchUserNames set the file system is asked
// next. A search record is never looked up on disk. What remains without a name goes to "Unknown".
int SCA_DupClassifier::CategoryByUser(const ClsFile& f)
{
    const char* owner = nullptr;
    // Declared outside the branches because owner may point into it until the category is added.
    char name[SCA_NAME_SIZE];
    if (f.searchFile) {
        owner = f.users ? f.users->GetUserName(f.userId) : nullptr;
    } else {
        if (f.report->GetShowUsers() && f.users)
            owner = f.users->GetUserName(f.userId);
        if (!owner && m_fetchUserNames) {
            char path[SCA_PATH_SIZE];
            if (FullName(f, path, sizeof(path)) && SCA_GetFileUser(path, name, sizeof(name)))
                owner = name;
        }
    }
    return AddToCategory(owner ? owner : "Unknown", f, 0);
}

int SCA_DupClassifier::CategoryByTime(const ClsFile& f)
{
    char name[kNameSize];
    // Prefix and band together give a name such as "Created 8 - 14 Days Ago", which ParseTime can
    // take apart again.
    std::snprintf(name, sizeof(name), "%s%s", TimePrefix(f, 104), TimeBand(m_today, DayNumber(FileTime(f, 104))));
    return AddToCategory(name, f, 0);
}

int SCA_DupClassifier::CategoryByDate(const ClsFile& f)
{
    tagSCA_DATE date{};
    // A time that cannot be converted gives no category, yet returns 1 so that the walk goes on.
    // The month is tested here because it serves as an index into kMonths just below.
    if (!SCA_ConvertAbsTime(FileTime(f, 107), &date, nullptr) || date.Month < 1 || date.Month > 12)
        return 1;
    char name[kNameSize];
    // Short names leave out the time prefix, as in "Mar-2021" for "Created Mar-2021". Search
    // records keep the long form whatever the setting.
    int shortName = m_buildShortNames && !f.searchFile;
    std::snprintf(name, sizeof(name), "%s%s-%.2ld", shortName ? "" : TimePrefix(f, 107), kMonths[date.Month - 1],
                  static_cast<long>(date.Year));
    return AddToCategory(name, f, 0);
}

int SCA_DupClassifier::CategoryByRules(const ClsFile& f)
{
    const char* name = nullptr;
    if (m_customRules) {
        // A search's file is judged without a stop event, on its own task.
        SCA_FileTask* task = f.searchFile ? m_searchTask.get() : m_task.get();
        SCA_Event* stop = f.searchFile ? nullptr : GetStopEvent();
        if (f.searchFile)
            SCA_BuildDupFileTask(task, f.paths, f.users, f.searchFile, f.size, 1);
        else
            SCA_BuildDupFileTask(task, f.paths, f.users, f.reportFile, 1);
        SCA_ULONG error = 0;
        // The file goes to one list only, the one this call returns. Without a match, or without
        // custom rules at all, it lands in "Unknown Files", the name BuildCustomRule treats
        // specially.
        name = m_customRules->FindMatchingList(task, stop, &error);
    }
    return AddToCategory(name ? name : "Unknown Files", f, 0);
}

int SCA_DupClassifier::CategoryByAttributes(const ClsFile& f)
{
    SCA_ULONG count = 0;
    const tagSPP_FILE_ATTRIBUTE_NAME* names = SPP_GetFileAttributeNames(&count);
    // A file enters one category for each attribute bit it has, and its size is added to each of
    // them. The sums of these categories can therefore exceed the totals, where the file counts
    // once. A file with none of the bits is in no category.
    for (SCA_ULONG i = 0; i < count; ++i)
        if ((f.attributes & names[i].Bit) && !AddToCategory(names[i].Name, f, 0))
            return 0;
    return 1;
}

int SCA_DupClassifier::CategoryByDirectory(const ClsFile& f)
{
    char name[SCA_NAME_SIZE];
    const char* dir = f.paths ? f.paths->GetPath(f.pathId) : nullptr;
    // A file whose directory is unknown, or for which no such name can be formed, is kept under
    // "NA" rather than dropped.
    if (!dir || !SCA_GetTopDirName(dir, 2, name, sizeof(name)))
        std::strcpy(name, "NA");
    return AddToCategory(name, f, 0);
}

int SCA_DupClassifier::CategoryByYear(const ClsFile& f)
{
    tagSCA_DATE date{};
    if (!SCA_ConvertAbsTime(FileTime(f, 117), &date, nullptr))
        return 1;
    SCA_ULONG year = date.Year;
    // The year limits hold for report files only. A year outside them gives no category, but the
    // file still enters the totals through ClassifyReportFile.
    if (!f.searchFile && (m_minYear != SCA_NONE || m_maxYear != SCA_NONE) && (year < m_minYear || year > m_maxYear))
        return 1;
    char name[kNameSize];
    int shortName = m_buildShortNames && !f.searchFile;
    std::snprintf(name, sizeof(name), "%s%.4ld", shortName ? "" : TimePrefix(f, 117), static_cast<long>(year));
    return AddToCategory(name, f, 0);
}

int SCA_DupClassifier::CategoryByHour(const ClsFile& f)
{
    tagSCA_TIME time{};
    if (!SCA_ConvertAbsTime(FileTime(f, 121), nullptr, &time))
        return 1;
    char name[kNameSize];
    int hour = time.Hour;
    // Hour 9 reads "09" in the short form and "Created From 09:00 To 09:59" in the long one.
    // ParseHour reads only the long form, and skips exactly the prefix and the word "From".
    if (m_buildShortNames && !f.searchFile)
        std::snprintf(name, sizeof(name), "%.2d", hour);
    else
        std::snprintf(name, sizeof(name), "%sFrom %.2d:00 To %.2d:59", TimePrefix(f, 121), hour, hour);
    return AddToCategory(name, f, 0);
}

// Shared by the modes that ask the file system about a report's file; query is one of the lookup
// functions with the signature path, buffer, size. Both a path that cannot be built and a failed
// query end in "Unknown", so no file is lost from the categories.
int SCA_DupClassifier::CategoryByOwnerQuery(const ClsFile& f, int (*query)(const char*, char*, SCA_ULONG))
{
    char path[SCA_PATH_SIZE];
    char name[SCA_NAME_SIZE];
    const char* category = "Unknown";
    if (FullName(f, path, sizeof(path)) && query(path, name, sizeof(name)))
        category = name;
    return AddToCategory(category, f, 0);
}

int SCA_DupClassifier::CategoryByGroup(const ClsFile& f)
{
    if (!f.searchFile)
        return CategoryByOwnerQuery(f, &SCA_GetFileGroup);
    // A search's file is never asked of the file system: its group is the
    // name the search keeps for its owner id.
    const char* owner = f.users ? f.users->GetUserName(f.userId) : nullptr;
    return AddToCategory(owner ? owner : "Unknown", f, 0);
}

int SCA_DupClassifier::CategoryByUserDomain(const ClsFile& f)
{
    return f.searchFile ? AddToCategory("Unknown", f, 0) : CategoryByOwnerQuery(f, &SCA_GetFileUserEx);
}

int SCA_DupClassifier::CategoryByGroupDomain(const ClsFile& f)
{
    return f.searchFile ? AddToCategory("Unknown", f, 0) : CategoryByOwnerQuery(f, &SCA_GetFileGroupEx);
}

// ---- per-file operations of the report walks ----

int SCA_DupClassifier::ClassifyFileByExtension(SCA_DupSet*, SCA_DupFile* file)
{
    return ClassifyReportFile(file, &SCA_DupClassifier::CategoryByExtension);
}

// Does not use ClassifyReportFile, because a file may have several classes and they go into
// m_results first. A file rejected by the filters is counted and passed over without running the
// module. An error from the module or the result set ends the walk.
int SCA_DupClassifier::ClassifyFileByPlugin(SCA_DupSet*, SCA_DupFile* file)
{
    if (!PassesFilters(file)) {
        CountFile(file->GetFileSize());
        return 1;
    }
    SCA_BuildDupFileTask(m_task.get(), m_pathHash, m_userList, file, 0);
    SCA_ULONG error = 0;
    if (!m_module.DoClassify(m_task.get(), GetStopEvent(), &m_classes, &error))
        return 0;
    if (m_classes.Count() == 0)
        return 1;
    // The file is added once for each class it was given, so one file can raise more than one
    // group.
    for (SCA_ListItem<SCA_ClsClass*>& item : m_classes)
        if (!m_results->AddFile(&m_clsCommand, &m_module, item.element, nullptr, nullptr, nullptr, m_task.get(),
                                nullptr))
            return 0;
    CountFile(file->GetFileSize());
    return 1;
}

int SCA_DupClassifier::ClassifyFileBySize(SCA_DupSet*, SCA_DupFile* file)
{
    return ClassifyReportFile(file, &SCA_DupClassifier::CategoryBySize);
}

int SCA_DupClassifier::ClassifyFileByUser(SCA_DupSet*, SCA_DupFile* file)
{
    return ClassifyReportFile(file, &SCA_DupClassifier::CategoryByUser);
}

int SCA_DupClassifier::ClassifyFileByTime(SCA_DupSet*, SCA_DupFile* file)
{
    return ClassifyReportFile(file, &SCA_DupClassifier::CategoryByTime);
}

int SCA_DupClassifier::ClassifyFileByDate(SCA_DupSet*, SCA_DupFile* file)
{
    return ClassifyReportFile(file, &SCA_DupClassifier::CategoryByDate);
}

int SCA_DupClassifier::ClassifyFileByDays(SCA_DupSet* set, SCA_DupFile* file)
{
    if (PassesFilters(file)) {
        SCA_ULONG day = DayNumber(FileTime(ReportFileView(file), 110));
        // An age is never negative: a file dated after today gets 0 and joins today's files. With
        // today 20000, day 19993 gives the category "7". An age beyond m_historyDays was not
        // prepared by ClassifyByDays and gets its category here.
        SCA_ULONG age = m_today > day ? m_today - day : 0;
        char name[32];
        std::snprintf(name, sizeof(name), SCA_FMT_UL, age);
        tagSCA_CLS_CATEGORY* cat = nullptr;
        if (m_catReport.GetCategory(name, &cat, nullptr)) {
            ++cat->fileCount;
            cat->diskSpace += set->GetFileSize();
        }
    }
    CountFile(file->GetFileSize());
    return 1;
}

int SCA_DupClassifier::ClassifyFileByRules(SCA_DupSet*, SCA_DupFile* file)
{
    return ClassifyReportFile(file, &SCA_DupClassifier::CategoryByRules);
}

int SCA_DupClassifier::ClassifyFileByAttributes(SCA_DupSet*, SCA_DupFile* file)
{
    return ClassifyReportFile(file, &SCA_DupClassifier::CategoryByAttributes);
}

int SCA_DupClassifier::ClassifyFileByDirectory(SCA_DupSet*, SCA_DupFile* file)
{
    return ClassifyReportFile(file, &SCA_DupClassifier::CategoryByDirectory);
}

int SCA_DupClassifier::ClassifyFileByYear(SCA_DupSet*, SCA_DupFile* file)
{
    return ClassifyReportFile(file, &SCA_DupClassifier::CategoryByYear);
}

int SCA_DupClassifier::ClassifyFileByHour(SCA_DupSet*, SCA_DupFile* file)
{
    return ClassifyReportFile(file, &SCA_DupClassifier::CategoryByHour);
}

int SCA_DupClassifier::ClassifyFileByGroup(SCA_DupSet*, SCA_DupFile* file)
{
    return ClassifyReportFile(file, &SCA_DupClassifier::CategoryByGroup);
}

int SCA_DupClassifier::ClassifyFileByUserDomain(SCA_DupSet*, SCA_DupFile* file)
{
    return ClassifyReportFile(file, &SCA_DupClassifier::CategoryByUserDomain);
}

int SCA_DupClassifier::ClassifyFileByGroupDomain(SCA_DupSet*, SCA_DupFile* file)
{
    return ClassifyReportFile(file, &SCA_DupClassifier::CategoryByGroupDomain);
}

// Fills the category itself, since there is no matching form for search records. A time that
// cannot be converted leaves the file without a category, but it is still counted.
int SCA_DupClassifier::ClassifyFileByWDay(SCA_DupSet*, SCA_DupFile* file)
{
    tagSCA_DATE date{};
    ClsFile f = ReportFileView(file);
    if (PassesFilters(file) && SCA_ConvertAbsTime(FileTime(f, 130), &date, nullptr)) {
        char day[64];
        char name[kNameSize];
        if (m_buildShortNames) {
            // The name functions take the weekday counted from 0, while the date counts it from 1,
            // hence the subtraction.
            SCA_GetWeekDayNameS(date.DayOfWeek - 1u, name, sizeof(name));
        } else {
            SCA_GetWeekDayName(date.DayOfWeek - 1u, day, sizeof(day));
            std::snprintf(name, sizeof(name), "%sOn %s", TimePrefix(f, 130), day);
        }
        if (!AddToCategory(name, f, 0))
            return 0;
    }
    CountFile(file->GetFileSize());
    return 1;
}

// ---- per-file operations on a search's records ----

int SCA_DupClassifier::ClassifyFileByExtension(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file)
{
    return ClassifySearchFile(signature, file, &SCA_DupClassifier::CategoryByExtension);
}

// Differs from the report walk in three ways: the module is loaded here on first need, the classes
// go into a list of this call, and the category is filled directly instead of through m_results.
// m_searchTask is used and no stop event is passed, so a walk's stop request has no effect on it.
int SCA_DupClassifier::ClassifyFileByPlugin(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file)
{
    ClsFile f = SearchFileView(signature, file);
    if (m_module.GetClassCount() == 0) {
        if (!InitModule() || !m_clsCommand.GetSearchRules()->Init(m_config, m_user, m_params))
            return 0;
    }
    SCA_BuildDupFileTask(m_searchTask.get(), f.paths, f.users, file, f.size, 0);
    SCA_List<SCA_ClsClass*> classes;
    SCA_ULONG error = 0;
    if (!m_module.DoClassify(m_searchTask.get(), nullptr, &classes, &error))
        return 0;
    CountFile(f.size);
    // Only the top group above the file's first class takes it.
    SCA_ClsClass* first = nullptr;
    // Group lookup needs a class, so a file without one gives no group; it has been counted and
    // the call still succeeds.
    SCA_ClsClassGroup* top = classes.GetHeadItem(&first) ? m_module.GetTopGroup(first) : nullptr;
    return top ? AddToCategory(top->GetGroupName(), f, 0) : 1;
}

int SCA_DupClassifier::ClassifyFileBySize(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file)
{
    return ClassifySearchFile(signature, file, &SCA_DupClassifier::CategoryBySize);
}

int SCA_DupClassifier::ClassifyFileByUser(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file)
{
    return ClassifySearchFile(signature, file, &SCA_DupClassifier::CategoryByUser);
}

int SCA_DupClassifier::ClassifyFileByTime(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file)
{
    return ClassifySearchFile(signature, file, &SCA_DupClassifier::CategoryByTime);
}

int SCA_DupClassifier::ClassifyFileByDate(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file)
{
    return ClassifySearchFile(signature, file, &SCA_DupClassifier::CategoryByDate);
}

int SCA_DupClassifier::ClassifyFileByRules(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file)
{
    return ClassifySearchFile(signature, file, &SCA_DupClassifier::CategoryByRules);
}

int SCA_DupClassifier::ClassifyFileByAttributes(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file)
{
    return ClassifySearchFile(signature, file, &SCA_DupClassifier::CategoryByAttributes);
}

int SCA_DupClassifier::ClassifyFileByDirectory(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file)
{
    return ClassifySearchFile(signature, file, &SCA_DupClassifier::CategoryByDirectory);
}

int SCA_DupClassifier::ClassifyFileByYear(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file)
{
    return ClassifySearchFile(signature, file, &SCA_DupClassifier::CategoryByYear);
}

int SCA_DupClassifier::ClassifyFileByHour(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file)
{
    return ClassifySearchFile(signature, file, &SCA_DupClassifier::CategoryByHour);
}

int SCA_DupClassifier::ClassifyFileByGroup(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file)
{
    return ClassifySearchFile(signature, file, &SCA_DupClassifier::CategoryByGroup);
}

int SCA_DupClassifier::ClassifyFileByUserDomain(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file)
{
    return ClassifySearchFile(signature, file, &SCA_DupClassifier::CategoryByUserDomain);
}

int SCA_DupClassifier::ClassifyFileByGroupDomain(tagSCA_DUP_SIGNATURE* signature, tagSCA_DUP_FILE* file)
{
    return ClassifySearchFile(signature, file, &SCA_DupClassifier::CategoryByGroupDomain);
}

// Finds host and share of a file's directory and keeps the answer by path id, so the mount lookup
// runs once for a directory and not for each file. Directories without an answer are kept too,
// marked as not valid. The pointers returned lead into the kept entry, which PrepareRun drops, so
// they must not be held beyond the walk. Returns 0 and leaves both pointers alone when nothing is
// known.
int SCA_DupClassifier::GetHostShare(SCA_DupFile* file, const std::string** host, const std::string** share)
{
    auto found = m_hostShares.find(file->GetPathId());
    if (found == m_hostShares.end()) {
        // This report's host first, so a share of it written in another case
        // reads as the report names it.
        if (m_hostSpellings.empty() && m_report && m_report->GetHostName()[0])
            m_hostSpellings.emplace(SCA_ToUpper(m_report->GetHostName()), m_report->GetHostName());
        HostShare hs{0, {}, {}};
        const char* dir = m_pathHash ? m_pathHash->GetPath(file->GetPathId()) : nullptr;
        if (dir && ((dir[0] == '/' && dir[1] == '/') || (dir[0] == '\\' && dir[1] == '\\'))) {
            // A share written out: its first two parts are host and share.
            hs.valid = SCA_MountTable::ParseNetworkSource(dir, &hs.host, &hs.share);
        } else if (dir && dir[0] == '/') {
            // The mount table is read only when the first directory needs it, so reports with
            // nothing but written-out shares never load it.
            if (!m_mountsLoaded) {
                m_mounts.Load();
                m_mountsLoaded = 1;
            }
            const SCA_MountEntry* mount = m_mounts.FindMount(dir);
            // The mount's source decides: when it names a host and a share, those are used.
            // Otherwise the mount is local, and the report's host stands with the mount point as
            // share, for example "/home".
            if (mount && SCA_MountTable::ParseNetworkSource(mount->source, &hs.host, &hs.share)) {
                hs.valid = 1;
            } else if (mount) {
                hs.host = m_report->GetHostName();
                hs.share = mount->mountPoint;
                hs.valid = 1;
            }
        } else if (dir && dir[0] && dir[1] == ':') {
            // A path with a drive letter belongs to the report's host, and the share is its first
            // two characters: "C:\\data" gives "C:".
            hs.host = m_report->GetHostName();
            hs.share.assign(dir, 2);
            hs.valid = 1;
        }
        // The upper-case form is the key, and emplace keeps an entry that is already there. So
        // when "Server" came first, a later "SERVER" also yields "Server", and both fall into one
        // category.
        if (hs.valid)
            hs.host = m_hostSpellings.emplace(SCA_ToUpper(hs.host), hs.host).first->second;
        found = m_hostShares.emplace(file->GetPathId(), std::move(hs)).first;
    }
    if (!found->second.valid)
        return 0;
    *host = &found->second.host;
    *share = &found->second.share;
    return 1;
}

int SCA_DupClassifier::ClassifyFileByHost(SCA_DupSet*, SCA_DupFile* file)
{
    const std::string* host = nullptr;
    const std::string* share = nullptr;
    // A file whose directory gives no host returns before CountFile, so it enters neither a
    // category nor the totals. A file that only the filters reject is still counted.
    if (!GetHostShare(file, &host, &share))
        return 1;
    if (PassesFilters(file)) {
        if (!AddToCategory(host->c_str(), ReportFileView(file), 0))
            return 0;
    }
    CountFile(file->GetFileSize());
    return 1;
}

int SCA_DupClassifier::ClassifyFileByShare(SCA_DupSet*, SCA_DupFile* file)
{
    const std::string* host = nullptr;
    const std::string* share = nullptr;
    if (!GetHostShare(file, &host, &share))
        return 1;
    if (PassesFilters(file)) {
        // "//host/share": a local mount under this report's host, each host
        // written as it was first met.
        std::string name = "//" + *host;
        // A mount point brings its own slash, a share name does not: "/home" gives "//host/home"
        // and "data" gives "//host/data". An empty share still gets the slash, and the length is
        // tested first so that no character of an empty string is read.
        if (share->empty() || (*share)[0] != '/')
            name += '/';
        name += *share;
        if (!AddToCategory(name.c_str(), ReportFileView(file), 0))
            return 0;
    }
    CountFile(file->GetFileSize());
    return 1;
}
