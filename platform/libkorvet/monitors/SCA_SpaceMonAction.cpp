/*
 * Decides when a disk-space action fires, and moves its fields to and from a configuration object.
 * A reading's result goes from IsConditionTrue to Update, which keeps the trigger state and asks
 * GetRepeatInterval when a repeat is due. Serialize, Deserialize and SetContent share the Bind
 * templates, so one field list serves writing, reading and copying.
 */
#include "SCA_SpaceMonAction.h"

#include "SPP_CfgFields.h"

void SCA_SpaceMonAction::SetRepStatusString(const char* text)
{
    sca_set_record_text(m_repStatusString, text);
}
void SCA_SpaceMonAction::SetEmailAddress(const char* text)
{
    sca_set_record_text(m_emailAddress, text);
}
void SCA_SpaceMonAction::SetCommandName(const char* text)
{
    sca_set_record_text(m_commandName, text);
}

int SCA_SpaceMonAction::Serialize(SCA_ConfigObj* obj, int addRuntimeData)
{
    SPP_CfgWriter w(obj);
    if (w.Ok()) {
        BindSettings(w);
        if (addRuntimeData)
            BindRuntime(w);
    }
    return w.Ok() ? 1 : 0;
}

int SCA_SpaceMonAction::Deserialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    SPP_CfgReader r(obj, "SCA_SpaceMonAction::Deserialize");
    BindSettings(r);
    BindRuntime(r);
    return 1;
}

int SCA_SpaceMonAction::SetContent(SCA_SpaceMonAction* other)
{
    if (!other)
        return 0;
    SCA_ConfigObj tmp("Copy");
    return other->Serialize(&tmp, 1) && Deserialize(&tmp);
}

int SCA_SpaceMonAction::IsConditionTrue(SCA_UINT64 total, SCA_UINT64 free) const
{
    bool holds = false;
    if (m_condUnits == SCA_SPACEMON_UNITS_PERCENT) {
        if (total == 0)
            return 0;
        // free / total compared to value / 100 without rounding.
        unsigned __int128 lhs = static_cast<unsigned __int128>(free) * 100;
        // 5 free of 100 against 10 percent compares 500 with 1000, so "below" holds; equal
        // products hold for neither type.
        unsigned __int128 rhs = static_cast<unsigned __int128>(m_condValue) * total;
        holds = m_condType == SCA_SPACEMON_COND_ABOVE ? lhs > rhs : lhs < rhs;
    } else {
        if (m_condUnits > SCA_SPACEMON_UNITS_TB)
            return 0;
        unsigned __int128 limit = m_condValue;
        // No pass for bytes, one for KB, three for GB: a value of 3 in GB becomes 3 * 1024^3 =
        // 3221225472.
        for (SCA_ULONG u = SCA_SPACEMON_UNITS_BYTES; u < m_condUnits; ++u)
            limit *= 1024;
        holds = m_condType == SCA_SPACEMON_COND_ABOVE ? free > limit : free < limit;
    }
    return holds ? 1 : 0;
}

SCA_UINT64 SCA_SpaceMonAction::GetRepeatInterval() const
{
    static const SCA_UINT64 seconds[] = {1, 60, 3600, 86400};
    SCA_UINT64 unit = m_repeatTimeUnits < 4 ? seconds[m_repeatTimeUnits] : 1;
    // 5 minutes give 5 * 60 * 10000000 = 3000000000; an unknown unit counts as seconds.
    return static_cast<SCA_UINT64>(m_repeatTimeValue) * unit * 10000000ull;
}

int SCA_SpaceMonAction::Update(int conditionTrue, SCA_UINT64 now)
{
    if (!conditionTrue) {
        m_triggered = 0;
        return 0;
    }
    if (m_triggered) {
        // A now before the trigger time does not fire, which also keeps the unsigned subtraction
        // from wrapping.
        if (!m_repeatAction || now < m_triggerTime || now - m_triggerTime < GetRepeatInterval())
            return 0;
    }
    m_triggered = 1;
    m_triggerTime = now;
    ++m_triggerCount;
    return 1;
}
