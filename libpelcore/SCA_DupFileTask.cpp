/*
 * Refills a scan task from the record of one duplicate file, resolving its path id and, on
 * request, its user id through lookups that may be null.
 */
#include "SCA_DupFileTask.h"

#include "SCA_DupFile.h"
#include "SCA_FileTask.h"
#include "SCA_UserList.h"
#include "SPP_PathHash.h"

int SCA_BuildDupFileTask(SCA_FileTask* task, SPP_PathHash* paths, SCA_UserList* users, SCA_DupFile* file,
                         int withOwner)
{
    if (!task || !file)
        return 0;
    task->Reset(SCA_TASK_SCAN);
    const char* name = file->GetName() ? file->GetName() : "";
    const char* dir = paths ? paths->GetPath(file->GetPathId()) : nullptr;
    // Stays 0 when the directory can't be resolved, yet the name, dates, size and attributes are
    // still set, so 0 doesn't mean an untouched task.
    int ok = 0;
    if (dir) {
        tagSPP_FILE_INFO* info = task->GetFileInfo();
        ok = paths->BuildFullName(file->GetPathId(), name, info->FullName, sizeof(info->FullName));
        task->SetDirName(dir);
        task->SetScanRoot(dir);
    }
    task->SetFileName(name);
    task->SetFileDate(file->GetCreationDate(), file->GetModificationDate(), file->GetAccessDate());
    task->SetSize(file->GetFileSize());
    task->SetAttributes(file->GetAttributes());
    if (withOwner) {
        // A null list and an id without a name both end as "Unknown".
        const char* owner = users ? users->GetUserName(file->GetUserId()) : nullptr;
        task->SetUserName(owner ? owner : "Unknown");
    }
    task->ExtractFileExtension();
    return ok;
}
