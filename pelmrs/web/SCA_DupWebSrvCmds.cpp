// The command editing pages: adding, renaming and deleting a command, its
// inputs, its exclude directories and its options.
//
// Every request finds its command again by the id in the URL under the
// configuration lock, through the server's service; a change is made there
// and saved before the browser is redirected, and taken back when its save
// fails. Task states are read only with the lock let go (the task manager
// takes the configuration lock under its own), and the wait for a task's
// deletion holds no lock: the command is found again by its id after.
#include "SCA_WebFormPage.h"

#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupTaskManager.h"
#include "SCA_ExcludeDirs.h"
#include "SCA_Path.h"
#include "SCA_Report.h"
#include "SPP_Config.h"
#include "SPP_Product.h"
#include "SPP_RecordName.h"
#include "SPP_ReportFormat.h"
#include "SPP_ReportSaveName.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The text takes one argument, the id as SCA_ULONG. The pages pass the number read from the URL,
// so the user sees which id found no command.
constexpr char kInvalidCommand[] = "Invalid command ID - " SCA_FMT_UL;

// Pairs a stored number with the text its list shows. One table serves both directions: Options
// draws the select from it, and IsOption checks the posted number against it, so adding a row both
// offers and accepts the new value.
struct SignatureOption {
    SCA_ULONG value;
    const char* label;
};

// The order here is the order of the list on the page, not that of the numbers. The numbers are
// what SetSignatureType stores, so a row may be moved, but a new number would change what a saved
// command means. Numbers without a row are refused on a post: 3 and 4 are not listed, so IsOption
// fails for them.
constexpr SignatureOption kSignatures[] = {{0, "SHA256"}, {7, "SHA512"},  {1, "SHA1"},
                                           {2, "MD5"},    {5, "BLAKE2S"}, {6, "BLAKE2B"}};
constexpr SignatureOption kPerfModes[] = {{0, "Full Speed"}, {1, "Medium Speed"}, {2, "Low Speed"}};

// Taking the table by reference lets the compiler supply its length N, so a table can grow without
// a count to keep in step. A value that matches no row, such as 3 in kPerfModes with its rows 0 to
// 2, runs through the whole table and gives false.
template <std::size_t N>
bool IsOption(const SignatureOption (&table)[N], SCA_ULONG value)
{
    for (const SignatureOption& o : table)
        if (o.value == value)
            return true;
    return false;
}

// Marks the row equal to current as selected. When current matches no row, no option is marked,
// and a browser then shows the first one of the list; the report format list in EditCommandOptions
// adds a row of its own for that case.
template <std::size_t N>
void Options(SCA_HttpPage* page, const SignatureOption (&table)[N], SCA_ULONG current)
{
    for (const SignatureOption& o : table)
        page->AddString("<option value='" SCA_FMT_UL "'%s>%s</option>", o.value, o.value == current ? " selected" : "",
                        o.label);
}

// The input or exclude directory form of the add and edit pages.
void DirForm(SCA_WebFormPage& e, const char* action, SCA_ULONG cid, const char* didPart, const char* tableClass,
             const char* label, const char* field, const char* value, const char* submit, int toolbar)
{
    // The caller has already opened the page; this writes the form and ends with the footer, so
    // nothing may be added to the page after it. didPart is put right behind the command id and
    // must bring its own "&": with cid 5 and "&did=2" the form posts to
    // "command_edit_dir?cid=5&did=2", while the add form passes an empty text.
    SCA_HttpPage* page = e.Page();
    page->AddString("<form method='POST' action='%s?cid=" SCA_FMT_UL "%s'>", action, cid, didPart);
    // The token has to stand inside the form element, as a browser sends just the fields of the
    // form that is submitted.
    e.TokenField();
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='%s'>", tableClass);
    // The text field is used twice, as the style class and as the name of the input. ChangeDir
    // reads the posted path under the same DirList field, so both sides stay in step as long as
    // the name comes from the table.
    page->AddString(
        "<tr><td>%s</td><td><input type='text' class='%s' name='%s' maxlength=" SCA_FMT_UL " value='%s'></td></tr>",
        label, field, field, sca_web::FieldMaxLength(SCA_DUP_WEB_PATH_MAX), sca_web::FieldText(value).c_str());
    page->AddString("</table>");
    if (toolbar)
        page->AddString("<div class='toolbar'>");
    page->AddString("<input type=submit value='%s'>", submit);
    page->AddString("<input type='button' value='Cancel' data-back>");
    if (toolbar)
        page->AddString("</div>");
    page->AddString("</form>");
    e.Footer();
}

// Sends the browser back to the page target of the command once a change
// was saved (a failed one answered the error page).
int ShowAfter(SCA_WebFormPage& e, int saved, const char* target, SCA_ULONG cid)
{
    // The result is 1 in both cases because the request has been answered either way. With saved
    // at 0 the reply already holds the message that tells why, and a redirect would take the
    // browser away from it.
    if (saved)
        e.Page()->RedirectTo("%s?cid=" SCA_FMT_UL, target, cid);
    return 1;
}

// The input and exclude directory lists differ in their texts, their pages
// and how an entry is added, found, changed and dropped; their add, edit and
// delete pages are otherwise the same.
struct DirList {
    // ChangeDir passes this both to the form it draws and to the read of the post, so the two
    // cannot differ within one list.
    const char* field; // the form field and its input's class
    const char* addTitle;
    // The form posts back to the page that drew it: this must be the URL name under which the
    // matching add page is served, and the same holds for editAction and the two delete actions.
    const char* addAction;
    const char* editTitle;
    const char* editAction;
    const char* tableClass;
    const char* label;
    int toolbar; // the buttons in a toolbar division
    const char* emptyText; // the answer to an empty path
    const char* refusedText; // the answer to a path the list refuses
    // 1 when the path was stored (added, or set on the entry did).
    int (*add)(SCA_DupCommand* c, const std::string& path);
    // Like path and erase, this takes did as a position that is known to exist and does not check
    // it again. FindDirCommand has to accept the entry through has first, under the same hold of
    // the lock.
    int (*set)(SCA_DupCommand* c, SCA_ULONG did, const std::string& path);
    // The stored path of the entry did.
    const char* (*path)(SCA_DupCommand* c, SCA_ULONG did);
    // A format with one SCA_ULONG argument, the entry id. It is handed to AddErrorMessage as the
    // format itself, so a new list's text must hold exactly that conversion.
    const char* invalidId;
    const char* deleteTitle;
    const char* deleteAction;
    // A function and not a ready text: a lambda without captures turns into a plain pointer, which
    // lets the tables be constexpr, and the SCA_HtmlText is made when a confirmation page is
    // drawn.
    SCA_HtmlText (*deleteQuestion)();
    const char* deleteAllTitle;
    const char* deleteAllAction;
    SCA_HtmlText (*deleteAllQuestion)();
    // The page shown after a saved change, with the command's id added by ShowAfter. Inputs are
    // listed on the command's own page, exclude directories on a page of their own.
    const char* back;
    // Tells whether the position did holds an entry. This is the one check that stands before
    // path, set and erase, which use the entry without asking again.
    bool (*has)(SCA_DupCommand* c, SCA_ULONG did);
    // Entry ids are positions, so the entries behind the erased one move up by one: after 1 is
    // erased, the former 2 is reached as 1.
    void (*erase)(SCA_DupCommand* c, SCA_ULONG did);
    void (*clear)(SCA_DupCommand* c);
};

// The values are matched to the members of DirList by their order alone. Many neighbours have the
// same type, so two swapped texts would still compile and show up as a wrong title or a form that
// posts to the wrong page. A member added to DirList needs its value at the same place in both
// tables.
constexpr DirList kInputDirs = {
    "input_dir",
    "Add Input Directory",
    "command_add_dir",
    "Edit Input Directory",
    "command_edit_dir",
    "input_dir",
    "Input Directory:",
    1,
    "Enter a directory to search.",
    "Cannot add input directory.",
    [](SCA_DupCommand* c, const std::string& path) { return c->AddInputDir(path.c_str()) ? 1 : 0; },
    [](SCA_DupCommand* c, SCA_ULONG did, const std::string& path) {
        // A folder another entry holds is not listed twice.
        SCA_ULONG at = 0;
        // The counter steps in the first part of the condition, so it moves on for each item
        // whatever the rest decides. The entry being edited is passed over, which lets a form
        // saved unchanged succeed. With "/a" and "/b" stored, setting entry 1 to "/a" meets the
        // equal name at 0 and is refused, while setting it to "/b" goes through. The comparison is
        // by exact text, so "/a" and "/a/" count as different.
        for (SCA_ListItem<SCA_ULONG>& item : *c->GetInputs())
            if (at++ != did && item.name && path == item.name)
                return 0;
        // The item is used without a null check, as FindDirCommand has just found it under the
        // lock still held. The name is changed in place, so the entry keeps its position and the
        // ids of the others stay as they are.
        c->GetInputs()->GetListItemByPos(did)->SetName(path.c_str());
        return 1;
    },
    [](SCA_DupCommand* c, SCA_ULONG did) {
        // An item may have no name; the form then gets an empty text instead of a null pointer.
        const char* name = c->GetInputs()->GetListItemByPos(did)->name;
        return name ? name : "";
    },
    "Invalid input directory ID - " SCA_FMT_UL,
    "Delete Input Directory",
    "command_delete_dir",
    [] { return SCA_HtmlText::Literal("<p>Are you sure you would like to delete the input directory?</p>"); },
    "Delete All Input Directories",
    "command_delete_dirs",
    [] { return SCA_HtmlText::Literal("<p>Are you sure you would like to delete all input directories?</p>"); },
    "edit_command",
    [](SCA_DupCommand* c, SCA_ULONG did) { return c->GetInputs()->GetListItemByPos(did) != nullptr; },
    [](SCA_DupCommand* c, SCA_ULONG did) { c->GetInputs()->DeleteItemByPos(did); },
    [](SCA_DupCommand* c) { c->GetInputs()->Clear(); },
};

// The scanner leaves out absolute directories only; a path it would refuse
// is not stored.
int IsExcludable(const std::string& path)
{
    // NormalizePath is called for its verdict. The normal form it writes is dropped, so the list
    // holds the path as the form gave it.
    std::string normal;
    return SCA_ExcludeDirs::NormalizePath(path.c_str(), &normal) ? 1 : 0;
}

// The exclude list is a configuration object in which each directory is a field: the path is the
// field's name and its value is empty. This turns a position into that field, or null when there
// is none. The pointer leads into the command's own list, so it is to be used under the
// configuration lock and not kept past a change of the list.
SCA_Field* ExcludeDir(SCA_DupCommand* c, SCA_ULONG did)
{
    SCA_Field* field = nullptr;
    return c->GetExcludeDirs()->GetFieldByIndex(did, &field) ? field : nullptr;
}

// Filled in the order of DirList like kInputDirs. What differs in behaviour is the storage, fields
// of a configuration object instead of list items, and the check of each path by IsExcludable
// before it is stored.
constexpr DirList kExcludeDirs = {
    "exclude_dir",
    "Add Exclude Directory",
    "command_add_exclude_dir",
    "Edit Exclude Directory",
    "command_edit_exclude_dir",
    "add_exclude_dir",
    "Exclude Directory:",
    0,
    "Enter a directory to exclude.",
    "Cannot add exclude directory.",
    [](SCA_DupCommand* c, const std::string& path) {
        // A directory already in the list counts as added: IsFieldExists ends the test before
        // AddField, so sending the same form twice leaves one entry and still leads back to the
        // list. The path check comes first, so a path the scanner would refuse gets the refused
        // answer.
        SCA_ConfigObj* dirs = c->GetExcludeDirs();
        return IsExcludable(path) && (dirs->IsFieldExists(path.c_str()) || dirs->AddField(path.c_str(), "", 0)) ? 1 : 0;
    },
    [](SCA_DupCommand* c, SCA_ULONG did, const std::string& path) {
        // Checked again on a change, since an edit could otherwise put in a path that the add page
        // turns down.
        if (!IsExcludable(path))
            return 0;
        // A folder another entry holds is not listed twice: the command
        // would then be refused where it comes back from a client.
        for (SCA_ULONG at = 0; at < c->GetExcludeDirs()->GetFieldCount(); ++at)
            if (at != did && path == ExcludeDir(c, at)->GetName())
                return 0;
        // Renaming the field is the whole change, as the path is its name. ExcludeDir is used
        // without a null check here and in the loop above: the loop stays below the field count,
        // and did was accepted by FindDirCommand.
        ExcludeDir(c, did)->SetName(path.c_str());
        return 1;
    },
    [](SCA_DupCommand* c, SCA_ULONG did) { return static_cast<const char*>(ExcludeDir(c, did)->GetName()); },
    "Invalid exclude directory ID - " SCA_FMT_UL,
    "Delete Exclude Directory",
    "command_delete_exclude_dir",
    [] { return SCA_HtmlText::Literal("<p>Are you sure you would like to delete the exclude directory?</p>"); },
    "Delete All Exclude Directories",
    "command_delete_exclude_dirs",
    [] { return SCA_HtmlText::Literal("<p>Are you sure you would like to delete all exclude directories?</p>"); },
    "command_edit_exclude_dirs",
    [](SCA_DupCommand* c, SCA_ULONG did) { return ExcludeDir(c, did) != nullptr; },
    [](SCA_DupCommand* c, SCA_ULONG did) { c->GetExcludeDirs()->DeleteFieldByIndex(did); },
    [](SCA_DupCommand* c) { c->GetExcludeDirs()->Clear(); },
};

// The command the URL's "cid" names, and with an entry id the entry "did"
// names too (call under the configuration lock): the command, or null after
// the error page.
SCA_DupCommand* FindDirCommand(SCA_WebFormPage& e, const DirList& list, SCA_ULONG cid, const SCA_ULONG* did)
{
    // The pointer returned is good for as long as the caller holds the lock. That is why the pages
    // call this inside each Read or Change instead of carrying a command from one to the next.
    SCA_DupCommand* c = e.FindUrlCommand(cid);
    if (!c) {
        e.srv->AddErrorMessage(e.Page(), 200, 1, kInvalidCommand, cid);
        return nullptr;
    }
    // A null did means that no entry is asked for, as on the add and delete all pages. Otherwise
    // HasUrlId comes first, so a URL with no "did" is refused instead of acting on whatever number
    // UrlId gave for it. The list is asked last, and a position past its end ends here too.
    if (did && (!e.HasUrlId("did") || !list.has(c, *did))) {
        e.srv->AddErrorMessage(e.Page(), 200, 1, list.invalidId, *did);
        return nullptr;
    }
    return c;
}

// Adds a directory to the list, or with editing changes the one the URL's
// "did" names: GET shows the form, POST adds or changes.
int ChangeDir(SCA_WebFormPage& e, const DirList& list, int editing)
{
    SCA_HttpPage* page = e.Page();
    SCA_ULONG cid = e.UrlId("cid");
    SCA_ULONG did = e.UrlId("did");
    // Null when adding, so that FindDirCommand does not demand a "did" the add page's URL does not
    // carry.
    const SCA_ULONG* entry = editing ? &did : nullptr;
    if (e.IsGet())
        return e.Read([&] {
            // In the lambdas of Read the result is the page's own: 1 once something was answered,
            // an error page included, and 0 when the page could not be opened. In the lambda of
            // Change below, 0 means instead that nothing is to be saved.
            SCA_DupCommand* c = FindDirCommand(e, list, cid, entry);
            if (!c)
                return 1;
            // The command and the entry are looked up before the page is opened, so a bad id is
            // answered with the error alone and not in the middle of a form.
            if (!e.Open(editing ? list.editTitle : list.addTitle))
                return 0;
            if (editing) {
                // Built as a named string because DirForm takes a plain pointer, which must stay
                // good for the whole call. For entry 2 it is "&did=2".
                std::string didPart = "&did=" + std::to_string(did);
                DirForm(e, list.editAction, cid, didPart.c_str(), list.tableClass, list.label, list.field,
                        list.path(c, did), "Save", list.toolbar);
            } else {
                DirForm(e, list.addAction, cid, "", list.tableClass, list.label, list.field, "", "Add", list.toolbar);
            }
            return 1;
        });
    std::string path;
    // The field is read before the lock is taken. A zero result means that the refusal is already
    // in the reply, so the page just ends.
    if (!e.FormStoredText(list.field, SCA_DUP_WEB_PATH_MAX, &path, nullptr))
        return 1;
    // Each 0 below leaves the configuration unsaved with its message already written, and
    // ShowAfter then adds no redirect.
    int saved = e.Change([&] {
        SCA_DupCommand* c = FindDirCommand(e, list, cid, entry);
        if (!c)
            return 0;
        // Tested after the lookup, so a wrong id is reported as such even when the path is empty
        // too.
        if (path.empty()) {
            e.srv->AddInfoMessage(page, 200, 1, "%s", list.emptyText);
            return 0;
        }
        // Both functions refuse without having changed the list, so the return of 0 leaves nothing
        // to take back.
        if (!(editing ? list.set(c, did, path) : list.add(c, path))) {
            e.srv->AddInfoMessage(page, 200, 1, "%s", list.refusedText);
            return 0;
        }
        return 1;
    });
    return ShowAfter(e, saved, list.back, cid);
}

// Deletes one directory of the list (GET asks first, POST deletes).
int DeleteDir(SCA_WebFormPage& e, const DirList& list)
{
    SCA_ULONG cid = e.UrlId("cid");
    SCA_ULONG did = e.UrlId("did");
    if (e.IsGet())
        return e.Read([&] {
            // The entry is checked before the question is asked, so the user is not asked to
            // confirm the deletion of something that is not there.
            if (!FindDirCommand(e, list, cid, &did))
                return 1;
            // The URL carries both ids on to the POST; nothing about the question is remembered on
            // the server between the two requests.
            return e.Confirm(list.deleteTitle,
                             std::string(list.deleteAction) + "?cid=" + std::to_string(cid) +
                                 "&did=" + std::to_string(did),
                             list.deleteQuestion());
        });
    int saved = e.Change([&] {
        // Looked up anew: the GET and the POST are separate requests, and the command or the entry
        // can be gone by the time the user confirms.
        SCA_DupCommand* c = FindDirCommand(e, list, cid, &did);
        if (!c)
            return 0;
        list.erase(c, did);
        return 1;
    });
    return ShowAfter(e, saved, list.back, cid);
}

// Deletes every directory of the list (GET asks first, POST deletes).
int DeleteDirs(SCA_WebFormPage& e, const DirList& list)
{
    SCA_ULONG cid = e.UrlId("cid");
    if (e.IsGet())
        return e.Read([&] {
            // No entry id is passed, as the command alone decides whether the page makes sense. An
            // empty list is accepted as well: clearing it changes nothing, and the browser goes
            // back to the list as usual.
            if (!FindDirCommand(e, list, cid, nullptr))
                return 1;
            return e.Confirm(list.deleteAllTitle, std::string(list.deleteAllAction) + "?cid=" + std::to_string(cid),
                             list.deleteAllQuestion());
        });
    int saved = e.Change([&] {
        SCA_DupCommand* c = FindDirCommand(e, list, cid, nullptr);
        if (!c)
            return 0;
        list.clear(c);
        return 1;
    });
    return ShowAfter(e, saved, list.back, cid);
}

} // namespace

// --- add_command} // namespace

// --- add_command

int SCA_DupWebSrv::AddCommand(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    SCA_HttpPage* page = e.Page();
    if (e.IsGet()) {
        if (!e.Open("Add Duplicate Files Search Command"))
            return 0;
        page->AddString("<form method='POST' action='add_command'>");
        e.TokenField();
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='command'>");
        page->AddString("<tr><td>Command Name:</td><td><input type='text' class='command_entry' id='command_name' "
                        "name='command_name' maxlength=" SCA_FMT_UL " value=''></td></tr>",
                        sca_web::FieldMaxLength(SCA_DUP_WEB_NAME_MAX));
        page->AddString("</table>");
        page->AddString("<input type=submit value='Add'>");
        page->AddString("<input type='button' value='Cancel' data-location='status'>");
        page->AddString("</form>");
        e.Footer();
        return 1;
    }
    // The checks run from the cheapest to the one that changes something: the field itself, the
    // form of the name, whether it is taken, and then the service's own add.
    std::string name;
    int present = 0;
    if (!e.FormStoredText("command_name", SCA_DUP_WEB_NAME_MAX, &name, &present))
        return 1;
    // The name as every door checks a new command's name.
    if (const SPP_NAME_FAULT fault = SPP_CheckCommandName(name.c_str())) {
        // A zero fault is a good name, so this branch is entered for faults alone. A blank name
        // gets its own text; the other faults share the second one.
        AddInfoMessage(page, 200, 1, "%s",
                       fault == SPP_NAME_BLANK ? "Please, enter a unique command name."
                                               : "The command name contains one or more special characters.");
        return 1;
    }
    // This gives the usual case a clear message. The lock is let go again before AddCommand below,
    // so another request may add the same name in between; the result of the service call is what
    // decides, and its failure is answered separately.
    if (e.Read([&] { return e.User()->IsCommandExists(name.c_str()); })) {
        AddInfoMessage(page, 200, 1, "%s - Command Already Exists", name.c_str());
        return 1;
    }
    SCA_ULONG id = 0;
    // Set up before the service call whose failure it goes with, and handed to Refused when that
    // call returns 0. Keep this order when a call is added; the rename and delete pages do the
    // same.
    SCA_ThreadErrors errors;
    if (!m_service->AddCommand(name.c_str(), &id))
        return e.Refused("Cannot add command", errors);
    page->RedirectTo("status");
    return 1;
}

// --- edit_command

int SCA_DupWebSrv::EditCommand(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    SCA_HttpPage* page = e.Page();
    SCA_ULONG cid = e.UrlId("cid");
    // Its Save changes nothing: each edit was saved when it was made.
    return e.Read([&] {
        // The whole page is drawn inside this one Read, because the command's name and its inputs
        // are used down to the last row.
        SCA_DupCommand* c = e.FindUrlCommand(cid);
        if (!c) {
            AddErrorMessage(page, 200, 1, kInvalidCommand, cid);
            return 1;
        }
        if (e.IsPost()) {
            // Save acts as a last check: a command with nothing to search is pointed out while the
            // user is still on its page. The inputs come before the account check, which has
            // nothing to look at in an empty list.
            if (c->GetInputs()->Count() == 0) {
                AddInfoMessage(page, 200, 1, "Please, add one or more disks or directories to search.");
                return 1;
            }
            // Shown when the server runs under the system account and the command reaches over the
            // network. It is a warning page and takes nothing back: the command stays as it was
            // saved.
            if (IsSystemAccount() && c->IncludesNetworkLocations()) {
                if (!e.Open("Warning", nullptr, 0))
                    return 0;
                ShowSystemAccountWarning(page, "Pelimor", "status");
                return 1;
            }
            page->RedirectTo("status");
            return 1;
        }
        if (!e.IsGet())
            return 1;
        std::string title = sca_web::ShortName(c->GetName(), 40);
        page->AddCssFile("resources/ddmenu.css", "all");
        page->AddScript("resources/ddmenu.js", "text/javascript");
        if (!e.Open(title.c_str()))
            return 0;
        page->AddString("<form method='POST' action='edit_command?cid=" SCA_FMT_UL "'>", cid);
        e.TokenField();
        SCA_List<SCA_ULONG>* inputs = c->GetInputs();
        // Taken once for the row classes; it stays true during the loop, as the lock is held and
        // nothing here changes the list.
        std::size_t count = inputs->Count();
        if (count) {
            page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='command_dirs_header'>");
            page->AddString(
                "<tr><th style='padding: 0px;' width=28></th><th>Directory</th><th width=72>Tools</th></tr>");
            page->AddString("</table>");
            page->AddString("<div class='command_dirs'>");
            page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='command_dirs'>");
            std::size_t pos = 0;
            // The position is also the "did" in the links of each row, so it must rise by one for
            // each item, in the order GetListItemByPos counts. An item left out of the display
            // would still have to be counted.
            for (SCA_ListItem<SCA_ULONG>& item : *inputs) {
                // The header is a table of its own, so the columns line up through widths given in
                // both. They stand in the first row alone, which is enough to set them for the
                // table.
                page->AddString("<tr class='%s'><td style='text-align: center;'%s><img src='resources/folder_16px.png' "
                                "align=top></td><td>%s</td>",
                                sca_web::RowClass(pos, count), pos == 0 ? " width=28" : "",
                                sca_web::ShortName(item.name, 52).c_str());
                page->AddString("<td%s><center>", pos == 0 ? " width=76" : "");
                page->AddString("<a href='command_edit_dir?cid=" SCA_FMT_UL "&did=" SCA_FMT_UL
                                "'><img title='Edit Directory' align=top src='resources/options_16px.png'></a>",
                                cid, static_cast<SCA_ULONG>(pos));
                page->AddString("<a href='command_delete_dir?cid=" SCA_FMT_UL "&did=" SCA_FMT_UL
                                "'><img title='Delete Directory' align=top src='resources/delete_16px.png'></a>",
                                cid, static_cast<SCA_ULONG>(pos));
                page->AddString("</center></td></tr>");
                ++pos;
            }
            page->AddString("</table>");
            page->AddString("</div>");
        } else {
            // A note within the open page, not an answer that ends the request: the toolbar with
            // the Add button follows it.
            AddInfoMessage(page, 20, 0, "Add one or more disks or directories to search.");
        }
        page->AddString("<div class='toolbar'>");
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='command_control'><tr><td>");
        page->AddString("<input type='button' value='Add' data-location='command_add_dir?cid=" SCA_FMT_UL "'>", cid);
        page->AddString(
            "<input type='button' value='Delete All' data-location='command_delete_dirs?cid=" SCA_FMT_UL "'>", cid);
        page->AddString("</td><td>");
        page->AddString("<div class='command_menu'><a href='#' class='ddmenu' rel='ddmenu[click]'>Edit Command <img "
                        "src='resources/down.gif'></a></div>");
        page->AddString("<div id='ddmenu' class='anylinkcss'><ul>");
        page->AddString("<li><a href='edit_command_options?cid=" SCA_FMT_UL "'>Advanced Options</a></li>", cid);
        page->AddString("<li><a href='command_edit_exclude_dirs?cid=" SCA_FMT_UL "'>Exclude Directories</a></li>", cid);
        page->AddString("<li><a href='edit_command_rules?cid=" SCA_FMT_UL "'>File Matching Rules</a></li>", cid);
        page->AddString("<li><a href='edit_command_actions?cid=" SCA_FMT_UL "'>Removal Actions</a></li>", cid);
        page->AddString("<li><a href='rename_command?cid=" SCA_FMT_UL "'>Rename Command</a></li>", cid);
        page->AddString("</ul></div>");
        page->AddString("</td><td>");
        page->AddString("<input type=submit value='Save'>");
        page->AddString("<input type='button' value='Close' data-location='status'>");
        page->AddString("</td></tr></table>");
        page->AddString("</div>");
        page->AddString("</form>");
        e.Footer();
        return 1;
    });
}

// --- edit_command_options

int SCA_DupWebSrv::EditCommandOptions(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    SCA_HttpPage* page = e.Page();
    SCA_ULONG cid = e.UrlId("cid");
    if (e.IsPost()) {
        // Every field is read and checked before the command is touched, so
        // a refused value stores nothing.
        SCA_ULONG limit = SPP_GetMaxProcThreads(m_productConfig->GetProductType());
        std::string title, history, maxSets, hostName, reportFile;
        SCA_ULONG perfMode = 0, scanners = 0, signature = 0, threads = 0, format = 0;
        // Each flag tells whether the form carried its field at all. A field left out keeps the
        // command's setting, which a plain 0 or an empty text could not express.
        int hasTitle = 0, hasPerf = 0, hasScanners = 0, hasSignature = 0, hasHistory = 0, hasMaxSets = 0;
        int hasThreads = 0, hasHost = 0, hasFormat = 0, hasFile = 0;
        // The chain stops at the first field that cannot be read. That call has written the
        // refusal, so one message is shown and the fields after it are not looked at.
        if (!e.FormStoredText("report_title", SCA_DUP_WEB_NAME_MAX, &title, &hasTitle) ||
            !e.FormNumber("perf_mode", &perfMode, &hasPerf) || !e.FormNumber("scanners", &scanners, &hasScanners) ||
            !e.FormNumber("signature_type", &signature, &hasSignature) ||
            !e.FormText("report_history", 32, &history, &hasHistory) ||
            !e.FormText("max_sets", 32, &maxSets, &hasMaxSets) || !e.FormNumber("threads", &threads, &hasThreads) ||
            !e.FormStoredText("host_name", SCA_DUP_WEB_NAME_MAX, &hostName, &hasHost) ||
            !e.FormNumber("command_report_format", &format, &hasFormat) ||
            !e.FormStoredText("command_report_file", SCA_DUP_WEB_PATH_MAX, &reportFile, &hasFile))
            return 1;
        // RefuseField writes the answer; the comma then makes the page return 1, as the other
        // answered requests do. Inside the Change below its result is returned as it is, to keep
        // the command from being saved.
        if (hasPerf && !IsOption(kPerfModes, perfMode))
            return e.RefuseField("perf_mode"), 1;
        if (hasSignature && !IsOption(kSignatures, signature))
            return e.RefuseField("signature_type"), 1;
        // A format the form does not list is taken only as the command's
        // own, kept (checked below, once the command is found).
        if (hasFormat && !SPP_FindReportFormat(format))
            return e.RefuseField("command_report_format"), 1;
        // Both numbers are first read as text, so that an empty field, which keeps the setting,
        // can be told from 0. A history of "abc" becomes 0 here and later the user configuration's
        // largest number of report files; "25" stays 25.
        SCA_ULONG historyValue = 0, maxSetsValue = 0;
        if (hasHistory && !history.empty() &&
            SCA_WebFormPage::Number(e.Form(), "report_history", &historyValue) == SCA_DUP_WEB_BAD)
            historyValue = 0;
        // Stricter than the history: a text that is not a number refuses the whole form. A 0
        // passes and is stored further down as 10000.
        if (hasMaxSets && !maxSets.empty() &&
            SCA_WebFormPage::Number(e.Form(), "max_sets", &maxSetsValue) == SCA_DUP_WEB_BAD)
            return e.RefuseField("max_sets"), 1;
        // A browser sends nothing for a box that is not ticked, so a missing field means off and
        // needs no flag. The strings then stay empty and compare unequal to "on".
        std::string saveReport, showUsers;
        e.Form()->GetField("command_save_report", &saveReport);
        e.Form()->GetField("show_users", &showUsers);

        int saved = e.Change([&] {
            // From here to the first setter nothing is changed, so each refusal leaves the command
            // as it was. A new check belongs above the setters.
            SCA_DupCommand* c = e.FindUrlCommand(cid);
            if (!c) {
                AddErrorMessage(page, 200, 1, kInvalidCommand, cid);
                return 0;
            }
            // The second half of the format check: outside the lock the number had to be a format
            // the program knows, and here it must be one this form offers or the one the command
            // already has.
            if (hasFormat && format != c->GetSaveReportFormat() && !SPP_FindReportFormat(SPP_DOOR_WEB_COMMAND, format))
                return e.RefuseField("command_report_format");
            // The save's name as every door checks it: one its run would
            // refuse is refused here, before anything is stored.
            std::string misnamed;
            // The check looks at the pair as it will stand after the save: the posted format and
            // file name where the form has them, the stored ones otherwise. With saving switched
            // off the name is not checked, as the run writes no such report.
            if (saveReport == "on" &&
                !SPP_CheckCommandSaveName(hasFormat ? format : c->GetSaveReportFormat(),
                                          hasFile ? reportFile.c_str() : c->GetSaveReportFile(), &misnamed)) {
                AddErrorMessage(page, 200, 1, "The report file name cannot be used: %s.", misnamed.c_str());
                return 0;
            }
            // An empty title keeps the old one, and the same goes for the host name, the history
            // and the set limit.
            if (hasTitle && !title.empty())
                c->SetReportTitle(title.c_str());
            if (hasPerf)
                c->SetPerfMode(perfMode);
            // Brought into the range from 1 to the product's limit instead of being refused. With
            // a limit of 8, a 0 is stored as 1, 5 stays 5 and 20 becomes 8. The processing threads
            // are treated alike.
            if (hasScanners)
                c->SetDirScanThreads(scanners == 0 ? 1 : (scanners > limit ? limit : scanners));
            if (hasSignature)
                c->SetSignatureType(signature);
            // A 0, whether typed or left from an unreadable text, stands for the configuration's
            // largest number of report files.
            if (hasHistory && !history.empty())
                c->SetReportHistory(historyValue ? historyValue : e.User()->GetMaxReportFiles());
            if (hasMaxSets && !maxSets.empty())
                c->SetMaxDupFileSet(maxSetsValue ? maxSetsValue : 10000);
            if (hasThreads)
                c->SetStreamCount(threads == 0 ? 1 : (threads > limit ? limit : threads));
            if (hasHost && !hostName.empty())
                c->SetHostName(hostName.c_str());
            c->SetSaveReport(saveReport == "on" ? 1 : 0);
            if (hasFormat)
                c->SetSaveReportFormat(format);
            // Unlike the title and the host name, an empty file name is stored and so clears the
            // one the command had.
            if (hasFile)
                c->SetSaveReportFile(reportFile.c_str());
            c->SetShowUsers(showUsers == "on" ? 1 : 0);
            return 1;
        });
        return ShowAfter(e, saved, "edit_command", cid);
    }
    // Any request that is not a POST gets the form, filled from the command as it stands.
    return e.Read([&] {
        SCA_DupCommand* c = e.FindUrlCommand(cid);
        if (!c) {
            AddErrorMessage(page, 200, 1, kInvalidCommand, cid);
            return 1;
        }
        if (!e.Open("Duplicate Files Search Options", "resources/command.js"))
            return 0;
        page->AddString("<form method='POST' action='edit_command_options?cid=" SCA_FMT_UL "'>", cid);
        e.TokenField();
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='command' style='width: 540px;'>");
        // The length limit in the form is a help to the user; the POST reads the field with the
        // same SCA_DUP_WEB_NAME_MAX, so the two are to be changed together.
        page->AddString("<tr><td>Report Title:</td><td><input type='text' class='command_entry' name='report_title' "
                        "maxlength=" SCA_FMT_UL " value='%s'></td></tr>",
                        sca_web::FieldMaxLength(SCA_DUP_WEB_NAME_MAX), sca_web::FieldText(c->GetReportTitle()).c_str());
        page->AddString("<tr><td>Report Host Name:</td><td><input type='text' class='command_entry' name='host_name' "
                        "maxlength=" SCA_FMT_UL " value='%s'></td></tr>",
                        sca_web::FieldMaxLength(SCA_DUP_WEB_NAME_MAX), sca_web::FieldText(c->GetHostName()).c_str());
        page->AddString(
            "<tr><td>Reports History:</td><td><input type='text' class='command_entry' name='report_history' "
            "maxlength=32 value='" SCA_FMT_UL "'></td></tr>",
            c->GetReportHistory());
        page->AddString("<tr><td>Max Dup File Sets:</td><td><input type='text' class='command_entry' name='max_sets' "
                        "maxlength=32 value='" SCA_FMT_UL "'></td></tr>",
                        c->GetMaxDupFileSet());
        page->AddString("<tr><td>Dir Scan Threads:</td><td><input type='text' class='command_entry' name='scanners' "
                        "maxlength=10 value='" SCA_FMT_UL "'></td></tr>",
                        c->GetDirScanThreads());
        page->AddString("<tr><td>Processing Threads:</td><td><input type='text' class='command_entry' name='threads' "
                        "maxlength=10 value='" SCA_FMT_UL "'></td></tr>",
                        c->GetStreamCount());
        page->AddString("<tr><td>Performance Mode:</td><td><select class='command_select' name='perf_mode'>");
        Options(page, kPerfModes, c->GetPerfMode());
        page->AddString("</select></td></tr>");
        page->AddString("<tr><td>Hash Signature Type:</td><td><select class='command_select' name='signature_type'>");
        Options(page, kSignatures, c->GetSignatureType());
        page->AddString("</select></td></tr>");
        // The box, the format list and the file name share one table row. The cell opened here is
        // closed after the file name input further down.
        page->AddString("<tr><td><input type='checkbox' id='command_save_report' name='command_save_report' "
                        "class='cenable'%s>Always Save:</td><td>",
                        c->GetSaveReport() ? " checked" : "");
        page->AddString(
            "<select id='command_report_format' name='command_report_format' class='command_report_format'>");
        // A command saved in a format this form does not list (from the
        // client: Excel, JSON, the program's own) shows it, so that a save
        // of the form keeps it.
        const tagSPP_REPORT_FORMAT* own = SPP_FindReportFormat(c->GetSaveReportFormat());
        // Such a format matches no row of the loop that follows, so exactly this added option is
        // marked. A stored number the program does not know at all gives a null own and adds
        // nothing.
        if (own && !SPP_FindReportFormat(SPP_DOOR_WEB_COMMAND, own->code))
            page->AddString("<option value='" SCA_FMT_UL "' selected>%s Report To</option>", own->code, own->name);
        for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_WEB_COMMAND))
            page->AddString("<option value='" SCA_FMT_UL "'%s>%s</option>", f->code,
                            f->code == c->GetSaveReportFormat() ? " selected" : "", f->webCommandText);
        page->AddString("</select>");
        page->AddString("<input type='text' id='command_report_file' name='command_report_file' "
                        "class='command_report_file' maxlength=" SCA_FMT_UL " value='%s'></td></tr>",
                        sca_web::FieldMaxLength(SCA_DUP_WEB_PATH_MAX),
                        sca_web::FieldText(c->GetSaveReportFile()).c_str());
        page->AddString(
            "<tr><td>Process User Names:</td><td><input type='checkbox' name='show_users' class='cenable'%s>"
            "Process and Show Duplicate Files User Names</td></tr>",
            c->GetShowUsers() ? " checked" : "");
        page->AddString("</table>");
        page->AddString("<input type=submit value='Save'>");
        page->AddString("<input type='button' value='Cancel' data-location='edit_command?cid=" SCA_FMT_UL "'>", cid);
        page->AddString("</form>");
        e.Footer();
        return 1;
    });
}

// --- Inputs

int SCA_DupWebSrv::CommandAddDir(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    // The last argument is the editing switch: with 0 the URL needs a "cid" alone, and with 1 it
    // must name an existing entry as well. The four input pages and the four exclude pages differ
    // from each other in the table they pass.
    return ChangeDir(e, kInputDirs, 0);
}

int SCA_DupWebSrv::CommandEditDir(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    return ChangeDir(e, kInputDirs, 1);
}

int SCA_DupWebSrv::CommandDeleteDir(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    return DeleteDir(e, kInputDirs);
}

int SCA_DupWebSrv::CommandDeleteDirs(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    return DeleteDirs(e, kInputDirs);
}

// --- Exclude directories

int SCA_DupWebSrv::CommandEditExcludeDirs(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    SCA_HttpPage* page = e.Page();
    SCA_ULONG cid = e.UrlId("cid");
    return e.Read([&] {
        SCA_DupCommand* c = e.FindUrlCommand(cid);
        if (!c) {
            AddErrorMessage(page, 200, 1, kInvalidCommand, cid);
            return 1;
        }
        if (!e.Open("Edit Exclude Directories"))
            return 0;
        SCA_ConfigObj* dirs = c->GetExcludeDirs();
        SCA_ULONG count = dirs->GetFieldCount();
        if (count) {
            page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='exclude_dirs'>");
            // The index is what the links pass as "did", and ExcludeDir looks the field up by the
            // same index. A field that cannot be read is skipped without shifting the ids of the
            // rows after it.
            for (SCA_ULONG i = 0; i < count; ++i) {
                SCA_Field* f = nullptr;
                if (!dirs->GetFieldByIndex(i, &f) || !f)
                    continue;
                page->AddString("<tr><td style='padding: 0px;' width=28><center><img src='resources/exclude_16px.png' "
                                "align=top></center></td><td>%s</td>",
                                sca_web::ShortName(f->GetName(), 48).c_str());
                page->AddString("<td style='padding: 0px;' width=46><center>");
                page->AddString("<a href='command_edit_exclude_dir?cid=" SCA_FMT_UL "&did=" SCA_FMT_UL
                                "'><img title='Edit Exclude Dir' align=top src='resources/options_16px.png'></a>",
                                cid, i);
                page->AddString("<a href='command_delete_exclude_dir?cid=" SCA_FMT_UL "&did=" SCA_FMT_UL
                                "'><img title='Delete Exclude Dir' align=top src='resources/delete_16px.png'></a>",
                                cid, i);
                page->AddString("</center></td></tr>");
            }
            page->AddString("</table>");
        } else {
            AddInfoMessage(page, 20, 0, "No exclude directories configured.");
        }
        page->AddString("<div class='toolbar'>");
        page->AddString(
            "<input type='button' value='Add Exclude Directory' data-location='command_add_exclude_dir?cid=" SCA_FMT_UL
            "'>",
            cid);
        page->AddString(
            "<input type='button' value='Delete All' data-location='command_delete_exclude_dirs?cid=" SCA_FMT_UL "'>",
            cid);
        page->AddString("<input type='button' value='Close' data-location='edit_command?cid=" SCA_FMT_UL "'>", cid);
        page->AddString("</div>");
        e.Footer();
        return 1;
    });
}

int SCA_DupWebSrv::CommandAddExcludeDir(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    return ChangeDir(e, kExcludeDirs, 0);
}

int SCA_DupWebSrv::CommandEditExcludeDir(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    return ChangeDir(e, kExcludeDirs, 1);
}

int SCA_DupWebSrv::CommandDeleteExcludeDir(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    return DeleteDir(e, kExcludeDirs);
}

int SCA_DupWebSrv::CommandDeleteExcludeDirs(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    return DeleteDirs(e, kExcludeDirs);
}

// --- rename_command and delete_command

int SCA_DupWebSrv::RenameCommand(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    SCA_HttpPage* page = e.Page();
    SCA_ULONG cid = e.UrlId("cid");
    SCA_PelimorCommandRef command;
    // HasUrlId is asked first, so a URL without a "cid" is refused whatever number UrlId gave.
    // FindCommand fills in the name and the last task's id, which is all that is needed for the
    // busy check; that check has to run outside Read.
    if (!e.HasUrlId("cid") || !m_service->FindCommand(cid, &command)) {
        AddErrorMessage(page, 200, 1, kInvalidCommand, cid);
        return 1;
    }
    const std::string& oldName = command.name;
    SCA_ULONG lastTask = command.lastTaskId;
    // Stands before the split into GET and POST, so it covers both: a run may have begun between
    // the showing of the form and its Save.
    if (e.IsCommandBusy(lastTask)) {
        AddErrorMessage(page, 200, 1, "%s - Command is Running<br>Stop the command and try again.", oldName.c_str());
        return 1;
    }
    if (e.IsGet()) {
        if (!e.Open("Rename Command"))
            return 0;
        page->AddString("<form method='POST' action='rename_command?cid=" SCA_FMT_UL "'>", cid);
        e.TokenField();
        page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='rename_command'>");
        page->AddString("<tr><td>Rename Command:</td><td><input type='text' class='command_name' name='command_name' "
                        "maxlength=" SCA_FMT_UL " value='%s'></td></tr>",
                        sca_web::FieldMaxLength(SCA_DUP_WEB_NAME_MAX), sca_web::FieldText(oldName).c_str());
        page->AddString("</table>");
        page->AddString("<input type=submit value='Save'>");
        page->AddString("<input type='button' value='Cancel' data-location='edit_command?cid=" SCA_FMT_UL "'>", cid);
        page->AddString("</form>");
        e.Footer();
        return 1;
    }
    std::string name;
    if (!e.FormStoredText("command_name", SCA_DUP_WEB_NAME_MAX, &name, nullptr))
        return 1;
    int taken = 0, same = 0;
    // Both answers are gathered under one hold of the lock and acted on after it. They fit
    // together, since they come from the same state of the list, and the service call that takes
    // the lock itself comes later.
    if (!e.Read([&] {
            SCA_DupCommand* c = e.FindUrlCommand(cid);
            if (!c) {
                AddErrorMessage(page, 200, 1, kInvalidCommand, cid);
                return 0;
            }
            SCA_DupCommand* other = nullptr;
            // Finding the command itself under the new name does not count as taken; it takes
            // another command with that name.
            taken = e.User()->GetCommandList()->GetCommand(name.c_str(), &other) && other && other != c;
            same = name == c->GetName();
            return 1;
        }))
        return 1;
    // The name as it stands is no change, whatever it holds.
    if (same) {
        // Nothing is saved here, and the browser goes to the status page; a real rename below
        // returns to the command's own page.
        page->RedirectTo("status");
        return 1;
    }
    // The name as every door checks a new command's name.
    if (const SPP_NAME_FAULT fault = SPP_CheckCommandName(name.c_str())) {
        AddInfoMessage(page, 200, 1, "%s",
                       fault == SPP_NAME_BLANK ? "Enter a new duplicate files search command name."
                                               : "The command name contains one or more special characters.");
        return 1;
    }
    // Reported after the form of the name was checked, so a blank or badly formed name gets the
    // message about itself first.
    if (taken) {
        AddInfoMessage(page, 200, 1, "The specified command name is already in use.");
        return 1;
    }
    SCA_ThreadErrors errors;
    if (!m_service->RenameCommand(cid, name.c_str()))
        return e.Refused("SCA_DupWebSrv::RenameCommand: cannot rename file search command", errors);
    page->RedirectTo("edit_command?cid=" SCA_FMT_UL, cid);
    return 1;
}

int SCA_DupWebSrv::DeleteCommand(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    SCA_HttpPage* page = e.Page();
    SCA_ULONG cid = e.UrlId("cid");
    SCA_PelimorCommandRef command;
    if (!e.HasUrlId("cid") || !m_service->FindCommand(cid, &command)) {
        AddErrorMessage(page, 200, 1, kInvalidCommand, cid);
        return 1;
    }
    const std::string& name = command.name;
    SCA_ULONG lastTask = command.lastTaskId;
    if (e.IsCommandBusy(lastTask)) {
        AddErrorMessage(page, 200, 1, "The command is running. Stop the command and try again.");
        return 1;
    }
    if (e.IsGet()) {
        SCA_HtmlText question = SCA_HtmlText::Format("<p>Delete Command - <b>%s</b></p>", name.c_str());
        // A periodic job that names the command is disabled when it next
        // starts without it: the user is told which before deciding.
        std::vector<std::string> jobs;
        // The names are copied out under the lock into a local list, and the text is put together
        // after it. No jobs means no warning, and the question stands alone.
        e.Read([&] {
            jobs = m_service->JobsNaming(cid);
            return 1;
        });
        if (!jobs.empty()) {
            std::string names;
            // Puts a comma before each name but the first: "Daily" and "Weekly" become "Daily,
            // Weekly".
            for (const std::string& j : jobs)
                names += (names.empty() ? "" : ", ") + j;
            question.Append(
                SCA_HtmlText::Format("<p><b>Warning</b>: the periodic jobs <b>%s</b> name this command. Each is "
                                     "disabled when it next starts, until the command is taken out of "
                                     "it.</p>",
                                     names.c_str()));
        }
        question.Append(SCA_HtmlText::Literal("<p>Are you sure you would like to delete the command?</p>"));
        return e.Confirm("Delete Command", "delete_command?cid=" + std::to_string(cid), question);
    }
    if (e.IsCommandBusy(lastTask)) {
        AddErrorMessage(page, 200, 1, "The command is running. Stop the command and try again.");
        return 1;
    }
    SCA_ThreadErrors errors;
    // May wait until the command's task is deleted, so it is called with no Read around it. The
    // name used for the refusal comes from the reference filled at the start, not from the command
    // in the list, which may be gone by then.
    if (!m_service->DeleteCommand(cid, 0, SCA_DupWebWaiter(this)))
        return e.Refused(("Cannot delete command - " + name).c_str(), errors);
    // Done after the deletion succeeded, so that a refused one leaves what SetTempCommand keeps
    // for this id untouched. The id is passed and not a pointer, as the command itself no longer
    // exists.
    e.Read([&] {
        SetTempCommand(cid, nullptr);
        return 1;
    });
    page->RedirectTo("status");
    return 1;
}
