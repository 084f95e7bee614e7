/*
 * Lays the duplicate report out as a PDF: a summary, an optional category pie chart, a table of
 * the sets and, in the all-files mode, one table per set. DoExport fills an SCA_PdfDocument and
 * saves it at the end, so nothing passes through the base class's WriteLine or its temporary
 * files. The base still supplies the set limit, filter, name and time rules, which keeps the
 * choice of sets the same as in the line formats. Each table is opened, filled row by row and
 * closed in that order, and a failure or a stop returns 0 up to DoExport before the save.
 */
#include "SCA_DupExporterPdf.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupReport.h"
#include "SCA_DupReporter.h"
#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_PdfDocument.h"
#include "SCA_PdfPieChart.h"
#include "SCA_PdfStatusFrame.h"
#include "SCA_PdfTable.h"
#include "SCA_Report.h"
#include "SCA_SortCategories.h"
#include "SCA_Text.h"
#include "SCA_TimeFormat.h"
#include "SPP_ConfigUser.h"

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <new>

namespace {

constexpr const char kKeywords[] = "Duplicate Files, Duplicate Files Finder, Duplicate Files Cleaner";

// Returns a string, not a buffer, so the result can be used directly inside a call; its c_str() is
// valid until that full expression ends.
std::string SizeText(SCA_UINT64 bytes)
{
    char buffer[SCA_NAME_SIZE];
    SCA_FormatSize(bytes, buffer, sizeof(buffer));
    return buffer;
}

std::string Number(SCA_ULONG value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%lu", static_cast<unsigned long>(value));
    return buffer;
}

struct Column {
    SCA_ULONG width;
    const char* caption;
};

// Opens the table's header with its columns; the failures are reported for
// the writer's operation.
int OpenTable(SCA_PdfTable& table, std::initializer_list<Column> columns, const char* operation)
{
    // Rows may be added only after this function returned 1, when the header has been closed. The
    // operation text names the step in the messages; both set tables pass "ExportSetList".
    if (!table.OpenHeader(18)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterPdf::%s: Cannot open PDF table header.", operation);
        return 0;
    }
    for (const Column& c : columns) {
        if (!table.AddColumn(c.width, c.caption)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterPdf::%s: Cannot close PDF table header.", operation);
            return 0;
        }
    }
    if (!table.CloseHeader()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterPdf::%s: Cannot close PDF table header.", operation);
        return 0;
    }
    return 1;
}

// Reached only when every row was added. The error paths return earlier and leave the table to its
// destructor.
int CloseTable(SCA_PdfTable& table, const char* operation)
{
    if (!table.Close()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterPdf::%s: Cannot close PDF table.", operation);
        return 0;
    }
    return 1;
}

} // namespace

SCA_DupExporterPdf::SCA_DupExporterPdf(SCA_DupReporter* reporter) : SCA_DupExporterLine(reporter, "SCA_DupExporterPdf")
{
}

// The base class's DoExport is not virtual, so a call through a base pointer would run the
// line-oriented export instead of this one. The reporter's compress flag is not consulted here.
// The report must not be null, as it is read at once.
int SCA_DupExporterPdf::DoExport(SCA_DupReport* report, const char* path)
{
    SCA_PdfDocument document;
    const SCA_ULONG maxSet = m_reporter->GetMaxSet();
    const SCA_ULONG sets = report->GetDupSetCount();
    // BeginTarget does not run for this writer, so the limit is worked out here. Without it
    // SetVisited would divide by its default of 0 and report 0 percent throughout.
    m_setLimit = maxSet < sets ? maxSet : sets;

    char date[SCA_NAME_SIZE];
    SCA_GetDateStringEx(date, sizeof(date), "-");
    char footer[SCA_NAME_SIZE];
    std::snprintf(footer, sizeof(footer), "%s v%s", GetProductName(), SCA_DOCUMENT_VERSION);
    // Every name from outside shows as names show everywhere (SCA_ShownName).
    const std::string title = SCA_ShownName(report->GetReportTitle());
    document.SetHeaderLeft(title.c_str());
    document.SetHeaderRight(date);
    document.SetFooterLeft(footer);
    document.SetFooterRight(GetProductUrl());
    SPP_ConfigUser* user = m_reporter->GetUserConfig();
    // Without a user configuration both font names are passed as empty texts.
    if (!document.Init(0, title.c_str(), GetProductName(), kKeywords, user ? user->GetDefaultFont() : "",
                       user ? user->GetCaptionFont() : "")) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterPdf::DoExport: Cannot init PDF document.");
        return 0;
    }
    SCA_DupReporter* reporter = m_reporter;
    // Hands the stop request to the document, so that its own work can ask for it too. The lambda
    // copies the reporter's pointer, so the reporter must outlive the document.
    document.SetStopCheck([reporter] { return reporter->IsStopping(); });
    // The path is first used by Save below, so a stop or a failure while the pages are built
    // leaves the target untouched.
    if (!ExportReportSummary(report, &document) || !ExportSetList(report, &document))
        return 0;
    if (!document.Save(path)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterPdf::DoExport: Cannot save PDF document - %s",
                   SCA_ShownName(path).c_str());
        return 0;
    }
    return 1;
}

// The status frame shows a duration, so it needs both times. With either one at 0, the report's
// result fields are listed as a plain property table instead.
int SCA_DupExporterPdf::ExportReportSummary(SCA_DupReport* report, SCA_PdfDocument* document)
{
    if (report->GetStartTime() && report->GetStopTime())
        return ExportStatusFrame(report, document);
    return ExportSummary(report, document);
}

int SCA_DupExporterPdf::ExportSummary(SCA_DupReport* report, SCA_PdfDocument* document)
{
    SCA_PdfTable table(document, SCA_ShownName(report->GetReportTitle()).c_str(), 1);
    if (!OpenTable(table, {{100, "Property"}, {240, "Value"}}, "ExportSummary"))
        return 0;
    // Adds one row and reports its own failures, so the callers below only have to pass the 0 on.
    auto addRow = [&](const char* name, const char* value) {
        if (!table.OpenRow()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterPdf::ExportSummary: Cannot open PDF table row.");
            return 0;
        }
        // The order of the tests is the order of the cells: name, then value, then the end of the
        // row. A refused cell leaves the row unclosed and ends the summary.
        if (!table.AddDataText(name) || !table.AddDataText(value) || !table.CloseRow()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterPdf::ExportSummary: Cannot close PDF table row.");
            return 0;
        }
        return 1;
    };
    // The rows follow the order of the report's result fields. A field without a value keeps its
    // row with an empty cell.
    for (SCA_Field* f = report->GetResults()->GetHead(); f; f = f->GetNext())
        if (!addRow(f->GetName(), f->GetValue() ? f->GetValue() : ""))
            return 0;
    // The filter state belongs to the reporter, not to the stored results, so it is added as a
    // last row of its own.
    if (!addRow("File Filter", m_reporter->IsFilterActive() ? "On" : "Off"))
        return 0;
    return CloseTable(table, "ExportSummary");
}

// Each row holds two label and value pairs side by side. Unlike the summary table, a refused row
// does not end the frame; only a failed Close does.
int SCA_DupExporterPdf::ExportStatusFrame(SCA_DupReport* report, SCA_PdfDocument* document)
{
    SCA_PdfStatusFrame frame(document, SCA_ShownName(report->GetReportTitle()).c_str(), 0);
    frame.SetColumnStretch(0, 0.86);
    // Values are taken as strings so that character arrays and the temporary results of Number and
    // SizeText can be passed alike; they live until the call is over.
    auto addRow = [&](const char* label1, const std::string& value1, const char* label2, const std::string& value2) {
        // A row that cannot be added is left out.
        SCA_PdfStatusRow* row = frame.AddRow();
        if (row) {
            row->AddField(label1, value1.c_str());
            row->AddField(label2, value2.c_str());
        }
    };
    char start[SCA_NAME_SIZE], stop[SCA_NAME_SIZE], inputs[SCA_NAME_SIZE], elapsed[SCA_NAME_SIZE], speed[64];
    SCA_FormatAbsTime(report->GetStartTime(), start, sizeof(start));
    SCA_FormatAbsTime(report->GetStopTime(), stop, sizeof(stop));
    // Names are made showable first and shortened to 48 afterwards, so the limit applies to the
    // text that is really printed.
    SCA_BuildShortName(SCA_ShownName(report->GetInputDescription()).c_str(), 48, inputs, sizeof(inputs));
    // A stop time before the start (a clock set back) shows no time rather
    // than a wrapped-around one.
    const SCA_UINT64 from = report->GetStartTime() / 10000, to = report->GetStopTime() / 10000;
    // Both times were divided by 10000 and so are in milliseconds. Start 20000 and stop 50000
    // become 2 and 5 and give 3; start 50000 and stop 20000 give 0.
    SCA_FormatTime(to > from ? to - from : 0, elapsed, sizeof(elapsed));
    std::snprintf(speed, sizeof(speed), "%.0f Files/Sec", report->GetFilesPerSec());

    addRow("Start Time:", start, "Stop Time:", stop);
    // The second pair of this row depends on the report: its global id when one is set, else its
    // label.
    if (report->IsGlobalIdSet())
        addRow("Command:", SCA_ShownName(report->GetCommandName()), "Report ID:", report->GetGlobalId());
    else
        addRow("Command:", SCA_ShownName(report->GetCommandName()), "Report Label:", SCA_ShownName(report->GetLabel()));
    addRow("Input Dirs:", inputs, "Signature:", report->GetInputSignature());
    // This is the number of sets the search found. It can be larger than the number listed further
    // down, for example when the report kept only its largest sets.
    addRow("Total Dirs:", Number(report->GetTotalDirs()), "Duplicate Sets:", Number(report->GetDupSets()));
    addRow("Total Files:", Number(report->GetTotalFiles()), "Duplicate Files:", Number(report->GetDupFiles()));
    addRow("Total Space:", SizeText(report->GetTotalSpace()), "Duplicate Space:", SizeText(report->GetDiskSpace()));
    addRow("Process Time:", elapsed, "Performance:", speed);
    addRow("Host Name:", SCA_ShownName(report->GetHostName()), "User Name:", SCA_ShownName(report->GetUserNameA()));
    if (!frame.Close()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SearchExporterSmr::ExportSummary: Cannot close PDF frame.");
        return 0;
    }
    return 1;
}

// Needs a category table, which ExportSetList makes certain by asking HasCategorySection first.
// The report is not used, as the categories come from the reporter.
int SCA_DupExporterPdf::ExportCategories(SCA_DupReport*, SCA_PdfDocument* document)
{
    SCA_CategoryTable* table = m_reporter->GetCategories();
    SCA_ULONG count = 0;
    // Counts first, because GetItemList fills a plain array that must have room for every
    // category.
    for (SCA_ULONG b = 0; b < SCA_CategoryTable::BUCKETS; ++b)
        if (SCA_List<tagSCA_CLS_CATEGORY*>* bucket = table->GetBucket(b))
            count += bucket->Count();
    std::unique_ptr<tagSCA_CLS_CATEGORY*[]> all(new (std::nothrow) tagSCA_CLS_CATEGORY*[count ? count : 1]);
    if (!all) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterPdf::ExportCategories: Cannot alloc category list");
        return 0;
    }
    table->GetItemList(all.get(), count);
    return AddPieChart(document, all.get(), count, SCA_PdfPieChart::KIND_SIZE);
}

int SCA_DupExporterPdf::AddPieChart(SCA_PdfDocument* document, tagSCA_CLS_CATEGORY** categories, SCA_ULONG count,
                                    SCA_ULONG kind)
{
    // Sorts the caller's array in place, before FillExpCats makes its choice from it.
    SCA_SortCategories(categories, count, 0);
    SCA_CategoryList chosen;
    char listTitle[SCA_NAME_SIZE];
    // The last argument is 1 here, while ChooseCategories passes 0. The chart gets its own title
    // below, so listTitle only serves this call.
    m_reporter->FillExpCats(categories, count, &chosen, listTitle, sizeof(listTitle), 1);
    char title[SCA_NAME_SIZE];
    std::snprintf(title, sizeof(title), "%s Per %s", "Duplicate Disk Space", m_reporter->GetCatModeDescription());
    SCA_PdfPieChart pie(document, title, kind, 0, 0);
    for (SCA_CategoryList::Item& item : chosen) {
        const tagSCA_CLS_CATEGORY* c = item.element;
        // Categories without disk space would be slices of no size and are skipped. The values are
        // plain byte counts, not percentages.
        if (c->diskSpace && !pie.AddValue(SCA_ShownName(c->name).c_str(), static_cast<double>(c->diskSpace), 0))
            return 0;
    }
    return pie.Close();
}

// A report with no set to show still succeeds: it ends after the chart, without an empty table.
int SCA_DupExporterPdf::ExportSetList(SCA_DupReport* report, SCA_PdfDocument* document)
{
    // A chart that fails is left out; the sets follow.
    if (HasCategorySection())
        ExportCategories(report, document);
    if (GetShownSets(report) == 0)
        return 1;
    if (!ExportSetTable(report, document))
        return 0;
    if (m_reporter->GetReportMode() != SCA_REPORT_MODE_ALL_FILES)
        return 1;
    // WalkSets applies the same filter and limit as the table above, so every set listed there
    // gets its own file table. It also reports the progress and ends the export when a stop is
    // asked for.
    return WalkSets(report, [&](SCA_DupSet* set, SCA_ULONG) { return ExportSetFiles(report, document, set); });
}

int SCA_DupExporterPdf::ExportSetTable(SCA_DupReport* report, SCA_PdfDocument* document)
{
    const SCA_ULONG shown = GetShownSets(report);
    char title[SCA_NAME_SIZE];
    // With 100 of 250 sets shown the title reads "Top 100 Duplicate File Sets"; with a single set
    // out of one it is "1 Duplicate File Set".
    std::snprintf(title, sizeof(title), "%s%ld Duplicate File Set%s", GetTopPrefix(report), static_cast<long>(shown),
                  shown == 1 ? "" : "s");
    SCA_PdfTable table(document, title, 1);
    if (!OpenTable(table, {{0, "Original File"}, {80, "Duplicates"}, {80, "Size"}, {80, "Size (%)"}}, "ExportSetList"))
        return 0;
    const SCA_UINT64 total = report->GetDiskSpace();
    SCA_ULONG written = 0;
    // This table reports no progress; the stop request is still honoured
    // once per set.
    for (SCA_DupReport::SetItem* it = report->GetSetList()->GetHead(); it && written < shown; it = it->next) {
        if (m_reporter->IsStopping())
            return 0;
        SCA_DupSet* set = it->element;
        // A set the filter rejects gets no row and does not count towards the limit, so the table
        // still reaches its full number of rows.
        if (!IsSetWritten(set))
            continue;
        ++written;
        if (!table.OpenRow()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterPdf::ExportSetList: Cannot open PDF table row.");
            return 0;
        }
        // The divisor is the report's own disk space, not the sum of the rows, so the column need
        // not add up to 100 when the list is cut. A set of 50 MB in 200 MB gives 25. A total of 0
        // gives 0 and avoids the division.
        const double percent =
            total ? static_cast<double>(set->GetDiskSpace()) * 100.0 / static_cast<double>(total) : 0.0;
        // Cells must follow the order of the columns given to OpenTable. FullName's shared buffer
        // is converted at once, before the next row overwrites it.
        if (!table.AddDataText(SCA_ShownName(FullName(report, GetShownOriginal(set))).c_str()) ||
            !table.AddDataString("%lu", static_cast<unsigned long>(set->GetFileCount())) ||
            !table.AddDataText(SizeText(set->GetDiskSpace()).c_str()) || !table.AddDataProgress(68, percent) ||
            !table.CloseRow()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterPdf::ExportSetList: Cannot close PDF table row.");
            return 0;
        }
    }
    return CloseTable(table, "ExportSetList");
}

// Called by WalkSets once for each written set; returning 0 ends the whole walk and with it the
// export.
int SCA_DupExporterPdf::ExportSetFiles(SCA_DupReport* report, SCA_PdfDocument* document, SCA_DupSet* set)
{
    char title[SCA_NAME_SIZE];
    std::snprintf(title, sizeof(title), "%lu Duplicate Files, %s Disk Space",
                  static_cast<unsigned long>(set->GetFileCount()), SizeText(set->GetDiskSpace()).c_str());
    SCA_PdfTable table(document, title, 1);
    if (!OpenTable(table, {{18, ""}, {0, "File Name"}, {80, "Size"}, {116, "Last Modified"}}, "ExportSetList"))
        return 0;
    // The same choice as in the set table, so the file marked "O" here is the one named there. If
    // the set has no original, its first file gets the mark.
    const SCA_DupFile* original = GetShownOriginal(set);
    // The size is kept per set, not per file, so its text is made once and repeated in every row.
    const std::string size = SizeText(set->GetFileSize());
    for (auto& entry : *set->GetFileList()) {
        SCA_DupFile* file = entry.element;
        if (!table.OpenRow()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterPdf::ExportSetList: Cannot open PDF table row.");
            return 0;
        }
        char date[SCA_NAME_SIZE], time[SCA_NAME_SIZE];
        // Both texts are empty for a time the calendar cannot hold; the cell then contains just
        // the space between them.
        DateTimeTexts(file->GetModificationDate(), date, sizeof(date), time, sizeof(time));
        // The comparison is by pointer, so exactly one entry is marked, even if two files have the
        // same name in different directories.
        if (!table.AddDataText(file == original ? "O" : "") ||
            !table.AddDataText(SCA_ShownName(FullName(report, file)).c_str()) || !table.AddDataText(size.c_str()) ||
            !table.AddDataString("%s %s", date, time) || !table.CloseRow()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupExporterPdf::ExportSetList: Cannot close PDF table row.");
            return 0;
        }
    }
    return CloseTable(table, "ExportSetList");
}
