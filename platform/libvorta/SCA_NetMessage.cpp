/*
 * Turns a command message into its wire form and back: the name, two 32-bit values, then the
 * config tree, which takes all the remaining bytes. DecodedBytes walks the same header under the
 * same limits as Decode, so a caller can learn what a message will cost before anything is built
 * from it.
 */
#include "SCA_NetMessage.h"

#include "SCA_ConfigCodec.h"
#include "SCA_NetBuffer.h"
#include "SCA_NetLimits.h"
#include "SCA_NetLink.h"

#include <cstring>

int SCA_NetMessage::Encode(std::string* out)
{
    if (!out)
        return 0;
    out->reserve(out->size() + 16 + std::strlen(m_commandName) + SCA_EncodedConfigSize(&m_data));
    SCA_NetPutText(out, m_commandName);
    SCA_NetPutU32(out, m_controlCode);
    SCA_NetPutU32(out, m_controlFlags);
    return SCA_EncodeConfigObj(&m_data, out);
}

int SCA_NetMessage::Encode(SCA_NetBuffer* out)
{
    if (!out)
        return 0;
    std::string head;
    SCA_NetPutText(&head, m_commandName);
    SCA_NetPutU32(&head, m_controlCode);
    SCA_NetPutU32(&head, m_controlFlags);
    // The tree is encoded only once the header is in, so a 0 can leave the header alone in out.
    return out->Append(head.data(), head.size()) && SCA_EncodeConfigObj(&m_data, out);
}

SCA_UINT64 SCA_NetMessage::DecodedBytes(const void* bytes, std::size_t length, const SCA_NetLimits& limits)
{
    SCA_NetReader r(bytes, length);
    std::string name;
    SCA_ULONG code = 0, flags = 0;
    std::size_t nameLimit =
        limits.commandNameBytes < sizeof(m_commandName) - 1 ? limits.commandNameBytes : sizeof(m_commandName) - 1;
    if (!r.Text(&name, nameLimit) || !r.U32(&code) || !r.U32(&flags))
        return 0;
    std::size_t entries = 0;
    std::size_t held = SCA_DecodedConfigBytes(r.Here(), r.Left(), limits.maxDepth,
                                              static_cast<std::size_t>(SCA_NetEntryBound(limits, length)), &entries);
    // A held of 0 is a refusal and must stay 0. Otherwise 3 entries, with 8-byte pointers, add 24
    // bytes.
    return held ? held + entries * SCA_NET_CHECK_BYTES_PER_ENTRY : 0;
}

int SCA_NetMessage::Decode(const void* bytes, std::size_t length, const SCA_NetLimits& limits)
{
    SCA_NetReader r(bytes, length);
    std::string name;
    // At most 63 whatever the limits say, because the copy below relies on the name and its
    // terminator fitting the 64-byte buffer.
    std::size_t nameLimit =
        limits.commandNameBytes < sizeof(m_commandName) - 1 ? limits.commandNameBytes : sizeof(m_commandName) - 1;
    SCA_ULONG code = 0, flags = 0;
    if (!r.Text(&name, nameLimit) || !r.U32(&code) || !r.U32(&flags) ||
        !SCA_DecodeConfigObj(r.Here(), r.Left(), &m_data, limits.maxDepth,
                             static_cast<std::size_t>(SCA_NetEntryBound(limits, length)))) {
        Init("");
        // Init empties the name and the tree but leaves both codes, so they are cleared here.
        m_controlCode = m_controlFlags = 0;
        return 0;
    }
    std::memcpy(m_commandName, name.data(), name.size());
    m_commandName[name.size()] = 0;
    m_controlCode = code;
    m_controlFlags = flags;
    return 1;
}
