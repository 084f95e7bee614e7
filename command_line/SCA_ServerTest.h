// The self-test against a running server ("server_test"): learning and the
// file scanner stay local; every duplicate search runs on the server as a
// temporary command "Pelimor Test Command" that the test adds, starts, waits
// for, fetches the report of and deletes again; reports are exported and
// saved to the database locally.
#pragma once

#include "SCA_DupTestData.h"
#include "tagSCA_SRV_TEST_CMD.h"

class SCA_ConfigObj;
class SCA_DupCommand;
class SCA_DupConfigUser;
class SCA_DupReport;
class SCA_PelimorInterface;
class SPP_Config;

class SCA_ServerTest : public SCA_Object {
public:
    SCA_ServerTest(SPP_Config* config, SCA_DupConfigUser* configUser, SCA_ConfigObj* options);
    ~SCA_ServerTest() override;

    SCA_ServerTest(const SCA_ServerTest&) = delete;
    SCA_ServerTest& operator=(const SCA_ServerTest&) = delete;

    int BuildTestTable();
    void ClearTestTable();
    int Run(SCA_PelimorInterface* client, SCA_List<SCA_ULONG>* dirs);
    int RunSingleTest(SCA_PelimorInterface* client, const char* testName, SCA_List<SCA_ULONG>* dirs);

    SCA_ULONG GetDebugLevel() const { return m_debugLevel; }
    void SetDebugLevel(SCA_ULONG level) { m_debugLevel = level; }
    SCA_List<tagSCA_SRV_TEST_CMD*>* GetTestTable() { return &m_tests; }

    // Runs the imported command on the server and fetches its report into
    // report (empty). 1, or 0 after the failed operation's message.
    int ExecuteCommand(SCA_PelimorInterface* client, SCA_DupCommand* command, SCA_DupReport* report);

    // --- Steps: 1 pass, 0 fail.
    int LearnData(SCA_PelimorInterface* client, tagSCA_DUP_TEST_CTX* ctx);
    int TestFileScanner(SCA_PelimorInterface* client, tagSCA_DUP_TEST_CTX* ctx);
    int TestDuplicates(SCA_PelimorInterface* client, tagSCA_DUP_TEST_CTX* ctx);
    int DupTestReport(SCA_PelimorInterface* client, tagSCA_DUP_TEST_CTX* ctx);
    int TestSqlDatabase(SCA_PelimorInterface* client, tagSCA_DUP_TEST_CTX* ctx);

private:
    int AddTest(const char* name, SCA_LONG streams,
                int (SCA_ServerTest::*step)(SCA_PelimorInterface*, tagSCA_DUP_TEST_CTX*));
    // Writes and imports the test command and runs it on the server.
    int RunServerSearch(SCA_PelimorInterface* client, tagSCA_DUP_TEST_CTX* ctx, SCA_ULONG threads,
                        SCA_DupReport* report);

    SPP_Config* m_config;
    SCA_DupConfigUser* m_configUser;
    SCA_ConfigObj* m_options;
    SCA_ULONG m_debugLevel = 0;
    SCA_DupTestData m_data;
    SCA_List<tagSCA_SRV_TEST_CMD*> m_tests;
};
