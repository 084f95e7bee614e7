// The data root: the one directory of an installation that holds the product
// and user configurations and the reports.
#pragma once

#include <string>

// $PELMR_HOME when set and not empty, else $XDG_DATA_HOME/pelmr, else
// ~/.local/share/pelmr. The environment is read on every call. The directory
// is created (mode 0700) when missing. The text stays valid until the next
// call on the same thread; "" when no directory could be found or made (that
// is reported).
const char* SCA_GetDataRoot();

// The same, as a string that the caller keeps.
std::string SCA_GetDataRootPath();
