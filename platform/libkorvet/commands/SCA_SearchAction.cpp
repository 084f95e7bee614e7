/*
 * Keeps one action of a search command: copies it, names its type, and saves or loads it. Both
 * copy forms go through the assignment operator, and both Serialize and Deserialize go through
 * Exchange, so a new field has to be added to those two places.
 */
#include "SCA_SearchAction.h"

#include "SCA_ConfigObj.h"
#include "SCA_KorvetText.h"
#include "SCA_SearchRuleStore.h"

#include <cstring>

SCA_SearchAction::SCA_SearchAction()
{
    m_actionValue[0] = 0;
    m_status = 1;
}

// The base is built fresh; the assignment then takes over the status and the action's own fields.
SCA_SearchAction::SCA_SearchAction(const SCA_SearchAction& other) : SCA_Object()
{
    *this = other;
}

SCA_SearchAction& SCA_SearchAction::operator=(const SCA_SearchAction& other)
{
    // Also keeps memcpy from being called with the same buffer as source and destination, which it
    // does not allow.
    if (this != &other) {
        m_status = other.m_status;
        m_actionId = other.m_actionId;
        m_actionOperator = other.m_actionOperator;
        m_actionTrigger = other.m_actionTrigger;
        m_triggerMode = other.m_triggerMode;
        m_actionType = other.m_actionType;
        std::memcpy(m_actionValue, other.m_actionValue, sizeof(m_actionValue));
        m_enable = other.m_enable;
    }
    return *this;
}

void SCA_SearchAction::SetActionValue(const char* text)
{
    sca_set_record_text(m_actionValue, sizeof(m_actionValue), text);
}

const char* SCA_SearchAction::GetActionTypeName(SCA_ULONG type)
{
    // The index is the type number that is saved as ActionType, so new names belong at the end.
    // Type 8 gives "COMMAND" and 14 "EMAIL-JSON"; 15 is past the end and gives "INV".
    static const char* const kNames[] = {"EMAIL-HTML", "EMAIL-TEXT", "REPORT-HTML", "REPORT-TEXT", "REPORT-CSV",
                                         "REPORT-XML", "REPORT-BKR", "REPORT-SQL",  "COMMAND",     "REPORT-PDF",
                                         "EMAIL-PDF",  "REPORT-XLS", "EMAIL-XLS",   "REPORT-JSON", "EMAIL-JSON"};
    return type < sizeof(kNames) / sizeof(kNames[0]) ? kNames[type] : "INV";
}

int SCA_SearchAction::Exchange(SCA_SearchRuleIo& io)
{
    SCA_ULONG enable = static_cast<SCA_ULONG>(m_enable);
    int ok = io.Ulong("ActionId", m_actionId) && io.Ulong("ActionOperator", m_actionOperator) &&
             io.Ulong("ActionTrigger", m_actionTrigger) && io.Ulong("TriggerMode", m_triggerMode) &&
             io.Ulong("ActionType", m_actionType) && io.Text("ActionValue", m_actionValue, sizeof(m_actionValue)) &&
             io.Ulong("Enable", enable);
    // Runs even when a field failed; if the chain stopped before "Enable", the local still holds
    // the old value and nothing changes.
    m_enable = static_cast<int>(enable);
    return ok;
}

int SCA_SearchAction::Serialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    SCA_SearchRuleConfigWriter io(obj);
    return Exchange(io);
}

int SCA_SearchAction::Deserialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    SCA_SearchRuleConfigReader io(obj);
    return Exchange(io);
}
