// The self-test's reading back of what an export wrote: a document that a
// reader of its format refuses, or that lacks sets the report lists, is a
// failed export whatever the writer answered.
#include "SCA_DupTestData.h"

#include "SCA_DupFile.h"
#include "SCA_DupReport.h"
#include "SCA_DupSet.h"
#include "SCA_Escape.h"
#include "SCA_ShellExecute.h"
#include "SCA_Utf8.h"
#include "SCA_ZipFile.h"
#include "SPP_ReportFormat.h"

#include <cerrno>
#include <cstring>
#include <pugixml.hpp>

namespace {

// Sets a one-report summary lists in its table of top sets.
constexpr SCA_ULONG kSummarySets = 20;
// Most bytes read of one part of a workbook, and of a document's text.
constexpr SCA_UINT64 kMaxPartBytes = 1ull << 30;
constexpr std::size_t kMaxTextBytes = 256u << 20;

// The offset of the first character an XML document may not hold (a byte
// that is not UTF-8, a control other than tab, line feed and carriage
// return, U+FFFE, U+FFFF), or npos.
std::size_t FirstNonXmlChar(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t cp;
        bool valid;
        const std::size_t n = SCA_Utf8Decode(text.substr(at), &cp, &valid);
        if (!valid || (cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || SCA_IsXmlNoncharacter(cp))
            return at;
        at += n;
    }
    return std::string_view::npos;
}

// What of a file's name a page surely shows whole and a text reader gives
// back as it is: the longest run of ASCII letters and digits of a name short
// enough never to be shortened. Empty when there is none of three or more.
std::string PlainCore(const char* name)
{
    constexpr std::size_t kShownWhole = 30;
    if (!name || std::strlen(name) > kShownWhole)
        return {};
    std::string best;
    std::string run;
    for (const char* p = name;; ++p) {
        const char c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            run += c;
            continue;
        }
        if (run.size() > best.size())
            best = run;
        run.clear();
        if (!c)
            break;
    }
    return best.size() >= 3 ? best : std::string();
}

SCA_DupFile* ListedFile(SCA_DupSet* set)
{
    if (SCA_DupFile* original = set->GetOriginalFile())
        return original;
    auto* head = set->GetFileList()->GetHead();
    return head ? head->element : nullptr;
}

} // namespace

int SCA_DupTestData::CheckWritten(SCA_DupReport* report, SCA_ULONG format, SCA_ULONG mode, SCA_ULONG maxSet,
                                  const std::string& path, std::string* note, std::string* failure)
{
    if (format == SPP_REPORT_XLS)
        return CheckWorkbook(path, failure);
    if (format == SPP_REPORT_PDF)
        return CheckPdfText(report, mode == 0 ? kSummarySets : maxSet, path, note, failure);
    return 1;
}

int SCA_DupTestData::CheckWorkbook(const std::string& path, std::string* failure)
{
    SCA_ULONG error = 0;
    const int read = SCA_ReadZipEntries(
        path.c_str(), "", kMaxPartBytes,
        [&](const std::string& name, const std::string& data) {
            const bool xml = name.size() > 4 && (name.compare(name.size() - 4, 4, ".xml") == 0 ||
                                                 name.compare(name.size() - 5, 5, ".rels") == 0);
            if (!xml)
                return 1;
            const std::size_t bad = FirstNonXmlChar(data);
            if (bad != std::string::npos) {
                *failure = "The workbook's " + SCA_ShownText(name) + " holds a character XML forbids at byte " +
                           std::to_string(bad);
                return 0;
            }
            pugi::xml_document document;
            const pugi::xml_parse_result parsed =
                document.load_buffer(data.data(), data.size(), pugi::parse_default, pugi::encoding_utf8);
            if (!parsed) {
                *failure = "The workbook's " + SCA_ShownText(name) + " is not well-formed (" + parsed.description() +
                           " at byte " + std::to_string(parsed.offset) + ")";
                return 0;
            }
            return 1;
        },
        &error);
    if (read)
        return 1;
    if (failure->empty())
        *failure = std::string("The workbook cannot be read back - ") + std::strerror(static_cast<int>(error));
    return 0;
}

int SCA_DupTestData::CheckPdfText(SCA_DupReport* report, SCA_ULONG listed, const std::string& path, std::string* note,
                                  std::string* failure)
{
    std::string text;
    const int status = SCA_RunProgramOutput({"pdftotext", "-q", "-enc", "UTF-8", path, "-"}, &text, kMaxTextBytes);
    if (status < 0 && errno == ENOENT) {
        *note = " (text not read back: no pdftotext)";
        return 1;
    }
    if (status != 0) {
        *failure = "pdftotext cannot read the document back (exit " + std::to_string(status) + ")";
        return 0;
    }
    // Words of a cell may come apart or together: blanks do not count.
    std::string plain;
    plain.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\f')
            plain += c;
    SCA_ULONG number = 0;
    for (SCA_DupReport::SetItem* it = report->GetSetList()->GetHead(); it && number < listed; it = it->next) {
        ++number;
        SCA_DupFile* file = ListedFile(it->element);
        const std::string core = PlainCore(file ? file->GetName() : nullptr);
        if (!core.empty() && plain.find(core) == std::string::npos) {
            *failure =
                "The document's text lacks set " + std::to_string(number) + " (" + SCA_ShownText(file->GetName()) + ")";
            return 0;
        }
    }
    return 1;
}
