// A real "pelmrs -console" serving its web pages over HTTPS on 127.0.0.1,
// and what the web tests do with it: the user configuration edited before
// the start, a control-port client logged in as the built-in account, and
// curl requests answered with their status, headers and body.
#pragma once

#include "LoadedConfig.h"
#include "RunTool.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_PelimorInterface.h"
#include "SPP_Config.h"
#include "SPP_Product.h"
#include "ServerProcess.h"
#include "TestSandbox.h"

#include <cctype>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace pelmr_test {

struct HttpAnswer {
    int code = -1; // curl's exit code
    int status = 0; // HTTP status
    std::string head; // the header lines
    std::string body;
    // A form post answered by a redirect to its message ("message?id=N"):
    // that location; head, status and body are then the message page's.
    std::string messageRedirect;

    // The value of the first header of that name ("" without one).
    std::string Header(const std::string& name) const
    {
        auto lower = [](std::string s) {
            for (char& c : s)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        std::string want = lower(name);
        std::size_t at = 0;
        while (at < head.size()) {
            std::size_t end = head.find("\r\n", at);
            std::string line = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
            std::size_t colon = line.find(':');
            if (colon != std::string::npos && lower(line.substr(0, colon)) == want) {
                std::size_t v = line.find_first_not_of(' ', colon + 1);
                return v == std::string::npos ? "" : line.substr(v);
            }
            if (end == std::string::npos)
                break;
            at = end + 2;
        }
        return "";
    }
    bool Has(const std::string& text) const { return body.find(text) != std::string::npos; }
};

class WebServerTest : public Sandbox {
protected:
    // The server is to serve the pages of the source tree.
    void SetUp() override
    {
        Sandbox::SetUp();
        SPP_Config config;
        SCA_ULONG error = 0;
        ASSERT_TRUE(config.Init("pelmr", &error));
        config.SetHttpdDir(PELMR_HTTPD_SOURCE_DIR);
        ASSERT_TRUE(config.SaveConfig(&error));
    }

    // Starts the console server with its control port and web interface on
    // ports the kernel chooses and waits until the web interface answers;
    // m_webPort is then its port. beforeExec as ServerProcess takes it; the
    // server names itself in its log by the product name it is given.
    void StartConsole(const std::function<void()>& beforeExec = {}, const std::string& productName = "Pelimor Server")
    {
        m_server = std::make_unique<ServerProcess>(
            Path("server.out"), std::vector<std::string>{"-console", "-control_port", "0", "-web_access_port", "0"}, -1,
            beforeExec);
        ASSERT_TRUE(m_server->WaitForText(productName + " Initialization Completed")) << m_server->Output();
        m_webPort = m_server->WebPort();
        ASSERT_GT(m_webPort, 0) << m_server->Output();
        ASSERT_TRUE(WaitForPort(m_webPort, true)) << m_server->Output();
    }

    // Changes the user configuration before the start.
    void EditUser(const std::function<void(SCA_DupConfigUser&)>& edit)
    {
        UseLoadedConfig(
            [&](SPP_Config&, SCA_DupConfigUser& user) {
                edit(user);
                ASSERT_TRUE(user.SaveConfig(nullptr));
            },
            true);
    }

    // A client of the control port logged in as the built-in account.
    SCA_PelimorInterface* Client()
    {
        if (!m_client) {
            fs::path home = Path("client");
            fs::create_directories(home);
            setenv("PELMR_HOME", home.c_str(), 1);
            m_client = std::make_unique<SCA_PelimorInterface>();
            SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
            bool ok = m_client->Connect("127.0.0.1", static_cast<SCA_USHORT>(m_server->StartedPort()), 30000, &error) &&
                      m_client->Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &status, &userId, &permissions) &&
                      status == 1;
            setenv("PELMR_HOME", Home().c_str(), 1);
            EXPECT_TRUE(ok) << error;
        }
        return m_client.get();
    }

    // A command of that name searching the inputs; its id. Planted through
    // the whole command list, which carries a configuration's names as it
    // holds them: a name no door takes for a new command (a hostile one) is
    // one a configuration may hold from before.
    SCA_ULONG AddCommand(const std::string& name, const std::vector<std::string>& inputs)
    {
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        EXPECT_TRUE(Client()->GetProductConfig(&config) && Client()->GetUserConfig(&config, &user));
        SCA_DupCommand command(&user);
        command.SetName(name.c_str());
        for (const std::string& dir : inputs)
            EXPECT_TRUE(command.AddInputDir(dir.c_str()));
        SCA_ULONG id = 0, status = 0;
        EXPECT_TRUE(user.GetCommandList()->AddCommand(&command, &id)) << name;
        EXPECT_TRUE(Client()->SetUserConfig(&user, SCA_DUP_CFG_COMMANDS)) << m_server->Output();
        EXPECT_TRUE(Client()->GetCommandInfoByName(name.c_str(), &id, &status)) << name;
        return id;
    }

    std::string Url(const std::string& rest) const
    {
        return "https://127.0.0.1:" + std::to_string(m_webPort) + "/" + rest;
    }

    // One request; args go to curl before the URL.
    HttpAnswer Http(const std::string& rest, std::vector<std::string> args = {}) const
    {
        std::vector<std::string> cmd{"curl", "-sk", "--path-as-is", "-i", "--max-time", "120"};
        cmd.insert(cmd.end(), args.begin(), args.end());
        cmd.push_back(Url(rest));
        std::string out;
        HttpAnswer a;
        a.code = RunTool(cmd, &out);
        std::size_t split = out.find("\r\n\r\n");
        a.head = out.substr(0, split);
        a.body = split == std::string::npos ? "" : out.substr(split + 4);
        std::smatch m;
        static const std::regex status("^HTTP/[0-9.]+ ([0-9]+)");
        if (std::regex_search(a.head, m, status))
            a.status = std::stoi(m[1]);
        // A message that ends a post is read as the browser reads it: from
        // the page the redirect names, with the request's headers.
        std::string location = a.Header("Location");
        if (a.status == 303 && location.rfind("message?id=", 0) == 0) {
            std::vector<std::string> headers;
            for (std::size_t i = 0; i + 1 < args.size(); ++i)
                if (args[i] == "-H")
                    headers.insert(headers.end(), {"-H", args[++i]});
            HttpAnswer message = Http(location, headers);
            message.messageRedirect = location;
            return message;
        }
        return a;
    }

    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<SCA_PelimorInterface> m_client;
    int m_webPort = 0; // where the web interface listens, once started
};

} // namespace pelmr_test
