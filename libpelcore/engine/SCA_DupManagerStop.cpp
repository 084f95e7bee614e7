// End of a search: final status, the report's set list and its description.
#include "SCA_DupManager.h"

#include "SCA_DupReporter.h"
#include "SCA_Escape.h"
#include "SCA_FileActions.h"
#include "SCA_FileSig.h"
#include "SCA_KorvetText.h"
#include "SCA_Owner.h"
#include "SCA_Report.h"
#include "SCA_SmtpClient.h"
#include "SCA_SqlInterface.h"
#include "SCA_SqlManager.h"
#include "SCA_StringList.h"
#include "SCA_Sync.h"
#include "SCA_System.h"
#include "SCA_TempDir.h"
#include "SCA_Text.h"
#include "SCA_Time.h"
#include "SPP_Config.h"
#include "SPP_ConfigUser.h"
#include "SPP_Product.h"
#include "SPP_ReportSaveName.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

struct SortEntry {
    tagSCA_DUP_SIGNATURE* group;
    SCA_UINT64 key;
};

// Builders of a set list and of the groups' copies: one per processor the
// process may run on, up to eight, none beyond one per 2048 sets (a small
// list is built on the caller's thread alone); each takes the next 256 sets
// at a time. The work is memory reads that miss the cache, which run side
// by side on as many processors as there are.
constexpr std::size_t kMaxSetBuilders = 8;
constexpr std::size_t kSetsPerBuilder = 2048;
constexpr std::size_t kSetBlock = 256;

unsigned SetBuilderCount(std::size_t sets)
{
    std::size_t count = std::min<std::size_t>(SCA_GetCpuCount(), kMaxSetBuilders);
    count = std::min(count, sets / kSetsPerBuilder);
    return count > 1 ? static_cast<unsigned>(count) : 1u;
}

// Runs work(0) on the caller's thread and work(1) .. work(count - 1) on
// threads of their own, and returns when all have returned. A thread that
// cannot be started leaves its share to the others (the work takes blocks
// from a shared counter).
void RunBuilders(unsigned count, const std::function<void(unsigned)>& work)
{
    std::vector<std::thread> builders;
    for (unsigned i = 1; i < count; ++i) {
        try {
            builders.emplace_back(work, i);
        } catch (...) {
            break;
        }
    }
    work(0);
    for (std::thread& builder : builders)
        builder.join();
}

} // namespace

int SCA_DupManager::StopProcess(int cancel)
{
    m_runEvent.Set();
    Unlock("SCA_DupManager::StopProcess");
    m_scanner.StopAll();
    m_processor.StopAll();
    ClearQueues();

    if (cancel) {
        m_processStatus = SCA_STATUS_CANCELED;
        SetStatusText("Operation Canceled");
    } else if (m_aborted) {
        char descr[SCA_NAME_SIZE];
        SCA_GetErrorDescr(m_abortErrorCode, descr, sizeof(descr));
        char text[SCA_NAME_SIZE + 32];
        std::snprintf(text, sizeof(text), "%s, Operation Aborted", descr);
        m_processStatus = SCA_STATUS_ABORTED;
        SetStatusText(text);
    } else if (m_processLog.GetErrorCount()) {
        m_processStatus = SCA_STATUS_COMPLETED_ERRORS;
        SetStatusText("Operation Completed With Errors");
    } else {
        m_processStatus = SCA_STATUS_COMPLETED;
        SetStatusText("Operation Successfully Completed");
    }

    ReleaseSearchMemory();
    BuildSetList(nullptr);
    m_report.UpdateSelectedCounters();
    m_report.UpdateResults(this, &m_command);
    ClearWorkingData();

    // A canceled or aborted run, or one without duplicates, is neither saved
    // nor mailed.
    m_reportSaveFailed = 0;
    m_outputsDue = !cancel && !m_aborted && m_report.GetDupFiles() ? 1 : 0;
    if (!m_holdOutputs)
        RunReportOutputs();

    if (m_configUser)
        m_configUser->GetCrashLog()->AddMessage(0, "%-20s %s", "--- Stop Operation:", m_statusText);
    return 1;
}

void SCA_DupManager::ReleaseSearchMemory()
{
    // The scanner and the workers have stopped: every record is back in a
    // ring. The groups the set list is built from move to a pool of their
    // own, the rest of the run's pool goes.
    ReleaseTasks();
    m_sizeIndex.Clear();
    m_crcIndex.Clear();
    m_sigIndex.Clear();
    m_loneCrcs.Clear();
    std::unordered_map<const tagSCA_DUP_FILE*, Identity>().swap(m_identities);
    std::vector<SCA_ULONG>().swap(m_dirIds);
    std::vector<const char*>().swap(m_dirPaths);
    // The copies of the groups then take pages the search has let go of.
    malloc_trim(0);
    MoveDupGroups();
    // Blocks freed during the run (the pool's pages, pending tasks, queue
    // items, outgrown index tables) lie in the engine thread's heap, where
    // the report, built on the caller's thread, cannot reuse them.
    malloc_trim(0);
}

bool SCA_DupManager::MoveDupGroups()
{
    const std::size_t count = m_dupGroups.size();
    const unsigned builderCount = SetBuilderCount(count);
    std::vector<std::unique_ptr<SCA_MemPool1>> kept;
    std::vector<tagSCA_DUP_SIGNATURE*> moved;
    try {
        for (unsigned i = 0; i < builderCount; ++i) {
            kept.push_back(std::unique_ptr<SCA_MemPool1>(new SCA_MemPool1));
            if (kept.back()->GetStatus() == 0)
                return false;
        }
        moved.assign(count, nullptr);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const SCA_ULONG signatureLength = m_signatureLength;
    auto allocIn = [](SCA_MemPool1* pool, std::size_t length) {
        return pool->AllocBuffer(static_cast<SCA_ULONG>((length + 7u) & ~7u));
    };
    // Each group first takes a size record of its own (the set list reads
    // only the size of it), so that the size and CRC groups can go before
    // the copies are made; should a copy fail, the groups stay in the run's
    // pool with these size records, which the kept pools hold from here on.
    std::vector<tagSCA_DUP_SIZE*> sizes(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto* size = static_cast<tagSCA_DUP_SIZE*>(allocIn(kept[0].get(), sizeof(tagSCA_DUP_SIZE)));
        if (!size)
            return false;
        std::memset(size, 0, sizeof(*size));
        size->size = m_dupGroups[i]->sizeGroup->size;
        size->fileCount = m_dupGroups[i]->sizeGroup->fileCount;
        sizes[i] = size;
    }
    for (std::size_t i = 0; i < count; ++i) {
        m_dupGroups[i]->sizeGroup = sizes[i];
        m_dupGroups[i]->crcGroup = nullptr;
    }
    m_keptPools = std::move(kept);
    // Nothing points into the pool of size and CRC groups any more but the
    // size table.
    m_sizeGroups.reset(new (std::nothrow) SCA_IdHashTable<tagSCA_DUP_SIZE*>);
    m_groupPool.ClearAll();
    malloc_trim(0);

    const std::vector<tagSCA_DUP_SIGNATURE*>& groups = m_dupGroups;
    std::atomic<std::size_t> nextBlock{0};
    std::atomic<bool> failed{false};
    RunBuilders(builderCount, [&](unsigned builder) {
        SCA_MemPool1* pool = m_keptPools[builder].get();
        auto alloc = [&](std::size_t length) { return allocIn(pool, length); };
        for (;;) {
            const std::size_t begin = nextBlock.fetch_add(kSetBlock);
            if (begin >= count || failed.load(std::memory_order_relaxed))
                return;
            const std::size_t end = std::min(begin + kSetBlock, count);
            // The groups, their cells and files lie wherever the run put
            // them: each is asked for a few groups ahead, so that the misses
            // of several groups overlap instead of coming one after another.
            for (std::size_t g = begin; g < end && g < begin + 8; ++g)
                __builtin_prefetch(groups[g]);
            for (std::size_t g = begin; g < end; ++g) {
                if (g + 8 < end)
                    __builtin_prefetch(groups[g + 8]);
                if (g + 4 < end)
                    __builtin_prefetch(groups[g + 4]->files.head);
                if (g + 2 < end)
                    for (const tagSCA_DUP_CELL* c = groups[g + 2]->files.head; c; c = c->next)
                        __builtin_prefetch(c->element);
                const tagSCA_DUP_SIGNATURE* group = groups[g];
                auto* copy = static_cast<tagSCA_DUP_SIGNATURE*>(alloc(sizeof(tagSCA_DUP_SIGNATURE)));
                auto* signature = static_cast<unsigned char*>(alloc(signatureLength));
                if (!copy || !signature) {
                    failed = true;
                    return;
                }
                std::memcpy(signature, group->signature, signatureLength);
                std::memset(copy, 0, sizeof(*copy));
                copy->signature = signature;
                copy->sizeGroup = group->sizeGroup;
                // The group's names are packed into buffers of at most a pool
                // page: padding once a buffer, not once a file.
                std::size_t namesLeft = 0;
                for (const tagSCA_DUP_CELL* c = group->files.head; c; c = c->next) {
                    const auto* file = static_cast<const tagSCA_DUP_FILE*>(c->element);
                    namesLeft += file->name ? std::strlen(file->name) + 1 : 0;
                }
                char* names = nullptr;
                std::size_t namesRoom = 0;
                for (const tagSCA_DUP_CELL* c = group->files.head; c; c = c->next) {
                    const auto* cell = reinterpret_cast<const tagSCA_DUP_FILE_CELL*>(c);
                    const auto* file = static_cast<const tagSCA_DUP_FILE*>(c->element);
                    const std::size_t nameLength = file->name ? std::strlen(file->name) + 1 : 0;
                    auto* newCell = static_cast<tagSCA_DUP_FILE_CELL*>(alloc(sizeof(tagSCA_DUP_FILE_CELL)));
                    auto* newFile = static_cast<tagSCA_DUP_FILE*>(alloc(sizeof(tagSCA_DUP_FILE)));
                    if (!newCell || !newFile) {
                        failed = true;
                        return;
                    }
                    *newFile = *file;
                    char* name = nullptr;
                    if (nameLength) {
                        if (namesRoom < nameLength) {
                            namesRoom = std::min<std::size_t>(namesLeft, SCA_NIMB_MEM_PAGE_DATA);
                            if (!(names = static_cast<char*>(alloc(namesRoom)))) {
                                failed = true;
                                return;
                            }
                        }
                        name = names;
                        names += nameLength;
                        namesRoom -= nameLength;
                        namesLeft -= nameLength;
                        std::memcpy(name, file->name, nameLength);
                    }
                    newFile->name = name;
                    *newCell = *cell;
                    LinkCell(&copy->files, &newCell->cell, newFile);
                }
                moved[g] = copy;
            }
        }
    });
    if (failed)
        return false;
    m_dupGroups.swap(moved);
    if (m_pool)
        m_pool->ClearAll();
    m_namePool.ClearAll();
    return true;
}

int SCA_DupManager::BuildSetList(tagSCA_DUP_CRC* crcGroup, SCA_List<tagSCA_DUP_SIGNATURE*>* list)
{
    for (tagSCA_DUP_CELL* s = crcGroup->signatures.head; s; s = s->next) {
        tagSCA_DUP_SIGNATURE* group = static_cast<tagSCA_DUP_SIGNATURE*>(s->element);
        if (group->files.count >= 2)
            list->AddItemToTail(group, SCA_NONE);
    }
    return 1;
}

int SCA_DupManager::BuildSetList(tagSCA_DUP_SIZE* sizeGroup, SCA_List<tagSCA_DUP_SIGNATURE*>* list)
{
    for (tagSCA_DUP_CELL* c = sizeGroup->crcs.head; c; c = c->next)
        BuildSetList(static_cast<tagSCA_DUP_CRC*>(c->element), list);
    return 1;
}

int SCA_DupManager::SortDupSetList(std::vector<tagSCA_DUP_SIGNATURE*>* list)
{
    std::size_t count = list->size();
    if (count < 2)
        return 1;
    std::vector<SortEntry> entries;
    try {
        entries.resize(count);
    } catch (const std::bad_alloc&) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc %ld bytes of memory", static_cast<long>(count * sizeof(SortEntry)));
        return 0;
    }
    for (std::size_t i = 0; i < count; ++i) {
        tagSCA_DUP_SIGNATURE* group = (*list)[i];
        entries[i] = SortEntry{group, static_cast<SCA_UINT64>(group->files.count) * group->sizeGroup->size};
    }
    // Largest key first; equal keys keep their order, as the runtime's merge
    // sort behind qsort keeps them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SortEntry& a, const SortEntry& b) { return a.key > b.key; });
    std::size_t kept = std::min<std::size_t>(count, m_maxDupSets);
    for (std::size_t i = 0; i < kept; ++i)
        (*list)[i] = entries[i].group;
    list->resize(kept);
    return 1;
}

int SCA_DupManager::BuildSetList(SCA_Event* event)
{
    // Every signature group of two or more files, as a walk of the size
    // groups would find them; the engine noted each when it reached two
    // files, so the walk over all groups of the run is not needed (the order
    // before the sort differs only among groups the sort leaves unordered).
    std::vector<tagSCA_DUP_SIGNATURE*> groups;
    try {
        groups = m_dupGroups;
    } catch (const std::bad_alloc&) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc %ld bytes of memory",
                   static_cast<long>(m_dupGroups.size() * sizeof(tagSCA_DUP_SIGNATURE*)));
        return 0;
    }
    if (!SortDupSetList(&groups))
        return 0;

    // Builders: each takes the next block of sets until none is left. A
    // small list is built on this thread alone.
    unsigned builderCount = SetBuilderCount(groups.size());
    std::atomic<std::size_t> nextBlock{0};
    auto runBuilders = [&](const std::function<void(unsigned)>& work) {
        nextBlock = 0;
        RunBuilders(builderCount, work);
    };

    std::vector<SCA_ULONG> firstFile;
    std::vector<SCA_ULONG> pathIds;
    // Report path ids by working path id (both are dense), so that each
    // directory text is looked up once rather than once per file.
    std::vector<SCA_ULONG> reportDirIds;
    std::vector<SCA_DupReport::SetItem*> items;
    std::vector<std::unique_ptr<SCA_MemPool1>> pools;
    try {
        firstFile.resize(groups.size());
        std::size_t files = 0;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            firstFile[g] = static_cast<SCA_ULONG>(files);
            files += groups[g]->files.count;
        }
        pathIds.resize(files);
        reportDirIds.assign(m_pathHash.GetNextId(), SCA_NONE);
        items.assign(groups.size(), nullptr);
        for (unsigned i = 0; i < builderCount; ++i)
            pools.push_back(std::make_unique<SCA_MemPool1>());
    } catch (const std::bad_alloc&) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupManager::BuildSetList: Cannot alloc the set list's tables");
        return 0;
    }

    // Each file's working directory id, read by the builders (the file
    // records lie wherever the scan put them; a set's are asked for at once
    // so that their misses overlap).
    runBuilders([&](unsigned) {
        for (;;) {
            std::size_t begin = nextBlock.fetch_add(kSetBlock);
            if (begin >= groups.size())
                return;
            std::size_t end = std::min(begin + kSetBlock, groups.size());
            for (std::size_t g = begin; g < end; ++g) {
                for (tagSCA_DUP_CELL* c = groups[g]->files.head; c; c = c->next)
                    __builtin_prefetch(c->element);
                std::size_t n = firstFile[g];
                for (tagSCA_DUP_CELL* c = groups[g]->files.head; c; c = c->next, ++n)
                    pathIds[n] = static_cast<const tagSCA_DUP_FILE*>(c->element)->dirId;
            }
        }
    });
    // In set order, on this thread alone: each directory gets its id in the
    // report's path table as the files meet it.
    SPP_PathHash* reportPaths = m_report.GetPathHash();
    for (SCA_ULONG& id : pathIds) {
        SCA_ULONG dirId = id;
        id = dirId < reportDirIds.size() ? reportDirIds[dirId] : SCA_NONE;
        if (id == SCA_NONE) {
            id = reportPaths->GetPathId(m_pathHash.GetPath(dirId));
            if (dirId < reportDirIds.size())
                reportDirIds[dirId] = id;
        }
    }

    // The sets with their list items, file records and names (most of the
    // memory the report takes) are made by the builders, each on its own
    // heap and into its own text pool; the report then takes the pools and
    // the sets over in order, so it reads as if built one by one.
    std::atomic<int> failed{0};
    runBuilders([&](unsigned builder) {
        char signature[SCA_SIGNATURE_TEXT_SIZE];
        for (;;) {
            std::size_t begin = nextBlock.fetch_add(kSetBlock);
            if (begin >= groups.size() || failed.load())
                return;
            std::size_t end = std::min(begin + kSetBlock, groups.size());
            for (std::size_t g = begin; g < end; ++g) {
                SCA_DupSet* set = BuildSet(groups[g], &pathIds[firstFile[g]], pools[builder].get(), signature,
                                           sizeof(signature), event);
                items[g] = set ? SCA_DupReport::NewSetItem(set) : nullptr;
                if (!items[g]) {
                    if (set) {
                        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::AddSet: Cannot create SCA_DupSet object");
                        delete set;
                    }
                    failed = 1;
                    return;
                }
            }
        }
    });

    std::size_t adopted = 0;
    for (std::unique_ptr<SCA_MemPool1>& pool : pools) {
        if (!m_report.AdoptTextPool(pool.get()))
            break;
        pool.release();
    }
    if (std::all_of(pools.begin(), pools.end(), [](const auto& pool) { return !pool; })) {
        m_report.ReserveSets(static_cast<SCA_ULONG>(items.size()));
        while (adopted < items.size() && items[adopted] && m_report.AddSetItem(items[adopted]))
            ++adopted;
    }
    if (adopted == items.size())
        return 1;
    // The sets before the first that failed stay in the report, as a
    // one-by-one build leaves them; the rest go. Names of a pool the report
    // could not take are named only by sets that go.
    for (std::size_t rest = adopted; rest < items.size(); ++rest) {
        if (items[rest])
            delete items[rest]->element;
        delete items[rest];
    }
    return 0;
}

SCA_DupSet* SCA_DupManager::BuildSet(const tagSCA_DUP_SIGNATURE* group, const SCA_ULONG* pathIds, SCA_MemPool1* names,
                                     char* signature, SCA_ULONG signatureSize, SCA_Event* event)
{
    auto* set = new (std::nothrow) SCA_DupSet;
    if (!set || set->GetStatus() != 1) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReport::AddSet: Cannot create SCA_DupSet object");
        delete set;
        return nullptr;
    }
    SCA_FileSig::FormatSignature(group->signature, m_signatureLength, signature, signatureSize);
    set->SetSignature(signature);
    SCA_UINT64 size = group->sizeGroup->size;
    set->SetFileSize(size);
    set->SetDiskSpace(static_cast<SCA_UINT64>(group->files.count) * size);
    std::unique_ptr<SCA_DupFileStamp[]> stamps(new (std::nothrow) SCA_DupFileStamp[group->files.count]);
    if (!stamps) {
        delete set;
        return nullptr;
    }
    std::size_t i = 0;
    for (tagSCA_DUP_CELL* c = group->files.head; c; c = c->next, ++i) {
        const tagSCA_DUP_FILE* source = static_cast<const tagSCA_DUP_FILE*>(c->element);
        // File ids are given in this order from 0, so a stamp's index is its
        // file's id.
        const auto* stamped = reinterpret_cast<const tagSCA_DUP_FILE_CELL*>(c);
        stamps[i] = SCA_DupFileStamp{stamped->device, stamped->inode, stamped->changeTimeNs};
        SCA_DupFile* file = nullptr;
        if (!set->AddFile(SCA_NONE, &file)) {
            delete set;
            return nullptr;
        }
        file->SetPathId(pathIds[i]);
        file->SetUserId(source->userId);
        // Names live as long as the report, in a text pool it takes over; a
        // name no pool page can hold gets a heap copy of its own.
        const char* name = source->name;
        std::size_t length = name ? std::strlen(name) : 0;
        char* pooled = length && length + 1 <= SCA_NIMB_MEM_PAGE_DATA
                           ? static_cast<char*>(names->AllocBuffer(static_cast<SCA_ULONG>(length + 1)))
                           : nullptr;
        if (pooled) {
            std::memcpy(pooled, name, length + 1);
            file->SetPooledName(pooled);
        } else if (!file->SetName(name)) {
            delete set;
            return nullptr;
        }
        file->SetCreationDate(source->creationTime);
        file->SetModificationDate(source->modificationTime);
        file->SetAccessDate(source->lastAccessTime);
        file->SetAttributes(source->attributes);
        file->SetFileSize(size);
    }
    set->SetFileStamps(std::move(stamps), group->files.count);
    if (!set->Init(&m_command, event)) {
        delete set;
        return nullptr;
    }
    return set;
}

void SCA_DupManager::RunHeldReportOutputs()
{
    RunReportOutputs();
}

void SCA_DupManager::RunReportOutputs()
{
    if (!m_outputsDue)
        return;
    m_outputsDue = 0;
    if (m_command.GetSaveReport())
        SaveCommandReport();
    if (!m_command.GetSendReport())
        return;
    if (m_outputsAbandoned.load()) {
        SCA_REPORT(SCA_LEVEL_WARNING, "%s - the report mail was not sent: the server is stopping",
                   SCA_ShownName(m_command.GetName()).c_str());
        return;
    }
    SendReport();
}

void SCA_DupManager::SaveCommandReport()
{
    m_saveTarget.clear();
    m_saveFailure.clear();
    std::string reason;
    {
        SCA_ThreadErrors errors;
        if (SaveReport())
            return;
        reason = !m_saveFailure.empty() ? m_saveFailure : errors.First();
    }
    // A driver's message may run over several lines: the reason is one.
    std::string line;
    for (char c : reason) {
        if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
            if (!line.empty() && line.back() != ' ')
                line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    reason = line.empty() ? "the export did not complete" : line;
    if (m_saveTarget.empty())
        m_saveTarget = m_command.GetSaveReportFile();
    // The command asked for this save: its failure is an error of the run,
    // which every door then shows with the run (its error count and log, its
    // status, the exit code of the command line); a failed mail is not.
    m_reportSaveFailed = 1;
    std::string text = "Cannot save the report: " + reason;
    m_processLog.AddError(m_saveTarget.c_str(), text.c_str());
    SCA_REPORT(SCA_LEVEL_ERROR, "%s - cannot save the report to %s: %s", SCA_ShownName(m_command.GetName()).c_str(),
               SCA_ShownName(m_saveTarget).c_str(), SCA_ShownText(reason).c_str());
    if (m_processStatus.load() == SCA_STATUS_COMPLETED) {
        m_processStatus = SCA_STATUS_COMPLETED_ERRORS;
        SetStatusText("Operation Completed With Errors");
    }
    m_report.GetResults()->AddField("Save Errors", SCA_ULONG{1});
}

int SCA_DupManager::SaveReport()
{
    if (m_command.GetSaveReportFormat() == SPP_REPORT_SQL)
        return SaveToDatabase();
    if (m_outputsAbandoned.load())
        return StoppingSave();
    // The file is what its typed name says, as in the results window's save
    // dialog: "auto.html" is an HTML report whatever format the command
    // names, "auto.html.zip" one in a ZIP archive. A directory's name says
    // nothing of the reports made in it.
    const char* file = m_command.GetSaveReportFile();
    const SCA_ULONG format = SPP_CommandSaveFormat(m_command.GetSaveReportFormat(), file);
    // The report file has no summary: it is always the whole report.
    const SCA_ULONG mode = format == SPP_REPORT_BKR ? SCA_REPORT_MODE_ALL_FILES : m_command.GetSaveReportMode();
    return SaveReport(format, mode, file);
}

int SCA_DupManager::SaveReport(SCA_ULONG format, SCA_ULONG mode, const char* file)
{
    char name[SCA_PATH_SIZE];
    int manage = 0;
    if (!SPP_BuildReportFileName(format, SPP_GetFamilyNameEx(m_config ? m_config->GetProductType() : 0),
                                 "Duplicate Files", file, name, sizeof(name), &manage))
        return 0;
    m_saveTarget = name;
    // A name whose extension is not the format's is refused before anything
    // is written: the next run could not replace what this one wrote. (A
    // file already there is the replace check's, which names it.)
    const int zipped = SPP_IsZippedReportSave(format, 0, name);
    struct stat there;
    if (lstat(name, &there) != 0 && !SPP_CheckReportSaveName(format, zipped, name, &m_saveFailure))
        return 0;
    SCA_DupReporter reporter(m_config, m_configUser, m_settings, manage);
    // A name that says ZIP is the archive of a format that can be zipped.
    reporter.SetCompress(zipped);
    if (!reporter.StartExport(&m_report, format, mode, name))
        return 0;
    while (reporter.GetProcessStatus() == SCA_STATUS_RUNNING)
        SCA_Sleep(100);
    if (reporter.GetProcessStatus() == SCA_STATUS_COMPLETED)
        return 1;
    m_saveFailure = reporter.GetFailureReason();
    return 0;
}

int SCA_DupManager::StoppingSave()
{
    m_saveFailure = "the server is stopping";
    return 0;
}

int SCA_DupManager::SaveToDatabase()
{
    SCA_SqlManager manager(m_config, m_configUser, m_settings);
    m_saveTarget = "the report database";
    if (!m_configUser || !m_configUser->GetEnableOdbc()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "The ODBC database interface is disabled.");
        SCA_REPORT(SCA_LEVEL_ERROR, "Open the options dialog and specify an ODBC datasource.");
        m_saveFailure = "the ODBC database interface is disabled";
        return 0;
    }
    // A data source given as a connection string may hold a password.
    std::string source = m_configUser->GetOdbcDataSource();
    SCA_SqlInterface::HidePasswordValues(&source);
    m_saveTarget += " (" + source + ")";
    if (m_outputsAbandoned.load())
        return StoppingSave();
    char error[SCA_NAME_SIZE] = "";
    if (!manager.Connect(m_configUser->GetOdbcDataSource(), m_configUser->GetOdbcUser(),
                         m_configUser->GetOdbcPassword(), error, sizeof(error))) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Unable to connect to the specified ODBC data source.");
        SCA_REPORT(SCA_LEVEL_ERROR, "%s", error);
        m_saveFailure = std::string("unable to connect to the data source: ") + error;
        return 0;
    }
    if (m_outputsAbandoned.load())
        return StoppingSave();
    SCA_ULONG existing = SCA_NONE;
    {
        // A look-up that failed (a lock held past the bound) fails the save
        // at once: the save itself would only meet the same lock.
        SCA_ThreadErrors lookup;
        if (manager.IsReportExists(SCA_DUP_REPORT_TYPE, m_report.GetDate(), m_report.GetTime(), m_report.GetHostName(),
                                   &existing))
            return 1;
        if (!lookup.First().empty()) {
            m_saveFailure = manager.GetLastError()[0] ? manager.GetLastError() : lookup.First();
            return 0;
        }
    }
    if (m_outputsAbandoned.load())
        return StoppingSave();
    SCA_DupReporter reporter(m_config, m_configUser, m_settings, 1);
    if (!reporter.StartProcess(&manager, &m_report, SCA_NONE, SCA_REPORTER_SQL_SAVE))
        return 0;
    while (reporter.GetProcessStatus() == SCA_STATUS_RUNNING)
        SCA_Sleep(100);
    if (reporter.GetProcessStatus() == SCA_STATUS_COMPLETED)
        return 1;
    char text[SCA_NAME_SIZE];
    reporter.CopyStatusString(text, sizeof(text));
    SCA_REPORT(SCA_LEVEL_ERROR, "%s", text);
    m_saveFailure = reporter.GetFailureReason();
    return 0;
}

// ---------------------------------------------------------------------------
// Mailing the report.

namespace {

// Sets of a report in a mail's body and in its attachment.
constexpr SCA_ULONG kInlineSets = 100;
constexpr SCA_ULONG kAttachedSets = 1000;

// Waits for the exporter's end; 1 when it completed.
int WaitExport(SCA_DupReporter* reporter)
{
    while (reporter->GetProcessStatus() == SCA_STATUS_RUNNING)
        SCA_Sleep(100);
    return reporter->GetProcessStatus() == SCA_STATUS_COMPLETED ? 1 : 0;
}

void ReportSmtpConnectFailure()
{
    SCA_REPORT(SCA_LEVEL_ERROR, "Unable to connect to the specified SMTP server.");
    SCA_REPORT(SCA_LEVEL_ERROR, "Please, open the options dialog and verify e-mail account settings.");
}

void ReportSmtpSendFailure(const char* address)
{
    SCA_REPORT(SCA_LEVEL_ERROR, "Unable to send e-mail notification to - %s", address);
    SCA_REPORT(SCA_LEVEL_ERROR, "Please, open the options dialog and verify e-mail account settings.");
}

int ConnectSmtp(SCA_SmtpClient* client, SPP_ConfigUser* user)
{
    if (client->Connect(user->GetEmailServer(), user->GetEmailServerPort(), user->GetEmailAccount(),
                        user->GetEmailPassword(), user->GetEmailLogin(), user->GetEmailSecureConnect(),
                        user->GetEmailConnectMode()))
        return 1;
    ReportSmtpConnectFailure();
    // The client's reason names the server and the step, never the password.
    SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupManager::SendReport: %s", client->GetErrorText());
    return 0;
}

} // namespace

int SCA_DupManager::SendReport()
{
    if (!m_configUser || !m_configUser->GetEnableEmail() || !m_command.GetSendReport())
        return 0;
    const char* address = m_command.GetSendReportAddress();
    if (!address || !*address)
        return 0;
    char subject[SCA_NAME_SIZE * 3];
    const char* custom = m_command.GetSendReportOptions()->GetSubject();
    if (custom && *custom) {
        std::snprintf(subject, sizeof(subject), "%s", custom);
    } else {
        char host[SCA_NAME_SIZE] = "";
        // The host as the system names it, as the reports and charts do.
        if (!SCA_GetHostName(host, sizeof(host)))
            host[0] = 0;
        std::snprintf(subject, sizeof(subject), "%s - %s - %s", host,
                      SPP_GetFamilyName(m_config ? m_config->GetProductType() : 0), m_command.GetReportTitle());
    }
    // A summary in HTML or text is the mail's text unless the send options
    // ask for the file attached.
    const int attach = (m_command.GetSendReportOptions()->GetFlags() & SCA_EMAIL_ATTACH_REPORT) != 0;
    if (!attach && SPP_IsMailTextReport(m_command.GetSendReportFormat(), m_command.GetSendReportMode()))
        return SendReportInline(subject, address);
    return SendReportAttachment(subject, address);
}

int SCA_DupManager::SendReportInline(const char* subject, const char* address)
{
    SCA_ULONG format = m_command.GetSendReportFormat();
    SCA_StringList lines;
    {
        SCA_DupReporter reporter(m_config, m_configUser, m_settings);
        reporter.SetMaxSet(kInlineSets);
        if (!reporter.StartExport(&m_report, format, m_command.GetSendReportMode(), &lines) || !WaitExport(&reporter))
            return 0;
    }
    SCA_SmtpClient client;
    if (!ConnectSmtp(&client, m_configUser))
        return 0;
    // Text, CSV and XML read as plain text; the other formats as HTML.
    int textFlag = format == SPP_REPORT_TEXT || format == SPP_REPORT_CSV || format == SPP_REPORT_XML ? 1 : 0;
    if (!client.SendMessageA(m_configUser->GetEmailAddress(), address, subject, &lines, textFlag, nullptr)) {
        ReportSmtpSendFailure(address);
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupManager::SendReport: %s", client.GetErrorText());
        return 0;
    }
    return 1;
}

int SCA_DupManager::SendReportAttachment(const char* subject, const char* address)
{
    char tempDir[SCA_PATH_SIZE];
    if (!SCA_GetTempDir(tempDir, sizeof(tempDir), 1)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupManager::SendReportAttachment: cannot get temp directory");
        return 0;
    }
    tagSCA_DATE date{};
    tagSCA_TIME time{};
    SCA_GetCurrentDate(&date);
    SCA_GetCurrentTime(&time);

    SCA_DupReporter reporter(m_config, m_configUser, m_settings);
    reporter.SetMaxSet(kInlineSets);
    SCA_StringList body;
    if (!reporter.StartExport(&m_report, SPP_REPORT_HTML, 0, &body) || !WaitExport(&reporter))
        return 0;
    reporter.StopAll();

    SCA_ULONG format = m_command.GetSendReportFormat();
    const tagSPP_REPORT_FORMAT* row = SPP_FindReportFormat(SPP_DOOR_MAIL, format);
    if (!row) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupManager::SendReportAttachment: invalid report format - " SCA_FMT_UL,
                   format);
        return 0;
    }
    const char* ext = row->extension;
    const char* prefix = m_config ? m_config->GetReportFilePrefix() : "pelimor";
    char path[SCA_PATH_SIZE];
    int length = std::snprintf(path, sizeof(path), "%s/%s_report_%.4d%.2d%.2d_%.2d%.2d%.2d.%s", tempDir, prefix,
                               date.Year, date.Month, date.Day, time.Hour, time.Minute, time.Second, ext);
    if (length < 0 || static_cast<size_t>(length) >= sizeof(path)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupManager::SendReportAttachment: the attachment's path is too long - %s",
                   tempDir);
        return 0;
    }

    reporter.SetMaxSet(kAttachedSets);
    if (!reporter.StartExport(&m_report, format, m_command.GetSendReportMode(), path))
        return 0;
    if (!WaitExport(&reporter)) {
        SCA_DeleteFileEx(path, 0);
        return 0;
    }
    SCA_SmtpClient client;
    if (!ConnectSmtp(&client, m_configUser)) {
        SCA_DeleteFileEx(path, 0);
        return 0;
    }
    int sent =
        client.SendMessageA(m_configUser->GetEmailAddress(), address, subject, &body, 0, path, row->mimeType, nullptr);
    if (!sent) {
        ReportSmtpSendFailure(address);
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupManager::SendReport: %s", client.GetErrorText());
    }
    SCA_DeleteFileEx(path, 0);
    return sent;
}
