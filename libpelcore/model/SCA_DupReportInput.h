// One input (the scanned directories of a command, known by their input
// signature) of one host of an analysis view: the view's reports of that
// input, oldest first, and the owner lists of those reports once the users
// analysis has loaded them. An analysis of the view lists the view's own
// report entries, which outlive its hosts; an input read from the wire or
// filled report by report holds copies of its own.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_DupReportInfo.h"
#include "SCA_List.h"
#include "SCA_RecordText.h"
#include "SCA_UserList.h"

#include <memory>

class SCA_DupReportManager;
class SCA_SqlManager;

class SCA_DupReportInput : public SCA_Object {
public:
    SCA_DupReportInput(const char* signature = "", const char* description = "", const char* title = "");
    ~SCA_DupReportInput() override;

    SCA_DupReportInput(const SCA_DupReportInput&) = delete;
    SCA_DupReportInput& operator=(const SCA_DupReportInput&) = delete;

    SCA_RECORD_VALUE(SCA_ULONG, InputId, m_inputId)
    SCA_RECORD_TEXT(InputSignature, m_inputSignature)
    SCA_RECORD_TEXT(InputDescription, m_inputDescription)
    SCA_RECORD_TEXT(ReportTitle, m_reportTitle)
    // The input's reports, item id = ReportId.
    SCA_List<SCA_DupReportInfo*>* GetReports() { return &m_reports; }
    // Owner lists, item id = the report id.
    SCA_List<SCA_UserList*>* GetUserLists() { return &m_userLists; }

    // Appends a clone of the report. 1 or 0.
    int AnalyzeReport(SCA_DupReportInfo* info);
    // Appends the report itself, which must outlive the input (a view's
    // report entry, listed by that view's analysis). An input holds either
    // copies or shared entries, never both: 0 for the other kind.
    int ShareReport(SCA_DupReportInfo* info);
    // Replaces the owner lists with those of the input's reports: read from
    // the report files (mode 0, header and owners only) or from the report
    // database (mode 1). 1 or 0. Built with the store
    // (SCA_DupReportInputUsers.cpp), as it reads through the report manager.
    int LoadUsers(SCA_DupReportManager* manager, SCA_SqlManager* sql, SCA_ULONG reportsMode);

    int ClearAll();
    int ClearUsers();

    // "InputId", "InputSignature", "InputDescription", "ReportTitle", child
    // "Reports" and child "Users". 1 or 0. Reading places the owner records
    // in ownerRoom while it has places (see SCA_UserList::Deserialize).
    int Serialize(SCA_ConfigObj* object);
    int Deserialize(SCA_ConfigObj* object, SCA_UserRecordRoom* ownerRoom = nullptr);

protected:
    int LoadUsersLocal(SCA_DupReportManager* manager);
    int LoadUsersSql(SCA_SqlManager* sql);
    // Lists the user list under the report id; it is freed when the list
    // cannot take it.
    int AddUserList(std::unique_ptr<SCA_UserList> list, SCA_ULONG reportId);
    int SerializeReports(SCA_ConfigObj* object);
    int SerializeUsers(SCA_ConfigObj* object);
    int DeserializeReports(SCA_ConfigObj* object);
    int DeserializeUsers(SCA_ConfigObj* object, SCA_UserRecordRoom* ownerRoom);

private:
    SCA_ULONG m_inputId = 0;
    char m_inputSignature[SCA_NAME_SIZE] = {};
    char m_inputDescription[SCA_NAME_SIZE] = {};
    char m_reportTitle[SCA_NAME_SIZE] = {};
    SCA_List<SCA_DupReportInfo*> m_reports;
    // 1 when m_reports lists entries the input does not own.
    int m_sharedReports = 0;
    SCA_List<SCA_UserList*> m_userLists;
};
