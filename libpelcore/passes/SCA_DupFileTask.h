// Describes a file of a duplicate report, or a file record of a running
// search, as the scanner would have described it, so that search rules and
// classification modules can judge it.
#pragma once

#include "SCA_Types.h"

class SCA_DupFile;
class SCA_FileTask;
class SCA_UserList;
class SPP_PathHash;
struct tagSCA_DUP_FILE;

// Resets the task (scan type) and fills it from the file: full path, name,
// directory (also as the scan root), the three times, size, attributes, the
// owner's name from the user list ("Unknown" when the id is not in it) when
// withOwner is set, and the extension. 0 when the full path cannot be built
// (unknown directory id or a path longer than the task holds); the task then
// holds the name and properties but no path.
int SCA_BuildDupFileTask(SCA_FileTask* task, SPP_PathHash* paths, SCA_UserList* users, SCA_DupFile* file,
                         int withOwner);
// The same for the search engine's file record, whose size is its group's.
int SCA_BuildDupFileTask(SCA_FileTask* task, SPP_PathHash* paths, SCA_UserList* users, const tagSCA_DUP_FILE* file,
                         SCA_UINT64 size, int withOwner);
