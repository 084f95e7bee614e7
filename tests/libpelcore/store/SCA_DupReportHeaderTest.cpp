// The report header, field by field, through every form it takes: the index
// entry made from a report, the index file, the report list on the wire, the
// report file, and the files of those forms written by an earlier build.
#include "DupConfigFixture.h"
#include "SCA_ConfigObj.h"
#include "SCA_DupCommand.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportIndex.h"
#include "SCA_StringStor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

using namespace pelmr_test;

namespace {

template <class T>
std::string Text(T value)
{
    if constexpr (std::is_same_v<T, double>) {
        char text[64];
        std::snprintf(text, sizeof(text), "%.2f", value);
        return text;
    } else if constexpr (std::is_arithmetic_v<T>) {
        return std::to_string(value);
    } else {
        return value ? value : "";
    }
}

// One header field: its key in an index entry, whether only an entry holds
// it (a report file does not), and a value no other field has. The files
// under data/ hold these same values.
struct HeaderField {
    const char* key;
    bool entryOnly;
    void (*set)(SCA_DupReportInfo&);
    std::string (*get)(const SCA_DupReportInfo&);
    std::string value;
};

#define HEADER_FIELD(Type, Name, key, entryOnly, value)                                                                \
    HeaderField                                                                                                        \
    {                                                                                                                  \
        key, entryOnly, [](SCA_DupReportInfo& i) { i.Set##Name(value); },                                              \
            [](const SCA_DupReportInfo& i) { return Text(i.Get##Name()); }, Text(static_cast<Type>(value))             \
    }

const std::vector<HeaderField>& Fields()
{
    static const std::vector<HeaderField> fields = {
        HEADER_FIELD(SCA_ULONG, ReportId, "ReportId", true, 101),
        HEADER_FIELD(SCA_ULONG, CommandId, "CommandId", true, 102),
        HEADER_FIELD(SCA_ULONG, ReportStatus, "ReportStatus", true, 103),
        HEADER_FIELD(SCA_UINT64, AbsTime, "AbsTime", false, 133500000000000104ull),
        HEADER_FIELD(SCA_UINT64, StartTime, "StartTime", false, 133500000000000105ull),
        HEADER_FIELD(SCA_UINT64, StopTime, "StopTime", false, 133500000000000106ull),
        HEADER_FIELD(SCA_UINT64, ProcessTime, "ProcessTime", false, 5000000107ull),
        HEADER_FIELD(double, FilesPerSec, "FilesPerSec", false, 108.25),
        HEADER_FIELD(SCA_ULONG, ErrorCount, "ErrorCount", false, 109),
        HEADER_FIELD(SCA_ULONG, ProcessStatus, "ProcessStatus", false, SCA_STATUS_COMPLETED),
        HEADER_FIELD(const char*, StatusString, "StatusString", false, "Status 110"),
        HEADER_FIELD(const char*, FileName, "FileName", true, "/reports/old/report_000111.bkr"),
        HEADER_FIELD(const char*, Date, "Date", false, "2023/01/12"),
        HEADER_FIELD(const char*, Time, "Time", false, "13:14:15"),
        HEADER_FIELD(const char*, GlobalId, "GlobalId", false, "GID-116"),
        HEADER_FIELD(const char*, HostName, "HostName", false, "host-117"),
        HeaderField{"UserName", false, [](SCA_DupReportInfo& i) { i.SetUserName("user-118"); },
                    [](const SCA_DupReportInfo& i) { return Text(i.GetUserNameA()); }, "user-118"},
        HEADER_FIELD(const char*, ReportTitle, "ReportTitle", false, "Title 119"),
        HEADER_FIELD(const char*, CommandName, "CommandName", false, "Command 120"),
        HEADER_FIELD(const char*, Label, "Label", false, "Label 121"),
        HEADER_FIELD(const char*, InputSignature, "InputSignature", false, "SIG122"),
        HEADER_FIELD(const char*, InputDescription, "InputDescription", false, "/data/123"),
        HEADER_FIELD(SCA_ULONG, TotalDirs, "TotalDirs", false, 124),
        HEADER_FIELD(SCA_ULONG, TotalFiles, "TotalFiles", false, 125),
        HEADER_FIELD(SCA_UINT64, TotalSpace, "TotalSpace", false, 6000000126ull),
        HEADER_FIELD(SCA_ULONG, DupSets, "DupSets", false, 127),
        HEADER_FIELD(SCA_ULONG, DupFiles, "DupFiles", false, 128),
        HEADER_FIELD(SCA_UINT64, DiskSpace, "DupSpace", false, 7000000129ull),
        HEADER_FIELD(SCA_ULONG, ExcludedDirs, "ExcludedDirs", false, 130),
        HEADER_FIELD(SCA_ULONG, ExcludedFiles, "ExcludedFiles", false, 131),
        HEADER_FIELD(SCA_UINT64, ExcludedSpace, "ExcludedSpace", false, 8000000132ull),
    };
    return fields;
}

#undef HEADER_FIELD

void FillHeader(SCA_DupReportInfo& info)
{
    for (const HeaderField& f : Fields())
        f.set(info);
}

// Expects every header field of info at its table value, but for the values
// given in place of some (by key).
void ExpectHeader(const SCA_DupReportInfo& info, const std::map<std::string, std::string>& instead = {})
{
    for (const HeaderField& f : Fields()) {
        auto other = instead.find(f.key);
        EXPECT_EQ(f.get(info), other == instead.end() ? f.value : other->second) << f.key;
    }
}

// The plain fields of an object, key to stored text.
std::map<std::string, std::string> Values(SCA_ConfigObj* object)
{
    std::map<std::string, std::string> values;
    for (SCA_Field* f = object->GetHead(); f; f = f->GetNext())
        if (!f->IsConfigObj())
            values[f->GetName()] = std::string(f->GetValue() ? f->GetValue() : "", f->GetValueLength());
    return values;
}

// The state object at the head of a report file.
std::map<std::string, std::string> ReportFileState(const std::string& path)
{
    SCA_StringStor store;
    SCA_ConfigObj state("DupState");
    EXPECT_EQ(store.Open(path.c_str()), 1) << path;
    EXPECT_EQ(state.Deserialize(&store), 1) << path;
    store.Close();
    return Values(&state);
}

std::string DataFile(const char* name)
{
    return std::string(PELMR_TESTS_DIR) + "/libpelcore/data/" + name;
}

// The report-only fields of the report file under data/.
void FillReportOnly(SCA_DupReport& r)
{
    r.SetSignatureType(6);
    r.SetComment("Comment 133");
    r.SetMaxDisplaySet(134);
    r.SetShowUsers(1);
    r.GetInputs()->AddItemToTail(SCA_ULONG{0}, "/data/123");
    r.GetInputs()->AddItemToTail(SCA_ULONG{1}, "/data/file 135");
}

void ExpectReportOnly(SCA_DupReport& r)
{
    EXPECT_EQ(r.GetSignatureType(), 6u);
    EXPECT_STREQ(r.GetComment(), "Comment 133");
    EXPECT_EQ(r.GetMaxDisplaySet(), 134u);
    EXPECT_EQ(r.GetShowUsers(), 1);
    std::vector<std::string> inputs;
    for (auto& item : *r.GetInputs())
        inputs.push_back(std::to_string(item.element) + " " + item.name);
    EXPECT_EQ(inputs, (std::vector<std::string>{"0 /data/123", "1 /data/file 135"}));
}

// A report file holds no entry ids: they keep a fresh report's values.
const std::map<std::string, std::string> kFreshEntryIds = {
    {"ReportId", "0"}, {"CommandId", "0"}, {"ReportStatus", "0"}, {"FileName", ""}};

class DupReportHeaderTest : public DupConfigFixture {
protected:
    void SetUp() override
    {
        DupConfigFixture::SetUp();
        m_user->SetReportsDirectory((Home() / "reports").c_str());
        fs::create_directories(m_user->GetReportsDirectory());
    }

    SCA_DupReportIndex NewIndex() { return SCA_DupReportIndex(m_product.get(), m_user.get(), nullptr); }
};

TEST(DupReportHeader, TableHoldsEveryEntryKeyOnceWithDistinctValues)
{
    SCA_DupReportInfo info;
    FillHeader(info);
    SCA_ConfigObj entry("entry");
    ASSERT_EQ(info.Serialize(&entry), 1);
    std::map<std::string, std::string> table;
    for (const HeaderField& f : Fields())
        EXPECT_TRUE(table.emplace(f.key, f.value).second) << f.key;
    EXPECT_EQ(entry.GetFieldCount(), Fields().size());
    std::map<std::string, std::string> written = Values(&entry);
    // The stored text of a double is the writer's; the rest reads as set.
    written["FilesPerSec"] = Text(std::stod(written["FilesPerSec"]));
    EXPECT_EQ(written, table);
}

TEST_F(DupReportHeaderTest, ReportToEntryToFileAndWireKeepsEveryField)
{
    auto index = NewIndex();
    SCA_DupReport report(m_product.get(), m_user.get(), nullptr);
    FillHeader(report);
    SCA_DupCommand command(m_user.get());
    command.SetId(77);
    SCA_ULONG id = SCA_NONE;
    ASSERT_EQ(index.AddReport(&command, &report, "/reports/report_000000.bkr", &id), 1);
    // The entry's ids are its own, the rest is the report's header.
    const std::map<std::string, std::string> ids = {{"ReportId", std::to_string(id)},
                                                    {"CommandId", "77"},
                                                    {"ReportStatus", "1"},
                                                    {"FileName", "/reports/report_000000.bkr"}};
    SCA_DupReportInfo* entry = nullptr;
    ASSERT_EQ(index.GetReportInfo(0, id, &entry), 1);
    ExpectHeader(*entry, ids);

    SCA_DupReportInfo* clone = entry->Clone();
    ASSERT_NE(clone, nullptr);
    ExpectHeader(*clone, ids);
    clone->Destroy();

    SCA_ConfigObj wire("ReportIndex");
    ASSERT_EQ(index.Serialize(0, &wire), 1);
    auto client = NewIndex();
    ASSERT_EQ(client.Deserialize(&wire), 1);
    ASSERT_EQ(client.GetReportInfo(0, id, &entry), 1);
    ExpectHeader(*entry, ids);

    ASSERT_EQ(index.Save(), 1);
    auto loaded = NewIndex();
    ASSERT_EQ(loaded.Load(), 1);
    ASSERT_EQ(loaded.GetReportInfo(0, id, &entry), 1);
    ExpectHeader(*entry, ids);
}

TEST_F(DupReportHeaderTest, EntryTakesTheFiguresOfAReportThatLostSets)
{
    auto index = NewIndex();
    SCA_DupReport report(m_product.get(), m_user.get(), nullptr);
    FillHeader(report);
    SCA_ULONG id = SCA_NONE;
    ASSERT_EQ(index.AddReport(nullptr, &report, "/r", &id), 1);
    report.SetDupSets(3);
    report.SetDupFiles(4);
    report.SetDiskSpace(5);
    report.SetTotalDirs(6);
    ASSERT_EQ(index.UpdateReportFigures(id, &report), 1);
    SCA_DupReportInfo* entry = nullptr;
    ASSERT_EQ(index.GetReportInfo(0, id, &entry), 1);
    // The search's own figures stay; those of the sets follow the report.
    ExpectHeader(*entry, {{"ReportId", std::to_string(id)},
                          {"CommandId", std::to_string(SCA_NONE)},
                          {"ReportStatus", "1"},
                          {"FileName", "/r"},
                          {"DupSets", "3"},
                          {"DupFiles", "4"},
                          {"DupSpace", "5"}});
}

TEST_F(DupReportHeaderTest, ReportFileKeepsEveryHeaderFieldUnderTheEarlierKeysAndValues)
{
    SCA_DupReport report(m_product.get(), m_user.get(), nullptr);
    FillHeader(report);
    FillReportOnly(report);
    std::string path = (Home() / "header.bkr").string();
    ASSERT_EQ(report.Save(path.c_str(), nullptr, nullptr), 1);

    SCA_DupReport back(m_product.get(), m_user.get(), nullptr);
    ASSERT_EQ(back.Load(path.c_str(), nullptr, 1, nullptr), 1);
    ExpectHeader(back, kFreshEntryIds);
    ExpectReportOnly(back);

    // The same keys with the same texts as a file of the earlier writer:
    // "WastedSpace", no entry ids.
    std::map<std::string, std::string> state = ReportFileState(path);
    EXPECT_EQ(state, ReportFileState(DataFile("header_report_v4.bkr")));
    for (const HeaderField& f : Fields()) {
        std::string key = std::string(f.key) == "DupSpace" ? "WastedSpace" : f.key;
        EXPECT_EQ(state.count(key), f.entryOnly ? 0u : 1u) << key;
    }
    EXPECT_EQ(state.count("DupSpace"), 0u);
}

TEST_F(DupReportHeaderTest, ReportFileOfTheEarlierWriterLoadsWithItsHeader)
{
    SCA_DupReport report(m_product.get(), m_user.get(), nullptr);
    ASSERT_EQ(report.Load(DataFile("header_report_v4.bkr").c_str(), nullptr, 1, nullptr), 1);
    ExpectHeader(report, kFreshEntryIds);
    ExpectReportOnly(report);
}

TEST_F(DupReportHeaderTest, IndexFileOfTheEarlierWriterLoadsAndIsWrittenAlike)
{
    fs::copy_file(DataFile("header_report_index.bkx"),
                  fs::path(m_user->GetReportsDirectory()) / SCA_DUP_INDEX_FILE_NAME);
    auto index = NewIndex();
    ASSERT_EQ(index.Load(), 1);
    SCA_DupReportInfo* entry = nullptr;
    ASSERT_EQ(index.GetReportInfo(0, 101, &entry), 1);
    ExpectHeader(*entry);
    EXPECT_EQ(index.GetNextReportId(), 102u);

    SCA_ConfigObj earlier("ClsReportIndex");
    ASSERT_EQ(earlier.Load(DataFile("header_report_index.bkx").c_str()), 1);
    SCA_ConfigObj* earlierEntry = nullptr;
    ASSERT_EQ(earlier.GetField("101", &earlierEntry), 1);
    SCA_ConfigObj written("101");
    ASSERT_EQ(entry->Serialize(&written), 1);
    EXPECT_EQ(Values(&written), Values(earlierEntry));
}

} // namespace
