// The filter rule of a category: turns a classification mode and the name
// of one of its categories (as the classifier makes it) into the search rule
// that matches the files of that category. The results window and the web
// results view filter their duplicate sets with these rules; the batch
// export makes one named rule list per category from them.
#pragma once

#include "SCA_Types.h"

#include <string>

class SCA_SearchRuleFactory;
class SCA_SearchRuleList;
class SCA_SearchRuleSet;

// 1 when the mode's categories map to rules: extension 100, file type 101,
// size 102, user 103, times 104-106, dates 107-109, custom rules 113,
// attributes 115, top directory 116, years 117-119, hours 121-123.
int SCA_DupHasCategoryRule(SCA_ULONG mode);

// Appends the rule of the category to filter (made by factory) and, when
// target is given, a rule list named after the category holding a copy of
// it. Mode 113 looks the name up in customRules (null: an empty set):
// "Unknown Files" becomes the rule that no custom list matches (nothing in
// target), and a name without a list adds nothing. An attribute name that
// names no attribute adds nothing either. Returns 1 when done (with or
// without a rule), 0 when the name does not parse for the mode, the mode has
// no rules, or a rule cannot be made; a name that does not parse adds no
// rule. The rule logic of filter is the caller's. A rule that refuses the
// category's values (an extension list beyond its field's bound) adds
// nothing and returns 0 with its reason in reason, when given.
int SCA_DupBuildCategoryRule(SCA_ULONG mode, const char* category, SCA_SearchRuleList* filter,
                             SCA_SearchRuleFactory* factory, SCA_SearchRuleSet* customRules, SCA_SearchRuleSet* target,
                             std::string* reason = nullptr);
