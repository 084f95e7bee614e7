// SHA-256 of a whole file, for checks that must not depend on the search's
// own signature code (the self-test learns the true duplicates with it).
#pragma once

#include "SCA_Types.h"

// Upper-case hex of the SHA-256 of the file's content into buffer (64
// characters and the terminator: size at least 65). Only a regular file is
// read (a symbolic link, FIFO, socket or device is refused without being
// opened for reading), in large sequential reads. 1, or 0 with an errno value
// in *error and the buffer emptied.
int SCA_CalcFileSHA256(const char* path, char* buffer, SCA_ULONG size, SCA_ULONG* error = nullptr);
