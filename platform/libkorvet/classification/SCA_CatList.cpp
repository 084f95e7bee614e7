/*
 * Keeps one heap record per category behind the list's pointers. AddCategory allocates and appends
 * it, Show formats it, and ClearAll frees it.
 */
#include "SCA_CatList.h"

#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_RecordText.h"
#include "SCA_Utf8.h"

#include <cstdio>
#include <cstdlib>

int SCA_CatList::AddCategory(const char* name, SCA_UINT64 files, SCA_UINT64 space)
{
    auto* item = static_cast<tagSCA_CAT_LIST_ITEM*>(std::calloc(1, sizeof(tagSCA_CAT_LIST_ITEM)));
    if (!item)
        return 0;
    sca_set_record_text(item->name, name);
    item->files = files;
    item->space = space;
    // Until the append succeeds nothing else points to the record, so a failure has to free it
    // here.
    if (!AddItemToTail(item)) {
        std::free(item);
        return 0;
    }
    return 1;
}

int SCA_CatList::ClearAll()
{
    // Free the records before Clear, which drops the pointers to them.
    for (Item& item : *this)
        std::free(item.element);
    Clear();
    return 1;
}

int SCA_CatList::Show() const
{
    char files[64], space[64];
    for (Item& item : *this) {
        SCA_FormatCount(item.element->files, files, sizeof(files));
        SCA_FormatSize(item.element->space, space, sizeof(space));
        std::printf("%-42s %16s Duplicates %16s\n", SCA_ShownName(item.element->name).c_str(), files, space);
    }
    return 1;
}
