// The backup and restore of the user configuration.
//
// What these pages guard:
//   - Secrets never reach a download: backups hold the placeholder
//     "********", and a restore keeps the server's own secret wherever the
//     file holds it and names the same server (data source, share) for it.
//   - A restore is checked whole before anything changes: the upload goes to
//     a private temporary file (removed after), is read, its file and
//     product type checked, and read into a configuration of its own, the
//     rights and the login mode checked; only then are the tasks stopped
//     (with the right to run commands) and the configuration replaced and
//     saved. A failure at any step leaves commands (their run states
//     included), settings and file as they were.
//   - The backup link carries the session's token like the forms.
#include "SCA_DupWebSrv.h"
#include "SCA_Escape.h"
#include "SCA_WebSettingsPage.h"

#include "SCA_BackupSecrets.h"
#include "SCA_DupConfigUser.h"
#include "SCA_File.h"
#include "SCA_Report.h"
#include "SCA_TempDir.h"
#include "SCA_UserConfigFile.h"
#include "SCA_UserConfigParts.h"
#include "SPP_CfgFields.h"
#include "SPP_Config.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// Removes a file at the end of a scope.
struct FileRemover {
    std::string path;
    ~FileRemover()
    {
        if (!path.empty())
            unlink(path.c_str());
    }
};

} // namespace

// --- Backup and restore.

int SCA_DupWebSrv::BackupConfiguration(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebSettingsPage p{this, web};
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char name[SCA_HTTP_TEXT_SIZE] = {};
    std::snprintf(name, sizeof(name), "%s_backup_%.4d%.2d%.2d.bkx", m_productConfig->GetReportFilePrefix(),
                  tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    std::string dir = GetPrivateFilesDir();
    std::string path = dir + "/" + name;
    std::string link = std::string("resources/") + name;

    // Secrets as the placeholder, as an export to a client writes them: the
    // file leaves the server.
    SCA_ConfigObj obj("UserConfig");
    if (!p.Read([&] { return m_userConfig->Serialize(&obj, SPP_SECRET_PLACEHOLDER); }))
        return p.Error("Cannot backup product configuration");
    SCA_ULONG error = 0;
    if (dir.empty() || !EnsurePrivateFilesDir() ||
        !obj.Save(path.c_str(), SCA_DUP_CONFIG_FILE_TYPE, SCA_DUP_CONFIG_FILE_VERSION, &error, 0600))
        return p.Error("Cannot save backup configuration file");
    AddMessage(p.Page(), 200, "info_message", "settings", "Download Backup File: <a href='%s'>%s</a>", link.c_str(),
               name);
    return 1;
}

int SCA_DupWebSrv::RestoreConfiguration(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebSettingsPage p{this, web};
    if (p.IsGet()) {
        if (!p.OpenFramed("Restore Product Configuration"))
            return 0;
        p.DialogOpen(SCA_HtmlText::Literal("<form method='POST' action='restore_configuration' "
                                           "enctype='multipart/form-data'>"),
                     SCA_HtmlText::Literal(
                         "<table border=0 padding=0 cellpadding=0 cellspacing=0 class='dialog' style='width: 420px;'>"),
                     "Restore Product Configuration");
        p.Page()->AddString("<tr><td>Backup File:</td><td><input type='file' name='backup_file'></td></tr>");
        p.DialogClose();
        p.Page()->AddString("<div class='toolbar'>");
        p.Page()->AddString("<input type=submit value='Restore'>");
        p.Page()->AddString("<input type='button' value='Cancel' data-back>");
        p.Page()->AddString("</div>");
        p.Page()->AddString("</form>");
        return p.Close();
    }
    if (!p.IsPost())
        return 1;

    // The one file part, named "backup_file" and holding data.
    SCA_HttpPart* file = nullptr;
    SCA_ULONG files = 0;
    for (SCA_ULONG i = 0; i < web->request->GetPartCount(); ++i) {
        SCA_HttpPart* part = web->request->GetPart(i);
        if (part && part->IsFile()) {
            ++files;
            file = part;
        }
    }
    if (files != 1 || std::strcmp(file->GetContentName(), "backup_file") != 0 || file->GetDataLength() == 0)
        return p.Error("Cannot access backup file data.");

    // A private temporary file, removed when the page ends.
    std::string dir = GetPrivateFilesDir();
    char temp[SCA_PATH_SIZE] = {};
    SCA_ULONG error = 0;
    if (dir.empty() || !EnsurePrivateFilesDir() ||
        !SCA_CreateTempFile(dir.c_str(), ".restore-", temp, sizeof(temp), &error, ".bkx"))
        return p.Error("Cannot create restore file.");
    FileRemover remover{temp};
    {
        SCA_File out;
        SCA_ULONG written = 0;
        if (!out.Open(temp, SCA_FILE_MODE_WRITE_EXISTING, &error) ||
            !out.Write(file->GetData(), file->GetDataLength(), &written, &error) || written != file->GetDataLength() ||
            !out.Flush())
            return p.Error("Cannot save restore file.");
    }
    // The upload's bytes are not needed any more.
    std::string uploadName = file->GetContentFileName();
    file->SetData("", 0);

    SCA_ConfigObj obj("UserConfig");
    SCA_ULONG fileType = 0;
    SCA_ULONG fileVersion = 0;
    if (!SCA_ReadUserConfigFile(temp, &obj, &fileType, &fileVersion)) {
        AddErrorMessage(p.Page(), 200, 1, "Error loading configuration file - %s", uploadName.c_str());
        return 1;
    }
    SCA_ULONG productType = 0;
    if (fileType != SCA_DUP_CONFIG_FILE_TYPE || !obj.GetField("ProductType", &productType) ||
        productType != m_productConfig->GetProductType())
        return p.Error("The specified configuration file is invalid.");

    // Read as the clear copy is read: each password as the file holds it.
    SCA_BackupSecrets::AsClearCopy(&obj);
    // The passwords of a copy of user.conf this server's key opens are
    // compared and taken in clear; one it does not open arrives empty.
    SCA_BackupSecrets::OpenSealed(&obj);
    // Checked whole first: a backup that does not read in full changes
    // nothing of the server's, and the answer says why.
    std::string reason;
    if (!SCA_DupConfigUser::CheckBackup(m_productConfig, &obj, fileVersion, &reason)) {
        AddErrorMessage(p.Page(), 200, 1, "Cannot restore product configuration: %s.", reason.c_str());
        return 1;
    }
    if (!CheckRestoreRights(web, &obj))
        return 1;
    // A backup that would leave no login able to change the login mode back
    // is refused before anything stops (the restore checks it again).
    if (m_service->Read([&] { return m_service->WouldLockOut(&obj); })) {
        AddErrorMessage(p.Page(), 200, 1, "Cannot restore product configuration: %s.",
                        SCA_UserConfigParts::LockedOutReason());
        return 1;
    }
    // The passwords the backup holds, to tell after the restore which of
    // them the server holds (one sealed with another server's key does not
    // open here and arrives empty).
    const std::vector<SCA_BackupSecrets::Held> held = SCA_BackupSecrets::HeldBy(&obj);
    std::vector<std::string> withoutSecret;
    // A file the save could not replace refuses the backup before anything
    // stops, and so does a data root that takes no copy of the file it
    // replaces: the searches still run.
    if (!m_service->Read([&] { return m_service->CanReplaceConfig(&obj, 1, &reason); })) {
        AddErrorMessage(p.Page(), 200, 1, "Cannot restore product configuration: %s; nothing is restored.",
                        reason.c_str());
        return 1;
    }
    std::string aside;
    if (!m_service->Read([&] { return m_service->KeepReplacedConfig(&aside); }))
        return p.Error("Cannot keep a copy of the current configuration; nothing is restored.");
    // Only a backup that passed every check stops the searches, and only for
    // a user who may stop them.
    if (!m_service->StopTasksToReplace(GetSessionRights(web), GetDebugLevel(), &reason, SCA_DupWebWaiter(this))) {
        AddErrorMessage(p.Page(), 200, 1, "Cannot restore product configuration: %s.", reason.c_str());
        return 1;
    }
    // A text longer than its place holds is cut there: named below.
    SPP_TextsCut cut;
    switch (m_service->RestoreConfig(&obj, &withoutSecret)) {
    case SCA_PelimorService::Restored::Done: break;
    case SCA_PelimorService::Restored::NotRead: return p.Error("Cannot restore product configuration.");
    case SCA_PelimorService::Restored::NotSaved: return p.Error("Cannot save product configuration file.");
    case SCA_PelimorService::Restored::LocksOut:
        AddErrorMessage(p.Page(), 200, 1, "Cannot restore product configuration: %s.",
                        SCA_UserConfigParts::LockedOutReason());
        return 1;
    }
    SCA_REPORT(SCA_LEVEL_INFO, "Product configuration restored from a backup file; the replaced one is kept as %s",
               aside.empty() ? "(none)" : aside.c_str());
    SCA_ConfigObj served("UserConfig");
    if (m_service->Read([&] { return m_userConfig->Serialize(&served, SPP_SECRET_PLACEHOLDER); })) {
        const std::vector<std::string> missing = SCA_BackupSecrets::Missing(&served, held);
        withoutSecret.insert(withoutSecret.end(), missing.begin(), missing.end());
    }
    served.Clear();
    if (withoutSecret.empty() && cut.Names().empty()) {
        p.Page()->RedirectTo("restart_server");
        return 1;
    }
    // The user is told which passwords and texts to set again.
    std::string told = "Product configuration restored.";
    if (!withoutSecret.empty()) {
        const std::string names = SCA_BackupSecrets::Joined(withoutSecret);
        SCA_REPORT(SCA_LEVEL_WARNING, "Restored without their password: %s", SCA_ShownText(names).c_str());
        told += " Restored without their password (set it again): " + names + ".";
    }
    if (!cut.Names().empty()) {
        const std::string names = SCA_BackupSecrets::Joined(SCA_BackupSecrets::CutLabels(cut.Names()));
        SCA_REPORT(SCA_LEVEL_WARNING, "Restored cut short: %s", SCA_ShownText(names).c_str());
        told += " Restored cut short, being longer than the server holds (set it again): " + names + ".";
    }
    AddMessage(p.Page(), 200, "info_message", "restart_server", "%s", told.c_str());
    return 1;
}

int SCA_DupWebSrv::CheckRestoreRights(tagSCA_HTTP_WEB_DATA* web, SCA_ConfigObj* restored)
{
    // The restore takes the file's lists whole: a list the file lacks is
    // emptied, so it counts as an empty one.
    static const char* const kLists[] = {"CommandList", "PeriodicJobs", "NetShares", "CustomRules", "SpaceMonitors"};
    auto failed = [&]() {
        AddErrorMessage(&web->reply->page, 200, 1, "Cannot restore product configuration.");
        return 0;
    };
    std::unique_ptr<SCA_ConfigObj> incoming(restored->CloneObj());
    if (!incoming)
        return failed();
    for (const char* name : kLists) {
        SCA_ConfigObj* present = nullptr;
        if (!incoming->GetField(name, &present) && !incoming->AddConfigObj(name))
            return failed();
    }
    SCA_ULONG need = m_service->RightsToReplace(incoming.get());
    incoming->Clear();
    if (need == SCA_NONE)
        return failed();
    SCA_ULONG missing = need & ~GetSessionRights(web);
    if (missing) {
        DeniedPage(web, missing & (~missing + 1));
        return 0;
    }
    return 1;
}
