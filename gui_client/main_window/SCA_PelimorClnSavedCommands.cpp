// The server's saved commands from the main window: add, edit, copy,
// rename, export, import, delete and move them, follow one in its progress
// window, and run one-off and share searches.
//
// Every server call goes through the call helper. Names that come from the
// server become file names only after SCA_ValidateFileName accepted them.
#include "SCA_ClientUpdateLock.h"
#include "SCA_ConfigObj.h"
#include "SCA_DupCmdView.h"
#include "SCA_DupCommand.h"
#include "SCA_DupDlg.h"
#include "SCA_DupProcessDlg.h"
#include "SCA_EntryDlg.h"
#include "SCA_Escape.h"
#include "SCA_GuiText.h"
#include "SCA_Path.h"
#include "SCA_PelimorCln.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_ProcessLog.h"
#include "SCA_ProcessLogDlg.h"
#include "SCA_Prompt.h"
#include "SCA_Report.h"
#include "SCA_TimeFormat.h"
#include "SPP_RecordName.h"
#include "SPP_UserPermission.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

const char kSpecialCharsMessage[] = "The specified command name contains one\nor more special characters: "
                                    "'\\/.:*?<>\"'.";

// Stops a command and waits, on the call's worker, until its task has left
// the running and paused states: the server ends a stopped search behind
// its answer and refuses to delete or restart a command before that. 1 when
// the command is no longer running or paused. 0 when it still is, and *why
// holds what the server answered instead of stopping it (a run finishing
// its report save goes on with the save; the actions after it are
// cancelled) or that the search did not end in time.
int StopAndWait(SCA_PelimorInterface* client, SCA_ULONG id, std::string* why)
{
    auto ended = [&](int* done) {
        SCA_ULONG status = 0, taskId = SCA_NONE;
        if (!client->GetCommandStatus(id, &status, &taskId))
            return false;
        *done = status != SCA_STATUS_RUNNING && status != SCA_STATUS_PAUSED;
        return true;
    };
    // The server's words, or why none came (a call it did not answer).
    auto reason = [client] { return client->WasAnswered() ? client->GetLastReason() : client->NoAnswerText(); };
    int done = 0;
    if (!client->StopCommand(id)) {
        *why = reason();
        // A stop the server did not answer: a status call would wait as long.
        if (!client->WasAnswered())
            return 0;
        // A search that ended by itself before the stop reached it leaves
        // nothing to stop.
        return ended(&done) && done;
    }
    constexpr int kTries = 300, kStepMs = 50;
    for (int i = 0; i < kTries; ++i) {
        if (!ended(&done)) {
            *why = reason();
            return 0;
        }
        if (done)
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    }
    *why = "its search did not end within " + std::to_string(kTries * kStepMs / 1000) + " s of the stop";
    return 0;
}

bool HasReport(SCA_ULONG status)
{
    return status == SCA_STATUS_COMPLETED || status == SCA_STATUS_CANCELED || status == SCA_STATUS_COMPLETED_ERRORS;
}

void Inform(QWidget* parent, const char* text)
{
    SCA_Prompt::Information(parent, "Message", text);
}

// An add is two steps, the name and then the command's directories and
// settings: when the second is refused the first is taken back, and when the
// server refuses that too the user is told that the command stays without
// them and what to do. A refusal of the first step is reported by the
// caller.
void TakeBackAdded(SCA_PelimorCln* window, SCA_PelimorInterface* client, SCA_ULONG id, const char* name)
{
    if (client && window->Call([&] { return client->DeleteCommand(id); })) {
        SCA_REPORT(SCA_LEVEL_WARNING, "%s - command not added.", SCA_ShownName(name).c_str());
        return;
    }
    SCA_REPORT(SCA_LEVEL_ERROR,
               "%s - the command was added without its input directories and could not be deleted again: it stays "
               "in the command list without them. Give it its directories (Edit Command), or delete it; each needs "
               "its right on the server.",
               name);
}

// Where the file choosers start: the user's directory, else the system disk.
QString StartDirectory()
{
    char dir[SCA_PATH_SIZE] = {};
    if (!SCA_GetUserDir(dir, sizeof(dir)) || !dir[0])
        SCA_GetSystemDisk(dir, sizeof(dir));
    return SCA_ToQString(dir);
}

} // namespace

// --- Selection.

bool SCA_PelimorCln::SelectCommandItem(SCA_ULONG commandId)
{
    ClearCommandSelection();
    for (int i = 0; i < m_commandView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_commandView->topLevelItem(i);
        if (row->data(0, Qt::UserRole).toUInt() != commandId)
            continue;
        row->setSelected(true);
        m_commandView->setCurrentItem(row);
        m_commandView->scrollToItem(row, QAbstractItemView::EnsureVisible);
        m_commandView->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

int SCA_PelimorCln::AskCommandName(const char* title, const char* current, char* name)
{
    SCA_PelimorInterface* client = m_session.GetInterface();
    // The name's bytes: the entry shows them in their shown form and gives
    // them back as they were when left alone.
    std::string typed = current ? current : "";
    for (;;) {
        SCA_EntryDlg dialog(this, title, 0);
        dialog.AddEntry(current ? "New Command Name:" : "Command Name:", typed.c_str(), SCA_NAME_SIZE - 1);
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        if (!dialog.GetData(0, name, SCA_NAME_SIZE))
            name[0] = 0;
        typed = name;
        // The name as every door checks a new command's name.
        const SPP_NAME_FAULT fault = SPP_CheckCommandName(name);
        if (fault == SPP_NAME_BLANK) {
            Inform(this, "Command name is missing");
            continue;
        }
        if (current && std::strcmp(name, current) == 0) {
            Inform(this, "The new command name is identical to the old one.\nEnter a different command name.");
            continue;
        }
        SCA_ULONG status = 0, existingId = SCA_NONE;
        if (!Call([&] { return client->IsCommandExists(name, &status, &existingId); })) {
            ReportRefusal("Cannot communicate with Pelimor server");
            return 0;
        }
        if (status == 1) {
            Inform(this, "The specified command name already exists.\nEnter a unique command name.");
            continue;
        }
        if (fault != SPP_NAME_TAKEN) {
            SCA_Prompt::Information(this, "Message", QString(kSpecialCharsMessage) + "\n");
            continue;
        }
        return 1;
    }
}

// --- Adding, editing, copying, renaming.

void SCA_PelimorCln::AddCommand()
{
    DoAddCommand(nullptr);
}

int SCA_PelimorCln::DoAddCommand(SCA_List<SCA_ULONG>* inputs)
{
    if (!CheckConnected(1) || !LoadServerConfig())
        return 0;
    char name[SCA_NAME_SIZE] = {};
    if (!AskCommandName("Add New Command", nullptr, name))
        return 0;
    SCA_DupCommand command(&m_serverUser);
    command.SetName(name);
    if (inputs)
        for (SCA_ListItem<SCA_ULONG>& item : *inputs)
            if (!command.AddInput(item.element, item.name)) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCln::DoAddCommand: Cannot add command input - %s",
                           item.name ? item.name : "");
                return 0;
            }
    {
        SCA_DupDlg dialog(this, &m_serverConfig, &m_serverUser, GetParams(), &command, 1);
        dialog.FillDialog(&command);
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        dialog.UpdateCommand(&command);
    }
    if (m_localSystemAccount && command.IncludesNetworkLocations())
        WarnLocalSystemAccount();
    SCA_PelimorInterface* client = m_session.GetInterface();
    SCA_ULONG id = SCA_NONE;
    if (!Call([&] { return client->AddCommand(name, &id); }))
        return ReportRefusal("Cannot add command - %s", SCA_ShownName(name).c_str());
    if (!Call([&] { return client->SetCommand(id, &command); })) {
        ReportRefusal("Cannot update command - %s", SCA_ShownName(name).c_str());
        TakeBackAdded(this, client, id, name);
        ReloadCommandList();
        return 0;
    }
    ReloadCommandList();
    return 1;
}

void SCA_PelimorCln::EditCommand()
{
    if (!CheckConnected(1) || !LoadServerConfig())
        return;
    SCA_ULONG id = SCA_NONE;
    char name[SCA_NAME_SIZE] = {};
    if ((id = m_session.GetSelectedCommand(name)) == SCA_NONE) {
        Inform(this, "Select a command to edit.");
        return;
    }
    SCA_PelimorInterface* client = m_session.GetInterface();
    SCA_DupCommand command(&m_serverUser);
    if (!Call([&] { return client->GetCommand(id, &command); }))
        return;
    // The command as the server gave it: one accepted unchanged is not sent,
    // so the server keeps it as it was.
    SCA_ConfigObj fetched("Command");
    command.Serialize(&fetched);
    {
        SCA_DupDlg dialog(this, &m_serverConfig, &m_serverUser, GetParams(), &command, 1);
        dialog.FillDialog(&command);
        if (dialog.exec() != QDialog::Accepted)
            return;
        dialog.UpdateCommand(&command);
    }
    SCA_ConfigObj edited("Command");
    if (command.Serialize(&edited) && edited.IsEqualTree(&fetched)) {
        ClearCommandSelection();
        return;
    }
    SCA_ULONG status = 0, taskId = SCA_NONE;
    if (!Call([&] { return client->GetCommandStatus(id, &status, &taskId); })) {
        ReportRefusal("Cannot get command status for - %s", SCA_ShownName(name).c_str());
        return;
    }
    int restart = 0;
    if (status == SCA_STATUS_RUNNING || status == SCA_STATUS_PAUSED) {
        int answer = SCA_Prompt::WarningChoice(
            this, "Warning",
            "The command you have requested to save is active.\nWould you like to save and restart the command?",
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::Cancel)
            return;
        restart = answer == QMessageBox::Yes;
    }
    if (m_localSystemAccount && command.IncludesNetworkLocations())
        WarnLocalSystemAccount();
    if (!Call([&] { return client->SetCommand(id, &command); })) {
        ReportRefusal("Cannot update command - %s", SCA_ShownName(name).c_str());
        return;
    }
    if (restart) {
        // The changes are saved either way; a search the server did not
        // stop is not started again, and the user is told so.
        std::string why;
        if (!Call([&] { return StopAndWait(client, id, &why); })) {
            SCA_REPORT(SCA_LEVEL_ERROR, "%s",
                       (SCA_WithReason(std::string("Cannot restart command - ") + SCA_ShownName(name), why) +
                        ". Its changes are saved; they apply when it next starts.")
                           .c_str());
            ClearCommandSelection();
            return;
        }
        SCA_ULONG newTask = 0;
        if (!Call([&] { return client->StartCommand(id, 1, 0, &newTask); })) {
            SCA_REPORT(
                SCA_LEVEL_ERROR, "%s",
                SCA_WithReason(std::string("Cannot start command - ") + SCA_ShownName(name), StartFailure(id)).c_str());
            return;
        }
    }
    ClearCommandSelection();
}

void SCA_PelimorCln::CopyCommand()
{
    if (!CheckConnected(1))
        return;
    SCA_ULONG id = SCA_NONE;
    char oldName[SCA_NAME_SIZE] = {}, newName[SCA_NAME_SIZE] = {};
    if ((id = m_session.GetSelectedCommand(oldName)) == SCA_NONE) {
        Inform(this, "Select a command to copy");
        return;
    }
    if (!AskCommandName("Copy Command", oldName, newName))
        return;
    SCA_PelimorInterface* client = m_session.GetInterface();
    SCA_ULONG newId = SCA_NONE;
    if (!Call([&] { return client->CopyCommand(id, newName, &newId); })) {
        ReportRefusal("Cannot copy command - %s", SCA_ShownName(oldName).c_str());
        return;
    }
    ReloadCommandList();
}

void SCA_PelimorCln::RenameCommand()
{
    if (!CheckConnected(1))
        return;
    SCA_ULONG id = SCA_NONE;
    char oldName[SCA_NAME_SIZE] = {}, newName[SCA_NAME_SIZE] = {};
    if ((id = m_session.GetSelectedCommand(oldName)) == SCA_NONE) {
        Inform(this, "Select a command to rename");
        return;
    }
    if (!AskCommandName("Rename Command", oldName, newName))
        return;
    SCA_PelimorInterface* client = m_session.GetInterface();
    if (!Call([&] { return client->RenameCommand(id, newName); })) {
        ReportRefusal("Cannot rename command - %s", SCA_ShownName(oldName).c_str());
        return;
    }
    ReloadCommandList();
}

// --- Export and import.

void SCA_PelimorCln::ExportCommand()
{
    if (!CheckConnected(1) || !LoadServerConfig())
        return;
    SCA_ULONG currentId = SCA_NONE;
    if ((currentId = m_session.GetSelectedCommand()) == SCA_NONE) {
        Inform(this, "One or more commands to export.");
        return;
    }
    QString chosen = SCA_Prompt::ExistingDirectory(this, "Select Destination Directory", StartDirectory());
    if (chosen.isEmpty())
        return;
    char dir[SCA_PATH_SIZE] = {};
    if (!SCA_FromQString(chosen, dir, sizeof(dir)))
        return;
    SCA_List<SCA_ULONG> selected;
    m_session.GetSelectedCommands(&selected);
    SCA_PelimorInterface* client = m_session.GetInterface();
    SCA_DupCommand command(&m_serverUser);
    for (SCA_ListItem<SCA_ULONG>& item : selected) {
        SCA_ULONG id = item.element;
        if (!Call([&] { return client->GetCommand(id, &command); }))
            return;
        // The server's name becomes a file name only when it is one plain
        // name: no separator, no dot, no control character.
        if (!SCA_ValidateFileName(command.GetName())) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCln::ExportCommand: Invalid file name for command - %s",
                       SCA_ShownName(command.GetName()).c_str());
            return;
        }
        char path[SCA_PATH_SIZE] = {};
        std::string file = SCA_JoinPath(dir, std::string(command.GetName()) + ".xml");
        if (!SCA_NormalizePath(file.c_str(), path, sizeof(path), 1))
            return;
        if (!command.ExportXml(&m_serverConfig, path))
            return;
    }
    Inform(this, "Export Successfully Completed");
    ClearCommandSelection();
}

void SCA_PelimorCln::ImportCommand()
{
    if (!CheckConnected(1) || !LoadServerConfig())
        return;
    QStringList files = SCA_Prompt::OpenFileNames(this, "Import Commands", StartDirectory(), "*.xml");
    if (files.isEmpty())
        return;
    SCA_PelimorInterface* client = m_session.GetInterface();
    SCA_DupCommand command(&m_serverUser);
    long imported = 0;
    for (const QString& file : files) {
        char path[SCA_PATH_SIZE] = {};
        if (!SCA_FromQString(file, path, sizeof(path)) || !SCA_NormalizePath(path, path, sizeof(path), 1) ||
            !command.ImportXml(&m_serverConfig, path)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot load XML command file - %s", file.toUtf8().constData());
            return;
        }
        char name[SCA_NAME_SIZE] = {};
        std::snprintf(name, sizeof(name), "%s", command.GetName());
        SCA_ULONG status = 0, existingId = SCA_NONE;
        if (!Call([&] { return client->IsCommandExists(name, &status, &existingId); })) {
            ReportRefusal("Unable to communicate with Pelimor server.");
            return;
        }
        if (status == 1) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Duplicate command name - %s", SCA_ShownName(name).c_str());
            continue;
        }
        if (SPP_CheckCommandName(name) != SPP_NAME_TAKEN) {
            SCA_REPORT(SCA_LEVEL_ERROR, "%s", kSpecialCharsMessage);
            continue;
        }
        SCA_ULONG id = SCA_NONE;
        if (!Call([&] { return client->AddCommand(name, &id); })) {
            ReportRefusal("Cannot add command - %s", SCA_ShownName(name).c_str());
            return;
        }
        if (!Call([&] { return client->SetCommand(id, &command); })) {
            ReportRefusal("Cannot update command - %s", SCA_ShownName(name).c_str());
            TakeBackAdded(this, client, id, name);
            ReloadCommandList();
            return;
        }
        ++imported;
    }
    SCA_Prompt::Information(this, "Message",
                            QString("%1 Command%2 Imported").arg(imported).arg(imported == 1 ? "" : "s"));
    ClearCommandSelection();
    ReloadCommandList();
}

// --- Deleting and moving.

void SCA_PelimorCln::DeleteCommand()
{
    if (!CheckConnected(1))
        return;
    SCA_ULONG currentId = SCA_NONE;
    if ((currentId = m_session.GetSelectedCommand()) == SCA_NONE) {
        Inform(this, "Select one or more commands to delete.");
        return;
    }
    SCA_List<SCA_ULONG> selected;
    m_session.GetSelectedCommands(&selected);
    long count = static_cast<long>(selected.Count());
    SCA_PelimorInterface* client = m_session.GetInterface();
    QString question =
        QString("Are you sure you want to delete %1 selected command%2?").arg(count).arg(count == 1 ? "" : "s");
    // A periodic job that names a deleted command is disabled when it next
    // starts: the question names those jobs first.
    SCA_PeriodicJobs jobs;
    QStringList naming;
    if (Call([&] { return client->GetPeriodicJobs(&jobs); }))
        for (SCA_ListItem<SCA_PeriodicJob*>& job : jobs) {
            bool names = false;
            for (SCA_ListItem<SCA_ULONG>& item : selected)
                names = names || (job.element && job.element->IsCommandScheduled(item.element));
            if (names)
                naming << SCA_ToShownQString(job.element->GetJobName());
        }
    if (!naming.isEmpty())
        question += QString("\n\nPeriodic jobs that name %1: %2. Each is disabled when it next starts, until the "
                            "command is taken out of it.")
                        .arg(count == 1 ? "it" : "them", naming.join(", "));
    if (SCA_Prompt::WarningChoice(this, "Warning", question, QMessageBox::Ok | QMessageBox::Cancel,
                                  QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    for (SCA_ListItem<SCA_ULONG>& item : selected) {
        SCA_ULONG id = item.element;
        const char* name = item.name ? item.name : "";
        SCA_ULONG status = 0, taskId = SCA_NONE;
        if (!Call([&] { return client->GetCommandStatus(id, &status, &taskId); })) {
            ReportRefusal("Cannot get command status for - %s", SCA_ShownName(name).c_str());
            return;
        }
        // The server refuses to delete an active command, so its search is
        // stopped first; without the right to delete commands (as the login
        // gave them) nothing is stopped and the server's words are shown.
        const bool stopped = status == SCA_STATUS_RUNNING || status == SCA_STATUS_PAUSED;
        if (stopped && !(m_permissions & SCA_PERM_DELETE_COMMAND)) {
            const std::string denied = std::string("Permission to '") +
                                       SPP_GetUserPermissionName(SCA_PERM_DELETE_COMMAND) + "' has been denied.";
            SCA_REPORT(SCA_LEVEL_ERROR, "%s",
                       SCA_WithReason(std::string("Cannot delete command - ") + SCA_ShownName(name), denied).c_str());
            ReloadCommandList();
            return;
        }
        // A search the server did not stop (one finishing its report save
        // goes on saving) keeps its command: it is not deleted, and the
        // server's answer is said. That is this command's own state: the
        // other selected commands are deleted all the same.
        std::string why;
        if (stopped && !Call([&] { return StopAndWait(client, id, &why); })) {
            SCA_REPORT(SCA_LEVEL_ERROR, "%s",
                       (SCA_WithReason(std::string("Cannot delete command - ") + SCA_ShownName(name), why) +
                        ". It was not deleted; delete it once its search has ended.")
                           .c_str());
            continue;
        }
        if (!Call([&] { return client->DeleteCommand(id); })) {
            ReportRefusal("Cannot delete command - %s", SCA_ShownName(name).c_str());
            // The right was taken away since the login, or the command
            // started again: what was stopped is said.
            if (stopped)
                SCA_REPORT(SCA_LEVEL_WARNING, "%s - its search was stopped before the delete was refused.",
                           SCA_ShownName(name).c_str());
            ReloadCommandList();
            return;
        }
    }
    ReloadCommandList();
}

void SCA_PelimorCln::MoveCommand(int up)
{
    if (!CheckConnected(1))
        return;
    SCA_ULONG id = SCA_NONE;
    char name[SCA_NAME_SIZE] = {};
    if ((id = m_session.GetSelectedCommand(name)) == SCA_NONE) {
        Inform(this, "Select a command to move.");
        return;
    }
    SCA_PelimorInterface* client = m_session.GetInterface();
    if (!Call([&] { return up ? client->MoveCommandUp(id) : client->MoveCommandDown(id); })) {
        ReportRefusal("Cannot move command - %s", SCA_ShownName(name).c_str());
        return;
    }
    ReloadCommandList();
    SelectCommandItem(id);
}

void SCA_PelimorCln::MoveCommandUp()
{
    MoveCommand(1);
}
void SCA_PelimorCln::MoveCommandDown()
{
    MoveCommand(0);
}

// --- Following a command and opening its results.

int SCA_PelimorCln::ShowCommandProgress(SCA_ULONG commandId, const char* name)
{
    SCA_ClientUpdateLock lock(&m_session);
    {
        SCA_DupProcessDlg dialog(this, &m_clientConfig, &m_clientUser, GetParams(), m_session.GetInterface(), commandId,
                                 1, name);
        if (dialog.FillDialog())
            dialog.exec();
    }
    PollServerStatus();
    ClearCommandSelection();
    return 1;
}

int SCA_PelimorCln::OpenCommandReport(SCA_ULONG commandId)
{
    // The results window opens for the selected command: select its row.
    if (!SelectCommandItem(commandId))
        return 0;
    ViewCommandReport();
    return 1;
}

void SCA_PelimorCln::CommandClicked(QTreeWidgetItem*, int)
{
    if (!CheckConnected(1))
        return;
    SCA_ULONG id = SCA_NONE;
    char name[SCA_NAME_SIZE] = {};
    if ((id = m_session.GetSelectedCommand(name)) == SCA_NONE)
        return;
    SCA_PelimorInterface* client = m_session.GetInterface();
    SCA_ULONG status = 0, lastTaskId = SCA_NONE, lastReportId = SCA_NONE, dupFiles = 0, errorCount = 0;
    auto query = [&] {
        return Call([&] {
            return client->GetCommandStatusEx(id, &status, &lastTaskId, &lastReportId, &dupFiles, &errorCount);
        });
    };
    if (!query()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot get command status - %lu", static_cast<unsigned long>(id));
        return;
    }
    bool active = status == SCA_STATUS_FAILED || status == SCA_STATUS_IDLE || status == SCA_STATUS_RUNNING ||
                  status == SCA_STATUS_PAUSED || status == SCA_STATUS_PENDING || status == SCA_STATUS_ABORTED;
    if (active || dupFiles == 0 || lastReportId == SCA_NONE) {
        ShowCommandProgress(id, name);
        // The window may have been disconnected under the dialog.
        client = m_session.GetInterface();
        if (!client || !query()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot get command status - %lu", static_cast<unsigned long>(id));
            return;
        }
    }
    if (HasReport(status) && lastReportId != SCA_NONE && dupFiles != 0)
        OpenCommandReport(id);
}

void SCA_PelimorCln::ViewCommandErrors()
{
    if (!CheckConnected(1))
        return;
    SCA_ULONG id = SCA_NONE;
    char name[SCA_NAME_SIZE] = {};
    if ((id = m_session.GetSelectedCommand(name)) == SCA_NONE)
        return;
    SCA_PelimorInterface* client = m_session.GetInterface();
    SCA_ULONG status = 0, lastTaskId = SCA_NONE, lastReportId = SCA_NONE, dupFiles = 0, errorCount = 0;
    if (!Call([&] {
            return client->GetCommandStatusEx(id, &status, &lastTaskId, &lastReportId, &dupFiles, &errorCount);
        })) {
        ReportRefusal("Cannot get command status for - %s", SCA_ShownName(name).c_str());
        return;
    }
    if (errorCount == 0) {
        Inform(this, "No duplicate files search errors to display.");
        return;
    }
    SCA_ProcessLog log;
    if (!Call([&] { return client->GetCommandErrors(id, &log); })) {
        ReportRefusal("Cannot get error log for command - %s", SCA_ShownName(name).c_str());
        return;
    }
    SCA_ProcessLogDlg dialog(this, &log);
    dialog.UpdateLogView();
    dialog.exec();
}

std::string SCA_PelimorCln::StartFailure(SCA_ULONG commandId)
{
    SCA_PelimorInterface* client = m_session.GetInterface();
    if (!client)
        return std::string();
    // The refusal's own reason, read before the calls below replace it. A
    // start the server refused before it made a search (a right, a name)
    // leaves the command as it was: only that reason says why.
    const std::string refused = client->GetLastReason();
    // A start the server did not answer: it may yet run it, and a status
    // call would wait as long again.
    if (!client->WasAnswered())
        return client->NoAnswerText();
    SCA_ULONG status = 0, lastTaskId = SCA_NONE, lastReportId = SCA_NONE, dupFiles = 0, errorCount = 0;
    if (!Call([&] {
            return client->GetCommandStatusEx(commandId, &status, &lastTaskId, &lastReportId, &dupFiles, &errorCount);
        }))
        return refused;
    SCA_ProcessLog log;
    if (status != SCA_STATUS_FAILED || !Call([&] { return client->GetCommandErrors(commandId, &log); }))
        return refused;
    SCA_ListItem<SCA_ProcessOp*>* first = log.GetOperationList()->GetHead();
    if (!first || !first->element)
        return refused;
    const SCA_ProcessOp* op = first->element;
    return std::string(op->GetName()) + " - " + op->GetDescription();
}

// --- One-off and share searches.

void SCA_PelimorCln::SearchDuplicates()
{
    if (!CheckConnected(1) || !LoadServerConfig())
        return;
    RunSearch(nullptr, "");
}

int SCA_PelimorCln::DoSearchDuplicates(SCA_List<SCA_ULONG>* inputs)
{
    if (!m_session.GetInterface())
        return 0;
    return RunSearch(inputs ? inputs : nullptr, "SCA_PelimorCln::DoSearchDuplicates: ");
}

int SCA_PelimorCln::RunSearch(SCA_List<SCA_ULONG>* inputs, const char* prefix)
{
    SCA_DupCommand command(&m_serverUser);
    if (inputs)
        for (SCA_ListItem<SCA_ULONG>& item : *inputs)
            command.AddInput(item.element, item.name);
    {
        SCA_DupDlg dialog(this, &m_serverConfig, &m_serverUser, GetParams(), &command, 0);
        dialog.FillDialog(&command);
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        dialog.UpdateCommand(&command);
    }
    if (m_localSystemAccount && command.IncludesNetworkLocations())
        WarnLocalSystemAccount();
    char guess[SCA_NAME_SIZE] = {}, when[SCA_NAME_SIZE] = {}, name[SCA_NAME_SIZE] = {};
    command.GuessCommandName(guess, sizeof(guess));
    SCA_GetDateTimeStringEx(when, sizeof(when), "-", "");
    // A guess near the limit is cut on a character boundary for the date.
    QString full = QString("%1 (%2)").arg(SCA_ToQString(guess), SCA_ToQString(when));
    while (!SCA_FromQString(full, name, sizeof(name)) && !full.isEmpty())
        full.chop(1);
    command.SetName(name);
    SCA_PelimorInterface* client = m_session.GetInterface();
    SCA_ULONG id = SCA_NONE;
    if (!Call([&] { return client->AddCommand(name, &id); })) {
        ReportRefusal("%sCannot add command - %s", prefix, SCA_ShownName(name).c_str());
        return 0;
    }
    if (!Call([&] { return client->SetCommand(id, &command); })) {
        ReportRefusal("%sCannot update command - %s", prefix, SCA_ShownName(name).c_str());
        TakeBackAdded(this, client, id, name);
        ReloadCommandList();
        return 0;
    }
    ReloadCommandList();
    SCA_ULONG taskId = 0;
    if (!Call([&] { return client->StartCommand(id, 1, 0, &taskId); })) {
        SCA_REPORT(
            SCA_LEVEL_ERROR, "%s",
            SCA_WithReason(std::string(prefix) + "Cannot start command - " + SCA_ShownName(name), StartFailure(id))
                .c_str());
        return 0;
    }
    ShowCommandProgress(id, name);
    client = m_session.GetInterface();
    SCA_ULONG status = 0, lastTaskId = SCA_NONE, lastReportId = SCA_NONE, dupFiles = 0, errorCount = 0;
    if (!client || !Call([&] {
            return client->GetCommandStatusEx(id, &status, &lastTaskId, &lastReportId, &dupFiles, &errorCount);
        })) {
        ReportRefusal("%sCannot get command status for - %s", prefix, SCA_ShownName(name).c_str());
        return 0;
    }
    // A search that ended says what it found, even when that is nothing.
    if (!HasReport(status))
        return 1;
    if (lastReportId != SCA_NONE && dupFiles != 0)
        OpenCommandReport(id);
    else
        Inform(this, "No duplicate files search results to display.");
    return 1;
}

int SCA_PelimorCln::DoBatchSearch(const char* sharePath)
{
    SCA_PelimorInterface* client = m_session.GetInterface();
    if (!client)
        return 0;
    SCA_DupCommand command(&m_serverUser);
    if (!command.AddInput(SCA_DUP_INPUT_DIR, sharePath)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCln::DoBatchSearch: Cannot add network share - %s",
                   sharePath ? sharePath : "");
        return 0;
    }
    char name[SCA_NAME_SIZE] = {};
    command.GuessCommandName(name, sizeof(name));
    command.SetName(name);
    SCA_ULONG exists = 0, id = SCA_NONE;
    if (!Call([&] { return client->IsCommandExists(name, &exists, &id); })) {
        ReportRefusal("SCA_PelimorCln::DoBatchSearch: Cannot communicate with Pelimor server");
        return 0;
    }
    if (exists == 1) {
        SCA_ULONG status = 0, lastTaskId = SCA_NONE, lastReportId = SCA_NONE, dupFiles = 0, errorCount = 0;
        if (!Call([&] {
                return client->GetCommandStatusEx(id, &status, &lastTaskId, &lastReportId, &dupFiles, &errorCount);
            })) {
            ReportRefusal("SCA_PelimorCln::DoBatchSearch: Cannot get command status for - %s",
                          SCA_ShownName(name).c_str());
            return 0;
        }
        if (status == SCA_STATUS_RUNNING || status == SCA_STATUS_PAUSED || status == SCA_STATUS_PENDING)
            return 1;
    } else if (!Call([&] { return client->AddCommand(name, &id); })) {
        ReportRefusal("SCA_PelimorCln::DoBatchSearch: Cannot add command - %s", SCA_ShownName(name).c_str());
        return 0;
    }
    if (!Call([&] { return client->SetCommand(id, &command); })) {
        ReportRefusal("SCA_PelimorCln::DoBatchSearch: Cannot update command - %s", SCA_ShownName(name).c_str());
        if (exists != 1)
            TakeBackAdded(this, client, id, name);
        return 0;
    }
    SCA_ULONG taskId = 0;
    if (!Call([&] { return client->StartCommand(id, 0, 0, &taskId); })) {
        SCA_REPORT(
            SCA_LEVEL_ERROR, "%s",
            SCA_WithReason(std::string("SCA_PelimorCln::DoBatchSearch: Cannot start command - ") + SCA_ShownName(name),
                           StartFailure(id))
                .c_str());
        return 0;
    }
    return 1;
}

int SCA_PelimorCln::BatchSearchShares(SCA_List<SCA_ULONG>* shares)
{
    if (!CheckConnected(1) || !LoadServerConfig())
        return 0;
    if (shares)
        for (SCA_ListItem<SCA_ULONG>& item : *shares)
            DoBatchSearch(item.name);
    return 1;
}
