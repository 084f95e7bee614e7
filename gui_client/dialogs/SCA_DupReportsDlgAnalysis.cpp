// The reports dialog's analyses: per host, per user, history and the
// disk-usage charts over the selected reports.
#include "SCA_DupReportsDlg.h"

#include "SCA_CustomChartDlg.h"
#include "SCA_DupAnalysis.h"
#include "SCA_DupConfigUser.h"
#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_SearchRuleList.h"
#include "SCA_ThemeIcon.h"
#include "SPP_FilterKinds.h"

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QMenu>

// Fills the menus of the analyses and turns a chosen entry into a disk-usage chart or a host, user
// or history analysis. The chart entries are connected to one slot each, which hands a fixed mode
// to ViewDiskUsageChart; the filter entries carry their kind as action data, from which
// ViewSpaceByFilter builds the rules of a per-host or per-share chart. Charts work on the selected
// rows, while RunAnalysis passes on the field, operator and value of the filter bar. Both take a
// fresh SCA_DupAnalysis from MakeAnalysis, whose call runner leads back to this dialog's Call.
void SCA_DupReportsDlg::FillChartsMenu(QMenu* menu)
{
    if (!menu)
        return;
    struct Entry {
        const char* text;
        const char* icon;
        void (SCA_DupReportsDlg::*slot)();
    };
    // Groups: custom; file kinds; years; hours; owners.
    const Entry groups[][5] = {
        {{"Custom File Types ...", ":/images/profile_16px.png", &SCA_DupReportsDlg::ViewCustomChart}},
        {{"File Category ...", ":/images/plugin_16px.png", &SCA_DupReportsDlg::ViewChartFileTypes},
         {"File Extension ...", ":/images/filter_all_16px.png", &SCA_DupReportsDlg::ViewChartExtensions},
         {"File Attributes ...", ":/images/file_attr_16px.png", &SCA_DupReportsDlg::ViewChartAttributes},
         {"Top Directory ...", ":/images/folder_16px.png", &SCA_DupReportsDlg::ViewChartTopDirs},
         {"File Size ...", ":/images/size_16px.png", &SCA_DupReportsDlg::ViewChartFileSize}},
        {{"Creation Year ...", ":/images/year_16px.png", &SCA_DupReportsDlg::ViewChartCreationYear},
         {"Modification Year ...", ":/images/year_16px.png", &SCA_DupReportsDlg::ViewChartModificationYear},
         {"Last Access Year ...", ":/images/year_16px.png", &SCA_DupReportsDlg::ViewChartLastAccessYear}},
        {{"Creation Hour ...", ":/images/time_16px.png", &SCA_DupReportsDlg::ViewChartCreationHour},
         {"Modification Hour ...", ":/images/time_16px.png", &SCA_DupReportsDlg::ViewChartModificationHour},
         {"Last Access Hour ...", ":/images/time_16px.png", &SCA_DupReportsDlg::ViewChartLastAccessHour}},
        {{"User Name ...", ":/images/user_16px.png", &SCA_DupReportsDlg::ViewChartUserNames},
         {"Group Name ...", ":/images/user_16px.png", &SCA_DupReportsDlg::ViewChartGroupNames}},
    };
    bool first = true;
    for (const auto& group : groups) {
        // The separator goes in front of a group, except the first, so the menu neither begins nor
        // ends with one.
        if (!first)
            menu->addSeparator();
        first = false;
        for (const Entry& e : group) {
            // Groups have five places, and unused ones are zero-initialised: the custom group
            // fills one, so its second text is null and ends the loop before an entry without a
            // slot is added.
            if (!e.text)
                break;
            QAction* a = menu->addAction(SCA_ThemeIcon(e.icon), e.text);
            connect(a, &QAction::triggered, this, e.slot);
        }
    }
}

// Nothing is connected here. Which chart a choice leads to depends on the slot that receives the
// action, ViewSpaceByHostMenuTriggered or ViewSpaceByShareMenuTriggered, so the same entries serve
// both menus.
void SCA_DupReportsDlg::FillFilterMenu(QMenu* menu)
{
    if (!menu)
        return;
    // Groups: all files; categories; created; modified; accessed; large old
    // files; long names. 0 closes a group.
    const SCA_ULONG kinds[] = {1,  0,  5, 4,  2,  3,  0,  16, 7,  8,  9,  0, 17, 10,
                               11, 12, 0, 18, 13, 14, 15, 0,  20, 21, 22, 0, 19};
    // The list starts 1, 0, 5: one entry, a separator, then the next group. It must not end with
    // 0, which would leave a separator at the bottom.
    for (SCA_ULONG kind : kinds) {
        if (kind)
            AddFilterAction(menu, kind);
        else
            menu->addSeparator();
    }
}

void SCA_DupReportsDlg::AddFilterAction(QMenu* menu, SCA_ULONG kind)
{
    if (!menu)
        return;
    QAction* a = menu->addAction(SCA_ThemeIcon(SCA_ToQString(SPP_GetFilterIconName(kind))),
                                 QString("Analyze %1 ...").arg(SCA_ToQString(SPP_GetFilterDescription(kind))));
    // The kind travels with the action as an unsigned number; ViewSpaceByFilter reads it back with
    // toUInt, so the two must agree on the type.
    a->setData(QVariant::fromValue<uint>(kind));
}

SCA_DupAnalysis SCA_DupReportsDlg::MakeAnalysis()
{
    SCA_DupAnalysis analysis(nullptr, m_server, m_config, m_user, m_params);
    // The runner captures the dialog and not the local analysis, so it stays valid when the
    // analysis is returned by value; the analysis must not outlive the dialog.
    analysis.SetCallRunner([this](const std::function<int()>& call) { return Call(call); });
    return analysis;
}

// The plain charts pass null for rules and description. Rules given by a caller stay the caller's
// and have to live until this returns, which the callers ensure by keeping them on their stack.
int SCA_DupReportsDlg::ViewDiskUsageChart(SCA_ULONG mode, SCA_SearchRuleList* rules, const char* description)
{
    if (!HasSelectedCurrent()) {
        SCA_Prompt::Information(this, "Message", "Select one or more disk space analysis reports.");
        return 0;
    }
    SCA_List<SCA_DupReportInfo*> reports;
    // The reports are collected first, so a row without an index entry ends the request before a
    // new login is tried.
    if (!CollectReports(&reports, false, "ViewDiskUsageChart") || !KeepLoggedIn())
        return 0;
    return MakeAnalysis().ViewDiskUsageChart(this, &reports, mode, rules, description);
}

// This slot and the plain chart slots after it differ only in the mode number, which alone tells
// the analysis which chart is wanted.
void SCA_DupReportsDlg::ViewChartExtensions()
{
    ViewDiskUsageChart(100, nullptr, nullptr);
}
void SCA_DupReportsDlg::ViewChartAttributes()
{
    ViewDiskUsageChart(115, nullptr, nullptr);
}
void SCA_DupReportsDlg::ViewChartFileTypes()
{
    ViewDiskUsageChart(101, nullptr, nullptr);
}
void SCA_DupReportsDlg::ViewChartFileSize()
{
    ViewDiskUsageChart(102, nullptr, nullptr);
}
void SCA_DupReportsDlg::ViewChartTopDirs()
{
    ViewDiskUsageChart(116, nullptr, nullptr);
}
void SCA_DupReportsDlg::ViewChartUserNames()
{
    ViewDiskUsageChart(103, nullptr, nullptr);
}
void SCA_DupReportsDlg::ViewChartGroupNames()
{
    ViewDiskUsageChart(124, nullptr, nullptr);
}
void SCA_DupReportsDlg::ViewChartCreationYear()
{
    ViewDiskUsageChart(117, nullptr, nullptr);
}
void SCA_DupReportsDlg::ViewChartModificationYear()
{
    ViewDiskUsageChart(118, nullptr, nullptr);
}
void SCA_DupReportsDlg::ViewChartLastAccessYear()
{
    ViewDiskUsageChart(119, nullptr, nullptr);
}
void SCA_DupReportsDlg::ViewChartCreationHour()
{
    ViewDiskUsageChart(121, nullptr, nullptr);
}
void SCA_DupReportsDlg::ViewChartModificationHour()
{
    ViewDiskUsageChart(122, nullptr, nullptr);
}
void SCA_DupReportsDlg::ViewChartLastAccessHour()
{
    ViewDiskUsageChart(123, nullptr, nullptr);
}

void SCA_DupReportsDlg::ViewCustomChart()
{
    SCA_SearchRuleList rules(m_user);
    SCA_ULONG mode = 0;
    SCA_ULONG kind = 0;
    char description[SCA_NAME_SIZE] = {};
    {
        // The dialog has its own scope and is gone before the chart opens. The rules are declared
        // outside it because the dialog works on them by pointer and the chart needs them
        // afterwards.
        SCA_CustomChartDlg dialog(this, m_config, m_user, m_params, &rules);
        dialog.FillDialog();
        if (dialog.exec() != QDialog::Accepted || !dialog.GetData(&mode, &kind, description, sizeof(description)))
            return;
    }
    char filterText[SCA_NAME_SIZE] = {};
    // A kind other than 0 prepares the rules for that filter. Its text goes to filterText, a
    // separate buffer, so that the description given by the dialog is kept for the chart.
    int ready = kind ? rules.InitEx(m_config, m_user, m_params, kind, filterText, sizeof(filterText))
                     : rules.Init(m_config, m_user, m_params);
    if (ready)
        ViewDiskUsageChart(mode, &rules, description);
}

int SCA_DupReportsDlg::ViewSpaceByFilter(QAction* action, SCA_ULONG mode)
{
    if (!action)
        return 0;
    SCA_SearchRuleList rules(m_user);
    char description[SCA_NAME_SIZE] = {};
    // Here the text from InitEx is itself the chart's description, as no dialog supplies one.
    if (!rules.InitEx(m_config, m_user, m_params, action->data().toUInt(), description, sizeof(description)))
        return 0;
    return ViewDiskUsageChart(mode, &rules, description);
}

void SCA_DupReportsDlg::ViewSpaceByHostMenuTriggered(QAction* action)
{
    ViewSpaceByFilter(action, 133);
}
void SCA_DupReportsDlg::ViewSpaceByShareMenuTriggered(QAction* action)
{
    ViewSpaceByFilter(action, 134);
}

int SCA_DupReportsDlg::RunAnalysis(SCA_ULONG mode)
{
    // One byte more than the longest value, for the closing zero: 259 bytes of text need 260.
    char value[SCA_REPORTS_FILTER_MAX_BYTES + 1];
    if (!GetFilterValue(value, sizeof(value))) {
        SCA_Prompt::Information(this, "Message", "The filter value is too long.");
        return 0;
    }
    SCA_DupAnalysisFilter filter;
    filter.field = m_fieldCombo->currentData(Qt::UserRole).toUInt();
    filter.op = m_operatorCombo->currentData(Qt::UserRole).toUInt();
    filter.value = value;
    // No rows need to be selected and KeepLoggedIn is not called here; the requests go through
    // Call, which sees to the login.
    SCA_DupAnalysis analysis = MakeAnalysis();
    // Any mode other than 0 and 1 runs the history analysis.
    switch (mode) {
    case 0: return analysis.AnalyzeHosts(this, filter);
    case 1: return analysis.AnalyzeUsers(this, filter);
    default: return analysis.AnalyzeHistory(this, filter);
    }
}

void SCA_DupReportsDlg::AnalyzeHosts()
{
    RunAnalysis(0);
}
void SCA_DupReportsDlg::AnalyzeUsers()
{
    RunAnalysis(1);
}
void SCA_DupReportsDlg::AnalyzeHistory()
{
    RunAnalysis(2);
}
