// One input of an analysis view: the scanned directories of a command,
// known by their input signature, with the number of the view's reports
// that scanned them and whether the analyses count them. Allocated
// zero-filled (calloc) and released with free.
#pragma once

#include "SCA_Types.h"

struct tagSCA_DUP_INPUT_INFO {
    SCA_ULONG Id;
    SCA_ULONG Reports;
    SCA_ULONG Selected;
    char Signature[SCA_NAME_SIZE];
    char Description[SCA_NAME_SIZE];
};
