// The restart walk through the web (tests/web/restart_walk_run.mjs): the
// hostile names and the system's own markers (the sealed prefix, a whole
// value sealed under another key, the kept-password placeholder, typed
// escapes, a data source's and a file's separators) typed in the system's
// chromium into every form that stores a text (a command's name, new or
// changed, folders, exclude folders, rules, options and removal actions,
// jobs, the mail, database and vendor settings, the login), against a real
// "pelmrs -console"; then a stop and a start, and each text read back
// through the page that shows it (in the one shown form), through the
// loader (byte for byte what the typed shown form stands for) and, for the
// server login, through the login page.
#include "HostileNames.h"
#include "RestartWalkTexts.h"
#include "RunTool.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_Escape.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_SqlInterface.h"
#include "SCA_Utf8.h"
#include "SPP_CfgFields.h"
#include "SPP_Config.h"
#include "SPP_Product.h"
#include "WebServerFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelmr_test {
namespace web_restart_walk {

std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// What a run said, by row and label.
std::map<std::pair<std::string, std::string>, std::string> ReadSaid(const fs::path& file)
{
    std::map<std::pair<std::string, std::string>, std::string> said;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream parts(line);
        for (std::string f; std::getline(parts, f, '\t');)
            fields.push_back(PercentDecoded(f));
        fields.resize(3);
        said[{fields[0], fields[1]}] = fields[2];
    }
    return said;
}

std::string Json(const std::string& text)
{
    std::string out = "\"";
    SCA_AppendJsonValue(out, text);
    return out + "\"";
}

// What a door left after the restart, as the loader reads the data root.
struct Loaded {
    SPP_Config config;
    std::unique_ptr<SCA_DupConfigUser> user;
};

std::string Came(const char* got, const std::string& text)
{
    return got && text == got ? std::string() : "came back as '" + SCA_ShownName(got ? got : "(none)") + "'";
}

class WebRestartWalkTest : public WebServerTest {
protected:
    void TearDown() override
    {
        m_client.reset();
        m_server.reset();
        Sandbox::TearDown();
    }

    // Runs the browser's phase over the plan; what each step said.
    std::map<std::pair<std::string, std::string>, std::string>
    RunPhase(const std::string& phase, const std::vector<std::string>& plan, const std::vector<std::string>& more)
    {
        std::string json = "[";
        for (const std::string& step : plan)
            json += (json.size() > 1 ? "," : "") + step;
        std::ofstream(Path(phase + ".json")) << json << "]";
        const char* shots = std::getenv("PELMR_WEB_SHOTS");
        std::string shotDir = shots ? shots : Path("shots").string();
        fs::create_directories(shotDir);
        std::vector<std::string> args{"node",    (fs::path(PELMR_WEB_TESTS_DIR) / "restart_walk_run.mjs").string(),
                                      "--url",   Url(""),
                                      "--phase", phase,
                                      "--plan",  Path(phase + ".json").string(),
                                      "--out",   Path(phase + ".tsv").string(),
                                      "--shots", shotDir};
        args.insert(args.end(), more.begin(), more.end());
        std::string out;
        int code = RunTool(args, &out);
        EXPECT_EQ(code, 0) << out << "\n" << m_server->Output();
        EXPECT_NE(out.find("restart walk " + phase + " run passed"), std::string::npos) << out;
        return ReadSaid(Path(phase + ".tsv"));
    }
};

// A field the web stores. Each text goes through every row of the texts;
// the settings hold one value each, so each of their rows takes the one
// text named for it (the passwords a marker of the stored secrets). typed
// gives what the user types, shown what the page must show, check "" when
// the loader holds the text whole, else what came.
struct Row {
    const char* field;
    const char* kind; // the door of restart_walk_run.mjs
    const char* page; // the page that shows it ("" for none)
    const char* only; // the label of the one text a setting takes ("" for every text)
    std::function<std::string(Loaded&, const std::string& bytes)> check;
    // The bytes the row stores for the i-th text (null: the text itself).
    std::function<std::string(const std::string& text, std::size_t i)> stored = nullptr;
};

// The action of the command whose field holds the text, if any.
std::string HeldByAction(Loaded& l, SCA_ULONG cid, const std::string& t, const char* (SCA_DupAction::*get)() const)
{
    SCA_DupCommand* c = nullptr;
    if (!l.user->GetCommandList()->GetCommand(cid, &c) || !c)
        return "no command";
    for (const auto& item : *c->GetActionList())
        if (item.element && t == (item.element->*get)())
            return std::string();
    return "no action holds it";
}

TEST_F(WebRestartWalkTest, EveryStoredTextComesBackAfterAStopAndAStart)
{
    if (!fs::exists(fs::path(PELMR_WEB_TESTS_DIR) / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << PELMR_WEB_TESTS_DIR << " (setup.sh does)";
    const std::vector<std::pair<std::string, std::string>> texts = RestartWalkTexts();
    ASSERT_FALSE(texts.empty());
    const std::string root = Root().string() + "/";

    auto under = [&](const char* dir) {
        return [root, dir](const std::string& bytes, std::size_t i) {
            return root + dir + "/" + std::to_string(i) + "/" + bytes;
        };
    };
    auto renamed = [](const std::string& bytes, std::size_t) { return "Renamed " + bytes; };

    ASSERT_NO_FATAL_FAILURE(StartConsole());
    const SCA_ULONG cid = AddCommand("Walk folders", {});
    // A command of its own for each text: its options hold one value each,
    // and its name is changed to one.
    std::vector<SCA_ULONG> own;
    for (std::size_t i = 0; i < texts.size(); ++i)
        own.push_back(AddCommand("Walk " + std::to_string(i), {}));
    m_client.reset();
    auto ownCommand = [&](Loaded& l, const std::string& label, SCA_DupCommand** c) {
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (texts[i].first == label)
                return l.user->GetCommandList()->GetCommand(own[i], c) && *c;
        return false;
    };
    // The label of the text a check is made for (options are read by it).
    std::string checking;

    const std::vector<Row> rows{
        {"command name", "command", "status", "",
         [](Loaded& l, const std::string& t) {
             SCA_DupCommand* c = nullptr;
             return l.user->GetCommandList()->GetCommand(t.c_str(), &c) ? std::string() : "no command of that name";
         }},
        {"command input folder", "folder", "", "",
         [cid](Loaded& l, const std::string& t) {
             SCA_DupCommand* c = nullptr;
             if (!l.user->GetCommandList()->GetCommand(cid, &c) || !c)
                 return std::string("no command");
             for (const auto& input : *c->GetInputs())
                 if (input.name && t == input.name)
                     return std::string();
             return std::string("the folder is not held");
         },
         under("walk")},
        {"command rule value", "rule", "", "",
         [cid](Loaded& l, const std::string& t) {
             SCA_DupCommand* c = nullptr;
             SCA_ConfigObj obj("Command");
             if (!l.user->GetCommandList()->GetCommand(cid, &c) || !c || !c->Serialize(&obj))
                 return std::string("no command");
             return HoldsText(&obj, t) ? std::string() : "the rule is not held";
         }},
        {"command name (renamed)", "rename", "rename_command", "",
         [](Loaded& l, const std::string& t) {
             SCA_DupCommand* c = nullptr;
             return l.user->GetCommandList()->GetCommand(t.c_str(), &c) ? std::string() : "no command of that name";
         },
         renamed},
        {"command exclude folder", "exclude", "", "",
         [cid](Loaded& l, const std::string& t) {
             SCA_DupCommand* c = nullptr;
             if (!l.user->GetCommandList()->GetCommand(cid, &c) || !c)
                 return std::string("no command");
             return c->GetExcludeDirs()->IsFieldExists(t.c_str()) ? std::string() : "the folder is not held";
         },
         under("excl")},
        {"command report title", "options", "edit_command_options", "",
         [&](Loaded& l, const std::string& t) {
             SCA_DupCommand* c = nullptr;
             return ownCommand(l, checking, &c) ? Came(c->GetReportTitle(), t) : "no command";
         }},
        {"command host name", "options", "edit_command_options", "",
         [&](Loaded& l, const std::string& t) {
             SCA_DupCommand* c = nullptr;
             return ownCommand(l, checking, &c) ? Came(c->GetHostName(), t) : "no command";
         }},
        {"command report save file", "options", "edit_command_options", "",
         [&](Loaded& l, const std::string& t) {
             SCA_DupCommand* c = nullptr;
             return ownCommand(l, checking, &c) ? Came(c->GetSaveReportFile(), t) : "no command";
         },
         under("saves")},
        {"removal action original folder", "action", "", "",
         [cid](Loaded& l, const std::string& t) {
             return HeldByAction(l, cid, t, &SCA_DupAction::GetOriginalLocation);
         },
         under("originals")},
        {"removal action destination", "action", "", "",
         [cid](Loaded& l, const std::string& t) { return HeldByAction(l, cid, t, &SCA_DupAction::GetActionValue); },
         under("moved")},
        {"job name", "job", "periodic_jobs", "",
         [](Loaded& l, const std::string& t) {
             SCA_PeriodicJob* j = nullptr;
             return l.user->GetPeriodicJobs()->GetJobA(t.c_str(), &j) ? std::string() : "no job of that name";
         }},
        {"mail server", "mail", "setup_smtp", "TypedEscapes",
         [](Loaded& l, const std::string& t) { return Came(l.user->GetEmailServer(), t); }},
        {"mail account", "mail", "setup_smtp", "RightToLeftMark",
         [](Loaded& l, const std::string& t) { return Came(l.user->GetEmailAccount(), t); }},
        {"mail address", "mail", "setup_smtp", "Latin1E9",
         [](Loaded& l, const std::string& t) { return Came(l.user->GetEmailAddress(), t); }},
        {"mail password (sealed)", "mail", "", "CopyMarkBeforeSealedPrefix",
         [](Loaded& l, const std::string& t) { return Came(l.user->GetEmailPassword(), t); }},
        {"database data source", "odbc", "setup_odbc", "FileSeparators",
         [](Loaded& l, const std::string& t) { return Came(l.user->GetOdbcDataSource(), t); }},
        {"database user", "odbc", "setup_odbc", "Noncharacter",
         [](Loaded& l, const std::string& t) { return Came(l.user->GetOdbcUser(), t); }},
        {"database password (sealed)", "odbc", "", "WholeSealedValue",
         [](Loaded& l, const std::string& t) { return Came(l.user->GetOdbcPassword(), t); }},
        {"OEM vendor name", "oem", "set_oem_info", "C1Control",
         [](Loaded& l, const std::string& t) { return Came(l.config.GetOemVendorName(), t); }},
        {"OEM vendor URL", "oem", "set_oem_info", "TypedEscapes",
         [](Loaded& l, const std::string& t) { return Came(l.config.GetOemVendorUrl(), t); }},
        {"OEM product name", "oem", "set_oem_info", "ZeroWidthSpace",
         [](Loaded& l, const std::string& t) { return Came(l.config.GetOemProductName(), t); }},
        {"OEM product URL", "oem", "set_oem_info", "Backslash",
         [](Loaded& l, const std::string& t) { return Came(l.config.GetOemProductUrl(), t); }},
        {"server login user name", "login", "", "ByteOrderMark",
         [](Loaded& l, const std::string& t) { return Came(l.user->GetServerUserName(), t); }},
        {"server login password (sealed)", "login", "", "Placeholder",
         [](Loaded& l, const std::string& t) { return Came(l.user->GetServerPassword(), t); }},
    };
    std::map<std::string, std::string> only; // a setting's text by row
    for (const Row& row : rows)
        only[row.field] = row.only;
    auto textOf = [&](const std::string& label) {
        for (const auto& [l, t] : texts)
            if (l == label)
                return t;
        ADD_FAILURE() << "no text " << label;
        return std::string();
    };

    // The store plan: each text through every row that takes every text,
    // then the settings, each form once with all its fields, the server
    // login last (it renews the browser's session).
    std::vector<std::string> store;
    const std::string optionsRow = "command report title, host name, report save file";
    const std::string actionRow = "removal action original folder, destination";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto& [label, bytes] = texts[i];
        fs::create_directories(under("walk")(bytes, i));
        store.push_back("{\"kind\":\"command\",\"row\":\"command name\",\"label\":" + Json(label) +
                        ",\"typed\":" + Json(SCA_ShownName(bytes)) + "}");
        store.push_back("{\"kind\":\"folder\",\"row\":\"command input folder\",\"label\":" + Json(label) +
                        ",\"typed\":" + Json(SCA_ShownName(under("walk")(bytes, i))) + "}");
        store.push_back("{\"kind\":\"rule\",\"row\":\"command rule value\",\"label\":" + Json(label) +
                        ",\"type\":\"1\",\"operator\":\"0\",\"typed\":" + Json(SCA_ShownName(bytes)) + "}");
        store.push_back("{\"kind\":\"job\",\"row\":\"job name\",\"label\":" + Json(label) +
                        ",\"typed\":" + Json(SCA_ShownName(bytes)) + "}");
        store.push_back("{\"kind\":\"rename\",\"row\":\"command name (renamed)\",\"label\":" + Json(label) +
                        ",\"cid\":" + std::to_string(own[i]) + ",\"typed\":" + Json(SCA_ShownName(renamed(bytes, i))) +
                        "}");
        fs::create_directories(under("excl")(bytes, i));
        store.push_back("{\"kind\":\"exclude\",\"row\":\"command exclude folder\",\"label\":" + Json(label) +
                        ",\"typed\":" + Json(SCA_ShownName(under("excl")(bytes, i))) + "}");
        store.push_back("{\"kind\":\"options\",\"row\":\"" + optionsRow + "\",\"label\":" + Json(label) +
                        ",\"cid\":" + std::to_string(own[i]) + ",\"title\":" + Json(SCA_ShownName(bytes)) +
                        ",\"host\":" + Json(SCA_ShownName(bytes)) +
                        ",\"file\":" + Json(SCA_ShownName(under("saves")(bytes, i))) + "}");
        store.push_back("{\"kind\":\"action\",\"row\":\"" + actionRow + "\",\"label\":" + Json(label) +
                        ",\"location\":" + Json(SCA_ShownName(under("originals")(bytes, i))) +
                        ",\"value\":" + Json(SCA_ShownName(under("moved")(bytes, i))) + "}");
    }
    // The password fields read as typed; the other fields as shown forms.
    auto shownOf = [&](const char* field) { return Json(SCA_ShownName(textOf(only[field]))); };
    auto typedOf = [&](const char* field) { return Json(textOf(only[field])); };
    const std::string mailRow = "mail server, account, address, password";
    store.push_back("{\"kind\":\"mail\",\"row\":\"" + mailRow +
                    "\",\"label\":\"\",\"server\":" + shownOf("mail server") +
                    ",\"account\":" + shownOf("mail account") + ",\"address\":" + shownOf("mail address") +
                    ",\"password\":" + typedOf("mail password (sealed)") + "}");
    const std::string odbcRow = "database data source, user, password";
    store.push_back(
        "{\"kind\":\"odbc\",\"row\":\"" + odbcRow + "\",\"label\":\"\",\"source\":" + shownOf("database data source") +
        ",\"user\":" + shownOf("database user") + ",\"password\":" + typedOf("database password (sealed)") + "}");
    const std::string oemRow = "OEM vendor name, URL, product name, URL";
    store.push_back("{\"kind\":\"oem\",\"row\":\"" + oemRow +
                    "\",\"label\":\"\",\"vendor\":" + shownOf("OEM vendor name") +
                    ",\"vendorUrl\":" + shownOf("OEM vendor URL") + ",\"product\":" + shownOf("OEM product name") +
                    ",\"productUrl\":" + shownOf("OEM product URL") + "}");
    const std::string loginUser = textOf(only["server login user name"]);
    const std::string loginPassword = textOf(only["server login password (sealed)"]);
    const std::string loginRow = "server login user name, password";
    store.push_back("{\"kind\":\"login\",\"row\":\"" + loginRow + "\",\"label\":\"\",\"user\":" + Json(loginUser) +
                    ",\"password\":" + Json(loginPassword) + "}");
    auto stored =
        RunPhase("store", store,
                 {"--user", SPP_BUILTIN_USER_NAME, "--password", SPP_BUILTIN_PASSWORD, "--cid", std::to_string(cid)});
    // What the store phase said for a row's text.
    auto storeSaid = [&](const Row& row, const std::string& label) {
        const std::string kind = row.kind;
        const std::string key = kind == "mail"      ? mailRow
                                : kind == "odbc"    ? odbcRow
                                : kind == "login"   ? loginRow
                                : kind == "oem"     ? oemRow
                                : kind == "options" ? optionsRow
                                : kind == "action"  ? actionRow
                                                    : row.field;
        auto it = stored.find({key, row.only[0] ? std::string() : label});
        return it == stored.end() ? std::string("the store run did not reach it") : it->second;
    };

    // The stop and the start.
    ASSERT_EQ(m_server->Stop(), 0) << m_server->Output();
    const std::string productName = textOf(only["OEM product name"]);
    ASSERT_NO_FATAL_FAILURE(
        StartConsole({}, stored[{oemRow, ""}].empty() ? SCA_ShownName(productName) : std::string("Pelimor Server")));
    EXPECT_EQ(m_server->Output().find("cannot be opened"), std::string::npos) << m_server->Output();

    // The read plan: the login page with the stored login, then each text
    // its door took on the page that shows it.
    std::vector<std::string> read{"{\"kind\":\"login\",\"row\":\"" + loginRow +
                                  "\",\"label\":\"\",\"url\":" + Json(Url("")) + ",\"user\":" + Json(loginUser) +
                                  ",\"password\":" + Json(loginPassword) + "}"};
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto& [label, bytes] = texts[i];
            if (row.only[0] ? label != row.only : !storeSaid(row, label).empty())
                continue;
            std::string page = row.page;
            const std::string kind = row.kind;
            std::string shown = SCA_ShownName(row.stored ? row.stored(bytes, i) : bytes);
            // A list shortens a long entry: the entry's own form shows it.
            std::string forms;
            const std::map<std::string, std::pair<std::string, std::string>> kLists{
                {"folder", {"edit_command", "command_edit_dir"}},
                {"rule", {"edit_command_rules", "edit_command_rule"}},
                {"exclude", {"command_edit_exclude_dirs", "command_edit_exclude_dir"}},
                {"action", {"edit_command_actions", "edit_command_action"}},
            };
            if (auto list = kLists.find(kind); list != kLists.end()) {
                page = list->second.first + "?cid=" + std::to_string(cid);
                forms = ",\"forms\":\"" + list->second.second + "\"";
            }
            if (kind == "rename" || kind == "options")
                page += "?cid=" + std::to_string(own[i]);
            if (!page.empty())
                read.push_back("{\"kind\":\"page\",\"row\":" + Json(row.field) + ",\"label\":" + Json(label) +
                               ",\"page\":" + Json(page) + ",\"shown\":" + Json(shown) + forms + "}");
        }
    }
    auto shownSaid = RunPhase("read", read, {});

    Loaded l;
    {
        ASSERT_TRUE(l.config.Init("pelmr", nullptr));
        ASSERT_TRUE(l.config.LoadConfig(nullptr));
        l.user = std::make_unique<SCA_DupConfigUser>(&l.config, nullptr);
        ASSERT_TRUE(l.user->Init(&l.config, nullptr));
        ASSERT_TRUE(l.user->LoadConfig(&l.config));
    }

    // Found by this walk and not mended yet; each is printed as OPEN and
    // leaves the walk passing until it is mended and taken off this list.
    const std::set<std::pair<std::string, std::string>> kOpen{};
    const std::string loginSaid = shownSaid[{loginRow, ""}];
    for (const Row& row : rows) {
        std::string line = std::string(row.field) + ":";
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto& [label, bytes] = texts[i];
            if (row.only[0] && label != row.only)
                continue;
            const std::string said = storeSaid(row, label);
            checking = label;
            const std::string check = row.check(l, row.stored ? row.stored(bytes, i) : bytes);
            std::string what;
            if (said.empty()) {
                // The loader first, then the page that shows it, then the
                // login page for the login.
                what = check;
                if (what.empty() && shownSaid.count({row.field, label}))
                    what = shownSaid[{row.field, label}];
                if (what.empty() && row.kind == std::string("login") && !loginSaid.empty())
                    what = "cannot log in: " + loginSaid;
                what = what.empty() ? "ok" : what;
            } else if (row.only[0]) {
                // A setting's form saves all its fields at once.
                what = "refused: " + said;
            } else {
                // A door that refuses a text says so, and keeps nothing of it.
                what = "refused";
                EXPECT_FALSE(check.empty())
                    << row.field << ", text " << label << ": refused (" << said << ") but stored";
                EXPECT_EQ(said.find("landed on"), std::string::npos)
                    << row.field << ", text " << label << ": refused without a word (" << said << ")";
                EXPECT_EQ(said.find("failed"), std::string::npos) << row.field << ", text " << label << ": " << said;
            }
            const bool open = kOpen.count({row.field, label}) != 0;
            line += " " + label + "=" + (open ? "OPEN(" + what + ")" : what);
            if (!open) {
                EXPECT_TRUE(what == "ok" || (what == "refused" && !row.only[0]))
                    << row.field << ", text " << label << ": " << what;
            }
        }
        std::printf("%s\n", line.c_str());
    }
}

// One browser over many stops and starts of the server: a run of
// tests/web/settings_restart_run.mjs, sent one step a line and answering
// each with one line of fields.
class BrowserRun {
public:
    explicit BrowserRun(const std::vector<std::string>& args)
    {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0)
            return;
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
        if (m_pid < 0) {
            close(m_in);
            close(m_out);
            m_in = m_out = -1;
        }
    }
    ~BrowserRun() { End(); }

    // Sends a step (a JSON object) and reads its answer: its fields, the
    // first naming the step; none when the run ended or said nothing in
    // five minutes.
    std::vector<std::string> Step(const std::string& json)
    {
        const std::string line = json + "\n";
        if (m_in < 0 || write(m_in, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return {};
        for (;;) {
            std::size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string got = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                if (got.rfind("@@\t", 0) != 0) {
                    m_said += got + "\n";
                    continue;
                }
                // Every field, the empty ones at the end as well.
                std::vector<std::string> fields;
                for (std::size_t at = 3;;) {
                    const std::size_t tab = got.find('\t', at);
                    fields.push_back(PercentDecoded(got.substr(at, tab == std::string::npos ? tab : tab - at)));
                    if (tab == std::string::npos)
                        return fields;
                    at = tab + 1;
                }
            }
            pollfd p{m_out, POLLIN, 0};
            if (poll(&p, 1, 300000) <= 0)
                return {};
            char buf[65536];
            const ssize_t n = read(m_out, buf, sizeof(buf));
            if (n <= 0)
                return {};
            m_buffer.append(buf, static_cast<std::size_t>(n));
        }
    }

    // Ends the run; its exit code (0 when the browser saw no problem).
    int End()
    {
        if (m_pid <= 0)
            return m_code;
        if (m_in >= 0) {
            const std::string end = "{\"do\":\"end\"}\n";
            [[maybe_unused]] ssize_t sent = write(m_in, end.data(), end.size());
            close(m_in);
            m_in = -1;
        }
        char buf[65536];
        for (ssize_t n; (n = read(m_out, buf, sizeof(buf))) > 0;)
            m_buffer.append(buf, static_cast<std::size_t>(n));
        close(m_out);
        m_said += m_buffer;
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        m_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_code;
    }
    const std::string& Said() const { return m_said; }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_code = -1;
    std::string m_buffer;
    std::string m_said;
};

// A text a browser's field holds as typed: whole characters, no line break.
bool TypedWhole(const std::string& text)
{
    return SCA_IsValidUtf8(text) && text.find_first_of(std::string("\n\r\0", 3)) == std::string::npos;
}

// The settings that hold one value each, by form: the field of the form
// (null for the fields the login page reads), whether the page reads it as
// typed (a password, the login's user name) rather than as its shown form,
// and where the loader has it.
struct SingleField {
    const char* key; // the step's field
    const char* input; // the form's field
    bool secret; // a password: never shown, checked by what it opens
    bool typed; // read as typed, not as a shown form
    std::function<const char*(Loaded&)> loaded;
};
struct SingleForm {
    const char* kind;
    const char* page; // the page that shows its fields ("" for none)
    std::vector<SingleField> fields;
};

TEST_F(WebRestartWalkTest, EverySingleValueSettingTakesEveryTextAcrossAStopAndAStart)
{
    if (!fs::exists(fs::path(PELMR_WEB_TESTS_DIR) / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << PELMR_WEB_TESTS_DIR << " (setup.sh does)";
    const std::vector<std::pair<std::string, std::string>> texts = RestartWalkTexts();
    ASSERT_FALSE(texts.empty());
    const std::vector<SingleForm> forms{
        {"mail",
         "setup_smtp",
         {{"server", "smtp_server", false, false, [](Loaded& l) { return l.user->GetEmailServer(); }},
          {"account", "smtp_user", false, false, [](Loaded& l) { return l.user->GetEmailAccount(); }},
          {"password", "smtp_password", true, true, [](Loaded& l) { return l.user->GetEmailPassword(); }},
          {"address", "smtp_email_address", false, false, [](Loaded& l) { return l.user->GetEmailAddress(); }}}},
        {"odbc",
         "setup_odbc",
         {{"source", "odbc_data_source", false, false, [](Loaded& l) { return l.user->GetOdbcDataSource(); }},
          {"user", "odbc_user", false, false, [](Loaded& l) { return l.user->GetOdbcUser(); }},
          {"password", "odbc_password", true, true, [](Loaded& l) { return l.user->GetOdbcPassword(); }}}},
        {"oem",
         "set_oem_info",
         {{"vendor", "oem_vendor_name", false, false, [](Loaded& l) { return l.config.GetOemVendorName(); }},
          {"vendorUrl", "oem_vendor_url", false, false, [](Loaded& l) { return l.config.GetOemVendorUrl(); }},
          {"product", "oem_product_name", false, false, [](Loaded& l) { return l.config.GetOemProductName(); }},
          {"productUrl", "oem_product_url", false, false, [](Loaded& l) { return l.config.GetOemProductUrl(); }}}},
        // Last: it renews the browser's session.
        {"login",
         "",
         {{"user", nullptr, false, true, [](Loaded& l) { return l.user->GetServerUserName(); }},
          {"password", nullptr, true, true, [](Loaded& l) { return l.user->GetServerPassword(); }}}},
    };
    // What each field holds, by form and field; the forms saved once.
    std::map<std::pair<std::string, std::string>, std::string> held{{{"login", "user"}, SPP_BUILTIN_USER_NAME},
                                                                    {{"login", "password"}, SPP_BUILTIN_PASSWORD}};
    std::set<std::string> saved;
    auto holds = [&](const char* form, const char* key) -> std::optional<std::string> {
        auto it = held.find({form, key});
        if (!saved.count(form) || it == held.end())
            return std::nullopt;
        return it->second;
    };

    ASSERT_NO_FATAL_FAILURE(StartConsole());
    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    const std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    BrowserRun browser(
        {"node", (fs::path(PELMR_WEB_TESTS_DIR) / "settings_restart_run.mjs").string(), "--shots", shotDir});
    auto logIn = [&] {
        return browser.Step("{\"do\":\"login\",\"url\":" + Json(Url("")) + ",\"user\":" +
                            Json(held[{"login", "user"}]) + ",\"password\":" + Json(held[{"login", "password"}]) + "}");
    };
    std::vector<std::string> said = logIn();
    ASSERT_EQ(said, (std::vector<std::string>{"login", ""})) << browser.Said();

    std::vector<std::string> lines;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto& [label, text] = texts[i];
        std::string line = label + ":";
        // Each form with the text in every field, saved as a user saves it.
        for (const SingleForm& form : forms) {
            std::string step = "{\"do\":\"store\",\"kind\":\"" + std::string(form.kind) + "\"";
            for (const SingleField& f : form.fields) {
                // A field that cannot hold the text as typed is left as the
                // page shows it.
                std::string value = f.typed ? (TypedWhole(text) ? Json(text) : "null") : Json(SCA_ShownName(text));
                step += ",\"" + std::string(f.key) + "\":" + value;
            }
            said = browser.Step(step + "}");
            ASSERT_EQ(said.size(), 3u) << label << " " << form.kind << "\n" << browser.Said();
            ASSERT_EQ(said[0], "store");
            if (said[1].empty()) {
                for (const SingleField& f : form.fields) {
                    // A password typed as the placeholder keeps the one stored.
                    if (f.typed && !TypedWhole(text))
                        continue;
                    if (f.secret && f.input && text == SPP_SECRET_PLACEHOLDER_TEXT)
                        continue;
                    held[{form.kind, f.key}] = text;
                }
                saved.insert(form.kind);
                line += std::string(" ") + form.kind + "=saved";
            } else if (said[1].rfind("the field holds", 0) == 0) {
                line += std::string(" ") + form.kind + "=untyped";
            } else {
                // A refusal says one thing, and the form keeps nothing.
                line += std::string(" ") + form.kind + "=refused(" + said[1] + ")";
                EXPECT_EQ(said[2], "1") << label << ", " << form.kind << ": " << said[1];
                EXPECT_EQ(said[1].find("landed on"), std::string::npos) << label << ", " << form.kind;
                EXPECT_EQ(said[1].find("failed"), std::string::npos) << label << ", " << form.kind << ": " << said[1];
            }
        }

        // The stop and the start; the server names itself by its product.
        ASSERT_EQ(m_server->Stop(), 0) << label << "\n" << m_server->Output();
        const std::optional<std::string> product = holds("oem", "product");
        ASSERT_NO_FATAL_FAILURE(StartConsole({}, product ? SCA_ShownName(*product) : "Pelimor Server")) << label;
        EXPECT_EQ(m_server->Output().find("cannot be opened"), std::string::npos) << label << m_server->Output();

        // The login logs in with what it holds.
        said = logIn();
        ASSERT_EQ(said, (std::vector<std::string>{"login", ""})) << label << "\n" << browser.Said();

        // Each field on its page, in its one shown form; a password only as
        // the placeholder when one is stored.
        for (const SingleForm& form : forms) {
            if (!form.page[0])
                continue;
            said = browser.Step("{\"do\":\"read\",\"page\":\"" + std::string(form.page) + "\"}");
            ASSERT_FALSE(said.empty()) << label << "\n" << browser.Said();
            EXPECT_EQ(said.size() > 1 ? said[1] : "", "") << label << ": " << form.page << " is wider than the window";
            std::map<std::string, std::string> shown;
            for (std::size_t k = 2; k + 2 < said.size(); k += 3) {
                EXPECT_FALSE(said[k + 1] == "password" && !said[k + 2].empty() &&
                             said[k + 2] != SPP_SECRET_PLACEHOLDER_TEXT)
                    << label << ": " << form.page << " shows a password in " << said[k];
                shown[said[k]] = said[k + 2];
            }
            for (const SingleField& f : form.fields) {
                std::optional<std::string> want = holds(form.kind, f.key);
                if (!saved.count(form.kind))
                    continue;
                std::string wanted;
                if (f.secret)
                    wanted = want && !want->empty() ? SPP_SECRET_PLACEHOLDER_TEXT : "";
                else if (want)
                    wanted = *want;
                if (!f.secret && std::string(f.key) == "source")
                    SCA_SqlInterface::HidePasswordValues(&wanted);
                if (!f.secret)
                    wanted = SCA_ShownName(wanted);
                EXPECT_EQ(shown[f.input], wanted) << label << ": " << form.page << " " << f.input;
            }
            if (i == 0 || label == "Longest")
                browser.Step("{\"do\":\"shot\",\"name\":\"settings_restart_" + std::string(form.page) + "_" + label +
                             "\"}");
        }

        // Each field as the server's loader reads the data root, the sealed
        // passwords opened with its key.
        Loaded l;
        ASSERT_TRUE(l.config.Init("pelmr", nullptr));
        ASSERT_TRUE(l.config.LoadConfig(nullptr));
        l.user = std::make_unique<SCA_DupConfigUser>(&l.config, nullptr);
        ASSERT_TRUE(l.user->Init(&l.config, nullptr));
        ASSERT_TRUE(l.user->LoadConfig(&l.config));
        for (const SingleForm& form : forms) {
            for (const SingleField& f : form.fields) {
                std::optional<std::string> want = holds(form.kind, f.key);
                if (!want)
                    continue;
                EXPECT_EQ(Came(f.loaded(l), *want), "") << label << ": " << form.kind << " " << f.key;
            }
        }
        lines.push_back(line);
    }
    EXPECT_EQ(browser.End(), 0) << browser.Said();
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
}

} // namespace web_restart_walk
} // namespace pelmr_test
