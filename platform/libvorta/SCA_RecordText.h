// Bounded copies into the fixed text buffers of records.
//
// The buffers of the records are limits in bytes; a text that does not fit is
// cut at the last whole UTF-8 character so that a record never holds half a
// character and never overflows.
#pragma once

#include "SCA_DataRootKey.h"
#include "SCA_Text.h"
#include "SCA_Types.h"
#include "SCA_WipeGuard.h"

#include <cstddef>
#include <cstring>

// Copies text into buffer of size bytes (terminator included); a null text
// empties the buffer. Returns 1 when the text was copied whole.
inline int sca_set_record_text(char* buffer, std::size_t size, const char* text)
{
    return SCA_StrnCpy(buffer, text, size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<SCA_ULONG>(size));
}

template <std::size_t N>
inline int sca_set_record_text(char (&buffer)[N], const char* text)
{
    return sca_set_record_text(buffer, N, text);
}

// Copies a secret (a password) into its buffer like sca_set_record_text and
// clears every byte after the terminator, so that no part of an earlier,
// longer secret stays in the buffer. A changed secret drops the sealed value
// noted for the buffer (SCA_DataRootKey::ForgetField): it is sealed anew.
inline int sca_set_secret_text(char* buffer, std::size_t size, const char* text)
{
    if (size && (!text || std::strncmp(buffer, text, size) != 0))
        SCA_DataRootKey::ForgetField(buffer);
    int whole = sca_set_record_text(buffer, size, text);
    if (size) {
        std::size_t used = std::strlen(buffer) + 1;
        SCA_Wipe(buffer + used, size - used);
    }
    return whole;
}

template <std::size_t N>
inline int sca_set_secret_text(char (&buffer)[N], const char* text)
{
    return sca_set_secret_text(buffer, N, text);
}

// Get/Set accessors of one record member: a value, or a fixed text buffer
// whose setter makes a bounded copy.
#define SCA_RECORD_VALUE(Type, Name, member)                                                                           \
    Type Get##Name() const                                                                                             \
    {                                                                                                                  \
        return member;                                                                                                 \
    }                                                                                                                  \
    void Set##Name(Type value)                                                                                         \
    {                                                                                                                  \
        member = value;                                                                                                \
    }

#define SCA_RECORD_TEXT(Name, member)                                                                                  \
    const char* Get##Name() const                                                                                      \
    {                                                                                                                  \
        return member;                                                                                                 \
    }                                                                                                                  \
    void Set##Name(const char* text)                                                                                   \
    {                                                                                                                  \
        sca_set_record_text(member, text);                                                                             \
    }
