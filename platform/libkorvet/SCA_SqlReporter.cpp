/*
 * Maps process states and operation codes to display values, and supplies default report steps
 * that fail.
 */
#include "SCA_SqlReporter.h"

SCA_ULONG SCA_SqlReporter::GetRepStatus() const
{
    switch (m_processStatus) {
    case SCA_STATUS_COMPLETED: return 1;
    case SCA_STATUS_IDLE: return 3;
    case SCA_STATUS_RUNNING: return 4;
    // States without a case of their own fall into class 5.
    default: return 5;
    }
}

const char* SCA_SqlReporter::GetOperationName() const
{
    switch (m_operation) {
    case SCA_SQL_OP_DELETE: return "Delete";
    case SCA_SQL_OP_EXPORT: return "Export";
    case SCA_SQL_OP_IMPORT: return "Import";
    case SCA_SQL_OP_BACKUP: return "Backup";
    case SCA_SQL_OP_RESTORE: return "Restore";
    default: return "Operation";
    }
}

int SCA_SqlReporter::DoExportReport(SCA_SqlReportInfo*, const char*)
{
    // Reports failure until a report kind overrides the step.
    return 0;
}

int SCA_SqlReporter::DoImportReport(SCA_ULONG, const char*)
{
    return 0;
}
