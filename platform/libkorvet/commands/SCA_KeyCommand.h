// One keyboard shortcut of the user configuration: a command code and its
// key text.
#pragma once

#include "SCA_Object.h"
#include "SCA_Types.h"

class SCA_ConfigObj;

constexpr std::size_t SCA_KEY_SIZE = 64;

class SCA_KeyCommand : public SCA_Object {
public:
    SCA_KeyCommand() { m_status = 1; }
    SCA_KeyCommand(SCA_ULONG cmdId, const char* key);

    SCA_ULONG GetCmdId() const { return m_cmdId; }
    void SetCmdId(SCA_ULONG v) { m_cmdId = v; }
    const char* GetKey() const { return m_key; }
    void SetKey(const char* key);

    // Keyword of a command code ("START", "EXIT" ...; "INV" for 14 and for
    // codes above 22).
    static const char* GetCmdName(SCA_ULONG code);
    // Keyword of this entry's command.
    const char* GetName() const { return GetCmdName(m_cmdId); }

    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);

    template <class B>
    void Bind(B& b)
    {
        b.U32("CmdId", m_cmdId);
        b.Text("Key", m_key);
    }

private:
    SCA_ULONG m_cmdId = 0;
    char m_key[SCA_KEY_SIZE] = {};
};
