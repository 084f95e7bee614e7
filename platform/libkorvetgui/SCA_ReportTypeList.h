// The report types the export dialogs offer, with the codes the report
// exporters take. Their formats are the table's (SPP_ReportFormat.h).
#pragma once

#include "SCA_Types.h"

struct tagSCA_REPORT_TYPE {
    const char* name;
    SCA_ULONG code;
};

class SCA_ReportTypeList {
public:
    // Statistics summary (0), compact (1), detailed (5).
    static const tagSCA_REPORT_TYPE* GetTypes(SCA_ULONG* count);
};
