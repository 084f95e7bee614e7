/*
 * Lists the server's periodic jobs and lets the user add, edit and delete them. FillJobList
 * rebuilds the rows after a successful change, while the timer's UpdateJobList only refreshes the
 * rows already there. Rows carry just a job id and texts, so an edit fetches the job anew and
 * works on a local copy. That copy goes through SCA_PeriodicJobDlg, whose saver runs UpdateJob,
 * then PrepareJob, then the request, and so reaches the server only on Save. Requests go through
 * Call, and those made here are skipped when there is no client.
 */
#include "SCA_PeriodicJobsDlg.h"

#include "SCA_ClientSession.h"
#include "SCA_ConfigObj.h"
#include "SCA_DefaultKeyFilter.h"
#include "SCA_EntryDlg.h"
#include "SCA_Escape.h"
#include "SCA_GuiText.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PeriodicJobDlg.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_RefusalBox.h"
#include "SCA_Report.h"
#include "SCA_ServerDlgParts.h"
#include "SCA_ThemeIcon.h"
#include "SPP_RecordName.h"

#include <QMenu>
#include <QMessageBox>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <memory>

using namespace sca_server_dlg;

namespace {

QString StatusString(SCA_PeriodicJob* job)
{
    // Zeroed first, so the result is an empty string if nothing is written to the buffer.
    char text[SCA_NAME_SIZE] = {};
    job->BuildStatusString(text, sizeof(text));
    return SCA_ToQString(text);
}

} // namespace

SCA_PeriodicJobsDlg::SCA_PeriodicJobsDlg(QWidget* parent, SCA_DupConfigUser* user, SCA_ClientSession* session)
    : QDialog(parent), m_client(session ? session->GetInterface() : nullptr), m_user(user),
      m_call(session ? session->GetCallHelper() : nullptr)
{
    setModal(true);
    setSizeGripEnabled(true);
    setWindowTitle("Schedule Periodic Duplicate Files Search Operations");
    auto* layout = new QVBoxLayout(this);
    m_banner = MakeBanner(this, 3, "No Periodic Jobs Configured");
    layout->addWidget(m_banner);
    m_list = new SCA_JobsView(this, [this](const QPoint& pos) {
        // The menu is deleted once exec returns, instead of staying with its parent dialog after
        // each right click.
        std::unique_ptr<QMenu> menu(BuildContextMenu());
        menu->exec(pos);
    });
    // The next start is the longest text: the name gives it room.
    SetupColumns(m_list,
                 QStringList() << ""
                               << "Periodic Job Name"
                               << "Status"
                               << "Next Start",
                 {24, 180, 70, 200});
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &SCA_PeriodicJobsDlg::ItemClicked);
    layout->addWidget(m_list, 1);
    ListButtons buttons = AddListButtons(layout, this, "Hide");
    connect(buttons.add, &QToolButton::clicked, this, &SCA_PeriodicJobsDlg::AddJob);
    connect(buttons.edit, &QToolButton::clicked, this, &SCA_PeriodicJobsDlg::EditJob);
    connect(buttons.del, &QToolButton::clicked, this, &SCA_PeriodicJobsDlg::DeleteJob);
    connect(buttons.close, &QToolButton::clicked, this, &QDialog::reject);
    new SCA_DefaultKeyFilter(this, nullptr);
    setMinimumSize(500, 260);
    resize(500, 260);
}

SCA_PeriodicJobsDlg::~SCA_PeriodicJobsDlg()
{
    // An id of -1 means no timer is running.
    if (m_timerId != -1)
        killTimer(m_timerId);
}

int SCA_PeriodicJobsDlg::Call(const std::function<int()>& call)
{
    // The shared path for this dialog's server requests, run with the session's call helper. The
    // callback returns nonzero on success, and callers treat 0 as a refusal to report.
    return Run(m_call, call);
}

QMenu* SCA_PeriodicJobsDlg::BuildContextMenu()
{
    // The caller should delete the returned menu; the dialog as its parent is only the fallback.
    auto* menu = new QMenu(this);
    menu->addAction(SCA_ThemeIcon(":/images/options_16px.png"), "Edit Periodic Job ...", this,
                    &SCA_PeriodicJobsDlg::EditJob);
    menu->addSeparator();
    menu->addAction(SCA_ThemeIcon(":/images/close_16px.png"), "Delete Periodic Job", this,
                    &SCA_PeriodicJobsDlg::DeleteJob);
    menu->addAction("Delete All Periodic Jobs", this, &SCA_PeriodicJobsDlg::DeleteAllJobs);
    return menu;
}

int SCA_PeriodicJobsDlg::FillDialog()
{
    // Hands over the address of m_timerId, the id that timerEvent compares with and the destructor
    // kills.
    return FillThenPoll(this, &m_timerId, [this] { return FillJobList(); });
}

void SCA_PeriodicJobsDlg::timerEvent(QTimerEvent* event)
{
    // Ticks of other timers are ignored, and a tick is skipped while PollHeld reports that polling
    // is held. The rows then wait for a later tick.
    if (event->timerId() == m_timerId && !PollHeld(m_client))
        UpdateJobList();
}

void SCA_PeriodicJobsDlg::SetBanner(SCA_ULONG active)
{
    // Active jobs share the warnings' code; they are the normal state and
    // are drawn as such.
    m_banner->SetStatusLook(active > 0 ? 1 : SCA_NONE);
    if (active > 0)
        m_banner->SetStatusStringEx(4, "%ld Active Periodic Job%s", static_cast<long>(active), Plural(active));
    else
        m_banner->SetStatusString(3, "No Active Periodic Jobs");
}

int SCA_PeriodicJobsDlg::FillJobList()
{
    // Cleared before the request, so a failed fetch leaves an empty list rather than old rows. The
    // banner keeps its earlier text in that case, because only ShowJobs sets it.
    m_list->clear();
    SCA_PeriodicJobs jobs;
    SCA_PelimorInterface* client = m_client;
    if (!client || !Call([&] { return client->GetPeriodicJobs(&jobs); })) {
        SCA_ReportRefusal(client, "SCA_PeriodicJobsDlg::FillJobList: Cannot get periodic job list");
        return 0;
    }
    ShowJobs(&jobs);
    return 1;
}

void SCA_PeriodicJobsDlg::ShowJobs(SCA_PeriodicJobs* jobs)
{
    // Rebuilding drops the current selection. The rows copy the id and texts and keep no pointer
    // to a job, because the caller's job list is a local that ends with the fetch.
    m_list->clear();
    SCA_ULONG active = 0;
    for (auto& item : *jobs) {
        SCA_PeriodicJob* job = item.element;
        auto* row = new QTreeWidgetItem(m_list);
        row->setIcon(0, SCA_ThemeIcon(":/images/time_16px.png"));
        row->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(job->GetJobId()));
        row->setText(1, SCA_ToShownQString(job->GetJobName()));
        row->setText(2, job->IsEnabled() ? "Active" : "Inactive");
        row->setText(3, StatusString(job));
        if (job->IsEnabled())
            ++active;
    }
    SetBanner(active);
}

int SCA_PeriodicJobsDlg::UpdateJobList()
{
    SCA_PeriodicJobs jobs;
    SCA_PelimorInterface* client = m_client;
    // Unlike FillJobList, a failure here leaves the rows as they were, so one failed poll doesn't
    // empty the window.
    if (!client || !Call([&] { return client->GetPeriodicJobs(&jobs); })) {
        SCA_ReportRefusal(client, "SCA_PeriodicJobsDlg::UpdateJobList: Cannot get periodic job list");
        return 0;
    }
    ApplyJobs(&jobs);
    return 1;
}

void SCA_PeriodicJobsDlg::ApplyJobs(SCA_PeriodicJobs* jobs)
{
    SCA_ULONG active = 0;
    // Walks the rows, not the fetched jobs, so the selection and scroll position survive a poll. A
    // job added elsewhere gets no row and isn't counted until the next FillJobList. With rows 1, 2
    // and 3 and an answer holding active jobs 1, 2 and 4, row 3 becomes "Deleted" and the banner
    // counts 2. Names are not refreshed either.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        SCA_PeriodicJob* job = nullptr;
        if (jobs->GetJobA(RowId(row), &job) && job) {
            row->setText(2, job->IsEnabled() ? "Active" : "Inactive");
            row->setText(3, StatusString(job));
            if (job->IsEnabled())
                ++active;
        } else {
            row->setText(2, "Deleted");
            row->setText(3, "NA");
        }
    }
    SetBanner(active);
}

void SCA_PeriodicJobsDlg::PrepareJob(SCA_PeriodicJob* job)
{
    // A job whose Reset returns 0 is still sent, but disabled. This touches only the job object:
    // if the server refuses it and the user saves again, UpdateJob first takes the enabled state
    // from the check box.
    if (!job->Reset())
        job->SetEnabled(0);
}

void SCA_PeriodicJobsDlg::ItemClicked(QTreeWidgetItem*, int)
{
    EditJob();
}

void SCA_PeriodicJobsDlg::AddJob()
{
    SCA_PelimorInterface* client = m_client;
    if (!client)
        return;
    SCA_RefusalBox refusal(this);
    // Declared before the editor, which keeps a pointer to it, so the job outlives the editor.
    SCA_PeriodicJob job("Periodic Job");
    SCA_EntryDlg entry(this, "Add Periodic Job", 0);
    // The name's room is the one the server keeps a job's name in.
    entry.AddEntry("Periodic Job Name:", "", SCA_NAME_SIZE - 1);
    char name[SCA_NAME_SIZE] = {};
    if (entry.exec() != QDialog::Accepted)
        return;
    entry.GetData(0, name, sizeof(name));
    // The name as every door checks a new job's name.
    if (const SPP_NAME_FAULT fault = SPP_CheckJobName(name)) {
        QMessageBox box(QMessageBox::Information, "Message",
                        fault == SPP_NAME_BLANK ? "Periodic job name is missing."
                                                : "The periodic job name contains one or more control characters.",
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    SCA_ULONG exists = 0;
    // Asked before the editor opens, so the user doesn't fill in a whole schedule for a name
    // already taken. The answer may be out of date by the time of Save, and the result of
    // AddPeriodicJob is what decides.
    if (!Call([&] { return client->IsPeriodicJobExists(name, &exists); })) {
        refusal.Show(client, "Cannot communicate with Pelimor Server");
        return;
    }
    if (exists == 1) {
        QMessageBox box(QMessageBox::Information, "Message", "The specified periodic name already exists.",
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    job.SetJobName(name);
    SCA_PeriodicJobDlg dlg(this, m_user, &job, "Add Periodic Job");
    dlg.FillDialog();
    // Saved from the editor: a refusal is told over it, and it stays open
    // with what was typed.
    dlg.SetSaver([&] {
        SCA_RefusalBox over(&dlg);
        // The order matters: UpdateJob brings the typed schedule into the job, and PrepareJob then
        // works on that schedule. The saver captures locals by reference, which holds because it
        // runs inside the exec call below.
        dlg.UpdateJob();
        PrepareJob(&job);
        if (Call([&] { return client->AddPeriodicJob(name, &job); }))
            return 1;
        // What Show returns becomes the saver's result, and a 0 is what keeps the editor open.
        return over.Show(client, "Cannot add periodic job - %s", SCA_ShownName(name).c_str());
    });
    if (dlg.exec() == QDialog::Accepted)
        FillJobList();
}

void SCA_PeriodicJobsDlg::EditJob()
{
    QTreeWidgetItem* row = SelectedCurrent(m_list);
    SCA_PelimorInterface* client = m_client;
    if (!row || !client)
        return;
    SCA_RefusalBox refusal(this);
    SCA_ULONG id = RowId(row);
    SCA_PeriodicJob job("Periodic Job");
    // Fetched by id rather than taken from the row, whose texts may be older than the server's job
    // and don't include the schedule or the commands.
    if (!Call([&] { return client->GetPeriodicJob(id, &job); })) {
        refusal.Show(client, "Cannot get periodic job - %s", row->text(1).toUtf8().constData());
        return;
    }
    // The job as the server gave it: an editor accepted unchanged sends
    // nothing, so the server keeps the job as it was (its next start too,
    // which a save works out again).
    SCA_ConfigObj fetched("PeriodicJob");
    // The snapshot must be taken before the editor opens, because adding or deleting a command
    // there changes the job at once.
    job.Serialize(&fetched);
    SCA_PeriodicJobDlg dlg(this, m_user, &job, job.GetJobName());
    dlg.FillDialog();
    dlg.SetSaver([&] {
        SCA_RefusalBox over(&dlg);
        dlg.UpdateJob();
        SCA_ConfigObj edited("PeriodicJob");
        // Compared after UpdateJob, so the typed schedule counts, but before PrepareJob, whose
        // changes could make an untouched job look edited. If Serialize fails, the job is sent as
        // though it had changed.
        if (job.Serialize(&edited) && edited.IsEqualTree(&fetched))
            return 1;
        PrepareJob(&job);
        if (Call([&] { return client->SetPeriodicJob(id, &job); }))
            return 1;
        return over.Show(client, "Cannot update periodic job - %s", SCA_ShownName(job.GetJobName()).c_str());
    });
    if (dlg.exec() == QDialog::Accepted)
        FillJobList();
}

void SCA_PeriodicJobsDlg::DeleteJob()
{
    QTreeWidgetItem* row = SelectedCurrent(m_list);
    SCA_PelimorInterface* client = m_client;
    if (!row || !client)
        return;
    SCA_RefusalBox refusal(this);
    // The id is copied out first. FillJobList destroys the rows, so row must not be used after it;
    // the name is read only in the branch where the list was left alone.
    SCA_ULONG id = RowId(row);
    if (Call([&] { return client->DeletePeriodicJob(id); }))
        FillJobList();
    else
        refusal.Show(client, "Cannot delete periodic job - %s", row->text(1).toUtf8().constData());
}

void SCA_PeriodicJobsDlg::DeleteAllJobs()
{
    SCA_PelimorInterface* client = m_client;
    if (!client)
        return;
    SCA_RefusalBox refusal(this);
    // One request covers the whole deletion instead of one per row, so it doesn't depend on which
    // jobs the window currently shows. On a refusal the rows stay as they are.
    if (Call([&] { return client->DeleteAllPeriodicJobs(); }))
        FillJobList();
    else
        refusal.Show(client, "Cannot delete periodic jobs");
}
