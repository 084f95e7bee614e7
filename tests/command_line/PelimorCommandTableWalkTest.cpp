// Every command of pelimor's command table, found from the table itself, run
// with names that read as others or as nothing unless shown escaped: search
// commands, users, hosts, labels, titles, shares, directories and files of a
// real pelmrs and of pelimor's own data root. Every message pelimor prints
// shows each name in the one shown form (no raw invisible character, no
// byte that is not UTF-8, no U+FFFD where a name had bytes), so that
// "caf\xe9" and "caf\xe8" never read alike; the messages the faults were
// seen in say what they must. A command or an option of a command that the
// walk does not drive fails it.
//
// The summaries over the server's reports are written, in every format of
// the summary door, through the client's report loader: a document for a
// person shows the names escaped, an export leads back to their bytes.
//
// The walk runs in private network and mount namespaces (root), so that the
// network searches and share listings meet no service this machine runs.
#include "HostileNames.h"
#include "PdfTools.h"
#include "PelimorServerFixture.h"
#include "SCA_ConfigObj.h"
#include "SCA_DupCommand.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReportIndex.h"
#include "SCA_DupReportLoader.h"
#include "SCA_Escape.h"
#include "SCA_Pelimor.h"
#include "SCA_PelimorInterface.h"
#include "SPP_ReportFormat.h"
#include "SmbSandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

// A namespace of its own: the test files are built together.
namespace command_table_walk {

namespace fs = std::filesystem;

using pelmr_test::HostileName;
using pelmr_test::HostileNames;
using pelmr_test::RunResult;

const char kNameReplacement[] = "\xef\xbf\xbd";

// Pieces of the walk's names: a Latin-1 byte pair, a direction mark, a
// zero-width space, a byte order mark and a backslash.
const std::string kE9 = "caf\xe9";
const std::string kE8 = "caf\xe8";
const std::string kMarks = "\xe2\x80\xae\xe2\x80\x8b\xef\xbb\xbf";
const std::string kMarksShown = "\\u202e\\u200b\\ufeff";

class PelimorCommandTableWalkTest : public pelmr_test::PelimorServerFixture {
protected:
    void SetUp() override
    {
        PelimorServerFixture::SetUp();
        m_whyNoNamespaces = m_namespaces.Enter();
    }

    void TearDown() override
    {
        StopServer();
        m_namespaces.Leave();
        PelimorServerFixture::TearDown();
    }

    // pelimor with the arguments, killed past the limit; the run is noted
    // for the coverage of the command table.
    RunResult Run(std::vector<std::string> args, bool server)
    {
        m_driven.push_back(args);
        if (server)
            args.insert(args.end(), {"-host", "127.0.0.1", "-port", std::to_string(Port())});
        return FinishProgram(StartProgram(PELIMOR_PATH, args), 300);
    }

    // Every message of a run shows each name in its shown form.
    void CheckShown(const std::vector<std::string>& args, const RunResult& r)
    {
        std::string line;
        for (const std::string& a : args)
            line += SCA_ShownName(a) + " ";
        SCOPED_TRACE(line);
        EXPECT_TRUE(r.code == 0 || r.code == 1 || r.code == 3) << r.code << "\n" << r.out;
        EXPECT_EQ(r.out.find(kNameReplacement), std::string::npos) << "U+FFFD:\n" << r.out;
        EXPECT_FALSE(pelmr_test::HoldsRawHostileName(r.out)) << "a raw name:\n" << r.out;
        const std::string raw = pelmr_test::RawHostileChar(r.out);
        EXPECT_TRUE(raw.empty()) << raw << " raw:\n" << r.out;
    }

    // Runs, checks the shown form, and checks that each text is shown.
    RunResult Walk(const std::vector<std::string>& args, bool server, const std::vector<std::string>& shows = {})
    {
        RunResult r = Run(args, server);
        CheckShown(args, r);
        for (const std::string& s : shows)
            EXPECT_TRUE(Contains(r.out, s)) << "missing: " << s << "\n" << r.out;
        return r;
    }

    // The commands and options the walk drove, against the command table.
    void CheckCoverage()
    {
        std::map<std::string, std::set<std::string>> used;
        for (const std::vector<std::string>& args : m_driven) {
            const std::string command = args.front().substr(1);
            for (const std::string& a : args)
                if (a.size() > 1 && a[0] == '-')
                    used[command].insert(a.substr(1));
        }
        for (const SCA_Pelimor::CommandRow* row = SCA_Pelimor::GetCommandTable(); row->handler; ++row) {
            EXPECT_TRUE(used.count(row->name)) << "the walk does not drive -" << row->name;
            std::string options = row->options ? row->options : "";
            for (std::size_t at = 0; at < options.size();) {
                std::size_t end = options.find(' ', at);
                if (end == std::string::npos)
                    end = options.size();
                const std::string option = options.substr(at, end - at);
                at = end + 1;
                if (option.empty())
                    continue;
                EXPECT_TRUE(used[row->name].count(option))
                    << "the walk does not drive -" << row->name << " with -" << option;
            }
        }
    }

    // The summaries of every format of the summary door over the server's
    // reports, through the client's report loader; each checked as its
    // reader shows it.
    void WalkSummaries()
    {
        SCA_PelimorInterface client;
        SCA_ULONG error = 0;
        ASSERT_TRUE(client.Connect("127.0.0.1", Port(), 5000, &error)) << error;
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        ASSERT_TRUE(client.Login("admin", "vetro", &status, &userId, &permissions));
        ASSERT_EQ(status, 1u);
        SPP_Config config;
        ASSERT_TRUE(config.Init("pelmr", nullptr));
        ASSERT_TRUE(config.LoadConfig(nullptr));
        SCA_DupConfigUser user(&config, nullptr);
        ASSERT_TRUE(user.Init(&config, nullptr));
        ASSERT_TRUE(user.LoadOrCreateConfig(&config));
        SCA_DupReportIndex index(&config, &user, nullptr);
        SCA_ULONG reportsStatus = 0;
        ASSERT_TRUE(client.GetReportIndex(0, &reportsStatus, &index));
        ASSERT_GE(index.Count(), 2u);
        fs::create_directories(Path("summaries"));
        for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_SUMMARY)) {
            SCOPED_TRACE(f->name);
            const std::string path = (Path("summaries") / (kE9 + " summary." + f->extension)).string();
            SCA_DupReportLoader loader(&config, &user, nullptr, &client);
            ASSERT_TRUE(loader.SaveSummaryReport(&index, path.c_str(), f->code, 0xFFFFFFFFu, 30));
            while (loader.GetProcessStatus() == SCA_STATUS_RUNNING)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ASSERT_EQ(loader.GetProcessStatus(), SCA_STATUS_COMPLETED) << loader.GetFailure();
            loader.StopAll();
            std::vector<std::string> texts;
            bool person = true;
            switch (f->code) {
            case SPP_REPORT_TEXT: texts = {ReadFile(path)}; break;
            case SPP_REPORT_PDF: texts = {pelmr_test::PdfText(path), pelmr_test::PdfInfo(path)}; break;
            case SPP_REPORT_HTML: texts = Texts("html", path); break;
            case SPP_REPORT_XLS: texts = Texts("xlsx", path); break;
            case SPP_REPORT_CSV: texts = Texts("csv", path), person = false; break;
            case SPP_REPORT_XML: texts = Texts("xml", path), person = false; break;
            case SPP_REPORT_JSON: texts = Texts("json", path), person = false; break;
            default: ADD_FAILURE() << "no reader for the summary format " << f->name; continue;
            }
            std::string all;
            for (const std::string& t : texts)
                all += t + "\n";
            EXPECT_EQ(all.find(kNameReplacement), std::string::npos) << "U+FFFD:\n" << all;
            if (person) {
                EXPECT_FALSE(pelmr_test::HoldsRawHostileName(all)) << all;
                const std::string raw = pelmr_test::RawHostileChar(all);
                EXPECT_TRUE(raw.empty()) << raw << " raw:\n" << all;
                // The two hosts read apart; the PDF's text tool breaks the
                // lines of a narrow column, so the host's end is looked for.
                for (const char* shown : {"caf\\xe9", "caf\\xe8"})
                    EXPECT_TRUE(Contains(all, shown)) << shown << "\n" << all;
            } else {
                bool e9 = false, e8 = false;
                for (const std::string& t : texts) {
                    const std::string back = SCA_ReadByteEscapes(t);
                    e9 = e9 || Contains(back, "host " + kE9);
                    e8 = e8 || Contains(back, "host " + kE8);
                }
                EXPECT_TRUE(e9 && e8) << all;
            }
        }
    }

    std::vector<std::string> Texts(const char* format, const std::string& file)
    {
        RunResult r = RunProgram("/usr/bin/python3", {std::string(PELMR_TESTS_DIR) + "/command_line/document_texts.py",
                                                      format, file, "--nul"});
        EXPECT_EQ(r.code, 0) << format << " reader refused " << file << ": " << r.out;
        std::vector<std::string> texts;
        std::size_t from = 0;
        for (std::size_t end; (end = r.out.find('\0', from)) != std::string::npos; from = end + 1)
            texts.push_back(r.out.substr(from, end - from));
        return texts;
    }

    pelmr_test::PrivateNamespaces m_namespaces;
    std::string m_whyNoNamespaces;
    std::vector<std::vector<std::string>> m_driven;
};

TEST_F(PelimorCommandTableWalkTest, EveryCommandShowsEveryNameInItsOwnForm)
{
    REQUIRE_SERVER();
    if (!m_whyNoNamespaces.empty())
        GTEST_SKIP() << m_whyNoNamespaces;

    // The searched tree: every hostile name as a directory holding a file of
    // that name and its twin.
    std::vector<std::string> inputs;
    std::size_t size = 1000;
    for (const HostileName& n : HostileNames()) {
        const std::string content(size += 37, n.label[0]);
        WriteFile("walk/" + n.bytes + "/" + n.bytes, content);
        WriteFile("walk/" + n.bytes + "/twin/" + n.bytes, content);
        inputs.push_back(Path("walk/" + n.bytes).string());
    }
    const std::string tree = Path("walk").string();
    // The self-tests write their search command as an XML file, which holds
    // characters but no byte that is not UTF-8: their tree has every
    // invisible character instead.
    const std::string marksDir = Path("walk/" + kMarks + "marks").string();
    WriteFile("walk/" + kMarks + "marks/a/" + kMarks, std::string(1700, 'm'));
    WriteFile("walk/" + kMarks + "marks/b/" + kMarks, std::string(1700, 'm'));
    // Directories whose names hold every hostile piece; a relative one with
    // a backslash, which is a character of a name here.
    const std::string reports = Path("reports " + kE9 + " b\\s" + kMarks).string();
    const std::string exported = Path("export " + kE8 + " b\\s" + kMarks).string();
    const std::string archive = Path("archive " + kE9 + kMarks).string();
    const std::string downloads = Path("batch " + kE9 + kMarks).string();
    const std::string cmds = Path("cmds " + kE9 + kMarks).string();
    for (const std::string& d : {reports, exported, archive, downloads, cmds})
        fs::create_directories(d);
    WriteFile("work/x\\y/a.txt", std::string(1500, 'y'));
    WriteFile("work/x\\y/b.txt", std::string(1500, 'y'));

    const std::string sweep = "Sweep " + kE9 +
                              "\xe2\x80\xae"
                              "evil";
    const std::string gone = "Gone\xe2\x80\xae"
                             "away";
    const std::string cmdE9 = "cmd " + kE9;
    const std::string cmdE8 = "cmd " + kE8;
    const std::string local = "local " + kE9 + kMarks;
    const std::string fromXml = "xml" + kMarks;
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        SCA_DupCommand walk(&user);
        walk.SetName(sweep.c_str());
        for (const std::string& in : inputs)
            ASSERT_TRUE(walk.AddInputDir(in.c_str()));
        SCA_ULONG id = 0;
        ASSERT_TRUE(user.GetCommandList()->AddCommand(&walk, &id));
        for (const auto& [name, input] : {std::pair{gone, "missing/" + kE9 + ".txt"},
                                          std::pair{cmdE9, "missing/" + kE9}, std::pair{cmdE8, "missing/" + kE8}}) {
            SCA_DupCommand lost(&user);
            lost.SetName(name.c_str());
            ASSERT_TRUE(lost.AddInputDir(Path(input).c_str()));
            ASSERT_TRUE(user.GetCommandList()->AddCommand(&lost, &id));
        }
    });
    EditUserConfig([&](SCA_DupConfigUser& user) {
        SCA_DupCommand command(&user);
        command.SetName(local.c_str());
        command.AddInputDir(tree.c_str());
        SCA_ULONG id = 0;
        ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
        command.SetName(fromXml.c_str());
        ASSERT_TRUE(command.ExportXml(nullptr, (cmds + "/x " + kE9 + ".xml").c_str()));
    });
    WriteFile(fs::relative(cmds + "/bad " + kE8 + ".xml", Root()).string(), "<not a command");
    StartServer();

    // --- Local commands. -----------------------------------------------------
    Walk({"-search", "-dir", tree}, false);
    // The searched folder x\y is itself in the report's inputs.
    Walk({"-search", Path("work/x\\y").string()}, false, {"/work/x\\\\y\n"});
    Walk({"-search", tree, "-exclude_dir", inputs.front() + "/twin"}, false);
    Walk({"-search", tree, "-exclude_dir", Path("gone-" + kE9 + kMarks).string()}, false,
         {"/gone-caf\\xe9" + kMarksShown + " - Excluded Directory Does Not Exist"});
    Walk({"-search", "-server", "host " + kE9 + ";host" + kMarks}, false);
    Walk({"-search", "-network"}, false);
    Walk({"-execute", local}, false, {"local caf\\xe9" + kMarksShown});
    Walk({"-execute", "no such " + kE9}, false, {"no such caf\\xe9"});
    Walk({"-execute", local, "-server", "host " + kE8}, false);
    Walk({"-execute", local, "-network"}, false);
    // Two reports of two hosts for the server's listings and analyses.
    for (const std::string& host : {kE9, kE8})
        Walk({"-execute", local, "-host", "host " + host, "-label", "label " + host + kMarks, "-title",
              "title " + host + kMarks, "-save_report", reports + "/" + host + ".bkr"},
             false);
    WriteFile(fs::relative(reports + "/bad " + kE9 + ".bkr", Root()).string(), "no report");
    Walk({"-batch_execute", cmds}, false, {"bad caf\\xe8.xml", "xml" + kMarksShown, "x caf\\xe9.xml"});
    Walk({"-validate_report", reports + "/" + kE9 + ".bkr"}, false, {"local caf\\xe9" + kMarksShown, "host caf\\xe9"});
    Walk({"-validate_report", reports + "/bad " + kE9 + ".bkr"}, false);
    Walk({"-test", marksDir, "-single_test", "Test Duplicates SHA512"}, false);
    Walk({"-test", marksDir, "-start_test", "Test Text Summary", "-stop_test", "Test CSV Report", "-i", "1",
          "-test_database"},
         false);
    Walk({"-show_commands"}, false, {"local caf\\xe9" + kMarksShown});
    Walk({"-check_updates"}, false);
    Walk({"-help"}, false);
    Walk({"-v"}, false);

    // --- Server commands. ----------------------------------------------------
    Walk({"-server_about", "-user", "admin", "-password", "vetro"}, true);
    Walk({"-server_status"}, true);
    Walk({"-server_show_commands"}, true, {"Sweep caf\\xe9\\u202eevil", "cmd caf\\xe9", "cmd caf\\xe8"});
    Walk({"-server_add_command", "added " + kE9 + kMarks, inputs.front()}, true,
         {"added caf\\xe9" + kMarksShown + " - command added."});
    Walk({"-server_command_status", sweep}, true);
    Walk({"-server_command_debug_status", sweep}, true, {"Sweep caf\\xe9\\u202eevil"});
    Walk({"-server_execute_command", sweep}, true, {"Command Name                   - Sweep caf\\xe9\\u202eevil"});
    Walk({"-server_execute_command", gone}, true, {"/missing/caf\\xe9.txt"});
    Walk({"-server_command_errors", gone}, true, {"/missing/caf\\xe9.txt"});
    // The server's reasons name the command as every message does: the two
    // commands read apart.
    Walk({"-server_start_command", cmdE9}, true,
         {"Unable to start command: cmd caf\\xe9 (Cannot start command - cmd caf\\xe9 ("});
    Walk({"-server_start_command", cmdE8, "-active"}, true,
         {"Unable to start command: cmd caf\\xe8 (Cannot start command - cmd caf\\xe8 ("});
    Walk({"-server_start_all_commands", "-active"}, true);
    Walk({"-server_pause_command", sweep}, true);
    Walk({"-server_resume_command", sweep}, true);
    Walk({"-server_stop_command", sweep}, true);
    Walk({"-server_stop_all_commands"}, true);
    Walk({"-server_import_reports", "-reports_dir", reports}, true, {"bad caf\\xe9.bkr"});
    Walk({"-server_import_reports", "-reports_dir", reports, "-mode", "SQL"}, true);
    Walk({"-server_show_reports"}, true, {"local caf\\xe9" + kMarksShown});
    Walk({"-server_export_reports", "-reports_dir", exported}, true);
    // The reports land in the directory named, a backslash in its name and
    // all.
    std::size_t exportedFiles = 0;
    for (const auto& e : fs::directory_iterator(exported))
        exportedFiles += e.path().extension() == ".bkr";
    EXPECT_GE(exportedFiles, 2u) << SCA_ShownName(exported);
    Walk({"-server_export_reports", "-reports_dir", exported, "-mode", "SQL"}, true);
    Walk({"-server_analyze_hosts", "-save_pdf_report", exported + "/hosts " + kE9 + ".pdf"}, true,
         {"host caf\\xe9", "host caf\\xe8"});
    Walk({"-server_analyze_users", "-save_pdf_report", exported + "/users " + kE9 + ".pdf"}, true);
    WalkSummaries();
    Walk({"-server_map_network_share", "-share_name", "\\\\host " + kE9 + "\\share" + kMarks, "-drive_letter", "x",
          "-share_user", "user " + kE9, "-share_password", "secret"},
         true);
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_PELIMOR_BATCH)) {
        Walk({"-server_batch_search", "-command", cmdE9, "-server", "host " + kE9 + ";host " + kE8 + kMarks,
              std::string("-") + f->batchOption, downloads},
             true);
        Walk({"-server_batch_search_test", "-i", "1", "-command", sweep, "-server", "host " + kE9,
              std::string("-") + f->batchOption, downloads},
             true);
    }
    const std::string config = exported + "/config " + kE9 + ".cfg";
    Walk({"-server_export_config", config}, true, {"exported to - " + SCA_ShownName(config)});
    Walk({"-server_import_config", config}, true);
    Walk({"-server_add_user", "-user_name", kE9, "-user_password", "first"}, true, {"User 'caf\\xe9' added."});
    Walk({"-server_add_user", "-user_name", kE8, "-user_password", "second"}, true, {"User 'caf\\xe8' added."});
    Walk({"-server_add_user", "-user_name", kE9, "-user_password", "again"}, true);
    Walk({"-server_show_users"}, true, {"caf\\xe9", "caf\\xe8"});
    Walk({"-server_delete_user", "-user_name", kE9}, true, {"User 'caf\\xe9' deleted."});
    Walk({"-server_test", marksDir, "-single_test", "Test Duplicates 1"}, true);
    Walk({"-server_test", marksDir, "-start_test", "Test Text Summary", "-stop_test", "Test CSV Report", "-i", "1",
          "-test_database"},
         true);
    Walk({"-server_debug_log"}, true, {"cmd caf\\xe9", "cmd caf\\xe8"});
    Walk({"-server_clear_debug_log"}, true);

    // --- What takes things away, last. ---------------------------------------
    Walk({"-server_archive_old_reports", "-reports_dir", archive}, true);
    Walk({"-server_delete_old_reports"}, true);
    Walk({"-server_delete_report", "-id", "4000000000"}, true);
    Walk({"-server_archive_all_reports", "-reports_dir", archive}, true);
    Walk({"-server_delete_all_reports"}, true);
    Walk({"-server_delete_command", cmdE9}, true, {"cmd caf\\xe9 - command deleted."});
    Walk({"-server_delete_all_commands"}, true, {"cmd caf\\xe8"});
    Walk({"-server_delete_all_users"}, true);

    CheckCoverage();
}

} // namespace command_table_walk
