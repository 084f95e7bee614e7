// The process log's text report and its mail bodies (text and HTML), with
// names that would be markup if they were not escaped.
#include "RunTool.h"
#include "SCA_ConfigObj.h"
#include "SCA_File.h"
#include "SCA_MailBody.h"
#include "SCA_ProcessLog.h"
#include "SCA_StringList.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using pelmr_test::Sandbox;
namespace fs = std::filesystem;

// Copies the strings out by index, so that the tests can compare them and use size() and back().
std::vector<std::string> Lines(SCA_StringList& list)
{
    std::vector<std::string> out;
    for (SCA_ULONG i = 0; i < list.Count(); ++i)
        out.emplace_back(list.GetString(i));
    return out;
}

// A line break ends a line and does not start another: "a\n\nb\n" gives "a", "" and "b". Blank
// lines inside the text are kept, and a last line without a break still counts.
std::vector<std::string> SplitLines(const std::string& text)
{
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

// Each test starts from the same two errors and three summary fields. The values hold <, > and &
// on purpose: the text report must show them unchanged, the HTML body must escape them.
class ProcessLogReport : public Sandbox {
protected:
    void SetUp() override
    {
        // The base class goes first, since the tests build their paths in the sandbox it sets up.
        Sandbox::SetUp();
        m_log.AddError("/srv/a <b>.dat", "Permission denied");
        m_log.AddError("/srv/c&d.dat", "Input/output error");
        m_summary.AddField("Command", "<script>alert(1)</script>");
        m_summary.AddField("Status", "Operation Completed With Errors");
        m_summary.AddField("Error Count", SCA_ULONG(2));
    }
    // Runs a python3 script on the file; what it printed.
    std::string Py(const std::string& script, const fs::path& file)
    {
        // EXPECT lets the function go on after a failed script and return what was printed, which
        // then shows up in the caller's comparison as well.
        std::string out;
        EXPECT_EQ(pelmr_test::RunTool({"/usr/bin/python3", "-c", script, file.string()}, &out), 0) << script;
        return out;
    }
    // Joins the body's strings with line breaks, as the list holds them without, and returns the
    // path of the file written.
    fs::path Save(SCA_StringList& body, const char* name)
    {
        std::string text;
        for (const std::string& l : Lines(body))
            text += l + "\n";
        return WriteFile(name, text);
    }

    SCA_ProcessLog m_log;
    SCA_ConfigObj m_summary{"Summary"};
};

TEST_F(ProcessLogReport, TextReportGoesIntoAnOpenFileAtItsPosition)
{
    fs::path path = Path("errors.txt");
    {
        // The inner block ends the life of the file object before the path is read back below.
        SCA_File file;
        SCA_ULONG error = 0;
        ASSERT_EQ(file.Open(path.c_str(), SCA_FILE_MODE_CREATE, &error), 1);
        // The heading is written first through the same open file. The report must follow it on a
        // new line and neither overwrite it nor start the file again.
        file.WriteString("2 Errors:");
        ASSERT_EQ(m_log.SaveTextReport(&file), 1);
    }
    std::vector<std::string> lines = SplitLines(ReadFile(path));
    // The heading, the error count, a blank line and one line for each of the two errors.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "2 Errors:");
    EXPECT_EQ(lines[1], "Errors: 2");
    EXPECT_EQ(lines[2], "");
    // A search and not a comparison: the line may hold more in front of the two spaces.
    EXPECT_NE(lines[3].find("  /srv/a <b>.dat - Permission denied"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find("  /srv/c&d.dat - Input/output error"), std::string::npos) << lines[4];
}

TEST_F(ProcessLogReport, TextReportByNameNeverReplacesAFileNorFollowsALink)
{
    fs::path fresh = Path("fresh.txt");
    ASSERT_EQ(m_log.SaveTextReport(fresh.c_str()), 1);
    // The same report without the heading of the test above: count, blank line, two errors.
    EXPECT_EQ(SplitLines(ReadFile(fresh)).size(), 4u);

    fs::path existing = WriteFile("existing.txt", "keep me\n");
    // An existing name makes the call return 0, and the old content must still be there
    // afterwards.
    EXPECT_EQ(m_log.SaveTextReport(existing.c_str()), 0);
    EXPECT_EQ(ReadFile(existing), "keep me\n");

    fs::path target = WriteFile("target.txt", "target\n");
    // The link's own name exists but its content is elsewhere, so the check reads the target: a
    // followed link would have changed it.
    fs::create_symlink(target, Path("link.txt"));
    EXPECT_EQ(m_log.SaveTextReport(Path("link.txt").c_str()), 0);
    EXPECT_EQ(ReadFile(target), "target\n");
}

TEST_F(ProcessLogReport, TextBodyHasTheSummaryThenTheCaptionAndTheErrors)
{
    SCA_StringList body;
    ASSERT_EQ(
        m_log.ExportReport("job - failed", "File Synchronization Errors", SCA_MAIL_FORMAT_TEXT, &m_summary, &body), 1);
    std::vector<std::string> lines = Lines(body);
    // Title, blank, three summary fields, blank, caption, blank and two errors: 1 + 1 + 3 + 1 + 1
    // + 1 + 2 = 10.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "job - failed");
    EXPECT_EQ(lines[1], "");
    // Plain text needs no escaping, so the tag stays as it was given.
    EXPECT_EQ(lines[2], "Command: <script>alert(1)</script>");
    EXPECT_EQ(lines[4], "Error Count: 2");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "File Synchronization Errors");
    EXPECT_EQ(lines[7], "");
    EXPECT_NE(lines[8].find("/srv/a <b>.dat - Permission denied"), std::string::npos);
}

// Every title, name and value is text to a real HTML parser: no element is
// made from them, and they read back as they were.
TEST_F(ProcessLogReport, HtmlBodyEscapesEveryValueAndTheTitle)
{
    SCA_StringList body;
    // Format 0 gives the HTML body here. Title and caption carry markup too, as they take another
    // way into the page than the table cells.
    ASSERT_EQ(m_log.ExportReport("<script>x</script> - Operation Completed With Errors", "Errors & <more>", 0,
                                 &m_summary, &body),
              1);
    fs::path file = Save(body, "report.html");
    // The strict parser raises an error on malformed HTML, which makes the script exit with a
    // nonzero code and Py() fail. The slice [2::4] takes the third cell of every four, the path
    // column of the error table, and the second div is the caption of the errors.
    std::string out =
        Py("import sys,html5lib\n"
           "d=html5lib.HTMLParser(strict=True,namespaceHTMLElements=False).parse(open(sys.argv[1],'rb'))\n"
           "print(len(list(d.iter('script'))))\n"
           "print(d.find('head/title').text)\n"
           "s=[x for x in d.iter('table') if x.get('class')=='summary'][0]\n"
           "print(s.findall('.//td')[1].text)\n"
           "e=[x for x in d.iter('table') if x.get('class')=='errors'][0]\n"
           "print('|'.join(td.text for td in e.findall('.//td')[2::4]))\n"
           "print([x for x in d.iter('div')][1].text)\n",
           file);
    // The leading 0 is the number of script elements; the other lines are the values after the
    // parser has undone the escaping.
    EXPECT_EQ(out, "0\n<script>x</script> - Operation Completed With Errors\n<script>alert(1)</script>\n"
                   "/srv/a <b>.dat|/srv/c&d.dat\nErrors & <more>\n");
}

// Six fields: the first row has the top padding, the sixth the bottom one;
// a single field takes the first row's style.
TEST(MailBody, SummaryRowsTakeTheFirstAndLastStyles)
{
    SCA_ConfigObj summary("Summary");
    for (const char* name : {"Date", "Time", "Host Name", "Command", "Status", "Error Count"})
        summary.AddField(name, "v");
    SCA_StringList body;
    ASSERT_EQ(SCA_ExportSummaryHtml(&summary, "t", &body), 1);
    std::vector<std::string> lines = Lines(body);
    // 20 lines up to <center>, then the caption and one more line, six rows, one line after them
    // and three to close the page: 32 in all. A change to the page's head shifts the fixed indexes
    // below.
    ASSERT_EQ(lines.size(), 20u + 2 + 6 + 1 + 3);
    EXPECT_EQ(lines[3], "<title>t</title>");
    EXPECT_EQ(lines[13], "tr.fr td { padding-top:\t8px; }");
    EXPECT_EQ(lines[19], "<center>");
    EXPECT_EQ(lines[20], "<div class='caption'>t</div>");
    EXPECT_EQ(lines[22], "<tr><td style='padding-top: 10px;'>Date</td><td style='padding-top: 10px;'>v</td></tr>");
    EXPECT_EQ(lines[23], "<tr><td>Time</td><td>v</td></tr>");
    // Rows start at index 22, so the sixth is at 22 + 5 = 27.
    EXPECT_EQ(lines[27],
              "<tr><td style='padding-bottom: 10px;'>Error Count</td><td style='padding-bottom: 10px;'>v</td></tr>");
    EXPECT_EQ(lines.back(), "</html>");

    SCA_ConfigObj one("Summary");
    one.AddField("Date", "d");
    SCA_StringList single;
    ASSERT_EQ(SCA_ExportSummaryHtml(&one, "t", &single), 1);
    // The only row is both first and last, and it gets the top padding alone.
    EXPECT_EQ(Lines(single)[22],
              "<tr><td style='padding-top: 10px;'>Date</td><td style='padding-top: 10px;'>d</td></tr>");
}

} // namespace
