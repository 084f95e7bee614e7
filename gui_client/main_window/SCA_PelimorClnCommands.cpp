// Operations on the server's commands.
#include "SCA_ClientUpdateLock.h"
#include "SCA_DupCmdView.h"
#include "SCA_Escape.h"
#include "SCA_PelimorCln.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Prompt.h"
#include "SCA_Report.h"

#include <string>

int SCA_PelimorCln::StartSelectedCommands(SCA_ULONG startMode)
{
    if (!CheckConnected(1))
        return 0;
    if (m_session.GetSelectedCommand() == SCA_NONE) {
        SCA_Prompt::Information(this, "Message", "Select one or more commands to start.");
        return 0;
    }
    SCA_PelimorInterface* client = m_session.GetInterface();
    SCA_ULONG started = 0, lastId = SCA_NONE;
    // The name's bytes as the server keeps them: a name that is not UTF-8
    // titles its progress window in the shown form, never with U+FFFD.
    std::string lastName;
    SCA_List<SCA_ULONG> selected;
    m_session.GetSelectedCommands(&selected);
    for (const SCA_ListItem<SCA_ULONG>& item : selected) {
        SCA_ULONG id = item.element;
        SCA_ULONG taskId = 0;
        if (!Call([&] { return client->StartCommand(id, startMode, 0, &taskId); })) {
            SCA_REPORT(
                SCA_LEVEL_ERROR, "%s",
                SCA_WithReason(std::string("Cannot start command - ") + SCA_ShownName((item.name ? item.name : "")),
                               StartFailure(id))
                    .c_str());
            return 0;
        }
        ++started;
        lastId = id;
        lastName = item.name ? item.name : "";
    }
    RefreshCommandList();
    ClearCommandSelection();
    if (started != 1)
        return 1;
    ShowCommandProgress(lastId, lastName.c_str());
    client = m_session.GetInterface();
    SCA_ULONG status = 0, lastTaskId = SCA_NONE, lastReportId = SCA_NONE, dupFiles = 0, errorCount = 0;
    if (!client || !Call([&] {
            return client->GetCommandStatusEx(lastId, &status, &lastTaskId, &lastReportId, &dupFiles, &errorCount);
        })) {
        return ReportRefusal("Cannot get command status for - %s", SCA_ShownName(lastName.c_str()).c_str());
    }
    if ((status == SCA_STATUS_COMPLETED || status == SCA_STATUS_CANCELED || status == SCA_STATUS_COMPLETED_ERRORS) &&
        lastReportId != SCA_NONE && dupFiles != 0)
        OpenCommandReport(lastId);
    return 1;
}

void SCA_PelimorCln::StartCommand()
{
    StartSelectedCommands(0);
}
void SCA_PelimorCln::StartInParallel()
{
    StartSelectedCommands(1);
}

// Pause and stop go on past a failure; the server decides what they mean
// for a command that is not running.
void SCA_PelimorCln::ForSelectedCommands(int pause)
{
    if (!CheckConnected(1))
        return;
    if (m_session.GetSelectedCommand() == SCA_NONE) {
        SCA_Prompt::Information(
            this, "Message", pause ? "Select one or more commands to pause." : "Select one or more commands to stop.");
        return;
    }
    SCA_PelimorInterface* client = m_session.GetInterface();
    SCA_List<SCA_ULONG> selected;
    m_session.GetSelectedCommands(&selected);
    // What the server answered instead of stopping, told once for all.
    QStringList notStopped;
    for (const SCA_ListItem<SCA_ULONG>& item : selected) {
        SCA_ULONG id = item.element;
        std::string why;
        if (Call([&] {
                int done = pause ? client->PauseCommand(id) : client->StopCommand(id);
                if (!done)
                    why = client->GetLastReason();
                return done;
            }))
            continue;
        if (!pause && !why.empty())
            notStopped << QString::fromUtf8(why.c_str());
        else
            ReportRefusal(pause ? "Cannot pause command - %s" : "Cannot stop command - %s",
                          SCA_ShownName(item.name ? item.name : "").c_str());
    }
    RefreshCommandList();
    ClearCommandSelection();
    if (!notStopped.isEmpty())
        SCA_Prompt::Information(this, "Message", notStopped.join('\n'));
}

void SCA_PelimorCln::PauseCommand()
{
    ForSelectedCommands(1);
}
void SCA_PelimorCln::StopCommand()
{
    ForSelectedCommands(0);
}

// The command dialogs and the result windows come with their own Parts;
// without a connection each says so.
