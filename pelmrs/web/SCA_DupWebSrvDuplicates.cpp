// The ad-hoc search page: all local disks, or the directories and shares
// typed by the user, become a new command with a generated name, which is
// saved and started at once.
//
// The disks are the type-1 volumes of SCA_DiskVolumeList::Update (local file
// systems of the mount table); a share given as //host/share is searched
// where it is mounted. The name is chosen and the command added under the
// configuration lock in one step, so two searches at once never get one
// name; the start waits with no lock held and the page goes on with the
// command's id.
#include "SCA_WebFormPage.h"

#include "SCA_DiskVolumeList.h"
#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupTaskManager.h"
#include "SCA_Path.h"
#include "SCA_Report.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The parts of the text between ';', empty ones skipped, each read as a
// field that shows a path (sca_web::PostedText).
std::vector<std::string> SplitLocations(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find(';', at);
        if (end == std::string::npos)
            end = text.size();
        if (end > at)
            out.push_back(sca_web::PostedText(text.substr(at, end - at)));
        at = end + 1;
    }
    return out;
}

} // namespace

int SCA_DupWebSrv::SearchDuplicates(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    SCA_HttpPage* page = e.Page();
    if (e.IsGet()) {
        if (!e.Open("Search Duplicate Files", "resources/duplicates.js"))
            return 0;
        page->AddString("<form method='POST' name='duplicates_form' action='duplicates'>");
        e.TokenField();
        page->AddString("<input type=hidden id='submit_mode' name='submit_mode' value='SEARCH'>");
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='duplicates'>");
        page->AddString("<tr><td style='padding-top: 14px;'><select id='duplicates_locations_mode' "
                        "class='duplicates_locations_mode' name='duplicates_locations_mode'>");
        page->AddString("<option value='" SCA_FMT_UL "'>Search Duplicates in All Computer Hard Disks</option>", 0u);
        page->AddString("<option value='" SCA_FMT_UL "'>Search Duplicates in Directories or Network Shares</option>",
                        1u);
        page->AddString("</select></td></tr>");
        page->AddString("<tr><td><input type='text' id='duplicates_locations_value' class='duplicates_locations_value' "
                        "name='duplicates_locations_value' maxlength=" SCA_FMT_UL "></td></tr>",
                        sca_web::FieldMaxLength(SCA_DUP_WEB_PATH_MAX));
        page->AddString("</table>");
        page->AddString("<center><input type='submit' value='Search'>");
        page->AddString("<input type='button' value='Cancel' data-location='status'></center>");
        page->AddString("</form>");
        e.Footer();
        return 1;
    }
    SCA_ULONG mode = 0;
    int r = SCA_WebFormPage::Number(e.Form(), "duplicates_locations_mode", &mode);
    if (r == SCA_DUP_WEB_ABSENT) {
        AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::SearchDuplicates: cannot access locations mode.");
        return 1;
    }
    if (r == SCA_DUP_WEB_BAD || mode > 1) {
        AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::SearchDuplicates: invalid locations mode - " SCA_FMT_UL, mode);
        return 1;
    }
    auto command = std::make_unique<SCA_DupCommand>(GetUserConfig());
    if (mode == 1) {
        // The field takes what a folder field takes (the shown form of the
        // longest path); each folder in it, the bytes of a path.
        std::string value;
        if (!e.FormText("duplicates_locations_value", sca_web::FieldMaxLength(SCA_DUP_WEB_PATH_MAX), &value, nullptr))
            return 1;
        std::vector<std::string> parts = SplitLocations(value);
        for (const std::string& part : parts)
            if (part.size() > SCA_DUP_WEB_PATH_MAX) {
                e.RefuseLongField("duplicates_locations_value");
                return 1;
            }
        if (parts.empty()) {
            AddErrorMessage(page, 200, 1, "Enter at least one directory or network share to process.");
            return 1;
        }
        for (const std::string& part : parts)
            if (!command->AddInputDir(part.c_str())) {
                AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::SearchDuplicates: cannot add input direcrtory.");
                return 1;
            }
    } else {
        command->GetInputs()->Clear();
        SCA_DiskVolumeList volumes;
        SCA_ULONG error = 0;
        if (!volumes.Update(&error)) {
            AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::SearchDuplicates: cannot get disk volume list.");
            return 1;
        }
        for (SCA_ListItem<SCA_DiskVolume*>& it : volumes)
            if (it.element && it.element->GetType() == SCA_VOLUME_FIXED &&
                !command->AddInputDir(it.element->GetPath())) {
                AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::SearchDuplicates: cannot add input disk.");
                return 1;
            }
    }
    if (IsSystemAccount() && command->IncludesNetworkLocations()) {
        if (!e.Open("Warning", nullptr, 0))
            return 0;
        ShowSystemAccountWarning(page, "Pelimor", "status");
        return 1;
    }
    for (SCA_ListItem<SCA_ULONG>& item : *command->GetInputs())
        if (!item.name || !SCA_IsPathExists(item.name)) {
            AddErrorMessage(page, 200, 1, "One or more of the specified directories does not exist.");
            return 1;
        }
    std::string base =
        mode == 0 ? std::string("Search Duplicates In All Disks")
                  : std::string("Search Duplicates In Director") + (command->GetInputs()->Count() == 1 ? "y" : "ies");
    SCA_ULONG id = SCA_NONE;
    std::string name = base;
    SCA_ConfigObj added("Command");
    // The command is saved before it runs; a save that fails takes it back.
    int saved = e.Change(
        [&] {
            SCA_DupCommandList* list = GetUserConfig()->GetCommandList();
            for (SCA_ULONG n = 2; list->IsCommandExists(name.c_str()); ++n)
                name = base + " " + std::to_string(n);
            command->SetName(name.c_str());
            name = command->GetName();
            SCA_DupCommand* listed = nullptr;
            if (!list->AddCommand(command.get(), &id) || !list->GetCommand(id, &listed)) {
                AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::SearchDuplicates: cannot create new command.");
                return 0;
            }
            SCA_PelimorService::NoteNewCommand(listed, &added);
            return 1;
        },
        [&] { return m_service->TakeBackNewCommand(id, &added); });
    if (!saved)
        return 1;
    SCA_ULONG taskId = 0;
    if (!m_service->StartCommand(id, 0, 0, 0, &taskId, SCA_DupWebWaiter(this))) {
        AddErrorMessage(page, 200, 1, "Cannot Start Command: %s", name.c_str());
        return 1;
    }
    page->RedirectTo("command?cid=" SCA_FMT_UL, id);
    return 1;
}
