// What matching one file against a search command's rules gave, and the
// file records a search report keeps for its matches.
#pragma once

#include "SCA_FileDate.h"
#include "SCA_Types.h"

class SCA_Event;
class SCA_FileTask;
class SCA_SearchRuleList;

struct tagSCA_SEARCH_RESULT {
    SCA_ULONG MatchState = 0; // 1 the file matches the rules, 0 it does not
    SCA_ULONG ErrorCode = 0; // what a rule could not read (0 none)
};

// One file found by a search: its directory and owner by id in the report's
// tables, its name (owned by the record) and its properties.
struct tagSCA_FILE_FIND_RESULT {
    SCA_ULONG PathId = SCA_NONE;
    SCA_ULONG UserId = SCA_NONE;
    char* FileName = nullptr;
    SCA_UINT64 FileSize = 0;
    tagSCA_FILE_DATE FileDate{};
    SCA_ULONG Attributes = 0;
};

// Evaluates the rules on the file with the stop event: the match state goes
// into result, a rule's read error into its error code. 1 (a file that a
// rule cannot read simply does not match), or 0 for a missing argument.
int SCA_ProcessSearchRules(SCA_SearchRuleList* rules, SCA_FileTask* task, SCA_Event* stopEvent, int reserved,
                           tagSCA_SEARCH_RESULT* result, SCA_ULONG* error);
