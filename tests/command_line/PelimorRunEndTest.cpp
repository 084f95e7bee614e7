// How runs and deletes end when a write they were asked for fails, against a
// real "pelmrs -console" and pelimor: the save of the report a command asks
// for, the records of a search that went on to remove files, the rewrite of
// a report a removal acted on, the delete of a report whose index cannot be
// written. Each failure is an error of the run at every door (exit code,
// status, error list, the log line naming what and why), and what the
// server lists matches what its disk holds, also after a restart.
#include "ImmutableDir.h"
#include "LoopbackPort.h"
#include "OpenGate.h"
#include "PelimorServerFixture.h"
#include "SCA_DupAction.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_SqlInterface.h"
#include "SPP_Config.h"
#include "SPP_ReportFormat.h"
#include "SmtpSink.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using pelmr_test::RunResult;

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The line of text that starts with start ("" when none does).
std::string LineStarting(const std::string& text, const std::string& start)
{
    for (const std::string& line : SplitLines(text))
        if (line.rfind(start, 0) == 0)
            return line;
    return "";
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

class PelimorRunEndTest : public pelmr_test::PelimorServerFixture {
protected:
    void TearDown() override
    {
        if (HasFailure())
            std::printf("pelmrs said:\n%s\n", ServerOutput().c_str());
        StopServer();
        for (const std::string& mounted : m_mounts)
            umount2(mounted.c_str(), MNT_DETACH);
        PelimorServerFixture::TearDown();
    }

    // Pairs of copies under work/dups: a/fN.dat an hour older than its twin
    // b/gN.dat, so that a command keeping the oldest acts on b/.
    std::string DupTree(int pairs)
    {
        for (int i = 0; i < pairs; ++i) {
            std::string content(4000 + i, static_cast<char>('k' + i));
            fs::path older = WriteFile("work/dups/a/f" + std::to_string(i) + ".dat", content);
            WriteFile("work/dups/b/g" + std::to_string(i) + ".dat", content);
            fs::last_write_time(older, fs::file_time_type::clock::now() - std::chrono::hours(1));
        }
        return Path("work/dups").string();
    }

    // A command of that name over the tree, as edit makes it.
    static void AddCommand(SCA_DupConfigUser& user, const std::string& name, const std::string& tree,
                           const std::function<void(SCA_DupCommand&)>& edit)
    {
        SCA_DupCommand command(&user);
        command.SetName(name.c_str());
        ASSERT_TRUE(command.AddInputDir(tree.c_str()));
        if (edit)
            edit(command);
        SCA_ULONG id = 0;
        ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
    }

    // Deletes every duplicate of a set but its oldest file, at once.
    static void DeleteNewer(SCA_DupCommand& command)
    {
        SCA_DupAction* action = nullptr;
        ASSERT_TRUE(command.AddAction(&action));
        action->SetOriginalMode(SCA_DUP_ORIGINAL_OLDEST);
        action->SetActionType(SCA_DUP_ACTION_DELETE);
        command.SetActionsMode(SCA_DUP_ACTIONS_EXECUTE);
    }

    // Notes the server's reports directory (read when it starts first).
    void NoteReportsDir(SCA_DupConfigUser& user) { m_reports = user.GetReportsDirectory(); }

    // A value of -server_command_debug_status ("" when not shown).
    std::string DebugField(const std::string& command, const std::string& field)
    {
        RunResult r = Server({"-server_command_debug_status", command});
        std::smatch m;
        std::regex line("\n" + field + " +: ([^\n]*)\n");
        return std::regex_search(r.out, m, line) ? m[1].str() : "";
    }

    // The report lines -server_show_reports prints.
    std::vector<std::string> ListedReports()
    {
        RunResult r = Server({"-server_show_reports"});
        EXPECT_EQ(r.code, 0) << r.out;
        std::vector<std::string> lines;
        static const std::regex line("\\n([0-9]+ +[0-9]{4}/[0-9]{2}/[0-9]{2} [^\\n]*)");
        for (std::sregex_iterator it(r.out.begin(), r.out.end(), line), end; it != end; ++it)
            lines.push_back((*it)[1]);
        return lines;
    }

    // A small tmpfs over dir, unmounted when the test ends; false where it
    // cannot be made.
    bool MountSmallDisk(const fs::path& dir)
    {
        fs::create_directories(dir);
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") != 0)
            return false;
        m_mounts.push_back(dir.string());
        return true;
    }

    // Fills the file system of dir to its last block with dir/filler.
    static bool FillUp(const fs::path& dir)
    {
        int fd = open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        bool full = fd >= 0 && FillUp(fd);
        if (fd >= 0)
            close(fd);
        return full;
    }
    // The same through a file opened before (no open is made: a gate on the
    // directory holds opens).
    static bool FillUp(int fd)
    {
        const std::string block(4096, 'f');
        for (;;) {
            ssize_t n = write(fd, block.data(), block.size());
            if (n <= 0)
                return n < 0 && errno == ENOSPC;
        }
    }

    // The report files of a reports directory.
    static std::vector<std::string> ReportFiles(const fs::path& reports)
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(reports))
            if (e.path().extension() == ".bkr")
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> m_mounts;
    fs::path m_reports;
};

// ---------------------------------------------------------------------------
// The save of the report a command asks for.

enum class SaveDoor { ServerCommand, BatchFile, SavedCommand };
enum class SaveBlock { MissingDirectory, SqliteHeldByAReader, DatabaseUnreachable };

struct SaveFailureCase {
    const char* name;
    SaveDoor door;
    SaveBlock block;
    const char* reason; // what the reason says, in any case
};

void PrintTo(const SaveFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorSaveFailure : public PelimorRunEndTest, public testing::WithParamInterface<SaveFailureCase> {};

// A save the command asks for (a report file in a directory that is not
// there, the report database while a reader holds it or when its server
// does not answer) that fails is an error of the run, whichever door ran
// it: the run exits 1, its results count "Save Errors", its error list and
// the log line name the command, where the report was to go and why it did
// not; the server's command ends "Completed With Errors" with the error
// counted. The sets are still shown: the server's own store kept them.
TEST_P(PelimorSaveFailure, IsAnErrorOfTheRunNamingTheTargetAndTheReason)
{
    const SaveFailureCase& c = GetParam();
    if (c.door == SaveDoor::ServerCommand)
        REQUIRE_SERVER();
    const std::string tree = DupTree(2);
    std::string source, target;
    SCA_SqlInterface reader;
    // Bound for the whole run, never listening: a database nobody answers.
    pelmr_test::RefusingLoopbackPort nobody;
    switch (c.block) {
    case SaveBlock::MissingDirectory: target = Path("nowhere/dups.html").string(); break;
    case SaveBlock::SqliteHeldByAReader: {
        const std::string db = Path("reports.db").string();
        source = "Driver=SQLite3;Database=" + db + ";Timeout=300";
        // A reader in the middle of its transaction holds the database's
        // shared lock: no writer may commit until it ends.
        char error[1024] = {};
        ASSERT_TRUE(reader.Connect(("Driver=SQLite3;Database=" + db).c_str(), nullptr, nullptr, error, sizeof(error)))
            << error;
        SCA_ULONG statement = 0, tables = 0;
        ASSERT_TRUE(reader.BeginTransaction());
        ASSERT_TRUE(reader.CreateSqlStatement(&statement));
        ASSERT_TRUE(reader.ExecuteSqlStatement(statement, "SELECT count(*) FROM sqlite_master"));
        ASSERT_TRUE(reader.BindResultColumn(statement, 1, &tables));
        ASSERT_EQ(reader.GetNextRowData(statement), 1) << reader.GetLastError();
        target = "the report database (" + source + ")";
        break;
    }
    case SaveBlock::DatabaseUnreachable:
        source = "Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=" + nobody.Text() + ";Database=postgres;Uid=postgres";
        target = "the report database (" + source + ")";
        break;
    }
    auto useDatabase = [&](SCA_DupConfigUser& user) {
        if (!source.empty()) {
            user.SetEnableOdbc(1);
            user.SetOdbcDataSource(source.c_str());
        }
    };
    auto saving = [&](SCA_DupCommand& command) {
        command.SetSaveReport(1);
        command.SetSaveReportFormat(source.empty() ? SPP_REPORT_HTML : SPP_REPORT_SQL);
        command.SetSaveReportMode(5);
        command.SetSaveReportFile(source.empty() ? target.c_str() : "");
    };

    RunResult r;
    std::string log;
    switch (c.door) {
    case SaveDoor::ServerCommand:
        EditServerUserConfig([&](SCA_DupConfigUser& user) {
            useDatabase(user);
            AddCommand(user, "Saving", tree, saving);
        });
        StartServer();
        r = Server({"-server_execute_command", "Saving"});
        log = Server({"-server_debug_log"}).out;
        EXPECT_TRUE(Contains(r.out, "Please Wait, Operation in Progress ... Error.\n\n")) << r.out;
        EXPECT_TRUE(Contains(r.out, "Duplicate Set     1 : Duplicate Files - 2")) << r.out;
        EXPECT_EQ(DebugField("Saving", "Status"), "22");
        EXPECT_EQ(DebugField("Saving", "ErrorCount"), "1");
        break;
    case SaveDoor::BatchFile:
        EditUserConfig(useDatabase);
        UseUserConfig(
            [&](SCA_DupConfigUser& user) {
                SCA_DupCommand command(&user);
                command.SetName("Saving");
                ASSERT_TRUE(command.AddInputDir(tree.c_str()));
                saving(command);
                fs::create_directories(Path("cmds"));
                ASSERT_TRUE(command.ExportXml(nullptr, Path("cmds/saving.xml").c_str()));
            },
            false);
        r = Pelimor({"-batch_execute", Path("cmds").string()});
        log = r.out;
        break;
    case SaveDoor::SavedCommand:
        EditUserConfig([&](SCA_DupConfigUser& user) {
            useDatabase(user);
            AddCommand(user, "Saving", tree, saving);
        });
        r = Pelimor({"-execute", "Saving"});
        log = r.out;
        break;
    }
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\nSave Errors +- 1\n"))) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nProcess Errors (1):\n\n")) << r.out;
    const std::string error = LineStarting(r.out, target + " - Cannot save the report: ");
    EXPECT_TRUE(Contains(Lower(error), c.reason)) << r.out;
    const std::string said = "Saving - cannot save the report to " + target + ": ";
    const std::size_t at = log.find(said);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_TRUE(Contains(Lower(log.substr(at, log.find('\n', at) - at)), c.reason)) << log;
    EXPECT_FALSE(fs::exists(Path("nowhere")));
}

INSTANTIATE_TEST_SUITE_P(Doors, PelimorSaveFailure,
                         testing::Values(SaveFailureCase{"ServerCommand_MissingDirectory", SaveDoor::ServerCommand,
                                                         SaveBlock::MissingDirectory, "no such file or directory"},
                                         SaveFailureCase{"ServerCommand_SqliteHeldByAReader", SaveDoor::ServerCommand,
                                                         SaveBlock::SqliteHeldByAReader, "locked"},
                                         SaveFailureCase{"ServerCommand_DatabaseUnreachable", SaveDoor::ServerCommand,
                                                         SaveBlock::DatabaseUnreachable, "connect"},
                                         SaveFailureCase{"BatchFile_MissingDirectory", SaveDoor::BatchFile,
                                                         SaveBlock::MissingDirectory, "no such file or directory"},
                                         SaveFailureCase{"BatchFile_SqliteHeldByAReader", SaveDoor::BatchFile,
                                                         SaveBlock::SqliteHeldByAReader, "locked"},
                                         SaveFailureCase{"BatchFile_DatabaseUnreachable", SaveDoor::BatchFile,
                                                         SaveBlock::DatabaseUnreachable, "connect"},
                                         SaveFailureCase{"SavedCommand_MissingDirectory", SaveDoor::SavedCommand,
                                                         SaveBlock::MissingDirectory, "no such file or directory"},
                                         SaveFailureCase{"SavedCommand_SqliteHeldByAReader", SaveDoor::SavedCommand,
                                                         SaveBlock::SqliteHeldByAReader, "locked"},
                                         SaveFailureCase{"SavedCommand_DatabaseUnreachable", SaveDoor::SavedCommand,
                                                         SaveBlock::DatabaseUnreachable, "connect"}),
                         [](const testing::TestParamInfo<SaveFailureCase>& info) {
                             return std::string(info.param.name);
                         });

struct TypedNameCase {
    const char* name;
    SaveDoor door;
    SCA_ULONG format; // the command's format
    SCA_ULONG mode; // the command's report type
    const char* typed; // the file name typed for the save
    const char* saved; // the file the report is in
    const char* magic; // how that file starts
    const char* inner = ""; // the file a ZIP archive holds
    // Runs that save to the name: the next replaces the last one's file,
    // unless the name does not carry the format's extension (the save never
    // replaces what may be a file of another kind).
    int runs = 2;
};

void PrintTo(const TypedNameCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorTypedSaveName : public PelimorRunEndTest, public testing::WithParamInterface<TypedNameCase> {};

// The command's own save writes what its typed name says, as the results
// window's save dialog does: "auto.html" is an HTML report whatever format
// the command names; a name without an extension takes the format's. The
// next run replaces the file the last one wrote.
TEST_P(PelimorTypedSaveName, WritesTheFormatTheNameSays)
{
    const TypedNameCase& c = GetParam();
    const std::string tree = DupTree(1);
    fs::create_directories(Path("out"));
    const std::string typed = Path(std::string("out/") + c.typed).string();
    auto saving = [&](SCA_DupCommand& command) {
        command.SetSaveReport(1);
        command.SetSaveReportFormat(c.format);
        command.SetSaveReportMode(c.mode);
        command.SetSaveReportFile(typed.c_str());
    };
    if (c.door == SaveDoor::ServerCommand) {
        EditServerUserConfig([&](SCA_DupConfigUser& user) { AddCommand(user, "Saving", tree, saving); });
        StartServer();
    } else {
        EditUserConfig([&](SCA_DupConfigUser& user) { AddCommand(user, "Saving", tree, saving); });
    }
    const std::string saved = Path(std::string("out/") + c.saved).string();
    for (int run = 1; run <= c.runs; ++run) {
        SCOPED_TRACE(run == 1 ? "first run" : "next run");
        RunResult r;
        if (c.door == SaveDoor::ServerCommand) {
            r = Server({"-server_execute_command", "Saving"});
            EXPECT_EQ(DebugField("Saving", "Status"), "1") << r.out;
        } else {
            r = Pelimor({"-execute", "Saving"});
        }
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(FilesIn("out"), std::vector<std::string>{c.saved}) << r.out;
        EXPECT_EQ(ReadFile(saved).substr(0, std::strlen(c.magic)), c.magic);
        if (*c.inner) {
            RunResult listed = RunProgram("/usr/bin/unzip", {"-Z1", saved});
            EXPECT_EQ(listed.out, std::string(c.inner) + "\n");
        }
        WriteFile(std::string("out/") + c.saved, "the last run's file");
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Doors, PelimorTypedSaveName,
    testing::Values(
        TypedNameCase{"ServerCommand_HtmlNameOverPdf", SaveDoor::ServerCommand, SPP_REPORT_PDF, 5, "auto.html",
                      "auto.html", "<!DOCTYPE html"},
        TypedNameCase{"ServerCommand_PdfNameOverHtml", SaveDoor::ServerCommand, SPP_REPORT_HTML, 5, "auto.PDF",
                      "auto.PDF", "%PDF-"},
        TypedNameCase{"ServerCommand_NoExtension", SaveDoor::ServerCommand, SPP_REPORT_PDF, 5, "auto", "auto.pdf",
                      "%PDF-"},
        TypedNameCase{"SavedCommand_WorkbookNameOverPdf", SaveDoor::SavedCommand, SPP_REPORT_PDF, 5, "auto.xlsx",
                      "auto.xlsx", "PK"},
        // The report file has no summary: a name that asks for it is the
        // whole report, as in the save dialog, whatever type the command
        // gives its summaries.
        TypedNameCase{"ServerCommand_ReportFileNameOverSummary", SaveDoor::ServerCommand, SPP_REPORT_PDF, 0,
                      "auto.bkr", "auto.bkr", "ODupState"},
        TypedNameCase{"SavedCommand_ReportFileNameOverSummary", SaveDoor::SavedCommand, SPP_REPORT_HTML, 0,
                      "auto.BKR", "auto.BKR", "ODupState"},
        // A name that says ZIP is the archive of the format the name before
        // it says, or of the command's.
        TypedNameCase{"ServerCommand_ZippedHtmlNameOverPdf", SaveDoor::ServerCommand, SPP_REPORT_PDF, 5,
                      "auto.html.zip", "auto.html.zip", "PK", "auto.html"},
        TypedNameCase{"SavedCommand_ZipNameOfTheCommandsFormat", SaveDoor::SavedCommand, SPP_REPORT_CSV, 5,
                      "auto.ZIP", "auto.ZIP", "PK", "auto.csv"}),
    [](const testing::TestParamInfo<TypedNameCase>& info) { return std::string(info.param.name); });
// clang-format on

struct MisnamedSaveCase {
    const char* name;
    SaveDoor door;
    SCA_ULONG format; // the command's format
    const char* typed;
    const char* reason; // what the run says of the name
};

void PrintTo(const MisnamedSaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorMisnamedSave : public PelimorRunEndTest, public testing::WithParamInterface<MisnamedSaveCase> {};

// A typed name whose extension names no format the save can write there
// is refused before anything is written, with the reason, and the run
// fails: it never leaves a file its next run would refuse to replace.
TEST_P(PelimorMisnamedSave, IsRefusedBeforeAnythingIsWritten)
{
    const MisnamedSaveCase& c = GetParam();
    const std::string tree = DupTree(1);
    fs::create_directories(Path("out"));
    const std::string typed = Path(std::string("out/") + c.typed).string();
    auto saving = [&](SCA_DupCommand& command) {
        command.SetSaveReport(1);
        command.SetSaveReportFormat(c.format);
        command.SetSaveReportMode(5);
        command.SetSaveReportFile(typed.c_str());
    };
    RunResult r;
    if (c.door == SaveDoor::ServerCommand) {
        EditServerUserConfig([&](SCA_DupConfigUser& user) { AddCommand(user, "Saving", tree, saving); });
        StartServer();
        r = Server({"-server_execute_command", "Saving"});
        EXPECT_EQ(DebugField("Saving", "Status"), "22") << r.out;
        const std::string log = Server({"-server_debug_log"}).out;
        EXPECT_TRUE(Contains(log, "Saving - cannot save the report to " + typed + ": " + c.reason)) << log;
    } else {
        EditUserConfig([&](SCA_DupConfigUser& user) { AddCommand(user, "Saving", tree, saving); });
        r = Pelimor({"-execute", "Saving"});
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(Contains(LineStarting(r.out, typed + " - Cannot save the report: "), c.reason)) << r.out;
    }
    EXPECT_EQ(FilesIn("out"), std::vector<std::string>{}) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Doors, PelimorMisnamedSave,
    testing::Values(MisnamedSaveCase{"SavedCommand_HtmForPdf", SaveDoor::SavedCommand, SPP_REPORT_PDF, "a.htm",
                                     "the name's extension .htm is not the .pdf of a PDF report"},
                    MisnamedSaveCase{"ServerCommand_OtherExtension", SaveDoor::ServerCommand, SPP_REPORT_PDF, "a.v2",
                                     "the name's extension .v2 is not the .pdf of a PDF report"},
                    MisnamedSaveCase{"SavedCommand_ZippedPdf", SaveDoor::SavedCommand, SPP_REPORT_HTML, "x.pdf.zip",
                                     "a PDF report is not written into a ZIP archive"},
                    MisnamedSaveCase{"ServerCommand_ZipNameOfAPdfCommand", SaveDoor::ServerCommand, SPP_REPORT_PDF,
                                     "x.zip", "a PDF report is not written into a ZIP archive"}),
    [](const testing::TestParamInfo<MisnamedSaveCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The records of a search that went on to remove files.

struct RecordsCase {
    const char* name;
    bool refused; // the duplicates' directory may not be changed
};

void PrintTo(const RecordsCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorRunRecords : public PelimorRunEndTest, public testing::WithParamInterface<RecordsCase> {
protected:
    // The blocks of a tasks log, without their separator lines.
    static std::vector<std::vector<std::string>> Blocks(const fs::path& file)
    {
        std::vector<std::vector<std::string>> blocks;
        for (const std::string& line : SplitLines(ReadFile(file))) {
            if (line == std::string(40, '-'))
                blocks.emplace_back();
            else if (!blocks.empty())
                blocks.back().push_back(line);
        }
        return blocks;
    }
    // The value of a "%-16s" line of a block.
    static std::string Field(const std::vector<std::string>& block, const std::string& name)
    {
        for (const std::string& line : block)
            if (line.size() > 16 && line.compare(0, name.size(), name) == 0 &&
                line.find_first_not_of(' ', name.size()) == 16)
                return line.substr(16);
        return "<missing>";
    }
    static std::vector<fs::path> FilesStarting(const fs::path& dir, const std::string& prefix)
    {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind(prefix, 0) == 0)
                found.push_back(e.path());
        return found;
    }
};

// With the tasks log, the errors log and error mail on, a search in Execute
// Actions mode is recorded once its removal has ended, with the removal's
// errors: a removal the file system refused leaves the block "Completed
// With Errors" with its error counted, an errors log and a mail naming the
// duplicate that stayed; one that succeeded leaves "Completed", no error.
TEST_P(PelimorRunRecords, TaskLogAndMailCarryTheEndOfTheRemoval)
{
    REQUIRE_SERVER();
    const RecordsCase& c = GetParam();
    const fs::path mail = Path("mail"), logs = Path("logs");
    fs::create_directories(mail);
    fs::create_directories(logs);
    pelmr_test::SmtpSink sink({"--out", mail.string()});
    ASSERT_NE(sink.Port(), 0u);
    const std::string tree = DupTree(1);
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        user.SetSaveTaskLog(1);
        user.SetTaskLogDirectory(logs.c_str());
        user.SetSaveErrorLog(1);
        user.SetEnableEmail(1);
        user.SetEmailServer("127.0.0.1");
        user.SetEmailServerPort(static_cast<SCA_USHORT>(sink.Port()));
        user.SetEmailAddress("pelmrs@example.org");
        user.SetSendErrorNotifications(1);
        user.SetErrorNotificationsAddress("admin@example.org");
        user.GetErrorNotificationsOptions()->SetFormat(1);
        user.GetErrorNotificationsOptions()->SetFlags(1 | 2);
        AddCommand(user, "Clean", tree, DeleteNewer);
    });
    BindServerToPermissions();
    StartServer();
    const fs::path dupDir = Path("work/dups/b");
    if (c.refused) {
        ASSERT_EQ(chmod(dupDir.c_str(), 0555), 0);
    }
    RunResult r = Server({"-server_execute_command", "Clean"});
    chmod(dupDir.c_str(), 0755);
    EXPECT_EQ(r.code, c.refused ? 1 : 0) << r.out;
    EXPECT_EQ(fs::exists(dupDir / "g0.dat"), c.refused);

    std::vector<fs::path> taskLogs = FilesStarting(logs, "pelmrs_tasks_");
    ASSERT_EQ(taskLogs.size(), 1u);
    auto blocks = Blocks(taskLogs[0]);
    ASSERT_EQ(blocks.size(), 1u) << ReadFile(taskLogs[0]);
    EXPECT_EQ(Field(blocks[0], "Command Name"), "Clean");
    EXPECT_EQ(blocks[0].back(), c.refused ? "Task Status     Completed With Errors" : "Task Status     Completed");
    EXPECT_EQ(Field(blocks[0], "Error Count"), c.refused ? "1" : "0");
    std::vector<fs::path> errorLogs = FilesStarting(logs, "pelmrs_errors_");
    if (!c.refused) {
        EXPECT_TRUE(errorLogs.empty());
        return;
    }
    ASSERT_EQ(errorLogs.size(), 1u);
    EXPECT_TRUE(Contains(ReadFile(errorLogs[0]), "1 Error:")) << ReadFile(errorLogs[0]);
    EXPECT_TRUE(Contains(ReadFile(errorLogs[0]), "g0.dat")) << ReadFile(errorLogs[0]);

    ASSERT_TRUE(pelmr_test::SmtpWaitMessage(mail, 1));
    std::string headers = pelmr_test::SmtpReadAll(mail / "msg-1" / "headers.txt");
    EXPECT_TRUE(Contains(headers, "Subject: Pelimor Notification: Clean - Operation Completed With Errors\n"))
        << headers;
    std::string body = pelmr_test::SmtpReadAll(mail / "msg-1" / "part-1.data");
    EXPECT_TRUE(Contains(body, "g0.dat")) << body;
    EXPECT_TRUE(Contains(body, "Error Count: 1")) << body;
}

INSTANTIATE_TEST_SUITE_P(Removals, PelimorRunRecords,
                         testing::Values(RecordsCase{"DeleteRefused", true}, RecordsCase{"DeleteDone", false}),
                         [](const testing::TestParamInfo<RecordsCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The rewrite of a report a removal acted on.

enum class RewriteBlock { ReportFileImmutable, DataRootFull };

struct RewriteCase {
    const char* name;
    RewriteBlock block;
};

void PrintTo(const RewriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorReportRewrite : public PelimorRunEndTest, public testing::WithParamInterface<RewriteCase> {};

// A search in Execute Actions mode removes its duplicates, but the report
// it stored cannot be written again without them: the report file was made
// immutable, or the disk of the reports filled, as the removal read it (the
// gate holds the server's open of the report until the block stands). The
// run fails naming the report file and why; the list shows what the disk
// holds at once (no duplicates); once the block is gone the server writes
// the report as it is, and after a restart the file and the list agree.
TEST_P(PelimorReportRewrite, RemovalFailsAndTheStoreFollowsTheDiskAtItsNextChance)
{
    REQUIRE_SERVER();
    const RewriteCase& c = GetParam();
    const std::string tree = DupTree(2);
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        NoteReportsDir(user);
        AddCommand(user, "Clean", tree, DeleteNewer);
    });
    BindServerToPermissions();
    StartServer();
    // A start again keeps the configuration the server saved.
    EditServerUserConfig(nullptr);
    const fs::path reports = m_reports;
    if (c.block == RewriteBlock::DataRootFull && !MountSmallDisk(reports))
        GTEST_SKIP() << "no tmpfs can be mounted here";

    std::atomic<bool> blocked{false};
    std::string reportFile;
    int filler = -1;
    if (c.block == RewriteBlock::DataRootFull) {
        filler = open((reports / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(filler, 0);
    }
    static const std::regex reportName(".*/report_[0-9]+\\.bkr");
    pelmr_test::OpenGate gate(reports.string(), [&](const std::string& path, int fd) {
        struct stat st {};
        // The removal's read of the stored report: the first open of a
        // report file that has content.
        if (blocked || !std::regex_match(path, reportName) || fstat(fd, &st) != 0 || st.st_size == 0)
            return;
        reportFile = path;
        blocked = c.block == RewriteBlock::ReportFileImmutable ? pelmr_test::SetImmutableFd(fd, true) : FillUp(filler);
    });
    if (!gate.Ready())
        GTEST_SKIP() << "no fanotify permission events here";
    RunResult r = Server({"-server_execute_command", "Clean"});
    if (!blocked && c.block == RewriteBlock::ReportFileImmutable)
        GTEST_SKIP() << "a file cannot be made immutable here";
    ASSERT_TRUE(blocked) << r.out;
    auto unblock = [&] {
        if (c.block == RewriteBlock::DataRootFull) {
            close(filler);
            fs::remove(reports / "filler");
            return;
        }
        int fd = open(reportFile.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(pelmr_test::SetImmutableFd(fd, false));
        close(fd);
    };

    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Please Wait, Operation in Progress ... Error.\n\n")) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\nRemoval Errors +- 1\n"))) << r.out;
    EXPECT_TRUE(Contains(r.out, "\n" + reportFile + " - Cannot write the report as the removal left it (")) << r.out;
    EXPECT_EQ(DebugField("Clean", "Status"), "22");
    for (const char* name : {"b/g0.dat", "b/g1.dat"})
        EXPECT_FALSE(fs::exists(Path("work/dups") / name)) << name;
    std::vector<std::string> listed = ListedReports();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(listed[0].size() > 2 && listed[0].substr(listed[0].size() - 2) == "NA") << listed[0];

    unblock();
    // The store writes what it holds when it ends, at the latest.
    StopServer();
    SCA_DupReport stored(nullptr, nullptr, nullptr);
    SCA_ULONG error = 0;
    ASSERT_TRUE(stored.Load(reportFile.c_str(), nullptr, 1, &error)) << error;
    EXPECT_EQ(stored.GetDupSetCount(), 0u);
    EXPECT_EQ(stored.GetDupFiles(), 0u);
    StartServer();
    EXPECT_EQ(ListedReports(), listed);
}

INSTANTIATE_TEST_SUITE_P(Blocks, PelimorReportRewrite,
                         testing::Values(RewriteCase{"ReportFileImmutable", RewriteBlock::ReportFileImmutable},
                                         RewriteCase{"DataRootFull", RewriteBlock::DataRootFull}),
                         [](const testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

// The rewrite held while its report file cannot take it, at every door that
// hands the report out, and across a stop and a kill.

enum class HeldDoor { Export, ArchiveAll, AfterStop, AfterKill };

struct HeldCase {
    const char* name;
    HeldDoor door;
    RewriteBlock block = RewriteBlock::ReportFileImmutable;
};

void PrintTo(const HeldCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorHeldRewrite : public PelimorRunEndTest, public testing::WithParamInterface<HeldCase> {
protected:
    void KillServer()
    {
        if (m_server <= 0)
            return;
        kill(m_server, SIGKILL);
        waitpid(m_server, nullptr, 0);
        m_server = -1;
    }

    // The sets and files of the report file at path (-1 when it cannot be
    // read).
    static std::pair<long, long> Figures(const fs::path& path)
    {
        SCA_DupReport report(nullptr, nullptr, nullptr);
        SCA_ULONG error = 0;
        if (!report.Load(path.c_str(), nullptr, 1, &error))
            return {-1, -1};
        return {static_cast<long>(report.GetDupSetCount()), static_cast<long>(report.GetDupFiles())};
    }
};

// A removal whose report file was made immutable, or whose data root
// filled, as the removal read it leaves the server holding the report
// without the removed sets. Every door that hands the report out hands out
// that report, never the stale file: an export, and an archive (whose copy
// holds no removed set; the server's report stays listed as its file cannot
// go, and the archive says so). A stop (SIGTERM) or a kill before the file
// can be written loses nothing: after the restart (the disk still full)
// the list and the exported report still show what the removal left, and
// once the file may be replaced the server writes it there.
TEST_P(PelimorHeldRewrite, ReportsAreHandedOutAsServed)
{
    REQUIRE_SERVER();
    const HeldCase& c = GetParam();
    const std::string tree = DupTree(2);
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        NoteReportsDir(user);
        AddCommand(user, "Clean", tree, DeleteNewer);
    });
    BindServerToPermissions();
    StartServer();
    EditServerUserConfig(nullptr);
    const fs::path reports = m_reports;
    const bool full = c.block == RewriteBlock::DataRootFull;
    if (full && !MountSmallDisk(reports))
        GTEST_SKIP() << "no tmpfs can be mounted here";
    int filler = full ? open((reports / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600) : -1;
    ASSERT_TRUE(!full || filler >= 0);
    std::atomic<bool> blocked{false};
    std::string reportFile;
    static const std::regex reportName(".*/report_[0-9]+\\.bkr");
    {
        pelmr_test::OpenGate gate(reports.string(), [&](const std::string& path, int fd) {
            struct stat st {};
            if (blocked || !std::regex_match(path, reportName) || fstat(fd, &st) != 0 || st.st_size == 0)
                return;
            reportFile = path;
            blocked = full ? FillUp(filler) : pelmr_test::SetImmutableFd(fd, true);
        });
        if (!gate.Ready())
            GTEST_SKIP() << "no fanotify permission events here";
        RunResult r = Server({"-server_execute_command", "Clean"});
        if (!blocked && !full)
            GTEST_SKIP() << "a file cannot be made immutable here";
        ASSERT_TRUE(blocked) << r.out;
        EXPECT_EQ(r.code, 1) << r.out;
    }
    // The file may be replaced again however the test ends.
    struct Unblock {
        std::string file;
        int filler;
        fs::path fillerPath;
        void Release()
        {
            if (filler >= 0) {
                close(filler);
                fs::remove(fillerPath);
                filler = -1;
            }
            int fd = file.empty() ? -1 : open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                pelmr_test::SetImmutableFd(fd, false);
                close(fd);
            }
            file.clear();
        }
        ~Unblock() { Release(); }
    } unblock{full ? std::string() : reportFile, filler, reports / "filler"};
    const std::pair<long, long> stale = Figures(reportFile), left{0, 0};
    ASSERT_EQ(stale.first, 2) << "the file still holds the removed sets";
    const std::vector<std::string> listed = ListedReports();
    ASSERT_EQ(listed.size(), 1u);
    const std::string id = listed[0].substr(0, listed[0].find(' '));
    char exported[64];
    std::snprintf(exported, sizeof(exported), "pelimor_report_%.6lu.bkr", std::stoul(id));

    if (c.door == HeldDoor::AfterStop || c.door == HeldDoor::AfterKill) {
        if (c.door == HeldDoor::AfterStop)
            StopServer();
        else
            KillServer();
        EXPECT_EQ(Figures(reportFile), stale);
        // A kill that cut the save of a kept copy short leaves its
        // temporary file beside it: the start takes it away.
        const fs::path cut = reports / "rewritten" / (fs::path(reportFile).filename().string() + ".tmpAbC123");
        if (c.door == HeldDoor::AfterKill) {
            fs::create_directories(cut.parent_path());
            std::ofstream(cut) << "half";
            fs::last_write_time(cut, fs::file_time_type::clock::now() - std::chrono::minutes(5));
        }
        StartServer();
        EXPECT_EQ(ListedReports(), listed);
        EXPECT_FALSE(fs::exists(cut));
    }
    const fs::path out = Path("out");
    fs::create_directories(out);
    if (c.door == HeldDoor::ArchiveAll) {
        // On a full disk the server cannot put the report in a file: the
        // archive takes nothing and says why.
        RunResult r = Server({"-server_archive_all_reports", "-reports_dir", out.string()});
        EXPECT_NE(r.code, 0) << r.out;
        EXPECT_TRUE(Contains(r.out, full ? "as a removal left it is held in memory and cannot be put in a file"
                                         : reportFile + " cannot be removed"))
            << r.out;
        EXPECT_EQ(ListedReports(), listed);
        if (full) {
            EXPECT_FALSE(fs::exists(out / exported));
            RunResult e = Server({"-server_export_reports", "-reports_dir", out.string()});
            EXPECT_EQ(e.code, 0) << e.out;
        }
    } else {
        RunResult r = Server({"-server_export_reports", "-reports_dir", out.string()});
        EXPECT_EQ(r.code, 0) << r.out;
    }
    EXPECT_EQ(Figures(out / exported), left);

    // Once the file may be replaced, the server's next write puts the
    // report there, and the kept copy goes.
    unblock.Release();
    StopServer();
    EXPECT_EQ(Figures(reportFile), left);
    EXPECT_FALSE(fs::exists(reports / "rewritten" / fs::path(reportFile).filename()));
    EXPECT_TRUE(!fs::exists(reports / "rewritten") || fs::is_empty(reports / "rewritten"));
    StartServer();
    EXPECT_EQ(ListedReports(), listed);
}

INSTANTIATE_TEST_SUITE_P(
    Doors, PelimorHeldRewrite,
    testing::Values(HeldCase{"Export", HeldDoor::Export}, HeldCase{"ArchiveAll", HeldDoor::ArchiveAll},
                    HeldCase{"AfterStop", HeldDoor::AfterStop}, HeldCase{"AfterKill", HeldDoor::AfterKill},
                    HeldCase{"ArchiveAll_DataRootFull", HeldDoor::ArchiveAll, RewriteBlock::DataRootFull},
                    HeldCase{"AfterStop_DataRootFull", HeldDoor::AfterStop, RewriteBlock::DataRootFull},
                    HeldCase{"AfterKill_DataRootFull", HeldDoor::AfterKill, RewriteBlock::DataRootFull}),
    [](const testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A removal cut short by a kill or a stop, and the starts after it: with the
// searched folder away, then with it back.

enum class RemovalCut { Kill, Stop, KillBeforeTheIndex };

struct CutCase {
    const char* name;
    RemovalCut cut;
    int atOpen; // the removal's open of a duplicate the server ends at (1: its first)
    const char* away = "work/dups"; // the folder away at the next start
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorRemovalCut : public PelimorRunEndTest, public testing::WithParamInterface<CutCase> {
protected:
    static constexpr int kPairs = 300;

    // The pair numbers whose set the report file at path holds ({-1} when
    // it cannot be read).
    static std::set<int> SetsOf(const fs::path& path)
    {
        SCA_DupReport report(nullptr, nullptr, nullptr);
        SCA_ULONG error = 0;
        if (!report.Load(path.c_str(), nullptr, 1, &error))
            return {-1};
        std::set<int> pairs;
        for (auto& item : *report.GetSetList()) {
            const std::string name = item.element->GetFileList()->GetHead()->element->GetName();
            pairs.insert(std::stoi(name.substr(1)));
        }
        return pairs;
    }
    // The pair numbers whose duplicate b/gN.dat is on the disk.
    std::set<int> PairsOnDisk() const
    {
        std::set<int> pairs;
        for (int i = 0; i < kPairs; ++i)
            if (fs::exists(Path("work/dups/b/g" + std::to_string(i) + ".dat")))
                pairs.insert(i);
        return pairs;
    }
    // The list's figure of the one report ("NA" or "<n> Duplicates").
    std::string ListedFigure()
    {
        const std::vector<std::string> listed = ListedReports();
        if (listed.size() != 1)
            return "<" + std::to_string(listed.size()) + " reports>";
        std::smatch m;
        static const std::regex figure("(NA|[0-9]+ Duplicates?)[^\\n]*$");
        return std::regex_search(listed[0], m, figure) ? m[1].str() : listed[0];
    }
    static std::string FigureOf(std::size_t sets)
    {
        return sets == 0 ? "NA" : std::to_string(sets) + (sets == 1 ? " Duplicate" : " Duplicates");
    }
    // Takes a folder away: an empty folder bound over it where a mount may
    // be made, else a rename.
    void TakeAway(const fs::path& folder)
    {
        const fs::path empty = Path("empty");
        fs::create_directories(empty);
        if (mount(empty.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0) {
            m_mounts.push_back(folder.string());
            m_bound = true;
            return;
        }
        fs::rename(folder, folder.string() + ".away");
    }
    void PutBack(const fs::path& folder)
    {
        if (m_bound) {
            ASSERT_EQ(umount2(folder.c_str(), 0), 0) << std::strerror(errno);
            m_mounts.pop_back();
            m_bound = false;
            return;
        }
        fs::rename(folder.string() + ".away", folder);
    }
    bool m_bound = false;
};

// An Execute-mode command removes the newer copy of 300 small pairs; the
// server is killed (-9) or stopped (SIGTERM) at the removal's open of a
// duplicate (its first, or a later one, once some are gone; a stop may let
// the removal run to its end), or killed
// after the report was rewritten and before the index took its figures.
// The next start meets the searched folder away, or the duplicates' own
// folder covered (an empty folder bound over it, or renamed): nothing is taken out of the report for that, and the log
// names the folder it could not check. The start after, with the folder
// back, leaves exactly the sets whose files are on the disk, and the list
// shows the report's own figures.
TEST_P(PelimorRemovalCut, AStartWithTheFolderAwayKeepsTheSetsAndTheNextMendsThem)
{
    REQUIRE_SERVER();
    const CutCase& c = GetParam();
    const std::string tree = DupTree(kPairs);
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        NoteReportsDir(user);
        AddCommand(user, "Clean", tree, DeleteNewer);
    });
    BindServerToPermissions();
    StartServer();
    EditServerUserConfig(nullptr);
    const fs::path reports = m_reports, marks = reports / "rewritten";
    fs::create_directories(marks);
    std::atomic<bool> marked{false}, rewritten{false}, ended{false};
    std::atomic<int> opens{0};
    const pid_t server = m_server;
    const int signal = c.cut == RemovalCut::Stop ? SIGTERM : SIGKILL;
    auto end = [&] {
        if (!ended.exchange(true))
            kill(server, signal);
    };
    static const std::regex reportTemp(".*/report_[0-9]+\\.bkr\\.tmp[^/]*");
    static const std::regex indexTemp(".*/report_index\\.bkx\\.tmp[^/]*");
    {
        // The mark comes before the removal touches a file.
        pelmr_test::OpenGate markGate(marks.string(), [&](const std::string& path, int) {
            if (path.size() > 8 && path.compare(path.size() - 8, 8, ".pending") == 0)
                marked = true;
        });
        pelmr_test::OpenGate dupGate(Path("work/dups/b").string(), [&](const std::string&, int) {
            if (marked && c.cut != RemovalCut::KillBeforeTheIndex && ++opens == c.atOpen)
                end();
        });
        pelmr_test::OpenGate indexGate(reports.string(), [&](const std::string& path, int) {
            if (!marked || c.cut != RemovalCut::KillBeforeTheIndex)
                return;
            if (std::regex_match(path, reportTemp))
                rewritten = true;
            else if (rewritten && std::regex_match(path, indexTemp))
                end();
        });
        if (!markGate.Ready() || !dupGate.Ready() || !indexGate.Ready())
            GTEST_SKIP() << "no fanotify permission events here";
        RunResult r = Server({"-server_execute_command", "Clean"});
        ASSERT_TRUE(ended) << "the removal opened " << opens << " duplicates; " << r.out;
        if (c.cut == RemovalCut::Stop)
            StopServer();
        else {
            waitpid(m_server, nullptr, 0);
            m_server = -1;
        }
    }
    const std::vector<std::string> files = ReportFiles(reports);
    ASSERT_EQ(files.size(), 1u);
    const fs::path reportFile = reports / files[0];
    const std::set<int> onDisk = PairsOnDisk(), before = SetsOf(reportFile);
    ASSERT_NE(before, std::set<int>{-1});
    if (c.cut == RemovalCut::KillBeforeTheIndex) {
        ASSERT_TRUE(onDisk.empty());
    } else if (c.cut == RemovalCut::Kill && c.atOpen > 1) {
        ASSERT_LT(onDisk.size(), static_cast<std::size_t>(kPairs)) << "no duplicate was removed";
        ASSERT_FALSE(onDisk.empty()) << "the removal ended before the server did";
    }

    const fs::path away = Path(c.away);
    TakeAway(away);
    StartServer();
    // Nothing is taken out for an absence: what the report held stays.
    EXPECT_EQ(SetsOf(reportFile), before);
    EXPECT_EQ(ListedFigure(), FigureOf(before.size()));
    if (before != onDisk) {
        EXPECT_TRUE(Contains(ServerOutput(), Path("work/dups/b").string())) << ServerOutput();
    }
    StopServer();

    PutBack(away);
    StartServer();
    EXPECT_EQ(SetsOf(reportFile), onDisk);
    EXPECT_EQ(ListedFigure(), FigureOf(onDisk.size()));
    EXPECT_TRUE(fs::is_empty(marks));
}

INSTANTIATE_TEST_SUITE_P(Ends, PelimorRemovalCut,
                         testing::Values(CutCase{"KillAtTheFirstRemoval", RemovalCut::Kill, 1},
                                         CutCase{"KillAfterSomeRemovals", RemovalCut::Kill, 120},
                                         CutCase{"KillAfterSomeRemovals_DuplicatesFolderCovered", RemovalCut::Kill, 120,
                                                 "work/dups/b"},
                                         CutCase{"StopAfterSomeRemovals", RemovalCut::Stop, 120},
                                         CutCase{"KillBeforeTheIndex", RemovalCut::KillBeforeTheIndex, 0}),
                         [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Deleting a report whose index cannot be written, or whose file cannot be
// removed.

enum class IndexBlock { IndexCannotBeReplaced, DataRootFull, ReportFileImmutable };

struct DeleteCase {
    const char* name;
    IndexBlock block;
    std::vector<std::string> args;
    const char* says; // what pelimor answers ("" for nothing asserted)
};

void PrintTo(const DeleteCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorReportDelete : public PelimorRunEndTest, public testing::WithParamInterface<DeleteCase> {};

// A delete while the index cannot be written, or of a report whose file
// cannot be removed (immutable), fails and leaves the report as it was:
// listed, on disk, also after a restart; the answer and the server's log
// say why (the file that stays, by name). Once the block is gone the same
// delete removes both for good.
TEST_P(PelimorReportDelete, KeepsTheReportListedAndOnDiskWhileTheIndexCannotBeWritten)
{
    REQUIRE_SERVER();
    const DeleteCase& c = GetParam();
    const std::string tree = DupTree(1);
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        NoteReportsDir(user);
        AddCommand(user, "Small", tree, {});
    });
    StartServer();
    EditServerUserConfig(nullptr);
    const fs::path reports = m_reports;
    if (c.block == IndexBlock::DataRootFull && !MountSmallDisk(reports))
        GTEST_SKIP() << "no tmpfs can be mounted here";
    RunResult r = Server({"-server_execute_command", "Small"});
    ASSERT_EQ(r.code, 0) << r.out;
    const std::vector<std::string> listed = ListedReports();
    ASSERT_EQ(listed.size(), 1u);
    const std::vector<std::string> files = ReportFiles(reports);
    ASSERT_EQ(files.size(), 1u);

    const fs::path index = reports / "report_index.bkx", kept = reports / "index.kept";
    const fs::path file = reports / files[0];
    std::string why = "the report index cannot be written without it (";
    int fd = -1;
    if (c.block == IndexBlock::IndexCannotBeReplaced) {
        fs::rename(index, kept);
        fs::create_directories(index / "in-the-way");
    } else if (c.block == IndexBlock::ReportFileImmutable) {
        fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        if (!pelmr_test::SetImmutableFd(fd, true)) {
            close(fd);
            GTEST_SKIP() << "a file cannot be made immutable here";
        }
        why = "its file " + file.string() + " cannot be removed (Operation not permitted)";
    } else {
        ASSERT_TRUE(FillUp(reports));
    }
    r = Server(c.args);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, c.says)) << r.out;
    if (*c.says) {
        EXPECT_TRUE(Contains(r.out, why)) << r.out;
    }
    EXPECT_EQ(ListedReports(), listed);
    EXPECT_EQ(ReportFiles(reports), files);
    RunResult log = Server({"-server_debug_log"});
    EXPECT_TRUE(Contains(log.out, why)) << log.out;

    if (c.block == IndexBlock::IndexCannotBeReplaced) {
        fs::remove_all(index);
        fs::rename(kept, index);
    } else if (c.block == IndexBlock::ReportFileImmutable) {
        EXPECT_TRUE(pelmr_test::SetImmutableFd(fd, false));
        close(fd);
    } else {
        fs::remove(reports / "filler");
    }
    StopServer();
    StartServer();
    EXPECT_EQ(ListedReports(), listed);
    EXPECT_EQ(ReportFiles(reports), files);
    r = Server(c.args);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(ListedReports().empty());
    EXPECT_TRUE(ReportFiles(reports).empty());
    StopServer();
    StartServer();
    EXPECT_TRUE(ListedReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Doors, PelimorReportDelete,
                         testing::Values(DeleteCase{"DeleteReport_IndexCannotBeReplaced",
                                                    IndexBlock::IndexCannotBeReplaced,
                                                    {"-server_delete_report", "-id", "0"},
                                                    "Cannot delete duplicate files search report 0 ("},
                                         DeleteCase{"DeleteReport_DataRootFull",
                                                    IndexBlock::DataRootFull,
                                                    {"-server_delete_report", "-id", "0"},
                                                    "Cannot delete duplicate files search report 0 ("},
                                         DeleteCase{"DeleteAllReports_IndexCannotBeReplaced",
                                                    IndexBlock::IndexCannotBeReplaced,
                                                    {"-server_delete_all_reports"},
                                                    ""},
                                         DeleteCase{"DeleteAllReports_DataRootFull",
                                                    IndexBlock::DataRootFull,
                                                    {"-server_delete_all_reports"},
                                                    ""},
                                         DeleteCase{"DeleteReport_ReportFileImmutable",
                                                    IndexBlock::ReportFileImmutable,
                                                    {"-server_delete_report", "-id", "0"},
                                                    "Cannot delete duplicate files search report 0 ("},
                                         DeleteCase{"DeleteAllReports_ReportFileImmutable",
                                                    IndexBlock::ReportFileImmutable,
                                                    {"-server_delete_all_reports"},
                                                    ""}),
                         [](const testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

} // namespace
