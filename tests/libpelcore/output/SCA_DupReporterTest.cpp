// The export thread and its line writers: documents checked by real parsers
// (html5lib, xmllint, jq, Python's csv module), golden files of a clean
// report, the set-list rules, the reporter's states, file safety and the
// pruning of old reports.
#include "DupConfigFixture.h"
#include "DupReportBuilder.h"
#include "RunTool.h"
#include "SCA_DupReporter.h"
#include "SCA_SignatureName.h"
#include "SCA_StringList.h"
#include "SCA_Utf8.h"
#include "SPP_Product.h"
#include "TestPrivileges.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

using namespace pelmr_test;

namespace {

// From the source tree (a compiler cache may make __FILE__ relative).
const fs::path kExportDir = fs::path(PELMR_TESTS_DIR) / "libpelcore" / "output";

// The names a parser found, decoded from one JSON string per line.
std::vector<std::string> DecodeNames(const std::string& text)
{
    // Each line holds one JSON string with its quotes, and a blank line still adds an empty name,
    // so the result has one entry per line and a missing or extra name shifts the comparison that
    // follows.
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // When the last line has no line end, end is npos and end - pos is a huge count. substr
        // clamps it to the rest of the text, and the next line then sets pos to the size so that
        // the loop stops.
        std::string line = text.substr(pos, end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        std::string name;
        // Starting at 1 and stopping one short of the end drops the two quotes. A line of fewer
        // than three characters, such as an empty string's "", gives an empty name.
        for (std::size_t i = 1; i + 1 < line.size(); ++i) {
            if (line[i] != '\\') {
                name.push_back(line[i]);
                continue;
            }
            char e = line[++i];
            if (e == 'n')
                name.push_back('\n');
            else if (e == 'r')
                name.push_back('\r');
            else if (e == 't')
                name.push_back('\t');
            else if (e == 'u') {
                // The four hex digits are one code point, written as UTF-8. Adding 4 leaves i on
                // the last digit, and the loop's own step then moves past it.
                SCA_Utf8Append(name, static_cast<char32_t>(std::stoul(line.substr(i + 1, 4), nullptr, 16)));
                i += 4;
            } else
                name.push_back(e);
        }
        names.push_back(name);
    }
    return names;
}

// A name as an export shows it, turned back into the file's bytes: "\\",
// "\xNN", "\n", "\t", "\r" and "\uNNNN" undone.
std::string UnescapeName(const std::string& shown)
{
    // Runs after DecodeNames, which has undone the JSON layer, so what is left here is the
    // escaping of the export itself. One pass from left to right matters: in `back\\xff` the first
    // backslash takes the second with it, and `xff` stays plain text instead of becoming a byte.
    std::string name;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (shown[i] != '\\' || i + 1 == shown.size()) {
            name.push_back(shown[i]);
            continue;
        }
        char e = shown[++i];
        // The bounds make sure both digits are there: in `\xff` i is 1 at the x and the size is 4,
        // so 1 + 2 < 4 holds. A sequence cut short falls to the last branch, which drops the
        // backslash and keeps the letter. Digits that are not hex make stoul throw, which fails
        // the test.
        if (e == 'x' && i + 2 < shown.size()) {
            name.push_back(static_cast<char>(std::stoul(shown.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else if (e == 'u' && i + 4 < shown.size()) {
            SCA_Utf8Append(name, static_cast<char32_t>(std::stoul(shown.substr(i + 1, 4), nullptr, 16)));
            i += 4;
        } else if (e == 'n') {
            name.push_back('\n');
        } else if (e == 't') {
            name.push_back('\t');
        } else if (e == 'r') {
            name.push_back('\r');
        } else {
            name.push_back(e);
        }
    }
    return name;
}

const char* FormatName(SCA_ULONG format)
{
    // A format may have no extension. The fallback keeps callers from building a std::string from
    // a null pointer, which is undefined.
    const char* ext = SPP_GetReportFileExt(format);
    return ext ? ext : "other";
}

// The fixture the tests below share. Each test gets its own report, and the helpers make a new
// reporter for each export, so options set on one reporter do not reach the next.
class ReporterTest : public DupConfigFixture {
protected:
    void SetUp() override
    {
        // The base comes first because the lines below already use m_product and m_user. A failed
        // assertion here leaves m_report null, but then the test body is not run.
        DupConfigFixture::SetUp();
        // Reports print local times, so the zone is fixed to make them the same on any machine.
        // tzset makes the C library take up the new value.
        setenv("TZ", "UTC", 1);
        tzset();
        ASSERT_EQ(m_user->InitDefaultAdvancedOptions(m_product->GetProductType()), 1);
        m_report = std::make_unique<SCA_DupReport>(m_product.get(), m_user.get(), nullptr);
        m_report->SetReportTitle("Duplicate Files Report");
        m_report->GetResults()->AddField("Total Files", "6");
        m_report->GetResults()->AddField("Process Time", "00:00:01.000");
    }

    // A clean report of three sets.
    void FillClean()
    {
        // The sets have 2, 3 and 2 files and differ in size and in the number of copies, so sums
        // and set numbers can be told apart. The golden files depend on these exact values, so a
        // change here means new golden files.
        SCA_UINT64 t = LocalTime(2024, 3, 1, 10, 30);
        AddTestSet(*m_report, 1000, {{"/data/a", "one.txt", t, t, t}, {"/data/b", "one copy.txt", t, t + 1, t}});
        AddTestSet(*m_report, 300,
                   {{"/data/a", "two.txt", t, t, t}, {"/data/c", "two.txt", t, t, t}, {"/data/d", "two.txt", t, t, t}});
        AddTestSet(*m_report, 50, {{"/data/a", "three.txt", t, t, t}, {"/data/e", "three.txt", t, t, t}});
        for (auto& item : *m_report->GetSetList())
            item.element->SetOriginalFile(item.element->GetFileList()->GetHead()->element);
        // The space taken by the extra copies: 1 x 1000 + 2 x 300 + 1 x 50 = 1650. It is set by
        // hand, so it has to be kept in step with the sets above.
        m_report->SetDiskSpace(1650);
    }

    std::unique_ptr<SCA_DupReporter> NewReporter()
    {
        // The reporter gets plain pointers to the fixture's configuration, so it must not outlive
        // the test. The tests keep it as a local for that reason.
        return std::make_unique<SCA_DupReporter>(m_product.get(), m_user.get(), nullptr);
    }

    static SCA_ULONG WaitDone(SCA_DupReporter* r)
    {
        // Polls every 2 ms with no time limit, so an export that never ends hangs the test. It
        // relies on the status having left IDLE by the time a successful StartExport returns;
        // otherwise it would come back before the export had run.
        while (r->GetProcessStatus() == SCA_STATUS_RUNNING)
            usleep(2000);
        return r->GetProcessStatus();
    }

    // Exports to a file; the final status.
    SCA_ULONG ExportFile(SCA_ULONG format, SCA_ULONG mode, const fs::path& path, int compress = 0,
                         const std::function<void(SCA_DupReporter*)>& prepare = nullptr)
    {
        // The reporter stays alive until WaitDone has seen the end of the export. The prepare step
        // runs after SetCompress and before the start, so it can override the compression and its
        // options are in place when the thread begins.
        auto r = NewReporter();
        r->SetCompress(compress);
        if (prepare)
            prepare(r.get());
        // 1000 marks a start that was refused. It is kept apart from the reporter's own states so
        // that a test expecting COMPLETED or FAILED does not take a refusal for one of them.
        if (!r->StartExport(m_report.get(), format, mode, path.c_str()))
            return 1000;
        return WaitDone(r.get());
    }

    // Exports into a line list; the lines joined with "\n".
    std::string ExportList(SCA_ULONG format, SCA_ULONG mode, SCA_ULONG* status = nullptr,
                           const std::function<void(SCA_DupReporter*)>& prepare = nullptr)
    {
        auto r = NewReporter();
        if (prepare)
            prepare(r.get());
        SCA_StringList lines;
        // EXPECT and not ASSERT, since ASSERT needs a function that returns void. After a refused
        // start the code goes on and returns whatever the list holds, with the state in status.
        EXPECT_EQ(r->StartExport(m_report.get(), format, mode, &lines), 1);
        // The lines are read and the list is destroyed only after this wait, because until then
        // the export thread may still be adding to it.
        SCA_ULONG s = WaitDone(r.get());
        if (status)
            *status = s;
        std::string text;
        for (auto& item : lines)
            text += std::string(item.element) + "\n";
        return text;
    }

    // Exports read the report through a plain pointer from another thread, so it must stay alive
    // and unchanged while one of them runs.
    std::unique_ptr<SCA_DupReport> m_report;
};

// --- Hostile names in every line format, to file, ZIP and list. -------------

struct HostileCase {
    // The format and the report mode are passed on to StartExport. The two modes used here differ
    // in what they list: mode 1 names a set's original, mode 5 each of its files.
    SCA_ULONG format;
    SCA_ULONG mode;
    int target; // 0 file, 1 ZIP, 2 list
};

std::string HostileCaseName(const testing::TestParamInfo<HostileCase>& info)
{
    // Indexed by target, so the order must follow the 0, 1, 2 of HostileCase. A full name reads
    // like htmlMode5Zip; names have to be unique within the suite, which format, mode and target
    // together ensure.
    static const char* targets[] = {"File", "Zip", "List"};
    return std::string(FormatName(info.param.format)) + "Mode" + std::to_string(info.param.mode) +
           targets[info.param.target];
}

class HostileNamesTest : public ReporterTest, public testing::WithParamInterface<HostileCase> {};

const std::vector<std::string>& HostileNames()
{
    // Each name attacks a different layer: markup, quotes, CSV separators, line ends, a formula,
    // bytes that are not UTF-8, a real backslash that looks like an escape, control characters,
    // valid two-byte UTF-8 and a comment mark. The control name is split into two literals because
    // a hex escape takes all hex digits that follow, and the c of control is one.
    static const std::vector<std::string> names = {
        "<b>bold</b> & <script>alert(1)</script>.txt",
        "quote\" apostrophe' end.txt",
        "comma, semicolon; done.txt",
        "new\nline\r\nname.txt",
        "=HYPERLINK(\"http://x\").txt",
        "bad \xff\xfe utf8.txt",
        "back\\xff slash\\.txt",
        "tab\tand\x01"
        "control.txt",
        "\xd0\x9a\xd0\xb8\xd1\x80\xd0\xb8\xd0\xbb\xd0\xbb\xd0\xb8\xd1\x86\xd0\xb0.txt",
        "-- comment --",
    };
    return names;
}

TEST_P(HostileNamesTest, ParserGivesBackEveryNameAndNoMarkup)
{
    // The same ten names go through each format and target. The document ends up in doc whichever
    // way it was made, and one set of checks follows: valid UTF-8, well-formed for its format, and
    // the same names in the same order as expected.
    const HostileCase c = GetParam();
    // The title and the field carry markup as well, so text outside the file lists has to be
    // escaped too.
    m_report->SetReportTitle("<title>&\"'</title> =1+1");
    m_report->GetResults()->AddField("Odd <Field>", "va<l>ue & \"x\"");
    std::vector<std::string> expected;
    for (const std::string& name : HostileNames()) {
        // One set per name, with the same name in two directories. The first file is made the
        // original, since that is the one mode 1 shows.
        SCA_DupSet* set = AddTestSet(*m_report, 10, {{"/data/<dir> & \"q\"", name}, {"/data/plain", name}});
        set->SetOriginalFile(set->GetFileList()->GetHead()->element);
        expected.push_back("/data/<dir> & \"q\"/" + name);
        // Mode 5 adds the second file, which gives 20 expected names; mode 1 gives 10. They are
        // pushed in list order because the final comparison includes the order.
        if (c.mode == 5)
            expected.push_back("/data/plain/" + name);
    }
    // An owner in the XML and JSON documents.
    SCA_UserInfo* user = nullptr;
    ASSERT_EQ(m_report->GetUserList()->AddUser("o'wner <x>", &user), 1);

    fs::path doc = Path(std::string("out.") + FormatName(c.format));
    if (c.target == 0) {
        ASSERT_EQ(ExportFile(c.format, c.mode, doc), SCA_STATUS_COMPLETED);
    } else if (c.target == 1) {
        // For CSV the archive is out.csv.zip and its entry out.csv, which is the name unzip is
        // asked for. With -p it prints the bare content, which is then stored under the name a
        // plain export would have used.
        fs::path zip = Path(doc.filename().string() + ".zip");
        ASSERT_EQ(ExportFile(c.format, c.mode, zip, 1), SCA_STATUS_COMPLETED);
        std::string data;
        ASSERT_EQ(RunTool({"unzip", "-p", zip.string(), doc.filename().string()}, &data), 0);
        WriteFile(doc.filename().string(), data);
    } else {
        SCA_ULONG status = 0;
        WriteFile(doc.filename().string(), ExportList(c.format, c.mode, &status));
        ASSERT_EQ(status, SCA_STATUS_COMPLETED);
    }
    const std::string text = ReadFile(doc);
    // This holds even though one of the names has bytes that are not UTF-8: they have to be
    // escaped on the way out.
    EXPECT_EQ(SCA_IsValidUtf8(text), 1);
    if (c.format == SPP_REPORT_XML) {
        EXPECT_EQ(XmlLint(doc.string()), 0);
    }
    if (c.format == SPP_REPORT_JSON) {
        // With -e jq also fails when the result is null, so a document that parses but has no
        // title does not pass.
        EXPECT_EQ(RunTool({"jq", "-e", ".summary.title", doc.string()}), 0);
    }
    // Plain text has no parser to ask, so the lines are compared directly. The map holds the four
    // names that change; the other six appear as they are.
    if (c.format == SPP_REPORT_TEXT) {
        // Every name is on one line and leads back to its bytes: line ends
        // and bytes that are not UTF-8 escaped as the console shows them.
        const std::map<std::string, std::string> escaped = {
            {"new\nline\r\nname.txt", "new\\nline\\r\\nname.txt"},
            {"bad \xff\xfe utf8.txt", "bad \\xff\\xfe utf8.txt"},
            {"back\\xff slash\\.txt", "back\\\\xff slash\\\\.txt"},
            {"tab\tand\x01"
             "control.txt",
             "tab\\tand\\x01control.txt"},
        };
        for (const std::string& name : HostileNames()) {
            auto found = escaped.find(name);
            std::string shown = "/data/plain/" + (found != escaped.end() ? found->second : name);
            // The paths checked are the second files of the sets, which mode 1 does not list. The
            // line end added to the path shows that the name was not cut or continued on the next
            // line.
            if (c.mode == 5) {
                EXPECT_NE(text.find(shown + "\n"), std::string::npos) << shown;
            }
        }
        // One name contains a carriage return, so a single raw one in the text would mean that it
        // was not escaped.
        EXPECT_EQ(text.find('\r'), std::string::npos);
        return;
    }
    std::string parsed;
    // The script parses the document and prints the names it finds, one JSON string per line, so
    // that a name with a line end still fits on one line for DecodeNames.
    ASSERT_EQ(RunTool({"/usr/bin/python3", (kExportDir / "check_export.py").string(), FormatName(c.format),
                       std::to_string(c.mode), doc.string()},
                      &parsed),
              0);
    // Each name leads back to the file's bytes: those that are not UTF-8
    // (and, in HTML, line ends and tabs a browser would fold into blanks)
    // escaped as the console shows them, the rest as the format carries it.
    std::vector<std::string> names = DecodeNames(parsed);
    // Done for each of the remaining formats, so a real backslash has to be doubled in all of
    // them. If `back\xff slash` were exported as it stands, it would come back here as a byte and
    // not match.
    for (std::string& n : names)
        n = UnescapeName(n);
    EXPECT_EQ(names, expected);
}

std::vector<HostileCase> HostileCases()
{
    // Five formats, two modes and three targets make 30 cases.
    std::vector<HostileCase> cases;
    for (SCA_ULONG f : {SPP_REPORT_HTML, SPP_REPORT_TEXT, SPP_REPORT_CSV, SPP_REPORT_XML, SPP_REPORT_JSON})
        for (SCA_ULONG m : {1u, 5u})
            for (int t : {0, 1, 2})
                cases.push_back({f, m, t});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, HostileNamesTest, testing::ValuesIn(HostileCases()), HostileCaseName);

// --- Golden files of a clean report. ---------------------------------------

class GoldenTest : public ReporterTest, public testing::WithParamInterface<SCA_ULONG> {};

// The texts of a page that change with the clock.
std::string WithoutClock(std::string text)
{
    for (const char* marker : {"<td></td><td align=right>", "&copy; "}) {
        std::size_t p = text.find(marker);
        if (p == std::string::npos)
            continue;
        p += std::strlen(marker);
        std::size_t end = text.find_first_of(marker[0] == '&' ? " " : "<", p);
        text.replace(p, end - p, "CLOCK");
    }
    return text;
}

TEST_P(GoldenTest, CleanReportMatchesItsGoldenFile)
{
    FillClean();
    const SCA_ULONG format = GetParam();
    fs::path out = Path(std::string("golden.") + FormatName(format));
    ASSERT_EQ(ExportFile(format, 5, out), SCA_STATUS_COMPLETED);
    fs::path golden = kExportDir / (std::string("golden_mode5.") + FormatName(format));
    // With this variable set the output is copied over the golden file first, so the comparison
    // below passes by itself. The change to the golden file is then what has to be looked at. The
    // copy keeps its clock texts, which is why both sides go through WithoutClock.
    if (getenv("PELMR_UPDATE_GOLDEN"))
        fs::copy_file(out, golden, fs::copy_options::overwrite_existing);
    EXPECT_EQ(WithoutClock(ReadFile(out)), WithoutClock(ReadFile(golden)));
}

INSTANTIATE_TEST_SUITE_P(Formats, GoldenTest,
                         testing::Values(SPP_REPORT_HTML, SPP_REPORT_TEXT, SPP_REPORT_CSV, SPP_REPORT_XML,
                                         SPP_REPORT_JSON),
                         [](const testing::TestParamInfo<SCA_ULONG>& info) { return FormatName(info.param); });

// --- Set-list rules. --------------------------------------------------------

TEST_F(ReporterTest, NoSetsGivesHeadingWithZeroAndEmptyJsonSets)
{
    std::string text = ExportList(SPP_REPORT_TEXT, 1);
    EXPECT_NE(text.find("\n0 Duplicate File Sets:\n\n"), std::string::npos);
    std::string json = ExportList(SPP_REPORT_JSON, 5);
    // The summary's closing brace is followed directly by the document's. A comma written ahead of
    // the left-out sets would break this and make the JSON invalid.
    EXPECT_NE(json.find("\t}\n}\n"), std::string::npos);
    EXPECT_EQ(json.find("\"sets\""), std::string::npos);
    std::string xml = ExportList(SPP_REPORT_XML, 5);
    EXPECT_NE(xml.find("<sets>\n\n</sets>"), std::string::npos);
    std::string html = ExportList(SPP_REPORT_HTML, 5);
    EXPECT_EQ(html.find("Duplicate File Sets"), std::string::npos);
    EXPECT_NE(html.find("<footer>"), std::string::npos);
}

TEST_F(ReporterTest, TopTwoOfFiveListsTwoSetsAndReachesFullProgress)
{
    AddManySets(*m_report, 5);
    auto r = NewReporter();
    r->SetMaxSet(2);
    SCA_StringList lines;
    ASSERT_EQ(r->StartExport(m_report.get(), SPP_REPORT_TEXT, 5, &lines), 1);
    ASSERT_EQ(WaitDone(r.get()), SCA_STATUS_COMPLETED);
    // Progress has to be measured against the two sets that are written. Against all five it would
    // stop at 40.
    EXPECT_EQ(r->GetProgress(), 100u);
    std::string text;
    for (auto& item : lines)
        text += std::string(item.element) + "\n";
    EXPECT_NE(text.find("Top 2 Duplicate File Sets:"), std::string::npos);
    EXPECT_NE(text.find("Duplicate Set     2 :"), std::string::npos);
    EXPECT_EQ(text.find("Duplicate Set     3 :"), std::string::npos);
}

TEST_F(ReporterTest, FilterSkipsUnmatchedSetsAndNumbersTheWrittenOnes)
{
    AddManySets(*m_report, 5);
    int i = 0;
    for (auto& item : *m_report->GetSetList()) {
        // Marks the second and fourth set, a1 and a3. The count given to SetFilteredSets below has
        // to agree with the number of marks.
        item.element->SetFiltered(i == 1 || i == 3);
        ++i;
    }
    std::string csv = ExportList(SPP_REPORT_CSV, 1, nullptr, [](SCA_DupReporter* r) {
        r->SetFilterActive(1);
        r->SetFilteredSets(2);
    });
    EXPECT_NE(csv.find("File Filter,On"), std::string::npos);
    EXPECT_NE(csv.find("\n2 Duplicate File Sets:"), std::string::npos);
    // Set i of AddManySets shows 100 + i bytes, so 101 and 103 identify the marked sets. They are
    // numbered 1 and 2, by what is written and not by their place in the list.
    EXPECT_NE(csv.find("Set,1,Duplicate Files,2,Disk Space,101 Bytes,Original,/data/many/a1.txt"), std::string::npos);
    EXPECT_NE(csv.find("Set,2,Duplicate Files,2,Disk Space,103 Bytes,Original,/data/many/a3.txt"), std::string::npos);
    EXPECT_EQ(csv.find("a0.txt"), std::string::npos);
}

TEST_F(ReporterTest, SetWithoutOriginalShowsItsFirstFile)
{
    AddTestSet(*m_report, 10, {{"/x", "first"}, {"/y", "second"}});
    EXPECT_NE(ExportList(SPP_REPORT_TEXT, 1).find("Original - /x/first"), std::string::npos);
    std::string xml = ExportList(SPP_REPORT_XML, 5);
    // Text and JSON fall back to the first file, but XML does not mark it, since no file was
    // chosen as the original.
    EXPECT_EQ(xml.find("original='yes'"), std::string::npos);
    EXPECT_NE(ExportList(SPP_REPORT_JSON, 5).find("\"original_file\": \"/x/first\""), std::string::npos);
}

TEST_F(ReporterTest, UnknownPathIdShowsUnknown)
{
    SCA_DupSet* set = AddTestSet(*m_report, 10, {{"/x", "a"}, {"/x", "b"}});
    // An id that was not taken from the report, so it leads to no directory. The file has to stay
    // in the list under a placeholder with its name intact.
    set->GetFileList()->GetHead()->element->SetPathId(12345);
    EXPECT_NE(ExportList(SPP_REPORT_TEXT, 5).find("[unknown]/a\n"), std::string::npos);
}

// The name becomes the test's suffix. Three inputs decide whether the signature is shown, and each
// case that expects false switches off just one of them.
struct SignatureCase {
    const char* name;
    int option;
    SCA_ULONG type;
    SCA_ULONG mode;
    bool shown;
};

class SignatureTest : public ReporterTest, public testing::WithParamInterface<SignatureCase> {};

TEST_P(SignatureTest, SignatureShownOnlyWithOptionTypeAndMode5)
{
    const SignatureCase c = GetParam();
    m_user->SetAdvancedOption("Show Duplicate File Sets Signatures", c.option);
    m_report->SetSignatureType(c.type);
    SCA_DupSet* set = AddTestSet(*m_report, 10, {{"/x", "a"}, {"/x", "b"}});
    // The set has a signature in each case, so when it is missing from the output the option, the
    // type or the mode is the reason and not a lack of data.
    set->SetSignature("ABCDEF");
    EXPECT_EQ(ExportList(SPP_REPORT_TEXT, c.mode).find("Signature - ABCDEF") != std::string::npos, c.shown);
    EXPECT_EQ(ExportList(SPP_REPORT_JSON, c.mode).find("_signature\": \"ABCDEF\"") != std::string::npos, c.shown);
    // The blank in front makes sure the whole attribute name matches and not just the end of a
    // longer one.
    const std::string attribute = std::string(" ") + SCA_GetSignatureSName(1) + "='ABCDEF'";
    EXPECT_EQ(ExportList(SPP_REPORT_XML, c.mode).find(attribute) != std::string::npos, c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignatureTest,
                         testing::Values(SignatureCase{"OnMode5", 1, 1, 5, true},
                                         SignatureCase{"OptionOff", 0, 1, 5, false},
                                         SignatureCase{"NoType", 1, SCA_NONE, 5, false},
                                         SignatureCase{"Mode1", 1, 1, 1, false}),
                         [](const testing::TestParamInfo<SignatureCase>& info) { return info.param.name; });

TEST_F(ReporterTest, SemicolonDelimiterInEveryCsvLine)
{
    FillClean();
    m_user->SetCsvReportsDelimiter(';');
    m_report->GetResults()->AddField("Input Dirs", "/a, /b");
    std::string csv = ExportList(SPP_REPORT_CSV, 5);
    EXPECT_NE(csv.find("Set;1;Duplicate Files;2;Disk Space;"), std::string::npos);
    // The time is the one FillClean builds, 1 March 2024 at 10:30, with the day written first. It
    // comes out unshifted because SetUp fixed the zone.
    EXPECT_NE(csv.find("File;1;01-03-2024;10:30:00;/data/a/one.txt"), std::string::npos);
    // The value has no semicolon but is still quoted for its comma, so a program that splits at
    // commas keeps it whole.
    EXPECT_NE(csv.find("Input Dirs;\"/a, /b\""), std::string::npos);
    EXPECT_EQ(csv.find("Set,"), std::string::npos);
}

TEST_F(ReporterTest, FormulaLikeTextCellsAreGuardedButPathsAreNot)
{
    m_report->GetResults()->AddField("Command Name", "=SUM(A1)");
    AddTestSet(*m_report, 10, {{"/x", "=a"}, {"/x", "b"}});
    std::string csv = ExportList(SPP_REPORT_CSV, 5);
    EXPECT_NE(csv.find("Command Name,'=SUM(A1)"), std::string::npos);
    // The name starts with an equals sign, but the cell starts with the directory's slash, so it
    // is no formula. A guard here would alter the path.
    EXPECT_NE(csv.find(",/x/=a\n"), std::string::npos);
}

struct HeaderCase {
    const char* name;
    SCA_ULONG format;
    int compress;
    bool header;
};

class Utf8HeaderTest : public ReporterTest, public testing::WithParamInterface<HeaderCase> {};

TEST_P(Utf8HeaderTest, HeaderOnlyInPlainTextAndCsvFiles)
{
    const HeaderCase c = GetParam();
    // The option is on in all cases, so a missing header comes from the format or the compression.
    m_user->SetAdvancedOption("Add UTF-8 Header to Text and CSV Reports", 1);
    FillClean();
    std::string name = std::string("y.") + FormatName(c.format);
    fs::path out = Path(c.compress ? name + ".zip" : name);
    ASSERT_EQ(ExportFile(c.format, 5, out, c.compress), SCA_STATUS_COMPLETED);
    std::string data = ReadFile(out);
    // For an archive the check has to look at the entry's bytes, since the ZIP file itself starts
    // with its own signature. The listing also shows that there is one entry and no more.
    if (c.compress) {
        std::string listing;
        ASSERT_EQ(RunTool({"unzip", "-Z1", out.string()}, &listing), 0);
        EXPECT_EQ(listing, name + "\n");
        ASSERT_EQ(RunTool({"unzip", "-p", out.string(), name}, &data), 0);
    }
    // rfind with position 0 can match only at the start, so this tests for a prefix without
    // searching the whole document.
    EXPECT_EQ(data.rfind("\xEF\xBB\xBF", 0) == 0, c.header);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8HeaderTest,
                         testing::Values(HeaderCase{"Text", SPP_REPORT_TEXT, 0, true},
                                         HeaderCase{"Csv", SPP_REPORT_CSV, 0, true},
                                         HeaderCase{"CsvZip", SPP_REPORT_CSV, 1, false},
                                         HeaderCase{"Html", SPP_REPORT_HTML, 0, false},
                                         HeaderCase{"Json", SPP_REPORT_JSON, 0, false}),
                         [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

// The archive holds the report under the format's extension: the name
// before ".zip", or that name with the extension added when it has none.
TEST_F(ReporterTest, ZipEntryCarriesTheFormatsExtension)
{
    FillClean();
    const struct {
        const char* zip;
        // In the first case nothing is left of an extension once ".zip" is gone, so ".html" is
        // added. In the second ".ZIP" is taken off in capitals too, and the ".html" before it is
        // not doubled.
        const char* entry;
    } cases[] = {{"report.zip", "report.html\n"}, {"r.html.ZIP", "r.html\n"}};
    for (const auto& c : cases) {
        ASSERT_EQ(ExportFile(SPP_REPORT_HTML, 5, Path(c.zip), 1), SCA_STATUS_COMPLETED) << c.zip;
        std::string listing;
        ASSERT_EQ(RunTool({"unzip", "-Z1", Path(c.zip).string()}, &listing), 0);
        EXPECT_EQ(listing, c.entry);
    }
}

// --- Reporter states. -------------------------------------------------------

TEST_F(ReporterTest, ExportsAgainAfterCompletionButSqlOnlyWhenIdle)
{
    FillClean();
    auto r = NewReporter();
    SCA_StringList lines;
    ASSERT_EQ(r->StartExport(m_report.get(), SPP_REPORT_TEXT, 5, &lines), 1);
    EXPECT_EQ(WaitDone(r.get()), SCA_STATUS_COMPLETED);
    EXPECT_STREQ(r->GetStatusString(), "Operation Successfully Completed");
    EXPECT_STREQ(r->GetOperationName(), "Export");
    SCA_ULONG first = lines.Count();
    ASSERT_EQ(r->StartExport(m_report.get(), SPP_REPORT_TEXT, 5, &lines), 1);
    EXPECT_EQ(WaitDone(r.get()), SCA_STATUS_COMPLETED);
    // A new export adds to the list and does not clear it, so a caller who reuses a list has to
    // empty it first.
    EXPECT_EQ(lines.Count(), 2 * first);
    // The reporter is COMPLETED here and not IDLE. That state was good enough for the second
    // export above but is refused for this operation.
    EXPECT_EQ(r->StartProcess(nullptr, m_report.get(), 0, SCA_REPORTER_SQL_LOAD), 0);
}

TEST_F(ReporterTest, SecondStartWhileRunningIsRefused)
{
    // Enough sets to keep the first export busy while the second start is tried. With a few it
    // could be done by then and the second start would be accepted. The limit is raised to match,
    // or fewer sets would be written.
    AddManySets(*m_report, 20000);
    auto r = NewReporter();
    r->SetMaxSet(20000);
    SCA_StringList a, b;
    ASSERT_EQ(r->StartExport(m_report.get(), SPP_REPORT_XML, 5, &a), 1);
    EXPECT_EQ(r->StartExport(m_report.get(), SPP_REPORT_TEXT, 5, &b), 0);
    EXPECT_EQ(WaitDone(r.get()), SCA_STATUS_COMPLETED);
    // The refused start must not touch the list it was given.
    EXPECT_EQ(b.Count(), 0u);
}

TEST_F(ReporterTest, ReportersExportOneReportConcurrently)
{
    AddManySets(*m_report, 3000);
    std::vector<std::unique_ptr<SCA_DupReporter>> reporters;
    for (int i = 0; i < 4; ++i) {
        // All four are started before the first wait so that they overlap. The path string ends
        // with each turn of the loop while its export may still run, so StartExport must be done
        // with the pointer when it returns.
        reporters.push_back(NewReporter());
        reporters.back()->SetMaxSet(3000);
        fs::path out = Path("c" + std::to_string(i) + ".json");
        ASSERT_EQ(reporters.back()->StartExport(m_report.get(), SPP_REPORT_JSON, 5, out.c_str()), 1);
    }
    for (auto& r : reporters)
        EXPECT_EQ(WaitDone(r.get()), SCA_STATUS_COMPLETED);
    const std::string first = ReadFile(Path("c0.json"));
    // b2999.txt belongs to the last of the 3000 sets, so finding it shows that the files are
    // complete and not merely equal.
    EXPECT_NE(first.find("b2999.txt"), std::string::npos);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(ReadFile(Path("c" + std::to_string(i) + ".json")), first);
}

struct InvalidCase {
    const char* name;
    SCA_ULONG format;
    SCA_ULONG mode;
    bool toList;
};

class InvalidCombinationTest : public ReporterTest, public testing::WithParamInterface<InvalidCase> {};

TEST_P(InvalidCombinationTest, FailsWithOperationFailedAndLeavesNoFile)
{
    const InvalidCase c = GetParam();
    FillClean();
    auto r = NewReporter();
    SCA_StringList lines;
    fs::path out = Path("x.out");
    // These combinations are accepted at the start and fail in the export itself, so the return
    // value is 1 and a caller learns of the failure from the status. That is unlike a path that is
    // too long, which is refused at once.
    ASSERT_EQ(c.toList ? r->StartExport(m_report.get(), c.format, c.mode, &lines)
                       : r->StartExport(m_report.get(), c.format, c.mode, out.c_str()),
              1);
    EXPECT_EQ(WaitDone(r.get()), SCA_STATUS_FAILED);
    EXPECT_STREQ(r->GetStatusString(), "Operation Failed");
    EXPECT_EQ(r->GetProgress(), 0u);
    // For the cases that export to a list this holds anyway; for those that export to a file it
    // shows that nothing was left behind.
    EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Cases, InvalidCombinationTest,
                         testing::Values(InvalidCase{"NativeToList", SPP_REPORT_BKR, 5, true},
                                         InvalidCase{"PdfToList", SPP_REPORT_PDF, 5, true},
                                         InvalidCase{"ExcelToList", SPP_REPORT_XLS, 1, true},
                                         InvalidCase{"SqlFormat", SPP_REPORT_SQL, 5, false},
                                         InvalidCase{"UnknownFormat", 99, 5, false},
                                         InvalidCase{"Mode2", SPP_REPORT_TEXT, 2, false},
                                         InvalidCase{"SummaryPdfToList", SPP_REPORT_PDF, 0, true}),
                         [](const testing::TestParamInfo<InvalidCase>& info) { return info.param.name; });

TEST_F(ReporterTest, OverlongPathIsRefusedNotCut)
{
    auto r = NewReporter();
    // More than 5000 characters, beyond the 4096 Linux allows for a path. The refusal leaves the
    // reporter IDLE, whereas a path cut to fit would have written a file under another name.
    std::string path = Path("").string() + std::string(5000, 'p');
    EXPECT_EQ(r->StartExport(m_report.get(), SPP_REPORT_TEXT, 5, path.c_str()), 0);
    EXPECT_EQ(r->GetProcessStatus(), SCA_STATUS_IDLE);
}

// The first `selected` of `count` categories are marked. The filter and all values are passed on,
// and title and listed are what must come back.
struct CatCase {
    const char* name;
    int count;
    int selected;
    int filter;
    int all;
    const char* title;
    int listed;
};

class FillExpCatsTest : public ReporterTest, public testing::WithParamInterface<CatCase> {};

TEST_P(FillExpCatsTest, ChoosesCategoriesAndTitle)
{
    const CatCase c = GetParam();
    // Sized once and not changed again, because ptrs holds addresses into it and a growing vector
    // would move its elements.
    std::vector<tagSCA_CLS_CATEGORY> cats(static_cast<std::size_t>(c.count));
    std::vector<tagSCA_CLS_CATEGORY*> ptrs;
    for (int i = 0; i < c.count; ++i) {
        cats[static_cast<std::size_t>(i)].selected = i < c.selected;
        ptrs.push_back(&cats[static_cast<std::size_t>(i)]);
    }
    auto r = NewReporter();
    r->SetFilterActive(c.filter);
    SCA_CategoryList out;
    char title[260];
    EXPECT_EQ(r->FillExpCats(ptrs.data(), static_cast<SCA_ULONG>(c.count), &out, title, sizeof(title), c.all), 1);
    EXPECT_STREQ(title, c.title);
    EXPECT_EQ(out.Count(), static_cast<SCA_ULONG>(c.listed));
}

// Without a filter at most 10 are taken, so 12 become a top 10. With it the marked ones are taken.
// The last case has the filter on and nothing marked but still lists 12, so the all argument
// overrides the filter. One category gives the singular in both wordings.
INSTANTIATE_TEST_SUITE_P(Cases, FillExpCatsTest,
                         testing::Values(CatCase{"TopTen", 12, 0, 0, 0, "Top 10 File Categories", 10},
                                         CatCase{"One", 1, 0, 0, 0, "1 File Category", 1},
                                         CatCase{"Selected", 5, 2, 1, 0, "2 Selected File Categories", 2},
                                         CatCase{"OneSelected", 5, 1, 1, 0, "1 Selected File Category", 1},
                                         CatCase{"All", 12, 0, 1, 1, "12 File Categories", 12}),
                         [](const testing::TestParamInfo<CatCase>& info) { return info.param.name; });

TEST_F(ReporterTest, CategoryModeDescriptions)
{
    auto r = NewReporter();
    // 110 and SCA_NONE both give "Category", so the text alone does not tell the two apart.
    const std::map<SCA_ULONG, std::string> modes = {{100, "File Extension"}, {103, "User Name"},
                                                    {116, "Directory"},      {124, "User Group"},
                                                    {110, "Category"},       {SCA_NONE, "Category"}};
    for (const auto& [mode, text] : modes) {
        r->SetCatMode(mode);
        EXPECT_EQ(r->GetCatModeDescription(), text) << mode;
    }
}

TEST_F(ReporterTest, CategorySectionListsChosenCategoriesEscaped)
{
    FillClean();
    SCA_CategoryTable table;
    char n1[] = "<img src=x>", n2[] = "txt";
    tagSCA_CLS_CATEGORY a, b;
    a.name = n1;
    a.fileCount = 3;
    a.diskSpace = 300;
    b.name = n2;
    b.fileCount = 1;
    b.diskSpace = 100;
    table.AddItem(&a, a.name);
    table.AddItem(&b, b.name);
    auto prepare = [&](SCA_DupReporter* r) {
        r->SetCategories(&table);
        // The total is supplied by the caller and must be the sum of the categories, 300 + 100.
        // The first one then has 300 / 400, the 75.00 percent looked for below.
        r->SetCatSpace(400);
    };
    std::string text = ExportList(SPP_REPORT_TEXT, 5, nullptr, prepare);
    EXPECT_NE(text.find("2 File Categories:"), std::string::npos);
    EXPECT_NE(text.find("75.00 %"), std::string::npos);
    std::string html = ExportList(SPP_REPORT_HTML, 5, nullptr, prepare);
    EXPECT_NE(html.find("&lt;img src=x&gt;"), std::string::npos);
    EXPECT_NE(html.find("style='width: 90px;'"), std::string::npos);
    EXPECT_NE(ExportList(SPP_REPORT_XML, 5, nullptr, prepare).find("percent='75.00'>&lt;img"), std::string::npos);
}

// --- File safety. -----------------------------------------------------------

TEST_F(ReporterTest, FailedExportLeavesTheOldFileAndNoTemporary)
{
    FillClean();
    fs::create_directories(Path("out"));
    fs::path target = WriteFile("out/report.txt", "old content\n");
    // Report mode 2 does not exist, so the export fails after it began.
    EXPECT_EQ(ExportFile(SPP_REPORT_TEXT, 2, target), SCA_STATUS_FAILED);
    EXPECT_EQ(ReadFile(target), "old content\n");
    // One entry means the old file alone, so a temporary file left in the directory would be
    // noticed.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator()), 1);
    // A successful export replaces it with the usual mode of a new file.
    EXPECT_EQ(ExportFile(SPP_REPORT_TEXT, 5, target), SCA_STATUS_COMPLETED);
    EXPECT_NE(ReadFile(target).find("GENERATOR: "), std::string::npos);
    // umask can be read only by setting it, so it is set to 0 and put back at once. With the
    // common mask 022 the expected mode is 0666 without 022, which is 0644.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0666 & ~mask));
}

TEST_F(ReporterTest, StopMidExportKeepsTheOldFile)
{
    // So many sets that the export is still under way when it is stopped.
    AddManySets(*m_report, 200000);
    fs::create_directories(Path("out"));
    fs::path target = WriteFile("out/big.xml", "old\n");
    auto r = NewReporter();
    r->SetMaxSet(200000);
    ASSERT_EQ(r->StartExport(m_report.get(), SPP_REPORT_XML, 5, target.c_str()), 1);
    // Waits until some of the document has been produced. The check of the status ends the loop if
    // the export stops early, which would otherwise never reach 5.
    while (r->GetProgress() < 5 && r->GetProcessStatus() == SCA_STATUS_RUNNING)
        usleep(500);
    r->StopAll();
    // Read without WaitDone, so StopAll has to have brought the export to its end before it
    // returns. A stopped export counts as failed, and the document written so far must not replace
    // the old one.
    EXPECT_EQ(r->GetProcessStatus(), SCA_STATUS_FAILED);
    EXPECT_STREQ(r->GetStatusString(), "Operation Failed");
    EXPECT_EQ(ReadFile(target), "old\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator()), 1);
}

struct RefusedTarget {
    const char* name;
    int kind; // 0 directory, 1 link, 2 read-only file (as an ordinary user), 3 read-only directory
};

class RefusedTargetTest : public ReporterTest, public testing::WithParamInterface<RefusedTarget> {};

TEST_P(RefusedTargetTest, TargetIsRefusedAndLeftAsItWas)
{
    const RefusedTarget c = GetParam();
    FillClean();
    fs::create_directories(Path("out"));
    fs::path target = Path("out/r.txt");
    // The link points here. The file is later opened to all users, so an export that followed the
    // link could write to it, and the check of its content at the end would show that.
    fs::path victim = WriteFile("victim.txt", "keep\n");
    // Everything but the trap itself is open to the ordinary user, so that
    // only the target check can refuse.
    fs::permissions(Root(), fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    fs::permissions(Path("out"), fs::perms::all);
    fs::permissions(victim, fs::perms::all);
    if (c.kind == 0) {
        fs::create_directories(target);
        fs::permissions(target, fs::perms::all);
    }
    if (c.kind == 1)
        fs::create_symlink(victim, target);
    // The directory is writable for all, so renaming a new file over the read-only one would
    // succeed. The export fails only if the target's own permission is checked.
    if (c.kind == 2) {
        WriteFile("out/r.txt", "keep\n");
        fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(Path("out"), fs::perms::all);
    }
    // No one but root may create a file here, so neither the report nor a temporary file can be
    // made.
    if (c.kind == 3)
        fs::permissions(Path("out"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
    SCA_DupReport* report = m_report.get();
    SPP_Config* product = m_product.get();
    SPP_ConfigUser* user = m_user.get();
    for (int compress : {0, 1}) {
        // Run as an ordinary user because root is not held back by permission bits. The result is
        // 0 for a refusal as expected, 1 when a read-only case was already refused at the start,
        // and 2 when the export did not fail. A directory or link may also pass by failing later,
        // in the export.
        int rc = RunUnprivileged([&]() {
            SCA_DupReporter r(product, user, nullptr);
            r.SetCompress(compress);
            // A target that is no regular file is refused before the
            // export starts; the others when the writer meets them.
            if (!r.StartExport(report, SPP_REPORT_TEXT, 5, target.c_str()))
                return c.kind == 0 || c.kind == 1 ? 0 : 1;
            return WaitDone(&r) == SCA_STATUS_FAILED ? 0 : 2;
        });
        EXPECT_EQ(rc, 0) << compress;
    }
    EXPECT_EQ(ReadFile(victim), "keep\n");
    if (c.kind == 1) {
        EXPECT_TRUE(fs::is_symlink(target));
    }
    if (c.kind == 2) {
        EXPECT_EQ(ReadFile(target), "keep\n");
    }
    // The entry counted is the trap itself. In the read-only directory there was none to begin
    // with, so nothing may have appeared.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("out")), fs::directory_iterator()), c.kind == 3 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedTargetTest,
                         testing::Values(RefusedTarget{"Directory", 0}, RefusedTarget{"Link", 1},
                                         RefusedTarget{"ReadOnlyFile", 2}, RefusedTarget{"ReadOnlyDirectory", 3}),
                         [](const testing::TestParamInfo<RefusedTarget>& info) { return info.param.name; });

// --- Pruning. ---------------------------------------------------------------

TEST_F(ReporterTest, PruningKeepsTheNewestGeneratedReportsOnly)
{
    FillClean();
    // The new report counts too. Four old ones and the new one make five, so the two oldest go and
    // old[2], old[3] and the target stay.
    m_user->SetMaxReportFiles(3);
    fs::create_directories(Path("r"));
    const std::string prefix = "Pelimor Duplicate Files ";
    std::vector<fs::path> old;
    for (int i = 1; i <= 4; ++i) {
        fs::path p = WriteFile("r/" + prefix + "2026-01-0" + std::to_string(i) + " 10-00-00.html", "old");
        // The times are set because files written one after the other would be almost equally old.
        // The first is 99 hours old and the fourth 96, so age and the date in the name give the
        // same order.
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(100 - i));
        old.push_back(p);
    }
    fs::path notes = WriteFile("r/notes.html", "mine");
    // The name begins like a generated one but goes on after the time, so the whole name has to
    // match and not just its start.
    fs::path alike = WriteFile("r/" + prefix + "2026-01-01 10-00-00 copy.html", "mine");
    fs::path other = WriteFile("r/Other Duplicate Files 2025-01-01 10-00-00.html", "mine");
    // Older than all the reports, so pruning by age alone would remove it first. Its name is what
    // keeps it.
    fs::last_write_time(notes, fs::file_time_type::clock::now() - std::chrono::hours(200));
    // The name fits a generated report, but the entry is a link. It must be left alone, and so
    // must the file it leads to.
    fs::create_symlink(notes, Path("r/" + prefix + "2025-01-01 10-00-00.html"));
    fs::path target = Path("r/" + prefix + "2026-02-01 10-00-00.html");
    ASSERT_EQ(ExportFile(SPP_REPORT_HTML, 5, target, 0, [](SCA_DupReporter* r) { r->SetManageReports(1); }),
              SCA_STATUS_COMPLETED);
    EXPECT_FALSE(fs::exists(old[0]));
    EXPECT_FALSE(fs::exists(old[1]));
    EXPECT_TRUE(fs::exists(old[2]));
    EXPECT_TRUE(fs::exists(old[3]));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_TRUE(fs::exists(notes));
    EXPECT_TRUE(fs::exists(alike));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::is_symlink(Path("r/" + prefix + "2025-01-01 10-00-00.html")));
}

TEST_F(ReporterTest, NoPruningWithoutTheFlagOrForAGivenName)
{
    FillClean();
    m_user->SetMaxReportFiles(1);
    fs::create_directories(Path("r"));
    fs::path a = WriteFile("r/Pelimor Duplicate Files 2026-01-01 10-00-00.html", "old");
    // The name fits and the limit of 1 is exceeded, but SetManageReports was not called, so the
    // older report stays.
    ASSERT_EQ(ExportFile(SPP_REPORT_HTML, 5, Path("r/Pelimor Duplicate Files 2026-01-02 10-00-00.html")),
              SCA_STATUS_COMPLETED);
    EXPECT_TRUE(fs::exists(a));
    // Now the flag is set, but the target has a name of the user's own. Pruning then does not run,
    // even though two generated reports lie in the same directory.
    ASSERT_EQ(
        ExportFile(SPP_REPORT_HTML, 5, Path("r/mine.html"), 0, [](SCA_DupReporter* r) { r->SetManageReports(1); }),
        SCA_STATUS_COMPLETED);
    EXPECT_TRUE(fs::exists(a));
}

} // namespace
