// One exchange of a rule's values with a store: the same member function of
// a rule writes its values into a configuration object or XML and reads them
// back, so the stored forms cannot drift apart.
#pragma once

#include "SCA_Types.h"

class SCA_SearchRuleIo {
public:
    virtual ~SCA_SearchRuleIo() = default;

    // 1 when the exchange reads from the store into the rule.
    virtual int IsLoading() const = 0;
    // Each returns 1 on success. Loading a key the store lacks leaves the
    // value as it is and succeeds; a value that cannot be read fails.
    virtual int Ulong(const char* key, SCA_ULONG& value) = 0;
    virtual int Uint64(const char* key, SCA_UINT64& value) = 0;
    // Loading cuts a text that does not fit at a character boundary.
    virtual int Text(const char* key, char* buffer, SCA_ULONG size) = 0;
    // A text on the heap (malloc); loading replaces it (null for none).
    virtual int HeapText(const char* key, char*& text) = 0;
};
