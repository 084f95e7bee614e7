// The common body of the per-user and per-host analysis dialogs: a chart
// label painted from the dialog's chart data, a checkable host list, the
// chart type and mode boxes, options, clipboard, printing and the PDF
// report, and the input and label selectors. Every change recomputes the
// chart from the client's copy of the view; nothing goes back to the server.
#pragma once

#include "SCA_ChartData.h"
#include "SCA_DupChartBaseDlg.h"
#include "SCA_DupChartPainter.h"
#include "SCA_DupReportView.h"

#include <QTreeWidget>

#include <cstddef>
#include <vector>

class QComboBox;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class SCA_DupAnalysisDlg;
class SPP_ConfigUser;
class SCA_DupReportHost;
class SCA_DupReportUser;
struct tagSCA_DUP_INPUT_INFO;
struct tagSCA_DUP_LABEL_INFO;

// A checkable list of the dialog's whose right-click opens the dialog's
// menu for it (0 hosts, 1 users).
class SCA_DupAnalysisList : public QTreeWidget {
    Q_OBJECT
public:
    SCA_DupAnalysisList(SCA_DupAnalysisDlg* dialog, int kind) : m_dialog(dialog), m_kind(kind) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_DupAnalysisDlg* m_dialog;
    int m_kind;
};

class SCA_DupAnalysisDlg : public SCA_DupChartBaseDlg {
    Q_OBJECT
public:
    ~SCA_DupAnalysisDlg() override;

    int FillDialog();
    // Repaints the picture at the label's size (after rebuilding the lists
    // and the chart data with refill); 0 when the label is too small.
    int UpdateChart(int refill);
    // Paints the current chart type at that size.
    int PaintChart(QPainter* painter, SCA_ULONG width, SCA_ULONG height, const QColor& background) override;

    SCA_ChartData* GetChartData() { return &m_data; }
    SCA_DupChartPainter* GetPainter() { return &m_painter; }
    QComboBox* GetChartTypeBox() const { return m_type; }
    QComboBox* GetChartModeBox() const { return m_mode; }
    QLineEdit* GetInputsEdit() const { return m_inputsEdit; }
    QLineEdit* GetLabelsEdit() const { return m_labelsEdit; }
    QToolButton* GetCloseButton() const { return m_close; }
    virtual void ShowListMenu(int kind, const QPoint& at);

    virtual int FillChartData() = 0;

public slots:
    void SetHostDisplayName();
    void ChartOptions();
    void SaveReport();
    void ChartModeChanged(int index);
    void ChartTypeChanged(int index);
    void SelectInputs();
    void SelectLabels();

protected:
    // kind 1 builds the users' dialog.
    SCA_DupAnalysisDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_DupReportView* view, int kind);
    void resizeEvent(QResizeEvent* event) override;
    void HostsChanged() override { UpdateChart(1); }
    QString PrintName() const override;

    // The right column's top (the users list goes there).
    QVBoxLayout* RightColumn() const { return m_right; }
    SCA_DupAnalysisList* MakeList(int kind, const char* header);
    virtual void FillViews();
    int FillHostsView();
    // Title, footer and mode of the chart data for this title.
    void StartChartData(const char* title);
    // The entry dialog of a display name: 1 with the new name in name.
    int AskDisplayName(const char* title, const char* caption, const char* current, SCA_ULONG maxLength,
                       const char* refusal, char* name, SCA_ULONG size);

    SPP_ConfigUser* m_user;
    int m_kind;
    int m_ready = 0;
    SCA_ChartData m_data;
    SCA_DupChartPainter m_painter;
    QComboBox* m_type = nullptr;
    QComboBox* m_mode = nullptr;
    QLineEdit* m_inputsEdit = nullptr;
    QLineEdit* m_labelsEdit = nullptr;
    QToolButton* m_close = nullptr;
    QVBoxLayout* m_right = nullptr;
};

// "Duplicate Files Per Host".
class SCA_DupHostsDlg : public SCA_DupAnalysisDlg {
    Q_OBJECT
public:
    SCA_DupHostsDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_DupReportView* view);
    // One value per ticked host, 0 included: the sum over its counted
    // inputs of the last report's duplicates.
    int FillChartData() override;

private:
    // What each host's inputs can count, read once from the view: each
    // refill after a tick walks these small records instead of every
    // input's last report. A view read back from the wire noted them as it
    // was read (taken as they are); another view counts them once. The dialog
    // never changes the view's lists.
    void BuildHostReports();

    bool m_reportsBuilt = false;
    const SCA_DupReportView::HostsNote* m_counted = nullptr;
    SCA_DupReportView::HostsNote m_walked; // a view without a note: counted here
    // The hosts' check flags of one fill, read in one short loop (the reads
    // of many hosts then overlap).
    std::vector<char> m_hostOn;
};

// "Duplicate Files Per User".
class SCA_DupUsersDlg : public SCA_DupAnalysisDlg {
    Q_OBJECT
public:
    SCA_DupUsersDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_DupReportView* view);
    // One value per ticked user whose counted duplicates are not 0.
    int FillChartData() override;
    QTreeWidget* GetUsersList() const { return m_users; }

public slots:
    void UserClicked(QTreeWidgetItem* item, int column);
    void UserSelected(QTreeWidgetItem* item, int column);
    void SelectUsers() { SetUsersSelected(1, 0); }
    void UnselectUsers() { SetUsersSelected(0, 0); }
    void SelectAllUsers() { SetUsersSelected(1, 1); }
    void UnselectAllUsers() { SetUsersSelected(0, 1); }
    void SetUserDisplayName();

protected:
    void FillViews() override;
    int FillUsersView();
    void SetUsersSelected(int value, int all);

private:
    // The owner entries that can count, read once from the view: each fill
    // after a tick walks these small records instead of every report's
    // owner list (a view of 100,000 owner entries outgrows the caches).
    // The dialog changes only flags and display names, never the view's
    // lists, so the pointers stay valid while it is open.
    // user: its place in m_shareUsers, which lists the view's users.
    using OwnerShare = SCA_DupReportView::OwnerShare;
    // A user's sums of one fill.
    using UserSums = SCA_DupReportView::OwnerSums;
    struct CountedOwners {
        SCA_ULONG host; // place in m_shareHosts
        SCA_ULONG inputPlace; // in the view's input flags; SCA_NONE: not listed (the input counts)
        tagSCA_DUP_LABEL_INFO* label; // null: not listed (the owners do not count)
        std::size_t begin, end;
    };
    void BuildOwnerShares();

    SCA_DupAnalysisList* m_users = nullptr;
    bool m_sharesBuilt = false;
    std::vector<OwnerShare> m_shares;
    std::vector<CountedOwners> m_counted;
    // The view's users in list order and the hosts of m_counted. A fill
    // reads their check flags into m_userOn and m_hostOn in one short loop
    // each (the reads of many objects then overlap instead of stalling the
    // walk one at a time), sums into m_sums, and touches each user once more
    // to store its sums.
    std::vector<SCA_DupReportUser*> m_shareUsers;
    std::vector<SCA_DupReportHost*> m_shareHosts;
    std::vector<UserSums> m_sums;
    // Each user's sums over every share, for a fill in which every host,
    // input and label of m_counted counts; the inputs' places and the
    // labels m_counted names, once each (a null label: some entry never
    // counts).
    std::vector<UserSums> m_allSums;
    std::vector<SCA_ULONG> m_sharedInputs;
    std::vector<tagSCA_DUP_LABEL_INFO*> m_sharedLabels;
    std::vector<char> m_userOn;
    std::vector<char> m_hostOn;
};
