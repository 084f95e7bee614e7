/*
 * Turns the view's flat report list into hosts, inputs, labels, users and history charts, then
 * sums the selected ones for charts and category lists. AnalyzeReports drops the former results
 * and builds those of one analysis type. The sums then walk the host tree and take at most one
 * report per input, its newest complete one, subject to the selection flags of hosts, inputs and
 * labels. The built objects refer to the report entries, so they must be cleared before the
 * reports are.
 */
#include "SCA_DupReportView.h"

#include "SCA_CatList.h"
#include "SCA_DupReportManager.h"
#include "SCA_Format.h"
#include "SCA_Report.h"
#include "SCA_Text.h"

#include <cstdlib>
#include <memory>
#include <new>

SCA_DupReportView::SCA_DupReportView(SCA_DupReportManager* manager, SCA_ULONG reportsMode)
    : m_manager(manager), m_reportsMode(reportsMode)
{
    m_status = 1;
}

SCA_DupReportView::~SCA_DupReportView()
{
    ClearAll();
}

// Searches the list until the index is in use, then asks the index alone. A miss in the index
// returns 0 and leaves *info as it was, so callers must test the result.
int SCA_DupReportView::GetReport(SCA_ULONG reportId, SCA_DupReportInfo** info)
{
    if (!m_reportIndexed)
        return m_reports.GetItem(reportId, info);
    auto found = m_reportIndex.find(reportId);
    if (found == m_reportIndex.end())
        return 0;
    *info = found->second;
    return 1;
}

int SCA_DupReportView::ClearAll()
{
    // The charts point at the reports: they go first.
    ClearState();
    for (SCA_ListItem<SCA_DupReportInfo*>& item : m_reports)
        if (item.element)
            item.element->Destroy();
    m_reports.Clear();
    return 1;
}

int SCA_DupReportView::ClearState()
{
    DropHostsNote();
    DropOwnersNote();
    // Hosts made with new in BuildUniqueHostList also go through the block's Destroy. The block
    // itself is released only after every host has been handed to it.
    for (auto& item : m_hosts)
        m_hostBlock.Destroy(item.element);
    m_hosts.Clear();
    m_hostBlock.Release();
    m_ownerRoom.Reset(nullptr, 0);
    m_ownerBlock.Release();
    for (auto& item : m_users)
        delete item.element;
    m_users.Clear();
    // Entries inside the block share its memory and must not be freed singly; those from AddInput
    // come from calloc and must be. The block is asked which is which, so this loop has to run
    // before its release.
    for (auto& item : m_inputs)
        if (!m_inputBlock.Holds(item.element))
            std::free(item.element);
    m_inputs.Clear();
    m_inputBlock.Release();
    m_inputFlags.clear();
    m_inputFlagsRead = false;
    for (auto& item : m_labels)
        std::free(item.element);
    m_labels.Clear();
    return ClearHistoryCharts();
}

void SCA_DupReportView::DropHostsNote()
{
    m_hostsNote.hosts.clear();
    m_hostsNote.inputs.clear();
    m_hostsNoted = false;
}

void SCA_DupReportView::DropOwnersNote()
{
    m_ownersNote = OwnersNote();
    m_ownersNoted = false;
}

int SCA_DupReportView::ClearHistoryCharts()
{
    for (auto& item : m_charts)
        delete item.element;
    m_charts.Clear();
    return 1;
}

// ClearState stands in each case and not before the switch, so an unknown type is refused without
// losing the present results. When a build fails, whatever it had already made stays in the lists
// until the next clear.
int SCA_DupReportView::AnalyzeReports(SCA_SqlManager* sql, SCA_ULONG type)
{
    switch (type) {
    case SCA_DUP_ANALYSIS_HOSTS: ClearState(); return BuildUniqueHostList();
    // The user list is gathered by walking the host tree, so the hosts must be built first, and a
    // failure there skips the users.
    case SCA_DUP_ANALYSIS_USERS: ClearState(); return BuildUniqueHostList() && BuildUniqueUserList(sql);
    case SCA_DUP_ANALYSIS_HISTORY: ClearState(); return BuildHistoryCharts(sql) && BuildUniqueHostList();
    default:
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportView::AnalyzeReports: Invalid reports analysis type - " SCA_FMT_UL,
                   type);
        return 0;
    }
}

// --- Host tree. ------------------------------------------------------------

int SCA_DupReportView::BuildUniqueHostList()
{
    // One pass feeds each report to its host, to the input list and to the label list. Reports
    // from hosts A, A and B make two host objects: the second report finds A by name and reuses
    // it.
    for (auto& item : m_reports) {
        SCA_DupReportInfo* info = item.element;
        SCA_DupReportHost* host = nullptr;
        if (!m_hosts.GetItem(info->GetHostName(), &host)) {
            // The smart pointer owns the host until the list has accepted it, so a failed add
            // frees it. After release, ClearState is what destroys it.
            std::unique_ptr<SCA_DupReportHost> created(new (std::nothrow) SCA_DupReportHost(info->GetHostName()));
            SCA_ULONG id = SCA_NONE;
            if (!created || !m_hosts.AddItemToTail(created.get(), info->GetHostName(), &id)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create SQL report host object");
                return 0;
            }
            host = created.release();
            host->SetHostId(id);
        }
        // The hosts go before the reports (ClearState, then the reports):
        // their inputs list the view's own entries instead of copies.
        if (!host->AnalyzeReport(info, 1) || !AddInput(info) || !AddLabel(info))
            return 0;
    }
    return 1;
}

// Entries are keyed by signature alone, so two hosts with the same signature share one entry and
// one Selected flag. Three such reports give Reports = 3: one set at creation, then two
// increments. The description stays that of the first report.
int SCA_DupReportView::AddInput(SCA_DupReportInfo* info)
{
    tagSCA_DUP_INPUT_INFO* entry = nullptr;
    if (m_inputs.GetItem(info->GetInputSignature(), &entry)) {
        ++entry->Reports;
        return 1;
    }
    // Allocated with calloc because ClearState gives these entries to free.
    entry = static_cast<tagSCA_DUP_INPUT_INFO*>(std::calloc(1, sizeof(tagSCA_DUP_INPUT_INFO)));
    SCA_ULONG id = SCA_NONE;
    if (!entry || !m_inputs.AddItemToTail(entry, info->GetInputSignature(), &id)) {
        std::free(entry);
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportView::AddInput: Cannot create input info structure");
        return 0;
    }
    entry->Id = id;
    entry->Reports = 1;
    entry->Selected = 1;
    SCA_StrnCpy(entry->Signature, info->GetInputSignature(), sizeof(entry->Signature));
    SCA_StrnCpy(entry->Description, info->GetInputDescription(), sizeof(entry->Description));
    // The new entry has no place in the cached flags yet, so GetInputFlags must rebuild them.
    m_inputFlagsRead = false;
    return 1;
}

// Gives one flag per input in the order of m_inputs, so a position in the vector matches a
// position in the list. The size test notices added or removed inputs but not a changed Selected
// value; code that changes one must reset m_inputFlagsRead. The reference shows new contents after
// a rebuild, so callers should not rely on a kept copy of it staying unchanged.
const std::vector<char>& SCA_DupReportView::GetInputFlags()
{
    if (m_inputFlagsRead && m_inputFlags.size() == m_inputs.Count())
        return m_inputFlags;
    m_inputFlags.clear();
    m_inputFlags.reserve(m_inputs.Count());
    for (auto& item : m_inputs)
        m_inputFlags.push_back(!item.element || item.element->Selected ? 1 : 0);
    m_inputFlagsRead = true;
    return m_inputFlags;
}

// Works as AddInput does, keyed by the label text. New labels start selected, so a fresh analysis
// counts all of them until one is switched off.
int SCA_DupReportView::AddLabel(SCA_DupReportInfo* info)
{
    tagSCA_DUP_LABEL_INFO* entry = nullptr;
    if (m_labels.GetItem(info->GetLabel(), &entry)) {
        ++entry->Reports;
        return 1;
    }
    entry = static_cast<tagSCA_DUP_LABEL_INFO*>(std::calloc(1, sizeof(tagSCA_DUP_LABEL_INFO)));
    SCA_ULONG id = SCA_NONE;
    if (!entry || !m_labels.AddItemToTail(entry, info->GetLabel(), &id)) {
        std::free(entry);
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportView::AddLabel: Cannot create Label info structure");
        return 0;
    }
    entry->Id = id;
    entry->Reports = 1;
    entry->Selected = 1;
    SCA_StrnCpy(entry->Value, info->GetLabel(), sizeof(entry->Value));
    return 1;
}

// --- Users. ----------------------------------------------------------------

int SCA_DupReportView::BuildUniqueUserList(SCA_SqlManager* sql)
{
    // Users are merged by name across hosts and inputs: an owner with 10 files on one host and 5
    // on another becomes one user, given both amounts through AddTotal.
    for (auto& h : m_hosts) {
        for (auto& i : *h.element->GetInputs()) {
            // Owner lists are loaded for every input, whatever is selected, because SumUsers looks
            // them up later when the selection may have changed.
            SCA_DupReportInput* input = i.element;
            if (!input->LoadUsers(m_manager, sql, m_reportsMode))
                return 0;
            // The owners are those of the report the analyses take for the
            // input, as the sums are.
            SCA_DupReportInfo* taken = TakenReport(input);
            SCA_UserList* owners = nullptr;
            // An input without a complete report, or without an owner list for that report, adds
            // no users but does not fail the build.
            if (!taken || !input->GetUserLists()->GetItem(taken->GetReportId(), &owners) || !owners)
                continue;
            for (auto& o : *owners) {
                SCA_UserInfo* owner = o.element;
                // Owners without files would only add empty users to choose from.
                if (owner->GetTotalFiles() == 0)
                    continue;
                SCA_DupReportUser* user = nullptr;
                if (!m_users.GetItem(owner->GetUserName(), &user)) {
                    std::unique_ptr<SCA_DupReportUser> created(new (std::nothrow)
                                                                   SCA_DupReportUser(owner->GetUserName()));
                    SCA_ULONG id = SCA_NONE;
                    if (!created || !m_users.AddItemToTail(created.get(), owner->GetUserName(), &id)) {
                        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create SQL report user object");
                        return 0;
                    }
                    user = created.release();
                    user->SetUserId(id);
                }
                // These totals ignore the selection. SumUsers keeps the selected amounts apart
                // from them.
                user->AddTotal(owner->GetTotalFiles(), owner->GetTotalSpace());
            }
        }
    }
    return 1;
}

// --- Selections and sums. ----------------------------------------------------

SCA_ULONG SCA_DupReportView::GetSelectedInputCount() const
{
    SCA_ULONG count = 0;
    for (auto& item : m_inputs)
        if (item.element->Selected)
            ++count;
    return count;
}

SCA_ULONG SCA_DupReportView::GetSelectedLabelCount() const
{
    SCA_ULONG count = 0;
    for (auto& item : m_labels)
        if (item.element->Selected)
            ++count;
    return count;
}

// An input with no entry in the list counts as taking part. IsLabelSelected decides the opposite
// way: an unknown label is not selected.
int SCA_DupReportView::IsInputTakingPart(SCA_DupReportInput* input) const
{
    tagSCA_DUP_INPUT_INFO* entry = nullptr;
    return !m_inputs.GetItem(input->GetInputSignature(), &entry) || entry->Selected;
}

int SCA_DupReportView::IsLabelSelected(const char* label) const
{
    tagSCA_DUP_LABEL_INFO* entry = nullptr;
    return m_labels.GetItem(label, &entry) && entry->Selected;
}

// Gives the newest complete report, or null when there is none. With reports 1 and 2 complete and
// 3 incomplete, the walk from the tail passes over 3 and returns 2.
SCA_DupReportInfo* SCA_DupReportView::TakenReport(SCA_DupReportInput* input)
{
    // The reports are listed oldest first.
    for (auto* it = input->GetReports()->GetTail(); it; it = it->prev)
        if (it->element && it->element->IsComplete())
            return it->element;
    return nullptr;
}

// The label test applies to the newest complete report only, with no fall back to an older one. If
// the newest is labelled "weekly" and that label is off, the input counts for nothing, even when
// an older "daily" report is selected.
SCA_DupReportInfo* SCA_DupReportView::CountedReport(SCA_DupReportInput* input) const
{
    SCA_DupReportInfo* newest = IsInputTakingPart(input) ? TakenReport(input) : nullptr;
    if (!newest)
        return nullptr;
    return IsLabelSelected(newest->GetLabel()) ? newest : nullptr;
}

void SCA_DupReportView::SumHost(SCA_DupReportHost* host, SCA_UINT64* files, SCA_UINT64* space) const
{
    *files = 0;
    *space = 0;
    // One report per input is enough: successive reports cover the same input, and adding them up
    // would count the same duplicates repeatedly.
    for (auto& i : *host->GetInputs()) {
        if (SCA_DupReportInfo* report = CountedReport(i.element)) {
            *files += report->GetDupFiles();
            *space = SCA_AddSaturated(*space, report->GetDiskSpace());
        }
    }
}

// Works out every user's selected amounts afresh from the current flags. BuildChartDataUsers and
// BuildUserList call it before they read those amounts, so a changed selection shows up in their
// results.
void SCA_DupReportView::SumUsers()
{
    // Without this reset, each further call would add the same files again.
    for (auto& u : m_users)
        u.element->ClearSelected();
    for (auto& h : m_hosts) {
        if (!h.element->IsSelected())
            continue;
        for (auto& i : *h.element->GetInputs()) {
            SCA_DupReportInput* input = i.element;
            SCA_UserList* last = nullptr;
            SCA_DupReportInfo* report = CountedReport(input);
            if (!report || !input->GetUserLists()->GetItem(report->GetReportId(), &last) || !last)
                continue;
            for (auto& o : *last) {
                SCA_DupReportUser* user = nullptr;
                // The lookup can miss, since an owner without files in any taken report was never
                // made a user.
                if (m_users.GetItem(o.element->GetUserName(), &user) && user->IsSelected())
                    user->AddSelected(o.element->GetTotalFiles(), o.element->GetTotalSpace());
            }
        }
    }
}

int SCA_DupReportView::BuildChartDataHosts(SCA_ULONG kind, SCA_List<SCA_UINT64>* values, SCA_UINT64* total)
{
    values->Clear();
    SCA_UINT64 sum = 0;
    for (auto& h : m_hosts) {
        if (!h.element->IsSelected())
            continue;
        SCA_UINT64 files = 0, space = 0;
        SumHost(h.element, &files, &space);
        // The comparison relies on both space kinds having lower values than both file kinds; a
        // new kind must keep that order.
        SCA_UINT64 value = kind <= SCA_DUP_CHART_SPACE_PERCENT ? space : files;
        // A selected host with a value of zero still gets an item here, whereas BuildHostList
        // leaves such hosts out.
        values->AddItemToTail(value, h.element->GetDisplayName(), SCA_NONE);
        sum = SCA_AddSaturated(sum, value);
    }
    if (total)
        *total = sum;
    return 1;
}

int SCA_DupReportView::BuildChartDataUsers(SCA_ULONG kind, SCA_List<SCA_UINT64>* values, SCA_UINT64* total)
{
    // Must come before the loop, which only reads the selected amounts.
    SumUsers();
    values->Clear();
    SCA_UINT64 sum = 0;
    for (auto& u : m_users) {
        SCA_DupReportUser* user = u.element;
        if (!user->IsSelected())
            continue;
        SCA_UINT64 value = kind <= SCA_DUP_CHART_SPACE_PERCENT ? user->GetSelectedSpace() : user->GetSelectedFiles();
        values->AddItemToTail(value, user->GetDisplayName(), SCA_NONE);
        sum = SCA_AddSaturated(sum, value);
    }
    if (total)
        *total = sum;
    return 1;
}

// The output values are percentages for every kind, including the plain space and file kinds;
// there the label carries the actual amount. The output is cleared first, so an unsupported type,
// history included, returns 0 with an empty list.
int SCA_DupReportView::BuildChartData(SCA_ULONG type, SCA_ULONG kind, SCA_List<double>* out)
{
    out->Clear();
    SCA_List<SCA_UINT64> values;
    SCA_UINT64 total = 0;
    if (type == SCA_DUP_ANALYSIS_HOSTS)
        BuildChartDataHosts(kind, &values, &total);
    else if (type == SCA_DUP_ANALYSIS_USERS)
        BuildChartDataUsers(kind, &values, &total);
    else {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportView::BuildChartData: unsupported analysis type - " SCA_FMT_UL, type);
        return 0;
    }
    char label[SCA_NAME_SIZE];
    for (auto& item : values) {
        double percentage = 0;
        // Values of 30 and 10 have a total of 40 and give 75 and 25. The test for a zero total
        // prevents a division by zero, and the casts come before the division because integers
        // would turn 10 / 40 into 0.
        if (item.element && total)
            percentage = static_cast<double>(item.element) / static_cast<double>(total) * 100.0;
        BuildChartLabel(item.name, kind, item.element, percentage, label, sizeof(label));
        out->AddItemToTail(percentage, label, SCA_NONE);
    }
    return 1;
}

int SCA_DupReportView::BuildChartLabel(const char* name, SCA_ULONG kind, SCA_UINT64 value, double percentage,
                                       char* text, SCA_ULONG size)
{
    char shortName[SCA_NAME_SIZE], number[64];
    // A null name is treated as empty, and the name is shortened with a limit of 42 before it
    // joins the number.
    SCA_BuildShortName(name ? name : "", 42, shortName, sizeof(shortName));
    switch (kind) {
    case SCA_DUP_CHART_SPACE:
        SCA_FormatSize(value, number, sizeof(number));
        return SCA_StrPrintf(text, size, "%s - %s", number, shortName);
    case SCA_DUP_CHART_SPACE_PERCENT:
        SCA_FormatPercent(percentage, number, sizeof(number));
        return SCA_StrPrintf(text, size, "%s of Disk Space - %s", number, shortName);
    case SCA_DUP_CHART_FILES:
        SCA_FormatCount(value, number, sizeof(number));
        // Only a value of exactly 1 drops the plural ending; zero reads as "Duplicates".
        return SCA_StrPrintf(text, size, "%s Duplicate%s - %s", number, value == 1 ? "" : "s", shortName);
    case SCA_DUP_CHART_FILES_PERCENT:
        SCA_FormatPercent(percentage, number, sizeof(number));
        return SCA_StrPrintf(text, size, "%s of Duplicates - %s", number, shortName);
    // An unknown kind is not an error: the label is then the short name alone.
    default: return SCA_StrPrintf(text, size, "%s", shortName);
    }
}

// --- Category lists. ---------------------------------------------------------

int SCA_DupReportView::BuildHostList(SCA_CatList* list)
{
    // Adds to whatever the list already holds. On failure the categories added so far stay in it.
    for (auto& h : m_hosts) {
        if (!h.element->IsSelected())
            continue;
        SCA_UINT64 files = 0, space = 0;
        SumHost(h.element, &files, &space);
        // Both sums must be non-zero: a host with 3 duplicate files and no disk space is left out.
        if (!files || !space)
            continue;
        if (!list->AddCategory(h.element->GetDisplayName(), files, space)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportView::BuildHostList: Cannot add host category");
            return 0;
        }
    }
    return 1;
}

// Follows the same rule as the host list, but on the selected amounts, which SumUsers refreshes
// first.
int SCA_DupReportView::BuildUserList(SCA_CatList* list)
{
    SumUsers();
    for (auto& u : m_users) {
        SCA_DupReportUser* user = u.element;
        if (!user->IsSelected() || !user->GetSelectedFiles() || !user->GetSelectedSpace())
            continue;
        if (!list->AddCategory(user->GetDisplayName(), user->GetSelectedFiles(), user->GetSelectedSpace())) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportView::BuildUserList: Cannot add user category");
            return 0;
        }
    }
    return 1;
}

int SCA_DupReportView::ShowHosts()
{
    SCA_CatList list;
    // The list is local and ends with this call, so Show has to finish with it before returning.
    // Show is not reached when building fails.
    return BuildHostList(&list) && list.Show();
}

int SCA_DupReportView::ShowUsers()
{
    SCA_CatList list;
    return BuildUserList(&list) && list.Show();
}

int SCA_DupReportView::IsHostsReportValid()
{
    SCA_CatList list;
    // The real list is built and counted, so hosts that are deselected or have nothing to show do
    // not help: three selected hosts of which one has duplicates give a count of 1, and the result
    // is 0.
    return BuildHostList(&list) && list.Count() >= 2 ? 1 : 0;
}

// Applies the same minimum of two categories to users. As a side effect, every user's selected
// amounts are worked out again.
int SCA_DupReportView::IsUsersReportValid()
{
    SCA_CatList list;
    return BuildUserList(&list) && list.Count() >= 2 ? 1 : 0;
}
