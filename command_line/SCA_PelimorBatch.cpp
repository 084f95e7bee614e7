// The batch search of pelimor: a search command of the server run over
// the network shares of several hosts, its reports downloaded as they end.
#include "SCA_Pelimor.h"

#include "SCA_BatchCommand.h"
#include "SCA_BatchTaskList.h"
#include "SCA_ConfigObj.h"
#include "SCA_Console.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportInfo.h"
#include "SCA_DupReporter.h"
#include "SCA_Format.h"
#include "SCA_NetEnum.h"
#include "SCA_Path.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Sync.h"
#include "SCA_TimeFormat.h"
#include "SCA_Token.h"
#include "SPP_Product.h"
#include "SPP_ReportFormat.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Ties a save option of the batch door to the format it asks for. BatchSearch looks for the option
// on the command line, takes the target directory from its value and hands the format code to
// SaveBatchReport.
struct BatchSaveOption {
    // Points at the text in the format table's row and is no copy, so the table must outlive this
    // list.
    const char* option;
    SCA_ULONG format;
};

// The batch door's options in its order; only the first option present
// counts.
const std::vector<BatchSaveOption> kBatchSaveOptions = [] {
    std::vector<BatchSaveOption> options;
    // The table's order is kept, and it decides which option wins in BatchSearch when several are
    // given, whatever their order on the command line.
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_PELIMOR_BATCH))
        options.push_back({f->batchOption, f->code});
    return options;
}();

// The table's extension, but "text" for text reports: the batch names its
// downloads so.
const char* BatchReportExtension(SCA_ULONG format)
{
    // A code this door has no row for gives null, which SaveBatchReport checks for and refuses.
    const tagSPP_REPORT_FORMAT* row = SPP_FindReportFormat(SPP_DOOR_PELIMOR_BATCH, format);
    if (!row)
        return nullptr;
    return format == SPP_REPORT_TEXT ? "text" : row->extension;
}

// "YYYY-MM-DD HHMMSS": usable in a file name (no '/' and no ':').
std::string BatchDateTime()
{
    char text[SCA_NAME_SIZE];
    SCA_GetDateTimeStringEx(text, sizeof(text), "-", "");
    return text;
}

// SCA_KbHit answers 0 when standard input is no terminal, so a run from a
// script or a pipe waits for the end of the batch.
int BatchEscPressed()
{
    // The wait loop must not block on input, so a character is read only once a key is known to be
    // waiting. Each call takes at most one key; a key other than Esc (code 27) is consumed without
    // effect.
    return SCA_KbHit() && SCA_GetChar() == 27;
}

const char* Plural(SCA_ULONG count)
{
    return count == 1 ? "" : "s";
}

// Adds to the batch every host of the list (tokens of servers) that shows
// network shares, with those shares; counts the shares added. 0 when a host
// cannot be added.
int AddBatchShares(const std::string& servers, SCA_BatchCommand* batch, SCA_ULONG* shareCount)
{
    SCA_ConfigObj shareList("ShareList");
    char host[SCA_NAME_SIZE];
    SCA_ULONG pos = 0;
    while (SCA_GetToken3(servers.c_str(), &pos, host, sizeof(host))) {
        // The list is used again for each host, and shares left from the host before must not be
        // counted or added under this one.
        shareList.Clear();
        // A host that cannot be listed or shows no shares is passed over without a message and
        // does not stop the batch. The caller sees from the share count whether anything was
        // found.
        if (!SCA_EnumNetworkDrives(host, 0, &shareList) || shareList.GetFieldCount() == 0)
            continue;
        SCA_ULONG count = shareList.GetFieldCount();
        std::printf(SCA_FMT_UL " - network share%s detected on - %s\n", count, Plural(count),
                    SCA_CmdTool::ConsoleName(host).c_str());
        SCA_BatchHost* batchHost = nullptr;
        if (!batch->AddHost(host, &batchHost)) {
            std::printf("Cannot add host '%s' to batch command.\n", SCA_CmdTool::ConsoleName(host).c_str());
            return 0;
        }
        // Only nested objects describe shares, and the cast below is valid just for them.
        for (SCA_Field* f = shareList.GetHead(); f; f = f->GetNext()) {
            if (!f->IsConfigObj())
                continue;
            const char* remote = static_cast<SCA_ConfigObj*>(f)->GetFieldText("RemoteName");
            // Only shares the batch's host entry accepts are counted, so the total can be lower
            // than the numbers printed for the hosts.
            if (remote && *remote && batchHost->AddShare(remote))
                ++*shareCount;
        }
    }
    return 1;
}

// Adds the search command of the name to the batch, lists the batch on the
// server under a dated name and starts it; the tasks to wait for come back
// in awaited. 0 when one of the steps fails (said on the console).
int StartBatch(SCA_PelimorInterface* client, const std::string& commandName, SCA_BatchCommand* batch,
               std::string* batchName, SCA_BatchTaskList* awaited)
{
    // The batch refers to the command by the id this call returns, so the name is looked up first.
    // A failed call and an unknown name are told apart, because only the first can carry a reason
    // from the server.
    SCA_ULONG exists = 0;
    SCA_ULONG commandId = SCA_NONE;
    if (!client->IsCommandExists(commandName.c_str(), &exists, &commandId))
        return SCA_Pelimor::ShowRefusal(client, "Cannot check if duplicate files search command exists.");
    if (exists != 1) {
        std::printf("Invalid duplicate files search command name - %s\n",
                    SCA_CmdTool::ConsoleName(commandName.c_str()).c_str());
        return 0;
    }
    if (!batch->AddCommand(commandId, commandName.c_str())) {
        std::printf("Cannot add duplicate files search command to the batch command.\n");
        return 0;
    }

    *batchName = "Batch Duplicate Files Search (" + BatchDateTime() + ")";
    // The dated name is the batch's key from here on: adding, starting, asking for status and
    // tasks, and deleting all pass the same text. That is why it also goes back to the caller.
    batch->SetCommandName(batchName->c_str());
    if (!client->AddBatchCommand(batchName->c_str(), batch))
        return SCA_Pelimor::ShowRefusal(client, "Cannot add batch duplicate files search command.");
    // The batch is started by its name, so it has to be listed on the server first. BatchSearch
    // later strikes each task it has dealt with off awaited.
    if (!client->StartBatchCommand(batchName->c_str(), awaited))
        return SCA_Pelimor::ShowRefusal(client, "Cannot start batch duplicate files search command.");
    std::printf("%s - batch duplicate files search command started (" SCA_FMT_UL " Task%s)\n", batchName->c_str(),
                awaited->Count(), Plural(awaited->Count()));
    return 1;
}

// Each task of the list from first to last, the task and its list item.
template <class F>
void ForEachTask(SCA_BatchTaskList* list, F f)
{
    // The next item is read before the call, because the callback may delete the item it is given,
    // as BatchSearch does.
    for (auto* it = list->GetHead(); it;) {
        auto* next = it->next;
        f(it);
        it = next;
    }
}

} // namespace

int SCA_Pelimor::ServerBatchSearch()
{
    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    // Esc is no failure here: BatchSearch still returns 1, and the flag matters only to the
    // repeating test below.
    int canceled = 0;
    return BatchSearch(client.get(), &canceled);
}

int SCA_Pelimor::ServerBatchSearchTest()
{
    // One pass unless -i gives another number. With 0 the server is still connected to, but no
    // search runs and the result is 1.
    SCA_ULONG passes = 1;
    if (HasOption("i"))
        m_options.GetField("i", &passes);
    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    for (SCA_ULONG k = 0; k < passes; ++k) {
        std::printf("%.4lu ------------- Batch Search Test -------------\n\n", static_cast<unsigned long>(k));
        // BatchSearch sets this flag on Esc but does not clear it, so each pass starts with a
        // fresh 0.
        int canceled = 0;
        if (!BatchSearch(client.get(), &canceled))
            return 0;
        if (canceled)
            break;
        std::fflush(stdout);
        // The pause also lets the clock move on: batch names are dated to the second, so the next
        // pass gets a name of its own.
        SCA_Sleep(1000);
    }
    return 1;
}

int SCA_Pelimor::BatchSearch(SCA_PelimorInterface* client, int* canceled)
{
    // Option values were checked against their buffers before the run.
    std::string commandName = OptionText("command");
    if (commandName.empty()) {
        std::printf("Please, specify a duplicate files search command name.\n");
        return 0;
    }
    std::string servers = OptionText("server");
    if (servers.empty()) {
        std::printf("Please, specify one or more servers to search duplicate files in.\n");
        return 0;
    }

    // Points into kBatchSaveOptions, which lives as long as the program. Null means that finished
    // reports are announced but not downloaded.
    const BatchSaveOption* save = nullptr;
    for (const BatchSaveOption& row : kBatchSaveOptions) {
        if (HasOption(row.option)) {
            save = &row;
            break;
        }
    }
    std::string saveDir;
    if (save) {
        saveDir = OptionText(save->option);
        // Checked before any share is looked for, so a mistyped directory is told at once and not
        // after a long search.
        if (saveDir.empty() || !SCA_IsDirectory(saveDir.c_str())) {
            std::printf("Please, specify an existing directory to save report files in.\n");
            return 0;
        }
    }

    std::printf("Searching Network Shares ...\n\n");
    std::fflush(stdout);

    SCA_BatchCommand batch;
    SCA_ULONG shareCount = 0;
    if (!AddBatchShares(servers, &batch, &shareCount))
        return 0;
    std::printf("\n");
    // Finding nothing to search is an answer and no failure, so the run ends with 1 and no batch
    // is created on the server.
    if (shareCount == 0) {
        std::printf("No accessible network shares detected.\n");
        return 1;
    }

    std::string batchName;
    SCA_BatchTaskList awaited;
    if (!StartBatch(client, commandName, &batch, &batchName, &awaited))
        return 0;
    std::printf("\nPlease Wait, Search In Progress ...\n\n");
    std::fflush(stdout);

    // Filled by fetchStatus through its captures. processStatus decides when the loop ends and
    // tasksStatus when the task list is read again; the other values come with the same call and
    // are not used here.
    SCA_ULONG sessionId = 0, processStatus = 0, tasksStatus = 0, submitted = 0, completed = 0, errors = 0;
    auto fetchStatus = [&]() {
        if (client->GetBatchCommandStatus(batchName.c_str(), &sessionId, &processStatus, &tasksStatus, &submitted,
                                          &completed, &errors))
            return 1;
        return ShowRefusal(client, "Cannot get batch duplicate files search command status.");
    };
    if (!fetchStatus())
        return 0;

    const char* extension = save ? BatchReportExtension(save->format) : nullptr;
    SCA_BatchTaskList current;
    SCA_ULONG lastTasksStatus = 0;
    int pressedEsc = 0;
    for (;;) {
        // The task list is fetched again only when the tasks status differs from the last one
        // seen, which spares a server call while nothing moves. Clearing destroys the basis of the
        // last pass, so no task pointer may be kept from one pass to the next.
        if (tasksStatus != lastTasksStatus) {
            lastTasksStatus = tasksStatus;
            current.ClearAll();
            if (!client->GetBatchCommandTasks(batchName.c_str(), &current))
                return ShowRefusal(client, "Cannot get batch duplicate files search command tasks");
        }
        // ForEachTask has no early exit, so the first failure sets this flag, the callback skips
        // the remaining tasks, and the search returns 0 after the walk.
        int failed = 0;
        ForEachTask(&awaited, [&](SCA_ListItem<SCA_BatchTask*>* item) {
            if (failed)
                return;
            SCA_ULONG taskId = item->id;
            auto stopAwaiting = [&]() {
                // The element is read before the item is deleted, since the item cannot be used
                // afterwards. Striking the task off is also what keeps it from being announced
                // again on the next pass.
                SCA_BatchTask* gone = item->element;
                awaited.DeleteListItem(item);
                if (gone)
                    gone->Destroy();
            };
            SCA_BatchTask* task = nullptr;
            if (!current.GetTask(taskId, &task) || !task) {
                std::printf("Invalid batch task id - " SCA_FMT_UL "\n", taskId);
                stopAwaiting();
                return;
            }
            if (!task->IsCompleted())
                return;
            SCA_ULONG reportId = task->GetReportId();
            // A completed task without a report id has nothing to download, and it ends like any
            // other finished task.
            if (reportId == SCA_NONE) {
                std::printf(SCA_FMT_UL " - Duplicate Files Search Task Completed Without Results\n", taskId);
                stopAwaiting();
                return;
            }
            SCA_DupReportInfo info;
            if (!client->GetReportInfoObj(reportId, &info)) {
                ShowRefusal(client, "Cannot get report info for batch task - " SCA_FMT_UL, taskId);
                failed = 1;
                return;
            }
            char size[64];
            SCA_FormatSize(info.GetDiskSpace(), size, sizeof(size));
            std::printf(SCA_FMT_UL " - Duplicate Files Search Task Completed: " SCA_FMT_UL " Duplicates, %s\n", taskId,
                        info.GetDupFiles(), size);
            std::fflush(stdout);
            // Without a save option the test stops at save, and the null extension is never looked
            // at. One failed save ends the whole batch search with 0.
            if (save && !SaveBatchReport(client, reportId, taskId, save->format, extension, saveDir)) {
                failed = 1;
                return;
            }
            stopAwaiting();
        });
        if (failed)
            return 0;
        // Tested after the tasks were handled, so the pass that sees the batch ended still
        // announces and saves the tasks completed by then.
        if (processStatus != SCA_STATUS_RUNNING)
            break;
        SCA_Sleep(200);
        if (BatchEscPressed()) {
            pressedEsc = 1;
            break;
        }
        if (!fetchStatus())
            return 0;
    }

    std::printf("\nBatch Duplicate Files Search Completed\n\n");
    // Esc leaves the tasks running on the server; only the waiting ends.
    if (!client->DeleteBatchCommand(batchName.c_str()))
        return ShowRefusal(client, "Cannot delete batch duplicate files search command - %s", batchName.c_str());
    // The result is 1 with or without Esc, so this flag is the only way the caller learns of it.
    if (pressedEsc)
        *canceled = 1;
    return 1;
}

int SCA_Pelimor::SaveBatchReport(SCA_PelimorInterface* client, SCA_ULONG reportId, SCA_ULONG taskId, SCA_ULONG format,
                                 const char* extension, const std::string& dir)
{
    // The report arrives whole in memory; the export below writes it beside
    // its target and renames it there only once complete.
    auto report = std::make_unique<SCA_DupReport>(&m_config, &m_configUser, &m_options);
    if (!client->GetReport(0, reportId, report.get()))
        return ShowRefusal(client, "Cannot download duplicate files search report - " SCA_FMT_UL, reportId);
    if (!extension) {
        std::printf("Invalid report format - " SCA_FMT_UL "\n", format);
        return 0;
    }
    char name[SCA_NAME_SIZE * 2];
    // Task 12 saved as HTML with extension "html" becomes "Pelimor Report 12 (YYYY-MM-DD
    // HHMMSS).html". The task id keeps reports apart that are saved within the same second.
    std::snprintf(name, sizeof(name), "Pelimor Report " SCA_FMT_UL " (%s).%s", taskId, BatchDateTime().c_str(),
                  extension);
    char path[SCA_PATH_SIZE];
    if (!SCA_NormalizeLocalPath(SCA_JoinPath(dir, name).c_str(), path, sizeof(path), 0)) {
        std::printf("The report file name is too long - %s\n", ConsoleName(name).c_str());
        return 0;
    }
    SCA_DupReporter reporter(&m_config, &m_configUser, &m_options);
    ApplyExportLimit(&reporter);
    if (!reporter.StartExport(report.get(), format, SCA_REPORT_MODE_ALL_FILES, path))
        return 0;
    // The export works on report and reporter, both local to this method, so the method must not
    // return while it is running.
    while (reporter.GetProcessStatus() == SCA_STATUS_RUNNING)
        reporter.Wait(200);
    if (reporter.GetProcessStatus() != SCA_STATUS_COMPLETED) {
        std::printf("%s\n", ConsoleText(reporter.GetStatusString()).c_str());
        return 0;
    }
    return 1;
}
