#include "SCA_DupCommandList.h"

#include "SCA_ConfigSink.h"

#include "SCA_ConfigObj.h"
#include "SCA_Escape.h"
#include "SCA_Report.h"

#include "SCA_KorvetText.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace {

// A name as a command keeps it (cut to its buffer), so uniqueness is
// checked on what is stored.
std::string StoredName(const char* name)
{
    char buffer[SCA_NAME_SIZE];
    sca_set_record_text(buffer, sizeof(buffer), name ? name : "");
    return buffer;
}

} // namespace

SCA_DupCommandList::SCA_DupCommandList(SPP_ConfigUser* user) : m_user(user)
{
    m_status = 1;
}

SCA_DupCommandList::~SCA_DupCommandList()
{
    ClearAll();
}

int SCA_DupCommandList::ClearAll()
{
    for (Item& item : *this) {
        delete item.element;
        item.element = nullptr;
    }
    Clear();
    m_nextCommandId = 0;
    ++m_commandsStatus;
    ++m_replaceCount;
    return 1;
}

int SCA_DupCommandList::SwapCommands(SCA_DupCommandList* other)
{
    // A command reads its rules through its user configuration: it may only
    // move between lists of the same one.
    if (!other || other->m_user != m_user)
        return 0;
    std::swap(m_head, other->m_head);
    std::swap(m_tail, other->m_tail);
    std::swap(m_nextId, other->m_nextId);
    std::swap(m_firstId, other->m_firstId);
    std::swap(m_count, other->m_count);
    std::swap(m_nextCommandId, other->m_nextCommandId);
    ++m_commandsStatus;
    ++other->m_commandsStatus;
    ++m_replaceCount;
    ++other->m_replaceCount;
    return 1;
}

int SCA_DupCommandList::Serialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    obj->Clear();
    SCA_ConfigTreeSink sink(obj);
    return Write(sink);
}

int SCA_DupCommandList::WriteCommand(SCA_ConfigSink& sink, SCA_DupCommand* command)
{
    if (!sink.Begin(command->GetName()) || !command->Write(sink) || !sink.End()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot write search command %s", SCA_ShownName(command->GetName()).c_str());
        return 0;
    }
    return 1;
}

int SCA_DupCommandList::Write(SCA_ConfigSink& sink)
{
    for (Item& item : *this)
        if (!WriteCommand(sink, item.element))
            return 0;
    return 1;
}

int SCA_DupCommandList::Deserialize(SCA_ConfigObj* obj, SCA_ULONG* skipped)
{
    ClearAll();
    if (skipped)
        *skipped = 0;
    if (!obj)
        return 0;
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        std::unique_ptr<SCA_DupCommand> command(new (std::nothrow) SCA_DupCommand(m_user));
        if (!command) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create command info object");
            return 0;
        }
        // One damaged command costs only itself: the user's other commands
        // still load.
        if (!command->Deserialize(static_cast<SCA_ConfigObj*>(f))) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupCommandList::Deserialize: Cannot read search command %s; it is skipped",
                       SCA_ShownName(f->GetName()).c_str());
            if (skipped)
                ++*skipped;
            continue;
        }
        // Ids find commands: one stored twice (or the none value) gets a new one.
        SCA_ULONG id = command->GetId();
        if (id == SCA_NONE || GetListItem(id)) {
            id = m_nextCommandId;
            command->SetId(id);
        }
        const char* name = command->GetName();
        if (!AddItemToTail(command.get(), name[0] ? name : nullptr, id))
            return 0;
        command.release();
        if (id + 1 > m_nextCommandId)
            m_nextCommandId = id + 1;
    }
    ++m_commandsStatus;
    return 1;
}

int SCA_DupCommandList::Append(SCA_DupCommand* command, SCA_ULONG* id)
{
    SCA_ULONG newId = m_nextCommandId;
    command->SetId(newId);
    if (!AddItemToTail(command, command->GetName(), newId))
        return 0;
    if (id)
        *id = newId;
    ++m_nextCommandId;
    ++m_commandsStatus;
    return 1;
}

int SCA_DupCommandList::AddCommand(SCA_DupCommand* command, SCA_ULONG* id)
{
    if (!command)
        return 0;
    const char* name = command->GetName();
    if (!name[0]) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupCommandList::AddCommand: command name is empty.");
        return 0;
    }
    if (IsCommandExists(name)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupCommandList::AddCommand: duplicate command name - %s",
                   SCA_ShownName(name).c_str());
        return 0;
    }
    std::unique_ptr<SCA_DupCommand> copy(command->Clone());
    if (!copy || !Append(copy.get(), id))
        return 0;
    copy.release();
    return 1;
}

int SCA_DupCommandList::AddCommand(const char* name, SCA_ULONG* id)
{
    if (!name || !*name) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupCommandList::AddCommand: command name is empty.");
        return 0;
    }
    if (IsCommandExists(StoredName(name).c_str())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupCommandList::AddCommand: duplicate command name - %s",
                   SCA_ShownName(name).c_str());
        return 0;
    }
    std::unique_ptr<SCA_DupCommand> command(new (std::nothrow) SCA_DupCommand(m_user));
    if (!command || !command->GetStatus())
        return 0;
    command->SetName(name);
    if (!Append(command.get(), id)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupCommandList::AddCommand: Cannot add duplicate files search command");
        return 0;
    }
    command.release();
    return 1;
}

int SCA_DupCommandList::CopyCommand(SCA_ULONG id, const char* newName, SCA_ULONG* newId)
{
    SCA_DupCommand* source = nullptr;
    if (!GetItem(id, &source) || !source) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command ID - " SCA_FMT_UL, id);
        return 0;
    }
    if (!newName)
        newName = "";
    if (IsCommandExists(StoredName(newName).c_str())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Duplicate command name - %s", SCA_ShownName(newName).c_str());
        return 0;
    }
    std::unique_ptr<SCA_DupCommand> copy(source->Clone());
    if (!copy) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot copy profile - %s", SCA_ShownName(source->GetName()).c_str());
        return 0;
    }
    copy->SetName(newName);
    if (!Append(copy.get(), newId))
        return 0;
    copy.release();
    return 1;
}

int SCA_DupCommandList::RenameCommand(SCA_ULONG id, const char* newName)
{
    Item* item = GetListItem(id);
    if (!item || !item->element) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command ID - " SCA_FMT_UL, id);
        return 0;
    }
    if (!newName)
        newName = "";
    if (IsCommandExists(StoredName(newName).c_str())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Duplicate command name - %s", SCA_ShownName(newName).c_str());
        return 0;
    }
    item->element->SetName(newName);
    if (!item->SetName(item->element->GetName()))
        return 0;
    ++m_commandsStatus;
    return 1;
}

int SCA_DupCommandList::DeleteCommand(const char* name)
{
    Item* item = name ? GetListItem(name) : nullptr;
    if (!item) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command name - %s", name ? name : "");
        return 0;
    }
    delete item->element;
    item->element = nullptr;
    DeleteListItem(item);
    ++m_commandsStatus;
    return 1;
}

int SCA_DupCommandList::DeleteCommand(SCA_ULONG id)
{
    Item* item = GetListItem(id);
    if (!item) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid command ID - " SCA_FMT_L, static_cast<SCA_LONG>(id));
        return 0;
    }
    delete item->element;
    item->element = nullptr;
    DeleteListItem(item);
    ++m_commandsStatus;
    return 1;
}

int SCA_DupCommandList::PutBack(SCA_DupCommand* command, SCA_ULONG id, SCA_ULONG place)
{
    if (!command || id == SCA_NONE || !command->GetName()[0] || GetListItem(id) || IsCommandExists(command->GetName()))
        return 0;
    command->SetId(id);
    if (!AddItemToTail(command, command->GetName(), id))
        return 0;
    Item* item = GetListItem(id);
    for (SCA_ULONG at = Count() - 1; item && at > place && item->prev; --at)
        MoveItemUp(item);
    if (id >= m_nextCommandId)
        m_nextCommandId = id + 1;
    ++m_commandsStatus;
    return 1;
}

SCA_ULONG SCA_DupCommandList::PlaceOf(SCA_ULONG id) const
{
    SCA_ULONG place = 0;
    for (const Item& item : *this) {
        if (item.id == id)
            return place;
        ++place;
    }
    return SCA_NONE;
}

int SCA_DupCommandList::MoveUp(Item* item)
{
    if (!item)
        return 0;
    if (item->prev)
        MoveItemUp(item);
    ++m_commandsStatus;
    return 1;
}

int SCA_DupCommandList::MoveDown(Item* item)
{
    if (!item)
        return 0;
    if (item->next)
        MoveItemUp(item->next);
    ++m_commandsStatus;
    return 1;
}

int SCA_DupCommandList::MoveCommandUp(const char* name)
{
    return MoveUp(name ? GetListItem(name) : nullptr);
}

int SCA_DupCommandList::MoveCommandUp(SCA_ULONG id)
{
    return MoveUp(GetListItem(id));
}

int SCA_DupCommandList::MoveCommandDown(const char* name)
{
    return MoveDown(name ? GetListItem(name) : nullptr);
}

int SCA_DupCommandList::MoveCommandDown(SCA_ULONG id)
{
    return MoveDown(GetListItem(id));
}

int SCA_DupCommandList::GetCommandByKey(const char* key, SCA_DupCommand** command) const
{
    if (!key)
        return 0;
    for (Item& item : *this)
        if (item.element && std::strcmp(item.element->GetShortcut(), key) == 0) {
            MarkChanged(item.element);
            if (command)
                *command = item.element;
            return 1;
        }
    return 0;
}

int SCA_DupCommandList::GetCommand(SCA_ULONG id, SCA_DupCommand** command) const
{
    SCA_DupCommand* found = nullptr;
    if (!GetItem(id, &found))
        return 0;
    MarkChanged(found);
    if (command)
        *command = found;
    return 1;
}

int SCA_DupCommandList::GetCommand(const char* name, SCA_DupCommand** command) const
{
    SCA_DupCommand* found = nullptr;
    if (!name || !GetItem(name, &found))
        return 0;
    MarkChanged(found);
    if (command)
        *command = found;
    return 1;
}

void SCA_DupCommandList::MarkChanged(const SCA_DupCommand* command) const
{
    // Beyond this many the marks only say "all": a list nobody takes the
    // marks of stays small.
    constexpr std::size_t kMostMarks = 4096;
    std::lock_guard<std::mutex> guard(m_markLock);
    if (m_allMarked)
        return;
    if (m_marked.size() >= kMostMarks) {
        m_allMarked = true;
        m_marked.clear();
        return;
    }
    try {
        m_marked.push_back(command);
    } catch (const std::bad_alloc&) {
        m_allMarked = true;
    }
}

void SCA_DupCommandList::TakeMarks(std::vector<const SCA_DupCommand*>* marked, bool* all)
{
    marked->clear();
    std::lock_guard<std::mutex> guard(m_markLock);
    *all = m_allMarked;
    m_allMarked = false;
    std::swap(*marked, m_marked);
    std::sort(marked->begin(), marked->end());
}

int SCA_DupCommandList::IsCommandExists(const char* name) const
{
    return name && GetListItem(name) ? 1 : 0;
}
