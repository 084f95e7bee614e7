// The search pipeline: the engine's thread loop, the handling of every task
// record that comes back, the hashing step of the workers and the grouping
// records.
#include "SCA_DupManager.h"

#include "SCA_FileQuery.h"
#include "SCA_FileSig.h"
#include "SCA_FileTask.h"
#include "SCA_Owner.h"
#include "SCA_PerfCounter.h"
#include "SCA_Report.h"
#include "SCA_RingTake.h"
#include "SCA_SearchRuleList.h"
#include "SCA_System.h"
#include "SCA_Time.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Carries the pool's plain function call over to the manager passed as userData. The stop event
// argument stays unused because ProcessTask asks m_processor for its event itself.
int WorkerFunction(SCA_ULONG workerId, SCA_FileTask* task, SCA_VirtualEvent* /*stopEvent*/, void* userData)
{
    return static_cast<SCA_DupManager*>(userData)->ProcessTask(workerId, task);
}

// The batch form, registered by DoProcess with SetBatchFunction. It returns nothing, so each
// record's own status has to carry its result back to HandleTask.
void BatchFunction(SCA_ULONG workerId, SCA_FileTask** tasks, SCA_ULONG count, SCA_VirtualEvent* /*stopEvent*/,
                   void* userData)
{
    static_cast<SCA_DupManager*>(userData)->ProcessTasks(workerId, tasks, count);
}

// Reaches ProgressCallback from the hashing code, on whichever worker thread is reading a file, so
// what it calls must take a lock.
int SigProgress(SCA_UINT64 total, SCA_UINT64 done, SCA_UINT64 delta, void* userData)
{
    return static_cast<SCA_DupManager*>(userData)->ProgressCallback(total, done, delta);
}

} // namespace

// ---------------------------------------------------------------------------
// Pool records.

void* SCA_DupManager::PoolAlloc(SCA_ULONG length)
{
    // The pool packs buffers back to back; whole multiples of 8 keep every
    // record aligned.
    return m_pool ? m_pool->AllocBuffer((length + 7u) & ~7u) : nullptr;
}

// Takes memory from m_groupPool, apart from the records PoolAlloc takes from m_pool. Lengths are
// rounded up to a multiple of 8 in the same way: 20 becomes 24 and 24 stays 24.
void* SCA_DupManager::GroupAlloc(SCA_ULONG length)
{
    return m_groupPool.AllocBuffer((length + 7u) & ~7u);
}

int SCA_DupManager::AppendCell(tagSCA_DUP_CELL_LIST* list, void* element)
{
    // The lists of size and CRC groups (their CRC and signature groups).
    tagSCA_DUP_CELL* cell = static_cast<tagSCA_DUP_CELL*>(GroupAlloc(sizeof(tagSCA_DUP_CELL)));
    // The list is still untouched here, so a failed allocation leaves its count and tail as they
    // were.
    if (!cell)
        return 0;
    LinkCell(list, cell, element);
    return 1;
}

// Hangs a cell the caller has already allocated onto the end of the list. The cell may be the
// inner part of a larger record, as with tagSCA_DUP_FILE_CELL. Appending at the tail keeps the
// first element at the head, where IndexChild, the one-child lookups and AddSignature's credit to
// the first file expect it.
void SCA_DupManager::LinkCell(tagSCA_DUP_CELL_LIST* list, tagSCA_DUP_CELL* cell, void* element)
{
    // AppendCell passes memory it has not cleared, so the end mark must be set here or a walk of
    // the list would run on.
    cell->next = nullptr;
    cell->element = element;
    if (list->tail)
        list->tail->next = cell;
    else
        list->head = cell;
    list->tail = cell;
    ++list->count;
}

// Finds the group of a file size or makes an empty one. A new group goes into the index only;
// KeepSizeGroup adds it to m_sizeGroups once a second file of that size turns up.
tagSCA_DUP_SIZE* SCA_DupManager::GetSize(SCA_UINT64 size)
{
    if (tagSCA_DUP_SIZE* found = m_sizeIndex.Find(size))
        return found;
    tagSCA_DUP_SIZE* group = static_cast<tagSCA_DUP_SIZE*>(GroupAlloc(sizeof(tagSCA_DUP_SIZE)));
    // m_sizeGroups is tested here although this method does not use it, because KeepSizeGroup
    // later calls it without a test.
    if (!group || !m_sizeGroups) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create SCA_DupSize");
        return nullptr;
    }
    std::memset(group, 0, sizeof(*group));
    // The size must be in place before Insert, which is given the record alone and has to take its
    // key from it.
    group->size = size;
    if (!m_sizeIndex.Insert(group)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create SCA_DupSize");
        return nullptr;
    }
    return group;
}

// HandleTask calls this at the moment fileCount reaches 2. The list therefore holds each such size
// once and no size that only one file has.
int SCA_DupManager::KeepSizeGroup(tagSCA_DUP_SIZE* group)
{
    if (m_sizeGroups->AddItem(group, static_cast<SCA_ULONG>(group->size)))
        return 1;
    SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create SCA_DupSize");
    return 0;
}

// Find-or-make form of the lookup below. The pool and counter arguments are unused; memory comes
// from GroupAlloc. The new group starts with a fileCount of 0, which CrcOfFile then sets.
int SCA_DupManager::GetCrc(tagSCA_DUP_SIZE* sizeGroup, SCA_MemPool1* /*pool*/, SCA_ULONG crc, tagSCA_DUP_CRC** out,
                           SCA_ULONG* /*counter*/)
{
    if (GetCrc(sizeGroup, crc, out))
        return 1;
    tagSCA_DUP_CRC* group = static_cast<tagSCA_DUP_CRC*>(GroupAlloc(sizeof(tagSCA_DUP_CRC)));
    if (!group)
        return 0;
    std::memset(group, 0, sizeof(*group));
    // The group joins the list before it is indexed, because IndexChild decides by the list's
    // count with the new child already in it.
    if (!AppendCell(&sizeGroup->crcs, group))
        return 0;
    // Both parts of the lookup key, size group and CRC, must be set before IndexChild passes the
    // record on.
    group->crc = crc;
    group->sizeGroup = sizeGroup;
    if (!IndexChild(&m_crcIndex, sizeGroup->crcs, group))
        return 0;
    *out = group;
    return 1;
}

// Indexes children only from the second one on, so a parent with a single child costs no index
// entry. The child must already be in the siblings list. With one child nothing is inserted, with
// two both go in, and from the third on only the new one does. GetCrc and GetSignature depend on
// exactly this rule.
template <class T, class Keys>
bool SCA_DupManager::IndexChild(SCA_DupGroupIndex<T, Keys>* index, const tagSCA_DUP_CELL_LIST& siblings, T* child)
{
    if (siblings.count < 2)
        return true;
    // The first child was skipped when it stood alone, so it is entered now together with the
    // second. Without this, lookups would lose it as soon as they turn to the index.
    if (siblings.count == 2 && !index->Insert(static_cast<T*>(siblings.head->element)))
        return false;
    return index->Insert(child);
}

// Pure lookup. It returns 0 and leaves *out alone when there is no such group, so callers set *out
// beforehand if they mean to read it after a miss.
int SCA_DupManager::GetCrc(tagSCA_DUP_SIZE* sizeGroup, SCA_ULONG crc, tagSCA_DUP_CRC** out)
{
    if (!sizeGroup || !out)
        return 0;
    tagSCA_DUP_CRC* found = nullptr;
    // A lone child is not in the index, see IndexChild, so it is compared directly.
    if (sizeGroup->crcs.count == 1) {
        auto* only = static_cast<tagSCA_DUP_CRC*>(sizeGroup->crcs.head->element);
        found = only->crc == crc ? only : nullptr;
    } else if (sizeGroup->crcs.count > 1) {
        found = m_crcIndex.Find(CrcKey{sizeGroup, crc});
    }
    if (!found)
        return 0;
    *out = found;
    return 1;
}

// Same scheme one level down: a single signature group is compared byte for byte over
// m_signatureLength, several are looked up in m_sigIndex. The CRC group is part of the key, so
// equal signatures under different CRC groups stay apart.
int SCA_DupManager::GetSignature(tagSCA_DUP_CRC* crcGroup, const unsigned char* signature, tagSCA_DUP_SIGNATURE** out)
{
    if (!crcGroup || !signature || !out)
        return 0;
    tagSCA_DUP_SIGNATURE* found = nullptr;
    if (crcGroup->signatures.count == 1) {
        auto* only = static_cast<tagSCA_DUP_SIGNATURE*>(crcGroup->signatures.head->element);
        found = std::memcmp(only->signature, signature, m_signatureLength) == 0 ? only : nullptr;
    } else if (crcGroup->signatures.count > 1) {
        found = m_sigIndex.Find(SigKey{crcGroup, signature, m_signatureLength});
    }
    if (!found)
        return 0;
    *out = found;
    return 1;
}

// Counts the sets of one size by walking its CRC groups and their signature groups. The file count
// includes the first file of each set: groups of 3, 2 and 1 files give 2 sets and 5 files. A null
// size group gives zeros, and either result pointer may be null.
int SCA_DupManager::CalcDuplicates(tagSCA_DUP_SIZE* sizeGroup, SCA_ULONG* setCount, SCA_ULONG* fileCount)
{
    SCA_ULONG sets = 0, files = 0;
    if (sizeGroup) {
        for (tagSCA_DUP_CELL* c = sizeGroup->crcs.head; c; c = c->next) {
            tagSCA_DUP_CRC* crc = static_cast<tagSCA_DUP_CRC*>(c->element);
            for (tagSCA_DUP_CELL* s = crc->signatures.head; s; s = s->next) {
                tagSCA_DUP_SIGNATURE* sig = static_cast<tagSCA_DUP_SIGNATURE*>(s->element);
                if (sig->files.count >= 2) {
                    ++sets;
                    files += sig->files.count;
                }
            }
        }
    }
    if (setCount)
        *setCount = sets;
    if (fileCount)
        *fileCount = files;
    return 1;
}

// Makes the lasting record of a scanned file. Everything is copied out of the task, since the task
// record is soon reused for another file.
int SCA_DupManager::CreateDupFile(SCA_ULONG dirId, SCA_FileTask* task, tagSCA_DUP_FILE** out)
{
    const char* name = task->GetFileName();
    // The terminating zero is counted in, so the memcpy below copies it too.
    SCA_ULONG nameLength = static_cast<SCA_ULONG>(std::strlen(name)) + 1;
    tagSCA_DUP_FILE* file = static_cast<tagSCA_DUP_FILE*>(PoolAlloc(sizeof(tagSCA_DUP_FILE)));
    char* nameCopy = file ? static_cast<char*>(m_namePool.AllocBuffer(nameLength)) : nullptr;
    if (!file || !nameCopy) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot create dup file");
        return 0;
    }
    std::memcpy(nameCopy, name, nameLength);
    std::memset(file, 0, sizeof(*file));
    file->userId = 0;
    file->dirId = dirId;
    // Stands until a hashing step delivers the real link count; HandleTask writes it for types 2
    // and 4.
    file->hardLinks = 1;
    file->attributes = task->GetAttributes();
    file->name = nameCopy;
    const tagSCA_FILE_DATE* date = task->GetFileDate();
    file->creationTime = date->CreationTime;
    file->modificationTime = date->ModificationTime;
    file->lastAccessTime = date->LastAccessTime;
    *out = file;
    return 1;
}

int SCA_DupManager::BuildFullName(tagSCA_DUP_FILE* file, char* buffer, SCA_ULONG size)
{
    // The directory's text as the engine noted it, else as the table has it.
    const char* dir = file && file->dirId < m_dirPaths.size() ? m_dirPaths[file->dirId] : nullptr;
    // A null file fails the first test, so neither of the two calls reads its name. The message
    // then shows SCA_NONE in place of an id.
    if (!file || !(dir ? SPP_PathHash::JoinFullName(dir, file->name, buffer, size)
                       : m_pathHash.BuildFullName(file->dirId, file->name, buffer, size))) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Invalid path id - %ld", static_cast<long>(file ? file->dirId : SCA_NONE));
        return 0;
    }
    return 1;
}

SCA_ULONG SCA_DupManager::GetDirId(SCA_FileTask* task)
{
    // Files arrive in runs of one directory read, which the scanner numbers;
    // the directory text is looked up once per read.
    SCA_ULONG serial = task->GetWorkerTaskId();
    // A serial of 0 means the record carries no number, so its directory is looked up every time.
    // A noted SCA_NONE counts as not noted, which makes the next file of that read try the lookup
    // again.
    if (serial && serial < m_dirIds.size() && m_dirIds[serial] != SCA_NONE)
        return m_dirIds[serial];
    SCA_ULONG id = m_pathHash.GetPathId(task->GetDirName());
    if (id != SCA_NONE) {
        // The list at least doubles when it grows, so rising ids do not cause a resize each time:
        // with 6 entries, id 6 gives 12. Unfilled entries stay null, and BuildFullName then asks
        // m_pathHash.
        if (id >= m_dirPaths.size())
            m_dirPaths.resize(std::max<std::size_t>(id + 1, m_dirPaths.size() * 2), nullptr);
        // Only the pointer is noted, so the table's text must stay where it is for as long as
        // m_dirPaths is used.
        m_dirPaths[id] = m_pathHash.GetPath(id);
    }
    if (serial) {
        if (serial >= m_dirIds.size())
            m_dirIds.resize(std::max<std::size_t>(serial + 1, m_dirIds.size() * 2), SCA_NONE);
        m_dirIds[serial] = id;
    }
    return id;
}

// Queues a file to be hashed without tying up a task record, of which there is a fixed number. The
// entry holds all that TakePending needs to fill a record later, including the groups the result
// belongs to.
int SCA_DupManager::AddPendingTask(tagSCA_DUP_FILE* file, SCA_ULONG type, SCA_ULONG crc, SCA_UINT64 size,
                                   tagSCA_DUP_SIZE* sizeGroup, tagSCA_DUP_CRC* crcGroup)
{
    SCA_DupPendingTask pending(file, type, crc, size);
    pending.m_sizeGroup = sizeGroup;
    pending.m_crcGroup = crcGroup;
    return m_pendingQueue.Put(pending) ? 1 : 0;
}

// Notes where a record's result will belong. It has to be called each time a record goes out for
// hashing, since the slot otherwise still holds the groups of the record's previous file.
void SCA_DupManager::SetTaskGroups(SCA_FileTask* task, tagSCA_DUP_SIZE* sizeGroup, tagSCA_DUP_CRC* crcGroup)
{
    // Every record of a run comes from AllocTasks, numbered below the count.
    m_taskGroups[task->GetId() % SCA_DUP_TASK_COUNT] = TaskGroups{sizeGroup, crcGroup};
}

// Gives up a record whose file is done with. Waiting hash work gets it first, provided the workers
// have room; otherwise it goes back to the scanner. The caller must not touch the record
// afterwards, because it may already describe another file.
int SCA_DupManager::ReleaseTask(SCA_FileTask* task)
{
    if (!ProcessQueueFull() && TakePending(task))
        return 1;
    QueueFree(task);
    return 1;
}

// Counts the records gathered in this pass as well as those in the ring. With a backlog of 8, 6 in
// the ring and 2 in m_toProcess make it full, though the ring alone would seem to have room.
bool SCA_DupManager::ProcessQueueFull() const
{
    return m_processRing.Count() + m_toProcessCount >= m_processBacklog;
}

// Refills the record with the oldest detail the pending queue gives out and sends it to the
// workers. It returns false with the record unchanged when there is nothing to take, and the
// caller still has to place it.
bool SCA_DupManager::TakePending(SCA_FileTask* task)
{
    SCA_DupPendingTask pending;
    if (!m_pendingQueue.Get(&pending))
        return false;
    // The record last described some other file, so its path, size, type, CRC, file and groups are
    // all replaced before it is queued.
    BuildFullName(pending.m_file, task->GetFileInfo()->FullName, sizeof(tagSPP_FILE_INFO::FullName));
    task->SetSize(pending.m_size);
    task->SetTaskType(pending.m_type);
    task->SetCrc(pending.m_crc);
    task->SetUserData(pending.m_file);
    SetTaskGroups(task, pending.m_sizeGroup, pending.m_crcGroup);
    QueueProcess(task);
    return true;
}

// Sends a file to be hashed, either in this very record or by way of the pending queue. The caller
// must have set the record's type, CRC and user data already, since the direct way sends it as it
// stands. When it returns 0 the record has not been queued and still belongs to the caller.
int SCA_DupManager::SubmitTask(SCA_FileTask* task, tagSCA_DUP_FILE* file, SCA_ULONG type, SCA_ULONG crc,
                               SCA_UINT64 size, tagSCA_DUP_SIZE* sizeGroup, tagSCA_DUP_CRC* crcGroup)
{
    // A pending queue at its limit sends the record to the workers even past the backlog, which
    // keeps the number of waiting files from growing further on this path.
    if (!ProcessQueueFull() || m_pendingQueue.Count() >= SCA_DUP_MAX_PENDING) {
        SetTaskGroups(task, sizeGroup, crcGroup);
        QueueProcess(task);
        return 1;
    }
    // The workers have enough waiting: the file waits in the pending queue
    // and the record goes back to the scanner.
    if (!AddPendingTask(file, type, crc, size, sizeGroup, crcGroup))
        return 0;
    QueueFree(task);
    return 1;
}

void SCA_DupManager::ServePending()
{
    // Records freed in this pass first, then idle ones of the free ring: when
    // no record is on its way back, nothing else would pick pending work up.
    while (m_pendingQueue.Count() && !ProcessQueueFull()) {
        SCA_FileTask* task = nullptr;
        if (m_toFreeCount)
            task = m_toFree[--m_toFreeCount];
        else if (!m_freeRing.GetMany(&task, 1, 0) || !task)
            return;
        // The record was already taken from the free side, so it must be put back if the queue
        // yields nothing, or DoProcess would never count all records as free again.
        if (!TakePending(task)) {
            QueueFree(task);
            return;
        }
    }
}

// Hands over what the pass has gathered, in one PutMany for each ring. Until then no worker and no
// scanner can see those records, so DoProcess must call this before it waits and before it returns
// early.
void SCA_DupManager::FlushRings()
{
    // The workers first: the scanner gets records back right after.
    if (m_toProcessCount)
        m_processRing.PutMany(m_toProcess, m_toProcessCount);
    if (m_toFreeCount)
        m_freeRing.PutMany(m_toFree, m_toFreeCount);
    m_toProcessCount = 0;
    m_toFreeCount = 0;
}

// Creates the fixed set of records a run works with. The ids run from 0 to SCA_DUP_TASK_COUNT - 1,
// which gives each record its own slot in m_taskGroups. DoProcess knows a run is over by finding
// this same number in the free ring.
int SCA_DupManager::AllocTasks()
{
    for (SCA_ULONG i = 0; i < SCA_DUP_TASK_COUNT; ++i) {
        std::unique_ptr<SCA_FileTask> task(new (std::nothrow) SCA_FileTask(SCA_TASK_SCAN));
        if (!task || task->SCA_Object::GetStatus() != 1) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Cannot alloc SCA_FileTask");
            // This record is in no ring yet, so ReleaseTasks would not reach it.
            task.reset();
            ReleaseTasks();
            return 0;
        }
        task->SetId(i);
        task->SetSessionId(m_runNumber + 1);
        // From here on the ring holds the only pointer to the record, and ReleaseTasks deletes it.
        m_freeRing.Put(task.release());
    }
    return 1;
}

// Deletes the records found in the three rings. One that a thread still holds, or that waits in
// m_toFree or m_toProcess, is not reached, so the threads must have ended and FlushRings must have
// run before.
int SCA_DupManager::ReleaseTasks()
{
    SCA_FastDataQueue<SCA_FileTask*>* rings[] = {&m_freeRing, &m_processRing, &m_outputRing};
    for (SCA_FastDataQueue<SCA_FileTask*>* ring : rings) {
        SCA_FileTask* task = nullptr;
        while (ring->Get(&task, 0)) {
            // The worker pool wakes its workers with empty entries.
            delete task;
            task = nullptr;
        }
    }
    return 1;
}

// Drops the work that has not been started. Records in the process ring are deleted, not freed, so
// the full count DoProcess waits for is gone and another run needs a new set from AllocTasks.
int SCA_DupManager::ClearQueues()
{
    m_pendingQueue.Clear();
    SCA_FileTask* task = nullptr;
    while (m_processRing.Get(&task, 0)) {
        delete task;
        task = nullptr;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Adding a hashed file.

const SCA_DupManager::Identity* SCA_DupManager::ReadIdentity(tagSCA_DUP_FILE* file)
{
    // Each file is asked about at most once. A failed attempt is stored too, with valid left
    // false, so that a file that cannot be read is not tried again for every comparison.
    auto found = m_identities.find(file);
    if (found == m_identities.end()) {
        Identity identity{0, 0, false};
        char path[sizeof(tagSPP_FILE_INFO::FullName)];
        SCA_ULONG error = 0;
        if (BuildFullName(file, path, sizeof(path)) &&
            SCA_GetFileIdentity(path, &identity.device, &identity.inode, nullptr, &error))
            identity.valid = true;
        try {
            found = m_identities.emplace(file, identity).first;
        } catch (const std::bad_alloc&) {
            // Running out of memory looks to the caller like an unknown identity: the file then
            // counts as a copy of its own.
            return nullptr;
        }
    }
    return found->second.valid ? &found->second : nullptr;
}

// Keeps the device and inode the hashing step has already read, which spares ReadIdentity a trip
// to the disk. Files with a single link need none. If both numbers are 0 nothing is stored, and
// ReadIdentity looks them up by path when they are needed. Only lack of memory gives 0.
int SCA_DupManager::NoteIdentity(tagSCA_DUP_FILE* file, const SCA_FileTask* task)
{
    if (task->GetHardLinks() <= 1 || (task->GetFileDevice() == 0 && task->GetFileInode() == 0))
        return 1;
    try {
        // Assignment replaces an earlier entry, so a file that goes through step 2 and then step 3
        // keeps the identity read last.
        m_identities[file] = Identity{task->GetFileDevice(), task->GetFileInode(), true};
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// Tells whether a file is a further hard link to a file already in the group, that is, whether
// device and inode both match. If the identity cannot be had the answer is false, and the file is
// counted as a copy.
bool SCA_DupManager::IsOtherName(tagSCA_DUP_SIGNATURE* group, tagSCA_DUP_FILE* file)
{
    // This pointer is held while further calls may add entries to m_identities, so that container
    // must be one that leaves its elements in place when it grows, as the standard maps do.
    const Identity* identity = ReadIdentity(file);
    if (!identity)
        return false;
    for (tagSCA_DUP_CELL* c = group->files.head; c; c = c->next) {
        tagSCA_DUP_FILE* member = static_cast<tagSCA_DUP_FILE*>(c->element);
        // A member with one link cannot share its inode with another name, so its identity need
        // not be read.
        if (member->hardLinks <= 1)
            continue;
        const Identity* other = ReadIdentity(member);
        if (other && other->device == identity->device && other->inode == identity->inode)
            return true;
    }
    return false;
}

namespace {

// The owner's entry in the report's user list ("Unknown" when owners are not
// recorded or the name is unknown), made on first sight; null when the list
// cannot take it.
SCA_UserInfo* OwnerEntry(SCA_UserList* users, int showUsers, const char* ownerName)
{
    SCA_UserInfo* info = nullptr;
    if (!showUsers || !ownerName || !*ownerName || !users->AddUser(ownerName, &info))
        info = nullptr;
    // Also reached when the named owner could not be added, so the file still counts under some
    // entry.
    if (!info && !users->AddUser("Unknown", &info))
        info = nullptr;
    return info;
}

} // namespace

// Books a duplicate to its owner and notes the owner in the file record. If the user list can take
// no entry, userId stays as it was and nothing is booked.
void SCA_DupManager::CreditOwner(tagSCA_DUP_FILE* file, const char* ownerName, SCA_UINT64 size)
{
    SCA_UserList* users = m_report.GetUserList();
    if (SCA_UserInfo* info = OwnerEntry(users, m_showUsers, ownerName)) {
        file->userId = info->GetUserId();
        info->AddFile(size);
    }
}

tagSCA_DUP_SIGNATURE* SCA_DupManager::NewSignatureGroup(tagSCA_DUP_CRC* crcGroup, tagSCA_DUP_SIZE* sizeGroup,
                                                        const unsigned char* signature)
{
    // The pool keeps one copy of a signature, the group's.
    auto* group = static_cast<tagSCA_DUP_SIGNATURE*>(PoolAlloc(sizeof(tagSCA_DUP_SIGNATURE)));
    // Chained so that the one test below covers both allocations.
    unsigned char* copy = group ? static_cast<unsigned char*>(PoolAlloc(m_signatureLength)) : nullptr;
    if (!copy)
        return nullptr;
    // The signature passed in may lie in a task record that is about to be reused, so the group
    // needs bytes of its own.
    std::memcpy(copy, signature, m_signatureLength);
    std::memset(group, 0, sizeof(*group));
    group->signature = copy;
    group->sizeGroup = sizeGroup;
    group->crcGroup = crcGroup;
    // The list first, then the index, as IndexChild requires. The signature and CRC group must be
    // set by now, being the lookup key.
    if (!AppendCell(&crcGroup->signatures, group) || !IndexChild(&m_sigIndex, crcGroup->signatures, group))
        return nullptr;
    return group;
}

// Finds the CRC group a hashed file belongs to, but makes one only for the second file with that
// CRC. A return of 1 with *out null means the file is the first and now waits in a lone record; 0
// means failure. For three files with equal CRC, the first makes the lone record, the second turns
// it into a group, and the third finds the group at once.
int SCA_DupManager::CrcOfFile(tagSCA_DUP_SIZE* sizeGroup, SCA_ULONG crc, tagSCA_DUP_FILE* file,
                              const unsigned char* signature, const SCA_DupFileStamp& stamp, tagSCA_DUP_CRC** out)
{
    *out = nullptr;
    if (GetCrc(sizeGroup, crc, out))
        return 1;
    LoneCrc* lone = m_loneCrcs.Find(CrcKey{sizeGroup, crc});
    if (!lone) {
        // With a signature, as in step 4, its stamp and bytes are stored in the same allocation
        // behind the record. After step 2 there is none, and the record stays at its bare size.
        const SCA_ULONG length = sizeof(LoneCrc) + (signature ? sizeof(SCA_DupFileStamp) + m_signatureLength : 0);
        lone = static_cast<LoneCrc*>(GroupAlloc(length));
        if (!lone)
            return 0;
        lone->sizeGroup = sizeGroup;
        lone->file = file;
        lone->crc = crc;
        lone->hasSignature = signature ? 1 : 0;
        if (signature) {
            // Pool memory is raw, so the stamp is constructed in place.
            new (StampOf(lone)) SCA_DupFileStamp(stamp);
            std::memcpy(SignatureOf(lone), signature, m_signatureLength);
        }
        return m_loneCrcs.Insert(lone) ? 1 : 0;
    }
    // A lone record whose group was made is never found again: the group is.
    if (!lone->file)
        return 0;
    tagSCA_DUP_CRC* group = nullptr;
    if (!GetCrc(sizeGroup, m_pool.get(), crc, &group, nullptr))
        return 0;
    // The group as it would stand had it been made for the first file.
    group->fileCount = 1;
    // After step 4 the first file's signature is known, so it goes straight into a signature
    // group. After step 2 it is only noted as firstFile, which HandleTask then sends out for its
    // signature when the count reaches 2.
    if (lone->hasSignature) {
        tagSCA_DUP_SIGNATURE* first = NewSignatureGroup(group, sizeGroup, SignatureOf(lone));
        auto* cell = first ? static_cast<tagSCA_DUP_FILE_CELL*>(PoolAlloc(sizeof(tagSCA_DUP_FILE_CELL))) : nullptr;
        if (!cell)
            return 0;
        const SCA_DupFileStamp* firstStamp = StampOf(lone);
        cell->device = firstStamp->device;
        cell->inode = firstStamp->inode;
        cell->changeTimeNs = firstStamp->changeTimeNs;
        // Linked directly, not through AddSignature: a single file brings no credit, and
        // HandleTask noted its owner when the lone record was made.
        LinkCell(&first->files, &cell->cell, lone->file);
    } else {
        group->firstFile = lone->file;
    }
    // Marks the lone record as used up. It stays in m_loneCrcs, but from now on the GetCrc call at
    // the top answers first.
    lone->file = nullptr;
    *out = group;
    return 1;
}

// Puts a file into the group of its signature and, from the second file on, books it as a
// duplicate. Three files of 100 bytes make one set, two duplicate files and 200 bytes of disk
// space. A further name of a file already in the group is left out and still returns 1.
int SCA_DupManager::AddSignature(tagSCA_DUP_CRC* crcGroup, SCA_MemPool1* /*pool*/, tagSCA_DUP_SIZE* sizeGroup,
                                 const unsigned char* signature, tagSCA_DUP_FILE* file, const char* ownerName,
                                 const SCA_DupFileStamp& stamp)
{
    if (!signature)
        return 0;
    tagSCA_DUP_SIGNATURE* group = nullptr;
    if (!GetSignature(crcGroup, signature, &group) && !(group = NewSignatureGroup(crcGroup, sizeGroup, signature)))
        return 0;
    // Another hard link takes up no space of its own, so it must not count as a duplicate. The
    // test comes before the cell is made, and is skipped for a new group, which has nothing to
    // compare with.
    if (file->hardLinks > 1 && group->files.count > 0 && IsOtherName(group, file))
        return 1;
    auto* cell = static_cast<tagSCA_DUP_FILE_CELL*>(PoolAlloc(sizeof(tagSCA_DUP_FILE_CELL)));
    if (!cell)
        return 0;
    cell->device = stamp.device;
    cell->inode = stamp.inode;
    cell->changeTimeNs = stamp.changeTimeNs;
    // Raises the count, so the tests below see it with this file included.
    LinkCell(&group->files, &cell->cell, file);
    SCA_UINT64 size = sizeGroup->size;
    if (group->files.count == 1) {
        // No duplicate yet: only the file's own owner is noted, for the
        // credit the set's second file brings (the two may differ).
        if (SCA_UserInfo* info = OwnerEntry(m_report.GetUserList(), m_showUsers, ownerName))
            file->userId = info->GetUserId();
    } else if (group->files.count == 2) {
        // The count passes 2 only once, so each group enters m_dupGroups a single time.
        try {
            m_dupGroups.push_back(group);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        m_report.AddDupSets();
        m_report.AddDupFiles();
        m_report.AddDiskSpace(size);
        // The first file was not booked when it came, since it had no duplicate then. Its owner is
        // found again through the userId noted at that time.
        SCA_UserInfo* first = nullptr;
        if (m_report.GetUserList()->GetItem(static_cast<tagSCA_DUP_FILE*>(group->files.head->element)->userId,
                                            &first) &&
            first)
            first->AddFile(size);
        CreditOwner(file, ownerName, size);
        // The callback names the newly added file only; the first file of the set can be reached
        // through the group's list.
        if (m_updateCallback)
            m_updateCallback(group, file, m_updateUserData);
    } else if (group->files.count > 2) {
        m_report.AddDupFiles();
        m_report.AddDiskSpace(size);
        CreditOwner(file, ownerName, size);
        if (m_updateCallback)
            m_updateCallback(group, file, m_updateUserData);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The hashing step, on a worker thread.

int SCA_DupManager::ProcessTask(SCA_ULONG /*workerId*/, SCA_FileTask* task)
{
    // The hasher gets the pool's own stop event, so stopping the workers can also break off a file
    // that is being read.
    SCA_VirtualEvent* stop = m_processor.GetStopEvent();
    SCA_FileSig sig(stop, m_length, m_signatureMode, m_sigThreshold, 0, 0);
    // Passes the address of m_blockDelay, so a change to it can be followed while a file is being
    // read.
    sig.FollowBlockDelay(&m_blockDelay);
    SCA_ULONG type = task->GetTaskType();
    // Only the signature steps report progress here, so a step 2 handled by this method adds
    // nothing to m_processedSpace.
    if (type == 3 || type == 4)
        sig.SetProgressCallback(SigProgress, this);
    SCA_ULONG error = 0;
    int done = 0;
    switch (type) {
    case 2: done = sig.CalcCRC(task, &error); break;
    case 3:
    case 4:
        if (SCA_FileSig::GetSignatureLength(m_signatureType) == 0) {
            SCA_REPORT(SCA_LEVEL_ERROR,
                       type == 3 ? "SCA_DupManager::ProcessTask: Unsupported signature type - %ld"
                                 : "SCA_DupManager::ProcessTask: Unsupported CRC signature type - %ld",
                       static_cast<long>(m_signatureType));
            // A status left from the record's earlier use must not pass for
            // a result.
            task->SetStatus(0);
            return 0;
        }
        done = type == 3 ? sig.CalcSignature(m_signatureType, task, &error)
                         : sig.CalcCRCSignature(m_signatureType, task, &error);
        break;
    default:
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupManager::ProcessTask: invalid task type - %ld", static_cast<long>(type));
        task->SetStatus(0);
        return 0;
    }
    // Several workers add to this tally. Relaxed order is enough because no other data depends on
    // its value.
    if (SCA_ULONG pauses = sig.GetBlockPauses())
        m_blockPauses.fetch_add(pauses, std::memory_order_relaxed);
    // The owner is looked up here, on the worker, and only for steps whose result can reach
    // AddSignature. If it cannot be read, an empty name replaces whatever the record's previous
    // file left, and OwnerEntry turns that into "Unknown".
    if ((type == 3 || type == 4) && done && m_showUsers) {
        char owner[SCA_NAME_SIZE];
        if (!SCA_GetFileUser(task->GetFullName(), owner, sizeof(owner)))
            owner[0] = 0;
        task->SetUserName(owner);
    }
    FinishTask(task, done, error);
    return 1;
}

// Logs a failed read and sets the status HandleTask goes by. A stop request also makes a step end
// without a result, so nothing is logged then: the file itself need not be unreadable.
void SCA_DupManager::FinishTask(SCA_FileTask* task, int done, SCA_ULONG error)
{
    if (!done && !m_processor.GetStopEvent()->IsSet()) {
        char descr[SCA_NAME_SIZE];
        SCA_GetErrorDescr(error, descr, sizeof(descr));
        // The fixed words, the bracket and the terminating zero take 20 characters, so the extra
        // 32 leave room for the longest description uncut.
        char text[SCA_NAME_SIZE + 32];
        std::snprintf(text, sizeof(text), "Cannot Read File (%s)", descr);
        m_processLog.AddError(task->GetFullName(), text);
    }
    // Written in both cases, because the record may still carry the status of its previous use.
    task->SetStatus(done ? 1 : 0);
}

void SCA_DupManager::ProcessTasks(SCA_ULONG workerId, SCA_FileTask** tasks, SCA_ULONG count)
{
    // The signature steps need a known type; ProcessTask reports the others.
    const bool sigTypeKnown = SCA_FileSig::GetSignatureLength(m_signatureType) != 0;
    SCA_FileTask* batch[SCA_FILESIG_BATCH];
    int steps[SCA_FILESIG_BATCH];
    int done[SCA_FILESIG_BATCH];
    SCA_ULONG errors[SCA_FILESIG_BATCH];
    SCA_ULONG batchCount = 0;
    for (SCA_ULONG i = 0; i < count; ++i) {
        const SCA_ULONG type = tasks[i]->GetTaskType();
        const bool known = type == 2 || ((type == 3 || type == 4) && sigTypeKnown);
        // Records with an unusable type, and those beyond the room of one batch, are handled
        // singly right here, before the batch itself runs. ProcessTask sets their status, so none
        // comes back without one.
        if (!known || batchCount == SCA_FILESIG_BATCH) {
            ProcessTask(workerId, tasks[i]);
            continue;
        }
        // The steps array runs parallel to batch: the same index leads to a record, its step, its
        // result in done and its error code.
        steps[batchCount] = type == 2   ? SCA_FileSig::STEP_CRC
                            : type == 3 ? SCA_FileSig::STEP_SIGNATURE
                                        : SCA_FileSig::STEP_CRC_SIGNATURE;
        batch[batchCount++] = tasks[i];
    }
    if (batchCount == 0)
        return;
    SCA_FileSig sig(m_processor.GetStopEvent(), m_length, m_signatureMode, m_sigThreshold, 0, 0);
    sig.SetBlockDelay(m_blockDelay);
    sig.SetProgressCallback(SigProgress, this);
    sig.CalcMany(m_signatureType, batch, steps, batchCount, done, errors);
    if (m_blockDelay)
        m_blockPauses.fetch_add(sig.GetBlockPauses(), std::memory_order_relaxed);
    // CalcMany only fills the arrays; owner and status still have to be written to each record, as
    // ProcessTask does for a single one.
    for (SCA_ULONG i = 0; i < batchCount; ++i) {
        if (steps[i] != SCA_FileSig::STEP_CRC && done[i] && m_showUsers) {
            char owner[SCA_NAME_SIZE];
            if (!SCA_GetFileUser(batch[i]->GetFullName(), owner, sizeof(owner)))
                owner[0] = 0;
            batch[i]->SetUserName(owner);
        }
        FinishTask(batch[i], done[i], errors[i]);
    }
}

// Adds up the bytes read by all workers, under a lock since they call it at the same time. It uses
// delta, the newly read part, because adding done would count earlier parts of a file again. The
// return is 1 every time; stopping is left to the stop event.
int SCA_DupManager::ProgressCallback(SCA_UINT64 /*total*/, SCA_UINT64 /*done*/, SCA_UINT64 delta)
{
    SCA_MutexLock guard(&m_counterMutex);
    m_processedSpace += delta;
    return 1;
}

// ---------------------------------------------------------------------------
// The engine's thread.

SCA_ULONG SCA_DupManager::TakeOutput(SCA_FileTask** tasks, SCA_ULONG max)
{
    SCA_Event* stopEvent = GetStopEvent();
    // The stop test goes along with the take, so that a cancel can end it even if no record
    // arrives.
    return SCA_RingTakeMany(&m_outputRing, tasks, max, 100, [stopEvent] { return stopEvent->IsSet() != 0; });
}

// Sets the figures anew instead of adding to them, so DoProcess can call it after every pass and
// once more at the end. With 120 directories found and 20 excluded, 100 count as processed.
void SCA_DupManager::CopyScannerTotals()
{
    SCA_ULONG dirs = m_scanner.GetTotalDirs();
    m_report.SetTotalDirs(dirs);
    m_excludedDirs = m_scanner.GetExcludedDirs();
    m_processedDirs = dirs - m_excludedDirs;
}

void SCA_DupManager::FlushPassCounts()
{
    // One atomic addition a counter and pass, in place of one a record: a
    // locked addition waits for every store before it, the file record's too.
    m_report.AddTotalFiles(m_pass.totalFiles);
    m_report.AddTotalSpace(m_pass.totalSpace);
    m_excludedFiles += m_pass.excludedFiles;
    m_excludedSpace += m_pass.excludedSpace;
    m_processedFiles += m_pass.processedFiles;
    m_submittedTasks += m_pass.submittedTasks;
    m_completedTasks += m_pass.completedTasks;
    // Cleared so that the next pass adds only its own counts.
    m_pass = PassCounts{};
}

// Adds a slice of running time and works out the rate from the totals: 500 files in 250 ms give
// 2000 a second. With no time or no files yet the rate is 0, which avoids a division by zero. An
// elapsed time of 0 just renews the rate.
void SCA_DupManager::AddProcessTime(SCA_UINT64 elapsedMs)
{
    m_report.AddProcessTime(elapsedMs);
    SCA_UINT64 ms = m_report.GetProcessTime();
    SCA_ULONG files = m_report.GetTotalFiles();
    m_report.SetFilesPerSec(ms && files ? files / (static_cast<double>(ms) / 1000.0) : 0.0);
}

void SCA_DupManager::PrefetchGroups(SCA_FileTask* const* tasks, SCA_ULONG count)
{
    // The groups each record goes to, in two rounds over the pass: first
    // the size index's slot of a scanned file (and the groups a hashing
    // result was sent out with), then the size group that slot leads to,
    // by which time the slot has come. One record alone gains nothing.
    if (count < 2)
        return;
    for (SCA_ULONG i = 0; i < count; ++i) {
        const SCA_FileTask* task = tasks[i];
        // Empty entries have no record, and files of size 0 are never grouped, so there is nothing
        // to fetch for either.
        if (!task || task->GetSize() == 0)
            continue;
        if (task->GetTaskType() == 1) {
            m_sizeIndex.PrefetchSlot(task->GetSize());
        } else {
            const TaskGroups& sent = m_taskGroups[task->GetId() % SCA_DUP_TASK_COUNT];
            // These are hints only: they change no result, and a null address does no harm. The
            // CRC group is null for records sent out for steps 2 and 4.
            __builtin_prefetch(sent.size);
            if (sent.crc)
                __builtin_prefetch(sent.crc);
        }
    }
    for (SCA_ULONG i = 0; i < count; ++i) {
        const SCA_FileTask* task = tasks[i];
        if (task && task->GetTaskType() == 1 && task->GetSize() != 0)
            m_sizeIndex.PrefetchRecord(task->GetSize());
    }
}

// Moves one returned record a step further: type 1 is a scanned file, 2 a CRC, 3 a signature, 4
// both at once. A return of 1 means the record has been passed on and must not be used again. A
// return of 0 ends the run and must leave the record unqueued, because DoProcess then frees it
// itself; queued twice, it would be deleted twice.
int SCA_DupManager::HandleTask(SCA_FileTask* task)
{
    SCA_UINT64 size = task->GetSize();
    // Empty files are counted but never grouped, so they do not show up as duplicates of each
    // other.
    if (size == 0) {
        ++m_pass.totalFiles;
        ReleaseTask(task);
        return 1;
    }
    tagSCA_DUP_FILE* file = static_cast<tagSCA_DUP_FILE*>(task->GetUserData());
    SCA_ULONG type = task->GetTaskType();
    // A hashing result goes to the groups the record was sent out with; a
    // scanned file's size is looked up.
    const TaskGroups sent = type == 1 ? TaskGroups{} : m_taskGroups[task->GetId() % SCA_DUP_TASK_COUNT];
    // The scanner never delivers a symbolic link (it tells them by the
    // directory entry), so no per-file link test is needed here.
    tagSCA_DUP_SIZE* sizeGroup = type == 1 ? GetSize(size) : sent.size;
    // The type test lets an invalid type through to the default branch, where it is reported.
    if (!sizeGroup && type >= 1 && type <= 4)
        return 0;
    switch (type) {
    case 1: {
        ++m_pass.totalFiles;
        m_pass.totalSpace += size;
        // The rules run after the totals are raised, so an excluded file is part of totalFiles and
        // totalSpace but not of processedFiles.
        if (m_rules && m_rules->GetRuleCount()) {
            SCA_ULONG error = 0;
            if (!m_rules->Evaluate(task, GetStopEvent(), 0, &error)) {
                ++m_pass.excludedFiles;
                m_pass.excludedSpace += size;
                ReleaseTask(task);
                return 1;
            }
        }
        SCA_ULONG dirId = GetDirId(task);
        if (!CreateDupFile(dirId, task, &file))
            return 0;
        ++m_pass.processedFiles;
        // Counts only files the rules let through. The group GetSize made for an excluded file may
        // stay at 0.
        ++sizeGroup->fileCount;
        // A file whose size is unique is never read. It waits here until a second one of its size
        // arrives.
        if (!sizeGroup->firstFile) {
            sizeGroup->firstFile = file;
            ReleaseTask(task);
            return 1;
        }
        // Must give 2 or 4: type 3 takes its CRC group from the record's slot, and none is known
        // yet.
        SCA_ULONG hashType = HashTypeFor(sizeGroup->size);
        task->SetTaskType(hashType);
        task->SetCrc(0);
        task->SetUserData(file);
        // The second file makes the first worth reading too. Only one record is at hand, so the
        // first goes to the pending queue. With three files of one size, the second submits two
        // tasks and the third one more, which makes three.
        if (sizeGroup->fileCount == 2) {
            if (!KeepSizeGroup(sizeGroup) ||
                !AddPendingTask(sizeGroup->firstFile, hashType, 0, size, sizeGroup, nullptr))
                return 0;
            ++m_pass.submittedTasks;
        }
        // The record's full path is the one the scanner found for this file.
        if (!SubmitTask(task, file, hashType, 0, size, sizeGroup, nullptr))
            return 0;
        ++m_pass.submittedTasks;
        return 1;
    }
    case 2: {
        file->hardLinks = task->GetHardLinks();
        // Counted before the status is tested, so that failed reads are also matched against
        // submittedTasks at the end of the run.
        ++m_pass.completedTasks;
        // A CRC of 0 is a CRC like any other: only the step's status says
        // whether the file was read.
        if (task->GetStatus() != 1) {
            ReleaseTask(task);
            return 1;
        }
        if (!NoteIdentity(file, task))
            return 0;
        SCA_ULONG crc = task->GetCrc();
        tagSCA_DUP_CRC* crcGroup = nullptr;
        // Step 2 yields no signature, so the lone record is made without signature or stamp.
        if (!CrcOfFile(sizeGroup, crc, file, nullptr, SCA_DupFileStamp{}, &crcGroup))
            return 0;
        if (!crcGroup) {
            // The first file with this CRC waits in its lone record.
            ReleaseTask(task);
            return 1;
        }
        ++crcGroup->fileCount;
        if (!crcGroup->firstFile) {
            crcGroup->firstFile = file;
            ReleaseTask(task);
            return 1;
        }
        // CrcOfFile set the count to 1 for the waiting file and the line above made it 2, so that
        // file now needs its signature as well. Later files of the group send out only themselves.
        if (crcGroup->fileCount == 2) {
            if (!AddPendingTask(crcGroup->firstFile, 3, crc, size, sizeGroup, crcGroup))
                return 0;
            ++m_pass.submittedTasks;
        }
        // The record still holds this file's full path.
        task->SetTaskType(3);
        if (!SubmitTask(task, file, 3, crc, size, sizeGroup, crcGroup))
            return 0;
        ++m_pass.submittedTasks;
        return 1;
    }
    case 3:
    case 4: {
        // A type 3 file already had its link count set by its step 2 result.
        if (type == 4)
            file->hardLinks = task->GetHardLinks();
        ++m_pass.completedTasks;
        if (task->GetStatus() == 1) {
            if (!NoteIdentity(file, task))
                return 0;
            tagSCA_DUP_CRC* crcGroup = nullptr;
            SCA_DupFileStamp stamp{task->GetFileDevice(), task->GetFileInode(), task->GetFileChangeTime()};
            // Points to data of the record, so it has to be used up before the ReleaseTask below,
            // which may refill the record for another file.
            const unsigned char* signature = task->GetSignature();
            if (type == 3) {
                // A type 3 file's CRC group is the one it was sent out from.
                crcGroup = sent.crc;
            } else {
                if (!signature || !CrcOfFile(sizeGroup, task->GetCrc(), file, signature, stamp, &crcGroup))
                    return 0;
                // No group here means the file went into a lone record together with its
                // signature, so there is nothing to pass to AddSignature yet.
                if (crcGroup) {
                    ++crcGroup->fileCount;
                } else if (SCA_UserInfo* info = OwnerEntry(m_report.GetUserList(), m_showUsers, task->GetUserName())) {
                    // The first file with this CRC, in its lone record: its
                    // owner is noted as a group's first file's is.
                    file->userId = info->GetUserId();
                }
            }
            if (crcGroup &&
                !AddSignature(crcGroup, m_pool.get(), sizeGroup, signature, file, task->GetUserName(), stamp))
                return 0;
        }
        // A file that could not be read also ends here: it joins no group, but its record goes on.
        ReleaseTask(task);
        return 1;
    }
    default:
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupManager::DoProcess: Invalid task type - %ld", static_cast<long>(type));
        return 0;
    }
}

// Runs a whole search on the engine's thread: it starts workers and scanner, then handles returned
// records pass by pass until nothing is left or a stop is asked for. A return of 0 means a start
// or a record failed. Cancel and a failed scanner still return 1 and are told apart by m_canceled
// and m_aborted.
int SCA_DupManager::DoProcess()
{
    // Set before the start, so that no worker runs without it.
    m_processor.SetBatchFunction(BatchFunction);
    if (!m_processor.StartProcess(&m_runEvent, WorkerFunction, this))
        return 0;
    if (!m_scanner.StartProcess())
        return 0;
    SCA_PerfCounter counter;
    counter.Start();
    m_startTime = SCA_GetAbsTime();
    SCA_Event* stopEvent = GetStopEvent();

    for (;;) {
        // Empty queues alone do not prove the end: a record being hashed is in none of them. Only
        // when all SCA_DUP_TASK_COUNT records are back in the free ring can no further result
        // come. The scanner must have ended too, as it could still fill free records.
        if (m_scanner.GetProcessStatus() != SCA_STATUS_RUNNING && m_outputRing.Count() == 0 &&
            m_processRing.Count() == 0 && m_pendingQueue.Count() == 0 && m_freeRing.Count() == SCA_DUP_TASK_COUNT)
            break;
        // Every record already waiting is handled in the same pass (the
        // scanner's end wakes this wait too).
        SCA_FileTask* tasks[SCA_DUP_TASK_COUNT];
        SCA_ULONG count = TakeOutput(tasks, SCA_DUP_TASK_COUNT);
        // The records were last written on other processors: ask for all the
        // lines the handling reads before handling the first, so that their
        // transfers overlap instead of coming one after another.
        for (SCA_ULONG i = 0; i < count; ++i)
            if (tasks[i])
                tasks[i]->Prefetch();
        PrefetchGroups(tasks, count);
        for (SCA_ULONG i = 0; i < count; ++i) {
            // The pool's wake-up entries are empty.
            if (tasks[i] && !HandleTask(tasks[i])) {
                // The run is cleared: every record goes back for deletion.
                for (SCA_ULONG j = i; j < count; ++j)
                    if (tasks[j])
                        QueueFree(tasks[j]);
                // Flushing puts the records into the free ring, where ReleaseTasks can find them.
                // Those before index i were passed on already and must not be queued again.
                FlushPassCounts();
                FlushRings();
                return 0;
            }
        }
        FlushPassCounts();
        // Comes after the handling, to use the records freed there, and before FlushRings, which
        // gives them away to the scanner.
        ServePending();
        FlushRings();
        CopyScannerTotals();
        if (counter.GetElapsedMs() >= 200) {
            SCA_UINT64 ms = counter.GetElapsedMs();
            // Restarted before the slice is added, so the time spent on the addition falls into
            // the next slice.
            counter.Start();
            AddProcessTime(ms);
        }
        // Sleeps until there is something to do. The end test stands at the top of the loop, so it
        // is made again after each wake-up.
        m_runEvent.Wait(SCA_INFINITE);
        if (stopEvent->Wait(0) == SCA_WAIT_OK) {
            m_canceled = 1;
            break;
        }
    }

    // A failed scan does not discard the run: what was found up to then is still totalled below.
    if (m_scanner.GetProcessStatus() == SCA_STATUS_FAILED) {
        m_abortErrorCode = m_scanner.GetErrorCode();
        m_aborted = 1;
    }
    CopyScannerTotals();
    m_stopTime = SCA_GetAbsTime();
    // Adds the last slice, the time since the counter was restarted.
    m_report.AddProcessTime(counter.GetElapsedMs());
    // A run too short to measure counts as 1 ms, since a time of 0 would make the rate 0 as well.
    if (m_report.GetProcessTime() == 0)
        m_report.SetProcessTime(1);
    AddProcessTime(0);

    // After a cancel or an abort, unfinished work is to be expected, so these checks apply only to
    // a run that went to its end. They report a mismatch but do not change the result.
    if (!m_canceled && !m_aborted) {
        SCA_ULONG output = m_outputRing.Count(), process = m_processRing.Count(), pending = m_pendingQueue.Count();
        if (output || process || pending)
            SCA_REPORT(SCA_LEVEL_ERROR, "Pending tasks in queues: Output - %ld, Process - %ld, Pending - %ld",
                       static_cast<long>(output), static_cast<long>(process), static_cast<long>(pending));
        if (m_submittedTasks != m_completedTasks)
            SCA_REPORT(SCA_LEVEL_ERROR, "Task Counters Missmatch: submitted - %ld, completed - %ld",
                       static_cast<long>(m_submittedTasks), static_cast<long>(m_completedTasks));
    }
    return 1;
}
