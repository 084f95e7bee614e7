// The results view of one stored report (its sets, at most 1000 rows, and
// the category panel with its filter), one set's files, and the removal
// choices made from them.
//
// The loaded report is shared by every page, web task and connection that
// asks the store for it, so each page holds the report's lock
// (SCA_WebReportLocks) for as long as it uses it: shared to read,
// exclusive to change actions, originals, selections or the filtered marks
// (a filter pass writes them, also on a plain showing of a filtered view).
// The display state is taken after the report's lock, never before.
//
// Removal: the choices live in the store's loaded report, and the task
// manager loads its own copy of the report file; so the page writes the
// loaded report to its file under the exclusive lock and only then asks for
// the task, without any lock held while it waits.
//
// A category's tick box carries its name as a token that leads back to the
// name's bytes (CategoryToken): a name is made of a file's bytes (an
// extension, a user name), which need not be UTF-8, and a page can only
// show, and a browser only post back, UTF-8.
#include "SCA_DupWebSrv.h"
#include "SCA_HttpDecode.h"
#include "SCA_Sync.h"
#include "SCA_WebFormPage.h"

#include "SCA_DupCategoryRule.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupFilter.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportDisplay.h"
#include "SCA_DupReportManager.h"
#include "SCA_DupSet.h"
#include "SCA_DupTask.h"
#include "SCA_DupTaskManager.h"
#include "SCA_Escape.h"
#include "SCA_Report.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_WebPageText.h"
#include "SPP_DateString.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>

using namespace sca_web;

namespace {

// Limits the rows written, not the sets walked. A report with more sets says "Top 1000" in its
// title.
constexpr SCA_ULONG kMaxSetRows = 1000;
// The full length of a bar in pixels, a little less than the 84 pixels of its column.
constexpr SCA_ULONG kBarWidth = 74;
// The longest destination a set keeps (its field less the end byte).
constexpr SCA_ULONG kMaxActionValue = SCA_DUPSET_ACTION_VALUE_SIZE - 1;

// One way of sorting the files into categories: the code used by the display and by BuildFilter,
// the text in the select, and the heading of the category panel.
struct ClsMode {
    SCA_ULONG mode;
    const char* option;
    const char* title;
};
// The order is that of the select, not of the codes. BuildFilter accepts 100 to 109 and 117 to
// 119, which are exactly the codes listed here; an entry outside those ranges would be offered and
// then refused when the filter is set.
const ClsMode kClsModes[] = {
    {100, "Categorize Duplicate Files By Extension", "Duplicate Files Categorized By Extension"},
    {102, "Categorize Duplicate Files By File Size", "Duplicate Files Categorized By File Size"},
    {101, "Categorize Duplicate Files By File Type", "Duplicate Files Categorized By File Type"},
    {107, "Categorize Duplicate Files By Creation Date", "Duplicate Files Categorized By Creation Date"},
    {108, "Categorize Duplicate Files By Modification Date", "Duplicate Files Categorized By Modification Date"},
    {109, "Categorize Duplicate Files By Last Access Date", "Duplicate Files Categorized By Last Access Date"},
    {117, "Categorize Duplicate Files By Creation Year", "Duplicate Files Categorized By Creation Year"},
    {118, "Categorize Duplicate Files By Modification Year", "Duplicate Files Categorized By Modification Year"},
    {119, "Categorize Duplicate Files By Last Access Year", "Duplicate Files Categorized By Last Access Year"},
    {104, "Categorize Duplicate Files By Creation Time", "Duplicate Files Categorized By Creation Time"},
    {105, "Categorize Duplicate Files By Modification Time", "Duplicate Files Categorized By Modification Time"},
    {106, "Categorize Duplicate Files By Last Access Time", "Duplicate Files Categorized By Last Access Time"},
    {103, "Categorize Duplicate Files By User Name", "Duplicate Files Categorized By User Name"},
};

struct RemovalAction {
    SCA_ULONG code;
    const char* text;
};
// The table holds the codes 1 to 6 in the order of the select. IsRemovalAction tests for the same
// range and NeedsDestination picks out the two that move files, so a new action has to be entered
// in all three places.
const RemovalAction kRemovalActions[] = {
    {1, "Replace With Shortcuts"}, {6, "Replace With Hard Links"}, {3, "Move To Directory"},
    {4, "Compress Duplicates"},    {5, "Compress and Move To"},    {2, "Delete Duplicates"},
};

bool IsRemovalAction(SCA_ULONG code)
{
    // 0, which Number gives for a missing field, and SCA_NONE, which ClearRemovalActions stores
    // for "no action", both count as no action here.
    return code >= 1 && code <= 6;
}

bool NeedsDestination(SCA_ULONG code)
{
    return code == 3 || code == 5;
}

// A bar of at most kBarWidth pixels for value against the reference; 0
// against a zero reference.
long BarWidth(SCA_UINT64 value, SCA_UINT64 reference)
{
    if (reference == 0 || value == 0)
        return 0;
    // A value of 50 against a reference of 200 gives 18.5 and so a bar of 18 pixels. The division
    // is made in floating point, since whole numbers would give 0 for every value below the
    // reference.
    double width = static_cast<double>(value) / static_cast<double>(reference) * kBarWidth;
    // A value can exceed its reference: the unfiltered view measures against the first set in the
    // list, whatever the sizes of the others.
    if (width > kBarWidth)
        return kBarWidth;
    return width < 0 ? 0 : static_cast<long>(width);
}

// A file's path as every page shows a name: bytes that are not UTF-8 as the
// exports write them, so that two copies differing in one byte never read
// alike where the user picks the original.
std::string FullName(SCA_DupReport* report, SCA_DupFile* file)
{
    char buffer[4096] = {};
    // If the path cannot be built, the file's bare name is shown, so the row still says something
    // about the file.
    if (!report->GetPathHash()->BuildFullName(file->GetPathId(), file->GetName(), buffer, sizeof(buffer)))
        return SCA_ShownName(file->GetName());
    return SCA_ShownName(buffer);
}

std::string ActionText(SCA_DupReport* report, SCA_DupSet* set)
{
    char buffer[4096 + 64] = {};
    set->BuildActionTypeDescr(report->GetPathHash(), buffer, sizeof(buffer));
    return buffer;
}

// A time that cannot be converted or written gives an empty text, which leaves the table cell
// empty and not the page broken.
std::string DateTimeText(SCA_UINT64 absTime)
{
    tagSCA_DATE date{};
    tagSCA_TIME time{};
    char text[SCA_HTTP_TEXT_SIZE] = {};
    if (!SCA_ConvertAbsTime(absTime, &date, &time) || !SPP_BuildDateTimeString(&date, &time, text, sizeof(text)))
        return "";
    return text;
}

// The report of the request's "rid" and "rm" and its lock, or an answered
// error page (result 0).
struct ReportAccess {
    // Meant to be used in a fixed order: Open first, then the caller locks lock->rw, shared or
    // exclusive as it needs, and then Set or Display. After a failed step the error page is
    // already written and the handler just returns 1.
    ReportAccess(SCA_DupWebSrv* s, tagSCA_HTTP_WEB_DATA* w) : srv(s), web(w) {}
    SCA_DupWebSrv* srv;
    tagSCA_HTTP_WEB_DATA* web;
    SCA_ULONG id = SCA_NONE;
    SCA_ULONG mode = 0;
    SCA_DupReportRef report;
    // A handler's guard on this lock is declared after its ReportAccess, so it unlocks before this
    // reference and the report's are dropped.
    SCA_WebReportLockRef lock;

    // forcedMode replaces the request's "rm" unless it is SCA_NONE. ExecuteRemovalActions passes 0
    // so that it works on a local report.
    int Open(const char* missingText, SCA_ULONG forcedMode = SCA_NONE)
    {
        SCA_HttpPage* page = &web->reply->page;
        mode = forcedMode != SCA_NONE ? forcedMode : Number(web->urlParams, "rm", 0);
        if (!HasField(web->urlParams, "rid")) {
            srv->AddErrorMessage(page, 200, 1, "%s", missingText);
            return 0;
        }
        id = Number(web->urlParams, "rid", SCA_NONE);
        if (!srv->GetReportManager()->GetReport(mode, id, &report) || !report) {
            srv->AddErrorMessage(page, 200, 1, "Cannot access report - " SCA_FMT_UL, id);
            return 0;
        }
        // This fetches the lock and does not take it: whether shared or exclusive is right depends
        // on what the caller will do.
        lock = srv->GetReportLocks()->Get(mode, id);
        return 1;
    }

    // The set of the request's "id", or an answered error page (null).
    SCA_DupSet* Set()
    {
        // Call it with the report's lock held. The set belongs to the loaded report, so the
        // pointer is good for as long as the report reference is kept.
        SCA_HttpPage* page = &web->reply->page;
        if (!HasField(web->urlParams, "id")) {
            srv->AddErrorMessage(page, 200, 1, "Set ID is missing.");
            return nullptr;
        }
        SCA_ULONG setId = Number(web->urlParams, "id", SCA_NONE);
        SCA_DupSet* set = nullptr;
        if (!report->GetSet(setId, &set) || !set) {
            srv->AddErrorMessage(page, 200, 1, "Cannot access dup set - " SCA_FMT_UL, setId);
            return nullptr;
        }
        return set;
    }

    // Call it after taking the report's lock, in the order set out above. The display is found by
    // the report id alone, without the mode.
    int Display(SCA_DupReportDisplayRef* display)
    {
        if (srv->GetReportManager()->GetReportDisplay(id, display) && *display)
            return 1;
        srv->AddErrorMessage(&web->reply->page, 200, 1, "Cannot get report display - " SCA_FMT_UL, id);
        return 0;
    }

    // The sets a bulk choice applies to: the filtered ones while the
    // report's category filter is on, else all.
    template <class Fn>
    void ForAffectedSets(int filterActive, Fn fn)
    {
        // IsFiltered reads the marks left by the last filter pass of ShowReportResults, so a bulk
        // choice reaches the sets the user last saw selected. fn runs in the middle of the walk
        // and must not add or remove sets.
        for (SCA_ListItem<SCA_DupSet*>& item : *report->GetSetList())
            if (item.element && (!filterActive || item.element->IsFiltered()))
                fn(item.element);
    }
};

std::string ReportLink(const char* page, SCA_ULONG id, SCA_ULONG mode)
{
    return std::string(page) + "?rid=" + std::to_string(id) + "&rm=" + std::to_string(mode);
}

// The filter a results form posts: "Clear Filter" (submit mode 1) and a
// change of the categorizing (2) clear it, else the ticked categories make
// it (none ticked clears it too). A category the filter cannot take leaves
// it cleared, with the reason in refusal.
void ApplyPostedFilter(SCA_DupWebSrv* srv, SCA_ConfigObj* form, SCA_DupReport* report, SCA_DupReportDisplay* display,
                       std::string* refusal)
{
    // Works on the display alone; the filter pass over the sets follows in ShowReportResults. The
    // caller holds the exclusive lock, as it does for every POST.
    SCA_ULONG submitMode = Number(form, "submit_mode", 0);
    // The mode is set before anything else, because a change of the categorizing must keep the new
    // mode while clearing the filter, and because GetCategories and BuildFilter below go by it. A
    // form without the field keeps the present mode.
    display->SetFilterMode(Number(form, "filter_mode", display->GetFilterMode()));
    // The flag, the rules and the ticks are cleared together. Ticks left behind would show boxes
    // checked in the panel while no filter is on.
    if (submitMode == 1 || submitMode == 2) {
        display->SetFilterActive(0);
        display->GetFileFilter()->ClearAll();
        display->ClearSelectedCategories();
        return;
    }
    SCA_DupCategories* cats = nullptr;
    if (!display->GetCategories(report, &cats) || !cats)
        return;
    // BuildFilter writes to two places: the ticked names go into the categories' selection, from
    // which the panel checks its boxes, and the rules go into the display's file filter.
    if (srv->BuildFilter(display->GetFilterMode(), form, cats->GetSelectedCategories(), display->GetFileFilter(),
                         refusal)) {
        // Init follows BuildFilter, since that call empties and refills the rule list, and the
        // rules added there have to be in place for it. The filter is switched on last, when it is
        // ready to run.
        display->GetFileFilter()->Init(srv->GetConfig(), srv->GetUserConfig(), srv->GetParams());
        display->SetFilterActive(1);
    } else {
        // BuildFilter can fail halfway, for instance with two rules added and the third category
        // refused, so what it left behind is cleared and the view falls back to all sets.
        display->SetFilterActive(0);
        display->GetFileFilter()->ClearAll();
        display->ClearSelectedCategories();
    }
}

// The results page of a report without sets to show: it still names its
// report, and a filter that left nothing can be cleared here.
int ShowNoResults(SCA_DupWebSrv* srv, tagSCA_HTTP_WEB_DATA* web, SCA_DupReport* report, int filterActive,
                  SCA_ULONG reportId, SCA_ULONG reportsMode, const std::string& closeUrl)
{
    SCA_HttpPage* page = &web->reply->page;
    // Used both as the page title and as the caption, so the two agree.
    std::string caption = std::string(report->GetLabel()) + (filterActive ? " - Filter Active" : "");
    if (!SCA_WebFormPage(srv, web).OpenFramed(caption.c_str()))
        return 0;
    page->AddString("<div style='margin-top: 100px;' class='caption'>%s</div>", caption.c_str());
    srv->AddInfoMessage(page, 20, 0, "No Duplicate Files To Display");
    page->AddString("<form method='POST' action='view_report?rid=" SCA_FMT_UL "&rm=" SCA_FMT_UL "'>", reportId,
                    reportsMode);
    page->AddString("<input type=hidden id='token' name='token' value='%s'>",
                    SCA_WebFormPage(srv, web).Token().c_str());
    page->AddString("<input type='hidden' name='submit_mode' value='%u'>", 0u);
    page->AddString("<div class='toolbar'>");
    // The form has no other use for submit_mode here. Without this button a filter matching
    // nothing would leave the user without a way back to the sets from this page.
    if (filterActive)
        page->AddString("<input type='button' value='Clear Filter' data-submit-mode='%u'>", 1u);
    page->AddString("<input type='button' value='Properties' data-location='report_details?rid=" SCA_FMT_UL
                    "&rm=" SCA_FMT_UL "'>",
                    reportId, reportsMode);
    page->AddString("<input type='button' value='Close' data-location='%s'>", closeUrl.c_str());
    page->AddString("</div>");
    page->AddString("</form>");
    srv->AddPageFooter(web);
    return 1;
}

// The rows of the sets shown (the filtered ones while the filter is on, at
// most kMaxSetRows of shown), each bar measured against reference.
void AddSetRows(SCA_HttpPage* page, SCA_DupReport* report, int filterActive, SCA_ULONG shown, SCA_UINT64 reference,
                SCA_ULONG reportId, SCA_ULONG reportsMode)
{
    // Counts the rows written, not the sets walked, so that the row classes, the widths and the
    // limit are not upset by sets passed over.
    SCA_ULONG row = 0;
    for (SCA_ListItem<SCA_DupSet*>* it = report->GetSetList()->GetHead(); it && row < kMaxSetRows; it = it->next) {
        SCA_DupSet* set = it->element;
        if (!set || (filterActive && !set->IsFiltered()) || set->GetFileCount() == 0)
            continue;
        SCA_DupFile* original = set->GetOriginalFile();
        // A set without a chosen original is named by its first file. SetPagePart falls back in
        // the same way, so both pages mark the same file.
        if (!original && set->GetFileList()->GetHead())
            original = set->GetFileList()->GetHead()->element;
        std::string path = original ? ShortName(FullName(report, original).c_str(), 50) : std::string();
        // The classes tell the style sheet which rows are at the edges. With three rows they are
        // "fr", "nr" and "lr"; a single row is first and last at once and gets "bkr".
        const char* rowClass = shown == 1 ? "bkr" : row == 0 ? "fr" : row == shown - 1 ? "lr" : "nr";
        page->AddString(
            "<tr class='%s'><td style='text-align: center;'%s><img align=top src='resources/%s'></td><td><a "
            "href='view_dup_set?rid=" SCA_FMT_UL "&rm=" SCA_FMT_UL "&id=" SCA_FMT_UL
            "'>%s</a></td><td%s>%s</td><td%s>" SCA_FMT_UL "</td><td%s>%s</td><td%s><div class='pbar' "
            "style='width: %ldpx;'></div></td></tr>",
            rowClass, Width(row, " width=28"), set->GetSelectedFileCount() ? "dupset_sel_16px.png" : "dupset_16px.png",
            reportId, reportsMode, set->GetSetId(), path.c_str(), Width(row, " width=200"),
            ShortName(ActionText(report, set).c_str(), 24).c_str(), Width(row, " width=100"), set->GetFileCount(),
            Width(row, " width=100"), SizeText(set->GetDiskSpace()).c_str(), Width(row, " width=84"),
            BarWidth(set->GetDiskSpace(), reference));
        ++row;
    }
}

// A category name as its tick box carries it: printable ASCII as it is but
// '%', every other byte as %XX, which the filter decodes (the page's own
// escaping keeps the rest). Names of plain words read the same.
std::string CategoryToken(const char* name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string token;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        // '%' is written as %25, or a name containing it would decode to something else: "50%"
        // becomes "50%25", and the two UTF-8 bytes C3 A9 become "%C3%A9". The byte is made
        // unsigned first, since a negative char would fail these comparisons and index outside
        // kHex.
        if (c >= 0x20 && c < 0x7F && c != '%') {
            token += static_cast<char>(c);
            continue;
        }
        token += '%';
        // The upper four bits give the first digit, the lower four the second: for C3 these are 12
        // and 3, so "C3".
        token += kHex[c >> 4];
        token += kHex[c & 0x0F];
    }
    return token;
}

// The category panel: a row with a tick box per category of the report's
// categorizing, under its title.
void AddCategoryRows(SCA_HttpPage* page, SCA_DupCategories* cats, const char* title)
{
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='filters_header'>");
    page->AddString("<tr><th style='padding: 0px;' width=28></th><th>%s</th><th width=100>Duplicates</th><th "
                    "width=84>Disk Space</th><th width=116></th></tr>",
                    title);
    page->AddString("</table>");
    page->AddString("<div class='filters'>");
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='filters'>");
    SCA_ULONG count = cats->GetCategoryCount();
    for (SCA_ULONG i = 0; i < count; ++i) {
        tagSCA_CLS_CATEGORY* c = cats->GetCategories()[i];
        if (!c)
            continue;
        // An unnamed category gets an empty token, which BuildFilter passes over.
        const char* name = c->name ? c->name : "";
        // The name is used in three forms: as a token in the box's value, as its own bytes to look
        // up whether it is ticked, and made readable and shortened for the user. The bar is
        // measured against the space of all categories together, so it shows a share of the whole,
        // unlike the bars of the sets.
        page->AddString("<tr class='%s'><td%s><center><input type='checkbox' name='filters' value='%s'%s></center>"
                        "</td><td>%s</td><td%s>" SCA_FMT_UL "</td><td%s>%s</td><td%s><div class='pbar' "
                        "style='width: %ldpx;'></div></td></tr>",
                        RowClass(i, count), Width(i, " width=28"), CategoryToken(name).c_str(),
                        cats->IsCategorySelected(name) ? " checked" : "",
                        ShortName(SCA_ShownName(name).c_str(), 50).c_str(), Width(i, " width=100"), c->fileCount,
                        Width(i, " width=100"), SizeText(c->diskSpace).c_str(), Width(i, " width=84"),
                        BarWidth(c->diskSpace, cats->GetTotalSpace()));
    }
    page->AddString("</table>");
    page->AddString("</div>");
}

} // namespace

const char* SCA_DupWebSrv::GetCategoryTitle(SCA_ULONG mode)
{
    for (const ClsMode& m : kClsModes)
        if (m.mode == mode)
            return m.title;
    // Reached for a mode outside kClsModes. Such a mode can arrive, because the posted filter_mode
    // is stored in the display before it is checked.
    return "Duplicate Files Categories";
}

// Shows the report named in the address. Close leads back to the report list in the same mode.
int SCA_DupWebSrv::ViewReport(tagSCA_HTTP_WEB_DATA* web)
{
    if (!HasField(web->urlParams, "rid")) {
        AddErrorMessage(&web->reply->page, 200, 1, "Report ID is missing");
        return 1;
    }
    SCA_ULONG mode = Number(web->urlParams, "rm", 0);
    return ShowReportResults(web, Number(web->urlParams, "rid", SCA_NONE), mode,
                             "view_reports?rm=" + std::to_string(mode));
}

// Shows the last report of a command. While the command's last task is still at work it answers
// with a wait message instead, so that an older report is not taken for the result of that run.
int SCA_DupWebSrv::CommandResults(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_HttpPage* page = &web->reply->page;
    SCA_ULONG cid = Number(web->urlParams, "cid", 0);
    SCA_PelimorCommandRef command;
    if (!HasField(web->urlParams, "cid") || !m_service->FindCommand(cid, &command)) {
        AddErrorMessage(page, 200, 0, "Invalid command ID - " SCA_FMT_UL, cid);
        return 1;
    }
    SCA_ULONG lastTask = command.lastTaskId, lastReport = command.lastReportId;
    std::string back = "command?cid=" + std::to_string(cid);
    SCA_ULONG state = 0;
    // The state is read inside the visit, where the task is at hand, and copied out. A task the
    // manager no longer knows makes VisitTask fail and counts as finished; the four state numbers
    // listed count as in progress.
    if (lastTask != SCA_NONE &&
        m_taskManager->VisitTask(lastTask, [&](const SCA_DupTask* t) { state = t->GetWorkState(); }) &&
        (state == 10 || state == 11 || state == 12 || state == 14)) {
        AddMessage(page, 200, "error_message", back.c_str(), "Please Wait, Operation In Progress ...");
        return 1;
    }
    // Asking first whether the report exists keeps two cases apart: a deleted report falls through
    // to "No results to display.", while one that exists but does not load gives an access error.
    if (lastReport != SCA_NONE && m_reportManager->IsReportExists(0, lastReport)) {
        SCA_DupReportRef report;
        if (!m_reportManager->GetReport(0, lastReport, &report) || !report) {
            AddInfoMessage(page, 200, 1, "Cannot access report - " SCA_FMT_UL, lastReport);
            return 1;
        }
        // A command's last report is a local one, hence mode 0. The reference taken above is still
        // held while ShowReportResults asks the store for the same report.
        return ShowReportResults(web, lastReport, 0, "status");
    }
    AddMessage(page, 200, "info_message", back.c_str(), "No results to display.");
    return 1;
}

// Shared by ViewReport and CommandResults, which differ in where Close leads. The order is fixed:
// load the report, take its lock, get the display, apply the posted filter, run the filter pass,
// and only then write, since the title already needs the number of sets.
int SCA_DupWebSrv::ShowReportResults(tagSCA_HTTP_WEB_DATA* web, SCA_ULONG reportId, SCA_ULONG reportsMode,
                                     const std::string& closeUrl)
{
    SCA_HttpPage* page = &web->reply->page;
    int post = web->request->GetMethod() == SCA_HTTP_METHOD_POST;
    SCA_DupReportRef report;
    if (!m_reportManager->GetReport(reportsMode, reportId, &report) || !report) {
        AddErrorMessage(page, 200, 1, "Cannot access report - " SCA_FMT_UL, reportId);
        return 1;
    }
    SCA_WebReportLockRef lock = m_reportLocks.Get(reportsMode, reportId);
    // A showing changes the report only when it filters: a plain view reads
    // under the shared lock and comes back for the exclusive one when the
    // display turns out to filter.
    std::unique_lock<std::shared_mutex> write(lock->rw, std::defer_lock);
    std::shared_lock<std::shared_mutex> read(lock->rw, std::defer_lock);
    SCA_DupReportDisplayRef display;
    // A POST changes the display's filter, so it takes the exclusive lock from the start.
    bool exclusive = post;
    // Runs at most twice. A shared_mutex cannot turn a shared lock into an exclusive one, so the
    // first pass lets go of its lock and the second takes the other kind. In between another
    // request may change the display, so it is fetched and tested afresh.
    for (;;) {
        if (exclusive)
            write.lock();
        else
            read.lock();
        if (!m_reportManager->GetReportDisplay(reportId, &display) || !display) {
            AddErrorMessage(page, 200, 1, "Cannot get report display - " SCA_FMT_UL, reportId);
            return 1;
        }
        // With the exclusive lock held the loop ends even if the filter has meanwhile been
        // switched off; filterActive is read again below and decides what is done.
        if (exclusive || !display->IsFilterActive())
            break;
        // The display is given up before the lock, so that it is not held while waiting for the
        // exclusive one, which would turn the order of the two around.
        display.reset();
        read.unlock();
        exclusive = true;
    }

    SCA_DupFilter filter(m_productConfig, m_userConfig, m_params);
    std::string refusal;
    if (post)
        ApplyPostedFilter(this, web->request->GetPostData(), report.get(), display.get(), &refusal);
    // By now ApplyPostedFilter has cleared the filter, so the next showing of the report lists its
    // sets unfiltered.
    if (!refusal.empty()) {
        AddErrorMessage(page, 200, 1, "%s", refusal.c_str());
        return 1;
    }
    int filterActive = display->IsFilterActive();
    SCA_ULONG setCount = report->GetDupSetCount();
    // The pass runs at every showing of a filtered view and marks the sets in the shared report.
    // Those marks decide which rows AddSetRows writes and which sets a later bulk choice changes.
    // The counts are kept in the display.
    if (filterActive) {
        filter.DoFilter(report.get(), display->GetFileFilter());
        display->SetFilteredSets(filter.GetFilteredSets());
        display->SetFilteredSpace(filter.GetMaxFilteredSpace());
        setCount = filter.GetFilteredSets();
    }
    // With 1500 sets, 1000 rows are shown and the title says "Top 1000"; with 37 both are 37.
    // AddSetRows needs the number of rows to find the last one.
    SCA_ULONG shown = setCount > kMaxSetRows ? kMaxSetRows : setCount;
    std::string countText = setCount > kMaxSetRows ? "Top " + std::to_string(kMaxSetRows) : std::to_string(setCount);

    // This comes before OpenFramed, because ShowNoResults opens a page of its own.
    if (setCount == 0)
        return ShowNoResults(this, web, report.get(), filterActive, reportId, reportsMode, closeUrl);
    std::string title = std::string(report->GetLabel()) + " - " + countText + " Duplicate Files Set" +
                        (setCount == 1 ? "" : "s") + (filterActive ? " - Filter Active" : "");
    if (!SCA_WebFormPage(this, web).OpenFramed(title.c_str()))
        return 0;
    page->AddString("<div style='margin-top: 100px;' class='caption'>%s</div>", title.c_str());
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='dup_sets_header'>");
    page->AddString("<tr><th style='padding: 0px;' width=28></th><th>Original File</th><th width=200>Action</th><th "
                    "width=100>Duplicates</th><th width=84>Disk Space</th><th width=116></th></tr>");
    page->AddString("</table>");
    page->AddString("<div class='dup_sets'>");
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='dup_sets'>");
    // The space that makes a full bar: the largest among the filtered sets, or else that of the
    // first set in the list. It stays 0 when the first entry has no set, and the bars then have no
    // length.
    SCA_UINT64 reference = 0;
    if (filterActive)
        reference = display->GetFilteredSpace();
    else if (SCA_ListItem<SCA_DupSet*>* first = report->GetSetList()->GetHead(); first && first->element)
        reference = first->element->GetDiskSpace();
    AddSetRows(page, report.get(), filterActive, shown, reference, reportId, reportsMode);
    page->AddString("</table>");
    page->AddString("</div>");
    // The form starts after the table of sets: what it posts are the ticked categories, the mode
    // of categorizing and the number of the control used.
    page->AddString("<form method='POST' action='view_report?rid=" SCA_FMT_UL "&rm=" SCA_FMT_UL "'>", reportId,
                    reportsMode);
    page->AddString("<input type=hidden id='token' name='token' value='%s'>",
                    SCA_WebFormPage(this, web).Token().c_str());
    page->AddString("<input type='hidden' name='submit_mode' value='%u'>", 0u);
    // The panel is left out when the categories cannot be had; the sets and the buttons are shown
    // all the same.
    SCA_DupCategories* cats = nullptr;
    if (display->GetCategories(report.get(), &cats) && cats)
        AddCategoryRows(page, cats, GetCategoryTitle(display->GetFilterMode()));
    page->AddString("<div class='filter_control'>");
    page->AddString("<input type='button' value='Save Report' data-location='save_report?rid=" SCA_FMT_UL
                    "&rm=" SCA_FMT_UL "'>",
                    reportId, reportsMode);
    page->AddString("<input type='button' value='Select Actions' data-location='select_removal_actions?rid=" SCA_FMT_UL
                    "&rm=" SCA_FMT_UL "'>",
                    reportId, reportsMode);
    page->AddString(
        "<input type='button' value='Execute Actions' data-location='execute_removal_actions?rid=" SCA_FMT_UL
        "&rm=" SCA_FMT_UL "'>",
        reportId, reportsMode);
    // Choosing another categorizing sends 2, which clears the filter: ticks made among extensions,
    // say, mean nothing among file sizes.
    page->AddString("<select class='filter_control' name='filter_mode' data-submit-mode='%u'>", 2u);
    for (const ClsMode& m : kClsModes)
        page->AddString("<option value='" SCA_FMT_UL "'%s>%s</option>", m.mode,
                        m.mode == display->GetFilterMode() ? " selected" : "", m.option);
    page->AddString("</select>");
    // A plain submit leaves submit_mode at 0, and ApplyPostedFilter then builds the filter from
    // the ticked boxes.
    page->AddString("<input type='submit' value='Set Filter'>");
    page->AddString("<input type='button' value='Clear Filter' data-submit-mode='%u'>", 1u);
    page->AddString("<input type='button' value='Properties' data-location='report_details?rid=" SCA_FMT_UL
                    "&rm=" SCA_FMT_UL "'>",
                    reportId, reportsMode);
    page->AddString("<input type='button' value='Close' data-location='%s'>", closeUrl.c_str());
    page->AddString("</div>");
    page->AddString("</form>");
    AddPageFooter(web);
    return 1;
}

namespace {

// What the streamed rows of a set page need once its handler has returned:
// the report (its Ref keeps it and its files alive), its lock, and the
// set's files as they were listed, so a reordering of the set (a new
// selection sorts it) neither skips nor repeats a file.
struct SetPageStream {
    SCA_DupReportRef report;
    SCA_WebReportLockRef lock;
    // Not owned: the set and the files below belong to the loaded report, and the reference above
    // keeps them in memory.
    SCA_DupSet* set = nullptr;
    std::vector<SCA_DupFile*> files;
    // The index of the next row to write. It is what one part hands on to the following one.
    std::size_t next = 0;
    SCA_ULONG reportId = 0, mode = 0;
    // Both texts are made once by ViewDupSet, as the rows are written without access to the
    // request.
    std::string token, size;
};

// Rows per part of a streamed set page.
constexpr std::size_t kSetRowsPerPart = 500;

// Writes the next part of the rows, and after the last one closes the table and adds the buttons.
// The result is 1 while rows remain and 0 when the page is complete. The lock is taken for one
// part at a time, so a slow reader of a large set does not keep others from changing the report
// between parts.
int SetPagePart(SetPageStream* s, SCA_HttpPage* page)
{
    std::shared_lock<std::shared_mutex> read(s->lock->rw);
    // The original is looked up again for each part, since it can be changed between two of them;
    // the rows still to come then mark the new one.
    SCA_DupFile* original = s->set->GetOriginalFile();
    if (!original && s->set->GetFileList()->GetHead())
        original = s->set->GetFileList()->GetHead()->element;
    SCA_DupReport* report = s->report.get();
    std::size_t count = s->files.size();
    // A set of 1200 files takes three parts, of 500, 500 and 200 rows. The row class below is
    // worked out over the whole set, so a new part does not begin with the look of a first row.
    std::size_t end = std::min(count, s->next + kSetRowsPerPart);
    for (; s->next < end; ++s->next) {
        SCA_DupFile* file = s->files[s->next];
        // Whole, wrapped by the style sheet: the user picks the original
        // here, and two copies may differ anywhere in their paths.
        std::string path = FullName(report, file);
        std::string when = DateTimeText(file->GetModificationDate());
        const char* rowClass = RowClass(s->next, count);
        // The original gets a lock picture without a link. Every other row links to
        // set_original_file; as that link changes the report, it carries the form token.
        if (file == original)
            page->AddString("<tr class='%s'><td style='text-align: center;'><img title='Original File' align=top "
                            "src='resources/lock_16px.png'></td><td>%s</td><td>%s</td><td>%s</td></tr>",
                            rowClass, path.c_str(), s->size.c_str(), when.c_str());
        else
            page->AddString("<tr class='%s'><td style='text-align: center;'><a href='set_original_file?rid=" SCA_FMT_UL
                            "&rm=" SCA_FMT_UL "&id=" SCA_FMT_UL "&fid=" SCA_FMT_UL "&token=%s'><img title='Set As "
                            "Original File' align=top src='resources/dupfile_16px.png'></a></td><td>%s</td><td>%s</td>"
                            "<td>%s</td></tr>",
                            rowClass, s->reportId, s->mode, s->set->GetSetId(), file->GetFileId(), s->token.c_str(),
                            path.c_str(), s->size.c_str(), when.c_str());
    }
    // A set of exactly 500 files is finished after one part, and a set without files goes straight
    // to the end of the page.
    if (s->next < count)
        return 1;
    // Closes the table that ViewDupSet opened; the two functions together write one page.
    page->AddString("</table>");
    page->AddString("<div class='toolbar'>");
    page->AddString(
        "<input type='button' value='Select Removal Action' data-location='set_removal_action?rid=" SCA_FMT_UL
        "&rm=" SCA_FMT_UL "&id=" SCA_FMT_UL "'>",
        s->reportId, s->mode, s->set->GetSetId());
    page->AddString("<input type='button' value='Close' data-location='view_report?rid=" SCA_FMT_UL "&rm=" SCA_FMT_UL
                    "'>",
                    s->reportId, s->mode);
    page->AddString("</div>");
    // The end of the content division the page header opened (the frame's
    // footer).
    page->AddString("</div>");
    return 0;
}

} // namespace

// Writes the head of the page and lists the set's files under the shared lock, then leaves the
// rows to SetPagePart. A set can hold very many files, so its rows are not put into the page all
// at once.
int SCA_DupWebSrv::ViewDupSet(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_HttpPage* page = &web->reply->page;
    ReportAccess a(this, web);
    if (!a.Open("Report ID is missing."))
        return 1;
    // The state is shared with the function given to SetStream and lives for as long as that
    // function is kept, which is beyond the end of this handler.
    auto stream = std::make_shared<SetPageStream>();
    {
        // The block ends the lock before the stream is handed over. SetPagePart takes the same
        // mutex itself, and a thread must not lock a shared_mutex it already holds.
        std::shared_lock<std::shared_mutex> read(a.lock->rw);
        SCA_DupSet* set = a.Set();
        if (!set)
            return 1;
        SCA_DupReport* report = a.report.get();
        std::string title = std::string(report->GetLabel()) + " - Duplicate Files Set";
        if (!SCA_WebFormPage(this, web).OpenFramed(title.c_str()))
            return 0;
        page->AddString("<div style='margin-top: 100px;' class='caption'>" SCA_FMT_UL
                        " Duplicate Files, %s Disk Space, Removal Action - %s</div>",
                        set->GetFileCount(), SizeText(set->GetDiskSpace()).c_str(),
                        ShortName(ActionText(report, set).c_str(), 48).c_str());
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='dup_set'>");
        page->AddString("<tr><th style='padding: 0px;' width=28></th><th>Duplicate Files</th><th width=120>File "
                        "Size</th><th width=168>Last Modified</th></tr>");
        stream->files.reserve(set->GetFileCount());
        for (SCA_DupFileItem& item : *set->GetFileList())
            if (item.element)
                stream->files.push_back(item.element);
        stream->set = set;
        // One text serves every row, because the set has a single file size.
        stream->size = SizeText(set->GetFileSize());
    }
    // These copies of the references are what keeps the report and its lock in being once the
    // local ReportAccess is gone.
    stream->report = a.report;
    stream->lock = a.lock;
    stream->reportId = a.id;
    stream->mode = a.mode;
    stream->token = SCA_WebFormPage(this, web).Token();
    page->SetStream([stream](SCA_HttpPage* part) { return SetPagePart(stream.get(), part); });
    return 1;
}

// --- Removal choices.

namespace {

// The action form of the bulk page (set null) and of one set.
void ActionForm(SCA_DupWebSrv* srv, tagSCA_HTTP_WEB_DATA* web, const std::string& action, SCA_DupSet* set,
                const std::string& clearLink)
{
    // Without a set no action is marked and the directory is empty, since the sets of a report may
    // differ in both. An empty clearLink leaves out the Clear button.
    SCA_HttpPage* page = &web->reply->page;
    page->AddString("<form method='POST' action='%s'>", action.c_str());
    page->AddString("<input type=hidden id='token' name='token' value='%s'>",
                    SCA_WebFormPage(srv, web).Token().c_str());
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='set_removal_action'>");
    page->AddString("<tr><td style='padding-top: 8px;'>Removal Action:</td><td style='padding-top: 8px;'><select "
                    "id='action_type' name='action_type' class='action_select'>");
    // A set without an action marks no option, and the browser then shows the first one in the
    // list.
    for (const RemovalAction& r : kRemovalActions)
        page->AddString("<option value='" SCA_FMT_UL "'%s>%s</option>", r.code,
                        set && set->GetActionType() == r.code ? " selected" : "", r.text);
    page->AddString("</select></td></tr>");
    page->AddString("<tr><td>Destination Directory:</td><td>");
    // The length limit is a help for the user and binds nobody who posts without the form, so
    // ReadAction checks the size again.
    if (set)
        page->AddString("<input type='text' id='action_value' name='action_value' class='action_entry' "
                        "maxlength='" SCA_FMT_UL "' value='%s'></td></tr>",
                        FieldMaxLength(kMaxActionValue), FieldText(set->GetActionValue()).c_str());
    else
        page->AddString("<input type='text' id='action_value' name='action_value' class='action_entry' "
                        "maxlength='" SCA_FMT_UL "'></td></tr>",
                        FieldMaxLength(kMaxActionValue));
    page->AddString("</table>");
    page->AddString("<div class='toolbar'>");
    page->AddString("<input type=submit value='Select'>");
    if (!clearLink.empty())
        page->AddString("<input type='button' value='Clear' data-location='%s'>", clearLink.c_str());
    page->AddString("<input type='button' value='Cancel' data-back>");
    page->AddString("</div>");
    page->AddString("</form>");
}

// Reads a posted action: 1, or 0 with the error page answered. A posted
// type outside the six actions is refused (0 is the form's "no action").
int ReadAction(SCA_DupWebSrv* srv, tagSCA_HTTP_WEB_DATA* web, SCA_ULONG* type, std::string* value, int* hasType,
               int* hasValue)
{
    // The two flags tell a field that was not posted from one posted as 0 or empty:
    // SetRemovalAction leaves the set's own value alone in the first case.
    SCA_ConfigObj* form = web->request->GetPostData();
    *hasType = HasField(form, "action_type");
    *hasValue = HasField(form, "action_value");
    *type = Number(form, "action_type", 0);
    *value = PostedField(form, "action_value");
    // A missing type passes here, because the callers treat it differently: the bulk page refuses
    // it, the page of one set keeps the present action.
    if (*hasType && !IsRemovalAction(*type)) {
        srv->AddErrorMessage(&web->reply->page, 200, 1, "Invalid removal action - " SCA_FMT_UL, *type);
        return 0;
    }
    // The size is counted in bytes, as the set's field is. A zero byte has to be refused because
    // the value is handed on as a C string: "/a", a zero byte and "b" would be stored as "/a".
    if (value->size() > kMaxActionValue || value->find('\0') != std::string::npos) {
        srv->AddErrorMessage(&web->reply->page, 200, 1, "Invalid destination directory.");
        return 0;
    }
    return 1;
}

} // namespace

// Gives one action to many sets at once. A GET shows the form; a POST checks the whole input
// first, so a refused one leaves every set as it was.
int SCA_DupWebSrv::SelectRemovalActions(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_HttpPage* page = &web->reply->page;
    int post = web->request->GetMethod() == SCA_HTTP_METHOD_POST;
    ReportAccess a(this, web);
    if (!a.Open("Report ID is missing."))
        return 1;
    std::unique_lock<std::shared_mutex> write(a.lock->rw);
    SCA_DupReportDisplayRef display;
    if (!a.Display(&display))
        return 1;
    if (!post) {
        // The page is opened with a script and the name of a function in it, which the form of one
        // set uses as well.
        if (!SCA_WebFormPage(this, web).OpenFramed("Select Duplicate Files Removal Actions", "resources/action.js",
                                                   "actionTypeChanged"))
            return 0;
        page->AddString("<div style='margin-top: 100px;' class='caption'>%s</div>",
                        "Select Duplicate Files Removal Actions");
        // Clear is a link and not a post, yet it changes the report, so the form token is put into
        // its address.
        ActionForm(this, web, ReportLink("select_removal_actions", a.id, a.mode), nullptr,
                   ReportLink("clear_removal_actions", a.id, a.mode) + "&token=" + SCA_WebFormPage(this, web).Token());
        AddPageFooter(web);
        return 1;
    }
    SCA_ULONG type = 0;
    std::string value;
    int hasType = 0, hasValue = 0;
    if (!ReadAction(this, web, &type, &value, &hasType, &hasValue))
        return 1;
    // For the bulk choice the type is required: without one there is nothing to give to the sets.
    if (!hasType) {
        AddErrorMessage(page, 200, 1, "Invalid removal action - %u", 0u);
        return 1;
    }
    if (NeedsDestination(type) && value.empty()) {
        AddErrorMessage(page, 200, 1, "Please, enter the destination directory.");
        return 1;
    }
    // Each set gets the action, the directory and a selection of its files. The directory is
    // stored for every action, also for those that do not use it. With the category filter on,
    // sets outside it keep their earlier choices.
    a.ForAffectedSets(display->IsFilterActive(), [&](SCA_DupSet* set) {
        set->SetActionType(type);
        set->SetActionValue(value.c_str());
        set->SelectNewestDuplicates();
    });
    // The report's totals are brought up to date once, after the last set, and not for each of
    // them.
    a.report->UpdateSelectedCounters();
    page->RedirectTo("view_report?rid=" SCA_FMT_UL "&rm=" SCA_FMT_UL, a.id, a.mode);
    return 1;
}

// Takes back what SelectRemovalActions did: the action, the directory and the selected files. With
// a filter on it clears just the filtered sets, so choices made for others remain and would still
// be executed.
int SCA_DupWebSrv::ClearRemovalActions(tagSCA_HTTP_WEB_DATA* web)
{
    ReportAccess a(this, web);
    if (!a.Open("Report ID is missing."))
        return 1;
    std::unique_lock<std::shared_mutex> write(a.lock->rw);
    SCA_DupReportDisplayRef display;
    if (!a.Display(&display))
        return 1;
    a.ForAffectedSets(display->IsFilterActive(), [](SCA_DupSet* set) {
        set->SetActionType(SCA_NONE);
        set->SetActionValue("");
        set->UnselectAll();
    });
    a.report->UpdateSelectedCounters();
    web->reply->page.RedirectTo("view_report?rid=" SCA_FMT_UL "&rm=" SCA_FMT_UL, a.id, a.mode);
    return 1;
}

int SCA_DupWebSrv::SetRemovalAction(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_HttpPage* page = &web->reply->page;
    int post = web->request->GetMethod() == SCA_HTTP_METHOD_POST;
    ReportAccess a(this, web);
    if (!a.Open("Report ID is missing."))
        return 1;
    // Both guards are prepared and one is locked: a POST changes the set and needs the exclusive
    // lock, while showing the form merely reads it.
    std::unique_lock<std::shared_mutex> write(a.lock->rw, std::defer_lock);
    std::shared_lock<std::shared_mutex> read(a.lock->rw, std::defer_lock);
    if (post)
        write.lock();
    else
        read.lock();
    SCA_DupSet* set = a.Set();
    if (!set)
        return 1;
    // The form posts back to the address it was shown at, so the answer finds the same report and
    // set.
    std::string link = "set_removal_action?rid=" + std::to_string(a.id) + "&rm=" + std::to_string(a.mode) +
                       "&id=" + std::to_string(set->GetSetId());
    if (!post) {
        if (!SCA_WebFormPage(this, web).OpenFramed("Select Duplicate Files Removal Action", "resources/action.js",
                                                   "actionTypeChanged"))
            return 0;
        page->AddString("<div style='margin-top: 100px;' class='caption'>%s</div>",
                        "Select Duplicate Files Removal Action");
        ActionForm(this, web, link, set, std::string());
        AddPageFooter(web);
        return 1;
    }
    SCA_ULONG type = 0;
    std::string value;
    int hasType = 0, hasValue = 0;
    if (!ReadAction(this, web, &type, &value, &hasType, &hasValue))
        return 1;
    // Only the posted fields are changed: a form with nothing but a directory keeps the set's
    // action.
    if (hasType)
        set->SetActionType(type);
    if (hasValue)
        set->SetActionValue(value.c_str());
    if (NeedsDestination(set->GetActionType()) && !*set->GetActionValue()) {
        AddErrorMessage(page, 200, 1, "Please, enter the destination directory.");
        return 1;
    }
    page->RedirectTo("view_dup_set?rid=" SCA_FMT_UL "&rm=" SCA_FMT_UL "&id=" SCA_FMT_UL, a.id, a.mode, set->GetSetId());
    return 1;
}

// Makes another file of a set its original. It is reached through the links in the rows
// SetPagePart writes, and leads back to the same page, where the lock picture has then moved.
int SCA_DupWebSrv::SetOriginalFile(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_HttpPage* page = &web->reply->page;
    ReportAccess a(this, web);
    if (!a.Open("Report ID is missing."))
        return 1;
    std::unique_lock<std::shared_mutex> write(a.lock->rw);
    SCA_DupSet* set = a.Set();
    if (!set)
        return 1;
    if (!HasField(web->urlParams, "fid")) {
        AddErrorMessage(page, 200, 1, "File ID is missing.");
        return 1;
    }
    SCA_DupFile* file = nullptr;
    // The file is looked up in this set and not in the whole report, so the id of a file from
    // another set is refused.
    if (!set->GetFile(Number(web->urlParams, "fid", SCA_NONE), &file) || !file) {
        AddErrorMessage(page, 200, 1, "Cannot access dup set - " SCA_FMT_UL, set->GetSetId());
        return 1;
    }
    // The set keeps its original as a pointer and as an id. The two must name the same file, so
    // they are changed together under the exclusive lock.
    set->SetOriginalFile(file);
    set->SetOriginalFileId(file->GetFileId());
    page->RedirectTo("view_dup_set?rid=" SCA_FMT_UL "&rm=" SCA_FMT_UL "&id=" SCA_FMT_UL, a.id, a.mode, set->GetSetId());
    return 1;
}

// A GET asks for confirmation. A POST saves the choices to the report's file, asks the task
// manager for the removal and goes on to the page of the new task.
int SCA_DupWebSrv::ExecuteRemovalActions(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_HttpPage* page = &web->reply->page;
    // Removal is offered for local reports alone, so a database report is turned away before it is
    // loaded.
    if (Number(web->urlParams, "rm", 0) != 0) {
        AddInfoMessage(page, 200, 1, "Select local reports database mode.");
        return 1;
    }
    int post = web->request->GetMethod() == SCA_HTTP_METHOD_POST;
    ReportAccess a(this, web);
    if (!a.Open("Report ID is missing.", 0))
        return 1;
    {
        // The lock is exclusive because the counters are rewritten. The block releases it before
        // Ask, whose wait can be long and would otherwise stop every other page of this report.
        std::unique_lock<std::shared_mutex> write(a.lock->rw);
        SCA_DupReport* report = a.report.get();
        // Counted afresh, so that the question shows the choices as they stand now.
        report->UpdateSelectedCounters();
        SCA_ULONG files = report->GetSelectedFiles();
        // This test also guards the POST: the choices may have been cleared in another window
        // after the question was shown, and then no task is started.
        if (files == 0) {
            AddInfoMessage(page, 200, 1, "No duplicate files removal actions selected.");
            return 1;
        }
        if (!post) {
            if (!SCA_WebFormPage(this, web).OpenFramed("Remove Duplicate Files"))
                return 0;
            page->AddString("<form method='POST' action='execute_removal_actions?rid=" SCA_FMT_UL "&rm=%u'>", a.id, 0u);
            page->AddString("<input type=hidden id='token' name='token' value='%s'>",
                            SCA_WebFormPage(this, web).Token().c_str());
            page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='dialog' style='width: "
                            "520px;' >");
            page->AddString("<tr><th>%s</th></tr>", "Remove Duplicate Files");
            // The percent sign of the width is passed as an argument, since a bare one in the
            // format would begin a conversion.
            page->AddString("<tr><td><table border=0 padding=0 cellpadding=0 cellspacing=0 width=100%c "
                            "class='dialog_data'>",
                            '%');
            page->AddString("<tr><td><center><b>" SCA_FMT_UL " Duplicate File%s, %s Selected For Removal</b></center>"
                            "</td></tr>",
                            files, files == 1 ? "" : "s", SizeText(report->GetSelectedSpace()).c_str());
            page->AddString("<tr><td>There will be no way to restore removed duplicate files. Are you sure you would "
                            "like to remove the selected duplicate files?</td></tr>");
            page->AddString("</table></td></tr>");
            page->AddString("</table>");
            page->AddString("<div class='toolbar'>");
            page->AddString("<input type=submit value='Remove'>");
            page->AddString("<input type='button' value='Cancel' data-back>");
            page->AddString("</div>");
            page->AddString("</form>");
            AddPageFooter(web);
            return 1;
        }
        // The task loads the report from its file: the choices made here go
        // there first, or it would carry out older ones.
        SCA_ThreadErrors errors;
        // If the save fails no task is started, as it would work from the file's earlier choices.
        // The error collector stands before the call so that its first error can be given as the
        // reason.
        if (!m_reportManager->SaveReport(report, a.id)) {
            AddErrorMessage(page, 200, 0, "%s",
                            SCA_WithReason("Cannot Start Duplicates Removal Task", errors.First()).c_str());
            return 1;
        }
    }
    // The display and this page's hold on the loaded report are given up before the wait. From
    // here on a.report is empty, and only a.id may be used.
    m_reportManager->DeleteReportDisplay(a.id);
    a.report.reset();
    SCA_DupTaskDataRef data;
    // Asks for a process that works on report a.id. The function sets its start mode and debug
    // level, and the answer, with the id of the new task, comes back in data.
    if (!m_service->Ask(
            0, SCA_DUP_CMD_CREATE_PROC, a.id, SCA_DUP_TASK_WAIT_LONG,
            [](SCA_DupTaskData* d) {
                d->SetStartMode(1);
                d->SetDebugLevel(0);
            },
            &data, SCA_DupWebWaiter(this))) {
        // data may be empty when no answer came. A refusal is read only from an answer whose
        // result is 0; otherwise the message goes out without a reason.
        std::string reason = data && data->GetResult() == 0 ? data->GetRefusal() : std::string();
        AddErrorMessage(page, 200, 0, "%s", SCA_WithReason("Cannot Start Duplicates Removal Task", reason).c_str());
        return 1;
    }
    SCA_REPORT(SCA_LEVEL_INFO, "Start Duplicates Removal Task (TaskId=" SCA_FMT_UL ")", data->GetTaskId());
    page->RedirectTo("task?tid=" SCA_FMT_UL, data->GetTaskId());
    return 1;
}

// --- Category filters.

int SCA_DupWebSrv::BuildFilter(SCA_ULONG mode, SCA_ConfigObj* form, SCA_ConfigObj* checked, SCA_SearchRuleList* rules,
                               std::string* refusal)
{
    // Turns the ticked boxes into search rules. The result is 1 when every category was taken and
    // 0 otherwise, with a text in refusal when there is something to tell the user. Old ticks are
    // cleared first, so checked ends up with the present ones alone.
    checked->Clear();
    std::vector<std::string> tokens = Values(form, "filters");
    // Nothing ticked is no error: the caller answers a 0 by switching the filter off, and refusal
    // stays empty.
    if (tokens.empty())
        return 0;
    // Each box posts its category's token (CategoryToken): one that does not
    // decode names no category.
    for (const std::string& token : tokens) {
        std::string name;
        // One token that cannot be decoded fails the whole filter, since leaving it out would
        // filter by something the user did not choose.
        if (!SCA_HttpPercentDecode(token, &name, false))
            return 0;
        // The field's name is what counts; the 1 is merely a value to go with it. A category
        // posted twice is entered once and so gives one rule.
        if (!name.empty() && !checked->IsFieldExists(name.c_str()))
            checked->AddField(name.c_str(), static_cast<SCA_ULONG>(1));
    }
    // The web offers the modes whose categories a browser can post: not the
    // directory, attribute, custom-rule and hour modes of the results window.
    bool offered = (mode >= 100 && mode <= 109) || (mode >= 117 && mode <= 119);
    // The mode comes from the posted form and need not be one of the offered ones, so it is
    // checked here even though the select holds no others.
    if (!offered) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupWebSrv::BuildFilter: unsupported filter mode - " SCA_FMT_UL, mode);
        return 0;
    }
    // Emptied before the loop adds to it, or the rules of the former filter would go on working
    // beside the new ones.
    rules->ClearAll();
    rules->SetRuleLogic(0);
    SCA_SearchRuleFactory factory(m_userConfig, 1);
    // The loop goes over checked and not over the tokens, so it sees decoded names without
    // repeats.
    for (SCA_ULONG i = 0; i < checked->GetFieldCount(); ++i) {
        SCA_Field* f = nullptr;
        if (!checked->GetFieldByIndex(i, &f) || !f)
            continue;
        std::string reason;
        if (SCA_DupBuildCategoryRule(mode, f->GetName(), rules, &factory, nullptr, nullptr, &reason))
            continue;
        // A failure with a reason is reported to the user by name. One without a reason just
        // returns 0, and the report is then shown unfiltered.
        if (!reason.empty()) {
            if (refusal)
                *refusal = "The category \"" + SCA_ShownName(f->GetName()) + "\" cannot be used as a filter: " + reason;
            return 0;
        }
        // A size name outside the size classes adds no rule and is no
        // failure here.
        if (mode == 102)
            continue;
        return 0;
    }
    return 1;
}
