// The work over a list of saved reports that the report worker (reports of
// the local store) and the report loader (reports a server keeps) share: one
// summary document over the reports, and a file search over their duplicate
// files. The owner says how a listed report is read and what happens around
// each entry (status text, progress, stop test); the rest is the same.
#pragma once

#include "SCA_List.h"
#include "SCA_Types.h"

#include <functional>
#include <string>

class SCA_ConfigObj;
class SCA_DupConfigUser;
class SCA_DupReport;
class SCA_DupReportInfo;
class SCA_Event;
class SCA_SearchCommand;
class SCA_SearchReport;
class SPP_Config;

struct SCA_DupReportPass {
    SPP_Config* config = nullptr;
    SCA_DupConfigUser* userConfig = nullptr;
    SCA_ConfigObj* settings = nullptr;
    SCA_List<SCA_DupReportInfo*>* reports = nullptr;
    SCA_Event* stop = nullptr;
    // Before an entry: its position (from 1) and the list's count.
    std::function<void(SCA_ULONG position, SCA_ULONG count)> begin;
    // Reads the listed report into report (cleared already); reports why it
    // cannot, each message starting with context. 1 or 0.
    std::function<int(SCA_DupReportInfo* info, SCA_DupReport* report, const char* context)> read;
    // After an entry: progress and the stop test; 1 when the loop goes on.
    std::function<int(SCA_ULONG position, SCA_ULONG count)> next;
};

// What a step of SCA_ForEachReport answers besides 1 (go on) and 0 (failed):
// the walk ends here and counts as done.
constexpr int SCA_REPORT_STEP_END = 2;

// Walks the list with the pass's steps around each item: begin before it,
// step(item) on the list item, next after it. 0 as soon as a step answers 0;
// 1 when the list ends, a step answers SCA_REPORT_STEP_END, or next answers
// 0 (a stop).
template <class T, class Step>
int SCA_ForEachReport(const SCA_DupReportPass& pass, SCA_List<T>* list, Step step)
{
    SCA_ULONG count = list->Count();
    SCA_ULONG position = 0;
    for (SCA_ListItem<T>* it = list->GetHead(); it; it = it->next) {
        ++position;
        pass.begin(position, count);
        int answer = step(it);
        if (answer == 0)
            return 0;
        if (answer == SCA_REPORT_STEP_END || !pass.next(position, count))
            break;
    }
    return 1;
}

// The message beginnings of one summary format: its own (a failed report
// index, and what prepare reports), of a failed start, of a failed read, and
// of a failed close or save.
struct SCA_DupSummaryTexts {
    std::string own;
    std::string init;
    std::string read;
    std::string finish;
};

// One summary document in format 0, 1, 2, 5, 6, 9 or 14 over the listed
// reports. texts gives the message beginnings of a format variant ("Html",
// "Text", "Csv", "Xml", "Pdf", "Excel", "Json"); owner names the class in the
// message of an unknown format. prepare, when given, runs after the writer is
// made and before it starts (with the variant's own beginning); 0 fails the
// run. A stop ends the loop and the document is closed with the reports added
// so far. 1 or 0.
int SCA_WriteSummaryReport(const SCA_DupReportPass& pass, const char* owner, SCA_ULONG format, const char* fileName,
                           SCA_ULONG sections, SCA_ULONG days,
                           const std::function<SCA_DupSummaryTexts(const char* variant)>& texts,
                           const std::function<int(const char* context)>& prepare = nullptr);

// Runs the search command over the duplicate files of every listed report
// (a report whose search cannot start is passed over), adds each report's
// inputs to the command's and, also after a stop, updates the search report
// with the listed reports' totals and the searches' time. A read that fails
// fails the run (context names the message's source). 1 or 0.
int SCA_SearchListedReports(const SCA_DupReportPass& pass, const char* context, SCA_SearchCommand* command,
                            SCA_SearchReport* searchReport);
