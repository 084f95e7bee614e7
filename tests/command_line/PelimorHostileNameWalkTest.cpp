// Every hostile name, each with a twin of the same content so that it lands
// in a duplicate set, searched by pelimor and carried through each door that
// shows a name: the console and every report and summary of the report
// format table. A door for a person (the console, text, HTML, PDF, the
// workbook) shows the one escaped form; an export (CSV, JSON, XML) holds a
// form that leads back to the bytes. No door shows a raw name that reads as
// another, nor U+FFFD where the name had bytes, so caf\xe9 and caf\xe8 never
// read alike. The command, the host, the label and the title of the run are
// hostile names too, and so are the extensions the summaries' charts list.
#include "HostileNames.h"
#include "PdfTools.h"
#include "PelimorFixture.h"
#include "PelimorServerFixture.h"
#include "SCA_DupAction.h"
#include "SCA_DupCommand.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_Escape.h"
#include "SPP_ReportFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using pelmr_test::HostileName;
using pelmr_test::HostileNames;
using pelmr_test::RunResult;

enum class NameReader { Console, Plain, Pdf, Html, Csv, Json, Xml, Xlsx };

struct NameDoor {
    std::string label;
    std::string option; // pelimor's save option; empty for the console
    std::string file;
    NameReader reader;
    bool forPerson; // the escaped form, else a form that leads back to the bytes
    std::size_t keep; // a summary shortens a long path in its middle: how much of its end shows (0: all)
    // A summary that lists only its largest sets: how many (0: every set).
    std::size_t topSets = 0;
};

void PrintTo(const NameDoor& d, std::ostream* os)
{
    *os << d.label;
}

const char kNameReplacement[] = "\xef\xbf\xbd";

// Every hostile name but the plain longest one, joined: the run's command,
// host, label and title.
std::string HostileText(const char* head)
{
    std::string text = head;
    for (const HostileName& n : HostileNames())
        if (n.bytes != n.shown)
            text += " " + n.bytes;
    return text;
}

// The report and summary doors of pelimor's save options, read from the
// report format table: each format's reader and whether a person reads it.
// A format of the table without a reader here fails the walk.
std::vector<NameDoor> Doors()
{
    std::vector<NameDoor> doors{{"Console", "", "", NameReader::Console, true, 12}};
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_PELIMOR)) {
        if (!f->file)
            continue;
        NameReader reader;
        bool person;
        switch (f->code) {
        case SPP_REPORT_HTML: reader = NameReader::Html, person = true; break;
        case SPP_REPORT_TEXT: reader = NameReader::Plain, person = true; break;
        case SPP_REPORT_PDF: reader = NameReader::Pdf, person = true; break;
        case SPP_REPORT_XLS: reader = NameReader::Xlsx, person = true; break;
        case SPP_REPORT_CSV: reader = NameReader::Csv, person = false; break;
        case SPP_REPORT_JSON: reader = NameReader::Json, person = false; break;
        case SPP_REPORT_XML: reader = NameReader::Xml, person = false; break;
        // The report file keeps the names' bytes; -validate_report and the
        // server's listings show what it holds (the command table walk).
        case SPP_REPORT_BKR: continue;
        default: ADD_FAILURE() << "no reader for the format " << f->name; continue;
        }
        const std::string ext = f->extension;
        doors.push_back(
            {std::string(f->name) + "Report", std::string("-") + f->reportOption, "r." + ext, reader, person, 0});
        if (f->summaryOption) {
            // The text, CSV and PDF summaries shorten a long path to its
            // last 24 characters; the workbook's lists its 10 largest sets.
            const bool shortens = f->code == SPP_REPORT_TEXT || f->code == SPP_REPORT_CSV || f->code == SPP_REPORT_PDF;
            doors.push_back({std::string(f->name) + "Summary", std::string("-") + f->summaryOption, "s." + ext, reader,
                             person, shortens ? 24u : 0u, f->code == SPP_REPORT_XLS ? 10u : 0u});
        }
    }
    return doors;
}

class PelimorHostileNameWalkTest : public pelmr_test::PelimorFixture, public testing::WithParamInterface<NameDoor> {
protected:
    // Sets of different sizes, so each name has a set of its own; a smaller
    // pair of each name's extension ("e3.caf\xe9"), and a saved command of
    // a hostile name over them.
    void SetUp() override
    {
        PelimorFixture::SetUp();
        fs::create_directories(Path("out"));
        std::size_t size = 1000;
        std::size_t small = 200;
        std::size_t i = 0;
        for (const HostileName& n : HostileNames()) {
            const std::string content(size += 37, n.label[0]);
            WriteFile("tree/a/" + n.bytes, content);
            WriteFile("tree/b/" + n.bytes, content);
            if (n.bytes == n.shown)
                continue;
            std::string ext = n.bytes.substr(0, n.bytes.rfind('.'));
            std::replace(ext.begin(), ext.end(), '.', '_');
            const std::string file = "e" + std::to_string(i++) + "." + ext;
            const std::string twin(small += 7, 'x');
            WriteFile("tree/ext/" + file, twin);
            WriteFile("tree/ext2/" + file, twin);
        }
        EditUserConfig([&](SCA_DupConfigUser& user) {
            SCA_DupCommand command(&user);
            command.SetName(HostileText("command").c_str());
            command.AddInputDir(Path("tree").c_str());
            SCA_ULONG id = 0;
            ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
        });
    }

    // The texts of a document, each whole (line ends kept).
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

    // The run of the saved command with its host, label and title hostile.
    RunResult RunCommand(std::vector<std::string> args)
    {
        std::vector<std::string> all{"-execute", HostileText("command"), "-host",  HostileText("host"),
                                     "-label",   HostileText("label"),   "-title", HostileText("title")};
        all.insert(all.end(), args.begin(), args.end());
        return Pelimor(all);
    }

    // What the door shows, as texts: the document's own reader where the
    // format has one, else the whole output as one text.
    std::vector<std::string> DoorTexts(const NameDoor& door)
    {
        if (door.reader == NameReader::Console) {
            // Each name as a searched directory of its own: the summary on
            // the console names the input. Then the command's listing.
            std::vector<std::string> texts;
            for (const HostileName& n : HostileNames()) {
                fs::create_directories(Path("in") / n.bytes);
                RunResult r = Pelimor({"-search", (Path("in") / n.bytes).string()});
                EXPECT_EQ(r.code, 0) << r.out;
                texts.push_back(r.out);
            }
            RunResult r = RunCommand({});
            EXPECT_EQ(r.code, 0) << r.out;
            texts.push_back(r.out);
            return texts;
        }
        const std::string out = Path("out/" + door.file).string();
        RunResult r = RunCommand({door.option, out});
        EXPECT_EQ(r.code, 0) << r.out;
        switch (door.reader) {
        case NameReader::Plain: return {ReadFile(out)};
        case NameReader::Pdf: {
            // The text tool splits a long word where the writer drew it in
            // two runs; no file name here holds a blank. The document's
            // properties (its title) are shown too.
            std::string text = pelmr_test::PdfText(out);
            std::erase(text, ' ');
            return {text, pelmr_test::PdfInfo(out)};
        }
        case NameReader::Html: return Texts("html", out);
        case NameReader::Csv: return Texts("csv", out);
        case NameReader::Json: return Texts("json", out);
        case NameReader::Xml: return Texts("xml", out);
        case NameReader::Xlsx: return Texts("xlsx", out);
        case NameReader::Console: break;
        }
        return {};
    }
};

TEST_P(PelimorHostileNameWalkTest, EveryNameShowsInItsOwnForm)
{
    const NameDoor& door = GetParam();
    const std::vector<std::string> texts = DoorTexts(door);
    ASSERT_FALSE(texts.empty());
    for (const std::string& t : texts) {
        EXPECT_EQ(t.find(kNameReplacement), std::string::npos) << door.label << " shows U+FFFD:\n" << t;
        if (door.forPerson) {
            EXPECT_FALSE(pelmr_test::HoldsRawHostileName(t)) << door.label << " shows a raw name:\n" << t;
            const std::string raw = pelmr_test::RawHostileChar(t);
            EXPECT_TRUE(raw.empty()) << door.label << " shows " << raw << " raw:\n" << t;
        }
    }
    const std::vector<HostileName>& names = HostileNames();
    // On the console, each name's own search names its input.
    if (door.reader == NameReader::Console) {
        ASSERT_GT(texts.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string& shown = names[i].shown;
            EXPECT_TRUE(Contains(texts[i], shown.substr(shown.size() > door.keep ? shown.size() - door.keep : 0)))
                << names[i].label << "'s input is not shown as " << shown << ":\n"
                << texts[i];
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const HostileName& n = names[i];
        // The sets grow with the name's place in the table.
        if (door.topSets && i + door.topSets < names.size())
            continue;
        // A summary keeps a long path's end: look for the name's end there.
        const std::size_t keep = door.keep ? door.keep : std::string::npos;
        const std::string shown = n.shown.size() >= keep ? n.shown.substr(n.shown.size() - keep) : "/" + n.shown;
        bool found = false;
        for (const std::string& t : texts) {
            if (door.forPerson) {
                found = found || t.find(shown) != std::string::npos;
            } else {
                // The bytes come back from the export's escape; a control
                // character a format cannot hold is written as it is shown.
                const std::string back = SCA_ReadByteEscapes(t);
                const std::string bytes = "/" + n.bytes;
                found = found || (back.size() >= bytes.size() && back.ends_with(bytes)) ||
                        (door.keep && t.ends_with(shown)) || t.ends_with("/" + n.shown);
            }
        }
        EXPECT_TRUE(found) << door.label << " does not show " << n.label << " as " << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(Doors, PelimorHostileNameWalkTest, testing::ValuesIn(Doors()),
                         [](const testing::TestParamInfo<NameDoor>& info) { return info.param.label; });

// pelimor's own messages about the files it works on: where a report was
// saved (into a directory of each name) and the removal preview's shortcut
// targets (the originals, named by each name). Each shows the one escaped
// form, so the look-alike names and a name that only spells an escape
// ("caf\\xe9" typed) read apart.
class PelimorHostileMessageTest : public PelimorHostileNameWalkTest {};

TEST_F(PelimorHostileMessageTest, SavedReportAndRemovalPreviewNameEachFileInItsOwnForm)
{
    const std::vector<HostileName> spelled = {{"SpelledEscape", "caf\\xe9.txt", "caf\\\\xe9.txt"}};
    std::vector<HostileName> names = HostileNames();
    names.insert(names.end(), spelled.begin(), spelled.end());
    WriteFile("tree/b/" + spelled[0].bytes, std::string(3001, 's'));
    WriteFile("tree/a/" + spelled[0].bytes, std::string(3001, 's'));
    auto checkShown = [](const std::string& out) {
        EXPECT_EQ(out.find(kNameReplacement), std::string::npos) << "U+FFFD on the console:\n" << out;
        EXPECT_FALSE(pelmr_test::HoldsRawHostileName(out)) << "a raw name on the console:\n" << out;
    };
    for (const HostileName& n : names) {
        fs::create_directories(Path("out") / n.bytes);
        RunResult r = Pelimor(
            {"-search", Path("tree").string(), "-save_text_report", (Path("out") / n.bytes / "r.txt").string()});
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find("/out/" + n.shown + "/r.txt\n"), std::string::npos) << n.label << " saved to:\n" << r.out;
        checkShown(r.out);
    }
    EditUserConfig([&](SCA_DupConfigUser& user) {
        SCA_DupCommand command(&user);
        command.SetName("Preview");
        command.AddInputDir(Path("tree").c_str());
        command.SetActionsMode(0);
        SCA_DupAction* action = nullptr;
        ASSERT_TRUE(command.AddAction(&action));
        action->SetOriginalMode(SCA_DUP_ORIGINAL_LOCATION);
        action->SetOriginalLocation(Path("tree/a").c_str());
        action->SetActionType(SCA_DUP_ACTION_SHORTCUT);
        SCA_ULONG id = 0;
        ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
    });
    RunResult r = Pelimor({"-execute", "Preview"});
    EXPECT_EQ(r.code, 0) << r.out;
    ASSERT_NE(r.out.find("Duplicate Files Removal Actions Preview:"), std::string::npos) << r.out;
    for (const HostileName& n : names)
        EXPECT_NE(r.out.find("Shortcut To: " + Path("tree/a").string() + "/" + n.shown + "\n"), std::string::npos)
            << n.label << " is not the shortcut's target as " << n.shown << ":\n"
            << r.out;
    checkShown(r.out);
    EXPECT_TRUE(fs::exists(Path("tree/b") / names.front().bytes)) << "the preview changed a file";
}

// The server's doors on pelimor's console: a command searching every name
// (each a directory of its own) and one whose input caf\xe9 is missing, both
// named with a direction mark. Each listing shows the names escaped, the
// missing input as it is shown everywhere.
class PelimorServerHostileNameTest : public pelmr_test::PelimorServerFixture {};

TEST_F(PelimorServerHostileNameTest, ListingsShowEveryNameInItsOwnForm)
{
    const std::string sweep = "Sweep\xe2\x80\xae"
                              "evil",
                      gone = "Gone\xe2\x80\xae"
                             "away";
    const std::string missing = Path("missing").string() + "/caf\xe9.txt";
    EditServerUserConfig([&](SCA_DupConfigUser& user) {
        SCA_DupCommand walk(&user);
        walk.SetName(sweep.c_str());
        std::size_t size = 1000;
        for (const HostileName& n : HostileNames()) {
            const std::string content(size += 37, n.label[0]);
            WriteFile("walk/" + n.bytes + "/" + n.bytes, content);
            WriteFile("walk/" + n.bytes + "/twin/" + n.bytes, content);
            ASSERT_TRUE(walk.AddInputDir(Path("walk/" + n.bytes).c_str()));
        }
        SCA_ULONG id = 0;
        ASSERT_TRUE(user.GetCommandList()->AddCommand(&walk, &id));
        SCA_DupCommand lost(&user);
        lost.SetName(gone.c_str());
        ASSERT_TRUE(lost.AddInputDir(missing.c_str()));
        ASSERT_TRUE(user.GetCommandList()->AddCommand(&lost, &id));
    });
    StartServer();
    const std::string shownMissing = "/missing/caf\\xe9.txt";
    struct Listing {
        std::vector<std::string> args;
        int code;
        std::vector<std::string> shows;
    };
    const Listing listings[] = {
        {{"-server_execute_command", sweep}, 0, {"Sweep\\u202eevil"}},
        {{"-server_execute_command", gone}, 1, {"Gone\\u202eaway", shownMissing}},
        {{"-server_show_commands"}, 0, {"Sweep\\u202eevil", "Gone\\u202eaway"}},
        {{"-server_show_reports"}, 0, {"Sweep\\u202eevil"}},
        {{"-server_command_errors", gone}, 0, {shownMissing}},
        {{"-server_command_status", sweep}, 0, {"Sweep\\u202eevil"}},
    };
    for (const Listing& l : listings) {
        SCOPED_TRACE(l.args[0]);
        RunResult r = Server(l.args);
        EXPECT_EQ(r.code, l.code) << r.out;
        EXPECT_EQ(r.out.find(kNameReplacement), std::string::npos) << r.out;
        EXPECT_FALSE(pelmr_test::HoldsRawHostileName(r.out)) << r.out;
        EXPECT_EQ(r.out.find("\xe2\x80\xae"), std::string::npos) << r.out;
        for (const std::string& shown : l.shows)
            EXPECT_TRUE(Contains(r.out, shown)) << shown << "\n" << r.out;
    }
}

} // namespace
