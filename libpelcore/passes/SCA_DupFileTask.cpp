/*
 * Both overloads copy their kind of file into one TaskSource, and BuildTask fills the caller's
 * task from it, so rules judge report files and search records alike. Each call overwrites the
 * task, which lets a filter reuse one for a whole report.
 */
#include "SCA_DupFileTask.h"

#include "SCA_DupFile.h"
#include "SCA_FileTask.h"
#include "SCA_UserList.h"
#include "SPP_PathHash.h"
#include "tagSCA_DUP_SIZE.h"

namespace {

// Both overloads fill this by position; the times share one type, so swapping two would still
// compile. The name is borrowed, not copied.
struct TaskSource {
    const char* name;
    SCA_ULONG pathId;
    SCA_ULONG userId;
    SCA_ULONG attributes;
    SCA_UINT64 size;
    SCA_UINT64 creation;
    SCA_UINT64 modification;
    SCA_UINT64 access;
};

int BuildTask(SCA_FileTask* task, SPP_PathHash* paths, SCA_UserList* users, const TaskSource& file, int withOwner)
{
    // Clears the previous file's values, since path and owner are set below only under a
    // condition.
    task->Reset(SCA_TASK_SCAN);
    const char* name = file.name ? file.name : "";
    const char* dir = paths ? paths->GetPath(file.pathId) : nullptr;
    // The path alone decides the result; the display and filter passes ignore it and evaluate the
    // task regardless.
    int ok = 0;
    if (dir) {
        tagSPP_FILE_INFO* info = task->GetFileInfo();
        ok = paths->BuildFullName(file.pathId, name, info->FullName, sizeof(info->FullName));
        task->SetDirName(dir);
        task->SetScanRoot(dir);
    }
    task->SetFileName(name);
    task->SetFileDate(file.creation, file.modification, file.access);
    task->SetSize(file.size);
    task->SetAttributes(file.attributes);
    if (withOwner) {
        const char* owner = users ? users->GetUserName(file.userId) : nullptr;
        task->SetUserName(owner ? owner : "Unknown");
    }
    // Runs after path and name are set, so the extension is this file's.
    task->ExtractFileExtension();
    return ok;
}

} // namespace

int SCA_BuildDupFileTask(SCA_FileTask* task, SPP_PathHash* paths, SCA_UserList* users, SCA_DupFile* file, int withOwner)
{
    if (!task || !file)
        return 0;
    TaskSource source{file->GetName(),     file->GetPathId(),       file->GetUserId(),           file->GetAttributes(),
                      file->GetFileSize(), file->GetCreationDate(), file->GetModificationDate(), file->GetAccessDate()};
    return BuildTask(task, paths, users, source, withOwner);
}

int SCA_BuildDupFileTask(SCA_FileTask* task, SPP_PathHash* paths, SCA_UserList* users, const tagSCA_DUP_FILE* file,
                         SCA_UINT64 size, int withOwner)
{
    if (!task || !file)
        return 0;
    TaskSource source{file->name, file->dirId,        file->userId,           file->attributes,
                      size,       file->creationTime, file->modificationTime, file->lastAccessTime};
    return BuildTask(task, paths, users, source, withOwner);
}
