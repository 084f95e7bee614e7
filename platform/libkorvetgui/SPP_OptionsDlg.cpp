/*
 * Builds a paged options dialog over one user configuration and writes the edited fields back into
 * it. FillDialog makes the pages the mask asks for and names each field's widget; accept checks
 * texts and ports, and UpdateConfig finds the same widgets by name and stores their values. A page
 * left out of the mask has no widgets, so its settings stay untouched. The users page works apart
 * from this: adding, editing or deleting a user goes through the user control at once, and the
 * list is then read again. The user control must be set before FillDialog, which decides from it
 * whether the users can be changed.
 */
#include "SPP_OptionsDlg.h"

#include "SCA_GuiText.h"
#include "SCA_KeyCommand.h"
#include "SCA_Prompt.h"
#include "SCA_Report.h"
#include "SCA_SppUser.h"
#include "SCA_SppUserList.h"
#include "SCA_StoredTextEdit.h"
#include "SPP_CfgFields.h"
#include "SPP_ConfigUser.h"
#include "SPP_PortClash.h"
#include "SPP_UserDlg.h"
#include "SPP_UserPermission.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Each string is both the advanced option's name and the object name of its check box on the GUI
// page. FillDialog and UpdateConfig must agree on the exact spelling, or the box is not found and
// the option is not saved.
const char* const kGuiOptions[] = {"Show Main Toolbar", "Save Last GUI Layout", "Start Minimized"};

// A row of the advanced options and of the users keeps its name's stored
// bytes here, beside the shown form of its text.
constexpr int kNameRole = Qt::UserRole + 1;

// Exact, case-sensitive match: an option whose name differs only in case counts as an ordinary
// advanced option and gets a row on the Advanced page.
bool IsGuiOption(const char* name)
{
    for (const char* option : kGuiOptions)
        if (std::strcmp(option, name) == 0)
            return true;
    return false;
}

} // namespace

// Makes only the frame: an empty page list, an empty stack and the buttons. The configuration is
// not read until FillDialog.
SPP_OptionsDlg::SPP_OptionsDlg(QWidget* parent, SPP_Config*, SPP_ConfigUser* userConfig, SCA_ConfigObj*,
                               SCA_ULONG pageMask, SCA_ULONG userId)
    : QDialog(parent), m_user(userConfig), m_mask(pageMask), m_userId(userId)
{
    setWindowTitle("Options");
    resize(640, 440);
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_list->setFixedWidth(150);
    m_list->setSpacing(2);
    m_pages = new QStackedWidget(this);
    body->addWidget(m_list);
    body->addWidget(m_pages, 1);
    layout->addLayout(body, 1);
    // The row number is used directly as the stack index, so list and stack must be filled in
    // step, as AddPage does.
    connect(m_list, &QListWidget::currentRowChanged, m_pages, &QStackedWidget::setCurrentIndex);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so the OK button runs this class's override with its checks, although the
    // connection names QDialog's.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Appends one page to the stack and its title to the list, which keeps row i and page i together.
// The page gets a form layout, and the Add helpers cast page->layout() to QFormLayout without a
// check, so they may only be given pages made here.
QWidget* SPP_OptionsDlg::AddPage(const char* title)
{
    auto* page = new QWidget(m_pages);
    new QFormLayout(page);
    m_pages->addWidget(page);
    m_list->addItem(title);
    // The first page made becomes the current one, whichever bit of the mask it came from. Its
    // widget is already in the stack when the row change reaches it.
    if (m_list->count() == 1)
        m_list->setCurrentRow(0);
    return page;
}

int SPP_OptionsDlg::GetPageCount() const
{
    return m_list->count();
}

QString SPP_OptionsDlg::GetPageTitle(int index) const
{
    // item() gives null for an index out of range, which becomes an empty title.
    QListWidgetItem* item = m_list->item(index);
    return item ? item->text() : QString();
}

void SPP_OptionsDlg::SetCurrentPage(int index)
{
    m_list->setCurrentRow(index);
}

QWidget* SPP_OptionsDlg::FindPage(const QString& title) const
{
    // Finds the row by its title and returns the stack's widget of the same index.
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->text() == title)
            return m_pages->widget(i);
    return nullptr;
}

// Adds a text row under the object name by which Text or Secret later finds it. The two kinds
// differ in type: a secret is a plain QLineEdit, any other text an SCA_StoredTextEdit, so Text
// never picks up a secret field.
QLineEdit* SPP_OptionsDlg::AddText(QWidget* page, const char* label, const char* name, const char* value,
                                   SCA_ULONG size, bool secret)
{
    QLineEdit* edit = nullptr;
    if (secret) {
        // Text given to the constructor leaves the field's modified flag off, and only the user's
        // editing turns it on. Secret relies on that to tell a typed password from the one filled
        // in here.
        edit = new QLineEdit(SCA_ToQString(value), page);
        SCA_StoredTextEdit::SetRoomOf(edit, size);
        edit->setEchoMode(QLineEdit::Password);
    } else {
        auto* stored = new SCA_StoredTextEdit(page, size);
        stored->SetStored(value);
        edit = stored;
    }
    edit->setObjectName(name);
    static_cast<QFormLayout*>(page->layout())->addRow(label, edit);
    return edit;
}

QSpinBox* SPP_OptionsDlg::AddNumber(QWidget* page, const char* label, const char* name, SCA_ULONG value, SCA_ULONG max)
{
    auto* spin = new QSpinBox(page);
    spin->setObjectName(name);
    // QSpinBox holds an int, so larger limits are cut to the greatest int: a max of 0xFFFFFFFF
    // gives the range 0 to 2147483647, while 65535 passes unchanged.
    spin->setRange(0, static_cast<int>(max > 0x7FFFFFFF ? 0x7FFFFFFF : max));
    spin->setValue(static_cast<int>(value > 0x7FFFFFFF ? 0x7FFFFFFF : value));
    static_cast<QFormLayout*>(page->layout())->addRow(label, spin);
    return spin;
}

QCheckBox* SPP_OptionsDlg::AddSwitch(QWidget* page, const char* label, const char* name, int value)
{
    auto* box = new QCheckBox(label, page);
    box->setObjectName(name);
    box->setChecked(value != 0);
    static_cast<QFormLayout*>(page->layout())->addRow(box);
    return box;
}

// Adds the pages in the order of the mask bits. Each call appends, so it is meant to run once per
// dialog. The object names given here are the keys UpdateConfig and accept look up; renaming one
// here alone makes its setting silently stop being saved.
int SPP_OptionsDlg::FillDialog()
{
    SPP_ConfigUser* u = m_user;
    if (m_mask & SPP_OPTIONS_PORTS) {
        QWidget* p = AddPage("Ports");
        AddNumber(p, "Server control port:", "ControlPort", u->GetServerControlPort(), 65535);
        AddNumber(p, "Web access port:", "WebAccessPort", u->GetWebAccessPort(), 65535);
    }
    if (m_mask & SPP_OPTIONS_WEB) {
        QWidget* p = AddPage("Web Server");
        AddSwitch(p, "Enable the web server", "EnableWebServer", u->GetEnableWebServer());
    }
    if (m_mask & SPP_OPTIONS_LOGIN) {
        QWidget* p = AddPage("Server Login");
        AddText(p, "User name:", "LoginUserName", u->GetServerUserName(), SCA_NAME_SIZE);
        AddText(p, "Password:", "LoginPassword", u->GetServerPassword(), SCA_NAME_SIZE, true);
        AddNumber(p, "Logon mode:", "LogonMode", u->GetServerLogonMode(), 2);
        AddSwitch(p, "Accept the operating system's logons", "EnableOsLogon", u->GetEnableOsLogon());
    }
    if (m_mask & SPP_OPTIONS_LOGS) {
        QWidget* p = AddPage("Logs");
        AddSwitch(p, "Save the error log", "SaveErrorLog", u->GetSaveErrorLog());
        AddText(p, "Error log directory:", "ErrorLogDirectory", u->GetErrorLogDirectory(), SCA_PATH_SIZE);
        AddSwitch(p, "Save the task log", "SaveTaskLog", u->GetSaveTaskLog());
        AddText(p, "Task log directory:", "TaskLogDirectory", u->GetTaskLogDirectory(), SCA_PATH_SIZE);
        AddSwitch(p, "Save the message log", "SaveMessageLog", u->GetSaveMessageLog());
        AddText(p, "Message log directory:", "MessageLogDirectory", u->GetMessageLogDirectory(), SCA_PATH_SIZE);
    }
    if (m_mask & SPP_OPTIONS_LIMITS) {
        QWidget* p = AddPage("Limits");
        AddNumber(p, "Maximum log messages:", "MaxLogMessage", u->GetMaxLogMessage(), 0xFFFFFFFF);
        AddNumber(p, "Maximum active tasks:", "MaxActiveTasks", u->GetMaxActiveTasks(), 0xFFFFFFFF);
        AddNumber(p, "Maximum batch tasks:", "MaxBatchTasks", u->GetMaxBatchTasks(), 0xFFFFFFFF);
        AddNumber(p, "Maximum total errors:", "MaxTotalErrors", u->GetMaxTotalErrors(), 0xFFFFFFFF);
        AddNumber(p, "Maximum consecutive errors:", "MaxConsErrors", u->GetMaxConsErrors(), 0xFFFFFFFF);
        AddNumber(p, "Maximum report files:", "MaxReportFiles", u->GetMaxReportFiles(), 0xFFFFFFFF);
    }
    if (m_mask & SPP_OPTIONS_MAIL) {
        QWidget* p = AddPage("E-Mail");
        AddSwitch(p, "Enable e-mail", "EnableEmail", u->GetEnableEmail());
        AddText(p, "SMTP server:", "EmailServer", u->GetEmailServer(), SCA_NAME_SIZE);
        AddNumber(p, "SMTP port:", "EmailServerPort", u->GetEmailServerPort(), 65535);
        AddText(p, "Account:", "EmailAccount", u->GetEmailAccount(), SCA_NAME_SIZE);
        AddText(p, "Password:", "EmailPassword", u->GetEmailPassword(), SCA_NAME_SIZE, true);
        AddText(p, "From address:", "EmailAddress", u->GetEmailAddress(), SCA_NAME_SIZE);
    }
    if (m_mask & SPP_OPTIONS_DATABASE) {
        QWidget* p = AddPage("Reports Database");
        AddSwitch(p, "Enable the reports database", "EnableOdbc", u->GetEnableOdbc());
        AddText(p, "ODBC data source:", "OdbcDataSource", u->GetOdbcDataSource(), SCA_NAME_SIZE);
        AddText(p, "User name:", "OdbcUser", u->GetOdbcUser(), SCA_NAME_SIZE);
        AddText(p, "Password:", "OdbcPassword", u->GetOdbcPassword(), SCA_NAME_SIZE, true);
        AddNumber(p, "Maximum reports in the database:", "MaxReportsInDatabase", u->GetMaxReportsInDatabase(),
                  0xFFFFFFFF);
    }
    if (m_mask & SPP_OPTIONS_SHORTCUTS) {
        QWidget* p = AddPage("Shortcuts");
        auto* list = new QTreeWidget(p);
        list->setObjectName("Shortcuts");
        list->setHeaderLabels({"Key", "Command"});
        list->setRootIsDecorated(false);
        // The shortcuts are only shown: UpdateConfig has no step for this list.
        for (auto& item : *u->GetKeyboardShortcuts()) {
            auto* row = new QTreeWidgetItem(list);
            row->setText(0, SCA_ToShownQString(item.element->GetKey()));
            row->setText(1, SCA_ToShownQString(item.element->GetName()));
        }
        static_cast<QFormLayout*>(p->layout())->addRow(list);
    }
    if (m_mask & SPP_OPTIONS_GUI) {
        QWidget* p = AddPage("GUI");
        // The object name is the option's own name, spaces included, so UpdateConfig can loop over
        // kGuiOptions for both the lookup and the write.
        AddSwitch(p, "Show the main toolbar", "Show Main Toolbar", u->GetAdvancedOption("Show Main Toolbar"));
        AddSwitch(p, "Save the last GUI layout", "Save Last GUI Layout", u->GetAdvancedOption("Save Last GUI Layout"));
        AddSwitch(p, "Start minimized", "Start Minimized", u->GetAdvancedOption("Start Minimized"));
    }
    if (m_mask & SPP_OPTIONS_ADVANCED) {
        QWidget* p = AddPage("Advanced");
        m_advanced = new QTreeWidget(p);
        m_advanced->setObjectName("AdvancedOptions");
        m_advanced->setHeaderLabels({"Option"});
        m_advanced->setRootIsDecorated(false);
        SCA_ConfigObj* opts = u->GetAdvancedOptions();
        // Nested configuration objects are no on/off options and get no row. A GUI option is left
        // out even when the mask has no GUI page; with a row here as well, UpdateConfig would
        // write it twice and this page's value would win.
        for (SCA_Field* f = opts->GetHead(); f; f = f->GetNext()) {
            // The GUI page holds the GUI options.
            if (f->IsConfigObj() || IsGuiOption(f->GetName()))
                continue;
            auto* row = new QTreeWidgetItem(m_advanced);
            row->setText(0, SCA_ToShownQString(f->GetName()));
            row->setData(0, kNameRole, QByteArray(f->GetName()));
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            row->setCheckState(0, u->GetAdvancedOption(f->GetName()) ? Qt::Checked : Qt::Unchecked);
        }
        static_cast<QFormLayout*>(p->layout())->addRow(m_advanced);
    }
    if (m_mask & SPP_OPTIONS_USERS)
        BuildUsersPage(AddPage("Users"));
    return 1;
}

// --- The Users page.

namespace {

// The rights of a user as the list shows them: every name, or "All Rights".
QString RightsText(SCA_ULONG rights)
{
    // Collects the names of the set bits and, in all, every bit the user dialog offers. Bits
    // outside all are ignored: if the dialog offered 0x1, 0x2 and 0x4, all would be 0x7, so rights
    // of 0x17 would read "All Rights" and rights of 0x10 "None".
    QStringList names;
    SCA_ULONG all = 0;
    for (SCA_ULONG bit : SPP_UserDlg::RightBits()) {
        all |= bit;
        if (rights & bit)
            names << SPP_GetUserPermissionName(bit);
    }
    if ((rights & all) == all)
        return "All Rights";
    return names.isEmpty() ? QString("None") : names.join(", ");
}

} // namespace

// Builds the list and its three buttons, then fills the list from the configuration without asking
// the server.
void SPP_OptionsDlg::BuildUsersPage(QWidget* page)
{
    m_users = new QTreeWidget(page);
    m_users->setObjectName("Users");
    m_users->setHeaderLabels({"User Name", "Rights"});
    m_users->setRootIsDecorated(false);
    m_users->setUniformRowHeights(true);
    m_users->setColumnWidth(0, 120);
    static_cast<QFormLayout*>(page->layout())->addRow(m_users);
    auto* row = new QHBoxLayout;
    m_addUser = new QPushButton("Add ...", page);
    m_addUser->setObjectName("AddUser");
    m_editUser = new QPushButton("Edit ...", page);
    m_editUser->setObjectName("EditUser");
    m_deleteUser = new QPushButton("Delete", page);
    m_deleteUser->setObjectName("DeleteUser");
    row->addWidget(m_addUser);
    row->addWidget(m_editUser);
    row->addWidget(m_deleteUser);
    row->addStretch(1);
    static_cast<QFormLayout*>(page->layout())->addRow(row);
    // Without a way to the server the page only shows the users.
    const bool canChange = m_userControl.list && m_userControl.add && m_userControl.set && m_userControl.remove;
    // All four calls are required before any button is enabled, because each change is followed by
    // a fresh reading of the list. Double-click is connected under the same condition, since it
    // does not pass through the Edit button.
    for (QPushButton* b : {m_addUser, m_editUser, m_deleteUser})
        b->setEnabled(canChange);
    connect(m_addUser, &QPushButton::clicked, this, &SPP_OptionsDlg::AddUser);
    connect(m_editUser, &QPushButton::clicked, this, &SPP_OptionsDlg::EditUser);
    connect(m_deleteUser, &QPushButton::clicked, this, &SPP_OptionsDlg::DeleteUser);
    if (canChange)
        connect(m_users, &QTreeWidget::itemDoubleClicked, this, &SPP_OptionsDlg::EditUser);
    ShowUsers();
}

// Rebuilds every row from the configuration's user list, so earlier row pointers and the selection
// are gone afterwards. The user to select again is therefore given by stored name, compared byte
// for byte; an empty name selects none.
void SPP_OptionsDlg::ShowUsers(const QByteArray& current)
{
    m_users->clear();
    for (auto& item : *m_user->GetUserList()) {
        if (!item.element)
            continue;
        auto* row = new QTreeWidgetItem(m_users);
        const QByteArray name(item.element->GetUserNameA());
        row->setText(0, SCA_ToShownQString(name.constData()));
        row->setData(0, kNameRole, name);
        row->setText(1, RightsText(item.element->GetPermissions()));
        row->setToolTip(1, row->text(1));
        // The user id travels with the row so that DeleteUser can recognise the session's own user
        // without a lookup by name.
        row->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(item.element->GetUserId()));
        if (!current.isEmpty() && name == current)
            m_users->setCurrentItem(row);
    }
    // Rights stay whole: a list longer than the page scrolls sideways.
    m_users->resizeColumnToContents(1);
}

// Has the server's list read straight into the configuration's own user list. When that fails the
// user is told, and the page still shows whatever the list then holds.
void SPP_OptionsDlg::ReloadUsers(const QByteArray& current)
{
    std::string why;
    if (!m_userControl.list(m_user->GetUserList(), &why))
        Refused("Cannot read the server's users.", why);
    ShowUsers(current);
}

QByteArray SPP_OptionsDlg::SelectedUser() const
{
    // There is no list when the mask left the Users page out. A row can also be current without
    // being selected, for instance after Ctrl+click took the selection away, and then no user
    // counts as chosen.
    QTreeWidgetItem* row = m_users ? m_users->currentItem() : nullptr;
    return row && row->isSelected() ? row->data(0, kNameRole).toByteArray() : QByteArray();
}

void SPP_OptionsDlg::Refused(const QString& what, const std::string& why)
{
    // Joins what failed with the server's reason into one message; the text goes through UTF-8
    // std::string and back because SCA_WithReason works on those.
    SCA_Prompt::Warning(this, "Message", SCA_ToQString(SCA_WithReason(what.toStdString(), why).c_str()));
}

// Asks for a new user and sends it to the server. The configuration is not changed here; the new
// user appears in it through ReloadUsers.
void SPP_OptionsDlg::AddUser()
{
    if (!m_userControl.add)
        return;
    QStringList taken;
    // The names handed to the dialog as taken are the shown forms from the rows, not the stored
    // bytes.
    for (int i = 0; i < m_users->topLevelItemCount(); ++i)
        taken << m_users->topLevelItem(i)->text(0);
    SPP_UserDlg dialog(this, nullptr, 0, taken);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QByteArray name = QByteArray::fromStdString(dialog.GetStoredName());
    QByteArray password = dialog.GetPassword().toUtf8();
    std::string why;
    int added = m_userControl.add(name.constData(), password.constData(), dialog.GetRights(), &why);
    // The UTF-8 copy of the password is overwritten as soon as the call returns, before any
    // message or reload can hold things up.
    password.fill(0);
    if (!added)
        Refused(QString("Cannot add user - %1.").arg(SCA_ToShownQString(name.constData())), why);
    // The list is read again after a refusal too, so the page follows the server's state; only a
    // user really added is selected.
    ReloadUsers(added ? name : QByteArray());
}

// Changes the selected user's password, rights or both. The user is looked up by stored bytes, as
// the shown form of a name may differ from them.
void SPP_OptionsDlg::EditUser()
{
    if (!m_userControl.set)
        return;
    const QByteArray key = SelectedUser();
    if (key.isEmpty()) {
        SCA_Prompt::Information(this, "Message", "Select a user to edit.");
        return;
    }
    const QString name = SCA_ToShownQString(key.constData());
    SCA_SppUser* stored = nullptr;
    if (!m_user->GetUserList()->GetUser(key.constData(), &stored) || !stored)
        return;
    SPP_UserDlg dialog(this, key.constData(), stored->GetPermissions(), {});
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The bits the dialog shows no box for stay as they are.
    SCA_ULONG shown = 0;
    // Gathers the bits that have a box. With shown = 0x7, stored rights of 0x15 and 0x3 ticked,
    // the result is (0x15 & ~0x7) | 0x3 = 0x13: bit 0x10 survives although the dialog never showed
    // it.
    for (SCA_ULONG bit : SPP_UserDlg::RightBits())
        shown |= bit;
    const SCA_ULONG rights = (stored->GetPermissions() & ~shown) | dialog.GetRights();
    // Accepted unchanged (no password typed, the same rights): nothing to send.
    if (dialog.GetPassword().isEmpty() && rights == stored->GetPermissions())
        return;
    // The change is made on a separate user object, so a refusal by the server leaves the
    // configuration's entry as it was.
    SCA_SppUser changed;
    changed.SetContent(stored);
    QByteArray password = dialog.GetPassword().toUtf8();
    // With no password typed the placeholder is sent, which tells the server to keep the stored
    // one; a change of rights alone thus does not touch the password.
    changed.SetPassword(password.isEmpty() ? SPP_SECRET_PLACEHOLDER_TEXT : password.constData());
    password.fill(0);
    changed.SetPermissions(rights);
    std::string why;
    int saved = m_userControl.set(key.constData(), &changed, &why);
    changed.SetPassword("");
    if (!saved)
        Refused(QString("Cannot change user - %1.").arg(name), why);
    ReloadUsers(key);
}

// Deletes the selected user after a confirmation. The session's own user is ruled out first, by
// id, so the question is never asked in vain.
void SPP_OptionsDlg::DeleteUser()
{
    if (!m_userControl.remove)
        return;
    const QByteArray key = SelectedUser();
    if (key.isEmpty()) {
        SCA_Prompt::Information(this, "Message", "Select a user to delete.");
        return;
    }
    const QString name = SCA_ToShownQString(key.constData());
    // The user this session logged in as cannot be deleted from it: the
    // session would end with its next request.
    if (m_users->currentItem()->data(0, Qt::UserRole).value<quint32>() == m_userId) {
        SCA_Prompt::Information(this, "Message", "The user you are logged in as cannot be deleted.");
        return;
    }
    if (SCA_Prompt::Question(this, "Message", QString("Are you sure you want to delete the user %1?").arg(name)) !=
        QMessageBox::Yes)
        return;
    std::string why;
    if (!m_userControl.remove(key.constData(), &why))
        Refused(QString("Cannot delete user - %1.").arg(name), why);
    // No row is selected afterwards, whether the user was deleted or the server refused.
    ReloadUsers(QByteArray());
}

// Closes the dialog only when every check passes: first texts too long for their fields, then the
// ports. Nothing is written to the configuration here; that is left to UpdateConfig.
void SPP_OptionsDlg::accept()
{
    // The ports as every door checks them: a port set to 0 (one that was 0
    // and is left alone stays) or one port for both is refused on the Ports
    // page, the field to mend focused.
    if (SCA_StoredTextEdit::RefuseTooLong(this, [this](QLineEdit* edit) {
            // Brings the page holding the refused field to the front, since the field may be on a
            // page now hidden.
            for (int i = 0; i < m_pages->count(); ++i)
                if (m_pages->widget(i)->isAncestorOf(edit))
                    m_list->setCurrentRow(i);
        }))
        return;
    SCA_ULONG control = 0, web = 0;
    // Without the Ports page neither field exists, Number returns 0 and the port check is skipped.
    if (Number("ControlPort", &control) && Number("WebAccessPort", &web)) {
        // The configuration still holds the old ports, as UpdateConfig has not run, so they serve
        // as the values to compare with: a port that was 0 before may stay 0.
        const SPP_ServerPorts before{m_user->GetServerControlPort(), m_user->GetWebAccessPort()};
        const SPP_PORTS_FAULT fault =
            SPP_CheckServerPorts({static_cast<SCA_USHORT>(control), static_cast<SCA_USHORT>(web)}, &before);
        // SPP_PORTS_TAKEN is the one result that lets the dialog close; any other keeps it open
        // with its text shown.
        if (fault != SPP_PORTS_TAKEN) {
            for (int i = 0; i < m_list->count(); ++i)
                if (m_list->item(i)->text() == "Ports")
                    m_list->setCurrentRow(i);
            SCA_Prompt::Information(this, "Message", SPP_ServerPortsText(fault));
            // Only a zero control port sends the focus to the control field; every other fault is
            // to be mended in the web access field.
            if (auto* spin = Field<QSpinBox>(fault == SPP_PORTS_CONTROL_ZERO ? "ControlPort" : "WebAccessPort"))
                spin->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QDialog::accept();
}

// Returns 0 and leaves *value alone when the page with this field was not built. UpdateConfig
// depends on that, because it reuses one variable for all numbers and must not store a leftover.
int SPP_OptionsDlg::Number(const char* name, SCA_ULONG* value) const
{
    auto* spin = findChild<QSpinBox*>(name);
    if (!spin)
        return 0;
    *value = static_cast<SCA_ULONG>(spin->value());
    return 1;
}

int SPP_OptionsDlg::Switch(const char* name, int* value) const
{
    auto* box = findChild<QCheckBox*>(name);
    if (!box)
        return 0;
    *value = box->isChecked() ? 1 : 0;
    return 1;
}

int SPP_OptionsDlg::Text(const char* name, char* buffer, SCA_ULONG size) const
{
    // Yields 0 both for a field that does not exist and for a text GetStored does not deliver, and
    // in either case the caller leaves the setting as it is.
    auto* edit = findChild<SCA_StoredTextEdit*>(name);
    return edit && edit->GetStored(buffer, size);
}

// Calls the given setter only if the field exists, the user edited it and its text converts into
// SCA_NAME_SIZE bytes. Otherwise the configuration keeps the secret it has, placeholder included.
void SPP_OptionsDlg::Secret(const char* name, void (SPP_ConfigUser::*set)(const char*))
{
    auto* edit = findChild<QLineEdit*>(name);
    char text[SCA_NAME_SIZE] = {};
    if (edit && edit->isModified() && SCA_FromQString(edit->text(), text, sizeof(text)))
        (m_user->*set)(text);
}

// Every setting is written only if its field is found, so the mask needs no second test here. The
// changes go to the configuration object in memory, and accept should have passed first, as the
// ports are not checked again.
int SPP_OptionsDlg::UpdateConfig()
{
    SPP_ConfigUser* u = m_user;
    SCA_ULONG n = 0;
    int on = 0;
    // One buffer of path size serves every text. Names pass SCA_NAME_SIZE instead of the buffer's
    // size, so they keep the same limit their fields were given in FillDialog.
    char text[SCA_PATH_SIZE];
    if (Number("ControlPort", &n))
        u->SetServerControlPort(static_cast<SCA_USHORT>(n));
    if (Number("WebAccessPort", &n))
        u->SetWebAccessPort(static_cast<SCA_USHORT>(n));
    if (Switch("EnableWebServer", &on))
        u->SetEnableWebServer(on);
    if (Text("LoginUserName", text, SCA_NAME_SIZE))
        u->SetServerUserName(text);
    Secret("LoginPassword", &SPP_ConfigUser::SetServerPassword);
    if (Number("LogonMode", &n))
        u->SetServerLogonMode(n);
    if (Switch("EnableOsLogon", &on))
        u->SetEnableOsLogon(on);
    if (Switch("SaveErrorLog", &on))
        u->SetSaveErrorLog(on);
    if (Text("ErrorLogDirectory", text, sizeof(text)))
        u->SetErrorLogDirectory(text);
    if (Switch("SaveTaskLog", &on))
        u->SetSaveTaskLog(on);
    if (Text("TaskLogDirectory", text, sizeof(text)))
        u->SetTaskLogDirectory(text);
    if (Switch("SaveMessageLog", &on))
        u->SetSaveMessageLog(on);
    if (Text("MessageLogDirectory", text, sizeof(text)))
        u->SetMessageLogDirectory(text);
    if (Number("MaxLogMessage", &n))
        u->SetMaxLogMessage(n);
    if (Number("MaxActiveTasks", &n))
        u->SetMaxActiveTasks(n);
    if (Number("MaxBatchTasks", &n))
        u->SetMaxBatchTasks(n);
    if (Number("MaxTotalErrors", &n))
        u->SetMaxTotalErrors(n);
    if (Number("MaxConsErrors", &n))
        u->SetMaxConsErrors(n);
    if (Number("MaxReportFiles", &n))
        u->SetMaxReportFiles(n);
    if (Switch("EnableEmail", &on))
        u->SetEnableEmail(on);
    if (Text("EmailServer", text, SCA_NAME_SIZE))
        u->SetEmailServer(text);
    if (Number("EmailServerPort", &n))
        u->SetEmailServerPort(static_cast<SCA_USHORT>(n));
    if (Text("EmailAccount", text, SCA_NAME_SIZE))
        u->SetEmailAccount(text);
    Secret("EmailPassword", &SPP_ConfigUser::SetEmailPassword);
    if (Text("EmailAddress", text, SCA_NAME_SIZE))
        u->SetEmailAddress(text);
    if (Switch("EnableOdbc", &on))
        u->SetEnableOdbc(on);
    if (Text("OdbcDataSource", text, SCA_NAME_SIZE))
        u->SetOdbcDataSource(text);
    if (Text("OdbcUser", text, SCA_NAME_SIZE))
        u->SetOdbcUser(text);
    Secret("OdbcPassword", &SPP_ConfigUser::SetOdbcPassword);
    if (Number("MaxReportsInDatabase", &n))
        u->SetMaxReportsInDatabase(n);
    for (const char* option : kGuiOptions)
        if (Switch(option, &on))
            u->SetAdvancedOption(option, on);
    // The tree exists only when the Advanced page was built. Every row is written back, changed or
    // not.
    if (m_advanced) {
        for (int i = 0; i < m_advanced->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = m_advanced->topLevelItem(i);
            // The option is addressed by the stored bytes kept with the row, not by the shown
            // text, which could name another option. The temporary byte array lives until the call
            // ends, so its pointer stays valid for it.
            u->SetAdvancedOption(row->data(0, kNameRole).toByteArray().constData(),
                                 row->checkState(0) == Qt::Checked ? 1 : 0);
        }
    }
    return 1;
}
