/*
 * Manages the server's users as a list that owns its records and is searched by name. AddUser and
 * DeleteUser move ownership in and out, and ClearAll, which the destructor also runs, empties the
 * list. Storing and reading go through shared list helpers, which get the steps for a single user
 * as callbacks.
 */
#include "SCA_SppUserList.h"

#include "SCA_Escape.h"
#include "SPP_CfgList.h"

#include <memory>

SCA_SppUserList::~SCA_SppUserList()
{
    ClearAll();
}

int SCA_SppUserList::AddUser(const char* name, const char* password, SCA_ULONG permissions, SCA_SppUser** user)
{
    if (!name || !*name || IsUserExists(name))
        return 0;
    auto created = std::make_unique<SCA_SppUser>(name, password, permissions);
    SCA_ULONG id = SCA_NONE;
    // The smart pointer keeps the new user until the list has accepted it, so a refused append
    // frees it. The id assigned by the list then becomes the UserId, which keeps lookups by id and
    // the record in step.
    if (!AddItemToTail(created.get(), name, &id))
        return 0;
    auto* u = created.release();
    u->SetUserId(id);
    if (user)
        *user = u;
    return 1;
}

int SCA_SppUserList::DeleteUser(const char* name)
{
    SCA_ListItem<SCA_SppUser*>* it = name ? GetListItem(name) : nullptr;
    if (!it)
        return 0;
    // The user pointer is taken out first, because the list item that holds it is gone after
    // DeleteListItem.
    SCA_SppUser* u = it->element;
    DeleteListItem(it);
    if (u)
        u->Destroy();
    return 1;
}

int SCA_SppUserList::ClearAll()
{
    spp_clear_list(*this);
    return 1;
}

int SCA_SppUserList::Show(FILE* out) const
{
    if (!out)
        return 0;
    if (Count() == 0) {
        std::fprintf(out, "No users to show.\n");
        return 1;
    }
    std::fprintf(out, "%-10s %-32s %s\n", "User ID", "User Name", "Permissions");
    // Permissions are padded to eight hexadecimal digits, so 0x1F prints as 0x0000001F.
    for (auto& item : *this)
        if (item.element)
            std::fprintf(out, "%-10" PRIu32 " %-32s 0x%.8" PRIX32 "\n", item.element->GetUserId(),
                         SCA_ShownName(item.element->GetUserNameA()).c_str(), item.element->GetPermissions());
    return 1;
}

int SCA_SppUserList::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    return spp_write_list(*this, obj,
                          [secretForm](SCA_SppUser* u, SCA_ConfigObj* c) { return u->Serialize(c, secretForm); });
}

int SCA_SppUserList::Deserialize(SCA_ConfigObj* obj)
{
    // The callbacks create an empty user, fill it, and give the name it is listed under, in that
    // order: the name is known only after the read.
    return spp_read_list(
        *this, obj, [] { return new SCA_SppUser(); },
        [](SCA_SppUser* u, SCA_ConfigObj* c) { return u->Deserialize(c); },
        [](SCA_SppUser* u) { return u->GetUserNameA(); });
}
