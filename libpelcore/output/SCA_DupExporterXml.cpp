/*
 * Writes a duplicate report as one XML document, line by line. ExportDocument runs ExportHeader,
 * which opens the report element and writes the summary, and then ExportSetList, which adds the
 * optional categories and the sets and closes the report element; neither half is well-formed
 * alone. The helpers at the top turn report text into escaped data, element and attribute names or
 * comment text. A failed write returns 0 up the chain, except that the result of the categories is
 * not tested.
 */
#include "SCA_DupExporterXml.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupReport.h"
#include "SCA_DupReporter.h"
#include "SCA_Escape.h"
#include "SCA_SignatureName.h"

#include <cinttypes>
#include <cstdio>

namespace {

std::string Xml(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 16);
    SCA_AppendXmlString(out, text);
    return out;
}

// The element name of a results field: A-Z in lower case and blanks as '-'
// ("Process Time" gives "process-time"). Any other character that an XML
// name cannot hold becomes '_', so a field name from a loaded report cannot
// break the document.
std::string ElementName(std::string_view field)
{
    std::string name;
    for (char c : field) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == ' ')
            c = '-';
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        name.push_back(ok ? c : '_');
    }
    // A name may contain digits, '-' and '.' but not begin with them, so this test is narrower
    // than the one in the loop. "2nd Pass (ms)" becomes "2nd-pass-_ms_" and leaves as
    // "_2nd-pass-_ms_"; an empty field gives "_".
    if (!name.empty() && ((name[0] >= 'a' && name[0] <= 'z') || name[0] == '_'))
        return name;
    std::string prefixed(1, '_');
    prefixed += name;
    return prefixed;
}

// The signature's short name as the attribute name ("SHA256"), with any
// character an XML name cannot hold as '_'.
std::string AttributeName(std::string_view text)
{
    std::string name;
    for (char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                  c == '.';
        name.push_back(ok ? c : '_');
    }
    // Unlike ElementName this keeps capitals, so "SHA256" passes unchanged while "2X+" becomes
    // "_2X_". An empty name also turns into "_", which keeps the attribute valid.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9') || name[0] == '-' || name[0] == '.')
        name.insert(0, "_");
    return name;
}

// Text inside a comment may not hold "--" or end with '-'.
std::string CommentText(std::string_view text)
{
    std::string out;
    for (char c : text) {
        // A blank goes between two adjacent hyphens, and after one at the end: "a---b" becomes "a-
        // - -b", and "x-" becomes "x- ".
        if (c == '-' && !out.empty() && out.back() == '-')
            out.push_back(' ');
        out.push_back(c);
    }
    if (!out.empty() && out.back() == '-')
        out.push_back(' ');
    return Xml(out);
}

} // namespace

SCA_DupExporterXml::SCA_DupExporterXml(SCA_DupReporter* reporter) : SCA_DupExporterLine(reporter, "SCA_DupExporterXml")
{
}

int SCA_DupExporterXml::ExportDocument(SCA_DupReport* report)
{
    return ExportHeader(report) && ExportSetList(report);
}

// Leaves the report element open for ExportSetList to close. The conditions run left to right and
// stop at the first failed write, so their order is the order of the lines in the document.
int SCA_DupExporterXml::ExportHeader(SCA_DupReport* report)
{
    if (!WriteLine("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") ||
        !WriteLine("<!-- " +
                   CommentText(std::string(GetProductName()) + " v" + SCA_DOCUMENT_VERSION + " - " + GetProductUrl()) +
                   " -->") ||
        !WriteLine("") || !WriteLine("<report>") || !WriteLine("") || !WriteLine("<summary>") ||
        !WriteLine("\t<title>" + Xml(SCA_NameBytes(report->GetReportTitle(), true)) + "</title>"))
        return 0;
    for (SCA_Field* f = report->GetResults()->GetHead(); f; f = f->GetNext()) {
        // The name is built once and used for both tags, so the opening and closing tag cannot
        // differ. A field without a value gives an empty element.
        std::string name = ElementName(f->GetName());
        if (!WriteLine("\t<" + name + ">" + Xml(f->GetValue() ? f->GetValue() : "") + "</" + name + ">"))
            return 0;
    }
    return WriteFormat("\t<file-filter>%s</file-filter>", m_reporter->IsFilterActive() ? "Active" : "Inactive") &&
           WriteLine("</summary>") && WriteLine("");
}

int SCA_DupExporterXml::ExportCategories()
{
    SCA_CategoryList chosen;
    char title[SCA_NAME_SIZE];
    // The choice is made before the first line is written, so a failure here leaves no open
    // categories element behind.
    if (!ChooseCategories(&chosen, title, sizeof(title)))
        return 0;
    if (!WriteLine("") || !WriteLine("<categories>"))
        return 0;
    for (SCA_CategoryList::Item& item : chosen) {
        const tagSCA_CLS_CATEGORY* c = item.element;
        // The fixed buffer takes just the numbers, whose length is bounded; the name can be of any
        // length and is appended as a string.
        char head[160];
        std::snprintf(head, sizeof(head), "\t<category files='%lu' size='%" PRIu64 "' percent='%.2f'>",
                      static_cast<unsigned long>(c->fileCount), c->diskSpace, CategoryPercent(c));
        if (!WriteLine(head + Xml(SCA_NameBytes(c->name ? c->name : "", true)) + "</category>"))
            return 0;
    }
    return WriteLine("</categories>");
}

int SCA_DupExporterXml::ExportSetList(SCA_DupReport* report)
{
    if (HasCategorySection())
        ExportCategories();
    // A cut list says so, as the other formats' "Top N" titles do.
    const SCA_ULONG shown = GetShownSets(report);
    const SCA_ULONG total = GetListedTotal(report);
    char open[96] = "<sets>";
    // With 100 sets shown out of 250 the tag becomes <sets top='100' total='250'>; a complete list
    // keeps the plain tag.
    if (shown < total)
        std::snprintf(open, sizeof(open), "<sets top='%lu' total='%lu'>", static_cast<unsigned long>(shown),
                      static_cast<unsigned long>(total));
    if (!WriteLine("") || !WriteLine(open))
        return 0;
    const bool allFiles = m_reporter->GetReportMode() == SCA_REPORT_MODE_ALL_FILES;
    const bool signatures = ShowSignatures(report);
    const std::string sigName = signatures ? AttributeName(SCA_GetSignatureSName(report->GetSignatureType())) : "";
    SCA_UserList* users = report->GetUserList();
    std::string line;
    // The callback returns 0 on a failed write, and the result is kept in ok. The string line is
    // shared by all calls and restarted with assign, so its storage is reused from line to line.
    int ok = WalkSets(report, [&](SCA_DupSet* set, SCA_ULONG) {
        char head[256];
        std::snprintf(head, sizeof(head),
                      "\t<set duplicates='%lu' file-size='%" PRIu64 "' duplicate-disk-space='%" PRIu64 "'",
                      static_cast<unsigned long>(set->GetFileCount()), set->GetFileSize(), set->GetDiskSpace());
        line.assign(head);
        // Outside the all-files mode a set is one self-closing element that names its original
        // file. In that mode it stays open for its file elements and may carry the signature.
        if (!allFiles) {
            line += " original-file='";
            SCA_AppendXmlString(line, SCA_NameBytes(FullName(report, GetShownOriginal(set)), true));
            line += "' />";
            return WriteLine(line);
        }
        if (signatures) {
            line += " " + sigName + "='";
            SCA_AppendXmlString(line, set->GetSignature());
            line += "'";
        }
        line += ">";
        if (!WriteLine("") || !WriteLine(line))
            return 0;
        SCA_DupFile* original = set->GetOriginalFile();
        for (SCA_DupFileList::Item& entry : *set->GetFileList()) {
            SCA_DupFile* f = entry.element;
            line.assign(f == original ? "\t\t<file original='yes' cdate='" : "\t\t<file original='no' cdate='");
            AppendSortableTime(line, f->GetCreationDate());
            line += "' mdate='";
            AppendSortableTime(line, f->GetModificationDate());
            line += "' adate='";
            AppendSortableTime(line, f->GetAccessDate());
            line += "'";
            // A file without a user id is not looked up, and the owner attribute is left out when
            // no name is found.
            const char* owner = f->GetUserId() ? users->GetUserName(f->GetUserId()) : nullptr;
            if (owner) {
                line += " owner='";
                SCA_AppendXmlString(line, SCA_NameBytes(owner, true));
                line += "'";
            }
            line += ">";
            SCA_AppendXmlString(line, SCA_NameBytes(FullName(report, f), true));
            line += "</file>";
            if (!WriteLine(line))
                return 0;
        }
        return WriteLine("\t</set>");
    });
    return ok && WriteLine("") && WriteLine("</sets>") && WriteLine("") && WriteLine("</report>");
}
