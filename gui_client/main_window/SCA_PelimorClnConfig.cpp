// The client's own settings kept at exit, and the server's configuration:
// the options dialog over it, its backup file and its restore.
#include "SCA_BackupSecrets.h"
#include "SCA_ConfigObj.h"
#include "SCA_Escape.h"
#include "SCA_Path.h"
#include "SCA_PelimorCln.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PelimorOperation.h"
#include "SCA_Prompt.h"
#include "SCA_Report.h"
#include "SCA_SideBar.h"
#include "SCA_SppUserList.h"
#include "SCA_UserConfigFile.h"
#include "SCA_UserConfigParts.h"
#include "SPP_CfgFields.h"
#include "SPP_OptionsDlg.h"
#include "SPP_UserPermission.h"

#include <QMessageBox>
#include <QToolBar>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The backup file of a server configuration.
constexpr SCA_ULONG kBackupFileType = 1011;
constexpr SCA_ULONG kBackupFileVersion = 9;
// Every page, and every page but the users (bit 1024) for a user without
// the users right (64).
constexpr SCA_ULONG kAllPages = 0xFFF;
constexpr SCA_ULONG kPagesWithoutUsers = 0xBFF;
constexpr SCA_ULONG kUsersRight = 64;
// The parts SetUserConfig replaces after the options dialog.
constexpr SCA_ULONG kOptionsParts = 0x8421;
// The advanced options that are the client's own: the dialog shows them
// among the server's, and they stay on this side.
const char* const kClientOptions[] = {"Show Main Toolbar", "Save Last GUI Layout"};

QString BackupStartDirectory()
{
    char dir[SCA_PATH_SIZE] = {};
    if (!SCA_GetUserDir(dir, sizeof(dir)) || !dir[0])
        SCA_GetSystemDisk(dir, sizeof(dir));
    return QString::fromUtf8(dir[0] ? dir : "/");
}

// Carries the shortcuts of one user configuration to another; 1 or 0.
int CopyShortcuts(SPP_ConfigUser* from, SPP_ConfigUser* to)
{
    SCA_ConfigObj shortcuts("Shortcuts");
    return from->SerializeShortcuts(&shortcuts) && to->DeserializeShortcuts(&shortcuts);
}

// "SetUserConfig" with every part, for a configuration that takes the place
// of the server's whole: the server keeps a list it is not sent, so the tree
// (SerializeWhole) names each list, an empty one too, and none of the
// server's own outlives the restore. The server checks it whole, then stops
// its active commands itself and takes it. 1, or 0 with the server's reason
// in *reason (empty when it gave none).
int SendWholeUserConfig(SCA_PelimorInterface* client, SCA_ConfigObj* tree, std::string* reason)
{
    if (client->SetUserConfig(tree, 0xFFFFFFFF))
        return 1;
    *reason = client->GetLastReason();
    return 0;
}

// Why the server refused a change of its users: its reason, as it gave it
// (the page shows it with SCA_WithReason); empty when it gave none.
std::string UsersRefusal(SCA_PelimorCln* window)
{
    SCA_PelimorInterface* client = window->GetInterface();
    return client ? client->GetLastReason() : std::string();
}

// The Users page's way to the server: each change is one operation of the
// control port, under the users right.
SPP_UserControl UserControl(SCA_PelimorCln* window)
{
    SPP_UserControl control;
    control.list = [window](SCA_SppUserList* users, std::string* why) {
        SCA_PelimorInterface* client = window->GetInterface();
        if (client && window->Call([&] { return client->GetUserList(users); }))
            return 1;
        *why = UsersRefusal(window);
        return 0;
    };
    control.add = [window](const char* name, const char* password, SCA_ULONG rights, std::string* why) {
        SCA_PelimorInterface* client = window->GetInterface();
        SCA_ULONG id = SCA_NONE;
        if (client && window->Call([&] { return client->AddUser(name, password, rights, &id); }))
            return 1;
        *why = UsersRefusal(window);
        return 0;
    };
    control.set = [window](const char* name, SCA_SppUser* user, std::string* why) {
        SCA_PelimorInterface* client = window->GetInterface();
        SCA_ConfigObj obj("User");
        if (client && user->Serialize(&obj, SPP_SECRET_CLEAR) &&
            window->Call([&] { return client->SetUserObj(name, &obj); }))
            return 1;
        *why = UsersRefusal(window);
        return 0;
    };
    control.remove = [window](const char* name, std::string* why) {
        SCA_PelimorInterface* client = window->GetInterface();
        if (client && window->Call([&] { return client->DeleteUser(name); }))
            return 1;
        *why = UsersRefusal(window);
        return 0;
    };
    return control;
}

// The settings the options dialog sends the server, as a tree to tell
// whether the dialog changed any: without the users (the Users page
// changes each at once, through its own operation) and the client's own
// settings the dialog shows (shortcuts, toolbar and layout), which stay on
// this side. Null when it cannot be made.
std::unique_ptr<SCA_ConfigObj> SentSettings(SCA_DupConfigUser* user)
{
    auto tree = std::make_unique<SCA_ConfigObj>("UserConfig");
    if (!user->Serialize(tree.get(), SPP_SECRET_CLEAR, kOptionsParts))
        return nullptr;
    tree->DeleteField("UserList");
    tree->DeleteField("KeyboardShortcuts");
    SCA_ConfigObj* options = nullptr;
    if (tree->GetField("AdvancedOptions", &options) && options)
        for (const char* option : kClientOptions)
            options->DeleteField(option);
    return tree;
}

} // namespace

int SCA_PelimorCln::SaveGuiState()
{
    SaveGeometry();
    if (m_clientUser.GetAdvancedOption("Save Last GUI Layout") != 0 && m_currentLayout <= 2)
        m_clientUser.SetLayoutId(m_currentLayout);
    if (m_sideBar)
        m_sideBar->SaveConfig();
    return 1;
}

void SCA_PelimorCln::CopyGuiOptions(SCA_DupConfigUser* from, SCA_DupConfigUser* to)
{
    SCA_Field* field = nullptr;
    for (const char* option : kClientOptions)
        if (to->GetAdvancedOptions()->GetFieldByName(option, &field) && field)
            to->SetAdvancedOption(option, from->GetAdvancedOption(option) ? 1 : 0);
}

void SCA_PelimorCln::AdvancedOptions()
{
    if (!CheckConnected(1) || !LoadServerConfig())
        return;
    CopyGuiOptions(&m_clientUser, &m_serverUser);
    if (!CopyShortcuts(&m_clientUser, &m_serverUser))
        return;
    std::unique_ptr<SCA_ConfigObj> before = SentSettings(&m_serverUser);
    const int webBefore = m_serverUser.GetEnableWebServer() ? 1 : 0;
    SCA_ULONG pages = (m_permissions & kUsersRight) ? kAllPages : kPagesWithoutUsers;
    SCA_USHORT port = m_serverUser.GetServerControlPort();
    {
        SPP_OptionsDlg dialog(this, &m_serverConfig, &m_serverUser, GetParams(), pages, m_clientUserId);
        if (m_permissions & kUsersRight)
            dialog.SetUserControl(UserControl(this));
        dialog.FillDialog();
        if (dialog.exec() != QDialog::Accepted)
            return;
        dialog.UpdateConfig();
    }
    if (m_serverUser.GetServerControlPort() != port) {
        QMessageBox box(QMessageBox::Information, "Message",
                        QString("The server control port changes from %1 to %2.\n"
                                "In order to apply the changed server control port, you need to restart the server. "
                                "Press 'Ok' to save the new control port or press 'Cancel' to restore the last value.\n"
                                "This client goes on connecting to port %3 until you connect to another one.")
                            .arg(port)
                            .arg(m_serverUser.GetServerControlPort())
                            .arg(m_clientUser.GetConnectControlPort()),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setTextFormat(Qt::PlainText);
        if (box.exec() != QMessageBox::Ok)
            m_serverUser.SetServerControlPort(port);
    }
    // The client's own settings are kept whatever the server is sent.
    m_clientUser.ClearShortcuts();
    if (!CopyShortcuts(&m_serverUser, &m_clientUser))
        return;
    CopyGuiOptions(&m_serverUser, &m_clientUser);
    if (!m_clientChanges.Save(&m_clientUser, &m_clientConfig, GetParams())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot save configuration file");
        return;
    }
    if (m_toolBar)
        m_toolBar->setVisible(m_clientUser.GetAdvancedOption("Show Main Toolbar") != 0);

    // The server is sent its settings only when the user changed one: the
    // Users page changed the users at once, and a user with only that right
    // may not send the rest (the server would refuse it as a whole).
    std::unique_ptr<SCA_ConfigObj> after = SentSettings(&m_serverUser);
    if (before && after && before->IsEqualTree(after.get()))
        return;
    if (!(m_permissions & SCA_PERM_CONFIG)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot save server configuration file: Permission to '%s' has been denied.",
                   SPP_GetUserPermissionName(SCA_PERM_CONFIG));
        return;
    }
    SCA_PelimorInterface* client = m_session.GetInterface();
    if (!client || !Call([&] { return client->SetUserConfig(&m_serverUser, kOptionsParts); })) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s",
                   SCA_WithServerReason(client, "Cannot save server configuration file").c_str());
        return;
    }
    const int webAfter = m_serverUser.GetEnableWebServer() ? 1 : 0;
    if (m_permissions & SCA_PERM_SERVER) {
        if (!Call([&] { return webAfter ? client->StartWebServer() : client->StopWebServer(); }))
            SCA_REPORT(SCA_LEVEL_ERROR, "%s",
                       SCA_WithServerReason(client, webAfter ? "Cannot start the server's web server."
                                                             : "Cannot stop the server's web server.")
                           .c_str());
    } else if (webAfter != webBefore) {
        // Starting or stopping the running web server is a change of the
        // server's settings, whatever the saved setting says.
        SCA_REPORT(SCA_LEVEL_WARNING,
                   "The running web server was left as it is (%s): %s it needs the right '%s'. The saved setting "
                   "takes effect when the server starts again.",
                   webBefore ? "on" : "off", webAfter ? "starting" : "stopping",
                   SPP_GetUserPermissionName(SCA_PERM_SERVER));
    }
    // The remembered login follows the server's; a password the server
    // only showed as its placeholder is not one the user gave. The port
    // stays the one this window is connected to: a server started on a
    // port of its own (-control_port) listens there, not on its
    // configuration's port.
    m_clientUser.SetConnectUserName(m_serverUser.GetServerUserName());
    if (std::strcmp(m_serverUser.GetServerPassword(), SPP_SECRET_PLACEHOLDER_TEXT) != 0)
        m_clientUser.SetConnectPassword(m_serverUser.GetServerPassword());
    SCA_REPORT(SCA_LEVEL_INFO, "Product configuration saved.");
}

void SCA_PelimorCln::BackupConfiguration()
{
    if (!CheckConnected(1) || !LoadServerConfig())
        return;
    QString suggested = BackupStartDirectory() + "/" + QString::fromUtf8(m_serverProductName) + " Config.bkx";
    QString file = SCA_Prompt::SaveFileName(this, "Backup Server Configuration", suggested, "(*.bkx)");
    if (file.isEmpty())
        return;
    // The file holds placeholders where the server keeps a secret: the
    // secrets themselves never leave the server, and a restore keeps them.
    SCA_ConfigObj obj("ServerConfig");
    if (!m_serverUser.Serialize(&obj, SPP_SECRET_PLACEHOLDER))
        return;
    char path[SCA_PATH_SIZE] = {};
    SCA_ULONG error = 0;
    if (!SCA_NormalizePath(file.toUtf8().constData(), path, sizeof(path)) ||
        !obj.Save(path, kBackupFileType, kBackupFileVersion, &error, 0600)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot backup product configuration");
        return;
    }
    SCA_Prompt::Information(this, "Message", "Product configuration exported.");
}

void SCA_PelimorCln::RestoreRefused(const std::string& why)
{
    const std::string text = "Cannot restore the server configuration: " + why;
    SCA_REPORT(SCA_LEVEL_ERROR, "%s", text.c_str());
    SCA_Prompt::Critical(this, "Error", QString::fromStdString(text));
}

void SCA_PelimorCln::RestoreConfiguration()
{
    if (!CheckConnected(1))
        return;
    QMessageBox warning(QMessageBox::Warning, "Warning",
                        "The current server configuration will be lost.\nAre you sure you want to continue?",
                        QMessageBox::Ok | QMessageBox::Cancel, this);
    warning.setTextFormat(Qt::PlainText);
    warning.setDefaultButton(QMessageBox::Cancel);
    if (warning.exec() != QMessageBox::Ok)
        return;
    QString file = SCA_Prompt::OpenFileName(this, "Restore Server Configuration", BackupStartDirectory(), "(*.bkx)");
    if (file.isEmpty())
        return;
    char path[SCA_PATH_SIZE] = {};
    SCA_ConfigObj obj("ServerConfig");
    SCA_ULONG fileType = 0;
    SCA_ULONG fileVersion = 0;
    if (!SCA_NormalizePath(file.toUtf8().constData(), path, sizeof(path)) ||
        !SCA_ReadUserConfigFile(path, &obj, &fileType, &fileVersion)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Error loading server configuration file - %s", file.toUtf8().constData());
        return;
    }
    SCA_ULONG productType = 0;
    if (fileType != kBackupFileType || !obj.GetField("ProductType", &productType) ||
        productType != m_serverProductType) {
        SCA_REPORT(SCA_LEVEL_ERROR, "The specified configuration file is invalid.");
        return;
    }
    // The passwords the file holds, to tell after the restore which of them
    // the server holds. Those it holds sealed (a copy of a data root's
    // user.conf) are not opened here but sent as they are: the server's key
    // opens those of its own data root.
    const std::vector<SCA_BackupSecrets::Held> held = SCA_BackupSecrets::HeldBy(&obj);
    SCA_BackupSecrets::Sealed sealed;
    sealed.TakeOut(&obj);
    // Read as the clear copy it is sent in is read: each password as the
    // file holds it.
    SCA_BackupSecrets::AsClearCopy(&obj);
    // Checked whole before anything is sent: a damaged backup or one of a
    // newer version changes nothing, and the message says why.
    std::string reason;
    if (!SCA_DupConfigUser::CheckBackup(&m_clientConfig, &obj, fileVersion, &reason)) {
        RestoreRefused(reason + ".");
        return;
    }
    // The file holds placeholders for the secrets: they must meet empty
    // fields, never a default of this side that would go out as a secret.
    m_serverUser.SetServerPassword("");
    m_serverUser.SetConnectPassword("");
    m_serverUser.SetEmailPassword("");
    m_serverUser.SetOdbcPassword("");
    // The backup takes the place of the server's configuration whole: a
    // list it leaves out (an empty one) must not keep what this copy held.
    m_serverUser.ClearListsAbsentFrom(&obj, 0xFFFFFFFF);
    // A text longer than its place holds is cut there: named below.
    SPP_TextsCut cut;
    if (!m_serverUser.Deserialize(&m_clientConfig, &obj, 0xFFFFFFFF))
        return;
    SCA_PelimorInterface* client = m_session.GetInterface();
    SCA_ConfigObj sent("UserConfig");
    if (!m_serverUser.SerializeWhole(&sent, SPP_SECRET_CLEAR)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorCln::RestoreConfiguration: Unable to serialize configuration.");
        LoadServerConfig();
        return;
    }
    sealed.PutBack(&sent);
    SCA_ConfigObj* received = nullptr;
    if (!Call([&] { return client->GetUserConfig(&received); }) || !received) {
        LoadServerConfig();
        return;
    }
    std::unique_ptr<SCA_ConfigObj> served(received);
    // What the server would leave out is told before anything is sent: a
    // part this user may not change.
    SCA_UserConfigParts::WholeReplace plan =
        SCA_UserConfigParts::PlanWholeReplace(&obj, &sent, served.get(), m_permissions);
    if (!plan.denied.empty()) {
        std::string refusal = "the backup changes parts this user may not change: ";
        for (std::size_t i = 0; i < plan.denied.size(); ++i)
            refusal += (i ? ", " : "") + plan.denied[i];
        RestoreRefused(refusal + "; nothing is restored.");
        // The window's copy of the server's configuration is the server's
        // again.
        LoadServerConfig();
        return;
    }
    // The server checks the rest (a login left that could change the login
    // mode back, the right to stop its active commands) before it stops
    // anything; a refusal is told with its reason.
    std::string refused;
    if (!Call([&] { return SendWholeUserConfig(client, &sent, &refused); })) {
        if (refused.empty())
            refused = "SCA_PelimorCln::RestoreConfiguration: Error saving configuration.";
        RestoreRefused("the server refused it: " + SCA_ShownText(refused));
        LoadServerConfig();
        return;
    }
    // The server's configuration now says which passwords arrived; when it
    // cannot be read, those that may be lost are named.
    std::vector<std::string> unset;
    received = nullptr;
    if (Call([&] { return client->GetUserConfig(&received); }) && received) {
        served.reset(received);
        unset = SCA_BackupSecrets::Missing(served.get(), held);
    } else {
        unset = plan.withoutSecret;
        for (const std::string& l : sealed.Labels())
            unset.push_back(l);
    }
    // The configuration is the server's now, whether or not it restarts (a
    // user without the right to restart it imports too): the message says
    // both.
    std::string notRestarted;
    if (Call([&] {
            if (client->RestartServer())
                return 1;
            notRestarted = client->GetLastReason();
            return 0;
        })) {
        // The restarted server drops this connection: the window's timer
        // connects again by itself.
        Disconnect();
    } else if (notRestarted.empty()) {
        notRestarted = "no answer";
    }
    ReloadCommandList();
    QString text = "Server configuration imported.";
    if (!unset.empty())
        text += "\nRestored without their password (set it again): " +
                QString::fromStdString(SCA_BackupSecrets::Joined(unset)) + ".";
    if (!cut.Names().empty())
        text += "\nRestored cut short, being longer than the server holds (set it again): " +
                QString::fromStdString(SCA_BackupSecrets::Joined(SCA_BackupSecrets::CutLabels(cut.Names()))) + ".";
    // The first of the server's reasons; the rest only say that it failed.
    if (!notRestarted.empty())
        text += "\nThe server was not restarted: " +
                QString::fromStdString(SCA_ShownText(notRestarted.substr(0, notRestarted.find("; ")))) +
                "\nThe settings it reads at its start apply from its next start.";
    SCA_Prompt::Information(this, "Message", text);
}
