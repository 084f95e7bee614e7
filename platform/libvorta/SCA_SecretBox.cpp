/*
 * Seals short texts with AES-256-GCM under a key held in memory, and makes, reads and compares the
 * files that hold such keys. A box starts without a key; SetKey, LoadKey, ReadKey or CopyKey must
 * succeed before Seal or Open can work. Sealing builds nonce, ciphertext and tag in one buffer and
 * turns it into prefixed base64; OpenTo reverses this and hands out the text only after the tag
 * has been checked. The free functions at the end treat an empty secret themselves and pass the
 * others to SCA_DataRootKey.
 */
#include "SCA_SecretBox.h"

#include "SCA_DataRoot.h"
#include "SCA_DataRootKey.h"
#include "SCA_Report.h"
#include "SCA_WipeGuard.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// sizeof counts the terminating NUL, which is no part of the prefix: 6 - 1 = 5.
constexpr std::size_t kPrefixLen = sizeof(SCA_SECRET_PREFIX) - 1;
// Bound to every sealed value, so a text sealed for another purpose or
// format version does not open here.
constexpr unsigned char kAad[] = "pelmr-secret-v1";

// Freeing the context also clears the key schedule in it, on each way out of Seal and OpenTo.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

std::string Base64Encode(const unsigned char* data, std::size_t len)
{
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock appends; 33 bytes need 44 + 1, and the resize drops the NUL again.
    std::string out(4 * ((len + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(len));
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

bool Base64Decode(const char* text, std::vector<unsigned char>* out)
{
    std::size_t len = std::strlen(text);
    // Besides refusing malformed text, this makes the look at the last two characters below valid.
    if (len == 0 || len % 4 != 0)
        return false;
    out->assign(len / 4 * 3, 0);
    int n = EVP_DecodeBlock(out->data(), reinterpret_cast<const unsigned char*>(text), static_cast<int>(len));
    if (n < 0)
        return false;
    // EVP_DecodeBlock counts the padding as data bytes.
    std::size_t pad = 0;
    if (text[len - 1] == '=')
        ++pad;
    if (text[len - 2] == '=')
        ++pad;
    // 28 bytes are encoded as 40 characters ending in "=="; the decoder returns 30, and less the
    // padding of 2 the true 28 remain. Without this the tag would be looked for in the wrong
    // place.
    out->resize(static_cast<std::size_t>(n) - pad);
    return true;
}

// Reads exactly SCA_SECRET_KEY_SIZE bytes; the file must hold no more.
int ReadKeyFile(int fd, unsigned char* key)
{
    std::size_t got = 0;
    while (got < SCA_SECRET_KEY_SIZE) {
        ssize_t n = read(fd, key + got, SCA_SECRET_KEY_SIZE - got);
        if (n < 0 && errno == EINTR)
            continue;
        // An early end of file returns 0 without touching errno, while a failed read sets it;
        // CompareKeyFile tells the two apart by that.
        if (n <= 0)
            return 0;
        got += static_cast<std::size_t>(n);
    }
    unsigned char extra;
    // Only an end of file right after the key is accepted, so a 33-byte file is refused rather
    // than cut to its first 32 bytes.
    return read(fd, &extra, 1) == 0 ? 1 : 0;
}

// Writes key as a new key file under a temporary name and links it into
// place, so that a reader never sees a partly written key and a key another
// process made first is never replaced (0 with errno EEXIST).
int WriteNewKeyFile(const char* path, const unsigned char* key)
{
    // The temporary file lies beside the target because link() cannot cross file systems.
    std::string tmp = std::string(path) + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        return 0;
    fchmod(fd, 0600);
    std::size_t done = 0;
    bool ok = true;
    while (done < SCA_SECRET_KEY_SIZE) {
        ssize_t n = write(fd, key + done, SCA_SECRET_KEY_SIZE - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 sets no errno, so EIO is put there to give the caller a reason.
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the link, so that the final name is not given to a key whose bytes have not
    // reached the disk.
    if (ok && fsync(fd) != 0)
        ok = false;
    // Kept here because close and unlink may overwrite errno, and CreateKeyFile decides by EEXIST.
    int err = errno;
    close(fd);
    if (ok && link(tmp.c_str(), path) != 0) {
        err = errno;
        ok = false;
    }
    // Removed on success as well: the file lives on under the name that link gave it.
    unlink(tmp.c_str());
    errno = err;
    return ok ? 1 : 0;
}

// Makes a new random key file; one another process made first is taken as
// it is (the caller reads it).
int CreateKeyFile(const char* path)
{
    unsigned char key[SCA_SECRET_KEY_SIZE];
    SCA_WipeGuard wipeKey(key);
    if (RAND_bytes(key, sizeof(key)) != 1) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SecretBox::LoadKey: no random bytes for a new key");
        return 0;
    }
    // Losing the race to another process counts as success. The key made here is then discarded,
    // and LoadKey reads the file that won.
    if (WriteNewKeyFile(path, key) || errno == EEXIST)
        return 1;
    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SecretBox::LoadKey: cannot create key file %s (%s)", path, std::strerror(errno));
    return 0;
}

} // namespace

SCA_SecretBox::SCA_SecretBox()
{
    std::memset(m_key, 0, sizeof(m_key));
    m_status = 1;
}

SCA_SecretBox::~SCA_SecretBox()
{
    Wipe();
}

// The flag falls together with the bytes: Seal, OpenTo, WriteKeyFile and CompareKeyFile test
// m_hasKey, so a wiped buffer is not taken for a key.
void SCA_SecretBox::Wipe()
{
    SCA_Wipe(m_key);
    m_hasKey = false;
}

void SCA_SecretBox::CopyKey(const SCA_SecretBox& other)
{
    // Copying a box onto itself would otherwise wipe the key before it is read.
    if (&other == this)
        return;
    Wipe();
    if (other.m_hasKey)
        SetKey(other.m_key, SCA_SECRET_KEY_SIZE);
}

SCA_SecretBox::KeyFile SCA_SecretBox::CompareKeyFile(const char* path) const
{
    // O_NONBLOCK keeps a FIFO at path from blocking the open; fstat then rejects it. A symbolic
    // link as the last component fails with ELOOP and counts as Other.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? KeyFile::Missing : errno == ELOOP ? KeyFile::Other : KeyFile::Unreadable;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return KeyFile::Other;
    }
    unsigned char found[SCA_SECRET_KEY_SIZE];
    SCA_WipeGuard wipeFound(found);
    // A short or long file leaves errno 0: a file, but no key of ours.
    errno = 0;
    const int whole = ReadKeyFile(fd, found);
    const int err = errno;
    close(fd);
    errno = err;
    if (!whole)
        return err != 0 ? KeyFile::Unreadable : KeyFile::Other;
    // A box without a key answers Other even for a well-formed key file, never Same.
    return m_hasKey && CRYPTO_memcmp(found, m_key, SCA_SECRET_KEY_SIZE) == 0 ? KeyFile::Same : KeyFile::Other;
}

int SCA_SecretBox::WriteKeyFile(const char* path) const
{
    if (!m_hasKey || !path || !*path) {
        errno = EINVAL;
        return 0;
    }
    return WriteNewKeyFile(path, m_key);
}

// A refused key leaves the one already held in place, unlike LoadKey and ReadKey, which drop the
// old key before they try.
int SCA_SecretBox::SetKey(const unsigned char* key, std::size_t length)
{
    if (!key || length != SCA_SECRET_KEY_SIZE)
        return 0;
    std::memcpy(m_key, key, SCA_SECRET_KEY_SIZE);
    m_hasKey = true;
    return 1;
}

int SCA_SecretBox::LoadKey(const char* path, int create)
{
    Wipe();
    if (!path || !*path)
        return 0;
    // The first pass may find no file and create it; the second reads whatever is at path by then,
    // made here or by another process. A file still missing on the second pass is reported, not
    // created again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            if (errno == ENOENT && create && attempt == 0) {
                if (!CreateKeyFile(path))
                    return 0;
                continue;
            }
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SecretBox::LoadKey: cannot open key file %s (%s)", path,
                       std::strerror(errno));
            return 0;
        }
        struct stat st;
        // Checked on the open descriptor, so the file tested is the same one that is read, even if
        // path is replaced meanwhile.
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SecretBox::LoadKey: %s is not a key file", path);
            return 0;
        }
        // A key readable by others is no secret any more; close the gap now.
        if ((st.st_mode & 077) != 0) {
            SCA_REPORT(SCA_LEVEL_WARNING,
                       "SCA_SecretBox::LoadKey: key file %s was readable by others; mode set to 0600", path);
            fchmod(fd, 0600);
        }
        int ok = ReadKeyFile(fd, m_key);
        close(fd);
        if (!ok) {
            // A short file may have filled part of m_key, and m_hasKey is still false here.
            SCA_Wipe(m_key);
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SecretBox::LoadKey: key file %s is damaged", path);
            return 0;
        }
        m_hasKey = true;
        return 1;
    }
    return 0;
}

int SCA_SecretBox::ReadKey(const char* path)
{
    Wipe();
    int fd = path && *path ? open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY) : -1;
    if (fd < 0)
        return 0;
    struct stat st;
    int ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadKeyFile(fd, m_key);
    close(fd);
    if (!ok) {
        SCA_Wipe(m_key);
        return 0;
    }
    m_hasKey = true;
    return 1;
}

// Looks at the prefix alone: "PMS1:" with nothing after it counts as sealed, yet OpenTo refuses it
// as damaged.
int SCA_SecretBox::IsSealed(const char* text)
{
    return text && std::strncmp(text, SCA_SECRET_PREFIX, kPrefixLen) == 0 ? 1 : 0;
}

int SCA_SecretBox::Seal(const char* plain, std::string* sealed)
{
    return Seal(plain, plain ? std::strlen(plain) : 0, sealed);
}

int SCA_SecretBox::Seal(const char* plain, std::size_t length, std::string* sealed)
{
    if (!sealed || (!plain && length) || !m_hasKey)
        return 0;
    // Laid out as nonce, ciphertext, tag. GCM adds no padding, so a 5-byte secret takes 12 + 5 +
    // 16 = 33 bytes and becomes 44 base64 characters after the prefix.
    std::vector<unsigned char> buf(kNonceSize + length + kTagSize);
    SCA_WipeGuard wipeBuf(buf);
    // A fresh nonce for each call: repeating one under the same key breaks GCM. It also makes
    // equal secrets seal to different texts.
    if (RAND_bytes(buf.data(), kNonceSize) != 1)
        return 0;
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    int outLen = 0;
    int finLen = 0;
    // The order is fixed: the nonce length is set before key and nonce, the bound text goes in
    // with a null output before the plain bytes, and the tag exists only after the final step.
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, m_key, buf.data()) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &outLen, kAad, sizeof(kAad) - 1) == 1 &&
              EVP_EncryptUpdate(ctx.get(), buf.data() + kNonceSize, &outLen,
                                reinterpret_cast<const unsigned char*>(plain), static_cast<int>(length)) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), buf.data() + kNonceSize + outLen, &finLen) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                                  buf.data() + kNonceSize + length) == 1;
    if (ok)
        *sealed = std::string(SCA_SECRET_PREFIX) + Base64Encode(buf.data(), buf.size());
    return ok ? 1 : 0;
}

int SCA_SecretBox::Open(const char* sealed, std::string* plain)
{
    return OpenTo(sealed, plain, true);
}

// The tag can only be checked by decrypting everything, so the plain text does arise here and is
// wiped on return.
int SCA_SecretBox::Opens(const char* sealed)
{
    std::string plain;
    SCA_WipeGuard wipePlain(plain);
    return OpenTo(sealed, &plain, false);
}

int SCA_SecretBox::OpenTo(const char* sealed, std::string* plain, bool report)
{
    // Text without the prefix fails without a report, even when report is true.
    if (!plain || !IsSealed(sealed))
        return 0;
    if (!m_hasKey) {
        if (report)
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SecretBox::Open: no key");
        return 0;
    }
    std::vector<unsigned char> buf;
    // 28 bytes, nonce and tag around an empty text, are the least that can be valid; the check
    // also keeps the subtraction for ctLen from wrapping.
    if (!Base64Decode(sealed + kPrefixLen, &buf) || buf.size() < kNonceSize + kTagSize) {
        if (report)
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SecretBox::Open: damaged secret");
        return 0;
    }
    std::size_t ctLen = buf.size() - kNonceSize - kTagSize;
    std::string out(ctLen, '\0');
    // Left behind by the move on success, the whole text on failure.
    SCA_WipeGuard wipeOut(out);
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    int outLen = 0;
    int finLen = 0;
    // The tag must be set before EVP_DecryptFinal_ex, which verifies it. Until that returns 1 the
    // bytes in out are unproven, so *plain is left untouched on failure.
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, m_key, buf.data()) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &outLen, kAad, sizeof(kAad) - 1) == 1 &&
              EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &outLen,
                                buf.data() + kNonceSize, static_cast<int>(ctLen)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize),
                                  buf.data() + kNonceSize + ctLen) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + outLen, &finLen) == 1;
    if (!ok) {
        if (report)
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SecretBox::Open: secret does not open (wrong key or altered text)");
        return 0;
    }
    *plain = std::move(out);
    return 1;
}

std::string SCA_GetSecretKeyPath()
{
    std::string root = SCA_GetDataRootPath();
    // Without a root the path stays empty, which LoadKey and ReadKey refuse, instead of becoming a
    // file in "/".
    return root.empty() ? std::string() : root + "/" + SCA_SECRET_KEY_FILE;
}

int SCA_SealSecret(const char* plain, std::string* sealed)
{
    if (!sealed)
        return 0;
    // Answered before any key is asked for, so a password can be emptied even where no key is
    // available.
    if (!plain || !*plain) {
        sealed->clear();
        return 1;
    }
    return SCA_DataRootKey::Seal(plain, std::strlen(plain), sealed);
}

int SCA_OpenSecret(const char* sealed, std::string* plain)
{
    if (!plain)
        return 0;
    if (!sealed || !*sealed) {
        plain->clear();
        return 1;
    }
    return SCA_DataRootKey::Open(sealed, plain);
}
