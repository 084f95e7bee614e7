// The reports dialog's operations over several reports: summaries, export,
// import, archive, delete and the file search, each run by the report
// loader behind a progress dialog.
#include "SCA_DupConfigUser.h"
#include "SCA_DupReportLoader.h"
#include "SCA_DupReportsDlg.h"
#include "SCA_FindDialog.h"
#include "SCA_GuiText.h"
#include "SCA_Path.h"
#include "SCA_Prompt.h"
#include "SCA_RefusalBox.h"
#include "SCA_Report.h"
#include "SCA_SearchCommand.h"
#include "SCA_SearchReport.h"
#include "SCA_SearchResultsDlg.h"
#include "SCA_SummaryReportDlg.h"
#include "SCA_TimeFormat.h"
#include "SPP_MainWindow.h"
#include "SPP_Product.h"
#include "SPP_ReportFormat.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace {

// A chosen path in the system's form, or an empty text when it does not
// fit a path buffer (refused, never cut).
std::string Normalized(const QString& chosen)
{
    char buffer[SCA_PATH_SIZE] = {};
    // The bytes are held in a variable because constData points into them and must stay valid
    // during the call below.
    QByteArray utf8 = chosen.toUtf8();
    // An empty choice gives the same empty text as a path that does not fit, so callers test only
    // the result.
    if (utf8.isEmpty() || !SCA_NormalizePath(utf8.constData(), buffer, sizeof(buffer)))
        return std::string();
    return buffer;
}

const char* Plural(SCA_ULONG count)
{
    // Zero takes the plural too: "0 reports", "1 report", "2 reports".
    return count == 1 ? "" : "s";
}

} // namespace

void SCA_DupReportsDlg::DefaultFolder(char* buffer, SCA_ULONG size) const
{
    // The system disk is only the fallback for when the user's directory cannot be had.
    if (!SCA_GetUserDir(buffer, size))
        SCA_GetSystemDisk(buffer, size);
}

// The list receives the pointers m_index hands out, and nothing here frees them. With nothing
// selected and allShown false it stays empty and the result is still 1. After a 0 it may hold the
// rows before the missing one, so callers give it up.
int SCA_DupReportsDlg::CollectReports(SCA_List<SCA_DupReportInfo*>* list, bool allShown, const char* context)
{
    for (int i = 0; i < m_view->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_view->topLevelItem(i);
        if (!allShown && !row->isSelected())
            continue;
        // The report id is kept in the row's first column as user data, so the lookup does not
        // depend on the row's position or shown text.
        SCA_ULONG id = row->data(0, Qt::UserRole).toUInt();
        SCA_DupReportInfo* info = nullptr;
        if (!m_index.GetReportInfo(0, id, &info) || !info) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportsDlg::%s: cannot access report info - " SCA_FMT_UL, context, id);
            return 0;
        }
        list->AddItemToTail(info);
    }
    return 1;
}

int SCA_DupReportsDlg::SaveSummaryReport(SCA_ULONG format)
{
    const tagSPP_REPORT_FORMAT* chosen = SPP_FindReportFormat(SPP_DOOR_SUMMARY, format);
    if (!chosen) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportsDlg::SaveSummaryReport: invalid report format - " SCA_FMT_UL,
                   format);
        return 0;
    }
    if (m_view->topLevelItemCount() == 0) {
        SCA_Prompt::Information(this, "Message", "No data to save a summary report.");
        return 0;
    }
    // Without a selected current row the summary covers all shown rows; the choice is made before
    // any dialog opens and is used again when the reports are collected.
    bool selectedOnly = HasSelectedCurrent();
    SCA_SummaryReportDlg options(this);
    options.UpdateDialog(1);
    SCA_ULONG mask = 0, days = 0;
    if (options.exec() != QDialog::Accepted || !options.GetReportData(&mask, &days))
        return 0;
    char folder[SCA_PATH_SIZE] = {};
    DefaultFolder(folder, sizeof(folder));
    char stamp[64] = {};
    SCA_GetDateTimeStringEx(stamp, sizeof(stamp), "-", "");
    // This form of arg fills the three places in one pass, so a folder name that contains "%2" is
    // not taken for a place to fill.
    QString suggested = QString("%1/Pelimor Summary Report %2.%3")
                            .arg(QString::fromUtf8(folder), QString::fromUtf8(stamp), chosen->extension);
    QString answer = SCA_Prompt::SaveFileName(this, "Enter Report File Name", suggested, chosen->filter);
    if (answer.isEmpty())
        return 0;
    std::string fileName = Normalized(answer);
    SCA_List<SCA_DupReportInfo*> reports;
    if (fileName.empty() || !CollectReports(&reports, !selectedOnly, "SaveSummaryReport"))
        return 0;
    // The login is checked after the dialogs, which may stay open for any length of time, and
    // right before the loader takes the connection.
    if (!KeepLoggedIn())
        return 0;
    SCA_RefusalBox refusal(this);
    SCA_DupReportLoader loader(m_config, m_user, m_params, m_server);
    loader.SetStatusString("%s", "Saving Summary Report ...");
    if (!loader.SaveSummaryReport(&reports, fileName.c_str(), format, mask, days)) {
        refusal.ShowText("SCA_DupReportsDlg::SaveSummaryReport: Cannot start operation");
        return 0;
    }
    SCA_ULONG error = 0;
    int outcome = RunLoader(&loader, &error);
    // Only -1 is reported here. RunLoader has already told of a cancelled run, which gives 0
    // without a second message.
    if (outcome < 0)
        refusal.ShowText("SCA_DupReportsDlg::SaveSummaryReport: Cannot save summary report" +
                         LoaderFailure(&loader, error));
    return outcome == 1 ? 1 : 0;
}

// The menu's entry point: the format number is the action's data, and a null action is ignored.
void SCA_DupReportsDlg::ExportReports(QAction* action)
{
    if (action)
        ExportReports(static_cast<SCA_ULONG>(action->data().toUInt()));
}

int SCA_DupReportsDlg::ExportReports(SCA_ULONG format)
{
    if (!HasSelectedCurrent()) {
        SCA_Prompt::Information(this, "Message", "Select one or more reports to export.");
        return 0;
    }
    char folder[SCA_PATH_SIZE] = {};
    DefaultFolder(folder, sizeof(folder));
    QString answer =
        SCA_Prompt::ExistingDirectory(this, "Select a Directory To Export Reports To", QString::fromUtf8(folder));
    if (answer.isEmpty())
        return 0;
    std::string directory = Normalized(answer);
    SCA_List<SCA_DupReportInfo*> reports;
    if (directory.empty() || !CollectReports(&reports, false, "ExportReports"))
        return 0;
    // The names are the loader's: report ids start at 0 on every server, so
    // a directory may well hold another server's export of the same name.
    const char* ext = SPP_GetReportFileExt(format);
    // Without an extension for the format no file names can be formed, so the check for existing
    // files is left out.
    if (ext) {
        QStringList existing;
        for (auto& item : reports) {
            char name[SCA_PATH_SIZE + 64];
            // The id is padded to at least six digits: report 7 becomes "pelimor_report_000007."
            // and the extension. The pattern has to stay the same as the loader's, or the check
            // would look for files the export does not write.
            std::snprintf(name, sizeof(name), "%s/pelimor_report_%.6lu.%s", directory.c_str(),
                          static_cast<unsigned long>(item.element->GetReportId()), ext);
            struct stat st;
            // lstat does not follow links, so a link whose target is gone still counts as an
            // existing file. Any failure of the call counts as no such file.
            if (::lstat(name, &st) == 0)
                existing << SCA_ToShownQString(name);
        }
        if (!existing.isEmpty()) {
            // At most five names are shown: with eight existing files the question lists five and
            // closes with "...", while the count in its first line still says 8.
            const int shown = std::min<int>(static_cast<int>(existing.size()), 5);
            // The second and third places keep noun and verb in agreement: "1 file of the same
            // name already exists", "3 files of the same name already exist".
            QString question = QString("%1 file%2 of the same name already exist%3 in the directory:\n")
                                   .arg(existing.size())
                                   .arg(existing.size() == 1 ? "" : "s")
                                   .arg(existing.size() == 1 ? "s" : "");
            for (int i = 0; i < shown; ++i)
                question += "\n" + existing[i];
            if (shown < existing.size())
                question += "\n...";
            question += QString("\n\nDo you want to replace %1?").arg(existing.size() == 1 ? "it" : "them");
            // Any answer but Yes ends the export before a login or a loader, so no file has been
            // touched.
            if (SCA_Prompt::Question(this, "Warning", question) != QMessageBox::Yes)
                return 0;
        }
    }
    if (!KeepLoggedIn())
        return 0;
    SCA_RefusalBox refusal(this);
    SCA_DupReportLoader loader(m_config, m_user, m_params, m_server);
    loader.SetStatusString("%s", "Exporting File Search Reports ...");
    if (!loader.ExportReports(&reports, format, directory.c_str())) {
        refusal.ShowText("SCA_DupReportsDlg::ExportReports: Cannot start export operation");
        return 0;
    }
    SCA_ULONG error = 0;
    int outcome = RunLoader(&loader, &error);
    if (outcome < 0)
        refusal.ShowText("SCA_DupReportsDlg::ExportReports: Cannot export reports" + LoaderFailure(&loader, error));
    return outcome == 1 ? 1 : 0;
}

// The steps run in a fixed order: question, login, start, run, failure message, after, new list.
// The loader lives on this stack, so start and after may use it only during their call, and
// whatever they capture by reference has to live until this returns.
int SCA_DupReportsDlg::ConfirmAndRunLoader(const char* action, const char* kind, SCA_ULONG count, const char* status,
                                           const char* operation, const char* verb,
                                           const std::function<int(SCA_DupReportLoader*)>& start,
                                           const std::function<void(SCA_DupReportLoader*)>& after,
                                           SCA_List<SCA_DupReportInfo*>* named)
{
    // A null action means no question, which is how ImportReports calls it; kind and count are
    // then unused.
    if (action) {
        char first[128];
        std::snprintf(first, sizeof(first), "Are you sure you want to %s %ld %s report%s?", action,
                      static_cast<long>(count), kind, Plural(count));
        QString question = QString::fromUtf8(first);
        // Which reports those are, where few: which command made each, and
        // when.
        if (named && named->Count() > 0 && named->Count() <= kNamedInQuestion) {
            question += "\n";
            for (SCA_ListItem<SCA_DupReportInfo*>& item : *named) {
                const SCA_DupReportInfo* e = item.element;
                // All three places are filled in one pass, so a "%2" inside a command's label
                // stays as it is. An empty label is replaced, so the line does not begin with a
                // bare dash.
                question += QString("\n%1 - %2 %3")
                                .arg(*e->GetLabel() ? SCA_ToShownQString(e->GetLabel()) : QString("(unknown command)"),
                                     QString::fromUtf8(e->GetDate()), QString::fromUtf8(e->GetTime()));
            }
        }
        if (SCA_Prompt::Question(this, "Warning", question) != QMessageBox::Yes)
            return 0;
    }
    if (!KeepLoggedIn())
        return 0;
    SCA_RefusalBox refusal(this);
    SCA_DupReportLoader loader(m_config, m_user, m_params, m_server);
    loader.SetStatusString("%s", status);
    // When the operation does not start, after is not called and the list is not fetched again, as
    // nothing has run.
    if (!start(&loader)) {
        refusal.Show(nullptr, "SCA_DupReportsDlg::%s: Cannot start %s operation", operation, verb);
        return 0;
    }
    SCA_ULONG error = 0;
    const int outcome = RunLoader(&loader, &error);
    if (outcome < 0)
        refusal.Show(nullptr, "SCA_DupReportsDlg::%s: Cannot %s reports%s", operation, verb,
                     LoaderFailure(&loader, error).c_str());
    // This comes after the failure message and before the list is fetched again, while the loader
    // still holds its results. ImportReports uses it to tell which files were left out, even when
    // the run failed or was cancelled.
    if (after)
        after(&loader);
    if (outcome < 0) {
        // Failed on one report, the operation may have gone on with the
        // others: the list is the server's again, quietly, as the failure
        // is told already (a failed request leaves the rows as they were).
        if (FetchIndex())
            UpdateReportsView();
        return 0;
    }
    // Done or cancelled, the server's list may have changed.
    RefreshView();
    // A cancelled run counts as 1 here, unlike in SaveSummaryReport and ExportReports, which
    // return 0 for it.
    return 1;
}

void SCA_DupReportsDlg::ImportReports()
{
    char folder[SCA_PATH_SIZE] = {};
    DefaultFolder(folder, sizeof(folder));
    QStringList chosen = SCA_Prompt::OpenFileNames(this, "Import Reports", QString::fromUtf8(folder),
                                                   SPP_FindReportFormat(SPP_REPORT_BKR)->filter);
    if (chosen.isEmpty())
        return;
    // Each item holds a running number as its element and the file's path as its name.
    SCA_List<SCA_ULONG> files;
    SCA_ULONG position = 0;
    for (const QString& path : chosen) {
        std::string normalized = Normalized(path);
        if (normalized.empty())
            continue;
        // The number goes up only for a path that is taken: of three files whose second does not
        // normalise, the first gets 0 and the third gets 1.
        files.AddItemToTail(position++, normalized.c_str());
    }
    if (files.Count() == 0)
        return;
    // Choosing the files serves as the confirmation, so no action is passed. The lambdas may hold
    // files by reference because the whole run ends before this call returns.
    ConfirmAndRunLoader(
        nullptr, nullptr, 0, "Importing File Search Reports ...", "ImportReports", "import",
        [&files](SCA_DupReportLoader* loader) { return loader->ImportReports(&files); },
        [this, &files](SCA_DupReportLoader* loader) {
            // An empty list means no file was left out, and then no message is shown.
            const auto& left = loader->GetNotImported();
            if (left.empty())
                return;
            // One file gives "1 of 1 file was not imported"; two left out of three give "2 of 3
            // files were not imported".
            QString text = QString("%1 of %2 file%3 not imported:\n")
                               .arg(left.size())
                               .arg(files.Count())
                               .arg(files.Count() == 1 ? " was" : "s were");
            // Ten files at most are listed with their reasons; "..." stands for the rest.
            const std::size_t shown = std::min<std::size_t>(left.size(), 10);
            for (std::size_t i = 0; i < shown; ++i)
                text += QString("\n%1 - %2")
                            .arg(SCA_ToShownQString(left[i].first.c_str()), QString::fromUtf8(left[i].second.c_str()));
            if (shown < left.size())
                text += "\n...";
            SCA_Prompt::Warning(this, "Warning", text);
        });
}

void SCA_DupReportsDlg::ArchiveOldReports()
{
    if (!HasSelectedCurrent()) {
        SCA_Prompt::Information(this, "Message", "Select one or more reports to archive.");
        return;
    }
    char folder[SCA_PATH_SIZE] = {};
    DefaultFolder(folder, sizeof(folder));
    QString answer =
        SCA_Prompt::ExistingDirectory(this, "Select a Directory To Archive Reports To", QString::fromUtf8(folder));
    if (answer.isEmpty())
        return;
    std::string directory = Normalized(answer);
    SCA_List<SCA_DupReportInfo*> selected;
    if (directory.empty() || !CollectReports(&selected, false, "ArchiveOldReports"))
        return;
    // Only selected reports for which the index knows a newer one go on. With three selected, one
    // of them without a newer report, two are archived and the question speaks of 2 old reports.
    SCA_List<SCA_DupReportInfo*> old;
    for (auto& item : selected)
        if (m_index.IsNewerReportExists(item.element))
            old.AddItemToTail(item.element);
    // A selection without old reports ends here, so the loader is never started with an empty
    // list.
    if (old.Count() == 0) {
        SCA_Prompt::Information(this, "Message", "No old reports to archive.");
        return;
    }
    // The list of old reports is passed twice: to the loader through the lambda, and as the
    // reports the question names.
    ConfirmAndRunLoader(
        "archive", "old", old.Count(), "Archiving Duplicate Files Search Reports ...", "ArchiveOldReports", "archive",
        [&old, &directory](SCA_DupReportLoader* loader) { return loader->ArchiveReports(&old, directory.c_str()); },
        nullptr, &old);
}

void SCA_DupReportsDlg::DeleteOldReports()
{
    if (!HasSelectedCurrent()) {
        SCA_Prompt::Information(this, "Message", "Select one or more old reports to delete.");
        return;
    }
    SCA_List<SCA_DupReportInfo*> selected;
    if (!CollectReports(&selected, false, "DeleteOldReports"))
        return;
    SCA_List<SCA_DupReportInfo*> old;
    // The same rule as for archiving: a report without a newer one is passed over even though it
    // is selected, so this command cannot delete it.
    for (auto& item : selected)
        if (m_index.IsNewerReportExists(item.element))
            old.AddItemToTail(item.element);
    if (old.Count() == 0) {
        SCA_Prompt::Information(this, "Message", "No old reports to delete.");
        return;
    }
    // The count and the names in the question are those of the old reports, which may be fewer
    // than the selected rows.
    ConfirmAndRunLoader(
        "delete", "selected", old.Count(), "Deleting File Search Reports ...", "DeleteOldReports", "delete",
        [&old](SCA_DupReportLoader* loader) { return loader->DeleteReports(&old); }, nullptr, &old);
}

// Deletes every selected report, old or not, without the check for a newer one; rows that are not
// selected are left alone.
void SCA_DupReportsDlg::DeleteAllReports()
{
    if (!HasSelectedCurrent()) {
        SCA_Prompt::Information(this, "Message", "Select one or more reports to delete.");
        return;
    }
    SCA_List<SCA_DupReportInfo*> selected;
    if (!CollectReports(&selected, false, "DeleteAllReports"))
        return;
    // No list is passed for the question, so it states only how many reports will be deleted.
    ConfirmAndRunLoader("delete", "selected", selected.Count(), "Deleting File Search Reports ...", "DeleteAllReports",
                        "delete",
                        [&selected](SCA_DupReportLoader* loader) { return loader->DeleteReports(&selected); });
}

void SCA_DupReportsDlg::SearchFiles()
{
    // The search report and the command are declared outside the dialog's scope and ahead of the
    // loader: the dialog fills the command, the loader reads it and fills the report, and the
    // results window shows the report after the run.
    SCA_SearchReport searchReport;
    SCA_SearchCommand command(m_user);
    SCA_List<SCA_DupReportInfo*> reports;
    if (!HasSelectedCurrent()) {
        SCA_Prompt::Information(this, "Message", "Select one or more duplicate files reports.");
        return;
    }
    if (!CollectReports(&reports, false, "SearchFiles"))
        return;
    // A second check on the collected list itself, so the search dialog is not opened when there
    // is nothing to search.
    if (reports.Count() == 0) {
        SCA_Prompt::Information(this, "Message", "Select one or more duplicate files reports.");
        return;
    }
    command.SetName("Search Duplicate Files Results");
    {
        // The block closes the search dialog before the progress dialog opens. GetSearchData is
        // called only after the dialog was accepted, and its failure ends the search like a
        // cancel.
        SCA_FindDialog find(this, m_config, m_user, m_params, &command, "Search Files");
        if (!find.FillDialog() || find.exec() != QDialog::Accepted || !find.GetSearchData())
            return;
    }
    if (!KeepLoggedIn())
        return;
    SCA_RefusalBox refusal(this);
    SCA_DupReportLoader loader(m_config, m_user, m_params, m_server);
    loader.SetStatusString("%s", "Processing Duplicate Files Reports ...");
    if (!loader.SearchFiles(&reports, &command, &searchReport)) {
        refusal.ShowText("SCA_DupReportsDlg::SearchFiles: Cannot start operation");
        return;
    }
    SCA_ULONG error = 0;
    int outcome = RunLoader(&loader, &error);
    if (outcome < 0) {
        refusal.ShowText("SCA_DupReportsDlg::SearchFiles: Cannot perform search operation" +
                         LoaderFailure(&loader, error));
        return;
    }
    // A cancelled search shows no results, not even those found up to then.
    if (outcome == 0)
        return;
    // The cast gives null when the parent is not the main window, and without a user there are no
    // custom rules to pass on.
    SCA_SearchResultsDlg results(this, qobject_cast<SPP_MainWindow*>(m_parentWindow), m_config, m_user, m_params,
                                 &searchReport, m_user ? m_user->GetCustomRules() : nullptr);
    if (results.UpdateDialog())
        results.exec();
}
