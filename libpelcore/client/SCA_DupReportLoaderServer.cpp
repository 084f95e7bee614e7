// The report loader's operations on a server's reports: download, export,
// import, delete, summary, classification, search and archive, one report
// at a time over the interface's connection and its file transfer.
#include "SCA_DupReportLoader.h"

#include "SCA_DupClassifier.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportInfo.h"
#include "SCA_DupReportPass.h"
#include "SCA_Escape.h"
#include "SCA_NetTransport.h"
#include "SCA_Path.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Report.h"
#include "SCA_System.h"
#include "SCA_TempDir.h"
#include "SPP_Product.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// 1 when both files hold the same bytes.
int SameContent(const std::string& a, const std::string& b)
{
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb)
        return 0;
    return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>())
               ? 1
               : 0;
}

int FlushFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok ? 1 : 0;
}

} // namespace

// --- Starters ---------------------------------------------------------------

int SCA_DupReportLoader::DownloadReport(SCA_ULONG reportId, SCA_DupReport* report)
{
    m_reportId = reportId;
    m_report = report;
    m_mode = 0;
    return StartProcess();
}

int SCA_DupReportLoader::ExportReports(SCA_List<SCA_DupReportInfo*>* reports, SCA_ULONG format, const char* directory)
{
    return StartOnReports(reports, "SCA_DupReportLoader::ExportReports: report list is invalid", 1, [&] {
        if (!KeepDirectory(directory, "SCA_DupReportLoader::ExportReports: reports directory is invalid"))
            return 0;
        m_format = format;
        return 1;
    });
}

int SCA_DupReportLoader::ImportReports(SCA_List<SCA_ULONG>* files)
{
    return StartOnFiles(files, "SCA_DupReportLoader::ImportReports: report file list is invalid", 2);
}

int SCA_DupReportLoader::DeleteReports(SCA_List<SCA_DupReportInfo*>* reports)
{
    return StartOnReports(reports, "SCA_DupReportLoader::DeleteReports: report list is invalid", 3);
}

int SCA_DupReportLoader::ArchiveReports(SCA_List<SCA_DupReportInfo*>* reports, const char* directory)
{
    return StartOnReports(reports, "SCA_DupReportLoader::ExportReports: report list is invalid", 9, [&] {
        return KeepDirectory(directory, "SCA_DupReportLoader::ExportReports: reports directory is invalid");
    });
}

int SCA_DupReportLoader::SaveSummaryReport(SCA_List<SCA_DupReportInfo*>* reports, const char* fileName,
                                           SCA_ULONG format, SCA_ULONG sections, SCA_ULONG days)
{
    return StartOnReports(reports, "SCA_DupReportLoader::SaveSummaryReport: report list is invalid", 4, [&] {
        if (!KeepFileName(fileName, "SCA_DupReportLoader::SaveSummaryReport: report file name is invalid"))
            return 0;
        m_format = format;
        m_summarySections = sections;
        m_summaryDays = days;
        return 1;
    });
}

int SCA_DupReportLoader::ClassifyReports(SCA_List<SCA_DupReportInfo*>* reports, SCA_DupClassifier* classifier,
                                         SCA_ULONG clsMode, SCA_SearchRuleList* rules)
{
    return StartOnReports(reports, "SCA_DupReportLoader::ClassifyReports: report list is invalid", 6, [&] {
        m_classifier = classifier;
        m_clsMode = clsMode;
        m_rules = rules;
        return 1;
    });
}

int SCA_DupReportLoader::SearchFiles(SCA_List<SCA_DupReportInfo*>* reports, SCA_SearchCommand* command,
                                     SCA_SearchReport* searchReport)
{
    return StartOnReports(reports, "SCA_DupReportLoader::SearchFiles: report list is invalid", 7, [&] {
        m_searchCommand = command;
        m_searchReport = searchReport;
        return 1;
    });
}

// --- Shared steps -----------------------------------------------------------

int SCA_DupReportLoader::HasTempDir()
{
    char dir[SCA_PATH_SIZE];
    return SCA_GetTempDir(dir, sizeof(dir), 1);
}

int SCA_DupReportLoader::ReadListed(SCA_DupReportInfo* info, SCA_DupReport* report, const char* context)
{
    SCA_ULONG id = info->GetReportId();
    char serverName[SCA_PATH_SIZE];
    if (!m_server || !m_server->GetReportFileName(id, serverName)) {
        RefusedFileName(context, id);
        return 0;
    }
    std::string local;
    SCA_ULONG error = 0;
    if (!ClaimTempFile(id, ".bkr", &local) ||
        !m_server->GetNetTransport()->DownloadFile(serverName, local.c_str(), 1, &error, nullptr)) {
        SCA_REPORT(FailureLevel(), "%s: Cannot download report file (ERR:%lu) - %s", context,
                   static_cast<unsigned long>(error), serverName);
        if (!local.empty())
            ::unlink(local.c_str());
        return 0;
    }
    // Read whole into memory: the file is not needed after the load.
    int loaded = report->Load(local.c_str(), nullptr, 1, &error);
    ::unlink(local.c_str());
    return loaded;
}

void SCA_DupReportLoader::RefusedFileName(const char* context, SCA_ULONG reportId)
{
    char what[SCA_NAME_SIZE];
    std::snprintf(what, sizeof(what), "%s: cannot get report info for - %lu", context,
                  static_cast<unsigned long>(reportId));
    SCA_REPORT(FailureLevel(), "%s", SCA_WithServerReason(m_server, what).c_str());
}

int SCA_DupReportLoader::ClaimTempFile(SCA_ULONG reportId, const char* suffix, std::string* path)
{
    char dir[SCA_PATH_SIZE];
    if (!SCA_GetTempDir(dir, sizeof(dir), 1))
        return 0;
    char name[SCA_PATH_SIZE + 64];
    std::snprintf(name, sizeof(name), "%s/%lu_%lu%s", dir, static_cast<unsigned long>(SCA_GetProcId()),
                  static_cast<unsigned long>(reportId), suffix);
    // Exclusive: the download never lands on a file or link that was there.
    int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    ::close(fd);
    *path = name;
    return 1;
}

// --- Modes ------------------------------------------------------------------

int SCA_DupReportLoader::DoDownloadReport()
{
    char serverName[SCA_PATH_SIZE];
    if (!m_server || !m_report)
        return 0;
    if (!m_server->GetReportFileName(m_reportId, serverName)) {
        // As GetLocalReport: read as the server serves it when it answered
        // and still lists the report, and never asked again when it did not
        // answer. The caller's one message says what happened
        // (GetFailureReason); the debug log keeps the step.
        std::string why;
        if (m_server->WhyNoReportFile(m_reportId, &why) && m_server->GetReport(0, m_reportId, m_report))
            return 1;
        const std::string none = m_server->NoAnswerText();
        m_failureReason = none.empty() ? why : none;
        SCA_REPORT(SCA_LEVEL_DEBUG, "SCA_DupReportLoader::DoDownloadReport: cannot get report %lu: %s",
                   static_cast<unsigned long>(m_reportId), m_failureReason.c_str());
        return 0;
    }
    std::string local;
    if (!ClaimTempFile(m_reportId, ".bkx", &local)) {
        SCA_REPORT(FailureLevel(), "SCA_DupReportLoader::DoDownloadReport: cannot access temp directory");
        return 0;
    }
    int ok = m_server->GetNetTransport()->DownloadFile(serverName, local.c_str(), 1, &m_statusCode, this);
    if (!ok) {
        SCA_REPORT(FailureLevel(), "SCA_DupReportLoader::DoDownloadReport: Cannot download report file (ERR:%lu) - %s",
                   static_cast<unsigned long>(m_statusCode), serverName);
    } else if (!(ok = m_report->Load(local.c_str(), nullptr, 1, &m_statusCode))) {
        SCA_REPORT(FailureLevel(), "SCA_DupReportLoader::DoDownloadReport: Cannot load report file - %s",
                   local.c_str());
    }
    ::unlink(local.c_str());
    return ok;
}

int SCA_DupReportLoader::DoExportReports()
{
    if (!m_server)
        return 0;
    return SCA_ForEachReport(Pass("Exporting"), m_reportList, [&](SCA_ListItem<SCA_DupReportInfo*>* it) {
        SCA_ULONG id = it->element->GetReportId();
        char serverName[SCA_PATH_SIZE];
        if (!m_server->GetReportFileName(id, serverName)) {
            RefusedFileName("SCA_DupReportLoader::DoExportReports", id);
            return 0;
        }
        const char* ext = m_format == SPP_REPORT_BKR   ? "bkr"
                          : m_format == SPP_REPORT_SQL ? nullptr
                                                       : SPP_GetReportFileExt(m_format);
        // A format that cannot be written is refused before anything is
        // downloaded or named.
        if (!ext) {
            SCA_REPORT(FailureLevel(), "SCA_DupReportLoader::DoExportReports: invalid report format - %lu",
                       static_cast<unsigned long>(m_format));
            return 0;
        }
        char name[SCA_PATH_SIZE + 64];
        std::snprintf(name, sizeof(name), "%s/pelimor_report_%.6lu.%s", m_directory, static_cast<unsigned long>(id),
                      ext);
        char target[SCA_PATH_SIZE];
        if (!SCA_NormalizeLocalPath(name, target, sizeof(target), 1)) {
            SCA_REPORT(FailureLevel(), "SCA_DupReportLoader::DoExportReports: invalid report file name - %s", name);
            return 0;
        }
        SCA_ULONG error = 0;
        if (m_format == SPP_REPORT_BKR) {
            // The transport writes beside the target and renames it over
            // the target only when the file is complete. Its failure may be
            // the server's or the target's (a directory in the way, a full
            // disk), so the message names both and says what the code means.
            if (!m_server->GetNetTransport()->DownloadFile(serverName, target, 1, &error, nullptr)) {
                m_errorCode = error;
                char cause[SCA_NAME_SIZE] = "no reason was given";
                if (error)
                    SCA_GetErrorDescr(error, cause, sizeof(cause));
                SCA_REPORT(FailureLevel(),
                           "SCA_DupReportLoader::DoExportReports: Cannot export report file %s to %s (ERR:%lu) - %s",
                           serverName, target, static_cast<unsigned long>(error), cause);
                return 0;
            }
        } else {
            // The native file goes to the private directory, never under a
            // name in the target directory that may be a user's file.
            std::string local;
            if (!ClaimTempFile(id, ".bkr", &local) ||
                !m_server->GetNetTransport()->DownloadFile(serverName, local.c_str(), 1, &error, nullptr)) {
                m_errorCode = error;
                SCA_REPORT(FailureLevel(),
                           "SCA_DupReportLoader::DoExportReports: Cannot download report file (ERR:%lu) - %s",
                           static_cast<unsigned long>(error), serverName);
                if (!local.empty())
                    ::unlink(local.c_str());
                return 0;
            }
            auto report = std::make_unique<SCA_DupReport>(m_config, m_userConfig, m_settings);
            int loaded = report->Load(local.c_str(), nullptr, 1, &error);
            ::unlink(local.c_str());
            if (!loaded) {
                m_errorCode = error;
                return 0;
            }
            // The exporter reports why an export failed, and the run keeps
            // that reason; the operation does not go on as if the file had
            // been written.
            if (!report->Export(target, m_format, 5, &error, &m_failureReason))
                return 0;
        }
        return 1;
    });
}

int SCA_DupReportLoader::DoImportReports()
{
    m_notImported.clear();
    if (!m_server)
        return 0;
    auto report = std::make_unique<SCA_DupReport>(m_config, m_userConfig, m_settings);
    SCA_ListItem<SCA_ULONG>* failed = nullptr;
    std::string why;
    int done = SCA_ForEachReport(Pass("Importing"), m_fileList, [&](SCA_ListItem<SCA_ULONG>* it) {
        const char* path = it->name ? it->name : "";
        failed = it;
        if (!report->Load(path, nullptr, 1, &m_statusCode)) {
            // Not a fault of the run: the user is told which file it was.
            m_notImported.emplace_back(path, "not a report file");
            return 1;
        }
        // A server that no longer answers ends the run as failed: the files
        // not yet imported are not "already there".
        SCA_ULONG known = 0;
        if (!m_server->IsReportExists(0, report->GetDate(), report->GetTime(), report->GetHostName(),
                                      report->GetLabel(), report->GetInputSignature(), &known)) {
            why = "the server did not answer";
            SCA_REPORT(FailureLevel(),
                       "SCA_DupReportLoader::DoImportReports: cannot check the report on the server - %s", path);
            return 0;
        }
        if (known != SCA_NONE)
            return 1;
        char serverName[SCA_PATH_SIZE];
        if (!m_server->GetNextReportFileName(serverName)) {
            why = "the server gave no file name";
            SCA_REPORT(FailureLevel(), "SCA_DupReportLoader::DoImportReports: cannot get remote report file name");
            return 0;
        }
        if (!m_server->GetNetTransport()->UploadFile(path, serverName, 1, &m_statusCode, nullptr)) {
            why = "the upload failed";
            SCA_REPORT(FailureLevel(), "SCA_DupReportLoader::DoImportReports: cannot upload report file (ERR:%lu) - %s",
                       static_cast<unsigned long>(m_statusCode), path);
            return 0;
        }
        SCA_ULONG id = SCA_NONE;
        if (!m_server->ImportReport(0, serverName, &m_statusCode, &id)) {
            // With no answer the server may have stored it before it stopped.
            why = m_server->WasAnswered() ? "the server refused it" : "not known: the server stopped answering";
            SCA_REPORT(FailureLevel(), "SCA_DupReportLoader::DoImportReports: cannot import report file (ERR:%lu) - %s",
                       static_cast<unsigned long>(m_statusCode), path);
            return 0;
        }
        return 1;
    });
    if (!done && failed) {
        m_notImported.emplace_back(failed->name ? failed->name : "", why);
        for (SCA_ListItem<SCA_ULONG>* it = failed->next; it; it = it->next)
            m_notImported.emplace_back(it->name ? it->name : "", "the import stopped before it");
    }
    return done;
}

int SCA_DupReportLoader::DoDeleteReports()
{
    if (!m_server)
        return 0;
    // A report that cannot go does not keep the others: each is tried, and
    // the run fails in the end naming every report that stayed and why.
    std::string kept;
    SCA_ULONG deleted = 0;
    SCA_ULONG tried = 0;
    int done = SCA_ForEachReport(Pass("Deleting"), m_reportList, [&](SCA_ListItem<SCA_DupReportInfo*>* it) {
        SCA_ULONG id = it->element->GetReportId();
        ++tried;
        if (m_server->DeleteReport(0, id)) {
            ++deleted;
            return 1;
        }
        std::string why = SCA_WithServerReason(m_server, "cannot delete report - " + std::to_string(id));
        char what[SCA_NAME_SIZE];
        std::snprintf(what, sizeof(what), "SCA_DupReportLoader::DoDeleteReports: cannot delete report - %lu",
                      static_cast<unsigned long>(id));
        SCA_REPORT(FailureLevel(), "%s", SCA_WithServerReason(m_server, what).c_str());
        kept += (kept.empty() ? "" : "; ") + why;
        return 1;
    });
    if (kept.empty())
        return done;
    m_failureReason = std::to_string(deleted) + " of " + std::to_string(tried) + " reports deleted; " + kept;
    return 0;
}

int SCA_DupReportLoader::DoArchiveReports()
{
    if (!m_server)
        return 0;
    // A report that cannot go does not keep the others, as with a delete:
    // each is tried, and the run fails in the end naming every report that
    // stayed and why. Only a server that stopped answering ends it early:
    // the reports after it are named, none is tried.
    std::string kept;
    SCA_ULONG archived = 0;
    SCA_ULONG tried = 0;
    SCA_ListItem<SCA_DupReportInfo*>* unanswered = nullptr;
    auto stays = [&](SCA_ULONG id, const std::string& why) {
        const std::string line = "cannot archive report - " + std::to_string(id) + " (" + why + ")";
        SCA_REPORT(FailureLevel(), "SCA_DupReportLoader::DoArchiveReports: %s", line.c_str());
        kept += (kept.empty() ? "" : "; ") + line;
        return 1;
    };
    // What the server said of a call it refused; its reason, or that it
    // did not answer (which ends the run).
    auto refusedBy = [&](SCA_ListItem<SCA_DupReportInfo*>* it, const char* what) {
        if (!m_server->WasAnswered()) {
            unanswered = it;
            return std::string(what) + ": not known, the server stopped answering";
        }
        const std::string& reason = m_server->GetLastReason();
        return reason.empty() ? std::string(what) : std::string(what) + ": " + SCA_ShownText(reason);
    };
    int done = SCA_ForEachReport(Pass("Archiving"), m_reportList, [&](SCA_ListItem<SCA_DupReportInfo*>* it) {
        SCA_DupReportInfo* entry = it->element;
        SCA_ULONG id = entry->GetReportId();
        ++tried;
        char name[SCA_PATH_SIZE + 64];
        std::snprintf(name, sizeof(name), "%s/pelimor_report_%.6lu.bkr", m_directory, static_cast<unsigned long>(id));
        char target[SCA_PATH_SIZE];
        if (!SCA_NormalizeLocalPath(name, target, sizeof(target), 1))
            return stays(id, std::string("its archive file name is invalid - ") + SCA_ShownName(name));
        char serverName[SCA_PATH_SIZE];
        if (!m_server->GetReportFileName(id, serverName)) {
            stays(id, refusedBy(it, "the server names no file for it"));
            return unanswered ? 0 : 1;
        }
        // Downloaded beside the target under a name of its own, so that a
        // failure removes only that file.
        std::string temp;
        SCA_ULONG error = 0;
        if (!SCA_CreateTempBeside(target, ".pelimor_archive_", &temp, &error) ||
            !m_server->GetNetTransport()->DownloadFile(serverName, temp.c_str(), 1, &error, nullptr)) {
            if (!temp.empty())
                ::unlink(temp.c_str());
            char cause[SCA_NAME_SIZE] = "no reason was given";
            if (error)
                SCA_GetErrorDescr(error, cause, sizeof(cause));
            return stays(id, "its file cannot be downloaded to " + SCA_ShownName(m_directory) +
                                 " (ERR:" + std::to_string(error) + ") - " + cause);
        }
        // The copy must read back as the listed report, with the figures
        // the list gives it (what a removal left of it), before the
        // server's one may go.
        auto copy = std::make_unique<SCA_DupReport>(m_config, m_userConfig, m_settings);
        int same = copy->Load(temp.c_str(), nullptr, 1, &error) && copy->GetDupSets() == entry->GetDupSets() &&
                   copy->GetDupFiles() == entry->GetDupFiles() && copy->GetDiskSpace() == entry->GetDiskSpace() &&
                   std::strcmp(copy->GetDate(), entry->GetDate()) == 0 &&
                   std::strcmp(copy->GetTime(), entry->GetTime()) == 0 &&
                   std::strcmp(copy->GetHostName(), entry->GetHostName()) == 0 &&
                   std::strcmp(copy->GetLabel(), entry->GetLabel()) == 0 &&
                   std::strcmp(copy->GetInputSignature(), entry->GetInputSignature()) == 0;
        copy.reset();
        if (!same || !FlushFile(temp)) {
            ::unlink(temp.c_str());
            return stays(id, "the downloaded file is not the listed report");
        }
        // Never over another file: an existing target must already be
        // this very report.
        if (::link(temp.c_str(), target) != 0) {
            int linkError = errno;
            int already = linkError == EEXIST && SameContent(temp, target);
            ::unlink(temp.c_str());
            if (!already)
                return stays(id, std::string(linkError == EEXIST ? "a different file exists - "
                                                                 : "its archive file cannot be written - ") +
                                     SCA_ShownName(target) +
                                     (linkError == EEXIST ? "" : std::string(" (") + std::strerror(linkError) + ")"));
        } else {
            ::unlink(temp.c_str());
        }
        if (!m_server->DeleteReport(0, id)) {
            const std::string copy = "archived as " + SCA_ShownName(target);
            if (m_server->WasAnswered()) {
                // The copy stays: the report is in both places.
                stays(id, refusedBy(it, (copy + ", but the server keeps it").c_str()));
                return 1;
            }
            // The server may have removed it before it stopped: its list
            // says so once it answers again.
            unanswered = it;
            stays(id, copy + "; whether the server removed it is not known: the server stopped answering");
            return 0;
        }
        ++archived;
        return 1;
    });
    if (unanswered) {
        for (SCA_ListItem<SCA_DupReportInfo*>* it = unanswered->next; it; it = it->next, ++tried)
            kept +=
                "; report " + std::to_string(it->element->GetReportId()) + " not tried: the archive stopped before it";
    }
    if (kept.empty())
        return done;
    m_failureReason = std::to_string(archived) + " of " + std::to_string(tried) + " reports archived; " + kept;
    return 0;
}

int SCA_DupReportLoader::DoSaveSummaryReport()
{
    if (!m_server)
        return 0;
    return SCA_WriteSummaryReport(
        Pass("Processing", 1), "SCA_DupReportLoader", m_format, m_fileName, m_summarySections, m_summaryDays,
        [](const char* variant) {
            std::string own = std::string("SCA_DupReportLoader::DoSaveSummaryReport") + variant;
            // The HTML and PDF variants name their report, download and
            // close messages under another class; PDF's start message has no
            // variant.
            int html = std::strcmp(variant, "Html") == 0;
            int pdf = std::strcmp(variant, "Pdf") == 0;
            std::string other = std::string("SCA_ClsReportLoader::DoSaveSummaryReport") + variant;
            return SCA_DupSummaryTexts{own, pdf ? "SCA_DupReportLoader::DoSaveSummaryReport" : own,
                                       html || pdf ? other : own, html || pdf ? other : own};
        },
        [this](const char* own) {
            if (HasTempDir())
                return 1;
            SCA_REPORT(FailureLevel(), "%s: cannot access temp directory", own);
            return 0;
        });
}

int SCA_DupReportLoader::DoClassifyReports()
{
    if (!m_server || !m_classifier)
        return 0;
    if (!HasTempDir()) {
        SCA_REPORT(FailureLevel(), "SCA_DupReportLoader::DoClassifyReports: cannot get temp directory");
        return 0;
    }
    SCA_DupReport report(m_config, m_userConfig, m_settings);
    return SCA_ForEachReport(Pass(), m_reportList, [&](SCA_ListItem<SCA_DupReportInfo*>* it) {
        report.ClearAll();
        if (!ReadListed(it->element, &report, "SCA_DupReportLoader::DoClassifyReports"))
            return 0;
        if (m_clsMode == 103 && !report.GetShowUsers()) {
            // The owner lookup writes the progress from here on.
            m_users.ResetProcessed();
            m_usersProgress = 1;
            m_report = &report;
            int stopped = 0;
            int ok = DoLoadUsers(&report, &stopped);
            m_report = nullptr;
            if (!ok)
                return 0;
            if (stopped)
                return SCA_REPORT_STEP_END;
        }
        m_classifier->DoClassify(&report, m_clsMode, 0, m_rules);
        return 1;
    });
}

int SCA_DupReportLoader::DoSearchFiles()
{
    if (!m_server)
        return 0;
    if (!HasTempDir()) {
        SCA_REPORT(FailureLevel(), "SCA_DupReportLoader::DoSearchFiles: cannot get temp directory");
        return 0;
    }
    return SCA_SearchListedReports(Pass(), "SCA_DupReportLoader::DoSearchFiles", m_searchCommand, m_searchReport);
}
