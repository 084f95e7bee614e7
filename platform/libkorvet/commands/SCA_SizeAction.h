// One action of a space-analysis command: a condition on a directory's size
// or file count and what to do when it holds.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

class SCA_ConfigObj;

class SCA_SizeAction : public SCA_Object {
public:
    SCA_SizeAction() { m_status = 1; }

    SCA_RECORD_VALUE(SCA_ULONG, ActionId, m_actionId)
    SCA_RECORD_VALUE(SCA_ULONG, CondMode, m_condMode)
    SCA_RECORD_TEXT(CondDirectory, m_condDirectory)
    SCA_RECORD_VALUE(SCA_ULONG, CondType, m_condType)
    SCA_RECORD_VALUE(SCA_ULONG, CondValue, m_condValue)
    SCA_RECORD_VALUE(SCA_ULONG, CondUnits, m_condUnits)
    SCA_RECORD_VALUE(SCA_ULONG, ActionType, m_actionType)
    SCA_RECORD_TEXT(ActionValue, m_actionValue)

    // Names of the codes; "INV" for a code without one.
    static const char* GetCondModeName(SCA_ULONG mode);
    static const char* GetCondTypeName(SCA_ULONG type);
    static const char* GetUnitsName(SCA_ULONG units);
    static const char* GetActionTypeName(SCA_ULONG type);

    int Serialize(SCA_ConfigObj* obj) const;
    int Deserialize(SCA_ConfigObj* obj);

    template <class B>
    void Bind(B& b)
    {
        b.U32("ActionId", m_actionId);
        b.U32("CondMode", m_condMode);
        b.Text("CondDirectory", m_condDirectory);
        b.U32("CondType", m_condType);
        b.U32("CondValue", m_condValue);
        b.U32("CondUnits", m_condUnits);
        b.U32("ActionType", m_actionType);
        b.Text("ActionValue", m_actionValue);
    }

private:
    SCA_ULONG m_actionId = SCA_NONE;
    SCA_ULONG m_condMode = 0;
    char m_condDirectory[SCA_PATH_SIZE] = {};
    SCA_ULONG m_condType = 0;
    SCA_ULONG m_condValue = 0;
    SCA_ULONG m_condUnits = 0;
    SCA_ULONG m_actionType = 0;
    char m_actionValue[SCA_PATH_SIZE] = {};
};
