// Full-report writer of plain text: every text from the report shows with
// control characters as '?' and invalid UTF-8 as U+FFFD.
#pragma once

#include "SCA_DupExporterLine.h"

class SCA_DupExporterText : public SCA_DupExporterLine {
public:
    explicit SCA_DupExporterText(SCA_DupReporter* reporter);

    int ExportSummary(SCA_DupReport* report);
    int ExportCategories();
    int ExportSetList(SCA_DupReport* report);

protected:
    int ExportDocument(SCA_DupReport* report) override;
    int WantsUtf8Header() override { return 1; }
};
