// pelimor reads a name it is given (a command's, a user's, a report's title,
// label and host) as typed in the one shown form it prints names in, as the
// web reads its fields: a name printed as caf\xe9, typed back, is the name
// with that byte; a typed "\\" is one backslash; a name typed without escapes
// (its raw bytes, or a backslash that starts no escape) reads as typed.
// Against a real server for the server's commands and users, and a real
// local search for a report's texts.
#include "HostileNames.h"
#include "PelimorServerFixture.h"
#include "SCA_DupCommand.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_Pelimor.h"
#include "SCA_PelimorInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using pelmr_test::RunResult;

// The name with a byte that is not UTF-8, as it is stored, as pelimor prints
// it, and its twin whose bytes are that printed form (a backslash, "xe9").
const std::string kByteName = "caf\xe9";
const char kByteShown[] = "caf\\xe9";
const std::string kTwinName = "caf\\xe9";
const char kTwinShown[] = "caf\\\\xe9";

class PelimorTypedNameTest : public pelmr_test::PelimorServerFixture {
protected:
    // Commands of those names over a small tree with one duplicate set,
    // stored in the server's configuration before it starts.
    void AddServerCommands(const std::vector<std::string>& names)
    {
        WriteFile("tree/a/one.txt", std::string(3000, 'o'));
        WriteFile("tree/b/one.txt", std::string(3000, 'o'));
        const std::string tree = Path("tree").string();
        EditServerUserConfig([names, tree](SCA_DupConfigUser& user) {
            for (const std::string& name : names) {
                SCA_DupCommand command(&user);
                command.SetName(name.c_str());
                ASSERT_TRUE(command.AddInputDir(tree.c_str()));
                command.SetStreamCount(1);
                SCA_ULONG id = 0;
                ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
            }
        });
    }

    // The lines of "-server_show_commands" naming a command (its id first).
    std::vector<std::string> ShownCommandLines()
    {
        RunResult r = Server({"-server_show_commands"});
        EXPECT_EQ(r.code, 0) << r.out;
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < r.out.size()) {
            std::size_t end = r.out.find('\n', at);
            if (end == std::string::npos)
                end = r.out.size();
            std::string line = r.out.substr(at, end - at);
            if (line.find(" - ") != std::string::npos && !line.empty() && line[0] >= '0' && line[0] <= '9')
                lines.push_back(line);
            at = end + 1;
        }
        return lines;
    }

    // True when a listed command's name shows as shown (the list pads it).
    static bool Lists(const std::vector<std::string>& lines, const std::string& shown)
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(" - " + shown + " ") != std::string::npos; });
    }
};

// Every command of pelimor's command table that addresses one server command
// by name (its option's value), found from the table: the name printed as
// caf\xe9 and typed back addresses the command of that byte; the deletion
// runs last.
TEST_F(PelimorTypedNameTest, EveryServerCommandByNameReadsTheShownForm)
{
    REQUIRE_SERVER();
    AddServerCommands({kByteName});
    StartServer();
    std::vector<std::string> rows;
    for (const SCA_Pelimor::CommandRow* row = SCA_Pelimor::GetCommandTable(); row->handler; ++row) {
        const std::string name = row->name;
        if (name.rfind("server_", 0) == 0 && name.find("command") != std::string::npos &&
            name.find("commands") == std::string::npos && name != "server_add_command")
            rows.push_back(name);
    }
    std::stable_partition(rows.begin(), rows.end(), [](const std::string& n) { return n != "server_delete_command"; });
    ASSERT_GE(rows.size(), 9u);
    ASSERT_EQ(rows.back(), "server_delete_command");
    for (const std::string& row : rows) {
        RunResult r = Server({"-" + row, kByteShown});
        EXPECT_FALSE(Contains(r.out, "Invalid command name")) << row << ":\n" << r.out;
        EXPECT_FALSE(Contains(r.out, kTwinShown)) << row << ":\n" << r.out;
        if (row == "server_command_status" || row == "server_delete_command") {
            EXPECT_EQ(r.code, 0) << row << ":\n" << r.out;
        }
    }
    EXPECT_TRUE(ShownCommandLines().empty());
}

// Each hostile name, typed back as pelimor prints it, addresses the server
// command of its bytes.
TEST_F(PelimorTypedNameTest, EachHostileNameTypedAsShownFindsItsCommand)
{
    REQUIRE_SERVER();
    std::vector<std::string> names;
    for (const pelmr_test::HostileName& n : pelmr_test::HostileNames())
        names.push_back(n.bytes);
    AddServerCommands(names);
    StartServer();
    for (const pelmr_test::HostileName& n : pelmr_test::HostileNames()) {
        RunResult r = Server({"-server_command_status", n.shown});
        EXPECT_EQ(r.code, 0) << n.label << ":\n" << r.out;
        EXPECT_TRUE(Contains(r.out, n.shown + " - command is - ")) << n.label << ":\n" << r.out;
    }
}

// A typed "\\" is one backslash, so the twin whose bytes are the other's
// printed form is named apart; raw bytes, and a backslash that starts no
// escape, read as typed.
TEST_F(PelimorTypedNameTest, ABackslashTypedDoubledNamesTheTwin)
{
    REQUIRE_SERVER();
    AddServerCommands({kByteName, kTwinName, "back\\slash"});
    StartServer();
    std::vector<std::string> lines = ShownCommandLines();
    ASSERT_TRUE(Lists(lines, kByteShown) && Lists(lines, kTwinShown)) << testing::PrintToString(lines);

    RunResult r = Server({"-server_command_status", "back\\slash"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "back\\\\slash - command is - ")) << r.out;

    r = Server({"-server_delete_command", kTwinShown});
    EXPECT_EQ(r.code, 0) << r.out;
    lines = ShownCommandLines();
    EXPECT_FALSE(Lists(lines, kTwinShown)) << testing::PrintToString(lines);
    EXPECT_TRUE(Lists(lines, kByteShown)) << testing::PrintToString(lines);

    r = Server({"-server_delete_command", kByteName});
    EXPECT_EQ(r.code, 0) << r.out;
    lines = ShownCommandLines();
    EXPECT_FALSE(Lists(lines, kByteShown)) << testing::PrintToString(lines);
    EXPECT_TRUE(Lists(lines, "back\\\\slash")) << testing::PrintToString(lines);
}

// A command added under a typed shown name is stored with its bytes: its
// raw name finds it.
TEST_F(PelimorTypedNameTest, AnAddedCommandKeepsTheBytesOfItsTypedName)
{
    REQUIRE_SERVER();
    StartServer();
    fs::create_directories(Path("work/in"));
    RunResult r = Server({"-server_add_command", "new\\xe9\\u200b", Path("work/in").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    r = Server({"-server_command_status", "new\xe9\xe2\x80\x8b"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "new\\xe9\\u200b - command is - ")) << r.out;
    EXPECT_TRUE(Lists(ShownCommandLines(), "new\\xe9\\u200b"));
}

// Users added and deleted by the names pelimor prints them by: caf\xe9 and
// caf\xe8 are two users, each logs in with its bytes.
TEST_F(PelimorTypedNameTest, UsersAreAddedAndDeletedByTheirShownNames)
{
    REQUIRE_SERVER();
    StartServer();
    const char* const kShown[] = {"caf\\xe9", "caf\\xe8"};
    for (const char* shown : kShown) {
        RunResult r = Server({"-server_add_user", "-user_name", shown, "-user_password", "Typed-Secret-7"});
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(Contains(r.out, std::string("User '") + shown + "' added.\n")) << r.out;
    }
    for (const char* bytes : {"caf\xe9", "caf\xe8"}) {
        SCA_PelimorInterface client;
        SCA_ULONG error = 0;
        ASSERT_TRUE(client.Connect("127.0.0.1", Port(), 5000, &error));
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        EXPECT_TRUE(client.Login(bytes, "Typed-Secret-7", &status, &userId, &permissions)) << bytes;
        EXPECT_EQ(status, 1u) << bytes;
    }
    RunResult r = Server({"-server_delete_user", "-user_name", kShown[0]});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "User 'caf\\xe9' deleted.\n")) << r.out;
    r = Server({"-server_show_users"});
    EXPECT_FALSE(Contains(r.out, "caf\\xe9")) << r.out;
    EXPECT_TRUE(Contains(r.out, "caf\\xe8")) << r.out;
    EXPECT_FALSE(Contains(r.out, "caf\\\\")) << r.out;
}

// A local saved command named by its shown form, with the report's title,
// label and host typed in that form: the saved report holds their bytes
// (its host, read back, shows in the shown form again).
TEST_F(PelimorTypedNameTest, LocalCommandAndReportTextsReadTheShownForm)
{
    WriteFile("tree/a/one.txt", std::string(3000, 'o'));
    WriteFile("tree/b/one.txt", std::string(3000, 'o'));
    const std::string tree = Path("tree").string();
    EditUserConfig([&](SCA_DupConfigUser& user) {
        SCA_DupCommand command(&user);
        command.SetName(kByteName.c_str());
        ASSERT_TRUE(command.AddInputDir(tree.c_str()));
        SCA_ULONG id = 0;
        ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
    });
    const std::string out = Path("r.bkr").string();
    RunResult r = Pelimor({"-execute", kByteShown, "-title", "title\\u200bA", "-label", "label\\xe8", "-host",
                           "host\\\\one", "-save_report", out});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, std::string(" - ") + kByteShown + "\n")) << r.out;
    const std::string file = ReadFile(out);
    for (const char* bytes : {"title\xe2\x80\x8b"
                              "A",
                              "label\xe8"})
        EXPECT_TRUE(Contains(file, bytes)) << testing::PrintToString(std::string(bytes));
    for (const char* typed : {"title\\u200bA", "label\\xe8"})
        EXPECT_FALSE(Contains(file, typed)) << typed;
    // The file writes a backslash doubled: its host is read back.
    r = Pelimor({"-validate_report", out});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Host Name                      - host\\\\one\n")) << r.out;
}

} // namespace
