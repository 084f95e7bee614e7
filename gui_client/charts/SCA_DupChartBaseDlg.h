// What every analysis window of the reports dialog shares: a chart label
// whose picture follows the label's size, a checkable hosts list, the right
// column's tool buttons, and the copy, print and host-selection commands.
// What a window paints, and what it redraws when the hosts' ticks change,
// are its own. Works on the client's copy of the view; nothing goes back to
// the server.
#pragma once

#include "SCA_Types.h"

#include <QDialog>

#include <QString>
#include <functional>

#include <initializer_list>

class QColor;
class QLabel;
class QPainter;
class QPrinter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class SCA_DupReportView;
class SPP_Config;

class SCA_DupChartBaseDlg : public QDialog {
    Q_OBJECT
public:
    // Paints the window's chart at that size.
    virtual int PaintChart(QPainter* painter, SCA_ULONG width, SCA_ULONG height, const QColor& background) = 0;
    // The size of a printed chart on a page of that size: the page itself
    // in landscape, else the page's width by six tenths of it.
    static QSize PrintSize(const QSize& page, bool landscape);
    // Paints the chart on the printer's page, white, at its printed size.
    void PrintOn(QPrinter* printer);

    QLabel* GetChartLabel() const { return m_chart; }
    QTreeWidget* GetHostsList() const { return m_hosts; }

public slots:
    void HostClicked(QTreeWidgetItem* item, int column);
    void HostSelected(QTreeWidgetItem* item, int column);
    void SelectHosts() { SetHostsSelected(1, 0); }
    void UnselectHosts() { SetHostsSelected(0, 0); }
    void SelectAllHosts() { SetHostsSelected(1, 1); }
    void UnselectAllHosts() { SetHostsSelected(0, 1); }
    void CopyToClipboard();
    void PrintChart();

protected:
    SCA_DupChartBaseDlg(QWidget* parent, SPP_Config* config, SCA_DupReportView* view, const QString& title);

    // After the ticks of the hosts list changed.
    virtual void HostsChanged() = 0;
    // The document name of a printed chart.
    virtual QString PrintName() const = 0;

    // The white, framed chart label, made once.
    QLabel* MakeChartLabel();
    // The settings every list of the window has, and those of a checkable
    // two-column list of the right column.
    static void ListSettings(QTreeWidget* list);
    static void CheckListSettings(QTreeWidget* list, const char* header);
    static void AddCheckRow(QTreeWidget* list, SCA_ULONG id, int selected, const char* name);
    // The same row, not yet in a list: a whole list goes in with one
    // addTopLevelItems, which a list of thousands of rows needs.
    static QTreeWidgetItem* MakeCheckRow(SCA_ULONG id, int selected, const char* name);
    static SCA_ULONG RowId(QTreeWidgetItem* item);
    static QToolButton* ToolButton(QWidget* parent, const char* text, const char* icon);
    // The buttons share one width, that of the widest text.
    static void SameWidth(std::initializer_list<QToolButton*> buttons);
    // Paints the label's picture at the label's size less a 20-pixel margin;
    // 0 when that is below minWidth x minHeight.
    int PaintLabel(int minWidth, int minHeight);
    void SetHostsSelected(int value, int all);
    // Keeps a checkable list's records as its boxes show them, however a
    // box changed (a click on it, a key): apply gives the row's record the
    // box's state (1 ticked) and returns 1 when the record changed. apply
    // must not rebuild the list at once: the view is still handling the
    // row; a rebuild is queued.
    void FollowBoxes(QTreeWidget* list, std::function<int(QTreeWidgetItem*, int)> apply);
    // 1 when the click being handled is the one that just changed this
    // row's box: that click must not flip the row once more.
    int TakeBoxClick(QTreeWidgetItem* item);
    // The hosts list follows its boxes; called once the list is made.
    void FollowHostBoxes();

    SPP_Config* m_config;
    SCA_DupReportView* m_view;
    QLabel* m_chart = nullptr;
    QTreeWidget* m_hosts = nullptr;

private:
    void FlipHost(QTreeWidgetItem* item);
    // Gives the host of the row the row's box; 1 when that changed it.
    int FollowHostBox(QTreeWidgetItem* item, int ticked);

    QTreeWidgetItem* m_boxClicked = nullptr;
};
