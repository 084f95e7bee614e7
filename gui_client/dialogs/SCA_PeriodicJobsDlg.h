// "Schedule Periodic Duplicate Files Search Operations": the server's
// periodic jobs with their state and next start, refreshed once a second,
// and adding, editing and deleting them. A job gone from the server shows
// "Deleted" and "NA" until the list is refilled by a change made here.
#pragma once

#include "SCA_Object.h"
#include "SCA_ServerListView.h"
#include "SCA_Types.h"

#include <QDialog>

#include <functional>

class QMenu;
class SCA_ClientCall;
class SCA_ClientSession;
class SCA_DupConfigUser;
class SCA_PelimorInterface;
class SCA_PeriodicJob;
class SCA_PeriodicJobs;
class SCA_StatusLabel;

class SCA_JobsView : public SCA_ServerListView {
public:
    using SCA_ServerListView::SCA_ServerListView;
};

class SCA_PeriodicJobsDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    SCA_PeriodicJobsDlg(QWidget* parent, SCA_DupConfigUser* user, SCA_ClientSession* session);
    ~SCA_PeriodicJobsDlg() override;

    int FillDialog();
    int FillJobList();
    int UpdateJobList();
    // Rows from a job list: all new, or the state of the existing rows.
    void ShowJobs(SCA_PeriodicJobs* jobs);
    void ApplyJobs(SCA_PeriodicJobs* jobs);
    void SetBanner(SCA_ULONG active);
    // What the dialog sends after an editor was accepted: the editor's
    // values are in the job; a schedule that cannot be worked out is stored
    // disabled.
    static void PrepareJob(SCA_PeriodicJob* job);

    SCA_StatusLabel* GetBanner() const { return m_banner; }
    SCA_JobsView* GetList() const { return m_list; }
    int GetTimerId() const { return m_timerId; }
    QMenu* BuildContextMenu();

public slots:
    void ItemClicked(QTreeWidgetItem* item, int column);
    void AddJob();
    void EditJob();
    void DeleteJob();
    void DeleteAllJobs();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    int Call(const std::function<int()>& call);

    SCA_PelimorInterface* m_client;
    SCA_DupConfigUser* m_user;
    SCA_ClientCall* m_call;
    int m_timerId = -1;
    SCA_StatusLabel* m_banner;
    SCA_JobsView* m_list;
};
