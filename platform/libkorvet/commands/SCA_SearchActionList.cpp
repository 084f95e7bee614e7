/*
 * Keeps private copies of search actions: each one enters through AddAction, which clones it, and
 * leaves through ClearAll, which destroys it. Assignment and loading both empty the list and
 * refill it through AddAction, so ownership is handled in one place.
 */
#include "SCA_SearchActionList.h"

#include "SCA_ConfigObj.h"

#include <cstring>
#include <new>

SCA_SearchActionList::~SCA_SearchActionList()
{
    ClearAll();
}

int SCA_SearchActionList::ClearAll()
{
    // The list holds bare pointers, so the actions are destroyed before Clear drops the items that
    // lead to them.
    for (Item& item : *this)
        if (item.element)
            item.element->Destroy();
    Clear();
    return 1;
}

int SCA_SearchActionList::AddAction(const SCA_SearchAction* action)
{
    if (!action)
        return 0;
    SCA_SearchAction* copy = new (std::nothrow) SCA_SearchAction(*action);
    if (!copy)
        return 0;
    // Until the append succeeds this function holds the sole pointer to the copy, so a refused
    // append must destroy it here.
    if (!AddItemToTail(copy, copy->GetActionId())) {
        copy->Destroy();
        return 0;
    }
    return 1;
}

SCA_SearchActionList& SCA_SearchActionList::operator=(const SCA_SearchActionList& other)
{
    // On self-assignment ClearAll would destroy the very actions about to be copied.
    if (this == &other)
        return *this;
    ClearAll();
    for (Item& item : other)
        AddAction(item.element);
    // Set after the appends, so that the id counter ends equal to the source's whatever they did
    // to it.
    SetNextItemId(other.GetNextItemId());
    return *this;
}

int SCA_SearchActionList::Serialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    for (Item& item : *this) {
        SCA_ConfigObj* child = obj->AddConfigObj("Action");
        if (!child || !item.element->Serialize(child))
            return 0;
    }
    return 1;
}

int SCA_SearchActionList::Deserialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    ClearAll();
    for (SCA_Field* field = obj->GetHead(); field; field = field->GetNext()) {
        if (!field->IsConfigObj() || std::strcmp(field->GetName(), "Action") != 0)
            continue;
        SCA_SearchAction action;
        if (!action.Deserialize(static_cast<SCA_ConfigObj*>(field)) || !AddAction(&action)) {
            // One bad child empties the list, so a failed load leaves no partial set of actions.
            ClearAll();
            return 0;
        }
    }
    return 1;
}
