// What the local and the server self-test share: the truth learnt from the
// test directories (totals and groups of identical files), the temporary
// search command, the checks of a search's report against the truth, and
// the report export and database steps.
//
// The truth follows the search's own rules: regular files only, links not
// followed, FIFOs never opened, empty files never grouped, and a file with
// several hard-link names grouped once (the first name the walk meets).
// Totals count every regular file name, as a search's totals do.
#pragma once

#include "SCA_DupTestSet.h"
#include "tagSCA_DUP_TEST_CTX.h"

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class SCA_ConfigObj;
class SCA_DupCommand;
class SCA_DupConfigUser;
class SCA_DupManager;
class SCA_DupReport;
class SCA_DupSet;
class SPP_Config;

class SCA_DupTestData {
public:
    SCA_DupTestData(SPP_Config* config, SCA_DupConfigUser* configUser, SCA_ConfigObj* options);
    // Removes the temporary search command file when one was written.
    ~SCA_DupTestData();

    SCA_DupTestData(const SCA_DupTestData&) = delete;
    SCA_DupTestData& operator=(const SCA_DupTestData&) = delete;

    // --- The truth.
    void Clear();
    // The learning step: walks the directories, hashing every non-empty
    // file. Result text and 1, or 0 with the reason.
    int Learn(tagSCA_DUP_TEST_CTX* ctx);
    // Learns one entry of the walk (flag 0: a regular file). 0 stops the walk.
    int LearnEntry(SCA_ULONG flag, const char* path);

    SCA_ULONG GetTotalFiles() const { return m_totalFiles; }
    SCA_UINT64 GetTotalSpace() const { return m_totalSpace; }
    SCA_ULONG GetDupFiles() const { return m_dupFiles; }
    SCA_ULONG GetDupSets() const { return m_dupSets; }
    SCA_UINT64 GetDupSpace() const { return m_dupSpace; }
    void SetTotals(SCA_ULONG files, SCA_UINT64 space)
    {
        m_totalFiles = files;
        m_totalSpace = space;
    }
    SCA_List<SCA_DupTestSet*>* GetSets() { return &m_sets; }
    // The learnt set of a SHA-256 text, null when none.
    SCA_DupTestSet* FindSet(const char* sha256) const;

    // --- Steps and their parts.
    // Runs the platform file scanner over the directories; 1 with its totals,
    // 0 when it cannot be initialised, started or stopped.
    int ScanFiles(SCA_List<SCA_ULONG>* dirs, SCA_ULONG* files, SCA_UINT64* space);
    // Writes the temporary XML search command and imports it into command.
    int WriteCommand(SCA_List<SCA_ULONG>* dirs, SCA_ULONG scanners, SCA_ULONG streams, SCA_ULONG signatureType,
                     SCA_DupCommand* command);
    // Runs a local search of the command with the manager (the report is
    // the manager's). 1 for the final status 1 or 22.
    int RunLocalSearch(SCA_DupCommand* command, SCA_DupManager* manager);

    // Figures to compare, printed and failing at the first mismatch.
    enum { CHECK_TOTALS = 1, CHECK_DUPS = 2, CHECK_SETS = 4, CHECK_WASTED = 8 };
    int CheckFigures(SCA_DupReport* report, SCA_ULONG what);
    // Compares the learnt groups with the report's sets; result text either
    // way. 1 when every group with duplicates was found whole.
    int CheckSets(SCA_DupReport* report, tagSCA_DUP_TEST_CTX* ctx);

    // The report format of an export step's name: label, extension, format
    // code, report mode and the output path in the user's directory. 0 after
    // the class's message.
    int GetReportOutput(const char* testName, const char* className, const char** label, SCA_ULONG* format,
                        SCA_ULONG* mode, std::string* path);
    // Exports the report and reads the file back (CheckWritten); "<label>
    // Saved To: <file>" and 1 when it completed and reads back whole.
    int ExportReport(SCA_DupReport* report, SCA_ULONG format, SCA_ULONG mode, const std::string& path,
                     const char* label, tagSCA_DUP_TEST_CTX* ctx);
    // Reads back what an export of the report wrote to path, where a reader
    // of the format is at hand: every XML part of a workbook well-formed and
    // of characters XML allows; the text of a PDF document (pdftotext, when
    // installed) holding each set the document lists (the first maxSet of a
    // report, the top sets of a summary), found by the plain letters and
    // digits of its file's name. 1, with a note to add to the result (a
    // reader that is missing); or 0 with the failure.
    int CheckWritten(SCA_DupReport* report, SCA_ULONG format, SCA_ULONG mode, SCA_ULONG maxSet, const std::string& path,
                     std::string* note, std::string* failure);
    // Saves the report to the user configuration's data source and deletes
    // it again.
    int SaveToDatabase(SCA_DupReport* report, tagSCA_DUP_TEST_CTX* ctx);

    // 1 when Esc was pressed at a terminal.
    static int EscPressed();

private:
    int CheckWorkbook(const std::string& path, std::string* failure);
    int CheckPdfText(SCA_DupReport* report, SCA_ULONG listed, const std::string& path, std::string* note,
                     std::string* failure);

    // Index of the report's files for the set check: normalised path to set,
    // and (only built when a path is not found) device and inode to set.
    struct ReportIndex;
    SCA_DupSet* LocateFile(ReportIndex* index, SCA_DupReport* report, const char* path, const SCA_DupTestFileId& id);

    SPP_Config* m_config;
    SCA_DupConfigUser* m_configUser;
    SCA_ConfigObj* m_options;

    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    SCA_ULONG m_dupFiles = 0;
    SCA_ULONG m_dupSets = 0;
    SCA_UINT64 m_dupSpace = 0;
    SCA_List<SCA_DupTestSet*> m_sets;
    // Beside the list: the sets by SHA-256 text, so that learning a file
    // never walks the list. Open addressing over the sets' own texts (a
    // large tree keeps one set per distinct content); at most half full.
    std::vector<SCA_DupTestSet*> m_setIndex;
    std::size_t m_indexed = 0;
    int IndexSet(SCA_DupTestSet* set);
    // Files with several names already learnt under one of them.
    std::set<std::pair<SCA_UINT64, SCA_UINT64>> m_linkedFiles;
    std::string m_commandFile;
};
