// Storage of the signatures of a hash report: up to 256 blocks of records,
// allocated as the signatures arrive, and the number of signatures they hold.
//
// Records are found by their index, in the order they were added; a record
// never moves once added. One thread adds; others may read the records below
// the count they have seen once the adding thread has finished.
#pragma once

#include "SCA_Object.h"
#include "tagSCA_HASH_SIGNATURE.h"

class SCA_HashSigPool : public SCA_Object {
public:
    static constexpr SCA_ULONG BLOCKS = 256;
    // Records of one block; the pool holds at most BLOCKS * BLOCK_RECORDS.
    static constexpr SCA_ULONG BLOCK_RECORDS = 16384;

    SCA_HashSigPool() { m_status = 1; }
    ~SCA_HashSigPool() override { ClearAll(); }

    SCA_ULONG GetSigCount() const { return m_sigCount; }

    // Appends a record with a copy of the name and of length signature bytes
    // (at most SCA_SIGNATURE_MAX_LENGTH). 1 with its index in *index (may be
    // null); 0, reported, when the pool is full or memory is short.
    int AddSignature(SCA_ULONG pathId, const char* fileName, SCA_UINT64 fileSize, const unsigned char* signature,
                     SCA_ULONG length, SCA_ULONG* index);
    // The record of that index; 0 when there is none.
    int GetSignature(SCA_ULONG index, tagSCA_HASH_SIGNATURE** signature) const;
    // Frees every record and block; the count goes back to 0. Always 1.
    int ClearAll();

private:
    SCA_HashSigPool(const SCA_HashSigPool&) = delete;
    SCA_HashSigPool& operator=(const SCA_HashSigPool&) = delete;

protected:
    void* m_blocks[BLOCKS] = {};
    SCA_ULONG m_sigCount = 0;
};
