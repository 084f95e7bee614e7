// The reports dialog's analyses: per host, per user, history and the
// disk-usage charts over the selected reports.
#include "SCA_DupReportsDlg.h"

#include <QAction>
#include <QIcon>
#include <QMenu>

// Builds the chart submenu from one table, so a chart is added or moved by editing its entry
// alone. As the table stands, a call appends 14 actions in five groups with four separators
// between them. Nothing is cleared beforehand, so filling the same menu twice would list the
// charts twice.
void SCA_DupReportsDlg::FillChartsMenu(QMenu* menu)
{
    if (!menu)
        return;
    struct Entry {
        const char* text;
        const char* icon;
        // A pointer to member rather than a slot name in text, so an entry naming a slot that does
        // not exist fails to compile.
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
    // Keeps a separator from being drawn above the first group; each later group puts one in front
    // of itself.
    bool first = true;
    for (const auto& group : groups) {
        if (!first)
            menu->addSeparator();
        first = false;
        for (const Entry& e : group) {
            // Rows have room for five entries, and the unused ones are zero-initialized, so a null
            // text ends a short group. The custom group stops at its second entry, while the file
            // kinds fill all five and end with the loop. A group of six needs a larger array
            // bound.
            if (!e.text)
                break;
            // The menu owns the action it returns, so nothing here has to delete it.
            QAction* a = menu->addAction(QIcon(e.icon), e.text);
            connect(a, &QAction::triggered, this, e.slot);
        }
    }
}

void SCA_DupReportsDlg::FillFilterMenu(QMenu*) {}
void SCA_DupReportsDlg::AddFilterAction(QMenu*, SCA_ULONG) {}

void SCA_DupReportsDlg::ViewChartExtensions() {}
void SCA_DupReportsDlg::ViewChartAttributes() {}
void SCA_DupReportsDlg::ViewChartFileTypes() {}
void SCA_DupReportsDlg::ViewChartFileSize() {}
void SCA_DupReportsDlg::ViewChartTopDirs() {}
void SCA_DupReportsDlg::ViewChartUserNames() {}
void SCA_DupReportsDlg::ViewChartGroupNames() {}
void SCA_DupReportsDlg::ViewChartCreationYear() {}
void SCA_DupReportsDlg::ViewChartModificationYear() {}
void SCA_DupReportsDlg::ViewChartLastAccessYear() {}
void SCA_DupReportsDlg::ViewChartCreationHour() {}
void SCA_DupReportsDlg::ViewChartModificationHour() {}
void SCA_DupReportsDlg::ViewChartLastAccessHour() {}
void SCA_DupReportsDlg::ViewCustomChart() {}
void SCA_DupReportsDlg::ViewSpaceByHostMenuTriggered(QAction*) {}
void SCA_DupReportsDlg::ViewSpaceByShareMenuTriggered(QAction*) {}
void SCA_DupReportsDlg::AnalyzeHosts() {}
void SCA_DupReportsDlg::AnalyzeUsers() {}
void SCA_DupReportsDlg::AnalyzeHistory() {}
