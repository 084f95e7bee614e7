// The removal action pages of a command: the action list with the actions
// mode, the action form and the deletion of an action. Changes are made
// through the server's service, under the configuration lock, and saved at
// once; a change whose save fails is taken back.
#include "SCA_WebFormPage.h"

#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_WebPageText.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Sends the browser back to the command's action list once a change was
// saved (a failed one answered the error page).
int ListActionsAfter(SCA_WebFormPage& e, int saved, SCA_ULONG cid)
{
    // A zero means the error page has already been answered, so a redirect on top of it would hide
    // the reason from the user.
    if (saved)
        e.Page()->RedirectTo("edit_command_actions?cid=" SCA_FMT_UL, cid);
    // The result is 1 in both cases, because the request has its answer either way: the redirect
    // or the earlier error page.
    return 1;
}

// One entry of a select box: the number that is posted and stored in the action, and the text the
// user sees for it.
struct ActionOption {
    SCA_ULONG value;
    const char* label;
};

// ActionForm::Read accepts exactly the values 0 to 2, and Apply asks for a location when the value
// is 2. A new mode has to be added in those places too.
constexpr ActionOption kOriginalModes[] = {
    {0, "Oldest File In Set"}, {1, "Newest File In Set"}, {2, "Located in Directory"}};
// The order here is the order on the page, not that of the numbers. The values cover 1 to 6
// without a gap, which is what ActionForm::Read accepts; 3 and 5 are the two that need a
// destination.
constexpr ActionOption kActionTypes[] = {{1, "Replace With Shortcuts"}, {6, "Replace With Hard Links"},
                                         {3, "Move To Directory"},      {4, "Compress Duplicates"},
                                         {5, "Compress and Move To"},   {2, "Delete Duplicates"}};

// The posted action form, read and checked before anything is stored.
struct ActionForm {
    // The zeros are only starting values. Whether a field was posted is told by its has flag,
    // since 0 is also a valid original mode.
    SCA_ULONG originalMode = 0, actionType = 0;
    int hasMode = 0, hasLocation = 0, hasType = 0, hasValue = 0;
    std::string location, value;

    // Both callers end the request on 0 without a message of their own, so whatever makes this
    // fail must have answered the page already. Nothing in the configuration is touched here,
    // which lets it run before the change starts.
    int Read(SCA_WebFormPage& e)
    {
        if (!e.FormNumber("original_mode", &originalMode, &hasMode) ||
            !e.FormStoredText("original_location", SCA_DUP_WEB_PATH_MAX, &location, &hasLocation) ||
            !e.FormNumber("action_type", &actionType, &hasType) ||
            !e.FormStoredText("action_value", SCA_DUP_WEB_PATH_MAX, &value, &hasValue))
            return 0;
        // The range counts only for a posted field; a form without it passes and leaves the
        // action's mode as it is.
        if (hasMode && originalMode > 2)
            return e.RefuseField("original_mode");
        // Zero is refused as well as anything above 6: unlike the original mode, no action type
        // has the number 0.
        if (hasType && (actionType < 1 || actionType > 6))
            return e.RefuseField("action_type");
        return 1;
    }

    // Stores the form in the action: 1 when it is complete, else the
    // Part's message and 0 (the values stay stored).
    int Apply(SCA_DupWebSrv* srv, SCA_HttpPage* page, SCA_DupAction* a)
    {
        // Each setter runs only for a posted field, so a partial form keeps the action's other
        // values.
        if (hasMode)
            a->SetOriginalMode(originalMode);
        if (hasLocation)
            a->SetOriginalLocation(location.c_str());
        // The test looks at the action after storing, not at the form. A post with mode 2 and no
        // location field passes when the action already has a directory, and fails when the stored
        // one is empty.
        if (a->GetOriginalMode() == 2 && !*a->GetOriginalLocation()) {
            srv->AddErrorMessage(page, 200, 1, "Please, enter the original file directory.");
            // At this point the mode and location are stored, but the posted type and value are
            // not yet.
            return 0;
        }
        if (hasType)
            a->SetActionType(actionType);
        if (hasValue)
            a->SetActionValue(value.c_str());
        // Type 3 with an empty value stops here, while type 4 with an empty value is complete. As
        // above, the stored state decides, so a destination saved earlier is enough.
        if ((a->GetActionType() == 3 || a->GetActionType() == 5) && !*a->GetActionValue()) {
            srv->AddErrorMessage(page, 200, 1, "Please, enter the destination directory.");
            return 0;
        }
        return 1;
    }
};

// Serves both pages: with add set, the action is a fresh one that belongs to no command, otherwise
// it is the stored one. It must run inside the caller's Read, as it takes its values straight from
// the action.
int ShowAction(SCA_WebFormPage& e, SCA_ULONG cid, SCA_DupAction* a, int add)
{
    SCA_HttpPage* page = e.Page();
    if (!e.Open(add ? "Add Duplicate Files Removal Action" : "Edit Duplicate Files Removal Action",
                "resources/action.js"))
        return 0;
    // The add flag picks the handler that receives the post. Editing action 3 of command 7 posts
    // to edit_command_action?cid=7&aid=3.
    page->AddString("<form method='POST' action='%s_command_action?cid=" SCA_FMT_UL "&aid=" SCA_FMT_UL "'>",
                    add ? "add" : "edit", cid, a->GetActionId());
    e.TokenField();
    page->AddString("<table border=0 padding=0 cellpadding=0 cellspacing=0 class='action'>");
    page->AddString("<tr class='fr'><td style='padding-top: 10px;'>Original File:</td><td style='padding-top: 10px;'>"
                    "<select id='original_mode' name='original_mode' class='action_select'>");
    for (const ActionOption& o : kOriginalModes)
        page->AddString("<option value='" SCA_FMT_UL "'%s>%s</option>", o.value,
                        o.value == a->GetOriginalMode() ? " selected" : "", o.label);
    // The length limit comes from the same constant that ActionForm::Read passes for this field,
    // so the two must change together. FieldText prepares the path for its place inside the quoted
    // attribute.
    page->AddString("</select></td><td style='padding-top: 10px;'><input type='text' id='original_location' "
                    "name='original_location' class='action_entry' maxlength=" SCA_FMT_UL " value='%s'></td></tr>",
                    sca_web::FieldMaxLength(SCA_DUP_WEB_PATH_MAX),
                    sca_web::FieldText(a->GetOriginalLocation()).c_str());
    page->AddString("<tr><td>Removal Action:</td><td><select id='action_type' name='action_type' "
                    "class='action_select'>");
    for (const ActionOption& o : kActionTypes)
        page->AddString("<option value='" SCA_FMT_UL "'%s>%s</option>", o.value,
                        o.value == a->GetActionType() ? " selected" : "", o.label);
    page->AddString("</select></td><td><input type='text' id='action_value' name='action_value' class='action_entry' "
                    "maxlength=" SCA_FMT_UL " value='%s'></td></tr>",
                    sca_web::FieldMaxLength(SCA_DUP_WEB_PATH_MAX), sca_web::FieldText(a->GetActionValue()).c_str());
    page->AddString("</table>");
    page->AddString("<div class='toolbar'>");
    page->AddString("<input type='submit' value='%s'>", add ? "Add" : "Save");
    // The rules page is addressed by the action's id, so the button appears only for an action
    // that is already stored in the command.
    if (!add)
        page->AddString("<input type='button' value='Rules' data-location='edit_action_rules?cid=" SCA_FMT_UL
                        "&aid=" SCA_FMT_UL "'>",
                        cid, a->GetActionId());
    page->AddString("<input type='button' value='Cancel' data-back>");
    page->AddString("</div>");
    page->AddString("</form>");
    e.Footer();
    return 1;
}

} // namespace

// A POST stores the actions mode and goes back to the command's page; any other request shows the
// list. Adding, editing and deleting are links to the other handlers, so the form here carries
// nothing but the mode.
int SCA_DupWebSrv::EditCommandActions(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    SCA_HttpPage* page = e.Page();
    if (!e.HasUrl("cid")) {
        AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::EditCommandActions: Command ID is missing");
        return 1;
    }
    SCA_ULONG cid = e.UrlId("cid");
    SCA_ULONG mode = 0;
    int hasMode = 0;
    // Runs inside Change or Read, never before them, so the command is looked up afresh while the
    // configuration is held and no pointer to it outlives that call.
    auto find = [&] {
        SCA_DupCommand* c = e.FindUrlCommand(cid);
        if (!c)
            AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::EditCommandActions: Invalid command ID - " SCA_FMT_UL, cid);
        return c;
    };
    if (e.IsPost()) {
        if (!e.FormNumber("actions_mode", &mode, &hasMode))
            return 1;
        // The comma drops the result of RefuseField and returns 1, since the refusal is itself the
        // answer to the request.
        if (hasMode && mode > 1)
            return e.RefuseField("actions_mode"), 1;
        // Returning 0 from the function means there is nothing to save, and its error page stands.
        // A post without the mode field returns 1 all the same and leads on to the redirect.
        int saved = e.Change([&] {
            SCA_DupCommand* c = find();
            if (!c)
                return 0;
            if (hasMode)
                c->SetActionsMode(mode);
            return 1;
        });
        if (saved)
            page->RedirectTo("edit_command?cid=" SCA_FMT_UL, cid);
        return 1;
    }
    // The result of the function becomes that of the request: 1 once something was answered, even
    // an error page, and 0 when the page could not be opened.
    return e.Read([&] {
        SCA_DupCommand* c = find();
        if (!c)
            return 1;
        if (!e.Open("Duplicate Files Removal Actions"))
            return 0;
        SCA_List<SCA_DupAction*>* actions = c->GetActionList();
        std::size_t count = actions->Count();
        if (count) {
            // Styled as the rule list is.
            page->AddString(
                "<table border=0 padding=0 cellpadding=0 cellspacing=0 class='actions' id='actions_table'>");
            page->AddString(
                "<tr><th style='padding: 0px;' width=28></th><th>Action Description</th><th width=60>Tools</th></tr>");
            // Counts the rows only for RowClass, running from 0 to count - 1. The links use the
            // action's id instead, which does not shift when another action is deleted.
            std::size_t pos = 0;
            for (SCA_ListItem<SCA_DupAction*>& item : *actions) {
                // Each path whole: two cut alike would make two rows read as one.
                const std::string description = item.element->WholeDescription();
                SCA_ULONG aid = item.element->GetActionId();
                page->AddString("<tr class='%s'><td style='text-align: center;'><img align=top "
                                "src='resources/actions_16px.png'></td><td>%s</td><td>",
                                sca_web::RowClass(pos, count), sca_web::Shown(description).c_str());
                page->AddString("<a href='edit_command_action?cid=" SCA_FMT_UL "&aid=" SCA_FMT_UL
                                "'><img title='Edit Action' align=top src='resources/options_16px.png'></a>",
                                cid, aid);
                page->AddString("<a href='delete_command_action?cid=" SCA_FMT_UL "&aid=" SCA_FMT_UL
                                "'><img title='Delete Action' align=top src='resources/delete_16px.png'></a>",
                                cid, aid);
                page->AddString("</td></tr>");
                ++pos;
            }
            page->AddString("</table>");
        } else {
            // Here the message is part of the page and not the whole answer: the form below still
            // follows, so that a first action can be added.
            AddInfoMessage(page, 20, 0, "No duplicate files removal actions configured.");
        }
        page->AddString("<form method='POST' action='edit_command_actions?cid=" SCA_FMT_UL "'>", cid);
        e.TokenField();
        page->AddString("<div class='toolbar'>");
        page->AddString(
            "<input type='button' value='Add Action' data-location='add_command_action?cid=" SCA_FMT_UL "'>", cid);
        page->AddString("<select class='actions_mode' name='actions_mode'>");
        page->AddString("<option value='" SCA_FMT_UL "'%s>Select Actions</option>", 0u,
                        c->GetActionsMode() == 0 ? " selected" : "");
        page->AddString("<option value='" SCA_FMT_UL "'%s>Execute Actions</option>", 1u,
                        c->GetActionsMode() == 1 ? " selected" : "");
        page->AddString("</select>");
        page->AddString("<input type='submit' value='Save'>");
        page->AddString("<input type='button' value='Cancel' data-location='edit_command?cid=" SCA_FMT_UL "'>", cid);
        page->AddString("</div>");
        page->AddString("</form>");
        e.Footer();
        return 1;
    });
}

// A GET shows an empty form and stores nothing; the action comes into being only with the POST, in
// the same change that fills it.
int SCA_DupWebSrv::AddCommandAction(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    SCA_HttpPage* page = e.Page();
    if (!e.HasUrl("cid")) {
        AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::AddCommandAction: Command ID is missing");
        return 1;
    }
    SCA_ULONG cid = e.UrlId("cid");
    auto find = [&] {
        SCA_DupCommand* c = e.FindUrlCommand(cid);
        if (!c)
            AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::AddCommandAction: Invalid command ID - " SCA_FMT_UL, cid);
        return c;
    };
    // The command is checked before the form is shown. The action lives on the stack just for its
    // default values and is gone when the page is written.
    if (e.IsGet())
        return e.Read([&] {
            if (!find())
                return 1;
            SCA_DupAction fresh(e.User());
            return ShowAction(e, cid, &fresh, 1);
        });
    ActionForm form;
    // Read before the change begins, so a form with a bad field never creates an action.
    if (!form.Read(e))
        return 1;
    int saved = e.Change([&] {
        SCA_DupCommand* c = find();
        if (!c)
            return 0;
        SCA_DupAction* a = nullptr;
        if (!c->AddAction(&a) || !a) {
            AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::AddCommandAction: cannot add new action object");
            return 0;
        }
        // An incomplete new action is removed again and the change gives 0, so the command keeps
        // no half-filled entry. For example, type 3 without a destination answers Apply's message
        // and leaves the list as it was.
        if (!form.Apply(this, page, a)) {
            c->DeleteAction(a->GetActionId());
            return 0;
        }
        return 1;
    });
    return ListActionsAfter(e, saved, cid);
}

// Unlike adding, an incomplete form is kept here: the action existed before, and what the user
// entered is saved along with the message about what is missing.
int SCA_DupWebSrv::EditCommandAction(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    SCA_HttpPage* page = e.Page();
    if (!e.HasUrl("cid")) {
        AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::EditCommandAction: Command ID is missing");
        return 1;
    }
    SCA_ULONG cid = e.UrlId("cid");
    ActionForm form;
    if (e.IsPost() && !form.Read(e))
        return 1;
    // The action the URL names, or null after the error page.
    auto find = [&]() -> SCA_DupAction* {
        SCA_DupCommand* c = e.FindUrlCommand(cid);
        if (!c) {
            AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::EditCommandAction: Invalid command ID - " SCA_FMT_UL, cid);
            return nullptr;
        }
        // A missing action ID and one that matches no action get different messages, so the two
        // cases are tested apart.
        if (!e.HasUrl("aid")) {
            AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::EditCommandAction: Action ID is missing");
            return nullptr;
        }
        SCA_ULONG aid = e.UrlId("aid");
        SCA_DupAction* a = nullptr;
        if (!e.HasUrlId("aid") || !c->GetAction(aid, &a) || !a) {
            AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::EditCommandAction: Invalid action ID - " SCA_FMT_UL, aid);
            return nullptr;
        }
        return a;
    };
    if (e.IsGet())
        return e.Read([&] {
            SCA_DupAction* a = find();
            return a ? ShowAction(e, cid, a, 0) : 1;
        });
    // Set inside the change and read after it, because the change's own result only tells whether
    // the configuration was saved.
    int complete = 0;
    // What was stored stays stored, complete or not, and reaches the file.
    int saved = e.Change([&] {
        SCA_DupAction* a = find();
        if (!a)
            return 0;
        complete = form.Apply(this, page, a);
        return 1;
    });
    // Both are needed for the redirect. When the save went well but the form was incomplete,
    // Apply's message is already the answer and has to stay.
    return ListActionsAfter(e, saved && complete, cid);
}

// A GET only asks for confirmation; the deletion takes the POST that the confirmation page sends
// to the same address. Both run the same lookup, since the action may have gone in between.
int SCA_DupWebSrv::DeleteCommandAction(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_WebFormPage e{this, web};
    SCA_HttpPage* page = e.Page();
    // Taken without a test for missing parameters: the lookup below turns away an ID that names
    // nothing.
    SCA_ULONG cid = e.UrlId("cid");
    SCA_ULONG aid = e.UrlId("aid");
    // The command when it has the action the URL names, or null after the
    // error page.
    auto find = [&]() -> SCA_DupCommand* {
        SCA_DupCommand* c = e.FindUrlCommand(cid);
        if (!c) {
            AddErrorMessage(page, 200, 1, "Invalid command ID - " SCA_FMT_UL, cid);
            return nullptr;
        }
        SCA_DupAction* a = nullptr;
        if (!e.HasUrlId("aid") || !c->GetAction(aid, &a) || !a) {
            AddErrorMessage(page, 200, 1, "Invalid action ID - " SCA_FMT_UL, aid);
            return nullptr;
        }
        return c;
    };
    if (e.IsGet())
        return e.Read([&] {
            if (!find())
                return 1;
            // The IDs go into the address of the confirmation, as in
            // delete_command_action?cid=7&aid=3, so the POST finds them in the URL just as this
            // request did.
            return e.Confirm("Delete Duplicate Files Removal Action",
                             "delete_command_action?cid=" + std::to_string(cid) + "&aid=" + std::to_string(aid),
                             SCA_HtmlText::Literal("<p>Are you sure you would like to delete the action?</p>"));
        });
    int saved = e.Change([&] {
        SCA_DupCommand* c = find();
        if (!c)
            return 0;
        // The lookup has just shown that the command has this action, and both steps run within
        // one change, so the ID still names it.
        c->DeleteAction(aid);
        // Its rule copy goes with it: a later action of that id starts anew.
        SetTempActionRules(cid, aid, nullptr);
        return 1;
    });
    return ListActionsAfter(e, saved, cid);
}
