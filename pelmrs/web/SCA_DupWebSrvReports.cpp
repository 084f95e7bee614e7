// The report list with its filter, a report's properties, and the deletion
// of one report or of every report the list's filter selects.
//
// The filter lives only in the list's form. Reports are read through the
// store's own locked operations (copies of the index entries); deleting a
// local report also clears it as the last report of every command that
// names it.
#include "SCA_DupWebSrv.h"

#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportManager.h"
#include "SCA_WebFormPage.h"
#include "SCA_WebPageText.h"

#include <cstring>
#include <memory>
#include <set>
#include <shared_mutex>

using namespace sca_web;

namespace {

// The filter columns the list offers, in the order of its select.
struct FilterColumn {
    // The number the store knows the column by. It goes to CopyReports and FillFilterValues as it
    // is, and comes back from the form as "filter_mode".
    SCA_ULONG code;
    const char* text;
};
// The codes have gaps (1, 3, 4, 6), so an entry is found by its code and not by its place in the
// table. A posted code that is not here marks no option as selected.
const FilterColumn kFilterColumns[] = {
    {1, "Filter By Command"}, {3, "Filter By Host"}, {4, "Filter By Date"}, {6, "Filter By Dirs"}};

// Clears the last report of every command that names one of the ids, as
// the control port's report deletion does.
void ForgetLastReports(SCA_DupWebSrv* srv, const std::set<SCA_ULONG>& ids)
{
    // Both callers are in DeleteReports and pass ids of local reports (mode 0). An id means
    // something only together with its mode, so ids of database reports must not come here.
    srv->GetService()->ForgetLastReports(ids);
}

// Reads the one "report_ids" field: ids in decimal, separated by ','. 0 for
// a missing, repeated or malformed field.
int ReadReportIds(SCA_ConfigObj* form, std::set<SCA_ULONG>* ids)
{
    // GetField gives one value for a name and would not show that the field was posted twice, so
    // the fields are counted by name first. With two of them the count is 2 and the whole list is
    // refused, rather than one of them being picked.
    SCA_ULONG count = 0;
    for (SCA_ULONG i = 0; i < form->GetFieldCount(); ++i) {
        SCA_Field* f = nullptr;
        if (form->GetFieldByIndex(i, &f) && f && std::strcmp(f->GetName(), "report_ids") == 0)
            ++count;
    }
    std::string text;
    if (count != 1 || !form->GetField("report_ids", &text))
        return 0;
    // For "12,7" the first pass takes "12" (at 0, end 2), the second takes "7" (at 3, end 4, the
    // text's size), and at 5 the loop ends. A comma in front or a doubled one gives an empty piece
    // and refuses the list.
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(',', at);
        if (end == std::string::npos)
            end = text.size();
        std::string digits = text.substr(at, end - at);
        // The digit test keeps out the signs and blanks that stoull would accept, and the limit of
        // ten digits keeps the number, at most 9999999999, well inside 64 bits, so stoull cannot
        // throw here.
        if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        unsigned long long id = std::stoull(digits);
        // SCA_NONE stands for "no id". The comparison is made on the wide value before the cast,
        // because cutting it first could turn a large number into the id of some other report.
        if (id >= SCA_NONE)
            return 0;
        // The set drops repeated ids and sorts the rest: "5,5,3" gives 3 and 5.
        ids->insert(static_cast<SCA_ULONG>(id));
        at = end + 1;
    }
    return !ids->empty();
}

// The report's label as the list shows it, a partial report marked.
std::string LabelWithMark(SCA_DupReportInfo* info)
{
    // The label is shortened before the mark is added, so a long label cannot push the mark out of
    // the text. GetPartialMark gives null for a report without a mark, and the label then stays as
    // it is.
    std::string text = ShortName(info->GetLabel(), 42);
    if (const char* mark = info->GetPartialMark())
        text = text + " [" + mark + "]";
    return text;
}

} // namespace

// A GET shows the mode named by "rm" without a filter. A POST comes from the page's own form,
// where submit_mode tells which control sent it: 1 and 5 hand over to the forms of other pages, 2
// and 3 redraw the list unfiltered, and the rest redraw it with the posted filter.
int SCA_DupWebSrv::ViewReports(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_HttpPage* page = &web->reply->page;
    SCA_ULONG mode = 0, column = 1, submitMode = 0;
    std::string value;
    int filterActive = 0;
    if (web->request->GetMethod() == SCA_HTTP_METHOD_POST) {
        SCA_ConfigObj* form = web->request->GetPostData();
        submitMode = Number(form, "submit_mode", 0);
        mode = Number(form, "reports_mode", 0);
        column = Number(form, "filter_mode", 1);
        value = PostedField(form, "filter_value");
        // After a change of the mode (2) or of the column (3) the posted value still belongs to
        // the former choice, so it must not filter the new one. A host name posted with submit
        // mode 4 filters; the same name posted with 3 is ignored, and so is "Show All" with any
        // mode.
        filterActive = submitMode != 2 && submitMode != 3 && value != "Show All";
    } else {
        mode = Number(web->urlParams, "rm", 0);
    }
    // The hand-over comes before anything is written, since the other form opens a page of its
    // own. It gets the filter as posted, so it works on the same selection as the list.
    if (submitMode == 1)
        return ShowAnalyzeForm(web, mode, filterActive, column, value.c_str());
    if (submitMode == 5)
        return ShowDeleteReportsForm(web, mode, filterActive, column, value.c_str());

    SCA_ConfigObj values("FilterValues");
    // Each value to offer arrives as the name of a field, which is why the select below reads
    // GetName and not GetValue.
    m_reportManager->FillFilterValues(mode, column, &values, 1);
    ReportList reports;
    m_reportManager->CopyReports(mode, filterActive, column, 0, value.c_str(), &reports.list);

    // The result is 1 once the request has an answer, an error page included, and 0 when the page
    // could not be opened. The other handlers keep the same rule.
    if (!SCA_WebFormPage(this, web).OpenFramed("Duplicate Files Reports"))
        return 0;
    SCA_ULONG count = reports.list.Count();
    if (filterActive)
        page->AddString(
            "<div style='margin-top: 100px;' class='caption'>Duplicate Files Reports - Filter Active - " SCA_FMT_UL
            " Report%s Selected</div>",
            count, count == 1 ? "" : "s");
    else
        page->AddString("<div style='margin-top: 100px;' class='caption'>Duplicate Files Reports</div>");
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='reports_header'>");
    // The headings are a table of their own, so the browser cannot line them up with the rows by
    // itself. The rows repeat the widths of the ID, date, time, duplicates and space columns (40,
    // 80, 80, 80, 92); change both places together.
    page->AddString("<tr><th width=40>ID</th><th>Command</th><th width=80>Date</th><th width=80>Time</th><th "
                    "width=80>Duplicates</th><th width=92>Space</th><th width=116>Tools</th></tr>");
    page->AddString("</table>");
    page->AddString("<div class='reports'>");
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='reports'>");
    std::size_t pos = 0;
    // The list is walked from its tail, so the report added last comes first. The position also
    // moves on for an entry without an element, to stay in step with count, which includes such
    // entries.
    for (SCA_ListItem<SCA_DupReportInfo*>* it = reports.list.GetTail(); it; it = it->prev, ++pos) {
        SCA_DupReportInfo* info = it->element;
        if (!info)
            continue;
        SCA_ULONG id = info->GetReportId();
        // The ID is shown with at least four digits, 7 as 0007, while the links carry the plain
        // number. They carry "rm" too, because the store looks a report up by mode and id
        // together.
        page->AddString("<tr class='%s'><td%s><a class='nf' href='view_report?rid=" SCA_FMT_UL "&rm=" SCA_FMT_UL
                        "'>%.4" PRIu32 "</a></td><td>%s</td><td%s>%s</td><td%s>%s</td><td%s>" SCA_FMT_UL
                        "</td><td%s>%s</td><td%s>",
                        RowClass(pos, count), Width(pos, " width=40"), id, mode, id, LabelWithMark(info).c_str(),
                        Width(pos, " width=80"), info->GetDate(), Width(pos, " width=80"), info->GetTime(),
                        Width(pos, " width=80"), info->GetDupFiles(), Width(pos, " width=92"),
                        SizeText(info->GetDiskSpace()).c_str(), Width(pos, " width=100"));
        page->AddString("<a href='save_report?rid=" SCA_FMT_UL "&rm=" SCA_FMT_UL
                        "'><img title='Save Report' align=top src='resources/save_16px.png'></a>",
                        id, mode);
        page->AddString("<a href='report_details?rid=" SCA_FMT_UL "&rm=" SCA_FMT_UL
                        "'><img title='Report Properties' align=top src='resources/details_16px.png'></a>",
                        id, mode);
        // This link is a plain GET, for which DeleteReport merely asks the question. The deletion
        // itself takes the POST of that question's form.
        page->AddString("<a href='delete_report?rid=" SCA_FMT_UL "&rm=" SCA_FMT_UL
                        "'><img title='Delete Report' align=top src='resources/delete_16px.png'></a>",
                        id, mode);
        page->AddString("</td></tr>");
    }
    page->AddString("</table>");
    page->AddString("</div>");
    page->AddString("<div class='toolbar'>");
    page->AddString("<form method='POST' action='view_reports'>");
    page->AddString("<input type=hidden id='token' name='token' value='%s'>",
                    SCA_WebFormPage(this, web).Token("reports").c_str());
    // The value sent when no control has put its own number here. The numbers in data-submit-mode
    // below must agree with the tests on submitMode at the top of this method.
    page->AddString("<input type='hidden' name='submit_mode' value='%u'>", 0u);
    // The two buttons turn the form into the form of another page: they
    // name it (data-page), for the rights of the session.
    page->AddString("<input type='button' value='Analyze' data-submit-mode='%u' data-page='analyze_reports'>", 1u);
    page->AddString("<select name='reports_mode' class='view_reports_mode' data-submit-mode='%u'>", 2u);
    page->AddString("<option value='%u'%s>Local Reports</option>", 0u, mode == 0 ? " selected" : "");
    page->AddString("<option value='%u'%s>SQL Database</option>", 1u, mode == 1 ? " selected" : "");
    page->AddString("</select>");
    page->AddString("<select name='filter_mode' class='reports_filter_mode' data-submit-mode='%u'>", 3u);
    for (const FilterColumn& c : kFilterColumns)
        page->AddString("<option value='" SCA_FMT_UL "'%s>%s</option>", c.code, c.code == column ? " selected" : "",
                        c.text);
    page->AddString("</select>");
    // No branch tests for 4: a newly chosen value simply takes the ordinary way, with the filter
    // on unless the value is "Show All".
    page->AddString("<select name='filter_value' class='reports_filter_value' data-submit-mode='%u'>", 4u);
    for (SCA_ULONG i = 0; i < values.GetFieldCount(); ++i) {
        SCA_Field* f = nullptr;
        if (!values.GetFieldByIndex(i, &f) || !f)
            continue;
        // The option posts the whole value and shows at most a shortened one, so two values alike
        // in their first characters still filter correctly. The selected mark compares whole
        // values; after a change of column it may match none of them.
        page->AddString("<option value='%s'%s>%s</option>", FieldText(f->GetName()).c_str(),
                        value == f->GetName() ? " selected" : "", ShortName(f->GetName(), 32).c_str());
    }
    page->AddString("</select>");
    page->AddString("<input type='button' value='Delete All' data-submit-mode='%u' data-page='delete_reports'>", 5u);
    page->AddString("<input type='button' value='Close' data-location='status'>");
    page->AddString("</form>");
    page->AddString("</div>");
    AddPageFooter(web);
    return 1;
}

// Asks before the reports selected in the list are deleted. It makes its own copy of the selection
// with the filter ViewReports read from the form, so its count may differ from the list shown a
// moment earlier if reports came or went in between.
int SCA_DupWebSrv::ShowDeleteReportsForm(tagSCA_HTTP_WEB_DATA* web, SCA_ULONG reportsMode, int filterActive,
                                         SCA_ULONG filterMode, const char* filterValue)
{
    SCA_HttpPage* page = &web->reply->page;
    ReportList reports;
    m_reportManager->CopyReports(reportsMode, filterActive, filterMode, 0, filterValue, &reports.list);
    SCA_ULONG count = reports.list.Count();
    if (count == 0) {
        AddInfoMessage(page, 200, 1, "No reports to delete.");
        return 1;
    }
    if (!SCA_WebFormPage(this, web).OpenFramed("Delete Reports"))
        return 0;
    page->AddString("<form method='POST' action='delete_reports'>");
    page->AddString("<input type=hidden id='token' name='token' value='%s'>",
                    SCA_WebFormPage(this, web).Token().c_str());
    page->AddString("<input type='hidden' name='reports_mode' value='" SCA_FMT_UL "'>", reportsMode);
    // The answer deletes the reports the question counted, not what the
    // filter selects by then.
    std::string ids;
    // Builds the text ReadReportIds takes apart again, such as "3,7,12": the comma goes in front
    // of each id but the first, as that reader refuses an empty piece at the start.
    for (SCA_ListItem<SCA_DupReportInfo*>& item : reports.list)
        if (item.element)
            ids += (ids.empty() ? "" : ",") + std::to_string(item.element->GetReportId());
    page->AddString("<input type='hidden' name='report_ids' value='%s'>", ids.c_str());
    page->AddString("<div class='error_message' style='margin-top: 160px; margin-bottom: 20px; font-weight: "
                    "normal;'>");
    page->AddString("<p>Are you sure you would like to delete the " SCA_FMT_UL " selected report%s?</p>", count,
                    count == 1 ? "" : "s");
    page->AddString("</div>");
    page->AddString("<input type=submit value='Yes'>");
    page->AddString("<input type='button' value='No' data-back>");
    page->AddString("</form>");
    AddPageFooter(web);
    return 1;
}

// Carries out the answer of ShowDeleteReportsForm in four steps: read the ids, drop those the
// store no longer has, delete the rest, and clear the deleted local ones from the commands. A
// malformed list deletes nothing at all.
int SCA_DupWebSrv::DeleteReports(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_HttpPage* page = &web->reply->page;
    SCA_ConfigObj* form = web->request->GetPostData();
    SCA_ULONG mode = Number(form, "reports_mode", 0);
    std::set<SCA_ULONG> ids;
    if (!ReadReportIds(form, &ids)) {
        AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::DeleteReports: invalid report list");
        return 1;
    }
    // Reports gone meanwhile are passed over.
    ReportList reports;
    for (SCA_ULONG id : ids) {
        auto info = std::make_unique<SCA_DupReportInfo>();
        // The list takes over the entry once it is added, so the unique_ptr lets go of it only
        // then. If the lookup or the adding fails, the entry is freed at the end of this pass.
        if (m_reportManager->GetReportInfo(mode, id, info.get()) && reports.list.AddItemToTail(info.get(), id))
            info.release();
    }
    // The ids are rebuilt from the reports found, so the counts in the messages leave out those
    // already gone. If 3, 7 and 9 were posted and 7 no longer exists, the deletion works on 3 and
    // 9, and a failure on 9 reads "1 of 2".
    ids.clear();
    for (SCA_ListItem<SCA_DupReportInfo*>& item : reports.list)
        if (item.element)
            ids.insert(item.element->GetReportId());
    // The local reports go together, with one write of the index, or stay
    // together (but a report whose file cannot be removed stays alone); the
    // database's go one by one.
    std::string reason;
    if (!m_reportManager->DeleteReports(mode, ids, &reason)) {
        std::set<SCA_ULONG> gone;
        if (mode == 0) {
            // The store is asked what is left, since the failed call gives back a text and no list
            // of ids. The commands must forget these reports even though the deletion as a whole
            // failed, or they would go on naming reports that no longer exist.
            for (SCA_ULONG id : ids)
                if (!m_reportManager->IsReportExists(0, id))
                    gone.insert(id);
            ForgetLastReports(this, gone);
        }
        // What went is said with what stayed: the reason names each report
        // that could not go.
        if (gone.empty())
            AddErrorMessage(page, 200, 1, "Cannot delete the selected reports: %s", reason.c_str());
        else
            AddErrorMessage(page, 200, 1, "%u of %u selected reports deleted; not deleted: %s",
                            static_cast<unsigned>(gone.size()), static_cast<unsigned>(ids.size()), reason.c_str());
        return 1;
    }
    // A command's last report is looked up among the local reports (CommandResults uses mode 0),
    // so deleting database reports leaves the commands alone.
    if (mode == 0)
        ForgetLastReports(this, ids);
    // Redirecting after the POST keeps a reload of the page from sending the deletion again. The
    // mode is kept; the filter is not part of the address.
    page->RedirectTo("view_reports?rm=" SCA_FMT_UL, mode);
    return 1;
}

// Lists the plain fields of the report's results as name and value. It changes nothing in the
// report, so the shared lock is enough.
int SCA_DupWebSrv::ReportDetails(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_HttpPage* page = &web->reply->page;
    if (!HasField(web->urlParams, "rid")) {
        AddErrorMessage(page, 200, 1, "Report ID is missing - %u", 0u);
        return 1;
    }
    SCA_ULONG id = Number(web->urlParams, "rid", SCA_NONE);
    SCA_ULONG mode = Number(web->urlParams, "rm", 0);
    SCA_DupReportRef report;
    if (!m_reportManager->GetReport(mode, id, &report) || !report) {
        AddInfoMessage(page, 200, 1, "Cannot access report - " SCA_FMT_UL, id);
        return 1;
    }
    // The guard is declared after the reference to its lock and so is destroyed before it: the
    // mutex is unlocked while it still exists. The report's own reference, declared earlier still,
    // outlives both.
    SCA_WebReportLockRef lock = m_reportLocks.Get(mode, id);
    std::shared_lock<std::shared_mutex> read(lock->rw);
    if (!SCA_WebFormPage(this, web).OpenFramed("Report Properties"))
        return 0;
    page->AddString("<div style='margin-top: 100px;' class='caption'>%s</div>", report->GetReportTitle());
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='results'>");
    page->AddString("<tr><th width=120>Property</th><th>Value</th></tr>");
    SCA_ConfigObj* results = report->GetResults();
    for (SCA_ULONG i = 0; i < results->GetFieldCount(); ++i) {
        SCA_Field* f = nullptr;
        // A nested object has no single value to put in the row, so it is left out.
        if (!results->GetFieldByIndex(i, &f) || !f || f->IsConfigObj())
            continue;
        // The value is copied by its length and needs no end byte. Printed through c_str(), it
        // shows up to its first zero byte.
        std::string text(f->GetValue() ? f->GetValue() : "", f->GetValueLength());
        page->AddString("<tr><td>%s</td><td>%s</td></tr>", f->GetName(), text.c_str());
    }
    page->AddString("</table>");
    page->AddString("<div class='toolbar'>");
    page->AddString("<input type='button' value='Close' data-back>");
    page->AddString("</div>");
    AddPageFooter(web);
    return 1;
}

// One address serves the question and the answer. Any method but POST shows the question, whose
// form posts back to the same "rid" and "rm"; the POST deletes.
int SCA_DupWebSrv::DeleteReport(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_HttpPage* page = &web->reply->page;
    SCA_ULONG mode = Number(web->urlParams, "rm", 0);
    SCA_ULONG id = Number(web->urlParams, "rid", 0);
    SCA_DupReportInfo info;
    // The entry is fetched merely to learn that the report exists; its contents are not used. The
    // check runs for the POST as well, so a report deleted between question and answer gives this
    // error.
    if (!HasField(web->urlParams, "rid") || !m_reportManager->GetReportInfo(mode, id, &info)) {
        AddErrorMessage(page, 200, 1, "Invalid report ID - " SCA_FMT_UL, id);
        return 1;
    }
    if (web->request->GetMethod() != SCA_HTTP_METHOD_POST) {
        if (!SCA_WebFormPage(this, web).OpenFramed("Delete Report"))
            return 0;
        page->AddString("<form method='POST' action='delete_report?rid=" SCA_FMT_UL "&rm=" SCA_FMT_UL "'>", id, mode);
        page->AddString("<input type=hidden id='token' name='token' value='%s'>",
                        SCA_WebFormPage(this, web).Token().c_str());
        page->AddString("<div class='error_message' style='margin-top: 160px; margin-bottom: 20px; font-weight: "
                        "normal;'>");
        page->AddString("<p>Are you sure you would like to delete the report?</p>");
        page->AddString("</div>");
        page->AddString("<input type=submit value='Yes'>");
        page->AddString("<input type='button' value='No' data-back>");
        page->AddString("</form>");
        AddPageFooter(web);
        return 1;
    }
    std::string reason;
    // This goes through the service, where DeleteReports above calls the store and then clears the
    // commands itself.
    if (!m_service->DeleteReport(mode, id, &reason)) {
        AddErrorMessage(page, 200, 1, "Cannot delete report - " SCA_FMT_UL ": %s", id, reason.c_str());
        return 1;
    }
    page->RedirectTo("view_reports?rm=" SCA_FMT_UL, mode);
    return 1;
}
