// The connection and login step of the server commands, and the wiping of
// the passwords a command line carries.
#include "SCA_Pelimor.h"

#include "SCA_PelimorInterface.h"
#include "SCA_PelimorLogin.h"
#include "SCA_Report.h"
#include "SCA_SecretArguments.h"
#include "SCA_WipeGuard.h"
#include "SPP_Product.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

void SCA_Pelimor::WipeSecretArguments(int argc, char** argv)
{
    // The same rule as the parse: a password option takes the next argument
    // unless that begins with "-".
    SCA_WipeSecretArguments(argc, argv, {"password", "user_password", "share_password"}, SCA_SecretValue::NextWord);
}

int SCA_Pelimor::ConnectServer(SCA_PelimorInterface** out)
{
    *out = nullptr;
    std::string host = OptionText("host");
    if (host.empty())
        host = "localhost";
    // The option's value was checked as a 16-bit number before any command
    // ran; 0 counts as absent.
    SCA_USHORT port = 0;
    if (!m_options.GetField("port", &port) || port == 0) {
        port = m_configUser.GetConnectControlPort();
        if (port == 0)
            port = SPP_GetControlPort(SPP_PRODUCT_SERVER);
    }
    std::string user = OptionText("user");
    if (user.empty())
        user = m_config.GetDefaultUserName();
    // The option wins over the environment, which keeps the password off
    // the command line.
    std::string password = OptionText("password");
    if (password.empty()) {
        const char* env = std::getenv("PELMR_PASSWORD");
        password = env && *env ? env : m_config.GetDefaultPassword();
    }
    SCA_WipeGuard wipePassword(password);

    SCA_PelimorInterface* client = new (std::nothrow) SCA_PelimorInterface();
    SCA_ULONG error = 0;
    if (!client || !client->Connect(host.c_str(), port, 1000, &error)) {
        std::printf("\nCannot connect to Pelimor Server @ %s:%ld\n", ConsoleName(host.c_str()).c_str(),
                    static_cast<long>(port));
        if (client)
            client->Destroy();
        return 0;
    }
    SCA_ULONG loginStatus = 0;
    SCA_ULONG userId = 0;
    SCA_ULONG permissions = 0;
    int loggedIn = client->Login(user.c_str(), password.c_str(), &loginStatus, &userId, &permissions);
    // The copy of the secret goes as soon as it has been used.
    SCA_Wipe(password);
    if (!loggedIn) {
        std::printf("\nCannot login to Pelimor Server - %s@%s\n", ConsoleName(user.c_str()).c_str(),
                    ConsoleName(host.c_str()).c_str());
        client->Destroy();
        return 0;
    }
    if (loginStatus != 1) {
        // A try refused for the failed logins just before it was never
        // checked: saying the password is wrong would mislead.
        if (SCA_ULONG wait = client->GetLoginWait()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "%s", SCA_PelimorLogin::WaitText(wait).c_str());
        } else {
            SCA_REPORT(SCA_LEVEL_ERROR, "Pelimor Server authentication failed.");
            SCA_REPORT(SCA_LEVEL_ERROR, "Please, login with a valid user name and password.");
        }
        client->Destroy();
        return 0;
    }
    SCA_ULONG productType = 0;
    char version[SCA_NAME_SIZE] = {};
    char hostName[SCA_NAME_SIZE] = {};
    if (!client->GetServerInfo(&productType, version, hostName)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot get Pelimor Server info");
        client->Destroy();
        return 0;
    }
    std::printf("Connected To: Pelimor Server v%s\n\n", ConsoleText(version).c_str());
    m_permissions = permissions;
    *out = client;
    return 1;
}

void SCA_PelimorClientDeleter::operator()(SCA_PelimorInterface* client) const
{
    if (client)
        client->Destroy();
}

SCA_PelimorClientPtr SCA_Pelimor::OpenServer()
{
    SCA_PelimorInterface* client = nullptr;
    if (!ConnectServer(&client))
        return nullptr;
    return SCA_PelimorClientPtr(client);
}

int SCA_Pelimor::ShowRefusal(const SCA_PelimorClient* client, const char* format, ...)
{
    char what[SCA_PATH_SIZE * 2];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof(what), format, args);
    va_end(args);
    std::printf("%s\n", SCA_WithServerReason(client, what).c_str());
    return 0;
}
