// The notification thread: alerts handed over by the task manager, mailed
// to an SMTP sink on 127.0.0.1, with the queue's and the list's limits.
#include "SCA_DupActionsCtrl.h"

#include "RunTool.h"
#include "SCA_ProcessLog.h"
#include "SmtpSink.h"
#include "TaskManagerFixture.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using pelmr_test::ReportCatcher;
using pelmr_test::SmtpReadAll;
using pelmr_test::SmtpSink;
using pelmr_test::SmtpTestCerts;
using pelmr_test::SmtpWaitMessage;

// Cuts the text at each CRLF and drops the terminators. An end of line at the very end adds no
// empty entry, while an empty line inside does: "a\r\n\r\nb\r\n" gives "a", "" and "b", since pos
// then reaches the size, 8, and the loop stops.
std::vector<std::string> SplitCrLf(const std::string& text)
{
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        // A last line without CRLF runs to the end of the text; pos then lands two past the size,
        // which also ends the loop.
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

// Each test sets the user's mail settings, starts a sink that writes into m_out, and sends through
// one controller that is made on first use. Results are read back from the sink's files and from
// the controller's alert list.
class ActionsCtrlTest : public pelmr_test::TaskManagerFixture {
protected:
    void SetUp() override
    {
        TaskManagerFixture::SetUp();
        m_out = Path("mail");
        fs::create_directories(m_out);
        // These two entries are what the text summary later counts as "Error Count: 2"; a test
        // that adds its own errors comes on top of them.
        m_log.AddError("/srv/data/a.dat", "Permission denied");
        m_log.AddError("/srv/data/b.dat", "Input/output error");
        User()->SetEnableEmail(1);
        User()->SetEmailServer("127.0.0.1");
        User()->SetEmailAddress("pelmrs@example.org");
        m_options.SetFormat(1);
    }
    void TearDown() override
    {
        // The controller was built on the fixture's configuration and user, so it has to go before
        // the base class tears those down.
        m_actions.reset();
        // The environment belongs to the whole process: a value left behind would reach the case
        // that expects the certificate to be refused.
        unsetenv("PELMR_SMTP_CA_FILE");
        TaskManagerFixture::TearDown();
    }
    // Makes the controller at the first call and returns the same one until TearDown. The time
    // limits are set here, before any alert can open a connection.
    SCA_DupActionsCtrl* Actions()
    {
        if (!m_actions) {
            m_actions = std::make_unique<SCA_DupActionsCtrl>(m_ctrl->GetConfig(), User());
            m_actions->SetSmtpTimeouts(10000, 10000);
        }
        return m_actions.get();
    }
    // Starts a sink with the common arguments plus the extra ones and points the user's settings
    // at its port. The caller keeps the returned pointer for as long as mail is expected.
    std::unique_ptr<SmtpSink> StartSink(std::vector<std::string> extra)
    {
        std::vector<std::string> args{"--out", m_out.string(), "--certs", SmtpTestCerts()};
        args.insert(args.end(), extra.begin(), extra.end());
        auto sink = std::make_unique<SmtpSink>(args);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_NE(sink->Port(), 0u);
        User()->SetEmailServerPort(static_cast<SCA_USHORT>(sink->Port()));
        return sink;
    }
    // Queues one alert and returns 1, or 0 when it is refused. A 1 says nothing about delivery,
    // which happens later on the notification thread, so tests follow up with WaitCompleted or
    // SmtpWaitMessage. The title is derived from the command: "Nightly" gives "Nightly - Operation
    // Completed With Errors".
    int Notify(const char* command = "Nightly", const char* subject = "Pelimor Notification: Nightly - failed")
    {
        return Actions()->SendErrorNotification(command, &m_log, "admin@example.org", subject,
                                                (std::string(command) + " - Operation Completed With Errors").c_str(),
                                                "Operation Completed With Errors", &m_options);
    }
    // Failed alerts count as completed too, so this also ends for a server that refuses the mail.
    // The comparison is >= so that a count passing n between two polls is not missed.
    bool WaitCompleted(SCA_ULONG n)
    {
        return WaitFor([&] { return Actions()->GetCompletedAlerts() >= n; }, 60000);
    }
    // The sink's messages are numbered from 1, whereas the alert list's ids start at 0.
    fs::path Message(int n) { return m_out / ("msg-" + std::to_string(n)); }

    fs::path m_out;
    SCA_ProcessLog m_log;
    SCA_EmailOptions m_options;
    // Empty until Actions() is first called. As the last member it is also destroyed first, ahead
    // of the log and the options handed to it.
    std::unique_ptr<SCA_DupActionsCtrl> m_actions;
};

// --- The connection modes of the server's settings, each alert its own
// connection.

struct ModeCase {
    // Passed through CaseName to make the readable end of the test's name, so it must differ
    // between cases.
    const char* name;
    std::vector<std::string> sinkArgs;
    int secure;
    // In the table 0 takes STARTTLS when it is offered, 1 insists on it and 2 speaks TLS from the
    // first byte; the cases with secure 0 leave it at 0.
    SCA_ULONG mode;
    bool login;
    // Whether the client is told of the test authority that vouches for the sink's certificate.
    bool authority;
    bool sent;
    // The value expected after "tls " in the envelope file. Cases that send nothing leave it
    // empty, as the test returns before reading it.
    const char* tls;
};

class NotificationModes : public ActionsCtrlTest, public testing::WithParamInterface<ModeCase> {};

// One body serves success and failure: the settings are put in place before the thread starts, the
// alert is waited for, and only then is its outcome read from the list, the reports and the sink's
// files.
TEST_P(NotificationModes, AlertIsMailedAsTheSettingsSay)
{
    const ModeCase& c = GetParam();
    auto sink = StartSink(c.sinkArgs);
    User()->SetEmailSecureConnect(c.secure);
    User()->SetEmailConnectMode(c.mode);
    User()->SetEmailLogin(c.login ? 1 : 0);
    User()->SetEmailAccount("mailer");
    User()->SetEmailPassword("S3cret-Pass");
    if (c.authority)
        setenv("PELMR_SMTP_CA_FILE", (SmtpTestCerts() + "/ca.pem").c_str(), 1);
    ReportCatcher reports;
    ASSERT_EQ(Actions()->StartProcess(), 1);
    ASSERT_EQ(Notify(), 1);
    ASSERT_TRUE(WaitCompleted(1));
    SCA_DupAlert* alert = nullptr;
    ASSERT_TRUE(Actions()->GetAlertList()->GetItem(SCA_ULONG(0), &alert));
    EXPECT_EQ(alert->GetProcessStatus(), c.sent ? SCA_STATUS_COMPLETED : SCA_STATUS_FAILED);
    EXPECT_EQ(alert->GetBody()->Count(), 0u); // emptied once handled
    EXPECT_EQ(Actions()->GetAlertList()->GetErrorAlerts(), c.sent ? 0u : 1u);
    // Checked before the two outcomes part, so the password must stay out of the reports after a
    // refused login as well.
    EXPECT_FALSE(reports.HasText("S3cret-Pass"));
    if (!c.sent) {
        EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "Unable to connect to the specified SMTP server."));
        EXPECT_FALSE(fs::exists(Message(1)));
        return;
    }
    ASSERT_TRUE(SmtpWaitMessage(m_out, 1));
    std::string envelope = SmtpReadAll(Message(1) / "envelope.txt");
    EXPECT_NE(envelope.find(std::string("tls ") + c.tls), std::string::npos) << envelope;
    // Compares two truth values, so a login that was not asked for fails the test just as a
    // missing one does.
    EXPECT_EQ(envelope.find("auth mailer") != std::string::npos, c.login) << envelope;
    EXPECT_NE(envelope.find("rcpt admin@example.org"), std::string::npos);
}

// Several cases differ in one point only: StartTlsRequired and StartTlsRequiredNotOffered have the
// same client settings and differ in what the sink offers.
INSTANTIATE_TEST_SUITE_P(
    Servers, NotificationModes,
    testing::Values(
        ModeCase{"Plain", {}, 0, 0, false, false, true, "0"},
        ModeCase{"StartTlsOfferedIfAvailable", {"--tls", "starttls"}, 1, 0, false, true, true, "1"},
        ModeCase{"StartTlsRequired", {"--tls", "starttls"}, 1, 1, false, true, true, "1"},
        ModeCase{"StartTlsRequiredNotOffered", {}, 1, 1, false, true, false, ""},
        ModeCase{
            "ImplicitTlsWithLogin", {"--tls", "implicit", "--auth", "mailer:S3cret-Pass"}, 1, 2, true, true, true, "1"},
        ModeCase{"WrongPasswordRefused", {"--auth", "mailer:other"}, 0, 0, true, false, false, ""},
        ModeCase{"CertificateRefusedWithoutTheAuthority", {"--tls", "implicit"}, 1, 2, false, false, false, ""}),
    [](const auto& info) { return pelmr_test::CaseName(info.param.name); });

// --- Bodies.

TEST_F(ActionsCtrlTest, TextSummaryIsTheTitleAnEmptyLineAndSixFields)
{
    auto sink = StartSink({});
    m_options.SetFormat(1);
    // Flag 1 alone asks for the summary; the HTML test adds 2 to get the error list as well.
    m_options.SetFlags(1);
    ASSERT_EQ(Actions()->StartProcess(), 1);
    ASSERT_EQ(Notify(), 1);
    ASSERT_TRUE(SmtpWaitMessage(m_out, 1));
    EXPECT_EQ(SmtpReadAll(Message(1) / "part-1.type"), "text/plain");
    std::vector<std::string> lines = SplitCrLf(SmtpReadAll(Message(1) / "part-1.data"));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Nightly - Operation Completed With Errors");
    EXPECT_EQ(lines[1], "");
    const char* names[] = {
        "Date: ",        "Time: ", "Host Name: ", "Command: Nightly", "Status: Operation Completed With Errors",
        "Error Count: 2"};
    // rfind with position 0 can match only at the start, so this is a prefix test. Date, time and
    // host vary from run to run and only their labels are compared; i = 5 checks lines[7] against
    // "Error Count: 2".
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(lines[2 + i].rfind(names[i], 0), 0u) << lines[2 + i];
    std::string headers = SmtpReadAll(Message(1) / "headers.txt");
    EXPECT_NE(headers.find("Subject: Pelimor Notification: Nightly - failed\n"), std::string::npos) << headers;
}

// With no content selected the mail still goes out, with a first part of zero length.
TEST_F(ActionsCtrlTest, NoContentFlagsSendAnEmptyBody)
{
    auto sink = StartSink({});
    m_options.SetFlags(0);
    ASSERT_EQ(Actions()->StartProcess(), 1);
    ASSERT_EQ(Notify(), 1);
    ASSERT_TRUE(SmtpWaitMessage(m_out, 1));
    EXPECT_EQ(SmtpReadAll(Message(1) / "part-1.data"), "");
}

// A command named "<script>" is text in the HTML summary, its title and the
// error list, as a real parser reads the mail.
TEST_F(ActionsCtrlTest, HtmlSummaryAndErrorsAreEscaped)
{
    auto sink = StartSink({});
    m_options.SetFormat(0);
    m_options.SetFlags(1 | 2);
    m_log.AddError("<img src=x onerror=alert(1)>", "bad");
    ASSERT_EQ(Actions()->StartProcess(), 1);
    ASSERT_EQ(Notify("<script>alert(1)</script>", "s"), 1);
    ASSERT_TRUE(SmtpWaitMessage(m_out, 1));
    EXPECT_EQ(SmtpReadAll(Message(1) / "part-1.type"), "text/html");
    std::string out;
    // In strict mode html5lib raises on malformed markup, so the exit code 0 already proves the
    // body well formed. The script then counts script and img elements and prints the title, the
    // number of summary rows, the command's cell and the styles of the first and last row.
    ASSERT_EQ(pelmr_test::RunTool({"/usr/bin/python3", "-c",
                                   "import sys,html5lib\n"
                                   "d=html5lib.HTMLParser(strict=True,namespaceHTMLElements=False)"
                                   ".parse(open(sys.argv[1],'rb'))\n"
                                   "print(len(list(d.iter('script'))), len(list(d.iter('img'))))\n"
                                   "print(d.find('head/title').text)\n"
                                   "s=[x for x in d.iter('table') if x.get('class')=='summary'][0]\n"
                                   "r=s.findall('.//tr')\n"
                                   "print(len(r), r[3].findall('td')[1].text)\n"
                                   "print(r[0].find('td').get('style'), r[5].find('td').get('style'))\n",
                                   (Message(1) / "part-1.data").string()},
                                  &out),
              0);
    // The angle brackets appear here because the parser has decoded the entities back to text; "0
    // 0" shows that neither string became an element.
    EXPECT_EQ(out, "0 0\n<script>alert(1)</script> - Operation Completed With Errors\n"
                   "6 <script>alert(1)</script>\npadding-top: 10px; padding-bottom: 10px;\n");
}

TEST_F(ActionsCtrlTest, SubjectWithLineEndsInjectsNoHeader)
{
    auto sink = StartSink({});
    ASSERT_EQ(Actions()->StartProcess(), 1);
    ASSERT_EQ(Notify("Nightly", "Report\r\nBcc: victim@example.org\r\nX-Evil: 1"), 1);
    ASSERT_TRUE(SmtpWaitMessage(m_out, 1));
    std::string headers = SmtpReadAll(Message(1) / "headers.txt");
    // The leading line feed matters: the words may survive inside the subject's own line, but must
    // not begin a header line.
    EXPECT_EQ(headers.find("\nBcc:"), std::string::npos) << headers;
    EXPECT_EQ(headers.find("\nX-Evil:"), std::string::npos) << headers;
    EXPECT_EQ(SmtpReadAll(Message(1) / "envelope.txt").find("victim"), std::string::npos);
}

// --- The queue and the list.

// With the thread held by a server that never answers, 64 alerts wait and
// the next is refused at once, not listed and not counted.
TEST_F(ActionsCtrlTest, SixtyFifthWaitingAlertIsRefused)
{
    SmtpSink sink({"--silent"});
    ASSERT_NE(sink.Port(), 0u);
    User()->SetEmailServerPort(static_cast<SCA_USHORT>(sink.Port()));
    ReportCatcher reports;
    ASSERT_EQ(Actions()->StartProcess(), 1);
    ASSERT_EQ(Notify(), 1);
    SCA_DupAlert* first = nullptr;
    ASSERT_TRUE(Actions()->GetAlertList()->GetItem(SCA_ULONG(0), &first));
    // The first alert must have left the queue before it is filled. Were it still waiting, it
    // would take one of the 64 places and the loop's last alert would be refused.
    ASSERT_TRUE(WaitFor([&] {
        SCA_MutexLock lock(Actions()->GetAlertList()->GetMutex());
        return first->GetProcessStatus() == SCA_STATUS_RUNNING;
    }));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(Notify(), 1) << i;
    EXPECT_EQ(Notify(), 0);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "SCA_DupAlertsCtrl::SendNotification: Alert queue overflow"));
    // One running and 64 waiting make 65; the refused alert raised neither number.
    EXPECT_EQ(Actions()->GetAlertCount(), 65u);
    EXPECT_EQ(Actions()->GetSubmittedAlerts(), 65u);
    // The stop does not wait for the silent server's time limit.
    Actions()->StopAll();
    EXPECT_FALSE(Actions()->IsRunning());
}

TEST_F(ActionsCtrlTest, EleventhFinishedAlertRemovesTheOldest)
{
    auto sink = StartSink({});
    ASSERT_EQ(Actions()->StartProcess(), 1);
    for (int i = 0; i < 11; ++i)
        ASSERT_EQ(Notify(), 1);
    ASSERT_TRUE(WaitCompleted(11));
    // A separate wait, since the completed count may reach 11 before the list has been trimmed to
    // 10.
    ASSERT_TRUE(WaitFor([&] { return Actions()->GetAlertCount() == 10; }));
    SCA_DupAlert* alert = nullptr;
    // The lookup goes by id and not by position: after the removal 0 is gone, while 1 and 10 are
    // still found under their old numbers.
    EXPECT_FALSE(Actions()->GetAlertList()->GetItem(SCA_ULONG(0), &alert));
    EXPECT_TRUE(Actions()->GetAlertList()->GetItem(SCA_ULONG(1), &alert));
    EXPECT_TRUE(Actions()->GetAlertList()->GetItem(SCA_ULONG(10), &alert));
    EXPECT_EQ(Actions()->GetExecutedAlerts(), 11u);
}

TEST_F(ActionsCtrlTest, NotificationsOnlyWhileRunning)
{
    ReportCatcher reports;
    // Notify makes the controller but nothing has called StartProcess, so the alert is turned
    // away.
    EXPECT_EQ(Notify(), 0);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "SCA_DupAlertsCtrl::SendNotification: actions controller is not active."));
    EXPECT_EQ(Actions()->GetAlertCount(), 0u);
    // E-mail switched off: the general path succeeds without queueing.
    User()->SetEnableEmail(0);
    SCA_StringList body;
    body.AddString("x");
    EXPECT_EQ(Actions()->SendNotification("admin@example.org", "s", nullptr, &body), 1);
    EXPECT_EQ(Actions()->GetAlertCount(), 0u);
}

TEST_F(ActionsCtrlTest, AlertListReadsBackWhatItWrote)
{
    Actions()->SetProcessStatus(SCA_STATUS_RUNNING); // listed and queued, never sent
    ASSERT_EQ(Notify("First"), 1);
    ASSERT_EQ(Notify("Second"), 1);
    SCA_ConfigObj obj("Alerts");
    ASSERT_EQ(Actions()->GetAlertList()->Serialize(&obj), 1);
    SCA_DupAlertList copy;
    ASSERT_EQ(copy.Deserialize(&obj), 1);
    EXPECT_EQ(copy.GetSubmittedAlerts(), 2u);
    SCA_DupAlert* alert = nullptr;
    ASSERT_TRUE(copy.GetItem(SCA_ULONG(1), &alert));
    EXPECT_STREQ(alert->GetCommandName(), "Second");
    EXPECT_STREQ(alert->GetEmailAddress(), "admin@example.org");
    EXPECT_STREQ(alert->GetStatusString(), "Pending");
    char text[SCA_NAME_SIZE];
    EXPECT_EQ(alert->BuildAlertDescription(text, sizeof(text)), 1);
    EXPECT_STREQ(text, "Send Error Notification To - admin@example.org");
    // A pending alert cannot be deleted; a finished one can.
    EXPECT_EQ(copy.DeleteAlert(1), 0);
    // The pointer leads into the list's own alert, which is why the deletion below now succeeds;
    // it must not be used after that.
    alert->SetProcessStatus(SCA_STATUS_FAILED);
    EXPECT_EQ(copy.DeleteAlert(1), 1);
}

} // namespace
