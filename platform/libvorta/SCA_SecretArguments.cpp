/*
 * Walks the argument list with one piece of state, inSecret, which an option word sets or clears
 * and which decides whether the following words are overwritten.
 */
#include "SCA_SecretArguments.h"

#include "SCA_WipeGuard.h"

#include <cstring>

void SCA_WipeSecretArguments(int argc, char** argv, std::initializer_list<const char*> options, SCA_SecretValue value)
{
    if (!argv)
        return;
    bool inSecret = false;
    for (int i = 1; i < argc; ++i) {
        char* arg = argv[i];
        if (!arg)
            continue;
        if (arg[0] == '-') {
            const char* name = arg + 1;
            if (*name == '-')
                ++name;
            inSecret = false;
            for (const char* option : options)
                inSecret = inSecret || std::strcmp(option, name) == 0;
            continue;
        }
        if (!inSecret)
            continue;
        // Overwritten in place: the process's argument block is what other
        // users read.
        SCA_Wipe(arg, std::strlen(arg));
        // For "-password a b", NextWord wipes only "a"; WordsToNextOption leaves inSecret set and
        // wipes "b" too.
        if (value == SCA_SecretValue::NextWord)
            inSecret = false;
    }
}
