// Fixed-width integer types of the platform layer.
//
// Every "unsigned long" of the system's records, ids, counts, codes and
// stored formats is a 32-bit value, whatever the host's data model is, so
// that files and messages read the same everywhere.
#pragma once

#include <cinttypes>
#include <cstddef>
#include <cstdint>

typedef std::uint32_t SCA_ULONG;
typedef std::int32_t SCA_LONG;
typedef std::uint16_t SCA_USHORT;
typedef std::int16_t SCA_SHORT;
typedef std::uint64_t SCA_UINT64;
typedef std::int64_t SCA_INT64;

// "None" in an id field.
constexpr SCA_ULONG SCA_NONE = 0xFFFFFFFFu;

// Wait results of the synchronisation objects.
constexpr SCA_ULONG SCA_WAIT_OK = 1;
constexpr SCA_ULONG SCA_WAIT_TIMEOUT = 15;
constexpr SCA_ULONG SCA_INFINITE = 0xFFFFFFFFu;

// Report levels.
constexpr SCA_ULONG SCA_LEVEL_DEBUG = 2;
constexpr SCA_ULONG SCA_LEVEL_INFO = 3;
constexpr SCA_ULONG SCA_LEVEL_WARNING = 4;
constexpr SCA_ULONG SCA_LEVEL_ERROR = 5;

// Process status codes of workers, commands and tasks.
constexpr SCA_ULONG SCA_STATUS_FAILED = 0;
constexpr SCA_ULONG SCA_STATUS_COMPLETED = 1;
constexpr SCA_ULONG SCA_STATUS_IDLE = 10;
constexpr SCA_ULONG SCA_STATUS_RUNNING = 11;
constexpr SCA_ULONG SCA_STATUS_PAUSED = 12;
constexpr SCA_ULONG SCA_STATUS_PENDING = 14;
constexpr SCA_ULONG SCA_STATUS_CANCELED = 17;
constexpr SCA_ULONG SCA_STATUS_COMPLETED_ERRORS = 22;
constexpr SCA_ULONG SCA_STATUS_COMPLETED_CHANGES = 23;
constexpr SCA_ULONG SCA_STATUS_ABORTED = 24;

// Fixed text buffer sizes, in bytes including the terminating zero.
constexpr std::size_t SCA_NAME_SIZE = 260;
constexpr std::size_t SCA_PATH_SIZE = 4096;
constexpr std::size_t SCA_DATE_SIZE = 64;

// printf conversions for the fixed-width types.
#define SCA_FMT_UL "%" PRIu32
#define SCA_FMT_L "%" PRId32
#define SCA_FMT_U64 "%" PRIu64
#define SCA_FMT_I64 "%" PRId64
