/*
 * Hands out constant tables of report formats and report types as a pointer and an entry count, so
 * callers must not free them.
 */
#include "SCA_ReportFormatList.h"

namespace {

// Codes are not positions: PDF comes second but has code 6, so look entries up by code.
const tagSCA_REPORT_FORMAT kFormats[] = {
    {"HTML", 0, ":/images/file_html_16px.png", "html"},   {"PDF", 6, ":/images/file_pdf_16px.png", "pdf"},
    {"Excel", 9, ":/images/file_excel_16px.png", "xlsx"}, {"Text", 1, ":/images/file_text_16px.png", "txt"},
    {"CSV", 2, ":/images/file_csv_16px.png", "csv"},      {"XML", 5, ":/images/file_xml_16px.png", "xml"},
};

const tagSCA_REPORT_TYPE kTypes[] = {
    {"Statistics Summary Report", 0},
    {"Compact Duplicate Files Report", 1},
    {"Detailed Duplicate Files Report", 5},
};

} // namespace

const tagSCA_REPORT_FORMAT* SCA_ReportFormatList::GetFormats(SCA_ULONG* count)
{
    *count = sizeof(kFormats) / sizeof(kFormats[0]);
    return kFormats;
}

const tagSCA_REPORT_TYPE* SCA_ReportFormatList::GetTypes(SCA_ULONG* count)
{
    *count = sizeof(kTypes) / sizeof(kTypes[0]);
    return kTypes;
}
