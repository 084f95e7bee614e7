// The analyses of the reports the list's filter selects: duplicate space
// and files per host, per user and over time. The pages draw their charts in
// the browser from hidden tables; "Save" writes the analysis as a PDF file
// into the reports directory.
//
// A view lives in the server's view table and serves one request at a time
// (its Ref); the server keeps the 16 views used last and deletes the others,
// so views made by many requests do not pile up.
#include "SCA_DupWebSrv.h"

#include "SCA_DupConfigUser.h"
#include "SCA_DupHistoryChart.h"
#include "SCA_DupReportHost.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupReportUser.h"
#include "SCA_DupReportView.h"
#include "SCA_DupReportViewTable.h"
#include "SCA_SqlManager.h"
#include "SCA_Sync.h"
#include "SCA_WebFormPage.h"
#include "SCA_WebPageText.h"
#include "SPP_Config.h"
#include "tagSCA_DUP_INPUT_INFO.h"
#include "tagSCA_DUP_LABEL_INFO.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>
#include <set>

using namespace sca_web;

namespace {

// TouchReportView drops views only above this number, so the seventeenth view in use pushes out
// the one unused for longest.
constexpr std::size_t kKeptViews = 16;

// What the analysis pages add to the pages' helper: the view they show.
struct AnalysisPage : SCA_WebFormPage {
    // The view is a plain pointer that this type does not own. The Ref in AnalyzeReports holds it
    // until the page is written, so an AnalysisPage must not outlive that request.
    AnalysisPage(SCA_DupWebSrv* server, tagSCA_HTTP_WEB_DATA* data, SCA_DupReportView* shown)
        : SCA_WebFormPage(server, data), view(shown)
    {
    }
    SCA_DupReportView* view;

    // The page with its scripts, under the frame's header and a caption.
    int OpenWithScripts(const char* title, const std::vector<const char*>& scripts, const char* onload)
    {
        // The scripts are handed over before the page is opened; the caption and everything else
        // that goes into the body come after.
        for (const char* s : scripts)
            Page()->AddScript(s, "text/javascript");
        if (!OpenFramed(title, nullptr, onload))
            return 0;
        Page()->AddString("<div style='margin-top: 100px;' class='caption'>%s</div>", title);
        return 1;
    }

    // Opens the form and leaves it open, so that the lists and buttons added later are posted with
    // it; each caller writes the closing tag. The vid in the address brings the next post back to
    // the same view, with its analysis and selections, instead of starting a new one.
    void Form(SCA_ULONG type)
    {
        Page()->AddString("<form method='POST' action='analyze_reports?vid=" SCA_FMT_UL "'>", view->GetViewId());
        Page()->AddString("<input type=hidden id='token' name='token' value='%s'>", Token("reports").c_str());
        Page()->AddString("<input type='hidden' name='reports_analysis_type' value='" SCA_FMT_UL "'>", type);
        // Starts at 0. The controls carry the number of their own purpose: 1 for a check box, 2
        // for Save, 3 for the chart mode and 4 for the history chart. AnalyzeReports tells only 2
        // apart; the others just show the page again.
        Page()->AddString("<input type='hidden' name='submit_mode' value='%u'>", 0u);
    }

    // The value is the list item's id, which ApplySelection compares with the posted numbers, so
    // both must use the same list. The text is written as it comes; the callers pass it through
    // ShortName first.
    void CheckRow(const char* field, SCA_ULONG id, bool selected, const std::string& text)
    {
        Page()->AddString("<tr><td><input class='analysis_checkbox' type=checkbox data-submit-mode='%u' name='%s' "
                          "value='" SCA_FMT_UL "'%s></td><td>%s</td></tr>",
                          1u, field, id, selected ? " checked" : "", text.c_str());
    }

    // The height is in pixels and depends on the place: 436 where the list has the column to
    // itself, 154 where it shares the space with other lists.
    void Hosts(SCA_ULONG height)
    {
        Page()->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='analysis_hosts_header'>");
        Page()->AddString("<tr><th>Hosts</th></tr>");
        Page()->AddString("</table>");
        Page()->AddString("<div class='analysis_hosts' style='height: " SCA_FMT_UL "px;'>", height);
        Page()->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='analysis_hosts'>");
        // An item without an element is left out here, as in ApplySelection, so it has neither a
        // row nor a flag to change.
        for (SCA_ListItem<SCA_DupReportHost*>& item : *view->GetHosts())
            if (item.element)
                CheckRow("selected_hosts", item.id, item.element->IsSelected(),
                         ShortName(item.element->GetHostName(), 20));
        Page()->AddString("</table>");
        Page()->AddString("</div>");
    }

    void Users()
    {
        Page()->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='analysis_users_header'>");
        Page()->AddString("<tr><th>Users</th></tr>");
        Page()->AddString("</table>");
        Page()->AddString("<div class='analysis_users'>");
        Page()->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='analysis_users'>");
        for (SCA_ListItem<SCA_DupReportUser*>& item : *view->GetUsers())
            if (item.element)
                CheckRow("selected_users", item.id, item.element->IsSelected(),
                         ShortName(item.element->GetUserName(), 20));
        Page()->AddString("</table>");
        Page()->AddString("</div>");
    }

    // Writes the command and directory lists side by side. Only the history page asks for the
    // hosts here; the host and user pages place that list in their right-hand column, and asking
    // for it twice would post the same field from two lists.
    void Filters(bool withHosts)
    {
        Page()->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='analysis_filters'><tr>");
        Page()->AddString("<td>");
        Page()->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='analysis_commands_header'>");
        Page()->AddString("<tr><th>Commands</th></tr>");
        Page()->AddString("</table>");
        Page()->AddString("<div class='analysis_commands'>");
        Page()->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='analysis_commands'>");
        for (SCA_ListItem<tagSCA_DUP_LABEL_INFO*>& item : *view->GetLabels())
            if (item.element)
                CheckRow("selected_commands", item.id, item.element->Selected != 0, ShortName(item.element->Value, 32));
        Page()->AddString("</table></div></td>");
        Page()->AddString("<td>");
        Page()->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='analysis_dirs_header'>");
        Page()->AddString("<tr><th>Directories</th></tr>");
        Page()->AddString("</table>");
        Page()->AddString("<div class='analysis_dirs'>");
        Page()->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='analysis_dirs'>");
        for (SCA_ListItem<tagSCA_DUP_INPUT_INFO*>& item : *view->GetInputs())
            if (item.element)
                CheckRow("selected_dirs", item.id, item.element->Selected != 0,
                         ShortName(item.element->Description, 32));
        Page()->AddString("</table></div></td>");
        if (withHosts) {
            Page()->AddString("<td>");
            Hosts(154);
            Page()->AddString("</td>");
        }
        Page()->AddString("</tr></table>");
    }

    void SaveButton() { Page()->AddString("<input type='button' value='Save' data-submit-mode='%u'>", 2u); }

    void CloseButton()
    {
        // Goes back to the report list in the mode the view was made with, so the user returns to
        // the reports the analysis started from.
        Page()->AddString("<input type='button' value='Close' data-location='view_reports?rm=" SCA_FMT_UL "'>",
                          view->GetReportsMode());
    }
};

// Applies a posted selection to a list: present fields replace the flags,
// absent ones keep them.
template <class List, class Set>
void ApplySelection(SCA_ConfigObj* form, const char* field, List* list, Set set)
{
    // Without this test a post that lacks the field, such as the first one from the analysis form,
    // would clear every flag in the list.
    if (!HasField(form, field))
        return;
    std::vector<SCA_ULONG> ids = Ids(form, field);
    // A set makes each lookup cheap and lets a repeated id count once. With items 1, 2 and 3 and
    // the posted ids 3 and 1, the flags become 1, 0 and 1.
    std::set<SCA_ULONG> chosen(ids.begin(), ids.end());
    for (auto& item : *list)
        if (item.element)
            set(item.element, chosen.count(item.id) ? 1 : 0);
}

// Gives the local time as a fixed-width stamp, so that names with the same beginning sort by time:
// 9 March 2024, 07:05:02 becomes 20240309_070502.
std::string NowStamp()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp takes 15 characters and the closing zero, well within the buffer. The year counts
    // from 1900 and the month from 0, hence the two additions below.
    char text[32] = {};
    std::snprintf(text, sizeof(text), "%.4d%.2d%.2d_%.2d%.2d%.2d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Writes the analysis of the type as a PDF file into the reports directory
// and answers with a page linking to it.
int SaveAnalysisFile(AnalysisPage& p, SCA_ULONG type, SCA_ULONG cid)
{
    SCA_HttpPage* page = p.Page();
    static const char* const kNames[] = {"hosts", "users", "history"};
    static const char* const kTitles[] = {"Hosts Analysis Report", "Users Analysis Report", "History Analysis Report"};
    static const char* const kErrors[] = {
        "SCA_DupWebSrv::SaveAnalysisReportHosts: cannot save hosts analysis report file",
        "SCA_DupWebSrv::SaveAnalysisReportUsers: cannot save users analysis report file",
        "SCA_DupWebSrv::SaveAnalysisReportHistory: cannot save history analysis report file"};
    SPP_Config* product = p.srv->GetConfig();
    SCA_DupConfigUser* user = p.srv->GetUserConfig();
    // With the prefix abc, the users analysis gets a name like
    // abc_users_report_20240309_070502.pdf. The name is kept apart from the directory because the
    // link on the page needs it alone.
    std::string name =
        std::string(product->GetReportFilePrefix()) + "_" + kNames[type] + "_report_" + NowStamp() + ".pdf";
    std::string dir;
    // The directory is copied while the configuration is held for reading, and the file is written
    // afterwards, so a slow write does not hold up changes to the settings.
    p.srv->GetService()->Read([&] {
        dir = user->GetReportsDirectory();
        return 1;
    });
    std::string path = dir + "/" + name;
    // Only the history report takes the cid, as it covers one chart; the other two work from the
    // view's selections alone.
    int saved = type == 0   ? p.view->SaveHostsReport(product, user, path.c_str())
                : type == 1 ? p.view->SaveUsersReport(product, user, path.c_str())
                            : p.view->SaveHistoryReport(product, user, cid, path.c_str());
    if (!saved) {
        p.srv->AddErrorMessage(page, 200, 1, "%s", kErrors[type]);
        return 1;
    }
    // Reached only after the file was written, so a failed save leaves no note of a file, and the
    // link below points to one that exists.
    p.srv->NoteReportFileWritten(name);
    if (!page->OpenPage(kTitles[type]))
        return 0;
    p.srv->AddPageHeader(p.web);
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='dialog'>");
    page->AddString("<tr><th>%s</th></tr>", kTitles[type]);
    page->AddString("<tr><td><center><a href='reports/%s'>%s</a></center></td></tr>", name.c_str(), name.c_str());
    page->AddString("</table>");
    page->AddString("<div class='toolbar'>");
    page->AddString("<input type='button' value='Close' data-back>");
    page->AddString("</div>");
    p.srv->AddPageFooter(p.web);
    return 1;
}

// The pie chart of duplicate space or files per host (type 0) or per user
// (type 1), with the lists that choose what it counts.
int ShowHostsOrUsersAnalysis(AnalysisPage& p, SCA_ULONG type, SCA_ULONG chartMode)
{
    SCA_HttpPage* page = p.Page();
    bool hosts = type == 0;
    SCA_List<double> values;
    // The values are built before the page is opened, so a failure can still be answered with an
    // error page of its own.
    if (!p.view->BuildChartData(type, chartMode, &values)) {
        p.srv->AddErrorMessage(page, 200, 1,
                               hosts ? "SCA_DupWebSrv::AnalyzeHosts: cannot build chart data"
                                     : "SCA_DupWebSrv::AnalyzeUsers: cannot build chart data");
        return 1;
    }
    // Modes 0 and 1 are disk space, as an amount and in percent; anything above is the number of
    // files. The select box at the end of the page offers the same modes, 0 to 3.
    const char* title = chartMode <= 1 ? (hosts ? "Duplicate Disk Space Per Host" : "Duplicate Disk Space Per User")
                                       : (hosts ? "Duplicate Files Per Host" : "Duplicate Files Per User");
    if (!p.OpenWithScripts(title,
                           {"resources/raphael-min.js", "resources/g.raphael-min.js", "resources/g.pie-min.js",
                            hosts ? "resources/analyze_hosts.js" : "resources/analyze_users.js"},
                           "updatePieChart"))
        return 0;
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='analysis_results'><tr>");
    page->AddString("<td valign=top>");
    page->AddString(hosts ? "<div id='hosts_chart'></div>" : "<div id='users_chart'></div>");
    // With no values the hidden table is left out altogether, while the form and the lists still
    // follow, so the user can widen the selection.
    if (values.Count()) {
        page->AddString("<table style='display: none;' border=0 padding=0 cellpadding=0 cellspacing=0 "
                        "id='chart_data'>");
        // A value without a name gets an empty label, as a null must not reach the %s.
        for (SCA_ListItem<double>& item : values)
            page->AddString("<tr><td>%s</td><td>%.2f</td></tr>", item.name ? item.name : "", item.element);
        page->AddString("</table>");
    }
    p.Form(type);
    p.Filters(false);
    page->AddString("</td>");
    page->AddString("<td valign=top>");
    // The hosts page shows one tall list. The users page puts the users first and a short host
    // list below, since there the hosts only narrow down what is counted per user.
    if (hosts) {
        p.Hosts(436);
    } else {
        p.Users();
        p.Hosts(154);
    }
    page->AddString("</td>");
    page->AddString("</tr></table>");
    page->AddString("<div class='toolbar'>");
    p.SaveButton();
    page->AddString("<select name='analysis_chart_mode' class='analysis_chart_mode' data-submit-mode='%u'>", 3u);
    const char* per = hosts ? "Host" : "User";
    page->AddString("<option value='%u'%s>Show Disk Space Per %s</option>", 0u, chartMode == 0 ? " selected" : "", per);
    // The percent sign is written as an HTML entity because this text is a format string, in which
    // a plain one would start a conversion.
    page->AddString("<option value='%u'%s>Show Disk Space Per %s (&#37;)</option>", 1u,
                    chartMode == 1 ? " selected" : "", per);
    page->AddString("<option value='%u'%s>Show Number of Files Per %s</option>", 2u, chartMode == 2 ? " selected" : "",
                    per);
    page->AddString("<option value='%u'%s>Show Number of Files Per %s (&#37;)</option>", 3u,
                    chartMode == 3 ? " selected" : "", per);
    page->AddString("</select>");
    p.CloseButton();
    page->AddString("</div>");
    page->AddString("</form>");
    p.srv->AddPageFooter(p.web);
    return 1;
}

// The history chart of one selected chart (cid, or the first selected),
// with its statistics and the lists that choose what it counts.
int ShowHistoryAnalysis(AnalysisPage& p, SCA_ULONG cid, SCA_ULONG chartMode)
{
    SCA_HttpPage* page = p.Page();
    // Has to come first: the chart list in the toolbar shows the charts by the selection that this
    // call settles, and its count decides between the two pages.
    SCA_ULONG selected = p.view->SelectHistoryCharts();
    if (selected == 0) {
        // No chart means no scripts and no onload function. The filters still appear below, which
        // is the way out of an empty selection.
        if (!p.OpenWithScripts("No History Charts Selected", {}, nullptr))
            return 0;
        p.Form(2);
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='analysis_history'>");
        page->AddString("<tr><td valign=top>");
        page->AddString("<div id='no_history_charts_selected'></div>");
    } else {
        SCA_List<double> values;
        double minimum = 0, maximum = 0, average = 0;
        char title[260] = {};
        // Fills the values, the three statistics and the title together, before anything is
        // written, so that a failure can answer with a message alone.
        if (!p.view->BuildChartDataHistory(cid, chartMode, &values, &minimum, &maximum, &average, title,
                                           sizeof(title))) {
            p.srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::AnalyzeHistory: cannot build chart data");
            return 1;
        }
        // The history page offers the modes 0 and 2 only, so any mode but 0 is a count of files.
        const char* unit = chartMode ? "Files" : "MB";
        auto words = [](const char* label, std::string* date, std::string* time) {
            std::string text(label ? label : "");
            // The split is at the first blank: "2024-03-09 07:05" gives the date 2024-03-09 and
            // the time 07:05. A label without a blank is taken as a date with an empty time, and a
            // null label leaves both empty.
            std::size_t blank = text.find(' ');
            *date = text.substr(0, blank);
            *time = blank == std::string::npos ? std::string() : text.substr(blank + 1);
        };
        std::string firstDate, firstTime, lastDate, lastTime;
        // An empty list has no head or tail to read. The four texts then stay empty, and the
        // statistics show no dates.
        if (values.GetHead()) {
            words(values.GetHead()->name, &firstDate, &firstTime);
            words(values.GetTail()->name, &lastDate, &lastTime);
        }
        if (!p.OpenWithScripts(title,
                               {"resources/raphael-min.js", "resources/g.raphael-min.js", "resources/flotr2.min.js",
                                "resources/analyze_history.js"},
                               "updateHistoryChart"))
            return 0;
        p.Form(2);
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='analysis_history'>");
        page->AddString("<tr><td valign=top>");
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='history_chart'>");
        page->AddString("<tr><td valign=top>");
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='history_statistics'>");
        page->AddString("<tr><th>Statistics</th></tr>");
        page->AddString(
            "<tr><td><table border=0 padding=0 cellpadding=0 cellspacing=0 class='history_statistics_data'>");
        page->AddString("<tr><td>Minimum:</td><td>%.0f %s</td></tr>", minimum, unit);
        page->AddString("<tr><td>Maximum:</td><td>%.0f %s</td></tr>", maximum, unit);
        page->AddString("<tr><td>Average:</td><td>%.0f %s</td></tr>", average, unit);
        page->AddString("<tr><td>Reports:</td><td>" SCA_FMT_UL "</td></tr>", values.Count());
        page->AddString("<tr><td>From:</td><td>%s</td></tr>", firstTime.c_str());
        page->AddString("<tr><td>Date:</td><td>%s</td></tr>", firstDate.c_str());
        page->AddString("<tr><td>To:</td><td>%s</td></tr>", lastTime.c_str());
        page->AddString("<tr><td>Date:</td><td>%s</td></tr>", lastDate.c_str());
        page->AddString("</table></td></tr>");
        page->AddString("</table>");
        page->AddString("<td valign=top><div id='history_chart'><div id='history_chart_data'></div></div>");
        // Newer searches of the chart's input that the history leaves out
        // are named, so the chart is not read as the input's latest state.
        const std::string leftOut = p.view->HistoryLeftOutNote(p.view->FindHistoryChart(cid));
        if (!leftOut.empty())
            page->AddString("<div class='history_note' id='history_left_out'>%s</div>", leftOut.c_str());
        if (values.Count()) {
            // The axis gets a margin of 10 on both sides but never goes below zero, as neither
            // space nor files can be negative. A minimum of 4 and a maximum of 30 give an axis
            // from 0 to 40.
            double lo = minimum - 10;
            if (lo < 0)
                lo = 0;
            double hi = maximum + 10;
            page->AddString("<table style='display: none;' border=0 padding=0 cellpadding=0 cellspacing=0 "
                            "id='yaxis_format' min='%.0f' max='%.0f'>",
                            lo, hi);
            // Three marks, at the bottom, the middle and the top; for an axis from 0 to 40 these
            // are 0, 20 and 40. The first cell is the position and the second the text with its
            // unit.
            for (double y : {lo, lo + (hi - lo) * 0.5, hi})
                page->AddString("<tr><td>%.0f</td><td>%.0f %s</td></tr>", y, y, unit);
            page->AddString("</table>");
            page->AddString("<table style='display: none;' border=0 padding=0 cellpadding=0 cellspacing=0 "
                            "id='history_data'>");
            // The horizontal position is the report's place in the list, not its time, so reports
            // are evenly spaced however far apart they were made.
            SCA_ULONG pos = 0;
            for (SCA_ListItem<double>& item : values) {
                page->AddString("<tr><td>" SCA_FMT_UL "</td><td>%.2f</td></tr>", pos, item.element);
                ++pos;
            }
            page->AddString("</table>");
        }
        page->AddString("</td></tr></table>");
    }
    page->AddString("</td></tr>");
    page->AddString("<tr><td valign=top>");
    p.Filters(true);
    page->AddString("</td></tr>");
    page->AddString("</table>");
    page->AddString("<div class='toolbar'>");
    p.SaveButton();
    page->AddString("<select name='cid' class='history_chart_select' data-submit-mode='%u'>", 4u);
    // Only selected charts can be chosen, so narrowing the filters also shortens this list. In the
    // page without charts the box is therefore empty.
    for (SCA_ListItem<SCA_DupHistoryChart*>& item : *p.view->GetHistoryCharts()) {
        SCA_DupHistoryChart* c = item.element;
        if (!c || !c->IsSelected())
            continue;
        std::string text =
            std::string(c->GetHostName()) + " - " + c->GetReportLabel() + " - " + c->GetInputDescription();
        // When cid matches none of the charts, no option is marked and the browser shows the first
        // one.
        page->AddString("<option value='" SCA_FMT_UL "'%s>%s</option>", c->GetChartId(),
                        c->GetChartId() == cid ? " selected" : "", ShortName(text.c_str(), 56).c_str());
    }
    page->AddString("</select>");
    page->AddString("<select name='analysis_chart_mode' class='analysis_chart_mode' data-submit-mode='%u'>", 3u);
    page->AddString("<option value='%u'%s>Show Disk Space Usage</option>", 0u, chartMode == 0 ? " selected" : "");
    page->AddString("<option value='%u'%s>Show Number of Files</option>", 2u, chartMode == 2 ? " selected" : "");
    page->AddString("</select>");
    p.CloseButton();
    page->AddString("</div>");
    page->AddString("</form>");
    p.srv->AddPageFooter(p.web);
    return 1;
}

} // namespace

// Called for each use of a view, whether it was just made or found again. The list of ids runs
// from the view unused for longest to the one used last.
void SCA_DupWebSrv::TouchReportView(SCA_ULONG viewId)
{
    std::vector<SCA_ULONG> dropped;
    {
        std::lock_guard<std::mutex> guard(m_viewLock);
        // The id is taken out before it is added at the end, so it is in the list once. With 3, 5,
        // 8 in the list, a use of 5 gives 3, 8, 5.
        m_viewIds.erase(std::remove(m_viewIds.begin(), m_viewIds.end(), viewId), m_viewIds.end());
        m_viewIds.push_back(viewId);
        // Drops from the front, where the oldest uses are. The view touched by this call is at the
        // end, so this call never drops it.
        while (m_viewIds.size() > kKeptViews) {
            dropped.push_back(m_viewIds.front());
            m_viewIds.erase(m_viewIds.begin());
        }
    }
    // Done after the lock is released, since the lock guards only the list of ids. A deletion thus
    // does not keep other requests waiting to record their views.
    for (SCA_ULONG id : dropped)
        m_reportViews->DeleteReportView(id);
}

// Asks for the kind of analysis and passes the report list's filter on in hidden fields. The form
// posts without a vid, which is how AnalyzeReports knows that it has to make a new view.
int SCA_DupWebSrv::ShowAnalyzeForm(tagSCA_HTTP_WEB_DATA* web, SCA_ULONG reportsMode, int filterActive,
                                   SCA_ULONG filterMode, const char* filterValue)
{
    SCA_HttpPage* page = &web->reply->page;
    if (!page->OpenPage("Analyze Reports"))
        return 0;
    AddPageHeader(web);
    page->AddString("<form method='POST' action='analyze_reports'>");
    page->AddString("<input type=hidden id='token' name='token' value='%s'>",
                    SCA_WebFormPage(this, web).Token("reports").c_str());
    page->AddString("<input type='hidden' name='reports_mode' value='" SCA_FMT_UL "'>", reportsMode);
    page->AddString("<input type='hidden' name='filter_active' value='%d'>", filterActive);
    page->AddString("<input type='hidden' name='filter_mode' value='" SCA_FMT_UL "'>", filterMode);
    // The filter value is free text that goes into a quoted attribute, so it passes through
    // FieldText; the other hidden values are numbers.
    page->AddString("<input type='hidden' name='filter_value' value='%s'>", FieldText(filterValue).c_str());
    page->AddString("<div style='margin-top: 100px;' class='caption'>Analyze Duplicate Files Reports</div>");
    page->AddString("<table style='margin-top: 10px; margin-bottom: 20px;' border=0 padding=0 cellpadding=0 "
                    "cellspacing=0 class='dialog'>");
    page->AddString("<tr><td>Analysis Type:</td>");
    page->AddString("<td><select name='reports_analysis_type' class='reports_analysis_type'>");
    page->AddString("<option value='%u'>Analyze Duplicate Files Per Host</option>", 0u);
    page->AddString("<option value='%u'>Analyze Duplicate Files Per User</option>", 1u);
    page->AddString("<option value='%u'>Analyze Duplicate Files History</option>", 2u);
    page->AddString("</select></td></tr>");
    page->AddString("</table>");
    page->AddString("<input type=submit value='Analyze'>");
    page->AddString("<input type='button' value='Cancel' data-back>");
    page->AddString("</form>");
    AddPageFooter(web);
    return 1;
}

// The first post, from the analysis form, builds a view and analyzes the reports. Every later one
// names that view in the URL, changes its selections and draws it again without reading the
// reports anew.
int SCA_DupWebSrv::AnalyzeReports(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_HttpPage* page = &web->reply->page;
    SCA_ConfigObj* form = web->request->GetPostData();
    SCA_ULONG type = Number(form, "reports_analysis_type", 0);
    SCA_ULONG chartMode = Number(form, "analysis_chart_mode", 0);
    SCA_ULONG submitMode = Number(form, "submit_mode", 0);
    SCA_ULONG cid = Number(form, "cid", SCA_NONE);

    // Holds the view for the whole request. All that follows, including the page functions, works
    // on the plain pointer taken from it, so it must stay in scope to the end.
    SCA_DupReportViewRef view;
    if (HasField(web->urlParams, "vid")) {
        SCA_ULONG vid = Number(web->urlParams, "vid", SCA_NONE);
        // A page in the browser can outlive its view: once 16 others have been used, the view is
        // dropped and the ID on the page no longer names one.
        if (!m_reportViews->GetReportView(vid, &view) || !view) {
            AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::AnalyzeReports: cannot access report view - " SCA_FMT_UL,
                            vid);
            return 1;
        }
        TouchReportView(vid);
    } else {
        SCA_ULONG mode = Number(form, "reports_mode", 0);
        SCA_LONG active = 0;
        form->GetField("filter_active", &active);
        SCA_ULONG column = Number(form, "filter_mode", 1);
        std::string value = PostedField(form, "filter_value");
        std::unique_ptr<SCA_SqlManager> sql;
        // Only reports mode 1 needs the database. In the other modes the pointer stays null and is
        // passed to the analysis like that.
        if (mode == 1) {
            std::string source, user, password;
            int odbc = 0;
            // The settings are copied together during one read, so they belong to the same state
            // of the configuration, and the connection is made afterwards without holding it.
            m_service->Read([&] {
                odbc = m_userConfig->GetEnableOdbc();
                source = m_userConfig->GetOdbcDataSource();
                user = m_userConfig->GetOdbcUser();
                password = m_userConfig->GetOdbcPassword();
                return 1;
            });
            if (!odbc) {
                AddInfoMessage(page, 200, 1, "The SQL Database is not configured.");
                return 1;
            }
            // This form of new gives null instead of throwing, which is why the pointer is tested
            // next.
            sql.reset(new (std::nothrow) SCA_SqlManager(m_productConfig, m_userConfig, m_params));
            if (!sql) {
                AddErrorMessage(page, 200, 1, "Cannot create SQL database manager.");
                return 1;
            }
            if (!sql->Connect(source.c_str(), user.c_str(), password.c_str(), nullptr, 0)) {
                AddErrorMessage(page, 200, 1, "Cannot connect to the specified ODBC data source.");
                return 1;
            }
        }
        if (!m_reportViews->AddReportView(mode, active != 0, column, 0, value.c_str(), &view) || !view) {
            AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::AnalyzeReports: cannot create reports view");
            return 1;
        }
        // Entered in the list before the analysis runs, so a view whose analysis fails is also
        // counted and dropped in its turn.
        TouchReportView(view->GetViewId());
        // The database manager ends with this block, so the view must have all it needs from it
        // when this call returns; the pages are drawn later without it.
        if (!view->AnalyzeReports(sql.get(), type)) {
            AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::AnalyzeReports: cannot analyze reports");
            return 1;
        }
    }
    SCA_DupReportView* v = view.get();
    // A comparison needs at least two hosts, and the same holds for users below, while a single
    // chart is enough for the history. These tests count the whole lists and not the selected
    // entries.
    if (type == 0 && v->GetHosts()->Count() < 2) {
        AddInfoMessage(page, 200, 1,
                       "There are not enough reports to perform the hosts analysis.<br><br>Analyze "
                       "multiple servers or NAS storage devices and try again.");
        return 1;
    }
    if (type == 1 && v->GetUsers()->Count() < 2) {
        AddInfoMessage(page, 200, 1,
                       "There are not enough reports to perform the users analysis.<br><br>Analyze "
                       "duplicate files owned by multiple users and try again.");
        return 1;
    }
    if (type == 2 && v->GetHistoryCharts()->Count() < 1) {
        AddInfoMessage(page, 200, 1,
                       "There are not enough reports to perform the history analysis.<br><br>Setup "
                       "periodic analysis operations and try again.");
        return 1;
    }
    // The selections come after the view is found and before anything is drawn or saved, so both
    // the page and the PDF file show what was just posted. A new view keeps the flags it was made
    // with, as the first form posts none of these fields.
    ApplySelection(form, "selected_hosts", v->GetHosts(), [](SCA_DupReportHost* h, int on) { h->SetSelected(on); });
    ApplySelection(form, "selected_users", v->GetUsers(), [](SCA_DupReportUser* u, int on) { u->SetSelected(on); });
    ApplySelection(form, "selected_commands", v->GetLabels(),
                   [](tagSCA_DUP_LABEL_INFO* l, int on) { l->Selected = static_cast<SCA_ULONG>(on); });
    ApplySelection(form, "selected_dirs", v->GetInputs(),
                   [](tagSCA_DUP_INPUT_INFO* i, int on) { i->Selected = static_cast<SCA_ULONG>(on); });
    // Called once after all four lists and before any chart is built, because the flags of labels
    // and inputs are written directly, without a method that could notice the change.
    v->InputFlagsChanged();

    // Past this point the type is 0, 1 or 2. SaveAnalysisFile uses it as an index without a test
    // of its own, so this check has to stay ahead of it.
    if (type > 2) {
        AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::AnalyzeReports: Invalid reports analysis type - " SCA_FMT_UL,
                        type);
        return 1;
    }
    AnalysisPage p{this, web, v};
    // Saving replaces the chart page with the one that links to the file. It comes after the
    // selections were applied, so the file holds the same data the chart would.
    if (submitMode == 2)
        return SaveAnalysisFile(p, type, cid);
    if (type == 0 || type == 1)
        return ShowHostsOrUsersAnalysis(p, type, chartMode);
    return ShowHistoryAnalysis(p, cid, chartMode);
}
