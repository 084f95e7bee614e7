// A list of text lines (report and mail bodies, XML feeds) that owns its
// strings: each line is a heap copy made by AddString and freed by Clear and
// the destructor.
//
// Lines are read with a range loop or by walking from GetHead() (item.element
// is the line), or with GetString. The list's other add and delete operations are not offered:
// they would take in strings the list cannot free or drop lines without
// freeing them.
#pragma once

#include "SCA_List.h"

class SCA_StringList : protected SCA_List<char*> {
public:
    typedef SCA_ListItem<char*> Item;

    SCA_StringList() = default;
    ~SCA_StringList() override;

    using SCA_List<char*>::Destroy;
    using SCA_List<char*>::GetStatus;
    using SCA_List<char*>::Count;
    using SCA_List<char*>::GetHead;
    using SCA_List<char*>::GetTail;
    using SCA_List<char*>::begin;
    using SCA_List<char*>::end;

    // Appends a copy of the line; 0 for a null line or when memory is short.
    int AddString(const char* text);
    // The line at a zero-based position; null past the end.
    const char* GetString(SCA_ULONG pos) const;
    // Appends a copy of every line, in order, to the target list; 0 when the
    // target is null or a copy cannot be made (the lines copied so far stay).
    int Export(SCA_StringList* target) const;
    // Frees every line; always 1.
    int Clear();

private:
    SCA_StringList(const SCA_StringList&) = delete;
    SCA_StringList& operator=(const SCA_StringList&) = delete;
};
