// The grouping records of a running duplicate search: one size group per
// file size, below it one CRC group per CRC, below that one signature group
// per content signature holding the files that share it.
//
// All of them, their list cells, the file names and the signature copies come
// from the search engine's memory pool and are released with it at once.
// Lists are singly linked through cells appended at the tail.
#pragma once

#include "SCA_Types.h"

struct tagSCA_DUP_SIZE;

struct tagSCA_DUP_CELL {
    tagSCA_DUP_CELL* next;
    void* element;
};

struct tagSCA_DUP_CELL_LIST {
    tagSCA_DUP_CELL* head;
    tagSCA_DUP_CELL* tail;
    SCA_ULONG count;
};

struct tagSCA_DUP_FILE {
    SCA_ULONG userId; // owner's id in the report's user list; 0 until the file is a duplicate
    SCA_ULONG dirId; // directory id in the engine's working path table
    SCA_ULONG hardLinks; // 1 until the file's first hashing step, then what the step found
    SCA_ULONG attributes;
    const char* name; // name without directory, in the pool
    SCA_UINT64 creationTime;
    SCA_UINT64 modificationTime;
    SCA_UINT64 lastAccessTime;
};

// A cell of a signature group's file list: the plain cell (first, so that
// the list is walked as any other) and what the hashing step read of the file
// on the open descriptor before its bytes, for the actions to prove later
// that the file is unchanged. Only files that reached a signature pay for it.
struct tagSCA_DUP_FILE_CELL {
    tagSCA_DUP_CELL cell;
    SCA_UINT64 device;
    SCA_UINT64 inode;
    SCA_UINT64 changeTimeNs;
};

struct tagSCA_DUP_CRC;

struct tagSCA_DUP_SIGNATURE {
    const unsigned char* signature; // signature length bytes, in the pool
    tagSCA_DUP_SIZE* sizeGroup;
    tagSCA_DUP_CRC* crcGroup; // the group it belongs to (its index key)
    tagSCA_DUP_CELL_LIST files; // tagSCA_DUP_FILE*, in the order added; every cell a tagSCA_DUP_FILE_CELL
};

struct tagSCA_DUP_CRC {
    SCA_ULONG crc;
    SCA_ULONG fileCount;
    tagSCA_DUP_FILE* firstFile; // first file of the CRC stage with this CRC
    tagSCA_DUP_CELL_LIST signatures; // tagSCA_DUP_SIGNATURE*
    tagSCA_DUP_SIZE* sizeGroup; // the group it belongs to (its index key)
};

struct tagSCA_DUP_SIZE {
    SCA_UINT64 size;
    tagSCA_DUP_FILE* firstFile; // first file seen with this size
    SCA_ULONG fileCount;
    SCA_ULONG reserved;
    tagSCA_DUP_CELL_LIST crcs; // tagSCA_DUP_CRC*
};
