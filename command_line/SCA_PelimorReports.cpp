// Saving the report of a search in the formats the options name, listing its
// duplicate sets and resolving its file owners.
#include "SCA_Pelimor.h"

#include "SCA_DupReport.h"
#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_Path.h"
#include "SCA_PathParts.h"
#include "SCA_PerfCounter.h"
#include "SCA_Report.h"
#include "SCA_SqlManager.h"
#include "SCA_Sync.h"
#include "SCA_Text.h"
#include "SCA_TimeFormat.h"
#include "SPP_Product.h"
#include "SPP_ReportFormat.h"
#include "SPP_ReportSaveName.h"

#if __has_include("SCA_DupReporter.h")
#include "SCA_DupReporter.h"
// Tells the methods below whether the exporter can be compiled in. Without it they still build,
// but the saves print that they are not available and return 0.
#define PELIMOR_HAVE_REPORTER 1
#endif
#if __has_include("SCA_DupReportLoader.h")
#include "SCA_DupReportLoader.h"
// The same switch for LoadUsers, which depends on the loader alone and not on the exporter.
#define PELIMOR_HAVE_LOADER 1
#endif

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One possible save: the option that asks for it and what SaveReport needs to carry it out.
// SaveReports and ShowSkippedSaves walk the same rows, so a save that is skipped is named by the
// same option that would have run it.
struct SaveRow {
    const char* option;
    SCA_ULONG format;
    // 5 for the detailed report and 0 for the summary; it is passed through unchanged to the
    // exporter's StartExport.
    SCA_ULONG mode;
};

// The saves in the order they run: each format of pelimor's door, its
// detailed report (mode 5) before its summary (mode 0).
const std::vector<SaveRow> kSaveTable = [] {
    std::vector<SaveRow> rows;
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_PELIMOR)) {
        // A format gives one row or two: the summary row is added only when the table names a
        // summary option for it.
        rows.push_back({f->reportOption, f->code, 5});
        if (f->summaryOption)
            rows.push_back({f->summaryOption, f->code, 0});
    }
    return rows;
}();

// The directory a report file goes to; "." for a bare file name.
std::string DirectoryOf(const std::string& path)
{
    // Three cases: "out/a.html" gives "out", "/a.html" gives "/" because cutting at position 0
    // would leave an empty name, and "a.html" gives ".".
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

// Puts the number of the current batch run into the report's file name, so that the runs of one
// batch do not write to the same file. The new name is built in a buffer of its own and copied
// back only when it fits, so on a result of 0 the caller's path is unchanged and can still be
// shown in the message.
int SCA_Pelimor::NumberBatchReport(char* path, std::size_t size) const
{
    // The number goes where a generated name puts its counter: before the
    // extension of the file's own name, never into a directory's name.
    const char* slash = std::strrchr(path, '/');
    // The search for the dot starts after the last slash. For run 2, "/out.d/report.html" becomes
    // "/out.d/report (2).html", and "/out.d/report" without an extension becomes "/out.d/report
    // (2)".
    const char* dot = std::strrchr(slash ? slash + 1 : path, '.');
    std::size_t stem = dot ? static_cast<std::size_t>(dot - path) : std::strlen(path);
    char numbered[SCA_PATH_SIZE];
    int written = std::snprintf(numbered, sizeof(numbered), "%.*s (%u)%s", static_cast<int>(stem), path,
                                unsigned(m_batchNumber), path + stem);
    // Both limits count the closing null: a text of written characters needs written + 1 bytes,
    // which is what the copy below takes.
    if (written < 0 || static_cast<std::size_t>(written) >= sizeof(numbered) ||
        static_cast<std::size_t>(written) >= size)
        return 0;
    std::memcpy(path, numbered, static_cast<std::size_t>(written) + 1);
    return 1;
}

int SCA_Pelimor::SaveReports(SCA_ULONG* saved)
{
    *saved = 0;
    // One failed save does not stop the others. The result is 1 when no save failed, which
    // includes the case that none was asked for; the caller tells the two apart by the saved
    // count.
    int allSaved = 1;
    for (const SaveRow& row : kSaveTable) {
        if (!HasOption(row.option))
            continue;
        // Values were checked against the 4096-byte path limit before the run.
        std::string value = OptionText(row.option);
        if (SaveReport(row.format, row.mode, value.c_str()))
            ++*saved;
        else
            allSaved = 0;
    }
    return allSaved;
}

void SCA_Pelimor::ShowSkippedSaves()
{
    // Only the first message starts with an empty line, so the skipped saves stand together as one
    // block.
    int first = 1;
    for (const SaveRow& row : kSaveTable) {
        if (!HasOption(row.option))
            continue;
        // The report lists the files as they were before the actions: a
        // saved copy would describe files that are no longer there.
        std::printf("%s-%s skipped: reports are not saved when duplicate files removal actions run.\n",
                    first ? "\n" : "", row.option);
        first = 0;
    }
}

int SCA_Pelimor::SaveReport(SCA_ULONG format, SCA_ULONG mode, const char* option)
{
    // The table row decides the way: formats with a file go to ExportReportFile, the others to the
    // database. The database export takes neither the mode nor the option's value.
    const tagSPP_REPORT_FORMAT* row = SPP_FindReportFormat(SPP_DOOR_PELIMOR, format);
    if (!row) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_Pelimor::SaveReport: invalid report format - %u", format);
        return 0;
    }
    return row->file ? ExportReportFile(format, mode, option) : ExportReportToDatabase();
}

// Puts the texts given on the command line into the report. An absent or empty option leaves the
// report's own text. Setting them is repeatable, so it does no harm that each save of the same
// report calls this again.
void SCA_Pelimor::ApplyReportTexts(SCA_DupReport* report)
{
    if (*OptionText("title"))
        report->SetReportTitle(OptionText("title"));
    if (*OptionText("label"))
        report->SetLabel(OptionText("label"));
    // For a saved report -host is the host name shown in it, while ConnectServer reads the same
    // option as the server to connect to.
    if (*OptionText("host"))
        report->SetHostName(OptionText("host"));
}

void SCA_Pelimor::ApplyExportLimit(SCA_DupReporter* reporter)
{
#ifdef PELIMOR_HAVE_REPORTER
    SCA_ULONG value = 0;
    // Without -max_set the exporter keeps its own limit. A value of 0 stands for 10000, the same
    // rule SetSearchOptions applies to the search itself.
    if (m_options.GetField("max_set", &value))
        reporter->SetMaxSet(value == 0 ? 10000 : value);
#else
    (void)reporter;
#endif
}

// Settles the final file name first, with its batch number and its .zip ending, then checks that
// name and its directory, and only then starts the export. The order matters: the length,
// extension and directory checks have to see the name that will really be written.
int SCA_Pelimor::ExportReportFile(SCA_ULONG format, SCA_ULONG mode, const char* option)
{
    char path[SCA_PATH_SIZE];
    int manage = 0;
    if (!SPP_BuildReportFileNameEx(m_config.GetProductType(), format, option, path, sizeof(path), &manage)) {
        std::printf("\nCannot build a report file name from - %s\n", ConsoleName(option).c_str());
        return 0;
    }
    // The first run keeps the plain name, so numbers start with (2). A name for which manage was
    // set is not numbered here.
    if (!manage && m_batchNumber > 1 && !NumberBatchReport(path, sizeof(path))) {
        std::printf("\nThe report file name is too long - %s\n", ConsoleName(path).c_str());
        return 0;
    }
    // A name that says ZIP is the archive's, with -compress or without it.
    const bool zipName = SPP_IsZipReportName(path);
    // The format, the -compress option and the name itself together decide whether the file is
    // zipped. The ending is added only when the name does not have it yet, so "a.html.zip" does
    // not become "a.html.zip.zip".
    int compress = SPP_IsZippedReportSave(format, HasOption("compress"), path);
    if (compress && !zipName) {
        // The 4 characters of ".zip" and the closing null must fit: with a buffer of 100 bytes a
        // path of 95 characters passes and one of 96 is refused.
        if (std::strlen(path) + 4 >= sizeof(path)) {
            std::printf("\nThe report file name is too long - %s\n", ConsoleName(path).c_str());
            return 0;
        }
        std::strcat(path, ".zip");
    }
    // The name carries the format's extension, or nothing is written: a
    // file this save wrote is one the next save of the format replaces. (A
    // file already there is the replace check's, which names it.)
    std::string misnamed;
    struct stat there;
    // lstat does not follow links, so even a link whose target is gone counts as a file already
    // there and skips this name check.
    if (lstat(path, &there) != 0 && !SPP_CheckReportSaveName(format, compress, path, &misnamed)) {
        std::printf("\nThe report was not saved - %s: %s.\n", ConsoleName(path).c_str(), misnamed.c_str());
        return 0;
    }
    std::string dir = DirectoryOf(path);
    struct stat st;
    // stat follows links, so a link to a directory is accepted as the directory.
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::printf("\nThe directory of the report file does not exist - %s\n", ConsoleName(dir.c_str()).c_str());
        return 0;
    }
    // The report belongs to the engine and is shared by all saves of the run, so texts set here
    // stay in it for the later ones.
    SCA_DupReport* report = m_engine.GetDupReport();
    ApplyReportTexts(report);
#ifdef PELIMOR_HAVE_REPORTER
    SCA_DupReporter reporter(&m_config, &m_configUser, &m_options, manage);
    reporter.SetCompress(compress);
    ApplyExportLimit(&reporter);
    std::printf("\nSaving Duplicate Files Search Report ...\n");
    std::fflush(stdout);
    if (!reporter.StartExport(report, format, mode, path)) {
        std::printf("%s\n", ConsoleText(reporter.GetStatusString()).c_str());
        return 0;
    }
    // The wait ends as soon as the export's thread does.
    while (reporter.GetProcessStatus() == SCA_STATUS_RUNNING)
        reporter.Wait(200);
    if (reporter.GetProcessStatus() == SCA_STATUS_COMPLETED) {
        std::printf("\nDuplicate Files Search Report Saved To:\n\n%s\n", ConsoleName(path).c_str());
        return 1;
    }
    std::printf("%s\n", ConsoleText(reporter.GetStatusString()).c_str());
    std::printf("The report was not saved - %s\n", ConsoleName(path).c_str());
    return 0;
#else
    (void)mode;
    std::printf("\nSaving reports is not available in this version of pelimor - %s\n", ConsoleName(path).c_str());
    return 0;
#endif
}

int SCA_Pelimor::ExportReportToDatabase()
{
    SCA_DupReport* report = m_engine.GetDupReport();
    // A report without duplicate sets has nothing to export. That counts as success, and the
    // database is not even connected to.
    if (report->GetDupSetCount() == 0)
        return 1;
    if (!m_configUser.GetEnableOdbc()) {
        std::printf("In order to enable database export, open the 'Options' dialog\n");
        std::printf("and specify a valid ODBC data source, user name and password.\n");
        return 0;
    }
    // Declared before the reporter that works through it, so the connection is destroyed after the
    // reporter on every return.
    SCA_SqlManager sql(&m_config, &m_configUser, &m_options);
    char error[1024] = {};
    if (!sql.Connect(m_configUser.GetOdbcDataSource(), m_configUser.GetOdbcUser(), m_configUser.GetOdbcPassword(),
                     error, sizeof(error))) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Unable to connect to the specified ODBC data source.");
        return 0;
    }
    SCA_ULONG existing = 0;
    // The date, time and host name identify a report in the database. One that is already stored
    // is not added a second time, and the save counts as failed.
    if (sql.IsReportExists(SCA_DUP_REPORT_TYPE, report->GetDate(), report->GetTime(), report->GetHostName(),
                           &existing)) {
        std::printf("This report is already in the database.\n");
        return 0;
    }
    ApplyReportTexts(report);
#ifdef PELIMOR_HAVE_REPORTER
    SCA_DupReporter reporter(&m_config, &m_configUser, &m_options, 1);
    if (!reporter.StartProcess(&sql, report, SCA_NONE, 16))
        return 0;
    std::printf("\nExporting Report To the Database ...\n");
    std::fflush(stdout);
    while (reporter.GetProcessStatus() == SCA_STATUS_RUNNING)
        reporter.Wait(100);
    if (reporter.GetProcessStatus() == SCA_STATUS_COMPLETED) {
        std::printf("\nExport Successfully Completed.\n");
        return 1;
    }
    SCA_REPORT(SCA_LEVEL_ERROR, "%s", reporter.GetStatusString());
    return 0;
#else
    std::printf("\nSaving reports is not available in this version of pelimor.\n");
    return 0;
#endif
}

int SCA_Pelimor::ShowTopSets(SCA_DupReport* report)
{
    SCA_ULONG held = report->GetDupSetCount();
    if (held == 0)
        return 1;
    // The report can count more sets than it holds. With 25000 found and 10000 held the heading
    // says "Top 10000"; when all are held it gives the plain number.
    if (report->GetDupSets() > held)
        std::printf("\nTop %u Duplicate File Sets:\n", held);
    else
        std::printf("\n%u Duplicate File Sets:\n", held);
    SCA_ULONG layout = m_configUser.GetReportsDateFormat();
    SPP_PathHash* paths = report->GetPathHash();
    SCA_ULONG setNo = 0;
    for (SCA_ListItem<SCA_DupSet*>& it : *report->GetSetList()) {
        SCA_DupSet* set = it.element;
        char space[64];
        SCA_FormatSize(set->GetDiskSpace(), space, sizeof(space));
        std::printf("\nDuplicate Set %5u : Duplicate Files - %u, Disk Space - %s\n\n", ++setNo, set->GetFileCount(),
                    space);
        SCA_ULONG fileNo = 0;
        for (SCA_DupFileItem& f : *set->GetFileList()) {
            SCA_DupFile* file = f.element;
            tagSCA_DATE date{};
            tagSCA_TIME time{};
            char dateText[SCA_DATE_SIZE] = {};
            char timeText[SCA_DATE_SIZE] = {};
            // When the time cannot be converted both texts stay empty, and the file is still
            // listed.
            if (SCA_ConvertAbsTime(file->GetModificationDate(), &date, &time)) {
                SCA_FormatDateString(&date, layout, "-", dateText, sizeof(dateText));
                SCA_FormatTimeString(&time, timeText, sizeof(timeText));
            }
            const char* dir = paths->GetPath(file->GetPathId());
            // A missing directory or name is replaced by an empty text before the join. The name
            // is made fit for showing before it is shortened, so the shortening works on the text
            // that is really printed.
            std::string full = SCA_ShownName(SCA_JoinPath(dir ? dir : "", file->GetName() ? file->GetName() : ""));
            char shortName[SCA_PATH_SIZE];
            SCA_BuildShortName(full.c_str(), 80, shortName, sizeof(shortName));
            std::printf("%3u | %s %s | %s\n", ++fileNo, dateText, timeText, shortName);
        }
    }
    return 1;
}

int SCA_Pelimor::LoadUsers(SCA_DupReport* report)
{
#ifdef PELIMOR_HAVE_LOADER
    SCA_DupReportLoader loader(&m_config, &m_configUser, &m_options, nullptr);
    SCA_PerfCounter counter;
    std::printf("Loading Users ... ");
    std::fflush(stdout);
    if (!loader.LoadUsers(report))
        return 0;
    while (loader.GetProcessStatus() == SCA_STATUS_RUNNING) {
        // The number of characters printed is kept so that the same number of backspaces can bring
        // the cursor back, and the next figure overwrites this one in place.
        int n = std::printf("%u %c", loader.GetProgress(), '%');
        std::fflush(stdout);
        loader.Wait(100);
        for (int i = 0; i < n; ++i)
            std::putchar('\b');
    }
    if (loader.GetProcessStatus() == SCA_STATUS_FAILED) {
        std::printf(" Error\n");
        return 0;
    }
    // The cursor stands where the last figure began, so the final one is printed over it. The
    // trailing spaces cover what a longer text may have left behind.
    if (loader.GetProcessStatus() == SCA_STATUS_COMPLETED)
        std::printf("%u %c   \n", loader.GetProgress(), '%');
    // The rate counts one file per set on top of the duplicates: 10 sets with 25 duplicates are 35
    // files, and in 500 ms that makes 70 files per second. A time of 0 prints a rate of 0 and
    // avoids the division.
    double items = static_cast<double>(report->GetDupSetCount()) + report->GetDupFiles();
    double ms = counter.GetTime();
    std::printf("\nFiles: %.0f, Perf: %.0f Files/Sec, Process Time: %.0f ms.\n", items,
                ms > 0 ? items * 1000.0 / ms : 0.0, ms);
    return 1;
#else
    (void)report;
    std::printf("Loading file owners (-load_users) is not available in this version of pelimor.\n");
    return 0;
#endif
}
