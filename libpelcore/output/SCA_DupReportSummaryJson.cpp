/*
 * Writes the summary of several reports as one JSON document, line by line into the output that
 * the base class opens and commits. Init comes first: it writes the summary object and the servers
 * and leaves the reports array open. AddReport then adds one object per report, and Close ends the
 * last object, the array and the document before it commits. The counters m_reportCount and
 * m_chartCount tell whether an object is still open, because its closing brace is written by the
 * next item or by the end of the section.
 */
#include "SCA_DupReportSummaryJson.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupExporterLine.h"
#include "SCA_DupReport.h"
#include "SCA_DupStats.h"
#include "SCA_Escape.h"

#include <cinttypes>

namespace {

// Gives the escaped text without the surrounding quotes; the callers write those as part of the
// line.
std::string Json(std::string_view text)
{
    std::string out;
    SCA_AppendJsonValue(out, text);
    return out;
}

// A null pointer becomes an empty string, so an absent title still gives a valid value.
std::string Json(const char* text)
{
    return Json(std::string_view(text ? text : ""));
}

} // namespace

SCA_DupReportSummaryJson::SCA_DupReportSummaryJson(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params,
                                                   SCA_Event* stopEvent)
    : SCA_DupSummaryFrame(config, user, params, stopEvent, "SCA_DupReportSummaryJson")
{
}

int SCA_DupReportSummaryJson::Init(const char* path, const char*, SCA_ULONG chartFlags, SCA_ULONG historyDays,
                                   SCA_ReportInfoList* list)
{
    SetChartOptions(chartFlags, historyDays);
    if (!OpenOutput(path, 0) || !WriteString("{"))
        return 0;
    // The stats are built before anything else is written, as both the summary fields and the
    // servers array take their figures from them.
    SCA_DupStats stats;
    if (!BuildStats(list, &stats))
        return 0;
    SCA_ConfigObj summary("Summary");
    BuildIndexSummary(list, &stats, &summary);
    return AddTopLevelSummary(&summary) && AddHosts(nullptr, &stats) && WriteString("\t\"reports\": [");
}

std::string SCA_DupReportSummaryJson::NameOf(std::string_view name) const
{
    return SCA_NameBytes(name);
}

// Each line looks one field ahead: with a next field it ends in a comma, the last one does not. An
// empty list writes nothing, so a caller that puts a line before the fields must check GetHead
// before it ends that line with a comma.
int SCA_DupReportSummaryJson::WriteFields(SCA_ConfigObj* fields, const char* indent)
{
    std::string line;
    for (SCA_Field* f = fields->GetHead(); f; f = f->GetNext()) {
        line.assign(indent);
        line += "\"";
        SCA_AppendJsonName(line, f->GetName());
        line += "\": \"";
        SCA_AppendJsonValue(line, f->GetValue() ? f->GetValue() : "");
        line += f->GetNext() ? "\"," : "\"";
        if (!WriteString(line))
            return 0;
    }
    return 1;
}

// Puts the title and the generator before the fields. The closing brace always takes a comma
// because Init writes the servers array next.
int SCA_DupReportSummaryJson::AddTopLevelSummary(SCA_ConfigObj* fields)
{
    const std::string generator = std::string(GetProductName()) + " v" + SCA_DOCUMENT_VERSION;
    return WriteString("\t\"summary\": {") &&
           WriteString(std::string("\t\t\"title\": \"") + Json(SCA_SUMMARY_TITLE) + "\",") &&
           WriteString("\t\t\"generator\": \"" + Json(generator) + "\"" + (fields->GetHead() ? "," : "")) &&
           WriteFields(fields, "\t\t") && WriteString("\t},");
}

int SCA_DupReportSummaryJson::AddSummary(const char*, SCA_ConfigObj* fields)
{
    return WriteFields(fields, "\t\t\t");
}

// Walks the list items themselves, since it->next decides whether a server's closing brace takes a
// comma. With no hosts the array is written empty, and the reports key follows in either case.
int SCA_DupReportSummaryJson::AddHosts(const char*, SCA_DupStats* stats)
{
    if (!WriteString("\t\"servers\": ["))
        return 0;
    for (auto* it = stats->GetHostList()->GetHead(); it; it = it->next) {
        SCA_DupStatsHost* h = it->element;
        if (!WriteString("\t\t{") || !WriteString("\t\t\t\"host_name\": \"" + Json(NameOf(h->GetHostName())) + "\",") ||
            !WriteStringEx("\t\t\t\"reports\": \"%lu\",", static_cast<unsigned long>(h->GetReportCount())) ||
            !WriteStringEx("\t\t\t\"duplicate_files\": \"%lu\",", static_cast<unsigned long>(h->GetDupFiles())) ||
            !WriteStringEx("\t\t\t\"disk_space\": \"%" PRIu64 "\",", h->GetDupSpace()) ||
            !WriteStringEx("\t\t\t\"disk_space_percent\": \"%.2f\",", Share(h->GetDupSpace(), stats->GetDupSpace())) ||
            !WriteString("\t\t\t\"last_report\": \"" + Json(LastReportText(h)) + "\"") ||
            !WriteString(it->next ? "\t\t}," : "\t\t}"))
            return 0;
    }
    return WriteString("\t],");
}

// The report's title comes first and takes a comma only when result fields follow. The object
// itself always ends with one, because the sets or the charts array comes after it.
int SCA_DupReportSummaryJson::AddReportSummary(SCA_DupReport* report)
{
    SCA_ConfigObj* results = report->GetResults();
    return WriteString("\t\t\"report\": {") &&
           WriteString("\t\t\t\"title\": \"" + Json(NameOf(report->GetReportTitle())) + "\"" +
                       (results->GetHead() ? "," : "")) &&
           AddSummary(nullptr, results) && WriteString("\t\t},");
}

int SCA_DupReportSummaryJson::AddReport(SCA_DupReport* report, int)
{
    if (!report)
        return 0;
    // The previous report's object is closed here, with its separator.
    if (m_reportCount && !WriteString("\t},"))
        return 0;
    // The charts array belongs to one report, so the count starts again; a value left from the
    // previous report would put a closing brace before the first chart.
    m_chartCount = 0;
    if (!WriteString("\t{") || !AddReportSummary(report) || !AddDupSetList(report, 25) ||
        !WriteString("\t\t\"charts\": ["))
        return 0;
    // The result is not used: whatever the tables did, m_chartCount tells whether a chart object
    // is open and needs its brace before the array ends.
    AddReportTables(report);
    if ((m_chartCount && !WriteString("\t\t\t}")) || !WriteString("\t\t]"))
        return 0;
    ++m_reportCount;
    return 1;
}

// Writes the brace that the last AddReport left out; with no reports the array closes empty. The
// output is committed only after every closing line was written.
int SCA_DupReportSummaryJson::Close()
{
    if (!m_output.IsOpen())
        return 0;
    if ((m_reportCount && !WriteString("\t}")) || !WriteString("\t]") || !WriteString("}"))
        return 0;
    return CommitOutput();
}

// A set's brace is written when the next set begins, and the last one after the loop. A report
// without sets gets no "sets" key at all.
int SCA_DupReportSummaryJson::AddDupSetList(SCA_DupReport* report, SCA_ULONG count)
{
    const std::vector<SetRow> rows = TopSets(report, count);
    if (rows.empty())
        return 1;
    if (!WriteString("\t\t\"sets\": ["))
        return 0;
    bool first = true;
    for (const SetRow& s : rows) {
        if ((!first && !WriteString("\t\t\t},")) || !WriteString("\t\t\t{") ||
            !WriteStringEx("\t\t\t\t\"duplicate_files\": \"%lu\",", static_cast<unsigned long>(s.files)) ||
            !WriteStringEx("\t\t\t\t\"disk_space\": \"%" PRIu64 "\",", s.space) ||
            !WriteString("\t\t\t\t\"original_file\": \"" + Json(SCA_NameBytes(s.path)) + "\""))
            return 0;
        first = false;
    }
    return WriteString("\t\t\t}") && WriteString("\t\t],");
}

int SCA_DupReportSummaryJson::AddPieChart(const char* title, SCA_ULONG kind, SCA_SummaryValueList* values)
{
    if (!values->Count())
        return 1;
    if ((m_chartCount && !WriteString("\t\t\t},")) || !WriteString("\t\t\t{") ||
        !WriteString("\t\t\t\t\"title\": \"" + Json(title) + "\",") || !WriteString("\t\t\t\t\"type\": \"pie\",") ||
        !WriteStringEx("\t\t\t\t\"units\": \"%s\",", kind == 3 ? "bytes" : "files") ||
        !WriteString("\t\t\t\t\"data\": ["))
        return 0;
    // From here the chart object is open: it counts, so that the section
    // closes it whatever happens below.
    ++m_chartCount;
    // The folded remainder, when there is one, is the last row and is written apart from the
    // others. With 11 rows of which the last is the remainder, plain is 10.
    const std::vector<CategoryRow> rows = FoldCategories(values);
    const bool others = !rows.empty() && rows.back().others;
    const std::size_t plain = rows.size() - (others ? 1 : 0);
    for (std::size_t i = 0; i < plain; ++i) {
        const CategoryRow& r = rows[i];
        if ((i && !WriteString("\t\t\t\t\t},")) || !WriteString("\t\t\t\t\t{") ||
            !WriteString("\t\t\t\t\t\t\"label\": \"" + Json(NameOf(r.name)) + "\",") ||
            !WriteStringEx("\t\t\t\t\t\t\"value\": \"%" PRIu64 "\",", r.value) ||
            !WriteStringEx("\t\t\t\t\t\t\"percent\": \"%.2f\"", r.share))
            return 0;
    }
    // Ends the last plain entry, with a comma only when the remainder still follows.
    if (plain && !WriteString(others ? "\t\t\t\t\t}," : "\t\t\t\t\t}"))
        return 0;
    if (others) {
        const CategoryRow& r = rows.back();
        if (!WriteString("\t\t\t\t\t{") || !WriteString("\t\t\t\t\t\t\"name\": \"" + Json(r.name) + "\",") ||
            !WriteStringEx("\t\t\t\t\t\t\"value\": \"%" PRIu64 "\",", r.value) ||
            !WriteStringEx("\t\t\t\t\t\t\"percent\": \"%.2f\"", r.share) || !WriteString("\t\t\t\t\t}"))
            return 0;
    }
    // Closes only the data array; the chart's own brace is left to the next chart or to AddReport.
    return WriteString("\t\t\t\t]");
}
