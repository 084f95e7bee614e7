// Order of the categories of a classification for lists and charts.
#pragma once

#include "tagSCA_CLS_CATEGORY.h"

// Sorts the array in place: mode 0 by disk space, largest first; mode 1 by
// file count, largest first; each breaks ties by the other count and then by
// name. Any other mode sorts by name. Always 1 (nothing to do for a null
// array or a count below 2).
int SCA_SortCategories(tagSCA_CLS_CATEGORY** categories, SCA_ULONG count, SCA_ULONG mode);
