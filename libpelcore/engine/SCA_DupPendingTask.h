// Hashing work of the duplicate search for a file whose own task record has
// already gone back: it waits in the engine's pending queue for a free record.
#pragma once

#include "tagSCA_DUP_SIZE.h"

// Hashing work for a file whose own task record has already gone back.
class SCA_DupPendingTask {
public:
    SCA_DupPendingTask(tagSCA_DUP_FILE* file, SCA_ULONG type, SCA_ULONG crc, SCA_UINT64 size)
        : m_file(file)
        , m_size(size)
        , m_type(type)
        , m_crc(crc)
    {
    }
    virtual ~SCA_DupPendingTask() = default;

    tagSCA_DUP_FILE* m_file;
    SCA_UINT64 m_size;
    SCA_ULONG m_type;  // 2, 3 or 4
    SCA_ULONG m_crc;   // known for type 3 only
};
