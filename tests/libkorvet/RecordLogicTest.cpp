// The small logic tables of the configuration and server records: code
// names, status mixes, family tests, the command-id list of a periodic job.
#include "SCA_BatchTask.h"
#include "SCA_EmailOptions.h"
#include "SCA_KeyCommand.h"
#include "SCA_LogOptions.h"
#include "SCA_NetDisk.h"
#include "SCA_PeriodicJob.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonList.h"
#include "SPP_Config.h"
#include "SPP_Product.h"
#include "SPP_ReportFormat.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Checks the code tables and small state rules of the records by calling their accessors with
// literal codes and comparing the answers with rows written in the tests. The status and schedule
// tests build a fresh record for each row, so nothing set for one row reaches the next, and stream
// the row's code into the failure message. The format table tests work the other way round: they
// read the library's own table and check that its rows, its doors and its helper functions agree.
// The command list, monitor and monitor list tests are sequences in which a step relies on the
// state left by earlier ones.
struct CodeText {
    SCA_ULONG code;
    const char* text;
};

// --- Product and user configuration accessors.

class KeyCommandNames : public testing::TestWithParam<CodeText> {};

// Covers both routes to a name, the static lookup by code and a command object built with that
// code, so the two cannot drift apart.
TEST_P(KeyCommandNames, CodeGivesItsKeyword)
{
    EXPECT_STREQ(SCA_KeyCommand::GetCmdName(GetParam().code), GetParam().text);
    SCA_KeyCommand k(GetParam().code, "F1");
    EXPECT_STREQ(k.GetName(), GetParam().text);
}

// Code 14 lies inside the table yet gives INV, the same text as 23, the first code past the last
// keyword, and as 0xFFFFFFFF. The last two would catch a lookup that indexes without checking its
// range. The case name joins code and text, as in "14 INV", because INV alone would repeat and
// gtest wants unique names within a suite.
INSTANTIATE_TEST_SUITE_P(
    All, KeyCommandNames,
    testing::Values(CodeText{0, "ABOUT"}, CodeText{1, "START"}, CodeText{2, "PAUSE"}, CodeText{3, "CONTINUE"},
                    CodeText{4, "STOP"}, CodeText{5, "SAVE"}, CodeText{6, "LOAD"}, CodeText{7, "VIEW"},
                    CodeText{8, "CHARTS"}, CodeText{9, "REPORTS"}, CodeText{10, "DATABASE"}, CodeText{11, "NETWORK"},
                    CodeText{12, "EDIT"}, CodeText{13, "COPY"}, CodeText{14, "INV"}, CodeText{15, "RENAME"},
                    CodeText{16, "DELETE"}, CodeText{17, "OPTIONS"}, CodeText{18, "CONSOLE"}, CodeText{19, "ERRORS"},
                    CodeText{20, "LAYOUT"}, CodeText{21, "HELP"}, CodeText{22, "EXIT"}, CodeText{23, "INV"},
                    CodeText{0xFFFFFFFF, "INV"}),
    [](const auto& info) { return pelmr_test::CaseName(std::to_string(info.param.code) + " " + info.param.text); });

TEST(ProductFamilies, WendrelAndHarvoltCodes)
{
    // The two families never overlap, and the last five rows belong to neither. Codes 103, 111 and
    // 136 sit right beside member codes, so a family test written as one range would fail here.
    const struct {
        SCA_ULONG type;
        int wendrel;
        int harvolt;
    } cases[] = {
        {101, 1, 0}, {102, 1, 0}, {112, 1, 0}, {138, 1, 0}, {107, 0, 1}, {108, 0, 1}, {109, 0, 1},
        {110, 0, 1}, {137, 0, 1}, {103, 0, 0}, {111, 0, 0}, {133, 0, 0}, {136, 0, 0}, {0, 0, 0},
    };
    for (const auto& c : cases) {
        SPP_Config cfg(c.type);
        EXPECT_EQ(cfg.IsWendrel(), c.wendrel) << c.type;
        EXPECT_EQ(cfg.IsHarvolt(), c.harvolt) << c.type;
    }
}

TEST(ProductTypes, ServerDesktopPortsAndNames)
{
    const struct {
        SCA_ULONG type;
        int known;
        int server;
        const char* name;
    } cases[] = {
        {SPP_PRODUCT_DESKTOP, 1, 0, "Pelimor"},
        {SPP_PRODUCT_SERVER, 1, 1, "Pelimor Server"},
        {SPP_PRODUCT_SERVER_ENTERPRISE, 1, 1, "Pelimor Enterprise Server"},
        {103, 0, 0, "Unknown"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SPP_IsKnownProduct(c.type), c.known) << c.type;
        EXPECT_EQ(SPP_IsServer(c.type), c.server) << c.type;
        EXPECT_STREQ(SPP_GetProductName(c.type), c.name);
        // Port 0 stands for no port: a known product must have one and the unknown code must not.
        // Only its presence is compared, so the number itself may change.
        EXPECT_EQ(SPP_GetControlPort(c.type) != 0, c.known != 0);
        // This holds for the unknown code 103 too, so a caller gets a usable thread count without
        // testing the product type first.
        EXPECT_GE(SPP_GetMaxProcThreads(c.type), 1u);
    }
    // The server needs two different numbers here, or its two services could not listen side by
    // side on one host.
    EXPECT_NE(SPP_GetControlPort(SPP_PRODUCT_SERVER), SPP_GetWebAccessPort(SPP_PRODUCT_SERVER));
}

// A format number selects a bit of the 32-bit mask by its remainder. With mask 0x2, formats 1 and
// 33 both land on bit 1 and are supported, while 0 and 32 land on bit 0 and are not. Only zero or
// nonzero is compared, not the exact value returned.
TEST(EmailOptions, FormatBitIsTakenModulo32)
{
    SCA_EmailOptions o;
    o.SetSupportedFormats(0x2);
    EXPECT_NE(o.IsFormatSupported(1), 0u);
    EXPECT_NE(o.IsFormatSupported(33), 0u);
    EXPECT_EQ(o.IsFormatSupported(0), 0u);
    EXPECT_EQ(o.IsFormatSupported(32), 0u);
    // The highest bit is the edge of the mask; 63 reaches it as well, being 32 + 31.
    o.SetSupportedFormats(0x80000000u);
    EXPECT_NE(o.IsFormatSupported(31), 0u);
    EXPECT_NE(o.IsFormatSupported(63), 0u);
}

// --- Report formats.

TEST(ReportFormats, ExtensionsAndCompression)
{
    // Codes 4, 7 and 15 give a null extension, so a caller has to test the pointer before adding
    // it to a name. Of the codes with an extension, bkr, pdf and xlsx are the ones that must not
    // be compressed.
    const struct {
        SCA_ULONG format;
        const char* ext;
        int compressible;
    } cases[] = {
        {0, "html", 1}, {1, "txt", 1},   {2, "csv", 1},  {3, "bkr", 0},   {4, nullptr, 0},  {5, "xml", 1},
        {6, "pdf", 0},  {7, nullptr, 0}, {9, "xlsx", 0}, {14, "json", 1}, {15, nullptr, 0},
    };
    for (const auto& c : cases) {
        const char* ext = SPP_GetReportFileExt(c.format);
        if (c.ext)
            EXPECT_STREQ(ext, c.ext) << c.format;
        else
            EXPECT_EQ(ext, nullptr) << c.format;
        EXPECT_EQ(SPP_IsReportCompressible(c.format), c.compressible) << c.format;
    }
}

TEST(ReportFormats, ReportFileNames)
{
    char out[SCA_PATH_SIZE];
    // Starts at a value that no check accepts, so the first comparison with 0 proves that the call
    // wrote to it.
    int manage = -1;
    // A path without an extension gets the one of its format: format 0 is html, so report becomes
    // report.html.
    ASSERT_TRUE(SPP_BuildReportFileNameEx(SPP_PRODUCT_SERVER, 0, "/tmp/x/report", out, sizeof(out), &manage));
    EXPECT_STREQ(out, "/tmp/x/report.html");
    EXPECT_EQ(manage, 0);
    // An extension already present is kept even if it belongs to no format: csv is asked for, and
    // r.data stays r.data.
    ASSERT_TRUE(SPP_BuildReportFileNameEx(SPP_PRODUCT_SERVER, 2, "/tmp/x/r.data", out, sizeof(out), &manage));
    EXPECT_STREQ(out, "/tmp/x/r.data");
    // Given just a directory, the function makes up the file name and sets manage to 1. The
    // comparison covers the first 25 characters, up to the space after "Files", and the last five;
    // what lies between is left open.
    ASSERT_TRUE(SPP_BuildReportFileNameEx(SPP_PRODUCT_SERVER, 14, "/", out, sizeof(out), &manage));
    EXPECT_EQ(std::strncmp(out, "/Pelimor Duplicate Files ", 25), 0) << out;
    EXPECT_STREQ(out + std::strlen(out) - 5, ".json");
    EXPECT_EQ(manage, 1);
    // Format 4, which has no file extension, makes the call fail.
    EXPECT_FALSE(SPP_BuildReportFileNameEx(SPP_PRODUCT_SERVER, 4, "", out, sizeof(out), &manage));
    // The full name /tmp/long-name.html takes 19 characters and a terminator, which do not fit in
    // 8 bytes. The call has to fail rather than hand back a shortened path.
    char tiny[8];
    EXPECT_FALSE(SPP_BuildReportFileNameEx(SPP_PRODUCT_SERVER, 0, "/tmp/long-name", tiny, sizeof(tiny), &manage));
}

// The report format table holds together: one row per code and extension,
// every door lists formats of the table once each, and each row a door
// offers carries the text that door shows (its column below).
struct DoorText {
    SPP_REPORT_DOOR door;
    const char* name;
    // A pointer to member names a column of the table and not a text, so one loop can read a
    // different column for each door through f->*d.text.
    const char* tagSPP_REPORT_FORMAT::*text;
};

// Doors may share a column, as batch save, command save and mail share name. A new door needs a
// row here, since the number of rows is compared with SPP_REPORT_DOOR_COUNT.
const DoorText kDoorTexts[] = {
    {SPP_DOOR_SAVE_DIALOG, "save dialog", &tagSPP_REPORT_FORMAT::formatText},
    {SPP_DOOR_CATEGORIES, "categories", &tagSPP_REPORT_FORMAT::exportText},
    {SPP_DOOR_BATCH_SAVE, "batch save", &tagSPP_REPORT_FORMAT::name},
    {SPP_DOOR_SUMMARY, "summary", &tagSPP_REPORT_FORMAT::menuText},
    {SPP_DOOR_EXPORT, "export", &tagSPP_REPORT_FORMAT::menuText},
    {SPP_DOOR_COMMAND_SAVE, "command save", &tagSPP_REPORT_FORMAT::name},
    {SPP_DOOR_MAIL, "mail", &tagSPP_REPORT_FORMAT::name},
    {SPP_DOOR_WEB_SAVE, "web save", &tagSPP_REPORT_FORMAT::webText},
    {SPP_DOOR_WEB_COMMAND, "web command", &tagSPP_REPORT_FORMAT::webCommandText},
    {SPP_DOOR_PELIMOR, "pelimor", &tagSPP_REPORT_FORMAT::reportOption},
    {SPP_DOOR_PELIMOR_BATCH, "pelimor batch", &tagSPP_REPORT_FORMAT::batchOption},
};

TEST(ReportFormatTable, CodesExtensionsAndTextsAreOneFormatEach)
{
    // The sets serve as duplicate checks: insert returns false in second when the value is already
    // there.
    std::set<SCA_ULONG> codes;
    std::set<std::string> extensions, names, filters;
    for (const tagSPP_REPORT_FORMAT& f : SPP_GetReportFormats()) {
        EXPECT_TRUE(codes.insert(f.code).second) << f.code;
        // An ASSERT, because the lines below turn extension and name into std::string, which must
        // not be built from a null pointer.
        ASSERT_TRUE(f.name && f.extension && f.icon) << f.code;
        EXPECT_TRUE(extensions.insert(f.extension).second) << f.extension;
        EXPECT_TRUE(names.insert(f.name).second) << f.name;
        // A file format is picked in a file dialog; the database is not.
        EXPECT_EQ(f.filter != nullptr, f.file != 0) << f.name;
        if (f.filter) {
            EXPECT_TRUE(filters.insert(f.filter).second) << f.filter;
            // The pattern has to carry the row's own extension in brackets, such as (*.csv) for
            // csv, so the dialog and the generated file names agree.
            EXPECT_NE(std::string(f.filter).find(std::string("(*.") + f.extension + ")"), std::string::npos)
                << f.filter;
        }
        // Addresses are compared, not contents: the lookup must give out the table's own row,
        // which is why the loop takes f by reference.
        EXPECT_EQ(SPP_FindReportFormat(f.code), &f) << f.name;
        // Only a file is zipped; the product's helpers read the same row.
        EXPECT_TRUE(f.file || !f.compressible) << f.name;
        EXPECT_EQ(SPP_IsReportCompressible(f.code), f.compressible) << f.name;
        // A row that is not a file still has an extension in the table, but the helper must answer
        // null for it.
        EXPECT_STREQ(SPP_GetReportFileExt(f.code), f.file ? f.extension : nullptr) << f.name;
    }
    // Code 7 is a gap in the table; it and SCA_NONE must give null and not some default row.
    EXPECT_EQ(SPP_FindReportFormat(7), nullptr);
    EXPECT_EQ(SPP_FindReportFormat(SCA_NONE), nullptr);
}

TEST(ReportFormatTable, EveryDoorOffersTableFormatsOnceWithTheTextItShows)
{
    // Comes first and stops the test, because a door absent from kDoorTexts would otherwise go
    // unchecked without a failure.
    ASSERT_EQ(std::size(kDoorTexts), static_cast<std::size_t>(SPP_REPORT_DOOR_COUNT));
    for (const DoorText& d : kDoorTexts) {
        // Adds the door's name to each failure in this pass, as the checks themselves print at
        // most the format.
        SCOPED_TRACE(d.name);
        const auto offered = SPP_GetReportFormats(d.door);
        EXPECT_FALSE(offered.empty());
        std::set<SCA_ULONG> seen;
        for (const tagSPP_REPORT_FORMAT* f : offered) {
            ASSERT_NE(f, nullptr);
            // The door's list holds pointers into the table, so finding the code again must lead
            // to the same address.
            EXPECT_EQ(SPP_FindReportFormat(f->code), f);
            EXPECT_TRUE(seen.insert(f->code).second) << f->name;
            EXPECT_NE(f->*d.text, nullptr) << f->name;
        }
        // A door answers for exactly the formats it lists.
        for (const tagSPP_REPORT_FORMAT& f : SPP_GetReportFormats())
            EXPECT_EQ(SPP_FindReportFormat(d.door, f.code) != nullptr, seen.count(f.code) == 1) << f.name;
        EXPECT_EQ(SPP_FindReportFormat(d.door, 7), nullptr);
    }
}

// The first loop demands file formats outright. The two after it accept rows that are not files
// and tie a text to the flag instead: such a row must have no save caption and no summary option.
// For the last loop SPP_REPORT_BKR is the exception, a file without a summary option.
TEST(ReportFormatTable, DoorsThatWriteFilesOfferOnlyFileFormats)
{
    // A file dialog, a generated file name or a batch's download has no
    // place for the database.
    for (SPP_REPORT_DOOR door : {SPP_DOOR_CATEGORIES, SPP_DOOR_BATCH_SAVE, SPP_DOOR_SUMMARY, SPP_DOOR_EXPORT,
                                 SPP_DOOR_MAIL, SPP_DOOR_PELIMOR_BATCH})
        for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(door))
            EXPECT_TRUE(f->file) << door << " " << f->name;
    // The save dialog's file dialog: a caption for every file format.
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_SAVE_DIALOG))
        EXPECT_EQ(f->saveCaption != nullptr, f->file != 0) << f->name;
    // pelimor's summaries: every file format but the product's own has one.
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_PELIMOR))
        EXPECT_EQ(f->summaryOption != nullptr, f->file && f->code != SPP_REPORT_BKR) << f->name;
}

// --- Server feature records.

TEST(LogOptions, FileExtensionOfFormats)
{
    // Codes without an extension of their own fall back to txt here, where SPP_GetReportFileExt
    // gives null for 4 and 7. Code 3 is bkr and 9 is xlsx in that function, but both are txt for
    // the log.
    const CodeText cases[] = {{0, "html"}, {1, "txt"}, {2, "csv"}, {3, "txt"}, {4, "txt"},
                              {5, "xml"},  {6, "pdf"}, {7, "txt"}, {9, "txt"}};
    SCA_LogOptions o;
    for (const auto& c : cases)
        EXPECT_STREQ(o.GetFileExtension(c.code), c.text) << c.code;
}

TEST(BatchTask, CompletedStatuses)
{
    // Status 23 is unfinished although 22 and 24 on either side are completed, so the rule has to
    // name its codes and cannot be a range.
    const struct {
        SCA_ULONG status;
        int done;
    } cases[] = {{0, 1}, {1, 1}, {10, 0}, {11, 0}, {12, 0}, {14, 0}, {17, 1}, {22, 1}, {23, 0}, {24, 1}};
    for (const auto& c : cases) {
        SCA_BatchTask t;
        t.SetProcessStatus(c.status);
        EXPECT_EQ(t.IsCompleted(), c.done) << c.status;
    }
}

TEST(NetDisk, BusyAndStatusIcons)
{
    // The busy flag cannot be read off the icon: 14 and 17 both show the ask icon, yet only 14 is
    // busy.
    const struct {
        SCA_ULONG status;
        int busy;
        const char* icon;
    } cases[] = {
        {0, 0, ":/images/error_16px.png"}, {1, 0, ":/images/ready_16px.png"}, {26, 0, ":/images/ready_16px.png"},
        {10, 0, ":/images/idle_16px.png"}, {27, 0, ":/images/idle_16px.png"}, {11, 1, ":/images/bar_16px.png"},
        {14, 1, ":/images/ask_16px.png"},  {17, 0, ":/images/ask_16px.png"},
    };
    for (const auto& c : cases) {
        SCA_NetDisk d;
        d.SetStatus(c.status);
        EXPECT_EQ(d.IsBusy(), c.busy) << c.status;
        EXPECT_STREQ(d.GetStatusIcon(), c.icon) << c.status;
    }
}

TEST(PeriodicJob, CommandIdListKeepsOneItemPerId)
{
    SCA_PeriodicJob job("J");
    EXPECT_EQ(job.AddCommand(5), 1);
    // Adding an id twice succeeds without a second item, so 5, 5 and 8 leave two items.
    EXPECT_EQ(job.AddCommand(5), 1);
    EXPECT_EQ(job.AddCommand(8), 1);
    EXPECT_EQ(job.GetScheduledCommands()->Count(), 2u);
    EXPECT_EQ(job.IsCommandScheduled(5), 1);
    EXPECT_EQ(job.IsCommandScheduled(6), 0);
    // Deleting an id that is not scheduled reports success as well and leaves the count at 2.
    EXPECT_EQ(job.DeleteCommand(6), 1);
    EXPECT_EQ(job.GetScheduledCommands()->Count(), 2u);
    EXPECT_EQ(job.DeleteCommand(5), 1);
    EXPECT_EQ(job.IsCommandScheduled(5), 0);
    EXPECT_EQ(job.DeleteAllCommands(), 1);
    EXPECT_EQ(job.GetScheduledCommands()->Count(), 0u);
    // Clearing the list leaves its next item id at 0, so numbering starts over.
    EXPECT_EQ(job.GetScheduledCommands()->GetNextItemId(), 0u);
}

TEST(PeriodicJob, ReadinessFollowsTheSchedule)
{
    SCA_PeriodicJob job("J");
    SCA_UINT64 left = 0;
    // Disabled or never scheduled: the time left cannot be told, not ready.
    EXPECT_EQ(job.CalcTimeLeft(&left), 0);
    EXPECT_EQ(job.IsReady(), 0);
    // Enabling by itself must not make the job ready; the cases below call Reset after it.
    job.SetEnabled(1);
    EXPECT_EQ(job.IsReady(), 0);

    const struct {
        SCA_ULONG units;
        SCA_ULONG value;
        const char* time;
        SCA_ULONG day;
        // The last five rows must be refused: a value of 0, the unit code 9, "6:30" without its
        // leading zero, "24:00", which is past 23:59, and weekday 8, one above the accepted 7.
        int ok;
        // The longest wait allowed, in seconds: 5 minutes give 300, 2 hours 7200. The rows for
        // days and weeks add 3600, which leaves room for a day made an hour longer by a clock
        // change.
        SCA_UINT64 maxLeft;
    } cases[] = {
        {SCA_JOB_UNITS_MINUTES, 5, "", 1, 1, 300},
        {SCA_JOB_UNITS_HOURS, 2, "", 1, 1, 7200},
        {SCA_JOB_UNITS_DAYS, 1, "06:30", 1, 1, 86400 + 3600},
        {SCA_JOB_UNITS_WEEKS, 1, "23:59", 7, 1, 7 * 86400 + 3600},
        {SCA_JOB_UNITS_MINUTES, 0, "", 1, 0, 0},
        {9, 1, "", 1, 0, 0},
        {SCA_JOB_UNITS_DAYS, 1, "6:30", 1, 0, 0},
        {SCA_JOB_UNITS_DAYS, 1, "24:00", 1, 0, 0},
        {SCA_JOB_UNITS_WEEKS, 1, "10:00", 8, 0, 0},
    };
    for (const auto& c : cases) {
        SCA_PeriodicJob j("J");
        j.SetEnabled(1);
        j.SetTimeUnits(c.units);
        j.SetTimeValue(c.value);
        j.SetTimeOfDay(c.time);
        j.SetDayOfWeek(c.day);
        // Reset runs after all the setters because it judges the finished schedule. When it
        // refuses one, CalcTimeLeft must fail too.
        EXPECT_EQ(j.Reset(), c.ok) << c.units << " " << c.time;
        EXPECT_EQ(j.CalcTimeLeft(&left), c.ok);
        // The variable left is shared by all rows and may still hold an earlier value after a
        // failed call, so its bounds are checked only for accepted schedules. The next start must
        // lie in the future, and therefore the job is not ready yet.
        if (c.ok) {
            EXPECT_GT(left, 0u);
            EXPECT_LE(left, c.maxLeft);
            EXPECT_EQ(j.IsReady(), 0);
        }
    }

    char text[SCA_NAME_SIZE];
    // A new job is disabled until SetEnabled is called, and its status text says so.
    SCA_PeriodicJob off("Off");
    off.BuildStatusString(text, sizeof(text));
    EXPECT_STREQ(text, "Disabled");
}

TEST(SpaceMon, ActionLookupAndChangeCounter)
{
    SCA_SpaceMon mon("/data");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(mon.AddAction(new SCA_SpaceMonAction()));
    // The list numbers from 0; renumber as a stored monitor would be.
    SCA_ULONG id = 1;
    for (auto& item : *mon.GetActionList())
        item.id = id++;
    SCA_SpaceMonAction* a = nullptr;
    // The lookup goes by item id and not by position: after the renumbering, id 2 is the item
    // right after the head, and id 4 does not exist.
    EXPECT_EQ(mon.GetAction(2, &a), 1);
    EXPECT_EQ(a, mon.GetActionList()->GetHead()->next->element);
    EXPECT_EQ(mon.GetAction(4, &a), 0);
    EXPECT_EQ(mon.GetActionCount(), 3u);
    mon.AddError();
    mon.AddError();
    EXPECT_EQ(mon.GetErrorCount(), 2u);

    SCA_SpaceMonList list;
    // Each update moves the number on by one. Only the difference is checked, so the starting
    // value is free.
    SCA_ULONG before = list.GetMonitorsStatus();
    list.UpdateMonitorsStatus();
    list.UpdateMonitorsStatus();
    EXPECT_EQ(list.GetMonitorsStatus(), before + 2);
}

TEST(SpaceMonList, AddSetAndDeleteFromObjects)
{
    SCA_SpaceMonList list;
    SCA_SpaceMon src("/srv");
    src.SetFrequency(30);
    SCA_ConfigObj obj("SpaceMonObj");
    // With 0 as its second argument Serialize writes the monitor into obj. The list is given only
    // that object, so src itself never becomes part of it.
    ASSERT_TRUE(src.Serialize(&obj, 0));
    // AddMonitorA replaces this with the id the list chose, which the lookup, the change and the
    // deletion below depend on.
    SCA_ULONG id = SCA_NONE;
    ASSERT_TRUE(list.AddMonitorA(&obj, &id));
    SCA_SpaceMon* m = nullptr;
    // The pointer is to the monitor inside the list. The checks after SetMonitor read through it,
    // so that call has to change the monitor in place and not swap it for a new one.
    ASSERT_TRUE(list.GetMonitor(id, &m));
    EXPECT_EQ(m->GetMonitorId(), id);
    // Free space is a reading, not a setting. The value 77 is planted to show that it survives a
    // change of settings and turns up in the status list.
    m->SetFreeDiskSpace(77);

    // The object still has the other fields that Serialize wrote; just the frequency and the path
    // are replaced before it goes back to the list.
    obj.SetField("Frequency", SCA_ULONG{90});
    obj.SetField("Path", "/srv2");
    ASSERT_TRUE(list.SetMonitor(id, &obj));
    EXPECT_EQ(m->GetFrequency(), 90u);
    EXPECT_EQ(m->GetFreeDiskSpace(), 77u) << "settings change, the reading stays";
    EXPECT_TRUE(list.IsMonitorExists("/srv2"));
    EXPECT_EQ(m->GetMonitorId(), id);
    EXPECT_FALSE(list.SetMonitor(id + 1, &obj));

    SCA_ConfigObj status("MonitorsStatus");
    ASSERT_TRUE(list.BuildStatusList(&status));
    SCA_ConfigObj* child = nullptr;
    // The status object keeps one child for each monitor, named by its id in decimal, hence the
    // conversion to text.
    ASSERT_TRUE(status.GetField(std::to_string(id).c_str(), &child));
    SCA_UINT64 freeSpace = 0;
    EXPECT_TRUE(child->GetField("Free", &freeSpace));
    EXPECT_EQ(freeSpace, 77u);
    EXPECT_TRUE(list.DeleteMonitorA(id));
    EXPECT_EQ(list.Count(), 0u);
}

} // namespace
