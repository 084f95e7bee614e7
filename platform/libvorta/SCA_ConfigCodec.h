// Binary form of configuration object trees, as the control connection
// carries them.
//
// A tree is its root's entries: a 32-bit entry count, then per entry a kind
// byte (0 field without value, 1 field with value, 2 child object), a 32-bit
// name length and the name, then for a field with value a 32-bit length and
// the bytes, for a child object its own entry count and entries. Numbers are
// little-endian. The root's own name is not carried.
//
// Decoding trusts nothing: every count and length is checked against the
// bytes that are left before anything is allocated, names may not hold a zero
// byte, nesting and the number of entries are bounded, and trailing bytes are
// refused.
#pragma once

#include "SCA_Types.h"

#include <cstddef>
#include <string>

class SCA_ConfigObj;
class SCA_NetBuffer;

// Bytes the encoded form of obj's entries takes.
std::size_t SCA_EncodedConfigSize(SCA_ConfigObj* obj);

// Appends the encoded entries of obj to out. 1, or 0 for a null object.
int SCA_EncodeConfigObj(SCA_ConfigObj* obj, std::string* out);
// The same into a frame buffer; 0 also when the memory cannot be had.
int SCA_EncodeConfigObj(SCA_ConfigObj* obj, SCA_NetBuffer* out);

// Replaces obj's entries (its name stays) by the tree in data. maxDepth counts
// the levels of the tree, the root included (a root with fields only has
// depth 1); maxEntries bounds the fields and objects of the whole tree. On any
// fault obj is left empty and 0 returned.
int SCA_DecodeConfigObj(const void* data, std::size_t length, SCA_ConfigObj* obj, SCA_ULONG maxDepth,
                        std::size_t maxEntries = static_cast<std::size_t>(-1));
// Checks the tree in data as SCA_DecodeConfigObj would, without building it:
// the heap memory its entries would take once decoded, with what the decoder
// itself holds meanwhile, plus 1 (an empty tree gives 1); 0 when
// SCA_DecodeConfigObj would refuse it. entries, when given, receives the
// number of fields and objects of the tree.
std::size_t SCA_DecodedConfigBytes(const void* data, std::size_t length, SCA_ULONG maxDepth,
                                   std::size_t maxEntries = static_cast<std::size_t>(-1),
                                   std::size_t* entries = nullptr);
