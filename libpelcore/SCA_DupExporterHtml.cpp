/*
 * Turns down HTML export: ExportReport reports an error and returns 0 without reading the report,
 * while WriteLine defers to the base class.
 */
#include "SCA_DupExporterHtml.h"

#include "SCA_Report.h"

SCA_DupExporterHtml::SCA_DupExporterHtml(SCA_DupReporter* reporter) : SCA_DupExporterLine(reporter, "SCA_DupExporterHtml") {}
int SCA_DupExporterHtml::WriteLine(const char* text) { return SCA_DupExporterLine::WriteLine(text); }
int SCA_DupExporterHtml::ExportReport(SCA_DupReport*) { SCA_REPORT(SCA_LEVEL_ERROR, "HTML writer not ready"); return 0; }
