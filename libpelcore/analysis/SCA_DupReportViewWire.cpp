// The view's wire form: one configuration-object tree with the reports, the
// hosts with their inputs, the users, the input and label entries and the
// history charts, in that order. Entries keep their stored ids.
#include "SCA_DupReportView.h"

#include "SCA_Report.h"
#include "SCA_Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>
#include <sys/mman.h>
#include <unordered_map>

namespace {

// The messages of one list's writer; a step without a message fails
// silently.
struct ListTexts {
    const char* invalid;
    const char* cannotCreate;
    const char* cannotSerialize;
};

// Writes the child name with one child per element, named by its id in
// decimal, filled by write. Stops at the first step that fails.
template <class T, class IdOf, class Write>
int WriteList(SCA_ConfigObj* object, const char* name, SCA_List<T>* elements, const ListTexts& texts, IdOf idOf,
              Write write)
{
    SCA_ConfigObj* list = object->AddConfigObj(name);
    if (!list) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", texts.invalid);
        return 0;
    }
    char childName[16];
    for (auto& item : *elements) {
        std::snprintf(childName, sizeof(childName), SCA_FMT_UL, idOf(item.element));
        SCA_ConfigObj* child = list->AddConfigObj(childName);
        if (!child) {
            SCA_REPORT(SCA_LEVEL_ERROR, "%s", texts.cannotCreate);
            return 0;
        }
        if (!write(item.element, child)) {
            if (texts.cannotSerialize)
                SCA_REPORT(SCA_LEVEL_ERROR, "%s", texts.cannotSerialize);
            return 0;
        }
    }
    return 1;
}

// Calls read for every child object of the child named name; a missing
// child is no error.
template <class F>
int ForEachChild(SCA_ConfigObj* object, const char* name, F read)
{
    SCA_ConfigObj* list = nullptr;
    if (!object->GetField(name, &list) || !list)
        return 1;
    for (SCA_Field* f = list->GetHead(); f; f = f->GetNext())
        if (f->IsConfigObj() && !read(static_cast<SCA_ConfigObj*>(f)))
            return 0;
    return 1;
}

// Reads the input or label entries under name into list: Id, Reports and
// Selected (1 when absent) for every entry, then the entry's own texts by
// readTexts, which returns the entry's item name. Each entry comes zeroed
// from allocate (nullptr: no memory); one not taken into the list is handed
// to release.
template <class Entry, class Allocate, class Release, class ReadTexts>
int ReadEntries(SCA_ConfigObj* object, const char* name, SCA_List<Entry*>* list, const char* cannotAlloc,
                Allocate allocate, Release release, ReadTexts readTexts)
{
    return ForEachChild(object, name, [&](SCA_ConfigObj* child) {
        Entry* e = allocate();
        if (!e) {
            SCA_REPORT(SCA_LEVEL_ERROR, "%s", cannotAlloc);
            return 0;
        }
        SCA_LONG selected = 1;
        child->GetField("Id", &e->Id);
        child->GetField("Reports", &e->Reports);
        child->GetField("Selected", &selected);
        e->Selected = static_cast<SCA_ULONG>(selected);
        const char* itemName = readTexts(child, e);
        if (!list->AddItemToTail(e, itemName, e->Id)) {
            release(e);
            return 0;
        }
        return 1;
    });
}

// The children of the child named name that are objects.
std::size_t CountChildObjects(SCA_ConfigObj* object, const char* name)
{
    SCA_ConfigObj* list = nullptr;
    std::size_t n = 0;
    if (object->GetField(name, &list) && list)
        for (SCA_Field* f = list->GetHead(); f; f = f->GetNext())
            n += f->IsConfigObj() ? 1 : 0;
    return n;
}

// The owner records under the hosts' inputs: Hosts / host / InputList /
// input / Users / owner list / record.
std::size_t CountOwnerRecords(SCA_ConfigObj* object)
{
    std::size_t n = 0;
    ForEachChild(object, "Hosts", [&](SCA_ConfigObj* host) {
        return ForEachChild(host, "InputList", [&](SCA_ConfigObj* input) {
            return ForEachChild(input, "Users", [&](SCA_ConfigObj* owners) {
                for (SCA_Field* f = owners->GetHead(); f; f = f->GetNext())
                    n += f->IsConfigObj() ? 1 : 0;
                return 1;
            });
        });
    });
    return n;
}

constexpr std::size_t kHugePageBytes = 2 * 1024 * 1024;

} // namespace

bool SCA_DupReportView::EntryBlock::Holds(const void* entry) const
{
    const auto at = reinterpret_cast<std::uintptr_t>(entry);
    const auto first = reinterpret_cast<std::uintptr_t>(m_data);
    return m_data && at >= first && at < first + m_bytes;
}

char* SCA_DupReportView::EntryBlock::Take(std::size_t count, std::size_t size)
{
    Release();
    if (count == 0)
        return nullptr;
    const std::size_t used = count * size;
    if (used < kHugePageBytes) {
        // Too small to be worth a huge page of its own.
        m_data = static_cast<char*>(std::calloc(count, size));
        m_bytes = m_data ? used : 0;
        return m_data;
    }
    // Whole huge pages from a huge-page boundary, so that all of it can be
    // backed by them; the kernel only takes the advice when it can (small
    // pages work the same). The mapping comes zeroed.
    const std::size_t bytes = (used + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    const std::size_t span = bytes + kHugePageBytes;
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    if (aligned > start)
        munmap(p, aligned - start);
    if (const std::size_t tail = start + span - (aligned + bytes))
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    m_data = reinterpret_cast<char*>(aligned);
    m_bytes = bytes;
    m_mapped = true;
    return m_data;
}

void SCA_DupReportView::EntryBlock::Release()
{
    if (m_mapped)
        munmap(m_data, m_bytes);
    else
        std::free(m_data);
    m_data = nullptr;
    m_bytes = 0;
    m_mapped = false;
}

int SCA_DupReportView::Serialize(SCA_ConfigObj* o)
{
    if (!o || !o->AddField("ViewId", m_viewId) || !o->AddField("ReportsMode", m_reportsMode))
        return 0;
    return SerializeReports(o) && SerializeHosts(o) && SerializeUsers(o) && SerializeInputs(o) && SerializeLabels(o) &&
           SerializeCharts(o);
}

int SCA_DupReportView::SerializeReports(SCA_ConfigObj* o)
{
    return WriteList(
        o, "Reports", &m_reports,
        ListTexts{"SCA_DupReportView::SerializeReports: report list config object is invalid",
                  "SCA_DupReportView::SerializeReports: Cannot create report info config object",
                  "SCA_DupReportView::SerializeReports: Cannot serialize report info object"},
        [](SCA_DupReportInfo* info) { return info->GetReportId(); },
        [](SCA_DupReportInfo* info, SCA_ConfigObj* child) { return info->Serialize(child); });
}

int SCA_DupReportView::SerializeHosts(SCA_ConfigObj* o)
{
    return WriteList(
        o, "Hosts", &m_hosts,
        ListTexts{"SCA_DupReportView::SerializeHosts: host list config object is invalid",
                  "SCA_DupReportView::SerializeHosts: Cannot create report host config object",
                  "SCA_DupReportView::SerializeHosts: Cannot serialize report host object"},
        [](SCA_DupReportHost* host) { return host->GetHostId(); },
        [](SCA_DupReportHost* host, SCA_ConfigObj* child) { return host->Serialize(child); });
}

int SCA_DupReportView::SerializeUsers(SCA_ConfigObj* o)
{
    return WriteList(
        o, "Users", &m_users,
        ListTexts{"SCA_DupReportView::SerializeUsers: User list config object is invalid",
                  "SCA_DupReportView::SerializeUsers: Cannot create report user config object",
                  "SCA_DupReportView::SerializeUsers: Cannot serialize report user object"},
        [](SCA_DupReportUser* user) { return user->GetUserId(); },
        [](SCA_DupReportUser* user, SCA_ConfigObj* child) { return user->Serialize(child); });
}

int SCA_DupReportView::SerializeInputs(SCA_ConfigObj* o)
{
    return WriteList(
        o, "Inputs", &m_inputs,
        ListTexts{"SCA_DupReportView::SerializeInputs: Input list config object is invalid",
                  "SCA_DupReportView::SerializeInputs: Cannot create input info config object", nullptr},
        [](tagSCA_DUP_INPUT_INFO* e) { return e->Id; },
        [](tagSCA_DUP_INPUT_INFO* e, SCA_ConfigObj* child) {
            return child->AddField("Id", e->Id) && child->AddField("Reports", e->Reports) &&
                   child->AddField("Selected", static_cast<SCA_LONG>(e->Selected)) &&
                   child->AddField("Signature", e->Signature) && child->AddField("Description", e->Description);
        });
}

int SCA_DupReportView::SerializeLabels(SCA_ConfigObj* o)
{
    return WriteList(
        o, "Labels", &m_labels,
        ListTexts{"SCA_DupReportView::SerializeLabels: Label list config object is invalid",
                  "SCA_DupReportView::SerializeLabels: Cannot create label info config object", nullptr},
        [](tagSCA_DUP_LABEL_INFO* e) { return e->Id; },
        [](tagSCA_DUP_LABEL_INFO* e, SCA_ConfigObj* child) {
            return child->AddField("Id", e->Id) && child->AddField("Reports", e->Reports) &&
                   child->AddField("Selected", static_cast<SCA_LONG>(e->Selected)) &&
                   child->AddField("Value", e->Value);
        });
}

int SCA_DupReportView::SerializeCharts(SCA_ConfigObj* o)
{
    return WriteList(
        o, "Charts", &m_charts,
        ListTexts{"SCA_DupReportView::SerializeCharts: config object is invalid",
                  "SCA_DupReportView::SerializeCharts: Cannot create history chart config object",
                  "SCA_DupReportView::SerializeCharts: Cannot serialize history chart object"},
        [](SCA_DupHistoryChart* chart) { return chart->GetChartId(); },
        [](SCA_DupHistoryChart* chart, SCA_ConfigObj* child) { return chart->Serialize(child); });
}

// --- Reading back. -----------------------------------------------------------

int SCA_DupReportView::Deserialize(SCA_ConfigObj* o)
{
    ClearAll();
    if (!o)
        return 0;
    o->GetField("ViewId", &m_viewId);
    o->GetField("ReportsMode", &m_reportsMode);
    // The input and label entries and the users before the hosts, which
    // note theirs as they are read (see GetHostsNote and GetOwnersNote);
    // charts last: they name the reports by id.
    return DeserializeReports(o) && DeserializeInputs(o) && DeserializeLabels(o) && DeserializeUsers(o) &&
           DeserializeHosts(o) && DeserializeCharts(o);
}

int SCA_DupReportView::DeserializeReports(SCA_ConfigObj* o)
{
    return ForEachChild(o, "Reports", [this](SCA_ConfigObj* child) {
        std::unique_ptr<SCA_DupReportInfo> info(new (std::nothrow) SCA_DupReportInfo());
        if (!info) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportView::DeserializeReports: cannot create report info object");
            return 0;
        }
        if (!info->Deserialize(child) || !m_reports.AddItemToTail(info.get(), info->GetReportId())) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportView::DeserializeReports: Cannot deserialize report info object");
            return 0;
        }
        info.release();
        return 1;
    });
}

namespace {

// An entry of a view's input or label list with its place in the list.
template <class Entry>
struct PlacedEntry {
    Entry* entry = nullptr;
    SCA_ULONG place = SCA_NONE;
};

template <class Entry>
using EntryIndex = std::unordered_map<std::string_view, PlacedEntry<Entry>>;

// The first entry of each name of a view's input or label list, as a list
// lookup finds it; items without a name are left out.
template <class Entry>
EntryIndex<Entry> FirstEntryByName(SCA_List<Entry*>* list)
{
    EntryIndex<Entry> byName;
    byName.reserve(list->Count());
    SCA_ULONG place = 0;
    for (auto& item : *list) {
        if (item.name)
            byName.emplace(item.name, PlacedEntry<Entry>{item.element, place});
        ++place;
    }
    return byName;
}

// The entry named name with its place; a null entry and no place when the
// list has none of the name.
template <class Entry>
PlacedEntry<Entry> EntryNamed(const EntryIndex<Entry>& byName, const char* name)
{
    auto found = byName.find(name);
    return found == byName.end() ? PlacedEntry<Entry>{} : found->second;
}

} // namespace

namespace {

using UserPlaces = std::unordered_map<std::string_view, SCA_ULONG>;

// Each user's place in the view's users list by name, the first of a name
// ruling as a list lookup finds it (items without a name are left out), and
// the users in list order into note.
UserPlaces UserPlaceByName(SCA_List<SCA_DupReportUser*>* users, SCA_DupReportView::OwnersNote* note)
{
    std::unordered_map<std::string_view, SCA_ULONG> byName;
    byName.reserve(users->Count());
    note->users.clear();
    note->users.reserve(users->Count());
    for (auto& item : *users) {
        if (item.name)
            byName.emplace(item.name, static_cast<SCA_ULONG>(note->users.size()));
        note->users.push_back(item.element);
    }
    return byName;
}

// Notes what the analyses count of one host, into either note or both
// (see HostsNote and OwnersNote): both analyses count the report they take
// for an input (SCA_DupReportView::TakenReport), the users analysis its
// owners. Each input's entry, and the label
// of a report both count, is looked up once for both.
template <class InputIndex, class LabelIndex, class UserIndex>
void NoteHost(SCA_DupReportHost* host, const InputIndex& inputs, const LabelIndex& labels, const UserIndex* users,
              SCA_DupReportView::HostsNote* hostsNote, SCA_DupReportView::OwnersNote* ownersNote)
{
    const std::size_t firstInput = hostsNote ? hostsNote->inputs.size() : 0;
    for (auto& in : *host->GetInputs()) {
        SCA_DupReportInfo* const lastReport = SCA_DupReportView::TakenReport(in.element);
        SCA_UserList* owners = nullptr;
        if (ownersNote && lastReport &&
            (!in.element->GetUserLists()->GetItem(lastReport->GetReportId(), &owners) || !owners))
            owners = nullptr;
        SCA_DupReportInfo* const ownersReport = lastReport;
        if (!(hostsNote && lastReport) && !owners)
            continue;
        const PlacedEntry<tagSCA_DUP_INPUT_INFO> input = EntryNamed(inputs, in.element->GetInputSignature());
        tagSCA_DUP_LABEL_INFO* lastLabel = nullptr;
        if (hostsNote && lastReport) {
            lastLabel = EntryNamed(labels, lastReport->GetLabel()).entry;
            hostsNote->inputs.push_back(SCA_DupReportView::CountedInput{
                input.entry, lastLabel, lastReport->GetDupFiles(), input.place, lastReport->GetDiskSpace()});
        }
        if (!owners)
            continue;
        tagSCA_DUP_LABEL_INFO* label =
            hostsNote && ownersReport == lastReport ? lastLabel : EntryNamed(labels, ownersReport->GetLabel()).entry;
        SCA_DupReportView::CountedOwners counted{host, input.entry, label, input.place, ownersNote->shares.size(), 0};
        for (auto& o : *owners) {
            const SCA_UserInfo* info = o.element;
            if (!info)
                continue;
            auto found = users->find(info->GetUserName());
            if (found != users->end())
                ownersNote->shares.push_back(
                    SCA_DupReportView::OwnerShare{found->second, info->GetTotalFiles(), info->GetTotalSpace()});
        }
        counted.end = ownersNote->shares.size();
        ownersNote->inputs.push_back(counted);
    }
    if (hostsNote)
        hostsNote->hosts.push_back(SCA_DupReportView::CountedHost{host, firstInput, hostsNote->inputs.size()});
}

// The sums and named entries of a note whose inputs and shares are noted.
void SumOwners(SCA_DupReportView::OwnersNote* note)
{
    note->sums.assign(note->users.size(), SCA_DupReportView::OwnerSums{0, 0});
    for (const SCA_DupReportView::OwnerShare& share : note->shares) {
        SCA_DupReportView::OwnerSums& sums = note->sums[share.user];
        sums.files = SCA_AddSaturated(sums.files, share.files);
        sums.space = SCA_AddSaturated(sums.space, share.space);
    }
    note->namedInputPlaces.clear();
    note->namedLabels.clear();
    for (const SCA_DupReportView::CountedOwners& counted : note->inputs) {
        if (counted.inputPlace != SCA_NONE)
            note->namedInputPlaces.push_back(counted.inputPlace);
        note->namedLabels.push_back(counted.label);
    }
    std::vector<SCA_ULONG>& places = note->namedInputPlaces;
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    std::sort(note->namedLabels.begin(), note->namedLabels.end());
    note->namedLabels.erase(std::unique(note->namedLabels.begin(), note->namedLabels.end()), note->namedLabels.end());
}

} // namespace

SCA_DupReportView::OwnersNote SCA_DupReportView::CountOwners()
{
    const auto inputs = FirstEntryByName(&m_inputs);
    const auto labels = FirstEntryByName(&m_labels);
    OwnersNote note;
    const auto users = UserPlaceByName(&m_users, &note);
    note.hosts = m_hosts.Count();
    for (auto& item : m_hosts)
        NoteHost(item.element, inputs, labels, &users, nullptr, &note);
    SumOwners(&note);
    return note;
}

SCA_DupReportView::HostsNote SCA_DupReportView::CountHosts()
{
    const auto inputs = FirstEntryByName(&m_inputs);
    const auto labels = FirstEntryByName(&m_labels);
    HostsNote note;
    for (auto& item : m_hosts)
        NoteHost(item.element, inputs, labels, static_cast<const UserPlaces*>(nullptr), &note, nullptr);
    return note;
}

int SCA_DupReportView::DeserializeHosts(SCA_ConfigObj* o)
{
    DropHostsNote();
    DropOwnersNote();
    // The owner records in one block (see m_ownerBlock), else one
    // allocation each. Blocks are taken only while the host list is empty:
    // taking one releases the last, which must not hold live records.
    const bool fresh = m_hosts.Count() == 0;
    const std::size_t owners = fresh ? CountOwnerRecords(o) : 0;
    if (fresh)
        m_ownerRoom.Reset(m_ownerBlock.Take(owners, sizeof(SCA_UserInfo)), owners);
    const auto inputs = FirstEntryByName(&m_inputs);
    const auto labels = FirstEntryByName(&m_labels);
    const auto users = UserPlaceByName(&m_users, &m_ownersNote);
    m_ownersNote.shares.reserve(owners);
    // The hosts in a block of their own (see m_hostBlock), else one
    // allocation each.
    const std::size_t count = fresh ? CountChildObjects(o, "Hosts") : 0;
    if (fresh)
        m_hostBlock.Take(count, sizeof(SCA_DupReportHost));
    std::size_t used = 0;
    auto destroy = [this](SCA_DupReportHost* h) { m_hostBlock.Destroy(h); };
    int ok = ForEachChild(o, "Hosts", [&](SCA_ConfigObj* child) {
        std::unique_ptr<SCA_DupReportHost, decltype(destroy)> host(m_hostBlock.Make<SCA_DupReportHost>(count, &used),
                                                                   destroy);
        if (!host) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportView::DeserializeHosts: cannot create report host object");
            return 0;
        }
        if (!host->Deserialize(child, &m_ownerRoom) ||
            !m_hosts.AddItemToTail(host.get(), host->GetHostName(), host->GetHostId())) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportView::DeserializeHosts: Cannot deserialize report host object");
            return 0;
        }
        // Noted while the host's inputs, reports and owners are just read.
        NoteHost(host.release(), inputs, labels, &users, &m_hostsNote, &m_ownersNote);
        return 1;
    });
    m_hostsNoted = ok != 0;
    m_ownersNote.hosts = m_hosts.Count();
    m_ownersNoted = ok != 0;
    if (ok)
        SumOwners(&m_ownersNote);
    else
        DropOwnersNote();
    return ok;
}

int SCA_DupReportView::DeserializeUsers(SCA_ConfigObj* o)
{
    return ForEachChild(o, "Users", [this](SCA_ConfigObj* child) {
        std::unique_ptr<SCA_DupReportUser> user(new (std::nothrow) SCA_DupReportUser());
        if (!user) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportView::DeserializeUsers: cannot create report user object");
            return 0;
        }
        if (!user->Deserialize(child) || !m_users.AddItemToTail(user.get(), user->GetUserName(), user->GetUserId())) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportView::DeserializeUsers: Cannot deserialize report user object");
            return 0;
        }
        user.release();
        return 1;
    });
}

int SCA_DupReportView::DeserializeInputs(SCA_ConfigObj* o)
{
    // One block for all of them (see m_inputBlock) when the list starts
    // empty (taking a block releases the last), else one allocation each;
    // an entry of a failed read stays in the block until the view is
    // cleared. The flags are read with the entries then too.
    const bool flags = m_inputs.Count() == 0;
    const std::size_t count = flags ? CountChildObjects(o, "Inputs") : 0;
    auto* block =
        flags ? reinterpret_cast<tagSCA_DUP_INPUT_INFO*>(m_inputBlock.Take(count, sizeof(tagSCA_DUP_INPUT_INFO)))
              : nullptr;
    std::size_t used = 0;
    m_inputFlags.clear();
    m_inputFlags.reserve(count);
    m_inputFlagsRead = false;
    const int ok = ReadEntries(
        o, "Inputs", &m_inputs, "SCA_DupReportView::DeserializeInputs: Cannot alloc input info structure",
        [&] {
            if (block && used < count)
                return &block[used++];
            return static_cast<tagSCA_DUP_INPUT_INFO*>(std::calloc(1, sizeof(tagSCA_DUP_INPUT_INFO)));
        },
        [this](tagSCA_DUP_INPUT_INFO* e) {
            if (!m_inputBlock.Holds(e))
                std::free(e);
        },
        [&](SCA_ConfigObj* child, tagSCA_DUP_INPUT_INFO* e) {
            child->GetField("Signature", e->Signature, sizeof(e->Signature));
            child->GetField("Description", e->Description, sizeof(e->Description));
            if (flags)
                m_inputFlags.push_back(e->Selected ? 1 : 0);
            return e->Signature;
        });
    m_inputFlagsRead = ok && flags && m_inputFlags.size() == m_inputs.Count();
    return ok;
}

int SCA_DupReportView::DeserializeLabels(SCA_ConfigObj* o)
{
    return ReadEntries(
        o, "Labels", &m_labels, "SCA_DupReportView::DeserializeLabels: Cannot alloc label info structure",
        [] { return static_cast<tagSCA_DUP_LABEL_INFO*>(std::calloc(1, sizeof(tagSCA_DUP_LABEL_INFO))); },
        [](tagSCA_DUP_LABEL_INFO* e) { std::free(e); },
        [](SCA_ConfigObj* child, tagSCA_DUP_LABEL_INFO* e) {
            child->GetField("Value", e->Value, sizeof(e->Value));
            return e->Value;
        });
}

int SCA_DupReportView::DeserializeCharts(SCA_ConfigObj* o)
{
    // The first id wins, as a list lookup would find it.
    m_reportIndex.clear();
    for (auto& item : m_reports)
        m_reportIndex.emplace(item.id, item.element);
    m_reportIndexed = true;
    int ok = ForEachChild(o, "Charts", [this](SCA_ConfigObj* child) {
        std::unique_ptr<SCA_DupHistoryChart> chart(new (std::nothrow) SCA_DupHistoryChart());
        if (!chart) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportView::DeserializeCharts: cannot create history chart object");
            return 0;
        }
        if (!chart->Deserialize(child, this) || !m_charts.AddItemToTail(chart.get(), chart->GetChartId())) {
            SCA_REPORT(SCA_LEVEL_ERROR,
                       "SCA_DupReportView::DeserializeCharts: Cannot deserialize history chart object");
            return 0;
        }
        chart.release();
        return 1;
    });
    m_reportIndexed = false;
    m_reportIndex.clear();
    return ok;
}
