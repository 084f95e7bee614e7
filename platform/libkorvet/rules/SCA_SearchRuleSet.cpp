#include "SCA_SearchRuleSet.h"

#include "SCA_ConfigObj.h"
#include "SCA_SearchRuleFactory.h"

#include <cstring>
#include <new>

SCA_SearchRuleSet::SCA_SearchRuleSet(SPP_ConfigUser* user) : m_user(user)
{
    m_status = 1;
}

SCA_SearchRuleSet::~SCA_SearchRuleSet()
{
    ClearAll();
}

int SCA_SearchRuleSet::ClearAll()
{
    for (Item& item : *this)
        if (item.element)
            item.element->Destroy();
    Clear();
    return 1;
}

int SCA_SearchRuleSet::AddRuleList(const char* name, SCA_SearchRuleList* list)
{
    if (!name || !list)
        return 0;
    SCA_SearchRuleList* copy = new (std::nothrow) SCA_SearchRuleList(m_user);
    if (!copy)
        return 0;
    if (!copy->SetContent(list) || !AddItemToTail(copy, name)) {
        copy->Destroy();
        return 0;
    }
    copy->SetRuleId(0);
    return 1;
}

int SCA_SearchRuleSet::AddRuleList(const char* name, SCA_SearchRuleFactory* factory, SCA_SearchRule* rule)
{
    if (!name || !rule || !factory)
        return 0;
    if (rule->GetRuleType() == SCA_RULE_NESTED)
        return AddRuleList(name, static_cast<SCA_SearchRuleList*>(rule));
    SCA_SearchRuleList* list = new (std::nothrow) SCA_SearchRuleList(m_user);
    if (!list)
        return 0;
    SCA_SearchRule* copy = SCA_SearchRuleList::CloneRule(rule, factory);
    if (!copy || !list->AddRule(copy, SCA_NONE, SCA_NONE)) {
        if (copy)
            copy->Destroy();
        list->Destroy();
        return 0;
    }
    if (!AddItemToTail(list, name)) {
        list->Destroy();
        return 0;
    }
    return 1;
}

int SCA_SearchRuleSet::GetRuleList(const char* name, SCA_SearchRuleList** out) const
{
    return GetItem(name, out);
}

int SCA_SearchRuleSet::DeleteRuleList(const char* name)
{
    Item* it = GetListItem(name);
    if (!it)
        return 0;
    SCA_SearchRuleList* list = it->element;
    DeleteListItem(it);
    if (list)
        list->Destroy();
    return 1;
}

int SCA_SearchRuleSet::SetContent(SCA_SearchRuleSet* other)
{
    if (!other)
        return 0;
    if (other == this)
        return 1;
    SCA_ConfigObj store("RuleSetObj");
    if (!other->Serialize(&store))
        return 0;
    return Deserialize(&store);
}

int SCA_SearchRuleSet::Init(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params)
{
    for (Item& item : *this)
        if (!item.element->Init(config, user ? user : m_user, params))
            return 0;
    return 1;
}

const char* SCA_SearchRuleSet::FindMatchingList(SCA_FileTask* task, SCA_Event* stopEvent, SCA_ULONG* error)
{
    for (Item& item : *this)
        if (item.element->Evaluate(task, stopEvent, 0, error))
            return item.name;
    return nullptr;
}

int SCA_SearchRuleSet::Serialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    for (Item& item : *this) {
        SCA_ConfigObj* child = obj->AddConfigObj("RuleList");
        if (!child || !child->AddField("ListName", item.name ? item.name : "") || !item.element->Serialize(child))
            return 0;
    }
    return 1;
}

int SCA_SearchRuleSet::Deserialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    ClearAll();
    SCA_SearchRuleFactory factory(m_user, 1);
    for (SCA_Field* field = obj->GetHead(); field; field = field->GetNext()) {
        if (!field->IsConfigObj() || std::strcmp(field->GetName(), "RuleList") != 0)
            continue;
        SCA_ConfigObj* child = static_cast<SCA_ConfigObj*>(field);
        const char* name = child->GetFieldText("ListName");
        SCA_SearchRuleList* list = new (std::nothrow) SCA_SearchRuleList(m_user);
        if (!list || !name || !list->Deserialize(child, &factory) || !AddItemToTail(list, name)) {
            if (list)
                list->Destroy();
            ClearAll();
            return 0;
        }
    }
    return 1;
}
