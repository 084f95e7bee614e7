// Full-report writer of a JSON document: a "summary" member and, when sets
// are shown, a "sets" member. Every text from the report is escaped as a JSON
// string, at any length.
#pragma once

#include "SCA_DupExporterLine.h"

class SCA_DupExporterJson : public SCA_DupExporterLine {
public:
    explicit SCA_DupExporterJson(SCA_DupReporter* reporter);

    int ExportReport(SCA_DupReport* report);
    int ExportSummary(SCA_DupReport* report);
    int ExportSetList(SCA_DupReport* report);

protected:
    int ExportDocument(SCA_DupReport* report) override { return ExportReport(report); }
};
