/*
 * Writes a duplicate report as one JSON object with a "summary" object and, when there are sets to
 * show, a "sets" array. Lines are written as they are produced, so each comma has to be decided
 * before the next element is written; much of the code serves that. ExportSummary and
 * ExportSetList must run in this order and agree on whether sets follow. Counts and sizes are
 * written as strings, like the other values.
 */
#include "SCA_DupExporterJson.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupReport.h"
#include "SCA_DupReporter.h"
#include "SCA_Escape.h"
#include "SCA_SignatureName.h"
#include "SCA_Text.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Returns the escaped text without quotes around it; callers put those in themselves.
std::string Json(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 16);
    SCA_AppendJsonValue(out, text);
    return out;
}

} // namespace

SCA_DupExporterJson::SCA_DupExporterJson(SCA_DupReporter* reporter)
    : SCA_DupExporterLine(reporter, "SCA_DupExporterJson")
{
}

int SCA_DupExporterJson::ExportReport(SCA_DupReport* report)
{
    return WriteLine("{") && ExportSummary(report) && ExportSetList(report) && WriteLine("}");
}

int SCA_DupExporterJson::ExportSummary(SCA_DupReport* report)
{
    // The generator line ends in a comma only if result fields follow, because JSON allows none
    // after the last member. The loop below does the same by looking at each field's successor.
    if (!WriteLine("\t\"summary\": {") ||
        !WriteLine("\t\t\"title\": \"" + Json(SCA_NameBytes(report->GetReportTitle())) + "\",") ||
        !WriteLine("\t\t\"generator\": \"" + Json(std::string(GetProductName()) + " v" + SCA_DOCUMENT_VERSION) +
                   (report->GetResults()->GetHead() ? "\"," : "\"")))
        return 0;
    std::string line;
    for (SCA_Field* f = report->GetResults()->GetHead(); f; f = f->GetNext()) {
        line.assign("\t\t\"");
        SCA_AppendJsonName(line, f->GetName());
        line += "\": \"";
        SCA_AppendJsonValue(line, f->GetValue() ? f->GetValue() : "");
        line += f->GetNext() ? "\"," : "\"";
        if (!WriteLine(line))
            return 0;
    }
    // The comma promises another member after the summary. ExportSetList writes nothing when
    // GetShownSets is 0, so both must keep asking the same question.
    return WriteFormat("\t}%s", GetShownSets(report) ? "," : "");
}

int SCA_DupExporterJson::ExportSetList(SCA_DupReport* report)
{
    const SCA_ULONG shown = GetShownSets(report);
    if (shown == 0)
        return 1;
    // A cut list says so, as the other formats' "Top N" titles do: the
    // summary counts every set.
    if (shown < GetListedTotal(report) &&
        (!WriteFormat("\t\"top_sets\": \"%lu\",", static_cast<unsigned long>(shown)) ||
         !WriteFormat("\t\"total_sets\": \"%lu\",", static_cast<unsigned long>(GetListedTotal(report)))))
        return 0;
    if (!WriteLine("\t\"sets\": ["))
        return 0;
    const bool allFiles = m_reporter->GetReportMode() == SCA_REPORT_MODE_ALL_FILES;
    const bool signatures = ShowSignatures(report);
    char sigName[SCA_NAME_SIZE] = "";
    // The name is copied because it is lower-cased in place to form a key: a short name "MD5"
    // would give "md5_signature".
    if (signatures) {
        SCA_StrnCpy(sigName, SCA_GetSignatureSName(report->GetSignatureType()), sizeof(sigName));
        SCA_StrToLower(sigName);
    }
    SCA_UserList* users = report->GetUserList();
    std::string line;
    int ok = WalkSets(report, [&](SCA_DupSet* set, SCA_ULONG number) {
        // A set's closing brace is held back until the next set starts, when it is known to need a
        // comma. Set 1 therefore writes none, and the last set is closed after the walk with a
        // plain brace.
        if (number > 1 && !WriteLine("\t\t},"))
            return 0;
        char text[128];
        if (!WriteLine("\t\t{") ||
            !WriteFormat("\t\t\t\"duplicate_files\": \"%lu\",", static_cast<unsigned long>(set->GetFileCount())) ||
            !WriteFormat("\t\t\t\"disk_space\": \"%" PRIu64 "\",", set->GetDiskSpace()))
            return 0;
        if (allFiles && signatures) {
            line.assign("\t\t\t\"");
            SCA_AppendJsonValue(line, sigName);
            line += "_signature\": \"";
            SCA_AppendJsonValue(line, set->GetSignature());
            line += "\",";
            if (!WriteLine(line))
                return 0;
        }
        line.assign("\t\t\t\"original_file\": \"");
        SCA_AppendJsonValue(line, SCA_NameBytes(FullName(report, GetShownOriginal(set))));
        // In the all-files mode the "files" array follows, so this member needs a comma; otherwise
        // it is the last of its set.
        line += allFiles ? "\"," : "\"";
        if (!WriteLine(line))
            return 0;
        if (!allFiles)
            return 1;
        if (!WriteLine("\t\t\t\"files\": ["))
            return 0;
        for (SCA_DupFileList::Item& item : *set->GetFileList()) {
            SCA_DupFile* f = item.element;
            line.assign("\t\t\t\t\t\"name\": \"");
            SCA_AppendJsonValue(line, SCA_NameBytes(FullName(report, f)));
            line += "\",";
            if (!WriteLine("\t\t\t\t{") || !WriteLine(line))
                return 0;
            // A user id of 0 is not looked up. Without a name, or with the name "Unknown", the
            // "owner" member is left out altogether, so readers of the file must treat it as
            // optional.
            const char* owner = f->GetUserId() ? users->GetUserName(f->GetUserId()) : nullptr;
            if (owner && std::strcmp(owner, "Unknown") != 0) {
                line.assign("\t\t\t\t\t\"owner\": \"");
                SCA_AppendJsonValue(line, SCA_NameBytes(owner));
                line += "\",";
                if (!WriteLine(line))
                    return 0;
            }
            // These three members are written for each file and come last, so the comma can be
            // settled by position: the third has none. Adding a time means changing the bound of 3
            // and the test for 2 as well.
            const std::pair<const char*, SCA_UINT64> times[] = {{"created", f->GetCreationDate()},
                                                                {"modified", f->GetModificationDate()},
                                                                {"accessed", f->GetAccessDate()}};
            for (std::size_t i = 0; i < 3; ++i) {
                line.assign("\t\t\t\t\t\"");
                line += times[i].first;
                line += "\": \"";
                AppendSortableTime(line, times[i].second);
                line += i == 2 ? "\"" : "\",";
                if (!WriteLine(line))
                    return 0;
            }
            std::snprintf(text, sizeof(text), "\t\t\t\t}%s", item.next ? "," : "");
            if (!WriteLine(text))
                return 0;
        }
        return WriteLine("\t\t\t]");
    });
    // Closes the last set, whose brace the walk held back, and then the array. If the walk
    // returned 0, neither is written and the export fails.
    return ok && WriteLine("\t\t}") && WriteLine("\t]");
}
