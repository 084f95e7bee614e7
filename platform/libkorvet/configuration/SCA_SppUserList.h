// The users of the server: item id = user id, item name = user name (exact,
// case-sensitive; the first match counts). The list owns its users.
#pragma once

#include "SCA_List.h"
#include "SCA_SppUser.h"

#include <cstdio>

class SCA_SppUserList : public SCA_List<SCA_SppUser*> {
public:
    SCA_SppUserList() = default;
    ~SCA_SppUserList() override;

    int GetUser(SCA_ULONG userId, SCA_SppUser** user) const { return GetItem(userId, user); }
    int GetUser(const char* name, SCA_SppUser** user) const { return GetItem(name, user); }
    int IsUserExists(const char* name) const { return name && GetListItem(name) ? 1 : 0; }

    // A new user under the list's next id (also its UserId). A null or
    // empty name, or a name already in use, is refused.
    int AddUser(const char* name, const char* password, SCA_ULONG permissions, SCA_SppUser** user);
    int DeleteUser(const char* name);
    int ClearAll();

    // Prints id, name and permissions of every user (never a password).
    int Show(FILE* out = stdout) const;

    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);
};
