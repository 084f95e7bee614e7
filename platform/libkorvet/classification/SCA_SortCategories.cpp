/*
 * Orders an array of category pointers without moving the categories themselves. The mode picks
 * one of three comparisons, which all fall back on or consist of the same name comparison.
 */
#include "SCA_SortCategories.h"

#include <algorithm>
#include <cstring>

namespace {

int CompareNames(const tagSCA_CLS_CATEGORY* a, const tagSCA_CLS_CATEGORY* b)
{
    // A null name compares as empty and so comes first. The order is by byte value, so "Z" stands
    // before "a".
    return std::strcmp(a->name ? a->name : "", b->name ? b->name : "");
}

} // namespace

int SCA_SortCategories(tagSCA_CLS_CATEGORY** categories, SCA_ULONG count, SCA_ULONG mode)
{
    if (!categories || count < 2)
        return 1;
    auto bySpace = [](const tagSCA_CLS_CATEGORY* a, const tagSCA_CLS_CATEGORY* b) {
        if (a->diskSpace != b->diskSpace)
            return a->diskSpace > b->diskSpace;
        // With equal space, 7 files come before 3; only when both numbers match does the name
        // decide.
        if (a->fileCount != b->fileCount)
            return a->fileCount > b->fileCount;
        return CompareNames(a, b) < 0;
    };
    auto byFiles = [](const tagSCA_CLS_CATEGORY* a, const tagSCA_CLS_CATEGORY* b) {
        if (a->fileCount != b->fileCount)
            return a->fileCount > b->fileCount;
        if (a->diskSpace != b->diskSpace)
            return a->diskSpace > b->diskSpace;
        return CompareNames(a, b) < 0;
    };
    // Categories of equal name keep their earlier order, because the sort is stable.
    auto byName = [](const tagSCA_CLS_CATEGORY* a, const tagSCA_CLS_CATEGORY* b) { return CompareNames(a, b) < 0; };
    if (mode == 0)
        std::stable_sort(categories, categories + count, bySpace);
    else if (mode == 1)
        std::stable_sort(categories, categories + count, byFiles);
    else
        std::stable_sort(categories, categories + count, byName);
    return 1;
}
