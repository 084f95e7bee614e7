/*
 * Keeps copies of report messages in a list and moves them, together with the counters, to and
 * from a configuration object. AppendCopy packs each message into one block, which ClearMessages
 * later releases. Serialize can limit itself to the newest messages after a given id, and
 * Deserialize refills the log through AppendCopy. Appending does not change the counters; they are
 * set separately.
 */
#include "SCA_DebugLog.h"

#include "SCA_ConfigObj.h"

#include <cstdlib>
#include <cstring>
#include <new>

int SCA_DebugLog::AppendCopy(const tagSCA_ERROR_DESCR* descr, SCA_ULONG id)
{
    if (!descr)
        return 0;
    const char* source = descr->source ? descr->source : "";
    const char* text = descr->text ? descr->text : "";
    std::size_t sourceSize = std::strlen(source) + 1;
    std::size_t textSize = std::strlen(text) + 1;
    // One block: the descriptor, then its two texts.
    char* block = static_cast<char*>(std::malloc(sizeof(tagSCA_ERROR_DESCR) + sourceSize + textSize));
    if (!block)
        return 0;
    // The struct copy carries over level, date, time and line, but source and text still point at
    // the caller's strings until they are redirected below. The descriptor sits at the start of
    // the block, so the pointer kept in the list is also the one to pass to free.
    auto* copy = new (block) tagSCA_ERROR_DESCR(*descr);
    char* ownSource = block + sizeof(tagSCA_ERROR_DESCR);
    char* ownText = ownSource + sourceSize;
    std::memcpy(ownSource, source, sourceSize);
    std::memcpy(ownText, text, textSize);
    copy->source = ownSource;
    copy->text = ownText;
    // The list takes only the pointer, so after a failed insertion the block is still this
    // method's to free.
    if (!m_messageList.AddItemToTail(copy, id)) {
        std::free(block);
        return 0;
    }
    return 1;
}

void SCA_DebugLog::ClearMessages()
{
    for (SCA_ListItem<tagSCA_ERROR_DESCR*>* it = m_messageList.GetHead(); it; it = it->next) {
        // The block came from malloc, so it needs free and not delete; the two texts inside it go
        // with it.
        std::free(it->element);
        it->element = nullptr;
    }
    m_messageList.Clear();
}

int SCA_DebugLog::Serialize(SCA_ConfigObj* obj, SCA_ULONG count, SCA_ULONG lastMessageId)
{
    if (!obj || !obj->AddField("SessionId", m_sessionId, 0) || !obj->AddField("LastMessageId", m_lastMessageId, 0)
        || !obj->AddField("MessageCount", m_messageCount, 0) || !obj->AddField("ErrorCount", m_errorCount, 0))
        return 0;
    // The first pass counts the messages after lastMessageId, the second writes them. With ids 5
    // to 9, lastMessageId 6 and count 2, newer is 3 and skip is 1, so 7 is passed over and 8 and 9
    // are written.
    SCA_ULONG newer = 0;
    for (SCA_ListItem<tagSCA_ERROR_DESCR*>* it = m_messageList.GetHead(); it; it = it->next)
        if (lastMessageId == SCA_NONE || it->id > lastMessageId)
            ++newer;
    SCA_ULONG skip = newer > count ? newer - count : 0;
    for (SCA_ListItem<tagSCA_ERROR_DESCR*>* it = m_messageList.GetHead(); it; it = it->next) {
        if (lastMessageId != SCA_NONE && it->id <= lastMessageId)
            continue;
        if (skip) {
            --skip;
            continue;
        }
        const tagSCA_ERROR_DESCR* d = it->element;
        SCA_ConfigObj* m = obj->AddConfigObj("Message");
        if (!m || !m->AddField("Id", it->id, 0) || !m->AddField("Level", d->level, 0) || !m->AddField("Date", d->date, 0)
            || !m->AddField("Time", d->time, 0) || !m->AddField("Source", d->source, 0)
            || !m->AddField("Line", static_cast<SCA_LONG>(d->line), 0) || !m->AddField("Text", d->text, 0))
            return 0;
    }
    return 1;
}

int SCA_DebugLog::Deserialize(SCA_ConfigObj* obj)
{
    // Clearing comes before the check of obj, so a null or incomplete object still empties the
    // message list, while the counters keep their old values.
    ClearMessages();
    SCA_ULONG session = 0, last = 0, messages = 0, errors = 0;
    if (!obj || !obj->GetField("SessionId", &session) || !obj->GetField("LastMessageId", &last)
        || !obj->GetField("MessageCount", &messages) || !obj->GetField("ErrorCount", &errors))
        return 0;
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj() || std::strcmp(f->GetName(), "Message") != 0)
            continue;
        auto* m = static_cast<SCA_ConfigObj*>(f);
        tagSCA_ERROR_DESCR d{};
        SCA_ULONG id = SCA_NONE;
        SCA_LONG line = 0;
        // The results of these reads are ignored: a message that lacks one of the fields is still
        // added.
        m->GetField("Id", &id);
        m->GetField("Level", &d.level);
        m->GetField("Date", d.date, sizeof(d.date));
        m->GetField("Time", d.time, sizeof(d.time));
        m->GetField("Line", &line);
        d.line = line;
        // These pointers need to last only until AppendCopy has copied the texts; a null one
        // becomes an empty string there.
        d.source = m->GetFieldText("Source");
        d.text = m->GetFieldText("Text");
        if (!AppendCopy(&d, id)) {
            ClearMessages();
            return 0;
        }
    }
    // The counters are taken over only after every message was appended, so a failure halfway
    // leaves them untouched.
    m_sessionId = session;
    m_lastMessageId = last;
    m_messageCount = messages;
    m_errorCount = errors;
    return 1;
}
