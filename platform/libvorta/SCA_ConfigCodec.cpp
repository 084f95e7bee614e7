#include "SCA_ConfigCodec.h"

#include "SCA_ConfigObj.h"
#include "SCA_NetBuffer.h"

#include <cstring>

namespace {

constexpr unsigned char kKindBare = 0;
constexpr unsigned char kKindValue = 1;
constexpr unsigned char kKindObject = 2;
// Kind byte and name length: the least an entry takes.
constexpr std::size_t kMinEntry = 1 + 4;

char* PutU32(char* p, std::size_t v)
{
    p[0] = static_cast<char>(v);
    p[1] = static_cast<char>(v >> 8);
    p[2] = static_cast<char>(v >> 16);
    p[3] = static_cast<char>(v >> 24);
    return p + 4;
}

std::size_t TreeSize(SCA_ConfigObj* obj)
{
    std::size_t n = 4;
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
        n += kMinEntry + f->GetNameLength();
        if (f->IsConfigObj())
            n += TreeSize(static_cast<SCA_ConfigObj*>(f));
        else if (f->GetValue())
            n += 4 + f->GetValueLength();
    }
    return n;
}

// Writes the entries of obj at p (TreeSize(obj) bytes); returns their end.
char* EncodeTree(SCA_ConfigObj* obj, char* p)
{
    p = PutU32(p, obj->GetFieldCount());
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
        std::size_t nameLen = f->GetNameLength();
        unsigned char kind = f->IsConfigObj() ? kKindObject : (f->GetValue() ? kKindValue : kKindBare);
        *p++ = static_cast<char>(kind);
        p = PutU32(p, nameLen);
        std::memcpy(p, f->GetName(), nameLen);
        p += nameLen;
        if (kind == kKindObject) {
            p = EncodeTree(static_cast<SCA_ConfigObj*>(f), p);
        } else if (kind == kKindValue) {
            std::size_t valueLen = f->GetValueLength();
            p = PutU32(p, valueLen);
            std::memcpy(p, f->GetValue(), valueLen);
            p += valueLen;
        }
    }
    return p;
}

// Reads a tree into an object, or, given no object, only checks it and adds
// up the memory its entries would take (HeldBytes): both walk the bytes the
// same way, so a tree that passes the count decodes alike.
class Decoder {
public:
    Decoder(const unsigned char* p, std::size_t n, SCA_ULONG maxDepth, std::size_t maxEntries)
        : m_p(p), m_end(p + n), m_maxDepth(maxDepth), m_entriesLeft(maxEntries)
    {
    }

    // The entries' memory, and the decoder's own copy of the longest name,
    // which lives while the tree is built.
    std::size_t HeldBytes() const
    {
        // A std::string keeps 15 bytes in itself; as it grows it takes at
        // most twice the longest name, in a block with the allocator's
        // header, in steps of 16.
        std::size_t scratch = m_longestName > 15 ? (2 * m_longestName + 1 + 8 + 15) & ~static_cast<std::size_t>(15) : 0;
        return m_held + scratch;
    }
    std::size_t Entries() const { return m_entries; }

    bool Tree(SCA_ConfigObj* obj, SCA_ULONG depth)
    {
        if (depth > m_maxDepth)
            return false;
        SCA_ULONG count;
        if (!U32(&count))
            return false;
        // Each entry takes at least kMinEntry bytes: a count that the rest
        // cannot hold is refused before any entry is made.
        if (count > Left() / kMinEntry)
            return false;
        // An entry costs far more in memory than its few wire bytes: the
        // caller's bound on entries keeps a tree a multiple of its bytes.
        if (count > m_entriesLeft)
            return false;
        m_entriesLeft -= count;
        m_entries += count;
        for (SCA_ULONG i = 0; i < count; ++i) {
            if (Left() < kMinEntry)
                return false;
            unsigned char kind = *m_p++;
            SCA_ULONG nameLen;
            if (!U32(&nameLen) || nameLen > Left())
                return false;
            const char* name = reinterpret_cast<const char*>(m_p);
            if (std::memchr(name, 0, nameLen))
                return false;
            if (nameLen > m_longestName)
                m_longestName = nameLen;
            if (obj)
                m_name.assign(name, nameLen);
            m_p += nameLen;
            if (kind == kKindObject) {
                m_held += SCA_ConfigObj::EntryHeapBytes(1, nameLen, 0, 0);
                SCA_ConfigObj* child = obj ? obj->AddConfigObj(m_name.c_str()) : nullptr;
                if ((obj && !child) || !Tree(child, depth + 1))
                    return false;
            } else if (kind == kKindValue || kind == kKindBare) {
                SCA_Field* f = nullptr;
                if (obj && !obj->AddField(m_name.c_str(), &f, 1, 0))
                    return false;
                SCA_ULONG valueLen = 0;
                if (kind == kKindValue) {
                    if (!U32(&valueLen) || valueLen > Left() || valueLen > 0xFFFFFFFDu)
                        return false;
                    if (f && !f->SetValue(m_p, valueLen))
                        return false;
                    m_p += valueLen;
                }
                m_held += SCA_ConfigObj::EntryHeapBytes(0, nameLen, kind == kKindValue, valueLen);
            } else {
                return false;
            }
        }
        return true;
    }

    std::size_t Left() const { return static_cast<std::size_t>(m_end - m_p); }

private:
    bool U32(SCA_ULONG* v)
    {
        if (Left() < 4)
            return false;
        *v = static_cast<SCA_ULONG>(m_p[0]) | static_cast<SCA_ULONG>(m_p[1]) << 8 |
             static_cast<SCA_ULONG>(m_p[2]) << 16 | static_cast<SCA_ULONG>(m_p[3]) << 24;
        m_p += 4;
        return true;
    }

    const unsigned char* m_p;
    const unsigned char* m_end;
    SCA_ULONG m_maxDepth;
    std::size_t m_entriesLeft;
    std::string m_name;
    std::size_t m_held = 0;
    std::size_t m_entries = 0;
    std::size_t m_longestName = 0;
};

} // namespace

std::size_t SCA_EncodedConfigSize(SCA_ConfigObj* obj)
{
    return obj ? TreeSize(obj) : 0;
}

int SCA_EncodeConfigObj(SCA_ConfigObj* obj, std::string* out)
{
    if (!obj || !out)
        return 0;
    std::size_t at = out->size();
    out->resize(at + TreeSize(obj));
    EncodeTree(obj, out->data() + at);
    return 1;
}

int SCA_EncodeConfigObj(SCA_ConfigObj* obj, SCA_NetBuffer* out)
{
    if (!obj || !out)
        return 0;
    std::size_t at = out->Size();
    if (!out->Resize(at + TreeSize(obj)))
        return 0;
    EncodeTree(obj, out->Data() + at);
    return 1;
}

int SCA_DecodeConfigObj(const void* data, std::size_t length, SCA_ConfigObj* obj, SCA_ULONG maxDepth,
                        std::size_t maxEntries)
{
    if (!obj)
        return 0;
    obj->Clear();
    if (!data)
        return 0;
    Decoder d(static_cast<const unsigned char*>(data), length, maxDepth, maxEntries);
    if (!d.Tree(obj, 1) || d.Left() != 0) {
        obj->Clear();
        return 0;
    }
    return 1;
}

std::size_t SCA_DecodedConfigBytes(const void* data, std::size_t length, SCA_ULONG maxDepth, std::size_t maxEntries,
                                   std::size_t* entries)
{
    if (entries)
        *entries = 0;
    if (!data)
        return 0;
    Decoder d(static_cast<const unsigned char*>(data), length, maxDepth, maxEntries);
    if (!d.Tree(nullptr, 1) || d.Left() != 0)
        return 0;
    if (entries)
        *entries = d.Entries();
    return d.HeldBytes() + 1;
}
