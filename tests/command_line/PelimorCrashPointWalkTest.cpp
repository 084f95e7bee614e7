// The crash-point walk: every path that writes what the server keeps is run
// once for each file operation it makes (write, rename, link, unlink, fsync
// on the data root, the command's save target and the report database),
// the real pelmrs killed (SIGKILL) just before that operation by a preloaded
// hook, and started again: as it was left, with the searched folder away
// (then back), without its key file, with another data root's key and with
// a damaged one in its place, and with its key file taken away, replaced
// and damaged while it runs (each next save puts the key back). Each start
// must keep every report listed with its own figures, the list and the
// report files in agreement, every sealed secret as it was (or refuse to
// start naming the key file), and everything a door said was done.
#include "PelimorFixture.h"
#include "SCA_DupAction.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportIndex.h"
#include "SCA_DupReportInfo.h"
#include "SCA_PelimorInterface.h"
#include "SCA_SecretBox.h"
#include "SPP_Config.h"
#include "SPP_ReportFormat.h"

#include "../pelmrs/ServerProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#if defined(PELMRS_PATH) && defined(PELMR_CRASH_HOOK)

// Named: the test programs are built in unity chunks, where an unnamed
// namespace is shared with the other files of the chunk.
namespace crash_point_walk {

namespace fs = std::filesystem;

using pelmr_test::RunResult;
using pelmr_test::ServerProcess;

// A write path of the server and the door that takes it.
enum class WritePath {
    CommandReport, // a command's search stored by the task manager
    CommandSaveToFile, // and saved where the command asks (an HTML file)
    CommandSaveToDatabase, // and saved to the report database (SQLite)
    RemovalRewrite, // a command in Execute Actions mode: the removal rewrites its report
    Import,
    ArchiveAll,
    DeleteReport,
    DeleteOld,
    Restore,
    ConfigurationSave,
};

// A path's points are shared out among shards, each its own test with its
// own data root and server: point k goes to shard k mod shards.
struct WalkCase {
    std::string name;
    WritePath path;
    int shard = 0;
    int shards = 1;
};

void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.name;
}

// What the list says of one report.
struct Listed {
    std::string label;
    SCA_ULONG sets = 0;
    SCA_ULONG files = 0;
    SCA_UINT64 space = 0;
    std::string file;

    auto Figures() const { return std::tie(label, sets, files, space); }
    bool operator==(const Listed& o) const { return Figures() == o.Figures(); }
};

std::ostream& operator<<(std::ostream& os, const Listed& l)
{
    return os << "'" << l.label << "' " << l.sets << " sets, " << l.files << " duplicates, " << l.space << " bytes";
}

using Listing = std::map<SCA_ULONG, Listed>;

std::string Describe(const Listing& listing)
{
    std::ostringstream os;
    for (const auto& [id, l] : listing)
        os << "  " << id << ": " << l << "\n";
    return os.str();
}

// The sealed values of the data root's configurations, opened with the key
// file: "<file>: <field>=<value>" for each "F<field>\0PMS1:..." line of the
// product and the user configuration. The server seals a value again at
// each save (a new nonce), so the values are compared, not their bytes.
std::multiset<std::string> SealedValues(const fs::path& root, const fs::path& keyFile)
{
    SCA_SecretBox box;
    EXPECT_TRUE(box.LoadKey(keyFile.c_str(), 0)) << keyFile;
    std::multiset<std::string> out;
    for (const char* name : {"pelmr.conf", "user.conf"}) {
        std::ifstream in(root / name, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            std::size_t at = line.find("\\0PMS1:");
            if (at == std::string::npos)
                continue;
            std::string plain;
            if (!box.Open(line.c_str() + at + 2, &plain))
                plain = "(cannot be opened: " + line.substr(at + 2) + ")";
            out.insert(std::string(name) + ": " + line.substr(1, at - 1) + "=" + plain);
        }
    }
    return out;
}

// Another data root's key.
const std::string kOtherKey(SCA_SECRET_KEY_SIZE, 'k');

// What befalls a key file under a running server.
std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> KeyEvents()
{
    return {{"taken away", [](const fs::path& key) { fs::remove(key); }},
            {"replaced by another data root's key",
             [](const fs::path& key) {
                 fs::remove(key);
                 std::ofstream(key, std::ios::binary) << kOtherKey;
             }},
            {"damaged", [](const fs::path& key) { std::ofstream(key, std::ios::binary | std::ios::trunc) << "x"; }}};
}

void CopyTree(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::remove_all(to, ec);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

class CrashPointWalk : public pelmr_test::PelimorFixture, public testing::WithParamInterface<WalkCase> {
protected:
    void SetUp() override
    {
        PelimorFixture::SetUp();
        m_port = pelmr_test::FreePort();
        // A handful of duplicate sets; the first file of each is the oldest.
        for (int i = 0; i < 4; ++i) {
            std::string content(3000 + 700 * i, static_cast<char>('a' + i));
            WriteFile("data/a/f" + std::to_string(i) + ".bin", content);
            WriteFile("data/b/f" + std::to_string(i) + ".bin", content);
            fs::last_write_time(Path("data/a/f" + std::to_string(i) + ".bin"),
                                fs::file_time_type::clock::now() - std::chrono::hours(1));
        }
        for (const char* d : {"in", "archive", "saved", "db"})
            fs::create_directories(Path(d));
    }

    fs::path Root() const { return Path("server-home"); }

    // Starts pelmrs on the data root; env adds the hook's settings. In the
    // sanitizer build the hook comes before the sanitizer's runtime, which
    // would refuse that order: its check is turned off on top of the run's
    // own options, which the server keeps as every other server of the run
    // does (tests/sanitize.sh sets the leak check's walk of thread-local
    // blocks aside there).
    std::unique_ptr<ServerProcess> Launch(const std::vector<std::string>& env = {})
    {
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        std::vector<std::string> all{"PELMR_HOME=" + Root().string(),
                                     "ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") +
                                         (sanitizer && *sanitizer ? ":" : "") + "verify_asan_link_order=0"};
        all.insert(all.end(), env.begin(), env.end());
        return std::make_unique<ServerProcess>(
            Path("server.out"),
            std::vector<std::string>{"-console", "-control_port", std::to_string(m_port), "-web_access_port", "0"}, -1,
            all);
    }

    // Launch, waiting for the end of the start. A port another test took
    // since it was drawn is exchanged for a fresh one: the certificate is
    // the data root's, so pelimor's pin of it holds on the new port.
    std::unique_ptr<ServerProcess> Start(const std::vector<std::string>& env = {})
    {
        for (int attempt = 1;; ++attempt) {
            auto server = Launch(env);
            if (Up(*server) || attempt == 5 || !pelmr_test::SaysPortTaken(server->Output(), m_port))
                return server;
            m_port = pelmr_test::FreePort();
        }
    }

    // True once the server has finished its start; false when it ended.
    static bool Up(ServerProcess& server)
    {
        return server.WaitForText("Pelimor Server Initialization Completed") && !server.HasExited();
    }

    // pelimor's connect, the TLS handshake included, is bounded by a second:
    // an instrumented server on a loaded machine can miss it. A door that
    // could not connect made no request, so it is run again.
    RunResult Door(const std::vector<std::string>& args, int limitSeconds = 120)
    {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"-host", "127.0.0.1", "-port", std::to_string(m_port)});
        for (int attempt = 1;; ++attempt) {
            RunResult r = FinishProgram(StartProgram(PELIMOR_PATH, all), limitSeconds);
            if (r.code == 0 || attempt == 5 || !Contains(r.out, "\nCannot connect to Pelimor Server @ 127.0.0.1:"))
                return r;
        }
    }

    // The server's list of reports, each entry checked against its file:
    // the file is there, loads, and holds the listed figures; every report
    // file of the reports directory is listed.
    Listing CheckedListing(const std::string& when)
    {
        Listing out;
        SCA_PelimorInterface client;
        SCA_ULONG error = 0, status = 0, userId = 0, rights = 0;
        if (!client.Connect("127.0.0.1", m_port, 10000, &error) ||
            !client.Login("admin", "vetro", &status, &userId, &rights) || status != 1) {
            ADD_FAILURE() << when << ": cannot log in, error " << error;
            return out;
        }
        SCA_DupReportIndex index(nullptr, nullptr, nullptr);
        SCA_ULONG reportsStatus = 0;
        if (!client.GetReportIndex(0, &reportsStatus, &index)) {
            ADD_FAILURE() << when << ": cannot get the report index";
            return out;
        }
        std::set<std::string> listedFiles;
        for (SCA_ListItem<SCA_DupReportInfo*>& item : index) {
            SCA_DupReportInfo* info = item.element;
            Listed l{info->GetLabel(), info->GetDupSets(), info->GetDupFiles(), info->GetDiskSpace(),
                     info->GetFileName()};
            out[info->GetReportId()] = l;
            listedFiles.insert(fs::path(l.file).filename().string());
            SCA_DupReport report(nullptr, nullptr, nullptr);
            SCA_ULONG loadError = 0;
            if (!report.Load(l.file.c_str(), nullptr, 1, &loadError)) {
                ADD_FAILURE() << when << ": report " << info->GetReportId() << " (" << l.file
                              << ") is listed but does not load, error " << loadError;
                continue;
            }
            SCA_ULONG files = 0;
            for (SCA_ListItem<SCA_DupSet*>& set : *report.GetSetList())
                files += set.element->GetFileCount() - 1;
            EXPECT_EQ(report.GetDupSetCount(), l.sets) << when << ": report " << info->GetReportId() << " " << l;
            EXPECT_EQ(files, l.files) << when << ": report " << info->GetReportId() << " " << l;
        }
        for (const auto& e : fs::directory_iterator(Root() / "reports")) {
            std::string name = e.path().filename().string();
            if (name.rfind("report_", 0) == 0 && e.path().extension() == ".bkr") {
                EXPECT_TRUE(listedFiles.count(name)) << when << ": " << name << " is not listed\n" << Describe(out);
            }
        }
        return out;
    }

    // Lays out the data root the path starts from (the server stopped).
    void MakeBaseline(WritePath path)
    {
        std::string tree = Path("data").string();
        std::string saved = Path("saved/photos.html").string();
        std::string db = Path("db/reports.db").string();
        fs::create_directories(Root());
        {
            // The configurations are made as the server's own, in its root.
            ScopedHome scope(Root().string());
            SPP_Config config;
            ASSERT_TRUE(config.Init("pelmr", nullptr));
            ASSERT_TRUE(config.LoadConfig(nullptr));
            config.SetControlPort(m_port);
            ASSERT_TRUE(config.SaveConfig(nullptr));
            SCA_DupConfigUser user(&config, nullptr);
            ASSERT_TRUE(user.Init(&config, nullptr));
            ASSERT_TRUE(user.LoadOrCreateConfig(&config));
            if (path == WritePath::CommandSaveToDatabase) {
                user.SetEnableOdbc(1);
                user.SetOdbcDataSource(("Driver=SQLite3;Database=" + db + ";Timeout=30000").c_str());
            }
            SCA_DupCommand command(&user);
            command.SetName("Photos");
            ASSERT_TRUE(command.AddInputDir(tree.c_str()));
            if (path == WritePath::CommandSaveToFile || path == WritePath::CommandSaveToDatabase) {
                command.SetSaveReport(1);
                command.SetSaveReportFormat(path == WritePath::CommandSaveToFile ? SPP_REPORT_HTML : SPP_REPORT_SQL);
                command.SetSaveReportMode(5);
                command.SetSaveReportFile(path == WritePath::CommandSaveToFile ? saved.c_str() : "");
            }
            if (path == WritePath::RemovalRewrite) {
                SCA_DupAction* action = nullptr;
                ASSERT_TRUE(command.AddAction(&action));
                action->SetOriginalMode(SCA_DUP_ORIGINAL_OLDEST);
                action->SetActionType(SCA_DUP_ACTION_DELETE);
                command.SetActionsMode(SCA_DUP_ACTIONS_EXECUTE);
            }
            SCA_ULONG id = 0;
            ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
            ASSERT_TRUE(user.SaveConfig(nullptr));
        }
        auto server = Start();
        ASSERT_TRUE(Up(*server)) << server->Output();
        // A sealed secret to keep: a server user's password.
        RunResult r = Door({"-server_add_user", "-user_name", "bob", "-user_password", "Bob-s3cret"});
        ASSERT_EQ(r.code, 0) << r.out;
        if (path == WritePath::Restore) {
            // The backup holds a command the server has not at the kill.
            r = Door({"-server_add_command", "Restored", tree});
            ASSERT_EQ(r.code, 0) << r.out;
            r = Door({"-server_export_config", Path("server.cfg").string()});
            ASSERT_EQ(r.code, 0) << r.out;
            r = Door({"-server_delete_command", "Restored"});
            ASSERT_EQ(r.code, 0) << r.out;
        }
        // Reports of the command acknowledged before the walk: two, so that
        // the first is old; none for the removal, whose run makes its own.
        int runs = path == WritePath::RemovalRewrite || path == WritePath::CommandReport ||
                           path == WritePath::CommandSaveToFile || path == WritePath::CommandSaveToDatabase
                       ? 1
                       : 2;
        if (path == WritePath::RemovalRewrite)
            runs = 0;
        for (int i = 0; i < runs; ++i) {
            r = Door({"-server_execute_command", "Photos"});
            ASSERT_EQ(r.code, 0) << r.out;
        }
        if (path == WritePath::Import) {
            for (const char* label : {"first", "second"}) {
                RunResult local = Pelimor({"-search", tree, "-host", "alpha", "-label", label, "-save_report",
                                           Path(std::string("in/") + label + ".bkr").string(), "-no_results"});
                ASSERT_EQ(local.code, 0) << local.out;
            }
        }
        ASSERT_EQ(server->Stop(), 0) << server->Output();
        CopyTree(Root(), Path("baseline"));
        fs::copy_file(Root() / "secret.key", Path("secret.key.kept"));
    }

    // Puts the path's starting state in place: the data root, the searched
    // folder's files and the folders the door writes to.
    void Reset()
    {
        CopyTree(Path("baseline"), Root());
        for (int i = 0; i < 4; ++i) {
            std::string content(3000 + 700 * i, static_cast<char>('a' + i));
            WriteFile("data/b/f" + std::to_string(i) + ".bin", content);
        }
        for (const char* d : {"archive", "saved", "db"}) {
            fs::remove_all(Path(d));
            fs::create_directories(Path(d));
        }
    }

    std::vector<std::string> DoorArgs(WritePath path) const
    {
        switch (path) {
        case WritePath::CommandReport:
        case WritePath::CommandSaveToFile:
        case WritePath::CommandSaveToDatabase:
        case WritePath::RemovalRewrite: return {"-server_execute_command", "Photos"};
        case WritePath::Import: return {"-server_import_reports", "-reports_dir", Path("in").string()};
        case WritePath::ArchiveAll: return {"-server_archive_all_reports", "-reports_dir", Path("archive").string()};
        case WritePath::DeleteReport: return {"-server_delete_report", "-id", "0"};
        case WritePath::DeleteOld: return {"-server_delete_old_reports"};
        case WritePath::Restore: return {"-server_import_config", Path("server.cfg").string()};
        case WritePath::ConfigurationSave:
            return {"-server_add_user", "-user_name", "carol", "-user_password", "Carol-s3cret"};
        }
        return {};
    }

    // The hook's settings for one run: count only, or kill at point `at`.
    std::vector<std::string> HookEnv(long at) const
    {
        std::vector<std::string> env{
            "LD_PRELOAD=" PELMR_CRASH_HOOK,
            "PELMR_CRASH_PATHS=" + Root().string() + ":" + Path("saved").string() + ":" + Path("db").string(),
            "PELMR_CRASH_ARM=" + Path("armed").string(), "PELMR_CRASH_LOG=" + Path("points.log").string()};
        if (at > 0)
            env.push_back("PELMR_CRASH_AT=" + std::to_string(at));
        return env;
    }

    // Lines of the hook's log.
    std::vector<std::string> Points() const
    {
        std::vector<std::string> out;
        std::ifstream in(Path("points.log"));
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    // Runs the door with the hook armed; waits until the server's file
    // operations settle (they may go on after the answer).
    RunResult ArmedDoor(WritePath path, ServerProcess& server)
    {
        std::ofstream(Path("armed")).put('1');
        RunResult r = Door(DoorArgs(path));
        // The writes that follow the answer are points too: wait until none
        // came for a while (a bound against a hang, not a timing).
        std::size_t seen = Points().size();
        auto quiet = std::chrono::steady_clock::now();
        auto end = quiet + std::chrono::seconds(20);
        while (!server.HasExited() && std::chrono::steady_clock::now() < end &&
               std::chrono::steady_clock::now() - quiet < std::chrono::milliseconds(700)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::size_t now = Points().size();
            if (now != seen) {
                seen = now;
                quiet = std::chrono::steady_clock::now();
            }
        }
        fs::remove(Path("armed"));
        return r;
    }

    // What the door's "done" promises, checked on the restarted server.
    void CheckDoorHeld(WritePath path, const RunResult& door, const Listing& before, const Listing& now,
                       const std::string& when)
    {
        if (path == WritePath::Import) {
            // A report the restarted server lists was never said not to be
            // imported: a kill before its answer is told as not known.
            for (const char* label : {"first", "second"}) {
                const std::string file = Path(std::string("in/") + label + ".bkr").string();
                const bool listed = std::any_of(now.begin(), now.end(), [&](const auto& e) {
                    return e.second.label == label && !before.count(e.first);
                });
                if (!listed)
                    continue;
                EXPECT_FALSE(Contains(door.out, "Cannot import report file - " + file))
                    << when << ": " << label << " is listed\n"
                    << door.out;
                EXPECT_FALSE(Contains(door.out, "Not imported: the import stopped before it - " + file))
                    << when << ": " << label << " is listed\n"
                    << door.out;
            }
        }
        if (path == WritePath::ArchiveAll) {
            // A report the restarted server no longer lists was never said
            // to stay on it: a kill before the removal's answer is told as
            // not known.
            for (const auto& entry : before) {
                if (now.count(entry.first))
                    continue;
                const std::string named = "cannot archive report - " + std::to_string(entry.first) + " (";
                const std::size_t at = door.out.find(named);
                if (at == std::string::npos)
                    continue;
                const std::string line = door.out.substr(at, door.out.find_first_of(";\n", at) - at);
                EXPECT_EQ(line.find("but the server keeps it"), std::string::npos)
                    << when << ": report " << entry.first << " is gone\n"
                    << door.out;
            }
        }
        if (door.code != 0)
            return;
        switch (path) {
        case WritePath::CommandReport:
        case WritePath::CommandSaveToFile:
        case WritePath::CommandSaveToDatabase:
        case WritePath::RemovalRewrite:
            EXPECT_EQ(now.size(), before.size() + 1) << when << ": the run said Ok\n" << Describe(now);
            if (path == WritePath::CommandSaveToFile) {
                // The saved page is whole: it ends its document.
                EXPECT_TRUE(Contains(ReadFile(Path("saved/photos.html")), "</html>")) << when << ": the run said Ok";
            }
            if (path == WritePath::CommandSaveToDatabase) {
                // The database holds the report: an export from it finds it.
                fs::remove_all(Path("exported"));
                fs::create_directories(Path("exported"));
                RunResult r =
                    Door({"-server_export_reports", "-reports_dir", Path("exported").string(), "-mode", "SQL"});
                EXPECT_EQ(r.code, 0) << when << "\n" << r.out;
                EXPECT_EQ(std::distance(fs::directory_iterator(Path("exported")), fs::directory_iterator()), 1)
                    << when << ": the run said Ok\n"
                    << r.out;
            }
            break;
        case WritePath::Import:
            EXPECT_EQ(now.size(), before.size() + 2) << when << ": the import said done\n" << Describe(now);
            break;
        case WritePath::ArchiveAll:
            EXPECT_TRUE(now.empty()) << when << ": the archive said done\n" << Describe(now);
            EXPECT_EQ(std::distance(fs::directory_iterator(Path("archive")), fs::directory_iterator()),
                      static_cast<long>(before.size()))
                << when;
            break;
        case WritePath::DeleteReport:
            EXPECT_EQ(now.count(0), 0u) << when << ": the delete said done\n" << Describe(now);
            break;
        case WritePath::DeleteOld:
            EXPECT_EQ(now.size(), 1u) << when << ": delete old said done\n" << Describe(now);
            break;
        case WritePath::Restore: {
            RunResult r = Door({"-server_show_commands"});
            EXPECT_TRUE(Contains(r.out, " - Restored ")) << when << ": the restore said done\n" << r.out;
            break;
        }
        case WritePath::ConfigurationSave: {
            RunResult r = Door({"-server_show_users"});
            EXPECT_TRUE(Contains(r.out, "carol")) << when << ": the user was added\n" << r.out;
            break;
        }
        }
    }

    // Every report is as before the door or as the door leaves it; the
    // removal's report may stand between the two.
    void CheckReports(WritePath path, const Listing& before, const Listing& after, const Listing& now,
                      const std::string& when)
    {
        std::set<SCA_ULONG> ids;
        for (const Listing* l : {&before, &after, &now})
            for (const auto& e : *l)
                ids.insert(e.first);
        for (SCA_ULONG id : ids) {
            auto was = before.find(id), will = after.find(id), is = now.find(id);
            std::optional<Listed> a, b, c;
            if (was != before.end())
                a = was->second;
            if (will != after.end())
                b = will->second;
            if (is != now.end())
                c = is->second;
            bool ok = c == a || c == b;
            if (!ok && path == WritePath::RemovalRewrite && b && c)
                ok = c->label == b->label && c->sets >= b->sets;
            EXPECT_TRUE(ok) << when << ": report " << id << "\nbefore:\n"
                            << Describe(before) << "after the door:\n"
                            << Describe(after) << "now:\n"
                            << Describe(now);
        }
    }

    // A data root that keeps its sealed values across a start and a stop, or
    // whose start is refused naming the key file.
    void CheckSealedKept(const std::multiset<std::string>& sealed, ServerProcess& server, const std::string& when)
    {
        if (!Up(server)) {
            EXPECT_TRUE(Contains(server.Output(), "secret.key")) << when << ": refused without naming the key file\n"
                                                                 << server.Output();
            return;
        }
        EXPECT_EQ(server.Stop(), 0) << when;
        EXPECT_EQ(SealedValues(Root(), Path("secret.key.kept")), sealed) << when << ": a sealed value changed";
    }

    class ScopedHome {
    public:
        explicit ScopedHome(const std::string& root)
        {
            const char* old = std::getenv("PELMR_HOME");
            m_old = old ? old : "";
            setenv("PELMR_HOME", root.c_str(), 1);
        }
        ~ScopedHome() { setenv("PELMR_HOME", m_old.c_str(), 1); }

    private:
        std::string m_old;
    };

    int m_port = 0;
};

TEST_P(CrashPointWalk, EveryPointKeepsWhatWasStored)
{
    const WalkCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakeBaseline(c.path));
    // bob's password at least: the key checks below are not empty.
    ASSERT_GE(SealedValues(Path("baseline"), Path("secret.key.kept")).size(), 1u);

    // The listing before the door and after it, with the points between.
    Listing before, after;
    {
        auto server = Start();
        ASSERT_TRUE(Up(*server)) << server->Output();
        before = CheckedListing("before the door");
        ASSERT_EQ(server->Stop(), 0);
    }
    Reset();
    fs::remove(Path("points.log"));
    {
        auto server = Start(HookEnv(0));
        ASSERT_TRUE(Up(*server)) << server->Output();
        RunResult r = ArmedDoor(c.path, *server);
        ASSERT_EQ(r.code, 0) << r.out;
        after = CheckedListing("after the door");
        ASSERT_EQ(server->Stop(), 0);
    }
    std::vector<std::string> points = Points();
    ASSERT_FALSE(points.empty()) << "the door made no file operation";
    std::multiset<std::string> finalSealed = SealedValues(Root(), Path("secret.key.kept"));
    std::string list;
    for (const std::string& p : points)
        list += "  " + p + "\n";
    std::printf("%s: %zu points\n%s", c.name.c_str(), points.size(), list.c_str());

    int kills = 0;
    std::vector<long> failedAt;
    int failures = testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    for (long at = 1; at <= static_cast<long>(points.size()); ++at) {
        if (at % c.shards != c.shard)
            continue;
        const std::string when = "killed before point " + points[at - 1];
        Reset();
        fs::remove(Path("points.log"));
        RunResult door;
        {
            auto server = Start(HookEnv(at));
            ASSERT_TRUE(Up(*server)) << server->Output();
            door = ArmedDoor(c.path, *server);
            server->WaitExit(std::chrono::seconds(10));
            if (!server->HasExited()) {
                // Not reached in this run: it is killed here instead.
                kill(server->Pid(), SIGKILL);
                server->WaitExit();
            } else {
                ++kills;
            }
        }
        CopyTree(Root(), Path("killed"));
        std::multiset<std::string> sealed = SealedValues(Root(), Path("secret.key.kept"));
        // The sealed values a start leaves: those of the kill (a restore the
        // start carries to its end, those of the restore).
        auto SealedAsLeft = [&](const std::multiset<std::string>& values) {
            return values == sealed || (c.path == WritePath::Restore && values == finalSealed);
        };

        // Started as it was left.
        Listing now;
        {
            auto server = Start();
            ASSERT_TRUE(Up(*server)) << when << "\n" << server->Output();
            now = CheckedListing(when);
            CheckReports(c.path, before, after, now, when);
            CheckDoorHeld(c.path, door, before, now, when);
            // The settings made before the door: its command and its user.
            RunResult commands = Door({"-server_show_commands"});
            EXPECT_TRUE(Contains(commands.out, " - Photos ")) << when << "\n" << commands.out;
            RunResult users = Door({"-server_show_users"});
            EXPECT_TRUE(Contains(users.out, "bob")) << when << "\n" << users.out;
            EXPECT_EQ(server->Stop(), 0) << when << "\n" << server->Output();
            EXPECT_TRUE(SealedAsLeft(SealedValues(Root(), Path("secret.key.kept"))))
                << when << ": a sealed value changed";
        }

        // Started with the searched folder away, then with it back: a start
        // that cannot look at the folder takes nothing out of a report (it
        // may keep sets a removal took that the start with the folder there
        // took out); with the folder back the list is as that start's.
        CopyTree(Path("killed"), Root());
        fs::rename(Path("data"), Path("data.away"));
        {
            const std::string away = when + ", the searched folder away";
            auto server = Start();
            EXPECT_TRUE(Up(*server)) << away << "\n" << server->Output();
            if (!server->HasExited()) {
                Listing whileAway = CheckedListing(away);
                bool kept = whileAway.size() == now.size();
                for (const auto& [id, l] : now) {
                    auto it = whileAway.find(id);
                    kept = kept && it != whileAway.end() && it->second.label == l.label && it->second.sets >= l.sets &&
                           it->second.files >= l.files && it->second.space >= l.space;
                }
                EXPECT_TRUE(kept) << away << "\n" << Describe(whileAway) << "against\n" << Describe(now);
                EXPECT_EQ(server->Stop(), 0) << away << "\n" << server->Output();
            }
        }
        fs::rename(Path("data.away"), Path("data"));
        {
            const std::string back = when + ", the searched folder back";
            auto server = Start();
            EXPECT_TRUE(Up(*server)) << back << "\n" << server->Output();
            if (!server->HasExited()) {
                Listing again = CheckedListing(back);
                EXPECT_EQ(again, now) << back << "\n" << Describe(again);
                EXPECT_EQ(server->Stop(), 0) << back << "\n" << server->Output();
            }
        }

        // Started without the key file: the sealed values stay as they were
        // once the key is back, or the start is refused naming it.
        CopyTree(Path("killed"), Root());
        if (fs::exists(Root() / "secret.key")) {
            fs::rename(Root() / "secret.key", Path("secret.key.away"));
            auto server = Start();
            CheckSealedKept(sealed, *server, when + ", the key file away");
            std::error_code ec;
            fs::remove(Root() / "secret.key", ec);
            fs::rename(Path("secret.key.away"), Root() / "secret.key");
            EXPECT_EQ(SealedValues(Root(), Path("secret.key.kept")), sealed) << when << ", the key file back";
        }
        // Started with another data root's key, then a damaged one, in its
        // place: the same.
        const std::string ownKey = ReadFile(Path("secret.key.kept"));
        for (const auto& [what, bytes] : {std::pair<std::string, std::string>{"another data root's key", kOtherKey},
                                          std::pair<std::string, std::string>{"a damaged key file", "damaged"}}) {
            CopyTree(Path("killed"), Root());
            WriteFile("server-home/secret.key", bytes);
            auto server = Start();
            CheckSealedKept(sealed, *server, when + ", " + what + " at the start");
            WriteFile("server-home/secret.key", ownKey);
            EXPECT_EQ(SealedValues(Root(), Path("secret.key.kept")), sealed) << when << ", the key file back";
        }
        // The key file taken away, replaced by another data root's key, then
        // damaged while the server runs: each next save (a command added, the
        // stop) puts the key back, and every sealed value opens with it as
        // the start left it.
        CopyTree(Path("killed"), Root());
        {
            const std::string running = when + ", the key file spoiled while the server runs";
            auto server = Start();
            ASSERT_TRUE(Up(*server)) << running << "\n" << server->Output();
            int n = 0;
            for (const auto& [what, spoil] : KeyEvents()) {
                spoil(Root() / "secret.key");
                RunResult r = Door({"-server_add_command", "KeyEvent" + std::to_string(++n), Path("data").string()});
                EXPECT_EQ(r.code, 0) << running << ": " << what << "\n" << r.out;
                EXPECT_EQ(ReadFile(Root() / "secret.key"), ownKey) << running << ": " << what;
                EXPECT_TRUE(SealedAsLeft(SealedValues(Root(), Path("secret.key.kept")))) << running << ": " << what;
            }
            fs::remove(Root() / "secret.key");
            EXPECT_EQ(server->Stop(), 0) << running;
            EXPECT_EQ(ReadFile(Root() / "secret.key"), ownKey) << running << ": the stop";
            EXPECT_TRUE(SealedAsLeft(SealedValues(Root(), Path("secret.key.kept")))) << running << ": the stop";
        }
        // The failures so far name their point; the summary lists them.
        int parts = testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        if (parts != failures)
            failedAt.push_back(at);
        failures = parts;
    }
    std::string failed;
    for (long at : failedAt)
        failed += " " + std::to_string(at);
    std::printf("%s: %zu points, %d kills, failed at:%s\n", c.name.c_str(), points.size(), kills,
                failed.empty() ? " none" : failed.c_str());
}

// The path, and how many shards its points are shared among (the database
// path makes fifty and more, most of them SQLite's journal).
std::vector<WalkCase> Cases()
{
    const std::vector<std::tuple<const char*, WritePath, int>> paths{
        {"CommandReport", WritePath::CommandReport, 1},
        {"CommandSaveToFile", WritePath::CommandSaveToFile, 2},
        {"CommandSaveToDatabase", WritePath::CommandSaveToDatabase, 6},
        {"RemovalRewrite", WritePath::RemovalRewrite, 2},
        {"Import", WritePath::Import, 2},
        {"ArchiveAll", WritePath::ArchiveAll, 2},
        {"DeleteReport", WritePath::DeleteReport, 1},
        {"DeleteOld", WritePath::DeleteOld, 1},
        {"Restore", WritePath::Restore, 1},
        {"ConfigurationSave", WritePath::ConfigurationSave, 1},
    };
    std::vector<WalkCase> out;
    for (const auto& [name, path, shards] : paths)
        for (int shard = 0; shard < shards; ++shard)
            out.push_back(WalkCase{shards == 1 ? std::string(name)
                                               : std::string(name) + "_" + std::to_string(shard + 1) + "of" +
                                                     std::to_string(shards),
                                   path, shard, shards});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Paths, CrashPointWalk, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

} // namespace crash_point_walk

#endif
