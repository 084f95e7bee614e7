// Exporter of a classification's categories: a document of the categories
// in one of seven formats, headed by a title and the mode text, with the
// classified files and bytes and one row per category, largest first
// (name, files, bytes, share of the classified bytes).
//
// The document goes to a temporary file beside the target and replaces the
// target only when it was written whole: a failed export leaves an existing
// file as it was. Every text from outside (category names are file names,
// owners, directories and rule names) is escaped for its format.
#pragma once

#include "SCA_NameHashTable.h"
#include "SCA_Object.h"
#include "SCA_RecordText.h"
#include "tagSCA_CLS_CATEGORY.h"

class SPP_Config;
class SPP_ConfigUser;

class SCA_CatExporter : public SCA_Object {
public:
    // The longest target path taken; a longer one is refused, never cut.
    static constexpr SCA_ULONG MAX_PATH_BYTES = 4095;

    SCA_CatExporter() { m_status = 1; }
    // totalFiles and totalSpace are the classification's: the head of the
    // document and the denominator of every share.
    SCA_CatExporter(SPP_Config* config, SPP_ConfigUser* user, SCA_ULONG reserved1, SCA_ULONG reserved2,
                    SCA_ULONG totalFiles, SCA_UINT64 totalSpace);

    // Writes the document in format, a report format code (SPP_REPORT_HTML,
    // _TEXT, _CSV, _XML, _PDF, _XLS or _JSON); 1, or 0 (reported at level 5)
    // for another format, a path that is empty or too long, or a failed
    // write.
    int ExportCategories(SCA_NameHashTable<tagSCA_CLS_CATEGORY*>* categories, const char* title, SCA_ULONG format,
                         const char* path);
    // The share of space in total, in percent; 0 when either is 0.
    static double Percent(SCA_UINT64 space, SCA_UINT64 total);

    SCA_RECORD_TEXT(ClsModeDescr, m_clsModeDescr)

private:
    SPP_Config* m_config = nullptr;
    SPP_ConfigUser* m_user = nullptr;
    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    char m_clsModeDescr[SCA_NAME_SIZE] = {};
};
