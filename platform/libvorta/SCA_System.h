// Facts about the system and the process, and texts of error codes.
#pragma once

#include "SCA_Types.h"

// Processors this process may run on (at least 1).
SCA_ULONG SCA_GetCpuCount();

// Physical memory in bytes: the total, what is still available for new work
// without swapping (MemAvailable), and the part in use as a percentage. Any
// out pointer may be null. 1, or 0 with an errno value in *error.
int SCA_GetMemoryStatus(SCA_UINT64* total, SCA_UINT64* available, SCA_ULONG* loadPercent, SCA_ULONG* error = nullptr);

SCA_ULONG SCA_GetProcId();
// This process's memory: its resident set now (VmRSS) and at its peak
// (VmHWM), in bytes, from /proc/self/status. Either pointer may be null. 1,
// or 0 (both set to 0) when the figures cannot be read.
int SCA_GetMemoryUsage(SCA_UINT64* workingSet, SCA_UINT64* peakWorkingSet = nullptr);

// Error codes of the platform besides the errno values.
constexpr SCA_ULONG SCA_ERROR_OBJECT_DATA = 100144;

// The text of an error code: the system's text for an errno value, the
// platform's for its own codes (100137, 100144). Cut on a character boundary
// to fit. Returns 1, or 0 without a buffer.
int SCA_GetErrorDescr(SCA_ULONG error, char* buffer, SCA_ULONG size);
