// Pictures of the server's batch, job and monitor dialogs, filled from
// fixture records (no server).
#include "SCA_BatchCommand.h"
#include "SCA_BatchCommandDlg.h"
#include "SCA_BatchCommandsDlg.h"
#include "SCA_BatchProcessDlg.h"
#include "SCA_ConfigObj.h"
#include "SCA_DupConfigUser.h"
#include "SCA_PeriodicJobDlg.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_PeriodicJobsDlg.h"
#include "SCA_SelectCommandDlg.h"
#include "SCA_SpaceMonActionDlg.h"
#include "SCA_SpaceMonChartDlg.h"
#include "SCA_SpaceMonDlg.h"
#include "SCA_SpaceMonList.h"
#include "SCA_SpaceMonitorsDlg.h"
#include "SPP_Config.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

namespace {

// A name with a right-to-left override: the lists show it as its escape.
const char kMarkedCommand[] = "Invoices\u202Efdp.exe";

// Saves the message box that open() shows (after any other window it
// opens first), then closes it.
void SaveBox(const std::function<void(QWidget*, const QString&)>& save, const QString& name,
             const std::function<void()>& open)
{
    // open() does not return until its modal window closes, so nothing after that call could reach
    // the box. The timer runs inside the modal window's own event loop and looks for the box every
    // 20 ms.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The cast gives null while no modal window is up or while another kind of dialog is in
        // front, so polling simply goes on until a message box is on top.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Stopped before save(), so that a save() which processes events cannot enter this
            // handler a second time for the same box.
            poll.stop();
            save(box, name);
            // Closing the box ends its event loop, which lets open() return to the caller.
            box->accept();
        }
    });
    poll.start();
    open();
}

} // namespace

// Each block builds a dialog on the stack, fills it from fixture data and passes it to save() with
// the picture's name while it still exists. Fixtures used by more than one block are declared
// outside them.
void SaveServerDialogs(QWidget* parent, const std::function<void(QWidget*, const QString&)>& save)
{
    SCA_SpaceMonList monitors;
    // Sizes are in bytes: 256ull << 30 is 256 GiB and 2ull << 40 is 2 TiB. The ull suffix keeps
    // the shift in 64 bits. The texts are fixed strings, so they must be kept in step with the
    // sizes by hand: 91 of 256 GiB is 35.5 %, 180 of 2048 GiB is 8.8 %, and 9 of 500 GiB is 1.8 %.
    const struct {
        const char* path;
        int enabled;
        SCA_ULONG status, rep;
        const char* text;
        SCA_UINT64 total, free;
    } ms[] = {{"/", 1, 1, 1, "Free Space 35.5 %", 256ull << 30, 91ull << 30},
              {"/srv/archive", 1, 1, 4, "Free Space Below 10 %", 2ull << 40, 180ull << 30},
              {"//fileserver/projects", 1, 1, 5, "Free Space Below 2 %", 500ull << 30, 9ull << 30},
              {"/mnt/empty", 0, 1, 10, "Monitor Disabled", 0, 0}};
    SCA_ULONG id = 1;
    for (const auto& m : ms) {
        auto* mon = new SCA_SpaceMon(m.path);
        mon->SetMonitorId(id);
        mon->SetEnabled(m.enabled);
        mon->SetStatus(m.status);
        mon->SetRepStatus(m.rep);
        mon->SetStatusString(m.text);
        mon->SetTotalDiskSpace(m.total);
        mon->SetFreeDiskSpace(m.free);
        // Multiplying by 100.0 first makes the whole calculation floating point; 91 / 256 in
        // integers would be 0. A total of zero, as for /mnt/empty, gives 0.0 instead of dividing
        // by zero.
        mon->SetFreeSpacePercent(m.total ? 100.0 * m.free / m.total : 0.0);
        auto* action = new SCA_SpaceMonAction;
        action->SetCondValue(10);
        action->SetSendEmail(1);
        action->SetEmailAddress("admin@example.org");
        action->SetExecuteCommand(1);
        action->SetCommandType(1);
        action->SetCommandName("Archive");
        action->SetTriggerCount(3);
        mon->AddAction(action);
        // The id is also the list key, and it is raised only here, so SetMonitorId() above and the
        // key get the same value, 1 to 4.
        monitors.AddItemToTail(mon, m.path, id++);
    }
    {
        SCA_SpaceMonitorsDlg dlg(parent, nullptr, nullptr, nullptr, "pelmr", nullptr, "fileserver");
        dlg.ShowMonitors(&monitors);
        save(&dlg, "SCA_SpaceMonitorsDlg");
    }
    // This is the /srv/archive row. The pointer leads into the list, and the next dialogs use it,
    // so the table needs at least two rows and their order decides what is pictured.
    SCA_SpaceMon* second = monitors.GetHead()->next->element;
    {
        SCA_SpaceMonDlg dlg(parent, nullptr);
        dlg.FillDialog(second);
        save(&dlg, "SCA_SpaceMonDlg");
        // Save over a relative path: refused, with its reason.
        dlg.GetPath()->setText("archive/2024");
        SaveBox(save, "SCA_SpaceMonDlg_relative_path", [&] { dlg.accept(); });
        // The refused accept() leaves the dialog open, so it is hidden before the next one is
        // pictured.
        dlg.hide();
        SCA_SpaceMonActionDlg action(parent, "Edit Monitor Action");
        action.FillDialog(second->GetActionList()->GetHead()->element);
        save(&action, "SCA_SpaceMonActionDlg");
    }
    {
        SCA_SpaceMonChartDlg dlg(parent, nullptr, second);
        dlg.FillDialog();
        save(&dlg, "SCA_SpaceMonChartDlg");
        // The tail is the last table row, /mnt/empty, whose total is 0; a row added after it would
        // change what this picture tests.
        SCA_SpaceMonChartDlg empty(parent, nullptr, monitors.GetTail()->element);
        empty.FillDialog();
        save(&empty, "SCA_SpaceMonChartDlg_zero_total");
    }

    SCA_ConfigObj index("BatchCommandsIndex");
    const struct {
        const char* name;
        const char* hosts;
        const char* shares;
        SCA_ULONG status;
    } bs[] = {{"Weekly Office Sweep", "3", "7", 1},
              {"Projects", "1", "2", 11},
              {"Archive Servers", "2", "0", 22},
              {"New Batch", "1", "1", 10}};
    for (SCA_ULONG i = 0; i < 4; ++i) {
        // Each command is a child object named by its position, "0" to "3", and the same number
        // goes into its CommandId field.
        SCA_ConfigObj* c = index.AddConfigObj(std::to_string(i).c_str());
        c->AddField("CommandName", bs[i].name, 0);
        c->AddField("HostCount", bs[i].hosts, 0);
        c->AddField("ShareCount", bs[i].shares, 0);
        c->AddField("CommandCount", "2", 0);
        c->AddField("ProcessStatus", bs[i].status, 0);
        c->AddField("CommandId", i, 0);
    }
    {
        SCA_BatchCommandsDlg dlg(parent, nullptr, nullptr, nullptr);
        dlg.ShowIndex(&index);
        save(&dlg, "SCA_BatchCommandsDlg");
    }
    {
        SCA_BatchProcessDlg dlg(parent, nullptr, nullptr, nullptr, "Weekly Office Sweep");
        SCA_BatchTaskList tasks;
        const struct {
            const char* host;
            const char* command;
            SCA_ULONG shares, status;
        } ts[] = {{"fileserver", "Photos", 3, 1},
                  {"fileserver", "Documents", 3, 22},
                  {"nas01", "Photos", 2, 11},
                  {"nas01", "Documents", 2, 14},
                  {"oldbox", "Photos", 2, 0}};
        for (SCA_ULONG i = 0; i < 5; ++i) {
            auto* task = new SCA_BatchTask;
            task->SetBatchTaskId(i);
            task->SetHostName(ts[i].host);
            task->SetParentCommandName(ts[i].command);
            task->SetShareCount(ts[i].shares);
            task->SetProcessStatus(ts[i].status);
            // The table holds plain numbers, so this constant decides which rows carry an error
            // text.
            if (ts[i].status == SCA_STATUS_FAILED)
                task->SetErrorText("network share is not mounted - //oldbox/photos");
            tasks.AddItemToTail(task, i);
        }
        // As the user left it; a failure's reason widens it.
        dlg.resize(560, 300);
        dlg.ShowStatus(11, 5, 2, 1);
        // Comes after the resize, because the reason text may widen the window beyond 560 pixels
        // and a later resize would undo that.
        dlg.ShowTasks(&tasks);
        save(&dlg, "SCA_BatchProcessDlg");
    }
    SCA_List<SCA_ULONG> commands;
    const char* names[] = {"Photos", "Documents", "Music Library", "Projects Share", kMarkedCommand};
    // Ids run from 1 to 5 in the order of the names, so "Photos" is 1 and the marked name is 5.
    // The batch below refers to these ids.
    for (SCA_ULONG i = 0; i < 5; ++i)
        commands.AddItemToTail(i + 1, names[i], i + 1);
    {
        SCA_BatchCommand batch("Weekly Office Sweep");
        SCA_BatchHost* host = nullptr;
        // AddHost() hands back the new host through the pointer, which is then reused, so shares
        // go to the host added last.
        batch.AddHost("fileserver", &host);
        host->AddShare("//fileserver/public");
        host->AddShare("//fileserver/projects");
        batch.AddHost("nas01", &host);
        host->AddShare("//nas01/backup");
        batch.AddCommand(1, "Photos");
        batch.AddCommand(2, "Documents");
        batch.AddCommand(5, kMarkedCommand);
        batch.SetProcessMode(1);
        SCA_BatchCommandDlg dlg(parent, nullptr, nullptr, &commands, &batch, "Edit Batch Search Command",
                                ":/images/pelmr_16px.png");
        dlg.FillDialog();
        save(&dlg, "SCA_BatchCommandDlg");
        // "Add Server ..." given a text that names no host: refused, with
        // its reason.
        QTimer::singleShot(300, [] {
            // Runs while AddServerClicked() is blocked in its entry dialog, which is why it is
            // queued before that call.
            if (auto* entry = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                if (auto* edit = entry->findChild<QLineEdit*>())
                    edit->setText("bad host/with slash");
                entry->accept();
            }
        });
        // The poller passes over the entry dialog, as it is no message box, and catches the
        // refusal that follows once the timer above has accepted the entry.
        SaveBox(save, "SCA_BatchCommandDlg_not_a_host", [&] { dlg.AddServerClicked(); });
        dlg.hide();
        SCA_SelectCommandDlg select(parent, &commands, "Select Duplicate Files Search Commands");
        select.FillDialog(batch.GetCommandList());
        save(&select, "SCA_SelectCommandDlg");
        // As the network dialogs open it: Start, and the report mode.
        SCA_SelectCommandDlg modes(parent, &commands, "Select Duplicate Files Search Commands", "Start");
        modes.AddOption("Save Individual Report For Each Network Server");
        modes.AddOption("Save Individual Report For Each Network Share");
        modes.FillDialog(nullptr);
        save(&modes, "SCA_SelectCommandDlg_modes");
    }

    SPP_Config config;
    // Keeps a pointer to config, which is declared first and therefore destroyed last.
    SCA_DupConfigUser user(&config, nullptr);
    SCA_ULONG photos = SCA_NONE, marked = SCA_NONE;
    // AddCommand() writes the new command's id into the variable; the periodic job at the end
    // refers to its commands by these ids.
    user.GetCommandList()->AddCommand("Photos", &photos);
    user.GetCommandList()->AddCommand(kMarkedCommand, &marked);
    {
        SCA_PeriodicJobs jobs;
        SCA_PeriodicJob* job = nullptr;
        jobs.AddJobA("Nightly Photos", &job);
        job->SetEnabled(1);
        job->SetTimeUnits(SCA_JOB_UNITS_DAYS);
        job->SetTimeOfDay("02:30");
        job->Reset();
        jobs.AddJobA("Hourly Projects", &job);
        job->SetEnabled(1);
        // No time unit is set for this job, so it keeps the one it was created with.
        job->SetTimeValue(1);
        job->Reset();
        // Left just as AddJobA() made it, unlike the two enabled jobs above.
        jobs.AddJobA("Old Weekly Sweep", &job);
        SCA_PeriodicJobsDlg dlg(parent, &user, nullptr);
        dlg.ShowJobs(&jobs);
        save(&dlg, "SCA_PeriodicJobsDlg");
        SCA_ULONG keep = jobs.GetHead()->element->GetJobId();
        jobs.DeleteJob(jobs.GetTail()->element->GetJobId());
        (void)keep;
        // The same dialog, already showing three jobs, is given the shortened list, so the picture
        // shows an update and not a first fill.
        dlg.ApplyJobs(&jobs);
        save(&dlg, "SCA_PeriodicJobsDlg_deleted");
    }
    {
        SCA_PeriodicJob job("Nightly Photos");
        job.SetEnabled(1);
        job.SetTimeUnits(SCA_JOB_UNITS_WEEKS);
        job.SetDayOfWeek(6);
        job.SetTimeOfDay("14:30");
        job.AddCommand(photos);
        job.AddCommand(marked);
        // Written by hand, not returned by AddCommand() as the two ids above are.
        job.AddCommand(77);
        SCA_PeriodicJobDlg dlg(parent, &user, &job, "Nightly Photos");
        dlg.FillDialog();
        save(&dlg, "SCA_PeriodicJobDlg");
    }
}
