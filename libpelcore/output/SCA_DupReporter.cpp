/*
 * Runs one operation at a time on a worker thread: the export of a report to a file or a list of
 * lines, or its saving to or loading from a database. StartExport and StartProcess fill the fields
 * that describe the job, and StartThread sets the running status and starts the thread. ThreadFunc
 * picks the route from those fields: an SQL manager means the database, otherwise the report mode
 * chooses the summary or the full export. The caller follows the progress through the status,
 * which is set last. After a successful export to a file, older generated reports may be pruned.
 */
#include "SCA_DupReporter.h"

#include "SCA_DupExporterCsv.h"
#include "SCA_DupExporterHtml.h"
#include "SCA_DupExporterJson.h"
#include "SCA_DupExporterPdf.h"
#include "SCA_DupExporterSmr.h"
#include "SCA_DupExporterText.h"
#include "SCA_DupExporterXls.h"
#include "SCA_DupExporterXml.h"
#include "SCA_DupReport.h"
#include "SCA_Escape.h"
#include "SCA_FileList.h"
#include "SCA_Path.h"
#include "SCA_PathParts.h"
#include "SCA_Report.h"
#include "SCA_SqlManager.h"
#include "SCA_StringList.h"
#include "SCA_Text.h"
#include "SPP_ConfigUser.h"
#include "SPP_Product.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Generated report names end in " YYYY-MM-DD HH-MM-SS.<ext>".
constexpr std::size_t kStampLength = 20; // the blank and the 19 stamp characters
// The shell form of the stamp. It must describe the same characters as the shape string in
// GeneratedNamePrefix, or the listing and the later check would disagree.
const char kStampPattern[] = " [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]-[0-9][0-9]-[0-9][0-9]";

// Appends text to a shell pattern so that it matches only itself.
void AppendLiteral(std::string& pattern, std::string_view text)
{
    // Each character with a meaning in a pattern gets a backslash: "Report [1]" becomes "Report
    // \[1\]". Without it the brackets would match a single "1".
    for (char c : text) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\')
            pattern.push_back('\\');
        pattern.push_back(c);
    }
}

// The stem without the counter " (N)" that the name builder adds when the
// plain generated name is taken.
std::string_view StripCounter(std::string_view stem)
{
    // The shortest counter, " (1)", has four characters.
    if (stem.size() < 4 || stem.back() != ')')
        return stem;
    std::size_t open = stem.rfind(" (");
    // At least one digit must stand between the parentheses, so " ()" is not a counter. The last
    // opening parenthesis is taken, which leaves earlier ones in the name alone.
    if (open == std::string_view::npos || open + 3 > stem.size() - 1)
        return stem;
    for (std::size_t i = open + 2; i < stem.size() - 1; ++i)
        if (stem[i] < '0' || stem[i] > '9')
            return stem;
    return stem.substr(0, open);
}

// The part of a generated name before its stamp (" YYYY-MM-DD HH-MM-SS",
// then an optional counter, then ".<ext>"); false for any other name.
bool GeneratedNamePrefix(std::string_view name, std::string_view ext, std::string_view* prefix)
{
    // The name must hold at least the stamp, the dot and the extension. This check also keeps the
    // subtraction below from wrapping.
    if (ext.empty() || name.size() < kStampLength + 1 + ext.size())
        return false;
    // For "Files 2026-12-12 18-00-00 (2).html" the full stem ends before ".html", the counter is
    // cut off next, the last 20 characters are the stamp and "Files" is the prefix.
    std::string_view fullStem = name.substr(0, name.size() - ext.size() - 1);
    if (name[fullStem.size()] != '.' || name.substr(fullStem.size() + 1) != ext)
        return false;
    std::string_view stem = StripCounter(fullStem);
    if (stem.size() < kStampLength)
        return false;
    std::string_view stamp = stem.substr(stem.size() - kStampLength);
    static const char shape[] = " dddd-dd-dd dd-dd-dd";
    // A "d" in the shape stands for any digit, and the other characters must match exactly. Only
    // the form is checked: a month of 99 passes.
    for (std::size_t i = 0; i < kStampLength; ++i) {
        bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        if (shape[i] == 'd' ? !digit : stamp[i] != shape[i])
            return false;
    }
    *prefix = stem.substr(0, stem.size() - kStampLength);
    return true;
}

// The shell pattern of the names generated like this one ("Pelimor Duplicate
// Files 2026-12-12 18-00-00.html" gives "Pelimor Duplicate Files <stamp>*.html";
// the listing is then narrowed to the generated names), or "" when the name
// is not a generated one.
std::string GeneratedNamePattern(std::string_view name, std::string_view ext)
{
    // The prefix is a view into the name, so the name must outlive its use here.
    std::string_view prefix;
    if (!GeneratedNamePrefix(name, ext, &prefix))
        return std::string();
    std::string pattern;
    AppendLiteral(pattern, prefix);
    pattern += kStampPattern;
    pattern += "*.";
    AppendLiteral(pattern, ext);
    return pattern;
}

} // namespace

SCA_DupReporter::SCA_DupReporter(SPP_Config* config, SPP_ConfigUser* userConfig, SCA_ConfigObj* params,
                                 int manageReports)
    : m_config(config), m_userConfig(userConfig), m_params(params), m_manageReports(manageReports ? 1 : 0)
{
    if (m_userConfig)
        m_dateFormat = m_userConfig->GetReportsDateFormat();
    SCA_ThreadObj::m_status = 1;
}

// The thread works with this object's fields, so one that is still running is dealt with before
// they are destroyed.
SCA_DupReporter::~SCA_DupReporter()
{
    StopAll();
}

const char* SCA_DupReporter::GetOperationName()
{
    return m_operationName;
}

void SCA_DupReporter::SetDateDelimiter(const char* delimiter)
{
    SCA_StrnCpy(m_dateDelimiter, delimiter ? delimiter : "", sizeof(m_dateDelimiter));
}

// Sets the common fields of both exports. The SQL manager is cleared because ThreadFunc would
// otherwise take the database route left over from an earlier StartProcess. The report is kept as
// a plain pointer, so the caller must keep it alive until the run has ended.
int SCA_DupReporter::BeginExport(SCA_DupReport* report, SCA_ULONG format, SCA_ULONG mode)
{
    if (GetProcessStatus() == SCA_STATUS_RUNNING) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReporter::StartExport: export manager is already running.");
        return 0;
    }
    m_report = report;
    m_reportFormat = format;
    m_reportMode = mode;
    m_sqlOperation = SCA_NONE;
    m_reportId.store(SCA_NONE, std::memory_order_release);
    m_sqlManager = nullptr;
    return 1;
}

// The path is checked only when no export is running; during a run both checks are skipped and
// BeginExport gives the refusal with its own message.
int SCA_DupReporter::StartExport(SCA_DupReport* report, SCA_ULONG format, SCA_ULONG mode, const char* path)
{
    if (GetProcessStatus() != SCA_STATUS_RUNNING && (!path || std::strlen(path) >= sizeof(m_outputPath))) {
        // A cut path would name another file.
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReporter::StartExport: invalid output path (%s)",
                   path ? "too long" : "none");
        return 0;
    }
    // Every save to a file comes through here: a name that slipped onto a
    // file of the user's is refused before anything is written.
    const char* reason = nullptr;
    if (GetProcessStatus() != SCA_STATUS_RUNNING && !SPP_MayReplaceReportFile(format, m_compress, path, &reason)) {
        const char* ext = SPP_GetReportFileExt(format);
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReporter::StartExport: Cannot save the report as %s: %s (.%s%s)",
                   SCA_ShownName(path).c_str(), reason, ext ? ext : "",
                   m_compress && SPP_IsReportCompressible(format) ? " or .zip" : "");
        SetStatusString("The report was not saved: a file that is no report of this format is in its place.");
        return 0;
    }
    if (!BeginExport(report, format, mode))
        return 0;
    // Copied only after BeginExport accepted the job, so that a refused call does not change the
    // path of a running export.
    SCA_StrnCpy(m_outputPath, path, sizeof(m_outputPath));
    m_outputList = nullptr;
    return StartThread("StartExport");
}

int SCA_DupReporter::StartExport(SCA_DupReport* report, SCA_ULONG format, SCA_ULONG mode, SCA_StringList* lines)
{
    if (!BeginExport(report, format, mode))
        return 0;
    // The empty path tells the worker to write to the list. The list is not copied and must stay
    // alive until the run has ended; a null list is accepted here and makes the worker fail.
    m_outputList = lines;
    m_outputPath[0] = '\0';
    return StartThread("StartExport");
}

// Requires the idle status, which is stricter than BeginExport: a status of completed or failed
// also refuses the start.
int SCA_DupReporter::StartProcess(SCA_SqlManager* manager, SCA_DupReport* report, SCA_ULONG reportId,
                                  SCA_ULONG operation)
{
    if (GetProcessStatus() != SCA_STATUS_IDLE) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReporter::StartExport: export manager is already running.");
        return 0;
    }
    m_sqlManager = manager;
    m_report = report;
    // For a load this is the report to read. For a save it is replaced by the new report's id once
    // the worker has finished saving.
    m_reportId.store(reportId, std::memory_order_release);
    m_sqlOperation = operation;
    m_reportFormat = SCA_NONE;
    m_reportMode = SCA_NONE;
    m_outputPath[0] = '\0';
    m_outputList = nullptr;
    return StartThread("StartProcess");
}

int SCA_DupReporter::StartThread(const char* source)
{
    // Only a load is named as one; a save to the database is shown as an export.
    const bool load = m_sqlManager && m_sqlOperation == SCA_REPORTER_SQL_LOAD;
    SCA_StrnCpy(m_operationName, load ? "Load" : "Export", sizeof(m_operationName));
    SetProgress(0);
    char text[SCA_NAME_SIZE];
    std::snprintf(text, sizeof(text), "%s Report, Please Wait ...", load ? "Loading" : "Exporting");
    SetStatusString(text);
    // Set before the thread starts, as the worker sets the final status itself; set afterwards,
    // this could overwrite the status of a run that has already ended.
    SetProcessStatus(SCA_STATUS_RUNNING);
    // The thread of the previous export may still be between its final
    // status and its return; let it end so that this start cannot fail.
    if (IsRunning())
        Wait(SCA_INFINITE);
    SCA_ULONG error = 0;
    // Lock starts the worker thread. If it cannot, the running status is taken back, since
    // otherwise later exports would be refused as already running.
    if (!Lock(&error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReporter::%s: Cannot start process thread (ERR:%lu)", source,
                   static_cast<unsigned long>(error));
        SetStatusString("Error");
        SetProcessStatus(SCA_STATUS_FAILED);
        return 0;
    }
    return 1;
}

int SCA_DupReporter::StopAll()
{
    if (IsRunning())
        Unlock("SCA_DupReporter.cpp");
    return 1;
}

SCA_ULONG SCA_DupReporter::ThreadFunc()
{
    int ok = 0;
    // Created before the work starts, so that it can supply the first error of the run as the
    // failure reason.
    SCA_ThreadErrors errors;
    m_failureReason.clear();
    if (m_sqlManager) {
        ok = DoProcessSql();
    } else if (m_reportMode == SCA_REPORT_MODE_SUMMARY) {
        ok = DoProcessSummary();
    } else if (m_reportMode == SCA_REPORT_MODE_ORIGINALS || m_reportMode == SCA_REPORT_MODE_ALL_FILES) {
        ok = DoProcessFull();
    } else {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReporter::ThreadFunc: invalid report mode - %lu",
                   static_cast<unsigned long>(m_reportMode));
    }
    // The writers remove only their own temporary files: a failed export
    // never deletes a file that was at the output path before it.
    if (ok) {
        SetProgress(100);
        SetStatusString("Operation Successfully Completed");
        SetProcessStatus(SCA_STATUS_COMPLETED);
        return 1;
    }
    // The reason, text and progress are in place before the failed status is set, so whoever sees
    // the status finds them ready.
    m_failureReason = errors.First();
    SetStatusString("Operation Failed");
    SetProgress(0);
    SetProcessStatus(SCA_STATUS_FAILED);
    return 0;
}

// An empty output path means that the lines go to the list. Pruning follows only a successful
// write to a file, and its result does not change that of the export.
int SCA_DupReporter::DoProcessSummary()
{
    if (!m_report) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReporter::DoProcessSummary: no report to export");
        return 0;
    }
    SCA_DupExporterSmr writer(this);
    if (m_outputPath[0] == '\0')
        return m_outputList ? writer.DoExport(m_report, m_reportFormat, m_outputList) : 0;
    const int ok = writer.DoExportPlain(m_report, m_reportFormat, m_outputPath);
    if (ok && m_manageReports)
        ManageReportFiles();
    return ok;
}

int SCA_DupReporter::DoProcessFull()
{
    if (!m_report) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReporter::DoProcessFull: no report to export");
        return 0;
    }
    // An export to a list works only with the line writers. The PDF, XLS and BKR formats need a
    // file: with a list they leave the switch without a writer and end in the invalid format
    // error.
    const bool toList = m_outputPath[0] == '\0';
    if (toList && !m_outputList) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReporter::DoProcessFull: no output list");
        return 0;
    }
    SCA_DupExporterHtml html(this);
    SCA_DupExporterText text(this);
    SCA_DupExporterCsv csv(this);
    SCA_DupExporterXml xml(this);
    SCA_DupExporterJson json(this);
    SCA_DupExporterLine* writer = nullptr;
    int ok = 0;
    // The line formats only choose a writer here and share the code after the switch, while the
    // other three do their export within their case and return.
    switch (m_reportFormat) {
    case SPP_REPORT_HTML: writer = &html; break;
    case SPP_REPORT_TEXT: writer = &text; break;
    case SPP_REPORT_CSV: writer = &csv; break;
    case SPP_REPORT_XML: writer = &xml; break;
    case SPP_REPORT_JSON: writer = &json; break;
    case SPP_REPORT_BKR:
        if (toList)
            break;
        {
            // Report files are written under a temporary name and renamed by
            // the report itself.
            SCA_ULONG error = 0;
            ok = m_report->Save(m_outputPath, this, &error);
            if (ok && m_manageReports)
                ManageReportFiles();
            return ok;
        }
    case SPP_REPORT_PDF:
        if (toList)
            break;
        {
            SCA_DupExporterPdf pdf(this);
            ok = pdf.DoExport(m_report, m_outputPath);
        }
        if (ok && m_manageReports)
            ManageReportFiles();
        return ok;
    case SPP_REPORT_XLS:
        if (toList)
            break;
        {
            SCA_DupExporterXls xls(this);
            ok = xls.DoExport(m_report, m_outputPath);
        }
        if (ok && m_manageReports)
            ManageReportFiles();
        return ok;
    default: break;
    }
    if (!writer) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReporter::DoProcessFull: invalid report format - %lu",
                   static_cast<unsigned long>(m_reportFormat));
        return 0;
    }
    if (toList)
        return writer->DoExportList(m_report, m_outputList);
    ok = writer->DoExport(m_report, m_outputPath);
    if (ok && m_manageReports)
        ManageReportFiles();
    return ok;
}

// An operation other than save or load leaves the result at 0.
int SCA_DupReporter::DoProcessSql()
{
    if (!m_sqlManager) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReporter::DoProcessSql: SQL manager is not set");
        return 0;
    }
    if (!m_report)
        return 0;
    int ok = 0;
    if (m_sqlOperation == SCA_REPORTER_SQL_SAVE) {
        SCA_ULONG id = SCA_NONE;
        ok = m_report->Save(m_sqlManager, this, &id);
        // The id is published only after a successful save, so a failed save leaves the id that
        // StartProcess set.
        if (ok)
            m_reportId.store(id, std::memory_order_release);
        if (ok && m_manageReports)
            m_sqlManager->ManageReports(SCA_DUP_REPORT_TYPE, m_report->GetHostName(), m_report->GetInputSignature());
    } else if (m_sqlOperation == SCA_REPORTER_SQL_LOAD) {
        // The id was stored by StartProcess before the thread began.
        ok = m_report->Load(m_sqlManager, this, m_reportId.load(std::memory_order_acquire));
    }
    return ok;
}

int SCA_DupReporter::ManageReportFiles()
{
    // The number of generated files to keep, counting the new one. Without user settings it is 0,
    // and then only the report just written stays.
    SCA_ULONG keep = m_userConfig ? m_userConfig->GetMaxReportFiles() : 0;
    char dir[SCA_PATH_SIZE];
    char stem[SCA_PATH_SIZE];
    char ext[SCA_PATH_SIZE];
    if (!SCA_SplitFileName(m_outputPath, dir, sizeof(dir), stem, sizeof(stem), ext, sizeof(ext)) || !dir[0] ||
        !SCA_IsPathExists(dir))
        return 0;
    const char* slash = std::strrchr(m_outputPath, '/');
    std::string name = slash ? slash + 1 : m_outputPath;
    // Only names made by the report name builder are pruned, never a file the
    // user named or put there.
    std::string pattern = GeneratedNamePattern(name, ext);
    // The user chose this name, so there is no series to prune. That is a normal end and not a
    // failure.
    if (pattern.empty())
        return 1;
    SCA_FileList files;
    if (!files.Update(dir, pattern.c_str()))
        return 0;
    // The pattern's "*" takes the counter and more: keep only the names the
    // builder makes, with this name's prefix and extension.
    std::string_view ownPrefix;
    // Cannot fail here, because the pattern above is empty for a name without a prefix. The view
    // points into name, which lives to the end of the method.
    GeneratedNamePrefix(name, ext, &ownPrefix);
    for (SCA_FileList::Item* it = files.GetHead(); it;) {
        // The next item is read first, because the current one may be deleted below.
        SCA_FileList::Item* next = it->next;
        std::string_view prefix;
        // "Files 2026-12-12 18-00-00 copy.html" matches the pattern but has no stamp at its end,
        // and "Files 2026-12-12 18-00-00 2026-12-13 18-00-00.html" has a longer prefix. Both are
        // taken off the list and so stay on disk.
        if (!GeneratedNamePrefix(it->element->GetName(), ext, &prefix) || prefix != ownPrefix) {
            delete it->element;
            files.DeleteListItem(it);
        }
        it = next;
    }
    if (files.Count() <= keep)
        return 1;
    // Newest first, so that the files to keep are at the head. If the sorting fails nothing is
    // deleted, as the order would not be known.
    if (!files.Sort(SCA_FILELIST_SORT_TIME, SCA_FILELIST_DESCENDING))
        return 0;
    // From here on the list holds the files to delete. With 8 files and a keep of 5, the 5 newest
    // leave the list and the 3 oldest remain.
    files.RemoveFilesFromHead(keep);
    // The report just written stays whatever its time stamp says.
    for (SCA_FileList::Item* it = files.GetHead(); it; it = it->next) {
        if (name == it->element->GetName()) {
            // The element is deleted apart from its list item, here and in the loop above. The
            // loop ends at once, since the item it stands on is gone.
            delete it->element;
            files.DeleteListItem(it);
            break;
        }
    }
    files.DeleteFiles();
    return 1;
}

// Fills out with the categories to show and makes the matching caption. The flag all takes
// precedence over the filter, and without either the first ten are taken. The order of the array
// is kept, so "Top" holds only if the caller has sorted it.
int SCA_DupReporter::FillExpCats(tagSCA_CLS_CATEGORY** categories, SCA_ULONG count, SCA_CategoryList* out, char* title,
                                 SCA_ULONG titleSize, int all)
{
    char text[SCA_NAME_SIZE];
    if (all) {
        for (SCA_ULONG i = 0; i < count; ++i)
            out->AddItemToTail(categories[i]);
        std::snprintf(text, sizeof(text), "%ld File Categor%s", static_cast<long>(count), count == 1 ? "y" : "ies");
    } else if (m_filterActive) {
        // The caption counts the categories chosen, not those given. Null entries are skipped in
        // this branch, while the other two pass the entries on unchecked.
        SCA_ULONG chosen = 0;
        for (SCA_ULONG i = 0; i < count; ++i) {
            if (categories[i] && categories[i]->selected) {
                out->AddItemToTail(categories[i]);
                ++chosen;
            }
        }
        std::snprintf(text, sizeof(text), "%ld Selected File Categor%s", static_cast<long>(chosen),
                      chosen == 1 ? "y" : "ies");
    } else {
        // "Top" appears only when something is left out: 25 categories give "Top 10 File
        // Categories", 7 give "7 File Categories".
        SCA_ULONG n = count < 10 ? count : 10;
        for (SCA_ULONG i = 0; i < n; ++i)
            out->AddItemToTail(categories[i]);
        std::snprintf(text, sizeof(text), "%s%ld File Categor%s", n < count ? "Top " : "", static_cast<long>(n),
                      count == 1 ? "y" : "ies");
    }
    // The caption is optional: without a buffer only the list is filled.
    if (title && titleSize)
        SCA_StrnCpy(title, text, titleSize);
    return 1;
}

const char* SCA_DupReporter::GetCatModeDescription()
{
    // The texts are literals, so the caller must not free them. A mode without a case of its own
    // gets the general word.
    switch (m_catMode) {
    case 100: return "File Extension";
    case 101: return "File Type";
    case 102: return "File Size";
    case 103: return "User Name";
    case 104: return "Creation Time";
    case 105: return "Modification Time";
    case 106: return "Last Access Time";
    case 107: return "Creation Date";
    case 108: return "Modification Date";
    case 109: return "Last Access Date";
    case 116: return "Directory";
    case 124: return "User Group";
    default: return "Category";
    }
}
