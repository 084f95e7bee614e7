// The self-test of the command "test": learns the true duplicates of the test
// directories by its own walk and SHA-256, then checks the file scanner, the
// duplicate search with 1, 2 and 4 scanners and streams and with SHA-512,
// every report exporter and the report database against that truth, one
// step at a time in a fixed order, stopping at the first failure.
#pragma once

#include "SCA_DupTestData.h"
#include "tagSCA_DUP_TEST_CMD.h"

class SCA_ConfigObj;
class SCA_DupConfigUser;
class SPP_Config;

class SCA_DupTest : public SCA_Object {
public:
    SCA_DupTest(SPP_Config* config, SCA_DupConfigUser* configUser, SCA_ConfigObj* options);
    ~SCA_DupTest() override;

    SCA_DupTest(const SCA_DupTest&) = delete;
    SCA_DupTest& operator=(const SCA_DupTest&) = delete;

    // Builds the test table; 0 after a message.
    int BuildTestTable();
    void ClearTestTable();
    // Runs the table (or the single test) over the directories; 1 when every
    // step run passed.
    int Run(SCA_List<SCA_ULONG>* dirs);
    int RunSingleTest(const char* testName, SCA_List<SCA_ULONG>* dirs);

    SCA_List<tagSCA_DUP_TEST_CMD*>* GetTestTable() { return &m_tests; }
    SCA_DupTestData* GetData() { return &m_data; }

    // --- Steps: 1 pass, 0 fail.
    int LearnData(tagSCA_DUP_TEST_CTX* ctx);
    int TestFileScanner(tagSCA_DUP_TEST_CTX* ctx);
    int TestDuplicates(tagSCA_DUP_TEST_CTX* ctx);
    int DupTestReport(tagSCA_DUP_TEST_CTX* ctx);
    int TestSqlDatabase(tagSCA_DUP_TEST_CTX* ctx);

private:
    int AddTest(const char* name, SCA_LONG streams, SCA_ULONG signatureType,
                int (SCA_DupTest::*step)(tagSCA_DUP_TEST_CTX*));

    SPP_Config* m_config;
    SCA_DupConfigUser* m_configUser;
    SCA_ConfigObj* m_options;
    SCA_DupTestData m_data;
    SCA_List<tagSCA_DUP_TEST_CMD*> m_tests;
};
