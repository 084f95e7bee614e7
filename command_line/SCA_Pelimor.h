// The driver of the command-line program pelimor: parses the command line,
// loads the product and user configuration, and runs the handler of the
// first command of its table that the command line names.
//
// One command per start, on one thread; the handlers print their own
// messages to stdout and return non-zero for success.
#pragma once

#include "SCA_CmdTool.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupManager.h"
#include "SPP_Config.h"

#include <memory>
#include <string>
#include <vector>

class SCA_DupCommand;
class SCA_DupReport;
class SCA_DupReporter;
class SCA_PelimorClient;
class SCA_PelimorInterface;

// Destroys a logged-in server interface however a handler ends.
struct SCA_PelimorClientDeleter {
    void operator()(SCA_PelimorInterface* client) const;
};
using SCA_PelimorClientPtr = std::unique_ptr<SCA_PelimorInterface, SCA_PelimorClientDeleter>;

class SCA_Pelimor : public SCA_CmdTool {
public:
    SCA_Pelimor();
    ~SCA_Pelimor() override;

    int Process(int argc, char** argv) override;
    int ShowUsage();

    // The process's exit code for what Process returned: 1 when any
    // requested part failed; else 3 when a search could not read some of
    // its directories or files; else 0.
    static constexpr int kExitOk = 0;
    static constexpr int kExitFailed = 1;
    static constexpr int kExitReadErrors = 3;
    int GetExitCode(int processed) const { return !processed ? kExitFailed : m_readErrors ? kExitReadErrors : kExitOk; }

    // Overwrites in place the values of the password options ("-password",
    // "-user_password", "-share_password") in the argument list, once the
    // parse has copied them: /proc/<pid>/cmdline no longer shows them.
    static void WipeSecretArguments(int argc, char** argv);

    // Prints, on a line of its own, what the server refused with the reason
    // it gave (SCA_WithServerReason, the one form every door shows); 0, the
    // handler's failure.
    static int ShowRefusal(const SCA_PelimorClient* client, const char* format, ...)
        __attribute__((format(printf, 2, 3)));

    typedef int (SCA_Pelimor::*Handler)();
    // What a command takes besides its own option and "-debug", which every
    // command reads: groups of options (kTakes...) and its own options,
    // names separated by blanks. Any other option on its command line is
    // refused before the command does anything, unless it names another
    // command (the table runs the first command it lists).
    static constexpr unsigned kTakesConnection = 1; // "-host", "-port", "-user", "-password"
    static constexpr unsigned kTakesSearch = 2; // a local search's settings, saves and actions
    static constexpr unsigned kTakesFreeWords = 4; // words that are no option: directories, inputs
    struct CommandRow {
        char name[SCA_NAME_SIZE];
        Handler handler;
        unsigned takes;
        const char* options;
    };
    // Every command pelimor runs, in the order it looks for them on a
    // command line; the last row has no handler.
    static const CommandRow* GetCommandTable();

private:
    // --- Driver.
    int LoadConfiguration();
    // 1 when every option and free word of the command line is one the
    // command takes (or another command's name); else the first one it does
    // not take is named and 0.
    int CheckTakenOptions(const CommandRow* row, const CommandRow* table);
    // The values of the options that name a command, a user, a report's
    // title, label or (for a local search, row taking kTakesSearch) host
    // read as typed in the one shown form (SCA_ReadShownName): "caf\xe9"
    // is that byte, "\\" one backslash, a name without escapes as typed.
    void ReadTypedNames(const CommandRow* row);
    // Numbers within their width and texts within their buffer; a bad one is
    // reported and stops the run before any work.
    int CheckOptionValues();
    // The directories "-exclude_dir" names, each of which must exist
    // (SCA_ExcludeDirs::ReadOptionDirs): a run never leaves out fewer than
    // it was asked to. 0 after naming each that cannot be taken.
    int CheckExcludedDirs();
    // The text of an option (empty when absent).
    const char* OptionText(const char* name);
    int HasOption(const char* name);
    int NotBuilt();

    // --- Handlers.
    int Search();
    int Execute();
    int BatchExecute();
    int ValidateReport();
    int ShowCommands();
    int CheckUpdates();
    int Help();
    int Version();
    int Test();
    int ServerTest();
    // Server status and search commands (SCA_PelimorServerCommands).
    int ServerAbout();
    int ServerStatus();
    int ServerDebugLog();
    int ServerClearDebugLog();
    int ServerShowCommands();
    int ServerAddCommand();
    int ServerCommandStatus();
    int ServerCommandDebugStatus();
    int ServerStartCommand();
    int ServerStartAllCommands();
    int ServerPauseCommand();
    int ServerResumeCommand();
    int ServerStopCommand();
    int ServerStopAllCommands();
    int ServerExecuteCommand();
    int ServerDeleteCommand();
    int ServerCommandErrors();
    int ServerDeleteAllCommands();
    // Server reports (SCA_PelimorServerReports).
    int ServerExportReports();
    int ServerImportReports();
    int ServerShowReports();
    int ServerArchiveOldReports();
    int ServerArchiveAllReports();
    int ServerDeleteOldReports();
    int ServerDeleteAllReports();
    int ServerDeleteReport();
    // "reports_dir", checked to name a directory; 0 after a message
    // (missingMessage when it is absent or empty).
    int ReadReportsDir(const char* missingMessage, std::string* dir);
    // Archives (to "reports_dir") or deletes the server's reports, all or
    // only the old ones, on a report loader with a progress line.
    int RunReportLoader(int archive, int oldOnly);
    // Analyses, shares, configuration and users of a server (SCA_PelimorAdmin).
    int ServerAnalyzeHosts();
    int ServerAnalyzeUsers();
    int ServerMapNetworkShare();
    int ServerExportConfig();
    int ServerImportConfig();
    int ServerShowUsers();
    int ServerAddUser();
    int ServerDeleteUser();
    int ServerDeleteAllUsers();
    // The hosts (SCA_DUP_ANALYSIS_HOSTS) or users analysis of the server's
    // file reports.
    int ServerAnalyze(SCA_ULONG mode);
    // Batch search (SCA_PelimorBatch).
    int ServerBatchSearch();
    int ServerBatchSearchTest();
    // Runs one batch search over the logged-in connection; *canceled is set
    // when the user pressed Esc. 1 when the batch ran and was deleted again,
    // or when no share was found.
    int BatchSearch(SCA_PelimorInterface* client, int* canceled);
    // Downloads one report of a batch and exports it into dir as
    // "Pelimor Report <task id> (<date time>).<extension>". 0 after a message.
    int SaveBatchReport(SCA_PelimorInterface* client, SCA_ULONG reportId, SCA_ULONG taskId, SCA_ULONG format,
                        const char* extension, const std::string& dir);

    // --- Self-tests.
    // The test directories of the option, split at ';', each checked and made
    // absolute in its normal form. 0 after a message.
    int ReadTestDirs(const char* option, SCA_List<SCA_ULONG>* dirs);

    // --- Server connection.
    // Connects and logs in with the options "host", "port", "user" and
    // "password"; the caller destroys the interface. 0 after a message.
    int ConnectServer(SCA_PelimorInterface** client);
    // ConnectServer into an owning pointer: empty after a message.
    SCA_PelimorClientPtr OpenServer();
    // The first steps of a command addressed by name: the name from the
    // option of the running command (missing: a message before any
    // connection), the connection, the command's id and, with withStatus,
    // its status and task id, the logged-in interface in *client. 0 after a
    // message.
    int OpenNamedCommand(int withStatus, SCA_PelimorClientPtr* client, SCA_ULONG* commandId, SCA_ULONG* status,
                         SCA_ULONG* taskId);
    // The start, pause, resume, stop and delete of one command by name.
    struct NamedAction;
    int RunNamedAction(const NamedAction& action);
    // The names of the server's periodic jobs that name the command (none
    // when they cannot be read), and the lines that tell them after a delete.
    static std::vector<std::string> JobsNaming(SCA_PelimorInterface* client, SCA_ULONG commandId);
    static void ShowNamingJobs(const std::vector<std::string>& jobs);
    // Prints every field of the server's status object in the format.
    int ShowServerStatus(const char* format);

    // --- Local search.
    int SetSearchOptions(SCA_DupCommand* command);
    int SearchDirectories(SCA_DupCommand* command);
    int SearchNetwork(SCA_DupCommand* command);
    // A copy of the saved command that "execute" names, with the search
    // options applied; null after a message (the network form names an
    // unknown command differently).
    SCA_DupCommand* CloneSavedCommand(int network);
    int ExecuteProfile(SCA_List<SCA_ULONG>* freeArgs);
    int ExecuteNetworkProfile();
    int ExecuteXmlCommand(const char* path, SCA_List<SCA_ULONG>* freeArgs);
    // One search per input of the command, each with its own report.
    int RunBatch(SCA_DupCommand* command, SCA_List<SCA_ULONG>* inputs);
    int RunSearch(SCA_DupCommand* command);
    int ProcessSearch();
    int PreviewActions();
    int ExecuteActions();
    // Replaces "//host/share" inputs by the directory the share is mounted
    // on; a share that is not mounted is reported and left out. 0 when no
    // input is left.
    int ResolveShareInputs(SCA_DupCommand* command);

    // --- Reports.
    // 1 when every requested save succeeded; *saved counts the successes.
    int SaveReports(SCA_ULONG* saved);
    int SaveReport(SCA_ULONG format, SCA_ULONG mode, const char* option);
    // Names each save option given, with why it is not saved, when removal
    // actions ran instead.
    void ShowSkippedSaves();
    // Puts " (N)" of the running batch search before path's extension; 0
    // when the result would not fit.
    int NumberBatchReport(char* path, std::size_t size) const;
    int ExportReportFile(SCA_ULONG format, SCA_ULONG mode, const char* option);
    int ExportReportToDatabase();
    void ApplyReportTexts(SCA_DupReport* report);
    // "-max_set" is the most sets an export lists as well as a search keeps
    // (0 stands for 10,000, as for the search); without it the exporter's
    // own limit holds.
    void ApplyExportLimit(SCA_DupReporter* reporter);
    int ShowTopSets(SCA_DupReport* report);
    int LoadUsers(SCA_DupReport* report);

    SPP_Config m_config;
    SCA_DupConfigUser m_configUser;
    SCA_DupManager m_engine;
    SCA_List<SCA_ULONG> m_freeArgs;
    SCA_ULONG m_debugLevel = 0;
    const char* m_currentCommand = "";
    // The rights the server granted the last login (every bit for its own
    // account).
    SCA_ULONG m_permissions = 0;
    // The jobs that named the command a delete just deleted.
    std::vector<std::string> m_namingJobs;
    // Set when the last RunSearch failed before or during the search itself
    // (not in its saves or actions): a batch stops there.
    int m_searchFailed = 0;
    // The running search's number among the searches of one run that makes
    // several reports (-batch, -batch_execute); 0 for a run of one search.
    // From the second on, a report file name the user gave gets " (N)"
    // before its extension, so each search keeps its own report.
    SCA_ULONG m_batchNumber = 0;
    // Set once any search of this run has listed a read error.
    int m_readErrors = 0;
};
