/*
 * Gathers the reports and the owner lists of one scanned input and carries them over the wire as a
 * configuration tree. The report list works in one of two ways, told by m_sharedReports: it owns
 * clones added by AnalyzeReport or read by Deserialize, or it borrows entries added by
 * ShareReport. ClearAll consults that flag before it frees reports, so the flag and the list have
 * to change together. Owner lists belong to the input in both cases. New objects sit in a
 * unique_ptr until their list has accepted them, which keeps the failure paths free of leaks.
 */
#include "SCA_DupReportInput.h"

#include "SCA_Report.h"
#include "SCA_Text.h"

#include <cstdio>
#include <memory>
#include <new>
#include <utility>

SCA_DupReportInput::SCA_DupReportInput(const char* signature, const char* description, const char* title)
{
    SetInputSignature(signature);
    SetInputDescription(description);
    SetReportTitle(title);
    m_status = 1;
}

SCA_DupReportInput::~SCA_DupReportInput()
{
    ClearAll();
}

// Frees the elements before clearing the list, since the list holds plain pointers. The reports
// are untouched, so owner lists can be replaced without reading the reports again.
int SCA_DupReportInput::ClearUsers()
{
    for (auto& item : m_userLists)
        delete item.element;
    m_userLists.Clear();
    return 1;
}

int SCA_DupReportInput::ClearAll()
{
    // Borrowed entries belong to someone else and are just dropped from the list.
    if (!m_sharedReports)
        for (auto& item : m_reports)
            if (item.element)
                item.element->Destroy();
    m_reports.Clear();
    // Back to owning: the emptied input may be filled with either kind again, and Deserialize
    // relies on this for the reports it creates.
    m_sharedReports = 0;
    return ClearUsers();
}

int SCA_DupReportInput::ShareReport(SCA_DupReportInfo* info)
{
    // A count above zero without the shared flag means the list holds clones. An empty list may
    // still become a shared one.
    if (!info || (!m_sharedReports && m_reports.Count() > 0)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportInput::ShareReport: the input holds copies of its reports");
        return 0;
    }
    if (!m_reports.AddItemToTail(info, info->GetReportId())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportInput::ShareReport: cannot list report info");
        return 0;
    }
    // Set after the entry is listed, so a failed first call leaves the input open to both kinds.
    m_sharedReports = 1;
    return 1;
}

// Takes a clone, so the caller keeps its own info and may free it afterwards. The info must not be
// null, as it is used without a test.
int SCA_DupReportInput::AnalyzeReport(SCA_DupReportInfo* info)
{
    if (m_sharedReports) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportInput::AnalyzeReport: the input lists shared reports");
        return 0;
    }
    std::unique_ptr<SCA_DupReportInfo> copy(info->Clone());
    if (!copy || !m_reports.AddItemToTail(copy.get(), info->GetReportId())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportInput::AnalyzeReport: cannot copy report info");
        return 0;
    }
    // The list holds the pointer from here on, and ClearAll frees it. Releasing earlier would lose
    // the clone if the list refused it.
    copy.release();
    return 1;
}

// Stores the report id both in the list object and as the item id, so the two agree. The list must
// not be null.
int SCA_DupReportInput::AddUserList(std::unique_ptr<SCA_UserList> list, SCA_ULONG reportId)
{
    list->SetReportId(reportId);
    if (!m_userLists.AddItemToTail(list.get(), reportId))
        return 0;
    list.release();
    return 1;
}

// --- Wire form. ---------------------------------------------------------

int SCA_DupReportInput::Serialize(SCA_ConfigObj* o)
{
    if (!o->AddField("InputId", m_inputId) || !o->AddField("InputSignature", m_inputSignature) ||
        !o->AddField("InputDescription", m_inputDescription) || !o->AddField("ReportTitle", m_reportTitle))
        return 0;
    // Shared entries are written just like clones, so the reading side cannot tell them apart and
    // gets copies of its own. On 0 the object may already hold part of the fields.
    return SerializeReports(o) && SerializeUsers(o);
}

int SCA_DupReportInput::SerializeReports(SCA_ConfigObj* o)
{
    SCA_ConfigObj* list = o->AddConfigObj("Reports");
    if (!list) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportInput::SerializeReports: report list config object is invalid");
        return 0;
    }
    // A 32-bit id has at most ten digits, so 16 bytes hold it with its terminator.
    char name[16];
    for (auto& it : m_reports) {
        std::snprintf(name, sizeof(name), SCA_FMT_UL, it.element->GetReportId());
        SCA_ConfigObj* child = list->AddConfigObj(name);
        if (!child) {
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_DupReportInput::SerializeReports: Cannot create report info config object");
            return 0;
        }
        if (!it.element->Serialize(child)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportInput::SerializeReports Cannot serialize report info object");
            return 0;
        }
    }
    return 1;
}

int SCA_DupReportInput::SerializeUsers(SCA_ConfigObj* o)
{
    SCA_ConfigObj* list = o->AddConfigObj("Users");
    if (!list) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportInput::SerializeUsers: users config object is invalid");
        return 0;
    }
    char name[16];
    for (auto& item : m_userLists) {
        // The report id goes out as the child's name, and DeserializeUsers takes it back from
        // there.
        std::snprintf(name, sizeof(name), SCA_FMT_UL, item.element->GetReportId());
        SCA_ConfigObj* child = list->AddConfigObj(name);
        if (!child) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportInput::SerializeUsers: Cannot create user list config object");
            return 0;
        }
        if (!item.element->Serialize(child)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportInput::SerializeUsers: Cannot serialize user list object");
            return 0;
        }
    }
    return 1;
}

int SCA_DupReportInput::Deserialize(SCA_ConfigObj* o, SCA_UserRecordRoom* ownerRoom)
{
    // Frees the former content first, because the readers below append. When one of them fails,
    // what was read so far stays listed until the next ClearAll or the destructor.
    ClearAll();
    o->GetField("InputId", &m_inputId);
    o->GetField("InputSignature", m_inputSignature, sizeof(m_inputSignature));
    o->GetField("InputDescription", m_inputDescription, sizeof(m_inputDescription));
    o->GetField("ReportTitle", m_reportTitle, sizeof(m_reportTitle));
    return DeserializeReports(o) && DeserializeUsers(o, ownerRoom);
}

int SCA_DupReportInput::DeserializeReports(SCA_ConfigObj* o)
{
    SCA_ConfigObj* list = nullptr;
    // A missing list counts as an empty one and is no failure.
    if (!o->GetField("Reports", &list) || !list)
        return 1;
    for (SCA_Field* f = list->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        std::unique_ptr<SCA_DupReportInfo> info(new (std::nothrow) SCA_DupReportInfo());
        if (!info) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportInput::DeserializeReports: cannot create report info object");
            return 0;
        }
        // The item id comes from the entry's own ReportId field, not from the child's name. An
        // entry whose file name is too long makes Deserialize return 0 and so fails the whole
        // input.
        if (!info->Deserialize(static_cast<SCA_ConfigObj*>(f)) ||
            !m_reports.AddItemToTail(info.get(), info->GetReportId())) {
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_DupReportInput::DeserializeReports: Cannot deserialize report info object");
            return 0;
        }
        info.release();
    }
    return 1;
}

int SCA_DupReportInput::DeserializeUsers(SCA_ConfigObj* o, SCA_UserRecordRoom* ownerRoom)
{
    SCA_ConfigObj* list = nullptr;
    if (!o->GetField("Users", &list) || !list)
        return 1;
    for (SCA_Field* f = list->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        std::unique_ptr<SCA_UserList> users(new (std::nothrow) SCA_UserList());
        if (!users) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportInput::DeserializeUsers: cannot create user list object");
            return 0;
        }
        SCA_ULONG reportId = SCA_NONE;
        // The name is parsed first; if it is no number, the owner records are not read at all.
        int ok =
            SCA_ParseULong(f->GetName(), &reportId) && users->Deserialize(static_cast<SCA_ConfigObj*>(f), ownerRoom);
        if (!ok || !AddUserList(std::move(users), reportId)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportInput::DeserializeUsers: Cannot deserialize user list object");
            return 0;
        }
    }
    return 1;
}
