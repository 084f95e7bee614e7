// The web forms of file matching rules: the rule list of a rule list, the
// form of one rule, reading the form back into the rule, the pickers of a
// file category, file attributes and an EXIF tag, and the category feed
// the category picker's script asks.
//
// Command rules and removal-action rules share these forms: the caller
// names its pages and the query that finds its rule tree
// (tagSCA_HTTP_RULE_PAGES), and hands in the form token of the session,
// which it checks itself before a POST reaches a picker.
//
// The rule form is built from the rule's own values (ExchangeValues): one
// text field "rv_<Key>" per value of its type, so a form can hold exactly
// what the rule stores and nothing else. SetRuleValue reads those fields
// back strictly: a number must be decimal and fit its field, a text must
// fit its buffer; anything else is refused with a message naming the
// field, and the rule keeps its earlier values.
//
// Category ids of the pickers and the feed are "g<group id>" for a group
// and "c<class id>" for a class of the module; the feed answers
// <categories><category id='..'>name</category>...</categories>, every
// value XML-escaped, for the children of the group named by "parent"
// (the top groups without one).
#pragma once

#include "SCA_HttpServer.h"

#include <string>

class SCA_SearchRule;
class SCA_SearchRuleFactory;
class SCA_SearchRuleList;
class SPP_ConfigUser;

// The pages a rule list or form links to, and the query that finds the
// rule tree ("cid=3" or "cid=3&aid=1"; the program's own text).
struct tagSCA_HTTP_RULE_PAGES {
    const char* listPage = "";
    const char* addPage = "";
    const char* editPage = "";
    const char* deletePage = "";
    const char* categoryPage = "";
    const char* attributesPage = "";
    const char* exifPage = "";
    std::string query;
    // The ids the query holds (aid SCA_NONE for command rules).
    SCA_ULONG cid = 0;
    SCA_ULONG aid = 0xFFFFFFFF;
    // The generation of the copy of the tree the pages edit, which every
    // address of them carries last ("&gen=N"); 0 for none.
    SCA_ULONG gen = 0;
    // That end of an address ("" for none), the program's own text.
    std::string GenPart() const { return gen ? "&gen=" + std::to_string(gen) : std::string(); }
};

// The file attribute bits the attribute picker offers, in its order.
struct tagSCA_HTTP_RULE_ATTRIBUTE {
    SCA_ULONG value;
    const char* label;
};
extern const tagSCA_HTTP_RULE_ATTRIBUTE SCA_HTTP_RULE_ATTRIBUTES[11];

class SCA_HttpRules : public SCA_Object {
public:
    SCA_HttpRules(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params, SCA_HttpServer* server,
                  SCA_ULONG flags);
    ~SCA_HttpRules() override;

    // Redirects to a page of the tree:
    // "<pageName>?<query>[&pid=..]&rid=..[&gen=..]"; pid null leaves it out.
    // 1, or 0 when the URL is refused.
    static int Redirect(SCA_HttpPage* page, const tagSCA_HTTP_RULE_PAGES& pages, const char* pageName, const char* pid,
                        const char* rid);

    // Presentation of a rule type and operator.
    static const char* GetRuleValueDescription(SCA_ULONG type);
    static const char* GetRuleIcon(SCA_ULONG type);
    static const char* GetSecondValueDescription(SCA_ULONG type);
    static const char* GetUnitsRowStyle(SCA_ULONG type, SCA_ULONG op);
    static const char* GetValueRowStyle(SCA_ULONG type, SCA_ULONG op);
    static const char* GetValueEntryStyle(SCA_ULONG type);
    static const char* GetSelectValueStyle(SCA_ULONG type);
    static const char* GetSecondValueStyle(SCA_ULONG type, SCA_ULONG op);

    // The rules of the list with their edit and delete links (the delete
    // link carries the token). 0 when a rule's id cannot be written.
    int ShowRuleList(SCA_HttpPage* page, SCA_SearchRuleList* list, const tagSCA_HTTP_RULE_PAGES& pages,
                     const char* token);
    // The rows of the rule form: type, operator, one row per value and the
    // picker buttons of the type. 1.
    int ShowRule(SCA_HttpPage* page, SCA_SearchRule* rule, SCA_SearchRuleFactory* factory);
    // 1 and the operator stored, or 0 for a code outside the operators.
    int SetRuleOperator(SCA_SearchRule* rule, SCA_ULONG op);
    // Reads the value fields of the form into the rule: 1, or 0 after an
    // error page naming the refused field (the rule keeps its values).
    int SetRuleValue(SCA_HttpPage* page, SCA_SearchRule* rule, SCA_ConfigObj* fields, SCA_ULONG flags);

    // The pickers, on a rule of the right type (the caller checks it): the
    // form on GET; on POST (token already checked) the choice stored in the
    // rule and a redirect to the rule form (editPage with the parent's and
    // the rule's full ids). An error page for a refused choice. 1, or 0
    // when the page cannot be opened.
    int RuleSelectAttributes(tagSCA_HTTP_WEB_DATA* web, SCA_SearchRule* rule, const tagSCA_HTTP_RULE_PAGES& pages,
                             const char* token);
    int RuleSelectExifTag(tagSCA_HTTP_WEB_DATA* web, SCA_SearchRule* rule, const tagSCA_HTTP_RULE_PAGES& pages,
                          const char* token);
    int RuleSelectCategory(tagSCA_HTTP_WEB_DATA* web, SCA_SearchRule* rule, const tagSCA_HTTP_RULE_PAGES& pages,
                           const char* token);
    // The category feed (no session): "plugin" and "parent" from the URL.
    int PluginGetCategories(tagSCA_HTTP_WEB_DATA* web);

private:
    int RedirectToRule(SCA_HttpPage* page, SCA_SearchRule* rule, const tagSCA_HTTP_RULE_PAGES& pages);
    int OpenPicker(tagSCA_HTTP_WEB_DATA* web, const char* title, const char* script);
    // Closes a picker's table and form with its submit button (the label),
    // Cancel and the page footer: 1.
    int ClosePicker(tagSCA_HTTP_WEB_DATA* web, const char* submit);

    SPP_Config* m_config;
    SPP_ConfigUser* m_user;
    SCA_ConfigObj* m_params;
    SCA_HttpServer* m_server;
    [[maybe_unused]] SCA_ULONG m_flags;
};
