// The report mail at the end of a search, sent to an SMTP sink on 127.0.0.1:
// inline for a summary in HTML or text unless the send options ask for the
// file attached, as an attachment otherwise, and never for a canceled run or
// with e-mail switched off.
#include "DupConfigFixture.h"
#include "SCA_DupCommand.h"
#include "SCA_DupManager.h"
#include "SCA_Owner.h"
#include "SCA_TempDir.h"
#include "SmtpSink.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

namespace pelmr_test {
namespace {

struct MailCase {
    const char* name;
    SCA_ULONG format;
    SCA_ULONG mode;
    const char* bodyType;
    const char* attachmentType; // "" when inline
    const char* extension;
    SCA_ULONG flags = 0; // the send options' content flags
};

class ReportMailTest : public DupConfigFixture {
protected:
    void SetUp() override
    {
        DupConfigFixture::SetUp();
        m_out = Path("mail");
        fs::create_directories(m_out);
        m_sink = std::make_unique<SmtpSink>(std::vector<std::string>{"--out", m_out.string()});
        ASSERT_NE(m_sink->Port(), 0u);
        m_user->SetEnableEmail(1);
        m_user->SetEmailServer("127.0.0.1");
        m_user->SetEmailServerPort(static_cast<SCA_USHORT>(m_sink->Port()));
        m_user->SetEmailAddress("pelmr@example.org");
        for (int i = 0; i < 3; ++i) {
            std::string content = "pair " + std::to_string(i) + std::string(200 + i, 'x');
            WriteFile("t/a/f" + std::to_string(i), content);
            WriteFile("t/b/g" + std::to_string(i), content);
        }
    }
    void TearDown() override
    {
        m_sink.reset();
        DupConfigFixture::TearDown();
    }
    // Runs a search of t/ to its end with the command's mail settings and
    // stops it with the cancel flag.
    void Run(SCA_ULONG format, SCA_ULONG mode, const char* subject = "", int cancel = 0, SCA_ULONG flags = 0)
    {
        SCA_DupManager engine(m_product.get(), m_user.get(), nullptr);
        SCA_DupCommand command(m_user.get());
        command.SetName("mail search");
        command.SetReportTitle("Weekly <check>");
        command.AddInput(SCA_DUP_INPUT_DIR, Path("t").c_str());
        command.SetSendReport(1);
        command.SetSendReportFormat(format);
        command.SetSendReportMode(mode);
        command.SetSendReportAddress("admin@example.org");
        command.GetSendReportOptions()->SetSubject(subject);
        // The options carry the format as the client stores it.
        command.GetSendReportOptions()->SetFormat(format);
        command.GetSendReportOptions()->SetFlags(flags);
        ASSERT_TRUE(engine.Init(&command));
        ASSERT_TRUE(engine.StartProcess());
        while (engine.GetProcessStatus() == SCA_STATUS_RUNNING)
            engine.Wait(50);
        engine.StopProcess(cancel);
    }
    fs::path Msg() { return m_out / "msg-1"; }

    fs::path m_out;
    std::unique_ptr<SmtpSink> m_sink;
};

class ReportMailFormats : public ReportMailTest, public testing::WithParamInterface<MailCase> {};

TEST_P(ReportMailFormats, MailCarriesTheReportAsTheCommandSays)
{
    const MailCase& c = GetParam();
    Run(c.format, c.mode, "", 0, c.flags);
    ASSERT_TRUE(fs::exists(Msg()));
    EXPECT_EQ(SmtpReadAll(Msg() / "part-1.type"), c.bodyType);
    std::string body = SmtpReadAll(Msg() / "part-1.data");
    // A summary names one original per set; which copy that is follows the
    // scan order, so either may stand for the set.
    EXPECT_TRUE(body.find("t/a/f1") != std::string::npos || body.find("t/b/g1") != std::string::npos)
        << body.substr(0, 4000);
    std::string headers = SmtpReadAll(Msg() / "headers.txt");
    // The default subject: the host as the system names it (as every list
    // and chart shows it), family name, report title.
    char host[SCA_NAME_SIZE] = {};
    ASSERT_TRUE(SCA_GetHostName(host, sizeof(host)));
    EXPECT_NE(headers.find(std::string("\nSubject: ") + host + " - Pelimor - Weekly <check>\n"), std::string::npos)
        << headers;
    if (!*c.attachmentType) {
        EXPECT_FALSE(fs::exists(Msg() / "part-2.type"));
        return;
    }
    EXPECT_EQ(SmtpReadAll(Msg() / "part-2.type"), c.attachmentType);
    std::string name = SmtpReadAll(Msg() / "part-2.name");
    EXPECT_TRUE(std::regex_match(name, std::regex(std::string("pelimor_report_[0-9]{8}_[0-9]{6}\\.") + c.extension)))
        << name;
    EXPECT_FALSE(SmtpReadAll(Msg() / "part-2.data").empty());
    // The attached file lived in the private temporary directory only
    // for the send.
    EXPECT_FALSE(fs::exists(fs::path(SCA_GetTempDirPath()) / name));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReportMailFormats,
    testing::Values(MailCase{"HtmlInline", 0, 0, "text/html", "", ""},
                    MailCase{"TextInline", 1, 0, "text/plain", "", ""},
                    MailCase{"CsvAttached", 2, 0, "text/html", "text/csv", "csv"},
                    MailCase{"PdfAttached", 6, 0, "text/html", "application/pdf", "pdf"},
                    MailCase{"XmlAttached", 5, 0, "text/html", "application/xml", "xml"},
                    MailCase{"ExcelAttached", 9, 0, "text/html",
                             "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
                    MailCase{"TextInMode1Attached", 1, 1, "text/html", "text/plain", "txt"},
                    MailCase{"HtmlInMode1Attached", 0, 1, "text/html", "text/html", "html"},
                    MailCase{"HtmlAttachedWhenAsked", 0, 0, "text/html", "text/html", "html", SCA_EMAIL_ATTACH_REPORT},
                    MailCase{"TextAttachedWhenAsked", 1, 0, "text/html", "text/plain", "txt", SCA_EMAIL_ATTACH_REPORT},
                    MailCase{"PdfWithAttachAsTheDialogStoresIt", 6, 0, "text/html", "application/pdf", "pdf",
                             SCA_EMAIL_ATTACH_REPORT}),
    [](const auto& info) { return CaseName(info.param.name); });

TEST_F(ReportMailTest, CustomSubjectIsUsedAsItStands)
{
    Run(1, 0, "Duplicates found");
    ASSERT_TRUE(fs::exists(Msg()));
    EXPECT_NE(SmtpReadAll(Msg() / "headers.txt").find("\nSubject: Duplicates found\n"), std::string::npos);
}

TEST_F(ReportMailTest, NothingIsMailedWhenCanceledOrWhenMailIsOff)
{
    Run(1, 0, "", 1);
    EXPECT_FALSE(fs::exists(Msg()));
    m_user->SetEnableEmail(0);
    Run(1, 0);
    EXPECT_FALSE(fs::exists(Msg()));
}

TEST_F(ReportMailTest, UnknownAttachmentFormatSendsNothing)
{
    ReportCatcher reports;
    Run(14, 0);
    EXPECT_FALSE(fs::exists(Msg()));
    EXPECT_TRUE(reports.HasText("SCA_DupManager::SendReportAttachment: invalid report format - 14"));
}

} // namespace
} // namespace pelmr_test
