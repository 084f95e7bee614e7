// What a generic progress dialog follows of a classifier or filter pass: its
// process status (10 idle, 11 running, 1 finished, 0 failed) and percentage.
// A class deriving from this interface and from SCA_ThreadObj must override
// Destroy, which both bases declare.
#pragma once

#include "SCA_Types.h"

class SCA_ViewClassifier {
public:
    virtual ~SCA_ViewClassifier() = default;
    virtual SCA_ULONG GetProcessStatus() = 0;
    virtual SCA_ULONG GetProgress() = 0;
    virtual void Destroy() { delete this; }
};
