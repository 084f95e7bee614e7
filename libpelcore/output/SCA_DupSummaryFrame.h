// What the seven multi-report summary writers (SCA_DupReportSummaryHtml and
// its sisters) share: the caller's configuration and stop event, the chart
// flags and history days, the report index block (statistics and summary
// object), the report section (summary, top sets, the classification tables
// of the chart flags), the classification of one table on a fresh
// classifier, the folding of small categories into "Others (N)" and the
// history lists of the PDF line charts.
//
// A writer derives from it and writes the pieces in its own format. The
// calling order is the callers': construct, Init, AddReportIndex (the JSON
// writer does it in Init), AddReport per report, Close (PDF: SaveReport).
//
// The stop event is the caller's stop request for the whole summary: a
// classification that runs when it is set is stopped, and every later one
// ends at once, so the sections finish without their remaining tables.
#pragma once

#include "SCA_DupSummaryOutput.h"
#include "SCA_List.h"
#include "SCA_Object.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class SCA_ConfigObj;
class SCA_DupClassifier;
class SCA_DupConfigUser;
class SCA_DupReport;
class SCA_DupReportInfo;
class SCA_DupStats;
class SCA_Event;
class SCA_SearchRuleSet;
class SPP_Config;
class SPP_ConfigUser;
struct tagSCA_CLS_CATEGORY;

typedef SCA_List<SCA_UINT64> SCA_SummaryValueList;
typedef SCA_List<double> SCA_SummaryHistoryList;
typedef SCA_List<SCA_DupReportInfo*> SCA_ReportInfoList;

// The title of every multi-report summary.
constexpr const char SCA_SUMMARY_TITLE[] = "Pelimor Summary Report";

class SCA_DupSummaryFrame : public SCA_Object {
public:
    // One classification table of the chart flags.
    struct ChartBit {
        SCA_ULONG bit;
        SCA_ULONG mode;
        SCA_ULONG kind; // 3 bytes, 1 files
        const char* title; // "%lu" takes the history days
        int history;
    };
    // The tables in the order a report section writes them.
    static const ChartBit* GetChartBits(SCA_ULONG* count);

    // One row of a category table: a category of its own, or the folded
    // "Others (N)".
    struct CategoryRow {
        std::string name;
        SCA_UINT64 value;
        double share;
        int others;
    };
    // Every non-zero value with a share above 1 % gets a row; the others are
    // folded into one last "Others (N)" row. Shares of a zero total are 0.
    static std::vector<CategoryRow> FoldCategories(SCA_SummaryValueList* values);

    // One row of the top sets.
    struct SetRow {
        std::string path;
        SCA_ULONG files;
        SCA_UINT64 fileSize;
        SCA_UINT64 space;
        double share; // against the report's first set; 0 when that is 0
    };
    // The first count sets of the report (original file, else first file).
    static std::vector<SetRow> TopSets(SCA_DupReport* report, SCA_ULONG count);
    // The caption of the shown sets of the report, counted against every set
    // its search found (a search that kept only its largest sets holds
    // fewer): "Top 25 of 1,100 Duplicate File Sets" where they differ, else
    // "3 Duplicate File Sets", "1 Duplicate File Set".
    static std::string SetCaption(SCA_ULONG shown, SCA_DupReport* report);

    // part / total × 100, 0 when either is 0.
    static double Share(SCA_UINT64 part, SCA_UINT64 total);

    // Classifies the report under mode on a fresh classifier (custom rules
    // when given, history days days) on its thread, waiting in steps of at
    // most 100 ms; stopRequested ends it. take then reads the categories
    // (array in the classifier's bucket order, count, and the classifier's
    // total files and bytes). 1 when the
    // classification completed and take succeeded; 1 with take not called
    // when it found no category. Messages are written under writerName.
    static int Classify(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params, SCA_SearchRuleSet* rules,
                        SCA_DupReport* report, SCA_ULONG mode, SCA_ULONG days,
                        const std::function<int()>& stopRequested, const char* writerName, const char* initText,
                        const std::function<int(tagSCA_CLS_CATEGORY**, SCA_ULONG, SCA_ULONG, SCA_UINT64)>& take);

    SCA_DupSummaryFrame(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params, SCA_Event* stopEvent,
                        const char* writerName);
    ~SCA_DupSummaryFrame() override;
    SCA_DupSummaryFrame(const SCA_DupSummaryFrame&) = delete;
    SCA_DupSummaryFrame& operator=(const SCA_DupSummaryFrame&) = delete;

    // The summary block, the hosts table and the reports included.
    virtual int AddReportIndex(SCA_ReportInfoList* list);
    // One report section.
    virtual int AddReport(SCA_DupReport* report);

    SCA_ULONG GetChartFlags() const { return m_chartFlags; }
    SCA_ULONG GetHistoryDays() const { return m_historyDays; }

protected:
    // --- The pieces each format writes. --------------------------------
    virtual int AddSummary(const char* title, SCA_ConfigObj* fields) = 0;
    virtual int AddHosts(const char* title, SCA_DupStats* stats) = 0;
    virtual int AddReports(const char* title, SCA_ReportInfoList* list) = 0;
    virtual int AddDupSetList(SCA_DupReport* report, SCA_ULONG count) = 0;
    virtual int AddPieChart(const char* title, SCA_ULONG kind, SCA_SummaryValueList* values) = 0;
    // History tables: only the PDF writer draws them.
    virtual int AddLineChart(const char*, SCA_ULONG, SCA_ULONG, SCA_SummaryValueList*) { return 1; }
    virtual int DrawsHistory() const { return 0; }
    // 1: "Duplicates" and "Disk Space" of the index block as formatted texts
    // (HTML, text, PDF, Excel); 0: plain numbers (CSV, XML, JSON).
    virtual int FormattedIndexNumbers() const { return 1; }

    // --- Shared steps. --------------------------------------------------
    void SetChartOptions(SCA_ULONG flags, SCA_ULONG days)
    {
        m_chartFlags = flags;
        m_historyDays = days;
    }
    // Statistics of the entries, sorted by duplicate space, largest first.
    int BuildStats(SCA_ReportInfoList* list, SCA_DupStats* stats);
    // The index block's "Summary" object.
    void BuildIndexSummary(SCA_ReportInfoList* list, SCA_DupStats* stats, SCA_ConfigObj* summary);
    // "%s %s" of the date and time of the newest report the host counts, or "NA".
    static std::string LastReportText(class SCA_DupStatsHost* host);
    // " [<mark>]" for a report that is not complete (stopped, failed or with
    // errors), as every list of reports marks it; "" for a complete one.
    static std::string PartialMarkText(SCA_DupReportInfo* info);
    // A name from outside (a command, a host, a title, a user, a category of
    // names such as a directory or an extension) as this document holds it:
    // for a person's document the one shown form (SCA_ShownName), so that two
    // names never read alike; the exports (CSV, XML, JSON) hold the form that
    // leads back to the bytes (SCA_NameBytes).
    virtual std::string NameOf(std::string_view name) const;
    // The command name a list of reports shows (NameOf), shortened to
    // shortTo characters (whole for 0), with the report's mark after it: the
    // mark is never the part cut.
    std::string ListedCommandName(SCA_DupReportInfo* info, SCA_ULONG shortTo) const;
    // "%s - %s" of the report's command name and title (NameOf).
    std::string SectionTitle(SCA_DupReport* report) const;
    // The tables of the chart flags for the report.
    void AddReportTables(SCA_DupReport* report);
    // One table's classification into values (sorted by sortMode 0 space, 1
    // files, or unsorted for SCA_NONE; zero values dropped unless keepEmpty).
    int ClassifyDupFiles(SCA_DupReport* report, SCA_ULONG mode, SCA_ULONG days, SCA_ULONG kind, SCA_ULONG sortMode,
                         int keepEmpty, SCA_SummaryValueList* values);
    // History items of the values (kind 1 counts, kind 3 MB) and their
    // minimum, maximum, average and total. 0 for an empty list.
    int BuildHistoryList(SCA_ULONG kind, SCA_SummaryValueList* values, SCA_SummaryHistoryList* history, double* minimum,
                         double* maximum, double* average, double* total);
    static int FormatHistoryValue(SCA_ULONG kind, double value, char* buffer, SCA_ULONG size);
    int IsStopRequested() const;
    const char* GetProductName() const;
    const char* GetProductUrl() const;
    SPP_ConfigUser* GetUserConfig() const;

    // --- Line output of the HTML, text, CSV, XML and JSON writers. --------
    // Opens the document (with the UTF-8 header when utf8Option and the
    // user's option ask for it); "<writer>::Init: Cannot create report
    // file - <path>" on failure.
    int OpenOutput(const char* path, int utf8Option);
    // One line; 0 once a write failed.
    virtual int WriteString(const std::string& text);
    int WriteStringEx(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Makes the document the target; 0 (reported) when that fails.
    int CommitOutput();

    SCA_DupSummaryOutput m_output;
    std::string m_path;
    SPP_Config* m_config;
    SCA_DupConfigUser* m_user;
    SCA_ConfigObj* m_params;
    SCA_Event* m_stopEvent;
    SCA_ULONG m_chartFlags = 0xFFFFFFFFu;
    SCA_ULONG m_historyDays = 30;
    const char* m_writerName;
};

// Formatting helpers of the summaries.
std::string SCA_SummarySize(SCA_UINT64 bytes);
std::string SCA_SummaryCount(SCA_UINT64 count);
std::string SCA_SummaryPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text for plain text documents: invalid UTF-8 as U+FFFD, control
// characters as '?'.
std::string SCA_SummaryPlain(std::string_view text);
// A CSV cell of text, through the one guard of every CSV writer
// (SCA_AppendCsvText): quoted where it holds a separator, a quotation mark or
// a line end, and never taken for a formula.
std::string SCA_SummaryCsv(std::string_view text);
// An XML element name from a field name: A-Z in lower case, blanks as '-',
// any other character that is no letter, digit, '-', '_' or '.' as '_'.
std::string SCA_SummaryXmlName(std::string_view name);
