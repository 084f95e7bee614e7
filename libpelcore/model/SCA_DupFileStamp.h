// What identifies the state of a file the search read: its device, inode and
// status-change time (nanoseconds), taken on the open file just before its
// bytes were hashed. The ctime moves on every write, truncation, rename and
// link count change and no user call can set it back, so a file that still
// shows all three holds the bytes the search compared, whatever its size and
// modification time say. Kept in memory only; no report file carries it.
#pragma once

#include "SCA_Types.h"

struct SCA_DupFileStamp {
    SCA_UINT64 device = 0;
    SCA_UINT64 inode = 0;
    SCA_UINT64 changeTimeNs = 0;

    // A stamp of all zeros was never taken.
    bool IsKnown() const { return device != 0 || inode != 0 || changeTimeNs != 0; }
    bool operator==(const SCA_DupFileStamp&) const = default;
};
