/*
 * Keeps the index of finished searches in two lists: the object itself holds the entries of report
 * files, loaded from and saved to the index file, and m_sqlReports holds those read from the
 * database. Each list owns its entries and numbers them separately, so an id means something only
 * together with the list. Queries take a reports mode, choose the list by it and may reread the
 * database first, which replaces the database entries. m_nextReportId gives new reports their ids,
 * and m_reportsStatus moves with changes to the file entries so that holders of a copy can notice
 * them.
 */
#include "SCA_DupReportIndex.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_Escape.h"
#include "SCA_Report.h"
#include "SCA_SqlManager.h"
#include "SCA_SqlReportInfo.h"
#include "SCA_SqlReportList.h"
#include "SCA_Text.h"
#include "SPP_DateString.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

SCA_DupReportIndex::SCA_DupReportIndex(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* settings)
    : m_config(config), m_user(user), m_settings(settings)
{
    m_status = 1;
}

SCA_DupReportIndex::~SCA_DupReportIndex()
{
    ClearAll();
}

// The list holds bare pointers, so the entries are destroyed before the items that lead to them
// are dropped. The next id and the change count stay as they are; ClearAll resets those.
void SCA_DupReportIndex::ClearLocal()
{
    for (Item& item : *this)
        if (item.element)
            item.element->Destroy();
    Clear();
}

int SCA_DupReportIndex::ClearAll()
{
    ClearLocal();
    ClearSqlReportIndex();
    m_nextReportId = 0;
    m_reportsStatus = 0;
    return 1;
}

// Moves the counter only upwards: with the next id at 7, a call with 5 changes nothing. Lowering
// it could hand out an id that is already taken.
void SCA_DupReportIndex::RaiseNextReportId(SCA_ULONG id)
{
    if (id > m_nextReportId)
        m_nextReportId = id;
}

int SCA_DupReportIndex::BuildIndexFileName(char* buffer, SCA_ULONG size) const
{
    const char* dir = m_user ? m_user->GetReportsDirectory() : "";
    // snprintf cuts a path that is too long for the buffer and still terminates it; the return
    // value does not tell.
    if (buffer && size)
        std::snprintf(buffer, size, "%s/%s", dir, SCA_DUP_INDEX_FILE_NAME);
    return 1;
}

int SCA_DupReportIndex::Load(SCA_ULONG* error)
{
    ClearAll();
    char path[SCA_PATH_SIZE];
    BuildIndexFileName(path, sizeof(path));
    SCA_ConfigObj root("ClsReportIndex");
    SCA_ULONG code = SCA_CFG_ERR_NONE;
    if (!root.Load(path, &code)) {
        if (error)
            *error = code;
        // A missing file counts as an empty index and succeeds, though error still receives the
        // not-found code. Other failures to read return 0.
        return code == SCA_CFG_ERR_NOT_FOUND ? 1 : 0;
    }
    if (error)
        *error = SCA_CFG_ERR_NONE;
    // Deserialize clears the index, next id included, so the stored NextReportId can be applied
    // only after it.
    int ok = Deserialize(&root);
    // The next id outlives deleted entries, so ids stay unique across runs.
    SCA_ULONG next = 0;
    // With entries 3 and 4 left and 5 deleted earlier, the entries alone give a next id of 5; the
    // stored 6 raises it, and 5 is not used twice.
    if (root.GetField("NextReportId", &next))
        RaiseNextReportId(next);
    return ok;
}

// Entries whose ids are in leaving are left out of the file but stay in memory. The next id is
// written unchanged, so the ids of the omitted entries are not given out again after a reload.
int SCA_DupReportIndex::Save(const std::set<SCA_ULONG>* leaving)
{
    char path[SCA_PATH_SIZE];
    BuildIndexFileName(path, sizeof(path));
    SCA_ConfigObj root("ClsReportIndex");
    if (!root.AddField("NextReportId", m_nextReportId) || !SerializeList(this, &root, leaving))
        return 0;
    return root.Save(path, SCA_DUP_INDEX_FILE_TYPE, SCA_DUP_INDEX_FILE_VERSION, nullptr);
}

// Mode 0 is the report-file index, any other mode the database list. With rebuild the database is
// read again, which destroys the former entries: pointers taken from that list earlier do not
// outlive the call. Null comes back only when such a rebuild fails.
SCA_List<SCA_DupReportInfo*>* SCA_DupReportIndex::ListOf(SCA_ULONG reportsMode, int rebuild)
{
    if (reportsMode == 0)
        return this;
    if (rebuild && !LoadSqlReportIndex())
        return nullptr;
    return &m_sqlReports;
}

int SCA_DupReportIndex::Serialize(SCA_ULONG reportsMode, SCA_ConfigObj* target)
{
    if (!target)
        return 0;
    SCA_List<SCA_DupReportInfo*>* list = ListOf(reportsMode, 1);
    if (!list)
        return 0;
    return SerializeList(list, target, nullptr);
}

int SCA_DupReportIndex::SerializeList(SCA_List<SCA_DupReportInfo*>* list, SCA_ConfigObj* target,
                                      const std::set<SCA_ULONG>* leaving)
{
    // Room for a 32-bit id in decimal, at most 10 digits and the terminator. The id serves as the
    // name of the entry's child object.
    char name[16];
    for (Item& item : *list) {
        if (leaving && leaving->count(item.element->GetReportId()))
            continue;
        std::snprintf(name, sizeof(name), SCA_FMT_UL, item.element->GetReportId());
        SCA_ConfigObj* child = target->AddConfigObj(name);
        if (!child) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create report info config object");
            return 0;
        }
        // A failure here leaves the children written so far in target, so a caller that gets 0
        // should discard the tree.
        if (!item.element->Serialize(child)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot serialize report info object");
            return 0;
        }
    }
    return 1;
}

int SCA_DupReportIndex::Deserialize(SCA_ConfigObj* source)
{
    ClearAll();
    if (!source)
        return 0;
    // When an entry cannot be read, the ones before it stay in the index and the loop below still
    // counts them; the caller learns of the failure from the returned 0.
    int read = DeserializeEntries(source, this);
    for (Item& item : *this) {
        SCA_ULONG id = item.element->GetReportId();
        // The next id ends one above the highest id read: entries 4, 9 and 2 give 10. SCA_NONE
        // marks an entry without an id and must not move the counter.
        if (id >= m_nextReportId && id != SCA_NONE)
            m_nextReportId = id + 1;
        ++m_reportsStatus;
    }
    return read;
}

int SCA_DupReportIndex::DeserializeSqlReports(SCA_ConfigObj* source)
{
    ClearSqlReportIndex();
    if (!source)
        return 0;
    if (DeserializeEntries(source, &m_sqlReports))
        return 1;
    // All or nothing, unlike the report-file index: a partly read database list is dropped.
    ClearSqlReportIndex();
    return 0;
}

int SCA_DupReportIndex::DeserializeEntries(SCA_ConfigObj* source, SCA_List<SCA_DupReportInfo*>* list)
{
    for (SCA_Field* f = source->GetHead(); f; f = f->GetNext()) {
        // Plain fields beside the entries, such as NextReportId, are not reports.
        if (!f->IsConfigObj())
            continue;
        auto* info = new (std::nothrow) SCA_DupReportInfo;
        if (!info) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportIndex::Deserilaize: cannot create report info object");
            return 0;
        }
        // The entry is filed under the id it carries itself, not under its child's name. Until the
        // list accepts it, it belongs to this function and has to be destroyed on failure.
        if (!info->Deserialize(static_cast<SCA_ConfigObj*>(f)) || !list->AddItemToTail(info, info->GetReportId())) {
            info->Destroy();
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot deserialize report info to the report index");
            return 0;
        }
    }
    return 1;
}

// The common part of AddReport and AddReportWithId: builds an entry from the report's header and
// appends it under the given id. The next id is left to the callers, who move it only after
// success.
int SCA_DupReportIndex::FillEntry(SCA_DupCommand* command, SCA_DupReport* report, const char* fileName,
                                  SCA_ULONG reportId)
{
    if (!report)
        return 0;
    auto* info = new (std::nothrow) SCA_DupReportInfo;
    if (!info) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportIndex::AddReport: Cannot create report info object");
        return 0;
    }
    info->CopyHeaderFrom(*report);
    info->SetReportId(reportId);
    // A search that was run without a command is stored with SCA_NONE, so FindReports does not
    // attribute it to a real command.
    info->SetCommandId(command ? command->GetId() : SCA_NONE);
    info->SetReportStatus(1);
    if (!info->SetFileName(fileName) || !AddItemToTail(info, reportId)) {
        info->Destroy();
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportIndex::AddReport: Cannot create report info object");
        return 0;
    }
    ++m_reportsStatus;
    return 1;
}

int SCA_DupReportIndex::AddReport(SCA_DupCommand* command, SCA_DupReport* report, const char* fileName,
                                  SCA_ULONG* reportId)
{
    // The id is used up only once the entry is in the list; after a failure the next attempt gets
    // the same one, and reportId is not written.
    SCA_ULONG id = m_nextReportId;
    if (!FillEntry(command, report, fileName, id))
        return 0;
    if (reportId)
        *reportId = id;
    ++m_nextReportId;
    return 1;
}

int SCA_DupReportIndex::AddReportWithId(SCA_DupCommand* command, SCA_DupReport* report, const char* fileName,
                                        SCA_ULONG reportId)
{
    if (!FillEntry(command, report, fileName, reportId))
        return 0;
    // With the next id at 5, adding id 12 moves it to 13, while adding id 3 leaves it at 5.
    RaiseNextReportId(reportId + 1);
    return 1;
}

int SCA_DupReportIndex::DeleteReport(SCA_ULONG reportId)
{
    Item* it = GetListItem(reportId);
    if (!it)
        return 0;
    // The pointer is taken out first because the item is gone after DeleteListItem. The next id is
    // not lowered, so a deleted id does not come back.
    SCA_DupReportInfo* info = it->element;
    DeleteListItem(it);
    if (info)
        info->Destroy();
    ++m_reportsStatus;
    return 1;
}

int SCA_DupReportIndex::UpdateReportFigures(SCA_ULONG reportId, SCA_DupReport* report)
{
    Item* it = GetListItem(reportId);
    if (!it || !it->element || !report)
        return 0;
    // Only these three figures are refreshed; date, label, file name and the rest of the entry
    // stay as they were when it was added.
    it->element->SetDupSets(report->GetDupSets());
    it->element->SetDupFiles(report->GetDupFiles());
    it->element->SetDiskSpace(report->GetDiskSpace());
    // Readers that keep a copy of the list see a new status and read again.
    ++m_reportsStatus;
    return 1;
}

int SCA_DupReportIndex::GetReportInfo(SCA_ULONG reportsMode, SCA_ULONG reportId, SCA_DupReportInfo** info)
{
    // No rebuild here: a database report is looked up in the list as last loaded. Without a
    // rebuild ListOf cannot return null. The entry handed out still belongs to the index.
    SCA_List<SCA_DupReportInfo*>* list = ListOf(reportsMode, 0);
    Item* it = list->GetListItem(reportId);
    if (!it)
        return 0;
    if (info)
        *info = it->element;
    return 1;
}

int SCA_DupReportIndex::IsReportExists(SCA_ULONG reportsMode, const char* date, const char* time, const char* hostName,
                                       const char* label, const char* inputSignature, SCA_ULONG* reportId)
{
    // Mode 1 reads the database again before searching; any other value searches the report-file
    // index.
    SCA_List<SCA_DupReportInfo*>* list = reportsMode == 1 ? ListOf(1, 1) : this;
    if (!list)
        return 0;
    // A null argument is compared as empty text, so it matches an entry whose field is empty
    // rather than acting as a wildcard.
    auto same = [](const char* a, const char* b) { return std::strcmp(a, b ? b : "") == 0; };
    for (Item& item : *list) {
        SCA_DupReportInfo* e = item.element;
        if (same(e->GetDate(), date) && same(e->GetTime(), time) && same(e->GetHostName(), hostName) &&
            same(e->GetLabel(), label) && same(e->GetInputSignature(), inputSignature)) {
            if (reportId)
                *reportId = e->GetReportId();
            return 1;
        }
    }
    return 0;
}

int SCA_DupReportIndex::IsReportExists(SCA_ULONG reportsMode, SCA_DupReportInfo* info, SCA_ULONG* reportId)
{
    if (!info)
        return 0;
    return IsReportExists(reportsMode, info->GetDate(), info->GetTime(), info->GetHostName(), info->GetLabel(),
                          info->GetInputSignature(), reportId);
}

int SCA_DupReportIndex::IsNewerReportExists(SCA_DupReportInfo* info)
{
    if (!info)
        return 0;
    // A complete report never gives way to one that is not.
    auto newer = [info](SCA_DupReportInfo* e) { return info->IsReplacedBy(e) != 0; };
    // The two lists number their reports each on its own: an id names an
    // entry only within its list.
    bool inSqlList = false;
    // Membership is decided by address, since the same id may occur in both lists.
    for (Item& item : m_sqlReports)
        if (item.element == info) {
            inSqlList = true;
            break;
        }
    // Two report files name their command by its id, which a rename keeps; a
    // database report keeps only the command's name, its label, so a pair
    // with one of them is told apart by the label.
    for (Item& item : *this) {
        SCA_DupReportInfo* e = item.element;
        // A caller may pass a copy of a file entry, so an equal id also means the report itself.
        // For a database report that would be wrong: file report 3 and database report 3 are
        // different searches, and only the address is compared.
        bool self = e == info || (!inSqlList && e->GetReportId() == info->GetReportId());
        if (!self && (inSqlList ? e->IsSameLabelledInputOf(info) : e->IsSameDataProcessed(info)) && newer(e))
            return 1;
    }
    for (Item& item : m_sqlReports) {
        SCA_DupReportInfo* e = item.element;
        // Each pair in this loop involves a database report, so the label is what they are matched
        // by, even when info comes from a file.
        if (e != info && e->IsSameLabelledInputOf(info) && newer(e))
            return 1;
    }
    return 0;
}

int SCA_DupReportIndex::IsNewerReportExists(SCA_ULONG reportId)
{
    SCA_DupReportInfo* info = nullptr;
    // Looks in the report-file index only; an id from the database list must not be passed here.
    if (!GetItem(reportId, &info))
        return 0;
    return IsNewerReportExists(info);
}

int SCA_DupReportIndex::FindReports(SCA_ULONG commandId, SCA_List<SCA_DupReportInfo*>* target)
{
    // Without a target there is nothing to collect, and that counts as success.
    if (!target)
        return 1;
    // The target receives the index's own entries, not copies: they must not be destroyed through
    // it, and they are valid only while the index keeps them.
    for (Item& item : *this)
        if (item.element->GetCommandId() == commandId)
            target->AddItemToTail(item.element, item.element->GetReportId());
    return 1;
}

const char* SCA_DupReportIndex::GetColumnText(SCA_DupReportInfo* info, SCA_ULONG column)
{
    switch (column) {
    case SCA_DUP_COLUMN_LABEL: return info->GetLabel();
    case SCA_DUP_COLUMN_TITLE: return info->GetReportTitle();
    case SCA_DUP_COLUMN_HOST: return info->GetHostName();
    case SCA_DUP_COLUMN_DATE: return info->GetDate();
    case SCA_DUP_COLUMN_TIME: return info->GetTime();
    case SCA_DUP_COLUMN_INPUT: return info->GetInputDescription();
    case SCA_DUP_COLUMN_GLOBAL_ID: return info->GetGlobalId();
    // Null marks a column that cannot be filtered by; callers report it and fail, whereas an empty
    // text is a valid value.
    default: return nullptr;
    }
}

// Compares upper-case copies, so letter case does not matter and the caller's strings stay
// unchanged for the reversal below.
int SCA_DupReportIndex::FilterReport(SCA_ULONG matchMode, const char* pattern, const char* text)
{
    char p[SCA_NAME_SIZE];
    char t[SCA_NAME_SIZE];
    SCA_StrCopyToUpper(p, pattern ? pattern : "", sizeof(p));
    SCA_StrCopyToUpper(t, text ? text : "", sizeof(t));
    switch (matchMode) {
    // strstr gives the first occurrence, so it equals t only when the text starts with the
    // pattern. An empty pattern matches here.
    case SCA_DUP_MATCH_BEGINS: return std::strstr(t, p) == t ? 1 : 0;
    case SCA_DUP_MATCH_ENDS:
        // Reversing both turns the end into a beginning: DAILY.LOG and .LOG become GOL.YLIAD and
        // GOL., whose first four characters agree.
        SCA_ReverseStringEx(p, sizeof(p));
        SCA_ReverseStringEx(t, sizeof(t));
        return std::strncmp(t, p, std::strlen(p)) == 0 ? 1 : 0;
    case SCA_DUP_MATCH_EQUALS: return std::strcmp(t, p) == 0 ? 1 : 0;
    // Any other mode means that the pattern may occur anywhere in the text.
    default: return std::strstr(t, p) ? 1 : 0;
    }
}

// Walks the chosen list and puts the matching entries into target, as the entries themselves or as
// clones. FilterReports and CopyReports differ only in that choice. When it returns 0 partway,
// target keeps what was added before.
int SCA_DupReportIndex::SelectReports(SCA_ULONG reportsMode, int filter, SCA_ULONG column, SCA_ULONG matchMode,
                                      const char* pattern, SCA_List<SCA_DupReportInfo*>* target, int copy)
{
    SCA_List<SCA_DupReportInfo*>* list = reportsMode == 1 ? ListOf(1, 1) : this;
    if (!list || !target)
        return 0;
    for (Item& item : *list) {
        SCA_DupReportInfo* e = item.element;
        if (filter) {
            const char* text = GetColumnText(e, column);
            if (!text) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportIndex::FilterReports: unsupported filter mode - " SCA_FMT_UL,
                           column);
                return 0;
            }
            if (!FilterReport(matchMode, pattern, text))
                continue;
        }
        if (!copy) {
            // Borrowed entries: for the database list they last only until the next call that
            // rebuilds it.
            target->AddItemToTail(e, e->GetReportId());
            continue;
        }
        SCA_DupReportInfo* clone = e->Clone();
        // A clone belongs to whoever owns target and is filed under the same id as its original.
        // One that could not be added has no owner yet and is destroyed here.
        if (!clone || !target->AddItemToTail(clone, e->GetReportId())) {
            if (clone)
                clone->Destroy();
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportIndex::CopyReports: Cannot copy report info - " SCA_FMT_UL,
                       e->GetReportId());
            return 0;
        }
    }
    return 1;
}

int SCA_DupReportIndex::FilterReports(SCA_ULONG reportsMode, int filter, SCA_ULONG column, SCA_ULONG matchMode,
                                      const char* pattern, SCA_List<SCA_DupReportInfo*>* target)
{
    return SelectReports(reportsMode, filter, column, matchMode, pattern, target, 0);
}

int SCA_DupReportIndex::CopyReports(SCA_ULONG reportsMode, int filter, SCA_ULONG column, SCA_ULONG matchMode,
                                    const char* pattern, SCA_List<SCA_DupReportInfo*>* target)
{
    return SelectReports(reportsMode, filter, column, matchMode, pattern, target, 1);
}

int SCA_DupReportIndex::FillFilterValues(SCA_ULONG reportsMode, SCA_ULONG column, SCA_ConfigObj* values, int showAll)
{
    SCA_List<SCA_DupReportInfo*>* list = reportsMode == 1 ? ListOf(1, 1) : this;
    if (!list || !values)
        return 0;
    values->Clear();
    // Counts are kept beside the fields and written once at the end: looking
    // each text up among the fields would make a long index quadratic.
    struct Value {
        SCA_Field* field;
        SCA_ULONG count;
    };
    std::unordered_map<std::string_view, Value> seen;
    // One place for each entry and one for "Show All", so the map does not have to grow during the
    // walk.
    seen.reserve(list->Count() + 1);
    if (showAll) {
        SCA_Field* all = nullptr;
        if (!values->AddField("Show All", list->Count()) || !values->GetFieldByName("Show All", &all)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot add filter value");
            return 0;
        }
        // The key is a view of the name held by the field, so it stays valid as long as the field
        // does.
        seen.emplace(std::string_view(all->GetName()), Value{all, list->Count()});
    }
    int ok = 1;
    // Runs from the tail, so the values of the entries added last come first. Texts X, Y, X, Z
    // from head to tail give Z with 1, X with 2 and Y with 1.
    for (Item* it = list->GetTail(); it; it = it->prev) {
        const char* text = GetColumnText(it->element, column);
        if (!text) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportIndex::FillFilterValues: unsupported filter mode - " SCA_FMT_UL,
                       column);
            ok = 0;
            break;
        }
        // An empty text is not offered as a filter value, so the counts of the values can add up
        // to less than the number of reports.
        if (!*text)
            continue;
        auto found = seen.find(std::string_view(text));
        if (found != seen.end()) {
            ++found->second.count;
            continue;
        }
        SCA_Field* field = nullptr;
        if (!values->AddField(text, &field, 1, 0) || !field) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot add filter value");
            ok = 0;
            break;
        }
        seen.emplace(std::string_view(field->GetName()), Value{field, 1});
    }
    // Reached after an error in the walk as well, so the fields already added carry the counts
    // gathered so far.
    for (auto& entry : seen)
        entry.second.field->SetValue(entry.second.count);
    return ok;
}

int SCA_DupReportIndex::Show()
{
    if (!GetHead()) {
        std::printf("No duplicate files search reports to show.\n");
        return 1;
    }
    char status[SCA_NAME_SIZE];
    for (Item& item : *this) {
        SCA_DupReportInfo* e = item.element;
        e->BuildStatusString(nullptr, status, sizeof(status));
        // The string made by SCA_ShownName lives until the end of this statement, long enough for
        // printf to read it.
        std::printf("%-5" PRIu32 " %s %s %-28s %s\n", e->GetReportId(), e->GetDate(), e->GetTime(),
                    SCA_ShownName(e->GetCommandName()).c_str(), status);
    }
    return 1;
}

int SCA_DupReportIndex::ClearSqlReportIndex()
{
    for (Item& item : m_sqlReports)
        if (item.element)
            item.element->Destroy();
    m_sqlReports.Clear();
    return 1;
}

void SCA_DupReportIndex::TakeSqlReports(SCA_DupReportIndex* from)
{
    // Taking from itself has to stop here: the clearing below would destroy the very entries that
    // are to be moved.
    if (!from || from == this)
        return;
    ClearSqlReportIndex();
    for (Item& item : from->m_sqlReports) {
        // An entry that cannot be added is destroyed on the spot, because the source list is about
        // to forget it.
        if (!m_sqlReports.AddItemToTail(item.element, item.id) && item.element)
            item.element->Destroy();
    }
    // Drops the items only, without Destroy: the entries now belong to this index.
    from->m_sqlReports.Clear();
}

int SCA_DupReportIndex::LoadSqlReportIndex()
{
    SCA_SqlManager manager(m_config, m_user, m_settings);
    SCA_SqlReportList reports;
    // Cleared before the checks, so a disabled or unreachable database leaves an empty list rather
    // than the entries of an earlier load.
    ClearSqlReportIndex();
    if (!m_user || !m_user->GetEnableOdbc())
        return 0;
    char error[SCA_PATH_SIZE];
    if (!manager.Connect(m_user->GetOdbcDataSource(), m_user->GetOdbcUser(), m_user->GetOdbcPassword(), error,
                         sizeof(error)))
        return 0;
    if (!reports.Load(&manager, SCA_DUP_REPORT_TYPE, 1, 1))
        return 0;
    // The rows are turned into entries of this index's own, since the loaded list is local and
    // goes away on return.
    for (SCA_ListItem<SCA_SqlReportInfo*>& item : reports)
        if (!AddSqlReportInfo(item.element))
            return 0;
    return 1;
}

int SCA_DupReportIndex::AddSqlReportInfo(SCA_SqlReportInfo* sql)
{
    auto* info = new (std::nothrow) SCA_DupReportInfo;
    // Either the allocation failed or no row was given; in the second case the new entry has to be
    // released.
    if (!info || !sql) {
        if (info)
            info->Destroy();
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SizeReportIndex::AddSqlReportInfo: Cannot create report info object");
        return 0;
    }
    info->SetReportId(sql->GetReportId());
    info->SetReportStatus(sql->GetReportStatus());
    char text[SCA_NAME_SIZE];
    SPP_BuildDateString(sql->GetDate(), 3, "/", text, SCA_DATE_SIZE);
    info->SetDate(text);
    SPP_BuildTimeString(sql->GetTime(), text, sizeof(text));
    info->SetTime(text);
    // The search's moment orders the reports of a view.
    SCA_UINT64 absTime = 0;
    // When the date and time cannot be converted, the entry keeps its initial absolute time
    // instead of a made-up one.
    if (SCA_CalcAbsTime(sql->GetDate(), sql->GetTime(), &absTime))
        info->SetAbsTime(absTime);
    // The row's total files and total space fill the entry's duplicate figures, so database and
    // file reports show the same columns.
    info->SetDupFiles(sql->GetTotalFiles());
    info->SetDiskSpace(sql->GetTotalSpace());
    info->SetDupSets(sql->GetDupSets());
    info->SetTotalDirs(sql->GetTotalDirs());
    info->SetReportTitle(sql->GetReportTitle());
    info->SetHostName(sql->GetHostName());
    info->SetUserName(sql->GetUserNameA());
    info->SetLabel(sql->GetLabel());
    info->SetInputSignature(sql->GetInputSignature());
    info->SetInputDescription(sql->GetInputDescription());
    // A stopped or failed search is marked and skipped as a file report is;
    // a report stored without its status counts as complete.
    if (sql->GetProcessStatus() != 0)
        info->SetProcessStatus(sql->GetProcessStatus());
    // Adding at the head reverses the order of loading: rows 1, 2, 3 end up as 3, 2, 1.
    if (!m_sqlReports.AddItemToHead(info, sql->GetReportId())) {
        info->Destroy();
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SizeReportIndex::AddSqlReportInfo: Cannot create report info object");
        return 0;
    }
    return 1;
}
