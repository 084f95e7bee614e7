/*
 * Keeps signature records in fixed-size blocks that are allocated on first use and filled strictly
 * in order, so the running count alone gives the place of the next record. Blocks are never
 * reallocated, which keeps record pointers valid until ClearAll. Each record owns a malloc'ed copy
 * of its file name.
 */
#include "SCA_HashSigPool.h"

#include "SCA_Report.h"

#include <cstdlib>
#include <cstring>
#include <new>

int SCA_HashSigPool::AddSignature(SCA_ULONG pathId, const char* fileName, SCA_UINT64 fileSize,
                                  const unsigned char* signature, SCA_ULONG length, SCA_ULONG* index)
{
    if (length > SCA_SIGNATURE_MAX_LENGTH || (length && !signature)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_HashSigPool::AddSignature: invalid signature length - " SCA_FMT_UL, length);
        return 0;
    }
    // Index 40000, for example, falls in block 2, slot 7232.
    SCA_ULONG block = m_sigCount / BLOCK_RECORDS;
    SCA_ULONG slot = m_sigCount % BLOCK_RECORDS;
    if (block >= BLOCKS) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_HashSigPool::AddSignature: the pool is full (" SCA_FMT_UL " signatures)",
                   m_sigCount);
        return 0;
    }
    if (!m_blocks[block]) {
        m_blocks[block] = new (std::nothrow) tagSCA_HASH_SIGNATURE[BLOCK_RECORDS];
        if (!m_blocks[block]) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_HashSigPool::AddSignature: Cannot alloc %zu bytes of memory",
                       sizeof(tagSCA_HASH_SIGNATURE) * BLOCK_RECORDS);
            return 0;
        }
    }
    // The name is copied before the record or the count is touched, so a failure here leaves the
    // pool's contents as they were; a block just allocated stays for the next call.
    char* name = nullptr;
    if (fileName) {
        std::size_t size = std::strlen(fileName) + 1;
        name = static_cast<char*>(std::malloc(size));
        if (!name) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_HashSigPool::AddSignature: Cannot alloc %zu bytes of memory", size);
            return 0;
        }
        std::memcpy(name, fileName, size);
    }
    tagSCA_HASH_SIGNATURE* rec = static_cast<tagSCA_HASH_SIGNATURE*>(m_blocks[block]) + slot;
    rec->PathId = pathId;
    rec->SigLength = length;
    rec->FileSize = fileSize;
    rec->FileName = name;
    // New blocks come uninitialized, so the bytes past a short signature are zeroed here.
    std::memset(rec->Signature, 0, sizeof(rec->Signature));
    if (length)
        std::memcpy(rec->Signature, signature, length);
    if (index)
        *index = m_sigCount;
    ++m_sigCount;
    return 1;
}

int SCA_HashSigPool::GetSignature(SCA_ULONG index, tagSCA_HASH_SIGNATURE** signature) const
{
    if (index >= m_sigCount)
        return 0;
    if (signature)
        *signature = static_cast<tagSCA_HASH_SIGNATURE*>(m_blocks[index / BLOCK_RECORDS]) + index % BLOCK_RECORDS;
    return 1;
}

int SCA_HashSigPool::ClearAll()
{
    // Blocks fill in order, so the first null one ends the list.
    for (SCA_ULONG b = 0; b < BLOCKS && m_blocks[b]; ++b) {
        auto* records = static_cast<tagSCA_HASH_SIGNATURE*>(m_blocks[b]);
        // Only filled slots hold a valid name pointer to free: with 20000 signatures, block 0 is
        // capped at 16384 and block 1 has 3616.
        SCA_ULONG used = m_sigCount > b * BLOCK_RECORDS ? m_sigCount - b * BLOCK_RECORDS : 0;
        if (used > BLOCK_RECORDS)
            used = BLOCK_RECORDS;
        for (SCA_ULONG i = 0; i < used; ++i)
            std::free(records[i].FileName);
        delete[] records;
        m_blocks[b] = nullptr;
    }
    m_sigCount = 0;
    return 1;
}
