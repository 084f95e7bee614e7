// The client's command line: dash-prefixed option names, each followed by
// value words joined with one blank.
#pragma once

#include "SCA_Types.h"

class SCA_ConfigObj;

// Longest joined value of one option, and of the configuration name, in
// bytes. A longer one is refused, never cut.
constexpr SCA_ULONG SCA_CLN_MAX_VALUE = 1023;
constexpr SCA_ULONG SCA_CLN_MAX_CONF_NAME = 259;

// Fills target from the arguments after the program name. 1 when all were
// taken; 0 when a value word came before any option (the rest is ignored);
// -1 when a joined value is longer than SCA_CLN_MAX_VALUE (either reported
// at level 5 through source's report function).
int ParseCommandLine(SCA_ConfigObj* target, int argc, char** argv, const char* source);

// 1 when every option ParseCommandLine stored is one the client takes
// ("conf_name", "update", "reports_mode", "vdr", "host", "port", "user",
// "password", "password_fd", "screen"); else the first other one is
// reported at level 5 through source's report function, with its name, and
// 0: a misspelt option would otherwise start the client on its defaults.
int SCA_ClnCheckOptions(SCA_ConfigObj* params, const char* source);

// The text of a value that ParseCommandLine stored, or null.
const char* SCA_ClnParam(SCA_ConfigObj* params, const char* name);

// Removes every "password" field, its text wiped first. 1.
int SCA_ClnForgetPassword(SCA_ConfigObj* params);
