/*
 * Turns the program's arguments into named text fields of a config object and works on those
 * fields afterwards. ParseCommandLine has to run first: the option check walks the fields it made,
 * the lookup reads them, and the password removal deletes them. Unknown names are stored while
 * parsing and refused only by the separate check.
 */
#include "SCA_ClnCommandLine.h"

#include "SCA_ConfigObj.h"
#include "SCA_Escape.h"
#include "SCA_Report.h"
#include "SCA_WipeGuard.h"

#include <cstring>
#include <string>

// A leading dash makes a word an option name, so "-5" can't be a value. Words gather under the
// latest name: "-vdr a b" stores "a b". Fields stored before a failure stay in target.
int ParseCommandLine(SCA_ConfigObj* target, int argc, char** argv, const char* source)
{
    if (!target || argc < 2 || !argv)
        return 1;
    std::string current;
    bool haveField = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i] ? argv[i] : "";
        if (arg[0] == '-') {
            current = arg + 1;
            // A repeated option keeps its field, so later words are appended: "-host a -host b"
            // gives "a b".
            if (!target->IsFieldExists(current.c_str()))
                target->AddField(current.c_str(), "", 0);
            if (!target->IsFieldExists(current.c_str())) {
                SCA_GetReportFunction(source)(SCA_LEVEL_ERROR, "Internal error 1123.\n");
                return 0;
            }
            haveField = true;
            continue;
        }
        if (!haveField) {
            SCA_GetReportFunction(source)(SCA_LEVEL_ERROR, "pelmrc: \"%s\" comes before any option",
                                          SCA_ShownText(arg).c_str());
            return 0;
        }
        std::string value;
        SCA_WipeGuard wipeValue(value);
        target->GetField(current.c_str(), &value);
        if (!value.empty())
            value += " ";
        value += arg;
        // The limit counts the joining blanks: 1000 bytes, a blank and 22 more make 1023 and pass;
        // one more byte is refused before SetField.
        if (value.size() > SCA_CLN_MAX_VALUE) {
            SCA_GetReportFunction(source)(SCA_LEVEL_ERROR, "The value of option -%.64s is longer than %u bytes.",
                                          current.c_str(), static_cast<unsigned>(SCA_CLN_MAX_VALUE));
            return -1;
        }
        target->SetField(current.c_str(), value.c_str());
    }
    return 1;
}

// Null params have no fields to object to, so the answer is 1.
int SCA_ClnCheckOptions(SCA_ConfigObj* params, const char* source)
{
    static const char* const kTaken[] = {"conf_name", "update", "reports_mode", "vdr",         "host",
                                         "port",      "user",   "password",     "password_fd", "screen"};
    for (SCA_Field* f = params ? params->GetHead() : nullptr; f; f = f->GetNext()) {
        const char* name = f->GetName();
        bool taken = false;
        for (const char* t : kTaken)
            taken = taken || std::strcmp(name, t) == 0;
        if (taken)
            continue;
        SCA_GetReportFunction(source)(SCA_LEVEL_ERROR, "pelmrc: unknown option -%s", SCA_ShownText(name).c_str());
        return 0;
    }
    return 1;
}

// An option given without a value word still has a field, so it is not reported as missing.
const char* SCA_ClnParam(SCA_ConfigObj* params, const char* name)
{
    if (!params || !params->IsFieldExists(name))
        return nullptr;
    return params->GetFieldText(name);
}

// Loops because several fields may bear the name. Each text is replaced by as many x characters
// before deletion, and the local copy read to learn its length is wiped too.
int SCA_ClnForgetPassword(SCA_ConfigObj* params)
{
    if (!params)
        return 1;
    while (params->IsFieldExists("password")) {
        std::string value;
        params->GetField("password", &value);
        if (!value.empty())
            params->SetField("password", std::string(value.size(), 'x').c_str());
        SCA_Wipe(value);
        params->DeleteField("password");
    }
    return 1;
}
