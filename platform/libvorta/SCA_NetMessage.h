// One message of the control connection: a control code and flags, the
// command name and the payload tree.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_RecordText.h"

#include <string>

class SCA_NetBuffer;
struct SCA_NetLimits;

// What a server's checks of a request's tree, run before its operation, may
// take per entry of the tree beyond the tree itself: one pointer (the check
// for repeated names sorts an object's entries by pointer). DecodedBytes
// counts it, so that the request's charge covers the checks too.
constexpr std::size_t SCA_NET_CHECK_BYTES_PER_ENTRY = sizeof(void*);

class SCA_NetMessage : public SCA_Object {
public:
    SCA_NetMessage() : m_data("Data") { m_status = 1; }

    // Sets the command name (cut to 63 bytes on a character boundary) and
    // empties the data.
    void Init(const char* name)
    {
        SetCommandName(name);
        m_data.Clear();
    }

    SCA_RECORD_VALUE(SCA_ULONG, ControlCode, m_controlCode)
    SCA_RECORD_VALUE(SCA_ULONG, ControlFlags, m_controlFlags)
    SCA_RECORD_TEXT(CommandName, m_commandName)
    // The name buffer, writable in place (64 bytes, terminator included).
    char* GetCommandName() { return m_commandName; }
    SCA_ConfigObj* GetData() { return &m_data; }

    // Appends the wire form (name, codes, data tree) to out.
    int Encode(std::string* out);
    // The same into a frame buffer; 0 also when the memory cannot be had.
    int Encode(SCA_NetBuffer* out);
    // Replaces name, codes and data from the wire form; on a fault (over a
    // limit, cut, trailing bytes) 0 with the message emptied.
    int Decode(const void* bytes, std::size_t length, const SCA_NetLimits& limits);
    // What Decode of the same bytes would make the message hold on the heap,
    // with what decoding and the checks of the tree take meanwhile
    // (SCA_NET_CHECK_BYTES_PER_ENTRY), found without building anything; 0
    // when Decode would refuse them.
    static SCA_UINT64 DecodedBytes(const void* bytes, std::size_t length, const SCA_NetLimits& limits);

private:
    SCA_ULONG m_controlCode = 0;
    SCA_ULONG m_controlFlags = 0;
    char m_commandName[64] = {};
    SCA_ConfigObj m_data;
};
