// What a disk-space monitor does when its condition holds: mail, run a
// command, and whether and how often to repeat.
//
// The condition, read from the monitor's last reading of its path:
// - "CondType": 0 free space below the value, 1 free space above it;
// - "CondValue" in "CondUnits": 0 percent of the total size, 1 bytes,
//   2 KB, 3 MB, 4 GB, 5 TB (units of 1024). A percentage condition never
//   holds while the total size is 0.
// Firing: the action fires when its condition becomes true (it was false or
// unknown at the reading before). While the condition stays true it fires
// again only when "RepeatAction" is set, each time "RepeatTimeValue" times
// "RepeatTimeUnits" (0 seconds, 1 minutes, 2 hours, 3 days) has passed since
// it last fired; a repeat time of 0 fires at every reading. When the
// condition turns false the action is re-armed. A reading that fails leaves
// the action's state as it was.
// What firing does: "SendEmail" mails "EmailAddress"; "ExecuteCommand" runs
// a search: "CommandType" 0 the monitor's default command (made at first
// use), 1 the user's command named "CommandName".
//
// The monitor's report status (see SCA_SpaceMon) follows the user
// configuration's "DiskSpaceWarning" and "DiskSpaceError": free space below
// the error percentage is an error (5), below the warning percentage a
// warning (4), otherwise ready (1); a percentage of 0 is off.
#pragma once

#include "SCA_Object.h"
#include "SCA_Types.h"

class SCA_ConfigObj;

constexpr SCA_ULONG SCA_SPACEMON_COND_BELOW = 0;
constexpr SCA_ULONG SCA_SPACEMON_COND_ABOVE = 1;
constexpr SCA_ULONG SCA_SPACEMON_UNITS_PERCENT = 0;
constexpr SCA_ULONG SCA_SPACEMON_UNITS_BYTES = 1;
constexpr SCA_ULONG SCA_SPACEMON_UNITS_KB = 2;
constexpr SCA_ULONG SCA_SPACEMON_UNITS_MB = 3;
constexpr SCA_ULONG SCA_SPACEMON_UNITS_GB = 4;
constexpr SCA_ULONG SCA_SPACEMON_UNITS_TB = 5;
constexpr SCA_ULONG SCA_SPACEMON_REPEAT_SECONDS = 0;
constexpr SCA_ULONG SCA_SPACEMON_REPEAT_MINUTES = 1;
constexpr SCA_ULONG SCA_SPACEMON_REPEAT_HOURS = 2;
constexpr SCA_ULONG SCA_SPACEMON_REPEAT_DAYS = 3;
constexpr SCA_ULONG SCA_SPACEMON_COMMAND_DEFAULT = 0;
constexpr SCA_ULONG SCA_SPACEMON_COMMAND_NAMED = 1;

class SCA_SpaceMonAction : public SCA_Object {
public:
    SCA_SpaceMonAction() { m_status = 1; }

    SCA_ULONG GetActionId() const { return m_actionId; }
    void SetActionId(SCA_ULONG v) { m_actionId = v; }
    int IsTriggered() const { return m_triggered; }
    void SetTriggered(int v) { m_triggered = v; }
    SCA_UINT64 GetTriggerTime() const { return m_triggerTime; }
    void SetTriggerTime(SCA_UINT64 v) { m_triggerTime = v; }
    SCA_ULONG GetTriggerCount() const { return m_triggerCount; }
    void SetTriggerCount(SCA_ULONG v) { m_triggerCount = v; }
    void AddTrigger() { ++m_triggerCount; }
    SCA_ULONG GetCondType() const { return m_condType; }
    void SetCondType(SCA_ULONG v) { m_condType = v; }
    SCA_ULONG GetCondValue() const { return m_condValue; }
    void SetCondValue(SCA_ULONG v) { m_condValue = v; }
    SCA_ULONG GetCondUnits() const { return m_condUnits; }
    void SetCondUnits(SCA_ULONG v) { m_condUnits = v; }
    SCA_ULONG GetRepStatus() const { return m_repStatus; }
    void SetRepStatus(SCA_ULONG v) { m_repStatus = v; }
    const char* GetRepStatusString() const { return m_repStatusString; }
    void SetRepStatusString(const char* text);
    int GetSendEmail() const { return m_sendEmail; }
    void SetSendEmail(int v) { m_sendEmail = v; }
    SCA_ULONG GetEmailFormat() const { return m_emailFormat; }
    void SetEmailFormat(SCA_ULONG v) { m_emailFormat = v; }
    const char* GetEmailAddress() const { return m_emailAddress; }
    void SetEmailAddress(const char* text);
    int GetExecuteCommand() const { return m_executeCommand; }
    void SetExecuteCommand(int v) { m_executeCommand = v; }
    SCA_ULONG GetCommandType() const { return m_commandType; }
    void SetCommandType(SCA_ULONG v) { m_commandType = v; }
    const char* GetCommandName() const { return m_commandName; }
    void SetCommandName(const char* text);
    int GetRepeatAction() const { return m_repeatAction; }
    void SetRepeatAction(int v) { m_repeatAction = v; }
    SCA_ULONG GetRepeatTimeValue() const { return m_repeatTimeValue; }
    void SetRepeatTimeValue(SCA_ULONG v) { m_repeatTimeValue = v; }
    SCA_ULONG GetRepeatTimeUnits() const { return m_repeatTimeUnits; }
    void SetRepeatTimeUnits(SCA_ULONG v) { m_repeatTimeUnits = v; }

    // 1 when the condition holds for a reading (sizes in bytes).
    int IsConditionTrue(SCA_UINT64 total, SCA_UINT64 free) const;
    // The repeat time in 100 ns units (absolute-time units).
    SCA_UINT64 GetRepeatInterval() const;
    // Takes a reading's condition at time now (absolute time): 1 when the
    // action fires now (trigger time and count are updated), else 0.
    int Update(int conditionTrue, SCA_UINT64 now);

    // addRuntimeData != 0 also writes the trigger state and report status.
    int Serialize(SCA_ConfigObj* obj, int addRuntimeData);
    int Deserialize(SCA_ConfigObj* obj);
    int SetContent(SCA_SpaceMonAction* other);

    template <class B>
    void BindSettings(B& b)
    {
        b.U32("ActionId", m_actionId);
        b.U32("CondType", m_condType);
        b.U32("CondValue", m_condValue);
        b.U32("CondUnits", m_condUnits);
        b.Int("SendEmail", m_sendEmail);
        b.U32("EmailFormat", m_emailFormat);
        b.Text("EmailAddress", m_emailAddress);
        b.Int("ExecuteCommand", m_executeCommand);
        b.U32("CommandType", m_commandType);
        b.Text("CommandName", m_commandName);
        b.Int("RepeatAction", m_repeatAction);
        b.U32("RepeatTimeValue", m_repeatTimeValue);
        b.U32("RepeatTimeUnits", m_repeatTimeUnits);
    }
    template <class B>
    void BindRuntime(B& b)
    {
        b.Int("Triggered", m_triggered);
        b.U64("TriggerTime", m_triggerTime);
        b.U32("TriggerCount", m_triggerCount);
        b.U32("RepStatus", m_repStatus);
        b.Text("RepStatusString", m_repStatusString);
    }

private:
    SCA_ULONG m_actionId = SCA_NONE;
    int m_triggered = 0;
    SCA_UINT64 m_triggerTime = 0;
    SCA_ULONG m_triggerCount = 0;
    SCA_ULONG m_condType = 0;
    SCA_ULONG m_condValue = 0;
    SCA_ULONG m_condUnits = 0;
    SCA_ULONG m_repStatus = SCA_STATUS_IDLE;
    char m_repStatusString[SCA_NAME_SIZE] = {};
    int m_sendEmail = 0;
    SCA_ULONG m_emailFormat = 0;
    char m_emailAddress[SCA_NAME_SIZE] = {};
    int m_executeCommand = 0;
    SCA_ULONG m_commandType = 0;
    char m_commandName[SCA_NAME_SIZE] = {};
    int m_repeatAction = 0;
    SCA_ULONG m_repeatTimeValue = 0;
    SCA_ULONG m_repeatTimeUnits = 0;
};
