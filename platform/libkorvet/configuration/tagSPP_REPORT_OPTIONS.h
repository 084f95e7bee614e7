// How a report is saved: its title (empty for the default title), the most
// sets it takes and whether the file goes inside a ZIP container.
#pragma once

#include "SCA_Types.h"

struct tagSPP_REPORT_OPTIONS {
    char title[260];
    SCA_ULONG maxSets;
    int compression;
};
