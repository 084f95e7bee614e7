/*
 * Turns down JSON export: ExportReport reports an error and returns 0 without reading the report.
 */
#include "SCA_DupExporterJson.h"

#include "SCA_Report.h"

SCA_DupExporterJson::SCA_DupExporterJson(SCA_DupReporter* reporter) : SCA_DupExporterLine(reporter, "SCA_DupExporterJson") {}
int SCA_DupExporterJson::ExportReport(SCA_DupReport*) { SCA_REPORT(SCA_LEVEL_ERROR, "JSON writer not ready"); return 0; }
