/*
 * Supplies the owner or group name of a file as the subject for the text comparison. GetSubject
 * prefers the user name already in the task; otherwise it takes the id from lstat and turns it
 * into a name through a cache held per thread.
 */
#include "SCA_SearchRuleUser.h"

#include "SCA_FileTask.h"
#include "SCA_KorvetText.h"

#include <cerrno>
#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The last id looked up on this thread and its name: files of one owner
// come in runs, so one entry saves nearly every lookup.
struct NameCache {
    // Needed because id 0 is a real id (root) and cannot mark an empty entry.
    int valid = 0;
    unsigned id = 0;
    char name[SCA_NAME_SIZE] = {0};
};

thread_local NameCache t_userCache;
thread_local NameCache t_groupCache;

// The result points into the thread's cache and is overwritten when the thread looks up another
// uid. A failed lookup is cached as well, with the number as its name.
const char* UserName(uid_t uid)
{
    NameCache& c = t_userCache;
    if (c.valid && c.id == uid)
        return c.name;
    char buf[4096];
    struct passwd pw;
    struct passwd* found = nullptr;
    if (getpwuid_r(uid, &pw, buf, sizeof(buf), &found) == 0 && found)
        sca_set_record_text(c.name, sizeof(c.name), found->pw_name);
    else
        std::snprintf(c.name, sizeof(c.name), "%u", static_cast<unsigned>(uid));
    c.id = uid;
    c.valid = 1;
    return c.name;
}

const char* GroupName(gid_t gid)
{
    NameCache& c = t_groupCache;
    if (c.valid && c.id == gid)
        return c.name;
    char buf[4096];
    struct group gr;
    struct group* found = nullptr;
    if (getgrgid_r(gid, &gr, buf, sizeof(buf), &found) == 0 && found)
        sca_set_record_text(c.name, sizeof(c.name), found->gr_name);
    else
        std::snprintf(c.name, sizeof(c.name), "%u", static_cast<unsigned>(gid));
    c.id = gid;
    c.valid = 1;
    return c.name;
}

} // namespace

SCA_ULONG SCA_SearchRuleUser::GetFileInfoFlags() const
{
    return GetRuleType() == SCA_RULE_GROUP_NAME ? SCA_RULE_INFO_GROUP : SCA_RULE_INFO_OWNER;
}

const char* SCA_SearchRuleUser::GetSubject(SCA_FileTask* task, char*, SCA_ULONG, SCA_ULONG* error)
{
    if (GetRuleType() == SCA_RULE_USER_NAME && *task->GetUserName())
        return task->GetUserName();
    struct stat st;
    // lstat does not follow links, so a symbolic link counts with its own owner.
    if (lstat(task->GetFullName(), &st) != 0) {
        if (error)
            *error = static_cast<SCA_ULONG>(errno);
        return nullptr;
    }
    return GetRuleType() == SCA_RULE_GROUP_NAME ? GroupName(st.st_gid) : UserName(st.st_uid);
}
