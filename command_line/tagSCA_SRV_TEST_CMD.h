// One row of the server self-test's table; its searches always use SHA-256.
#pragma once

#include "tagSCA_DUP_TEST_CTX.h"

class SCA_PelimorInterface;
class SCA_ServerTest;

struct tagSCA_SRV_TEST_CMD {
    char testName[SCA_NAME_SIZE];
    SCA_LONG streams; // -1: not set
    int (SCA_ServerTest::*step)(SCA_PelimorInterface* client, tagSCA_DUP_TEST_CTX* ctx);
};
