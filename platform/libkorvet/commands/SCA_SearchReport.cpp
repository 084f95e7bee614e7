/*
 * Collects a search's matches. AddResult turns a file task into a heap record that names its
 * directory and owner by id, appends it and raises the counters. ClearResults frees the records
 * and resets all that AddResult built, while UpdateResults stores the figures of the whole search.
 */
#include "SCA_SearchReport.h"

#include "SCA_FileTask.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

int SCA_SearchReport::AddResult(SCA_SearchCommand*, SCA_FileTask* task, const char* owner, tagSCA_SEARCH_RESULT*,
                                SCA_ULONG* error)
{
    if (error)
        *error = 0;
    if (!task) {
        if (error)
            *error = EINVAL;
        return 0;
    }
    auto* found = new (std::nothrow) tagSCA_FILE_FIND_RESULT;
    if (!found) {
        if (error)
            *error = ENOMEM;
        return 0;
    }
    const char* name = task->GetFileName();
    found->FileName = strdup(name);
    SCA_UserInfo* user = nullptr;
    found->PathId = m_pathHash.GetPathId(task->GetDirName());
    // The append comes last, so a failure in an earlier step never leaves the list pointing at the
    // record deleted below. A null owner is filed under "Unknown".
    if (!found->FileName || found->PathId == SCA_NONE || !m_userList.AddUser(owner ? owner : "Unknown", &user) ||
        !m_resultList.AddItemToTail(found)) {
        std::free(found->FileName);
        delete found;
        if (error)
            *error = ENOMEM;
        return 0;
    }
    // The list stores the pointer, so the record can still be filled in after the append; user is
    // set once AddUser has succeeded.
    found->UserId = user->GetUserId();
    found->FileSize = task->GetSize();
    found->FileDate = *task->GetFileDate();
    found->Attributes = task->GetAttributes();
    user->AddFile(found->FileSize);
    SetResultFiles(GetResultFiles() + 1);
    SetResultCount(GetResultCount() + 1);
    SetResultSpace(GetResultSpace() + found->FileSize);
    // Read from the path table instead of incremented, because several matches may share one
    // directory.
    SetResultDirs(m_pathHash.GetPathCount());
    return 1;
}

int SCA_SearchReport::ClearResults()
{
    for (SCA_ListItem<tagSCA_FILE_FIND_RESULT*>& item : m_resultList) {
        // The name came from strdup and the record from new, hence free for one and delete for the
        // other.
        std::free(item.element->FileName);
        delete item.element;
    }
    m_resultList.Clear();
    m_pathHash.ClearAll();
    m_userList.ClearAll();
    SetResultFiles(0);
    SetResultCount(0);
    SetResultSpace(0);
    SetResultDirs(0);
    return 1;
}

int SCA_SearchReport::UpdateResults(SCA_SearchCommand*, int, SCA_ULONG totalFiles, SCA_UINT64 totalSpace,
                                    SCA_UINT64 processTime, double filesPerSec)
{
    // The result counters are left alone; AddResult maintains them.
    SetTotalFiles(totalFiles);
    SetTotalSpace(totalSpace);
    SetProcessTime(processTime);
    SetFilesPerSec(filesPerSec);
    return 1;
}
