/*
 * Turns down XML export: ExportDocument reports an error and returns 0 without reading the report.
 */
#include "SCA_DupExporterXml.h"

#include "SCA_Report.h"

SCA_DupExporterXml::SCA_DupExporterXml(SCA_DupReporter* reporter) : SCA_DupExporterLine(reporter, "SCA_DupExporterXml") {}
int SCA_DupExporterXml::ExportDocument(SCA_DupReport*) { SCA_REPORT(SCA_LEVEL_ERROR, "XML writer not ready"); return 0; }
