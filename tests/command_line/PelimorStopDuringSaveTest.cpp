// A search that has ended while the save its command asks for waits on a
// report database another connection holds, against a real
// "pelmrs -console" and pelimor: an SQLite database a reader keeps in its
// read transaction or a writer keeps locked, a PostgreSQL table another
// session keeps locked. The run's report is in the server's store before
// the save begins; a stop lets the save go on, cancels what would follow
// it (the removal of an Execute Actions command) and says so; a pause or
// resume says the run is finishing its save; the run then ends canceled;
// the save and the server's own stop end within the wait the server sets;
// a kill loses nothing the store holds.
#include "LoopbackPort.h"
#include "PelimorServerFixture.h"
#include "SCA_DupAction.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_PelimorInterface.h"
#include "SCA_SqlInterface.h"
#include "SCA_SqlManager.h"
#include "SPP_Config.h"
#include "SPP_ReportFormat.h"
#include "SqlTestDb.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using pelmr_test::RunResult;

// Waits the test allows, far above the server's own (30 s a statement at
// most): a bound the server does not keep (a driver's 100 s, twice, or a
// lock held for ever) runs past them.
constexpr std::chrono::seconds kSaveEndLimit{120};
constexpr std::chrono::seconds kServerStopLimit{75};

enum class HeldBy { SqliteReader, SqliteWriter, PostgresTableLock };

struct HeldCase {
    const char* name;
    HeldBy holder;
    bool kill; // the server's stop: SIGTERM, then SIGKILL at once
};

void PrintTo(const HeldCase& c, std::ostream* os)
{
    *os << c.name;
}

// The report database of the test, held by a connection of its own from
// Hold until the object goes.
class HeldReportDatabase {
public:
    // Makes the database with the report catalogue and gives the data
    // source the server is to use: without a time-out of its own, so that
    // the server's bound is the one that holds. Empty with a skip or
    // failure recorded when the kind cannot be reached.
    std::string Make(HeldBy holder, const std::string& dir)
    {
        m_kind = holder;
        if (holder == HeldBy::PostgresTableLock)
            m_source = m_postgres.Open("postgresql", dir);
        else
            m_source = "Driver=SQLite3;Database=" + dir + "/held.db";
        if (m_source.empty())
            return m_source;
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        SCA_SqlManager catalogue(&config, &user, nullptr);
        char error[1024] = {};
        if (!catalogue.Connect(m_source.c_str(), nullptr, nullptr, error, sizeof(error))) {
            ADD_FAILURE() << "cannot make the report catalogue: " << error;
            m_source.clear();
        }
        return m_source;
    }

    // Takes the hold: a read transaction that has read, a write lock no
    // reader passes, or the catalogue table locked in its strongest mode.
    bool Hold(HeldBy holder)
    {
        char error[1024] = {};
        if (!m_holder.Connect(m_source.c_str(), nullptr, nullptr, error, sizeof(error))) {
            ADD_FAILURE() << "the holder cannot connect: " << error;
            return false;
        }
        SCA_ULONG st = 0;
        if (!m_holder.CreateSqlStatement(&st))
            return false;
        switch (holder) {
        case HeldBy::SqliteReader: {
            SCA_ULONG tables = 0;
            return m_holder.BeginTransaction() &&
                   m_holder.ExecuteSqlStatement(st, "SELECT count(*) FROM sqlite_master;") &&
                   m_holder.BindResultColumn(st, 1, &tables) && m_holder.GetNextRowData(st) == 1;
        }
        case HeldBy::SqliteWriter: return m_holder.ExecuteSqlStatement(st, "BEGIN EXCLUSIVE;") != 0;
        case HeldBy::PostgresTableLock:
            return m_holder.BeginTransaction() &&
                   m_holder.ExecuteSqlStatement(st, "LOCK TABLE rp_reports IN ACCESS EXCLUSIVE MODE;");
        }
        return false;
    }

    const std::string& Source() const { return m_source; }

    // Whether the server's save has reached the database: the process has
    // the SQLite file open, or a session of the PostgreSQL database waits
    // for a lock.
    bool Reached(pid_t server)
    {
        if (m_kind != HeldBy::PostgresTableLock) {
            const std::string file = m_source.substr(m_source.find("Database=") + 9);
            std::error_code ec;
            for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(server) + "/fd", ec))
                if (fs::read_symlink(fd.path(), ec) == file)
                    return true;
            return false;
        }
        if (!m_monitor.IsConnected()) {
            char error[1024] = {};
            if (!m_monitor.Connect(m_source.c_str(), nullptr, nullptr, error, sizeof(error)))
                return false;
        }
        SCA_ULONG st = 0, waiting = 0;
        bool read = m_monitor.CreateSqlStatement(&st) &&
                    m_monitor.ExecuteSqlStatement(st, "SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                                      "current_database() AND wait_event_type = 'Lock';") &&
                    m_monitor.BindResultColumn(st, 1, &waiting) && m_monitor.GetNextRowData(st) == 1;
        m_monitor.DeleteSqlStatement(st);
        return read && waiting > 0;
    }

private:
    // Declared first: dropped after the holder has let go.
    pelmr_test::TestDatabase m_postgres;
    std::string m_source;
    SCA_SqlInterface m_holder;
    SCA_SqlInterface m_monitor;
    HeldBy m_kind = HeldBy::SqliteReader;
};

class PelimorHeldSave : public pelmr_test::PelimorServerFixture, public testing::WithParamInterface<HeldCase> {
protected:
    void TearDown() override
    {
        if (HasFailure())
            std::printf("pelmrs said:\n%s\n", ServerOutput().c_str());
        PelimorServerFixture::TearDown();
    }

    // Makes the held database and a server whose command "Saving" searches a
    // tree of two pairs of copies, saves its report to that database and
    // mails it (to a port that refuses), then starts the command and waits
    // until its search has ended and its save has reached the database (the
    // server has the SQLite file open, or a PostgreSQL session of the
    // database waits for a lock). With removal, the command also deletes
    // the newer copy of each pair after the save (Execute Actions). False
    // (with a failure or skip recorded) otherwise.
    bool StartHeldSave(HeldReportDatabase* db, bool removal = false)
    {
        const HeldCase& c = GetParam();
        fs::create_directories(Path("db"));
        if (db->Make(c.holder, Path("db").string()).empty()) {
            m_noDatabase = !HasFailure();
            return false;
        }
        for (int i = 0; i < 2; ++i) {
            std::string content(3000 + i, static_cast<char>('m' + i));
            WriteFile("work/held/a/f" + std::to_string(i) + ".dat", content);
            WriteFile("work/held/b/g" + std::to_string(i) + ".dat", content);
            fs::last_write_time(Path("work/held/a/f" + std::to_string(i) + ".dat"),
                                fs::file_time_type::clock::now() - std::chrono::hours(1));
        }
        const std::string tree = Path("work/held").string();
        const std::string source = db->Source();
        const int mailPort = m_noMail.Port();
        EditServerUserConfig([&](SCA_DupConfigUser& user) {
            user.SetEnableOdbc(1);
            user.SetOdbcDataSource(source.c_str());
            user.SetEnableEmail(1);
            user.SetEmailServer("127.0.0.1");
            user.SetEmailServerPort(static_cast<SCA_USHORT>(mailPort));
            user.SetEmailAddress("pelmrs@example.org");
            SCA_DupCommand command(&user);
            command.SetName("Saving");
            ASSERT_TRUE(command.AddInputDir(tree.c_str()));
            command.SetSaveReport(1);
            command.SetSaveReportFormat(SPP_REPORT_SQL);
            command.SetSaveReportMode(5);
            command.SetSaveReportFile("");
            command.SetSendReport(1);
            command.SetSendReportAddress("admin@example.org");
            if (removal) {
                SCA_DupAction* action = nullptr;
                ASSERT_TRUE(command.AddAction(&action));
                action->SetOriginalMode(SCA_DUP_ORIGINAL_OLDEST);
                action->SetActionType(SCA_DUP_ACTION_DELETE);
                command.SetActionsMode(SCA_DUP_ACTIONS_EXECUTE);
            }
            SCA_ULONG id = 0;
            ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
        });
        StartServer();
        // A start after a stop takes the configuration the server saved.
        EditServerUserConfig(nullptr);
        if (HasFailure() || !db->Hold(c.holder))
            return false;
        RunResult started = Server({"-server_start_command", "Saving"});
        EXPECT_EQ(started.code, 0) << started.out;
        auto end = std::chrono::steady_clock::now() + kSaveEndLimit;
        while (std::chrono::steady_clock::now() < end) {
            if (db->Reached(m_server)) {
                m_reachedAt = std::chrono::steady_clock::now();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the run's save never reached the database";
        return false;
    }

    // Waits until the command's status leaves 11 (the save has ended) up to
    // the test's bound: the status it left for ("11" when it never did).
    std::string WaitForTheSaveToEnd()
    {
        auto end = std::chrono::steady_clock::now() + kSaveEndLimit;
        std::string status;
        while ((status = CommandStatus()) == "11" && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return status;
    }

    // The control port's StopAllTasks, as the client sends it (logged in
    // as the built-in account over the loopback): its answer, and the
    // server's reason in *reason.
    int StopAllTasksOverTheControlPort(std::string* reason)
    {
        SCA_PelimorInterface control;
        SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
        if (!control.Connect("127.0.0.1", Port(), 30000, &error) ||
            !control.Login("admin", "vetro", &status, &userId, &permissions) || status != 1) {
            ADD_FAILURE() << "cannot log in to the control port (" << error << ")";
            return -1;
        }
        int answer = control.StopAllTasks();
        *reason = control.GetLastReason();
        return answer;
    }

    // The command's status code as the server gives it ("" when none is).
    std::string CommandStatus()
    {
        RunResult r = Server({"-server_command_debug_status", "Saving"});
        std::smatch m;
        static const std::regex line("\nStatus +: ([^\n]*)\n");
        return std::regex_search(r.out, m, line) ? m[1].str() : "";
    }

    // The report lines -server_show_reports prints.
    std::vector<std::string> ListedReports()
    {
        RunResult r = Server({"-server_show_reports"});
        std::vector<std::string> lines;
        static const std::regex line("\\n([0-9]+ +[0-9]{4}/[0-9]{2}/[0-9]{2} [^\\n]*)");
        for (std::sregex_iterator it(r.out.begin(), r.out.end(), line), end; it != end; ++it)
            lines.push_back((*it)[1]);
        return lines;
    }

    // Sends the signal to the server and waits for its end up to the limit:
    // its exit code, or -1 (killed by a signal, or still running).
    int SignalServer(int signal, std::chrono::seconds limit)
    {
        kill(m_server, signal);
        auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(m_server, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_server = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The mail's server: nobody listens there.
    pelmr_test::RefusingLoopbackPort m_noMail;
    // The kind of database cannot be reached here (no PostgreSQL server).
    bool m_noDatabase = false;
    // When the save reached the database.
    std::chrono::steady_clock::time_point m_reachedAt;
};

// Leaves the test when the held save could not be reached: skipped without
// a database server of the kind, failed otherwise.
#define START_HELD_SAVE(db)                                                                                            \
    do {                                                                                                               \
        if (!StartHeldSave(&(db))) {                                                                                   \
            if (m_noDatabase)                                                                                          \
                GTEST_SKIP() << "no PostgreSQL server (PELMR_PG_DSN not set)";                                         \
            return;                                                                                                    \
        }                                                                                                              \
    } while (0)

// While the search's report save waits on the held database, each request
// says what it did (exit 1, the server's words): a stop, by command or all
// of them, and the control port's Stop All let the save go on and cancel
// what follows it; a pause or a resume leaves the run as it is. The save
// ends by itself within the wait the server sets, with the database's
// reason as an error of the run, and the run ends canceled with its report.
TEST_P(PelimorHeldSave, RequestsSayWhatTheyDidAndTheSaveEndsWithinTheBound)
{
    REQUIRE_SERVER();
    HeldReportDatabase db;
    START_HELD_SAVE(db);
    // The save waits only for the database's bound: the requests come
    // first, each a program started on a machine that may be busy.
    const std::string stopSaid = "Saving - the report is being saved; the actions after it will not run";
    struct Asked {
        const char* option;
        std::string answer;
    };
    const Asked asked[] = {
        {"-server_stop_command", "Unable to stop command: Saving (" + stopSaid + ")\n"},
        {"-server_pause_command",
         "Unable to pause command - Saving (Saving - not paused: finishing its report save)\n"},
        {"-server_resume_command",
         "Unable to resume command - Saving (Saving - not resumed: finishing its report save)\n"},
    };
    for (const Asked& a : asked) {
        SCOPED_TRACE(a.option);
        RunResult r = Server({a.option, "Saving"});
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_TRUE(Contains(r.out, a.answer)) << r.out;
    }
    RunResult stopAll = Server({"-server_stop_all_commands"});
    EXPECT_EQ(stopAll.code, 1) << stopAll.out;
    EXPECT_TRUE(Contains(stopAll.out, "Saving                       - cannot stop command (" + stopSaid + ")\n"))
        << stopAll.out;
    std::string reason;
    EXPECT_EQ(StopAllTasksOverTheControlPort(&reason), 0);
    EXPECT_TRUE(Contains(reason, stopSaid)) << reason;
    EXPECT_EQ(CommandStatus(), "11");
    // The report is in the server's store while its save waits.
    EXPECT_EQ(ListedReports().size(), 1u);

    std::string status = WaitForTheSaveToEnd();
    ASSERT_NE(status, "11") << "the save still waits on the database";
    // The save ends at the first statement that waited the bound out: one
    // wait of 30 s at most, with room for a loaded machine, never two.
    EXPECT_LT(std::chrono::steady_clock::now() - m_reachedAt, std::chrono::seconds(50));
    const std::string lockReason = GetParam().holder == HeldBy::PostgresTableLock ? "lock timeout" : "locked";
    int waitsOutlasted = 0;
    static const std::regex databaseSaid("\nERR [^\n]*SCA_Sql[^\n]*");
    const std::string said = ServerOutput();
    for (std::sregex_iterator it(said.begin(), said.end(), databaseSaid), last; it != last; ++it)
        waitsOutlasted += Contains(it->str(), lockReason) && !Contains(it->str(), "cannot save the report") ? 1 : 0;
    EXPECT_EQ(waitsOutlasted, 1) << said;
    EXPECT_EQ(status, "17");
    RunResult errors = Server({"-server_command_errors", "Saving"});
    EXPECT_TRUE(Contains(errors.out, "Cannot save the report: ")) << errors.out;
    EXPECT_TRUE(Contains(errors.out, lockReason)) << errors.out;
    EXPECT_EQ(ListedReports().size(), 1u);
}

// An Execute Actions command whose removal would delete the newer copy of
// each pair: a stop while its report save waits cancels the removal. Once
// the save has ended, no duplicate is deleted, no removal started, and the
// run ends canceled with its report kept.
TEST_P(PelimorHeldSave, StopDuringTheSaveOfAnExecuteCommandCancelsItsRemoval)
{
    REQUIRE_SERVER();
    HeldReportDatabase db;
    if (!StartHeldSave(&db, true)) {
        if (m_noDatabase)
            GTEST_SKIP() << "no PostgreSQL server (PELMR_PG_DSN not set)";
        return;
    }
    RunResult stop = Server({"-server_stop_command", "Saving"});
    EXPECT_EQ(stop.code, 1) << stop.out;
    EXPECT_TRUE(Contains(stop.out, "(Saving - the report is being saved; the actions after it will not run)\n"))
        << stop.out;

    // A removal, had one started, would keep the command's status at 11
    // until it ended: once the status has left 11 there is none to come.
    EXPECT_EQ(WaitForTheSaveToEnd(), "17");
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(fs::exists(Path("work/held/a/f" + std::to_string(i) + ".dat"))) << i;
        EXPECT_TRUE(fs::exists(Path("work/held/b/g" + std::to_string(i) + ".dat"))) << i;
    }
    EXPECT_FALSE(Contains(ServerOutput(), "start duplicate files removal task")) << ServerOutput();
    EXPECT_EQ(ListedReports().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Held, PelimorHeldSave,
                         testing::Values(HeldCase{"SqliteReader", HeldBy::SqliteReader, false},
                                         HeldCase{"SqliteWriter", HeldBy::SqliteWriter, false},
                                         HeldCase{"PostgresTableLock", HeldBy::PostgresTableLock, false}),
                         [](const testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

class PelimorHeldSaveServerStop : public PelimorHeldSave {};

// The server's stop while the save waits: SIGTERM ends it (exit 0) within a
// service manager's time-out, the mail not yet begun is left, and the
// report is listed again after the next start; SIGTERM then SIGKILL at
// once, as a service manager does when its time-out runs out, keeps the
// report all the same.
TEST_P(PelimorHeldSaveServerStop, EndsWithinItsBoundAndTheReportIsListedAfterTheNextStart)
{
    REQUIRE_SERVER();
    HeldReportDatabase db;
    START_HELD_SAVE(db);
    if (GetParam().kill) {
        kill(m_server, SIGTERM);
        SignalServer(SIGKILL, kServerStopLimit);
    } else {
        EXPECT_EQ(SignalServer(SIGTERM, kServerStopLimit), 0) << "the server's stop waited on the database";
        EXPECT_TRUE(Contains(ServerOutput(), "Saving - the report mail was not sent: the server is stopping"));
    }
    if (m_server > 0) {
        kill(m_server, SIGKILL);
        waitpid(m_server, nullptr, 0);
        m_server = -1;
    }
    StartServer();
    std::vector<std::string> listed = ListedReports();
    ASSERT_EQ(listed.size(), 1u) << ServerOutput();
    EXPECT_TRUE(Contains(listed[0], " Saving ")) << listed[0];
    EXPECT_TRUE(Contains(listed[0], " Duplicates, ")) << listed[0];
}

INSTANTIATE_TEST_SUITE_P(Held, PelimorHeldSaveServerStop,
                         testing::Values(HeldCase{"SqliteReader_Term", HeldBy::SqliteReader, false},
                                         HeldCase{"SqliteReader_TermThenKill", HeldBy::SqliteReader, true},
                                         HeldCase{"SqliteWriter_Term", HeldBy::SqliteWriter, false},
                                         HeldCase{"PostgresTableLock_Term", HeldBy::PostgresTableLock, false},
                                         HeldCase{"PostgresTableLock_TermThenKill", HeldBy::PostgresTableLock, true}),
                         [](const testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

} // namespace
