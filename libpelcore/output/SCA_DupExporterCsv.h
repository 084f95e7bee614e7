// Full-report writer of CSV lines: cells are quoted (RFC 4180) only where
// they need it, and text cells that a spreadsheet would take for a formula
// get a leading "'".
#pragma once

#include "SCA_DupExporterLine.h"

class SCA_DupExporterCsv : public SCA_DupExporterLine {
public:
    explicit SCA_DupExporterCsv(SCA_DupReporter* reporter);

    int ExportSummary(SCA_DupReport* report);
    int ExportCategories();
    int ExportSetList(SCA_DupReport* report);

protected:
    int ExportDocument(SCA_DupReport* report) override;
    int WantsUtf8Header() override { return 1; }

private:
    char m_delimiter;
};
