/*
 * Writes a duplicate report as plain text: a summary block, a category section when there is one
 * to show, then the duplicate sets. Output goes line by line through the inherited WriteLine and
 * WriteFormat, and a 0 from either makes the section return 0 at once. The inherited WalkSets
 * drives the last section, calling back for the sets. The report mode picks between one line per
 * set and a block listing the set's files.
 */
#include "SCA_DupExporterText.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupReport.h"
#include "SCA_DupReporter.h"
#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_SignatureName.h"

#include <cstdio>
#include <string>

namespace {

const char kRule[] = "------------------------------------------------------------------------------------------";

} // namespace

SCA_DupExporterText::SCA_DupExporterText(SCA_DupReporter* reporter)
    : SCA_DupExporterLine(reporter, "SCA_DupExporterText")
{
}

int SCA_DupExporterText::ExportDocument(SCA_DupReport* report)
{
    if (!ExportSummary(report))
        return 0;
    // The result is not tested: when ChooseCategories returns 0, the document goes on to the set
    // list.
    if (HasCategorySection())
        ExportCategories();
    return ExportSetList(report);
}

int SCA_DupExporterText::ExportSummary(SCA_DupReport* report)
{
    if (!WriteFormat("GENERATOR: %s v%s - %s", GetProductName(), SCA_DOCUMENT_VERSION,
                     SCA_PlainText(GetProductUrl()).c_str()) ||
        !WriteLine("") || !WriteLine(SCA_ShownName(report->GetReportTitle())) || !WriteLine("") ||
        !WriteLine("Summary:") || !WriteLine(""))
        return 0;
    // Names are padded to 16 characters but not cut, so a longer one pushes its value right. A
    // null value prints as empty.
    for (SCA_Field* f = report->GetResults()->GetHead(); f; f = f->GetNext()) {
        if (!WriteFormat("%-16s %s", SCA_PlainText(f->GetName()).c_str(),
                         SCA_PlainText(f->GetValue() ? f->GetValue() : "").c_str()))
            return 0;
    }
    // The filter state comes from the reporter, not the result fields, and repeats their layout to
    // line up: 11 characters, 5 blanks of padding and a space put the value in column 18.
    return WriteFormat("%-16s %s", "File Filter", m_reporter->IsFilterActive() ? "On" : "Off") && WriteLine("");
}

int SCA_DupExporterText::ExportCategories()
{
    SCA_CategoryList chosen;
    char title[SCA_NAME_SIZE];
    if (!ChooseCategories(&chosen, title, sizeof(title)))
        return 0;
    if (!WriteLine("") || !WriteLine(kRule) || !WriteLine("") || !WriteFormat("%s:", title) || !WriteLine(""))
        return 0;
    for (SCA_CategoryList::Item& item : chosen) {
        const tagSCA_CLS_CATEGORY* c = item.element;
        char files[64], size[SCA_NAME_SIZE], percent[SCA_NAME_SIZE];
        std::snprintf(files, sizeof(files), "%ld File%s", static_cast<long>(c->fileCount), c->fileCount > 1 ? "s" : "");
        SCA_FormatSize(c->diskSpace, size, sizeof(size));
        SCA_FormatPercent(CategoryPercent(c), percent, sizeof(percent));
        // Both markers are two characters wide, which keeps the names of selected and unselected
        // categories aligned.
        if (!WriteFormat("%s%-44s %-18s %-14s %s", c->selected ? "* " : "  ",
                         SCA_ShownName(c->name ? c->name : "").c_str(), files, size, percent))
            return 0;
    }
    return 1;
}

int SCA_DupExporterText::ExportSetList(SCA_DupReport* report)
{
    if (!WriteLine("") || !WriteLine(kRule) || !WriteLine("") ||
        !WriteFormat("%s%ld Duplicate File Sets:", GetTopPrefix(report), static_cast<long>(GetShownSets(report))))
        return 0;
    const bool allFiles = m_reporter->GetReportMode() == SCA_REPORT_MODE_ALL_FILES;
    const bool signatures = ShowSignatures(report);
    const char* sigName = signatures ? SCA_GetSignatureSName(report->GetSignatureType()) : "";
    // In the all-files layout each set starts with its own blank line, so only the one-line layout
    // needs one here.
    if (!allFiles && !WriteLine(""))
        return 0;
    std::string line;
    return WalkSets(report, [&](SCA_DupSet* set, SCA_ULONG number) {
        char space[SCA_NAME_SIZE];
        SCA_FormatSize(set->GetDiskSpace(), space, sizeof(space));
        if (!allFiles) {
            return WriteFormat("Duplicate Set %5ld : Duplicate Files - %lu, Disk Space - %s, Original - %s",
                               static_cast<long>(number), static_cast<unsigned long>(set->GetFileCount()), space,
                               SCA_ShownName(FullName(report, GetShownOriginal(set))).c_str());
        }
        // After a failed write ok stays 0, both branches are skipped and the test below returns 0.
        int ok = WriteLine("");
        if (ok && signatures)
            ok = WriteFormat("Duplicate Set %5ld : Duplicate Files - %lu, Disk Space - %s, %s Signature - %s",
                             static_cast<long>(number), static_cast<unsigned long>(set->GetFileCount()), space, sigName,
                             SCA_PlainText(set->GetSignature()).c_str());
        else if (ok)
            ok = WriteFormat("Duplicate Set %5ld : Duplicate Files - %lu, Disk Space - %s", static_cast<long>(number),
                             static_cast<unsigned long>(set->GetFileCount()), space);
        if (!ok || !WriteLine(""))
            return 0;
        // Numbering restarts at 1 in each set.
        long fileNumber = 0;
        for (SCA_DupFileList::Item& f : *set->GetFileList()) {
            char date[SCA_DATE_SIZE], time[SCA_DATE_SIZE], head[SCA_NAME_SIZE];
            DateTimeTexts(f.element->GetModificationDate(), date, sizeof(date), time, sizeof(time));
            std::snprintf(head, sizeof(head), "%3ld : %s %s ", ++fileNumber, date, time);
            // The path is appended to a string because the fixed head buffer would cut a long one;
            // assign first drops the previous file's line.
            line.assign(head);
            line += SCA_ShownName(FullName(report, f.element));
            if (!WriteLine(line))
                return 0;
        }
        return 1;
    });
}
