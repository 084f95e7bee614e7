/*
 * Sorts the files of a duplicate report into named categories, such as size bands, owners or
 * hosts, and sums file count and disk space for each. Classify runs the walk on a thread, while
 * DoClassify with arguments runs it in the caller; both set up the run through PrepareRun and end
 * in the DoClassify without arguments, which picks a walk by mode. Some walks first make empty
 * categories, then WalkReport calls one operation for each file. The operations share m_task,
 * m_catReport and the counters, so only one walk may run at a time.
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

#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr SCA_ULONG kNameSize = 1024;

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct AttributeName {
    SCA_ULONG bit;
    const char* name;
};

// Several bits can be set in one file, and ClassifyFileByAttributes tests each row separately:
// 0x21 matches both ARCHIVE (0x20) and READONLY (0x1).
const AttributeName kAttributes[] = {
    {0x20, "ARCHIVE"},        {0x800, "COMPRESSED"},  {0x4000, "ENCRYPTED"}, {0x2, "HIDDEN"},
    {0x80, "NORMAL"},         {0x1000, "OFFLINE"},    {0x1, "READONLY"},     {0x400, "REPARSE-POINT"},
    {0x200, "SPARSE-FILE"},   {0x4, "SYSTEM"},        {0x100, "TEMPORARY"},  {0x10, "DIRECTORY"},
};

const char* SizeBand(SCA_UINT64 size)
{
    // The tests run from small to large, and each upper limit belongs to the next band: 1023 bytes
    // is still "Tiny", 1024 is "Small". The limits are binary units, so 100 KB is 102400 bytes.
    // Reordering the tests would let a wider band swallow a narrower one.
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

const char* TimeBand(SCA_ULONG today, SCA_ULONG day)
{
    // Both arguments are day numbers from DayNumber. The future test must come before the
    // subtraction, because the values are unsigned and today - day would wrap to a huge age. With
    // today 1000, day 990 gives diff 10 and "8 - 14 Days Ago", while day 1001 gives "in the
    // Future".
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

SCA_ULONG DayNumber(SCA_UINT64 absTime)
{
    // The division drops the time of day, so two times are compared by day boundary and not by
    // elapsed hours: a file written shortly before a boundary is already one day old shortly after
    // it.
    return static_cast<SCA_ULONG>(absTime / SCA_TIME_UNITS_PER_DAY);
}

void AsciiUpper(char* text)
{
    // Only the bytes a to z change, whatever the locale is, so the bytes of multi-byte UTF-8
    // characters pass through untouched.
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z')
            *text = static_cast<char>(*text - 'a' + 'A');
}

} // namespace

SCA_DupClassifier::SCA_DupClassifier(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params,
                                     SCA_SearchRuleSet* customRules)
    : m_config(config)
    , m_user(user)
    , m_params(params)
    , m_customRules(customRules)
    , m_module(config, user, params)
    , m_clsCommand(user)
    , m_task(new (std::nothrow) SCA_FileTask(SCA_TASK_SCAN))
{
    SCA_ClsModule::InstallCategoryMatcher();
    m_catReport.Init();
    // The task is allocated without exceptions, so a failed allocation shows only as m_status 0.
    // The operations use m_task without testing it.
    m_status = m_task ? 1 : 0;
}

SCA_DupClassifier::~SCA_DupClassifier()
{
    // ClearAll comes first because it stops a running walk before the members it uses go away. It
    // also initialises the category report again, which is why that report is cleared once more
    // afterwards.
    ClearAll();
    m_catReport.ClearAll();
}

int SCA_DupClassifier::StopProcess()
{
    // A finished or failed run is not idle either, so Unlock is also called for a thread that has
    // already stored its result.
    if (m_processStatus.load() != SCA_STATUS_IDLE) {
        Unlock(__FILE__);
        m_processStatus.store(SCA_STATUS_IDLE);
    }
    return 1;
}

int SCA_DupClassifier::ClearAll()
{
    // The walk has to be stopped before the report it fills is emptied. The report is then
    // initialised again so that it is ready for the next run, and the result of that Init is what
    // the caller gets.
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
    // Having no custom rules is not an error: ClassifyFileByRules then puts the files under
    // "Unknown Files". With rules, one list that cannot be initialised fails the whole walk before
    // any file is read.
    if (!m_customRules)
        return 1;
    for (SCA_ListItem<SCA_SearchRuleList*>* it = m_customRules->GetHead(); it; it = it->next) {
        if (!it->element || !it->element->Init(m_config, m_user, m_params)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupClassifier::InitCustomRules: cannot init rule list");
            return 0;
        }
    }
    return 1;
}

int SCA_DupClassifier::PrepareRun(SCA_DupReport* report, SCA_ULONG mode, SCA_SearchRuleList* ruleFilter)
{
    // The report and the filter are only borrowed and must outlive the run. A null report is
    // accepted; WalkReport then has nothing to do and succeeds.
    m_report = report;
    m_userList = report ? report->GetUserList() : nullptr;
    m_pathHash = report ? report->GetPathHash() : nullptr;
    m_ruleFilter = ruleFilter;
    m_clsMode = mode;
    m_catReport.SetClsMode(mode);
    m_progress.store(0);
    m_fileCount.store(0);
    m_totalSpace.store(0);
    // The cached hosts and shares are keyed by path id, and an id has meaning only within one
    // report's path hash. Keeping them for another report would give files the wrong host. The
    // mount table is read afresh as well.
    m_hostShares.clear();
    m_mountsLoaded = 0;
    return 1;
}

int SCA_DupClassifier::Classify(SCA_DupReport* report, SCA_ULONG mode, int markedOnly, SCA_SearchRuleList* ruleFilter)
{
    if (m_processStatus.load() == SCA_STATUS_RUNNING)
        StopProcess();
    // ClearAll leaves the status idle and PrepareRun sets the members the thread reads, so both
    // must be done before the thread starts.
    ClearAll();
    PrepareRun(report, mode, ruleFilter);
    m_markedOnly = markedOnly;
    // Set before Lock, since a short walk may finish at once: storing RUNNING afterwards could
    // overwrite the COMPLETED or FAILED that ThreadFunc has already stored.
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
    // With clear 0 the category report is not emptied here, so the walk adds to the categories it
    // already holds. The file and space counters still start from 0 in PrepareRun.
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
    // The outcome is passed on through m_processStatus, not through the return value, which is 1
    // either way. Progress is stored before the status, so whoever sees COMPLETED also sees 100.
    if (DoClassify()) {
        m_progress.store(100);
        m_processStatus.store(SCA_STATUS_COMPLETED);
    } else {
        m_progress.store(0);
        m_processStatus.store(SCA_STATUS_FAILED);
    }
    return 1;
}

int SCA_DupClassifier::DoClassify()
{
    // Modes that come in threes use one walk for the creation, modification and access time, in
    // that order. FileTime and TimePrefix find the member by its distance from the first mode, so
    // the numbers in a group must stay consecutive. A mode not listed here succeeds without
    // walking the report.
    switch (m_clsMode) {
    case 100: return ClassifyByExtension();
    case 101: return ClassifyByPlugin();
    case 102: return ClassifyBySize();
    case 103: return ClassifyByUser();
    case 104: case 105: case 106: return ClassifyByTime();
    case 107: case 108: case 109: return ClassifyByDate();
    case 110: case 111: case 112: return ClassifyByDays();
    case 113: return ClassifyByRules();
    case 115: return ClassifyByAttributes();
    case 116: return ClassifyByDirectory();
    case 117: case 118: case 119: return ClassifyByYear();
    case 121: case 122: case 123: return ClassifyByHour();
    case 124: return ClassifyByGroup();
    case 125: return ClassifyByUserDomain();
    case 126: return ClassifyByGroupDomain();
    case 130: case 131: case 132: return ClassifyByWDay();
    case 133: return ClassifyByHost();
    case 134: return ClassifyByShare();
    default: return 1;
    }
}

int SCA_DupClassifier::WalkReport(FileOp op)
{
    if (!m_report)
        return 1;
    SCA_List<SCA_DupSet*>* sets = m_report->GetSetList();
    // An empty list gives total 0, but the loop body, and with it the division, is then never
    // reached.
    SCA_ULONG total = sets->Count();
    SCA_ULONG done = 0;
    for (SCA_ListItem<SCA_DupSet*>* it = sets->GetHead(); it; it = it->next) {
        SCA_DupSet* set = it->element;
        // An operation that returns 0 ends the whole walk as failed, so operations return 1 for a
        // file they merely leave out.
        for (SCA_DupFileItem* f = set->GetFileList()->GetHead(); f; f = f->next)
            if (!(this->*op)(set, f->element))
                return 0;
        ++done;
        // Progress counts finished sets, not files, and the cast cuts off the fraction: 3 of 8
        // sets gives 37.
        m_progress.store(static_cast<SCA_ULONG>(static_cast<double>(done) / static_cast<double>(total) * 100.0));
        // The stop event is manual-reset: a test of its state is the 0 ms wait.
        if (IsStopRequested())
            return 1;
    }
    return 1;
}

int SCA_DupClassifier::PassesFilters(SCA_DupFile* file)
{
    // The cheap test for marked files comes first and spares building a task for the rule filter
    // when the file is left out anyway.
    if (m_markedOnly && !file->IsFiltered())
        return 0;
    return m_ruleFilter ? MatchSearchRules(file) : 1;
}

void SCA_DupClassifier::CountFile(SCA_DupFile* file)
{
    // Several operations call this for files that fail the filters too, so these totals can be
    // larger than the sum over the categories. Relaxed order is enough because each counter stands
    // alone and no other data is published through it.
    m_fileCount.fetch_add(1, std::memory_order_relaxed);
    m_totalSpace.fetch_add(file->GetFileSize(), std::memory_order_relaxed);
    m_catReport.AddTotals(file->GetFileSize());
}

int SCA_DupClassifier::MatchSearchRules(SCA_DupFile* file)
{
    // A filter without rules lets every file pass; otherwise an empty filter would depend on what
    // Evaluate makes of it.
    if (!m_ruleFilter || m_ruleFilter->GetRuleCount() == 0)
        return 1;
    // The one task is refilled for each file, so whatever was built in it for an earlier file or
    // purpose is gone after this call.
    SCA_BuildDupFileTask(m_task.get(), m_pathHash, m_userList, file, 1);
    SCA_ULONG error = 0;
    return m_ruleFilter->Evaluate(m_task.get(), GetStopEvent(), 0, &error) ? 1 : 0;
}

int SCA_DupClassifier::FullName(SCA_DupFile* file, char* buffer, SCA_ULONG size) const
{
    // The buffer is made an empty string first, so it is terminated even when there is no path
    // hash to build a name from. A missing file name is passed on as "".
    buffer[0] = 0;
    return m_pathHash && m_pathHash->BuildFullName(file->GetPathId(), file->GetName() ? file->GetName() : "", buffer,
                                                    size);
}

int SCA_DupClassifier::GetCategory(const char* name, tagSCA_CLS_CATEGORY** out, SCA_DupFile* file)
{
    tagSCA_CLS_CATEGORY* cat = nullptr;
    // Looks the category up by name, and the walks also rely on this call to make one that does
    // not exist yet.
    if (!m_catReport.GetCategory(name, &cat, nullptr))
        return 0;
    if (file) {
        // The sample is replaced on each call, so a category ends up with the path of the last
        // file added to it. When the path cannot be built, the old sample is dropped too, so it is
        // not taken for this file's.
        char path[SCA_PATH_SIZE];
        if (FullName(file, path, sizeof(path)))
            m_catReport.SetSamplePath(cat, path);
        else
            cat->samplePath = nullptr;
    } else {
        cat->samplePath = nullptr;
    }
    *out = cat;
    return 1;
}

int SCA_DupClassifier::AddToCategory(const char* name, SCA_UINT64 size, SCA_DupFile* sampleFile)
{
    tagSCA_CLS_CATEGORY* cat = nullptr;
    if (!GetCategory(name, &cat, sampleFile))
        return 0;
    // The size is the caller's and is added for each call: a file entered under two names counts
    // in full in both categories.
    ++cat->fileCount;
    cat->diskSpace += size;
    return 1;
}

SCA_UINT64 SCA_DupClassifier::FileTime(SCA_DupFile* file, SCA_ULONG firstMode) const
{
    // For example, mode 108 with firstMode 107 gives 1, the modification date. firstMode must be
    // the first of the group that m_clsMode belongs to; any other difference falls through to the
    // access date.
    switch (m_clsMode - firstMode) {
    case 0: return file->GetCreationDate();
    case 1: return file->GetModificationDate();
    default: return file->GetAccessDate();
    }
}

const char* SCA_DupClassifier::TimePrefix(SCA_ULONG firstMode) const
{
    switch (m_clsMode - firstMode) {
    case 0: return "Created ";
    case 1: return "Last Modified ";
    default: return "Last Accessed ";
    }
}

// ---- walks ----

int SCA_DupClassifier::ClassifyByExtension() { return WalkReport(&SCA_DupClassifier::ClassifyFileByExtension); }
int SCA_DupClassifier::ClassifyBySize() { return WalkReport(&SCA_DupClassifier::ClassifyFileBySize); }
int SCA_DupClassifier::ClassifyByUser() { return WalkReport(&SCA_DupClassifier::ClassifyFileByUser); }
int SCA_DupClassifier::ClassifyByDate() { return WalkReport(&SCA_DupClassifier::ClassifyFileByDate); }
int SCA_DupClassifier::ClassifyByAttributes() { return WalkReport(&SCA_DupClassifier::ClassifyFileByAttributes); }
int SCA_DupClassifier::ClassifyByDirectory() { return WalkReport(&SCA_DupClassifier::ClassifyFileByDirectory); }
int SCA_DupClassifier::ClassifyByGroup() { return WalkReport(&SCA_DupClassifier::ClassifyFileByGroup); }
int SCA_DupClassifier::ClassifyByUserDomain() { return WalkReport(&SCA_DupClassifier::ClassifyFileByUserDomain); }
int SCA_DupClassifier::ClassifyByGroupDomain() { return WalkReport(&SCA_DupClassifier::ClassifyFileByGroupDomain); }
int SCA_DupClassifier::ClassifyByWDay() { return WalkReport(&SCA_DupClassifier::ClassifyFileByWDay); }
int SCA_DupClassifier::ClassifyByHost() { return WalkReport(&SCA_DupClassifier::ClassifyFileByHost); }
int SCA_DupClassifier::ClassifyByShare() { return WalkReport(&SCA_DupClassifier::ClassifyFileByShare); }

int SCA_DupClassifier::ClassifyByTime()
{
    // Today is fixed once for the whole walk, so a walk that runs past a day boundary still
    // measures all files against the same day.
    m_today = DayNumber(SCA_GetAbsTime());
    return WalkReport(&SCA_DupClassifier::ClassifyFileByTime);
}

int SCA_DupClassifier::ClassifyByDays()
{
    m_today = DayNumber(SCA_GetAbsTime());
    // Makes a category for each age from 0 to m_historyDays inclusive, so days without files show
    // up with zero counts: a history of 30 gives 31 categories. The end test stands after the
    // work, so the loop also ends when m_historyDays is the largest value of its type.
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
    // Years are prepared only when both limits are set and in order; an open range has no end to
    // count to. The bare year is the name ClassifyFileByYear builds when m_buildShortNames is set.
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
        for (unsigned long hour = 0; hour < 24; ++hour) {
            char name[8];
            // Two digits, "00" to "23", as ClassifyFileByHour writes them for short names. A
            // different format would leave these categories empty and make second ones beside
            // them.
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
    if (!InitCustomRules())
        return 0;
    return WalkReport(&SCA_DupClassifier::ClassifyFileByRules);
}

int SCA_DupClassifier::InitModule()
{
    m_module.ClearAll();
    SCA_ULONG error = 0;
    SCA_ClsModuleInfo* item = nullptr;
    // A module the user's plug-in list names takes precedence over the built-in file.
    SCA_ClsModuleList* plugins = m_user ? m_user->GetPluginList() : nullptr;
    if (plugins && plugins->GetModule(SCA_CLS_DEFAULT_MODULE_NAME, &item) && item)
        return m_module.Load(item->GetFileName(), 1, 1, &error);
    // The file-type module is part of the library, so it is there even when
    // the user's plug-in list does not name it.
    return m_module.Load(SCA_CLS_DEFAULT_MODULE_FILE, 1, 1, &error);
}

int SCA_DupClassifier::ClassifyByPlugin()
{
    SCA_ClsResultsModule results(m_user);
    // A loaded module is kept between walks until ClearAll drops it, so a DoClassify call with
    // clear 0 can use it again without loading.
    if (m_module.GetClassCount() == 0) {
        if (!InitModule())
            return 0;
        if (!m_clsCommand.GetSearchRules()->Init(m_config, m_user, m_params))
            return 0;
    }
    results.SetModuleName(m_module.GetModuleName());
    // The operation reaches the results only through this member. It points to a local object, so
    // it is reset as soon as the walk is over.
    m_results = &results;
    int ok = WalkReport(&SCA_DupClassifier::ClassifyFileByPlugin);
    m_results = nullptr;
    // The groups gathered by the walk are carried over into categories even when the walk failed.
    // The counts are added, not assigned, so a category that already has files keeps them.
    for (SCA_ListItem<SCA_ClsResultsGroup*>* it = results.GetGroupList()->GetHead(); it; it = it->next) {
        tagSCA_CLS_CATEGORY* cat = nullptr;
        if (!GetCategory(it->element->GetGroupName(), &cat, nullptr))
            continue;
        cat->fileCount += it->element->GetFileCount();
        cat->diskSpace += it->element->GetTotalSize();
    }
    results.ClearAll();
    return ok;
}

// ---- per-file operations ----

int SCA_DupClassifier::ClassifyFileByExtension(SCA_DupSet*, SCA_DupFile* file)
{
    if (PassesFilters(file)) {
        char name[kNameSize];
        const char* ext = SCA_GetExtension(file->GetName());
        if (*ext) {
            // The whole name is put in upper case and its last six characters are then restored:
            // "jpg" becomes "jpg Files", "JPG FILES" and finally "JPG Files". This way "jpg" and
            // "JPG" share one category.
            std::snprintf(name, sizeof(name), "%s Files", ext);
            AsciiUpper(name);
            // " Files" keeps its case.
            std::memcpy(name + std::strlen(name) - 6, " Files", 6);
        } else {
            std::snprintf(name, sizeof(name), "NOEXT Files");
        }
        if (!AddToCategory(name, file->GetFileSize(), file))
            return 0;
    }
    CountFile(file);
    return 1;
}

int SCA_DupClassifier::ClassifyFileByPlugin(SCA_DupSet*, SCA_DupFile* file)
{
    if (!PassesFilters(file)) {
        CountFile(file);
        return 1;
    }
    SCA_BuildDupFileTask(m_task.get(), m_pathHash, m_userList, file, 0);
    SCA_ULONG error = 0;
    if (!m_module.DoClassify(m_task.get(), GetStopEvent(), &m_classes, &error))
        return 0;
    if (m_classes.Count() == 0)
        return 1;
    // A file can belong to several classes and is then added once for each, while CountFile below
    // counts it once.
    for (SCA_ListItem<SCA_ClsClass*>* it = m_classes.GetHead(); it; it = it->next)
        if (!m_results->AddFile(&m_clsCommand, &m_module, it->element, nullptr, nullptr, nullptr, m_task.get(), nullptr))
            return 0;
    CountFile(file);
    return 1;
}

int SCA_DupClassifier::ClassifyFileBySize(SCA_DupSet*, SCA_DupFile* file)
{
    if (PassesFilters(file) && !AddToCategory(SizeBand(file->GetFileSize()), file->GetFileSize(), nullptr))
        return 0;
    CountFile(file);
    return 1;
}

int SCA_DupClassifier::ClassifyFileByUser(SCA_DupSet*, SCA_DupFile* file)
{
    if (PassesFilters(file)) {
        const char* owner = nullptr;
        // The names stored with the report are tried first. The file itself is asked only when
        // they give nothing and m_fetchUserNames allows it, since that needs an access to the
        // file. Failing both, the file goes under "Unknown".
        if (m_report->GetShowUsers() && m_userList)
            owner = m_userList->GetUserName(file->GetUserId());
        // Declared outside the inner block because owner may point into it until AddToCategory has
        // run.
        char name[SCA_NAME_SIZE];
        if (!owner && m_fetchUserNames) {
            char path[SCA_PATH_SIZE];
            if (FullName(file, path, sizeof(path)) && SCA_GetFileUser(path, name, sizeof(name)))
                owner = name;
        }
        if (!AddToCategory(owner ? owner : "Unknown", file->GetFileSize(), nullptr))
            return 0;
    }
    CountFile(file);
    return 1;
}

int SCA_DupClassifier::ClassifyFileByTime(SCA_DupSet*, SCA_DupFile* file)
{
    if (PassesFilters(file)) {
        char name[kNameSize];
        std::snprintf(name, sizeof(name), "%s%s", TimePrefix(104), TimeBand(m_today, DayNumber(FileTime(file, 104))));
        if (!AddToCategory(name, file->GetFileSize(), nullptr))
            return 0;
    }
    CountFile(file);
    return 1;
}

int SCA_DupClassifier::ClassifyFileByDate(SCA_DupSet*, SCA_DupFile* file)
{
    tagSCA_DATE date{};
    // The month test protects the index into kMonths. A time that cannot be converted puts the
    // file in no category, but it is still counted.
    if (PassesFilters(file) && SCA_ConvertAbsTime(FileTime(file, 107), &date, nullptr) && date.Month >= 1 &&
        date.Month <= 12) {
        char name[kNameSize];
        std::snprintf(name, sizeof(name), "%s%s-%.2ld", m_buildShortNames ? "" : TimePrefix(107),
                      kMonths[date.Month - 1], static_cast<long>(date.Year));
        if (!AddToCategory(name, file->GetFileSize(), nullptr))
            return 0;
    }
    CountFile(file);
    return 1;
}

int SCA_DupClassifier::ClassifyFileByDays(SCA_DupSet* set, SCA_DupFile* file)
{
    if (PassesFilters(file)) {
        SCA_ULONG day = DayNumber(FileTime(file, 110));
        // A time in the future counts as age 0, because the unsigned difference would wrap. With
        // m_today 1000, day 997 goes to category "3". An age beyond m_historyDays is not cut off
        // and gets a category of its own.
        SCA_ULONG age = m_today > day ? m_today - day : 0;
        char name[32];
        std::snprintf(name, sizeof(name), SCA_FMT_UL, age);
        tagSCA_CLS_CATEGORY* cat = nullptr;
        if (m_catReport.GetCategory(name, &cat, nullptr)) {
            ++cat->fileCount;
            cat->diskSpace += set->GetFileSize();
        }
    }
    CountFile(file);
    return 1;
}

int SCA_DupClassifier::ClassifyFileByRules(SCA_DupSet*, SCA_DupFile* file)
{
    if (PassesFilters(file)) {
        const char* name = nullptr;
        if (m_customRules) {
            // PassesFilters may have filled the same task for the filter, but it does not always
            // do so; the task is therefore built here in any case.
            SCA_BuildDupFileTask(m_task.get(), m_pathHash, m_userList, file, 1);
            SCA_ULONG error = 0;
            name = m_customRules->FindMatchingList(m_task.get(), GetStopEvent(), &error);
        }
        if (!AddToCategory(name ? name : "Unknown Files", file->GetFileSize(), nullptr))
            return 0;
    }
    CountFile(file);
    return 1;
}

int SCA_DupClassifier::ClassifyFileByAttributes(SCA_DupSet*, SCA_DupFile* file)
{
    if (PassesFilters(file)) {
        // A file with none of the listed bits enters no category, and one with several enters each
        // of them with its full size.
        for (const AttributeName& a : kAttributes)
            if ((file->GetAttributes() & a.bit) && !AddToCategory(a.name, file->GetFileSize(), nullptr))
                return 0;
    }
    CountFile(file);
    return 1;
}

int SCA_DupClassifier::ClassifyFileByDirectory(SCA_DupSet*, SCA_DupFile* file)
{
    if (PassesFilters(file)) {
        char name[SCA_NAME_SIZE];
        // "NA" collects the files whose directory is unknown or yields no name.
        const char* dir = m_pathHash ? m_pathHash->GetPath(file->GetPathId()) : nullptr;
        if (!dir || !SCA_GetTopDirName(dir, 2, name, sizeof(name)))
            std::strcpy(name, "NA");
        if (!AddToCategory(name, file->GetFileSize(), nullptr))
            return 0;
    }
    CountFile(file);
    return 1;
}

int SCA_DupClassifier::ClassifyFileByYear(SCA_DupSet*, SCA_DupFile* file)
{
    tagSCA_DATE date{};
    if (PassesFilters(file) && SCA_ConvertAbsTime(FileTime(file, 117), &date, nullptr)) {
        SCA_ULONG year = date.Year;
        int inRange = 1;
        if ((m_minYear != SCA_NONE || m_maxYear != SCA_NONE) && (year < m_minYear || year > m_maxYear))
            inRange = 0;
        if (inRange) {
            char name[kNameSize];
            std::snprintf(name, sizeof(name), "%s%.4ld", m_buildShortNames ? "" : TimePrefix(117),
                          static_cast<long>(year));
            if (!AddToCategory(name, file->GetFileSize(), nullptr))
                return 0;
        }
    }
    CountFile(file);
    return 1;
}

int SCA_DupClassifier::ClassifyFileByHour(SCA_DupSet*, SCA_DupFile* file)
{
    tagSCA_TIME time{};
    if (PassesFilters(file) && SCA_ConvertAbsTime(FileTime(file, 121), nullptr, &time)) {
        char name[kNameSize];
        // The long form spells out the whole hour: 7 gives "Created From 07:00 To 07:59" in mode
        // 121.
        int hour = time.Hour;
        if (m_buildShortNames)
            std::snprintf(name, sizeof(name), "%.2d", hour);
        else
            std::snprintf(name, sizeof(name), "%sFrom %.2d:00 To %.2d:59", TimePrefix(121), hour, hour);
        if (!AddToCategory(name, file->GetFileSize(), nullptr))
            return 0;
    }
    CountFile(file);
    return 1;
}

int SCA_DupClassifier::ClassifyFileByOwnerQuery(SCA_DupFile* file, int (*query)(const char*, char*, SCA_ULONG))
{
    if (PassesFilters(file)) {
        char path[SCA_PATH_SIZE];
        char name[SCA_NAME_SIZE];
        // The group and domain walks differ only in the query passed in. A path that cannot be
        // built or a query that fails gives "Unknown" and does not end the walk.
        const char* category = "Unknown";
        if (FullName(file, path, sizeof(path)) && query(path, name, sizeof(name)))
            category = name;
        if (!AddToCategory(category, file->GetFileSize(), nullptr))
            return 0;
    }
    CountFile(file);
    return 1;
}

int SCA_DupClassifier::ClassifyFileByGroup(SCA_DupSet*, SCA_DupFile* file)
{
    return ClassifyFileByOwnerQuery(file, &SCA_GetFileGroup);
}

int SCA_DupClassifier::ClassifyFileByUserDomain(SCA_DupSet*, SCA_DupFile* file)
{
    return ClassifyFileByOwnerQuery(file, &SCA_GetFileUserEx);
}

int SCA_DupClassifier::ClassifyFileByGroupDomain(SCA_DupSet*, SCA_DupFile* file)
{
    return ClassifyFileByOwnerQuery(file, &SCA_GetFileGroupEx);
}

int SCA_DupClassifier::ClassifyFileByWDay(SCA_DupSet*, SCA_DupFile* file)
{
    tagSCA_DATE date{};
    if (PassesFilters(file) && SCA_ConvertAbsTime(FileTime(file, 130), &date, nullptr)) {
        char day[64];
        char name[kNameSize];
        if (m_buildShortNames) {
            // DayOfWeek counts from 1 and the name functions from 0, hence the subtraction.
            SCA_GetWeekDayNameS(date.DayOfWeek - 1u, name, sizeof(name));
        } else {
            SCA_GetWeekDayName(date.DayOfWeek - 1u, day, sizeof(day));
            std::snprintf(name, sizeof(name), "%sOn %s", TimePrefix(130), day);
        }
        if (!AddToCategory(name, file->GetFileSize(), nullptr))
            return 0;
    }
    CountFile(file);
    return 1;
}

int SCA_DupClassifier::GetHostShare(SCA_DupFile* file, const std::string** host, const std::string** share)
{
    // All files of a directory have the same host and share, so the answer is worked out once for
    // each path id. A failed lookup is stored as well, with valid 0, and is not tried again.
    auto found = m_hostShares.find(file->GetPathId());
    if (found == m_hostShares.end()) {
        HostShare hs{0, {}, {}};
        const char* dir = m_pathHash ? m_pathHash->GetPath(file->GetPathId()) : nullptr;
        if (dir && ((dir[0] == '/' && dir[1] == '/') || (dir[0] == '\\' && dir[1] == '\\'))) {
            // A share written out: its first two parts are host and share.
            hs.valid = SCA_MountTable::ParseNetworkSource(dir, &hs.host, &hs.share);
        } else if (dir && dir[0] == '/') {
            // The mount table is read only when the first local absolute path turns up, and then
            // once for the run.
            if (!m_mountsLoaded) {
                m_mounts.Load();
                m_mountsLoaded = 1;
            }
            const SCA_MountEntry* mount = m_mounts.FindMount(dir);
            // A directory on a network mount gets the host and share of the mount's source. Any
            // other mount belongs to the report's own host, with the mount point as the share.
            if (mount && SCA_MountTable::ParseNetworkSource(mount->source, &hs.host, &hs.share)) {
                hs.valid = 1;
            } else if (mount) {
                hs.host = SCA_ToUpper(m_report->GetHostName());
                hs.share = mount->mountPoint;
                hs.valid = 1;
            }
        } else if (dir && dir[0] && dir[1] == ':') {
            hs.host = SCA_ToUpper(m_report->GetHostName());
            hs.share.assign(dir, 2);
            hs.valid = 1;
        }
        found = m_hostShares.emplace(file->GetPathId(), std::move(hs)).first;
    }
    if (!found->second.valid)
        return 0;
    *host = &found->second.host;
    *share = &found->second.share;
    // Both pointers lead into the cache entry, so they must not be kept beyond PrepareRun, which
    // clears the cache.
    return 1;
}

int SCA_DupClassifier::ClassifyFileByHost(SCA_DupSet*, SCA_DupFile* file)
{
    const std::string* host = nullptr;
    const std::string* share = nullptr;
    if (!GetHostShare(file, &host, &share))
        return 1;
    if (PassesFilters(file)) {
        // Upper case brings different spellings of one host together: "Srv" and "SRV" are one
        // category.
        std::string name = SCA_ToUpper(*host);
        if (!AddToCategory(name.c_str(), file->GetFileSize(), nullptr))
            return 0;
    }
    CountFile(file);
    return 1;
}

int SCA_DupClassifier::ClassifyFileByShare(SCA_DupSet*, SCA_DupFile* file)
{
    const std::string* host = nullptr;
    const std::string* share = nullptr;
    if (!GetHostShare(file, &host, &share))
        return 1;
    if (PassesFilters(file)) {
        // A network share keeps its host as written; a local mount is named
        // after this report's host in upper case.
        std::string name = "//" + *host;
        // A mount point brings its own slash, a network share or drive does not: "HOST" with
        // "/home" gives "//HOST/home", and with "C:" it gives "//HOST/C:".
        if (share->empty() || (*share)[0] != '/')
            name += '/';
        name += *share;
        if (!AddToCategory(name.c_str(), file->GetFileSize(), nullptr))
            return 0;
    }
    CountFile(file);
    return 1;
}
