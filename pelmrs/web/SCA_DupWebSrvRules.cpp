// The file matching rule pages of commands and of removal actions.
//
// Both trees are edited on a copy: a command's on a copy of the command,
// an action's on a copy of its rules (one per command or action, made when
// the rule list is opened without a rule id), so that a rule half made (a
// new rule, a rule whose type just changed) is never part of a command a
// search or a removal runs. "Save" on the top list copies only the copy's
// rule tree into the command or action and saves the user configuration, so
// options, inputs or exclusions changed meanwhile in another tab or by a
// client are kept; it refuses a tree holding a rule that cannot be used. The
// copies themselves are never saved. Cancel on the form of a new rule takes
// the rule away.
//
// A rule form edits a copy of its own of the rule (the form rule, made when
// the form is shown with none): a new type, a picker's choice and the
// values posted before a picker opens go there, and only the form's Save
// puts the rule into the tree's copy. Every post is applied to a copy of the
// form rule first, which takes its place only when the whole post is taken,
// so a Save the form refuses changes nothing. A list page drops the form
// rules of its tree: Cancel, which leads there, leaves the rule as it was.
// A rule made a list of nested rules goes into the tree's copy at once: its
// rules are edited on its list page.
//
// The copies hold command ids: once the command list is replaced whole (a
// restore) they are dropped, as an id may name another command now.
//
// Copies, commands and actions change only under the configuration lock,
// through the server's service; a change of a command whose save fails is
// taken back.
// A rule form's picker buttons post the form first; the post is answered
// with a redirect to the picker, so the picker is a page of its own and
// Back never posts the form again.
#include "SCA_WebFormPage.h"

#include "SCA_DupCommandList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_HttpRules.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

std::string FullId(SCA_SearchRule* rule)
{
    char id[SCA_RULE_FULL_ID_SIZE] = {};
    if (!rule || !rule->BuildFullId(id, sizeof(id), nullptr))
        return std::string();
    return id;
}

SCA_SearchRule* FindRule(SCA_SearchRuleList* top, const std::string& fullId)
{
    SCA_SearchRule* rule = nullptr;
    if (!top || fullId.empty() || !top->GetRuleById(fullId.c_str(), 0, &rule))
        return nullptr;
    return rule;
}

// Which rule tree a page works on: a command's copy or an action's rules.
struct RuleTree {
    int action = 0;
    SCA_ULONG cid = 0;
    SCA_ULONG aid = 0;
    SCA_SearchRuleList* top = nullptr;
    tagSCA_HTTP_RULE_PAGES pages;

    // The action id that keys the tree's form rules (SCA_NONE for a
    // command's).
    SCA_ULONG FormAid() const { return action ? aid : SCA_NONE; }

    void Init(int isAction, SCA_ULONG c, SCA_ULONG a)
    {
        action = isAction;
        cid = c;
        aid = a;
        if (action) {
            pages.listPage = "edit_action_rules";
            pages.addPage = "add_action_rule";
            pages.editPage = "edit_action_rule";
            pages.deletePage = "delete_action_rule";
            pages.categoryPage = "action_rule_select_category";
            pages.attributesPage = "action_rule_select_attributes";
            pages.exifPage = "action_rule_select_exif_tag";
            pages.query = "cid=" + std::to_string(cid) + "&aid=" + std::to_string(aid);
            pages.aid = aid;
        } else {
            pages.listPage = "edit_command_rules";
            pages.addPage = "add_command_rule";
            pages.editPage = "edit_command_rule";
            pages.deletePage = "delete_command_rule";
            pages.categoryPage = "rule_select_category";
            pages.attributesPage = "rule_select_attributes";
            pages.exifPage = "rule_select_exif_tag";
            pages.query = "cid=" + std::to_string(cid);
        }
        pages.cid = cid;
    }

    // The pages of the tree carry the generation of its copy from here on.
    void SetGeneration(SCA_ULONG generation) { pages.gen = generation; }
    // The top list of the tree, opened anew.
    std::string TopList() const
    {
        return action ? "edit_action_rules?cid=" + std::to_string(cid) + "&aid=" + std::to_string(aid)
                      : "edit_command_rules?cid=" + std::to_string(cid);
    }

    // Redirects to the list page of a list.
    void ToList(SCA_HttpPage* page, SCA_SearchRule* list) const
    {
        SCA_HttpRules::Redirect(page, pages, pages.listPage, nullptr, FullId(list).c_str());
    }
    // Redirects to the rule form (add or edit page) of a rule.
    void ToForm(SCA_HttpPage* page, int add, const std::string& pid, const std::string& rid) const
    {
        SCA_HttpRules::Redirect(page, pages, add ? pages.addPage : pages.editPage, pid.c_str(), rid.c_str());
    }
};

// Which picker a page serves.
enum class Picker { Category, Attributes, Exif };

// The action of a command, or null (under the configuration lock).
SCA_DupAction* FindAction(SCA_DupCommand* c, SCA_ULONG aid)
{
    SCA_DupAction* a = nullptr;
    if (!c || !c->GetAction(aid, &a))
        return nullptr;
    return a;
}

// A rule no list holds yet: destroyed unless a list takes it.
struct UnheldRuleDeleter {
    void operator()(SCA_SearchRule* rule) const
    {
        if (rule)
            rule->Destroy();
    }
};
using UnheldRule = std::unique_ptr<SCA_SearchRule, UnheldRuleDeleter>;

// Puts made in the place of the rule of that full id below top, under its
// id; the rule it replaces is destroyed. 1 with the rule placed, or 0 when
// no list below top holds such a rule, or when the list refuses made (no
// memory), which leaves the place empty; made is destroyed then. The trees
// this changes are copies, never a command's own.
int ReplaceRule(SCA_SearchRuleList* top, const std::string& rid, UnheldRule made, SCA_SearchRule** placed)
{
    SCA_SearchRule* old = FindRule(top, rid);
    SCA_SearchRuleList* holder = old ? old->GetParent() : nullptr;
    if (!holder || !made)
        return 0;
    SCA_ULONG id = old->GetRuleId();
    SCA_ULONG pos = holder->GetRulePos(id);
    holder->DeleteRule(id);
    if (!holder->AddRule(made.get(), pos, id))
        return 0;
    *placed = made.release();
    return 1;
}

// The form's own copy of a rule below a top list: lists that each hold
// only the next, under the ids of the lists above the rule, and at their
// end the copy under the rule's id, so that the copy's full id and its
// parent's are the rule's. Null when it cannot be made.
std::unique_ptr<SCA_SearchRuleList> CopyForForm(SCA_SearchRule* rule, SPP_ConfigUser* user)
{
    std::vector<SCA_ULONG> above;
    for (SCA_SearchRuleList* list = rule->GetParent(); list; list = list->GetParent())
        above.push_back(list->GetRuleId());
    if (above.empty())
        return nullptr;
    auto top = std::make_unique<SCA_SearchRuleList>(user);
    top->SetRuleId(above.back());
    SCA_SearchRuleList* at = top.get();
    for (std::size_t i = above.size() - 1; i-- > 0;) {
        UnheldRule list(new (std::nothrow) SCA_SearchRuleList(user));
        if (!list || !at->AddRule(list.get(), SCA_NONE, above[i]))
            return nullptr;
        at = static_cast<SCA_SearchRuleList*>(list.release());
    }
    SCA_SearchRuleFactory factory(user, 1);
    UnheldRule copy(SCA_SearchRuleList::CloneRule(rule, &factory));
    if (!copy || !at->AddRule(copy.get(), SCA_NONE, rule->GetRuleId()))
        return nullptr;
    copy.release();
    return top;
}

} // namespace

SCA_DupCommand* SCA_DupWebSrv::GetTempCommand(SCA_ULONG commandId)
{
    auto it = m_tempCommands.find(commandId);
    return it == m_tempCommands.end() ? nullptr : it->second.get();
}

void SCA_DupWebSrv::SetTempCommand(SCA_ULONG commandId, SCA_DupCommand* copy)
{
    // A fresh copy holds none of the old one's new rules.
    std::erase_if(m_newRules, [&](const auto& key) {
        return std::get<0>(key) == commandId && (!copy || std::get<1>(key) == SCA_NONE);
    });
    if (copy) {
        m_tempCommands[commandId].reset(copy);
        m_copyGenerations[{commandId, SCA_NONE}] = m_nextCopyGeneration++;
        return;
    }
    // A deleted command takes its actions' copies along, and the rules
    // their forms edit.
    m_tempCommands.erase(commandId);
    std::erase_if(m_copyGenerations, [commandId](const auto& entry) { return entry.first.first == commandId; });
    std::erase_if(m_tempActionRules, [commandId](const auto& entry) { return entry.first.first == commandId; });
    std::erase_if(m_formRules, [commandId](const auto& entry) { return std::get<0>(entry.first) == commandId; });
}

SCA_SearchRuleList* SCA_DupWebSrv::GetTempActionRules(SCA_ULONG commandId, SCA_ULONG actionId)
{
    auto it = m_tempActionRules.find({commandId, actionId});
    return it == m_tempActionRules.end() ? nullptr : it->second.get();
}

void SCA_DupWebSrv::SetTempActionRules(SCA_ULONG commandId, SCA_ULONG actionId, SCA_SearchRuleList* copy)
{
    std::erase_if(m_newRules,
                  [&](const auto& key) { return std::get<0>(key) == commandId && std::get<1>(key) == actionId; });
    if (copy) {
        m_tempActionRules[{commandId, actionId}].reset(copy);
        m_copyGenerations[{commandId, actionId}] = m_nextCopyGeneration++;
        return;
    }
    m_tempActionRules.erase({commandId, actionId});
    m_copyGenerations.erase({commandId, actionId});
    DropFormRules(commandId, actionId);
}

SCA_SearchRuleList* SCA_DupWebSrv::GetFormRule(SCA_ULONG commandId, SCA_ULONG actionId, const std::string& ruleId)
{
    auto it = m_formRules.find({commandId, actionId, ruleId});
    return it == m_formRules.end() ? nullptr : it->second.get();
}

void SCA_DupWebSrv::SetFormRule(SCA_ULONG commandId, SCA_ULONG actionId, const std::string& ruleId,
                                std::unique_ptr<SCA_SearchRuleList> chain)
{
    if (chain)
        m_formRules[{commandId, actionId, ruleId}] = std::move(chain);
    else
        m_formRules.erase({commandId, actionId, ruleId});
}

void SCA_DupWebSrv::SetNewRule(SCA_ULONG commandId, SCA_ULONG actionId, const std::string& ruleId, int isNew)
{
    if (isNew)
        m_newRules.insert({commandId, actionId, ruleId});
    else
        m_newRules.erase({commandId, actionId, ruleId});
}

int SCA_DupWebSrv::IsNewRule(SCA_ULONG commandId, SCA_ULONG actionId, const std::string& ruleId) const
{
    return m_newRules.count({commandId, actionId, ruleId}) ? 1 : 0;
}

void SCA_DupWebSrv::DropFormRules(SCA_ULONG commandId, SCA_ULONG actionId)
{
    std::erase_if(m_formRules, [&](const auto& entry) {
        return std::get<0>(entry.first) == commandId && std::get<1>(entry.first) == actionId;
    });
}

void SCA_DupWebSrv::DropReplacedCopies()
{
    SCA_ULONG count = m_userConfig->GetCommandList()->GetReplaceCount();
    if (count == m_copiesReplaceCount)
        return;
    m_copiesReplaceCount = count;
    m_tempCommands.clear();
    m_tempActionRules.clear();
    m_formRules.clear();
    m_newRules.clear();
    m_copyGenerations.clear();
}

SCA_ULONG SCA_DupWebSrv::GetCopyGeneration(SCA_ULONG commandId, SCA_ULONG actionId) const
{
    auto it = m_copyGenerations.find({commandId, actionId});
    return it == m_copyGenerations.end() ? 0 : it->second;
}

namespace {

// Runs work under the configuration lock; work sets *changed when it changed
// a command (the rules of the command or of one of its actions taken from
// their copy), which is then saved, or taken back when the save fails. The
// copies are never saved. work's answer.
int OnRules(SCA_WebFormPage& e, const std::function<int(int* changed)>& work)
{
    int result = 1;
    e.Change([&] {
        e.srv->DropReplacedCopies();
        int changed = 0;
        result = work(&changed);
        return changed;
    });
    return result;
}

// The rule the form of rid edits (under the configuration lock): the
// form's own, made from the rule of the tree's copy when the form has none.
// Null when the copy holds no such rule below its top, or when the form's
// cannot be made.
SCA_SearchRule* FormRule(SCA_DupWebSrv* srv, const RuleTree& tree, const std::string& rid)
{
    if (SCA_SearchRuleList* chain = srv->GetFormRule(tree.cid, tree.FormAid(), rid))
        if (SCA_SearchRule* rule = FindRule(chain, rid))
            return rule;
    SCA_SearchRule* original = FindRule(tree.top, rid);
    if (!original || !original->GetParent())
        return nullptr;
    std::unique_ptr<SCA_SearchRuleList> chain = CopyForForm(original, srv->GetUserConfig());
    SCA_SearchRule* rule = chain ? FindRule(chain.get(), rid) : nullptr;
    if (rule)
        srv->SetFormRule(tree.cid, tree.FormAid(), rid, std::move(chain));
    return rule;
}

// Whether the page belongs to a copy made over since: its "gen" names
// another generation than the copy's. Its rules were opened again on another
// page, which started over from the saved rules, so what it holds unsaved
// (a rule being typed) is gone: the page says so, with the way to the rules
// opened anew, and 1. Otherwise 0, and the tree's pages carry the
// generation on. A page without "gen" (an address written by hand) goes on
// with the copy there is, and so do its pages.
int IsOverwrittenCopy(SCA_WebFormPage& e, RuleTree& tree)
{
    SCA_ULONG current = e.srv->GetCopyGeneration(tree.cid, tree.FormAid());
    if (e.HasUrl("gen") && (!e.HasUrlId("gen") || e.UrlId("gen") != current)) {
        e.srv->AddMessage(e.Page(), 200, "error_message", tree.TopList().c_str(),
                          "Not saved: these rules were opened again on another page since this page was shown, "
                          "and that page started over from the rules last saved. What this page did not save is "
                          "gone; open the rules again to make the change.");
        return 1;
    }
    if (e.HasUrl("gen"))
        tree.SetGeneration(current);
    return 0;
}

// The rule tree of the page (under the configuration lock): the action's
// rules, or the rules of the command's copy. Null after the error page,
// which names the page (who), or says that the copy was made over.
SCA_SearchRuleList* FindTree(SCA_WebFormPage& e, RuleTree& tree, const char* who)
{
    SCA_DupWebSrv* srv = e.srv;
    if (tree.action) {
        SCA_SearchRuleList* copy =
            e.HasUrlId("cid") && e.HasUrlId("aid") ? srv->GetTempActionRules(tree.cid, tree.aid) : nullptr;
        if (copy)
            return IsOverwrittenCopy(e, tree) ? nullptr : copy;
        // No copy: the command or the action is gone, or its rule list was
        // never opened.
        if (!e.FindUrlCommand(tree.cid)) {
            srv->AddErrorMessage(e.Page(), 200, 1, "SCA_DupWebSrv::%s: Invalid command ID - " SCA_FMT_UL, who,
                                 tree.cid);
            return nullptr;
        }
        srv->AddErrorMessage(e.Page(), 200, 1, "SCA_DupWebSrv::%s: Invalid action ID - " SCA_FMT_UL, who, tree.aid);
        return nullptr;
    }
    SCA_DupCommand* copy = (e.HasUrlId("cid") ? srv->GetTempCommand(tree.cid) : nullptr);
    if (!copy) {
        srv->AddErrorMessage(e.Page(), 200, 1, "SCA_DupWebSrv::%s: Invalid command ID - " SCA_FMT_UL, who, tree.cid);
        return nullptr;
    }
    return IsOverwrittenCopy(e, tree) ? nullptr : copy->GetSearchRules();
}

// The top of the rule list page's tree (under the configuration lock): the
// action's rules, or the command's copy, made anew when the page opens the
// top list (no rule id). Null after the error page.
SCA_SearchRuleList* FindListTree(SCA_WebFormPage& e, RuleTree& tree, const std::string& rid, SCA_DupCommand* command)
{
    SCA_DupWebSrv* srv = e.srv;
    if (tree.action) {
        if (!command) {
            srv->AddErrorMessage(e.Page(), 200, 1, "SCA_DupWebSrv::EditActionRules: Invalid command ID - " SCA_FMT_UL,
                                 tree.cid);
            return nullptr;
        }
        SCA_DupAction* a = (e.HasUrlId("aid") ? FindAction(command, tree.aid) : nullptr);
        if (!a) {
            srv->AddErrorMessage(e.Page(), 200, 1, "SCA_DupWebSrv::EditActionRules: Invalid action ID - " SCA_FMT_UL,
                                 tree.aid);
            return nullptr;
        }
        if (!rid.empty()) {
            SCA_SearchRuleList* copy = srv->GetTempActionRules(tree.cid, tree.aid);
            if (!copy)
                srv->AddErrorMessage(e.Page(), 200, 1,
                                     "SCA_DupWebSrv::EditActionRules: Invalid action ID - " SCA_FMT_UL, tree.aid);
            return copy && !IsOverwrittenCopy(e, tree) ? copy : nullptr;
        }
        auto copy = std::make_unique<SCA_SearchRuleList>(srv->GetUserConfig());
        if (!copy->SetContent(a->GetSelectRules())) {
            srv->AddErrorMessage(e.Page(), 200, 1, "SCA_DupWebSrv::EditActionRules: Cannot copy action - " SCA_FMT_UL,
                                 tree.aid);
            return nullptr;
        }
        srv->SetTempActionRules(tree.cid, tree.aid, copy.get());
        tree.SetGeneration(srv->GetCopyGeneration(tree.cid, tree.aid));
        return copy.release();
    }
    if (!rid.empty()) {
        SCA_DupCommand* copy = (e.HasUrlId("cid") ? srv->GetTempCommand(tree.cid) : nullptr);
        if (!copy) {
            srv->AddErrorMessage(e.Page(), 200, 1,
                                 "SCA_DupWebSrv::EditCommandRules: Invalid temp command ID - " SCA_FMT_UL, tree.cid);
            return nullptr;
        }
        return IsOverwrittenCopy(e, tree) ? nullptr : copy->GetSearchRules();
    }
    if (!command) {
        srv->AddErrorMessage(e.Page(), 200, 1, "SCA_DupWebSrv::EditCommandRules: Invalid command ID - " SCA_FMT_UL,
                             tree.cid);
        return nullptr;
    }
    SCA_DupCommand* copy = command->Clone();
    if (!copy) {
        srv->AddErrorMessage(e.Page(), 200, 1, "SCA_DupWebSrv::EditCommandRules: Cannot copy command - " SCA_FMT_UL,
                             tree.cid);
        return nullptr;
    }
    srv->SetTempCommand(tree.cid, copy);
    tree.SetGeneration(srv->GetCopyGeneration(tree.cid, SCA_NONE));
    return copy->GetSearchRules();
}

// The list of the page: the top, or the nested rule rid names. Null after
// the error page.
SCA_SearchRuleList* FindList(SCA_WebFormPage& e, SCA_SearchRuleList* top, const std::string& rid, const char* who)
{
    if (rid.empty())
        return top;
    SCA_SearchRule* rule = FindRule(top, rid);
    if (!rule) {
        e.srv->AddErrorMessage(e.Page(), 200, 1, "SCA_DupWebSrv::%s: Invalid nested rules ID - %s", who, rid.c_str());
        return nullptr;
    }
    if (rule->GetRuleType() != SCA_RULE_NESTED) {
        e.srv->AddErrorMessage(e.Page(), 200, 1, "SCA_DupWebSrv::%s: Invalid rule type - " SCA_FMT_UL, who,
                               rule->GetRuleType());
        return nullptr;
    }
    return static_cast<SCA_SearchRuleList*>(rule);
}

// The Save of a rule list: the logic stored, and for the top list the
// copy's rule tree taken into the command or the action, unless it holds a
// rule that cannot be used. 1 (the page answered).
int SaveRuleList(SCA_WebFormPage& e, const RuleTree& tree, SCA_DupCommand* command, SCA_SearchRuleList* list,
                 const SCA_ULONG* logic, int* changed)
{
    SCA_DupWebSrv* srv = e.srv;
    SCA_HttpPage* page = e.Page();
    const char* who = tree.action ? "EditActionRules" : "EditCommandRules";
    if (logic)
        list->SetRuleLogic(*logic);
    if (list != tree.top) {
        tree.ToList(page, list->GetParent());
        return 1;
    }
    std::string unusable;
    if (!list->CheckRules(&unusable)) {
        srv->AddErrorMessage(page, 200, 1, "The rules are not saved: %s.", unusable.c_str());
        return 1;
    }
    if (!command) {
        srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::%s: Invalid command ID - " SCA_FMT_UL, who, tree.cid);
        return 1;
    }
    SCA_SearchRuleList* target = nullptr;
    if (tree.action) {
        SCA_DupAction* a = FindAction(command, tree.aid);
        if (!a) {
            srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::EditActionRules: Invalid action ID - " SCA_FMT_UL,
                                 tree.aid);
            return 1;
        }
        target = a->GetSelectRules();
    } else {
        target = command->GetSearchRules();
    }
    // Only the rule tree goes back: the rest of the command may have
    // changed since the copy was made.
    if (!target->SetContent(list)) {
        srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::%s: Cannot update command - " SCA_FMT_UL, who, tree.cid);
        return 1;
    }
    *changed = 1;
    if (tree.action)
        page->RedirectTo("edit_command_action?cid=" SCA_FMT_UL "&aid=" SCA_FMT_UL, tree.cid, tree.aid);
    else
        page->RedirectTo("edit_command?cid=" SCA_FMT_UL, tree.cid);
    return 1;
}

// The rule list page: its rules, the Add button and the logic.
int ShowRuleList(SCA_WebFormPage& e, const RuleTree& tree, SCA_SearchRuleList* list, const std::string& token)
{
    SCA_DupWebSrv* srv = e.srv;
    SCA_HttpPage* page = e.Page();
    int action = tree.action;
    std::string listId = FullId(list);
    if (!e.Open(action ? "Duplicate Files Removal Action Rules" : "Search Duplicate Files Matching Rules",
                "resources/rules.js"))
        return 0;
    SCA_HttpRules rules(srv->GetConfig(), srv->GetUserConfig(), srv->GetParams(), srv, 0);
    if (list->GetRuleCount()) {
        if (!rules.ShowRuleList(page, list, tree.pages, token.c_str()))
            return 1;
    } else {
        srv->AddInfoMessage(page, 20, 0, "No file matching rules configured.");
    }
    page->AddString("<form method='POST' action='%s?%s&rid=%s%s'>", tree.pages.listPage, tree.pages.query.c_str(),
                    SCA_UrlEncode(listId).c_str(), tree.pages.GenPart().c_str());
    e.TokenField();
    page->AddString("<div class='toolbar'>");
    page->AddString("<input type='button' value='Add Rule' data-location='%s?%s&pid=%s&token=%s%s'>",
                    tree.pages.addPage, tree.pages.query.c_str(), SCA_UrlEncode(listId).c_str(), token.c_str(),
                    tree.pages.GenPart().c_str());
    page->AddString("<select class='rules_logic' name='rules_logic'>");
    page->AddString("<option value='" SCA_FMT_UL "'%s>Match All Rules (AND)</option>", 1u,
                    list->GetRuleLogic() == 1 ? " selected" : "");
    page->AddString("<option value='" SCA_FMT_UL "'%s>Match Any Rule (OR)</option>", 0u,
                    list->GetRuleLogic() == 0 ? " selected" : "");
    page->AddString("</select>");
    page->AddString("<input type='submit' value='Save'>");
    // Out of the rules in one click, from a nested list too: the copy is
    // dropped when the rules are opened again.
    if (action)
        page->AddString("<input type='button' value='Cancel' data-location='edit_command_action?cid=" SCA_FMT_UL
                        "&aid=" SCA_FMT_UL "'>",
                        tree.cid, tree.aid);
    else
        page->AddString("<input type='button' value='Cancel' data-location='edit_command?cid=" SCA_FMT_UL "'>",
                        tree.cid);
    page->AddString("</div>");
    page->AddString("</form>");
    e.Footer();
    return 1;
}

// The rule list pages of both trees.
int RuleListPage(SCA_DupWebSrv* srv, tagSCA_HTTP_WEB_DATA* web, int action)
{
    SCA_WebFormPage e{srv, web};
    SCA_HttpPage* page = e.Page();
    const char* who = action ? "EditActionRules" : "EditCommandRules";
    if (!e.HasUrl("cid")) {
        srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::%s: Command ID is missing", who);
        return 1;
    }
    if (action && !e.HasUrl("aid")) {
        srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::%s: Action ID is missing", who);
        return 1;
    }
    RuleTree tree;
    tree.Init(action, e.UrlId("cid"), e.UrlId("aid"));
    std::string rid = e.UrlText("rid");
    SCA_ULONG logic = 0;
    int hasLogic = 0;
    if (e.IsPost()) {
        if (!e.FormNumber("rules_logic", &logic, &hasLogic))
            return 1;
        if (hasLogic && logic > 1)
            return e.RefuseField("rules_logic"), 1;
    }
    std::string token = e.Token();
    return OnRules(e, [&](int* changed) {
        SCA_DupCommand* command = e.FindUrlCommand(tree.cid);
        if (!(tree.top = FindListTree(e, tree, rid, command)))
            return 1;
        SCA_SearchRuleList* list = FindList(e, tree.top, rid, who);
        if (!list)
            return 1;
        // Whatever a rule form of the tree left unsaved ends here.
        srv->DropFormRules(tree.cid, tree.FormAid());
        if (e.IsPost())
            return SaveRuleList(e, tree, command, list, hasLogic ? &logic : nullptr, changed);
        return ShowRuleList(e, tree, list, token);
    });
}

// The rule form of a rule (add 1 for a new rule's page).
int ShowRuleForm(SCA_WebFormPage& e, const RuleTree& tree, int add, const std::string& pid, const std::string& rid,
                 SCA_SearchRule* rule, SCA_SearchRuleList* parent, const std::string& token)
{
    SCA_DupWebSrv* srv = e.srv;
    SCA_HttpPage* page = e.Page();
    if (!e.Open(tree.action ? "Duplicate Files Removal Action Rule"
                            : (add ? "Add File Matching Rule" : "Edit File Matching Rule"),
                "resources/rules.js"))
        return 0;
    SCA_SearchRuleFactory factory(srv->GetUserConfig(), 1);
    SCA_HttpRules rules(srv->GetConfig(), srv->GetUserConfig(), srv->GetParams(), srv, 0);
    page->AddString("<form name='rule_form' id='rule_form' method='POST' action='%s?%s&pid=%s&rid=%s%s'>",
                    add ? tree.pages.addPage : tree.pages.editPage, tree.pages.query.c_str(),
                    SCA_UrlEncode(pid).c_str(), SCA_UrlEncode(rid).c_str(), tree.pages.GenPart().c_str());
    e.TokenField();
    page->AddString("<input type=hidden id='submit_mode' name='submit_mode' value='SAVE'>");
    page->AddString("<table id='rule' border=0 padding=0 cellpadding=0 cellspacing=0 class='rule'>");
    rules.ShowRule(page, rule, &factory);
    page->AddString("</table>");
    page->AddString("<input type='button' value='Save' id='save_rule'>");
    // To the rule's list, not one step back: each change of the type is a
    // step of the history. A new rule goes on the way: it was never saved.
    if (add)
        page->AddString("<input type='button' value='Cancel' data-location='%s?%s&rid=%s&token=%s%s'>",
                        tree.pages.deletePage, tree.pages.query.c_str(), SCA_UrlEncode(rid).c_str(), token.c_str(),
                        tree.pages.GenPart().c_str());
    else
        page->AddString("<input type='button' value='Cancel' data-location='%s?%s&rid=%s%s'>", tree.pages.listPage,
                        tree.pages.query.c_str(), SCA_UrlEncode(FullId(parent)).c_str(), tree.pages.GenPart().c_str());
    page->AddString("</form>");
    e.Footer();
    return 1;
}

// The posted rule form: the rule's type, operator and value applied to a
// copy of the form rule, which then takes the form rule's place (a new type,
// a picker) or the rule's place in the tree's copy (Save, or a rule made a
// nested list); a post refused on the way changes neither. Then the page
// the form's submit mode asks for. 1 (the page answered).
int PostRuleForm(SCA_WebFormPage& e, const RuleTree& tree, int add, const std::string& pid, const std::string& rid,
                 SCA_SearchRule* rule)
{
    SCA_DupWebSrv* srv = e.srv;
    SCA_HttpPage* page = e.Page();
    const char* who = tree.action ? "EditActionRule" : "EditCommandRule";
    if (!rule) {
        srv->AddErrorMessage(page, 200, 1, "Invalid rule ID - %s", rid.c_str());
        return 1;
    }
    SCA_ULONG type = 0, op = 0;
    int r = SCA_WebFormPage::Number(e.Form(), "rule_type", &type);
    if (r == SCA_DUP_WEB_ABSENT) {
        srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::AddCommandRule: cannot get rule type post data");
        return 1;
    }
    if (r == SCA_DUP_WEB_BAD || !SCA_SearchRuleFactory::IsRuleTypeKnown(type))
        return e.RefuseField("rule_type"), 1;
    int hasOp = 0;
    if (!e.FormNumber("rule_operator", &op, &hasOp))
        return 1;
    if (hasOp && op >= SCA_RULE_OP_COUNT)
        return e.RefuseField("rule_operator"), 1;
    std::string mode;
    e.Form()->GetField("submit_mode", &mode);
    SCA_SearchRuleFactory factory(srv->GetUserConfig(), 1);
    SCA_HttpRules rules(srv->GetConfig(), srv->GetUserConfig(), srv->GetParams(), srv, 0);
    const bool newType = type != rule->GetRuleType();
    UnheldRule made;
    if (newType) {
        // A new type starts from its own values.
        SCA_SearchRule* created = nullptr;
        if (factory.CreateRule(type, &created))
            made.reset(created);
        // The operator goes along where the new type has it; otherwise the
        // new rule keeps its own.
        if (made && hasOp && !made->IsOperatorAllowed(op))
            hasOp = 0;
    } else {
        made.reset(SCA_SearchRuleList::CloneRule(rule, &factory));
    }
    if (!made) {
        srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::AddCommandRule: cannot create new rule object");
        return 1;
    }
    if (hasOp)
        rules.SetRuleOperator(made.get(), op);
    // The value fields posted with a new type are the old type's.
    if (!(newType && mode == "CHANGE-TYPE") && !rules.SetRuleValue(page, made.get(), e.Form(), 0))
        return 1;
    const bool nested = made->GetRuleType() == SCA_RULE_NESTED;
    if (mode == "SELECT-NESTED-RULES" && !nested) {
        srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::%s: Invalid rule type - " SCA_FMT_UL, who,
                             made->GetRuleType());
        return 1;
    }
    // A picker opens on the rule just stored, as a page of its own.
    const char* picker = mode == "SELECT-CATEGORY"     ? tree.pages.categoryPage
                         : mode == "SELECT-ATTRIBUTES" ? tree.pages.attributesPage
                         : mode == "SELECT-EXIF"       ? tree.pages.exifPage
                                                       : nullptr;
    const bool onForm = (mode == "CHANGE-TYPE" || picker) && !nested;
    if (onForm) {
        SCA_SearchRule* placed = nullptr;
        if (!ReplaceRule(srv->GetFormRule(tree.cid, tree.FormAid(), rid), rid, std::move(made), &placed)) {
            srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::AddCommandRule: cannot create new rule object");
            return 1;
        }
        if (picker)
            SCA_HttpRules::Redirect(page, tree.pages, picker, nullptr, rid.c_str());
        else
            tree.ToForm(page, add, pid, rid);
        return 1;
    }
    const bool toNestedList = nested && (mode == "CHANGE-TYPE" || mode == "SELECT-NESTED-RULES");
    char message[SCA_NAME_SIZE] = {};
    if (!toNestedList && !made->IsValid(message, sizeof(message))) {
        srv->AddErrorMessage(page, 200, 1, "%s", message);
        return 1;
    }
    SCA_SearchRule* placed = nullptr;
    if (!ReplaceRule(tree.top, rid, std::move(made), &placed)) {
        srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::%s: Invalid rule ID - %s", who, rid.c_str());
        return 1;
    }
    srv->SetFormRule(tree.cid, tree.FormAid(), rid, nullptr);
    srv->SetNewRule(tree.cid, tree.FormAid(), rid, 0);
    if (toNestedList)
        tree.ToList(page, placed);
    else
        tree.ToList(page, placed->GetParent());
    return 1;
}

// The rule form of both trees (add 1 for a new rule).
int RuleForm(SCA_DupWebSrv* srv, tagSCA_HTTP_WEB_DATA* web, int action, int add)
{
    SCA_WebFormPage e{srv, web};
    SCA_HttpPage* page = e.Page();
    const char* who = action ? "EditActionRule" : "EditCommandRule";
    const char* pageWho =
        action ? (add ? "AddActionRule" : "EditActionRule") : (add ? "AddCommandRule" : "EditCommandRule");
    RuleTree tree;
    tree.Init(action, e.UrlId("cid"), e.UrlId("aid"));
    std::string pid = e.UrlText("pid");
    std::string rid = e.UrlText("rid");
    // A GET without a rule id creates a rule: it carries the token.
    if (e.IsGet() && add && rid.empty() && !srv->CheckLinkToken(web, nullptr))
        return 1;
    std::string token = e.Token();
    return OnRules(e, [&](int*) {
        if (!(tree.top = FindTree(e, tree, pageWho)))
            return 1;
        if (pid.empty()) {
            srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::%s: Parent rule ID is missing", who);
            return 1;
        }
        SCA_SearchRule* parentRule = FindRule(tree.top, pid);
        if (!parentRule) {
            srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::%s: Invalid parent rule ID - %s", who, pid.c_str());
            return 1;
        }
        if (parentRule->GetRuleType() != SCA_RULE_NESTED) {
            srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::%s: Invalid parent rule type - " SCA_FMT_UL, who,
                                 parentRule->GetRuleType());
            return 1;
        }
        auto* parent = static_cast<SCA_SearchRuleList*>(parentRule);
        SCA_SearchRule* rule = rid.empty() ? nullptr : FindRule(tree.top, rid);
        if (!rid.empty() && !rule) {
            srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::%s: Invalid rule ID - %s", who, rid.c_str());
            return 1;
        }
        // A new rule's form stays one whichever page shows it (a picker's
        // Save leads to the rule's own page): its Cancel takes the rule away.
        if (rule && srv->IsNewRule(tree.cid, tree.FormAid(), rid))
            add = 1;
        if (e.IsPost())
            return PostRuleForm(e, tree, add, pid, rid, rule ? FormRule(srv, tree, rid) : nullptr);
        if (!rule) {
            SCA_SearchRuleFactory factory(srv->GetUserConfig(), 1);
            if (!parent->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE) || !rule) {
                srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::%s: Cannot create file matching rule", who);
                return 1;
            }
            // The form names the new rule from here on.
            srv->SetNewRule(tree.cid, tree.FormAid(), FullId(rule), 1);
            tree.ToForm(page, add, pid, FullId(rule));
            return 1;
        }
        if (rule->GetRuleType() == SCA_RULE_NESTED) {
            tree.ToList(page, rule);
            return 1;
        }
        SCA_SearchRule* shown = FormRule(srv, tree, rid);
        if (!shown) {
            srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::%s: Invalid rule ID - %s", who, rid.c_str());
            return 1;
        }
        return ShowRuleForm(e, tree, add, pid, rid, shown, parent, token);
    });
}

// The three pickers of both trees.
int PickerPage(SCA_DupWebSrv* srv, tagSCA_HTTP_WEB_DATA* web, int action, Picker which)
{
    SCA_WebFormPage e{srv, web};
    SCA_HttpPage* page = e.Page();
    const char* name = which == Picker::Category ? "Category" : which == Picker::Attributes ? "Attributes" : "ExifTag";
    std::string who = std::string(action ? "ActionRuleSelect" : "RuleSelect") + name;
    SCA_ULONG wanted = which == Picker::Category     ? SCA_RULE_CATEGORY
                       : which == Picker::Attributes ? SCA_RULE_ATTRIBUTES
                                                     : SCA_RULE_TAG_VALUE;
    RuleTree tree;
    tree.Init(action, e.UrlId("cid"), e.UrlId("aid"));
    std::string rid = e.UrlText("rid");
    std::string token = e.Token();
    return OnRules(e, [&](int*) {
        if (!(tree.top = FindTree(e, tree, who.c_str())))
            return 1;
        // The picker's choice goes to the form's rule, which its Save, or
        // the form's Cancel, decides on.
        SCA_SearchRule* rule = FormRule(srv, tree, rid);
        if (!rule) {
            srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::%s: Invalid rule ID - %s", who.c_str(), rid.c_str());
            return 1;
        }
        if (rule->GetRuleType() != wanted) {
            srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::%s: Invalid rule type - " SCA_FMT_UL, who.c_str(),
                                 rule->GetRuleType());
            return 1;
        }
        SCA_HttpRules rules(srv->GetConfig(), srv->GetUserConfig(), srv->GetParams(), srv, 0);
        int result = which == Picker::Category     ? rules.RuleSelectCategory(web, rule, tree.pages, token.c_str())
                     : which == Picker::Attributes ? rules.RuleSelectAttributes(web, rule, tree.pages, token.c_str())
                                                   : rules.RuleSelectExifTag(web, rule, tree.pages, token.c_str());
        return result;
    });
}

int DeleteRulePage(SCA_DupWebSrv* srv, tagSCA_HTTP_WEB_DATA* web, int action)
{
    SCA_WebFormPage e{srv, web};
    SCA_HttpPage* page = e.Page();
    const char* who = action ? "DeleteActionRule" : "DeleteCommandRule";
    RuleTree tree;
    tree.Init(action, e.UrlId("cid"), e.UrlId("aid"));
    std::string rid = e.UrlText("rid");
    return OnRules(e, [&](int*) {
        if (!(tree.top = FindTree(e, tree, who)))
            return 1;
        if (rid.empty()) {
            srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::%s: cannot access rule ID", who);
            return 1;
        }
        SCA_SearchRule* rule = FindRule(tree.top, rid);
        if (!rule) {
            srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::%s: invalid rule ID - %s", who, rid.c_str());
            return 1;
        }
        SCA_SearchRuleList* parent = rule->GetParent();
        if (!parent) {
            srv->AddErrorMessage(page, 200, 1, "SCA_DupWebSrv::%s: internal error", who);
            return 1;
        }
        srv->SetNewRule(tree.cid, tree.FormAid(), rid, 0);
        parent->DeleteRule(rule->GetRuleId());
        tree.ToList(page, parent);
        return 1;
    });
}

} // namespace

int SCA_DupWebSrv::EditCommandRules(tagSCA_HTTP_WEB_DATA* web)
{
    return RuleListPage(this, web, 0);
}

int SCA_DupWebSrv::AddCommandRule(tagSCA_HTTP_WEB_DATA* web)
{
    return RuleForm(this, web, 0, 1);
}

int SCA_DupWebSrv::EditCommandRule(tagSCA_HTTP_WEB_DATA* web)
{
    return RuleForm(this, web, 0, 0);
}

int SCA_DupWebSrv::DeleteCommandRule(tagSCA_HTTP_WEB_DATA* web)
{
    return DeleteRulePage(this, web, 0);
}

int SCA_DupWebSrv::RuleSelectCategory(tagSCA_HTTP_WEB_DATA* web)
{
    return PickerPage(this, web, 0, Picker::Category);
}

int SCA_DupWebSrv::RuleSelectAttributes(tagSCA_HTTP_WEB_DATA* web)
{
    return PickerPage(this, web, 0, Picker::Attributes);
}

int SCA_DupWebSrv::RuleSelectExifTag(tagSCA_HTTP_WEB_DATA* web)
{
    return PickerPage(this, web, 0, Picker::Exif);
}

int SCA_DupWebSrv::PluginGetCategories(tagSCA_HTTP_WEB_DATA* web)
{
    SCA_HttpRules rules(m_productConfig, m_userConfig, m_params, this, 0);
    return rules.PluginGetCategories(web);
}

int SCA_DupWebSrv::EditActionRules(tagSCA_HTTP_WEB_DATA* web)
{
    return RuleListPage(this, web, 1);
}

int SCA_DupWebSrv::AddActionRule(tagSCA_HTTP_WEB_DATA* web)
{
    return RuleForm(this, web, 1, 1);
}

int SCA_DupWebSrv::EditActionRule(tagSCA_HTTP_WEB_DATA* web)
{
    return RuleForm(this, web, 1, 0);
}

int SCA_DupWebSrv::DeleteActionRule(tagSCA_HTTP_WEB_DATA* web)
{
    return DeleteRulePage(this, web, 1);
}

int SCA_DupWebSrv::ActionRuleSelectCategory(tagSCA_HTTP_WEB_DATA* web)
{
    return PickerPage(this, web, 1, Picker::Category);
}

int SCA_DupWebSrv::ActionRuleSelectAttributes(tagSCA_HTTP_WEB_DATA* web)
{
    return PickerPage(this, web, 1, Picker::Attributes);
}

int SCA_DupWebSrv::ActionRuleSelectExifTag(tagSCA_HTTP_WEB_DATA* web)
{
    return PickerPage(this, web, 1, Picker::Exif);
}
