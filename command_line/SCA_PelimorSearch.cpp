// Local commands: searches of directories, saved commands, XML command files
// and network shares, with their removal actions; report validation, the
// command list and the update check.
#include "SCA_Pelimor.h"

#include "SCA_Console.h"
#include "SCA_Dir.h"
#include "SCA_DupActionManager.h"
#include "SCA_DupActionProc.h"
#include "SCA_DupCommand.h"
#include "SCA_DupReport.h"
#include "SCA_Format.h"
#include "SCA_MemPool1.h"
#include "SCA_MountTable.h"
#include "SCA_NetEnum.h"
#include "SCA_Path.h"
#include "SCA_Report.h"
#include "SCA_Sync.h"
#include "SCA_System.h"
#include "SCA_Text.h"
#include "SCA_Token.h"
#include "SPP_Product.h"
#include "SPP_UpdateManager.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

// ---------------------------------------------------------------------------
// Handlers.

int SCA_Pelimor::Search()
{
    // The command is built for this run alone and destroyed with it. It borrows the user
    // configuration, and the free arguments of the command line become its input directories.
    auto command = std::make_unique<SCA_DupCommand>(&m_configUser);
    command->SetName("Duplicate Files");
    for (SCA_ListItem<SCA_ULONG>& item : m_freeArgs) {
        if (!command->AddInputDir(item.name))
            return 0;
    }
    // With -server or -network the inputs come from the shares found: SearchNetwork clears the
    // directories added above.
    if (HasOption("server") || HasOption("network"))
        return SearchNetwork(command.get()) ? 1 : 0;
    return SearchDirectories(command.get()) ? 1 : 0;
}

int SCA_Pelimor::Execute()
{
    // A saved command is run on network shares or on directories by the same two options that
    // Search looks at. The free arguments are passed on only for directories, since the network
    // way replaces the inputs.
    if (HasOption("server") || HasOption("network"))
        return ExecuteNetworkProfile();
    return ExecuteProfile(&m_freeArgs);
}

int SCA_Pelimor::BatchExecute()
{
    const char* dir = OptionText("batch_execute");
    if (!*dir) {
        std::printf("Please, specify a directory with one or more XML duplicate files search commands.\n");
        return 0;
    }
    if (!SCA_IsPathExists(dir)) {
        std::printf("The specified directory does not exist.\n");
        return 0;
    }
    SCA_Dir listing;
    SCA_ULONG error = 0;
    // Only names matching *.xml are listed, so other files in the directory are left alone.
    if (!listing.Parse(dir, "*.xml", &error)) {
        std::printf("Cannot parse (ERR:%u) directory - %s\n", error, ConsoleName(dir).c_str());
        return 0;
    }
    if (listing.Count() == 0) {
        std::printf("No XML command files detected in the specified directory.\n");
        return 0;
    }
    // Every command runs; the run has failed when any one of them did.
    int ok = 1;
    for (SCA_ListItem<SCA_DirEntry*>& item : listing) {
        // The number goes up before each command and also for one that turns out invalid. If the
        // second of three files cannot be read, the third still saves its reports under number 3.
        ++m_batchNumber;
        if (!ExecuteXmlCommand(item.element->GetFullPath(), &m_freeArgs))
            ok = 0;
    }
    // Back to 0 so that a later single search does not get a batch number in its report names.
    m_batchNumber = 0;
    return ok;
}

int SCA_Pelimor::ValidateReport()
{
    const char* file = OptionText("validate_report");
    if (!*file) {
        std::printf("Please, specify the name of the report file to validate.\n");
        return 0;
    }
    if (!SCA_IsFileExists(file)) {
        std::printf("The specified report file does not exist.\n");
        return 0;
    }
    // Called before and after the load, so the two lines show how much memory the report took.
    // When the memory status cannot be read, the validation itself ends with 0.
    auto showMemory = [] {
        SCA_UINT64 total = 0;
        SCA_UINT64 avail = 0;
        SCA_ULONG error = 0;
        if (!SCA_GetMemoryStatus(&total, &avail, nullptr, &error)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_Pelimor::ValidateReport: cannot get memory status (ERR=%u)", error);
            return false;
        }
        char t[64];
        char a[64];
        SCA_FormatSize(total, t, sizeof(t));
        SCA_FormatSize(avail, a, sizeof(a));
        std::printf("System Memory: %s Total, %s Free\n\n", t, a);
        return true;
    };
    if (!showMemory())
        return 0;
    std::printf("Loading report file - %s ... ", ConsoleName(file).c_str());
    std::fflush(stdout);
    // Loaded into a report of its own, so the engine's report is not touched.
    auto report = std::make_unique<SCA_DupReport>(&m_config, &m_configUser, &m_options);
    SCA_ULONG error = 0;
    int loaded = report->Load(file, nullptr, 1, &error);
    std::printf(loaded ? "Ok.\n\n" : "Error.\n\n");
    if (!showMemory())
        return 0;
    if (loaded)
        ShowResults(report->GetResults());
    // A report that does not load is no valid report, and a script must be
    // able to tell.
    return loaded;
}

int SCA_Pelimor::ShowCommands()
{
    SCA_DupCommandList* list = m_configUser.GetCommandList();
    // An empty list is a valid answer and returns 1.
    if (list->Count() == 0) {
        std::printf("No commands defined in the product configuration.\n");
        return 1;
    }
    for (SCA_ListItem<SCA_DupCommand*>& item : *list)
        std::printf("%-4d - %s\n", static_cast<int>(item.id), ConsoleName(item.name).c_str());
    return 1;
}

int SCA_Pelimor::CheckUpdates()
{
    SPP_UpdateManager manager(&m_config, &m_configUser, &m_options);
    SCA_ULONG error = 0;
    // This starts the check, which then runs on its own while the loop below waits. An error here
    // means that it could not be started, and there is no status text to show yet.
    if (!manager.CheckUpdates(&error)) {
        std::printf("Cannot start update manager (ERR:%u)\n", error);
        return 0;
    }
    std::printf("\nUpdate Manager Started ... \n\n");
    while (manager.GetProcessStatus() == SCA_STATUS_RUNNING) {
        // The key is read only when one is waiting, so the loop does not block. Keys other than
        // Esc are consumed and ignored.
        if (SCA_KbHit() && SCA_GetChar() == 27)
            break;
        // Wakes as soon as the check has answered.
        manager.GetReadyEvent()->Wait(200);
    }
    // Escape leaves the check's thread running: it has ended, and its text
    // is whole, once StopAll has returned.
    manager.StopAll();
    // Printed whether the check completed, failed or was left with Esc. The result is 1 in all
    // three cases, so a script can tell from it only that the check was started.
    std::printf("%s\n", ConsoleText(manager.GetStatusString()).c_str());
    return 1;
}

// ---------------------------------------------------------------------------
// Commands and their options.

int SCA_Pelimor::SetSearchOptions(SCA_DupCommand* command)
{
    // Upper limit for the thread counts below, set by the product type.
    SCA_ULONG maxThreads = SPP_GetMaxProcThreads(m_config.GetProductType());
    char text[SCA_NAME_SIZE];
    // Carries the command line's search settings over to the command. An option that is absent
    // leaves the command's own setting, which is what lets a saved or XML command keep its values;
    // -perf or -scan_mode without a value counts as absent.
    if (HasOption("perf") && *OptionText("perf")) {
        m_options.GetField("perf", text, sizeof(text));
        // The comparison ignores case because the value is raised first: "low" and "Low" both
        // select mode 2. A word that is not known stops the run, as going on would search with a
        // setting the user did not choose.
        SCA_StrToUpper(text);
        if (std::strcmp(text, "FULL") == 0)
            command->SetPerfMode(0);
        else if (std::strcmp(text, "MEDIUM") == 0)
            command->SetPerfMode(1);
        else if (std::strcmp(text, "LOW") == 0)
            command->SetPerfMode(2);
        else {
            std::printf("The specified performance mode is invalid.\n");
            return 0;
        }
    }
    if (HasOption("scan_mode") && *OptionText("scan_mode")) {
        m_options.GetField("scan_mode", text, sizeof(text));
        SCA_StrToUpper(text);
        if (std::strcmp(text, "FT") == 0)
            command->SetDirScanMode(0);
        else if (std::strcmp(text, "HP") == 0)
            command->SetDirScanMode(1);
        else {
            std::printf("The specified dir scan mode is invalid.\n");
            return 0;
        }
    }
    // Brings a count into the range from 1 to the product's limit. With a limit of 8, 0 gives 1, 5
    // stays 5 and 64 gives 8.
    auto threads = [maxThreads](SCA_ULONG v) { return v == 0 ? 1 : (v > maxThreads ? maxThreads : v); };
    SCA_ULONG value = 0;
    if (m_options.GetField("streams", &value))
        command->SetStreamCount(threads(value));
    if (m_options.GetField("scanners", &value))
        command->SetDirScanThreads(threads(value));
    // 0 stands for 10000 sets, as in ApplyExportLimit, which reads the same option again for the
    // export.
    if (m_options.GetField("max_set", &value))
        command->SetMaxDupFileSet(value == 0 ? 10000 : value);
    if (HasOption("show_users"))
        command->SetShowUsers(1);
    return 1;
}

int SCA_Pelimor::SearchDirectories(SCA_DupCommand* command)
{
    // Checked before the options, so a call without directories is told about the directories
    // first.
    if (command->GetInputs()->Count() == 0) {
        std::printf("No input directories specified.\n");
        return 0;
    }
    if (!SetSearchOptions(command))
        return 0;
    if (!HasOption("batch"))
        return RunSearch(command);
    // RunBatch empties the command's input list before every directory, so it must walk a copy and
    // not that list itself.
    SCA_List<SCA_ULONG> inputs;
    if (!SPP_Command::CopyInputs(command->GetInputs(), &inputs))
        return 0;
    return RunBatch(command, &inputs);
}

// Runs the command once for each input, with that input as its only one. The inputs list must not
// be the command's own, which is cleared on each turn.
int SCA_Pelimor::RunBatch(SCA_DupCommand* command, SCA_List<SCA_ULONG>* inputs)
{
    int ok = 1;
    for (SCA_ListItem<SCA_ULONG>* it = inputs->GetHead(); it; it = it->next) {
        command->GetInputs()->Clear();
        if (!command->AddInputDir(it->name))
            return 0;
        std::printf("Processing Directory: %s\n\n", ConsoleName(it->name).c_str());
        // Counted before the search, because the saves made inside RunSearch read the number for
        // their file names.
        ++m_batchNumber;
        int result = RunSearch(command);
        // A search that could not start or finish ends the batch at once. When the search itself
        // went through but a save or an action failed, m_searchFailed is 0: the batch goes on with
        // the next directory and returns 0 at the end.
        if (result == 0 && m_searchFailed) {
            m_batchNumber = 0;
            return 0;
        }
        if (result == 0)
            ok = 0;
        // The pause stands between two searches, so there is none after the last.
        if (it->next)
            SCA_Sleep(1000);
    }
    m_batchNumber = 0;
    return ok;
}

// Finds the command named by -execute and returns a copy with this run's options applied, or null
// after a message. The caller owns the copy. The network flag only chooses the wording of the
// message for an unknown name.
SCA_DupCommand* SCA_Pelimor::CloneSavedCommand(int network)
{
    const char* name = OptionText("execute");
    if (!*name) {
        std::printf("Profile name is missing.\n");
        return nullptr;
    }
    SCA_DupCommand* saved = nullptr;
    if (!m_configUser.GetCommandList()->GetCommand(name, &saved) || !saved) {
        std::printf(network ? "Invalid profile name - %s\n" : "Profile command name - %s\n", ConsoleName(name).c_str());
        return nullptr;
    }
    // The run works on a copy: options and inputs given for this run never
    // change the saved command.
    std::unique_ptr<SCA_DupCommand> command(saved->Clone());
    // On an invalid option the unique_ptr frees the copy; release below gives it up only when
    // everything has succeeded.
    if (command && !SetSearchOptions(command.get()))
        return nullptr;
    return command.release();
}

int SCA_Pelimor::ExecuteProfile(SCA_List<SCA_ULONG>* freeArgs)
{
    std::unique_ptr<SCA_DupCommand> command(CloneSavedCommand(0));
    if (!command)
        return 0;
    // Without -batch the inputs are searched together in one run, and duplicates are found across
    // them. With it each directory gets a search and a report of its own.
    if (!HasOption("batch")) {
        if (freeArgs->Count() && !SPP_Command::CopyInputs(freeArgs, command->GetInputs()))
            return 0;
        return RunSearch(command.get()) ? 1 : 0;
    }
    SCA_List<SCA_ULONG> inputs;
    // Directories on the command line take precedence over the ones saved in the command. Either
    // way they are copied, because RunBatch clears the command's list.
    if (!SPP_Command::CopyInputs(freeArgs->Count() ? freeArgs : command->GetInputs(), &inputs))
        return 0;
    return RunBatch(command.get(), &inputs);
}

int SCA_Pelimor::ExecuteNetworkProfile()
{
    std::unique_ptr<SCA_DupCommand> command(CloneSavedCommand(1));
    // SearchNetwork replaces the saved inputs with the shares it finds; the remaining settings of
    // the saved command stay in force.
    return command ? SearchNetwork(command.get()) : 0;
}

int SCA_Pelimor::ExecuteXmlCommand(const char* path, SCA_List<SCA_ULONG>* freeArgs)
{
    auto command = std::make_unique<SCA_DupCommand>(&m_configUser);
    // The file's settings are read first and the command line's applied after them, so an option
    // given for this run wins over the file.
    if (!command->ImportXml(&m_config, path)) {
        std::printf("Invalid XML command file - %s\n", ConsoleName(path).c_str());
        return 0;
    }
    if (!SetSearchOptions(command.get()))
        return 0;
    if (freeArgs->Count() && !SPP_Command::CopyInputs(freeArgs, command->GetInputs()))
        return 0;
    std::printf("Executing Command: %s\n\n", ConsoleName(path).c_str());
    return RunSearch(command.get()) ? 1 : 0;
}

// Builds a list of hosts, from the network with -network or else from the value of -server,
// collects the shares of those hosts and searches them as the command's inputs. With -batch each
// share is searched alone, otherwise all go into one search.
int SCA_Pelimor::SearchNetwork(SCA_DupCommand* command)
{
    std::string hostList;
    if (HasOption("network")) {
        SCA_ConfigObj hosts("NetHosts");
        SCA_ULONG error = 0;
        if (!SCA_EnumHosts(&hosts, &error)) {
            char descr[SCA_NAME_SIZE];
            SCA_GetErrorDescr(error, descr, sizeof(descr));
            std::printf("Unable (%s) to enumerate hosts on the network.\n", descr);
            return 0;
        }
        if (hosts.GetFieldCount() == 0) {
            std::printf("No servers detected on the network.\n");
            return 0;
        }
        // The names are put in lower case and joined with ';' for SCA_GetToken3 below. The limit
        // counts the separator too: with 8180 bytes in the list a name of 10 still fits (8191),
        // one of 11 does not (8192), and the list ends there.
        for (SCA_Field* f = hosts.GetHead(); f; f = f->GetNext()) {
            char lower[SCA_NAME_SIZE];
            SCA_StrCopyToLower(lower, f->GetName(), sizeof(lower));
            // Hosts that would not fit the list are left out whole.
            if (hostList.size() + std::strlen(lower) + 1 >= 8192)
                break;
            if (!hostList.empty())
                hostList += ';';
            hostList += lower;
        }
    } else {
        hostList = OptionText("server");
        if (hostList.empty()) {
            std::printf("Please, specify the server host name or an IP address.\n");
            return 0;
        }
    }
    std::printf("Detecting Available Network Shares ...\n\n");
    SCA_ConfigObj shareList("ShareList");
    char host[SCA_NAME_SIZE] = {};
    std::string lastHost;
    SCA_ULONG pos = 0;
    // The list is not cleared between hosts, so the count printed below covers the shares of all
    // of them together.
    while (SCA_GetToken3(hostList.c_str(), &pos, host, sizeof(host))) {
        if (!*host)
            continue;
        lastHost = host;
        // A host whose shares cannot be listed adds none.
        SCA_EnumNetworkDrives(host, 0, &shareList, nullptr);
    }
    if (shareList.GetFieldCount() == 0) {
        std::printf("No Accessible Network Shares Detected on - %s\n\n", ConsoleName(lastHost.c_str()).c_str());
        return 0;
    }
    SCA_ULONG count = shareList.GetFieldCount();
    std::printf("%u - Accessible Network Share%s Detected:\n\n", count, count == 1 ? "" : "s");
    std::vector<std::string> shares;
    for (SCA_Field* f = shareList.GetHead(); f; f = f->GetNext()) {
        // Only a field that is a nested object may be cast and asked for its remote name. Fields
        // without one are not searched.
        SCA_ConfigObj* obj = f->IsConfigObj() ? static_cast<SCA_ConfigObj*>(f) : nullptr;
        const char* remote = obj ? obj->GetFieldText("RemoteName") : nullptr;
        if (remote && *remote) {
            std::printf("%s\n", ConsoleName(remote).c_str());
            shares.emplace_back(remote);
        }
    }
    std::printf("\n");
    // Whatever directories the command came with are dropped here, so that only the shares are
    // searched.
    command->GetInputs()->Clear();
    if (HasOption("batch")) {
        int ok = 1;
        for (std::size_t i = 0; i < shares.size(); ++i) {
            command->GetInputs()->Clear();
            command->AddInputDir(shares[i].c_str());
            std::printf("Processing Network Share: %s\n\n", ConsoleName(shares[i].c_str()).c_str());
            // The number is the share's place in the list, starting with 1, and goes into the
            // report names from the second share on.
            m_batchNumber = static_cast<SCA_ULONG>(i + 1);
            if (!RunSearch(command)) {
                // The same rule as in RunBatch: a search that did not run to its end stops the
                // batch, while a failed save or action only makes the result 0.
                if (m_searchFailed) {
                    m_batchNumber = 0;
                    return 0;
                }
                ok = 0;
            }
            if (i + 1 < shares.size())
                SCA_Sleep(1000);
        }
        m_batchNumber = 0;
        command->GetInputs()->Clear();
        return ok;
    }
    for (const std::string& s : shares)
        command->AddInputDir(s.c_str());
    std::printf("Processing Network Shares:\n\n");
    for (const std::string& s : shares)
        std::printf("%s\n", ConsoleName(s.c_str()).c_str());
    std::printf("\n");
    return RunSearch(command) ? 1 : 0;
}

// Replaces each network share among the inputs by the local directory it is mounted on, and keeps
// other paths as they are. A share that is not mounted is named on the console and left out; the
// result is 0 only when no input remains or the list cannot be copied.
int SCA_Pelimor::ResolveShareInputs(SCA_DupCommand* command)
{
    SCA_List<SCA_ULONG> resolved;
    SCA_MountTable mounts;
    bool loaded = false;
    for (SCA_ListItem<SCA_ULONG>& item : *command->GetInputs()) {
        if (!SCA_MountTable::SplitSharePath(item.name, nullptr, nullptr, nullptr)) {
            resolved.AddItemToTail(item.element, item.name);
            continue;
        }
        // The mount table is read at the first share found and used for the following ones, so a
        // search of plain directories does not read it at all.
        if (!loaded) {
            mounts.Load();
            loaded = true;
        }
        std::string directory;
        if (!mounts.ResolveSharePath(item.name, &directory, nullptr)) {
            std::printf("Network share %s is unreachable: it is not mounted on this computer.\n",
                        ConsoleName(item.name).c_str());
            continue;
        }
        resolved.AddItemToTail(item.element, directory.c_str());
    }
    if (resolved.Count() == 0)
        return 0;
    return SPP_Command::CopyInputs(&resolved, command->GetInputs());
}

// ---------------------------------------------------------------------------
// One search.

int SCA_Pelimor::RunSearch(SCA_DupCommand* command)
{
    // Set first, so that every early return below counts as a search that failed. It is cleared
    // once the search has started, and ProcessSearch sets it again if the search does not finish.
    // The batch loops read it to tell this from a failed save.
    m_searchFailed = 1;
    SCA_List<SCA_ULONG> given;
    SPP_Command::CopyInputs(command->GetInputs(), &given);
    int resolved = ResolveShareInputs(command);
    // The steps stop at the first that fails: the engine is not initialised without inputs and not
    // started without a good Init.
    int started = resolved && m_engine.Init(command) && m_engine.StartProcess();
    // The command keeps the inputs as the user gave them.
    SPP_Command::CopyInputs(&given, command->GetInputs());
    if (!started) {
        // This message is for a search that had its inputs but did not start. Shares that could
        // not be reached have already been named by ResolveShareInputs.
        if (resolved) {
            std::printf("Cannot start the duplicate files search.\n");
            if (m_engine.GetProcessLog()->GetErrorCount())
                ShowProcessErrors(m_engine.GetProcessLog());
        }
        return 0;
    }
    m_searchFailed = 0;
    return ProcessSearch();
}

int SCA_Pelimor::ProcessSearch()
{
    if (!DoProcess(&m_engine)) {
        m_searchFailed = 1;
        return 0;
    }
    // Kept apart from the result: files that could not be read do not make the search fail, but
    // the run remembers them.
    if (m_engine.GetProcessLog()->GetErrorCount())
        m_readErrors = 1;
    SCA_DupReport* report = m_engine.GetDupReport();
    ShowResults(m_engine.GetResults());
    // The save the command itself asks for failed: its error is listed
    // below with the run's, and the run has not done what was asked.
    int ok = m_engine.IsReportSaveFailed() ? 0 : 1;
    int listSets = 1;
    SCA_DupCommand* command = m_engine.GetDupCommand();
    // A command with removal actions takes a different way from here: the actions are analysed and
    // previewed or executed, and the list of sets is not shown at the end.
    int hasActions = command->GetActionList()->Count() > 0;
    if (hasActions) {
        SCA_DupActionManager analyzer(&m_config, &m_configUser, &m_options);
        // The analysis marks the files in the report, and the counters have to be updated after
        // it, because the next test relies on them to see whether anything was selected.
        analyzer.AnalyzeDuplicates(command, report);
        report->UpdateSelectedCounters();
        if (report->GetSelectedFiles() == 0) {
            std::printf("\nNo duplicate files removal actions selected.\n");
        } else if (command->GetActionsMode() == 0) {
            PreviewActions();
            if (HasOption("execute_actions") && !ExecuteActions())
                ok = 0;
        } else if (command->GetActionsMode() == 1 || HasOption("execute_actions")) {
            if (!ExecuteActions())
                ok = 0;
        }
        listSets = 0;
    }
    // The condition is the opposite of the one that lets actions run: reports are saved for a
    // plain search and for a preview, and in the other case the save options are only named as
    // skipped.
    if (!(hasActions && (command->GetActionsMode() == 1 || HasOption("execute_actions")))) {
        SCA_ULONG saved = 0;
        if (!SaveReports(&saved))
            ok = 0;
        // One report saved is enough to leave out the list of sets on the console, since the user
        // has it in the report.
        if (saved)
            listSets = 0;
    } else {
        ShowSkippedSaves();
    }
    if (m_engine.GetProcessLog()->GetErrorCount())
        ShowProcessErrors(m_engine.GetProcessLog());
    if (listSets && !HasOption("no_results"))
        ShowTopSets(report);
    std::printf("\n");
    if (HasOption("load_users") && !LoadUsers(report))
        ok = 0;
    return ok;
}

int SCA_Pelimor::PreviewActions()
{
    SCA_DupReport* report = m_engine.GetDupReport();
    SCA_MemPool1 pool;
    tagSCA_DUP_ACTION_LIST list{};
    // The list is built from the report with memory from the pool, so the pool is set up first and
    // stays alive while the list is walked below.
    if (!pool.Init() || !report->BuildActionList(&pool, &list))
        return 0;
    if (list.count == 0) {
        std::printf("\nNo duplicate files actions selected.\n");
        return 0;
    }
    std::printf("\nDuplicate Files Removal Actions Preview:\n\n");
    SPP_PathHash* paths = report->GetPathHash();
    for (tagSCA_DUP_ACTION* a = list.head; a; a = a->next) {
        const char* dir = paths->GetPath(a->pathId);
        std::string full = SCA_JoinPath(dir ? dir : "", a->name ? a->name : "");
        char shortName[SCA_PATH_SIZE];
        SCA_BuildShortName(ConsoleName(full.c_str()).c_str(), 80, shortName, sizeof(shortName));
        char action[SCA_PATH_SIZE + 64];
        // Types 1 and 6 point the duplicate at its original and show the original's path. Types 3
        // and 5 move the file and show the destination held in actionValue. Both texts are
        // prepared for every entry, with empty ones where a part is missing.
        const char* orgDir = paths->GetPath(a->orgPathId);
        std::string target = ConsoleName(SCA_JoinPath(orgDir ? orgDir : "", a->orgName ? a->orgName : "").c_str());
        std::string dest = ConsoleName(a->actionValue ? a->actionValue : "");
        switch (a->actionType) {
        case 1: std::snprintf(action, sizeof(action), "Shortcut To: %s", target.c_str()); break;
        case 2: std::snprintf(action, sizeof(action), "Delete Duplicate"); break;
        case 3: std::snprintf(action, sizeof(action), "Move To: %s", dest.c_str()); break;
        case 4: std::snprintf(action, sizeof(action), "Compress Duplicate"); break;
        case 5: std::snprintf(action, sizeof(action), "Compress and Move To: %s", dest.c_str()); break;
        case 6: std::snprintf(action, sizeof(action), "Hard Link To: %s", target.c_str()); break;
        // An unknown type is shown with its number, and the preview goes on with the next entry.
        default: std::snprintf(action, sizeof(action), "Invalid action type (%d)", static_cast<int>(a->actionType));
        }
        std::printf("%-48s - %s\n", shortName, action);
    }
    return 1;
}

int SCA_Pelimor::ExecuteActions()
{
    std::printf("\nRemoving Duplicate Files ...\n\n");
    std::fflush(stdout);
    SCA_DupActionProc proc(&m_config, &m_configUser);
    SCA_DupCommand* command = m_engine.GetDupCommand();
    // The actions run with the same stream count as the search. If they cannot be set up or
    // started, 0 goes back and ProcessSearch counts the run as failed.
    if (!proc.Init(m_engine.GetDupReport(), &m_options, command->GetStreamCount()) || !proc.StartProcess())
        return 0;
    int done = DoProcess(&proc);
    // The results and errors are shown even when the run failed, so the user sees what was done
    // before it ended.
    ShowResults(proc.GetResults());
    if (proc.GetProcessLog()->GetErrorCount())
        ShowProcessErrors(proc.GetProcessLog());
    std::printf("\n");
    // A run that failed for some files has not done what was asked.
    return done && proc.GetProcessStatus() == SCA_STATUS_COMPLETED ? 1 : 0;
}
