/*
 * Writes the summary of several reports as one XML document, line by line into the output that the
 * base class opens and commits. Init opens the output and writes the declaration and the root
 * element, the overrides add one complete element each in the order they are called, and Close
 * writes the root's end tag and commits. Because each part closes its own element, no state is
 * carried from one part to the next. Names are converted by NameOf or SCA_NameBytes first and
 * escaped by Xml afterwards.
 */
#include "SCA_DupReportSummaryXml.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupExporterLine.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportInfo.h"
#include "SCA_DupStats.h"
#include "SCA_Escape.h"
#include "SCA_TimeFormat.h"

#include <cinttypes>

namespace {

// Values go into elements and into attributes in single quotes, so each text taken from a report
// must pass through here before it is joined to markup.
std::string Xml(std::string_view text)
{
    std::string out;
    SCA_AppendXmlString(out, text);
    return out;
}

// A null pointer becomes an empty text, which lets fields without a value be passed straight in.
std::string Xml(const char* text)
{
    return Xml(std::string_view(text ? text : ""));
}

} // namespace

std::string SCA_DupReportSummaryXml::NameOf(std::string_view name) const
{
    return SCA_NameBytes(name, true);
}

std::string SCA_SummaryXmlComment(std::string_view text)
{
    std::string out = Xml(text);
    // The search resumes at the place of the replacement, not after it, so that runs of dashes are
    // broken up too: "a---b" becomes "a- --b" and then "a- - -b".
    for (std::size_t at = out.find("--"); at != std::string::npos; at = out.find("--", at))
        out.replace(at, 2, "- -");
    // A dash at the very end would join the comment's closing "-->", so a blank is put after it.
    if (!out.empty() && out.back() == '-')
        out.push_back(' ');
    return out;
}

SCA_DupReportSummaryXml::SCA_DupReportSummaryXml(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params,
                                                 SCA_Event* stopEvent)
    : SCA_DupSummaryFrame(config, user, params, stopEvent, "SCA_DupReportSummaryXml")
{
}

int SCA_DupReportSummaryXml::Init(const char* path, const char*, SCA_ULONG chartFlags, SCA_ULONG historyDays)
{
    SetChartOptions(chartFlags, historyDays);
    return OpenOutput(path, 0) && AddHeader();
}

// The generator text holds the product name and URL, which are not under this class's control,
// hence the comment filter. The date becomes an attribute of the root element.
int SCA_DupReportSummaryXml::AddHeader()
{
    char now[SCA_NAME_SIZE];
    SCA_GetDateTimeStringEx(now, sizeof(now), "-", ":");
    const std::string generator =
        SCA_SummaryPrintf("%s v%s - %s", GetProductName(), SCA_DOCUMENT_VERSION, GetProductUrl());
    return WriteString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") &&
           WriteString("<!-- " + SCA_SummaryXmlComment(generator) + " -->") && WriteString("") &&
           WriteString("<report date='" + Xml(now) + "'>") && WriteString("");
}

// Without an open output nothing is written. The commit is reached only when the end tag was
// written, so a document without its end never becomes the target.
int SCA_DupReportSummaryXml::Close()
{
    if (!m_output.IsOpen() || !WriteString("</report>"))
        return 0;
    return CommitOutput();
}

int SCA_DupReportSummaryXml::AddSummary(const char* title, SCA_ConfigObj* fields)
{
    if (!WriteString("<summary>") || !WriteString("\t<title>" + Xml(title) + "</title>"))
        return 0;
    for (SCA_Field* f = fields->GetHead(); f; f = f->GetNext()) {
        // Field names are free text and cannot serve as element names as they are. The converted
        // name is kept in a variable so that the start and end tags agree.
        const std::string name = SCA_SummaryXmlName(f->GetName());
        if (!WriteString("\t<" + name + ">" + Xml(f->GetValue()) + "</" + name + ">"))
            return 0;
    }
    return WriteString("</summary>") && WriteString("");
}

int SCA_DupReportSummaryXml::AddHosts(const char*, SCA_DupStats* stats)
{
    if (!WriteString("<servers>"))
        return 0;
    for (auto& it : *stats->GetHostList()) {
        SCA_DupStatsHost* h = it.element;
        // The strings made by Xml are temporaries that live until the end of the whole call, so
        // their c_str pointers stay valid while the line is formatted.
        if (!WriteStringEx("\t<server reports='%lu' duplicates='%lu' disk-space='%" PRIu64
                           "' disk-space-percent='%.2f' last-report='%s'>%s</server>",
                           static_cast<unsigned long>(h->GetReportCount()),
                           static_cast<unsigned long>(h->GetDupFiles()), h->GetDupSpace(),
                           Share(h->GetDupSpace(), stats->GetDupSpace()), Xml(LastReportText(h)).c_str(),
                           Xml(NameOf(h->GetHostName())).c_str()))
            return 0;
    }
    return WriteString("</servers>") && WriteString("");
}

int SCA_DupReportSummaryXml::AddReports(const char*, SCA_ReportInfoList* list)
{
    if (!WriteString("<reports>"))
        return 0;
    for (auto& item : *list) {
        SCA_DupReportInfo* e = item.element;
        // A report that is not complete carries its mark as "status".
        const char* mark = e->GetPartialMark();
        const std::string status = mark ? " status='" + Xml(mark) + "'" : std::string();
        if (!WriteStringEx("\t<report date='%s' time='%s' server='%s' duplicates='%lu' disk-space='%" PRIu64
                           "'%s>%s</report>",
                           Xml(e->GetDate()).c_str(), Xml(e->GetTime()).c_str(), Xml(NameOf(e->GetHostName())).c_str(),
                           static_cast<unsigned long>(e->GetDupFiles()), e->GetDiskSpace(), status.c_str(),
                           Xml(NameOf(e->GetCommandName())).c_str()))
            return 0;
    }
    return WriteString("</reports>") && WriteString("");
}

// A report without duplicate sets gets no <sets> element, and that counts as success.
int SCA_DupReportSummaryXml::AddDupSetList(SCA_DupReport* report, SCA_ULONG count)
{
    const std::vector<SetRow> rows = TopSets(report, count);
    if (rows.empty())
        return 1;
    if (!WriteString("<sets>"))
        return 0;
    for (const SetRow& s : rows)
        if (!WriteStringEx("\t<set duplicates='%lu' disk-space='%" PRIu64 "'>%s</set>",
                           static_cast<unsigned long>(s.files), s.space, Xml(SCA_NameBytes(s.path, true)).c_str()))
            return 0;
    return WriteString("</sets>") && WriteString("");
}

// An empty table writes no element. The kind decides the attribute that carries the value: 3 gives
// disk-space, any other kind file-count.
int SCA_DupReportSummaryXml::AddPieChart(const char* title, SCA_ULONG kind, SCA_SummaryValueList* values)
{
    if (!values->Count())
        return 1;
    if (!WriteString("<categories title='" + Xml(title) + "'>"))
        return 0;
    for (const CategoryRow& r : FoldCategories(values))
        if (!WriteStringEx("\t<category %s='%" PRIu64 "' percent='%.2f'>%s</category>",
                           kind == 3 ? "disk-space" : "file-count", r.value, r.share,
                           Xml(r.others ? r.name : NameOf(r.name)).c_str()))
            return 0;
    return WriteString("</categories>") && WriteString("");
}
