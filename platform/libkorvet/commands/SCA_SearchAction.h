// One action of a search command (a report to save or mail, a command to
// run), with its trigger.
#pragma once

#include "SCA_Object.h"

class SCA_ConfigObj;
class SCA_SearchRuleIo;

// Has value semantics: a copy owns its own text buffer and shares nothing with the source.
class SCA_SearchAction : public SCA_Object {
public:
    SCA_SearchAction();
    SCA_SearchAction(const SCA_SearchAction& other);
    // Copies member by member, so a field added to the class is not copied until it is named
    // there.
    SCA_SearchAction& operator=(const SCA_SearchAction& other);

    SCA_ULONG GetActionId() const { return m_actionId; }
    void SetActionId(SCA_ULONG v) { m_actionId = v; }
    SCA_ULONG GetActionOperator() const { return m_actionOperator; }
    void SetActionOperator(SCA_ULONG v) { m_actionOperator = v; }
    SCA_ULONG GetActionTrigger() const { return m_actionTrigger; }
    void SetActionTrigger(SCA_ULONG v) { m_actionTrigger = v; }
    SCA_ULONG GetTriggerMode() const { return m_triggerMode; }
    void SetTriggerMode(SCA_ULONG v) { m_triggerMode = v; }
    SCA_ULONG GetActionType() const { return m_actionType; }
    void SetActionType(SCA_ULONG v) { m_actionType = v; }
    const char* GetActionValue() const { return m_actionValue; }
    // The text goes into a fixed buffer of SCA_PATH_SIZE bytes, terminator included.
    void SetActionValue(const char* text);
    int GetEnable() const { return m_enable; }
    void SetEnable(int v) { m_enable = v; }

    static const char* GetActionTypeName(SCA_ULONG type);

    // Keys "ActionId", "ActionOperator", "ActionTrigger", "TriggerMode",
    // "ActionType", "ActionValue", "Enable".
    int Serialize(SCA_ConfigObj* obj);
    // Gives 0 for a null object before any field is touched; after a later failure, the fields
    // read so far keep their new values.
    int Deserialize(SCA_ConfigObj* obj);

private:
    int Exchange(SCA_SearchRuleIo& io);

    SCA_ULONG m_actionId = 0;
    SCA_ULONG m_actionOperator = 0;
    SCA_ULONG m_actionTrigger = 0;
    SCA_ULONG m_triggerMode = 0;
    SCA_ULONG m_actionType = 0;
    // Left without an initializer; each constructor fills it, with an empty string or with the
    // source's buffer.
    char m_actionValue[SCA_PATH_SIZE];
    // The one field that does not start at 0: a new action is enabled until it is switched off.
    int m_enable = 1;
};
