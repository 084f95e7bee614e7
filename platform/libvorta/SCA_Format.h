// Number texts for people: sizes, counts and percentages.
//
// Buffers take size bytes, terminating zero included; the result is 1 when
// the whole text fitted, 0 when it was cut. The texts do not depend on the
// process locale: the decimal mark is always '.' and thousands are grouped
// with ','.
#pragma once

#include "SCA_Types.h"

// A byte count: "0 Bytes", "1 Byte", "1023 Bytes", then two decimals in the
// largest binary unit (1 KB = 1024 bytes) that keeps the value at least 1:
// "1.00 KB", "1.50 MB", "2.00 GB", "1.00 TB", "1.00 PB", "16.00 EB".
// Rounding is half up; a value that rounds up to 1024 is shown in the next
// unit ("1.00 MB" rather than "1024.00 KB").
int SCA_FormatSize(SCA_UINT64 bytes, char* buffer, SCA_ULONG size);

// A count with grouped thousands ("1,234,567"), followed by suffix when one is
// given (" Files" gives "1,234 Files").
int SCA_FormatCount(SCA_UINT64 count, char* buffer, SCA_ULONG size, const char* suffix = nullptr);

// A count of files: "1 File", otherwise "<count> Files" with grouped thousands.
int SCA_FormatFileCount(SCA_UINT64 count, char* buffer, SCA_ULONG size);

// A percentage with two decimals and a blank before the sign: "12.35 %".
// Not-a-number shows as "0.00 %".
int SCA_FormatPercent(double percent, char* buffer, SCA_ULONG size);
