// One report label of an analysis view, with the number of the view's
// reports that carry it and whether the analyses count them. Allocated
// zero-filled (calloc) and released with free.
#pragma once

#include "SCA_Types.h"

struct tagSCA_DUP_LABEL_INFO {
    SCA_ULONG Id;
    SCA_ULONG Reports;
    SCA_ULONG Selected;
    char Value[SCA_NAME_SIZE];
};
