/*
 * Writes a duplicate report as delimited text: a generator line and title, the summary fields, an
 * optional category section and then the duplicate sets. ExportDocument runs these sections in
 * that order, and a section returns 0 as soon as one of its writes fails. One delimiter, read from
 * the user settings when the exporter is built, separates the cells throughout. The set section
 * has two shapes, picked by the reporter's mode: one row per set, or a block per set with a row
 * for each of its files.
 */
#include "SCA_DupExporterCsv.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupReport.h"
#include "SCA_DupReporter.h"
#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_SignatureName.h"
#include "SPP_ConfigUser.h"

#include <cstdio>
#include <string>

SCA_DupExporterCsv::SCA_DupExporterCsv(SCA_DupReporter* reporter) : SCA_DupExporterLine(reporter, "SCA_DupExporterCsv")
{
    // The user settings may be null, and the cells are then separated by commas. The mask keeps
    // the low byte of the setting, so 0x13B would give 0x3B, a semicolon.
    SPP_ConfigUser* user = reporter->GetUserConfig();
    m_delimiter = static_cast<char>(user ? (user->GetCsvReportsDelimiter() & 0xFF) : ',');
}

int SCA_DupExporterCsv::ExportDocument(SCA_DupReport* report)
{
    if (!ExportSummary(report))
        return 0;
    // The result is not looked at, so a category section that returns 0, as it does when
    // ChooseCategories does, still lets the set list follow.
    if (HasCategorySection())
        ExportCategories();
    return ExportSetList(report);
}

int SCA_DupExporterCsv::ExportSummary(SCA_DupReport* report)
{
    std::string line;
    SCA_AppendCsvText(line, SCA_NameBytes(report->GetReportTitle()));
    if (!WriteFormat("GENERATOR: %s v%s - %s", GetProductName(), SCA_DOCUMENT_VERSION, GetProductUrl()) ||
        !WriteLine("") || !WriteLine(line) || !WriteLine("") || !WriteLine("Summary:") || !WriteLine(""))
        return 0;
    for (SCA_Field* f = report->GetResults()->GetHead(); f; f = f->GetNext()) {
        line.clear();
        SCA_AppendCsvText(line, f->GetName());
        line.push_back(m_delimiter);
        // A field without a value gets an empty cell after its delimiter, so the row keeps its two
        // columns.
        SCA_AppendCsvText(line, f->GetValue() ? f->GetValue() : "");
        if (!WriteLine(line))
            return 0;
    }
    return WriteFormat("File Filter%c%s", m_delimiter, m_reporter->IsFilterActive() ? "On" : "Off") && WriteLine("");
}

int SCA_DupExporterCsv::ExportCategories()
{
    SCA_CategoryList chosen;
    char title[SCA_NAME_SIZE];
    if (!ChooseCategories(&chosen, title, sizeof(title)))
        return 0;
    if (!WriteLine("") || !WriteFormat("%s:", title) || !WriteLine(""))
        return 0;
    std::string line;
    for (SCA_CategoryList::Item& item : chosen) {
        const tagSCA_CLS_CATEGORY* c = item.element;
        char files[64], size[SCA_NAME_SIZE], percent[SCA_NAME_SIZE];
        // The plural starts above one: a count of 1 gives "1 File", 3 gives "3 Files" and 0 gives
        // "0 File".
        std::snprintf(files, sizeof(files), "%ld File%s", static_cast<long>(c->fileCount), c->fileCount > 1 ? "s" : "");
        SCA_FormatSize(c->diskSpace, size, sizeof(size));
        SCA_FormatPercent(CategoryPercent(c), percent, sizeof(percent));
        line.clear();
        SCA_AppendCsvText(line, SCA_NameBytes(c->name ? c->name : ""));
        for (const char* cell : {files, size, percent}) {
            line.push_back(m_delimiter);
            line.append(cell);
        }
        if (!WriteLine(line))
            return 0;
    }
    return 1;
}

int SCA_DupExporterCsv::ExportSetList(SCA_DupReport* report)
{
    if (!WriteLine("") ||
        !WriteFormat("%s%ld Duplicate File Sets:", GetTopPrefix(report), static_cast<long>(GetShownSets(report))))
        return 0;
    const char d = m_delimiter;
    const bool allFiles = m_reporter->GetReportMode() == SCA_REPORT_MODE_ALL_FILES;
    const bool signatures = ShowSignatures(report);
    const char* sigName = signatures ? SCA_GetSignatureSName(report->GetSignatureType()) : "";
    // The one-row form needs a blank line between title and rows. In the all-files form each set
    // writes its own blank line first, so none is added here.
    if (!allFiles && !WriteLine(""))
        return 0;
    std::string line;
    return WalkSets(report, [&](SCA_DupSet* set, SCA_ULONG number) {
        char space[SCA_NAME_SIZE];
        SCA_FormatSize(set->GetDiskSpace(), space, sizeof(space));
        const unsigned long setNumber = number;
        const unsigned long files = set->GetFileCount();
        // With a comma as delimiter, the row of a first set of 3 files starts "Set,1,Duplicate
        // Files,3,Disk Space," and ends with the path of its original. The path is appended to the
        // string instead of being printed into head, so its length is not bound by that buffer.
        if (!allFiles) {
            char head[2 * SCA_NAME_SIZE];
            std::snprintf(head, sizeof(head), "Set%c%lu%cDuplicate Files%c%lu%cDisk Space%c%s%cOriginal%c", d,
                          setNumber, d, d, files, d, d, space, d, d);
            line.assign(head);
            SCA_AppendCsvField(line, SCA_NameBytes(FullName(report, GetShownOriginal(set))));
            return WriteLine(line);
        }
        int ok = WriteLine("");
        // Here line is scratch space for the escaped signature, which becomes the last cell of the
        // set's heading row, after its short name. It is free for reuse once that row is written.
        if (ok && signatures) {
            line.clear();
            SCA_AppendCsvField(line, set->GetSignature());
            ok = WriteFormat("Set%c%lu%cDuplicate Files%c%lu%cDisk Space%c%s%c%s%c%s", d, setNumber, d, d, files, d, d,
                             space, d, sigName, d, line.c_str());
        } else if (ok) {
            ok = WriteFormat("Set%c%lu%cDuplicate Files%c%lu%cDisk Space%c%s", d, setNumber, d, d, files, d, d, space);
        }
        if (!ok || !WriteLine(""))
            return 0;
        // File numbers start again at 1 in each set, so a file is identified by its set number and
        // file number together.
        unsigned long fileNumber = 0;
        for (SCA_DupFileList::Item& f : *set->GetFileList()) {
            char date[SCA_DATE_SIZE], time[SCA_DATE_SIZE], head[SCA_NAME_SIZE];
            DateTimeTexts(f.element->GetModificationDate(), date, sizeof(date), time, sizeof(time));
            std::snprintf(head, sizeof(head), "File%c%lu%c", d, ++fileNumber, d);
            line.assign(head);
            SCA_AppendCsvField(line, date);
            line.push_back(d);
            SCA_AppendCsvField(line, time);
            line.push_back(d);
            SCA_AppendCsvField(line, SCA_NameBytes(FullName(report, f.element)));
            if (!WriteLine(line))
                return 0;
        }
        return 1;
    });
}
