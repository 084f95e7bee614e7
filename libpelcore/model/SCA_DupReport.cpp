/*
 * Holds the result of a duplicate search and moves it to and from a report file or a configuration
 * tree. The sets live in order in m_sets, while m_setSlots and m_setMap find them by id, so adding
 * or deleting a set has to change both the list and the index. The duplicate counters follow when
 * sets or files are deleted. A save writes state, users, paths and sets; a full load clears the
 * report, reads them back in that order, checks the paths before the sets and rebuilds the result
 * lines. File names may live in the report's pools, so the pools are emptied after the sets.
 */
#include "SCA_DupReport.h"

#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_ProgressObj.h"
#include "SCA_Report.h"
#include "SCA_StringStor.h"
#include "SCA_Text.h"
#include "SCA_Time.h"
#include "SCA_TimeFormat.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// Set ids up to this far beyond the number of sets go into the slot vector.
constexpr SCA_ULONG kSlotSlack = 4096;

// Pool buffers are packed without alignment: keep lengths multiples of 8 so
// the action records that follow stay aligned.
SCA_ULONG Aligned(std::size_t length)
{
    // Adding 7 and clearing the low three bits rounds up to a multiple of 8: 1 gives 8, 8 stays 8
    // and 9 gives 16.
    return static_cast<SCA_ULONG>((length + 7) & ~static_cast<std::size_t>(7));
}

// Copies the text with its terminator, so "abc" needs 4 bytes and takes 8 from the pool. The text
// must not be null; the result is null when the pool gives no buffer.
char* PoolCopy(SCA_MemPool* pool, const char* text)
{
    std::size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(pool->AllocBuffer(Aligned(length)));
    if (copy)
        std::memcpy(copy, text, length);
    return copy;
}

bool IsKnownVersion(const char* version)
{
    // The whole text has to match: "4.0", which SerializeReportState writes, passes, while "4",
    // "4.00" or an empty text is refused.
    return std::strcmp(version, "4.0") == 0 || std::strcmp(version, "3.0") == 0 || std::strcmp(version, "2.0") == 0 ||
           std::strcmp(version, "1.0") == 0;
}

} // namespace

SCA_DupReport::SCA_DupReport(SPP_Config* config, SPP_ConfigUser* configUser, SCA_ConfigObj* settings)
    : m_config(config), m_configUser(configUser), m_settings(settings), m_results("Results")
{
    m_status = 0;
    SetReportTitle("Duplicate Files Analysis Report");
    m_status = 1;
}

SCA_DupReport::~SCA_DupReport()
{
    ClearAll();
}

// ---------------------------------------------------------------------------
// Sets.

SCA_DupReport::SetItem* SCA_DupReport::FindSetItem(SCA_ULONG id) const
{
    // The slots answer for each id below their size, null included, and the map is asked only
    // beyond them. This works because IndexSet moves ids out of the map when the slots grow over
    // them; one left behind would no longer be found.
    if (id < m_setSlots.size())
        return m_setSlots[id];
    auto it = m_setMap.find(id);
    return it == m_setMap.end() ? nullptr : it->second;
}

void SCA_DupReport::IndexSet(SetItem* item)
{
    SCA_ULONG id = item->id;
    if (id < m_setSlots.size()) {
        m_setSlots[id] = item;
        return;
    }
    // Dense ids get a direct slot and stray high ones go to the map, so a single huge id does not
    // make the vector huge. With 10 sets in the list, ids up to 4106 may extend the slots, while
    // 5000 goes to the map.
    if (id != SCA_NONE && id <= m_sets.Count() + kSlotSlack) {
        // Ids that once went to the map move into the slots as these grow.
        SCA_ULONG old = static_cast<SCA_ULONG>(m_setSlots.size());
        m_setSlots.resize(static_cast<std::size_t>(id) + 1, nullptr);
        // Growing from 100 slots to 6001 looks up ids 100 to 5999 in the map, so an earlier 5000
        // now gets its slot. An empty map ends the loop early.
        for (SCA_ULONG i = old; i < id && !m_setMap.empty(); ++i) {
            auto moved = m_setMap.find(i);
            if (moved != m_setMap.end()) {
                m_setSlots[i] = moved->second;
                m_setMap.erase(moved);
            }
        }
        m_setSlots[id] = item;
        return;
    }
    m_setMap[id] = item;
}

void SCA_DupReport::UnindexSet(SCA_ULONG id)
{
    if (id < m_setSlots.size())
        m_setSlots[id] = nullptr;
    else
        m_setMap.erase(id);
}

int SCA_DupReport::GetSet(SCA_ULONG id, SCA_DupSet** out) const
{
    SetItem* item = FindSetItem(id);
    if (!item)
        return 0;
    if (out)
        *out = item->element;
    return 1;
}

int SCA_DupReport::AddSet(SCA_DupSet** out)
{
    auto* set = new (std::nothrow) SCA_DupSet;
    if (!set || set->GetStatus() != 1) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::AddSet: Cannot create SCA_DupSet object");
        delete set;
        return 0;
    }
    // Set and item are owned here until AddSetItem succeeds, and a failure deletes both. After a
    // success only the set may still be used, since AddSetItem may have deleted the item.
    SetItem* item = NewSetItem(set);
    if (!item || !AddSetItem(item)) {
        if (!item)
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::AddSet: Cannot create SCA_DupSet object");
        delete item;
        delete set;
        return 0;
    }
    if (out)
        *out = set;
    return 1;
}

SCA_DupReport::SetItem* SCA_DupReport::NewSetItem(SCA_DupSet* set)
{
    auto* item = new (std::nothrow) SetItem(set, nullptr);
    if (item && item->GetStatus() != 1) {
        delete item;
        return nullptr;
    }
    return item;
}

int SCA_DupReport::AddSetItem(SetItem* item)
{
    SCA_DupSet* set = item ? item->element : nullptr;
    if (!set)
        return 0;
    // After a load the next id may name a set read back; ids stay unique.
    while (FindSetItem(m_nextSetId))
        ++m_nextSetId;
    // With m_nextSetId at 0 and sets 0, 1 and 2 read back, the loop stops at 3.
    SCA_ULONG id = m_nextSetId;
    item->id = id;
    if (SetItem* tail = m_sets.GetTail()) {
        m_sets.InsertItemAfter(item, tail);
    } else if (m_sets.AddItemToTail(set, id)) {
        // The empty list takes its first item only as one it makes itself.
        delete item;
    } else {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::AddSet: Cannot create SCA_DupSet object");
        return 0;
    }
    ++m_nextSetId;
    set->SetSetId(id);
    // The tail is indexed rather than item, because for the first set item has just been deleted
    // and the list holds one of its own.
    IndexSet(m_sets.GetTail());
    return 1;
}

void SCA_DupReport::ReserveSets(SCA_ULONG count)
{
    try {
        // Only capacity is reserved, on top of the slots already there; the size stays, so
        // FindSetItem answers as before.
        m_setSlots.reserve(m_setSlots.size() + count);
    } catch (const std::bad_alloc&) {
        // The index then grows as the sets come.
    }
}

// Takes a set that brings its own id, as the readers of stored reports do, and leaves m_nextSetId
// alone; AddSetItem steps over such ids later. On 0 the set still belongs to the caller, which has
// to delete it.
int SCA_DupReport::AppendSet(SCA_DupSet* set)
{
    if (!set)
        return 0;
    SCA_ULONG id = set->GetSetId();
    if (FindSetItem(id)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::AppendSet: duplicate set id - " SCA_FMT_UL, id);
        return 0;
    }
    if (!m_sets.AddItemToTail(set, id))
        return 0;
    IndexSet(m_sets.GetTail());
    return 1;
}

int SCA_DupReport::DeleteSet(SCA_ULONG id)
{
    SetItem* item = FindSetItem(id);
    if (!item) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::DeleteSet: Invalid dup set id - " SCA_FMT_UL, id);
        return 0;
    }
    SCA_DupSet* set = item->element;
    // The counters cover only the files beyond the first of a set, so a set of 3 files of 100
    // bytes takes away 2 files and 200 bytes. An empty set counts as 0, as 0 - 1 would wrap.
    SCA_ULONG beyondFirst = set->GetFileCount() > 0 ? set->GetFileCount() - 1 : 0;
    SCA_UINT64 space = static_cast<SCA_UINT64>(beyondFirst) * set->GetFileSize();
    if (m_dupSets > 0)
        --m_dupSets;
    m_dupFiles = m_dupFiles > beyondFirst ? m_dupFiles - beyondFirst : 0;
    m_dupSpace = m_dupSpace > space ? m_dupSpace - space : 0;
    // The id leaves the index before its list item is deleted, so no lookup can reach a freed
    // item. The set goes last, through the pointer taken above.
    UnindexSet(id);
    m_sets.DeleteListItem(item);
    delete set;
    return 1;
}

int SCA_DupReport::DeleteSetFile(SCA_ULONG setId, SCA_ULONG fileId)
{
    SetItem* item = FindSetItem(setId);
    if (!item || !item->element->RemoveFile(fileId))
        return 0;
    SCA_DupSet* set = item->element;
    if (m_dupFiles > 0)
        m_dupFiles = m_dupFiles - 1;
    m_dupSpace = m_dupSpace > set->GetFileSize() ? m_dupSpace - set->GetFileSize() : 0;
    // A single file is no duplicate, so the set goes as well. DeleteSet then counts 0 files beyond
    // the first, so removing one file from a set of 2 files of 100 bytes subtracts 1 file and 100
    // bytes in all.
    if (set->GetFileCount() < 2)
        return DeleteSet(setId);
    return 1;
}

int SCA_DupReport::RemoveSelectedSets()
{
    for (SetItem* it = m_sets.GetHead(); it;) {
        // DeleteSet frees the item the walk stands on, so the next one is read before it.
        SetItem* next = it->next;
        if (it->element->GetSelectedFileCount() > 0)
            DeleteSet(it->id);
        it = next;
    }
    return 1;
}

void SCA_DupReport::DeleteAllSets()
{
    for (SetItem& item : m_sets)
        delete item.element;
    m_sets.Clear();
    m_setSlots.clear();
    m_setSlots.shrink_to_fit();
    m_setMap.clear();
}

// Drops the contents but leaves the counters, the results and m_nextSetId, which ClearAll resets;
// sets added after this alone go on from the old numbering.
int SCA_DupReport::ClearData()
{
    DeleteAllSets();
    m_paths.ClearAll();
    m_users.ClearAll();
    // The names and texts of the deleted sets lived here.
    m_textPool.ClearAll();
    m_adoptedPools.clear();
    return 1;
}

// Both loads start with this, so one that fails midway leaves no set of the previous report and
// m_loaded at 0. The host, user and date texts are not reset here.
int SCA_DupReport::ClearAll()
{
    m_results.Clear();
    m_inputs.Clear();
    m_nextSetId = 0;
    m_totalDirs = 0;
    m_totalFiles = 0;
    m_totalSpace = 0;
    m_dupSets = 0;
    m_dupFiles = 0;
    m_dupSpace = 0;
    m_selectedFiles = 0;
    m_selectedSpace = 0;
    m_processTime = 0;
    m_filesPerSec = 0;
    m_saved = 0;
    m_loaded = 0;
    m_timeResolution = SCA_TIME_UNITS_PER_MS;
    m_processedFiles = 0;
    return ClearData();
}

// After 1 the pool stays in m_adoptedPools until ClearData empties that list, so names in it last
// as long as the sets. After 0 nothing was added and the pool is still the caller's.
int SCA_DupReport::AdoptTextPool(SCA_MemPool1* pool)
{
    if (!pool)
        return 0;
    try {
        m_adoptedPools.emplace_back(pool);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// The text needs no terminator of its own, as one is added to the copy. A text too long for
// SCA_NIMB_MEM_PAGE_DATA gets null, so callers must handle null even with memory to spare.
const char* SCA_DupReport::PoolText(const char* text, std::size_t length)
{
    if (length + 1 > SCA_NIMB_MEM_PAGE_DATA)
        return nullptr;
    auto* copy = static_cast<char*>(m_textPool.AllocBuffer(static_cast<SCA_ULONG>(length + 1)));
    if (!copy)
        return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// ---------------------------------------------------------------------------
// Counters and views.

int SCA_DupReport::UpdateSelectedCounters()
{
    // DeleteSet and DeleteSetFile leave these two counters alone, so they are current only after a
    // recount. The files of a set share one size: 3 selected files of 1000 bytes add 3 and 3000.
    m_selectedFiles = 0;
    m_selectedSpace = 0;
    for (SetItem& item : m_sets) {
        SCA_ULONG selected = item.element->GetSelectedFileCount();
        m_selectedFiles += selected;
        m_selectedSpace += static_cast<SCA_UINT64>(selected) * item.element->GetFileSize();
    }
    return 1;
}

SCA_ULONG SCA_DupReport::CalcCurrentDupFileCount() const
{
    // The first file of each set counts too, unlike in m_dupFiles: sets of 3 and 2 files give 5
    // here and 3 there.
    SCA_ULONG count = 0;
    for (SetItem& item : m_sets)
        count += item.element->GetFileCount();
    return count;
}

void SCA_DupReport::AddProcessFile()
{
    ++m_processedFiles;
    // "DupFiles" counts the files beyond the first of each set, so a full
    // pass goes past it: the percentage stops at 100. Without duplicates
    // there is nothing to measure against.
    if (m_progress && m_dupFiles > 0) {
        // With 50 duplicates, 25 processed files give 50, and 60 give 120, which is passed on as
        // 100. The product is formed in 64 bits so that large counts do not overflow.
        SCA_UINT64 percent = static_cast<SCA_UINT64>(m_processedFiles) * 100 / m_dupFiles;
        m_progress->SetProgress(static_cast<SCA_ULONG>(percent > 100 ? 100 : percent));
    }
}

// Appends one record for each selected file other than its set's original to whatever the list
// already holds, so head, tail and count must be valid on entry. Records and texts lie in the pool
// and must not be used after it is emptied. On 0 the list can already hold records, the last of
// them without its name.
int SCA_DupReport::BuildActionList(SCA_MemPool* pool, tagSCA_DUP_ACTION_LIST* list)
{
    if (!pool || !list)
        return 0;
    for (SetItem& sit : m_sets) {
        SCA_DupSet* set = sit.element;
        SCA_DupFile* original = set->GetOriginalFile();
        if (!original || set->GetActionType() == SCA_NONE)
            continue;
        // One copy of the original's name, and of the action value, serves all records of the set:
        // an original with 2 selected duplicates gives 2 records pointing at the same text.
        char* orgName = PoolCopy(pool, original->GetName() ? original->GetName() : "");
        if (!orgName) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::BuildActionList: cannot alloc original file name buffer");
            return 0;
        }
        char* value = nullptr;
        if (set->GetActionType() == 3 || set->GetActionType() == 5) {
            value = PoolCopy(pool, set->GetActionValue());
            if (!value) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::BuildActionList: cannot alloc action value buffer");
                return 0;
            }
        }
        for (SCA_DupFileItem& fit : *set->GetFileList()) {
            SCA_DupFile* file = fit.element;
            if (file == original || !file->GetSelected())
                continue;
            // The record's size is rounded up like the texts' lengths, or the next record could
            // start at an unaligned address.
            auto* action = static_cast<tagSCA_DUP_ACTION*>(pool->AllocBuffer(Aligned(sizeof(tagSCA_DUP_ACTION))));
            if (!action) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::BuildActionList: cannot action to the action list");
                return 0;
            }
            *action = tagSCA_DUP_ACTION{};
            if (list->tail)
                list->tail->next = action;
            else
                list->head = action;
            list->tail = action;
            ++list->count;
            action->actionType = set->GetActionType();
            action->state = 1;
            action->orgPathId = original->GetPathId();
            action->orgName = orgName;
            action->pathId = file->GetPathId();
            action->actionValue = value;
            action->fileSize = file->GetFileSize();
            char* name = PoolCopy(pool, file->GetName() ? file->GetName() : "");
            if (!name) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::BuildActionList: cannot alloc duplicate file name buffer");
                return 0;
            }
            action->name = name;
        }
    }
    return 1;
}

int SCA_DupReport::IsLocal() const
{
    char host[SCA_NAME_SIZE];
    if (::gethostname(host, sizeof(host)) != 0)
        return 0;
    // gethostname may cut a long name without terminating it.
    host[sizeof(host) - 1] = 0;
    // The names must match exactly, so a report whose host text names several servers, such as
    // "alpha (+2)", does not count as local.
    return std::strcmp(host, m_hostName) == 0 ? 1 : 0;
}

int SCA_DupReport::IsCurrent() const
{
    char today[SCA_DATE_SIZE];
    SCA_GetDateStringEx(today, sizeof(today), "/");
    return std::strcmp(today, m_date) == 0 ? 1 : 0;
}

// Turns the header and counters into the lines that ShowResults prints, in the order they are
// added here. The lines are a snapshot: after a change to a counter or header text this has to run
// again, which is why both loads call it once everything is read.
int SCA_DupReport::UpdateResults()
{
    char text[SCA_PATH_SIZE];
    m_results.Clear();
    m_results.AddField("Date", m_date, 0);
    m_results.AddField("Time", m_time, 0);
    m_results.AddField("Total Dirs", m_totalDirs, 1);
    m_results.AddField("Total Files", m_totalFiles, 1);
    SCA_FormatSize(m_totalSpace, text, sizeof(text));
    m_results.AddField("Total Space", text, 1);
    m_results.AddField("Duplicates", m_dupFiles, 1);
    SCA_FormatSize(m_dupSpace, text, sizeof(text));
    m_results.AddField("Disk Space", text, 1);
    std::snprintf(text, sizeof(text), "%.0f Files/Sec", m_filesPerSec.Get());
    m_results.AddField("Performance", text, 1);
    SCA_FormatTime(m_processTime, text, sizeof(text));
    m_results.AddField("Process Time", text, 1);
    // The results are what a person reads of the report, at every door (the
    // console, each document, the server's answer): its names are shown as
    // every name is, so that two never read alike; the form leads back to
    // the bytes (SCA_ReadShownName).
    m_results.AddField("Command Name", SCA_ShownName(m_commandName).c_str(), 0);
    m_results.AddField("Host Name", SCA_ShownName(m_hostName).c_str(), 0);
    m_results.AddField("User Name", SCA_ShownName(m_userName).c_str(), 0);
    // The shown form is made first and then shortened, so the limit of 28 applies to the text as
    // displayed.
    SCA_BuildShortName(SCA_ShownName(m_inputDescription).c_str(), 28, text, sizeof(text));
    m_results.AddField("Input Dirs", text, 0);
    m_results.AddField("Inputs Signature", m_inputSignature, 0);
    if (m_globalId[0])
        m_results.AddField("Report ID", m_globalId, 0);
    if (const char* mark = GetPartialMark())
        m_results.AddField("Report Status", mark, 0);
    return 1;
}

int SCA_DupReport::ShowResults()
{
    for (SCA_Field* f = m_results.GetHead(); f; f = f->GetNext()) {
        const char* value = f->GetValue();
        if (value && *value)
            std::printf("%-30s - %s\n", f->GetName(), value);
        else
            std::printf("%-30s\n", f->GetName());
    }
    return 1;
}

int SCA_DupReport::ShowDuplicates()
{
    SCA_ULONG listed = m_sets.Count();
    if (listed == 0)
        return 1;
    // When the counter is above the number of sets held, say 500 against 100, the heading reads
    // "Top 100" to show that the list is only a part.
    if (m_dupSets > listed)
        std::printf("\nTop %ld Duplicate File Sets:\n", static_cast<long>(listed));
    else
        std::printf("\n%ld Duplicate File Sets:\n", static_cast<long>(listed));
    long setNumber = 0;
    char space[64];
    for (SetItem& sit : m_sets) {
        SCA_DupSet* set = sit.element;
        SCA_FormatSize(set->GetDiskSpace(), space, sizeof(space));
        std::printf("\nDuplicate Set %5ld : Disk Space - %s\n\n", ++setNumber, space);
        long fileNumber = 0;
        for (SCA_DupFileItem& fit : *set->GetFileList()) {
            const char* dir = m_paths.GetPath(fit.element->GetPathId());
            const char* name = fit.element->GetName();
            std::printf("%3ld : %s/%s\n", ++fileNumber, dir ? dir : "", name ? name : "");
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Paths that actions act on.

int SCA_DupReport::IsSafeDirectoryPath(const char* path)
{
    // A longer path names nothing the system can open, and would not fit the
    // line a report file holds it in.
    if (!path || path[0] != '/' || strnlen(path, SCA_PATH_SIZE) >= SCA_PATH_SIZE)
        return 0;
    // The parts between slashes are compared whole: "/a/../b" splits into "", "a" and ".." and is
    // refused there, while "/a/..b" passes. So do "/" and doubled slashes, whose parts are empty.
    std::string_view rest(path);
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        if (part == "..")
            return 0;
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return 1;
}

// The name has to be a single entry, so that joined to its directory it still names something
// directly in it: "a/b", "." and ".." are refused, "..." and ".a" pass. The longest accepted text
// has SCA_PATH_SIZE - 1 characters.
int SCA_DupReport::IsSafeFileName(const char* name)
{
    if (!name || !*name || strnlen(name, SCA_PATH_SIZE) >= SCA_PATH_SIZE)
        return 0;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return 0;
    return std::strchr(name, '/') ? 0 : 1;
}

int SCA_DupReport::CheckPaths()
{
    const char* bad = nullptr;
    // The walk covers all paths but keeps the first bad one for the message; one is enough to fail
    // the load.
    m_paths.ForEachPath([&](SCA_ULONG, const char* path) {
        if (!bad && !IsSafeDirectoryPath(path))
            bad = path;
    });
    if (!bad)
        return 1;
    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::Load: Invalid directory path in report - %s", bad);
    return 0;
}

// ---------------------------------------------------------------------------
// Report state.

int SCA_DupReport::SerializeReportState(SCA_ConfigObj* o)
{
    o->Clear();
    o->AddField("FileType", static_cast<SCA_LONG>(SCA_DUP_REPORT_TYPE));
    o->AddField("Version", "4.0");
    WriteHeader(o, kReportKeys);
    o->AddField("SignatureType", m_signatureType);
    o->AddField("Comment", m_comment);
    o->AddField("SelectedSpace", m_selectedSpace);
    o->AddField("SelectedFiles", m_selectedFiles);
    o->AddField("MaxDisplaySet", m_maxDisplaySet);
    o->AddField("ShowUsers", static_cast<SCA_LONG>(m_showUsers));
    // Each input becomes a field of its own under a repeated name, in list order. Type 1 is
    // written as InputFile and any other as InputDir, which reads back as type 0.
    for (SCA_ListItem<SCA_ULONG>& item : m_inputs)
        o->AddField(item.element == 1 ? "InputFile" : "InputDir", item.name ? item.name : "");
    return 1;
}

int SCA_DupReport::DeserializeReportState(SCA_ConfigObj* o)
{
    o->GetField("Version", m_version, sizeof(m_version));
    // The state holds no file name, the one header key that can fail.
    if (!ReadHeader(o, kReportKeys))
        return 0;
    o->GetField("SignatureType", &m_signatureType);
    // The comment is stored whole; read it back whole.
    o->GetField("Comment", m_comment, sizeof(m_comment));
    o->GetField("SelectedSpace", &m_selectedSpace);
    o->GetField("SelectedFiles", &m_selectedFiles);
    o->GetField("MaxDisplaySet", &m_maxDisplaySet);
    // The current value is the default, so a state without ShowUsers leaves the flag as it was.
    SCA_LONG showUsers = m_showUsers;
    if (o->GetField("ShowUsers", &showUsers))
        m_showUsers = showUsers;

    m_inputs.Clear();
    // The input names repeat, so the fields are walked one by one instead of being asked for by
    // name, which also brings the inputs back in their stored order.
    for (SCA_Field* f = o->GetHead(); f; f = f->GetNext()) {
        if (f->IsConfigObj())
            continue;
        SCA_ULONG type;
        if (std::strcmp(f->GetName(), "InputDir") == 0)
            type = 0;
        else if (std::strcmp(f->GetName(), "InputFile") == 0)
            type = 1;
        else
            continue;
        // An input is a path, and a report file has room for no longer one.
        if (f->GetValueLength() >= SCA_PATH_SIZE || !m_inputs.AddItemToTail(type, f->GetValue() ? f->GetValue() : ""))
            return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Report file.

int SCA_DupReport::SerializeSetList(SCA_StringStor* store)
{
    // DeserializeSetList reads exactly as many sets as this line says, so the count and the sets
    // written after it must agree.
    if (!store->WriteString(SCA_FMT_UL, m_sets.Count())) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::SerializeSetList: cannot write set list descriptor string");
        return 0;
    }
    for (SetItem& item : m_sets) {
        if (!item.element->Serialize(store, this)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::SerializeSetList: cannot serialize dup set");
            return 0;
        }
    }
    return 1;
}

int SCA_DupReport::DeserializeSetList(SCA_StringStor* store)
{
    const char* line = store->GetNextString();
    char* end = nullptr;
    // The whole line has to be a number: "12" gives 12, "12x" stops at the x, and an empty line
    // leaves end at its start; the last two are refused, as is a count beyond 32 bits. A count of
    // 0 reads no set.
    unsigned long count = line ? std::strtoul(line, &end, 10) : 0;
    if (!line || end == line || *end || count > 0xFFFFFFFFul) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::SerializeSetList: cannot read set list descriptor string");
        return 0;
    }
    for (unsigned long i = 0; i < count; ++i) {
        auto* set = new (std::nothrow) SCA_DupSet;
        if (!set) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::DeserializeSetList: Cannot create SCA_DupSet object");
            return 0;
        }
        if (!set->Deserialize(store, this, m_version)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::DeserializeSetList: Cannot deserialize dup set");
            delete set;
            return 0;
        }
        // The report owns the set only once AppendSet has taken it; until then each way out
        // deletes it. Sets taken earlier stay in the report when a later one fails.
        if (!AppendSet(set)) {
            delete set;
            return 0;
        }
    }
    // Replaces the selected counts read from the state with counts from the sets themselves. The
    // configuration-tree reader keeps the stored ones.
    UpdateSelectedCounters();
    return 1;
}

int SCA_DupReport::Save(const char* file, SCA_ProgressObj* progress, SCA_ULONG* error)
{
    // Held through the whole save, because m_progress and m_processedFiles are shared by all saves
    // of the report. Deleting sets does not take this lock, so the sets must not change meanwhile.
    std::lock_guard<std::mutex> hold(m_saveLock);
    m_progress = progress;
    m_processedFiles = 0;
    SCA_StringStor store;
    if (!store.Create(file)) {
        SCA_ULONG code = static_cast<SCA_ULONG>(store.GetErrno());
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::Save: Cannot create (ERR:" SCA_FMT_UL ") report file - %s", code,
                   file ? file : "");
        if (error)
            *error = code;
        return 0;
    }
    SCA_ConfigObj state("DupState");
    SerializeReportState(&state);
    // LoadFile reads these sections by position, so their order can change only in both places.
    // The first failure skips the rest and gives the fixed write code, not a system one.
    if (!state.Serialize(&store) || !m_users.Serialize(&store) || !m_paths.Serialize(&store) ||
        !SerializeSetList(&store)) {
        if (error)
            *error = SCA_DUP_REPORT_ERR_WRITE;
        return 0;
    }
    if (!store.Close()) {
        SCA_ULONG code = static_cast<SCA_ULONG>(store.GetErrno());
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::Save: Cannot close (ERR:" SCA_FMT_UL ") report file - %s", code,
                   file);
        if (error)
            *error = code;
        return 0;
    }
    m_saved = 1;
    return 1;
}

int SCA_DupReport::Load(const char* file, SCA_ProgressObj* progress, int setFlag, SCA_ULONG* error)
{
    m_progress = progress;
    m_processedFiles = 0;
    ClearAll();
    // Emptied so that a state without a version cannot pass IsKnownVersion on the version of an
    // earlier load.
    m_version[0] = 0;
    SCA_StringStor store;
    store.SetLineLimit(SCA_DUP_REPORT_LINE_LIMIT);
    if (!store.Open(file)) {
        SCA_ULONG code = static_cast<SCA_ULONG>(store.GetErrno());
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::Load: Cannot open (ERR:" SCA_FMT_UL ") report file - %s", code,
                   file ? file : "");
        if (error)
            *error = code;
        return 0;
    }
    // Only a failed open hands out a code; from here on a failure is told by the 0 alone and error
    // stays as it was.
    if (!LoadFile(&store, file, setFlag))
        return 0;
    if (!store.Close()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::Load: Cannot close (ERR:" SCA_FMT_UL ") report file - %s",
                   static_cast<SCA_ULONG>(store.GetErrno()), file);
        return 0;
    }
    UpdateResults();
    m_loaded = 1;
    return 1;
}

int SCA_DupReport::LoadFile(SCA_StringStor* store, const char* file, int setFlag)
{
    SCA_ConfigObj state("DupState");
    if (!state.Deserialize(store))
        return 0;
    // The type is checked before a header value is taken, so a file of another type does not
    // overwrite the header.
    SCA_LONG fileType = 0;
    if (!state.GetField("FileType", &fileType) || fileType != static_cast<SCA_LONG>(SCA_DUP_REPORT_TYPE)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Unable to load results file (Invalid File Type).");
        return 0;
    }
    // The set lines depend on the version: one this reader does not know
    // cannot be read, and must not load as a report of empty sets.
    if (!DeserializeReportState(&state) || !IsKnownVersion(m_version)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Error loading results file - %s", file);
        return 0;
    }
    if (!m_users.Deserialize(store))
        return 0;
    // With setFlag 0 the load ends here with the state and the users; paths and sets stay unread
    // and the report has none.
    if (!setFlag)
        return 1;
    if (!m_paths.Deserialize(store) || !CheckPaths())
        return 0;
    if (!DeserializeSetList(store)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Error results file - %s", file);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Configuration-tree form.

int SCA_DupReport::SerializeSetList(SCA_ConfigObj* object)
{
    char name[16];
    for (SetItem& item : m_sets) {
        // The set id names the child, and ids are unique within the report, so no two children
        // share a name.
        std::snprintf(name, sizeof(name), SCA_FMT_UL, item.element->GetSetId());
        SCA_ConfigObj* child = object->AddConfigObj(name);
        if (!child) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::SerializeSetList: cannot add set config object");
            return 0;
        }
        if (!item.element->Serialize(child)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::SerializeSetList: cannot serialize dup set");
            return 0;
        }
    }
    return 1;
}

int SCA_DupReport::DeserializeSetList(SCA_ConfigObj* object)
{
    for (SCA_Field* f = object->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        auto* set = new (std::nothrow) SCA_DupSet;
        if (!set) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::DeserializeSetList: Cannot create dup set object");
            return 0;
        }
        if (!set->Deserialize(static_cast<SCA_ConfigObj*>(f))) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::DeserializeSetList: Cannot deserialize dup set object");
            delete set;
            return 0;
        }
        if (!AppendSet(set)) {
            delete set;
            return 0;
        }
    }
    return 1;
}

// Unlike the file form this leaves m_saved as it is. Sections added before a failure stay in
// parent, so a tree that came back with 0 is incomplete.
int SCA_DupReport::Save(SCA_ConfigObj* parent, SCA_ProgressObj* progress)
{
    std::lock_guard<std::mutex> hold(m_saveLock);
    m_progress = progress;
    if (!parent)
        return 0;
    SCA_ConfigObj* state = parent->AddConfigObj("State");
    if (!state || !SerializeReportState(state))
        return 0;
    SCA_ConfigObj* users = parent->AddConfigObj("UserList");
    if (!users || !m_users.Serialize(users))
        return 0;
    SCA_ConfigObj* paths = parent->AddConfigObj("PathHash");
    if (!paths || !m_paths.Serialize(paths))
        return 0;
    SCA_ConfigObj* sets = parent->AddConfigObj("SetList");
    if (!sets || !SerializeSetList(sets))
        return 0;
    return 1;
}

int SCA_DupReport::Load(SCA_ConfigObj* parent, SCA_ProgressObj* progress)
{
    m_progress = progress;
    ClearAll();
    if (!parent)
        return 0;
    SCA_ConfigObj* state = nullptr;
    if (!parent->GetField("State", &state) || !state) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::Load: Unable to get report state object.");
        return 0;
    }
    SCA_LONG fileType = 0;
    if (!state->GetField("FileType", &fileType) || fileType != static_cast<SCA_LONG>(SCA_DUP_REPORT_TYPE)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::Load: Unable to parse report state object (Invalid File Type).");
        return 0;
    }
    if (!DeserializeReportState(state)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::Load: Unable to parse report state object.");
        return 0;
    }
    // The sections are found by name, so their place in the tree does not matter, but paths are
    // still read and checked before the sets. Each one is required; this form has no setFlag to
    // stop early.
    SCA_ConfigObj* child = nullptr;
    if (!parent->GetField("UserList", &child) || !child || !m_users.Deserialize(child))
        return 0;
    if (!parent->GetField("PathHash", &child) || !child || !m_paths.Deserialize(child) || !CheckPaths())
        return 0;
    if (!parent->GetField("SetList", &child) || !child || !DeserializeSetList(child))
        return 0;
    UpdateResults();
    m_loaded = 1;
    return 1;
}
