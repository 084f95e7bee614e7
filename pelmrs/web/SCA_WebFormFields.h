// The form fields of a request, read one way: a field sent twice is refused
// as a whole, never read as its first or its last copy. The settings pages
// read their forms through it.
#pragma once

#include "SCA_ConfigObj.h"

#include <cstring>
#include <string>

class SCA_WebFormFields {
public:
    explicit SCA_WebFormFields(SCA_ConfigObj* obj) : m_obj(obj) {}

    // 1 present (value in *value), 0 absent, -1 repeated.
    int Get(const char* name, std::string* value) const
    {
        SCA_ULONG n = 0;
        for (SCA_ULONG i = 0; m_obj && i < m_obj->GetFieldCount(); ++i) {
            SCA_Field* f = nullptr;
            if (m_obj->GetFieldByIndex(i, &f) && f && std::strcmp(f->GetName(), name) == 0)
                ++n;
        }
        if (n == 0)
            return 0;
        if (n > 1)
            return -1;
        const char* text = m_obj->GetFieldText(name);
        *value = text ? text : "";
        return 1;
    }

    // Check boxes are on only for "on" (what a browser sends for a box
    // without a value); absent or anything else is off. -1 repeated.
    int CheckBox(const char* name) const
    {
        std::string v;
        int got = Get(name, &v);
        if (got < 0)
            return -1;
        return got == 1 && v == "on" ? 1 : 0;
    }

    // Every field name once at most.
    bool HasRepeats() const
    {
        for (SCA_ULONG i = 0; m_obj && i < m_obj->GetFieldCount(); ++i) {
            SCA_Field* f = nullptr;
            std::string v;
            if (m_obj->GetFieldByIndex(i, &f) && f && Get(f->GetName(), &v) < 0)
                return true;
        }
        return false;
    }

private:
    SCA_ConfigObj* m_obj;
};
