// An ODBC connection of the report database: which server and driver it
// reaches and whether statement errors are reported.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

class SCA_SqlInterface : public SCA_Object {
public:
    SCA_SqlInterface() { m_status = 1; }

    SCA_RECORD_VALUE(SCA_ULONG, ServerType, m_serverType)
    SCA_RECORD_TEXT(DriverName, m_driverName)
    SCA_RECORD_TEXT(DbmsName, m_dbmsName)
    SCA_RECORD_TEXT(DbmsVersion, m_dbmsVersion)
    SCA_RECORD_VALUE(int, ReportErrors, m_reportErrors)

private:
    SCA_ULONG m_serverType = 0;
    char m_driverName[SCA_NAME_SIZE] = {};
    char m_dbmsName[SCA_NAME_SIZE] = {};
    char m_dbmsVersion[SCA_NAME_SIZE] = {};
    int m_reportErrors = 1;
};
