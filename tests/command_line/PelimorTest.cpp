// End-to-end tests of pelimor: the built program runs as a user would run it,
// in a private data root (PELMR_HOME) and home directory, on small trees; the
// tests check what it prints, its exit code and the files it leaves.
#include "PelimorFixture.h"
#include "RunTool.h"
#include "SCA_DupAction.h"
#include "SCA_DupCommand.h"
#include "SCA_SearchRuleExt.h"
#include "SPP_ReportFormat.h"
#include "SystemDirTree.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <pty.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using pelmr_test::RunResult;

class PelimorTest : public pelmr_test::PelimorFixture {
protected:
    // Two duplicate pairs and a single file.
    std::string MakeTree(const std::string& name = "tree")
    {
        WriteFile(name + "/keep/photo.jpg", std::string(3000, 'p'));
        WriteFile(name + "/copy/photo.jpg", std::string(3000, 'p'));
        WriteFile(name + "/keep/notes.txt", "the same notes\n");
        WriteFile(name + "/copy/notes-2.txt", "the same notes\n");
        WriteFile(name + "/copy/single.txt", "only one\n");
        return Path(name).string();
    }

    // A saved command over the tree whose action deletes (or moves) the
    // duplicates outside "keep".
    void SaveDeleteCommand(const std::string& name, const std::string& tree, SCA_ULONG actionsMode,
                           SCA_ULONG actionType = SCA_DUP_ACTION_DELETE, const std::string& value = "")
    {
        EditUserConfig([&](SCA_DupConfigUser& user) {
            SCA_DupCommand command(&user);
            command.SetName(name.c_str());
            command.AddInputDir(tree.c_str());
            command.SetActionsMode(actionsMode);
            SCA_DupAction* action = nullptr;
            ASSERT_TRUE(command.AddAction(&action));
            action->SetOriginalMode(SCA_DUP_ORIGINAL_LOCATION);
            action->SetOriginalLocation((tree + "/keep").c_str());
            action->SetActionType(actionType);
            action->SetActionValue(value.c_str());
            SCA_ULONG id = 0;
            ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
        });
    }

    // A search command file for -batch_execute over tree; with an action
    // type, the command runs that action on the duplicates outside "keep".
    void WriteCommandFile(const std::string& file, const std::string& tree, SCA_ULONG actionType = 0,
                          const std::string& value = "")
    {
        fs::create_directories(Path(file).parent_path());
        UseUserConfig(
            [&](SCA_DupConfigUser& user) {
                SCA_DupCommand command(&user);
                command.SetName("Batch");
                command.AddInputDir(tree.c_str());
                if (actionType) {
                    command.SetActionsMode(1);
                    SCA_DupAction* action = nullptr;
                    ASSERT_TRUE(command.AddAction(&action));
                    action->SetOriginalMode(SCA_DUP_ORIGINAL_LOCATION);
                    action->SetOriginalLocation((tree + "/keep").c_str());
                    action->SetActionType(actionType);
                    action->SetActionValue(value.c_str());
                }
                ASSERT_TRUE(command.ExportXml(nullptr, Path(file).string().c_str()));
            },
            false);
    }

    // Runs pelimor as RunProgram does, but without the capabilities that let
    // root read past permissions, so that an unreadable directory is one for
    // the program too (an ordinary user needs nothing dropped).
    RunResult PelimorBoundByPermissions(const std::vector<std::string>& args)
    {
        std::string outFile = Path("run.out").string();
        ProgramExec exec = PrepareExec(PELIMOR_PATH, args);
        pid_t pid = fork();
        if (pid == 0) {
            int in = open("/dev/null", O_RDONLY);
            int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0)
                _exit(126);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            if (geteuid() == 0 && (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                                   prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0))
                _exit(125);
            exec.Exec();
        }
        return FinishProgram(pid, 0);
    }

    // Runs pelimor as RunProgram does, in a network of its own with only a
    // loopback: no server of this machine answers it there. Code 125 when
    // the system gives no network namespace here.
    RunResult PelimorInOwnNetwork(const std::vector<std::string>& args)
    {
        std::string outFile = Path("run.out").string();
        ProgramExec exec = PrepareExec(PELIMOR_PATH, args);
        char uidMap[64], gidMap[64];
        std::snprintf(uidMap, sizeof(uidMap), "%u %u 1\n", unsigned(geteuid()), unsigned(geteuid()));
        std::snprintf(gidMap, sizeof(gidMap), "%u %u 1\n", unsigned(getegid()), unsigned(getegid()));
        pid_t pid = fork();
        if (pid == 0) {
            int in = open("/dev/null", O_RDONLY);
            int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0)
                _exit(126);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            // Root makes the network namespace itself; another user in a
            // user namespace of its own, as the same user.
            const bool own = geteuid() == 0 ? unshare(CLONE_NEWNET) == 0
                                            : unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 &&
                                                  WriteProcFile("/proc/self/setgroups", "deny") &&
                                                  WriteProcFile("/proc/self/uid_map", uidMap) &&
                                                  WriteProcFile("/proc/self/gid_map", gidMap);
            if (!own || !LoopbackUp())
                _exit(125);
            exec.Exec();
        }
        return FinishProgram(pid, 0);
    }

private:
    // Brings the loopback of the process's network up: the SMB client
    // library ends a program that finds no network interface at all.
    static bool LoopbackUp()
    {
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq ifr{};
        std::strcpy(ifr.ifr_name, "lo");
        bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
        ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
        up = up && ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
        if (fd >= 0)
            close(fd);
        return up;
    }

    // Writes text to a file of /proc in a forked child: no allocation.
    static bool WriteProcFile(const char* path, const char* text)
    {
        int fd = open(path, O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        bool ok = write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
        close(fd);
        return ok;
    }
};

// --- Usage: what the program prints and its exit code. -------------------

struct UsageCase {
    const char* name;
    std::vector<std::string> args; // "{tree}" stands for a small tree
    int code;
    const char* expect; // printed text
    const char* notExpect; // text that must not be printed (or null)
};

void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorUsageTest : public PelimorTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(PelimorUsageTest, PrintsAndExits)
{
    const UsageCase& c = GetParam();
    std::string tree = MakeTree();
    EditUserConfig([&](SCA_DupConfigUser& user) {
        SCA_DupCommand command(&user);
        command.SetName("Daily");
        command.AddInputDir(tree.c_str());
        SCA_ULONG id = 0;
        ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
    });
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(a == "{tree}" ? tree : a);
    // A listing of a server's shares asks the SMB server there, and a
    // server command the control port of its host: in a network of its own,
    // the program meets neither, whatever this machine serves.
    auto names = [&](const char* option) { return std::find(args.begin(), args.end(), option) + 1 < args.end(); };
    const bool asksServer = names("-server") || names("-host");
    RunResult r = asksServer ? PelimorInOwnNetwork(args) : Pelimor(args);
    if (asksServer && r.code == 125)
        GTEST_SKIP() << "no network namespace here";
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_TRUE(Contains(r.out, "Pelimor Version 18.4.12")) << r.out;
    EXPECT_TRUE(Contains(r.out, c.expect)) << r.out;
    if (c.notExpect) {
        EXPECT_FALSE(Contains(r.out, c.notExpect)) << r.out;
    }
}

const std::string kLongPath(5000, 'x');

INSTANTIATE_TEST_SUITE_P(
    CommandLines, PelimorUsageTest,
    testing::Values(
        UsageCase{"VersionOnly", {"-v"}, 0, "Pelimor Version", "Command Line Syntax"},
        UsageCase{"Help", {"-help"}, 0, "Command Line Syntax", "Invalid Command Line"},
        UsageCase{"DoubleDashHelp", {"--help"}, 0, "pelimor -search -dir <Directory 1>", nullptr},
        UsageCase{"BatchAlone", {"-batch"}, 1, "Invalid Command Line\n\n\nCommand Line Syntax", nullptr},
        UsageCase{"SearchAlone", {"-search"}, 1, "No input directories specified.", nullptr},
        UsageCase{"SearchMissingDirectory", {"-search", "/nonexistent/dir"}, 1, "Directory Does Not Exist", nullptr},
        UsageCase{"SearchListsSets", {"-search", "{tree}"}, 0, "2 Duplicate File Sets:", nullptr},
        UsageCase{"NoResults", {"-search", "{tree}", "-no_results"}, 0, "Duplicates", "Duplicate File Sets"},
        UsageCase{
            "SearchBeforeServerInTable", {"-server_status", "-search", "{tree}"}, 0, "Duplicate File Sets", nullptr},
        UsageCase{"ExecuteUnknown", {"-execute", "Weekly"}, 1, "Profile command name - Weekly", nullptr},
        UsageCase{"ExecuteWrongCase", {"-execute", "daily"}, 1, "Profile command name - daily", nullptr},
        UsageCase{"ExecuteMissingName", {"-execute"}, 1, "Profile name is missing.", nullptr},
        UsageCase{"ExecuteSaved", {"-execute", "Daily"}, 0, "Command Name                   - Daily", nullptr},
        UsageCase{"ShowCommands", {"-show_commands"}, 0, " - Daily", nullptr},
        UsageCase{"PerfMedAbbreviated",
                  {"-search", "{tree}", "-perf", "MED"},
                  1,
                  "The specified performance mode is invalid.",
                  "Duplicate File Sets"},
        UsageCase{"PerfMediumAnyCase", {"-search", "{tree}", "-perf", "medium"}, 0, "Duplicate File Sets", nullptr},
        UsageCase{"ScanModeInvalid",
                  {"-search", "{tree}", "-scan_mode", "XX"},
                  1,
                  "The specified dir scan mode is invalid.",
                  nullptr},
        UsageCase{"StreamsNotANumber",
                  {"-search", "{tree}", "-streams", "x"},
                  1,
                  "The value of -streams must be a decimal number",
                  "Duplicate File Sets"},
        UsageCase{"StreamsTooWide",
                  {"-search", "{tree}", "-streams", "4294967296"},
                  1,
                  "The value of -streams must be a decimal number",
                  nullptr},
        UsageCase{"PortTooWide", {"-server_status", "-port", "70000"}, 1, "The value of -port must be", nullptr},
        UsageCase{"SavePathTooLong",
                  {"-search", "{tree}", "-save_html_report", kLongPath},
                  1,
                  "The value of -save_html_report is too long",
                  "Duplicate File Sets"},
        UsageCase{"StreamsZeroAndHuge",
                  {"-search", "{tree}", "-streams", "0", "-scanners", "1000"},
                  0,
                  "Duplicate File Sets",
                  nullptr},
        UsageCase{"ServerWithoutName",
                  {"-search", "-server"},
                  1,
                  "Please, specify the server host name or an IP address.",
                  nullptr},
        UsageCase{"ServerWithoutShares",
                  {"-search", "-server", "127.0.0.1"},
                  1,
                  "No Accessible Network Shares Detected on - 127.0.0.1",
                  nullptr},
        UsageCase{"CheckUpdates",
                  {"-check_updates"},
                  0,
                  "Updates of this program come from the system's package manager; no check is made here.\n",
                  "No updates available"},
        UsageCase{"ServerStatusNoServer",
                  {"-server_status", "-host", "127.0.0.1", "-port", "1"},
                  1,
                  "\nCannot connect to Pelimor Server @ 127.0.0.1:1\n",
                  nullptr},
        UsageCase{"ValidateMissingName",
                  {"-validate_report"},
                  1,
                  "Please, specify the name of the report file to validate.",
                  nullptr},
        UsageCase{"ValidateNoFile",
                  {"-validate_report", "/nonexistent.bkr"},
                  1,
                  "The specified report file does not exist.",
                  nullptr},
        UsageCase{"BatchExecuteMissingDir",
                  {"-batch_execute", "/nonexistent"},
                  1,
                  "The specified directory does not exist.",
                  nullptr}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

// Every save option of the report format table takes a value, and a whole
// path: the limit named is the path buffer's, not a name's.
TEST_F(PelimorTest, EveryTableSaveOptionTakesAPath)
{
    std::string tree = MakeTree();
    std::vector<std::string> options;
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_PELIMOR)) {
        if (!f->file)
            continue;
        options.push_back(f->reportOption);
        if (f->summaryOption)
            options.push_back(f->summaryOption);
    }
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_PELIMOR_BATCH))
        options.push_back(f->batchOption);
    ASSERT_FALSE(options.empty());
    for (const std::string& option : options) {
        RunResult r = Pelimor({"-search", tree, "-" + option, std::string(4096, 'x')});
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(Contains(r.out, "The value of -" + option + " is too long: at most 4095 bytes.")) << r.out;
    }
}

// --- Configuration on a first run and after damage. ----------------------

TEST_F(PelimorTest, FirstRunMakesTheConfigurationQuietly)
{
    RunResult r = Pelimor({"-v"});
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(Contains(r.out, "corrupted")) << r.out;
    ASSERT_TRUE(fs::exists(Home() / "pelmr.conf"));
    ASSERT_TRUE(fs::exists(Home() / "user.conf"));
    SPP_Config config(0);
    ASSERT_TRUE(config.Init("pelmr", nullptr));
    ASSERT_TRUE(config.LoadConfig(nullptr));
    EXPECT_EQ(config.GetProductType(), 136u);
}

// A password its own configuration holds in clear (a file written before the
// data source's password was sealed) is sealed by the next run, and reads
// back the same.
TEST_F(PelimorTest, PasswordInClearInItsConfigurationIsSealedByTheNextRun)
{
    ASSERT_EQ(Pelimor({"-v"}).code, 0);
    const std::string secret = "S3cret-Local-19";
    const std::string source = "Driver=PostgreSQL Unicode;Server=db;Database=rep;Uid=rep;Pwd=" + secret;
    const std::string path = (Home() / "user.conf").string();
    SCA_ConfigObj file("DupConf");
    SCA_ULONG error = 0;
    ASSERT_TRUE(file.Load(path.c_str(), SCA_DUP_CONFIG_FILE_TYPE, &error)) << error;
    ASSERT_TRUE(file.SetField("OdbcDataSource", source.c_str()));
    ASSERT_TRUE(file.Save(path.c_str(), SCA_DUP_CONFIG_FILE_TYPE, file.GetFileVersion(), &error, 0600)) << error;
    ASSERT_TRUE(Contains(ReadFile(path), secret));

    RunResult r = Pelimor({"-show_commands"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(Contains(ReadFile(path), secret));
    UseUserConfig([&](SCA_DupConfigUser& u) { EXPECT_EQ(u.GetOdbcDataSource(), source); }, false);
}

// Sealed passwords that the key file does not open (secret.key left out of a
// copy of the data root) would be read empty and saved empty: the run stops
// before it reads the configuration, names the key file, and changes no
// file; with the key back the passwords read as they were.
TEST_F(PelimorTest, SealedPasswordsItsKeyDoesNotOpenStopTheRunAndStayAsTheyAre)
{
    ASSERT_EQ(Pelimor({"-v"}).code, 0);
    const std::string secret = "S3cret-Mail-23";
    EditUserConfig([&](SCA_DupConfigUser& u) { u.SetEmailPassword(secret.c_str()); });
    const fs::path key = Home() / "secret.key";
    const std::string userBefore = ReadFile(Home() / "user.conf");
    const std::string productBefore = ReadFile(Home() / "pelmr.conf");
    ASSERT_TRUE(Contains(userBefore, "PMS1:"));
    fs::rename(key, Path("secret.key.away"));

    RunResult r = Pelimor({"-show_commands"});
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "user.conf cannot be opened with the key file " + key.string() +
                                    ": the key file is missing. Put back the secret.key of this data root"))
        << r.out;
    EXPECT_EQ(ReadFile(Home() / "user.conf"), userBefore);
    EXPECT_EQ(ReadFile(Home() / "pelmr.conf"), productBefore);
    EXPECT_FALSE(fs::exists(key));

    fs::rename(Path("secret.key.away"), key);
    r = Pelimor({"-show_commands"});
    EXPECT_EQ(r.code, 0) << r.out;
    UseUserConfig([&](SCA_DupConfigUser& u) { EXPECT_EQ(std::string(u.GetEmailPassword()), secret); }, false);
}

struct KeptCopyCase {
    const char* name;
    // A configuration of another file type (well-formed, kept aside by
    // pelimor itself) rather than bytes the file layer cannot read.
    bool otherFileType;
};

void PrintTo(const KeptCopyCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorKeptCopyTest : public PelimorTest, public testing::WithParamInterface<KeptCopyCase> {};

// Each reset keeps the unusable file under a new number: the copies earlier
// resets kept, with the commands they hold, stay as they were.
TEST_P(PelimorKeptCopyTest, EveryResetKeepsANewCopy)
{
    ASSERT_EQ(Pelimor({"-v"}).code, 0);
    const std::string earlier = "kept by an earlier reset\n";
    WriteFile("home/user.conf.bad", earlier);
    const std::string unusable =
        GetParam().otherFileType ? ReadFile(Home() / "pelmr.conf") : std::string("not a configuration at all\n");
    for (const char* copy : {"user.conf.bad.1", "user.conf.bad.2"}) {
        WriteFile("home/user.conf", unusable);
        RunResult r = Pelimor({"-show_commands"});
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(Contains(r.out, "User configuration file is corrupted.")) << r.out;
        EXPECT_EQ(ReadFile(Home() / copy), unusable) << copy;
    }
    EXPECT_EQ(ReadFile(Home() / "user.conf.bad"), earlier);
    EXPECT_FALSE(fs::exists(Home() / "user.conf.bad.3"));
}

INSTANTIATE_TEST_SUITE_P(UnusableFiles, PelimorKeptCopyTest,
                         testing::Values(KeptCopyCase{"DamagedBytes", false}, KeptCopyCase{"OtherFileType", true}),
                         [](const testing::TestParamInfo<KeptCopyCase>& info) { return std::string(info.param.name); });

TEST_F(PelimorTest, DamagedUserConfigurationIsKeptAsideAndReset)
{
    ASSERT_EQ(Pelimor({"-v"}).code, 0);
    std::string damaged = "not a configuration at all\n";
    WriteFile("home/user.conf", damaged);
    RunResult r = Pelimor({"-show_commands"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "User configuration file is corrupted.")) << r.out;
    ASSERT_TRUE(fs::exists(Home() / "user.conf.bad"));
    EXPECT_EQ(ReadFile(Home() / "user.conf.bad"), damaged);
    // The reset configuration loads on the next run without a word.
    RunResult again = Pelimor({"-show_commands"});
    EXPECT_EQ(again.code, 0);
    EXPECT_FALSE(Contains(again.out, "corrupted")) << again.out;
}

// --- Actions. ------------------------------------------------------------

TEST_F(PelimorTest, SelectModePreviewsAndChangesNothing)
{
    std::string tree = MakeTree();
    SaveDeleteCommand("Preview", tree, 0);
    RunResult r = Pelimor({"-execute", "Preview"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Duplicate Files Removal Actions Preview:")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Delete Duplicate")) << r.out;
    EXPECT_FALSE(Contains(r.out, "Duplicate File Sets:")) << r.out;
    EXPECT_TRUE(fs::exists(Path("tree/copy/photo.jpg")));
    EXPECT_TRUE(fs::exists(Path("tree/copy/notes-2.txt")));
}

TEST_F(PelimorTest, ExecuteModeDeletesTheDuplicatesOnly)
{
    std::string tree = MakeTree();
    SaveDeleteCommand("Cleanup", tree, 1);
    RunResult r = Pelimor({"-execute", "Cleanup", "-save_html_report", Path("never.html").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Removing Duplicate Files ...")) << r.out;
    EXPECT_FALSE(fs::exists(Path("tree/copy/photo.jpg")));
    EXPECT_FALSE(fs::exists(Path("tree/copy/notes-2.txt")));
    EXPECT_TRUE(fs::exists(Path("tree/keep/photo.jpg")));
    EXPECT_TRUE(fs::exists(Path("tree/keep/notes.txt")));
    EXPECT_TRUE(fs::exists(Path("tree/copy/single.txt")));
    // Reports are not saved after executed actions.
    EXPECT_FALSE(fs::exists(Path("never.html")));
}

// A removal whose select rule names an extension of 64 bytes or more (more
// than the file record keeps) acts on the files that carry it, and on no
// other.
TEST_F(PelimorTest, SelectRuleOfALongExtensionTakesItsFiles)
{
    std::string tree = MakeTree();
    const std::string ext(70, 'x');
    WriteFile("tree/keep/doc." + ext, std::string(2000, 'd'));
    WriteFile("tree/copy/doc." + ext, std::string(2000, 'd'));
    EditUserConfig([&](SCA_DupConfigUser& user) {
        SCA_DupCommand command(&user);
        command.SetName("Cleanup");
        command.AddInputDir(tree.c_str());
        command.SetActionsMode(1);
        SCA_DupAction* action = nullptr;
        ASSERT_TRUE(command.AddAction(&action));
        action->SetOriginalMode(SCA_DUP_ORIGINAL_LOCATION);
        action->SetOriginalLocation((tree + "/keep").c_str());
        action->SetActionType(SCA_DUP_ACTION_DELETE);
        action->SetSelectMode(0);
        auto* rule = new SCA_SearchRuleExt();
        rule->SetOperator(SCA_RULE_OP_EQ);
        rule->SetExtData(ext.c_str());
        ASSERT_EQ(action->GetSelectRules()->AddRule(rule, SCA_NONE, SCA_NONE), 1);
        SCA_ULONG id = 0;
        ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
    });
    RunResult r = Pelimor({"-execute", "Cleanup"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Removing Duplicate Files ...")) << r.out;
    EXPECT_FALSE(fs::exists(Path("tree/copy/doc." + ext)));
    EXPECT_TRUE(fs::exists(Path("tree/keep/doc." + ext)));
    EXPECT_TRUE(fs::exists(Path("tree/copy/photo.jpg")));
    EXPECT_TRUE(fs::exists(Path("tree/copy/notes-2.txt")));
}

// --- An extensions rule with a long list. ----------------------------------

// A removal's select rule lists extensions: a command run through either
// local door (a saved command, a command file of -batch_execute) acts on
// every extension the rule lists, and refuses a list longer than the rule
// holds before anything is changed.
struct ExtListCase {
    const char* name;
    bool commandFile;
    bool overLong; // three extensions of 274 bytes together
};

void PrintTo(const ExtListCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorExtListTest : public PelimorTest, public testing::WithParamInterface<ExtListCase> {
protected:
    // A duplicate pair per extension; the copies are outside "keep".
    std::string MakePairs(const std::vector<std::string>& extensions)
    {
        for (const std::string& ext : extensions) {
            WriteFile("pairs/keep/f." + ext, "content of " + ext + std::string(500, 'x'));
            WriteFile("pairs/copy/f." + ext, "content of " + ext + std::string(500, 'x'));
        }
        return Path("pairs").string();
    }
};

TEST_P(PelimorExtListTest, ActsOnEveryListedExtensionOrRefusesTheList)
{
    const ExtListCase& c = GetParam();
    std::vector<std::string> listed = {"a1", "b2", "c3", "d4", "e5", "f6", "g7", "h8", "i9"};
    if (c.overLong)
        listed = {std::string(90, 'a'), std::string(90, 'b'), std::string(92, 'c')};
    std::string data;
    for (const std::string& ext : listed)
        data += (data.empty() ? "" : ";") + ext;
    ASSERT_EQ(data.size(), c.overLong ? 274u : 26u);
    std::vector<std::string> all = listed;
    all.push_back("zz");
    std::string tree = MakePairs(all);
    auto build = [&](SCA_DupConfigUser& user, SCA_DupCommand& command) {
        command.SetName("Cleanup");
        command.AddInputDir(tree.c_str());
        command.SetActionsMode(1);
        SCA_DupAction* action = nullptr;
        ASSERT_TRUE(command.AddAction(&action));
        action->SetOriginalMode(SCA_DUP_ORIGINAL_LOCATION);
        action->SetOriginalLocation((tree + "/keep").c_str());
        action->SetActionType(SCA_DUP_ACTION_DELETE);
        action->SetSelectMode(0);
        auto* rule = new SCA_SearchRuleExt();
        rule->SetOperator(SCA_RULE_OP_NE);
        rule->SetExtData(data.c_str());
        ASSERT_EQ(action->GetSelectRules()->AddRule(rule, SCA_NONE, SCA_NONE), 1);
        if (!c.commandFile) {
            SCA_ULONG id = 0;
            ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
        }
    };
    RunResult r;
    if (c.commandFile) {
        fs::create_directories(Path("cmds"));
        UseUserConfig(
            [&](SCA_DupConfigUser& user) {
                SCA_DupCommand command(&user);
                build(user, command);
                ASSERT_TRUE(command.ExportXml(nullptr, Path("cmds/cleanup.xml").c_str()));
            },
            false);
        r = Pelimor({"-batch_execute", Path("cmds").string()});
    } else {
        EditUserConfig([&](SCA_DupConfigUser& user) {
            SCA_DupCommand command(&user);
            build(user, command);
        });
        r = Pelimor({"-execute", "Cleanup"});
    }
    for (const std::string& ext : listed)
        EXPECT_TRUE(fs::exists(Path("pairs/copy/f." + ext))) << ext.size() << " bytes " << ext << "\n" << r.out;
    if (c.overLong) {
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(Contains(r.out, "The extensions take 274 bytes; a rule holds at most 259")) << r.out;
        EXPECT_TRUE(fs::exists(Path("pairs/copy/f.zz"))) << r.out;
    } else {
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_FALSE(fs::exists(Path("pairs/copy/f.zz"))) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Doors, PelimorExtListTest,
                         testing::Values(ExtListCase{"saved command, nine extensions", false, false},
                                         ExtListCase{"command file, nine extensions", true, false},
                                         ExtListCase{"saved command, list too long", false, true},
                                         ExtListCase{"command file, list too long", true, true}),
                         [](const testing::TestParamInfo<ExtListCase>& info) {
                             return pelmr_test::CaseName(info.param.name);
                         });

// --- The engine's own settings on the command line. ------------------------

struct EngineOptionCase {
    const char* name;
    std::vector<std::string> options; // "TREE" stands for the tree's path
    int code;
    const char* shown; // a line the run prints
    const char* notShown; // or "" for none
};

void PrintTo(const EngineOptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorEngineOptionTest : public PelimorTest, public testing::WithParamInterface<EngineOptionCase> {};

TEST_P(PelimorEngineOptionTest, IsTakenAndActedOn)
{
    const EngineOptionCase& c = GetParam();
    std::string tree = MakeTree();
    std::vector<std::string> args{"-search", tree};
    for (const std::string& o : c.options)
        args.push_back(o == "TREE" ? tree + "/copy" : o);
    RunResult r = Pelimor(args);
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_FALSE(Contains(r.out, "does not take the option")) << r.out;
    EXPECT_TRUE(Contains(r.out, c.shown)) << r.out;
    if (*c.notShown) {
        EXPECT_FALSE(Contains(r.out, c.notShown)) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, PelimorEngineOptionTest,
    testing::Values(
        EngineOptionCase{"max_dup_set stops at one set", {"-max_dup_set", "1"}, 0, "1 Duplicate File Sets:", ""},
        EngineOptionCase{"exclude_dir leaves the copies out",
                         {"-exclude_dir", "TREE"},
                         0,
                         "Total Files                    - 2\n",
                         "Duplicate File Sets:"},
        EngineOptionCase{"signature_type of its list", {"-signature_type", "BLAKE2B"}, 0, "2 Duplicate File Sets:", ""},
        EngineOptionCase{
            "signature_type outside its list", {"-signature_type", "sha256"}, 1, "Invalid signature type - sha256", ""},
        EngineOptionCase{"l the CRC length", {"-l", "16"}, 0, "2 Duplicate File Sets:", ""},
        EngineOptionCase{"l not a number", {"-l", "x"}, 1, "The value of -l must be a decimal number", "Total Files"}),
    [](const testing::TestParamInfo<EngineOptionCase>& info) { return pelmr_test::CaseName(info.param.name); });

TEST_F(PelimorTest, HelpListsTheEngineOptions)
{
    RunResult r = Pelimor({"-help"});
    EXPECT_EQ(r.code, 0) << r.out;
    for (const char* option : {"-max_dup_set", "-exclude_dir", "-signature_type", "-l <"})
        EXPECT_TRUE(Contains(r.out, option)) << option << "\n" << r.out;
}

// --- Reports asked for beside removal actions. ----------------------------

struct SkippedSaveCase {
    const char* name;
    SCA_ULONG actionsMode;
    bool executeOption;
    bool saved; // the actions did not run: the reports are written
};

void PrintTo(const SkippedSaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorSkippedSaveTest : public PelimorTest, public testing::WithParamInterface<SkippedSaveCase> {};

TEST_P(PelimorSkippedSaveTest, EachSkippedSaveIsNamedOnTheScreen)
{
    const SkippedSaveCase& c = GetParam();
    std::string tree = MakeTree();
    SaveDeleteCommand("Cleanup", tree, c.actionsMode);
    std::vector<std::string> args{"-execute",          "Cleanup",
                                  "-save_html_report", Path("dups.html").string(),
                                  "-save_csv_summary", Path("dups.csv").string()};
    if (c.executeOption)
        args.push_back("-execute_actions");
    RunResult r = Pelimor(args);
    EXPECT_EQ(r.code, 0) << r.out;
    const std::string why = " skipped: reports are not saved when duplicate files removal actions run.";
    EXPECT_EQ(Contains(r.out, "-save_html_report" + why), !c.saved) << r.out;
    EXPECT_EQ(Contains(r.out, "-save_csv_summary" + why), !c.saved) << r.out;
    EXPECT_FALSE(Contains(r.out, "-save_json_report")) << r.out;
    EXPECT_EQ(fs::exists(Path("dups.html")), c.saved);
    EXPECT_EQ(fs::exists(Path("dups.csv")), c.saved);
    EXPECT_EQ(fs::exists(Path("tree/copy/photo.jpg")), c.saved);
}

INSTANTIATE_TEST_SUITE_P(Cases, PelimorSkippedSaveTest,
                         testing::Values(SkippedSaveCase{"execute mode", 1, false, false},
                                         SkippedSaveCase{"select mode with execute_actions", 0, true, false},
                                         SkippedSaveCase{"select mode previews and saves", 0, false, true}),
                         [](const testing::TestParamInfo<SkippedSaveCase>& info) {
                             return pelmr_test::CaseName(info.param.name);
                         });

TEST_F(PelimorTest, FailedActionsEndWithExitCodeOne)
{
    std::string tree = MakeTree();
    // The duplicates cannot be moved into a directory that is not there.
    SaveDeleteCommand("Cleanup", tree, 1, SCA_DUP_ACTION_MOVE, Path("missing/target").string());
    RunResult r = Pelimor({"-execute", "Cleanup"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Removing Duplicate Files ...")) << r.out;
    EXPECT_TRUE(fs::exists(Path("tree/copy/photo.jpg")));
}

TEST_F(PelimorTest, FreeArgumentsReplaceTheInputsForOneRunOnly)
{
    std::string tree = MakeTree();
    std::string other = MakeTree("other");
    SaveDeleteCommand("Preview", tree, 0);
    RunResult r = Pelimor({"-execute", "Preview", other});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Input Dirs                     - " + other)) << r.out;
    EXPECT_FALSE(Contains(r.out, tree + "/copy")) << r.out;
    // The saved command still searches its own tree.
    RunResult again = Pelimor({"-execute", "Preview"});
    EXPECT_TRUE(Contains(again.out, "Input Dirs                     - " + tree)) << again.out;
}

TEST_F(PelimorTest, BatchSearchesEachDirectory)
{
    std::string tree = MakeTree();
    std::string other = MakeTree("other");
    RunResult r = Pelimor({"-search", tree, other, "-batch"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Processing Directory: " + tree)) << r.out;
    EXPECT_TRUE(Contains(r.out, "Processing Directory: " + other)) << r.out;
}

// Each search of a batch keeps its report under a name the user gave: the
// first under the name itself, the next ones numbered before the extension.
struct BatchReportCase {
    const char* name;
    bool commandFiles; // -batch_execute over XML commands, else -search -batch
};

void PrintTo(const BatchReportCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorBatchReportTest : public PelimorTest, public testing::WithParamInterface<BatchReportCase> {};

TEST_P(PelimorBatchReportTest, EachSearchKeepsItsOwnReport)
{
    std::string first = MakeTree("first");
    std::string second = MakeTree("second");
    std::vector<std::string> args;
    if (GetParam().commandFiles) {
        for (const std::string& tree : {first, second})
            WriteFile("cmds/" + fs::path(tree).filename().string() + ".xml",
                      "<?xml version=\"1.0\"?>\n<duplicates name=\"C\"><directories><directory>" + tree +
                          "</directory></directories></duplicates>\n");
        args = {"-batch_execute", Path("cmds").string()};
    } else {
        args = {"-search", first, second, "-batch"};
    }
    fs::create_directories(Path("out.d"));
    args.insert(args.end(), {"-save_csv_report", Path("out.d/dups.csv").string(), "-save_json_summary",
                             Path("out.d/sum.json").string()});
    RunResult r = Pelimor(args);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(FilesIn("out.d"), (std::vector<std::string>{"dups (2).csv", "dups.csv", "sum (2).json", "sum.json"}))
        << r.out;
    // Each report holds the sets of its own search only.
    std::string one = ReadFile(Path("out.d/dups.csv"));
    std::string two = ReadFile(Path("out.d/dups (2).csv"));
    EXPECT_TRUE(Contains(one, first + "/copy")) << one;
    EXPECT_FALSE(Contains(one, second + "/copy")) << one;
    EXPECT_TRUE(Contains(two, second + "/copy")) << two;
    EXPECT_FALSE(Contains(two, first + "/copy")) << two;
    EXPECT_TRUE(Contains(r.out, "Duplicate Files Search Report Saved To:\n\n" + Path("out.d/dups (2).csv").string()))
        << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, PelimorBatchReportTest,
                         testing::Values(BatchReportCase{"directories with batch", false},
                                         BatchReportCase{"command files with batch_execute", true}),
                         [](const testing::TestParamInfo<BatchReportCase>& info) {
                             return pelmr_test::CaseName(info.param.name);
                         });

TEST_F(PelimorTest, BatchExecuteRunsTheGoodFileAndNamesTheBadOne)
{
    std::string tree = MakeTree();
    WriteFile("cmds/good.xml", "<?xml version=\"1.0\"?>\n<duplicates name=\"Good\"><directories><directory>" + tree +
                                   "</directory></directories></duplicates>\n");
    WriteFile("cmds/bad.xml", "<duplicates name=\"Bad\"><directories>");
    RunResult r = Pelimor({"-batch_execute", Path("cmds").string()});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Invalid XML command file - " + Path("cmds/bad.xml").string())) << r.out;
    EXPECT_TRUE(Contains(r.out, "Executing Command: " + Path("cmds/good.xml").string())) << r.out;
    EXPECT_TRUE(Contains(r.out, "2 Duplicate File Sets:")) << r.out;
}

// --- Exit codes of runs with several parts. -------------------------------

struct BatchCase {
    const char* name;
    // The second command file beside a good one: "" none, "bad" not a
    // command, "missing" a search of a directory that is not there,
    // "action" a command whose action fails.
    const char* second;
    bool failedSave; // every command also saves where no directory is
    int code;
    const char* expect;
};

void PrintTo(const BatchCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorBatchExitTest : public PelimorTest, public testing::WithParamInterface<BatchCase> {};

// Every command file runs; the run exits 1 when any part of any command
// failed, 0 only when all of it succeeded.
TEST_P(PelimorBatchExitTest, ExitsNonZeroWhenAnyCommandFails)
{
    const BatchCase& c = GetParam();
    std::string tree = MakeTree();
    WriteCommandFile("cmds/a-good.xml", tree);
    const std::string second = c.second;
    if (second == "bad")
        WriteFile("cmds/b-second.xml", "<duplicates name=\"Bad\"><directories>");
    else if (second == "missing")
        WriteCommandFile("cmds/b-second.xml", Path("gone").string());
    else if (second == "action")
        WriteCommandFile("cmds/b-second.xml", MakeTree("other"), SCA_DUP_ACTION_MOVE, Path("missing/target").string());
    std::vector<std::string> args = {"-batch_execute", Path("cmds").string()};
    if (c.failedSave) {
        args.push_back("-save_html_report");
        args.push_back(Path("missing/r.html").string());
    }
    RunResult r = Pelimor(args);
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_TRUE(Contains(r.out, c.expect)) << r.out;
    EXPECT_TRUE(Contains(r.out, "Executing Command: " + Path("cmds/a-good.xml").string())) << r.out;
    EXPECT_TRUE(fs::exists(Path("tree/copy/photo.jpg")));
}

INSTANTIATE_TEST_SUITE_P(Commands, PelimorBatchExitTest,
                         testing::Values(BatchCase{"AllSucceed", "", false, 0, "2 Duplicate File Sets:"},
                                         BatchCase{"NoCommandFile", "bad", false, 1, "Invalid XML command file - "},
                                         BatchCase{"SearchFails", "missing", false, 1, "Directory Does Not Exist"},
                                         BatchCase{"SaveFails", "", true, 1,
                                                   "The directory of the report file does not exist"},
                                         BatchCase{"ActionFails", "action", false, 1, "Removing Duplicate Files ..."}),
                         [](const testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

struct ReadErrorCase {
    const char* name;
    bool locked; // the tree holds a directory nobody may read
    bool failedSave; // the run also asks for a save that fails
    int code;
};

void PrintTo(const ReadErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorReadErrorTest : public PelimorTest, public testing::WithParamInterface<ReadErrorCase> {};

// A search that could not read all of its inputs says so in its exit code
// (3); a failed part still gives 1, which says more.
TEST_P(PelimorReadErrorTest, ExitCodeTellsAReadErrorFromAFailure)
{
    const ReadErrorCase& c = GetParam();
    std::string tree = MakeTree();
    WriteFile("tree/locked/photo.jpg", std::string(3000, 'p'));
    if (c.locked) {
        ASSERT_EQ(chmod(Path("tree/locked").c_str(), 0), 0);
    }
    std::vector<std::string> args = {"-search", tree};
    if (c.failedSave) {
        args.push_back("-save_html_report");
        args.push_back(Path("missing/r.html").string());
    }
    RunResult r = PelimorBoundByPermissions(args);
    chmod(Path("tree/locked").c_str(), 0755);
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_EQ(Contains(r.out, "Process Errors (1):"), c.locked) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Searches, PelimorReadErrorTest,
                         testing::Values(ReadErrorCase{"AllRead", false, false, 0},
                                         ReadErrorCase{"UnreadableDirectory", true, false, 3},
                                         ReadErrorCase{"UnreadableDirectoryAndFailedSave", true, true, 1}),
                         [](const testing::TestParamInfo<ReadErrorCase>& info) {
                             return std::string(info.param.name);
                         });

// A directory the user names is searched even below a system directory
// that the command's exclusions hold (a share under /run/user, a tree in
// /dev/shm); one that the user's own exclusion holds is left out, and the
// run says so and ends with the exit code of a search that could not read
// everything.
struct NamedInputCase {
    const char* name;
    bool underSystemDir; // the tree lies in /dev/shm; else in the sandbox
    bool userExcludesIt; // a saved command excludes the input, run with -execute
    int code;
    const char* shown;
};

void PrintTo(const NamedInputCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorNamedInputTest : public PelimorTest, public testing::WithParamInterface<NamedInputCase> {};

TEST_P(PelimorNamedInputTest, IsSearchedOrSaidToBeExcluded)
{
    const NamedInputCase& c = GetParam();
    pelmr_test::SystemDirTree shm;
    std::string tree;
    if (c.underSystemDir) {
        if (!shm.Made())
            GTEST_SKIP() << "/dev/shm is not writable here";
        shm.WriteFile("share/keep/photo.jpg", std::string(3000, 'p'));
        shm.WriteFile("share/copy/photo.jpg", std::string(3000, 'p'));
        tree = shm.Path("share");
    } else {
        tree = MakeTree();
    }
    std::vector<std::string> args = {"-search", tree};
    if (c.userExcludesIt) {
        EditUserConfig([&](SCA_DupConfigUser& user) {
            SCA_DupCommand command(&user);
            command.SetName("Guarded");
            command.AddInputDir(tree.c_str());
            command.GetExcludeDirs()->AddField((tree + "/copy").c_str(), "", 0);
            SCA_ULONG id = 0;
            ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
        });
        args = {"-execute", "Guarded", tree + "/copy"};
    }
    RunResult r = Pelimor(args);
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_TRUE(Contains(r.out, c.shown)) << r.out;
    EXPECT_EQ(Contains(r.out, "Duplicate File Sets"), !c.userExcludesIt) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, PelimorNamedInputTest,
    testing::Values(NamedInputCase{"UnderSystemDirectory", true, false, 0, "1 Duplicate File Sets:"},
                    NamedInputCase{"UnderSystemDirectoryAndExcludedByTheUser", true, true, 3,
                                   "Input Directory Is Excluded ("},
                    NamedInputCase{"ExcludedByTheUser", false, true, 3, "Process Errors (1):"}),
    [](const testing::TestParamInfo<NamedInputCase>& info) { return std::string(info.param.name); });

TEST_F(PelimorTest, UnmountedShareIsReportedUnreachable)
{
    RunResult r = Pelimor({"-search", "//nohost.invalid/share"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "//nohost.invalid/share is unreachable")) << r.out;
}

// A name that could move the cursor, or show its characters reordered
// ("evil" + U+202E + "txt.exe" reads as "evilexe.txt"), is printed with
// those characters escaped.
struct ShownNameCase {
    const char* name;
    const char* file;
    const char* shown;
    const char* raw;
};

class PelimorShownNameTest : public PelimorTest, public testing::WithParamInterface<ShownNameCase> {};

TEST_P(PelimorShownNameTest, NamesAreEscaped)
{
    const ShownNameCase& c = GetParam();
    WriteFile(std::string("esc/") + c.file, "dup content");
    WriteFile("esc/b.txt", "dup content");
    RunResult r = Pelimor({"-search", Path("esc").string()});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, c.shown)) << r.out;
    EXPECT_FALSE(Contains(r.out, c.raw)) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Names, PelimorShownNameTest,
    testing::Values(ShownNameCase{"ControlCharacters", "a\x1b[2Jname.txt", "a\\x1b[2Jname.txt", "\x1b[2J"},
                    ShownNameCase{"RightToLeftOverride", "evil\xE2\x80\xAEtxt.exe", "evil\\u202etxt.exe",
                                  "\xE2\x80\xAE"},
                    ShownNameCase{"LeftToRightIsolate", "x\xE2\x81\xA6y.txt", "x\\u2066y.txt", "\xE2\x81\xA6"}),
    [](const testing::TestParamInfo<ShownNameCase>& info) { return std::string(info.param.name); });

// --- Progress while a run lasts. -----------------------------------------

// pelimor with its standard error on a pseudo-terminal and its standard
// output in a file: what the terminal got, and the run's output and code.
struct TerminalErrRun {
    RunResult run;
    std::string terminal;
};

class PelimorProgressTest : public PelimorTest {
protected:
    TerminalErrRun RunWithTerminalStderr(const std::vector<std::string>& args)
    {
        TerminalErrRun r;
        int master = -1, slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "openpty: " << std::strerror(errno);
            return r;
        }
        std::string outFile = Path("run.out").string();
        ProgramExec exec = PrepareExec(PELIMOR_PATH, args);
        pid_t pid = fork();
        if (pid == 0) {
            int in = open("/dev/null", O_RDONLY);
            int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0)
                _exit(126);
            close(master);
            dup2(in, 0);
            dup2(out, 1);
            dup2(slave, 2);
            close(slave);
            exec.Exec();
        }
        close(slave);
        // The terminal is read until the program, its only writer, closes it.
        for (;;) {
            char buffer[4096];
            ssize_t n = read(master, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            r.terminal.append(buffer, static_cast<std::size_t>(n));
        }
        close(master);
        r.run = FinishProgram(pid, 0);
        return r;
    }
};

TEST_F(PelimorProgressTest, ATerminalOnStandardErrorShowsTheFiguresOnOneLineThenWipesIt)
{
    std::string tree = MakeTree();
    TerminalErrRun r = RunWithTerminalStderr({"-search", tree});
    EXPECT_EQ(r.run.code, 0) << r.run.out;
    // One line rewritten in place: each showing begins with \r and clears
    // the rest of the line; no line feed ever goes there.
    EXPECT_TRUE(Contains(r.terminal, "\rFiles: ")) << r.terminal;
    EXPECT_TRUE(Contains(r.terminal, "  Processed: ")) << r.terminal;
    EXPECT_TRUE(Contains(r.terminal, "  Sets: ")) << r.terminal;
    EXPECT_TRUE(Contains(r.terminal, "  Elapsed: 00:00:")) << r.terminal;
    EXPECT_FALSE(Contains(r.terminal, "\n")) << r.terminal;
    // The last thing written wipes the line, so the results stand alone.
    ASSERT_GE(r.terminal.size(), 4u);
    EXPECT_EQ(r.terminal.substr(r.terminal.size() - 4), "\r\x1b[K");
    // Standard output is what it always was.
    EXPECT_TRUE(Contains(r.run.out, "2 Duplicate File Sets:")) << r.run.out;
    EXPECT_FALSE(Contains(r.run.out, "Elapsed: ")) << r.run.out;
}

TEST_F(PelimorProgressTest, WithoutATerminalNothingGoesToStandardError)
{
    std::string tree = MakeTree();
    RunResult r = FinishProgram(StartProgram(PELIMOR_PATH, {"-search", tree}, {"run.out", "run.err"}), 0);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "2 Duplicate File Sets:")) << r.out;
    EXPECT_EQ(ReadFile(Path("run.err")), "");
}

// --- Ctrl-C while the actions run. ---------------------------------------

struct InterruptCase {
    const char* name;
    SCA_ULONG actionType; // an action that writes an archive for each duplicate
};

void PrintTo(const InterruptCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorInterruptTest : public PelimorTest, public testing::WithParamInterface<InterruptCase> {};

// SIGINT once the first archive is on disk: the run stops after the files in
// hand, says so and exits 1. Every duplicate is then either untouched with no
// archive of it, or gone with a whole archive of its bytes in its place;
// nothing else is left in the directories.
TEST_P(PelimorInterruptTest, CtrlCStopsAfterTheFilesInHand)
{
    const InterruptCase& c = GetParam();
    constexpr int kPairs = 40;
    std::mt19937_64 random(kPairs);
    std::vector<std::string> contents;
    for (int i = 0; i < kPairs; ++i) {
        std::string bytes(1 << 20, '\0');
        for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
            std::uint64_t word = random();
            std::memcpy(&bytes[at], &word, 8);
        }
        std::string name = "file" + std::to_string(i) + ".bin";
        WriteFile("tree/keep/" + name, bytes);
        WriteFile("tree/copy/" + name, bytes);
        contents.push_back(bytes);
    }
    fs::create_directories(Path("target"));
    const bool moved = c.actionType == SCA_DUP_ACTION_COMPRESS_MOVE;
    SaveDeleteCommand("Cleanup", Path("tree").string(), 1, c.actionType, moved ? Path("target").string() : "");
    const fs::path archiveDir = moved ? Path("target") : Path("tree/copy");
    auto archiveOf = [&](int i) { return archiveDir / ("file" + std::to_string(i) + ".bin.zip"); };

    pid_t pid = StartProgram(PELIMOR_PATH, {"-execute", "Cleanup"});
    ASSERT_GT(pid, 0);
    auto anyArchive = [&] {
        for (int i = 0; i < kPairs; ++i)
            if (fs::exists(archiveOf(i)))
                return true;
        return false;
    };
    auto ended = [pid] {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!anyArchive() && !ended() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(pid, SIGINT);
    RunResult r = FinishProgram(pid, 120);

    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Operation Canceled")) << r.out;
    int untouched = 0, archived = 0;
    for (int i = 0; i < kPairs; ++i) {
        std::string name = "file" + std::to_string(i) + ".bin";
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile(Path("tree/keep/" + name)), contents[i]);
        if (fs::exists(Path("tree/copy/" + name))) {
            EXPECT_EQ(ReadFile(Path("tree/copy/" + name)), contents[i]);
            EXPECT_FALSE(fs::exists(archiveOf(i)));
            ++untouched;
        } else {
            ASSERT_TRUE(fs::exists(archiveOf(i))) << "the duplicate is gone without its archive";
            std::string data;
            EXPECT_EQ(pelmr_test::RunTool({"unzip", "-p", archiveOf(i).string()}, &data), 0);
            EXPECT_EQ(data == contents[i], true);
            ++archived;
        }
    }
    EXPECT_GT(archived, 0);
    EXPECT_GT(untouched, 0) << "the run ended before the signal came";
    for (const char* dir : {"tree/keep", "tree/copy", "target"})
        for (const std::string& name : FilesIn(dir)) {
            bool known = false;
            for (int i = 0; i < kPairs && !known; ++i) {
                std::string file = "file" + std::to_string(i) + ".bin";
                known = name == file || name == file + ".zip";
            }
            EXPECT_TRUE(known) << "left behind: " << dir << "/" << name;
        }
}

INSTANTIATE_TEST_SUITE_P(Actions, PelimorInterruptTest,
                         testing::Values(InterruptCase{"Compress", SCA_DUP_ACTION_COMPRESS},
                                         InterruptCase{"CompressAndMove", SCA_DUP_ACTION_COMPRESS_MOVE}),
                         [](const testing::TestParamInfo<InterruptCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// --- The hard link's temporary name. -------------------------------------

// A file of the user's under the hard link's temporary name never blocks the
// link: it stays whole and another name is used. (A second name of the
// original a killed run left there is covered where the actions are tested:
// a search counts it as the original itself.)
TEST_F(PelimorTest, FileUnderTheTemporaryNameNeverBlocksTheHardLink)
{
    std::string tree = MakeTree();
    const std::string org = Path("tree/keep/photo.jpg").string();
    const std::string dup = Path("tree/copy/photo.jpg").string();
    WriteFile("tree/copy/photo.jpg.pelimor", "the user's own file");
    SaveDeleteCommand("Link", tree, 1, SCA_DUP_ACTION_HARD_LINK);
    RunResult r = Pelimor({"-execute", "Link"});
    EXPECT_EQ(r.code, 0) << r.out;
    struct stat o = {}, d = {};
    ASSERT_EQ(stat(org.c_str(), &o), 0);
    ASSERT_EQ(stat(dup.c_str(), &d), 0);
    EXPECT_EQ(o.st_ino, d.st_ino) << r.out;
    EXPECT_EQ(ReadFile(dup + ".pelimor"), "the user's own file");
    EXPECT_EQ(FilesIn("tree/copy"),
              (std::vector<std::string>{"notes-2.txt", "photo.jpg", "photo.jpg.pelimor", "single.txt"}));
}

// The owners of the duplicates are resolved after the search, with the
// progress shown and the figures of the lookup at the end.
TEST_F(PelimorTest, LoadUsersResolvesTheOwnersAfterTheSearch)
{
    std::string tree = MakeTree();
    RunResult r = Pelimor({"-search", tree, "-load_users", "-no_results"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "Loading Users ... ")) << r.out;
    EXPECT_TRUE(Contains(r.out, "100 %")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Files: ")) << r.out;
    EXPECT_FALSE(Contains(r.out, "not available")) << r.out;
}

} // namespace
