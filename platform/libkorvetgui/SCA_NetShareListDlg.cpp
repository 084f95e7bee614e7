/*
 * Shows a list of network shares as a table and lets the user add, edit, delete, connect or
 * disconnect its entries. The constructor leaves the table empty, so FillDialog has to be called
 * once to fill it; the slots call it again after a change. Each row stores a share id, which
 * SelectedShare turns back into the list's own entry. Adding and editing work on a scratch share
 * that reaches the list only when the drive dialog is accepted. Changes go straight into the list
 * passed in, and no copy is kept here to return to on Cancel.
 */
#include "SCA_NetShareListDlg.h"

#include "SCA_ConnectNetworkDriveDlg.h"
#include "SCA_GuiText.h"
#include "SCA_NetShareInfo.h"
#include "SCA_NetShareList.h"
#include "SCA_Prompt.h"
#include "SCA_StatusLabel.h"
#include "SCA_ThemeIcon.h"
#include "SCA_WipeGuard.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

SCA_NetShareListDlg::SCA_NetShareListDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user,
                                         SCA_NetShareList* list, SCA_ConfigObj* letters,
                                         SCA_NetShareCtrlCallback callback, void* context)
    : QDialog(parent), m_config(config), m_user(user), m_list(list), m_letters(letters), m_callback(callback),
      m_context(context)
{
    setWindowTitle("Network Drives");
    setSizeGripEnabled(true);
    resize(640, 320);
    auto* layout = new QVBoxLayout(this);
    m_status = new SCA_StatusLabel(this);
    m_status->setFixedHeight(48);
    m_status->SetStatusString(3, "Network Drives of the Server");
    layout->addWidget(m_status);
    m_view = new QTreeWidget(this);
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setHeaderLabels({"Network Share", "Mount Point", "Login", "Auto Connect", "Status"});
    // Each column takes at least what its header needs, and the status what
    // its longest text needs; the dialog opens wide enough for them all, a
    // scroll bar beside them.
    const int textMargins = 2 * (m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1);
    // The first four widths are fixed minimums; the fifth is measured from the longer of the two
    // status texts in the view's own font.
    const int widths[] = {200, 160, 90, 90, m_view->fontMetrics().horizontalAdvance("Not Connected") + textMargins};
    int listWidth = 2 * m_view->frameWidth() + m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int column = 0; column < 5; ++column) {
        // The larger value wins: a header hint of 104 would replace the 90 given for "Auto
        // Connect", while a hint of 80 would leave it at 90.
        m_view->setColumnWidth(column, std::max(widths[column], m_view->header()->sectionSizeHint(column)));
        listWidth += m_view->columnWidth(column);
    }
    const QMargins margins = layout->contentsMargins();
    // The width can only grow here. The first four columns alone take at least 540, so the status
    // column, frame, scroll bar and margins decide whether the 640 set above is enough.
    resize(std::max(width(), listWidth + margins.left() + margins.right()), height());
    connect(m_view, &QTreeWidget::itemDoubleClicked, this, &SCA_NetShareListDlg::EditShare);
    layout->addWidget(m_view);
    auto* line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setFixedHeight(10);
    layout->addWidget(line);
    auto* row = new QHBoxLayout;
    // The slots take no arguments, so the checked flag that clicked carries is dropped. Buttons
    // appear in the order of the calls, and the stretches between them separate list editing,
    // connecting and the dialog's own buttons.
    auto add = [&](const char* text, const char* icon, void (SCA_NetShareListDlg::*slot)()) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setFixedHeight(24);
        b->setMinimumWidth(60);
        if (icon) {
            b->setIcon(SCA_ThemeIcon(icon));
            b->setIconSize(QSize(16, 16));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        connect(b, &QToolButton::clicked, this, slot);
        row->addWidget(b);
    };
    add("Add ...", ":/images/plus_16px.png", &SCA_NetShareListDlg::AddShare);
    add("Edit ...", nullptr, &SCA_NetShareListDlg::EditShare);
    add("Delete", ":/images/close_16px.png", &SCA_NetShareListDlg::DeleteShare);
    row->addStretch();
    add("Connect", ":/images/network_drive_16px.png", &SCA_NetShareListDlg::ConnectShare);
    add("Disconnect", nullptr, &SCA_NetShareListDlg::DisconnectShare);
    row->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    row->addWidget(buttons);
    layout->addLayout(row);
}

int SCA_NetShareListDlg::FillDialog()
{
    // Clearing deletes the row items and with them the selection, so no row pointer may be kept
    // across this call. Without a list the table stays empty and the result is 0.
    m_view->clear();
    if (!m_list)
        return 0;
    for (auto& item : *m_list) {
        SCA_NetShareInfo* s = item.element;
        auto* row = new QTreeWidgetItem(m_view);
        row->setIcon(0, SCA_ThemeIcon(":/images/network_drive_16px.png"));
        row->setText(0, SCA_ToShownQString(s->GetShareName()));
        row->setText(1, SCA_ToShownQString(s->GetAssignDriveLetter() ? s->GetDriveLetter() : ""));
        row->setText(2, s->GetUseCustomLogin() ? SCA_ToShownQString(s->GetUserNameA()) : QString("--"));
        row->setText(3, s->GetAutoConnect() ? "Yes" : "No");
        row->setText(4, s->GetStatus() == 1 ? "Connected" : "Not Connected");
        // SelectedShare reads this id back from the same column and role; change both together.
        row->setData(0, Qt::UserRole, static_cast<unsigned>(s->GetShareId()));
    }
    // The casts match %lu. A count of 1 gives "1 Network Drive", and 0 gives "0 Network Drives".
    m_status->SetStatusStringEx(3, "%lu Network Drive%s", static_cast<unsigned long>(m_list->Count()),
                                m_list->Count() == 1 ? "" : "s");
    return 1;
}

// Returns the list's own entry for the selected row, or null after telling the user to select one,
// so callers need no message of their own. A non-null result also means that m_list is set.
SCA_NetShareInfo* SCA_NetShareListDlg::SelectedShare()
{
    QTreeWidgetItem* row = m_view->currentItem();
    SCA_NetShareInfo* share = nullptr;
    // A tree can have a current row that is not selected, so both are tested. The order matters:
    // the row and the list are checked for null before they are used, and an id the list no longer
    // holds ends in the same message.
    if (!row || !row->isSelected() || !m_list || !m_list->GetShare(row->data(0, Qt::UserRole).toUInt(), &share)) {
        SCA_Prompt::Information(this, "Message", "Select a network drive and try again.");
        return nullptr;
    }
    return share;
}

// Fills the drive dialog from the share and writes the answers back only after acceptance, so a
// cancelled dialog leaves the share as it was. Both callers pass a scratch share, which keeps the
// list untouched until they copy the result over.
int SCA_NetShareListDlg::EditInDialog(SCA_NetShareInfo* share, const char* title, const char* acceptText)
{
    SCA_ConnectNetworkDriveDlg dlg(this, m_config, m_user);
    dlg.setWindowTitle(title);
    // Only the list changes here; connecting is the list's own button.
    dlg.SetAcceptText(acceptText);
    dlg.UpdateAvailableDiskLetters(m_letters);
    dlg.ShowAutoConnect(1);
    // A mount point or login that is switched off is passed as an empty string, even if a value is
    // still stored; the code after the dialog reads an empty mount point the same way.
    dlg.SetData(share->GetAssignDriveLetter() ? share->GetDriveLetter() : "", share->GetShareName(),
                share->GetUseCustomLogin() ? share->GetUserNameA() : "", share->GetPassword(), share->GetAutoConnect());
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    // GetData receives no lengths, so these sizes are an agreement with the drive dialog. The
    // buffers start out zeroed, and c_str() below is read up to the first zero.
    std::string local(SCA_PATH_SIZE, '\0'), remote(SCA_PATH_SIZE, '\0'), user(SCA_NAME_SIZE, '\0'),
        password(SCA_NAME_SIZE, '\0');
    SCA_ULONG autoConnect = 0, useLogin = 0;
    dlg.GetData(local.data(), remote.data(), user.data(), password.data(), &autoConnect, &useLogin);
    share->SetShareName(remote.c_str());
    // A mount point or login left empty turns it off and keeps what is
    // stored behind it, as the dialog found it.
    share->SetAssignDriveLetter(local[0] ? 1 : 0);
    if (local[0])
        share->SetDriveLetter(local.c_str());
    share->SetUseCustomLogin(useLogin ? 1 : 0);
    if (useLogin) {
        share->SetUserName(user.c_str());
        share->SetPassword(password.c_str());
    }
    share->SetAutoConnect(autoConnect ? 1 : 0);
    // Clears the local copy of the password before its memory is released. It has to come after
    // SetPassword, which still reads it.
    SCA_Wipe(password);
    return 1;
}

void SCA_NetShareListDlg::AddShare()
{
    if (!m_list)
        return;
    SCA_NetShareInfo draft("");
    if (!EditInDialog(&draft, "Add Network Drive", "Add"))
        return;
    // The name is checked only once the dialog is accepted; a name already in the list discards
    // the draft and everything typed into it.
    if (m_list->IsShareExists(draft.GetShareName())) {
        SCA_Prompt::Information(this, "Message", "The specified network share already exists.");
        return;
    }
    SCA_NetShareInfo* share = nullptr;
    if (!m_list->AddShare(draft.GetShareName(), &share))
        return;
    // The new entry's id is saved before SetContent and put back afterwards, so it keeps the id
    // the list gave it and not the draft's.
    SCA_ULONG id = share->GetShareId();
    share->SetContent(&draft);
    share->SetShareId(id);
    FillDialog();
}

void SCA_NetShareListDlg::EditShare()
{
    if (SCA_NetShareInfo* share = SelectedShare()) {
        SCA_NetShareInfo copy("");
        // Starting from the share's content carries along what EditInDialog leaves alone, such as
        // the stored letter behind a mount point that is switched off.
        copy.SetContent(share);
        if (EditInDialog(&copy, "Edit Network Drive", "Save")) {
            SCA_ULONG id = share->GetShareId();
            share->SetContent(&copy);
            share->SetShareId(id);
            FillDialog();
        }
    }
}

void SCA_NetShareListDlg::DeleteShare()
{
    if (SCA_NetShareInfo* share = SelectedShare()) {
        // The share pointer must not be used after this call; the table is then rebuilt from what
        // is left.
        m_list->DeleteShare(share->GetShareId());
        FillDialog();
    }
}

void SCA_NetShareListDlg::ConnectShare()
{
    ControlShare(0);
}

void SCA_NetShareListDlg::DisconnectShare()
{
    ControlShare(1);
}

void SCA_NetShareListDlg::ControlShare(SCA_ULONG code)
{
    SCA_NetShareInfo* share = SelectedShare();
    if (!share || !m_callback)
        return;
    // The cause goes in the message itself: this dialog is modal, and
    // anything opened behind it is out of the user's reach until it closes.
    std::string why;
    if (m_callback(share, code, m_context, &why)) {
        // Success with code 0 stores status 1, and success with code 1 stores 0. A failure leaves
        // the earlier status standing.
        share->SetStatus(code == 0 ? 1 : 0);
    } else {
        QString text = code == 0 ? "Cannot connect the network drive." : "Cannot disconnect the network drive.";
        if (!why.empty())
            text += "\n" + QString::fromUtf8(why.c_str());
        SCA_Prompt::Information(this, "Message", text);
    }
    FillDialog();
}
