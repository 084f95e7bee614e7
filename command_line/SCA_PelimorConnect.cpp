// The connection and login step of the server commands.
#include "SCA_Pelimor.h"

#include "SCA_PelimorInterface.h"
#include "SPP_Product.h"

#include <cstdio>
#include <new>
#include <string>

int SCA_Pelimor::ConnectServer(SCA_PelimorInterface** out)
{
    *out = nullptr;
    std::string host = OptionText("host");
    if (host.empty())
        host = "localhost";
    SCA_USHORT port = 0;
    if (!m_options.GetField("port", &port) || port == 0) {
        port = m_configUser.GetConnectControlPort();
        if (port == 0)
            port = SPP_GetControlPort(SPP_PRODUCT_SERVER);
    }
    std::string user = OptionText("user");
    if (user.empty())
        user = m_config.GetDefaultUserName();
    std::string password = OptionText("password");
    if (password.empty())
        password = m_config.GetDefaultPassword();

    SCA_PelimorInterface* client = new (std::nothrow) SCA_PelimorInterface();
    SCA_ULONG error = 0;
    if (!client || !client->Connect(host.c_str(), port, 1000, &error)) {
        std::printf("\nCannot connect to Pelimor Server @ %s:%ld\n", ConsoleText(host.c_str()).c_str(),
                    static_cast<long>(port));
        if (client)
            client->Destroy();
        return 0;
    }
    SCA_ULONG loginStatus = 0;
    SCA_ULONG userId = 0;
    SCA_ULONG permissions = 0;
    if (!client->Login(user.c_str(), password.c_str(), &loginStatus, &userId, &permissions) || loginStatus != 1) {
        std::printf("\nCannot login to Pelimor Server - %s@%s\n", ConsoleText(user.c_str()).c_str(),
                    ConsoleText(host.c_str()).c_str());
        client->Destroy();
        return 0;
    }
    *out = client;
    return 1;
}
