// The rules every door of the command line keeps, against a real "pelmrs" on
// 127.0.0.1 and the real pelimor:
// - an option the program or its command does not take is refused with its
//   name before anything is done (pelimor before it connects, pelmrs before
//   it starts, with the exit code of a bad command line);
// - a refusal of the server is shown with the reason the server sent;
// - a change the server could not save says that it was taken back.
#include "ImmutableDir.h"
#include "PelimorServerFixture.h"
#include "SCA_DupReportIndex.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PelimorOperation.h"
#include "SCA_SppUserList.h"
#include "SPP_Config.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using pelmr_test::RunResult;

// The account of the tests whose rights are short: it may view reports only.
constexpr char kClerk[] = "clerk";
constexpr char kClerkSecret[] = "Clerk-Secret-7";

class PelimorDoorsTest : public pelmr_test::PelimorServerFixture {
protected:
    // Two copies of one file under work/dups: one duplicate set.
    std::string MakeDuplicates()
    {
        const std::string content(6000, 'd');
        WriteFile("work/dups/a.bin", content);
        WriteFile("work/dups/b.bin", content);
        return Path("work/dups").string();
    }

    // A report of the duplicates, saved by pelimor and imported into the
    // running server; its id there.
    SCA_ULONG ImportOneReport()
    {
        fs::create_directories(Path("imports"));
        RunResult r = Pelimor({"-search", MakeDuplicates(), "-save_report", Path("imports/first.bkr").string()});
        EXPECT_EQ(r.code, 0) << r.out;
        r = Server({"-server_import_reports", "-reports_dir", Path("imports").string()});
        EXPECT_EQ(r.code, 0) << r.out;
        std::vector<SCA_ULONG> ids = ReportIds();
        EXPECT_EQ(ids.size(), 1u);
        return ids.empty() ? SCA_NONE : ids.front();
    }

    // The ids of the server's file reports, as its index lists them.
    std::vector<SCA_ULONG> ReportIds()
    {
        std::vector<SCA_ULONG> ids;
        SCA_PelimorInterface client;
        SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
        if (!client.Connect("127.0.0.1", Port(), 10000, &error) ||
            !client.Login("admin", "vetro", &status, &userId, &permissions) || status != 1) {
            ADD_FAILURE() << "cannot log in to the server";
            return ids;
        }
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        SCA_DupReportIndex index(&config, &user, nullptr);
        SCA_ULONG reportsStatus = 0;
        EXPECT_TRUE(client.GetReportIndex(0, &reportsStatus, &index));
        for (SCA_ListItem<SCA_DupReportInfo*>& item : index)
            ids.push_back(item.element->GetReportId());
        return ids;
    }

    // "-host 127.0.0.1 -port <port>" after the arguments, as the clerk.
    RunResult AsClerk(std::vector<std::string> args)
    {
        args.insert(args.end(), {"-user", kClerk, "-password", kClerkSecret});
        return Server(args);
    }

    void AddClerk()
    {
        EditServerUserConfig([](SCA_DupConfigUser& user) {
            SCA_SppUser* u = nullptr;
            ASSERT_TRUE(user.GetUserList()->AddUser(kClerk, kClerkSecret, SCA_PERM_VIEW_REPORTS, &u));
        });
    }
};

// --- Options a door does not take.

enum class Door { Pelimor, PelmrsConsole, PelmrsService };

struct RefusedOptionCase {
    const char* name;
    Door door;
    // The arguments; "{port}" is the server's port, "{dir}" an existing
    // directory, "{tree}" a tree with duplicates, "{report}" the id of the
    // server's one report.
    std::vector<std::string> args;
    // What the refusal says: it names the option or word.
    const char* said;
    int code;
};

void PrintTo(const RefusedOptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class OptionRefusal : public PelimorDoorsTest, public testing::WithParamInterface<RefusedOptionCase> {};

TEST_P(OptionRefusal, IsNamedAndNothingIsDone)
{
    REQUIRE_SERVER();
    const RefusedOptionCase& c = GetParam();
    fs::create_directories(Path("work/out"));
    SCA_ULONG reportId = SCA_NONE;
    if (c.door == Door::Pelimor) {
        StartServer();
        reportId = ImportOneReport();
    }
    const std::string report = std::to_string(reportId);
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(a == "{port}"     ? std::to_string(Port())
                       : a == "{dir}"    ? Path("work/out").string()
                       : a == "{tree}"   ? MakeDuplicates()
                       : a == "{report}" ? report
                                         : a);
    if (c.door == Door::Pelimor) {
        RunResult r = Pelimor(args);
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_TRUE(Contains(r.out, c.said)) << r.out;
        EXPECT_TRUE(Contains(r.out, "nothing was done")) << r.out;
        // Refused before it connected: the server's reports and the
        // directory it was given are as they were.
        EXPECT_FALSE(Contains(r.out, "Connected To")) << r.out;
        EXPECT_EQ(ReportIds(), std::vector<SCA_ULONG>{reportId});
        EXPECT_TRUE(FilesIn("work/out").empty());
        return;
    }
#ifdef PELMRS_PATH
    // A server that took the option would run until killed.
    pid_t pid = StartProgram(PELMRS_PATH, args);
    RunResult r = FinishProgram(pid, 60);
    EXPECT_EQ(r.code, c.code) << r.out;
    if (c.door == Door::PelmrsConsole) {
        EXPECT_TRUE(Contains(r.out, c.said)) << r.out;
        EXPECT_FALSE(Contains(r.out, "Initialization Completed")) << r.out;
    } else {
        // The service prints nothing: the reason goes to the system log.
        EXPECT_EQ(r.out, "");
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Doors, OptionRefusal,
    testing::Values(
        // -mode names the report database for the export and import only:
        // the delete must not take the file report of that id.
        RefusedOptionCase{
            "PelimorDeleteReportGivenTheDatabaseMode",
            Door::Pelimor,
            {"-server_delete_report", "-id", "{report}", "-mode", "SQL", "-host", "127.0.0.1", "-port", "{port}"},
            "The command -server_delete_report does not take the option -mode",
            1},
        RefusedOptionCase{"PelimorBatchSearchGivenAFormatItDoesNotDownload",
                          Door::Pelimor,
                          {"-server_batch_search", "-command", "Photos", "-server", "127.0.0.1", "-save_json_reports",
                           "{dir}", "-host", "127.0.0.1", "-port", "{port}"},
                          "The command -server_batch_search does not take the option -save_json_reports",
                          1},
        RefusedOptionCase{"PelimorExportGivenAnId",
                          Door::Pelimor,
                          {"-server_export_reports", "-reports_dir", "{dir}", "-id", "{report}", "-host", "127.0.0.1",
                           "-port", "{port}"},
                          "The command -server_export_reports does not take the option -id",
                          1},
        RefusedOptionCase{"PelimorMisspeltConnectionOption",
                          Door::Pelimor,
                          {"-server_delete_all_reports", "-hots", "127.0.0.1", "-port", "{port}"},
                          "The command -server_delete_all_reports does not take the option -hots",
                          1},
        RefusedOptionCase{"PelimorStrayWordBesideACommandWithoutInputs",
                          Door::Pelimor,
                          {"-server_delete_all_reports", "old", "-host", "127.0.0.1", "-port", "{port}"},
                          "The command -server_delete_all_reports takes no words beside its options, not \"old\"",
                          1},
        RefusedOptionCase{"PelimorLocalSearchGivenAServerOption",
                          Door::Pelimor,
                          {"-search", "{tree}", "-save_report", "{dir}", "-reports_dir", "{dir}"},
                          "The command -search does not take the option -reports_dir",
                          1},
        RefusedOptionCase{"PelmrsConsoleMisspeltControlPort",
                          Door::PelmrsConsole,
                          {"-console", "-control_port", "0", "-contol_port", "9611"},
                          "unknown option -contol_port",
                          1},
        RefusedOptionCase{
            "PelmrsServiceUnknownOption", Door::PelmrsService, {"-control_port", "0", "-foo", "1"}, "", 104}),
    [](const testing::TestParamInfo<RefusedOptionCase>& info) { return std::string(info.param.name); });

// --- The server's reason, shown with the refusal.

struct ReasonCase {
    const char* name;
    std::vector<std::string> args; // run as the clerk; "{tree}" a tree with duplicates
    // The door's own text and, after it in parentheses, the server's reason.
    const char* said;
};

void PrintTo(const ReasonCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusalReason : public PelimorDoorsTest, public testing::WithParamInterface<ReasonCase> {};

TEST_P(RefusalReason, IsShownAfterWhatFailed)
{
    REQUIRE_SERVER();
    const ReasonCase& c = GetParam();
    AddClerk();
    StartServer();
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(a == "{tree}" ? MakeDuplicates() : a);
    RunResult r = AsClerk(args);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, c.said)) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Doors, RefusalReason,
    testing::Values(ReasonCase{"AddUser",
                               {"-server_add_user", "-user_name", "dave", "-user_password", "Dave-Secret-1"},
                               "Cannot add user - dave (Permission to 'Manage Users' has been denied."},
                    ReasonCase{"DeleteUser",
                               {"-server_delete_user", "-user_name", kClerk},
                               "Cannot delete user - clerk (Permission to 'Manage Users' has been denied."},
                    ReasonCase{"DeleteAllUsers",
                               {"-server_delete_all_users"},
                               "Cannot delete users (Permission to 'Manage Users' has been denied."},
                    ReasonCase{"AddCommand",
                               {"-server_add_command", "New", "{tree}"},
                               "Cannot add command - New (Permission to 'Add Commands' has been denied."},
                    ReasonCase{"ClearDebugLog",
                               {"-server_clear_debug_log"},
                               "Cannot clear server debug log (Permission to 'Server Settings' has been denied."}),
    [](const testing::TestParamInfo<ReasonCase>& info) { return std::string(info.param.name); });

// Deleting and archiving reports while the server cannot write its report
// index: the run fails, and its last line gives the server's reason after
// the report it could not delete or archive (an archived copy stays in the
// archive while the server keeps its report).
class LoaderRefusalReason : public PelimorDoorsTest, public testing::WithParamInterface<bool> {};

TEST_P(LoaderRefusalReason, FollowsOperationFailed)
{
    REQUIRE_SERVER();
    const bool archive = GetParam();
    StartServer();
    const SCA_ULONG id = ImportOneReport();
    fs::create_directories(Path("archive"));
    const fs::path reports = fs::path(ServerHome()) / "reports";
    if (!pelmr_test::SetImmutable(reports, true))
        GTEST_SKIP() << "the reports directory cannot be made immutable here";
    struct Mutable {
        fs::path dir;
        ~Mutable() { pelmr_test::SetImmutable(dir, false); }
    } mutableAgain{reports};
    RunResult r = archive ? Server({"-server_archive_all_reports", "-reports_dir", Path("archive").string()})
                          : Server({"-server_delete_all_reports"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Operation Failed")) << r.out;
    const std::string what =
        (archive ? "cannot archive report - " : "cannot delete report - ") + std::to_string(id) + " (";
    const std::size_t at = r.out.find(what, r.out.find("Operation Failed"));
    ASSERT_NE(at, std::string::npos) << r.out;
    // The reason is the server's: the index it could not write.
    const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
    EXPECT_TRUE(Contains(line, "the report index cannot be written")) << line;
    ASSERT_TRUE(pelmr_test::SetImmutable(reports, false));
    EXPECT_EQ(ReportIds(), std::vector<SCA_ULONG>{id});
}

INSTANTIATE_TEST_SUITE_P(Doors, LoaderRefusalReason, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "ArchiveAll" : "DeleteAll");
});

// A user added while the server cannot save its configuration: refused, and
// pelimor says the addition was taken back; the user is not there.
TEST_F(PelimorDoorsTest, UserTheServerCannotSaveIsSaidToBeTakenBack)
{
    REQUIRE_SERVER();
    StartServer();
    if (!pelmr_test::SetImmutable(ServerHome(), true))
        GTEST_SKIP() << "the data root cannot be made immutable here";
    struct Mutable {
        fs::path dir;
        ~Mutable() { pelmr_test::SetImmutable(dir, false); }
    } mutableAgain{ServerHome()};
    RunResult r = Server({"-server_add_user", "-user_name", "dave", "-user_password", "Dave-Secret-1"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Cannot add user - dave (Error saving user configuration file.; The refused change is "
                                "taken back: the server goes on with what it had.)"))
        << r.out;
    ASSERT_TRUE(pelmr_test::SetImmutable(ServerHome(), false));
    r = Server({"-server_show_users"});
    EXPECT_FALSE(Contains(r.out, "dave")) << r.out;
}

// The errors of a command's last finished run, asked of a command that has
// none yet: said so, and no failure.
TEST_F(PelimorDoorsTest, ErrorsOfACommandWithoutAFinishedRunAreNoneYet)
{
    REQUIRE_SERVER();
    EditServerUserConfig([](SCA_DupConfigUser& user) {
        SCA_ULONG id = 0;
        ASSERT_TRUE(user.GetCommandList()->AddCommand("Never Run", &id));
    });
    StartServer();
    RunResult r = Server({"-server_command_errors", "Never Run"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Never Run - the command has not run since the server started: no errors of a "
                                "finished run yet.\n"))
        << r.out;
    EXPECT_FALSE(Contains(r.out, "Cannot get the error log")) << r.out;
}

} // namespace
