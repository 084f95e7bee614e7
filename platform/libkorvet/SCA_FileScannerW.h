// One worker of the directory scanner; the scanner asks each for the number
// of tasks it holds.
#pragma once

#include "SCA_Object.h"

class SCA_FileScannerW : public SCA_Object {
public:
    virtual SCA_ULONG GetTaskCount() = 0;
};
