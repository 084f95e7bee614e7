/*
 * Keeps a table of named test steps and hands it to SCA_DupTestRunner, which calls each step back
 * through a member pointer stored in its row. The first step fills m_data with the figures of the
 * test directories, and the later ones compare their own results with them, so the learning row
 * has to come first. Each step that needs a search builds a fresh command and manager, searches
 * locally and checks the report's figures before it goes on to its own work. Steps return 1 or 0
 * and leave a line for the user in the context's result.
 */
#include "SCA_DupTest.h"

#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupManager.h"
#include "SCA_DupReport.h"
#include "SCA_DupTestRunner.h"
#include "SCA_FileSig.h"
#include "SCA_Format.h"
#include "SCA_Report.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

SCA_DupTest::SCA_DupTest(SPP_Config* config, SCA_DupConfigUser* configUser, SCA_ConfigObj* options)
    : m_config(config), m_configUser(configUser), m_options(options), m_data(config, configUser, options)
{
    m_status = 1;
}

SCA_DupTest::~SCA_DupTest()
{
    ClearTestTable();
}

// The list holds bare pointers to rows that this object owns, so the rows are deleted before the
// entries are dropped. It also works on an empty table, as on the first build.
void SCA_DupTest::ClearTestTable()
{
    for (SCA_ListItem<tagSCA_DUP_TEST_CMD*>& item : m_tests)
        delete item.element;
    m_tests.Clear();
}

// Adds one row, with the name as its key, and refuses a name already in the table, since
// RunSingleTest picks a row by name. A streams value of -1 means the step has no count of its own.
int SCA_DupTest::AddTest(const char* name, SCA_LONG streams, SCA_ULONG signatureType,
                         int (SCA_DupTest::*step)(tagSCA_DUP_TEST_CTX*))
{
    if (SCA_DupTestRunner::FindRow(m_tests.GetHead(), name)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Duplicate test name - %s", name);
        return 0;
    }
    // The nothrow form gives null when memory runs out, so the failure is reported like the
    // others. Until the list has the row, the unique_ptr frees it on every early return.
    std::unique_ptr<tagSCA_DUP_TEST_CMD> row(new (std::nothrow) tagSCA_DUP_TEST_CMD{});
    if (!row) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc search test structure");
        return 0;
    }
    // A name longer than the field is cut here, and DupTestReport later works from this copy, so
    // names must fit.
    std::snprintf(row->testName, sizeof(row->testName), "%s", name);
    row->streams = streams;
    row->signatureType = signatureType;
    row->step = step;
    if (!m_tests.AddItemToTail(row.get(), name)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot add search test.");
        return 0;
    }
    // The list now holds the row and ClearTestTable will delete it; without the release it would
    // be freed here and the list left with a dangling pointer.
    row.release();
    return 1;
}

// Clears the old rows first, so it can be called again without running into duplicate names. A
// full table has 29 rows: six here, 22 reports and the database. After a failure the rows added so
// far stay until the next clear.
int SCA_DupTest::BuildTestTable()
{
    // These names are more than labels: DupTestReport passes the row's name to GetReportOutput to
    // get the format, mode and label, so a changed name can change or break the step.
    static const char* const kReports[] = {
        "Test HTML Report",  "Test HTML Compact",  "Test HTML Summary",  "Test Text Report", "Test Text Compact",
        "Test Text Summary", "Test CSV Report",    "Test CSV Compact",   "Test CSV Summary", "Test XML Report",
        "Test XML Compact",  "Test XML Summary",   "Test PDF Report",    "Test PDF Compact", "Test PDF Summary",
        "Test Excel Report", "Test Excel Compact", "Test Excel Summary", "Test JSON Report", "Test JSON Compact",
        "Test JSON Summary", "Test BKR Report",
    };
    ClearTestTable();
    if (!AddTest("Test Dir Scout", -1, SCA_SIGNATURE_SHA256, &SCA_DupTest::LearnData) ||
        !AddTest("Test File Scanner", -1, SCA_SIGNATURE_SHA256, &SCA_DupTest::TestFileScanner) ||
        !AddTest("Test Duplicates 1", 1, SCA_SIGNATURE_SHA256, &SCA_DupTest::TestDuplicates) ||
        !AddTest("Test Duplicates 2", 2, SCA_SIGNATURE_SHA256, &SCA_DupTest::TestDuplicates) ||
        !AddTest("Test Duplicates 4", 4, SCA_SIGNATURE_SHA256, &SCA_DupTest::TestDuplicates) ||
        !AddTest("Test Duplicates SHA512", 1, SCA_SIGNATURE_SHA512, &SCA_DupTest::TestDuplicates))
        return 0;
    for (const char* name : kReports)
        if (!AddTest(name, -1, SCA_SIGNATURE_SHA256, &SCA_DupTest::DupTestReport))
            return 0;
    return AddTest("Test SQL Database", -1, SCA_SIGNATURE_SHA256, &SCA_DupTest::TestSqlDatabase);
}

namespace {

// Gives the runner the signature type of a row.
SCA_ULONG RowSignature(tagSCA_DUP_TEST_CMD* row)
{
    return row->signatureType;
}

} // namespace

// The lambda binds the row's member pointer to this object, so the steps share m_data and what was
// learned there.
int SCA_DupTest::Run(SCA_List<SCA_ULONG>* dirs)
{
    return SCA_DupTestRunner::Run(
        m_options, &m_tests, dirs, RowSignature,
        [this](tagSCA_DUP_TEST_CMD* row, tagSCA_DUP_TEST_CTX* ctx) { return (this->*row->step)(ctx); });
}

int SCA_DupTest::RunSingleTest(const char* testName, SCA_List<SCA_ULONG>* dirs)
{
    return SCA_DupTestRunner::RunSingle(
        testName, &m_tests, dirs, RowSignature,
        [this](tagSCA_DUP_TEST_CMD* row, tagSCA_DUP_TEST_CTX* ctx) { return (this->*row->step)(ctx); });
}

// ---------------------------------------------------------------------------
// Steps.

int SCA_DupTest::LearnData(tagSCA_DUP_TEST_CTX* ctx)
{
    return m_data.Learn(ctx);
}

// Checks the scanner alone, without a duplicate search: first the number of files, then their
// total size, stopping at the first difference.
int SCA_DupTest::TestFileScanner(tagSCA_DUP_TEST_CTX* ctx)
{
    SCA_ULONG files = 0;
    SCA_UINT64 space = 0;
    if (!m_data.ScanFiles(ctx->dirs, &files, &space))
        return 0;
    if (files != m_data.GetTotalFiles()) {
        std::printf("The total file count mismatch: expected=%lu, actual=%lu\n",
                    static_cast<unsigned long>(m_data.GetTotalFiles()), static_cast<unsigned long>(files));
        return 0;
    }
    if (space != m_data.GetTotalSpace()) {
        std::printf("The total disk space mismatch: expected=%" PRIu64 ", actual=%" PRIu64 "\n", m_data.GetTotalSpace(),
                    space);
        return 0;
    }
    char dupSpace[64];
    SCA_FormatSize(m_data.GetDupSpace(), dupSpace, sizeof(dupSpace));
    // The sets, duplicates and space shown are the learned ones; the scan itself yields only files
    // and bytes.
    std::snprintf(ctx->result, sizeof(ctx->result), "Sets: %lu, Dups: %lu, Space: %s",
                  static_cast<unsigned long>(m_data.GetDupSets()), static_cast<unsigned long>(m_data.GetDupFiles()),
                  dupSpace);
    return 1;
}

// One step serves four rows, which differ only in stream count and signature type. It checks the
// report's overall figures first and then the sets themselves.
int SCA_DupTest::TestDuplicates(tagSCA_DUP_TEST_CTX* ctx)
{
    // The same number is passed for both counts of the command: the row with 4 streams gives 4 and
    // 4, and -1 would give 1 and 1.
    SCA_ULONG threads = ctx->streams == -1 ? 1 : static_cast<SCA_ULONG>(ctx->streams);
    auto command = std::make_unique<SCA_DupCommand>(m_configUser);
    if (!m_data.WriteCommand(ctx->dirs, threads, threads, ctx->signatureType, command.get()))
        return 0;
    auto manager = std::make_unique<SCA_DupManager>(m_config, m_configUser, m_options);
    if (!m_data.RunLocalSearch(command.get(), manager.get()))
        return 0;
    SCA_DupReport* report = manager->GetDupReport();
    using D = SCA_DupTestData;
    if (!m_data.CheckFigures(report, D::CHECK_TOTALS | D::CHECK_DUPS | D::CHECK_SETS))
        return 0;
    return m_data.CheckSets(report, ctx);
}

// Runs a fresh search for each report row, always with SHA-256 and single counts, so the rows
// differ only in what they export.
int SCA_DupTest::DupTestReport(tagSCA_DUP_TEST_CTX* ctx)
{
    const char* label = nullptr;
    SCA_ULONG format = 0;
    SCA_ULONG mode = 0;
    std::string path;
    // Resolved before the search, so a name that yields no output fails at once.
    if (!m_data.GetReportOutput(ctx->testName, "SCA_DupTest", &label, &format, &mode, &path))
        return 0;
    auto command = std::make_unique<SCA_DupCommand>(m_configUser);
    if (!m_data.WriteCommand(ctx->dirs, 1, 1, SCA_SIGNATURE_SHA256, command.get()))
        return 0;
    auto manager = std::make_unique<SCA_DupManager>(m_config, m_configUser, m_options);
    if (!m_data.RunLocalSearch(command.get(), manager.get()))
        return 0;
    SCA_DupReport* report = manager->GetDupReport();
    using D = SCA_DupTestData;
    // The figures are checked before the export, so a wrong search is not mistaken for an exporter
    // fault.
    if (!m_data.CheckFigures(report, D::CHECK_TOTALS | D::CHECK_DUPS | D::CHECK_WASTED))
        return 0;
    return m_data.ExportReport(report, format, mode, path, label, ctx);
}

// Without the test_database option the step passes with a note, so a run that did not ask for it
// is not failed. With the option set but ODBC disabled in the user configuration it fails, because
// the requested test cannot run.
int SCA_DupTest::TestSqlDatabase(tagSCA_DUP_TEST_CTX* ctx)
{
    if (!m_options->IsFieldExists("test_database")) {
        std::snprintf(ctx->result, sizeof(ctx->result), "SQL Database Test Disabled");
        return 1;
    }
    if (!m_configUser->GetEnableOdbc()) {
        std::snprintf(ctx->result, sizeof(ctx->result), "SQL Database is Disabled in User Configuration");
        return 0;
    }
    auto command = std::make_unique<SCA_DupCommand>(m_configUser);
    if (!m_data.WriteCommand(ctx->dirs, 1, 1, SCA_SIGNATURE_SHA256, command.get()))
        return 0;
    auto manager = std::make_unique<SCA_DupManager>(m_config, m_configUser, m_options);
    if (!m_data.RunLocalSearch(command.get(), manager.get()))
        return 0;
    SCA_DupReport* report = manager->GetDupReport();
    // Only the totals are compared here; the duplicate search has its own rows earlier in the
    // table.
    if (!m_data.CheckFigures(report, SCA_DupTestData::CHECK_TOTALS))
        return 0;
    return m_data.SaveToDatabase(report, ctx);
}
