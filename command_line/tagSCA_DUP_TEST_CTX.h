// The context of one self-test step, filled afresh for every step.
#pragma once

#include "SCA_List.h"

struct tagSCA_DUP_TEST_CTX {
    SCA_List<SCA_ULONG>* dirs; // the test directories (absolute, normal form)
    char testName[SCA_NAME_SIZE];
    // Empty before the step; a short result or the reason of a failure.
    char result[SCA_NAME_SIZE];
    SCA_LONG streams; // -1: not set
    SCA_ULONG signatureType;
};
