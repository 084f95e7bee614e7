// Reads a file's information (statx through SCA_GetFileInformation) on a
// helper thread, waiting at most a bounded time: a hung network mount makes
// the read fail instead of freezing the window. A read that has not ended
// in time goes on by itself and its result is dropped.
#pragma once

#include "SCA_FileInformation.h"

class SCA_FileStatProbe {
public:
    static constexpr SCA_ULONG DEFAULT_WAIT_MS = 2000;
    // 1 with the information; 0 with errno in *err (ETIMEDOUT when the read
    // did not end in time). Symbolic links describe themselves.
    static int Read(const char* path, SCA_FileInformation* out, SCA_ULONG* err, SCA_ULONG waitMs = DEFAULT_WAIT_MS);
};
