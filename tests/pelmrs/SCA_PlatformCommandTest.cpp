// The name tables and deciding members of the platform command classes the
// server compiles.
#include "SCA_ClsCommand.h"
#include "SCA_ClsModuleInfo.h"
#include "SCA_DelCommand.h"
#include "SPP_Command.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the test: `table` picks the lookup in NameOf, `value` is the number handed to it, and
// `expected` is the text it must give. The rows are filled by position, so the field order
// matters.
struct NameCase {
    std::string table;
    SCA_ULONG value;
    std::string expected;
};

class PlatformNameTableTest : public testing::TestWithParam<NameCase> {};

// Sends a row to the lookup its key names and returns the result as text, so one test body serves
// all five tables.
std::string NameOf(const NameCase& c)
{
    if (c.table == "perf")
        return SPP_Command::GetPerfModeName(c.value);
    if (c.table == "format")
        return SPP_Command::GetReportFormatName(c.value);
    if (c.table == "process") {
        // The process name is read from a command object, so the mode has to be set before the
        // name is asked for.
        SCA_ClsCommand command;
        command.SetProcessMode(c.value);
        return command.GetProcessModeName();
    }
    if (c.table == "module")
        return SCA_ClsModuleInfo::GetModeName(c.value);
    // The answer is a number or truth value, compared as text: "1" for required, "0" for not.
    if (c.table == "master")
        return std::to_string(SCA_ClsModuleInfo::IsMasterGroupRequired(c.value));
    // No row expects "?", so a misspelt table key fails its test instead of passing unnoticed.
    return "?";
}

TEST_P(PlatformNameTableTest, GivesTheTableEntry)
{
    EXPECT_EQ(NameOf(GetParam()), GetParam().expected);
}

// Rows sit on both sides of a table's end: process 9 is still ZIP-MOVE, 10 gives INV. The module
// table differs, as 13 falls back to MANUAL, the same name as 0.
INSTANTIATE_TEST_SUITE_P(
    Tables, PlatformNameTableTest,
    testing::Values(NameCase{"perf", 0, "FULL"}, NameCase{"perf", 1, "MEDIUM"}, NameCase{"perf", 2, "LOW"},
                    NameCase{"perf", 7, "INV"}, NameCase{"format", 0, "HTML"}, NameCase{"format", 3, "BKR"},
                    NameCase{"format", 4, "SQL"}, NameCase{"format", 6, "PDF"}, NameCase{"format", 9, "INV"},
                    NameCase{"format", 14, "INV"}, NameCase{"process", 0, "CLASSIFY"},
                    NameCase{"process", 4, "MOVE-AND-LINK"}, NameCase{"process", 9, "ZIP-MOVE"},
                    NameCase{"process", 10, "INV"}, NameCase{"module", 0, "MANUAL"},
                    NameCase{"module", 1, "AUTO-EXTENSION"}, NameCase{"module", 10, "AUTO-PROGRAM"},
                    NameCase{"module", 12, "AUTO-TDIR"}, NameCase{"module", 13, "MANUAL"}, NameCase{"master", 1, "1"},
                    NameCase{"master", 2, "1"}, NameCase{"master", 3, "0"}, NameCase{"master", 6, "1"},
                    NameCase{"master", 8, "1"}, NameCase{"master", 9, "1"}, NameCase{"master", 10, "0"},
                    NameCase{"master", 12, "1"}, NameCase{"master", 13, "0"}),
    [](const testing::TestParamInfo<NameCase>& info) {
        // GoogleTest needs unique names of letters, digits and underscores, so a table and value
        // pair may appear only once; {"perf", 7} becomes perf_7.
        return info.param.table + "_" + std::to_string(info.param.value);
    });

struct PerfCase {
    std::string name;
    SCA_ULONG mode;
    // Expected delays, file before block, first for the delete command and then for the classify
    // command. Medium is 5 and 1 for delete but 1 and 1 for classify.
    SCA_ULONG delFile, delBlock, clsFile, clsBlock;
};

class PerfModePresetTest : public testing::TestWithParam<PerfCase> {};

TEST_P(PerfModePresetTest, SetsBothDelays)
{
    const PerfCase& c = GetParam();
    SCA_DelCommand del;
    del.SetPerfMode(c.mode);
    // The mode must read back unchanged even when unknown: 7 stays 7 while both delays are 0.
    EXPECT_EQ(del.GetPerfMode(), c.mode);
    EXPECT_EQ(del.GetFileDelay(), c.delFile);
    EXPECT_EQ(del.GetBlockDelay(), c.delBlock);
    SCA_ClsCommand cls;
    cls.SetPerfMode(c.mode);
    EXPECT_EQ(cls.GetPerfMode(), c.mode);
    EXPECT_EQ(cls.GetFileDelay(), c.clsFile);
    EXPECT_EQ(cls.GetBlockDelay(), c.clsBlock);
}

INSTANTIATE_TEST_SUITE_P(Modes, PerfModePresetTest,
                         testing::Values(PerfCase{"Full", 0, 0, 0, 0, 0}, PerfCase{"Medium", 1, 5, 1, 1, 1},
                                         PerfCase{"Low", 2, 50, 20, 50, 20}, PerfCase{"Unknown", 7, 0, 0, 0, 0}),
                         [](const testing::TestParamInfo<PerfCase>& info) { return info.param.name; });

TEST(PlatformCommandTest, InputCountsSeparateDirectoriesFromOtherKinds)
{
    SCA_DelCommand del;
    del.AddInputDir("/a");
    del.AddInputDir("/b");
    // Put straight into the list with type 3, bypassing AddInputDir, so that it counts as
    // something other than a directory.
    del.GetInputs()->AddItemToTail(3u, "other");
    SCA_ULONG dirs = 0, others = 0;
    EXPECT_EQ(del.GetInputCounts(&dirs, &others), 1);
    EXPECT_EQ(dirs, 2u);
    EXPECT_EQ(others, 1u);
}

} // namespace
