// The server commands of pelimor that look after the server's saved
// reports: export, import, list, archive and delete.
//
// A command that the server partly refuses still works through every item
// it can, and then ends with 0 (exit code 1), so that a script sees that not
// everything was done.
#include "SCA_Pelimor.h"

#include "SCA_Console.h"
#include "SCA_Dir.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportIndex.h"
#include "SCA_DupReportLoader.h"
#include "SCA_DupReportManager.h"
#include "SCA_Path.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Sync.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Reports mode of "mode": 1 (the SQL report store) for "SQL" in any case,
// else 0 (the report files).
SCA_ULONG ReportsModeOf(const char* text)
{
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "SQL" ? 1 : 0;
}

// Esc is looked for only when a user sits at a terminal: a command run from
// a script or with its input redirected runs to its end.
int EscPressed()
{
    if (!isatty(STDIN_FILENO))
        return 0;
    return SCA_KbHit() && SCA_GetChar() == 27 ? 1 : 0;
}

const SCA_ULONG kLoaderPollMs = 200;

} // namespace

int SCA_Pelimor::ReadReportsDir(const char* missingMessage, std::string* dir)
{
    // The option's length was checked against the path limit before any
    // handler ran.
    *dir = OptionText("reports_dir");
    if (dir->empty()) {
        std::printf("%s", missingMessage);
        return 0;
    }
    if (!SCA_IsDirectory(dir->c_str())) {
        std::printf("The specified reports directory does not exist.\n");
        return 0;
    }
    return 1;
}

int SCA_Pelimor::ServerExportReports()
{
    std::string dir;
    if (!ReadReportsDir("Please, specify a directory to export reports to.\n", &dir))
        return 0;
    SCA_ULONG mode = ReportsModeOf(OptionText("mode"));

    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;

    SCA_DupReportIndex index(&m_config, &m_configUser, &m_options);
    SCA_ULONG reportsStatus = 0;
    if (!client->GetReportIndex(mode, &reportsStatus, &index))
        return ShowRefusal(client.get(), "Cannot get report index.");
    SCA_ULONG count = index.Count();
    if (count == 0) {
        std::printf("No duplicate files reports to export.\n");
        return 1;
    }
    std::printf("%lu - Duplicate Files Report%s (%s)\n\n", static_cast<unsigned long>(count), count == 1 ? "" : "s",
                mode == 1 ? "SQL" : "DUP");

    SCA_DupReport report(&m_config, &m_configUser, &m_options);
    SCA_ULONG position = 0;
    int failed = 0;
    for (SCA_ListItem<SCA_DupReportInfo*>& item : index) {
        ++position;
        report.ClearAll();
        std::printf("Exporting Report %lu of %lu ... ", static_cast<unsigned long>(position),
                    static_cast<unsigned long>(count));
        std::fflush(stdout);
        SCA_ULONG id = item.element->GetReportId();
        // A report the server cannot read is named and the others still go;
        // a lost connection ends the run.
        if (!client->GetReport(mode, id, &report)) {
            if (!client->GetNetTransport()->IsConnected()) {
                std::printf("Cannot communicate with Pelimor Server\n");
                return 0;
            }
            const char* file = item.element->GetFileName();
            if (*file)
                ShowRefusal(client.get(), "Cannot get report %lu - %s", static_cast<unsigned long>(id),
                            ConsoleName(file).c_str());
            else
                ShowRefusal(client.get(), "Cannot get report %lu", static_cast<unsigned long>(id));
            failed = 1;
            continue;
        }
        char name[SCA_PATH_SIZE + 64];
        std::snprintf(name, sizeof(name), "%s/pelimor_report_%06lu.bkr", dir.c_str(), static_cast<unsigned long>(id));
        char path[SCA_PATH_SIZE];
        SCA_ULONG error = 0;
        // The save writes a temporary file beside the target and renames it
        // over the target only when the whole report is written.
        if (!SCA_NormalizeLocalPath(name, path, sizeof(path), 1) || !report.Save(path, nullptr, &error)) {
            std::printf("Cannot save report file - %s\n", ConsoleName(name).c_str());
            failed = 1;
            continue;
        }
        std::printf("OK\n");
    }
    return failed ? 0 : 1;
}

int SCA_Pelimor::ServerImportReports()
{
    std::string dir;
    if (!ReadReportsDir("Please, specify a directory to import reports from.\n", &dir))
        return 0;
    SCA_ULONG mode = ReportsModeOf(OptionText("mode"));

    SCA_Dir listing;
    SCA_ULONG error = 0;
    if (!listing.Parse(dir.c_str(), "*.bkr", &error)) {
        std::printf("Cannot parse reports directory - %s\n", ConsoleName(dir.c_str()).c_str());
        return 0;
    }
    SCA_ULONG count = listing.Count();
    if (count == 0) {
        std::printf("No report files in the reports directory - %s\n", ConsoleName(dir.c_str()).c_str());
        return 0;
    }

    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;

    SCA_DupReport report(&m_config, &m_configUser, &m_options);
    SCA_ULONG position = 0;
    int refused = 0;
    bool unanswered = false;
    for (SCA_ListItem<SCA_DirEntry*>& item : listing) {
        ++position;
        const char* file = item.element->GetFullPath();
        // Once a call went unanswered the connection is gone: the files
        // after it are named, none is tried.
        if (unanswered) {
            std::printf("Not imported: the import stopped before it - %s\n", ConsoleName(file).c_str());
            continue;
        }
        report.ClearAll();
        std::printf("Importing Report %lu of %lu ... ", static_cast<unsigned long>(position),
                    static_cast<unsigned long>(count));
        std::fflush(stdout);
        // A file that cannot be read, or a report the server refuses, is
        // reported and the others still go; the run fails in the end.
        if (!report.Load(file, nullptr, 1, &error)) {
            std::printf("Cannot load report file - %s\n", ConsoleName(file).c_str());
            refused = 1;
            continue;
        }
        SCA_ULONG existing = SCA_NONE;
        if (!client->IsReportExists(mode, report.GetDate(), report.GetTime(), report.GetHostName(), report.GetLabel(),
                                    report.GetInputSignature(), &existing)) {
            return ShowRefusal(client.get(), "Cannot communicate with Pelimor Server");
        }
        if (existing != SCA_NONE) {
            std::printf("Already Exists\n");
            continue;
        }
        SCA_ULONG status = 0;
        SCA_ULONG id = SCA_NONE;
        if (!client->AddReport(mode, &report, &status, &id)) {
            refused = 1;
            if (client->WasAnswered()) {
                ShowRefusal(client.get(), "Cannot import report file - %s", ConsoleName(file).c_str());
                continue;
            }
            // The server may have stored it before it stopped: its list
            // says so once it answers again.
            std::printf("Not known: the server stopped answering - %s\n", ConsoleName(file).c_str());
            unanswered = true;
            continue;
        }
        if (status == 1) {
            std::printf("OK\n");
        } else if (status == SCA_DUP_REPORT_EXISTS) {
            std::printf("Already Exists\n");
        } else {
            std::printf("Invalid Status Code - %lu\n", static_cast<unsigned long>(status));
            refused = 1;
        }
    }
    return refused ? 0 : 1;
}

int SCA_Pelimor::ServerShowReports()
{
    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;

    SCA_DupReportIndex index(&m_config, &m_configUser, &m_options);
    SCA_ULONG reportsStatus = 0;
    if (!client->GetReportIndex(0, &reportsStatus, &index))
        return ShowRefusal(client.get(), "Cannot get report index.");
    if (index.Count() == 0)
        std::printf("No duplicate files search reports to show.\n");
    else
        index.Show();
    return 1;
}

int SCA_Pelimor::ServerDeleteReport()
{
    if (!HasOption("id")) {
        std::printf("\nPlease specify the report ID.\n");
        return 0;
    }
    // The value was checked as a 32-bit number before any handler ran.
    SCA_ULONG id = 0;
    m_options.GetField("id", &id);

    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    if (!client->DeleteReport(0, id))
        return ShowRefusal(client.get(), "Cannot delete duplicate files search report %lu.",
                           static_cast<unsigned long>(id));
    std::printf("Duplicate files search report %lu deleted.\n", static_cast<unsigned long>(id));
    return 1;
}

int SCA_Pelimor::ServerArchiveOldReports()
{
    return RunReportLoader(1, 1);
}

int SCA_Pelimor::ServerArchiveAllReports()
{
    return RunReportLoader(1, 0);
}

int SCA_Pelimor::ServerDeleteOldReports()
{
    return RunReportLoader(0, 1);
}

int SCA_Pelimor::ServerDeleteAllReports()
{
    return RunReportLoader(0, 0);
}

int SCA_Pelimor::RunReportLoader(int archive, int oldOnly)
{
    std::string dir;
    if (archive && !ReadReportsDir("Please, specify a directory to archive reports to.\n", &dir))
        return 0;

    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;

    SCA_DupReportIndex index(&m_config, &m_configUser, &m_options);
    SCA_ULONG reportsStatus = 0;
    // The old reports are weighed against the database's reports too.
    int fetched = oldOnly ? client->GetReportIndexOfBothStores(&reportsStatus, &index)
                          : client->GetReportIndex(0, &reportsStatus, &index);
    if (!fetched)
        return ShowRefusal(client.get(), "Cannot get report index.");
    // The old report files: those a newer complete report of the same data
    // stands for, in either store. The list borrows the index's entries.
    SCA_List<SCA_DupReportInfo*> oldReports;
    if (oldOnly) {
        for (SCA_ListItem<SCA_DupReportInfo*>& item : index)
            if (index.IsNewerReportExists(item.element))
                oldReports.AddItemToTail(item.element, item.element->GetReportId());
    }
    SCA_List<SCA_DupReportInfo*>* reports = oldOnly ? &oldReports : &index;
    if (reports->Count() == 0) {
        if (archive)
            std::printf(oldOnly ? "No old duplicate files search reports to archive.\n"
                                : "No duplicate files search reports to archive.\n");
        else
            std::printf(oldOnly ? "No old duplicate files search reports to delete.\n"
                                : "No duplicate file search reports to delete.\n");
        return 1;
    }

    // Declared after the lists and the interface it works on, so that it
    // ends its thread before they go.
    SCA_DupReportLoader loader(&m_config, &m_configUser, &m_options, client.get());
    int started = archive ? loader.ArchiveReports(reports, dir.c_str()) : loader.DeleteReports(reports);
    if (!started) {
        std::printf(archive ? "Cannot archive duplicate files search reports.\n"
                            : "Cannot delete duplicate files search reports.\n");
        return 0;
    }
    while (loader.GetProcessStatus() == SCA_STATUS_RUNNING) {
        // The loader's thread rewrites the text while this loop reads it.
        char text[SCA_NAME_SIZE];
        loader.CopyStatusString(text, sizeof(text));
        int shown = std::printf("%s", text);
        std::fflush(stdout);
        SCA_Sleep(kLoaderPollMs);
        if (EscPressed()) {
            loader.StopAll();
            std::printf("Operation Canceled.\n");
            return 0;
        }
        for (int i = 0; i < shown; ++i)
            std::putchar('\b');
    }
    SCA_ULONG status = loader.GetProcessStatus();
    std::string text = loader.GetStatusString();
    std::printf("%s        \n", text.c_str());
    // What stopped it, with the server's reason.
    if (status == SCA_STATUS_FAILED && !loader.GetFailure().empty())
        std::printf("%s\n", ConsoleText(loader.GetFailure().c_str()).c_str());
    // A loader that ended failed has left some reports undone.
    return status == SCA_STATUS_FAILED ? 0 : 1;
}
