/*
 * Runs a rule list on one file and stores the verdict and the rules' error in the result record.
 */
#include "SCA_SearchResult.h"

#include "SCA_SearchRuleList.h"

int SCA_ProcessSearchRules(SCA_SearchRuleList* rules, SCA_FileTask* task, SCA_Event* stopEvent, int reserved,
                           tagSCA_SEARCH_RESULT* result, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    if (!rules || !task || !result)
        return 0;
    SCA_ULONG ruleError = 0;
    // The return value below says that the rules were evaluated, not that the file matched;
    // callers must read MatchState.
    result->MatchState = rules->Evaluate(task, stopEvent, reserved, &ruleError) ? 1 : 0;
    result->ErrorCode = ruleError;
    return 1;
}
