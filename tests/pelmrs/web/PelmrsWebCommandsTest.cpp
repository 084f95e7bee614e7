// The command editing pages of a real "pelmrs -console" over HTTPS on
// 127.0.0.1, driven with curl as a browser would post them: commands and
// their inputs, exclusions and options, rules and their pickers, removal
// actions, periodic jobs and the ad-hoc search. Every change is checked in
// the user configuration file the server wrote, not only on the page.
#include "HostileNames.h"
#include "ImmutableDir.h"
#include "RunTool.h"
#include "SCA_DupAction.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_Escape.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_SearchRuleAttr.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSize.h"
#include "SCA_SearchRuleTag.h"
#include "SCA_SqlInterface.h"
#include "SCA_SqlManager.h"
#include "SPP_Config.h"
#include "SPP_Product.h"
#include "SPP_ReportFormat.h"
#include "ServerProcess.h"
#include "TestCaseName.h"
#include "WebServerFixture.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>
#include <tuple>

namespace pelmr_test {
namespace {

using namespace std::chrono_literals;

constexpr char kTokenMissing[] = "Cannot access the security token.";

struct Answer {
    int status = 0;
    std::string head;
    std::string location;
    std::string body;
};

std::string Match(const std::string& text, const std::string& pattern)
{
    std::smatch m;
    std::regex re(pattern);
    return std::regex_search(text, m, re) ? std::string(m[1]) : std::string();
}

// The first message of a message page ("" when none).
std::string Message(const Answer& a)
{
    return Match(a.body, "<div class='(?:error|info)_message'[^>]*><p>(.*?)</p>");
}

// A form body: name=value pairs, percent-encoded by curl.
using Form = std::vector<std::pair<std::string, std::string>>;

class WebCommandsTest : public WebServerTest {
protected:
    void TearDown() override
    {
        m_client.reset();
        if (m_server) {
            kill(m_server->Pid(), SIGTERM);
            m_server->WaitExit();
        }
        Sandbox::TearDown();
    }

    // beforeExec runs in the server's process before it starts.
    void Start(const std::function<void()>& beforeExec = {})
    {
        ASSERT_NO_FATAL_FAILURE(StartConsole(beforeExec));
        Answer a = Post("login", {{"username", SPP_BUILTIN_USER_NAME}, {"password", SPP_BUILTIN_PASSWORD}});
        m_cookie = Match(a.head, "sid=([0-9a-f]{32});");
        ASSERT_FALSE(m_cookie.empty()) << a.body;
        m_token = Token("add_command");
        ASSERT_FALSE(m_token.empty());
    }

    Answer Request(const std::string& rest, const std::vector<std::string>& more)
    {
        std::vector<std::string> cmd{"curl", "-sk", "-i", "--max-time", "120", "-H", "Cookie: sid=" + m_cookie};
        cmd.insert(cmd.end(), more.begin(), more.end());
        cmd.push_back("https://127.0.0.1:" + std::to_string(m_webPort) + "/" + rest);
        std::string out;
        RunTool(cmd, &out);
        Answer a;
        std::size_t split = out.find("\r\n\r\n");
        a.head = out.substr(0, split);
        a.body = split == std::string::npos ? "" : out.substr(split + 4);
        std::string status = Match(a.head, "^HTTP/[0-9.]+ ([0-9]+)");
        a.status = status.empty() ? 0 : std::stoi(status);
        a.location = Match(a.head, "\r\n[Ll]ocation: ([^\r\n]*)");
        // A message that ends a post is read from the page the redirect
        // names, as a browser does.
        if (a.status == 303 && a.location.rfind("message?id=", 0) == 0)
            return Request(a.location, {});
        return a;
    }

    Answer Get(const std::string& rest) { return Request(rest, {}); }

    // Posts each form to the page in turn over one connection (one curl,
    // its transfers joined by --next), each redirect followed as a browser
    // does; the message each post ended with, in order.
    std::vector<std::string> PostMessages(const std::string& rest, const std::vector<Form>& forms)
    {
        static const std::string kEnd = "\n--answer-end--\n";
        std::vector<std::string> cmd{"curl"};
        for (const Form& form : forms) {
            if (cmd.size() > 1)
                cmd.push_back("--next");
            cmd.insert(cmd.end(), {"-sk", "-L", "--max-time", "120", "-H", "Cookie: sid=" + m_cookie, "-w", kEnd,
                                   "--data-urlencode", "token=" + m_token});
            for (const auto& [name, value] : form)
                cmd.insert(cmd.end(), {"--data-urlencode", name + "=" + value});
            cmd.push_back("https://127.0.0.1:" + std::to_string(m_webPort) + "/" + rest);
        }
        std::string out;
        RunTool(cmd, &out);
        std::vector<std::string> messages;
        for (std::size_t at = 0, end; (end = out.find(kEnd, at)) != std::string::npos; at = end + kEnd.size())
            messages.push_back(
                Match(out.substr(at, end - at), "<div class='(?:error|info)_message'[^>]*><p>(.*?)</p>"));
        return messages;
    }

    // Posts the form; the session's token is added unless withToken is 0.
    Answer Post(const std::string& rest, const Form& form, int withToken = 1)
    {
        std::vector<std::string> args;
        if (withToken && !m_token.empty())
            args.insert(args.end(), {"--data-urlencode", "token=" + m_token});
        for (const auto& [name, value] : form)
            args.insert(args.end(), {"--data-urlencode", name + "=" + value});
        if (args.empty())
            args.insert(args.end(), {"--data", ""});
        return Request(rest, args);
    }

    std::string Token(const std::string& page) { return Match(Get(page).body, "name='token' value='([0-9a-f]+)'"); }

    // The user configuration as the server last saved it.
    std::unique_ptr<SCA_DupConfigUser> Saved()
    {
        SPP_Config* config = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_savedLock);
            m_savedConfigs.push_back(std::make_unique<SPP_Config>());
            config = m_savedConfigs.back().get();
        }
        config->Init("pelmr", nullptr);
        config->LoadConfig(nullptr);
        auto user = std::make_unique<SCA_DupConfigUser>(config, nullptr);
        user->Init(config, nullptr);
        EXPECT_TRUE(user->LoadConfig(config));
        return user;
    }

    // The saved commands and jobs (the secrets of a saved file are sealed
    // anew at every serialisation, so the whole file is not compared).
    std::unique_ptr<SCA_ConfigObj> Snapshot()
    {
        auto user = Saved();
        auto obj = std::make_unique<SCA_ConfigObj>("Snapshot");
        user->GetCommandList()->Serialize(obj->AddConfigObj("Commands"));
        user->GetPeriodicJobs()->Serialize(obj->AddConfigObj("Jobs"));
        return obj;
    }

    SCA_DupCommand* SavedCommand(SCA_DupConfigUser* user, const std::string& name)
    {
        SCA_DupCommand* c = nullptr;
        user->GetCommand(name.c_str(), &c);
        return c;
    }

    // Adds a command through the page; its id.
    SCA_ULONG AddCommand(const std::string& name)
    {
        Answer a = Post("add_command", {{"command_name", name}});
        EXPECT_EQ(a.status, 303) << Message(a);
        auto user = Saved();
        SCA_DupCommand* c = SavedCommand(user.get(), name);
        EXPECT_NE(c, nullptr) << name;
        return c ? c->GetId() : SCA_NONE;
    }

    std::string Cid(SCA_ULONG id) { return "cid=" + std::to_string(id); }

    // A directory with one pair of .txt and one pair of .dat duplicates.
    std::string MixedTree(const std::string& name)
    {
        WriteFile(name + "/a.txt", "same text\n");
        WriteFile(name + "/b/a-copy.txt", "same text\n");
        WriteFile(name + "/c.dat", "same data!\n");
        WriteFile(name + "/d/c-copy.dat", "same data!\n");
        return Path(name).string();
    }

    SCA_PelimorInterface* Client()
    {
        if (!m_client) {
            fs::path home = Path("client");
            fs::create_directories(home);
            setenv("PELMR_HOME", home.c_str(), 1);
            m_client = std::make_unique<SCA_PelimorInterface>();
            SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
            std::string out = m_server->Output();
            int control = std::stoi(Match(out, "Started on - [^:\\n]+:([0-9]+)"));
            bool ok = m_client->Connect("127.0.0.1", static_cast<SCA_USHORT>(control), 30000, &error) &&
                      m_client->Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &status, &userId, &permissions);
            setenv("PELMR_HOME", Path("home").c_str(), 1);
            EXPECT_TRUE(ok) << error;
        }
        return m_client.get();
    }

    bool WaitForState(SCA_ULONG id, const std::string& wanted, std::chrono::seconds limit = 120s)
    {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (Match(Get("command_status?cid=" + std::to_string(id)).body, "tstatus='([0-9]+)'") == wanted)
                return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    // Waits until the command's last task no longer runs.
    bool WaitForEnd(SCA_ULONG id)
    {
        auto end = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < end) {
            std::string state = Match(Get("command_status?" + Cid(id)).body, "tstatus='([0-9]+)'");
            if (!state.empty() && state != "10" && state != "11" && state != "12" && state != "14")
                return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }

    // What the command's next search, started by its link, finds: the file
    // name of each set's original, "*" after a set whose files its actions
    // chose, sorted and joined by ",".
    std::string NextSearchFinds(SCA_ULONG id)
    {
        EXPECT_EQ(Get("start_command?" + Cid(id) + "&token=" + m_token).status, 303);
        EXPECT_TRUE(WaitForEnd(id));
        std::string page = Get("command_results?" + Cid(id)).body;
        static const std::regex row(
            "src='resources/dupset(_sel)?_16px\\.png'></td><td><a href='view_dup_set[^']*'[^>]*>"
            "[^<]*/([^/<]+)</a>");
        std::vector<std::string> sets;
        for (std::sregex_iterator it(page.begin(), page.end(), row), end; it != end; ++it)
            sets.push_back(std::string((*it)[2]) + ((*it)[1].matched ? "*" : ""));
        std::sort(sets.begin(), sets.end());
        std::string out;
        for (const std::string& set : sets)
            out += (out.empty() ? "" : ",") + set;
        return out;
    }

    // The descriptions of the saved rules of the command, or of its first
    // action, joined by "; ".
    std::string SavedRules(const std::string& name, bool action)
    {
        auto user = Saved();
        SCA_DupCommand* c = SavedCommand(user.get(), name);
        if (!c || (action && !c->GetActionList()->GetHead()))
            return "(none)";
        SCA_SearchRuleList* rules =
            action ? c->GetActionList()->GetHead()->element->GetSelectRules() : c->GetSearchRules();
        std::string out;
        for (SCA_ListItem<SCA_SearchRule*>& item : *rules->GetRuleList()) {
            char description[SCA_NAME_SIZE] = {};
            item.element->BuildDescription(description, sizeof(description));
            out += (out.empty() ? "" : "; ") + std::string(description);
        }
        return out;
    }

    // The product configurations the loaded user configurations refer to.
    std::mutex m_savedLock;
    std::vector<std::unique_ptr<SPP_Config>> m_savedConfigs;
    std::string m_cookie;
    std::string m_token;
};

class WebCommandsThreadTest : public WebCommandsTest {};

// --- Commands, inputs and exclusions.

TEST_F(WebCommandsTest, AddCommandRefusesTakenSpecialEmptyAndOverLongNames)
{
    Start();
    AddCommand("Photos");
    EXPECT_EQ(Message(Post("add_command", {{"command_name", "Photos"}})), "Photos - Command Already Exists");
    EXPECT_EQ(Message(Post("add_command", {{"command_name", "a/b"}})),
              "The command name contains one or more special characters.");
    EXPECT_EQ(Message(Post("add_command", {{"command_name", ""}})), "Please, enter a unique command name.");
    EXPECT_EQ(Message(Post("add_command", {{"command_name", std::string(260, 'n')}})),
              "The value of the field command_name is too long.");
    EXPECT_EQ(Saved()->GetCommandList()->Count(), 1u);
    // Ids start at 0: a page without "cid" must not open the first command.
    EXPECT_EQ(Message(Get("edit_command")), "Invalid command ID - 0");
    EXPECT_EQ(Message(Post("command_add_dir", {{"input_dir", "/srv"}})), "Invalid command ID - 0");
}

TEST_F(WebCommandsTest, InputsAndExclusionsAreSavedAtOnceAndAddressedByPosition)
{
    Start();
    SCA_ULONG id = AddCommand("Inputs");
    std::string one = Path("one").string(), two = Path("two").string();
    EXPECT_EQ(Post("command_add_dir?" + Cid(id), {{"input_dir", one}}).status, 303);
    EXPECT_EQ(Post("command_add_dir?" + Cid(id), {{"input_dir", one}}).status, 303);
    EXPECT_EQ(Post("command_add_dir?" + Cid(id), {{"input_dir", two}}).location, "edit_command?" + Cid(id));
    {
        auto user = Saved();
        SCA_List<SCA_ULONG>* inputs = SavedCommand(user.get(), "Inputs")->GetInputs();
        ASSERT_EQ(inputs->Count(), 2u);
        EXPECT_EQ(std::string(inputs->GetHead()->name), one);
    }
    EXPECT_EQ(Message(Get("command_edit_dir?" + Cid(id) + "&did=2")), "Invalid input directory ID - 2");
    EXPECT_EQ(Post("command_edit_dir?" + Cid(id) + "&did=1", {{"input_dir", two + "x"}}).status, 303);
    EXPECT_EQ(Post("command_delete_dir?" + Cid(id) + "&did=0", {}).status, 303);
    {
        auto user = Saved();
        SCA_List<SCA_ULONG>* inputs = SavedCommand(user.get(), "Inputs")->GetInputs();
        ASSERT_EQ(inputs->Count(), 1u);
        EXPECT_EQ(std::string(inputs->GetHead()->name), two + "x");
    }
    EXPECT_EQ(Post("command_delete_exclude_dirs?" + Cid(id), {}).status, 303);
    EXPECT_EQ(Post("command_add_exclude_dir?" + Cid(id), {{"exclude_dir", "/srv/cache"}}).status, 303);
    EXPECT_EQ(Message(Post("command_add_exclude_dir?" + Cid(id), {{"exclude_dir", "relative/dir"}})),
              "Cannot add exclude directory.");
    EXPECT_EQ(Post("command_edit_exclude_dir?" + Cid(id) + "&did=0", {{"exclude_dir", "/srv/other"}}).status, 303);
    auto user = Saved();
    SCA_ConfigObj* excluded = SavedCommand(user.get(), "Inputs")->GetExcludeDirs();
    ASSERT_EQ(excluded->GetFieldCount(), 1u);
    EXPECT_TRUE(excluded->IsFieldExists("/srv/other"));
}

// An entry edited to the folder another entry of its list holds (typed as
// it shows, or in escapes that stand for the same bytes) is refused and the
// list stays as it was: the command never holds a folder twice, which the
// control port refuses, so the client still saves it. Saved as it shows,
// an entry is no change.
TEST_F(WebCommandsTest, EntryEditedToAnotherEntrysFolderIsRefusedAndTheClientStillSavesTheCommand)
{
    Start();
    SCA_ULONG id = AddCommand("Twice");
    struct List {
        const char* add;
        const char* edit;
        const char* field;
        const char* refused;
    };
    const std::string first = "/srv/caf\xe9", second = "/srv/other";
    for (const List& l : {List{"command_add_dir", "command_edit_dir", "input_dir", "Cannot add input directory."},
                          List{"command_add_exclude_dir", "command_edit_exclude_dir", "exclude_dir",
                               "Cannot add exclude directory."}}) {
        SCOPED_TRACE(l.field);
        ASSERT_EQ(Post(std::string(l.add) + "?" + Cid(id), {{l.field, first}}).status, 303);
        ASSERT_EQ(Post(std::string(l.add) + "?" + Cid(id), {{l.field, second}}).status, 303);
        const std::string list = SCA_ShownName(first) + " " + SCA_ShownName(second);
        auto entries = [&] {
            auto user = Saved();
            SCA_DupCommand* c = SavedCommand(user.get(), "Twice");
            std::string out;
            if (std::string(l.field) == "input_dir")
                for (SCA_ListItem<SCA_ULONG>& item : *c->GetInputs())
                    out += (out.empty() ? "" : " ") + SCA_ShownName(item.name);
            else
                for (SCA_Field* f = c->GetExcludeDirs()->GetHead(); f; f = f->GetNext())
                    if (std::string(f->GetName()).rfind("/srv/", 0) == 0)
                        out += (out.empty() ? "" : " ") + SCA_ShownName(f->GetName());
            return out;
        };
        ASSERT_EQ(entries(), list);
        int secondAt = 1;
        if (std::string(l.field) == "exclude_dir") {
            auto user = Saved();
            secondAt = static_cast<int>(SavedCommand(user.get(), "Twice")->GetExcludeDirs()->GetFieldCount()) - 1;
        }
        const std::string edit = std::string(l.edit) + "?" + Cid(id) + "&did=" + std::to_string(secondAt);
        for (const std::string& typed : {SCA_ShownName(first), std::string("/srv/caf\\xE9")})
            EXPECT_EQ(Message(Post(edit, {{l.field, typed}})), l.refused) << typed;
        EXPECT_EQ(entries(), list);
        EXPECT_EQ(Post(edit, {{l.field, SCA_ShownName(second)}}).status, 303);
        EXPECT_EQ(entries(), list);
    }
    SPP_Config product;
    SCA_DupConfigUser user(&product, nullptr);
    SCA_DupCommand command(&user);
    ASSERT_TRUE(Client()->GetCommand(id, &command));
    command.SetReportTitle("Saved by the client");
    EXPECT_TRUE(Client()->SetCommand(id, &command)) << m_server->Output();
}

TEST_F(WebCommandsTest, OptionsFormStoresTheLimitsAndTheSavedFileHoldsThem)
{
    Start();
    SCA_ULONG id = AddCommand("Options");
    Answer a = Post("edit_command_options?" + Cid(id), {{"report_title", ""},
                                                        {"scanners", "0"},
                                                        {"threads", "4000000000"},
                                                        {"max_sets", "0"},
                                                        {"signature_type", "7"},
                                                        {"perf_mode", "2"},
                                                        {"command_report_format", "5"}});
    EXPECT_EQ(a.location, "edit_command?" + Cid(id)) << Message(a);
    SPP_Config config;
    config.Init("pelmr", nullptr);
    auto user = Saved();
    SCA_DupCommand* c = SavedCommand(user.get(), "Options");
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->GetReportTitle(), "Duplicate Files Report");
    EXPECT_EQ(c->GetDirScanThreads(), 1u);
    EXPECT_EQ(c->GetStreamCount(), SPP_GetMaxProcThreads(config.GetProductType()));
    EXPECT_EQ(c->GetMaxDupFileSet(), 10000u);
    EXPECT_EQ(c->GetSignatureType(), 7u);
    EXPECT_EQ(c->GetPerfMode(), 2u);
    EXPECT_EQ(c->GetSaveReport(), 0);
    EXPECT_EQ(c->GetSaveReportFormat(), 5u);
    // A ticked box sets the flag; the next post without it clears it again.
    Post("edit_command_options?" + Cid(id), {{"command_save_report", "on"}});
    EXPECT_EQ(SavedCommand(Saved().get(), "Options")->GetSaveReport(), 1);
    Post("edit_command_options?" + Cid(id), {});
    EXPECT_EQ(SavedCommand(Saved().get(), "Options")->GetSaveReport(), 0);
}

// A refused value stores nothing: not the field, not the others posted with it.
struct BadValue {
    const char* page; // with "%" for the command id
    const char* field;
    std::string value;
    const char* message;
};

class WebCommandsBadValueTest : public WebCommandsTest, public testing::WithParamInterface<BadValue> {};

TEST_P(WebCommandsBadValueTest, IsRefusedNamingTheFieldAndNothingIsStored)
{
    Start();
    SCA_ULONG id = AddCommand("Target");
    Post("add_command_action?" + Cid(id), {{"original_mode", "0"}, {"action_type", "2"}});
    Post("add_job", {{"job_name", "J"}, {"job_value", "5"}, {"job_units", "2"}, {"job_commands", "0"}});
    std::unique_ptr<SCA_ConfigObj> beforeObj = Snapshot();
    std::string page = GetParam().page;
    std::size_t at = page.find('%');
    if (at != std::string::npos)
        page.replace(at, 1, std::to_string(id));
    Form form{{GetParam().field, GetParam().value}, {"report_title", "Changed"}};
    if (page.rfind("add_job", 0) == 0 || page.rfind("edit_job", 0) == 0)
        form = {{"job_name", "J"},
                {"job_value", "5"},
                {"job_units", "2"},
                {"job_commands", "0"},
                {GetParam().field, GetParam().value}};
    if (std::string(GetParam().field) == "job_units")
        form = {{"job_name", "J2"}, {"job_value", "5"}, {"job_units", GetParam().value}, {"job_commands", "0"}};
    Answer a = Post(page, form);
    EXPECT_EQ(Message(a), GetParam().message);
    EXPECT_TRUE(beforeObj->IsEqualTree(Snapshot().get()));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, WebCommandsBadValueTest,
    testing::Values(
        BadValue{"edit_command_options?cid=%", "signature_type", "3", "Invalid value of the field signature_type."},
        BadValue{"edit_command_options?cid=%", "signature_type", "x", "Invalid value of the field signature_type."},
        BadValue{"edit_command_options?cid=%", "perf_mode", "3", "Invalid value of the field perf_mode."},
        BadValue{"edit_command_options?cid=%", "command_report_format", "3",
                 "Invalid value of the field command_report_format."},
        BadValue{"edit_command_options?cid=%", "threads", "4294967296", "Invalid value of the field threads."},
        BadValue{"edit_command_options?cid=%", "host_name", std::string(260, 'h'),
                 "The value of the field host_name is too long."},
        BadValue{"edit_command_options?cid=%", "command_report_file", std::string(4096, 'f'),
                 "The value of the field command_report_file is too long."},
        BadValue{"edit_command_actions?cid=%", "actions_mode", "2", "Invalid value of the field actions_mode."},
        BadValue{"edit_command_rules?cid=%", "rules_logic", "2", "Invalid value of the field rules_logic."},
        BadValue{"edit_command_action?cid=%&aid=0", "original_mode", "3", "Invalid value of the field original_mode."},
        BadValue{"edit_command_action?cid=%&aid=0", "action_type", "7", "Invalid value of the field action_type."},
        BadValue{"edit_command_action?cid=%&aid=0", "action_type", "0", "Invalid value of the field action_type."},
        BadValue{"edit_command_action?cid=%&aid=0", "action_value", std::string(4096, 'v'),
                 "The value of the field action_value is too long."},
        BadValue{"add_job", "job_units", "5", "Invalid value of the field job_units."},
        BadValue{"edit_job?jid=0", "job_day", "8", "Invalid value of the field job_day."},
        BadValue{"edit_job?jid=0", "job_day", "0", "Invalid value of the field job_day."},
        BadValue{"edit_job?jid=0", "job_time", "24:00", "Set time of the day (HH:MM) to execute the test."},
        BadValue{"edit_job?jid=0", "job_time", "9:30", "Set time of the day (HH:MM) to execute the test."},
        BadValue{"edit_job?jid=0", "job_time", "12:60", "Set time of the day (HH:MM) to execute the test."},
        BadValue{"rename_command?cid=%", "command_name", std::string(260, 'r'),
                 "The value of the field command_name is too long."},
        BadValue{"command_add_dir?cid=%", "input_dir", std::string(4096, 'd'),
                 "The value of the field input_dir is too long."}),
    [](const testing::TestParamInfo<BadValue>& info) {
        std::string page = info.param.page;
        return CaseName(page.substr(0, page.find('?')) + " " + info.param.field + " " + std::to_string(info.index));
    });

TEST_F(WebCommandsTest, RenameToOwnNameGoesToStatusAndTakenNameIsRefused)
{
    Start();
    SCA_ULONG first = AddCommand("First");
    AddCommand("Second");
    EXPECT_EQ(Post("rename_command?" + Cid(first), {{"command_name", "First"}}).location, "status");
    EXPECT_EQ(Message(Post("rename_command?" + Cid(first), {{"command_name", "Second"}})),
              "The specified command name is already in use.");
    EXPECT_EQ(Post("rename_command?" + Cid(first), {{"command_name", "Renamed"}}).location,
              "edit_command?" + Cid(first));
    EXPECT_NE(SavedCommand(Saved().get(), "Renamed"), nullptr);
}

// A command whose stored name holds what the name rule refuses (a
// backslash, a colon, a control character) and a byte that is not UTF-8:
// the rename form shows the name escaped, saved unchanged it keeps it, and
// a name typed with escapes is the bytes they stand for, held to the rule.
TEST_F(WebCommandsTest, RenameSavedAsShownKeepsTheNameAndTypedEscapesAreBytes)
{
    // Held from before: no door takes such a name for a new command.
    const std::string name = "Old\\dir: caf\xe9\t";
    EditUser([&](SCA_DupConfigUser& user) {
        SCA_ULONG held = 0;
        ASSERT_TRUE(user.GetCommandList()->AddCommand(name.c_str(), &held));
    });
    Start();
    SCA_ULONG id = SCA_NONE, status = 0;
    ASSERT_TRUE(Client()->GetCommandInfoByName(name.c_str(), &id, &status));
    const std::string shown = Match(Get("rename_command?" + Cid(id)).body, "name='command_name'[^>]*value='([^']*)'");
    ASSERT_EQ(shown, "Old\\\\dir: caf\\xe9\\t");
    EXPECT_EQ(Post("rename_command?" + Cid(id), {{"command_name", shown}}).location, "status");
    EXPECT_NE(SavedCommand(Saved().get(), name), nullptr);
    EXPECT_EQ(Message(Post("rename_command?" + Cid(id), {{"command_name", shown + "x"}})),
              "The command name contains one or more special characters.");
    EXPECT_EQ(Post("rename_command?" + Cid(id), {{"command_name", "New caf\\xe9"}}).location,
              "edit_command?" + Cid(id));
    EXPECT_NE(SavedCommand(Saved().get(), "New caf\xe9"), nullptr);
}

// Every form that takes a new name or folder reads it as the forms show
// one: a typed "\xe9" is that byte, a typed "\\" one backslash, a typed
// "\n" a line end; a text without escapes reads as typed.
TEST_F(WebCommandsTest, AddFormsReadTypedEscapesAsTheBytesTheyStandFor)
{
    Start();
    ASSERT_EQ(Post("add_command", {{"command_name", "Typed caf\\xe9"}}).status, 303);
    auto user = Saved();
    SCA_DupCommand* c = SavedCommand(user.get(), "Typed caf\xe9");
    ASSERT_NE(c, nullptr);
    const std::string id = std::to_string(c->GetId());
    const std::string folder = WriteFile("caf\xe9/a.txt", "same\n").parent_path().string();
    WriteFile("caf\xe9/b.txt", "same\n");
    struct Typed {
        std::string page;
        Form fields;
    };
    const Typed typed[] = {
        {"command_add_dir?cid=" + id, {{"input_dir", "/typed/caf\\xe9 \\\\ plain\\x41"}}},
        {"command_add_exclude_dir?cid=" + id, {{"exclude_dir", "/typed/ex\\\\cl \\u202e"}}},
        {"add_command_action?cid=" + id,
         {{"original_mode", "2"}, {"original_location", "/typed/orig\\n"}, {"action_type", "2"}}},
        {"add_job", {{"job_name", "Job caf\\xe9"}, {"job_value", "1"}, {"job_units", "1"}, {"job_commands", id}}},
        {"duplicates", {{"duplicates_locations_mode", "1"}, {"duplicates_locations_value", Path("caf\\xe9").string()}}},
    };
    for (const Typed& t : typed) {
        Answer a = Post(t.page, t.fields);
        EXPECT_EQ(a.status, 303) << t.page << ": " << Message(a);
    }
    user = Saved();
    c = SavedCommand(user.get(), "Typed caf\xe9");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->GetInputs()->GetHead(), nullptr);
    EXPECT_STREQ(c->GetInputs()->GetHead()->name, "/typed/caf\xe9 \\ plain\\x41");
    EXPECT_TRUE(c->GetExcludeDirs()->IsFieldExists("/typed/ex\\cl \xe2\x80\xae"));
    ASSERT_EQ(c->GetActionList()->Count(), 1u);
    EXPECT_STREQ(c->GetActionList()->GetHead()->element->GetOriginalLocation(), "/typed/orig\n");
    SCA_PeriodicJob* job = nullptr;
    EXPECT_TRUE(user->GetPeriodicJobs()->GetJobA("Job caf\xe9", &job) && job);
    SCA_DupCommand* adHoc = SavedCommand(user.get(), "Search Duplicates In Directory");
    ASSERT_NE(adHoc, nullptr);
    ASSERT_NE(adHoc->GetInputs()->GetHead(), nullptr);
    EXPECT_EQ(adHoc->GetInputs()->GetHead()->name, folder);
}

// A typed escape that stands for a byte a name refuses (a line end, an
// escape, a C1 control) meets the name's rule as that byte; one that would
// stand for a zero byte or a '/' stands for itself, so no field gains a
// byte the forms never show as an escape.
TEST_F(WebCommandsTest, TypedEscapesOfRefusedBytesMeetTheNameRulesAndNoneMakesAZeroOrASlash)
{
    Start();
    const SCA_ULONG id = AddCommand("Escapes");
    const std::string job = "add_job";
    auto jobForm = [&](const std::string& name) {
        return Form{{"job_name", name}, {"job_value", "1"}, {"job_units", "1"}, {"job_commands", std::to_string(id)}};
    };
    struct Refused {
        std::string page;
        Form form;
        const char* message;
    };
    const char* kSpecial = "The command name contains one or more special characters.";
    const char* kControl = "The periodic job name contains one or more control characters.";
    for (const Refused& r :
         {Refused{"add_command", {{"command_name", "Line\\nEnd"}}, kSpecial},
          Refused{"add_command", {{"command_name", "Start \\x01"}}, kSpecial},
          Refused{"rename_command?" + Cid(id), {{"command_name", "Tab\\tbed"}}, kSpecial},
          Refused{job, jobForm("Job\\r"), kControl}, Refused{job, jobForm("Job \\x1b[31m"), kControl},
          Refused{job, jobForm("Job \\u0085"), kControl}, Refused{job, jobForm("Job \\x7f"), kControl}}) {
        SCOPED_TRACE(r.form.front().second);
        EXPECT_EQ(Message(Post(r.page, r.form)), r.message);
    }
    ASSERT_EQ(Post(job, jobForm("Job \\x00 a\\x2fb")).status, 303);
    ASSERT_EQ(Post("command_add_dir?" + Cid(id), {{"input_dir", "/srv/a\\x2fb \\x00"}}).status, 303);
    auto user = Saved();
    EXPECT_EQ(user->GetCommandList()->Count(), 1u);
    EXPECT_NE(SavedCommand(user.get(), "Escapes"), nullptr);
    ASSERT_EQ(user->GetPeriodicJobs()->Count(), 1u);
    SCA_PeriodicJob* saved = nullptr;
    EXPECT_TRUE(user->GetPeriodicJobs()->GetJobA("Job \\x00 a\\x2fb", &saved) && saved);
    SCA_DupCommand* c = SavedCommand(user.get(), "Escapes");
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->GetInputs()->GetHead(), nullptr);
    EXPECT_STREQ(c->GetInputs()->GetHead()->name, "/srv/a\\x2fb \\x00");
}

TEST_F(WebCommandsTest, RunningCommandIsNeitherRenamedNorDeletedAndAFinishedOneGoesWithItsTask)
{
    Start();
    SCA_ULONG id = AddCommand("Busy");
    // Two large sparse files of one size keep the search hashing.
    fs::create_directories(Path("long"));
    for (const char* name : {"long/a.bin", "long/b.bin"}) {
        int fd = open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(256) << 30), 0);
        close(fd);
    }
    Post("command_add_dir?" + Cid(id), {{"input_dir", Path("long").string()}});
    ASSERT_EQ(Get("start_command?" + Cid(id) + "&token=" + m_token).status, 303);
    ASSERT_TRUE(WaitForState(id, "11"));
    EXPECT_EQ(Message(Get("rename_command?" + Cid(id))),
              "Busy - Command is Running<br>Stop the command and try again.");
    EXPECT_EQ(Message(Post("delete_command?" + Cid(id), {})),
              "The command is running. Stop the command and try again.");
    EXPECT_NE(SavedCommand(Saved().get(), "Busy"), nullptr);
    Post("stop_command?" + Cid(id), {});
    ASSERT_TRUE(WaitForEnd(id));
    Answer a = Post("delete_command?" + Cid(id), {});
    EXPECT_EQ(a.location, "status") << Message(a);
    EXPECT_EQ(SavedCommand(Saved().get(), "Busy"), nullptr);
    EXPECT_EQ(Match(Get("status").body, "(Busy)"), "");
}

// The delete's question names the periodic jobs that name the command, each
// of which is disabled when it next starts without it.
TEST_F(WebCommandsTest, DeleteQuestionNamesTheJobsThatNameTheCommand)
{
    EditUser([](SCA_DupConfigUser& user) {
        SCA_ULONG named = 0, other = 0;
        ASSERT_TRUE(user.GetCommandList()->AddCommand("Named", &named));
        ASSERT_TRUE(user.GetCommandList()->AddCommand("Other", &other));
        for (const char* name : {"Week<ly>", "Nightly"}) {
            SCA_PeriodicJob* job = nullptr;
            ASSERT_TRUE(user.GetPeriodicJobs()->AddJobA(name, &job));
            ASSERT_TRUE(job->AddCommand(std::string(name) == "Nightly" ? other : named));
        }
    });
    Start();
    SCA_ULONG named = SCA_NONE, other = SCA_NONE, status = 0;
    ASSERT_TRUE(Client()->GetCommandInfoByName("Named", &named, &status));
    ASSERT_TRUE(Client()->GetCommandInfoByName("Other", &other, &status));
    std::string question = Get("delete_command?" + Cid(named)).body;
    EXPECT_NE(
        question.find("<p><b>Warning</b>: the periodic jobs <b>Week&lt;ly&gt;</b> name this command. Each is disabled "
                      "when it next starts, until the command is taken out of it.</p>"),
        std::string::npos)
        << question;
    EXPECT_EQ(question.find("Nightly"), std::string::npos) << question;
    EXPECT_EQ(Get("delete_command?" + Cid(other)).body.find("Week&lt;ly&gt;"), std::string::npos);
}

// A command waiting in the queue (one task at a time) is stopped from the
// command's page and with Stop All alike: it leaves the queue as
// "Canceled" and stays so when the running one ends.
class WebCommandsQueuedStopTest : public WebCommandsTest, public testing::WithParamInterface<const char*> {};

TEST_P(WebCommandsQueuedStopTest, QueuedCommandLeavesTheQueue)
{
    EditUser([](SCA_DupConfigUser& user) { user.SetMaxActiveTasks(1); });
    Start();
    // Two large sparse files of one size keep a search hashing.
    fs::create_directories(Path("long"));
    for (const char* name : {"long/a.bin", "long/b.bin"}) {
        int fd = open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(256) << 30), 0);
        close(fd);
    }
    SCA_ULONG busy = AddCommand("Busy"), queued = AddCommand("Queued");
    for (SCA_ULONG id : {busy, queued})
        Post("command_add_dir?" + Cid(id), {{"input_dir", Path("long").string()}});
    ASSERT_EQ(Get("start_command?" + Cid(busy) + "&token=" + m_token).status, 303);
    ASSERT_TRUE(WaitForState(busy, "11"));
    ASSERT_EQ(Get("start_command?" + Cid(queued) + "&token=" + m_token).status, 303);
    ASSERT_TRUE(WaitForState(queued, "14"));

    const std::string page = GetParam();
    Answer a = Post(page == "stop_command" ? "stop_command?" + Cid(queued) : page, {});
    EXPECT_EQ(a.status, 303) << Message(a);
    ASSERT_TRUE(WaitForState(queued, "17"));
    Post("stop_command?" + Cid(busy), {});
    ASSERT_TRUE(WaitForEnd(busy));
    EXPECT_EQ(Match(Get("command_status?" + Cid(queued)).body, "tstatus='([0-9]+)'"), "17");
    EXPECT_EQ(Match(Get("commands").body, "<command id='" + std::to_string(queued) + "'[^>]*>([^<]*)<"), "Canceled");
}

INSTANTIATE_TEST_SUITE_P(Pages, WebCommandsQueuedStopTest, testing::Values("stop_command", "stop_all_commands"),
                         [](const testing::TestParamInfo<const char*>& info) { return CaseName(info.param); });

// A search whose report the store cannot keep (a directory stands where
// the report index is saved) ends as an error on the command page, the
// status rows and over the control port, and no report is listed.
TEST_F(WebCommandsTest, RunWhoseReportCannotBeStoredShowsAsAnError)
{
    std::string reports;
    EditUser([&](SCA_DupConfigUser& user) { reports = user.GetReportsDirectory(); });
    Start();
    SCA_ULONG id = AddCommand("Lost");
    Post("command_add_dir?" + Cid(id), {{"input_dir", MixedTree("mixed")}});
    fs::create_directories(fs::path(reports) / "report_index.bkx" / "in-the-way");
    ASSERT_EQ(Get("start_command?" + Cid(id) + "&token=" + m_token).status, 303);
    ASSERT_TRUE(WaitForEnd(id));

    std::string page = Get("command?" + Cid(id)).body;
    EXPECT_NE(page.find("<tr><td width=120>Status:</td><td>Failed</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("<tr><td>Errors:</td><td>1</td>"), std::string::npos) << page;
    std::string rows = Get("commands").body;
    EXPECT_EQ(Match(rows, "<command id='" + std::to_string(id) + "'[^>]*errors='([0-9]+)'"), "1") << rows;
    EXPECT_EQ(Match(rows, "<command id='" + std::to_string(id) + "'[^>]*>([^<]*)<"), "Failed") << rows;
    std::string errors = Get("command_errors?" + Cid(id)).body;
    EXPECT_NE(errors.find("Cannot save the report of the search"), std::string::npos) << errors;

    SCA_ULONG status = 99, lastTask = 0, lastReport = 0, dupFiles = 0, errorCount = 0;
    ASSERT_EQ(Client()->GetCommandStatusEx(id, &status, &lastTask, &lastReport, &dupFiles, &errorCount), 1);
    EXPECT_EQ(status, static_cast<SCA_ULONG>(SCA_STATUS_FAILED));
    EXPECT_EQ(errorCount, 1u);
    EXPECT_EQ(lastReport, SCA_NONE);
    std::string listed = Get("view_reports").body;
    EXPECT_EQ(listed.find("view_report?rid="), std::string::npos) << listed;
}

// A stop from the command's page or the status page's Stop All while the
// search's report save waits on a report database that a reader holds lets
// the save go on: the page says that the report is being saved and the
// actions after it will not run, with a way back, and the command still
// runs; freed, the save completes and the run ends canceled.
class WebHeldSaveStopTest : public WebCommandsTest, public testing::WithParamInterface<const char*> {};

TEST_P(WebHeldSaveStopTest, StopWhileTheReportSaveWaitsSaysWhatItDid)
{
    const std::string tree = MixedTree("mixed");
    const std::string dsn = "Driver=SQLite3;Database=" + Path("held.db").string();
    {
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        SCA_SqlManager catalogue(&config, &user, nullptr);
        char error[1024] = {};
        ASSERT_TRUE(catalogue.Connect(dsn.c_str(), nullptr, nullptr, error, sizeof(error))) << error;
    }
    EditUser([&](SCA_DupConfigUser& user) {
        user.SetEnableOdbc(1);
        user.SetOdbcDataSource(dsn.c_str());
        SCA_DupCommand command(&user);
        command.SetName("Held Save");
        ASSERT_TRUE(command.AddInputDir(tree.c_str()));
        command.SetSaveReport(1);
        command.SetSaveReportFormat(SPP_REPORT_SQL);
        command.SetSaveReportMode(5);
        command.SetSaveReportFile("");
        SCA_ULONG id = 0;
        ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
    });
    Start();
    SCA_ULONG id = SCA_NONE;
    {
        auto user = Saved();
        SCA_DupCommand* command = SavedCommand(user.get(), "Held Save");
        ASSERT_NE(command, nullptr);
        id = command->GetId();
    }
    SCA_SqlInterface reader;
    {
        char error[1024] = {};
        ASSERT_TRUE(reader.Connect(dsn.c_str(), nullptr, nullptr, error, sizeof(error))) << error;
        SCA_ULONG st = 0, tables = 0;
        ASSERT_TRUE(reader.BeginTransaction() && reader.CreateSqlStatement(&st));
        ASSERT_TRUE(reader.ExecuteSqlStatement(st, "SELECT count(*) FROM sqlite_master;"));
        ASSERT_TRUE(reader.BindResultColumn(st, 1, &tables) && reader.GetNextRowData(st) == 1);
    }
    // As a user does: the command's page, Stop, Yes, and the way back. The
    // save waits on the held database only for the driver's busy time-out,
    // so the browser starts, logs in and opens the command's page before the
    // command starts (a busy machine takes many seconds to start it), asks
    // the Stop's question as soon as the command runs, and says Yes once the
    // save waits.
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    const std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    const fs::path ready = Path("browser-ready"), go = Path("save-waits");
    std::string out;
    std::future<int> browser = std::async(std::launch::async, [&] {
        return RunTool({"node",       (fs::path(PELMR_WEB_TESTS_DIR) / "stop_run.mjs").string(),
                        "--url",      "https://127.0.0.1:" + std::to_string(m_webPort) + "/",
                        "--user",     SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD,
                        "--cid",      std::to_string(id),
                        "--via",      GetParam(),
                        "--said",     "Held Save - the report is being saved; the actions after it will not run",
                        "--ready",    ready.string(),
                        "--go",       go.string(),
                        "--shots",    shotDir},
                       &out);
    });
    while (!fs::exists(ready) && browser.wait_for(100ms) == std::future_status::timeout) {}
    ASSERT_TRUE(fs::exists(ready)) << "the browser ended before it opened the command: " << browser.get() << "\n"
                                   << out;
    ASSERT_EQ(Get("start_command?" + Cid(id) + "&token=" + m_token).status, 303);
    // The report is in the server's store while the save waits.
    auto end = std::chrono::steady_clock::now() + 120s;
    while (Get("view_reports").body.find("view_report?rid=") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(200ms);
    EXPECT_EQ(Match(Get("command_status?" + Cid(id)).body, "tstatus='([0-9]+)'"), "11");
    std::ofstream(go) << "go\n";
    EXPECT_EQ(browser.get(), 0) << out;
    EXPECT_NE(out.find("stop run passed"), std::string::npos) << out;

    reader.Disconnect();
    ASSERT_TRUE(WaitForEnd(id));
    EXPECT_EQ(Match(Get("command_status?" + Cid(id)).body, "tstatus='([0-9]+)'"), "17");
    // The run keeps its report in the server's store.
    EXPECT_NE(Get("view_reports").body.find("view_report?rid="), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Doors, WebHeldSaveStopTest, testing::Values("command", "all"),
                         [](const testing::TestParamInfo<const char*>& info) { return CaseName(info.param); });

// A run whose own save of its report fails (the file's directory is not
// there) shows with that error on the command page, in the status rows and
// on its errors page, which names where the report was to go and why; the
// report the server stored for it is listed all the same.
TEST_F(WebCommandsTest, RunWhoseOwnReportSaveFailsShowsTheError)
{
    const std::string tree = MixedTree("mixed");
    const std::string target = Path("nowhere/saved.html").string();
    EditUser([&](SCA_DupConfigUser& user) {
        SCA_DupCommand command(&user);
        command.SetName("Saving");
        ASSERT_TRUE(command.AddInputDir(tree.c_str()));
        command.SetSaveReport(1);
        command.SetSaveReportFormat(SPP_REPORT_HTML);
        command.SetSaveReportMode(5);
        command.SetSaveReportFile(target.c_str());
        SCA_ULONG id = 0;
        ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
    });
    Start();
    SCA_ULONG id = SCA_NONE;
    {
        auto user = Saved();
        SCA_DupCommand* command = SavedCommand(user.get(), "Saving");
        ASSERT_NE(command, nullptr);
        id = command->GetId();
    }
    ASSERT_EQ(Get("start_command?" + Cid(id) + "&token=" + m_token).status, 303);
    ASSERT_TRUE(WaitForEnd(id));

    // Completed with errors: the warning's icon and the error counted.
    EXPECT_EQ(Match(Get("command_status?" + Cid(id)).body, "tstatus='([0-9]+)'"), "22");
    std::string page = Get("command?" + Cid(id)).body;
    EXPECT_NE(page.find("<tr><td>Errors:</td><td>1</td>"), std::string::npos) << page;
    std::string rows = Get("commands").body;
    EXPECT_EQ(Match(rows, "<command id='" + std::to_string(id) + "'[^>]*errors='([0-9]+)'"), "1") << rows;
    std::string errors = Get("command_errors?" + Cid(id)).body;
    EXPECT_NE(errors.find(target), std::string::npos) << errors;
    EXPECT_NE(errors.find("Cannot save the report: "), std::string::npos) << errors;
    EXPECT_NE(errors.find("No such file or directory"), std::string::npos) << errors;
    EXPECT_NE(Get("view_reports").body.find("view_report?rid="), std::string::npos);
    EXPECT_FALSE(fs::exists(Path("nowhere")));
}

// --- One operation, either door.

// An operation done from a page and over the control port: the same checks,
// the same log line and the same save, since both run the server's one
// implementation of it.
struct DoorCase {
    const char* name;
    bool web; // through the page, else over the control port
    const char* op; // "add", "rename", "delete" or "start"
};

void PrintTo(const DoorCase& c, std::ostream* os)
{
    *os << c.name;
}

class WebCommandsDoorTest : public WebCommandsTest, public testing::WithParamInterface<DoorCase> {};

TEST_P(WebCommandsDoorTest, LogsTheOperationsLineAndSavesTheChange)
{
    const DoorCase& c = GetParam();
    Start();
    std::string op = c.op;
    // The command the operation works on, made over the control port.
    SCA_ULONG id = SCA_NONE;
    if (op != "add") {
        ASSERT_TRUE(Client()->AddCommand("Door Old", &id)) << m_server->Output();
        WriteFile("door-in/a.txt", "door\n");
        ASSERT_EQ(Post("command_add_dir?" + Cid(id), {{"input_dir", Path("door-in").string()}}).status, 303);
    }
    std::string line;
    if (op == "add") {
        if (c.web)
            EXPECT_EQ(Post("add_command", {{"command_name", "Door New"}}).location, "status");
        else
            EXPECT_TRUE(Client()->AddCommand("Door New", &id));
        line = "Door New - add command";
    } else if (op == "rename") {
        if (c.web)
            EXPECT_EQ(Post("rename_command?" + Cid(id), {{"command_name", "Door New"}}).location,
                      "edit_command?" + Cid(id));
        else
            EXPECT_TRUE(Client()->RenameCommand(id, "Door New"));
        line = "Rename command " + std::to_string(id) + " to - Door New";
    } else if (op == "delete") {
        if (c.web)
            EXPECT_EQ(Post("delete_command?" + Cid(id), {}).location, "status");
        else
            EXPECT_TRUE(Client()->DeleteCommand(id));
        line = "Door Old - delete command";
    } else {
        SCA_ULONG taskId = SCA_NONE;
        if (c.web)
            EXPECT_EQ(Get("start_command?" + Cid(id) + "&token=" + m_token).status, 303);
        else
            EXPECT_TRUE(Client()->StartCommand(id, 0, 0, &taskId));
        line = "Door Old - Start Command (TaskId=";
        EXPECT_TRUE(WaitForEnd(id));
    }
    EXPECT_TRUE(m_server->WaitForText(line, 20s)) << m_server->Output();
    // The answer came after the save: the file already holds the change.
    auto saved = Saved();
    EXPECT_EQ(SavedCommand(saved.get(), "Door New") != nullptr, op == "add" || op == "rename");
    EXPECT_EQ(SavedCommand(saved.get(), "Door Old") != nullptr, op == "start");
}

INSTANTIATE_TEST_SUITE_P(Operations, WebCommandsDoorTest,
                         testing::Values(DoorCase{"AddFromThePage", true, "add"},
                                         DoorCase{"AddOverTheControlPort", false, "add"},
                                         DoorCase{"RenameFromThePage", true, "rename"},
                                         DoorCase{"RenameOverTheControlPort", false, "rename"},
                                         DoorCase{"DeleteFromThePage", true, "delete"},
                                         DoorCase{"DeleteOverTheControlPort", false, "delete"},
                                         DoorCase{"StartFromThePage", true, "start"},
                                         DoorCase{"StartOverTheControlPort", false, "start"}),
                         [](const testing::TestParamInfo<DoorCase>& info) { return info.param.name; });

// The same operations when their save fails (no file can be made in the data
// root): refused, and not kept either, so neither the server's lists nor a
// later save hold them.
struct RefusedSaveCase {
    const char* name;
    bool web; // through the page, else over the control port
    const char* op; // "add", "rename" or "delete"
    const char* refusal; // the page's message
};

void PrintTo(const RefusedSaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class WebCommandsRefusedSaveTest : public WebCommandsTest, public testing::WithParamInterface<RefusedSaveCase> {};

TEST_P(WebCommandsRefusedSaveTest, LeavesNothingApplied)
{
    const RefusedSaveCase& c = GetParam();
    const std::string op = c.op;
    Start();
    SCA_ULONG id = SCA_NONE;
    ASSERT_TRUE(Client()->AddCommand("Door Old", &id));
    // A command after it: a deletion taken back puts it back in its place.
    ASSERT_TRUE(Client()->AddCommand("Below", &id));
    SCA_ULONG oldId = SCA_NONE;
    {
        auto saved = Saved();
        SCA_DupCommand* old = SavedCommand(saved.get(), "Door Old");
        ASSERT_NE(old, nullptr);
        oldId = old->GetId();
    }
    // Door Old has run: a deletion taken back lists it with that run.
    Post("command_add_dir?" + Cid(oldId), {{"input_dir", MixedTree("old-tree")}});
    SCA_ULONG ranTask = SCA_NONE;
    ASSERT_TRUE(Client()->StartCommand(oldId, 1, 0, &ranTask));
    ASSERT_TRUE(WaitForEnd(oldId));
    // The command's run as the control port and the page tell it.
    auto run = [&] {
        SCA_ULONG status = 0, lastTask = SCA_NONE, lastReport = SCA_NONE, dupFiles = 0, errors = 0;
        EXPECT_TRUE(Client()->GetCommandStatusEx(oldId, &status, &lastTask, &lastReport, &dupFiles, &errors));
        return std::to_string(status) + " task " + std::to_string(lastTask) + " report " + std::to_string(lastReport) +
               " " + Match(Get("command_status?" + Cid(oldId)).body, "tstatus='([0-9]+)'");
    };
    const std::string ranBefore = run();
    ASSERT_NE(ranBefore.find(" task " + std::to_string(ranTask) + " "), std::string::npos) << ranBefore;
    // The server's commands, as "<id> <name>" in its order.
    auto listed = [&] {
        std::vector<std::string> names;
        SCA_List<SCA_ULONG> list;
        EXPECT_TRUE(Client()->GetCommandInfoList(&list));
        for (auto& item : list)
            names.push_back(std::to_string(item.element) + " " + (item.name ? item.name : ""));
        return names;
    };
    const std::vector<std::string> before = listed();

    if (!SetImmutable(Home(), true))
        GTEST_SKIP() << "the data root cannot be made immutable here";
    struct Mutable {
        fs::path dir;
        ~Mutable() { SetImmutable(dir, false); }
    } mutableAgain{Home()};
    if (op == "add") {
        if (c.web)
            EXPECT_EQ(Message(Post("add_command", {{"command_name", "Door New"}})), c.refusal);
        else
            EXPECT_FALSE(Client()->AddCommand("Door New", &id));
    } else if (op == "rename") {
        if (c.web)
            EXPECT_EQ(Message(Post("rename_command?" + Cid(oldId), {{"command_name", "Door New"}})), c.refusal);
        else
            EXPECT_FALSE(Client()->RenameCommand(oldId, "Door New"));
    } else {
        if (c.web)
            EXPECT_EQ(Message(Post("delete_command?" + Cid(oldId), {})), c.refusal);
        else
            EXPECT_FALSE(Client()->DeleteCommand(oldId));
    }
    // The server lists what it listed, in its order, under the same ids,
    // Door Old with its last run.
    EXPECT_EQ(listed(), before);
    EXPECT_EQ(run(), ranBefore);
    ASSERT_TRUE(SetImmutable(Home(), false));

    // The next save writes what the server holds: the refused change is not
    // in it.
    ASSERT_TRUE(Client()->AddCommand("After", &id));
    std::vector<std::string> expected = before;
    expected.push_back(std::to_string(id) + " After");
    EXPECT_EQ(listed(), expected);
    auto saved = Saved();
    std::vector<std::string> names;
    for (auto& item : *saved->GetCommandList())
        names.push_back(std::to_string(item.id) + " " + item.element->GetName());
    EXPECT_EQ(names, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, WebCommandsRefusedSaveTest,
    testing::Values(RefusedSaveCase{"AddFromThePage", true, "add",
                                    "Cannot add command (Error saving user configuration file.; The refused change "
                                    "is taken back: the server goes on with what it had.)"},
                    RefusedSaveCase{"AddOverTheControlPort", false, "add", ""},
                    RefusedSaveCase{"RenameFromThePage", true, "rename",
                                    "SCA_DupWebSrv::RenameCommand: cannot rename file search command (Cannot save "
                                    "user configuration file.; The refused change is taken back: the server goes on "
                                    "with what it had.)"},
                    RefusedSaveCase{"RenameOverTheControlPort", false, "rename", ""},
                    RefusedSaveCase{"DeleteFromThePage", true, "delete",
                                    "Cannot delete command - Door Old (Cannot save product configuration file.; The "
                                    "refused change is taken back: the server goes on with what it had.)"},
                    RefusedSaveCase{"DeleteOverTheControlPort", false, "delete", ""}),
    [](const testing::TestParamInfo<RefusedSaveCase>& info) { return info.param.name; });

// The edit and settings pages when their save fails (no file can be made in
// the data root): the page says the save failed and nothing the post asked
// for stays in the server, so no later save writes it; once the data root
// takes files again the same post is taken.
struct PageRefusedSaveCase {
    const char* name;
    // The page posted, after "?cid=<id>" of a command the page may edit.
    const char* page;
    Form form;
    const char* refusal;
    // A page asked first (it opens the command's rule copy), or null.
    const char* opened = nullptr;
};

void PrintTo(const PageRefusedSaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class WebPagesRefusedSaveTest : public WebCommandsTest, public testing::WithParamInterface<PageRefusedSaveCase> {
protected:
    // What the server holds: its user and product configurations.
    struct HeldState {
        std::unique_ptr<SCA_ConfigObj> user, product;
        bool operator==(const HeldState& other) const
        {
            return user && product && other.user && other.product && user->IsEqualTree(other.user.get()) &&
                   product->IsEqualTree(other.product.get());
        }
    };
    HeldState Held()
    {
        SCA_ConfigObj* user = nullptr;
        SCA_ConfigObj* product = nullptr;
        EXPECT_TRUE(Client()->GetUserConfig(&user));
        EXPECT_TRUE(Client()->GetProductConfig(&product));
        return {std::unique_ptr<SCA_ConfigObj>(user), std::unique_ptr<SCA_ConfigObj>(product)};
    }
};

TEST_P(WebPagesRefusedSaveTest, LeavesNothingApplied)
{
    const PageRefusedSaveCase& c = GetParam();
    Start();
    SCA_ULONG id = AddCommand("Edited");
    ASSERT_EQ(Post("command_add_dir?" + Cid(id), {{"input_dir", MixedTree("edited")}}).status, 303);
    Form form = c.form;
    for (auto& field : form)
        if (field.second == "<cid>")
            field.second = std::to_string(id);
    std::string page = std::string(c.page) + "?" + Cid(id);
    if (c.opened) {
        ASSERT_EQ(Get(std::string(c.opened) + "?" + Cid(id)).status, 200);
    }
    const HeldState before = Held();

    if (!SetImmutable(Home(), true))
        GTEST_SKIP() << "the data root cannot be made immutable here";
    struct Mutable {
        fs::path dir;
        ~Mutable() { SetImmutable(dir, false); }
    } mutableAgain{Home()};
    // The page's words, then why: the save's failure (and its cause where
    // the page's own thread met it), and that the change was taken back.
    const std::string told = Message(Post(page, form));
    std::string words = c.refusal;
    words.pop_back();
    EXPECT_EQ(told.rfind(words + " (", 0), 0u) << told;
    EXPECT_NE(told.find("The refused change is taken back: the server goes on with what it had.)"), std::string::npos)
        << told;
    EXPECT_TRUE(Held() == before);
    ASSERT_TRUE(SetImmutable(Home(), false));

    // The same post, with the data root writable again, is taken: the
    // refusal was the save's.
    if (c.opened) {
        ASSERT_EQ(Get(std::string(c.opened) + "?" + Cid(id)).status, 200);
    }
    EXPECT_EQ(Post(page, form).status, 303);
    EXPECT_FALSE(Held() == before);
}

constexpr char kCommandSaveFailed[] = "Error saving product configuration file.";
constexpr char kSettingsSaveFailed[] = "Cannot save product configuration file.";

INSTANTIATE_TEST_SUITE_P(
    Pages, WebPagesRefusedSaveTest,
    testing::Values(
        PageRefusedSaveCase{
            "InputDirectoryAdded", "command_add_dir", {{"input_dir", "/refused/input"}}, kCommandSaveFailed},
        PageRefusedSaveCase{"InputDirectoriesDeleted", "command_delete_dirs", {}, kCommandSaveFailed},
        PageRefusedSaveCase{"CommandOptions",
                            "edit_command_options",
                            {{"report_title", "Refused Title"}, {"threads", "3"}},
                            kCommandSaveFailed},
        PageRefusedSaveCase{"RulesTakenFromTheCopy",
                            "edit_command_rules",
                            {{"rules_logic", "0"}},
                            kCommandSaveFailed,
                            "edit_command_rules"},
        PageRefusedSaveCase{"RemovalActionAdded",
                            "add_command_action",
                            {{"original_mode", "0"}, {"action_type", "2"}},
                            kCommandSaveFailed},
        PageRefusedSaveCase{"ActionsMode", "edit_command_actions", {{"actions_mode", "1"}}, kCommandSaveFailed},
        PageRefusedSaveCase{
            "PeriodicJobAdded",
            "add_job",
            {{"job_name", "Refused Job"}, {"job_value", "5"}, {"job_units", "3"}, {"job_commands", "<cid>"}},
            kCommandSaveFailed},
        PageRefusedSaveCase{"ServerOptions", "server_options", {{"max_report_files", "77"}}, kSettingsSaveFailed},
        PageRefusedSaveCase{"ServerPorts",
                            "setup_ports",
                            {{"control_port", "40123"}, {"web_access_port", "40124"}},
                            kSettingsSaveFailed},
        PageRefusedSaveCase{"MailServer",
                            "setup_smtp",
                            {{"smtp_server", "mail.example.org"},
                             {"smtp_port", "2525"},
                             {"smtp_user", "mailer"},
                             {"smtp_password", "mail-secret-1"},
                             {"smtp_email_address", "pelmr@example.org"}},
                            kSettingsSaveFailed},
        PageRefusedSaveCase{"SqlDatabase",
                            "setup_odbc",
                            {{"odbc_data_source", "refused"}, {"odbc_user", "reports"}, {"odbc_password", "db-pw-1"}},
                            kSettingsSaveFailed},
        PageRefusedSaveCase{"OemVendor", "set_oem_info", {{"oem_vendor_name", "Refused Vendor"}}, kSettingsSaveFailed}),
    [](const testing::TestParamInfo<PageRefusedSaveCase>& info) { return info.param.name; });

// Deleting the report a command last made, from the report page or over the
// control port: the command no longer names it, in the server and on disk.
class WebCommandsReportDoorTest : public WebCommandsTest, public testing::WithParamInterface<bool> {};

TEST_P(WebCommandsReportDoorTest, DeletingTheLastReportClearsTheCommandsLink)
{
    Start();
    SCA_ULONG id = SCA_NONE;
    ASSERT_TRUE(Client()->AddCommand("Reported", &id));
    ASSERT_EQ(Post("command_add_dir?" + Cid(id), {{"input_dir", MixedTree("reported")}}).status, 303);
    ASSERT_EQ(Get("start_command?" + Cid(id) + "&token=" + m_token).status, 303);
    ASSERT_TRUE(WaitForEnd(id));
    SCA_ULONG status = 0, lastTask = 0, lastReport = SCA_NONE, dupFiles = 0, errors = 0;
    ASSERT_TRUE(Client()->GetCommandStatusEx(id, &status, &lastTask, &lastReport, &dupFiles, &errors));
    ASSERT_NE(lastReport, SCA_NONE);
    if (GetParam())
        EXPECT_EQ(Post("delete_report?rid=" + std::to_string(lastReport) + "&rm=0", {}).location, "view_reports?rm=0");
    else
        EXPECT_TRUE(Client()->DeleteReport(0, lastReport)) << m_server->Output();
    SCA_ULONG after = 0;
    ASSERT_TRUE(Client()->GetCommandStatusEx(id, &status, &lastTask, &after, &dupFiles, &errors));
    EXPECT_EQ(after, SCA_NONE);
    SCA_DupCommand* saved = nullptr;
    auto user = Saved();
    ASSERT_TRUE(user->GetCommand(id, &saved));
    EXPECT_EQ(saved->GetLastReportId(), SCA_NONE);
}

INSTANTIATE_TEST_SUITE_P(Doors, WebCommandsReportDoorTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "FromTheReportPage" : "OverTheControlPort";
                         });

// --- Rules.

TEST_F(WebCommandsTest, NestedOrListIsBuiltAndReachesTheCommandOnlyAtTheTopSave)
{
    Start();
    SCA_ULONG id = AddCommand("Rules");
    Get("edit_command_rules?" + Cid(id));
    Answer add = Get("add_command_rule?" + Cid(id) + "&pid=0&token=" + m_token);
    std::string rule = Match(add.location, "rid=([0-9.]+)$");
    ASSERT_FALSE(rule.empty()) << add.body;
    // The new rule becomes a nested list: the form's button opens it.
    Answer nested = Post(add.location, {{"rule_type", "0"}, {"submit_mode", "SELECT-NESTED-RULES"}});
    EXPECT_EQ(nested.location, "edit_command_rules?" + Cid(id) + "&rid=" + rule);
    Answer inner = Get("add_command_rule?" + Cid(id) + "&pid=" + rule + "&token=" + m_token);
    ASSERT_EQ(inner.status, 303);
    EXPECT_EQ(Post(inner.location, {{"rule_type", "6"}, {"rule_operator", "0"}, {"submit_mode", "CHANGE-TYPE"}}).status,
              303);
    EXPECT_EQ(Post(inner.location, {{"rule_type", "6"}, {"rule_operator", "0"}, {"rv_ExtData", "txt"}}).location,
              "edit_command_rules?" + Cid(id) + "&rid=" + rule);
    EXPECT_EQ(Post("edit_command_rules?" + Cid(id) + "&rid=" + rule, {{"rules_logic", "0"}}).location,
              "edit_command_rules?" + Cid(id) + "&rid=0");
    EXPECT_EQ(SavedCommand(Saved().get(), "Rules")->GetSearchRules()->GetRuleCount(), 0u);
    EXPECT_EQ(Post("edit_command_rules?" + Cid(id) + "&rid=0", {{"rules_logic", "1"}}).location,
              "edit_command?" + Cid(id));
    auto user = Saved();
    SCA_SearchRuleList* top = SavedCommand(user.get(), "Rules")->GetSearchRules();
    ASSERT_EQ(top->GetRuleCount(), 1u);
    SCA_SearchRule* list = top->GetRuleList()->GetHead()->element;
    ASSERT_EQ(list->GetRuleType(), 0u);
    EXPECT_EQ(static_cast<SCA_SearchRuleList*>(list)->GetRuleLogic(), 0u);
    ASSERT_EQ(static_cast<SCA_SearchRuleList*>(list)->GetRuleCount(), 1u);
    EXPECT_EQ(static_cast<SCA_SearchRuleList*>(list)->GetRuleList()->GetHead()->element->GetRuleType(), 6u);
}

TEST_F(WebCommandsTest, TypeChangeKeepsPlaceAndIdAndTopDeleteIsAnInternalError)
{
    Start();
    SCA_ULONG id = AddCommand("Types");
    Get("edit_command_rules?" + Cid(id));
    std::vector<std::string> rules;
    for (int i = 0; i < 3; ++i)
        rules.push_back(
            Match(Get("add_command_rule?" + Cid(id) + "&pid=0&token=" + m_token).location, "rid=([0-9.]+)$"));
    std::string second = "edit_command_rule?" + Cid(id) + "&pid=0&rid=" + rules[1];
    EXPECT_EQ(Post(second, {{"rule_type", "7"}, {"rule_operator", "2"}, {"rv_LowBound", "10"}}).status, 303);
    std::string list = Get("edit_command_rules?" + Cid(id) + "&rid=0").body;
    std::vector<std::string> ids;
    std::regex edit("edit_command_rule\\?cid=[0-9]+&(?:amp;)?pid=0&(?:amp;)?rid=([0-9.]+)");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), edit); it != std::sregex_iterator(); ++it)
        ids.push_back((*it)[1]);
    EXPECT_EQ(ids, rules);
    EXPECT_NE(list.find("size_16px.png"), std::string::npos);
    EXPECT_EQ(Message(Get("delete_command_rule?" + Cid(id) + "&rid=0&token=" + m_token)),
              "SCA_DupWebSrv::DeleteCommandRule: internal error");
    EXPECT_EQ(Get("delete_command_rule?" + Cid(id) + "&rid=" + rules[0] + "&token=" + m_token).location,
              "edit_command_rules?" + Cid(id) + "&rid=0");
}

// A rule its form refuses (a file name rule without a name, which would
// match no file) never reaches the command or the action, whichever list's
// Save carries it; deleted, the list saves what is left.
struct UnusableRuleCase {
    const char* name;
    bool action;
    bool nested;
};

class WebUnusableRuleTest : public WebCommandsTest, public testing::WithParamInterface<UnusableRuleCase> {};

TEST_P(WebUnusableRuleTest, NeverReachesTheCommandWhicheverListSavesIt)
{
    const UnusableRuleCase& c = GetParam();
    Start();
    SCA_ULONG id = AddCommand("Unusable");
    std::string tree = Cid(id), list = "edit_command_rules?", add = "add_command_rule?", del = "delete_command_rule?";
    if (c.action) {
        ASSERT_EQ(Post("add_command_action?" + Cid(id), {{"original_mode", "0"}, {"action_type", "2"}}).status, 303);
        tree += "&aid=0";
        list = "edit_action_rules?";
        add = "add_action_rule?";
        del = "delete_action_rule?";
    }
    auto savedRules = [&]() {
        auto user = Saved();
        SCA_DupCommand* command = SavedCommand(user.get(), "Unusable");
        SCA_SearchRuleList* rules =
            c.action ? command->GetActionList()->GetHead()->element->GetSelectRules() : command->GetSearchRules();
        return rules->GetRuleCount();
    };
    Get(list + tree);
    Answer good = Get(add + tree + "&pid=0&token=" + m_token);
    ASSERT_EQ(Post(good.location, {{"rule_type", "6"}, {"rule_operator", "0"}, {"rv_ExtData", "txt"}}).status, 303);
    std::string pid = "0";
    if (c.nested) {
        Answer nest = Get(add + tree + "&pid=0&token=" + m_token);
        pid = Match(nest.location, "rid=([0-9.]+)$");
        ASSERT_EQ(Post(nest.location, {{"rule_type", "0"}, {"submit_mode", "SELECT-NESTED-RULES"}}).status, 303);
    }
    Answer bad = Get(add + tree + "&pid=" + pid + "&token=" + m_token);
    std::string badId = Match(bad.location, "rid=([0-9.]+)$");
    ASSERT_FALSE(badId.empty()) << bad.head;
    EXPECT_EQ(Message(Post(bad.location, {{"rule_type", "1"}, {"rule_operator", "0"}})), "Enter the File Name value.");
    // Made and refused, the rule is nowhere in the command yet.
    EXPECT_EQ(savedRules(), 0u);
    if (c.nested) {
        EXPECT_EQ(Post(list + tree + "&rid=" + pid, {}).location, list + tree + "&rid=0");
    }
    EXPECT_EQ(
        Message(Post(list + tree + "&rid=0", {})),
        "The rules are not saved: the rule &quot;File Name Equals &#39;&#39;&quot; cannot be used: Enter the File "
        "Name value.");
    EXPECT_EQ(savedRules(), 0u);
    ASSERT_EQ(Get(del + tree + "&rid=" + badId + "&token=" + m_token).status, 303);
    EXPECT_EQ(Post(list + tree + "&rid=0", {}).status, 303);
    EXPECT_EQ(savedRules(), c.nested ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Lists, WebUnusableRuleTest,
                         testing::Values(UnusableRuleCase{"CommandRules", false, false},
                                         UnusableRuleCase{"CommandNestedRules", false, true},
                                         UnusableRuleCase{"ActionRules", true, false},
                                         UnusableRuleCase{"ActionNestedRules", true, true}),
                         [](const testing::TestParamInfo<UnusableRuleCase>& info) { return info.param.name; });

// The operators of a select of the page: their values.
std::set<std::string> SelectValues(const std::string& page, const std::string& id)
{
    std::string select = Match(page, "<select id='" + id + "'[^>]*>(.*?)</select>");
    std::set<std::string> values;
    static const std::regex option("<option value='([0-9]+)'");
    for (std::sregex_iterator it(select.begin(), select.end(), option), end; it != end; ++it)
        values.insert((*it)[1]);
    return values;
}

// "Always Save" offers the formats of the table's web command door, in its
// order and with its texts, the command's own selected; the form takes
// exactly those.
TEST_F(WebCommandsTest, OptionsFormOffersTheTablesFormatsAndTakesOnlyThose)
{
    Start();
    SCA_ULONG id = AddCommand("Formats");
    const std::string page = "edit_command_options?" + Cid(id);
    auto offered = [&]() {
        std::string select = Match(Get(page).body, "<select id='command_report_format'[^>]*>(.*?)</select>");
        std::vector<std::string> options;
        static const std::regex option("<option value='([0-9]+)'( selected)?>([^<]*)</option>");
        for (std::sregex_iterator it(select.begin(), select.end(), option), end; it != end; ++it)
            options.push_back((*it)[1].str() + ((*it)[2].matched ? " selected " : " ") + (*it)[3].str());
        return options;
    };
    for (const tagSPP_REPORT_FORMAT* chosen : SPP_GetReportFormats(SPP_DOOR_WEB_COMMAND)) {
        SCOPED_TRACE(chosen->webCommandText);
        Answer a = Post(page, {{"command_report_format", std::to_string(chosen->code)}});
        EXPECT_EQ(a.location, "edit_command?" + Cid(id)) << Message(a);
        EXPECT_EQ(SavedCommand(Saved().get(), "Formats")->GetSaveReportFormat(), chosen->code);
        std::vector<std::string> expected;
        for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_WEB_COMMAND))
            expected.push_back(std::to_string(f->code) + (f == chosen ? " selected " : " ") + f->webCommandText);
        EXPECT_EQ(offered(), expected);
    }
    for (const tagSPP_REPORT_FORMAT& f : SPP_GetReportFormats()) {
        if (SPP_FindReportFormat(SPP_DOOR_WEB_COMMAND, f.code))
            continue;
        SCOPED_TRACE(f.name);
        EXPECT_EQ(Message(Post(page, {{"command_report_format", std::to_string(f.code)}})),
                  "Invalid value of the field command_report_format.");
    }
}

// A command saved from the client in a format the form does not list keeps
// it through a save of the form (that format shown selected), and can be
// changed to a listed one; another unlisted format is still refused.
TEST_F(WebCommandsTest, OptionsFormKeepsAFormatItDoesNotList)
{
    Start();
    SCA_ULONG id = AddCommand("Kept Format");
    SCA_DupCommand command(nullptr);
    ASSERT_EQ(Client()->GetCommand(id, &command), 1);
    command.SetSaveReportFormat(SPP_REPORT_XLS);
    ASSERT_EQ(Client()->SetCommand(id, &command), 1) << m_server->Output();
    const std::string page = "edit_command_options?" + Cid(id);
    std::string select = Match(Get(page).body, "<select id='command_report_format'[^>]*>(.*?)</select>");
    EXPECT_NE(select.find("<option value='" + std::to_string(SPP_REPORT_XLS) + "' selected>Excel Report To</option>"),
              std::string::npos)
        << select;
    Answer a =
        Post(page, {{"command_report_format", std::to_string(SPP_REPORT_XLS)}, {"report_title", "Renamed Title"}});
    EXPECT_EQ(a.location, "edit_command?" + Cid(id)) << Message(a);
    EXPECT_EQ(SavedCommand(Saved().get(), "Kept Format")->GetSaveReportFormat(), SPP_REPORT_XLS);
    EXPECT_EQ(Message(Post(page, {{"command_report_format", std::to_string(SPP_REPORT_JSON)}})),
              "Invalid value of the field command_report_format.");
    a = Post(page, {{"command_report_format", std::to_string(SPP_REPORT_PDF)}});
    EXPECT_EQ(a.location, "edit_command?" + Cid(id)) << Message(a);
    EXPECT_EQ(SavedCommand(Saved().get(), "Kept Format")->GetSaveReportFormat(), SPP_REPORT_PDF);
    select = Match(Get(page).body, "<select id='command_report_format'[^>]*>(.*?)</select>");
    EXPECT_EQ(select.find("Excel"), std::string::npos) << select;
}

// Every rule type offers exactly the operators its rule takes: each offered
// one is saved, each other one is refused by the rule's own check.
TEST_F(WebCommandsTest, RuleFormOffersEachTypeTheOperatorsItsRuleTakes)
{
    Start();
    SCA_ULONG id = AddCommand("Operators");
    Get("edit_command_rules?" + Cid(id));
    std::string form = Get("add_command_rule?" + Cid(id) + "&pid=0&token=" + m_token).location;
    ASSERT_FALSE(form.empty());
    std::set<std::string> types = SelectValues(Get(form).body, "rule_type");
    ASSERT_GT(types.size(), 20u);
    for (const std::string& type : types) {
        // A list compares nothing: its form has no operator.
        if (type == "0")
            continue;
        SCOPED_TRACE("rule type " + type);
        ASSERT_EQ(Post(form, {{"rule_type", type}, {"submit_mode", "CHANGE-TYPE"}}).status, 303);
        std::set<std::string> offered = SelectValues(Get(form).body, "rule_operator");
        EXPECT_FALSE(offered.empty());
        std::vector<Form> saves;
        for (SCA_ULONG op = 0; op < SCA_RULE_OP_COUNT; ++op)
            saves.push_back({{"rule_type", type}, {"rule_operator", std::to_string(op)}, {"submit_mode", "SAVE"}});
        std::vector<std::string> texts = PostMessages(form, saves);
        ASSERT_EQ(texts.size(), saves.size());
        for (SCA_ULONG op = 0; op < SCA_RULE_OP_COUNT; ++op) {
            bool refused = texts[op].find("cannot be used with") != std::string::npos;
            EXPECT_EQ(refused, !offered.count(std::to_string(op))) << "operator " << op << ": " << texts[op];
        }
    }
}

TEST_F(WebCommandsTest, OptionsChangedInAnotherTabSurviveTheRulesSave)
{
    Start();
    SCA_ULONG id = AddCommand("Tabs");
    Get("edit_command_rules?" + Cid(id));
    Answer add = Get("add_command_rule?" + Cid(id) + "&pid=0&token=" + m_token);
    ASSERT_EQ(Post(add.location, {{"rule_type", "6"}, {"rule_operator", "0"}, {"rv_ExtData", "txt"}}).status, 303);
    // Meanwhile: options, an input and an exclusion change elsewhere.
    Post("edit_command_options?" + Cid(id), {{"report_title", "From the other tab"}, {"max_sets", "77"}});
    Post("command_add_dir?" + Cid(id), {{"input_dir", Path("later").string()}});
    ASSERT_EQ(Post("edit_command_rules?" + Cid(id) + "&rid=0", {}).location, "edit_command?" + Cid(id));
    auto user = Saved();
    SCA_DupCommand* c = SavedCommand(user.get(), "Tabs");
    EXPECT_STREQ(c->GetReportTitle(), "From the other tab");
    EXPECT_EQ(c->GetMaxDupFileSet(), 77u);
    EXPECT_EQ(c->GetInputs()->Count(), 1u);
    EXPECT_EQ(c->GetSearchRules()->GetRuleCount(), 1u);
}

// --- Pickers and actions.

TEST_F(WebCommandsTest, AttributePickerCombinesTheBitsAndRefusesNone)
{
    Start();
    SCA_ULONG id = AddCommand("Attr");
    for (const std::string base : {"command", "action"}) {
        std::string tree = Cid(id), list = "edit_command_rules?" + Cid(id), add = "add_command_rule?",
                    pick = "rule_select_attributes?";
        if (base == "action") {
            Post("add_command_action?" + Cid(id), {{"original_mode", "0"}, {"action_type", "2"}});
            tree += "&aid=0";
            list = "edit_action_rules?" + tree;
            add = "add_action_rule?";
            pick = "action_rule_select_attributes?";
        }
        Get(list);
        Answer a = Get(add + tree + "&pid=0&token=" + m_token);
        std::string rid = Match(a.location, "rid=([0-9.]+)$");
        // The form's post is answered with a redirect to the picker: Back
        // from the picker never posts the form again.
        Answer posted = Post(a.location, {{"rule_type", "11"}, {"submit_mode", "SELECT-ATTRIBUTES"}});
        EXPECT_EQ(posted.status, 303) << base;
        EXPECT_EQ(posted.location, pick + tree + "&rid=" + rid) << base;
        Answer picker = Get(posted.location);
        EXPECT_NE(picker.body.find("Select File Attributes"), std::string::npos) << base;
        EXPECT_EQ(Message(Post(pick + tree + "&rid=" + rid, {})), "Select at least one file attribute.") << base;
        EXPECT_EQ(Post(pick + tree + "&rid=" + rid, {{"attr", "2"}, {"attr", "4"}}).status, 303) << base;
        std::string exif = base == "action" ? "action_rule_select_exif_tag?" : "rule_select_exif_tag?";
        std::string who = base == "action" ? "ActionRuleSelectExifTag" : "RuleSelectExifTag";
        EXPECT_EQ(Message(Get(exif + tree + "&rid=" + rid)), "SCA_DupWebSrv::" + who + ": Invalid rule type - 11");
        // The choice is the form's until its Save.
        EXPECT_EQ(Post(a.location, {{"rule_type", "11"}}).status, 303) << base;
    }
    // Each tree reaches its command with its list's Save.
    EXPECT_EQ(Post("edit_command_rules?" + Cid(id) + "&rid=0", {}).location, "edit_command?" + Cid(id));
    EXPECT_EQ(Post("edit_action_rules?" + Cid(id) + "&aid=0&rid=0", {}).location,
              "edit_command_action?" + Cid(id) + "&aid=0");
    auto user = Saved();
    SCA_DupCommand* c = SavedCommand(user.get(), "Attr");
    auto* commandRule = static_cast<SCA_SearchRuleAttr*>(c->GetSearchRules()->GetRuleList()->GetHead()->element);
    EXPECT_EQ(commandRule->GetAttributes(), 6u);
    SCA_DupAction* action = c->GetActionList()->GetHead()->element;
    auto* actionRule = static_cast<SCA_SearchRuleAttr*>(action->GetSelectRules()->GetRuleList()->GetHead()->element);
    EXPECT_EQ(actionRule->GetAttributes(), 6u);
}

TEST_F(WebCommandsTest, ExifPickerOffersTheTagTableAndRefusesATagOutsideIt)
{
    Start();
    SCA_ULONG id = AddCommand("Exif");
    Get("edit_command_rules?" + Cid(id));
    Answer a = Get("add_command_rule?" + Cid(id) + "&pid=0&token=" + m_token);
    std::string rid = Match(a.location, "rid=([0-9.]+)$");
    ASSERT_FALSE(rid.empty()) << a.head;
    Answer posted = Post(a.location, {{"rule_type", "18"}, {"rv_Value", "Canon"}, {"submit_mode", "SELECT-EXIF"}});
    EXPECT_EQ(posted.status, 303);
    Answer picker = Get(posted.location);
    ASSERT_NE(picker.body.find("Select JPEG EXIF Tag"), std::string::npos) << picker.body;

    // The choices are the configuration's tag table, each by number and name.
    std::map<std::string, std::string> offered;
    static const std::regex option("<option value='([0-9]+)'>([A-Za-z]+) \\(");
    for (std::sregex_iterator it(picker.body.begin(), picker.body.end(), option), end; it != end; ++it)
        offered[(*it)[1]] = (*it)[2];
    std::map<std::string, std::string> table;
    {
        auto user = Saved();
        SCA_ConfigObj* tags = user->GetExifTags();
        for (SCA_ULONG i = 0; i < tags->GetFieldCount(); ++i) {
            SCA_Field* f = nullptr;
            ASSERT_TRUE(tags->GetFieldByIndex(i, &f) && f);
            table[f->GetValue()] = f->GetName();
        }
    }
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(offered, table);

    std::string pick = "rule_select_exif_tag?" + Cid(id) + "&rid=" + rid;
    for (const std::string refused : {"999", "271x", "", "-271"})
        EXPECT_EQ(Message(Post(pick, {{"exif_tag", refused}})), "Invalid value of the field exif_tag.") << refused;
    EXPECT_EQ(Post(pick, {{"exif_tag", "271"}}).location, "edit_command_rule?" + Cid(id) + "&pid=0&rid=" + rid);
    // The form's Save takes the choice into the rules, the list's into the
    // command.
    EXPECT_EQ(Post(a.location, {{"rule_type", "18"}}).status, 303);
    Post("edit_command_rules?" + Cid(id) + "&rid=0", {});
    auto user = Saved();
    SCA_DupCommand* c = SavedCommand(user.get(), "Exif");
    ASSERT_NE(c, nullptr);
    auto* rule = static_cast<SCA_SearchRuleTag*>(c->GetSearchRules()->GetRuleList()->GetHead()->element);
    EXPECT_EQ(rule->GetTagNumber(), 271u);
}

TEST_F(WebCommandsTest, CategoryPickerTakesTheDeepestLevelGiven)
{
    Start();
    SCA_ULONG id = AddCommand("Category");
    Get("edit_command_rules?" + Cid(id));
    Answer a = Get("add_command_rule?" + Cid(id) + "&pid=0&token=" + m_token);
    std::string rid = Match(a.location, "rid=([0-9.]+)$");
    Post(a.location, {{"rule_type", "14"}, {"submit_mode", "SELECT-CATEGORY"}});
    std::string top = Get("plugin_get_categories?plugin=0").body;
    std::string group = Match(top, "<category id='(g[0-9]+)'>");
    ASSERT_FALSE(group.empty()) << top;
    std::string second = Get("plugin_get_categories?plugin=0&parent=" + group).body;
    std::string level2 = Match(second, "<category id='([gc][0-9]+)'>");
    std::string name = Match(second, "<category id='[gc][0-9]+'>([^<]*)<");
    ASSERT_FALSE(level2.empty()) << second;
    Answer picked = Post("rule_select_category?" + Cid(id) + "&rid=" + rid,
                         {{"plugin", "0"}, {"category_1", group}, {"category_2", level2}, {"category_3", ""}});
    EXPECT_EQ(picked.location, "edit_command_rule?" + Cid(id) + "&pid=0&rid=" + rid) << Message(picked);
    std::string form = Get(picked.location).body;
    EXPECT_EQ(Match(form, "name='rv_CategoryName'[^>]*value='([^']*)'"), name) << form;
    EXPECT_EQ(Message(Post("rule_select_category?" + Cid(id) + "&rid=" + rid, {{"plugin", "0"}})),
              "Select a File Category");
}

TEST_F(WebCommandsTest, ActionFormChecksAndIdsAreNotReused)
{
    Start();
    SCA_ULONG id = AddCommand("Actions");
    EXPECT_EQ(Message(Post("add_command_action?" + Cid(id), {{"original_mode", "2"}, {"original_location", ""}})),
              "Please, enter the original file directory.");
    EXPECT_EQ(Message(Post("add_command_action?" + Cid(id), {{"action_type", "3"}, {"action_value", ""}})),
              "Please, enter the destination directory.");
    EXPECT_EQ(Post("add_command_action?" + Cid(id), {{"action_type", "2"}}).status, 303);
    EXPECT_EQ(Post("add_command_action?" + Cid(id), {{"action_type", "5"}, {"action_value", "/tmp/x"}}).status, 303);
    std::string list = Get("edit_command_actions?" + Cid(id)).body;
    EXPECT_NE(list.find("aid=2'"), std::string::npos);
    EXPECT_NE(list.find("aid=3'"), std::string::npos);
    EXPECT_EQ(SavedCommand(Saved().get(), "Actions")->GetActionList()->Count(), 2u);
}

// The removal action list names each action's directories whole in their
// shown form: two actions whose directories differ only in their middle read
// apart, a byte that is not UTF-8 as "\xNN" and a direction mark escaped.
TEST_F(WebCommandsTest, ActionListShowsEachDirectoryWholeAndEscaped)
{
    Start();
    SCA_ULONG id = AddCommand("Whole");
    const std::string head = "/data/" + std::string(40, 'h'), tail = std::string(40, 't') + "/caf\xe9";
    const std::string first = head + "/one\xe2\x80\xae/" + tail, second = head + "/two/" + tail;
    ASSERT_EQ(
        Post("add_command_action?" + Cid(id),
             {{"original_mode", "2"}, {"original_location", first}, {"action_type", "3"}, {"action_value", second}})
            .status,
        303);
    ASSERT_EQ(Post("add_command_action?" + Cid(id), {{"action_type", "3"}, {"action_value", first}}).status, 303);
    auto user = Saved();
    ASSERT_EQ(SavedCommand(user.get(), "Whole")->GetActionList()->GetHead()->element->GetOriginalLocation(), first);
    const std::string list = Get("edit_command_actions?" + Cid(id)).body;
    const std::string shownFirst = head + "/one\\u202e/" + std::string(40, 't') + "/caf\\xe9";
    const std::string shownSecond = head + "/two/" + std::string(40, 't') + "/caf\\xe9";
    EXPECT_NE(
        list.find("Original is located in (" + shownFirst + "), move all duplicate files to (" + shownSecond + ")"),
        std::string::npos)
        << list;
    EXPECT_NE(list.find("Original is the oldest file, move all duplicate files to (" + shownFirst + ")"),
              std::string::npos)
        << list;
    EXPECT_EQ(pelmr_test::RawHostileChar(list), "");
}

// An action whose directories hold bytes that are not UTF-8 (set by the
// client or pelimor): the form shows them as the exports escape them, a Save
// that posts them back unchanged keeps the directories, while another change
// of the form is taken, and a directory typed in that form is those bytes.
TEST_F(WebCommandsTest, ActionFormSavedUnchangedKeepsDirectoriesAPageCannotShow)
{
    Start();
    SCA_ULONG id = AddCommand("Bytes");
    const std::string kept = "/data/caf\xe9", moved = "/moved/caf\xe8";
    ASSERT_EQ(Post("add_command_action?" + Cid(id),
                   {{"original_mode", "2"}, {"original_location", kept}, {"action_type", "3"}, {"action_value", moved}})
                  .status,
              303);
    struct Stored {
        SCA_ULONG type;
        std::string location, value;
    };
    auto stored = [&] {
        auto user = Saved();
        SCA_DupAction* a = SavedCommand(user.get(), "Bytes")->GetActionList()->GetHead()->element;
        return Stored{a->GetActionType(), a->GetOriginalLocation(), a->GetActionValue()};
    };
    ASSERT_EQ(stored().location, kept);
    const std::string aid =
        Match(Get("edit_command_actions?" + Cid(id)).body, "edit_command_action\\?cid=[0-9]+&aid=([0-9]+)");
    ASSERT_FALSE(aid.empty());
    const std::string form = Get("edit_command_action?" + Cid(id) + "&aid=" + aid).body;
    const std::string shownKept = Match(form, "name='original_location'[^>]*value='([^']*)'");
    const std::string shownMoved = Match(form, "name='action_value'[^>]*value='([^']*)'");
    ASSERT_EQ(shownKept, "/data/caf\\xe9") << form;
    ASSERT_EQ(shownMoved, "/moved/caf\\xe8") << form;
    // The browser posts what the fields show, with only the action changed.
    ASSERT_EQ(Post("edit_command_action?" + Cid(id) + "&aid=" + aid, {{"original_mode", "2"},
                                                                      {"original_location", shownKept},
                                                                      {"action_type", "5"},
                                                                      {"action_value", shownMoved}})
                  .status,
              303);
    Stored a = stored();
    EXPECT_EQ(a.type, 5u);
    EXPECT_EQ(a.location, kept);
    EXPECT_EQ(a.value, moved);
    // A directory typed anew is taken as typed, its escapes as the bytes
    // they stand for.
    ASSERT_EQ(Post("edit_command_action?" + Cid(id) + "&aid=" + aid,
                   {{"original_location", "/data/cafe"}, {"action_value", shownMoved + "x\\\\y"}})
                  .status,
              303);
    a = stored();
    EXPECT_EQ(a.location, "/data/cafe");
    EXPECT_EQ(a.value, moved + "x\\y");
}

// A removal that could not remove its duplicates counts on its search's
// command page, and the count there links to the removal's own errors,
// naming the file that stayed.
TEST_F(WebCommandsTest, RemovalErrorsLinkOpensTheErrorsOfTheRemoval)
{
    WriteFile("clean/a/f0.dat", "kept twin\n");
    WriteFile("clean/b/g0.dat", "kept twin\n");
    fs::last_write_time(Path("clean/a/f0.dat"), fs::file_time_type::clock::now() - std::chrono::hours(1));
    Start();
    SCA_ULONG id = AddCommand("Clean");
    Post("command_add_dir?" + Cid(id), {{"input_dir", Path("clean").string()}});
    // Delete every duplicate but the oldest, at the end of each search.
    ASSERT_EQ(Post("add_command_action?" + Cid(id), {{"action_type", "2"}}).status, 303);
    ASSERT_EQ(Post("edit_command_actions?" + Cid(id), {{"actions_mode", "1"}}).status, 303);
    if (!SetImmutable(Path("clean/b"), true))
        GTEST_SKIP() << "a directory cannot be made immutable here";
    struct Mutable {
        fs::path dir;
        ~Mutable() { SetImmutable(dir, false); }
    } restore{Path("clean/b")};

    ASSERT_EQ(Get("start_command?" + Cid(id) + "&token=" + m_token).status, 303);
    const std::string linkPattern = "Removal Errors:</td><td><a href='(task_errors\\?tid=[0-9]+)'>([0-9]+)</a>";
    std::string page;
    auto end = std::chrono::steady_clock::now() + 120s;
    while (Match(page, linkPattern).empty() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(200ms);
        page = Get("command?" + Cid(id)).body;
    }
    std::smatch link;
    ASSERT_TRUE(std::regex_search(page, link, std::regex(linkPattern))) << page;
    EXPECT_EQ(link[2].str(), "1") << page;
    EXPECT_TRUE(fs::exists(Path("clean/b/g0.dat")));

    Answer errors = Get(link[1].str());
    EXPECT_EQ(errors.status, 200);
    EXPECT_NE(errors.body.find("<div style='margin-top: 100px;' class='caption'>Errors</div>"), std::string::npos)
        << errors.body;
    EXPECT_NE(errors.body.find("g0.dat"), std::string::npos) << errors.body;
    EXPECT_EQ(errors.body.find("No errors to display."), std::string::npos) << errors.body;
}

// --- Jobs.

TEST_F(WebCommandsTest, JobFormChecksAndRefs)
{
    Start();
    SCA_ULONG id = AddCommand("Jobbed");
    Form job{{"job_name", "Hourly"}, {"job_value", "1"}, {"job_units", "2"}, {"job_commands", std::to_string(id)}};
    EXPECT_EQ(Post("add_job", job).location, "periodic_jobs");
    EXPECT_EQ(Message(Post("add_job", job)), "The specified periodic job name is already in use.");
    EXPECT_EQ(Message(Post("add_job", {{"job_name", "Z"}, {"job_value", "0"}, {"job_units", "2"}})),
              "Periodic test time value is missing.");
    EXPECT_EQ(Message(Post("add_job", {{"job_name", "Z"},
                                       {"job_value", "1"},
                                       {"job_units", "2"},
                                       {"job_commands", std::to_string(id)},
                                       {"job_commands", "99"}})),
              "Invalid Command Id - 99");
    EXPECT_EQ(Message(Post("add_job", {{"job_name", "Z"}, {"job_value", "1"}, {"job_units", "2"}})),
              "Select at least one command to execute.");
    EXPECT_EQ(Post("edit_job?jid=0", job).location, "periodic_jobs");
    EXPECT_EQ(Saved()->GetPeriodicJobs()->Count(), 1u);
    // Enabling is a state change: without the link's token it is refused.
    EXPECT_EQ(Message(Get("enable_job?jid=0")), kTokenMissing);
    EXPECT_EQ(Get("enable_job?jid=0&token=" + m_token).location, "periodic_jobs");
    SCA_PeriodicJob* saved = nullptr;
    auto user = Saved();
    user->GetPeriodicJobs()->GetJobA(0u, &saved);
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(saved->IsEnabled());
    struct RefCase {
        const char* ref;
        const char* close;
    };
    for (RefCase c : {RefCase{"settings", "settings"}, RefCase{"status", "status"}, RefCase{"", "status"},
                      RefCase{"https://elsewhere.example/", "status"}, RefCase{"nosuchpage", "status"}})
        EXPECT_EQ(Match(Get(std::string("periodic_jobs?ref=") + c.ref).body, "value='Close' data-location='([^']*)'"),
                  c.close)
            << c.ref;
    EXPECT_NE(Get("get_jobs_status").body.find("<job id='0'>"), std::string::npos);
}

TEST_F(WebCommandsTest, OneMinuteJobRunsItsCommand)
{
    Start();
    SCA_ULONG id = AddCommand("Minutely");
    Post("command_add_dir?" + Cid(id), {{"input_dir", MixedTree("tree")}});
    ASSERT_EQ(Post("add_job", {{"job_name", "Every minute"},
                               {"job_value", "1"},
                               {"job_units", "1"},
                               {"jenable", "0"},
                               {"job_commands", std::to_string(id)}})
                  .location,
              "periodic_jobs");
    // The job starts a minute after it is added; the rest only bounds a hang.
    EXPECT_TRUE(WaitForState(id, "1", 180s)) << m_server->Output();
}

// --- The ad-hoc search.

// The ad-hoc search reads its folders as the other folder fields do, with
// their bound: a folder whose bytes are not UTF-8, typed in the shown form
// (four characters a byte), fits the field and is searched, beside
// another; a folder past the bytes a path holds is refused.
TEST_F(WebCommandsTest, AdHocSearchTakesFoldersTypedInTheShownFormUpToThePathBound)
{
    Start();
    fs::path deep = Path("deep");
    for (int i = 0; i < 6; ++i)
        deep /= std::string(200, '\xe9');
    fs::create_directories(deep);
    const std::string typed = SCA_ShownName(deep.string()) + ";" + MixedTree("plain");
    ASSERT_GT(typed.size(), SCA_PATH_SIZE);
    const std::string form = Get("duplicates").body;
    const std::string maxLength = Match(form, "name='duplicates_locations_value' maxlength=([0-9]+)");
    ASSERT_FALSE(maxLength.empty()) << form;
    EXPECT_GE(std::stoul(maxLength), typed.size());
    Answer a = Post("duplicates", {{"duplicates_locations_mode", "1"}, {"duplicates_locations_value", typed}});
    EXPECT_EQ(Match(a.location, "^(command)\\?cid="), "command") << Message(a);
    auto user = Saved();
    SCA_DupCommand* c = SavedCommand(user.get(), "Search Duplicates In Directories");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetInputs()->Count(), 2u);
    EXPECT_EQ(std::string(c->GetInputs()->GetHead()->name), deep.string());

    const std::string over = "/" + std::string(SCA_PATH_SIZE - 1, 'o');
    EXPECT_EQ(Message(Post("duplicates", {{"duplicates_locations_mode", "1"},
                                          {"duplicates_locations_value", Path("plain").string() + ";" + over}})),
              "The value of the field duplicates_locations_value is too long.");
    EXPECT_EQ(Saved()->GetCommandList()->Count(), 1u);
}

// A ';' parts the ad-hoc search's folders; one of a folder's name is typed
// "\;", which no shown form holds, so that any folder can be given: beside
// a name that ends in a backslash ("\\" then the ';' that parts) and one
// whose byte is not UTF-8.
TEST_F(WebCommandsTest, AdHocSearchTakesAFolderWhoseNameHoldsASemicolonTypedEscaped)
{
    Start();
    const std::vector<std::string> folders = {Path("one;two").string(), Path("back\\").string(),
                                              Path("caf\xe9;").string(), Path(";lead").string()};
    // The field as a user types the folders: each in its shown form, a ';'
    // of it as "\;".
    auto typed = [](const std::vector<std::string>& list) {
        std::string text;
        for (const std::string& folder : list) {
            std::string shown = SCA_ShownName(folder);
            for (std::size_t at = shown.find(';'); at != std::string::npos; at = shown.find(';', at + 2))
                shown.insert(at, "\\");
            text += (text.empty() ? "" : ";") + shown;
        }
        return text;
    };
    for (const std::string& folder : folders)
        fs::create_directories(folder);
    // Each alone, then all at once.
    std::vector<std::vector<std::string>> cases;
    for (const std::string& folder : folders)
        cases.push_back({folder});
    cases.push_back(folders);
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const std::string text = typed(cases[n]);
        Answer a = Post("duplicates", {{"duplicates_locations_mode", "1"}, {"duplicates_locations_value", text}});
        EXPECT_EQ(Match(a.location, "^(command)\\?cid="), "command") << text << "\n" << Message(a);
        auto user = Saved();
        SCA_DupCommand* c =
            SavedCommand(user.get(), cases[n].size() == 1 ? "Search Duplicates In Directory" +
                                                                (n == 0 ? std::string() : " " + std::to_string(n + 1))
                                                          : "Search Duplicates In Directories");
        ASSERT_NE(c, nullptr) << text;
        std::vector<std::string> inputs;
        for (auto& item : *c->GetInputs())
            inputs.push_back(item.name ? item.name : "");
        EXPECT_EQ(inputs, cases[n]) << text;
    }
}

TEST_F(WebCommandsTest, AdHocSearchNamesItsCommandsAndRefusesMissingDirectories)
{
    Start();
    std::string dirs = MixedTree("x") + ";" + MixedTree("y");
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        Answer a = Post("duplicates", {{"duplicates_locations_mode", "1"}, {"duplicates_locations_value", dirs}});
        EXPECT_EQ(Match(a.location, "^(command)\\?cid="), "command") << Message(a);
    }
    auto user = Saved();
    for (const char* name : {"Search Duplicates In Directories", "Search Duplicates In Directories 2",
                             "Search Duplicates In Directories 3"}) {
        SCA_DupCommand* c = SavedCommand(user.get(), name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->GetInputs()->Count(), 2u);
    }
    EXPECT_EQ(Message(Post("duplicates", {{"duplicates_locations_mode", "1"},
                                          {"duplicates_locations_value", Path("missing").string()}})),
              "One or more of the specified directories does not exist.");
    EXPECT_EQ(Message(Post("duplicates", {{"duplicates_locations_mode", "2"}})),
              "SCA_DupWebSrv::SearchDuplicates: invalid locations mode - 2");
    EXPECT_EQ(Saved()->GetCommandList()->Count(), 3u);
}

// The server's account is named "SYSTEM" where its process sees a passwd
// file of its own (a private mount namespace); network inputs then get the
// warning instead of a search. Under any other name they do not.
struct AccountCase {
    std::string name;
    bool system;
};

class WebCommandsAccountTest : public WebCommandsTest, public testing::WithParamInterface<AccountCase> {};

TEST_P(WebCommandsAccountTest, NetworkInputsWarnOnlyUnderTheSystemAccount)
{
    std::function<void()> asSystem;
    if (GetParam().system) {
        std::string passwd = WriteFile("passwd", "SYSTEM:x:" + std::to_string(geteuid()) + ":" +
                                                     std::to_string(getegid()) + ":SYSTEM:/:/bin/sh\n")
                                 .string();
        asSystem = [passwd] {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount(passwd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0)
                _exit(125);
        };
        pid_t probe = fork();
        if (probe == 0) {
            asSystem();
            _exit(0);
        }
        int status = 0;
        waitpid(probe, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            GTEST_SKIP() << "needs a mount namespace of its own (root)";
    }
    Start(asSystem);
    constexpr char kWarning[] = "The server runs under the SYSTEM account, which cannot reach network locations. "
                                "Run Pelimor under a user account to search network shares.";

    SCA_ULONG id = AddCommand("Share");
    Post("command_add_dir?" + Cid(id), {{"input_dir", "//fileserver/share"}});
    Answer saved = Post("edit_command?" + Cid(id), {});
    Answer adHoc =
        Post("duplicates", {{"duplicates_locations_mode", "1"}, {"duplicates_locations_value", "//fileserver/share"}});
    if (GetParam().system) {
        EXPECT_EQ(Message(saved), kWarning) << saved.body;
        EXPECT_TRUE(std::regex_search(saved.body, std::regex("<title>[^<]*Warning"))) << saved.body;
        EXPECT_EQ(Message(adHoc), kWarning) << adHoc.body;
    } else {
        EXPECT_EQ(saved.location, "status") << saved.body;
        EXPECT_EQ(Message(adHoc), "One or more of the specified directories does not exist.");
    }
    // The ad-hoc search made no command either way.
    EXPECT_EQ(Saved()->GetCommandList()->Count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Accounts, WebCommandsAccountTest,
                         testing::Values(AccountCase{"SystemAccount", true}, AccountCase{"UserAccount", false}),
                         [](const testing::TestParamInfo<AccountCase>& info) { return info.param.name; });

// --- The browser's main path (tests/web/commands_run.mjs).

TEST_F(WebCommandsTest, BrowserBuildsACommandWhoseRunsFindOnlyTextDuplicates)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    Start();
    // One pair of .txt files across the two inputs and five equal .dat files.
    WriteFile("left/notes.txt", "the same notes\n");
    WriteFile("right/notes-copy.txt", "the same notes\n");
    for (int i = 0; i < 5; ++i)
        WriteFile((i % 2 ? "left/" : "right/") + std::to_string(i) + ".dat", "the same data\n");
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node", (web / "commands_run.mjs").string(), "--url",
                        "https://127.0.0.1:" + std::to_string(m_webPort) + "/", "--user", SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD, "--name", "Browser Made", "--dirs",
                        Path("left").string() + ";" + Path("right").string(), "--shots", shotDir},
                       &out);
    ASSERT_EQ(code, 0) << out << "\n" << m_server->Output();
    ASSERT_NE(out.find("commands run passed"), std::string::npos) << out;
    auto user = Saved();
    SCA_DupCommand* c = SavedCommand(user.get(), "Browser Made");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetInputs()->Count(), 2u);
    ASSERT_EQ(c->GetSearchRules()->GetRuleCount(), 1u);
    EXPECT_EQ(c->GetSearchRules()->GetRuleList()->GetHead()->element->GetRuleType(), 6u);
    ASSERT_EQ(c->GetActionList()->Count(), 1u);
    EXPECT_EQ(c->GetActionList()->GetHead()->element->GetActionType(), 2u);
    // The next run, started by a link, reports the .txt pair alone.
    ASSERT_EQ(Get("start_command?" + Cid(c->GetId()) + "&token=" + m_token).status, 303);
    ASSERT_TRUE(WaitForEnd(c->GetId()));
    std::string feed = Get("command_status?" + Cid(c->GetId())).body;
    EXPECT_EQ(Match(feed, "tstatus='([0-9]+)'"), "1") << feed;
    std::string files = Match(feed, "dfiles='([0-9]+)'");
    ASSERT_FALSE(files.empty()) << feed;
    EXPECT_GE(std::stoi(files), 1) << feed;
    EXPECT_LE(std::stoi(files), 2) << feed;
    EXPECT_TRUE(fs::exists(Path("right/notes-copy.txt")));
}

// The removal action list in the browser (tests/web/actions_whole_run.mjs):
// two actions whose directories differ only in their middle, each read whole
// and escaped in its row, wide and narrow (600 px).
TEST_F(WebCommandsTest, BrowserActionListShowsEachDirectoryWhole)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    Start();
    SCA_ULONG id = AddCommand("Whole In Browser");
    // The longest name a directory may have stands in each path: no blank to
    // wrap at.
    const std::string head = "/data/" + std::string(60, 'h'), tail = std::string(255, 't') + "/caf\xe9";
    const std::string first = head + "/one\xe2\x80\xae/" + tail, second = head + "/two/" + tail;
    ASSERT_EQ(Post("add_command_action?" + Cid(id), {{"action_type", "3"}, {"action_value", first}}).status, 303);
    ASSERT_EQ(Post("add_command_action?" + Cid(id), {{"action_type", "3"}, {"action_value", second}}).status, 303);
    const std::string shownTail = std::string(255, 't') + "/caf\\xe9";
    const std::string mv = "Original is the oldest file, move all duplicate files to (";
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node", (web / "actions_whole_run.mjs").string(), "--url",
                        "https://127.0.0.1:" + std::to_string(m_webPort) + "/", "--user", SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD, "--cid", std::to_string(id), "--first",
                        mv + head + "/one\\u202e/" + shownTail + ")", "--second", mv + head + "/two/" + shownTail + ")",
                        "--shots", shotDir},
                       &out);
    ASSERT_EQ(code, 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("actions whole run passed"), std::string::npos) << out;
}

// --- The rule pages in the browser (tests/web/rules_run.mjs): operators per
// type, Cancel of a new rule after changes of the type, a refused rule kept
// out by the list's Save, the attribute picker's Back, an action's new rule.

TEST_F(WebCommandsTest, BrowserRuleFormsKeepTheirOperatorsAndTheHistoryStraight)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    Start();
    SCA_ULONG id = AddCommand("Rules In The Browser");
    ASSERT_EQ(Post("add_command_action?" + Cid(id), {{"original_mode", "0"}, {"action_type", "2"}}).status, 303);
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code =
        RunTool({"node", (web / "rules_run.mjs").string(), "--url",
                 "https://127.0.0.1:" + std::to_string(m_webPort) + "/", "--user", SPP_BUILTIN_USER_NAME, "--password",
                 SPP_BUILTIN_PASSWORD, "--cid", std::to_string(id), "--aid", "0", "--shots", shotDir},
                &out);
    ASSERT_EQ(code, 0) << out << "\n" << m_server->Output();
    ASSERT_NE(out.find("rules run passed"), std::string::npos) << out;
    // The command holds the one rule the list saved; the action none.
    auto user = Saved();
    SCA_DupCommand* c = SavedCommand(user.get(), "Rules In The Browser");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetSearchRules()->GetRuleCount(), 1u);
    char description[260] = {};
    c->GetSearchRules()->GetRuleList()->GetHead()->element->BuildDescription(description, sizeof(description));
    EXPECT_STREQ(description, "File Attributes Equals Hidden, System");
    ASSERT_EQ(c->GetActionList()->Count(), 1u);
    EXPECT_EQ(c->GetActionList()->GetHead()->element->GetSelectRules()->GetRuleCount(), 0u);
}

// --- An extension list in the browser (tests/web/ext_rule_run.mjs): nine
// extensions kept whole, a list over the field's bound refused with the
// reason.

TEST_F(WebCommandsTest, BrowserExtensionRuleKeepsEveryExtensionOrRefusesTheList)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    Start();
    SCA_ULONG id = AddCommand("Extensions In The Browser");
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node", (web / "ext_rule_run.mjs").string(), "--url",
                        "https://127.0.0.1:" + std::to_string(m_webPort) + "/", "--user", SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD, "--cid", std::to_string(id), "--shots", shotDir},
                       &out);
    ASSERT_EQ(code, 0) << out << "\n" << m_server->Output();
    ASSERT_NE(out.find("extension rule run passed"), std::string::npos) << out;
    auto user = Saved();
    SCA_DupCommand* c = SavedCommand(user.get(), "Extensions In The Browser");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetSearchRules()->GetRuleCount(), 1u);
    auto* rule = static_cast<SCA_SearchRuleExt*>(c->GetSearchRules()->GetRuleList()->GetHead()->element);
    ASSERT_EQ(rule->GetRuleType(), SCA_RULE_EXTENSIONS);
    EXPECT_STREQ(rule->GetExtData(), "A1;B2;C3;D4;E5;F6;G7;H8;I9");
    ASSERT_EQ(rule->GetExtCount(), 9u);
    EXPECT_STREQ(rule->GetExt(8), "I9");
}

// --- A rule form left without its Save (tests/web/rule_cancel_run.mjs), in
// each way the browser leaves it: after a new type, after a picker was
// opened, after a Save the form refused. The rule stays as it was, for a
// command's rules and an action's alike, and the command's next search finds
// what it found before (the sets, and the sets the action chose).

struct RuleCancelCase {
    const char* name;
    bool action;
    friend void PrintTo(const RuleCancelCase& c, std::ostream* os) { *os << c.name; }
};

class WebRuleCancelTest : public WebCommandsTest, public testing::WithParamInterface<RuleCancelCase> {};

TEST_P(WebRuleCancelTest, LeavesTheRuleAsItWasAndTheNextSearchFindsWhatItFound)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    const RuleCancelCase& c = GetParam();
    // One command per way, each over its own tree of three pairs: a JPG
    // picture, a hidden file and a text of 3 bytes.
    struct Way {
        std::string name;
        SCA_ULONG type;
        std::function<void(SCA_SearchRule*)> set;
        // What the search finds: by the command's rule, or by the action's.
        std::string finds;
    };
    const std::vector<Way> ways = {
        {"type", SCA_RULE_EXTENSIONS, [](SCA_SearchRule* r) { static_cast<SCA_SearchRuleExt*>(r)->SetExtData("jpg"); },
         c.action ? ".h.dat,n.txt,p.jpg*" : "p.jpg"},
        {"picker", SCA_RULE_ATTRIBUTES,
         [](SCA_SearchRule* r) { static_cast<SCA_SearchRuleAttr*>(r)->SetAttributes(2); },
         c.action ? ".h.dat*,n.txt,p.jpg" : ".h.dat"},
        {"refused", SCA_RULE_SIZE,
         [](SCA_SearchRule* r) {
             static_cast<SCA_SearchRuleSize*>(r)->SetLowBound(5);
             r->SetOperator(SCA_RULE_OP_GT);
         },
         c.action ? ".h.dat*,n.txt,p.jpg*" : ".h.dat,p.jpg"},
    };
    for (const Way& w : ways)
        for (const char* half : {"a", "b"}) {
            WriteFile(w.name + "/" + half + "/p.jpg", "jpeg data");
            WriteFile(w.name + "/" + half + "/.h.dat", "hidden data");
            WriteFile(w.name + "/" + half + "/n.txt", "txt");
        }
    EditUser([&](SCA_DupConfigUser& user) {
        SCA_SearchRuleFactory factory(&user, 1);
        for (const Way& w : ways) {
            SCA_DupCommand command(&user);
            command.SetName(("Cancel " + w.name).c_str());
            ASSERT_TRUE(command.AddInputDir(Path(w.name).c_str()));
            SCA_SearchRuleList* rules = command.GetSearchRules();
            if (c.action) {
                SCA_DupAction* action = nullptr;
                ASSERT_TRUE(command.AddAction(&action));
                action->SetActionType(SCA_DUP_ACTION_DELETE);
                rules = action->GetSelectRules();
            }
            SCA_SearchRule* rule = nullptr;
            ASSERT_TRUE(rules->AddRule(&factory, w.type, &rule, SCA_NONE, SCA_NONE));
            w.set(rule);
            SCA_ULONG id = 0;
            ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
        }
    });
    Start();
    std::map<std::string, SCA_ULONG> ids;
    std::map<std::string, std::string> rules;
    SCA_ULONG aid = 0;
    {
        auto user = Saved();
        for (const Way& w : ways) {
            SCA_DupCommand* command = SavedCommand(user.get(), "Cancel " + w.name);
            ASSERT_NE(command, nullptr);
            ids[w.name] = command->GetId();
            if (c.action)
                aid = command->GetActionList()->GetHead()->element->GetActionId();
        }
    }
    for (const Way& w : ways) {
        rules[w.name] = SavedRules("Cancel " + w.name, c.action);
        EXPECT_EQ(NextSearchFinds(ids[w.name]), w.finds) << w.name;
    }
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node",       (web / "rule_cancel_run.mjs").string(),
                        "--url",      "https://127.0.0.1:" + std::to_string(m_webPort) + "/",
                        "--user",     SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD,
                        "--tree",     c.action ? "action" : "command",
                        "--type",     std::to_string(ids["type"]),
                        "--picker",   std::to_string(ids["picker"]),
                        "--refused",  std::to_string(ids["refused"]),
                        "--aid",      std::to_string(aid),
                        "--shots",    shotDir},
                       &out);
    EXPECT_EQ(code, 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("rule cancel run passed"), std::string::npos) << out;
    for (const Way& w : ways) {
        EXPECT_EQ(SavedRules("Cancel " + w.name, c.action), rules[w.name]) << w.name;
        EXPECT_EQ(NextSearchFinds(ids[w.name]), w.finds) << w.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, WebRuleCancelTest,
                         testing::Values(RuleCancelCase{"CommandRules", false}, RuleCancelCase{"ActionRules", true}),
                         [](const testing::TestParamInfo<RuleCancelCase>& info) { return info.param.name; });

// A rule list left open while the configuration is restored in another tab
// (tests/web/rules_restore_run.mjs): the backup puts another command under
// the list's command id, and the list's Save is refused, so that command's
// next search finds what the backup's command found.
TEST_F(WebCommandsTest, BrowserRuleListOpenedBeforeARestoreSavesIntoNoOtherCommand)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    for (const char* half : {"a", "b"}) {
        WriteFile(std::string("restored/") + half + "/p.jpg", "jpeg data");
        WriteFile(std::string("restored/") + half + "/n.txt", "txt");
    }
    EditUser([&](SCA_DupConfigUser& user) {
        SCA_SearchRuleFactory factory(&user, 1);
        SCA_DupCommand command(&user);
        command.SetName("Docs");
        ASSERT_TRUE(command.AddInputDir(Path("restored").c_str()));
        SCA_SearchRule* rule = nullptr;
        ASSERT_TRUE(command.GetSearchRules()->AddRule(&factory, SCA_RULE_EXTENSIONS, &rule, SCA_NONE, SCA_NONE));
        static_cast<SCA_SearchRuleExt*>(rule)->SetExtData("txt");
        SCA_ULONG id = 0;
        ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
    });
    Start();
    SCA_ULONG id = SavedCommand(Saved().get(), "Docs")->GetId();
    const std::string docsRules = SavedRules("Docs", false);
    ASSERT_EQ(NextSearchFinds(id), "n.txt");
    // The backup holds "Docs"; then the command of its id becomes "Photos",
    // whose rule finds the pictures.
    std::string link = Match(Get("backup_configuration?token=" + m_token).body, "<a href='(resources/[^']+\\.bkx)'>");
    ASSERT_FALSE(link.empty());
    const std::string backup = Path("docs.bkx").string();
    ASSERT_EQ(RunTool({"curl", "-sk", "--max-time", "120", "-H", "Cookie: sid=" + m_cookie, "-o", backup,
                       "https://127.0.0.1:" + std::to_string(m_webPort) + "/" + link}),
              0);
    ASSERT_EQ(Post("rename_command?" + Cid(id), {{"command_name", "Photos"}}).status, 303);
    std::string list = Get("edit_command_rules?" + Cid(id)).body;
    std::string rule = Match(list, "edit_command_rule\\?cid=[0-9]+&(?:amp;)?pid=0&(?:amp;)?rid=([0-9.]+)");
    ASSERT_FALSE(rule.empty()) << list;
    ASSERT_EQ(Post("edit_command_rule?" + Cid(id) + "&pid=0&rid=" + rule,
                   {{"rule_type", "6"}, {"rule_operator", "0"}, {"rv_ExtData", "jpg"}})
                  .status,
              303);
    ASSERT_EQ(Post("edit_command_rules?" + Cid(id) + "&rid=0", {}).status, 303);
    ASSERT_EQ(NextSearchFinds(id), "p.jpg");
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code =
        RunTool({"node", (web / "rules_restore_run.mjs").string(), "--url",
                 "https://127.0.0.1:" + std::to_string(m_webPort) + "/", "--user", SPP_BUILTIN_USER_NAME, "--password",
                 SPP_BUILTIN_PASSWORD, "--cid", std::to_string(id), "--backup", backup, "--shots", shotDir},
                &out);
    EXPECT_EQ(code, 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("rules restore run passed"), std::string::npos) << out;
    EXPECT_EQ(SavedCommand(Saved().get(), "Docs") ? SavedCommand(Saved().get(), "Docs")->GetId() : SCA_NONE, id);
    EXPECT_EQ(SavedRules("Docs", false), docsRules);
    EXPECT_EQ(NextSearchFinds(id), "n.txt");
}

// A restore that passes every check while the configuration file cannot
// be replaced (tests/web/restore_refused_run.mjs: made immutable) is
// refused with the reason before anything stops: the running search goes
// on, and the file and the commands stay as they were.
TEST_F(WebCommandsTest, BrowserRestoreTheSaveWouldRefuseStopsNoSearch)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    Start();
    SCA_ULONG id = AddCommand("Busy");
    // Two large sparse files of one size keep the search hashing.
    fs::create_directories(Path("long"));
    for (const char* name : {"long/a.bin", "long/b.bin"}) {
        int fd = open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(256) << 30), 0);
        close(fd);
    }
    Post("command_add_dir?" + Cid(id), {{"input_dir", Path("long").string()}});
    std::string link = Match(Get("backup_configuration?token=" + m_token).body, "<a href='(resources/[^']+\\.bkx)'>");
    ASSERT_FALSE(link.empty());
    const std::string backup = Path("busy.bkx").string();
    ASSERT_EQ(RunTool({"curl", "-sk", "--max-time", "120", "-H", "Cookie: sid=" + m_cookie, "-o", backup,
                       "https://127.0.0.1:" + std::to_string(m_webPort) + "/" + link}),
              0);
    ASSERT_EQ(Get("start_command?" + Cid(id) + "&token=" + m_token).status, 303);
    ASSERT_TRUE(WaitForState(id, "11"));
    const fs::path stored = Saved()->GetConfigFileName();
    const std::string before = ReadFile(stored);
    if (!SetImmutableFile(stored, true))
        GTEST_SKIP() << "the configuration file cannot be made immutable here";
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node", (web / "restore_refused_run.mjs").string(), "--url",
                        "https://127.0.0.1:" + std::to_string(m_webPort) + "/", "--user", SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD, "--backup", backup, "--shots", shotDir},
                       &out);
    ASSERT_TRUE(SetImmutableFile(stored, false));
    EXPECT_EQ(code, 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("restore refused run passed"), std::string::npos) << out;
    EXPECT_EQ(Match(Get("command_status?" + Cid(id)).body, "tstatus='([0-9]+)'"), "11");
    EXPECT_EQ(ReadFile(stored), before);
    EXPECT_FALSE(fs::exists(stored.string() + ".bad"));
    Post("stop_command?" + Cid(id), {});
    ASSERT_TRUE(WaitForEnd(id));
}

// --- Names (tests/web/names_run.mjs): a command or job name of blanks only,
// a job name holding a control character and a command name holding a
// character a file name may not hold (a colon) are refused; the name posted
// from the job form of an existing job, where it is read-only, is not taken.
TEST_F(WebCommandsTest, BrowserNamesOfBlanksOrControlsAreRefusedAndAJobKeepsItsName)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    Start();
    SCA_ULONG id = AddCommand("Named");
    ASSERT_EQ(Post("add_job", {{"jenable", "1"},
                               {"job_name", "Nightly"},
                               {"job_value", "1"},
                               {"job_units", "3"},
                               {"job_time", "03:00"},
                               {"job_commands", std::to_string(id)}})
                  .status,
              303);
    SCA_ULONG jid = SCA_NONE;
    {
        auto user = Saved();
        SCA_PeriodicJob* job = nullptr;
        ASSERT_TRUE(user->GetPeriodicJobs()->GetJobA("Nightly", &job) && job);
        jid = job->GetJobId();
    }
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node", (web / "names_run.mjs").string(), "--url",
                        "https://127.0.0.1:" + std::to_string(m_webPort) + "/", "--user", SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD, "--cid", std::to_string(id), "--jid", std::to_string(jid),
                        "--job", "Nightly", "--shots", shotDir},
                       &out);
    ASSERT_EQ(code, 0) << out << "\n" << m_server->Output();
    ASSERT_NE(out.find("names run passed"), std::string::npos) << out;
    // The commands as they were; the one job kept its name (its form's
    // other fields were stored as posted).
    auto user = Saved();
    ASSERT_EQ(user->GetCommandList()->Count(), 1u);
    EXPECT_NE(SavedCommand(user.get(), "Named"), nullptr);
    ASSERT_EQ(user->GetPeriodicJobs()->Count(), 1u);
    SCA_PeriodicJob* job = nullptr;
    EXPECT_TRUE(user->GetPeriodicJobs()->GetJobA(jid, &job) && job && std::string(job->GetJobName()) == "Nightly");
}

// --- Names holding the sealed prefix (tests/web/sealed_names_run.mjs): a
// folder added on the Add Directory page and a job named with it are taken;
// after a plain stop the server starts again on them, the folder in place
// (the product configuration holds a sealed password all along).
TEST_F(WebCommandsTest, BrowserNamesHoldingTheSealedPrefixLeaveTheNextStartOpen)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    const fs::path folder = Path("in/PMS1:keep");
    fs::create_directories(folder);
    Start();
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node", (web / "sealed_names_run.mjs").string(), "--url",
                        "https://127.0.0.1:" + std::to_string(m_webPort) + "/", "--user", SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD, "--name", "Photos", "--dir", folder.string(), "--job",
                        "PMS1:Nightly", "--shots", shotDir},
                       &out);
    ASSERT_EQ(code, 0) << out << "\n" << m_server->Output();
    ASSERT_NE(out.find("sealed names run passed"), std::string::npos) << out;
    ASSERT_NE(ReadFile(Home() / "pelmr.conf").find("PMS1:"), std::string::npos);

    m_client.reset();
    ASSERT_EQ(m_server->Stop(), 0) << m_server->Output();
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    EXPECT_EQ(m_server->Output().find("cannot be opened"), std::string::npos) << m_server->Output();
    auto user = Saved();
    SCA_DupCommand* command = SavedCommand(user.get(), "Photos");
    ASSERT_NE(command, nullptr);
    ASSERT_EQ(command->GetInputs()->Count(), 1u);
    EXPECT_STREQ(command->GetInputs()->GetHead()->name, folder.c_str());
    SCA_PeriodicJob* job = nullptr;
    EXPECT_TRUE(user->GetPeriodicJobs()->GetJobA("PMS1:Nightly", &job) && job);
}

// --- Tokens and escaping.

struct TokenCase {
    const char* request; // "%" stands for the command id
    int post;
};

class WebCommandsTokenTest : public WebCommandsTest, public testing::WithParamInterface<TokenCase> {};

TEST_P(WebCommandsTokenTest, IsRefusedWithoutTheTokenAndChangesNothing)
{
    Start();
    SCA_ULONG id = AddCommand("Guarded");
    Post("command_add_dir?" + Cid(id), {{"input_dir", Path("in").string()}});
    Post("add_command_action?" + Cid(id), {{"action_type", "2"}});
    Post("add_job", {{"job_name", "J"}, {"job_value", "5"}, {"job_units", "2"}, {"job_commands", "0"}});
    Get("edit_command_rules?" + Cid(id));
    Answer added = Get("add_command_rule?" + Cid(id) + "&pid=0&token=" + m_token);
    Post(added.location, {{"rule_type", "6"}, {"rule_operator", "0"}, {"rv_ExtData", "txt"}});
    Post("edit_command_rules?" + Cid(id) + "&rid=0", {});
    Get("edit_action_rules?" + Cid(id) + "&aid=0");
    Get("add_action_rule?" + Cid(id) + "&aid=0&pid=0&token=" + m_token);
    Get("edit_command_rules?" + Cid(id));
    std::unique_ptr<SCA_ConfigObj> beforeObj = Snapshot();
    std::string request = GetParam().request;
    std::size_t at = request.find('%');
    if (at != std::string::npos)
        request.replace(at, 1, std::to_string(id));
    Answer a = GetParam().post ? Post(request,
                                      {{"command_name", "Other"},
                                       {"input_dir", "/x"},
                                       {"rules_logic", "0"},
                                       {"actions_mode", "1"},
                                       {"job_name", "K"},
                                       {"job_value", "1"},
                                       {"job_units", "1"},
                                       {"job_commands", "0"},
                                       {"exclude_dir", "/y"},
                                       {"duplicates_locations_mode", "1"},
                                       {"duplicates_locations_value", Path("in").string()}},
                                      0)
                               : Get(request);
    EXPECT_EQ(Message(a), kTokenMissing);
    EXPECT_TRUE(beforeObj->IsEqualTree(Snapshot().get()));
    Post("edit_command_rules?" + Cid(id) + "&rid=0", {});
    EXPECT_EQ(SavedCommand(Saved().get(), "Guarded")->GetSearchRules()->GetRuleCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, WebCommandsTokenTest,
    testing::Values(TokenCase{"add_command", 1}, TokenCase{"edit_command_options?cid=%", 1},
                    TokenCase{"command_add_dir?cid=%", 1}, TokenCase{"command_edit_dir?cid=%&did=0", 1},
                    TokenCase{"command_delete_dir?cid=%&did=0", 1}, TokenCase{"command_delete_dirs?cid=%", 1},
                    TokenCase{"command_add_exclude_dir?cid=%", 1}, TokenCase{"command_delete_exclude_dirs?cid=%", 1},
                    TokenCase{"rename_command?cid=%", 1}, TokenCase{"delete_command?cid=%", 1},
                    TokenCase{"edit_command_rules?cid=%&rid=0", 1}, TokenCase{"add_command_rule?cid=%&pid=0", 0},
                    TokenCase{"delete_command_rule?cid=%&rid=0.1", 0}, TokenCase{"edit_command_actions?cid=%", 1},
                    TokenCase{"add_command_action?cid=%", 1}, TokenCase{"edit_command_action?cid=%&aid=0", 1},
                    TokenCase{"delete_command_action?cid=%&aid=0", 1},
                    TokenCase{"add_action_rule?cid=%&aid=0&pid=0", 0},
                    TokenCase{"delete_action_rule?cid=%&aid=0&rid=0.1", 0},
                    TokenCase{"action_rule_select_attributes?cid=%&aid=0&rid=0.1", 1}, TokenCase{"add_job", 1},
                    TokenCase{"edit_job?jid=0", 1}, TokenCase{"enable_job?jid=0", 0}, TokenCase{"disable_all_jobs", 0},
                    TokenCase{"delete_job?jid=0", 1}, TokenCase{"delete_all_jobs", 1}, TokenCase{"duplicates", 1}),
    [](const testing::TestParamInfo<TokenCase>& info) {
        std::string r = info.param.request;
        return CaseName(r.substr(0, r.find('?'))) + "_" + std::to_string(info.index);
    });

TEST_F(WebCommandsTest, ScriptInNamesPathsAndRuleValuesIsShownAsText)
{
    constexpr char kScript[] = "<script>alert(1)</script>";
    // Held from before: no door takes a '/' in a new command's name.
    EditUser([&](SCA_DupConfigUser& user) {
        SCA_ULONG held = 0;
        ASSERT_TRUE(user.GetCommandList()->AddCommand(kScript, &held));
    });
    Start();
    SCA_ULONG id = 0, status = 0;
    ASSERT_TRUE(Client()->GetCommandInfoByName(kScript, &id, &status)) << m_server->Output();
    Post("command_add_dir?" + Cid(id), {{"input_dir", std::string("/tmp/") + kScript}});
    Get("edit_command_rules?" + Cid(id));
    Answer a = Get("add_command_rule?" + Cid(id) + "&pid=0&token=" + m_token);
    Post(a.location, {{"rule_type", "1"}, {"rule_operator", "10"}, {"rv_Value", kScript}});
    for (const std::string& page :
         std::vector<std::string>{"edit_command?" + Cid(id), "edit_command_rules?" + Cid(id) + "&rid=0", a.location,
                                  "rename_command?" + Cid(id), "status"}) {
        std::string body = Get(page).body;
        EXPECT_EQ(body.find("<script>alert"), std::string::npos) << page;
        EXPECT_NE(body.find("&lt;script&gt;"), std::string::npos) << page;
    }
}

// --- Starts the server refuses, and rules opened twice (in the browser).

// tests/web/start_refused_run.mjs: the start link and Start All of a command
// whose input is gone answer why, the directory named as every page names
// a file (its byte that is not UTF-8 as "\xe9"); the command before it in
// Start All has started.
TEST_F(WebCommandsTest, BrowserStartOfACommandWhoseInputIsGoneSaysWhy)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    const std::string fine = MixedTree("fine");
    const std::string gone = Path("gone").string() + "/caf\xe9";
    SCA_ULONG fineId = SCA_NONE, goneId = SCA_NONE;
    EditUser([&](SCA_DupConfigUser& user) {
        for (const auto& [name, input, id] :
             {std::tuple{"Fine", fine, &fineId}, std::tuple{"Gone Input", gone, &goneId}}) {
            SCA_DupCommand command(&user);
            command.SetName(name);
            ASSERT_TRUE(command.AddInputDir(input.c_str()));
            ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, id));
        }
    });
    Start();
    const std::string told =
        "Cannot Start Command - Gone Input (Directory does not exist - " + Path("gone").string() + "/caf\\xe9)";
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node", (web / "start_refused_run.mjs").string(), "--url",
                        "https://127.0.0.1:" + std::to_string(m_webPort) + "/", "--user", SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD, "--gone", std::to_string(goneId), "--fine",
                        std::to_string(fineId), "--told", told, "--shots", shotDir},
                       &out);
    EXPECT_EQ(code, 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("start refused run passed"), std::string::npos) << out;
    EXPECT_TRUE(WaitForEnd(fineId));
    EXPECT_EQ(Match(Get("command_status?" + Cid(fineId)).body, "tstatus='([0-9]+)'"), "1");
}

// tests/web/rules_reopened_run.mjs: a rule typed on one page while another
// page opens the same command's rules is not saved, and its page says why
// rather than naming an invalid rule; the other page's rule is saved alone.
TEST_F(WebCommandsTest, BrowserRuleTypedWhileAnotherPageOpensTheRulesSaysWhyItIsNotSaved)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    Start();
    SCA_ULONG id = AddCommand("Two Pages");
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    std::string out;
    int code = RunTool({"node", (web / "rules_reopened_run.mjs").string(), "--url",
                        "https://127.0.0.1:" + std::to_string(m_webPort) + "/", "--user", SPP_BUILTIN_USER_NAME,
                        "--password", SPP_BUILTIN_PASSWORD, "--cid", std::to_string(id), "--first", "first.txt",
                        "--second", "second.txt", "--shots", shotDir},
                       &out);
    EXPECT_EQ(code, 0) << out << "\n" << m_server->Output();
    EXPECT_NE(out.find("rules reopened run passed"), std::string::npos) << out;
    EXPECT_EQ(SavedRules("Two Pages", false), "File Name Equals 'second.txt'");
}

// --- Many browsers at once.

// Ten clients edit, delete and start commands at once while the task
// manager runs them. Under tests/sanitize.sh thread the server is the
// instrumented program: a race ends it with the sanitizer's report, which
// this test finds on its output. Every change must also reach the file.
TEST_F(WebCommandsThreadTest, TenClientsEditDeleteAndStartCommandsAtOnce)
{
    Start();
    std::string tree = MixedTree("tree");
    std::vector<SCA_ULONG> shared;
    for (int i = 0; i < 3; ++i) {
        SCA_ULONG id = AddCommand("Shared " + std::to_string(i));
        Post("command_add_dir?" + Cid(id), {{"input_dir", tree}});
        shared.push_back(id);
    }
    constexpr int kClients = 10;
    constexpr int kRounds = 6;
    std::vector<std::thread> clients;
    std::atomic<int> failures{0};
    for (int n = 0; n < kClients; ++n)
        clients.emplace_back([&, n] {
            for (int round = 0; round < kRounds; ++round) {
                SCA_ULONG id = shared[static_cast<std::size_t>(round + n) % shared.size()];
                std::string own = "Client " + std::to_string(n) + " " + std::to_string(round);
                std::vector<Answer> answers;
                answers.push_back(Post("command_add_dir?" + Cid(id), {{"input_dir", Path(own).string()}}));
                answers.push_back(Post("edit_command_options?" + Cid(id), {{"max_sets", std::to_string(100 + n)}}));
                answers.push_back(Post("command_delete_dir?" + Cid(id) + "&did=1", {}));
                // Each start waits for the task manager's answer; a third of
                // the rounds start a search.
                if (round % 3 == n % 3)
                    answers.push_back(Get("start_command?" + Cid(id) + "&token=" + m_token));
                answers.push_back(Post("add_command", {{"command_name", own}}));
                answers.push_back(Post("add_job", {{"job_name", own},
                                                   {"job_value", "9"},
                                                   {"job_units", "4"},
                                                   {"job_time", "03:00"},
                                                   {"job_day", "2"},
                                                   {"job_commands", std::to_string(id)}}));
                Get("edit_command_rules?" + Cid(id));
                Get("add_command_rule?" + Cid(id) + "&pid=0&token=" + m_token);
                answers.push_back(Post("edit_command_rules?" + Cid(id) + "&rid=0", {}));
                for (const Answer& a : answers)
                    if (a.status != 303 && a.status != 200)
                        ++failures;
            }
        });
    for (std::thread& t : clients)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    for (SCA_ULONG id : shared)
        EXPECT_TRUE(WaitForEnd(id));
    // Each client's commands are deleted again, from ten clients at once.
    clients.clear();
    for (int n = 0; n < kClients; ++n)
        clients.emplace_back([&, n] {
            auto user = Saved();
            for (int round = 0; round < kRounds; ++round) {
                SCA_DupCommand* c =
                    SavedCommand(user.get(), "Client " + std::to_string(n) + " " + std::to_string(round));
                if (!c || Post("delete_command?" + Cid(c->GetId()), {}).location != "status")
                    ++failures;
            }
        });
    for (std::thread& t : clients)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    auto user = Saved();
    EXPECT_EQ(user->GetCommandList()->Count(), shared.size());
    EXPECT_EQ(user->GetPeriodicJobs()->Count(), static_cast<SCA_ULONG>(kClients * kRounds));
    kill(m_server->Pid(), SIGTERM);
    EXPECT_EQ(m_server->WaitExit(), 0) << m_server->Output();
    EXPECT_EQ(m_server->Output().find("ThreadSanitizer"), std::string::npos) << m_server->Output();
    m_server.reset();
}

// While the file cannot be replaced (a directory stands at its path), every
// client posting edits at once is told that the save failed, none is told
// it succeeded, and no temporary file stays beside the path; the refused
// edits are taken back, so once the path is free again the next save writes
// only the edit made then.
TEST_F(WebCommandsThreadTest, SavesThatCannotReachTheFileAreAnsweredAsFailed)
{
    std::string file;
    EditUser([&](SCA_DupConfigUser& user) { file = user.GetConfigFileName(); });
    Start();
    constexpr int kClients = 4;
    constexpr int kRounds = 5;
    std::vector<SCA_ULONG> ids;
    for (int n = 0; n < kClients; ++n)
        ids.push_back(AddCommand("Blocked " + std::to_string(n)));
    fs::path path = file;
    fs::rename(path, Path("kept.conf"));
    fs::create_directories(path / "in-the-way");
    auto strays = [&path]() {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path.parent_path()))
            if (entry.path().filename().string().rfind(path.filename().string() + ".tmp", 0) == 0)
                found.push_back(entry.path().filename().string());
        return found;
    };
    // The answers are read after the clients end: std::regex's first use of
    // a character fills a shared cache, which concurrent matches race on.
    std::vector<std::vector<Answer>> answers(kClients);
    std::vector<std::thread> clients;
    for (int n = 0; n < kClients; ++n)
        clients.emplace_back([&, n] {
            for (int round = 0; round < kRounds; ++round)
                answers[n].push_back(
                    Post("command_add_dir?" + Cid(ids[n]),
                         {{"input_dir", "/blocked/" + std::to_string(n) + "/" + std::to_string(round)}}));
        });
    for (std::thread& t : clients)
        t.join();
    int told = 0, toldWrong = 0;
    for (const auto& own : answers)
        for (const Answer& a : own)
            ++(Message(a).rfind("Error saving product configuration file (The refused change is taken back", 0) == 0
                   ? told
                   : toldWrong);
    EXPECT_EQ(told, kClients * kRounds);
    EXPECT_EQ(toldWrong, 0);
    EXPECT_EQ(strays(), std::vector<std::string>());
    fs::remove_all(path);
    EXPECT_EQ(Post("command_add_dir?" + Cid(ids[0]), {{"input_dir", "/free"}}).status, 303);
    auto user = Saved();
    for (int n = 0; n < kClients; ++n) {
        SCA_DupCommand* c = SavedCommand(user.get(), "Blocked " + std::to_string(n));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetInputs()->Count(), static_cast<SCA_ULONG>(n == 0 ? 1 : 0)) << n;
    }
    EXPECT_EQ(strays(), std::vector<std::string>());
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Web pages and control-port clients save the same configuration at once,
// each client renaming or re-pointing a command of its own to numbered
// values: a file once written never goes back to an older value of any
// command, each answer finds its own value on disk, and the file after the
// last answer holds every client's last value.
TEST_F(WebCommandsThreadTest, ConcurrentSavesNeverPutAnOlderStateOnDisk)
{
    constexpr int kWebClients = 4;
    constexpr int kControlClients = 2;
    constexpr int kRounds = 30;
    std::string file;
    EditUser([&](SCA_DupConfigUser& user) {
        file = user.GetConfigFileName();
        for (int n = 0; n < kWebClients + kControlClients; ++n) {
            SCA_DupCommand command(&user);
            std::string key = (n < kWebClients ? "W" : "P") + std::to_string(n) + "-0";
            command.SetName(n < kWebClients ? ("Web " + std::to_string(n)).c_str() : key.c_str());
            command.AddInputDir(n < kWebClients ? ("/seq/" + key).c_str() : "/seq");
            SCA_ULONG id = 0;
            ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
        }
    });
    Start();
    // Each client's key ("W0", "P4") with the number of its value in the
    // file as it is on disk now; a key found with two numbers maps to -1.
    auto onDisk = [&file]() {
        std::map<std::string, int> found;
        SCA_ConfigObj obj;
        if (!obj.Load(file.c_str(), nullptr))
            return found;
        static const std::regex value("^(?:/seq/)?([WP][0-9]+)-([0-9]+)$");
        std::function<void(SCA_ConfigObj*)> walk = [&](SCA_ConfigObj* o) {
            for (SCA_Field* f = o->GetHead(); f; f = f->GetNext()) {
                if (f->IsConfigObj()) {
                    walk(static_cast<SCA_ConfigObj*>(f));
                    continue;
                }
                std::smatch m;
                std::string v = f->GetValue() ? f->GetValue() : "";
                if (!std::regex_match(v, m, value))
                    continue;
                int number = std::stoi(m[2]);
                auto [at, added] = found.emplace(m[1], number);
                if (!added && at->second != number)
                    at->second = -1;
            }
        };
        walk(&obj);
        return found;
    };
    std::map<std::string, int> first = onDisk();
    ASSERT_EQ(first.size(), static_cast<std::size_t>(kWebClients + kControlClients));
    std::map<std::string, SCA_ULONG> ids;
    auto saved = Saved();
    for (auto& [key, number] : first) {
        SCA_DupCommand* c = nullptr;
        std::string name = key[0] == 'W' ? "Web " + key.substr(1) : key + "-0";
        ASSERT_TRUE(saved->GetCommand(name.c_str(), &c)) << name;
        ids[key] = c->GetId();
    }
    // The control clients connect one by one: the connection reads the
    // client's data root from the environment.
    std::vector<std::unique_ptr<SCA_PelimorInterface>> controls;
    int controlPort = std::stoi(Match(m_server->Output(), "Started on - [^:\\n]+:([0-9]+)"));
    fs::create_directories(Path("client"));
    setenv("PELMR_HOME", Path("client").c_str(), 1);
    for (int n = 0; n < kControlClients; ++n) {
        controls.push_back(std::make_unique<SCA_PelimorInterface>());
        SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
        EXPECT_TRUE(controls.back()->Connect("127.0.0.1", static_cast<SCA_USHORT>(controlPort), 30000, &error) &&
                    controls.back()->Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &status, &userId, &permissions))
            << error;
    }
    setenv("PELMR_HOME", Path("home").c_str(), 1);

    std::mutex lock;
    std::vector<std::string> faults;
    auto fault = [&](const std::string& text) {
        std::lock_guard<std::mutex> g(lock);
        faults.push_back(text);
    };
    // After its answer a client's value is on disk: nobody else changes
    // that command, so any later write holds the same value.
    auto checkAnswered = [&](const std::string& key, int round) {
        int seen = onDisk()[key];
        if (seen != round)
            fault(key + " answered round " + std::to_string(round) + ", the file holds " + std::to_string(seen));
    };
    std::atomic<int> running{kWebClients + kControlClients};
    std::vector<std::thread> clients;
    for (int n = 0; n < kWebClients; ++n)
        clients.emplace_back([&, n] {
            std::string key = "W" + std::to_string(n);
            for (int round = 1; round <= kRounds; ++round) {
                Answer a = Post("command_edit_dir?" + Cid(ids.at(key)) + "&did=0",
                                {{"input_dir", "/seq/" + key + "-" + std::to_string(round)}});
                if (a.status != 303)
                    fault(key + " round " + std::to_string(round) + ": HTTP " + std::to_string(a.status));
                else
                    checkAnswered(key, round);
            }
            --running;
        });
    for (int n = 0; n < kControlClients; ++n)
        clients.emplace_back([&, n] {
            std::string key = "P" + std::to_string(kWebClients + n);
            SCA_PelimorInterface* control = controls[static_cast<std::size_t>(n)].get();
            SPP_Config config;
            SCA_DupConfigUser user(&config, nullptr);
            SCA_DupCommand command(&user);
            if (!control->GetCommand(ids.at(key), &command))
                fault(key + ": GetCommand refused");
            for (int round = 1; round <= kRounds * 3; ++round) {
                command.SetName((key + "-" + std::to_string(round)).c_str());
                if (!control->SetCommand(ids.at(key), &command))
                    fault(key + " round " + std::to_string(round) + ": SetCommand refused");
                else
                    checkAnswered(key, round);
            }
            --running;
        });
    // Reads the file while the clients save: no value ever goes back.
    std::thread watcher([&] {
        std::map<std::string, int> last = first;
        while (running.load() > 0)
            for (auto& [key, number] : onDisk()) {
                if (number < last[key])
                    fault(key + " went back from " + std::to_string(last[key]) + " to " + std::to_string(number));
                last[key] = std::max(last[key], number);
            }
    });
    for (std::thread& t : clients)
        t.join();
    watcher.join();
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
    std::map<std::string, int> last = onDisk();
    for (auto& [key, number] : last)
        EXPECT_EQ(number, key[0] == 'W' ? kRounds : kRounds * 3) << key;
}

// A page that finds the configuration lock held shows the command list as
// it is: a control-port client renames a command round by round, each round
// after a web edit has made the server save, while a second control-port
// client keeps the lock busy saving changes of its own; after each rename
// is answered the status page and the commands feed show the new name.
TEST_F(WebCommandsThreadTest, StatusPagesShowEveryAnsweredRenameWhileTheLockIsBusy)
{
    // Enough commands that each save holds the lock a while.
    EditUser([](SCA_DupConfigUser& user) {
        for (int n = 0; n < 500; ++n) {
            SCA_DupCommand command(&user);
            command.SetName(("Filler " + std::to_string(n)).c_str());
            command.AddInputDir("/filler");
            SCA_ULONG id = 0;
            ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
        }
    });
    Start();
    SCA_ULONG edited = AddCommand("Edited");
    SCA_ULONG renamed = AddCommand("Renamed-0");
    SCA_ULONG kept = AddCommand("Kept-0");
    SCA_PelimorInterface* control = Client();
    // The second client's changes hold the lock for their saves.
    int controlPort = std::stoi(Match(m_server->Output(), "Started on - [^:\\n]+:([0-9]+)"));
    setenv("PELMR_HOME", Path("client").c_str(), 1);
    SCA_PelimorInterface busy;
    SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
    ASSERT_TRUE(busy.Connect("127.0.0.1", static_cast<SCA_USHORT>(controlPort), 30000, &error) &&
                busy.Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &status, &userId, &permissions));
    setenv("PELMR_HOME", Path("home").c_str(), 1);
    SPP_Config config;
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupCommand command(&user), filler(&user);
    ASSERT_TRUE(control->GetCommand(renamed, &command));
    ASSERT_TRUE(busy.GetCommand(kept, &filler));
    std::atomic<bool> stop{false};
    std::thread keeper([&] {
        for (int n = 0; !stop.load(); ++n) {
            filler.SetName(("Kept-" + std::to_string(n)).c_str());
            busy.SetCommand(kept, &filler);
        }
    });
    std::vector<std::string> faults;
    for (int round = 1; round <= 30; ++round) {
        Post("command_add_dir?" + Cid(edited), {{"input_dir", Path("edit").string()}});
        std::string name = "Renamed-" + std::to_string(round);
        command.SetName(name.c_str());
        ASSERT_TRUE(control->SetCommand(renamed, &command));
        std::string feed = Match(Get("commands").body, "<command id='" + std::to_string(renamed) + "' name='([^']*)'");
        std::string page = Match(Get("status").body, "href='command\\?cid=" + std::to_string(renamed) + "'>([^<]*)<");
        if (feed != name || page != name)
            faults.push_back(name + ": the feed shows " + feed + ", the page " + page);
    }
    stop = true;
    keeper.join();
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
}

} // namespace
} // namespace pelmr_test
