// A short list of named categories with their file counts and bytes, in the
// order they were added: the per-host and per-user totals of an analysis,
// shown on a console or laid out as a table. Counts are 64-bit so that sums
// over many reports never wrap.
#pragma once

#include "SCA_List.h"

struct tagSCA_CAT_LIST_ITEM {
    char name[SCA_NAME_SIZE];
    SCA_UINT64 files;
    SCA_UINT64 space;
};

class SCA_CatList : public SCA_List<tagSCA_CAT_LIST_ITEM*> {
public:
    SCA_CatList() = default;
    ~SCA_CatList() override { ClearAll(); }

    // Appends a category (the name cut to 260 bytes on a character
    // boundary). 1, or 0 when memory is short.
    int AddCategory(const char* name, SCA_UINT64 files, SCA_UINT64 space);
    // Deletes every category. Always 1.
    int ClearAll();
    // Prints one line per category to standard output: the name (a host's,
    // a user's: shown as every name is, SCA_ShownName), the files and the
    // bytes (formatted for people). Always 1.
    int Show() const;
};
