/*
 * Hashes both texts into fixed-size digests, so CRYPTO_memcmp always gets equal lengths, and wipes
 * the digests on return since they derive from secrets.
 */
#include "SCA_SameSecret.h"

#include "SCA_WipeGuard.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

int SCA_SameSecret(std::string_view a, std::string_view b)
{
    unsigned char da[SHA256_DIGEST_LENGTH], db[SHA256_DIGEST_LENGTH];
    SCA_WipeGuard wipeA(da), wipeB(db);
    SHA256(reinterpret_cast<const unsigned char*>(a.data()), a.size(), da);
    SHA256(reinterpret_cast<const unsigned char*>(b.data()), b.size(), db);
    return CRYPTO_memcmp(da, db, sizeof(da)) == 0 ? 1 : 0;
}
