// What a finished task leaves on disk and in the mail: the daily tasks log,
// the errors log, the removal error report and the error mail, from real
// searches of the task manager.
#include "SCA_DupAction.h"
#include "SPP_ReportFormat.h"
#include "SmtpSink.h"
#include "TaskManagerFixture.h"
#include "TestCaseName.h"
#include "TestPrivileges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace pelmr_test {
namespace {

// Gives the local date as yyyymmdd, the form used in the log names. The struct counts years from
// 1900 and months from 0, so tm_year 126 and tm_mon 11 with day 13 become 20261213.
std::string DateText(int daysAgo)
{
    time_t t = time(nullptr) - static_cast<time_t>(daysAgo) * 86400;
    struct tm tm;
    localtime_r(&t, &tm);
    char text[48];
    std::snprintf(text, sizeof(text), "%.4d%.2d%.2d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    // A newline ends a line rather than separating two, so text that ends in one gives no extra
    // empty line, while blank lines inside are kept: "a\n\nb\n" gives "a", "" and "b". Empty text
    // gives no lines at all.
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// Names in the directory that start with the prefix.
std::vector<std::string> NamesStartingWith(const fs::path& dir, const std::string& prefix)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            names.push_back(e.path().filename().string());
    // Directory iteration has no defined order; sorting makes the result the same on each run, and
    // for dated names also puts them oldest first.
    std::sort(names.begin(), names.end());
    return names;
}

// Turns the tasks log on and points it at a directory of the sandbox. The tests add their own
// settings and files next and call Start() last, so the task manager finds them all in place.
class TaskLogsTest : public TaskManagerFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below already use Path() and User().
        TaskManagerFixture::SetUp();
        m_logs = Path("logs");
        fs::create_directories(m_logs);
        User()->SetSaveTaskLog(1);
        User()->SetTaskLogDirectory(m_logs.c_str());
    }
    fs::path TodayLog() { return m_logs / ("pelmrs_tasks_" + DateText(0) + ".txt"); }
    // Needs Start() to have been called. Waits for the task to end but drops its status, so a
    // caller that cares about the outcome must ask for it with the returned id.
    SCA_ULONG RunSearch(const std::string& name, const fs::path& dir)
    {
        SCA_ULONG task = StartCommand(AddCommand(name, {dir}));
        WaitDone(task);
        return task;
    }
    // Value of "%-16s" lines of a block.
    static std::string Field(const std::vector<std::string>& block, const std::string& name)
    {
        // The value must begin exactly at column 16, right after the padding. This keeps a shorter
        // name from matching a longer one: "Task" on a "Task Id" line finds the "I" at column 5
        // and is passed over. A line with nothing after its padding does not match either, and the
        // first matching line wins.
        for (const std::string& l : block)
            if (l.size() >= 16 && l.compare(0, name.size(), name) == 0 && l.find_first_not_of(' ', name.size()) == 16)
                return l.substr(16);
        // A text no real value is expected to have, so that a comparison fails with a readable
        // message, and callers can test for a block that lacks the line.
        return "<missing>";
    }
    static std::vector<std::vector<std::string>> Blocks(const fs::path& file)
    {
        // A line of exactly 40 dashes opens a new block and is not stored itself. Lines before the
        // first such line are dropped, so a file without one gives no blocks.
        std::vector<std::vector<std::string>> blocks;
        for (const std::string& l : SplitLines(ReadFile(file))) {
            if (l == std::string(40, '-'))
                blocks.emplace_back();
            else if (!blocks.empty())
                blocks.back().push_back(l);
        }
        return blocks;
    }

    fs::path m_logs;
};

TEST_F(TaskLogsTest, TwoTasksOfADayShareTodaysLogAndAnEarlierDayStaysAsItWas)
{
    // Written before the start, so a log that picked the wrong day, or cleared the directory,
    // would show as a change in this text.
    fs::path yesterday = WriteFile("logs/pelmrs_tasks_" + DateText(1) + ".txt", "an earlier day's block\n");
    Start();
    // The searches run one after the other, each waited for, so the order of the blocks in the log
    // is known: blocks[0] is "first" and blocks[1] is "second".
    SCA_ULONG first = RunSearch("first", DupTree("one", 2, "x"));
    SCA_ULONG second = RunSearch("second", DupTree("two", 1, "y"));
    EXPECT_EQ(ReadFile(yesterday), "an earlier day's block\n");

    auto blocks = Blocks(TodayLog());
    ASSERT_EQ(blocks.size(), 2u) << ReadFile(TodayLog());
    // The position in this list is also the line number in the block, so the loop below checks the
    // order of the lines as well as their presence.
    const char* names[] = {"Date",       "Time",       "Total Dirs",  "Total Files",     "Total Space",
                           "Duplicates", "Disk Space", "Performance", "Process Time",    "Command Name",
                           "Host Name",  "User Name",  "Input Dirs",  "Inputs Signature"};
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(blocks[0][i].compare(0, std::strlen(names[i]), names[i]), 0) << blocks[0][i];
    EXPECT_EQ(Field(blocks[0], "Command Name"), "first");
    // The tree holds two pairs, and one file of each pair counts as the duplicate: two, not four.
    EXPECT_EQ(Field(blocks[0], "Duplicates"), "2");
    EXPECT_EQ(Field(blocks[0], "Error Count"), "0");
    EXPECT_EQ(Field(blocks[0], "Task Id"), std::to_string(first));
    EXPECT_EQ(Field(blocks[1], "Task Id"), std::to_string(second));
    // If the task is not found this stays SCA_NONE, and the check against 4294967295 below keeps
    // two "no report" values from passing as a match.
    SCA_ULONG reportId = SCA_NONE;
    Tm()->VisitTask(second, [&](const SCA_DupTask* t) { reportId = t->GetReportId(); });
    EXPECT_EQ(Field(blocks[1], "Report Id"), std::to_string(reportId));
    EXPECT_NE(Field(blocks[1], "Report Id"), "4294967295");
    EXPECT_EQ(blocks[1].back(), "Task Status     Completed");
    // A search without errors writes no errors log.
    EXPECT_TRUE(NamesStartingWith(m_logs, "pelmrs_errors_").empty());
}

TEST_F(TaskLogsTest, SearchWithoutASavedReportShowsReportIdNone)
{
    // A lone file has no twin, so the search finds no duplicate set and has no report to save.
    WriteFile("single/only.dat", "nothing like it");
    Start();
    RunSearch("lonely", Path("single"));
    auto blocks = Blocks(TodayLog());
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(Field(blocks[0], "Report Id"), "4294967295");
    EXPECT_EQ(Field(blocks[0], "Duplicates"), "0");
}

// The eleventh tasks log deletes the oldest; names of another form, links
// and the errors logs are left alone.
TEST_F(TaskLogsTest, EleventhLogPrunesOnlyTheOldestGeneratedLog)
{
    // Ten tasks logs, one to ten days old, plus the one today's search writes make eleven. The
    // modification times agree with the dates in the names, so the test holds whichever of the two
    // decides the age.
    auto now = fs::file_time_type::clock::now();
    for (int day = 1; day <= 10; ++day) {
        fs::path p = WriteFile("logs/pelmrs_tasks_" + DateText(day) + ".txt", "old\n");
        fs::last_write_time(p, now - std::chrono::hours(24 * day));
        // The errors logs are 21 to 30 days old, older than each dated tasks log. If pruning
        // counted both kinds together, these would be the first to go.
        fs::path e = WriteFile("logs/pelmrs_errors_" + DateText(day + 20) + "_120000.txt", "old errors\n");
        fs::last_write_time(e, now - std::chrono::hours(24 * (day + 20)));
    }
    // Near misses of the generated form: no digits, too few digits, a further extension, and no
    // prefix. At 400 days old they would be deleted first if they were counted.
    const char* foreign[] = {"pelmrs_tasks_notes.txt", "pelmrs_tasks_2025.txt", "pelmrs_tasks_20200101.txt.bak",
                             "notes.txt"};
    for (const char* name : foreign) {
        fs::path p = WriteFile(std::string("logs/") + name, "mine\n");
        fs::last_write_time(p, now - std::chrono::hours(24 * 400));
    }
    fs::path outside = WriteFile("outside.txt", "linked\n");
    // The link has a well-formed name with a very old date, so only its being a link can spare it.
    // Both the link and the file it points to are checked after the run.
    fs::create_symlink(outside, m_logs / "pelmrs_tasks_19990101.txt");

    Start();
    RunSearch("prune", DupTree("tree", 1));

    std::vector<std::string> tasks = NamesStartingWith(m_logs, "pelmrs_tasks_");
    EXPECT_FALSE(fs::exists(m_logs / ("pelmrs_tasks_" + DateText(10) + ".txt")));
    EXPECT_TRUE(fs::exists(m_logs / ("pelmrs_tasks_" + DateText(9) + ".txt")));
    EXPECT_TRUE(fs::exists(TodayLog()));
    for (const char* name : foreign)
        EXPECT_TRUE(fs::exists(m_logs / name)) << name;
    EXPECT_TRUE(fs::is_symlink(m_logs / "pelmrs_tasks_19990101.txt"));
    EXPECT_EQ(ReadFile(outside), "linked\n");
    // 10 generated, 3 foreign, 1 link.
    EXPECT_EQ(tasks.size(), 14u);
    EXPECT_EQ(NamesStartingWith(m_logs, "pelmrs_errors_").size(), 10u);
}

// The names "<prefix><date>_<time>.txt" a log of each second from a moment
// ago to ten minutes from now would take, made beforehand as another run's:
// a run that ends meanwhile finds the name of its second taken. Each is
// made by make (a file, or a link that pruning leaves alone).
std::vector<fs::path> TakeTheNamesOfTheNextMinutes(const fs::path& dir, const std::string& prefix, bool dashedDate,
                                                   const std::function<void(const fs::path&)>& make)
{
    std::vector<fs::path> made;
    const time_t now = time(nullptr);
    // Both ends are included, so this makes 603 names. The two seconds before now leave room for a
    // clock that ticks over while the names are made.
    for (time_t t = now - 2; t <= now + 600; ++t) {
        struct tm tm;
        localtime_r(&t, &tm);
        char stamp[64];
        // With dashes the stamp reads like 2026-12-13_010203, as in the removal error reports;
        // without them like 20261213_010203, as in the errors logs.
        std::snprintf(stamp, sizeof(stamp), dashedDate ? "%.4d-%.2d-%.2d_%.2d%.2d%.2d" : "%.4d%.2d%.2d_%.2d%.2d%.2d",
                      tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        fs::path p = dir / (prefix + stamp + ".txt");
        make(p);
        made.push_back(p);
    }
    return made;
}

// Four searches that end at once, each with an error (a report the command
// asks to save into a directory that is not there), leave four errors logs
// of their own: a name already taken in its second (here by links to
// another log, which pruning leaves alone) gets "_2", "_3", ... before
// ".txt", never the other log's file. Pruning counts those names with the
// others (ten kept, the oldest go) and leaves a user's file of another form.
TEST_F(TaskLogsTest, RunsEndingInTheSameSecondKeepAnErrorsLogEach)
{
    User()->SetSaveErrorLog(1);
    auto now = fs::file_time_type::clock::now();
    // Starts like a generated name, but "_notes" is not a numeric suffix. At 400 days old it would
    // be deleted first if pruning matched the prefix alone.
    fs::path foreign = WriteFile("logs/pelmrs_errors_20200101_000000_notes.txt", "mine\n");
    fs::last_write_time(foreign, now - std::chrono::hours(24 * 400));
    std::vector<fs::path> older;
    // Eight logs, 21 to 28 days old. With the four new ones that makes twelve, so pruning to ten
    // must delete the last two of this list.
    for (int day = 1; day <= 8; ++day) {
        older.push_back(WriteFile("logs/pelmrs_errors_" + DateText(day + 20) + "_120000.txt", "old errors\n"));
        fs::last_write_time(older.back(), now - std::chrono::hours(24 * (day + 20)));
    }
    fs::path other = WriteFile("other.txt", "another run's log\n");
    TakeTheNamesOfTheNextMinutes(m_logs, "pelmrs_errors_", false,
                                 [&](const fs::path& p) { fs::create_symlink(other, p); });
    std::vector<SCA_ULONG> commands;
    for (int i = 0; i < 4; ++i) {
        SCA_ULONG id = AddCommand("run" + std::to_string(i), {DupTree("tree" + std::to_string(i), 1)});
        // The command is part of the shared configuration, so it is changed under the
        // configuration lock. The lock is released at the end of each pass, before the next
        // AddCommand() and before the start.
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        Command(id)->SetSaveReport(1);
        Command(id)->SetSaveReportFormat(SPP_REPORT_HTML);
        Command(id)->SetSaveReportMode(5);
        // The directory "gone" is never created, so saving the report fails. That is the single
        // error each of the four logs must hold.
        Command(id)->SetSaveReportFile(Path("gone/report" + std::to_string(i) + ".html").c_str());
        commands.push_back(id);
    }
    // Lets the four searches run side by side, so that their ends can fall in the same second.
    User()->SetMaxActiveTasks(4);
    Start();
    std::vector<SCA_ULONG> tasks;
    // All are started before the first wait; waiting inside this loop would run them one by one.
    for (SCA_ULONG id : commands)
        tasks.push_back(StartCommand(id));
    for (SCA_ULONG task : tasks)
        EXPECT_EQ(WaitDone(task, 60000), SCA_STATUS_COMPLETED_ERRORS);

    // The first pattern takes names with or without a numeric suffix of one to three digits, the
    // second only names with one. A leading zero is refused, so "_2" and "_12" match but "_02"
    // does not.
    static const std::regex generated("pelmrs_errors_[0-9]{8}_[0-9]{6}(_[1-9][0-9]{0,2})?\\.txt");
    static const std::regex suffixed("pelmrs_errors_[0-9]{8}_[0-9]{6}_[1-9][0-9]{0,2}\\.txt");
    std::set<std::string> runs;
    int kept = 0;
    for (const std::string& name : NamesStartingWith(m_logs, "pelmrs_errors_")) {
        if (fs::is_symlink(m_logs / name) || !std::regex_match(name, generated))
            continue;
        // Counted before the content is looked at, because the older logs that survived belong to
        // the ten as well. They hold no "Command Name" line, so the checks of a run's own log skip
        // them.
        ++kept;
        std::string text = ReadFile(m_logs / name);
        std::string run = Field(SplitLines(text), "Command Name");
        if (run == "<missing>")
            continue;
        // The plain name of each second is held by a link, so a new log can only have got a
        // suffixed one.
        EXPECT_TRUE(std::regex_match(name, suffixed)) << name;
        // The insert fails if the run was already seen, which would mean two logs for one search.
        EXPECT_TRUE(runs.insert(run).second) << run << " twice";
        EXPECT_NE(text.find("1 Error:"), std::string::npos) << text;
    }
    EXPECT_EQ(runs, (std::set<std::string>{"run0", "run1", "run2", "run3"}));
    // The four new logs and the six youngest old ones. The entries of 28 and 27 days, older[7] and
    // older[6], are gone, and older[5] is the oldest that stays.
    EXPECT_EQ(kept, 10);
    EXPECT_FALSE(fs::exists(older[7]));
    EXPECT_FALSE(fs::exists(older[6]));
    EXPECT_TRUE(fs::exists(older[5]));
    // Writing through one of the links would have changed this file.
    EXPECT_EQ(ReadFile(other), "another run's log\n");
    EXPECT_EQ(ReadFile(foreign), "mine\n");
}

TEST_F(TaskLogsTest, MissingDirectoryIsReportedAndTheTaskStillCompletes)
{
    // Replaces the directory set by the fixture with one whose parents do not exist either.
    User()->SetTaskLogDirectory(Path("no/such/dir").c_str());
    // Created before the start, so that it is in place when the search ends and the log cannot be
    // written.
    ReportCatcher reports;
    Start();
    SCA_ULONG task = RunSearch("nolog", DupTree("tree", 1));
    EXPECT_EQ(StateOf(task), SCA_STATUS_COMPLETED);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "Invalid tasks log directory - "));
    // Not even the first part of the path may have been made: a missing directory is reported, not
    // created.
    EXPECT_FALSE(fs::exists(Path("no")));
}

// --- Searches with errors, run as an ordinary user so that files can be
// unreadable: the tasks log, the errors log and one error mail.

struct ErrorCase {
    const char* name;
    int unreadable;
    // The heading above the errors in the errors log. The two cases cover the singular and the
    // plural form.
    const char* errorLine;
};

class SearchErrorsTest : public TaskLogsTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(SearchErrorsTest, LeavesBlockErrorsLogAndOneMail)
{
    const ErrorCase& c = GetParam();
    fs::path out = Path("mail");
    // The directory must exist before the sink is started, as the sink is told to write the
    // messages there.
    fs::create_directories(out);
    SmtpSink sink({"--out", out.string()});
    ASSERT_NE(sink.Port(), 0u);
    User()->SetSaveErrorLog(1);
    User()->SetEnableEmail(1);
    User()->SetEmailServer("127.0.0.1");
    User()->SetEmailServerPort(static_cast<SCA_USHORT>(sink.Port()));
    User()->SetEmailAddress("pelmrs@example.org");
    User()->SetSendErrorNotifications(1);
    User()->SetErrorNotificationsAddress("admin@example.org");
    User()->GetErrorNotificationsOptions()->SetFormat(1);
    User()->GetErrorNotificationsOptions()->SetFlags(1 | 2);
    fs::path tree = DupTree("tree", 2);
    // Each locked file has a readable twin, so the search must read it.
    for (int i = 0; i < c.unreadable; ++i) {
        // Length and letter both depend on i, giving 500 times "p" and then 501 times "q". Each
        // locked file thus matches its own twin and not the other pair.
        std::string content(500 + i, char('p' + i));
        WriteFile("tree/locked" + std::to_string(i) + ".dat", content);
        WriteFile("tree/twin" + std::to_string(i) + ".dat", content);
    }
    SCA_ULONG command = AddCommand("Nightly", {tree});
    // The ordinary user may write the data root, the logs and the mail.
    for (const auto& e : fs::recursive_directory_iterator(Root()))
        fs::permissions(e.path(), e.is_directory() ? fs::perms::all : fs::perms(0666));
    // The iterator above visits what is under the root but not the root itself.
    fs::permissions(Root(), fs::perms::all);
    // Must come after the loop that opens everything up, which would otherwise make these files
    // readable again.
    for (int i = 0; i < c.unreadable; ++i)
        fs::permissions(tree / ("locked" + std::to_string(i) + ".dat"), fs::perms::none);

    // The return value tells which step failed: 1 the start, 2 no completed alert in time, 3 an
    // unexpected end status. Zero means that all went as expected.
    int rc = RunUnprivileged([&] {
        if (!Tm()->StartProcess())
            return 1;
        SCA_ULONG task = StartCommand(command);
        SCA_ULONG state = WaitDone(task, 120000);
        // The mail is sent apart from the task's end. Stopping right after WaitDone() could cut it
        // off, so the completed alert is waited for first.
        if (!WaitFor([&] { return Tm()->GetActionsCtrl()->GetCompletedAlerts() >= 1; }, 120000))
            return 2;
        Tm()->StopAll();
        return state == SCA_STATUS_COMPLETED_ERRORS ? 0 : 3;
    });
    ASSERT_EQ(rc, 0);

    auto blocks = Blocks(TodayLog());
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].back(), "Task Status     Completed With Errors");
    EXPECT_EQ(Field(blocks[0], "Error Count"), std::to_string(c.unreadable));

    std::vector<std::string> errors = NamesStartingWith(m_logs, "pelmrs_errors_");
    ASSERT_EQ(errors.size(), 1u);
    // Compares lengths only: 14 characters of prefix, 15 of date and time, 4 of extension, 33 in
    // all. A name with a "_2" suffix would have 35.
    EXPECT_EQ(errors[0].size(), std::string("pelmrs_errors_20261213_010203.txt").size());
    std::vector<std::string> lines = SplitLines(ReadFile(m_logs / errors[0]));
    // The status line ends the block. The errors follow it after an empty line, a heading and
    // another empty line, which are at[1] to at[3]; the length check makes these indexes valid.
    auto at = std::find(lines.begin(), lines.end(), "Task Status     Completed With Errors");
    ASSERT_NE(at, lines.end());
    ASSERT_GE(lines.end() - at, 4);
    EXPECT_EQ(at[1], "");
    EXPECT_EQ(at[2], c.errorLine);
    EXPECT_EQ(at[3], "");
    EXPECT_NE(ReadFile(m_logs / errors[0]).find("locked0.dat"), std::string::npos);

    ASSERT_TRUE(SmtpWaitMessage(out, 1));
    // One mail per task, not one per error: the case with two unreadable files must not produce a
    // second message either.
    EXPECT_FALSE(fs::exists(out / "msg-2"));
    std::string headers = SmtpReadAll(out / "msg-1" / "headers.txt");
    EXPECT_NE(headers.find("Subject: Pelimor Notification: Nightly - Operation Completed With Errors\n"),
              std::string::npos)
        << headers;
    std::string body = SmtpReadAll(out / "msg-1" / "part-1.data");
    EXPECT_NE(body.find("File Synchronization Errors"), std::string::npos) << body;
    EXPECT_NE(body.find("locked0.dat"), std::string::npos) << body;
}

INSTANTIATE_TEST_SUITE_P(Unreadable, SearchErrorsTest,
                         testing::Values(ErrorCase{"OneFile", 1, "1 Error:"}, ErrorCase{"TwoFiles", 2, "2 Errors:"}),
                         [](const auto& info) { return CaseName(info.param.name); });

// --- The removal's error report: the error-log directory, else the home
// directory, else the data root's logs; never the root of the system disk.

struct ReportPlaceCase {
    const char* name;
    const char* errorLogDir; // under the sandbox, or "" for none
    const char* home; // under the sandbox, or "/" for the root
    const char* expected; // directory under the sandbox, or "@logs"
};

// The tests may change HOME, which belongs to the whole process. The fixture saves it before the
// test and puts it back afterwards, so that later tests see the value they would have had.
class RemovalReportTest : public TaskManagerFixture, public testing::WithParamInterface<ReportPlaceCase> {
protected:
    void SetUp() override
    {
        TaskManagerFixture::SetUp();
        const char* home = std::getenv("HOME");
        // Kept apart from the text, because an unset variable must be unset again and not become
        // an empty one.
        m_hadHome = home != nullptr;
        if (home)
            m_home = home;
    }
    void TearDown() override
    {
        if (m_hadHome)
            setenv("HOME", m_home.c_str(), 1);
        else
            unsetenv("HOME");
        TaskManagerFixture::TearDown();
    }
    bool m_hadHome = false;
    // A copy, since the pointer from getenv() may not outlive a later setenv().
    std::string m_home;
};

TEST_P(RemovalReportTest, ErrorReportGoesToTheFirstUsableDirectory)
{
    const ReportPlaceCase& c = GetParam();
    // Both directories exist in each case, so an empty one afterwards means that it was not
    // chosen, not that it could not be used. "gone" is left out on purpose for the case of a
    // missing directory.
    fs::create_directories(Path("errlogs"));
    fs::create_directories(Path("user"));
    User()->SetSaveErrorLog(1);
    User()->SetErrorLogDirectory(*c.errorLogDir ? Path(c.errorLogDir).c_str() : "");
    setenv("HOME", std::string(c.home) == "/" ? "/" : Path(c.home).c_str(), 1);

    fs::path root = DupTree("tree", 2);
    // The a/ files become an hour older than their b/ twins, so keeping the oldest leaves a/ and
    // marks b/ for deletion.
    auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int i = 0; i < 2; ++i)
        fs::last_write_time(root / "a" / ("f" + std::to_string(i) + ".dat"), old);
    SCA_ULONG cmd = AddCommand("select", {root});
    {
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        SCA_DupAction* action = nullptr;
        ASSERT_EQ(Command(cmd)->AddAction(&action), 1);
        action->SetOriginalMode(SCA_DUP_ORIGINAL_OLDEST);
        action->SetActionType(SCA_DUP_ACTION_DELETE);
        // Select mode only marks the files. The removal is requested separately below, which
        // leaves a point between the two at which a file can be changed.
        Command(cmd)->SetActionsMode(SCA_DUP_ACTIONS_SELECT);
    }
    Start();
    ASSERT_EQ(WaitDone(StartCommand(cmd)), SCA_STATUS_COMPLETED);
    SCA_ULONG reportId = Command(cmd)->GetLastReportId();
    ASSERT_NE(reportId, SCA_NONE);
    // A duplicate changed since the search is kept, and that is an error.
    WriteFile("tree/b/g0.dat", "changed since the search");
    SCA_DupTaskDataRef data;
    // The request passes the id of the report, and the task made for it comes back in data. Of the
    // two marked files g1.dat can go, while g0.dat ends the task with an error.
    ASSERT_EQ(Request(SCA_DUP_CMD_CREATE_PROC, reportId, &data), 1);
    ASSERT_EQ(WaitDone(data->GetTaskId()), SCA_STATUS_COMPLETED_ERRORS);

    fs::path expected = std::string(c.expected) == "@logs" ? Home() / "logs" : Path(c.expected);
    std::vector<std::string> reports = NamesStartingWith(expected, "pelimor_errors_");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(ReadFile(expected / reports[0]).find("g0.dat"), std::string::npos);
    // For "@logs" neither directory is the expected one, so both are checked to be empty.
    for (const char* other : {"errlogs", "user"}) {
        if (Path(other) != expected) {
            EXPECT_TRUE(NamesStartingWith(Path(other), "pelimor_errors_").empty()) << other;
        }
    }
}

// A removal's error report whose name a report of the same second already
// has goes under "_2" beside it; the other report stays as it was.
TEST_F(RemovalReportTest, ReportOfTheSameSecondAsAnotherHasANameOfItsOwn)
{
    // This test does not use GetParam(), so it can run once with TEST_F although the fixture also
    // carries a parameter.
    fs::create_directories(Path("errlogs"));
    User()->SetSaveErrorLog(1);
    User()->SetErrorLogDirectory(Path("errlogs").c_str());
    fs::path root = DupTree("tree", 2);
    auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int i = 0; i < 2; ++i)
        fs::last_write_time(root / "a" / ("f" + std::to_string(i) + ".dat"), old);
    SCA_ULONG cmd = AddCommand("select", {root});
    {
        SCA_MutexLock cfg(m_ctrl->GetConfigLock());
        SCA_DupAction* action = nullptr;
        ASSERT_EQ(Command(cmd)->AddAction(&action), 1);
        action->SetOriginalMode(SCA_DUP_ORIGINAL_OLDEST);
        action->SetActionType(SCA_DUP_ACTION_DELETE);
        Command(cmd)->SetActionsMode(SCA_DUP_ACTIONS_SELECT);
    }
    Start();
    ASSERT_EQ(WaitDone(StartCommand(cmd)), SCA_STATUS_COMPLETED);
    SCA_ULONG reportId = Command(cmd)->GetLastReportId();
    ASSERT_NE(reportId, SCA_NONE);
    WriteFile("tree/b/g0.dat", "changed since the search");
    // Done after the search, just before the removal, so that the ten minutes of taken names are
    // spent on the removal alone. These are ordinary files with the dashed date, where the errors
    // log test uses links.
    std::vector<fs::path> taken = TakeTheNamesOfTheNextMinutes(
        Path("errlogs"), "pelimor_errors_", true, [](const fs::path& p) { std::ofstream(p) << "another run's log\n"; });
    SCA_DupTaskDataRef data;
    ASSERT_EQ(Request(SCA_DUP_CMD_CREATE_PROC, reportId, &data), 1);
    ASSERT_EQ(WaitDone(data->GetTaskId()), SCA_STATUS_COMPLETED_ERRORS);

    std::vector<std::string> reports = NamesStartingWith(Path("errlogs"), "pelimor_errors_");
    // One file more than were made beforehand: the new report neither replaced one of them nor was
    // left out.
    ASSERT_EQ(reports.size(), taken.size() + 1);
    for (const fs::path& p : taken)
        EXPECT_EQ(ReadFile(p), "another run's log\n") << p;
    std::vector<std::string> own;
    // The report is found by its content, as it names the file that was kept; the files made
    // beforehand do not mention it.
    for (const std::string& name : reports)
        if (ReadFile(Path("errlogs") / name).find("g0.dat") != std::string::npos)
            own.push_back(name);
    ASSERT_EQ(own.size(), 1u);
    // Only the plain name of each second was taken, so the first suffix tried, "_2", must have
    // been free.
    EXPECT_TRUE(std::regex_match(own[0], std::regex("pelimor_errors_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}_2\\.txt")))
        << own[0];
}

// The cases walk down the order of choice: the set directory wins over HOME, HOME serves when none
// is set or the set one does not exist, and a HOME of "/" is passed over for the data root's logs.
INSTANTIATE_TEST_SUITE_P(Places, RemovalReportTest,
                         testing::Values(ReportPlaceCase{"ErrorLogDirectory", "errlogs", "user", "errlogs"},
                                         ReportPlaceCase{"HomeWhenNoneIsSet", "", "user", "user"},
                                         ReportPlaceCase{"HomeWhenTheSetOneIsMissing", "gone", "user", "user"},
                                         ReportPlaceCase{"DataRootLogsWhenHomeIsTheRoot", "", "/", "@logs"}),
                         [](const auto& info) { return CaseName(info.param.name); });

} // namespace
} // namespace pelmr_test
