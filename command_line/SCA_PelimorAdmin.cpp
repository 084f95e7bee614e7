// The server commands of pelimor for analyses across reports, network
// shares, the server's configuration and its users.
#include "SCA_Pelimor.h"

#include "SCA_BackupSecrets.h"
#include "SCA_ConfigObj.h"
#include "SCA_DupReportView.h"
#include "SCA_NetShareCtrl.h"
#include "SCA_PelimorInterface.h"
#include "SCA_SppUserList.h"
#include "SCA_UserConfigFile.h"
#include "SCA_UserConfigParts.h"
#include "SCA_WipeGuard.h"
#include "SPP_CfgFields.h"
#include "SPP_Product.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The file type and version of an exported server configuration.
constexpr SCA_ULONG kConfigFileType = 1011;
constexpr SCA_ULONG kConfigFileVersion = 9;

// The report view of the analyses covers the file reports.
constexpr SCA_ULONG kFileReports = 0;

// Every permission a server user can hold.
constexpr SCA_ULONG kAllPermissions = 0xFFFFFFFF;

// A copy of an option value that may hold a secret, wiped when it goes.
class SecretText {
public:
    explicit SecretText(const char* text) : m_text(text ? text : "") {}
    const char* c_str() const { return m_text.c_str(); }

private:
    std::string m_text;
    // Declared after the text, so it wipes before the text is freed.
    SCA_WipeGuard m_wipe{m_text};
};

// A user configuration that holds no secret of its own: the built-in
// account's password it starts with would otherwise be taken for one the
// server or the file gave, be written to an export and be sent to a server
// in place of a secret it keeps.
void ClearSecrets(SCA_DupConfigUser* user)
{
    user->SetServerPassword("");
    user->SetConnectPassword("");
    user->SetEmailPassword("");
    user->SetOdbcPassword("");
}

// Writes the placeholder into to wherever from holds it, children matched by
// name: a secret the server keeps stays marked as set in the exported file,
// while its value never leaves the server.
void CopyPlaceholders(SCA_ConfigObj* from, SCA_ConfigObj* to)
{
    if (!from || !to)
        return;
    for (SCA_Field* f = from->GetHead(); f; f = f->GetNext()) {
        if (f->GetType() == SCA_FIELD_TYPE_OBJECT) {
            SCA_ConfigObj* other = nullptr;
            if (to->GetField(f->GetName(), &other))
                CopyPlaceholders(static_cast<SCA_ConfigObj*>(f), other);
            continue;
        }
        const char* text = from->GetFieldText(f->GetName());
        if (text && std::strcmp(text, SPP_SECRET_PLACEHOLDER_TEXT) == 0)
            to->SetField(f->GetName(), SPP_SECRET_PLACEHOLDER_TEXT);
    }
}

} // namespace

int SCA_Pelimor::ServerAnalyzeHosts()
{
    return ServerAnalyze(SCA_DUP_ANALYSIS_HOSTS);
}

int SCA_Pelimor::ServerAnalyzeUsers()
{
    return ServerAnalyze(SCA_DUP_ANALYSIS_USERS);
}

int SCA_Pelimor::ServerAnalyze(SCA_ULONG mode)
{
    const bool users = mode == SCA_DUP_ANALYSIS_USERS;
    const char* noun = users ? "users" : "hosts";
    SCA_DupReportView view(nullptr, kFileReports);
    std::string pdf = OptionText("save_pdf_report");
    const char* reason = nullptr;
    if (!pdf.empty() && !SPP_MayReplaceReportFile(SPP_REPORT_PDF, 0, pdf.c_str(), &reason)) {
        std::printf("Cannot save the %s analysis report as %s: %s (.pdf)\n", noun, ConsoleName(pdf.c_str()).c_str(),
                    reason);
        return 0;
    }

    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    SCA_ULONG viewId = 0;
    if (!client->AddReportView(kFileReports, 0, 0, 0, "", &viewId))
        return ShowRefusal(client.get(), "Cannot create reports view.");
    if (!client->AnalyzeReports(viewId, mode)) {
        ShowRefusal(client.get(), "Cannot perform %s analysis operation.", noun);
        client->DeleteReportView(viewId);
        return 0;
    }
    if (!client->GetReportView(viewId, &view)) {
        ShowRefusal(client.get(), "Cannot get %s analysis results.", noun);
        client->DeleteReportView(viewId);
        return 0;
    }
    client->DeleteReportView(viewId);
    client.reset();
    std::printf("%s Analysis Operation Completed.\n\n", users ? "Users" : "Hosts");

    SCA_ULONG count = users ? view.GetUsers()->Count() : view.GetHosts()->Count();
    if (count < 2) {
        if (users) {
            std::printf("No users analysis results to display.\n");
            std::printf("Please, enable processing of user names and try again.\n");
        } else {
            std::printf("No hosts analysis results to display.\n");
            std::printf("Please, search duplicate files in two or more hosts and try again.\n");
        }
        return 1;
    }
    std::printf("%lu - Unique %s In the Reports Database.\n\n", static_cast<unsigned long>(count),
                users ? "Users" : "Hosts");
    if (users)
        view.ShowUsers();
    else
        view.ShowHosts();
    if (!pdf.empty()) {
        int saved = users ? view.SaveUsersReport(&m_config, &m_configUser, pdf.c_str())
                          : view.SaveHostsReport(&m_config, &m_configUser, pdf.c_str());
        // A document that was not written is a failed run, not a quiet one.
        if (!saved) {
            std::printf("Cannot save the %s analysis report - %s\n", noun, ConsoleName(pdf.c_str()).c_str());
            return 0;
        }
    }
    return 1;
}

int SCA_Pelimor::ServerMapNetworkShare()
{
    std::string share = OptionText("share_name");
    if (share.empty()) {
        std::printf("\nPlease specify a network share to map.\n");
        return 0;
    }
    std::string normalized;
    if (!SCA_NormalizeShareName(share.c_str(), &normalized)) {
        std::printf("\nThe specified network share is invalid.\n");
        return 0;
    }
    std::string letter = OptionText("drive_letter");
    std::string user = OptionText("share_user");
    SecretText password(OptionText("share_password"));

    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    SCA_ULONG status = 0;
    SCA_ULONG error = 0;
    if (!client->ConnectNetworkDrive(letter.c_str(), share.c_str(), user.c_str(), password.c_str(), &status, &error))
        return ShowRefusal(client.get(), "\nCannot communicate with the Pelimor server.");
    client.reset();
    if (status != 1) {
        // The share is not there for the server's searches: a failed run.
        std::printf("\nCannot map the specified network share (%s).\n", SCA_GetShareErrorText(error).c_str());
        return 0;
    }
    // The share as the server knows it ("//host/share"), shown as every name
    // is: a "\\host\share" typed would show each of its backslashes doubled.
    if (!letter.empty())
        std::printf("%s - mapped as - %s\n", ConsoleName(normalized.c_str()).c_str(),
                    ConsoleName(letter.c_str()).c_str());
    else
        std::printf("%s - successfully connected\n", ConsoleName(normalized.c_str()).c_str());
    return 1;
}

int SCA_Pelimor::ServerExportConfig()
{
    std::string file = OptionText("server_export_config");
    if (file.empty()) {
        std::printf("\nConfiguration file name is missing.\n");
        return 0;
    }
    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    SPP_Config config(SPP_PRODUCT_SERVER);
    if (!client->GetProductConfig(&config))
        return ShowRefusal(client.get(), "Cannot get product configuration.");
    SCA_DupConfigUser user(&config, nullptr);
    ClearSecrets(&user);
    // The configuration as the server sent it, its secrets as placeholders.
    SCA_ConfigObj* received = nullptr;
    if (!client->GetUserConfig(&received) || !received)
        return ShowRefusal(client.get(), "Cannot get server configuration.");
    std::unique_ptr<SCA_ConfigObj> sent(received);
    if (!user.Deserialize(&config, sent.get(), SCA_DUP_CFG_ALL)) {
        std::printf("Cannot get server configuration.\n");
        return 0;
    }
    client.reset();

    SCA_ConfigObj obj("UserConfig");
    if (!user.Serialize(&obj, SPP_SECRET_PLACEHOLDER)) {
        std::printf("Cannot serialize server configuration.\n");
        return 0;
    }
    CopyPlaceholders(sent.get(), &obj);
    // Written beside the target and renamed over it, readable by its owner
    // only whatever mode an older file had.
    SCA_ULONG error = 0;
    if (!obj.Save(file.c_str(), kConfigFileType, kConfigFileVersion, &error, 0600)) {
        std::printf("Cannot save server configuration file - %s\n", ConsoleName(file.c_str()).c_str());
        return 0;
    }
    std::printf("Pelimor configuration exported to - %s\n", ConsoleName(file.c_str()).c_str());
    return 1;
}

int SCA_Pelimor::ServerImportConfig()
{
    std::string file = OptionText("server_import_config");
    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    SPP_Config config(SPP_PRODUCT_SERVER);
    if (!client->GetProductConfig(&config)) {
        std::printf("Cannot get product configuration.\n");
        return 0;
    }
    SCA_ConfigObj obj("UserConfig");
    SCA_ULONG fileType = 0;
    SCA_ULONG fileVersion = 0;
    if (!SCA_ReadUserConfigFile(file.c_str(), &obj, &fileType, &fileVersion)) {
        std::printf("Cannot load configuration file - %s\n", ConsoleName(file.c_str()).c_str());
        return 0;
    }
    if (fileType != kConfigFileType) {
        std::printf("The specified configuration file is invalid (file type mismatch).\n");
        return 0;
    }
    SCA_ULONG productType = 0;
    if (!obj.GetField("ProductType", &productType) || productType != config.GetProductType()) {
        std::printf("The specified configuration file is invalid (product type mismatch).\n");
        return 0;
    }
    // The passwords the file holds, to tell after the import which of them
    // the server holds. Those it holds sealed (a copy of a data root's
    // user.conf) are not opened here but sent as they are: the server's key
    // opens those of its own data root.
    const std::vector<SCA_BackupSecrets::Held> held = SCA_BackupSecrets::HeldBy(&obj);
    SCA_BackupSecrets::Sealed sealed;
    sealed.TakeOut(&obj);
    // Read as the clear copy it is sent in is read: each password as the
    // file holds it.
    SCA_BackupSecrets::AsClearCopy(&obj);
    // Checked whole before anything reaches the server, as the web and the
    // client check a backup: a damaged or newer file stops nothing and
    // changes nothing, and the message says why. (The server checks what it
    // is sent again, but cannot see the file's version.)
    std::string reason;
    if (!SCA_DupConfigUser::CheckBackup(&config, &obj, fileVersion, &reason)) {
        std::printf("The specified configuration file is invalid (%s).\n", reason.c_str());
        return 0;
    }
    // Secrets the file leaves out or holds as placeholders go out empty: the
    // server keeps the ones it has.
    SCA_DupConfigUser user(&config, nullptr);
    ClearSecrets(&user);
    // A text longer than its place holds is cut there: named below.
    SPP_TextsCut cut;
    if (!user.Deserialize(&config, &obj, SCA_DUP_CFG_ALL)) {
        std::printf("Cannot deserialize server configuration.\n");
        return 0;
    }
    // The file takes the place of the server's whole configuration: a list
    // it leaves out (an empty one) leaves the server none either.
    SCA_ConfigObj sent("UserConfig");
    SCA_ConfigObj* received = nullptr;
    if (!user.SerializeWhole(&sent, SPP_SECRET_CLEAR) || !client->GetUserConfig(&received) || !received) {
        std::printf("Cannot get server configuration.\n");
        return 0;
    }
    sealed.PutBack(&sent);
    std::unique_ptr<SCA_ConfigObj> served(received);
    // What the server would leave out is told before anything is sent: a
    // part this user may not change.
    SCA_UserConfigParts::WholeReplace plan =
        SCA_UserConfigParts::PlanWholeReplace(&obj, &sent, served.get(), m_permissions);
    obj.Clear();
    if (!plan.denied.empty()) {
        std::printf("Cannot import server configuration: the file changes parts this user may not change:\n");
        for (const std::string& part : plan.denied)
            std::printf("    %s\n", part.c_str());
        std::printf("Nothing is imported.\n");
        return 0;
    }
    // The server checks the rest (a login left that could change the login
    // mode back, the right to stop its active commands) before it stops
    // them and takes the file; a refusal says why.
    if (!client->SetUserConfig(&sent, SCA_DUP_CFG_ALL)) {
        const std::string& why = client->GetLastReason();
        if (why.empty())
            std::printf("Cannot import server configuration.\n");
        else
            std::printf("Cannot import server configuration: %s\n", ConsoleText(why.c_str()).c_str());
        return 0;
    }
    std::printf("Pelimor configuration imported from - %s\n", ConsoleName(file.c_str()).c_str());
    // The server's configuration now says which passwords arrived; when it
    // cannot be read, those that may be lost are named.
    std::vector<std::string> lost;
    received = nullptr;
    if (client->GetUserConfig(&received) && received) {
        served.reset(received);
        lost = SCA_BackupSecrets::Missing(served.get(), held);
    } else {
        lost = plan.withoutSecret;
        for (const std::string& l : sealed.Labels())
            lost.push_back(l);
    }
    if (!lost.empty())
        std::printf("Imported without their password (set it again): %s.\n", SCA_BackupSecrets::Joined(lost).c_str());
    if (!cut.Names().empty())
        std::printf("Imported cut short, being longer than the server holds (set it again): %s.\n",
                    ConsoleText(SCA_BackupSecrets::Joined(SCA_BackupSecrets::CutLabels(cut.Names())).c_str()).c_str());
    return 1;
}

int SCA_Pelimor::ServerShowUsers()
{
    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    SCA_SppUserList users;
    if (!client->GetUserList(&users))
        return ShowRefusal(client.get(), "Cannot get the server's users.");
    client.reset();
    return users.Show(stdout);
}

int SCA_Pelimor::ServerAddUser()
{
    std::string name = OptionText("user_name");
    if (name.empty()) {
        std::printf("Please, specify a user name.\n");
        return 0;
    }
    SecretText password(OptionText("user_password"));
    if (!*password.c_str()) {
        std::printf("Please, specify a user password.\n");
        return 0;
    }
    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    SCA_ULONG exists = 0;
    if (!client->IsUserExists(name.c_str(), &exists))
        return ShowRefusal(client.get(), "Cannot communicate with the Pelimor server.");
    if (exists) {
        std::printf("The specified user name is already in use.\n");
        return 0;
    }
    SCA_ULONG userId = 0;
    if (!client->AddUser(name.c_str(), password.c_str(), kAllPermissions, &userId))
        return ShowRefusal(client.get(), "Cannot add user - %s", ConsoleName(name.c_str()).c_str());
    std::printf("User '%s' added.\n", ConsoleName(name.c_str()).c_str());
    return 1;
}

int SCA_Pelimor::ServerDeleteUser()
{
    std::string name = OptionText("user_name");
    if (name.empty()) {
        std::printf("Please, specify a user name.\n");
        return 0;
    }
    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    SCA_ULONG exists = 0;
    if (!client->IsUserExists(name.c_str(), &exists))
        return ShowRefusal(client.get(), "Cannot communicate with the Pelimor server.");
    if (!exists) {
        std::printf("The specified user name is invalid.\n");
        return 0;
    }
    if (!client->DeleteUser(name.c_str()))
        return ShowRefusal(client.get(), "Cannot delete user - %s", ConsoleName(name.c_str()).c_str());
    std::printf("User '%s' deleted.\n", ConsoleName(name.c_str()).c_str());
    return 1;
}

int SCA_Pelimor::ServerDeleteAllUsers()
{
    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    if (!client->DeleteAllUsers())
        return ShowRefusal(client.get(), "Cannot delete users.");
    std::printf("All users deleted.\n");
    return 1;
}
