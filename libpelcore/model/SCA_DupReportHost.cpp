/*
 * Groups the reports of one host by input signature and stores that grouping as a configuration
 * tree. AnalyzeReport finds or creates the input entry for a report and hands the report on to it.
 * Serialize writes the host's own fields and then one child per input, and Deserialize reads the
 * same layout back. The host owns the listed input objects, so they are destroyed through
 * ClearAll, which both the destructor and Deserialize call.
 */
#include "SCA_DupReportHost.h"

#include "SCA_Report.h"

#include <cstdio>
#include <memory>
#include <new>

SCA_DupReportHost::SCA_DupReportHost(const char* name)
{
    SetHostName(name);
    SetDisplayName(name);
    m_status = 1;
}

SCA_DupReportHost::~SCA_DupReportHost()
{
    ClearAll();
}

int SCA_DupReportHost::ClearAll()
{
    // The list holds plain pointers, so the inputs have to be destroyed while it can still be
    // walked; after Clear they could no longer be reached from here.
    for (auto& item : m_inputs)
        if (item.element)
            item.element->Destroy();
    m_inputs.Clear();
    return 1;
}

int SCA_DupReportHost::AnalyzeReport(SCA_DupReportInfo* info, int share)
{
    SCA_ListItem<SCA_DupReportInput*>* item = m_inputs.GetListItem(info->GetInputSignature());
    if (!item) {
        // Description and title are passed on only here, from the first report with this
        // signature. A second report with the same signature finds the entry above and goes
        // straight to the final call.
        std::unique_ptr<SCA_DupReportInput> input(new (std::nothrow) SCA_DupReportInput(
            info->GetInputSignature(), info->GetInputDescription(), info->GetReportTitle()));
        SCA_ULONG id = SCA_NONE;
        if (!input || !m_inputs.AddItemToTail(input.get(), &id)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportHost::AnalyzeReport: Cannot create report input object");
            return 0;
        }
        // Ownership moves only once the list has accepted the pointer; on the failure path above,
        // the unique_ptr still frees the input.
        SCA_DupReportInput* listed = input.release();
        listed->SetInputId(id);
        item = m_inputs.GetTail();
        // The list refuses an empty name: a report without an input
        // signature cannot be filed.
        if (!item->SetName(info->GetInputSignature())) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportHost::AnalyzeReport: Cannot set report input name");
            return 0;
        }
    }
    return share ? item->element->ShareReport(info) : item->element->AnalyzeReport(info);
}

int SCA_DupReportHost::Serialize(SCA_ConfigObj* o)
{
    if (!o->AddField("HostId", m_hostId) || !o->AddField("HostName", m_hostName) ||
        !o->AddField("DisplayName", m_displayName) || !o->AddField("Selected", SCA_LONG{m_selected}))
        return 0;
    return SerializeInputList(o);
}

int SCA_DupReportHost::SerializeInputList(SCA_ConfigObj* o)
{
    SCA_ConfigObj* list = o->AddConfigObj("InputList");
    if (!list) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportView::SerializeInputList: input list config object is invalid");
        return 0;
    }
    char name[16];
    for (auto& it : m_inputs) {
        // The child is named after the input id, for example "3" for id 3. Reading ignores this
        // name and takes the id from the input's own record.
        std::snprintf(name, sizeof(name), SCA_FMT_UL, it.element->GetInputId());
        SCA_ConfigObj* child = list->AddConfigObj(name);
        if (!child) {
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_DupReportHost::SerializeInputList: Cannot create report input config object");
            return 0;
        }
        if (!it.element->Serialize(child)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportHost::SerializeInputList: Cannot serialize report input object");
            return 0;
        }
    }
    return 1;
}

int SCA_DupReportHost::Deserialize(SCA_ConfigObj* o, SCA_UserRecordRoom* ownerRoom)
{
    ClearAll();
    // Preset with the current flag, so a read that writes nothing leaves the selection as it was.
    SCA_LONG selected = m_selected;
    o->GetField("HostId", &m_hostId);
    o->GetField("HostName", m_hostName, sizeof(m_hostName));
    o->GetField("DisplayName", m_displayName, sizeof(m_displayName));
    o->GetField("Selected", &selected);
    m_selected = selected;
    return DeserializeInputList(o, ownerRoom);
}

int SCA_DupReportHost::DeserializeInputList(SCA_ConfigObj* o, SCA_UserRecordRoom* ownerRoom)
{
    SCA_ConfigObj* list = nullptr;
    // A host stored without an input list is valid and loads with no inputs.
    if (!o->GetField("InputList", &list) || !list)
        return 1;
    for (SCA_Field* f = list->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        std::unique_ptr<SCA_DupReportInput> input(new (std::nothrow) SCA_DupReportInput());
        if (!input) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportHost::DeserializeInputList: cannot create report input object");
            return 0;
        }
        // The input must be read first, because the id it is listed under comes from its stored
        // data. A failure ends the load with 0, and inputs added earlier stay in the list until
        // ClearAll.
        if (!input->Deserialize(static_cast<SCA_ConfigObj*>(f), ownerRoom) ||
            !m_inputs.AddItemToTail(input.get(), input->GetInputId())) {
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_DupReportHost::DeserializeInputList: Cannot deserialize report input object");
            return 0;
        }
        input.release();
    }
    return 1;
}
