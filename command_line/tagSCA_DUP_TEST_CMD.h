// One row of the self-test's table.
#pragma once

#include "tagSCA_DUP_TEST_CTX.h"

class SCA_DupTest;

struct tagSCA_DUP_TEST_CMD {
    char testName[SCA_NAME_SIZE];
    SCA_LONG streams; // -1: not set
    SCA_ULONG signatureType;
    int (SCA_DupTest::*step)(tagSCA_DUP_TEST_CTX* ctx);
};
