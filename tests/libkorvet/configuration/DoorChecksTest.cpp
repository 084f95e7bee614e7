// The checks every door runs on a value before anything is stored: a
// command's save name, the server's two ports and the names a person gives
// a new command or periodic job. Each table holds what one check takes and
// refuses, with the reason where it gives one.
#include "SPP_PortClash.h"
#include "SPP_RecordName.h"
#include "SPP_ReportFormat.h"
#include "SPP_ReportSaveName.h"

#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <string>

using pelmr_test::Sandbox;
namespace fs = std::filesystem;

namespace {

struct SaveNameCase {
    const char* name;
    SCA_ULONG format;
    const char* file; // "{dir}" stands for a directory that is there
    bool taken;
    const char* reason; // part of the refusal
};

void PrintTo(const SaveNameCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandSaveName : public Sandbox, public testing::WithParamInterface<SaveNameCase> {};

} // namespace

// A command's save takes a name its run writes: the extension the name
// says, else the command's format, completed as the run completes it.
TEST_P(CommandSaveName, TakesWhatTheRunWrites)
{
    const SaveNameCase& c = GetParam();
    fs::create_directories(Path("reports.d"));
    std::string file = c.file;
    if (file.rfind("{dir}", 0) == 0)
        file = Path("reports.d").string() + file.substr(5);
    std::string reason;
    EXPECT_EQ(SPP_CheckCommandSaveName(c.format, file.c_str(), &reason), c.taken ? 1 : 0) << reason;
    if (!c.taken) {
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, CommandSaveName,
    testing::Values(SaveNameCase{"OtherExtensionForPdf", SPP_REPORT_PDF, "/srv/auto.v2", false,
                                 "the name's extension .v2 is not the .pdf of a PDF report"},
                    SaveNameCase{"ZippedPdf", SPP_REPORT_PDF, "/srv/auto.pdf.zip", false,
                                 "a PDF report is not written into a ZIP archive"},
                    SaveNameCase{"ZipNameOfAPdfCommand", SPP_REPORT_PDF, "/srv/auto.zip", false,
                                 "a PDF report is not written into a ZIP archive"},
                    SaveNameCase{"HtmForHtml", SPP_REPORT_HTML, "/srv/a.htm", false,
                                 "is not the .html of a HTML report"},
                    SaveNameCase{"NoExtension", SPP_REPORT_PDF, "/srv/auto", true, ""},
                    SaveNameCase{"NameSaysAnotherFormat", SPP_REPORT_PDF, "/srv/auto.html", true, ""},
                    SaveNameCase{"ZippedHtmlOverPdf", SPP_REPORT_PDF, "/srv/auto.html.zip", true, ""},
                    SaveNameCase{"OwnExtensionAnyCase", SPP_REPORT_PDF, "/srv/auto.PDF", true, ""},
                    SaveNameCase{"DirectoryThere", SPP_REPORT_PDF, "{dir}", true, ""},
                    SaveNameCase{"DirectoryNamedWithSlash", SPP_REPORT_PDF, "/srv/reports.2024/", true, ""},
                    SaveNameCase{"GeneratedName", SPP_REPORT_PDF, "", true, ""},
                    SaveNameCase{"DatabaseHasNoFile", SPP_REPORT_SQL, "/srv/auto.v2", true, ""}),
    [](const testing::TestParamInfo<SaveNameCase>& info) { return std::string(info.param.name); });

// The format a command's save writes is the one its run takes.
TEST(CommandSaveFormat, IsTheOneTheNameSays)
{
    EXPECT_EQ(SPP_CommandSaveFormat(SPP_REPORT_PDF, "/srv/auto.html"), SPP_REPORT_HTML);
    EXPECT_EQ(SPP_CommandSaveFormat(SPP_REPORT_PDF, "/srv/auto.html.zip"), SPP_REPORT_HTML);
    EXPECT_EQ(SPP_CommandSaveFormat(SPP_REPORT_PDF, "/srv/auto.zip"), SPP_REPORT_PDF);
    EXPECT_EQ(SPP_CommandSaveFormat(SPP_REPORT_PDF, "/srv/auto.v2"), SPP_REPORT_PDF);
    EXPECT_EQ(SPP_CommandSaveFormat(SPP_REPORT_PDF, "/srv/out.html/"), SPP_REPORT_PDF);
    EXPECT_EQ(SPP_CommandSaveFormat(SPP_REPORT_PDF, ""), SPP_REPORT_PDF);
}

struct PortsCase {
    const char* name;
    SPP_ServerPorts ports;
    bool hasBefore;
    SPP_ServerPorts before;
    SPP_PORTS_FAULT fault;
};

void PrintTo(const PortsCase& c, std::ostream* os)
{
    *os << c.name;
}

class ServerPorts : public testing::TestWithParam<PortsCase> {};

// A port set to 0 or one port for both is refused; a pair left as it was
// passes, and so does a port that was 0 and is left alone. A whole
// configuration (no ports before) sets every port.
TEST_P(ServerPorts, AreCheckedAsEveryDoorChecksThem)
{
    const PortsCase& c = GetParam();
    EXPECT_EQ(SPP_CheckServerPorts(c.ports, c.hasBefore ? &c.before : nullptr), c.fault);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ServerPorts,
    testing::Values(PortsCase{"Distinct", {9610, 9611}, true, {9610, 9611}, SPP_PORTS_TAKEN},
                    PortsCase{"WebSetToZero", {9610, 0}, true, {9610, 9611}, SPP_PORTS_WEB_ZERO},
                    PortsCase{"ControlSetToZero", {0, 9611}, true, {9610, 9611}, SPP_PORTS_CONTROL_ZERO},
                    PortsCase{"ZeroLeftAlone", {9700, 0}, true, {9610, 0}, SPP_PORTS_TAKEN},
                    PortsCase{"BothOnOnePort", {9610, 9610}, true, {9610, 9611}, SPP_PORTS_CLASH},
                    PortsCase{"ClashLeftAsItWas", {9610, 9610}, true, {9610, 9610}, SPP_PORTS_TAKEN},
                    PortsCase{"WholeWithWebZero", {9610, 0}, false, {}, SPP_PORTS_WEB_ZERO},
                    PortsCase{"WholeWithControlZero", {0, 9611}, false, {}, SPP_PORTS_CONTROL_ZERO},
                    PortsCase{"WholeOnOnePort", {9700, 9700}, false, {}, SPP_PORTS_CLASH},
                    PortsCase{"WholeDistinct", {9700, 9701}, false, {}, SPP_PORTS_TAKEN}),
    [](const testing::TestParamInfo<PortsCase>& info) { return std::string(info.param.name); });

struct NameCase {
    const char* name;
    std::string text;
    SPP_NAME_FAULT command;
    SPP_NAME_FAULT job;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.name;
}

class NewRecordName : public testing::TestWithParam<NameCase> {};

// A new command's name becomes the name of its exported file; a job's shows
// in every list and log. Both refuse a name that shows as nothing.
TEST_P(NewRecordName, IsCheckedAsEveryDoorChecksIt)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(SPP_CheckCommandName(c.text.c_str()), c.command);
    EXPECT_EQ(SPP_CheckJobName(c.text.c_str()), c.job);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NewRecordName,
    testing::Values(NameCase{"Plain", "Photos 2024", SPP_NAME_TAKEN, SPP_NAME_TAKEN},
                    NameCase{"Colon", "Photos: 2024", SPP_NAME_SPECIAL_CHARS, SPP_NAME_TAKEN},
                    NameCase{"Slash", "Photos/2024", SPP_NAME_SPECIAL_CHARS, SPP_NAME_TAKEN},
                    NameCase{"Dot", "photos.2024", SPP_NAME_SPECIAL_CHARS, SPP_NAME_TAKEN},
                    NameCase{"Empty", "", SPP_NAME_BLANK, SPP_NAME_BLANK},
                    NameCase{"Blanks", " \t ", SPP_NAME_BLANK, SPP_NAME_BLANK},
                    NameCase{"ZeroWidthOnly", "\xe2\x80\x8b\xe2\x80\x8b", SPP_NAME_BLANK, SPP_NAME_BLANK},
                    NameCase{"Escape", "red\x1b[31m", SPP_NAME_SPECIAL_CHARS, SPP_NAME_CONTROL_CHARS},
                    NameCase{"C1Control", "next\xc2\x85line", SPP_NAME_TAKEN, SPP_NAME_CONTROL_CHARS},
                    NameCase{"NotUtf8", "caf\xe9", SPP_NAME_TAKEN, SPP_NAME_TAKEN}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });
