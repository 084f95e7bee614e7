// The steps every operation of the agent on one of its lists takes: lock the
// configuration, find the record by id or name (a miss answered as the
// operation words it), change it, save the list at once (the user
// configuration's lists through the service's saver), and answer. Only
// the agent's own source files include it.
#pragma once

#include "SCA_BatchCommandList.h"
#include "SCA_DupCommandList.h"
#include "SCA_Escape.h"
#include "SCA_PelimorAgent.h"
#include "SCA_Report.h"
#include "SCA_Sync.h"

#include <memory>
#include <type_traits>

namespace sca_agent {

// A failure, reported as the text, then " - " and the key when there is one.
inline void ReportFailure(const char* text)
{
    SCA_REPORT(SCA_LEVEL_ERROR, "%s", text);
}

inline void ReportFailure(const char* text, SCA_ULONG key)
{
    SCA_REPORT(SCA_LEVEL_ERROR, "%s - " SCA_FMT_UL, text, key);
}

// A name from outside is shown escaped.
inline void ReportFailure(const char* text, const char* key)
{
    SCA_REPORT(SCA_LEVEL_ERROR, "%s - %s", text, SCA_ShownText(key).c_str());
}

// The record of that id or name, or null: a listed key with no record
// counts as a miss.
template <class List, class Key>
auto FindRecord(List* list, Key key)
{
    typename List::Item* item = list->GetListItem(key);
    return item ? item->element : nullptr;
}

// A command is found through the list's look-up, which marks it for the
// next save: the saver writes anew only the commands marked since the last
// one, and the caller may change what it found.
inline SCA_DupCommand* FindRecord(SCA_DupCommandList* list, SCA_ULONG id)
{
    SCA_DupCommand* command = nullptr;
    return list->GetCommand(id, &command) ? command : nullptr;
}

// The client's object read into a copy of the record first, so that a bad
// object leaves the record as it was. 1 when the record took the copy.
template <class Record>
int ReadInto(Record* record, SCA_ConfigObj* given)
{
    Record read;
    return read.SetContent(record) && given && read.Deserialize(given) && record->SetContent(&read);
}

// A new object of that name filled by fill and handed out through out; when
// fill answers 0 the object goes and failText (and the key) is reported,
// unless failText is null.
template <class Fill, class... Key>
int AnswerObj(const char* name, SCA_ConfigObj** out, const char* failText, Fill fill, Key... key)
{
    auto obj = std::make_unique<SCA_ConfigObj>(name);
    if (!fill(obj.get())) {
        if (failText)
            ReportFailure(failText, key...);
        return 0;
    }
    *out = obj.release();
    return 1;
}

} // namespace sca_agent

template <class List, class Key, class Act>
int SCA_PelimorAgent::OnRecord(List* list, Key key, const char* miss, Act act)
{
    SCA_MutexLock lock(m_configLock);
    auto* record = sca_agent::FindRecord(list, key);
    if (!record) {
        sca_agent::ReportFailure(miss, key);
        return 0;
    }
    return act(record);
}

template <class List, class Act>
int SCA_PelimorAgent::ChangeList(List* list, Act act)
{
    // The batch commands keep a file of their own; every other list is part
    // of the user configuration, saved by the server's saver once the lock
    // is let go.
    if constexpr (std::is_same_v<List, SCA_BatchCommandList>) {
        SCA_MutexLock lock(m_configLock);
        if (!act())
            return 0;
        if (!list->Save()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Error saving batch commands file.");
            return 0;
        }
        return 1;
    } else {
        return m_service->ChangePart(SCA_PelimorService::PartOf(list), act, "Error saving user configuration file.");
    }
}

template <class List, class Key, class Act>
int SCA_PelimorAgent::ChangeRecord(List* list, Key key, const char* miss, Act act)
{
    return ChangeList(list, [&] { return OnRecord(list, key, miss, act); });
}
