// The report formats and report types the export dialogs offer, with the
// codes the report exporters take.
#pragma once

#include "SCA_Types.h"

struct tagSCA_REPORT_FORMAT {
    const char* name;
    SCA_ULONG code;
    const char* icon;
    const char* extension;
};

struct tagSCA_REPORT_TYPE {
    const char* name;
    SCA_ULONG code;
};

class SCA_ReportFormatList {
public:
    // HTML, PDF, Excel, Text, CSV, XML, in this order.
    static const tagSCA_REPORT_FORMAT* GetFormats(SCA_ULONG* count);
    // Statistics summary (0), compact (1), detailed (5).
    static const tagSCA_REPORT_TYPE* GetTypes(SCA_ULONG* count);
};
