// One host of an analysis view: its name, the name shown for it, whether the
// analyses count it, and one entry per input (input signature) seen on it.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_DupReportInput.h"
#include "SCA_List.h"
#include "SCA_RecordText.h"

class SCA_DupReportHost : public SCA_Object {
public:
    explicit SCA_DupReportHost(const char* name = "");
    ~SCA_DupReportHost() override;

    SCA_DupReportHost(const SCA_DupReportHost&) = delete;
    SCA_DupReportHost& operator=(const SCA_DupReportHost&) = delete;

    SCA_RECORD_VALUE(SCA_ULONG, HostId, m_hostId)
    SCA_RECORD_TEXT(HostName, m_hostName)
    SCA_RECORD_TEXT(DisplayName, m_displayName)
    int IsSelected() const { return m_selected; }
    void SetSelected(int selected) { m_selected = selected; }
    // Inputs, item id = InputId, item name = InputSignature.
    SCA_List<SCA_DupReportInput*>* GetInputs() { return &m_inputs; }

    // Files the report under its input, creating the input on first sight:
    // a copy, or with share the report itself, which must outlive the host.
    // 1 or 0 (an empty input signature cannot name an input).
    int AnalyzeReport(SCA_DupReportInfo* info, int share = 0);
    int ClearAll();

    // "HostId", "HostName", "DisplayName", "Selected" and child "InputList".
    // Reading places the inputs' owner records in ownerRoom while it has
    // places (see SCA_UserList::Deserialize).
    int Serialize(SCA_ConfigObj* object);
    int Deserialize(SCA_ConfigObj* object, SCA_UserRecordRoom* ownerRoom = nullptr);

protected:
    int SerializeInputList(SCA_ConfigObj* object);
    int DeserializeInputList(SCA_ConfigObj* object, SCA_UserRecordRoom* ownerRoom);

private:
    SCA_ULONG m_hostId = 0;
    char m_hostName[SCA_NAME_SIZE] = {};
    char m_displayName[SCA_NAME_SIZE] = {};
    int m_selected = 1;
    SCA_List<SCA_DupReportInput*> m_inputs;
};
