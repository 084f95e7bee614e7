// Charts, slides, saving, exports and file search of the results window.
#include "SCA_CatExporter.h"
#include "SCA_CatReport.h"
#include "SCA_ChartList.h"
#include "SCA_DupBatchReporter.h"
#include "SCA_DupFile.h"
#include "SCA_DupFinder.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportWorker.h"
#include "SCA_DupReporter.h"
#include "SCA_DupSet.h"
#include "SCA_Escape.h"
#include "SCA_Path.h"
#include "SCA_PathParts.h"
#include "SCA_Report.h"
#include "SCA_SearchCommand.h"
#include "SCA_SearchReport.h"
#include "SCA_SqlManager.h"
#include "SCA_Text.h"
#include "SCA_Time.h"
#include "SCA_TimeFormat.h"
#include "SCA_UserList.h"
#include "SCA_WipeGuard.h"
#include "SPP_Config.h"
#include "SPP_DateString.h"
#include "SPP_PathHash.h"
#include "SPP_Product.h"
#include "SPP_ReportSaveName.h"

#include "SCA_DupResultsDlg.h"

#include "SCA_BarsChartDlg.h"
#include "SCA_ChartDlg.h"
#include "SCA_DatabaseLogon.h"
#include "SCA_DupClsView.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupSaveReportDlg.h"
#include "SCA_DupView.h"
#include "SCA_EntryDlg.h"
#include "SCA_FilterProgressDlg.h"
#include "SCA_FindDialog.h"
#include "SCA_GuiText.h"
#include "SCA_LoaderProgressDlg.h"
#include "SCA_ProgressDlgEx.h"
#include "SCA_Prompt.h"
#include "SCA_SaveReportBatchDlg.h"
#include "SCA_SearchResultsDlg.h"
#include "SCA_SlidesSelectDlg.h"
#include "SCA_SlidesView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Shown by both ways into the database, DoSaveToDatabase and OpenExportTable, when the user's ODBC
// setting is off. Both test that setting before they ask for a logon.
const char* kEnableDatabase = "In order to enable database export, open the 'Options' dialog\nand specify a valid ODBC "
                              "data source, user name and password.";

// The highlighted rows of a list in list order; none unless the current row
// is highlighted too.
std::vector<QTreeWidgetItem*> HighlightedRows(QTreeWidget* view)
{
    std::vector<QTreeWidgetItem*> rows;
    QTreeWidgetItem* current = view ? view->currentItem() : nullptr;
    if (!current || !current->isSelected())
        return rows;
    // Only top-level rows are looked at, so a highlighted child row is not collected. Walking the
    // list by index, rather than taking the view's selection, is what gives the result its list
    // order.
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* row = view->topLevelItem(i); row->isSelected())
            rows.push_back(row);
    return rows;
}

// Turns a stored absolute time into display text for CopyToClipboard. The buffer starts empty, so
// a time that cannot be converted gives an empty string and the date column of that line stays
// blank.
std::string DateTimeText(SCA_UINT64 absTime)
{
    tagSCA_DATE d = {};
    tagSCA_TIME t = {};
    char text[260] = "";
    if (SCA_ConvertAbsTime(absTime, &d, &t))
        SPP_BuildDateTimeString(&d, &t, text, sizeof(text));
    return text;
}

// The typed column lists of the two table exports, as the SQL manager types
// its own tables for the database kind, each with a numbered id.
std::string IdColumn(SCA_ULONG kind)
{
    // The INSERT statements of both exports never name the id column, so the database has to
    // number the rows itself. Each kind has its own wording for that, and an unlisted kind gets a
    // plain integer key.
    switch (kind) {
    case SCA_SQL_SERVER_SQLITE: return "id INTEGER PRIMARY KEY AUTOINCREMENT";
    case SCA_SQL_SERVER_POSTGRESQL: return "id BIGSERIAL PRIMARY KEY";
    case SCA_SQL_SERVER_MSSQL: return "id INT NOT NULL IDENTITY(1,1) PRIMARY KEY";
    case SCA_SQL_SERVER_MYSQL: return "id INT NOT NULL AUTO_INCREMENT PRIMARY KEY";
    default: return "id INTEGER PRIMARY KEY";
    }
}

// The column names here must stay in step with the INSERT in ExportToDatabase, which names setid,
// cdt, mdt, adt, size, owner and name. For MySQL the result begins "id INT NOT NULL AUTO_INCREMENT
// PRIMARY KEY, setid BIGINT, cdt DATETIME".
std::string FileColumns(SCA_ULONG kind)
{
    // SQLite's INTEGER already holds 64-bit values; the other kinds need BIGINT, as a file size
    // can pass the 32-bit range.
    const std::string num = kind == SCA_SQL_SERVER_SQLITE ? "INTEGER" : "BIGINT";
    const std::string text = kind == SCA_SQL_SERVER_MSSQL   ? "VARCHAR(MAX)"
                             : kind == SCA_SQL_SERVER_MYSQL ? "LONGTEXT"
                                                            : "TEXT";
    // The plain word TIMESTAMP will not do everywhere: in SQL Server it names a row version that
    // cannot be inserted, and in MySQL it covers only 1970 to 2038. Hence DATETIME2(0), to the
    // whole second, and DATETIME.
    const std::string stamp = kind == SCA_SQL_SERVER_MSSQL   ? "DATETIME2(0)"
                              : kind == SCA_SQL_SERVER_MYSQL ? "DATETIME"
                                                             : "TIMESTAMP";
    return IdColumn(kind) + ", setid " + num + ", cdt " + stamp + ", mdt " + stamp + ", adt " + stamp + ", size " +
           num + ", owner " + text + ", name " + text;
}

// Column list for ClsExportToDatabase, whose INSERT names category, fcount, dspace and spercent. A
// column renamed here has to be renamed there too, or the insert fails on a table created from
// this list.
std::string CategoryColumns(SCA_ULONG kind)
{
    const std::string num = kind == SCA_SQL_SERVER_SQLITE ? "INTEGER" : "BIGINT";
    const std::string text = kind == SCA_SQL_SERVER_MSSQL   ? "VARCHAR(MAX)"
                             : kind == SCA_SQL_SERVER_MYSQL ? "LONGTEXT"
                                                            : "TEXT";
    return IdColumn(kind) + ", category " + text + ", fcount " + num + ", dspace " + num + ", spercent FLOAT";
}

// A failed save or export is told in a box in front of the window: the
// program's console may be hidden behind it (a maximized window). What is
// wrong with the directory is added when it is missing or may not be
// written.
void ShowFailure(QWidget* window, const QString& text, const char* dir)
{
    QString shown = text;
    // Creating a file in a directory needs both write and search permission, so both are tested. A
    // null or empty directory adds nothing to the text, which is how the database saves use this
    // function.
    if (dir && *dir && ::access(dir, W_OK | X_OK) != 0)
        shown += QString("\n\n%1: %2").arg(SCA_ToShownQString(dir), QString::fromUtf8(std::strerror(errno)));
    SCA_Prompt::Critical(window, "Error", shown);
}

// Finds the directory part of the path and leaves the box to ShowFailure. When no directory can be
// taken from the path the buffer is emptied, so the box names the file alone and gives no reason
// about a directory.
void ShowSaveFailure(QWidget* window, const char* path)
{
    char dir[4096] = "";
    if (path && !SCA_GetDirName(path, dir, sizeof(dir)))
        dir[0] = 0;
    ShowFailure(window, QString("Cannot save report file - %1").arg(SCA_ToShownQString(path)), dir);
}

// Asks before an export replaces report files an earlier one wrote, as a
// save does; refuses a name that holds anything else (a directory, a file
// that is no report of the format), which the writer would fail on after
// the question. 1 to go ahead.
int ConfirmExportReplace(QWidget* window, SPP_Config* config, SCA_SearchRuleSet* rules, SCA_ULONG format,
                         const char* dir)
{
    QStringList existing;
    // One set serves the whole loop, not one per rule, so each call that builds a path gets it as
    // the earlier rules left it.
    std::set<std::string> taken;
    for (SCA_ListItem<SCA_SearchRuleList*>& item : *rules) {
        char path[4096];
        struct stat st;
        // A name that cannot be built fails the run, which says so.
        if (!SCA_DupBatchReporter::BuildReportPath(config, format, dir, item.name, path, sizeof(path), &taken) ||
            ::lstat(path, &st) != 0)
            continue;
        const QString shown = SCA_ToShownQString(path);
        const char* refusal = nullptr;
        if (S_ISDIR(st.st_mode))
            refusal = "\"%1\" is a directory and is not replaced.\nChoose another directory for the reports.";
        else if (!SPP_MayReplaceReportFile(format, 0, path, nullptr))
            refusal = "The file \"%1\" is not a report of this format and is not replaced.\nChoose another "
                      "directory for the reports.";
        // The first name that must not be replaced ends the check for all the reports. The caller
        // then gives up before its writer starts, so no report of the batch is written.
        if (refusal) {
            SCA_Prompt::Warning(window, "Message", QString(refusal).arg(shown));
            return 0;
        }
        existing << shown;
    }
    if (existing.isEmpty())
        return 1;
    QString question;
    if (existing.size() == 1) {
        question = QString("The file \"%1\" already exists.\nDo you want to replace it?").arg(existing.first());
    } else {
        // At most five names are listed to keep the box small. With 7 existing files the text
        // gives the count 7, five names and "..."; with exactly 5 it gives all five and no dots.
        const qsizetype shown = std::min<qsizetype>(existing.size(), 5);
        question = QString("%1 files of this export already exist:\n").arg(existing.size());
        for (qsizetype i = 0; i < shown; ++i)
            question += "\n" + existing[i];
        if (shown < existing.size())
            question += "\n...";
        question += "\n\nDo you want to replace them?";
    }
    return SCA_Prompt::Question(window, "Confirm Export", question) == QMessageBox::Yes ? 1 : 0;
}

// The format of "Export Categories" whose extension the name ends in (any
// letter case), or null.
const tagSPP_REPORT_FORMAT* CategoryFormatOfName(const std::string& path)
{
    return SPP_FindReportFormatOfName(SPP_DOOR_CATEGORIES, path.c_str());
}

// Adds up the lengths of the bucket lists, so the cost grows with the number of buckets and not of
// categories. A null table counts as 0 because the loop tests the pointer before anything else,
// and a bucket without a list is skipped.
SCA_ULONG CategoryCount(SCA_NameHashTable<tagSCA_CLS_CATEGORY*>* hash)
{
    SCA_ULONG count = 0;
    for (SCA_ULONG b = 0; hash && b < SCA_NameHashTable<tagSCA_CLS_CATEGORY*>::BUCKETS; ++b)
        if (SCA_List<tagSCA_CLS_CATEGORY*>* bucket = hash->GetBucket(b))
            count += bucket->Count();
    return count;
}

} // namespace

// --- Charts and slides. ---------------------------------------------------

int SCA_DupResultsDlg::AddChartsAction(QMenu* menu, const char* icon, const char* text, unsigned long code)
{
    QAction* action = menu->addAction(ResourceIcon(icon), QString::fromUtf8(text));
    // The code travels with the menu entry as an unsigned 64-bit value, the type
    // ChartsMenuTriggered reads back with toULongLong. It is the only link between an entry and
    // its chart.
    action->setData(QVariant::fromValue<qulonglong>(code));
    return 1;
}

int SCA_DupResultsDlg::InitChartsMenu(QMenu* menu)
{
    struct Entry {
        const char* icon;
        const char* text;
        unsigned long code;
    };
    // The order of this table is the order of the menu, and an entry with a null text becomes a
    // separator. The number is the classification code that ChartsMenuTriggered passes to the
    // classifier and to the lookups of chart type and description, so a new entry needs a code
    // that all of them take.
    static const Entry kEntries[] = {
        {":/images/plugin_16px.png", "Duplicate Files Per Category ...", 101},
        {":/images/profiles_16px.png", "Duplicate Files Per Extension ...", 100},
        {":/images/size_16px.png", "Duplicate Files Per File Size ...", 102},
        {":/images/attr_16px.png", "Duplicate Files Per Attributes ...", 115},
        {":/images/folder_16px.png", "Duplicate Files Per Top Directory ...", 116},
        {nullptr, nullptr, 0},
        {":/images/user_16px.png", "Duplicate Files Per User Name ...", 103},
        {":/images/user_16px.png", "Duplicate Files Per User Domain ...", 125},
        {":/images/user_16px.png", "Duplicate Files Per Group Name ...", 124},
        {":/images/user_16px.png", "Duplicate Files Per Group Domain ...", 126},
        {nullptr, nullptr, 0},
        {":/images/time_16px.png", "Duplicate Files Per Creation Time ...", 104},
        {":/images/time_16px.png", "Duplicate Files Per Modification Time ...", 105},
        {":/images/time_16px.png", "Duplicate Files Per Last Access Time ...", 106},
        {nullptr, nullptr, 0},
        {":/images/date_16px.png", "Duplicate Files Per Creation Date ...", 107},
        {":/images/date_16px.png", "Duplicate Files Per Modification Date ...", 108},
        {":/images/date_16px.png", "Duplicate Files Per Last Access Date ...", 109},
        {nullptr, nullptr, 0},
        {":/images/year_16px.png", "Duplicate Files Per Creation Year ...", 117},
        {":/images/year_16px.png", "Duplicate Files Per Modification Year ...", 118},
        {":/images/year_16px.png", "Duplicate Files Per Last Access Year ...", 119},
        {nullptr, nullptr, 0},
        {":/images/time_16px.png", "Duplicate Files Per Creation Hour ...", 121},
        {":/images/time_16px.png", "Duplicate Files Per Modification Hour ...", 122},
        {":/images/time_16px.png", "Duplicate Files Per Last Access Hour ...", 123},
        {nullptr, nullptr, 0},
    };
    for (const Entry& e : kEntries) {
        if (e.text)
            AddChartsAction(menu, e.icon, e.text, e.code);
        else
            menu->addSeparator();
    }
    return 1;
}

// Counts the report's duplicates by the chosen code in a classifier of its own, so the window's
// m_classifier and the category list built from it are left alone. The count runs behind a
// progress dialog, and its result is then shown as two charts, one of disk space and one of file
// numbers.
void SCA_DupResultsDlg::ChartsMenuTriggered(QAction* action)
{
    SCA_DupClassifier classifier(m_config, m_user, m_params, nullptr);
    if (!m_report || m_report->GetDupFiles() == 0) {
        SCA_Prompt::Information(this, "Message", "No data to display.");
        return;
    }
    const SCA_ULONG code = static_cast<SCA_ULONG>(action->data().toULongLong());
    // The chart per user name needs the names behind the user ids. They are loaded the first time
    // they are wanted, and the chart is given up when loading fails.
    if (code == 103 && !m_report->GetUserList()->IsValid() && !LoadUserNames())
        return;
    const SCA_ULONG chartType = SPP_GetClsModeChartType(code);
    // The chart type of the code decides twice: here how the classifier prepares its categories,
    // and further down which dialog draws them. The setters come before Init and before the count
    // starts.
    if (chartType == 1) {
        classifier.SetBuildShortNames(1);
        classifier.SetPreBuildCategories(1);
        // The charts per year get a range that ends with the current year. In 2024, for example,
        // the minimum is 2009 and the maximum 2024.
        if (code >= 117 && code <= 119) {
            tagSCA_DATE today = {};
            SCA_GetCurrentDate(&today);
            classifier.SetMinYear(today.Year - 15);
            classifier.SetMaxYear(today.Year);
        }
    }
    if (!classifier.Init()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupGui::ChartsMenuTriggered: Cannot init classifier");
        return;
    }
    // Called before m_filterActive is handed on, in the same order as in DoSaveReport, so that the
    // count does not begin on filter marks still being worked on.
    FinishFilterMarks();
    if (!classifier.Classify(m_report, code, m_filterActive, nullptr))
        return;
    {
        // The inner block destroys the progress dialog before the charts open. exec() returns when
        // the count ends or when the user closes the dialog, so the status has to be looked at
        // afterwards to tell the two apart.
        SCA_FilterProgressDlg progress(this, &classifier);
        if (progress.StartProcess())
            progress.exec();
    }
    // A cancelled count still shows what it has counted.
    if (classifier.GetProcessStatus() == SCA_STATUS_RUNNING)
        classifier.StopProcess();

    const char* description = SPP_GetClsModeDescription(code);
    char first[SCA_NAME_SIZE];
    char second[SCA_NAME_SIZE];
    std::snprintf(first, sizeof(first), "Duplicate Disk Space Per %s", description);
    std::snprintf(second, sizeof(second), "Number of Duplicates Per %s", description);
    const char* date = m_report->GetDate();
    const char* time = m_report->GetTime();
    const char* host = m_report->GetHostName();
    // The categories come from the local classifier, which is declared before the chart dialogs
    // and so outlives them. A dialog kept open after this method returns could not go on using
    // them.
    SCA_CatReport* cats = classifier.GetCatReport();
    if (chartType == 1) {
        SCA_BarsChartDlg dialog(this, m_config, m_user);
        // Both charts are made from the same categories; the 0 or 1 after the code selects the
        // disk space or the number of files. If either cannot be added, no dialog is shown at all.
        if (!dialog.AddChart(first, nullptr, date, time, host, first, cats, description, code, 0,
                             "Duplicate Disk Space", 1) ||
            !dialog.AddChart(second, nullptr, date, time, host, second, cats, description, code, 1,
                             "Number Of Duplicate Files", 1))
            return;
        if (dialog.FillDialog())
            dialog.exec();
        return;
    }
    SCA_ChartDlg dialog(this, m_config, m_user);
    if (!dialog.AddChart(first, nullptr, date, time, host, first, cats, description, code, 0, "Duplicate Disk Space") ||
        !dialog.AddChart(second, nullptr, date, time, host, second, cats, description, code, 1,
                         "Number Of Duplicate Files"))
        return;
    if (dialog.FillDialog())
        dialog.exec();
}

// Lets the user choose among the chart modes, has a worker build the charts for them, and shows
// the slides only if the worker completed. Unlike the single charts above, a cancelled run shows
// nothing of what was built so far.
void SCA_DupResultsDlg::ViewSlides()
{
    if (!m_report || m_report->GetTotalFiles() == 0) {
        SCA_Prompt::Information(this, "Message", "No slides to display.");
        return;
    }
    SCA_List<SCA_ULONG> modes;
    // The modes offered as slides, in this order. They are fewer than the charts menu has: top
    // directory, user domain, the two group modes and the hour modes are not among them.
    for (SCA_ULONG code : {100, 101, 115, 102, 104, 105, 106, 107, 108, 109, 117, 118, 119, 103})
        modes.AddItemToTail(code);
    {
        // The dialog is given the address of the mode list, and the same list then goes to
        // BuildChartList. Leaving the dialog any other way than with result 1 ends the method
        // without a message.
        SCA_SlidesSelectDlg select(this);
        select.FillDialog(&modes, 0);
        if (select.exec() != 1 || !select.GetReportData())
            return;
    }
    // Declared before the worker, which is given its address: locals are destroyed in reverse
    // order, so the list is still there when the worker goes.
    SCA_ChartList charts;
    SCA_DupReportWorker worker(m_config, m_user, m_params, nullptr);
    worker.SetStatusString("%s", "Processing Duplicate Files Report ...");
    if (!worker.BuildChartList(m_report, &modes, &charts)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupResultsDlg::ViewSlides: Cannot build chart list");
        return;
    }
    {
        SCA_LoaderProgressDlg progress(this, &worker);
        if (!progress.StartProcess()) {
            worker.StopAll();
            return;
        }
        progress.exec();
    }
    const SCA_ULONG status = worker.GetProcessStatus();
    // Still running after the dialog has closed means the user closed it early. The worker is
    // stopped first, because it works on the local lists of this method.
    if (status == SCA_STATUS_RUNNING) {
        worker.StopAll();
        SCA_Prompt::Information(this, "Message", "Operation Canceled");
    } else if (status == SCA_STATUS_COMPLETED) {
        SCA_SlidesView view(this, m_config, m_user, &charts);
        if (view.Fill())
            view.exec();
    } else {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupResultsDlg::ViewSlides: Cannot build chart list (ERR:" SCA_FMT_UL ")",
                   worker.GetErrorCode());
    }
}

// --- Saving. ----------------------------------------------------------------

int SCA_DupResultsDlg::IsClsFinished()
{
    const SCA_ULONG status = m_classifier.GetProcessStatus();
    // Idle is accepted beside completed, but a classifier that has not yet counted anything may be
    // idle too, so the file total must also be above zero. The saves and category exports rely on
    // this before they read the category table.
    return (status == SCA_STATUS_IDLE || status == SCA_STATUS_COMPLETED) && m_classifier.GetTotalFiles() > 0 ? 1 : 0;
}

// Asks for format, name and options, settles the final file name and then hands over to
// DoSaveReport or DoSaveToDatabase. A report without duplicate sets is turned away before any
// dialog opens.
void SCA_DupResultsDlg::SaveReport()
{
    if (!m_report || m_report->GetDupSetCount() == 0) {
        SCA_Prompt::Information(
            this, "Message", "No data to save a report.\nSearch duplicates in one or more directories and try again.");
        return;
    }
    SCA_ULONG format = 0;
    SCA_ULONG type = 0;
    char path[4096] = "";
    tagSPP_REPORT_OPTIONS options;
    {
        // The dialog works with the separate settings user when the window has one, and with the
        // ordinary user otherwise.
        SPP_ConfigUser* settings = m_settingsUser ? m_settingsUser : m_user;
        SCA_DupSaveReportDlg dialog(this, m_config, settings, 1);
        if (!dialog.InitDialog(m_report) || dialog.exec() != 1)
            return;
        if (!dialog.GetData(&format, &type, path, sizeof(path)))
            return;
        // Copied by value, because the dialog that holds the options is destroyed at the end of
        // this block while they are used until the end of the method.
        options = *dialog.GetReportOptions();
    }
    m_report->SetReportTitle(options.title[0] ? options.title : "Duplicate Files Search Report");
    // A name that says ZIP is the archive of a format that can be zipped,
    // with compression or without it, as pelimor and a command's save read
    // it; compression adds ".zip" to any other name.
    const int compress = format == SPP_REPORT_SQL ? 0 : SPP_IsZippedReportSave(format, options.compression, path);
    // With compression, "dups.html" becomes "dups.html.zip", while a name that already says ZIP
    // stays as it is and does not get the extension twice.
    if (compress && !SPP_IsZipReportName(path)) {
        // A name that the container's extension would push over the
        // limit is refused whole, never cut.
        if (std::strlen(path) + 4 > SCA_CatExporter::MAX_PATH_BYTES) {
            ShowSaveFailure(this, path);
            return;
        }
        std::strcat(path, ".zip");
    }
    // A database save needs no file, so the path, the type and the compression are not passed on.
    if (format == SPP_REPORT_SQL)
        DoSaveToDatabase(options.maxSets);
    else
        DoSaveReport(path, format, type, options.maxSets, compress);
}

// Writes the report file in a reporter behind a progress dialog. Returns 1 only when the reporter
// completed; a bad path, a failed start, a cancel or an error is told to the user and gives 0.
int SCA_DupResultsDlg::DoSaveReport(const char* path, unsigned long format, unsigned long type, unsigned long maxSets,
                                    int compress)
{
    if (!path || !*path || std::strlen(path) > SCA_CatExporter::MAX_PATH_BYTES) {
        ShowSaveFailure(this, path);
        return 0;
    }
    SCA_DupReporter reporter(m_config, m_user, m_params);
    // All settings go into the reporter before StartExport, since from then on it is at work with
    // them.
    reporter.SetCompress(compress);
    reporter.SetMaxSet(maxSets);
    FinishFilterMarks();
    reporter.SetFilterActive(m_filterActive);
    // The filtered counts are passed only while a filter is active; without one the reporter keeps
    // its own initial values for them.
    if (m_filterActive) {
        reporter.SetFilteredSets(m_display.GetFilteredSets());
        reporter.SetMaxFilteredSpace(m_display.GetMaxFilteredSpace());
    }
    // Categories only from a finished classification: a running one would
    // change its table under the writer.
    if (IsClsFinished() && CategoryCount(m_classifier.GetCatHash()) > 0) {
        reporter.SetCategories(m_classifier.GetCatHash());
        reporter.SetCatSpace(m_classifier.GetTotalSpace());
        reporter.SetCatFiles(m_classifier.GetTotalFiles());
        reporter.SetCatMode(m_classifier.GetClsMode());
    }
    if (!reporter.StartExport(m_report, format, type, path)) {
        ShowSaveFailure(this, path);
        return 0;
    }
    {
        SCA_ProgressDlgEx progress(this, &reporter, 0, 1);
        // The work begins with the dialog's StartProcess. If that fails, the reporter is stopped
        // before it goes out of scope, and the user sees the same message as for any failed save.
        if (!progress.StartProcess()) {
            reporter.StopAll();
            ShowSaveFailure(this, path);
            return 0;
        }
        progress.exec();
    }
    const SCA_ULONG status = reporter.GetProcessStatus();
    // As for the slides, a reporter still running here was cancelled by closing the dialog. That
    // is reported as a cancel and not as a failure, yet the result is 0 all the same.
    if (status == SCA_STATUS_RUNNING) {
        reporter.StopAll();
        SCA_Prompt::Information(this, "Message", "Operation Canceled");
        return 0;
    }
    if (status == SCA_STATUS_COMPLETED)
        return 1;
    ShowSaveFailure(this, path);
    return 0;
}

// Saves the whole report into the program's own database tables, unlike the exports below, which
// fill a table the user names. The order is setting, logon, connection, check for a duplicate,
// then the save behind a progress dialog.
int SCA_DupResultsDlg::DoSaveToDatabase(unsigned long)
{
    SCA_SqlManager manager(m_config, m_user, m_params);
    if (!m_user->GetEnableOdbc()) {
        SCA_Prompt::Information(this, "Message", kEnableDatabase);
        return 0;
    }
    std::string source, password;
    // The guards are declared after the strings they refer to, so they are destroyed first, while
    // the strings still exist. Keep that order, also in OpenExportTable.
    SCA_WipeGuard wipeSource(source);
    SCA_WipeGuard wipePassword(password);
    if (!SCA_DatabaseLogon(this, m_user, &source, &password))
        return 0;
    char error[4096] = "";
    if (!manager.Connect(source.c_str(), m_user->GetOdbcUser(), password.c_str(), error, sizeof(error))) {
        SCA_Prompt::Critical(this, "Error",
                             QString("Unable to connect to the specified ODBC data source:\n\n") +
                                 QString::fromUtf8(error));
        return 0;
    }
    SCA_ULONG id = 0;
    // A report is recognised by its date, time and host name together. Saving the same one a
    // second time stops here, before anything is written.
    if (manager.IsReportExists(201, m_report->GetDate(), m_report->GetTime(), m_report->GetHostName(), &id)) {
        SCA_Prompt::Information(this, "Message", "This report is already in the database.");
        return 0;
    }
    // The manager was declared first and therefore outlives the reporter, which uses its
    // connection.
    SCA_DupReporter reporter(m_config, m_user, m_params);
    const QString failed = "Cannot save database report";
    if (!reporter.StartProcess(&manager, m_report, SCA_NONE, SCA_REPORTER_SQL_SAVE)) {
        // No directory is passed, so the box shows the message alone: a database save has no
        // folder whose permissions could explain the failure.
        ShowFailure(this, failed, nullptr);
        return 0;
    }
    {
        SCA_ProgressDlgEx progress(this, &reporter, 0, 1);
        if (!progress.StartProcess()) {
            reporter.StopAll();
            ShowFailure(this, failed, nullptr);
            return 0;
        }
        progress.exec();
    }
    const SCA_ULONG status = reporter.GetProcessStatus();
    if (status == SCA_STATUS_RUNNING) {
        reporter.StopAll();
        SCA_Prompt::Information(this, "Message", "Operation Canceled");
        return 0;
    }
    if (status == SCA_STATUS_COMPLETED)
        return 1;
    ShowFailure(this, failed, nullptr);
    return 0;
}

// --- Table exports. -------------------------------------------------------

int SCA_DupResultsDlg::OpenExportTable(SCA_SqlManager* manager, int categories, std::string* table)
{
    if (!m_user->GetEnableOdbc()) {
        SCA_Prompt::Information(this, "Message", kEnableDatabase);
        return 0;
    }
    std::string source, password;
    SCA_WipeGuard wipeSource(source);
    SCA_WipeGuard wipePassword(password);
    if (!SCA_DatabaseLogon(this, m_user, &source, &password))
        return 0;
    char error[4096] = "";
    if (!manager->Connect(source.c_str(), m_user->GetOdbcUser(), password.c_str(), error, sizeof(error))) {
        QString text = "Unable to connect to the specified ODBC data source.";
        if (error[0])
            text += "\n" + QString::fromUtf8(error);
        SCA_Prompt::Critical(this, "Error", text);
        return 0;
    }
    char name[260] = "";
    {
        SCA_EntryDlg entry(this, "Enter SQL Database Table Name", 0);
        entry.AddEntry("Database Table Name:", "", 130);
        // Cancelling and leaving the name empty are treated alike: the export ends without a
        // message.
        if (entry.exec() != 1 || !entry.GetData(0, name, sizeof(name)) || !name[0])
            return 0;
    }
    // The name is the one text put into a statement: it must be a plain name.
    if (!SCA_IsSafeSqlName(name)) {
        SCA_Prompt::Information(this, "Message",
                                "Invalid table name: use 1 to 63 letters, digits or '_', beginning with a letter.");
        return 0;
    }
    // An existing table is taken as it stands and gets further rows. Its columns are not compared
    // with the list here, so one that lacks a column named in the INSERT fails in the caller.
    if (!manager->IsTableExists(name)) {
        const std::string columns =
            categories ? CategoryColumns(manager->GetServerType()) : FileColumns(manager->GetServerType());
        SCA_ULONG st = 0;
        int ok = manager->CreateSqlStatement(&st);
        ok = ok &&
             manager->ExecuteSqlStatement(st, ("CREATE TABLE " + std::string(name) + " ( " + columns + " );").c_str());
        // The statement is released whether or not CREATE TABLE worked; st is still 0 when none
        // was created, and then there is nothing to release.
        if (st)
            manager->DeleteSqlStatement(st);
        if (!ok) {
            SCA_Prompt::Critical(this, "Error", "Cannot create SQL database table.");
            return 0;
        }
    }
    *table = name;
    return 1;
}

// Writes one table row for each file of the highlighted sets. The INSERT is prepared once and run
// again for each file with new values, so the files of one set share a setid and differ in the
// other columns.
void SCA_DupResultsDlg::ExportToDatabase()
{
    const std::vector<QTreeWidgetItem*> rows = HighlightedRows(m_dupView);
    if (rows.empty()) {
        SCA_Prompt::Information(this, "Message", "Select one or more duplicate file sets to export to the database.");
        return;
    }
    SCA_SqlManager manager(m_config, m_user, m_params);
    std::string table;
    if (!OpenExportTable(&manager, 0, &table))
        return;
    SCA_ULONG st = 0;
    if (!manager.CreateSqlStatement(&st))
        return;
    const std::string text =
        "INSERT INTO " + table + " ( setid, cdt, mdt, adt, size, owner, name ) VALUES ( ?, ?, ?, ?, ?, ?, ? );";
    if (!manager.PrepareSqlStatement(st, text.c_str())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Error executing SQL statement: %s", text.c_str());
        // The errors are read from the statement before it is deleted, as they belong to it. The
        // same order is kept at the other failure exits.
        manager.ReportSqlErrors(st);
        manager.DeleteSqlStatement(st);
        return;
    }
    SPP_PathHash* paths = m_report->GetPathHash();
    SCA_UserList* users = m_report->GetUserList();
    const int showUsers = m_report->GetShowUsers();
    // One byte more than the longest path, for the closing zero. The buffer is allocated once and
    // used again for each file.
    std::vector<char> path(SCA_CatExporter::MAX_PATH_BYTES + 1);
    SCA_ULONG count = 0;
    for (QTreeWidgetItem* row : rows) {
        SCA_DupSet* set = SetOf(row);
        if (!set)
            continue;
        for (SCA_DupFileItem& item : *set->GetFileList()) {
            SCA_DupFile* file = item.element;
            tagSCA_SQL_TIMESTAMP cdt = {}, mdt = {}, adt = {};
            SCA_AbsTimeToSqlTimestamp(file->GetCreationDate(), &cdt);
            SCA_AbsTimeToSqlTimestamp(file->GetModificationDate(), &mdt);
            SCA_AbsTimeToSqlTimestamp(file->GetAccessDate(), &adt);
            // Without user names in the report the owner stays null and is stored as "---", as is
            // an owner for whom no name is returned.
            const char* owner = showUsers ? users->GetUserName(file->GetUserId()) : nullptr;
            // Emptied for each file, so a name that cannot be built does not leave the path of the
            // file before it in the row.
            path[0] = 0;
            paths->BuildFullName(file->GetPathId(), file->GetName(), path.data(), static_cast<SCA_ULONG>(path.size()));
            // Names in the database's stored form: a database that keeps
            // only UTF-8 takes one that is not, and it leads back to its bytes.
            const std::string storedOwner = SCA_SqlManager::StoredText(owner ? owner : "---");
            const std::string storedPath = SCA_SqlManager::StoredText(path.data());
            // The numbers 1 to 7 follow the column order of the INSERT text, and the chain stops
            // at the first failure, so the statement runs only with all values bound. ODBC reads
            // bound buffers when the statement is executed; the timestamps and the two stored
            // strings are named locals that live until then.
            const int ok = manager.BindParameter(st, 1, static_cast<SCA_ULONG>(set->GetSetId())) &&
                           manager.BindParameter(st, 2, &cdt) && manager.BindParameter(st, 3, &mdt) &&
                           manager.BindParameter(st, 4, &adt) &&
                           manager.BindParameter(st, 5, static_cast<SCA_UINT64>(set->GetFileSize())) &&
                           manager.BindParameter(st, 6, storedOwner.c_str()) &&
                           manager.BindParameter(st, 7, storedPath.c_str()) && manager.ExecutePreparedStatement(st);
            // The first row that fails ends the export, and the closing message with the count is
            // not shown.
            if (!ok) {
                SCA_REPORT(SCA_LEVEL_ERROR, "Error executing SQL statement: %s", text.c_str());
                manager.ReportSqlErrors(st);
                manager.DeleteSqlStatement(st);
                return;
            }
            ++count;
        }
    }
    manager.DeleteSqlStatement(st);
    char message[260];
    // Gives "1 Duplicate File Exported" for one file and "Files" for any other count, 0 included,
    // which comes up when none of the highlighted rows leads to a set.
    std::snprintf(message, sizeof(message), "%lu Duplicate File%s Exported to SQL Database",
                  static_cast<unsigned long>(count), count == 1 ? "" : "s");
    SCA_Prompt::Information(this, "Message", message);
}

// The counterpart of ExportToDatabase for the category list, with one table row per highlighted
// category. Success is carried in a single flag from the prepare through the loop to one common
// failure exit.
void SCA_DupResultsDlg::ClsExportToDatabase()
{
    const std::vector<QTreeWidgetItem*> rows = HighlightedRows(m_clsView);
    if (rows.empty()) {
        SCA_Prompt::Information(this, "Message", "Select one or more categories to copy to the SQL database.");
        return;
    }
    SCA_SqlManager manager(m_config, m_user, m_params);
    std::string table;
    if (!OpenExportTable(&manager, 1, &table))
        return;
    SCA_ULONG st = 0;
    if (!manager.CreateSqlStatement(&st))
        return;
    const std::string text = "INSERT INTO " + table + " ( category, fcount, dspace, spercent ) VALUES ( ?, ?, ?, ? );";
    int ok = manager.PrepareSqlStatement(st, text.c_str());
    const SCA_UINT64 total = m_classifier.GetTotalSpace();
    // The flag is part of the loop condition, so a failed prepare skips the loop altogether and a
    // failed row ends it.
    for (auto it = rows.begin(); ok && it != rows.end(); ++it) {
        const tagSCA_CLS_CATEGORY* cat = CategoryOf(*it);
        if (!cat)
            continue;
        // The share goes as its two-decimal text, which every kind converts.
        char percent[32];
        // A share of 33.3333 is sent as "33.33". ClsCopyToClipboard writes the same share with
        // four decimals, so the two outputs differ in their last digits.
        std::snprintf(percent, sizeof(percent), "%.2f", SCA_CatExporter::Percent(cat->diskSpace, total));
        const std::string name = SCA_SqlManager::StoredText(cat->name ? cat->name : "");
        ok = manager.BindParameter(st, 1, name.c_str()) &&
             manager.BindParameter(st, 2, static_cast<SCA_ULONG>(cat->fileCount)) &&
             manager.BindParameter(st, 3, static_cast<SCA_UINT64>(cat->diskSpace)) &&
             manager.BindParameter(st, 4, percent) && manager.ExecutePreparedStatement(st);
    }
    if (!ok) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Error executing SQL statement: %s", text.c_str());
        manager.ReportSqlErrors(st);
        manager.DeleteSqlStatement(st);
        return;
    }
    manager.DeleteSqlStatement(st);
    SCA_Prompt::Information(this, "Message", "Selected categories exported to the SQL database.");
}

// --- The clipboard. -------------------------------------------------------

void SCA_DupResultsDlg::CopyToClipboard()
{
    const std::vector<QTreeWidgetItem*> rows = HighlightedRows(m_dupView);
    if (rows.empty()) {
        SCA_Prompt::Information(this, "Message", "Select one or more duplicate file sets to copy to the clipboard.");
        return;
    }
    std::string text;
    SPP_PathHash* paths = m_report->GetPathHash();
    std::vector<char> path(4096);
    char line[512];
    unsigned long n = 0;
    for (QTreeWidgetItem* row : rows) {
        SCA_DupSet* set = SetOf(row);
        if (!set)
            continue;
        // The number counts the sets written by this copy and is not the set's id. It goes up only
        // for rows that lead to a set, so the copied sets run 1, 2, 3 without gaps.
        std::snprintf(line, sizeof(line), "Set #%lu - Duplicate Files %lu, File Size %" PRIu64 ", Disk Space %" PRIu64,
                      ++n, static_cast<unsigned long>(set->GetFileCount()), static_cast<uint64_t>(set->GetFileSize()),
                      static_cast<uint64_t>(set->GetDiskSpace()));
        text += line;
        text += "\n\n";
        for (SCA_DupFileItem& item : *set->GetFileList()) {
            SCA_DupFile* file = item.element;
            path[0] = 0;
            paths->BuildFullName(file->GetPathId(), file->GetName(), path.data(), static_cast<SCA_ULONG>(path.size()));
            // The star marks the file that the set holds as its original. The objects are compared
            // and not the names, so exactly that entry gets it.
            text += file == set->GetOriginalFile() ? "*" : "-";
            text += "\t";
            // The shown form, as the window shows the path: two names that
            // differ in a byte that is not UTF-8 stay two, and a direction
            // mark cannot turn the line round.
            text += SCA_ShownName(path.data());
            text += "\t";
            text += DateTimeText(file->GetModificationDate());
            text += "\n";
        }
        text += "\n";
    }
    // Reached when rows were highlighted but none led to a set. The clipboard then keeps what it
    // held before.
    if (text.empty()) {
        SCA_Prompt::Warning(this, "Message", "No information to copy to the clipboard.");
        return;
    }
    QApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    SCA_Prompt::Information(this, "Message", "Selected information copied to the clipboard.");
}

// Copies one line per highlighted category: name, number of files, disk space in plain digits and
// share of the total, parted by tabs and without a heading line.
void SCA_DupResultsDlg::ClsCopyToClipboard()
{
    const std::vector<QTreeWidgetItem*> rows = HighlightedRows(m_clsView);
    if (rows.empty()) {
        SCA_Prompt::Information(this, "Message", "Select one or more categories to copy to the clipboard.");
        return;
    }
    std::string text;
    const SCA_UINT64 total = m_classifier.GetTotalSpace();
    char numbers[128];
    for (QTreeWidgetItem* row : rows) {
        const tagSCA_CLS_CATEGORY* cat = CategoryOf(row);
        if (!cat)
            continue;
        text += SCA_ShownName(cat->name ? cat->name : "");
        // The buffer takes the longest case: two 64-bit numbers have at most 20 digits each, which
        // leaves ample room for the share. The name is added to the text separately, as its length
        // has no such limit.
        std::snprintf(numbers, sizeof(numbers), "\t%lu\t%" PRIu64 "\t%.4f\n",
                      static_cast<unsigned long>(cat->fileCount), static_cast<uint64_t>(cat->diskSpace),
                      SCA_CatExporter::Percent(cat->diskSpace, total));
        text += numbers;
    }
    if (text.empty()) {
        SCA_Prompt::Warning(this, "Message", "No information to copy to the clipboard.");
        return;
    }
    QApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    SCA_Prompt::Information(this, "Message", "Selected categories copied to the clipboard.");
}

// --- Category documents. --------------------------------------------------

int SCA_DupResultsDlg::ExportFileCategories(unsigned long format)
{
    const tagSPP_REPORT_FORMAT* row = SPP_FindReportFormat(SPP_DOOR_CATEGORIES, static_cast<SCA_ULONG>(format));
    // Only a finished classification: a running one still changes its table.
    if (!row || !IsClsFinished()) {
        SCA_Prompt::Information(this, "Message", "No file categories to export.");
        return 0;
    }
    char dir[4096];
    // The offer starts in the user's directory, else in the one SCA_GetSystemDisk gives, else in
    // the root, so the dialog has a starting folder in any case.
    if (!SCA_GetUserDir(dir, sizeof(dir)) && !SCA_GetSystemDisk(dir, sizeof(dir)))
        std::strcpy(dir, "/");
    char when[260] = "";
    SCA_GetDateTimeStringEx(when, sizeof(when), "-", nullptr);
    std::string proposed = dir;
    // A slash is added only where one is missing: "/home/u" becomes "/home/u/", while "/" stays
    // single.
    if (proposed.empty() || proposed.back() != '/')
        proposed += '/';
    proposed += std::string(SPP_GetFamilyNameEx(m_config ? m_config->GetProductType() : 0)) + " File Categories " +
                when + "." + row->extension;
    // A name typed without an extension gets the entry's before the chooser
    // asks about replacing it.
    QString answer = SCA_Prompt::SaveFileName(this, "Save File Categories", QString::fromUtf8(proposed.c_str()),
                                              row->filter, QString::fromUtf8(row->extension));
    if (answer.isEmpty())
        return 0;
    // The file is what its name says: a typed extension of another format
    // of this menu chooses that format; any other gets the entry's added,
    // asked about when that file is there.
    if (const tagSPP_REPORT_FORMAT* named = CategoryFormatOfName(answer.toStdString())) {
        row = named;
        format = named->code;
    } else {
        // With the PDF entry, "list.v2" becomes "list.v2.pdf". The chooser asked about the name
        // without the ending, so an existing file under the longer name needs this question of its
        // own.
        answer += QString(".") + QString::fromUtf8(row->extension);
        struct stat st;
        // The name is looked up in the file system's encoding, but shown in the question in its
        // display form. A symbolic link counts as an existing file even if its target is gone.
        if (::lstat(QFile::encodeName(answer).constData(), &st) == 0 &&
            SCA_Prompt::Question(this, "Confirm Save",
                                 QString("The file \"%1\" already exists.\nDo you want to replace it?")
                                     .arg(SCA_ToShownQString(answer.toUtf8().constData()))) != QMessageBox::Yes)
            return 0;
    }
    char path[4096];
    const QByteArray chosen = answer.toUtf8();
    // A path the buffer cannot hold is refused, never cut.
    if (!SCA_NormalizePath(chosen.constData(), path, sizeof(path), 1)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupResultsDlg::ExportFileCategories: file path too long");
        return 0;
    }
    // The totals are those of the finished classification checked at the start, so they match the
    // table that is exported.
    SCA_CatExporter exporter(m_config, m_user, 0, 0, m_classifier.GetTotalFiles(), m_classifier.GetTotalSpace());
    exporter.SetClsModeDescr(SPP_GetClsModeDescription(m_classifier.GetClsMode()));
    if (!exporter.ExportCategories(m_classifier.GetCatHash(), "Duplicate Files Categories", format, path))
        return 0;
    SCA_Prompt::Information(this, "Message", "Operation Successfully Completed");
    return 1;
}

// This and the six slots after it differ only in the format they offer first; all the checks and
// the choice of the final format are in ExportFileCategories.
void SCA_DupResultsDlg::ClsExportCategoriesPdf()
{
    ExportFileCategories(SPP_REPORT_PDF);
}
void SCA_DupResultsDlg::ClsExportCategoriesCsv()
{
    ExportFileCategories(SPP_REPORT_CSV);
}
void SCA_DupResultsDlg::ClsExportCategoriesText()
{
    ExportFileCategories(SPP_REPORT_TEXT);
}
void SCA_DupResultsDlg::ClsExportCategoriesHtml()
{
    ExportFileCategories(SPP_REPORT_HTML);
}
void SCA_DupResultsDlg::ClsExportCategoriesXml()
{
    ExportFileCategories(SPP_REPORT_XML);
}
void SCA_DupResultsDlg::ClsExportCategoriesExcel()
{
    ExportFileCategories(SPP_REPORT_XLS);
}
void SCA_DupResultsDlg::ClsExportCategoriesJson()
{
    ExportFileCategories(SPP_REPORT_JSON);
}

// --- One report per category. ---------------------------------------------

void SCA_DupResultsDlg::BatchExportReports()
{
    const SCA_ULONG mode = GetSelectedMode();
    SCA_SearchRuleSet rules(m_user);
    if (!m_report || m_report->GetTotalFiles() == 0)
        return;
    if (HighlightedRows(m_clsView).empty()) {
        SCA_Prompt::Information(this, "Message", "Please, select one or more file categories.\n");
        return;
    }
    SCA_ULONG format = 0;
    SCA_ULONG type = 0;
    char dir[4096] = "";
    {
        SCA_SaveReportBatchDlg dialog(this, m_config, m_user, "Export Reports", 1);
        if (dialog.exec() != 1 || !dialog.GetData(&format, &type, dir, sizeof(dir)))
            return;
    }
    // From here on the window's filter rules are gone, so each way out below calls ClsClearFilters
    // to bring the window back to its unfiltered state. A new early return has to do the same.
    m_filterRules->ClearAll();
    Builder builder = BuilderOf(mode);
    // The order matters: the builder fills the rules first, and ConfirmExportReplace then works
    // out one file name from each of them. A mode without a builder, a failed build and a "no"
    // from the user all end here, before any worker is held.
    if (!builder || !(this->*builder)(&rules) || !ConfirmExportReplace(this, m_config, &rules, format, dir)) {
        ClsClearFilters();
        return;
    }
    // The batch writer marks the sets of each category in turn: no feed or
    // classification may read or mark them meanwhile.
    const HeldWorkers held = HoldWorkers();
    // Starts the classification again on every way out below, but only if holding the workers
    // interrupted one. It is declared before the batch reporter and so destroyed after it, which
    // means that the sets are not classified again until the reporter is gone.
    struct Resume {
        SCA_DupResultsDlg* window;
        int classifying;
        ~Resume()
        {
            if (classifying)
                window->ClassifyDupSets();
        }
    } resume{this, held.classifying};
    SCA_DupBatchReporter batch(m_config, m_user, m_params);
    batch.SetStatusString("%s", "Please Wait, Exporting Reports ...");
    const QString failed = QString("Cannot export reports - %1").arg(SCA_ToShownQString(dir));
    if (!batch.SaveReports(m_report, format, type, &rules, dir)) {
        ShowFailure(this, failed, dir);
        ClsClearFilters();
        return;
    }
    {
        // If the dialog cannot start the work, nothing is said here; the status read below is then
        // neither running nor completed and leads to the failure box.
        SCA_ProgressDlgEx progress(this, &batch, 1, 1);
        if (progress.StartProcess())
            progress.exec();
    }
    const SCA_ULONG status = batch.GetProcessStatus();
    if (status == SCA_STATUS_RUNNING) {
        batch.StopAll();
        SCA_Prompt::Information(this, "Message", "Operation Canceled");
    } else if (status != SCA_STATUS_COMPLETED) {
        ShowFailure(this, failed, dir);
    }
    // Runs after success, cancel and failure alike, and still before the Resume object restarts a
    // classification, so that one begins without the filter.
    ClsClearFilters();
}

// --- File search. -----------------------------------------------------------

void SCA_DupResultsDlg::SearchFiles()
{
    SCA_SearchReport searchReport;
    SCA_SearchCommand command(m_user);
    command.SetName("Search Duplicate Files");
    // The command begins with the report's own inputs, so the dialog opens on the places this
    // report was made from.
    SPP_Command::CopyInputs(m_report->GetInputs(), command.GetInputs());
    {
        SCA_FindDialog find(this, m_config, m_user, m_params, &command, "Search Files");
        if (!find.FillDialog() || find.exec() != 1 || !find.GetSearchData())
            return;
    }
    // Declared after the command and the search report, so it is destroyed before them and does
    // not outlive what it points to.
    SCA_DupFinder finder(m_config, m_user, m_params);
    if (!finder.StartSearch(m_report, &command, &searchReport))
        return;
    {
        SCA_ProgressDlgEx progress(this, &finder, 1, 1);
        if (progress.StartProcess())
            progress.exec();
    }
    const SCA_ULONG status = finder.GetProcessStatus();
    if (status == SCA_STATUS_RUNNING) {
        // A search cancelled by closing the dialog is stopped before the method returns, and the
        // hits found so far are dropped.
        finder.StopAll();
        SCA_Prompt::Information(this, "Message", "Operation Canceled");
    } else if (status == SCA_STATUS_COMPLETED) {
        if (searchReport.GetResultList()->Count() == 0) {
            SCA_Prompt::Information(this, "Message", "No search results to display.");
            return;
        }
        // The totals and the speed come from the finder and must be put into the search report
        // before the results window is built from it.
        searchReport.UpdateResults(&command, 0, finder.GetTotalFiles(), finder.GetTotalSpace(), finder.GetProcessTime(),
                                   finder.GetFilesPerSec());
        SCA_SearchResultsDlg results(this, m_mainWindow, m_config, m_user, m_params, &searchReport, m_customRules);
        if (results.UpdateDialog())
            results.exec();
    } else {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupGui::SearchFiles: Cannot search files (ERR:" SCA_FMT_UL ")",
                   finder.GetStatusCode());
    }
}
