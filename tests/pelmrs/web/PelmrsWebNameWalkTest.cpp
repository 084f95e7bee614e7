// Every page of a real "pelmrs -console" walked in the browser
// (tests/web/name_walk_run.mjs) over a configuration and reports whose every
// name is one of the hostile names: each page shows each name in the one
// shown form, never raw nor with a replacement character.
#include "HostileNames.h"
#include "RunTool.h"
#include "SCA_DupAction.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_Escape.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleText.h"
#include "SPP_Config.h"
#include "SPP_Product.h"
#include "WebServerFixture.h"

#include <fstream>
#include <regex>
#include <thread>

namespace pelmr_test {
namespace {

using namespace std::chrono_literals;

std::string Match(const std::string& text, const std::string& pattern)
{
    std::smatch m;
    std::regex re(pattern);
    return std::regex_search(text, m, re) ? std::string(m[1]) : std::string();
}

class WebNameWalkTest : public WebServerTest {
protected:
    void TearDown() override
    {
        m_client.reset();
        m_server.reset();
        Sandbox::TearDown();
    }

    void StartServer()
    {
        ASSERT_NO_FATAL_FAILURE(StartConsole());
        HttpAnswer a = Http("login", {"--data-urlencode", std::string("username=") + SPP_BUILTIN_USER_NAME,
                                      "--data-urlencode", std::string("password=") + SPP_BUILTIN_PASSWORD});
        m_session = Match(a.Header("Set-Cookie"), "^sid=([0-9a-f]{32});");
        ASSERT_EQ(m_session.size(), 32u) << a.head;
    }

    HttpAnswer Get(const std::string& rest) const { return Http(rest, {"-H", "Cookie: sid=" + m_session}); }

    // Runs the command's search through its start link and waits for its
    // end; the id of its report.
    std::string Search(SCA_ULONG cid)
    {
        std::string start =
            Match(Get("status").body, "href='(start_command\\?cid=" + std::to_string(cid) + "&token=[0-9a-f]+)'");
        EXPECT_EQ(Get(start).status, 303);
        for (auto end = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(100ms))
            if (Match(Get("command_status?cid=" + std::to_string(cid)).body, "tstatus='([0-9]+)'") == "1")
                break;
        return Match(Get("command_results?cid=" + std::to_string(cid)).body, "view_dup_set\\?rid=([0-9]+)&");
    }

    std::string m_session;
};

// A file name rule of the value, added to the list.
void AddNameRule(SCA_DupConfigUser* user, SCA_SearchRuleList* list, const std::string& value)
{
    SCA_SearchRuleFactory factory(user, 1);
    SCA_SearchRule* rule = nullptr;
    ASSERT_TRUE(list->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE));
    rule->SetOperator(SCA_RULE_OP_EQ);
    ASSERT_TRUE(static_cast<SCA_SearchRuleText*>(rule)->SetValue(value.c_str()));
}

// The name of the command that searches: its reports' labels hold a byte
// that is not UTF-8.
constexpr std::size_t kSearcher = 2;

// The configuration walked: a command named after each name, its input,
// exclude directory, rules, removal action and its rules, report title and
// host (the names after it), and a periodic job of the name running it. One
// command searches a folder of each name, holding the name and its twin;
// every other one searches a folder of its name that is gone, so that its
// start fails and says why. Reports: two of the searching command. The
// product's OEM vendor and product names are names of the table too.
TEST_F(WebNameWalkTest, BrowserWalksEveryPageAndEachShowsEveryNameInTheOneShownForm)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    const std::vector<HostileName>& names = HostileNames();
    std::vector<std::string> inputs;
    std::string json = "[";
    std::size_t size = 100;
    for (const HostileName& n : names) {
        const std::string content(size += 17, n.label[0]);
        WriteFile("walk/" + n.bytes + "/" + n.bytes, content);
        WriteFile("walk/" + n.bytes + "/twin/" + n.bytes, content);
        inputs.push_back(Path("walk/" + n.bytes).string());
        json += std::string(json.size() > 1 ? "," : "") + "{\"label\":\"" + n.label + "\",\"shown\":\"";
        SCA_AppendJsonValue(json, n.shown);
        json += "\"}";
    }
    json += "]";
    std::ofstream(Path("names.json")) << json;

    SCA_ULONG searcher = SCA_NONE;
    EditUser([&](SCA_DupConfigUser& user) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string& name = names[i].bytes;
            const std::string& next = names[(i + 1) % names.size()].bytes;
            const std::string& host = names[(i + 2) % names.size()].bytes;
            SCA_DupCommand command(&user);
            command.SetName(name.c_str());
            if (i == kSearcher) {
                for (const std::string& input : inputs)
                    ASSERT_TRUE(command.AddInputDir(input.c_str()));
            } else {
                ASSERT_TRUE(command.AddInputDir(Path("gone/" + name).c_str()));
                ASSERT_NO_FATAL_FAILURE(AddNameRule(&user, command.GetSearchRules(), name));
            }
            command.GetExcludeDirs()->Clear();
            ASSERT_TRUE(command.GetExcludeDirs()->AddField(Path("excluded/" + name).c_str(), "", 0));
            command.SetReportTitle(next.c_str());
            command.SetHostName(host.c_str());
            SCA_DupAction* action = nullptr;
            ASSERT_TRUE(command.AddAction(&action));
            action->SetActionType(SCA_DUP_ACTION_MOVE);
            action->SetActionValue(Path("moved/" + name).c_str());
            ASSERT_NO_FATAL_FAILURE(AddNameRule(&user, action->GetSelectRules(), next));
            SCA_ULONG cid = SCA_NONE;
            ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &cid));
            if (i == kSearcher)
                searcher = cid;
            SCA_PeriodicJob* job = nullptr;
            ASSERT_TRUE(user.GetPeriodicJobs()->AddJobA(name.c_str(), &job) && job);
            job->SetTimeValue(30);
            ASSERT_TRUE(job->AddCommand(cid));
        }
    });
    StartServer();
    // The product's OEM names, which every page's header and title show.
    {
        SPP_Config product;
        SCA_PelimorInterface* client = Client();
        ASSERT_TRUE(client->GetProductConfig(&product)) << m_server->Output();
        product.SetOemVendorName(names[0].bytes.c_str());
        product.SetOemProductName(names[3].bytes.c_str());
        ASSERT_TRUE(client->SetProductConfig(&product)) << m_server->Output();
        m_client.reset();
    }
    for (int run = 0; run < 2; ++run)
        ASSERT_FALSE(Search(searcher).empty()) << m_server->Output();

    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node", (web / "name_walk_run.mjs").string(), "--url", Url(""), "--user", SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD, "--names", Path("names.json").string(), "--shots", shotDir},
                       &out);
    EXPECT_EQ(code, 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("name walk run passed"), std::string::npos) << out;
}

} // namespace
} // namespace pelmr_test
