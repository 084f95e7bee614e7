// One message of the control connection: a control code and flags, the
// command name and the payload tree.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_RecordText.h"

class SCA_NetMessage : public SCA_Object {
public:
    SCA_NetMessage() : m_data("Data") { m_status = 1; }

    SCA_RECORD_VALUE(SCA_ULONG, ControlCode, m_controlCode)
    SCA_RECORD_VALUE(SCA_ULONG, ControlFlags, m_controlFlags)
    SCA_RECORD_TEXT(CommandName, m_commandName)
    SCA_ConfigObj* GetData() { return &m_data; }

private:
    SCA_ULONG m_controlCode = 0;
    SCA_ULONG m_controlFlags = 0;
    char m_commandName[64] = {};
    SCA_ConfigObj m_data;
};
