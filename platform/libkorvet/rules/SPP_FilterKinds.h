// The predefined filters of the disk-usage charts, by kind: 1 all files, 2
// to 5 the file categories (images, music, documents, archives), 7 to 9 and
// 16 files created this week, month, year and today, 10 to 12 and 17 the
// same for modification, 13 to 15 files last accessed more than 1, 3 and 5
// years ago and 18 today, 19 long file names, 20 to 22 large files created,
// modified or accessed long ago. Kind 6 and kinds above 22 are none.
#pragma once

#include "SCA_Types.h"

class SCA_SearchRuleList;

// The kind's text ("Duplicate Files Created During This Week"); "" for no
// kind.
const char* SPP_GetFilterDescription(SCA_ULONG kind);
// The kind's icon resource (":/images/date_16px.png"); "" for no kind.
const char* SPP_GetFilterIconName(SCA_ULONG kind);
// Adds the kind's rules to an empty list and sets its logic. 1, or 0 for no
// kind.
int SPP_BuildFilterRules(SCA_ULONG kind, SCA_SearchRuleList* list);
