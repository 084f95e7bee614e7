/*
 * Lists the shares of one server with their sizes and a check box each, and copies the check marks
 * back on request. FillDialog adds the rows in the order of the server's share list, and
 * UpdateServer pairs rows and shares by position alone. FillDialog therefore has to run first, and
 * the share list must keep its order and length between the two calls. Both return 0 when there is
 * no server.
 */
#include "SCA_NetworkServerDlg.h"

#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_GuiText.h"
#include "SCA_NetEnumServer.h"
#include "SCA_StatusLabel.h"
#include "SCA_ThemeIcon.h"

#include <QDialogButtonBox>
#include <QTreeWidget>
#include <QVBoxLayout>

SCA_NetworkServerDlg::SCA_NetworkServerDlg(QWidget* parent, SPP_Config*, SPP_ConfigUser*, SCA_NetEnumServer* server)
    : QDialog(parent), m_server(server)
{
    setWindowTitle("Network Server");
    setSizeGripEnabled(true);
    resize(560, 300);
    auto* layout = new QVBoxLayout(this);
    m_status = new SCA_StatusLabel(this);
    m_status->setFixedHeight(48);
    layout->addWidget(m_status);
    m_view = new QTreeWidget(this);
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setHeaderLabels({"Network Share", "Total", "Free", "Free (%)"});
    m_view->setColumnWidth(0, 260);
    layout->addWidget(m_view);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int SCA_NetworkServerDlg::FillDialog()
{
    if (!m_server)
        return 0;
    setWindowTitle(SCA_ToShownQString(m_server->GetHostName()) + " - Network Server");
    m_view->clear();
    // Both buffers are reused for each share; setText takes its own QString copy before the next
    // round overwrites them.
    char total[64], free[64];
    for (auto& item : *m_server->GetShareList()) {
        SCA_NetEnumShare* share = item.element;
        auto* row = new QTreeWidgetItem(m_view);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, share->IsSelected() ? Qt::Checked : Qt::Unchecked);
        row->setIcon(0, SCA_ThemeIcon(":/images/network_drive_16px.png"));
        row->setText(0, SCA_ToShownQString(share->GetName()));
        SCA_FormatSize(share->GetTotalDiskSpace(), total, sizeof(total));
        SCA_FormatSize(share->GetFreeDiskSpace(), free, sizeof(free));
        // The sizes are formatted either way but shown only when the share has disk space figures;
        // otherwise all three columns read "NA". A free share of 25.4 is shown as "25 %".
        row->setText(1, share->HasDiskSpace() ? total : "NA");
        row->setText(2, share->HasDiskSpace() ? free : "NA");
        row->setText(3, share->HasDiskSpace() ? QString::asprintf("%.0f %%", share->GetFreeSpacePercent()) : "NA");
    }
    SCA_ULONG n = m_server->GetShareCount();
    m_status->SetStatusStringEx(3, "%s - %lu Network Share%s", SCA_ShownName(m_server->GetHostName()).c_str(),
                                static_cast<unsigned long>(n), n == 1 ? "" : "s");
    return 1;
}

int SCA_NetworkServerDlg::UpdateServer()
{
    if (!m_server)
        return 0;
    int i = 0;
    // Stops at the shorter of the two: with five shares and three rows, the last two shares keep
    // their selection, and with an unfilled table nothing is written.
    for (auto* it = m_server->GetShareList()->GetHead(); it && i < m_view->topLevelItemCount(); it = it->next, ++i)
        it->element->SetSelected(m_view->topLevelItem(i)->checkState(0) == Qt::Checked);
    return 1;
}
