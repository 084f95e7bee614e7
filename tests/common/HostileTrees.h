// Object trees in their wire form as a hostile peer writes them, built byte
// by byte (the encoder would recurse as deep as the tree), and sealed the way
// login data is, so that a test can hand them to the real decoder.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_Digest.h"
#include "SCA_SecretBox.h"

#include <cstring>
#include <string>

namespace pelmr_test {

inline void PutWireU32(std::string* out, std::size_t v)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A chain of `depth` objects, each the only entry of the one above, each
// named by nameLength bytes; the root counts as one level, so the tree has
// depth + 1 levels.
inline std::string NestedTreeBytes(std::size_t depth, std::size_t nameLength)
{
    std::string out;
    out.reserve(depth * (9 + nameLength) + 4);
    std::string name(nameLength, 'n');
    for (std::size_t i = 0; i < depth; ++i) {
        PutWireU32(&out, 1);
        out.push_back(2);
        PutWireU32(&out, nameLength);
        out += name;
    }
    PutWireU32(&out, 0);
    return out;
}

// A root of `count` fields without name or value: five bytes each, the least
// an entry takes on the wire.
inline std::string FlatTreeBytes(std::size_t count)
{
    std::string out;
    out.reserve(4 + count * 5);
    PutWireU32(&out, count);
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(0);
        PutWireU32(&out, 0);
    }
    return out;
}

// A root of `count` bare fields of 16 bytes each, the densest tree a server
// takes beyond its base: at its bound, the most entries for the bytes.
inline std::string DenseTreeBytes(std::size_t count)
{
    std::string out;
    out.reserve(4 + count * 16);
    PutWireU32(&out, count);
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(0);
        PutWireU32(&out, 11);
        out += "EntryOf16By";
    }
    return out;
}

// A root holding one object named by nameLength bytes, which holds (inside a
// "FileList" of it when inFileList) `children` empty objects without a name:
// few bytes for so many objects under one long name. A check that copied
// each object's path would hold children times the name.
inline std::string LongNamedParentBytes(std::size_t nameLength, std::size_t children, bool inFileList)
{
    std::string out;
    out.reserve(32 + nameLength + children * 9);
    PutWireU32(&out, 1);
    out.push_back(2);
    PutWireU32(&out, nameLength);
    out.append(nameLength, 'n');
    if (inFileList) {
        PutWireU32(&out, 1);
        out.push_back(2);
        PutWireU32(&out, 8);
        out += "FileList";
    }
    PutWireU32(&out, children);
    for (std::size_t i = 0; i < children; ++i) {
        out.push_back(2);
        PutWireU32(&out, 0);
        PutWireU32(&out, 0);
    }
    return out;
}

// Makes obj hold `plain` sealed under keyText exactly as SCA_ConfigObj::
// Encrypt seals a tree's bytes. false when the cipher fails.
inline bool SealTreeBytes(const std::string& plain, const char* keyText, SCA_ConfigObj* obj)
{
    unsigned char key[SCA_SHA256_SIZE];
    if (!SCA_Sha256(keyText, std::strlen(keyText), key))
        return false;
    SCA_SecretBox box;
    std::string sealed;
    if (!box.SetKey(key, sizeof(key)) || !box.Seal(plain.data(), plain.size(), &sealed))
        return false;
    obj->Clear();
    return obj->AddField("SCA_Sealed", sealed.c_str(), 0) != 0;
}

} // namespace pelmr_test
