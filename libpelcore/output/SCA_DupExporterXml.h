// Full-report writer of an XML document: declaration, a generator comment,
// the summary, optional categories and the sets with their files. Every text
// from the report is escaped as XML character data or attribute value, at
// any length.
#pragma once

#include "SCA_DupExporterLine.h"

class SCA_DupExporterXml : public SCA_DupExporterLine {
public:
    explicit SCA_DupExporterXml(SCA_DupReporter* reporter);

    int ExportHeader(SCA_DupReport* report);
    int ExportCategories();
    int ExportSetList(SCA_DupReport* report);

protected:
    int ExportDocument(SCA_DupReport* report) override;
};
