/*
 * Collects failed operations with their date and time and gives them out as a configuration
 * object, a text file or a mail body. AddError fills a record on its own and then adds it to
 * m_operationList under m_addLock; the methods that write reports hold the same lock while they
 * walk the list, so the records can't change midway. An operation belongs to the method that made
 * it until the list has accepted it, and is deleted there on failure.
 */
#include "SCA_ProcessLog.h"

#include "SCA_ConfigObj.h"
#include "SCA_Escape.h"
#include "SCA_File.h"
#include "SCA_MailBody.h"
#include "SCA_Report.h"
#include "SCA_StringList.h"
#include "SCA_TimeFormat.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

int SCA_ProcessLog::AddError(const char* name, const char* description)
{
    SCA_ProcessOp* op = new (std::nothrow) SCA_ProcessOp;
    if (!op) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc " SCA_FMT_L " bytes of memory",
                   static_cast<SCA_LONG>(sizeof(SCA_ProcessOp)));
        return 0;
    }
    if (!op->SetName(name) || !op->SetDescription(description)) {
        delete op;
        return 0;
    }
    char text[32];
    // The time is taken before the lock, so with several threads adding at once the order in the
    // list may differ slightly from the order of the times.
    SCA_GetDateString(text, sizeof(text));
    op->SetDate(text);
    SCA_GetTimeString(text, sizeof(text));
    op->SetTime(text);

    std::lock_guard<std::mutex> guard(m_addLock);
    if (!m_operationList.AddItemToTail(op)) {
        delete op;
        return 0;
    }
    // Counted only once the operation is in the list, so a failed add doesn't raise the error
    // count.
    m_errorCount.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

int SCA_ProcessLog::Serialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    // Held from the count to the last operation, so an AddError in another thread can't add a
    // record between the two.
    std::lock_guard<std::mutex> guard(m_addLock);
    if (!obj->AddField("ErrorCount", m_errorCount, 0))
        return 0;
    for (SCA_ListItem<SCA_ProcessOp*>& it : m_operationList) {
        SCA_ProcessOp* op = it.element;
        SCA_ConfigObj* child = obj->AddConfigObj("Operation");
        if (!child || !child->AddField("Name", op->GetName(), 0) ||
            !child->AddField("Description", op->GetDescription(), 0) || !child->AddField("Date", op->GetDate(), 0) ||
            !child->AddField("Time", op->GetTime(), 0))
            return 0;
    }
    return 1;
}

int SCA_ProcessLog::Deserialize(SCA_ConfigObj* obj)
{
    // Earlier operations are dropped before obj is checked, so they are gone even when it is null
    // or has no error count.
    ClearAll();
    SCA_ULONG errors = 0;
    if (!obj || !obj->GetField("ErrorCount", &errors))
        return 0;
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj() || std::strcmp(f->GetName(), "Operation") != 0)
            continue;
        auto* child = static_cast<SCA_ConfigObj*>(f);
        SCA_ProcessOp* op = new (std::nothrow) SCA_ProcessOp;
        const char* name = child->GetFieldText("Name");
        const char* description = child->GetFieldText("Description");
        // The allocation is tested here together with the texts; op may be null below, where
        // delete does nothing. Missing texts become empty ones, so such an operation is still
        // loaded.
        if (!op || !op->SetName(name ? name : "") || !op->SetDescription(description ? description : "")) {
            delete op;
            ClearAll();
            return 0;
        }
        if (const char* t = child->GetFieldText("Date"))
            op->SetDate(t);
        if (const char* t = child->GetFieldText("Time"))
            op->SetTime(t);
        // This guard ends with each pass of the loop, so the lock isn't held when a later pass
        // calls ClearAll, nor when the guard after the loop takes it.
        std::lock_guard<std::mutex> guard(m_addLock);
        if (!m_operationList.AddItemToTail(op)) {
            delete op;
            return 0;
        }
    }
    std::lock_guard<std::mutex> guard(m_addLock);
    // The count comes from the object and isn't worked out from the number of operations read.
    m_errorCount = errors;
    return 1;
}

namespace {

// One line of the text report.
std::string TextLine(SCA_ProcessOp* op)
{
    // A name "copy" with the description "disk full" ends the line as "copy - disk full", after
    // the date, the time and two blanks.
    return std::string(op->GetDate()) + " " + op->GetTime() + "  " + op->GetName() + " - " + op->GetDescription();
}

} // namespace

int SCA_ProcessLog::SaveTextReport(SCA_VirtualFile* file)
{
    if (!file)
        return 0;
    std::lock_guard<std::mutex> guard(m_addLock);
    char head[64];
    std::snprintf(head, sizeof(head), "Errors: " SCA_FMT_UL, GetErrorCount());
    // The empty string gives the blank line between the count and the operations.
    if (!file->WriteString(head) || !file->WriteString(""))
        return 0;
    for (SCA_ListItem<SCA_ProcessOp*>& item : m_operationList)
        if (!file->WriteString(TextLine(item.element).c_str()))
            return 0;
    return 1;
}

int SCA_ProcessLog::SaveTextReport(const char* path)
{
    if (!path || !*path)
        return 0;
    SCA_File file;
    SCA_ULONG error = 0;
    // The flags ask for a new file, so the caller should pass a path that isn't in use yet.
    if (!file.Open(path, SCA_FILE_WRITE | SCA_FILE_CREATE | SCA_FILE_EXCL, &error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create error report file - %s (%s)", path, std::strerror(int(error)));
        return 0;
    }
    // The other overload takes m_addLock itself. It must not be held here, since std::mutex can't
    // be locked twice by one thread.
    int ok = SaveTextReport(&file);
    // Flushed even after a failed write; buffered data can fail this late, so success needs both
    // steps.
    if (!file.Flush())
        ok = 0;
    if (!ok)
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot write error report file - %s", path);
    return ok;
}

int SCA_ProcessLog::ExportReport(const char* title, const char* caption, SCA_ULONG format, SCA_ConfigObj* summary,
                                 SCA_StringList* body)
{
    if (!body)
        return 0;
    auto add = [body](const std::string& line) { return body->AddString(line.c_str()) ? true : false; };
    std::lock_guard<std::mutex> guard(m_addLock);
    if (format == SCA_MAIL_FORMAT_TEXT) {
        if (summary) {
            // SCA_ExportSummaryText writes the title itself. Without a summary it is added here
            // with its empty line, so the body starts alike in both cases.
            if (!SCA_ExportSummaryText(summary, title, body) || !add(""))
                return 0;
        } else if (!add(title ? title : "") || !add("")) {
            return 0;
        }
        if (!add(caption ? caption : "") || !add(""))
            return 0;
        for (SCA_ListItem<SCA_ProcessOp*>& item : m_operationList)
            if (!add(TextLine(item.element)))
                return 0;
        return 1;
    }
    auto html = [](const char* text) {
        std::string out;
        SCA_AppendHtmlString(out, text ? text : "");
        return out;
    };
    // The header puts the title in the page's head, and the summary table repeats it as a visible
    // caption. Without a summary, the caption argument is the only heading in the page's body.
    if (!SCA_AddHtmlHeader(body, title))
        return 0;
    if (summary && !SCA_AddSummaryTable(summary, title, body))
        return 0;
    if (!add("<div class='caption'>" + html(caption) + "</div>") ||
        !add("<table class='errors' border=0 cellpadding=2 cellspacing=0>") ||
        !add("<tr><th>Date</th><th>Time</th><th>Name</th><th>Description</th></tr>"))
        return 0;
    for (SCA_ListItem<SCA_ProcessOp*>& item : m_operationList) {
        SCA_ProcessOp* op = item.element;
        // Each text is escaped on its own before it is joined with the tags: a name "<b>" shows as
        // text and can't break the row.
        if (!add("<tr><td>" + html(op->GetDate()) + "</td><td>" + html(op->GetTime()) + "</td><td>" +
                 html(op->GetName()) + "</td><td>" + html(op->GetDescription()) + "</td></tr>"))
            return 0;
    }
    // The table is closed before the tailer closes the page around it; an empty operation list
    // still gives a table with its heading row.
    return add("</table>") && SCA_AddHtmlTailer(body) ? 1 : 0;
}
