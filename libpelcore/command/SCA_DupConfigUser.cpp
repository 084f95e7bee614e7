#include "SCA_DupConfigUser.h"

#include "SCA_DataRoot.h"
#include "SCA_DataRootKey.h"
#include "SCA_Escape.h"
#include "SCA_KorvetText.h"
#include "SCA_Path.h"
#include "SCA_Report.h"
#include "SCA_Sync.h"
#include "SPP_CfgList.h"
#include "SPP_Config.h"
#include "SPP_PortClash.h"
#include "SPP_Product.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <unistd.h>

namespace {

struct KeyRow {
    SCA_ULONG id;
    const char* description;
    const char* desktopKey; // null: no default key
    const char* serverKey;
};

const KeyRow kKeys[] = {
    {0, "", nullptr, nullptr},
    {1, "Start Search Operation", "F9", "F9"},
    {2, "Pause Search Operation", "F10", "F10"},
    {3, "Continue Search Operation", "F11", "F11"},
    {4, "Stop Search Operation", "F12", "F12"},
    {5, "Save Duplicate Files Report", "F2", "F2"},
    {6, "Load Duplicate Files Report", "F3", "F3"},
    {7, "", nullptr, nullptr},
    {8, "View File Categories Charts", "F4", "F4"},
    {9, "", nullptr, nullptr},
    {10, "Open Database Reports Dialog", "F5", "F5"},
    {11, "Open Network Search Dialog", "F6", "F6"},
    {12, "Edit Search Command", nullptr, "Ctrl+E"},
    {13, "Copy Search Command", nullptr, "Ctrl+C"},
    {14, "", nullptr, nullptr},
    {15, "Rename Search Command", nullptr, "Ctrl+N"},
    {16, "Delete Search Command", nullptr, "Del"},
    {17, "Open Options Dialog", "F8", "F8"},
    {18, "Open Debug Messages Dialog", "Ctrl+M", "Ctrl+M"},
    {19, "Open Search Errors Dialog", "Ctrl+D", nullptr},
    {20, "Switch GUI Layout", "Ctrl+L", "Ctrl+L"},
    {21, "Open Online Help", "F1", "F1"},
    {22, "Exit Pelimor", "Ctrl+Q", "Ctrl+Q"},
    {23, "Schedule Periodic Search Jobs", nullptr, "Ctrl+J"},
};

const SCA_ULONG kDesktopShortcuts[] = {1, 2, 3, 4, 5, 6, 8, 10, 11, 17, 21, 19, 18, 20, 22};
const SCA_ULONG kServerShortcuts[] = {1, 2, 3, 4, 5, 6, 8, 10, 11, 17, 21, 12, 15, 13, 16, 23, 18, 20, 22};

struct OptionRow {
    const char* name;
    SCA_LONG value;
    bool desktopOnly;
};

const OptionRow kOptions[] = {
    {"Show Main Toolbar", 1, false},
    {"Save Last GUI Layout", 0, false},
    {"Enable Windows Shell Extension", 1, true},
    {"Auto-Close Successfully Completed Tasks", 1, true},
    {"Show Confirmation Dialog on Close", 1, true},
    {"Process System Files", 1, false},
    {"Detect Recursive Directories", 1, false},
    {"Save Selected File Categories", 1, false},
    {"Save Compressed Report Files", 0, false},
    {"Add UTF-8 Header to Text and CSV Reports", 0, false},
    {"Process Directory Links and Junctions", 0, false},
    {"Show Directory and File Scanning Errors", 0, false},
    {"Request Admin Scanning Permissions", 0, false},
    {"Show Duplicate File Sets Signatures", 0, false},
    {"Abort Operation on Critical Errors", 0, false},
    {"Enable Crash Log File", 0, false},
};

constexpr const char kDefaultProfile[] = "Default Profile";

// The lists a saved tree leaves out when they are empty, each with the flag
// of Deserialize that lets it be read (0: always read) and the way to empty
// it.
struct OptionalList {
    const char* name;
    SCA_ULONG flag;
    void (*clear)(SCA_DupConfigUser& user);
};

const OptionalList kOptionalLists[] = {
    {"PeriodicJobs", 0, [](SCA_DupConfigUser& u) { u.GetPeriodicJobs()->ClearAll(); }},
    {"NetShares", 0, [](SCA_DupConfigUser& u) { u.GetNetShares()->ClearAll(); }},
    {"CustomRules", 0, [](SCA_DupConfigUser& u) { u.GetCustomRules()->ClearAll(); }},
    {"SpaceMonitors", SCA_DUP_CFG_SPACE_MONITORS, [](SCA_DupConfigUser& u) { u.GetSpaceMonitors()->ClearAll(); }},
};

const KeyRow* FindKey(SCA_ULONG id)
{
    for (const KeyRow& row : kKeys)
        if (row.id == id)
            return &row;
    return nullptr;
}

int IsSoundProduct(SCA_ULONG productType)
{
    return productType == 103 || productType == 104;
}

} // namespace

SCA_DupConfigUser::SCA_DupConfigUser(SPP_Config* config, SCA_ConfigObj* settings) : SPP_ConfigUser(config, settings)
{
    m_status = 0;
    m_reportsDirectory[0] = 0;
    SetDefaultAccount(config);
    SetConnectHostName("localhost");
    SetConnectControlPort(SPP_GetControlPort(SPP_PRODUCT_SERVER));
    m_status = 1;
}

SCA_DupConfigUser::~SCA_DupConfigUser() = default;

// The built-in account is a setting of the product configuration; its
// default is the published "admin" / "vetro".
void SCA_DupConfigUser::SetDefaultAccount(SPP_Config* config)
{
    const char* user = config ? config->GetDefaultUserName() : SPP_BUILTIN_USER_NAME;
    const char* password = config ? config->GetDefaultPassword() : SPP_BUILTIN_PASSWORD;
    SetServerUserName(user);
    SetServerPassword(password);
    SetConnectUserName(user);
    SetConnectPassword(password);
}

void SCA_DupConfigUser::SetReportsDirectory(const char* text)
{
    sca_set_record_text(m_reportsDirectory, sizeof(m_reportsDirectory), text);
}

int SCA_DupConfigUser::SaveConfig(SCA_ULONG* error)
{
    if (error)
        *error = 0;
    if (!GetConfigFileName()[0])
        return 1;
    SCA_DupConfigReading reading;
    return ReadForSave(&reading) && WriteReading(reading, error);
}

int SCA_DupConfigUser::SaveConfigOutsideLock(SCA_VirtualMutex* configLock, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    if (!GetConfigFileName()[0])
        return 1;
    SCA_DupConfigReading reading;
    {
        SCA_MutexLock read(configLock);
        if (!ReadForSave(&reading))
            return 0;
    }
    return WriteReading(reading, error);
}

namespace {

// Generations of kept records, unique in the process, so records kept for
// one configuration object never pass for another's.
std::atomic<SCA_UINT64> g_keptRecordsGenerations{0};

SCA_UINT64 NewKeptRecordsGeneration()
{
    return g_keptRecordsGenerations.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

struct SCA_DupConfigUser::KeptWrite {
    SCA_DupConfigReading* reading;
    // The previous reading's entries may be taken again.
    bool reuse;
    // Commands marked since (sorted).
    std::vector<const SCA_DupCommand*> marked;
    std::vector<SCA_DupConfigReading::Command> next;
};

void SCA_DupConfigUser::DropKeptRecords()
{
    m_recordsGeneration.store(NewKeptRecordsGeneration(), std::memory_order_relaxed);
}

int SCA_DupConfigUser::ReadForSave(SCA_DupConfigReading* reading, int keep)
{
    reading->number = 0;
    // Whatever was marked is read now: by this reading with keep, or, for
    // any other reading, by the full reading the new generation asks for.
    KeptWrite kept{reading, false, {}, {}};
    bool allMarked = false;
    m_commandList.TakeMarks(&kept.marked, &allMarked);
    const SCA_UINT64 generation = NewKeptRecordsGeneration();
    const SCA_UINT64 before = m_recordsGeneration.exchange(generation, std::memory_order_relaxed);
    if (keep) {
        kept.reuse = !allMarked && reading->keptAs != 0 && reading->keptAs == before && reading->text &&
                     reading->listStatus == m_commandList.GetCommandsStatus();
        // The previous text holds the entries taken again.
        std::swap(reading->text, reading->spare);
    }
    reading->keptAs = 0;
    if (!keep) {
        reading->commands.clear();
        reading->spare.reset();
    }
    if (!reading->text)
        reading->text.reset(new (std::nothrow) SCA_ConfigText);
    if (!reading->text)
        return 0;
    SCA_ConfigText& text = *reading->text;
    text.Clear();
    try {
        text.Reserve(m_lastReadingSize.load(std::memory_order_relaxed));
    } catch (const std::bad_alloc&) {
        // The records grow as they are written.
    }
    int ok = 0;
    try {
        ok = text.Begin("DupConf") && WriteWith(text, SPP_SECRET_SEALED, SCA_DUP_CFG_ALL, keep ? &kept : nullptr) &&
             text.End();
    } catch (const std::bad_alloc&) {
        ok = 0;
    }
    if (!ok) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupConfigUser::ReadForSave: Cannot read the configuration for a save");
        text.Clear();
        reading->commands.clear();
        return 0;
    }
    if (keep) {
        reading->commands.swap(kept.next);
        reading->listStatus = m_commandList.GetCommandsStatus();
        reading->keptAs = generation;
    }
    m_lastReadingSize.store(text.Size() + text.Size() / 16, std::memory_order_relaxed);
    std::lock_guard<std::mutex> order(m_saveOrder);
    reading->number = ++m_lastReading;
    return 1;
}

int SCA_DupConfigUser::WriteReading(const SCA_DupConfigReading& reading, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    if (!reading.text || !reading.number)
        return 0;
    std::unique_lock<std::mutex> order(m_saveOrder);
    m_writeEnded.wait(order, [this] { return !m_writing; });
    if (reading.number <= m_lastWritten)
        return 1;
    m_writing = true;
    order.unlock();
    // The data root's key file must stay the key of the sealed values there:
    // one taken away or replaced meanwhile is put back (the reading's seals
    // have failed where it cannot be).
    SCA_DataRootKey::KeepKeyFile();
    // The file holds sealed passwords; its mode keeps them to the owner.
    int ok = !GetConfigFileName()[0] || reading.text->Save(GetConfigFileName(), SCA_DUP_CONFIG_FILE_TYPE,
                                                           SCA_DUP_CONFIG_FILE_VERSION, error, 0600);
    order.lock();
    m_writing = false;
    if (ok)
        m_lastWritten = reading.number;
    m_writeEnded.notify_all();
    return ok;
}

SCA_UINT64 SCA_DupConfigUser::GetLastReadingNumber()
{
    std::lock_guard<std::mutex> order(m_saveOrder);
    return m_lastReading;
}

int SCA_DupConfigUser::Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm, SCA_ULONG parts)
{
    if (!obj)
        return 0;
    SCA_ConfigTreeSink sink(obj);
    return Write(sink, secretForm, parts);
}

// The command list, the bulk of a configuration, goes straight to the sink;
// the base's keys before it and the other lists after it are small trees
// built aside and handed over whole.
int SCA_DupConfigUser::Write(SCA_ConfigSink& sink, SCA_ULONG secretForm, SCA_ULONG parts)
{
    return WriteWith(sink, secretForm, parts, nullptr);
}

// Each command as CommandList::Write writes it, or its entry of the
// previous reading when it is at the same place and not marked.
int SCA_DupConfigUser::WriteCommandsKept(KeptWrite* kept)
{
    SCA_ConfigText& text = *kept->reading->text;
    const SCA_ConfigText* previous = kept->reading->spare.get();
    const std::vector<SCA_DupConfigReading::Command>& old = kept->reading->commands;
    kept->next.reserve(m_commandList.Count());
    std::size_t place = 0;
    for (SCA_DupCommandList::Item& item : m_commandList) {
        SCA_DupCommand* command = item.element;
        const SCA_ConfigText::Piece before = text.Mark();
        const bool same = kept->reuse && place < old.size() && old[place].command == command &&
                          !std::binary_search(kept->marked.begin(), kept->marked.end(), command);
        if (same) {
            if (!text.CopyEntry(*previous, old[place].piece))
                return 0;
        } else if (!SCA_DupCommandList::WriteCommand(text, command)) {
            return 0;
        }
        kept->next.push_back({command, SCA_ConfigText::Between(before, text.Mark())});
        ++place;
    }
    return 1;
}

int SCA_DupConfigUser::WriteWith(SCA_ConfigSink& sink, SCA_ULONG secretForm, SCA_ULONG parts, KeptWrite* kept)
{
    SCA_ConfigObj base;
    if (!SPP_ConfigUser::Serialize(&base, secretForm) || !sink.TakeEntries(&base))
        return 0;
    if (parts & SCA_DUP_CFG_COMMANDS) {
        if (!sink.Begin("CommandList") || !(kept ? WriteCommandsKept(kept) : m_commandList.Write(sink)) ||
            !sink.End()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupConfigUser::Serialize: Cannot serialize command list");
            return 0;
        }
    }
    SCA_ConfigObj lists;
    return SerializeLists(&lists, secretForm) && sink.TakeEntries(&lists);
}

int SCA_DupConfigUser::SerializeLists(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    SCA_ConfigObj* c = nullptr;
    if (m_soundList.Count() > 0 && (!(c = obj->AddConfigObj("SoundList")) || !m_soundList.Serialize(c, secretForm))) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupConfigUser::Serialize: Cannot serialize sound list");
        return 0;
    }
    if (m_periodicJobs.Count() > 0 &&
        (!(c = obj->AddConfigObj("PeriodicJobs")) || !m_periodicJobs.Serialize(c, secretForm))) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupConfigUser::Serialize: Cannot serialize periodic jobs");
        return 0;
    }
    if (m_netShares.Count() > 0 && (!(c = obj->AddConfigObj("NetShares")) || !m_netShares.Serialize(c, secretForm))) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupConfigUser::Serialize: Cannot serialize network shares");
        return 0;
    }
    if (m_customRules.Count() > 0 && (!(c = obj->AddConfigObj("CustomRules")) || !m_customRules.Serialize(c))) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupConfigUser::Serialize: Cannot serialize custom rules");
        return 0;
    }
    if (m_spaceMonitors.Count() > 0 &&
        (!(c = obj->AddConfigObj("SpaceMonitors")) || !m_spaceMonitors.Serialize(c, 0))) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupConfigUser::Serialize: Cannot serialize space monitors");
        return 0;
    }
    if (m_customConfigs.GetFieldCount() > 0 && (c = obj->AddConfigObj("CustomConfigs")))
        c->SetContent(&m_customConfigs);
    return 1;
}

int SCA_DupConfigUser::FixConfigVersion(const char*, SCA_ConfigObj*, int* changed)
{
    if (changed)
        *changed = 0;
    return 1;
}

int SCA_DupConfigUser::ValidateVersionChange(SPP_Config*)
{
    return 1;
}

int SCA_DupConfigUser::Deserialize(SPP_Config* config, SCA_ConfigObj* obj, SCA_ULONG flags)
{
    DropKeptRecords();
    if (!obj || !SPP_ConfigUser::Deserialize(obj, SCA_DUP_CFG_ALL))
        return 0;
    // Whatever cannot be read is left out, so the next save would write the
    // configuration without it: the file as it was is kept first.
    bool dropped = false;
    SCA_ConfigObj* c = nullptr;
    if (obj->GetField("PeriodicJobs", &c) && !m_periodicJobs.Deserialize(c)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupConfigUser::Deserialize: Cannot deserialize periodic jobs");
        m_periodicJobs.ClearAll();
        dropped = true;
    }
    if (obj->GetField("NetShares", &c) && !m_netShares.Deserialize(c)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupConfigUser::Deserialize: Cannot deserialize network shares");
        m_netShares.ClearAll();
        dropped = true;
    }
    if (obj->GetField("CustomRules", &c) && !m_customRules.Deserialize(c)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupConfigUser::Deserialize: Cannot deserialize custom rules");
        m_customRules.ClearAll();
        dropped = true;
    }
    const bool otherVersion = std::strcmp(GetSavedProductVersion(), SPP_PRODUCT_VERSION) != 0;
    if (otherVersion) {
        int changed = 0;
        if (!FixConfigVersion(GetSavedProductVersion(), obj, &changed))
            return 0;
    }
    SCA_ULONG skipped = 0;
    if ((flags & SCA_DUP_CFG_COMMANDS) && obj->GetField("CommandList", &c)) {
        if (!m_commandList.Deserialize(c, &skipped)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupConfigUser::Deserialize: Cannot deserialize command list");
            m_commandList.ClearAll();
            dropped = true;
        } else if (skipped) {
            dropped = true;
        }
    }
    if ((flags & SCA_DUP_CFG_SPACE_MONITORS) && obj->GetField("SpaceMonitors", &c) &&
        !m_spaceMonitors.Deserialize(c, 0)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupConfigUser::Deserialize: Cannot deserialize space monitors");
        m_spaceMonitors.ClearAll();
        dropped = true;
    }
    if (dropped && !KeepConfigFileAside("could not be read in full"))
        return 0;
    if (obj->GetField("SoundList", &c) && !m_soundList.Deserialize(c)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupConfigUser::Deserialize: Cannot deserialize sound list");
        return 0;
    }
    bool mustSave = false;
    SCA_ULONG productType = config ? config->GetProductType() : GetProductType();
    if (m_soundList.Count() == 0 && IsSoundProduct(productType)) {
        m_soundList.Init(config);
        mustSave = true;
    }
    if ((flags & SCA_DUP_CFG_CUSTOM_CONFIGS) && obj->GetField("CustomConfigs", &c) && !m_customConfigs.SetContent(c)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupConfigUser::Deserialize: Cannot deserialize custom config object");
        return 0;
    }
    if (otherVersion) {
        if (!ValidateVersionChange(config))
            return 0;
        if (!KeepConfigFileAside("was written by another product version"))
            return 0;
        // Stored back in the current form, so it is converted only once.
        GetSavedProductVersion(SPP_PRODUCT_VERSION);
        mustSave = true;
    }
    if (mustSave) {
        SCA_ULONG error = 0;
        if (!SaveConfig(&error))
            return 0;
    }
    return 1;
}

bool SCA_DupConfigUser::FindSealed(SCA_ConfigObj* obj, const SPP_SealedFound& found)
{
    if (!obj)
        return true;
    if (!SPP_ConfigUser::FindSealed(obj, found))
        return false;
    SCA_ConfigObj* c = nullptr;
    return !obj->GetField("NetShares", &c) || spp_find_sealed_in_list<SCA_NetShareInfo>(c, found);
}

int SCA_DupConfigUser::SerializeWhole(SCA_ConfigObj* obj, SCA_ULONG secretForm)
{
    if (!Serialize(obj, secretForm))
        return 0;
    for (const OptionalList& list : kOptionalLists) {
        SCA_ConfigObj* present = nullptr;
        if (!obj->GetField(list.name, &present) && !obj->AddConfigObj(list.name)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupConfigUser::SerializeWhole: Cannot add list %s", list.name);
            return 0;
        }
    }
    return 1;
}

void SCA_DupConfigUser::ClearListsAbsentFrom(SCA_ConfigObj* obj, SCA_ULONG flags)
{
    for (const OptionalList& list : kOptionalLists) {
        SCA_ConfigObj* present = nullptr;
        if ((list.flag == 0 || (flags & list.flag)) && !obj->GetField(list.name, &present))
            list.clear(*this);
    }
}

int SCA_DupConfigUser::KeepConfigFileAside(const char* why)
{
    const char* path = GetConfigFileName();
    if (m_fileKeptAside || !path[0] || access(path, F_OK) != 0)
        return 1;
    std::string aside;
    if (!SCA_ConfigObj::KeepAside(path, 0, &aside)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupConfigUser::LoadConfig: Configuration file %s %s; cannot keep a copy: %s",
                   path, why, std::strerror(errno));
        return 0;
    }
    m_fileKeptAside = true;
    SCA_REPORT(SCA_LEVEL_ERROR,
               "SCA_DupConfigUser::LoadConfig: Configuration file %s %s; the file as it was is kept as %s", path, why,
               aside.c_str());
    return 1;
}

namespace {

// 1 when the dotted version text a is above b ("18.10" above "18.9").
bool IsNewerVersion(const char* a, const char* b)
{
    while (*a || *b) {
        char* endA = nullptr;
        char* endB = nullptr;
        unsigned long x = std::strtoul(a, &endA, 10);
        unsigned long y = std::strtoul(b, &endB, 10);
        if (x != y)
            return x > y;
        a = *endA == '.' ? endA + 1 : endA;
        b = *endB == '.' ? endB + 1 : endB;
        if (endA == a && endB == b && !std::isdigit(static_cast<unsigned char>(*a)) &&
            !std::isdigit(static_cast<unsigned char>(*b)))
            break;
    }
    return false;
}

// The entries (child objects) of one list of a configuration tree.
SCA_ULONG EntriesOf(SCA_ConfigObj* obj, const char* list)
{
    SCA_ConfigObj* c = nullptr;
    if (!obj->GetField(list, &c) || !c)
        return 0;
    SCA_ULONG n = 0;
    for (SCA_Field* f = c->GetHead(); f; f = f->GetNext())
        if (f->IsConfigObj())
            ++n;
    return n;
}

// The lists of a configuration tree: what each entry is, and the fields a
// list holds beside its entries (for the lists read by id, the next id; for
// the monitors, their status too). An entry is a child object, named
// entryName when one is given.
struct ListShape {
    const char* list;
    const char* what;
    const char* entryName;
    const char* const* fields;
};

constexpr const char* kNoFields[] = {nullptr};
constexpr const char* kIdListFields[] = {"NextId", nullptr};
constexpr const char* kMonitorFields[] = {"NextId", "MonitorsStatus", nullptr};

const ListShape kListShapes[] = {
    {"CommandList", "search command", nullptr, kNoFields},
    {"UserList", "user", nullptr, kIdListFields},
    {"NetShares", "network share", nullptr, kIdListFields},
    {"SpaceMonitors", "disk-space monitor", nullptr, kMonitorFields},
    {"PeriodicJobs", "periodic job", nullptr, kIdListFields},
    {"SoundList", "sound", nullptr, kIdListFields},
    {"CustomRules", "custom rule list", "RuleList", kNoFields},
};

bool IsListField(const ListShape& shape, const char* name)
{
    for (const char* const* f = shape.fields; *f; ++f)
        if (std::strcmp(*f, name) == 0)
            return true;
    return false;
}

// Why the lists of the tree are not as a configuration writes them, or "":
// a list that is not an object or comes twice, or a child of a list that is
// neither one of its entries nor one of its fields (a field line in place
// of an entry: read, the entry would be gone without a word).
std::string MisshapenList(SCA_ConfigObj* obj)
{
    for (const ListShape& shape : kListShapes) {
        SCA_ConfigObj* list = nullptr;
        int seen = 0;
        for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
            if (std::strcmp(f->GetName(), shape.list) != 0)
                continue;
            if (!f->IsConfigObj())
                return std::string("the backup's ") + shape.list + " is not a list";
            if (++seen > 1)
                return std::string("the backup holds ") + shape.list + " twice";
            list = static_cast<SCA_ConfigObj*>(f);
        }
        if (!list)
            continue;
        // Entries known by their name (commands) or id (the other lists)
        // are one each: a server refuses a list that repeats one.
        std::set<std::string> keys;
        for (SCA_Field* f = list->GetHead(); f; f = f->GetNext()) {
            const bool entry =
                f->IsConfigObj() && (!shape.entryName || std::strcmp(f->GetName(), shape.entryName) == 0);
            if (!entry && !(!f->IsConfigObj() && IsListField(shape, f->GetName())))
                return std::string("the backup's ") + shape.list + " holds an entry \"" + SCA_ShownName(f->GetName()) +
                       "\" that is not a " + shape.what;
            if (entry && !shape.entryName && !keys.insert(f->GetName()).second)
                return std::string("the backup's ") + shape.list + " holds two " + shape.what + "s " +
                       (std::strcmp(shape.list, "CommandList") == 0 ? "named \"" : "of the id \"") +
                       SCA_ShownName(f->GetName()) + "\"";
        }
    }
    return {};
}

// The first job listed under another id than the one it names, as
// "periodic job <place> has the id "<as written>"", or "". Jobs are found by
// the id they name; one whose id does not read is found by none.
std::string MisnumberedJob(SCA_PeriodicJobs* jobs, SCA_ConfigObj* obj)
{
    SCA_ConfigObj* list = nullptr;
    if (!obj->GetField("PeriodicJobs", &list) || !list)
        return {};
    SCA_Field* written = list->GetHead();
    SCA_ULONG place = 0;
    for (auto& item : *jobs) {
        ++place;
        while (written && !written->IsConfigObj())
            written = written->GetNext();
        if (!written)
            break;
        const char* id = static_cast<SCA_ConfigObj*>(written)->GetFieldText("JobId");
        written = written->GetNext();
        if (item.element && item.element->GetJobId() != item.id)
            return "periodic job " + std::to_string(place) + " has the id \"" + SCA_ShownName(id ? id : "") + "\"";
    }
    return {};
}

// The first entry of a list whose name is empty, as "<what> <place>", or "".
template <class List, class NameOf>
std::string UnnamedEntry(List* list, const char* what, NameOf nameOf)
{
    SCA_ULONG place = 0;
    for (auto& item : *list) {
        ++place;
        const char* name = item.element ? nameOf(item.element) : nullptr;
        if (!name || !*name)
            return std::string(what) + " " + std::to_string(place);
    }
    return {};
}

// Two commands of one name, as the commands were read (a name is cut to its
// buffer), each list entry read in order: "CommandList holds two search
// commands named "<name>" (entries "<entry>" and "<entry>")", or "". Every
// operation finds a command by its name, so the second would be out of
// reach.
std::string CommandNamedTwice(SCA_DupCommandList* commands, SCA_ConfigObj* obj)
{
    SCA_ConfigObj* list = nullptr;
    if (!obj->GetField("CommandList", &list) || !list)
        return {};
    std::map<std::string, std::string> entryOf;
    SCA_Field* entry = list->GetHead();
    for (auto& item : *commands) {
        while (entry && !entry->IsConfigObj())
            entry = entry->GetNext();
        if (!entry || !item.element)
            break;
        const std::string name = item.element->GetName();
        auto [seen, added] = entryOf.emplace(name, entry->GetName());
        if (!added)
            return "CommandList holds two search commands named \"" + SCA_ShownName(name) + "\" (entries \"" +
                   SCA_ShownName(seen->second) + "\" and \"" + SCA_ShownName(entry->GetName()) + "\")";
        entry = entry->GetNext();
    }
    return {};
}

} // namespace

std::string SCA_DupConfigUser::CommandsNamedTwice(SPP_Config* config, SCA_ConfigObj* obj)
{
    SCA_ConfigObj* list = nullptr;
    if (!obj || !obj->GetField("CommandList", &list) || !list)
        return {};
    SCA_DupConfigUser trial(config, nullptr);
    if (!trial.GetStatus() || !trial.GetCommandList()->Deserialize(list))
        return {};
    return CommandNamedTwice(trial.GetCommandList(), obj);
}

int SCA_DupConfigUser::CheckBackup(SPP_Config* config, SCA_ConfigObj* obj, SCA_ULONG fileVersion, std::string* reason)
{
    auto refuse = [reason](const std::string& why) {
        if (reason)
            *reason = why;
        return 0;
    };
    if (!obj)
        return refuse("the backup holds no configuration");
    if (fileVersion > SCA_DUP_CONFIG_FILE_VERSION)
        return refuse("the backup file is of version " + std::to_string(fileVersion) +
                      ", newer than this server reads (" + std::to_string(SCA_DUP_CONFIG_FILE_VERSION) + ")");
    if (std::string shape = MisshapenList(obj); !shape.empty())
        return refuse(shape);
    SCA_DupConfigUser trial(config, nullptr);
    if (!trial.GetStatus() || !trial.Deserialize(config, obj, SCA_DUP_CFG_ALL))
        return refuse("the backup's configuration cannot be read");
    const char* written = obj->GetFieldText("SavedProductVersion");
    if (written && IsNewerVersion(written, SPP_PRODUCT_VERSION))
        return refuse(std::string("the backup was written by product version ") + SCA_ShownText(written) +
                      ", newer than this server (" + SPP_PRODUCT_VERSION + ")");
    struct Count {
        const char* list;
        const char* what;
        SCA_ULONG read;
    };
    const Count counts[] = {
        {"CommandList", "search commands", trial.GetCommandList()->Count()},
        {"UserList", "users", trial.GetUserList()->Count()},
        {"NetShares", "network shares", trial.GetNetShares()->Count()},
        {"SpaceMonitors", "disk-space monitors", trial.GetSpaceMonitors()->Count()},
        {"PeriodicJobs", "periodic jobs", trial.GetPeriodicJobs()->Count()},
        {"CustomRules", "custom rule lists", trial.GetCustomRules()->Count()},
    };
    for (const Count& c : counts) {
        SCA_ULONG held = EntriesOf(obj, c.list);
        if (held != c.read)
            return refuse("the backup holds " + std::to_string(held) + " " + c.what + ", of which only " +
                          std::to_string(c.read) + " can be read");
    }
    std::string unnamed =
        UnnamedEntry(trial.GetCommandList(), "search command", [](SCA_DupCommand* e) { return e->GetName(); });
    if (unnamed.empty())
        unnamed = UnnamedEntry(trial.GetUserList(), "user", [](SCA_SppUser* e) { return e->GetUserNameA(); });
    if (unnamed.empty())
        unnamed =
            UnnamedEntry(trial.GetNetShares(), "network share", [](SCA_NetShareInfo* e) { return e->GetShareName(); });
    if (unnamed.empty())
        unnamed =
            UnnamedEntry(trial.GetSpaceMonitors(), "disk-space monitor", [](SCA_SpaceMon* e) { return e->GetPath(); });
    if (unnamed.empty())
        unnamed =
            UnnamedEntry(trial.GetPeriodicJobs(), "periodic job", [](SCA_PeriodicJob* e) { return e->GetJobName(); });
    if (!unnamed.empty())
        return refuse("the backup's " + unnamed + " has no name");
    if (std::string twice = CommandNamedTwice(trial.GetCommandList(), obj); !twice.empty())
        return refuse("the backup's " + twice);
    if (std::string job = MisnumberedJob(trial.GetPeriodicJobs(), obj); !job.empty())
        return refuse("the backup's " + job);
    // The ports as every door checks them (a backup sets both): both on one
    // port, the web interface could not start; one of 0, the server would
    // listen wherever the system puts it. Refused here, before any door
    // stops a search to take the backup.
    switch (SPP_CheckServerPorts({trial.GetServerControlPort(), trial.GetWebAccessPort()}, nullptr)) {
    case SPP_PORTS_CLASH:
        return refuse("the backup's server control port and web access port are both " +
                      std::to_string(trial.GetServerControlPort()));
    case SPP_PORTS_CONTROL_ZERO:
        return refuse("the backup's server control port is 0: the server control port must be a number from 1 to "
                      "65535");
    case SPP_PORTS_WEB_ZERO:
        return refuse("the backup's web access port is 0: the web access port must be a number from 1 to 65535");
    default: break;
    }
    // A monitor watches a full path or a share, as the monitor editor and
    // the server's monitor operations take it: a relative one would be read
    // from wherever the server runs.
    SCA_ULONG place = 0;
    for (auto& item : *trial.GetSpaceMonitors()) {
        ++place;
        if (item.element && !SCA_SpaceMon::IsWatchablePath(item.element->GetPath()))
            return refuse("the backup's disk-space monitor " + std::to_string(place) +
                          " watches a path that is not a full path - " + SCA_ShownText(item.element->GetPath()));
    }
    // A command's rule that cannot be used would empty its searches, a save
    // name its run refuses would end each run with that error.
    for (auto& item : *trial.GetCommandList()) {
        std::string unusable;
        if (item.element && !item.element->CheckSettings(&unusable))
            return refuse("the backup's " + unusable);
    }
    return 1;
}

int SCA_DupConfigUser::SetConfig(SPP_Config* config, SCA_DupConfigUser* other, SCA_ULONG flags)
{
    DropKeptRecords();
    if (!other)
        return 0;
    SCA_ConfigObj tmp("UserConfig");
    // A copy within the process: the secrets travel as they are.
    if (!other->Serialize(&tmp, SPP_SECRET_CLEAR))
        return 0;
    m_fileKeptAside = false;
    SPP_SecretsRead inFlight(false);
    int read = Deserialize(config, &tmp, flags);
    m_fileKeptAside = false;
    return read;
}

SCA_DupConfigUser* SCA_DupConfigUser::Clone(SPP_Config* config)
{
    std::unique_ptr<SCA_DupConfigUser> copy(new (std::nothrow) SCA_DupConfigUser(config, GetSettings()));
    if (!copy || !copy->GetStatus()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create SCA_DupConfigUser");
        return nullptr;
    }
    copy->SetConfig(config, this, SCA_DUP_CFG_ALL);
    return copy.release();
}

int SCA_DupConfigUser::SetDefaultReportsDirectory(SPP_Config* config)
{
    SCA_ULONG productType = config ? config->GetProductType() : GetProductType();
    std::string base;
    if (SPP_IsServer(productType) && config && config->GetRootDir()[0]) {
        base = config->GetRootDir();
    } else {
        // Every product keeps its reports in the data root.
        base = SCA_GetDataRootPath();
        if (base.empty()) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_ClsConfigUser::LoadConfig: Cannot get user app-config directory");
            return 0;
        }
    }
    SetReportsDirectory(SCA_JoinPath(base, "reports").c_str());
    return 1;
}

int SCA_DupConfigUser::LoadConfig(SPP_Config* config, SCA_ULONG* error)
{
    DropKeptRecords();
    if (error)
        *error = SCA_CFG_ERR_NONE;
    if (!GetConfigFileName()[0]) {
        if (error)
            *error = SCA_CFG_ERR_NOT_FOUND;
        return 0;
    }
    SCA_ConfigObj obj("DupConf");
    if (!obj.Load(GetConfigFileName(), SCA_DUP_CONFIG_FILE_TYPE, error))
        return 0;
    m_fileKeptAside = false;
    const SCA_UINT64 savedBefore = GetLastReadingNumber();
    SPP_SecretsRead secrets;
    int read = Deserialize(config, &obj, SCA_DUP_CFG_ALL);
    // A file of another version is written again in this one, unless a
    // sealed password in it did not open: that save would lose it for good.
    const bool rewrite = obj.GetFileVersion() != SCA_DUP_CONFIG_FILE_VERSION && secrets.Unopened() == 0;
    if (read && rewrite && !KeepConfigFileAside("has another file version"))
        read = 0;
    m_fileKeptAside = false;
    if (!read)
        return 0;
    if (rewrite) {
        SCA_ULONG saveError = 0;
        if (!SaveConfig(&saveError)) {
            if (error)
                *error = saveError;
            return 0;
        }
    }
    // A password read in clear is sealed at once, unless the load has
    // already saved the file; the configuration is used either way.
    if (secrets.InClear() && GetLastReadingNumber() == savedBefore) {
        SCA_ULONG saveError = 0;
        if (!secrets.MustSeal())
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_DupConfigUser::LoadConfig: Configuration file %s holds passwords in clear; not saved with "
                       "them sealed while other passwords in it cannot be decrypted",
                       GetConfigFileName());
        else if (SaveConfig(&saveError))
            SCA_REPORT(SCA_LEVEL_INFO,
                       "SCA_DupConfigUser::LoadConfig: Configuration file %s held passwords in clear; saved with them "
                       "sealed",
                       GetConfigFileName());
        else
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_DupConfigUser::LoadConfig: Configuration file %s holds passwords in clear and cannot be "
                       "saved with them sealed; they stay in clear until the next save",
                       GetConfigFileName());
    }
    if (GetAdvancedOption("Enable Crash Log File"))
        GetCrashLog()->Init(config, this);
    return SetDefaultReportsDirectory(config);
}

int SCA_DupConfigUser::LoadOrCreateConfig(SPP_Config* config, SCA_ULONG* error)
{
    SCA_ULONG loadError = SCA_CFG_ERR_NONE;
    if (LoadConfig(config, &loadError))
        return 1;
    const char* path = GetConfigFileName();
    if (!path[0]) {
        if (error)
            *error = loadError;
        return 0;
    }
    if (loadError == SCA_CFG_ERR_NONE && access(path, F_OK) == 0) {
        // Well-formed but not readable as a configuration: kept aside like a
        // damaged file before the defaults take its place.
        std::string aside;
        if (!SCA_ConfigObj::KeepAside(path, 1, &aside)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupConfigUser::LoadConfig: cannot keep %s aside: %s", path,
                       std::strerror(errno));
            if (error)
                *error = SCA_CFG_ERR_IO;
            return 0;
        }
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupConfigUser::LoadConfig: Configuration file %s cannot be read; kept as %s",
                   path, aside.c_str());
    } else if (loadError != SCA_CFG_ERR_NOT_FOUND && loadError != SCA_CFG_ERR_FORMAT) {
        if (error)
            *error = loadError;
        return 0;
    }
    // Never write over a file that is still there.
    if (access(path, F_OK) == 0) {
        if (error)
            *error = loadError != SCA_CFG_ERR_NONE ? loadError : SCA_CFG_ERR_IO;
        return 0;
    }
    InitBaseDefaults();
    SetDefaultAccount(config);
    m_commandList.ClearAll();
    m_customRules.ClearAll();
    m_periodicJobs.ClearAll();
    m_soundList.ClearAll();
    if (!InitDefConfig(config) || !SetDefaultReportsDirectory(config))
        return 0;
    return SaveConfig(error);
}

int SCA_DupConfigUser::InitDefConfig(SPP_Config* config)
{
    DropKeptRecords();
    if (!config)
        config = GetProductConfig();
    SCA_ULONG productType = config ? config->GetProductType() : GetProductType();
    SetLayoutId(0);
    SetGuiGeometry("");
    if (!ValidateShortcuts(productType, 1))
        return 0;
    if (!InitDefaultAdvancedOptions(productType))
        return 0;
    m_netShares.ClearAll();
    m_spaceMonitors.ClearAll();
    m_customConfigs.Clear();
    if (!SPP_IsServer(productType) && !m_commandList.IsCommandExists(kDefaultProfile)) {
        std::unique_ptr<SCA_DupCommand> command(new (std::nothrow) SCA_DupCommand(this));
        if (!command || !command->GetStatus())
            return 0;
        command->SetName(kDefaultProfile);
        char dir[SCA_PATH_SIZE];
        if (!SCA_GetUserDir(dir, sizeof(dir)))
            SCA_GetSystemDisk(dir, sizeof(dir));
        command->AddInputDir(dir);
        SCA_ULONG id = 0;
        if (!m_commandList.AddCommand(command.get(), &id))
            return 0;
    }
    SetMaxReportFiles(100);
    SetMaxReportsInDatabase(1000000);
    SCA_USHORT control = config ? config->GetControlPort() : SPP_GetControlPort(productType);
    SCA_USHORT web = config ? config->GetWebAccessPort() : SPP_GetWebAccessPort(productType);
    SetServerControlPort(control);
    SetConnectControlPort(control);
    SetWebAccessPort(web);
    SetDefaultAccount(config);
    SetConnectHostName("localhost");
    return 1;
}

int SCA_DupConfigUser::ValidateShortcuts(SCA_ULONG productType, int reset)
{
    const bool server = SPP_IsServer(productType) != 0;
    if (reset)
        ClearShortcuts();
    const SCA_ULONG* ids = server ? kServerShortcuts : kDesktopShortcuts;
    std::size_t count = server ? std::size(kServerShortcuts) : std::size(kDesktopShortcuts);
    for (std::size_t i = 0; i < count; ++i) {
        const KeyRow* row = FindKey(ids[i]);
        const char* key = row ? (server ? row->serverKey : row->desktopKey) : nullptr;
        ValidateShortcut(ids[i], key ? key : "", reset);
    }
    return 1;
}

int SCA_DupConfigUser::GetCommandByKey(const char* key, SPP_Command** command)
{
    SCA_DupCommand* found = nullptr;
    if (!m_commandList.GetCommandByKey(key, &found))
        return 0;
    if (command)
        *command = found;
    return 1;
}

int SCA_DupConfigUser::GetDefaultAdvancedOptions(SCA_ULONG productType, tagSPP_ADVANCED_OPTION* options,
                                                 SCA_ULONG capacity, SCA_ULONG* count)
{
    const bool server = SPP_IsServer(productType) != 0;
    SCA_ULONG n = 0;
    for (const OptionRow& row : kOptions) {
        if (server && row.desktopOnly)
            continue;
        if (!options || n >= capacity)
            break;
        sca_set_record_text(options[n].name, sizeof(options[n].name), row.name);
        options[n].value = row.value;
        ++n;
    }
    if (count)
        *count = n;
    return 1;
}

SCA_ULONG SCA_DupConfigUser::GetCommandCount()
{
    return m_commandList.Count();
}

const char* SCA_DupConfigUser::GetKeyDescription(SCA_ULONG cmdId)
{
    const KeyRow* row = FindKey(cmdId);
    return row ? row->description : "";
}

int SCA_DupConfigUser::GetCommand(const char* name, SCA_DupCommand** command)
{
    return m_commandList.GetCommand(name, command);
}

int SCA_DupConfigUser::GetCommand(SCA_ULONG id, SCA_DupCommand** command)
{
    return m_commandList.GetCommand(id, command);
}

int SCA_DupConfigUser::IsCommandExists(const char* name)
{
    return m_commandList.IsCommandExists(name);
}
