/*
 * Keeps copies of report messages in a list and turns that list into console text, a text file or
 * a configuration object, and back. AddMessage gives out the id, appends through AppendLocked,
 * updates the counters and trims the oldest entries. The public methods take m_lock and leave the
 * list work to the helpers named Locked, which expect it to be held already; the mutex isn't
 * recursive, so a helper that took it again would hang. Serialize and Deserialize mirror each
 * other's field names, which must change together.
 */
#include "SCA_DebugLog.h"

#include "SCA_ConfigObj.h"
#include "SCA_Escape.h"
#include "SCA_File.h"
#include "SCA_TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <sys/stat.h>

SCA_DebugLog::SCA_DebugLog(SPP_ConfigUser* user, SCA_ULONG maxMessages) : m_user(user), m_maxDebugMessage(maxMessages)
{
    // A reader holding ids of an earlier run of the server sees by the session
    // id that they no longer apply.
    m_sessionId = static_cast<SCA_ULONG>(std::time(nullptr));
    m_status = 1;
}

void SCA_DebugLog::SetMaxDebugMessage(SCA_ULONG v)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_maxDebugMessage = v;
    // A lower limit takes effect at once: with 40 messages held, a change to 10 frees the oldest
    // 30. A limit of 0 frees nothing.
    TrimLocked();
}

int SCA_DebugLog::AddMessage(const tagSCA_ERROR_DESCR* descr, SCA_ULONG id, int count)
{
    if (!descr)
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    if (id == SCA_NONE)
        id = m_lastMessageId + 1;
    // The id and the counters change only after the copy is in the list, so a failed allocation
    // uses up no id.
    if (!AppendLocked(descr, id))
        return 0;
    // A caller may pass an id of its own; a smaller one must not pull the last id back, or the
    // next automatic id would repeat one already given out.
    if (id > m_lastMessageId)
        m_lastMessageId = id;
    if (count) {
        ++m_messageCount;
        if (descr->level >= SCA_LEVEL_ERROR)
            ++m_errorCount;
    }
    TrimLocked();
    return 1;
}

int SCA_DebugLog::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    ClearLocked();
    m_messageCount = 0;
    m_errorCount = 0;
    return 1;
}

// Frees from the head, where the oldest message stands, until the limit holds. The list stores
// bare pointers, so the block is freed here before its item is deleted.
void SCA_DebugLog::TrimLocked()
{
    while (m_maxDebugMessage && m_messageList.Count() > m_maxDebugMessage) {
        std::free(m_messageList.GetHead()->element);
        m_messageList.GetHead()->element = nullptr;
        m_messageList.DeleteHeadItem();
    }
}

int SCA_DebugLog::AppendCopy(const tagSCA_ERROR_DESCR* descr, SCA_ULONG id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return AppendLocked(descr, id);
}

int SCA_DebugLog::AppendLocked(const tagSCA_ERROR_DESCR* descr, SCA_ULONG id)
{
    if (!descr)
        return 0;
    // Null texts are stored as empty strings, so entries made here have a source and a text that
    // can be read without a check.
    const char* source = descr->source ? descr->source : "";
    const char* text = descr->text ? descr->text : "";
    std::size_t sourceSize = std::strlen(source) + 1;
    std::size_t textSize = std::strlen(text) + 1;
    // One block: the descriptor, then its two texts.
    char* block = static_cast<char*>(std::malloc(sizeof(tagSCA_ERROR_DESCR) + sourceSize + textSize));
    if (!block)
        return 0;
    auto* copy = new (block) tagSCA_ERROR_DESCR(*descr);
    char* ownSource = block + sizeof(tagSCA_ERROR_DESCR);
    char* ownText = ownSource + sourceSize;
    std::memcpy(ownSource, source, sourceSize);
    std::memcpy(ownText, text, textSize);
    // The copied descriptor still points at the caller's strings, which may not outlive the call;
    // both pointers are turned to the block's own texts.
    copy->source = ownSource;
    copy->text = ownText;
    // The list takes the block over only on success; until then it must be freed here.
    if (!m_messageList.AddItemToTail(copy, id)) {
        std::free(block);
        return 0;
    }
    return 1;
}

void SCA_DebugLog::ClearMessages()
{
    std::lock_guard<std::mutex> guard(m_lock);
    ClearLocked();
}

// Frees the blocks first, since clearing the list drops the last pointers to them. The counters
// and the last id stay as they are.
void SCA_DebugLog::ClearLocked()
{
    for (SCA_ListItem<tagSCA_ERROR_DESCR*>& item : m_messageList) {
        std::free(item.element);
        item.element = nullptr;
    }
    m_messageList.Clear();
}

int SCA_DebugLog::Serialize(SCA_ConfigObj* obj, SCA_ULONG count, SCA_ULONG lastMessageId)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!obj || !obj->AddField("SessionId", m_sessionId, 0) || !obj->AddField("LastMessageId", m_lastMessageId, 0) ||
        !obj->AddField("MessageCount", m_messageCount, 0) || !obj->AddField("ErrorCount", m_errorCount, 0))
        return 0;
    // Counts the matching messages first, so that the surplus can be skipped from the old end:
    // with 10 newer messages and a count of 3, skip is 7 and the last three are written in their
    // order. A count of 0 writes the counters alone.
    SCA_ULONG newer = 0;
    for (SCA_ListItem<tagSCA_ERROR_DESCR*>& item : m_messageList)
        if (lastMessageId == SCA_NONE || item.id > lastMessageId)
            ++newer;
    SCA_ULONG skip = newer > count ? newer - count : 0;
    for (SCA_ListItem<tagSCA_ERROR_DESCR*>& it : m_messageList) {
        if (lastMessageId != SCA_NONE && it.id <= lastMessageId)
            continue;
        if (skip) {
            --skip;
            continue;
        }
        const tagSCA_ERROR_DESCR* d = it.element;
        SCA_ConfigObj* m = obj->AddConfigObj("Message");
        if (!m || !m->AddField("Id", it.id, 0) || !m->AddField("Level", d->level, 0) ||
            !m->AddField("Date", d->date, 0) || !m->AddField("Time", d->time, 0) ||
            !m->AddField("Source", d->source, 0) || !m->AddField("Line", static_cast<SCA_LONG>(d->line), 0) ||
            !m->AddField("Text", d->text, 0))
            return 0;
    }
    return 1;
}

int SCA_DebugLog::Deserialize(SCA_ConfigObj* obj)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The old messages go before the object is looked at, so a null or incomplete object also
    // leaves an empty list.
    ClearLocked();
    SCA_ULONG session = 0, last = 0, messages = 0, errors = 0;
    if (!obj || !obj->GetField("SessionId", &session) || !obj->GetField("LastMessageId", &last) ||
        !obj->GetField("MessageCount", &messages) || !obj->GetField("ErrorCount", &errors))
        return 0;
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
        // The name is compared as well as the kind, so child objects of other names are passed
        // over; the cast below relies on the IsConfigObj test.
        if (!f->IsConfigObj() || std::strcmp(f->GetName(), "Message") != 0)
            continue;
        auto* m = static_cast<SCA_ConfigObj*>(f);
        // The descriptor starts zeroed and the results of the field reads aren't tested, so the
        // descriptor and its copy are well defined even when a message lacks fields.
        tagSCA_ERROR_DESCR d{};
        SCA_ULONG id = SCA_NONE;
        SCA_LONG line = 0;
        m->GetField("Id", &id);
        m->GetField("Level", &d.level);
        m->GetField("Date", d.date, sizeof(d.date));
        m->GetField("Time", d.time, sizeof(d.time));
        m->GetField("Line", &line);
        d.line = line;
        d.source = m->GetFieldText("Source");
        d.text = m->GetFieldText("Text");
        // Source and text still belong to the object here; AppendLocked copies them, so obj may be
        // released after the call. The message limit isn't applied.
        if (!AppendLocked(&d, id)) {
            ClearLocked();
            return 0;
        }
    }
    // The counters are taken over last, once each message has been copied.
    m_sessionId = session;
    m_lastMessageId = last;
    m_messageCount = messages;
    m_errorCount = errors;
    return 1;
}

namespace {

const char* LevelName(SCA_ULONG level)
{
    // A level outside the four known ones still gets a word, so the column is never blank.
    switch (level) {
    case SCA_LEVEL_DEBUG: return "Debug";
    case SCA_LEVEL_INFO: return "Info";
    case SCA_LEVEL_WARNING: return "Warning";
    case SCA_LEVEL_ERROR: return "Error";
    default: return "Note";
    }
}

} // namespace

int SCA_DebugLog::Show()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_messageList.Count() == 0)
        std::printf("No messages.\n");
    for (SCA_ListItem<tagSCA_ERROR_DESCR*>& item : m_messageList) {
        const tagSCA_ERROR_DESCR* d = item.element;
        if (!d)
            continue;
        // Escaped as the console tools escape text: a message cannot move the cursor.
        std::printf("%-10s %-8s %-7s %s\n", SCA_ShownText(d->date).c_str(), SCA_ShownText(d->time).c_str(),
                    LevelName(d->level), SCA_ShownText(d->text ? d->text : "").c_str());
    }
    std::printf("\nMessages: %u, Errors: %u\n", static_cast<unsigned>(m_messageCount),
                static_cast<unsigned>(m_errorCount));
    return 1;
}

namespace {

// A message text on one line of a text file.
void AppendLineText(std::string& out, const char* text)
{
    for (const char* p = text ? text : ""; *p; ++p) {
        // The unsigned value matters where char is signed: a UTF-8 byte such as 0xC3 would be
        // negative there, fall below 0x20 and become a blank. "a\nb" is written as "a b".
        unsigned char c = static_cast<unsigned char>(*p);
        out.push_back(c < 0x20 || c == 0x7F ? ' ' : *p);
    }
}

} // namespace

int SCA_DebugLog::SaveTextReport(const char* path)
{
    if (!path || !*path)
        return 0;
    std::string text;
    {
        // The lock covers only the building of the text, so threads adding messages don't wait for
        // the disk.
        std::lock_guard<std::mutex> guard(m_lock);
        for (SCA_ListItem<tagSCA_ERROR_DESCR*>& item : m_messageList) {
            const tagSCA_ERROR_DESCR* d = item.element;
            if (!d)
                continue;
            AppendLineText(text, d->date);
            text.push_back(' ');
            AppendLineText(text, d->time);
            text.push_back(' ');
            text += LevelName(d->level);
            text.push_back(' ');
            AppendLineText(text, d->text);
            text.push_back('\n');
        }
    }
    std::string temp;
    SCA_ULONG error = 0;
    if (!SCA_CreateTempBeside(path, ".pelmr-log-", &temp, &error)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create message log file - %s (%s)", path, std::strerror(int(error)));
        return 0;
    }
    int ok = 0;
    {
        SCA_File file;
        SCA_ULONG written = 0;
        // An empty log skips the write and gives an empty file. Otherwise a short write counts as
        // a failure, even when Write itself reports success.
        ok = file.Open(temp.c_str(), SCA_FILE_MODE_WRITE_EXISTING, &error) &&
             (text.empty() || (file.Write(text.data(), static_cast<SCA_ULONG>(text.size()), &written, &error) &&
                               written == text.size())) &&
             file.Flush();
    }
    // The inner block has ended the life of the file object before the temporary file takes its
    // final name. On failure the temporary file is removed, so no partial report stays beside
    // path.
    if (!ok || !SCA_CommitTempFile(temp, path, &error)) {
        std::remove(temp.c_str());
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot write message log file - %s", path);
        return 0;
    }
    // The log names files and accounts: for its owner only.
    chmod(path, 0600);
    return 1;
}
