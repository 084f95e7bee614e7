#include "SCA_SearchRuleName.h"

#include "SCA_FileTask.h"
#include "SCA_KorvetText.h"
#include "SCA_SearchRuleMatch.h"

#include <cstring>

namespace {

// The directory of a task: its own field, else the full name up to the
// last '/'. A trailing '/' (other than the root's) is left out.
const char* TaskDir(SCA_FileTask* task, char* scratch, SCA_ULONG size)
{
    const char* dir = task->GetDirName();
    if (!*dir) {
        const char* full = task->GetFullName();
        const char* slash = std::strrchr(full, '/');
        if (!slash)
            return "";
        std::size_t len = slash == full ? 1 : static_cast<std::size_t>(slash - full);
        if (len >= size)
            return nullptr;
        std::memcpy(scratch, full, len);
        scratch[len] = 0;
        return scratch;
    }
    std::size_t len = std::strlen(dir);
    if (len > 1 && dir[len - 1] == '/') {
        if (len > size)
            return nullptr;
        std::memcpy(scratch, dir, len - 1);
        scratch[len - 1] = 0;
        return scratch;
    }
    return dir;
}

const char* TaskName(SCA_FileTask* task)
{
    const char* name = task->GetFileName();
    if (*name)
        return name;
    const char* full = task->GetFullName();
    const char* slash = std::strrchr(full, '/');
    return slash ? slash + 1 : full;
}

} // namespace

const char* SCA_SearchRuleName::GetSubject(SCA_FileTask* task, char* scratch, SCA_ULONG size, SCA_ULONG*)
{
    switch (GetRuleType()) {
    case SCA_RULE_FILE_NAME: return TaskName(task);
    case SCA_RULE_FILE_PATH:
    case SCA_RULE_DIRECTORY: return TaskDir(task, scratch, size);
    case SCA_RULE_FULL_NAME: {
        const char* full = task->GetFullName();
        if (*full)
            return full;
        const char* dir = TaskDir(task, scratch, size);
        if (!dir)
            return nullptr;
        // TaskDir may have used the scratch; build after it in place.
        std::size_t dl = std::strlen(dir);
        const char* name = TaskName(task);
        std::size_t nl = std::strlen(name);
        if (dl + 1 + nl >= size)
            return nullptr;
        if (dir != scratch)
            std::memcpy(scratch, dir, dl);
        std::size_t at = dl;
        if (at == 0 || scratch[at - 1] != '/')
            scratch[at++] = '/';
        std::memcpy(scratch + at, name, nl + 1);
        return scratch;
    }
    case SCA_RULE_DIR_NAME: {
        const char* dir = TaskDir(task, scratch, size);
        if (!dir)
            return nullptr;
        const char* slash = std::strrchr(dir, '/');
        return slash ? slash + 1 : dir;
    }
    case SCA_RULE_TOP_DIRECTORY: {
        const char* dir = TaskDir(task, scratch, size);
        if (!dir)
            return nullptr;
        while (*dir == '/')
            ++dir;
        const char* end = std::strchr(dir, '/');
        if (!end)
            return dir;
        std::size_t len = static_cast<std::size_t>(end - dir);
        // dir may point into scratch; memmove keeps that safe.
        std::memmove(scratch, dir, len);
        scratch[len] = 0;
        return scratch;
    }
    default: return nullptr;
    }
}

int SCA_SearchRuleName::MatchText(const char* subject)
{
    if (GetRuleType() == SCA_RULE_DIRECTORY && (GetOperator() == SCA_RULE_OP_EQ || GetOperator() == SCA_RULE_OP_NE)) {
        // The directory itself or any directory below it.
        const char* v = GetValue();
        std::size_t vl = std::strlen(v);
        while (vl > 1 && v[vl - 1] == '/')
            --vl;
        int inside = 0;
        if (vl && std::strlen(subject) >= vl) {
            int prefix = 1;
            for (std::size_t i = 0; i < vl; ++i)
                if (SCA_KorvetUpper(subject[i]) != SCA_KorvetUpper(v[i])) {
                    prefix = 0;
                    break;
                }
            inside = prefix && (subject[vl] == 0 || subject[vl] == '/' || v[vl - 1] == '/');
        }
        return GetOperator() == SCA_RULE_OP_EQ ? inside : !inside;
    }
    return SCA_SearchRuleText::MatchText(subject);
}
