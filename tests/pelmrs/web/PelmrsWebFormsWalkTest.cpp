// The walk over every web form that shows a stored value
// (tests/web/forms_walk_run.mjs), in the system's chromium against a real
// "pelmrs -console": every stored text a form shows holds the hostile
// pieces at once (a byte that is not UTF-8, a direction mark, a backslash, a
// control character, a noncharacter, the sealed prefix, the kept-password
// placeholder and a literal text that spells an escape), set through the
// control port as a client sets them. The browser finds the forms itself and
// saves each as shown, then with one field changed and typed back; the
// configuration files it copied around each save are read here, the sealed
// secrets opened as the loader opens them, and each step checked.
#include "RunTool.h"
#include "SCA_DupAction.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_Escape.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleText.h"
#include "SCA_SecretBox.h"
#include "SPP_Config.h"
#include "SPP_Product.h"
#include "WebServerFixture.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace pelmr_test {
namespace forms_walk {

using namespace std::chrono_literals;

// Every hostile piece in one text, spaced so that no two read as one
// sequence, and the one form every field must show it in, written by hand.
const std::string kHostile = "caf\xe9 \xe2\x80\xae \\ \t \n \xef\xbf\xbe PMS1: ******** caf\\xe9";
const std::string kHostileShown = "caf\\xe9 \\u202e \\\\ \\t \\n \\ufffe PMS1: ******** caf\\\\xe9";
// A command's name holds what the name rule lets a new name hold: no
// backslash, colon, star or control character (the rename test of the
// command pages keeps a name that does).
const std::string kCommandName = "Walk caf\xe9 \xe2\x80\xae \xef\xbf\xbe";
const std::string kCommandNameShown = "Walk caf\\xe9 \\u202e \\ufffe";

std::string Find(const std::string& text, const std::string& pattern)
{
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? std::string(m[1]) : std::string();
}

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

// The tab-separated lines of one of the run's files, each field decoded.
std::vector<std::vector<std::string>> ReadTable(const fs::path& file)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> row;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');)
            row.push_back(PercentDecoded(field));
        rows.push_back(row);
    }
    return rows;
}

bool IsBase64(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=';
}

// The lines of each configuration file of a copy, as the loader reads its
// secrets: each sealed value that opens with the data root's key stands as
// the bytes it seals, so that a secret sealed again (a fresh nonce) reads
// the same and a changed one does not.
std::map<std::string, std::vector<std::string>> ConfigLines(const fs::path& dir)
{
    std::map<std::string, std::vector<std::string>> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::string opened;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t prefix = text.find(SCA_SECRET_PREFIX, at);
            if (prefix == std::string::npos) {
                opened += text.substr(at);
                break;
            }
            std::size_t end = prefix + std::strlen(SCA_SECRET_PREFIX);
            while (end < text.size() && IsBase64(text[end]))
                ++end;
            std::string plain;
            opened += text.substr(at, prefix - at);
            // A sealed value holds at least its nonce and tag (40 letters);
            // a shorter one is a name that holds the prefix.
            if (end - prefix >= std::strlen(SCA_SECRET_PREFIX) + 40 &&
                SCA_OpenSecret(text.substr(prefix, end - prefix).c_str(), &plain))
                opened += "<sealed " + SCA_ShownName(plain) + ">";
            else
                opened += text.substr(prefix, end - prefix);
            at = end;
        }
        std::vector<std::string>& lines = files[entry.path().filename().string()];
        std::stringstream in(opened);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    return files;
}

struct Difference {
    std::string file;
    std::string before;
    std::string after;
};

std::vector<Difference> Differences(const fs::path& before, const fs::path& after)
{
    auto a = ConfigLines(before);
    auto b = ConfigLines(after);
    std::set<std::string> names;
    for (const auto& [name, lines] : a)
        names.insert(name);
    for (const auto& [name, lines] : b)
        names.insert(name);
    std::vector<Difference> out;
    for (const std::string& name : names) {
        const std::vector<std::string>& x = a[name];
        const std::vector<std::string>& y = b[name];
        if (x.size() != y.size()) {
            out.push_back({name, std::to_string(x.size()) + " lines", std::to_string(y.size()) + " lines"});
            continue;
        }
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i] != y[i])
                out.push_back({name, x[i], y[i]});
    }
    return out;
}

std::string Shown(const std::vector<Difference>& diffs)
{
    std::string out;
    for (const Difference& d : diffs)
        out += "\n  " + d.file + ": " + SCA_ShownName(d.before) + "\n   now " + SCA_ShownName(d.after);
    return out;
}

// after is before with one 'x' put in: the field's stored bytes, with the
// one character typed after them.
bool OneLetterAdded(const std::string& before, const std::string& after)
{
    if (after.size() != before.size() + 1)
        return false;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (after[i] == 'x' && after.substr(0, i) + after.substr(i + 1) == before)
            return true;
    return false;
}

class WebFormsWalkTest : public WebServerTest {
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

    HttpAnswer Get(const std::string& rest) const { return Http(rest, {"-H", "Cookie: sid=" + m_session}); }

    HttpAnswer Post(const std::string& rest, const std::string& formPage, const std::vector<std::string>& fields) const
    {
        std::string token = Find(Get(formPage).body, "name='token' value='([0-9a-f]+)'");
        std::vector<std::string> args{"-H", "Cookie: sid=" + m_session, "--data-urlencode", "token=" + token};
        for (const std::string& f : fields)
            args.insert(args.end(), {"--data-urlencode", f});
        return Http(rest, args);
    }

    std::string m_session;
};

TEST_F(WebFormsWalkTest, EveryFormSavedAsShownKeepsEveryByteAndOneChangedFieldChangesItAlone)
{
    fs::path web = PELMR_WEB_TESTS_DIR;
    if (!fs::exists(web / "node_modules" / "playwright-core"))
        FAIL() << "run 'npm ci' in " << web << " (setup.sh does)";
    // The folders the stored texts name, so that the pages that check a
    // folder find it: the searched tree (two duplicates) and the
    // destinations.
    const std::string h = kHostile;
    WriteFile("in " + h + "/a/one.dat", std::string(3000, 'o'));
    WriteFile("in " + h + "/b/one.dat", std::string(3000, 'o'));
    for (const char* dir : {"moved ", "set "})
        fs::create_directories(Path(dir + h));
    const std::string root = Root().string() + "/";

    ASSERT_NO_FATAL_FAILURE(StartConsole());
    SCA_PelimorInterface* client = Client();
    SCA_ULONG cid = SCA_NONE;
    ASSERT_TRUE(client->AddCommand(kCommandName.c_str(), &cid)) << m_server->Output();
    {
        SPP_Config product;
        SCA_DupConfigUser user(&product, nullptr);
        SCA_DupCommand command(&user);
        ASSERT_TRUE(client->GetCommand(cid, &command));
        ASSERT_TRUE(command.AddInputDir((root + "in " + h).c_str()));
        ASSERT_TRUE(command.GetExcludeDirs()->AddField(("/walk-excl " + h).c_str(), "", 0));
        command.SetReportTitle(("title " + h).c_str());
        command.SetHostName(("host " + h).c_str());
        command.SetSaveReportFile((root + "out " + h + ".pdf").c_str());
        ASSERT_TRUE(client->SetCommand(cid, &command)) << m_server->Output();
    }
    {
        // Planted through the whole configuration, which carries a job's
        // name as a configuration holds it: no door takes a control
        // character in a new job's name.
        SPP_Config product;
        SCA_DupConfigUser user(&product, nullptr);
        ASSERT_TRUE(client->GetProductConfig(&product) && client->GetUserConfig(&product, &user));
        SCA_PeriodicJob* job = nullptr;
        ASSERT_TRUE(user.GetPeriodicJobs()->AddJobA(("job " + h).c_str(), &job) && job);
        job->SetEnabled(0);
        job->SetTimeValue(1);
        job->SetTimeUnits(3);
        job->SetTimeOfDay("03:00");
        job->AddCommand(cid);
        ASSERT_TRUE(client->SetUserConfig(&user, SCA_DUP_CFG_COMMANDS)) << m_server->Output();
    }

    // A report whose set moves its duplicates to a folder typed in the
    // shown form.
    HttpAnswer login = Http("login", {"--data-urlencode", std::string("username=") + SPP_BUILTIN_USER_NAME,
                                      "--data-urlencode", std::string("password=") + SPP_BUILTIN_PASSWORD});
    m_session = Find(login.Header("Set-Cookie"), "^sid=([0-9a-f]{32});");
    ASSERT_EQ(m_session.size(), 32u);
    const std::string start =
        Find(Get("status").body, "href='(start_command\\?cid=" + std::to_string(cid) + "&token=[0-9a-f]+)'");
    ASSERT_EQ(Get(start).status, 303);
    for (auto end = std::chrono::steady_clock::now() + 120s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(100ms))
        if (Find(Get("command_status?cid=" + std::to_string(cid)).body, "tstatus='([0-9]+)'") == "1")
            break;
    const std::string rid =
        Find(Get("command_results?cid=" + std::to_string(cid)).body, "view_dup_set\\?rid=([0-9]+)&");
    ASSERT_FALSE(rid.empty()) << m_server->Output();
    const std::string select = "select_removal_actions?rid=" + rid + "&rm=0";
    EXPECT_EQ(Post(select, select, {"action_type=3", "action_value=" + root + "set " + kHostileShown}).status, 303);

    // The rules and the removal action, once the search is done: the rules
    // match none of its files.
    {
        SPP_Config product;
        SCA_DupConfigUser user(&product, nullptr);
        SCA_DupCommand command(&user);
        ASSERT_TRUE(client->GetCommand(cid, &command));
        SCA_SearchRuleFactory factory(&user, 1);
        SCA_SearchRule* rule = nullptr;
        ASSERT_TRUE(command.GetSearchRules()->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE));
        ASSERT_TRUE(static_cast<SCA_SearchRuleText*>(rule)->SetValue(("rule " + h).c_str()));
        ASSERT_TRUE(command.GetSearchRules()->AddRule(&factory, SCA_RULE_NESTED, &rule, SCA_NONE, SCA_NONE));
        auto* nested = static_cast<SCA_SearchRuleList*>(rule);
        ASSERT_TRUE(nested->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE));
        ASSERT_TRUE(static_cast<SCA_SearchRuleText*>(rule)->SetValue(("nested " + h).c_str()));
        command.GetSearchRules()->SetRuleLogic(0);
        SCA_DupAction* action = nullptr;
        ASSERT_TRUE(command.AddAction(&action));
        action->SetOriginalMode(2);
        action->SetOriginalLocation(("/walk-orig " + h).c_str());
        action->SetActionType(3);
        action->SetActionValue((root + "moved " + h).c_str());
        ASSERT_TRUE(action->GetSelectRules()->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE));
        ASSERT_TRUE(static_cast<SCA_SearchRuleText*>(rule)->SetValue(("act " + h).c_str()));
        ASSERT_TRUE(client->SetCommand(cid, &command)) << m_server->Output();
    }
    // The settings, once the search is done: the report database is on.
    {
        SPP_Config product;
        SCA_DupConfigUser user(&product, nullptr);
        ASSERT_TRUE(client->GetUserConfig(&product, &user));
        user.SetEnableEmail(1);
        user.SetEmailServer(("mail " + h).c_str());
        user.SetEmailLogin(1);
        user.SetEmailAccount(("account " + h).c_str());
        user.SetEmailPassword(("mail password " + h).c_str());
        user.SetEmailAddress(("address " + h).c_str());
        user.SetEnableOdbc(1);
        user.SetOdbcDataSource(("DSN=walk " + h).c_str());
        user.SetOdbcUser(("odbc user " + h).c_str());
        user.SetOdbcPassword(("odbc password " + h).c_str());
        ASSERT_TRUE(client->SetUserConfig(&user, SCA_DUP_CFG_ALL)) << m_server->Output();
        ASSERT_TRUE(client->GetProductConfig(&product));
        product.SetOemVendorName(("vendor " + h).c_str());
        product.SetOemVendorUrl(("https://vendor.example/" + h).c_str());
        product.SetOemProductName(("product " + h).c_str());
        product.SetOemProductUrl(("https://product.example/" + h).c_str());
        ASSERT_TRUE(client->SetProductConfig(&product)) << m_server->Output();
    }

    const char* shots = std::getenv("PELMR_WEB_SHOTS");
    std::string shotDir = shots ? shots : Path("shots").string();
    fs::create_directories(shotDir);
    const fs::path out = Path("walk");
    std::string output;
    int code = RunTool({"node", (web / "forms_walk_run.mjs").string(), "--url", Url(""), "--user",
                        SPP_BUILTIN_USER_NAME, "--password", SPP_BUILTIN_PASSWORD, "--home", Home().string(), "--out",
                        out.string(), "--shots", shotDir},
                       &output);
    EXPECT_EQ(code, 0) << output << "\n" << m_server->Output();
    EXPECT_NE(output.find("forms walk run passed"), std::string::npos) << output;

    // Each step as the configuration files tell it.
    const auto steps = ReadTable(out / "steps.tsv");
    ASSERT_FALSE(steps.empty()) << output;
    std::string changedFrom; // the files before the change a restore undoes
    for (const auto& s : steps) {
        ASSERT_EQ(s.size(), 11u);
        const std::string& kind = s[0];
        const std::string what = s[1] + (s[2].empty() ? "" : " field " + s[2]) + " (" + kind + ")";
        const bool refused = s[5] == "1", numeric = s[6] == "1", reopened = s[10] == "1";
        if (kind == "changed")
            changedFrom = s[3];
        auto diffs = Differences(out / (kind == "restored" ? changedFrom : s[3]), out / s[4]);
        if (kind == "unchanged") {
            EXPECT_FALSE(refused) << what << ": " << s[9];
            EXPECT_TRUE(diffs.empty()) << what << " changed the configuration:" << Shown(diffs);
            continue;
        }
        // A file's save time is the file's own, not a setting: a change
        // writes it anew, and so does the change back (a form saved as it
        // shows writes nothing new, above).
        std::erase_if(diffs, [](const Difference& d) { return d.before.rfind("FSaveTime\\0", 0) == 0; });
        if (kind == "restored") {
            EXPECT_FALSE(refused) << what << ": " << s[9];
            EXPECT_TRUE(reopened) << what << ": the form does not show \"" << s[8] << "\" again";
            EXPECT_TRUE(diffs.empty()) << what << " did not put every byte back:" << Shown(diffs);
            continue;
        }
        ASSERT_EQ(kind, "changed");
        if (refused) {
            EXPECT_TRUE(diffs.empty()) << what << " was refused (" << s[9] << ") yet changed:" << Shown(diffs);
            continue;
        }
        EXPECT_TRUE(reopened) << what << ": the form does not show the posted \"" << s[8] << "\"";
        if (diffs.empty())
            continue; // a form whose values are kept outside the files (a report's set)
        // A number changes its one line; a text every line it is written in
        // (a command's name is its entry's name too), by the letter typed.
        if (numeric) {
            EXPECT_EQ(diffs.size(), 1u) << what << " changed more than its field:" << Shown(diffs);
            continue;
        }
        for (const Difference& d : diffs)
            EXPECT_TRUE(OneLetterAdded(d.before, d.after)) << what << " changed more than its field:" << Shown(diffs);
    }
    // Every walked form was put back: the files read as before the walk.
    auto left = Differences(out / steps.front()[3], out / steps.back()[4]);
    std::erase_if(left, [](const Difference& d) { return d.before.rfind("FSaveTime\\0", 0) == 0; });
    EXPECT_TRUE(left.empty()) << Shown(left);

    // The walk met every stored text: each shows in a form it walked, in
    // the one shown form.
    std::set<std::string> shown;
    for (const auto& row : ReadTable(out / "shown.tsv"))
        if (row.size() == 3)
            shown.insert(row[2]);
    const std::string s = kHostileShown;
    // A file name rule keeps its value in capitals, as it compares.
    const std::string rule = " CAF\\xe9 \\u202e \\\\ \\t \\n \\ufffe PMS1: ******** CAF\\\\XE9";
    for (const std::string& text : std::vector<std::string>{kCommandNameShown, root + "in " + s,
                                                            "/walk-excl " + s, "title " + s,
                                                            "host " + s,       root + "out " + s + ".pdf",
                                                            "RULE" + rule,     "NESTED" + rule,
                                                            "/walk-orig " + s, root + "moved " + s,
                                                            "ACT" + rule,      "job " + s,
                                                            root + "set " + s, "mail " + s,
                                                            "account " + s,    "address " + s,
                                                            "DSN=walk " + s,   "odbc user " + s,
                                                            "vendor " + s,     "https://vendor.example/" + s,
                                                            "product " + s,    "https://product.example/" + s}) {
        EXPECT_EQ(shown.count(text), 1u) << "no walked form shows " << text;
    }
}

} // namespace forms_walk
} // namespace pelmr_test
