/*
 * Runs a table of tests whose duplicate searches are carried out by a server, and checks the
 * reports that come back against data gathered on this side. BuildTestTable must fill the table
 * first; Run or RunSingleTest then hands it to SCA_DupTestRunner, which calls back with a row, and
 * the row's member pointer picks the step. Steps that need a search go through RunServerSearch and
 * ExecuteCommand, then pass the report to m_data. The steps share m_data, so the table places the
 * learning and scanning rows ahead of those that check reports.
 */
#include "SCA_ServerTest.h"

#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupTestRunner.h"
#include "SCA_FileSig.h"
#include "SCA_Format.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Report.h"
#include "SCA_Sync.h"
#include "SCA_System.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

namespace {

// The row is ignored: RunServerSearch writes this same signature into every command, and the two
// must stay equal.
SCA_ULONG RowSignature(tagSCA_SRV_TEST_CMD*)
{
    return SCA_SIGNATURE_SHA256;
}

// Reads the status code the client holds at this moment, so call it straight after the failed
// call, before another request.
std::string ErrorText(SCA_PelimorInterface* client)
{
    char text[SCA_NAME_SIZE];
    SCA_GetErrorDescr(client->GetStatusCode(), text, sizeof(text));
    return text;
}

} // namespace

SCA_ServerTest::SCA_ServerTest(SPP_Config* config, SCA_DupConfigUser* configUser, SCA_ConfigObj* options)
    : m_config(config), m_configUser(configUser), m_options(options), m_data(config, configUser, options)
{
    m_status = 1;
}

SCA_ServerTest::~SCA_ServerTest()
{
    ClearTestTable();
}

// The list holds plain pointers, so the rows are deleted here before the list is emptied. Emptying
// it lets both BuildTestTable and the destructor call this without deleting a row twice.
void SCA_ServerTest::ClearTestTable()
{
    for (SCA_ListItem<tagSCA_SRV_TEST_CMD*>& item : m_tests)
        delete item.element;
    m_tests.Clear();
}

// Adds one row under a name that must be unique in the table; a repeated name is refused. A
// streams value of -1 means the row sets no count of its own.
int SCA_ServerTest::AddTest(const char* name, SCA_LONG streams,
                            int (SCA_ServerTest::*step)(SCA_PelimorInterface*, tagSCA_DUP_TEST_CTX*))
{
    if (SCA_DupTestRunner::FindRow(m_tests.GetHead(), name)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Duplicate test name - %s", name);
        return 0;
    }
    // The unique_ptr owns the row until the list has accepted it, so a failed add frees it.
    std::unique_ptr<tagSCA_SRV_TEST_CMD> row(new (std::nothrow) tagSCA_SRV_TEST_CMD{});
    if (!row) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc search test structure");
        return 0;
    }
    std::snprintf(row->testName, sizeof(row->testName), "%s", name);
    row->streams = streams;
    row->step = step;
    if (!m_tests.AddItemToTail(row.get(), name)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot add search test.");
        return 0;
    }
    row.release();
    return 1;
}

// Starts from an empty table, so it can be called again. The names in kReports are more than
// labels: DupTestReport passes them to GetReportOutput to choose label, format and mode, so a
// renamed row may no longer find its output.
int SCA_ServerTest::BuildTestTable()
{
    static const char* const kReports[] = {
        "Test HTML Report",  "Test HTML Compact",  "Test HTML Summary",  "Test Text Report", "Test Text Compact",
        "Test Text Summary", "Test CSV Report",    "Test CSV Compact",   "Test CSV Summary", "Test XML Report",
        "Test XML Summary",  "Test XML Compact",   "Test PDF Report",    "Test PDF Compact", "Test PDF Summary",
        "Test Excel Report", "Test Excel Compact", "Test Excel Summary", "Test JSON Report", "Test JSON Compact",
        "Test JSON Summary", "Test BKR Report",
    };
    ClearTestTable();
    if (!AddTest("Test Dir Scout", -1, &SCA_ServerTest::LearnData) ||
        !AddTest("Test File Scanner", -1, &SCA_ServerTest::TestFileScanner) ||
        !AddTest("Test Duplicates 1", 1, &SCA_ServerTest::TestDuplicates) ||
        !AddTest("Test Duplicates 2", 2, &SCA_ServerTest::TestDuplicates) ||
        !AddTest("Test Duplicates 4", 4, &SCA_ServerTest::TestDuplicates))
        return 0;
    for (const char* name : kReports)
        if (!AddTest(name, -1, &SCA_ServerTest::DupTestReport))
            return 0;
    return AddTest("Test SQL Database", -1, &SCA_ServerTest::TestSqlDatabase);
}

int SCA_ServerTest::Run(SCA_PelimorInterface* client, SCA_List<SCA_ULONG>* dirs)
{
    // The callback keeps the bare client pointer, so the client has to outlive this call.
    return SCA_DupTestRunner::Run(
        m_options, &m_tests, dirs, RowSignature,
        [this, client](tagSCA_SRV_TEST_CMD* row, tagSCA_DUP_TEST_CTX* ctx) { return (this->*row->step)(client, ctx); });
}

int SCA_ServerTest::RunSingleTest(SCA_PelimorInterface* client, const char* testName, SCA_List<SCA_ULONG>* dirs)
{
    return SCA_DupTestRunner::RunSingle(
        testName, &m_tests, dirs, RowSignature,
        [this, client](tagSCA_SRV_TEST_CMD* row, tagSCA_DUP_TEST_CTX* ctx) { return (this->*row->step)(client, ctx); });
}

// ---------------------------------------------------------------------------
// The search on the server.

int SCA_ServerTest::ExecuteCommand(SCA_PelimorInterface* client, SCA_DupCommand* command, SCA_DupReport* report)
{
    // The command's name is the key on the server. A name already in use is refused, so a command
    // that was there before is not overwritten or deleted by the test.
    const char* name = command->GetName();
    SCA_ULONG exists = 0;
    SCA_ULONG commandId = 0;
    if (!client->IsCommandExists(name, &exists, &commandId)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_ServerTest::ExecuteCommand: cannot check if command exists - %s",
                   ErrorText(client).c_str());
        return 0;
    }
    if (exists) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s - test command already exists", name);
        return 0;
    }
    if (!client->AddCommand(name, &commandId)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_ServerTest::ExecuteCommand: cannot add test command - %s",
                   ErrorText(client).c_str());
        return 0;
    }
    // AddCommand passes only a name. The new command is therefore fetched, given the caller's
    // content and sent back under its id before it is started.
    auto serverCommand = std::make_unique<SCA_DupCommand>(m_configUser);
    if (!client->GetCommand(commandId, serverCommand.get())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_ServerTest::ExecuteCommand: cannot get test command - %s",
                   ErrorText(client).c_str());
        return 0;
    }
    if (!serverCommand->SetContent(command)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_ServerTest::ExecuteCommand: cannot copy test command - %s", name);
        return 0;
    }
    if (!client->SetCommand(commandId, serverCommand.get())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_ServerTest::ExecuteCommand: cannot set test command - %s",
                   ErrorText(client).c_str());
        return 0;
    }
    SCA_ULONG taskId = 0;
    if (!client->StartCommand(commandId, 1, m_debugLevel, &taskId)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_ServerTest::ExecuteCommand: cannot start test command - %s",
                   ErrorText(client).c_str());
        return 0;
    }
    // Waits 200 ms before each query, so the end of a search is noticed up to about that much
    // late. The loop ends when the status is no longer running or when a query fails.
    SCA_ULONG status = SCA_STATUS_RUNNING;
    do {
        SCA_Sleep(200);
        if (!client->GetCommandStatus(commandId, &status, &taskId)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_ServerTest::ExecuteCommand: cannot get test command status - %s",
                       ErrorText(client).c_str());
            return 0;
        }
    } while (status == SCA_STATUS_RUNNING);
    if (status != SCA_STATUS_COMPLETED) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_ServerTest::ExecuteCommand: invalid test command status: expected %lu, actual %lu", 1ul,
                   static_cast<unsigned long>(status));
        return 0;
    }
    if (!client->GetCommandReport(commandId, report)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_ServerTest::ExecuteCommand: cannot get test command report - %s",
                   ErrorText(client).c_str());
        return 0;
    }
    // Deleted only after the report has been fetched. This also frees the name, which the check at
    // the top would otherwise refuse on the next search with the same name. A failed delete fails
    // the step even though the report is already filled.
    if (!client->DeleteCommand(commandId)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_ServerTest::ExecuteCommand: cannot delete test command - %s",
                   ErrorText(client).c_str());
        return 0;
    }
    return 1;
}

// Builds the command from the test directories and runs it on the server. The one threads value
// fills both count arguments of WriteCommand.
int SCA_ServerTest::RunServerSearch(SCA_PelimorInterface* client, tagSCA_DUP_TEST_CTX* ctx, SCA_ULONG threads,
                                    SCA_DupReport* report)
{
    auto command = std::make_unique<SCA_DupCommand>(m_configUser);
    if (!m_data.WriteCommand(ctx->dirs, threads, threads, SCA_SIGNATURE_SHA256, command.get()))
        return 0;
    return ExecuteCommand(client, command.get(), report);
}

// ---------------------------------------------------------------------------
// Steps.

int SCA_ServerTest::LearnData(SCA_PelimorInterface*, tagSCA_DUP_TEST_CTX* ctx)
{
    // Works without the server; the client parameter is there because all steps share one
    // signature.
    return m_data.Learn(ctx);
}

int SCA_ServerTest::TestFileScanner(SCA_PelimorInterface*, tagSCA_DUP_TEST_CTX* ctx)
{
    SCA_ULONG files = 0;
    SCA_UINT64 space = 0;
    if (!m_data.ScanFiles(ctx->dirs, &files, &space))
        return 0;
    // Kept in m_data for the steps after this one, which check their reports with CHECK_TOTALS.
    m_data.SetTotals(files, space);
    char text[64];
    SCA_FormatSize(space, text, sizeof(text));
    std::snprintf(ctx->result, sizeof(ctx->result), "Files: %lu, Space: %s", static_cast<unsigned long>(files), text);
    return 1;
}

int SCA_ServerTest::TestDuplicates(SCA_PelimorInterface* client, tagSCA_DUP_TEST_CTX* ctx)
{
    // Rows made with 1, 2 or 4 streams search with that many threads; -1 falls back to 1.
    SCA_ULONG threads = ctx->streams == -1 ? 1 : static_cast<SCA_ULONG>(ctx->streams);
    auto report = std::make_unique<SCA_DupReport>(m_config, m_configUser, m_options);
    if (!RunServerSearch(client, ctx, threads, report.get()))
        return 0;
    using D = SCA_DupTestData;
    // The figures are compared first, so the sets are looked at only when these agree.
    if (!m_data.CheckFigures(report.get(), D::CHECK_TOTALS | D::CHECK_DUPS | D::CHECK_SETS))
        return 0;
    return m_data.CheckSets(report.get(), ctx);
}

int SCA_ServerTest::DupTestReport(SCA_PelimorInterface* client, tagSCA_DUP_TEST_CTX* ctx)
{
    const char* label = nullptr;
    SCA_ULONG format = 0;
    SCA_ULONG mode = 0;
    std::string path;
    // The output is settled before the search, so a name it cannot resolve fails without any work
    // on the server.
    if (!m_data.GetReportOutput(ctx->testName, "SCA_ServerTest", &label, &format, &mode, &path))
        return 0;
    auto report = std::make_unique<SCA_DupReport>(m_config, m_configUser, m_options);
    if (!RunServerSearch(client, ctx, 1, report.get()))
        return 0;
    // Only the totals are checked here; the duplicates and sets are left to TestDuplicates, and
    // this step goes on to the export.
    if (!m_data.CheckFigures(report.get(), SCA_DupTestData::CHECK_TOTALS))
        return 0;
    return m_data.ExportReport(report.get(), format, mode, path, label, ctx);
}

int SCA_ServerTest::TestSqlDatabase(SCA_PelimorInterface* client, tagSCA_DUP_TEST_CTX* ctx)
{
    // Without the option the step succeeds and notes in the result that it was disabled. With the
    // option given but ODBC turned off in the user configuration, it fails, since the database
    // test was asked for and cannot run.
    if (!m_options->IsFieldExists("test_database")) {
        std::snprintf(ctx->result, sizeof(ctx->result), "SQL Database Test Disabled");
        return 1;
    }
    if (!m_configUser->GetEnableOdbc()) {
        std::snprintf(ctx->result, sizeof(ctx->result), "SQL Database is Disabled in User Configuration");
        return 0;
    }
    auto report = std::make_unique<SCA_DupReport>(m_config, m_configUser, m_options);
    if (!RunServerSearch(client, ctx, 1, report.get()))
        return 0;
    if (!m_data.CheckFigures(report.get(), SCA_DupTestData::CHECK_TOTALS))
        return 0;
    return m_data.SaveToDatabase(report.get(), ctx);
}
