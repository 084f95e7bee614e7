/*
 * Lists the shares of a network scan with their disk space and lets the user select, open and
 * export them. The selection lives in the scan objects, not in the tree: FillDialog draws the
 * checks from the share flags, and ItemChanged writes a changed check back. Status line,
 * GetSelectedShares and export then read the flags through the manager. Rows refer to their share
 * by host and share name, which ShareOf looks up again when needed. Call FillDialog after
 * construction and whenever the scan data changes.
 */
#include "SCA_SharesDlg.h"

#include "SCA_DefaultKeyFilter.h"
#include "SCA_Format.h"
#include "SCA_GuiText.h"
#include "SCA_NetEnumDlg.h"
#include "SCA_NetEnumManager.h"
#include "SCA_NetEnumReporter.h"
#include "SCA_Path.h"
#include "SCA_Prompt.h"
#include "SCA_ShellExecute.h"
#include "SCA_StatusLabel.h"
#include "SCA_SysDirs.h"
#include "SCA_ThemeIcon.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Size(SCA_UINT64 bytes)
{
    char text[64];
    SCA_FormatSize(bytes, text, sizeof(text));
    return QString::fromUtf8(text);
}

} // namespace

SCA_SharesView::SCA_SharesView(SCA_SharesDlg* dialog) : QTreeWidget(dialog), m_dialog(dialog)
{
}

void SCA_SharesView::contextMenuEvent(QContextMenuEvent* event)
{
    // Passed on to the dialog's virtual method, so a derived dialog can supply a menu without its
    // own view class.
    m_dialog->ShowContextMenu(event);
}

SCA_SharesDlg::SCA_SharesDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_NetEnumManager* manager,
                             const char* icon, const char* actionText, const char* actionTip)
    : QDialog(parent), m_baseConfig(config), m_baseUser(user), m_manager(manager)
{
    setWindowTitle("Network Shares");
    setSizeGripEnabled(true);
    resize(720, 360);
    setMinimumSize(640, 300);
    auto* layout = new QVBoxLayout(this);
    m_status = new SCA_StatusLabel(this);
    m_status->setFixedHeight(48);
    m_status->SetStatusString(3, "Network Shares");
    layout->addWidget(m_status);
    m_view = new SCA_SharesView(this);
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setItemsExpandable(false);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setHeaderLabels({"Network Share", "Server", "Total", "Used", "Free", "Free (%)"});
    m_view->setColumnWidth(0, 240);
    m_view->setColumnWidth(1, 110);
    for (int c = 2; c < 6; ++c)
        m_view->setColumnWidth(c, 76);
    // This signal reports changes of text and icon as well as of checks, so ItemChanged has to
    // filter what it gets.
    connect(m_view, &QTreeWidget::itemChanged, this, &SCA_SharesDlg::ItemChanged);
    layout->addWidget(m_view);
    auto* line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setFixedHeight(10);
    layout->addWidget(line);
    m_buttons = new QHBoxLayout;
    layout->addLayout(m_buttons);
    // Added while m_firstStretch is still 0, so AddControlButton appends it and it takes index 0
    // of the row.
    QToolButton* action = AddControlButton(icon, actionText, 1);
    action->setToolTip(actionTip ? actionTip : "");
    // The virtual call is made at click time, when the derived object is complete, and so reaches
    // its override.
    connect(action, &QToolButton::clicked, this, [this] { SharesAction(); });
    m_buttons->addStretch();
    // With the action button at 0 and the stretch at 1, this gives 2 - 1 = 1, the place where
    // later control buttons go in.
    m_firstStretch = m_buttons->count() - 1;
    auto addEnd = [this](const char* text, int width) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setFixedHeight(24);
        b->setMinimumWidth(width);
        m_buttons->addWidget(b);
        return b;
    };
    connect(addEnd("Select All", 80), &QToolButton::clicked, this, &SCA_SharesDlg::SelectAll);
    connect(addEnd("Unselect All", 80), &QToolButton::clicked, this, &SCA_SharesDlg::UnselectAll);
    connect(addEnd("View Log", 68), &QToolButton::clicked, this, &SCA_SharesDlg::ViewNetworkSearchLog);
    m_buttons->addStretch();
    QToolButton* close = addEnd("Close", 60);
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    new SCA_DefaultKeyFilter(this, nullptr);
    close->setFocus();
}

QToolButton* SCA_SharesDlg::AddControlButton(const char* icon, const char* text, int flag)
{
    auto* b = new QToolButton(this);
    b->setText(text ? text : "");
    b->setFixedHeight(24);
    b->setMinimumWidth(60);
    if (icon && *icon) {
        b->setIcon(SCA_ThemeIcon(icon));
        b->setIconSize(QSize(16, 16));
        // Without an icon the style is left alone, and Qt then draws the text.
        b->setToolButtonStyle(flag ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }
    // Before the first stretch, once there is one.
    if (m_firstStretch) {
        // Inserting at the stretch's index pushes the stretch one place on, so the index follows
        // it: the next button takes 1, the stretch moves to 2. Zero can mean "no stretch yet"
        // because the action button always holds index 0.
        m_buttons->insertWidget(m_firstStretch, b);
        ++m_firstStretch;
    } else {
        m_buttons->addWidget(b);
    }
    return b;
}

SCA_NetEnumShare* SCA_SharesDlg::ShareOf(QTreeWidgetItem* row) const
{
    SCA_NetEnumServer* server = nullptr;
    SCA_NetEnumShare* share = nullptr;
    // Finds the server by the host name in column 1, then the share by the name in column 0. A
    // null row, a missing manager or a name the scan does not hold gives null.
    if (!row || !m_manager || !m_manager->GetServer(row->data(1, Qt::UserRole).toByteArray().constData(), &server) ||
        !server->GetShareList()->GetItem(row->data(0, Qt::UserRole).toByteArray().constData(), &share))
        return nullptr;
    return share;
}

int SCA_SharesDlg::FillDialog()
{
    if (!m_manager)
        return 0;
    // The rows are already in the tree when their texts and checks are set, so the calls below
    // emit itemChanged. The flag keeps ItemChanged from writing back and recounting for a
    // half-built tree.
    m_filling = true;
    m_view->clear();
    for (auto& item : *m_manager->GetServerList()) {
        SCA_NetEnumServer* server = item.element;
        for (auto& sh : *server->GetShareList()) {
            SCA_NetEnumShare* share = sh.element;
            auto* row = new QTreeWidgetItem(m_view);
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(0, share->IsSelected() ? Qt::Checked : Qt::Unchecked);
            row->setIcon(0, SCA_ThemeIcon(":/images/network_drive_16px.png"));
            // The names' bytes stay in the row: the shown texts escape what
            // a name may hide, and a row finds its share by what it is.
            row->setText(0, SCA_ToShownQString(share->GetName()));
            row->setData(0, Qt::UserRole, QByteArray(share->GetName()));
            row->setText(1, SCA_ToShownQString(server->GetHostName()));
            row->setData(1, Qt::UserRole, QByteArray(server->GetHostName()));
            // Without disk figures the four size columns show "NA" instead of a misleading zero.
            if (share->HasDiskSpace()) {
                row->setText(2, Size(share->GetTotalDiskSpace()));
                row->setText(3, Size(share->GetUsedDiskSpace()));
                row->setText(4, Size(share->GetFreeDiskSpace()));
                row->setText(5, QString::asprintf("%.0f %%", share->GetFreeSpacePercent()));
            } else {
                for (int c = 2; c < 6; ++c)
                    row->setText(c, "NA");
            }
        }
    }
    m_filling = false;
    // The size columns widen to their longest figure ("1004.00 GB"): a
    // figure is never cut.
    QAbstractItemView* view = m_view;
    // The call goes through the base class because sizeHintForColumn is public there but protected
    // in QTreeView. The largest value wins: a header of 60 and a figure of 92 against the minimum
    // of 76 give 92.
    for (int c = 2; c < 6; ++c)
        m_view->setColumnWidth(c, std::max({76, m_view->header()->sectionSizeHint(c), view->sizeHintForColumn(c)}));
    UpdateStatus();
    return 1;
}

void SCA_SharesDlg::UpdateStatus()
{
    // Needs a manager. Both counts come from the scan objects: five shares with two selected read
    // "5 Network Shares, 2 Selected", and a single unselected one reads "1 Network Share, None
    // Selected" with the other status code.
    SCA_ULONG total = 0;
    for (auto& item : *m_manager->GetServerList())
        total += item.element->GetShareCount();
    SCA_ULONG selected = m_manager->GetSelectedShares();
    QString text = QString::asprintf("%lu Network Share%s, ", static_cast<unsigned long>(total), total == 1 ? "" : "s");
    text +=
        selected ? QString::asprintf("%lu Selected", static_cast<unsigned long>(selected)) : QString("None Selected");
    m_status->SetStatusString(selected ? 3 : 7, text.toUtf8().constData());
}

void SCA_SharesDlg::ItemChanged(QTreeWidgetItem* item, int column)
{
    // Column 0 carries the check box. Changes in other columns, or during a fill, do not come from
    // the user's selection.
    if (m_filling || column != 0)
        return;
    if (SCA_NetEnumShare* share = ShareOf(item))
        share->SetSelected(item->checkState(0) == Qt::Checked);
    UpdateStatus();
}

// Appends to the list without clearing it, and counts the shares really added: one that
// AddItemToTail refuses is left out of the result. A null list gives 0.
SCA_ULONG SCA_SharesDlg::GetSelectedShares(SCA_List<SCA_ULONG>* list)
{
    SCA_ULONG n = 0;
    if (!list)
        return n;
    for (auto& item : *m_manager->GetServerList())
        for (auto& sh : *item.element->GetShareList())
            if (sh.element->IsSelected() && list->AddItemToTail(0, sh.element->GetName()))
                ++n;
    return n;
}

// Same walk as the other overload, but the elements are the scan's own objects. The caller must
// not destroy them or use them after the scan data is gone.
SCA_ULONG SCA_SharesDlg::GetSelectedShares(SCA_List<SCA_NetEnumShare*>* list)
{
    SCA_ULONG n = 0;
    if (!list)
        return n;
    for (auto& item : *m_manager->GetServerList())
        for (auto& sh : *item.element->GetShareList())
            if (sh.element->IsSelected() && list->AddItemToTail(sh.element, sh.element->GetName()))
                ++n;
    return n;
}

void SCA_SharesDlg::ShowContextMenu(QContextMenuEvent*)
{
}

void SCA_SharesDlg::SelectAll()
{
    // Sets the flags in the scan objects first and then redraws from them. The rebuild also drops
    // the highlighted and current rows, so OpenShare needs a new choice afterwards.
    m_manager->SelectAllShares(1);
    FillDialog();
}

void SCA_SharesDlg::UnselectAll()
{
    m_manager->SelectAllShares(0);
    FillDialog();
}

void SCA_SharesDlg::OpenShare()
{
    // Works on the current row, whether or not it is checked.
    SCA_NetEnumShare* share = ShareOf(m_view->currentItem());
    if (!share) {
        SCA_Prompt::Information(this, "Message", "Select a network share and try again.");
        return;
    }
    SCA_ShellExecute(std::string("smb:") + share->GetName());
}

void SCA_SharesDlg::ExportShareList()
{
    char dir[SCA_PATH_SIZE] = {};
    // Falls back to the system disk when there is no user directory. The zeroed buffer keeps the
    // suggested path well formed if both calls fail.
    if (!SCA_GetUserDir(dir, sizeof(dir)))
        SCA_GetSystemDisk(dir, sizeof(dir));
    QString name = SCA_Prompt::SaveFileName(this, "Export Selected Shares",
                                            QString::fromUtf8(dir) + "/Network Shares.csv", "CSV Files (*.csv)");
    if (name.isEmpty())
        return;
    // Only the selected shares: a copy of the servers with those.
    SCA_List<SCA_NetEnumServer*> chosen;
    for (auto& item : *m_manager->GetServerList()) {
        // A server without selected shares would otherwise appear in the export with nothing under
        // it.
        if (!item.element->GetSelectedShareCount())
            continue;
        auto* copy = new SCA_NetEnumServer;
        copy->SetHostName(item.element->GetHostName());
        copy->SetStatus(item.element->GetStatus());
        for (auto& sh : *item.element->GetShareList()) {
            if (!sh.element->IsSelected())
                continue;
            // The share is copied so that the temporary server never holds an object belonging to
            // the scan.
            auto* share = new SCA_NetEnumShare(*sh.element);
            copy->GetShareList()->AddShare(share);
        }
        chosen.AddItemToTail(copy, copy->GetHostName());
    }
    char path[SCA_PATH_SIZE];
    SCA_NetEnumReporter reporter(m_baseConfig, m_baseUser);
    // The report is written only once the chosen path could be normalized, and the message appears
    // only when both steps succeed.
    if (SCA_NormalizePath(name.toUtf8().constData(), path, sizeof(path), 1) &&
        reporter.SaveShareList(&chosen, SCA_NETENUM_REPORT_CSV, path))
        SCA_Prompt::Information(this, "Message", "Operation Successfully Completed");
    // Must follow SaveShareList, which reads these copies. It runs whether or not the export
    // succeeded, and the scan's own servers are untouched.
    for (auto& item : chosen)
        item.element->Destroy();
}

void SCA_SharesDlg::ViewNetworkSearchLog()
{
    SCA_NetEnumDlg dlg(this, m_manager, 0, 0);
    // Filled before exec, which does not return until the log is closed.
    dlg.UpdateDialog();
    dlg.exec();
}
