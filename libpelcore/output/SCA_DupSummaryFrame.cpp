/*
 * Runs the part of a multi-report summary that does not depend on the format: it gathers the data
 * of each block and hands it to virtual methods that write it. AddReportIndex builds the
 * statistics and a summary object from the report list. AddReport writes a report's summary and
 * top sets, then walks the chart table and classifies the report anew for each table that is
 * switched on. Line output runs through m_output, which OpenOutput opens, WriteString fills and
 * CommitOutput completes, in that order.
 */
#include "SCA_DupSummaryFrame.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupClassifier.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupExporterLine.h"
#include "SCA_DupReport.h"
#include "SCA_DupStats.h"
#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_Owner.h"
#include "SCA_Report.h"
#include "SCA_SortCategories.h"
#include "SCA_Sync.h"
#include "SCA_System.h"
#include "SCA_Text.h"
#include "SCA_Time.h"
#include "SCA_TimeFormat.h"
#include "SCA_Utf8.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>

namespace {

// Row order is the order of the tables in a section, whatever the bit values: 0x400000 comes
// before 0x100000. Each mode has two rows, one for bytes and one for files. A title with "%lu"
// needs 1 in the last field, because only then is it used as a format; with 0 it is handed on as
// it stands.
const SCA_DupSummaryFrame::ChartBit kChartBits[] = {
    {0x1, 100, 3, "Disk Space Usage Per Extension", 0},
    {0x2, 100, 1, "Duplicate Files Per Extension", 0},
    {0x4, 101, 3, "Disk Space Usage Per Category", 0},
    {0x8, 101, 1, "Duplicate Files Per Category", 0},
    {0x400000, 116, 3, "Disk Space Usage Per Top Directory", 0},
    {0x800000, 116, 1, "Duplicate Files Per Top Directory", 0},
    {0x100000, 102, 3, "Disk Space Usage Per File Size", 0},
    {0x200000, 102, 1, "Duplicate Files Per File Size", 0},
    {0x40000, 115, 3, "Disk Space Usage Per File Attribute", 0},
    {0x80000, 115, 1, "Duplicate Files Per File Attribute", 0},
    {0x10, 117, 3, "Disk Space Usage Per Creation Year", 0},
    {0x20, 117, 1, "Duplicate Files Per Creation Year", 0},
    {0x40, 118, 3, "Disk Space Usage Per Modification Year", 0},
    {0x80, 118, 1, "Duplicate Files Per Modification Year", 0},
    {0x100, 119, 3, "Disk Space Usage Per Last Access Year", 0},
    {0x200, 119, 1, "Duplicate Files Per Last Access Year", 0},
    {0x400, 103, 3, "Disk Space Usage Per User", 0},
    {0x800, 103, 1, "Duplicate Files Per User", 0},
    {0x1000, 110, 3, "Created Disk Space During Last %lu Days", 1},
    {0x2000, 110, 1, "Number Of Duplicate Files Created During Last %lu Days", 1},
    {0x4000, 111, 3, "Modified Disk Space During Last %lu Days", 1},
    {0x8000, 111, 1, "Number Of Duplicate Files Modified During Last %lu Days", 1},
    {0x10000, 112, 3, "Accessed Disk Space During Last %lu Days", 1},
    {0x20000, 112, 1, "Number Of Duplicate Files Accessed During Last %lu Days", 1},
};

} // namespace

std::string SCA_SummarySize(SCA_UINT64 bytes)
{
    char buffer[SCA_NAME_SIZE];
    SCA_FormatSize(bytes, buffer, sizeof(buffer));
    return buffer;
}

std::string SCA_SummaryCount(SCA_UINT64 count)
{
    char buffer[SCA_NAME_SIZE];
    SCA_FormatCount(count, buffer, sizeof(buffer));
    return buffer;
}

std::string SCA_SummaryPrintf(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    // The measuring pass uses up the argument list it is given, so it works on a copy and leaves
    // the original for the writing pass.
    va_list copy;
    va_copy(copy, ap);
    int len = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    // A formatting error (negative length) and an empty result both give an empty string.
    if (len > 0) {
        out.assign(static_cast<std::size_t>(len), '\0');
        // len leaves out the terminator, so the size passed is one larger and the terminator lands
        // on the string's own closing null.
        std::vsnprintf(out.data(), out.size() + 1, format, ap);
    }
    va_end(ap);
    return out;
}

std::string SCA_SummaryPlain(std::string_view text)
{
    return SCA_PlainText(text);
}

std::string SCA_SummaryCsv(std::string_view text)
{
    std::string out;
    SCA_AppendCsvText(out, text);
    return out;
}

// Works byte by byte: "Disk Space" becomes "disk-space", "2nd Copy" becomes "_2nd-copy" and an
// empty name becomes "_". A character of several UTF-8 bytes gives one '_' for each byte.
std::string SCA_SummaryXmlName(std::string_view name)
{
    std::string out;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z')
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        else if (c == ' ')
            out.push_back('-');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.')
            out.push_back(c);
        else
            out.push_back('_');
    }
    // A name must start with a letter or '_'.
    if (out.empty() || !((out[0] >= 'a' && out[0] <= 'z') || out[0] == '_'))
        out.insert(0, "_");
    return out;
}

const SCA_DupSummaryFrame::ChartBit* SCA_DupSummaryFrame::GetChartBits(SCA_ULONG* count)
{
    *count = sizeof(kChartBits) / sizeof(kChartBits[0]);
    return kChartBits;
}

double SCA_DupSummaryFrame::Share(SCA_UINT64 part, SCA_UINT64 total)
{
    if (!part || !total)
        return 0.0;
    // Both numbers are converted before the multiplication, so a large part cannot overflow 64
    // bits on the way: 3 of 8 gives 37.5.
    return static_cast<double>(part) * 100.0 / static_cast<double>(total);
}

// Takes two passes, since no share can be computed before the total is known. The values 500, 494,
// 4, 2 and 0 have the total 1000: the first two get rows with 50 and 49.4, 4 and 2 become "Others
// (2)" with value 6 and share 0.6, and the 0 is not counted at all. Rows keep the order of the
// list.
std::vector<SCA_DupSummaryFrame::CategoryRow> SCA_DupSummaryFrame::FoldCategories(SCA_SummaryValueList* values)
{
    std::vector<CategoryRow> rows;
    SCA_UINT64 total = 0;
    for (auto& item : *values)
        total += item.element;
    SCA_ULONG folded = 0;
    SCA_UINT64 foldedValue = 0;
    double foldedShare = 0;
    for (auto& item : *values) {
        if (!item.element)
            continue;
        const double share = Share(item.element, total);
        // A share of exactly 1 is folded, and a single small category is folded too, as "Others
        // (1)".
        if (share > 1.0) {
            rows.push_back({item.name ? item.name : "", item.element, share, 0});
        } else {
            ++folded;
            foldedValue += item.element;
            foldedShare += share;
        }
    }
    if (folded)
        rows.push_back(
            {SCA_SummaryPrintf("Others (%lu)", static_cast<unsigned long>(folded)), foldedValue, foldedShare, 1});
    return rows;
}

std::vector<SCA_DupSummaryFrame::SetRow> SCA_DupSummaryFrame::TopSets(SCA_DupReport* report, SCA_ULONG count)
{
    std::vector<SetRow> rows;
    const SCA_ULONG total = report->GetDupSetCount();
    const SCA_ULONG shown = count < total ? count : total;
    auto* head = report->GetSetList()->GetHead();
    // Shares are relative to the first set, not to the report's total: with 800 bytes in the first
    // set, a set of 200 gets 25. Nothing is sorted here, so the rows are the largest sets only if
    // the report's list already starts with them.
    const SCA_UINT64 reference = head ? head->element->GetDiskSpace() : 0;
    for (auto* it = head; it && rows.size() < shown; it = it->next) {
        SCA_DupSet* set = it->element;
        // A set with neither an original nor a listed file still gets its row, with an empty path.
        SCA_DupFile* file = set->GetOriginalFile();
        if (!file && set->GetFileList()->GetHead())
            file = set->GetFileList()->GetHead()->element;
        std::string path;
        if (file) {
            const char* dir = report->GetPathHash()->GetPath(file->GetPathId());
            path = dir ? dir : SCA_UNKNOWN_PATH_TEXT;
            // The slash is added only where it is missing, so the directory "/" and the name
            // "a.txt" give "/a.txt".
            if (path.empty() || path.back() != '/')
                path.push_back('/');
            path += file->GetName() ? file->GetName() : "";
        }
        rows.push_back({path, set->GetFileCount(), set->GetFileSize(), set->GetDiskSpace(),
                        Share(set->GetDiskSpace(), reference)});
    }
    return rows;
}

std::string SCA_DupSummaryFrame::SetCaption(SCA_ULONG shown, SCA_DupReport* report)
{
    const SCA_ULONG held = report->GetDupSetCount();
    // The larger count is used, so the total is never below the number of sets held. With 10 held,
    // 40 found and 10 shown the caption reads "Top 10 of 40 Duplicate File Sets", although every
    // held set is shown.
    const SCA_ULONG total = report->GetDupSets() > held ? report->GetDupSets() : held;
    if (shown < total)
        return SCA_SummaryPrintf("Top %lu of %s Duplicate File Sets", static_cast<unsigned long>(shown),
                                 SCA_SummaryCount(total).c_str());
    return SCA_SummaryPrintf("%lu Duplicate File Set%s", static_cast<unsigned long>(shown), shown == 1 ? "" : "s");
}

// The steps depend on each other: set the days, Init, start, wait for the end, and only then read
// the categories. A return of 0 covers a stop as well as a failure.
int SCA_DupSummaryFrame::Classify(
    SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params, SCA_SearchRuleSet* rules, SCA_DupReport* report,
    SCA_ULONG mode, SCA_ULONG days, const std::function<int()>& stopRequested, const char* writerName,
    const char* initText, const std::function<int(tagSCA_CLS_CATEGORY**, SCA_ULONG, SCA_ULONG, SCA_UINT64)>& take)
{
    // After a stop every later table ends at once.
    if (stopRequested && stopRequested())
        return 0;
    std::unique_ptr<SCA_DupClassifier> classifier(new (std::nothrow) SCA_DupClassifier(config, user, params, rules));
    if (!classifier) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: %s", writerName, initText);
        return 0;
    }
    classifier->SetHistoryDays(days);
    if (!classifier->Init()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: %s", writerName, initText);
        return 0;
    }
    if (!classifier->Classify(report, mode, 0, nullptr)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: cannot start classification process", writerName);
        return 0;
    }
    // The wait ends as soon as the classification does; the stop request is
    // looked at every 100 ms at the latest.
    while (classifier->GetProcessStatus() == SCA_STATUS_RUNNING) {
        classifier->Wait(100);
        // The status is read again after the wait, so a classification that has finished in the
        // meantime is not stopped and its result is still used.
        if (stopRequested && stopRequested() && classifier->GetProcessStatus() == SCA_STATUS_RUNNING) {
            classifier->StopProcess();
            break;
        }
    }
    // A stopped or failed run ends here without a message, and its partial categories are never
    // passed to take.
    if (classifier->GetProcessStatus() != SCA_STATUS_COMPLETED)
        return 0;
    SCA_NameHashTable<tagSCA_CLS_CATEGORY*>* table = classifier->GetCatHash();
    SCA_ULONG count = 0;
    // The categories are counted over all buckets first, because the array for GetItemList is
    // allocated in one piece.
    for (SCA_ULONG b = 0; b < SCA_NameHashTable<tagSCA_CLS_CATEGORY*>::BUCKETS; ++b)
        if (auto* bucket = table->GetBucket(b))
            count += bucket->Count();
    // No category counts as success; ClassifyDupFiles then returns an empty list, and
    // AddReportTables leaves the table out.
    if (!count)
        return 1;
    std::unique_ptr<tagSCA_CLS_CATEGORY*[]> all(new (std::nothrow) tagSCA_CLS_CATEGORY*[count]);
    if (!all) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: Cannot alloc category list", writerName);
        return 0;
    }
    table->GetItemList(all.get(), count);
    // The array is freed and the classifier destroyed when this method returns, so take has to
    // copy whatever it wants to keep.
    return take(all.get(), count, classifier->GetTotalFiles(), classifier->GetTotalSpace());
}

// The pointers are kept as given, writerName included, so what they point to has to outlive the
// frame.
SCA_DupSummaryFrame::SCA_DupSummaryFrame(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params,
                                         SCA_Event* stopEvent, const char* writerName)
    : m_config(config), m_user(user), m_params(params), m_stopEvent(stopEvent), m_writerName(writerName)
{
    m_status = 1;
}

SCA_DupSummaryFrame::~SCA_DupSummaryFrame() = default;

SPP_ConfigUser* SCA_DupSummaryFrame::GetUserConfig() const
{
    return m_user;
}

const char* SCA_DupSummaryFrame::GetProductName() const
{
    // Without a configuration the product name is looked up for type 0.
    return SPP_GetProductName(m_config ? m_config->GetProductType() : 0);
}

const char* SCA_DupSummaryFrame::GetProductUrl() const
{
    const char* url = m_config ? m_config->GetProductUrl() : nullptr;
    return url ? url : "";
}

int SCA_DupSummaryFrame::IsStopRequested() const
{
    // Without a stop event no stop is ever reported, and each classification runs to its end.
    return m_stopEvent && m_stopEvent->IsSet() ? 1 : 0;
}

int SCA_DupSummaryFrame::BuildStats(SCA_ReportInfoList* list, SCA_DupStats* stats)
{
    // The sort relies on sums that UpdateStats computes from the added entries, so the order is
    // fixed; the first step that returns 0 skips the rest.
    return stats->AddReportList(list) && stats->UpdateStats() && stats->SortHosts(7);
}

void SCA_DupSummaryFrame::BuildIndexSummary(SCA_ReportInfoList* list, SCA_DupStats* stats, SCA_ConfigObj* summary)
{
    char text[SCA_NAME_SIZE];
    tagSCA_DATE date{};
    tagSCA_TIME time{};
    // Date and time come from one reading of the clock, so they belong together even when the
    // summary is built around midnight.
    SCA_ConvertAbsTime(SCA_GetAbsTime(), &date, &time);
    SCA_FormatDateString(&date, 3, "-", text, sizeof(text));
    summary->AddField("Report Date", text);
    SCA_FormatTimeString(&time, text, sizeof(text));
    summary->AddField("Report Time", text);
    // Names as a report's results hold them.
    if (SCA_GetHostName(text, sizeof(text)))
        summary->AddField("Host Name", SCA_ShownName(text).c_str());
    // As with the host name above, the field is left out when the name cannot be read.
    if (SCA_GetUserName(text, sizeof(text)))
        summary->AddField("User Name", SCA_ShownName(text).c_str());
    summary->AddField("Reports",
                      SCA_SummaryPrintf("%lu", static_cast<unsigned long>(list ? list->Count() : 0)).c_str());
    summary->AddField("Servers", SCA_SummaryPrintf("%lu", static_cast<unsigned long>(stats->GetHostCount())).c_str());
    // Both branches add the same field names and differ only in the text of the value; the plain
    // branch writes bare decimal digits of the 64-bit sums.
    if (FormattedIndexNumbers()) {
        summary->AddField("Duplicates", SCA_SummaryCount(stats->GetDupFiles64()).c_str());
        summary->AddField("Disk Space", SCA_SummarySize(stats->GetDupSpace()).c_str());
    } else {
        summary->AddField("Duplicates", SCA_SummaryPrintf("%" PRIu64, stats->GetDupFiles64()).c_str());
        summary->AddField("Disk Space", SCA_SummaryPrintf("%" PRIu64, stats->GetDupSpace()).c_str());
    }
}

std::string SCA_DupSummaryFrame::LastReportText(SCA_DupStatsHost* host)
{
    SCA_DupReportInfo* last = nullptr;
    // Needs statistics that were updated before, since the host looks only at the reports its
    // inputs have chosen.
    if (!host->GetLastReport(&last) || !last)
        return "NA";
    return std::string(last->GetDate()) + " " + last->GetTime();
}

std::string SCA_DupSummaryFrame::PartialMarkText(SCA_DupReportInfo* info)
{
    const char* mark = info ? info->GetPartialMark() : nullptr;
    return mark ? std::string(" [") + mark + "]" : std::string();
}

std::string SCA_DupSummaryFrame::NameOf(std::string_view name) const
{
    return SCA_ShownName(name);
}

std::string SCA_DupSummaryFrame::ListedCommandName(SCA_DupReportInfo* info, SCA_ULONG shortTo) const
{
    std::string name = NameOf(info->GetCommandName());
    // Shortening works on the form NameOf returns, so the limit applies to the text the document
    // shows, not to the raw name.
    if (shortTo) {
        char buffer[SCA_NAME_SIZE];
        SCA_BuildShortName(name.c_str(), shortTo, buffer, sizeof(buffer));
        name = buffer;
    }
    return name + PartialMarkText(info);
}

std::string SCA_DupSummaryFrame::SectionTitle(SCA_DupReport* report) const
{
    return NameOf(report->GetCommandName()) + " - " + NameOf(report->GetReportTitle());
}

int SCA_DupSummaryFrame::AddReportIndex(SCA_ReportInfoList* list)
{
    SCA_DupStats stats;
    if (!BuildStats(list, &stats))
        return 0;
    SCA_ConfigObj summary("Summary");
    BuildIndexSummary(list, &stats, &summary);
    // The blocks are written in this order, and the first failure leaves out the rest. AddReports
    // gets the caller's whole list, so it also names reports that the statistics do not count. The
    // statistics and the summary object are local, so a writer must not keep pointers to them
    // after the call.
    return AddSummary(SCA_SUMMARY_TITLE, &summary) && AddHosts("Servers and NAS Storage Devices", &stats) &&
           AddReports("Duplicate Files Reports Included in the Summary", list);
}

int SCA_DupSummaryFrame::AddReport(SCA_DupReport* report)
{
    if (!report)
        return 0;
    const std::string title = SectionTitle(report);
    // A failure here fails the whole section, while a failure in the tables below does not change
    // the result.
    if (!AddSummary(title.c_str(), report->GetResults()) || !AddDupSetList(report, 25))
        return 0;
    AddReportTables(report);
    return 1;
}

void SCA_DupSummaryFrame::AddReportTables(SCA_DupReport* report)
{
    SCA_ULONG count = 0;
    const ChartBit* bits = GetChartBits(&count);
    for (SCA_ULONG i = 0; i < count; ++i) {
        const ChartBit& b = bits[i];
        // The flags start with every bit set, so all tables are wanted until SetChartOptions
        // narrows them.
        if (!(m_chartFlags & b.bit))
            continue;
        if (b.mode == 103 && !report->GetShowUsers())
            continue;
        // Tested before the classification, so no run is spent on a table that the writer would
        // not draw.
        if (b.history && !DrawsHistory())
            continue;
        SCA_SummaryValueList values;
        const SCA_ULONG days = b.history ? m_historyDays : 0;
        // History values stay in the order the classifier delivers, because sorting by size would
        // destroy the course of a line chart. Other tables are sorted by what they show: kind 3 by
        // space (0), kind 1 by files (1).
        const SCA_ULONG sortMode = b.history ? SCA_NONE : (b.kind == 3 ? 0 : 1);
        // For history tables the sixth argument keeps zero values, so an empty step stays a point
        // on the line instead of vanishing and closing the gap.
        if (!ClassifyDupFiles(report, b.mode, days, b.kind, sortMode, b.history, &values) || !values.Count())
            continue;
        // A table that cannot be written is left out; the section goes on.
        if (b.history) {
            const std::string title = SCA_SummaryPrintf(b.title, static_cast<unsigned long>(m_historyDays));
            AddLineChart(title.c_str(), b.kind, m_historyDays, &values);
        } else {
            AddPieChart(b.title, b.kind, &values);
        }
    }
}

int SCA_DupSummaryFrame::ClassifyDupFiles(SCA_DupReport* report, SCA_ULONG mode, SCA_ULONG days, SCA_ULONG kind,
                                          SCA_ULONG sortMode, int keepEmpty, SCA_SummaryValueList* values)
{
    // Cleared before anything can fail, so no values of an earlier table are left when the
    // classification ends early.
    values->Clear();
    const std::string source = std::string(m_writerName) + "::ClassifyDupFiles";
    // The lambdas refer to this call's parameters; that holds because Classify calls them only
    // before it returns. Custom rules are passed only when there is a user configuration.
    return Classify(
        m_config, m_user, m_params, m_user ? m_user->GetCustomRules() : nullptr, report, mode, days,
        [this] { return IsStopRequested(); }, source.c_str(), "cannot init CLS classifier",
        [&](tagSCA_CLS_CATEGORY** all, SCA_ULONG n, SCA_ULONG, SCA_UINT64) {
            // Sorting happens on the array before the copy, as the value list keeps just a number
            // and a name per category.
            if (n > 1 && sortMode != SCA_NONE)
                SCA_SortCategories(all, n, sortMode);
            for (SCA_ULONG i = 0; i < n; ++i) {
                // Any kind other than 3 takes the file count.
                const SCA_UINT64 value = kind == 3 ? all[i]->diskSpace : all[i]->fileCount;
                if ((value || keepEmpty) && !values->AddItemToTail(value, all[i]->name ? all[i]->name : ""))
                    return 0;
            }
            return 1;
        });
}

// Appends to history without clearing it, so the caller passes an empty list. The four results are
// written only on success. For kind 1 the values 2, 4 and 0 give minimum 0, maximum 4, total 6 and
// average 2; zero values count in the average.
int SCA_DupSummaryFrame::BuildHistoryList(SCA_ULONG kind, SCA_SummaryValueList* values, SCA_SummaryHistoryList* history,
                                          double* minimum, double* maximum, double* average, double* total)
{
    if (!values->Count())
        return 0;
    double low = 10000000.0, high = 0, sum = 0;
    for (auto& item : *values) {
        double v = 0;
        if (kind == 1)
            v = static_cast<double>(item.element);
        else if (kind == 3)
            v = static_cast<double>(item.element) / 1048576.0;
        if (!history->AddItemToTail(v, item.name ? item.name : ""))
            return 0;
        low = v < low ? v : low;
        high = v > high ? v : high;
        sum += v;
    }
    *minimum = low;
    *maximum = high;
    *total = sum;
    *average = sum / static_cast<double>(values->Count());
    return 1;
}

int SCA_DupSummaryFrame::FormatHistoryValue(SCA_ULONG kind, double value, char* buffer, SCA_ULONG size)
{
    // The value has to be in the unit of BuildHistoryList already: 5 reads "5 Files" for kind 1
    // and "5.00 MB" for kind 3.
    std::snprintf(buffer, size, kind == 1 ? "%.0f Files" : (kind == 3 ? "%.2f MB" : "%.2f"), value);
    return 1;
}

int SCA_DupSummaryFrame::OpenOutput(const char* path, int utf8Option)
{
    SCA_ULONG error = 0;
    if (!m_output.Open(path, &error)) {
        char cause[SCA_NAME_SIZE] = "";
        if (error)
            SCA_GetErrorDescr(error, cause, sizeof(cause));
        // The cause appears in parentheses only when the error code gave a description; otherwise
        // the message ends with the path.
        SCA_REPORT(SCA_LEVEL_ERROR, "%s::Init: Cannot create report file - %s%s%s%s", m_writerName,
                   SCA_ShownName(path).c_str(), cause[0] ? " (" : "", cause, cause[0] ? ")" : "");
        return 0;
    }
    // Stored only once the document is open; CommitOutput names it in its message.
    m_path = path;
    // The header has to come before the first line, so it is written here, directly after opening.
    if (utf8Option && m_user && m_user->GetAdvancedOption("Add UTF-8 Header to Text and CSV Reports"))
        m_output.AddHeaderUtf8();
    return 1;
}

int SCA_DupSummaryFrame::WriteString(const std::string& text)
{
    return m_output.WriteLine(text);
}

// Both branches end in the virtual WriteString, so a writer that overrides it also receives the
// formatted lines.
int SCA_DupSummaryFrame::WriteStringEx(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    char buffer[8192];
    int len = std::vsnprintf(buffer, sizeof(buffer), format, ap);
    va_end(ap);
    if (len < 0)
        return 0;
    // vsnprintf returns the full length even when it cuts. The terminator needs one place, so 8191
    // characters still fit the buffer, and 8192 take the second pass.
    if (static_cast<std::size_t>(len) < sizeof(buffer))
        return WriteString(buffer);
    // Long lines (long paths) are written whole, never cut.
    va_start(ap, format);
    // The first pass used up the arguments, which is why the list is started again before this
    // line; the string gets the exact length measured there.
    std::string line(static_cast<std::size_t>(len), '\0');
    std::vsnprintf(line.data(), line.size() + 1, format, ap);
    va_end(ap);
    return WriteString(line);
}

int SCA_DupSummaryFrame::CommitOutput()
{
    // A document that was never opened gives 0 without a message, since a failed OpenOutput has
    // already reported its cause.
    if (!m_output.IsOpen())
        return 0;
    SCA_ULONG error = 0;
    if (!m_output.Commit(&error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s::Close: Cannot write report file (ERR:%lu) - %s", m_writerName,
                   static_cast<unsigned long>(error), m_path.c_str());
        return 0;
    }
    return 1;
}
