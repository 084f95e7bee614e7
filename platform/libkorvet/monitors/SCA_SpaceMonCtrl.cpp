/*
 * Reads disk space for the enabled monitors of a list and turns the results into statuses and
 * fired actions. A request made in ScheduleReadings goes over the input queue to an input worker,
 * is filled in with the help of its probe thread, and returns over the output queue to
 * ApplyReading, which queues tasks for the output workers to pass to RunOutputTask. Ownership
 * travels with the pointer: a sender lets go of it only once Put has succeeded. StartProcess and
 * StopAll exclude each other through m_mutex, and a stop ends the controller's thread before the
 * workers.
 */
#include "SCA_SpaceMonCtrl.h"

#include "SCA_Report.h"
#include "SCA_Time.h"
#include "SPP_ConfigUser.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/statvfs.h>
#include <thread>

namespace {

// Steady-clock milliseconds, so setting the system clock does not shift the schedule. Update and
// trigger times come from SCA_GetAbsTime instead; the two must not be compared.
SCA_UINT64 NowMs()
{
    return static_cast<SCA_UINT64>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace

// --- The probe: one thread that makes the readings of one input worker. It
// owns its state together with the worker, so a worker that gives up on it
// may go; the thread ends when its call returns.
struct SCA_SpaceMonInputWorker::Probe {
    // Guards the job flags, the path and the results. The call itself reads path without the lock,
    // which works because the worker leaves path alone while hasJob is set.
    std::mutex lock;
    std::condition_variable wake;
    bool hasJob = false;
    bool done = false;
    bool quit = false;
    SCA_SpaceMonStatFunc func;
    char path[SCA_PATH_SIZE] = {};
    int ok = 0;
    int error = 0;
    SCA_UINT64 total = 0;
    SCA_UINT64 free = 0;
    // Shared apart from the probe, because m_stalled may hold it longer than the probe exists.
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
    // Must be joined or detached before the last reference to the probe goes: destroying a
    // joinable std::thread ends the program. DropProbe sees to it.
    std::thread thread;

    static void Run(std::shared_ptr<Probe> self)
    {
        std::unique_lock<std::mutex> l(self->lock);
        for (;;) {
            self->wake.wait(l, [&] { return self->hasJob || self->quit; });
            // A job handed over before the quit is still carried out; DropProbe counts on this
            // when it takes hasJob to mean that the thread may be held up in the call.
            if (!self->hasJob)
                break;
            // Unlocked for the call, which may hang: Read needs the lock to notice its deadline,
            // and DropProbe needs it to set quit.
            l.unlock();
            SCA_UINT64 total = 0, free = 0;
            int error = 0;
            int ok = self->func(self->path, &total, &free, &error);
            // Set whether or not the call succeeded: it tells IsStalled only that the call is
            // over.
            self->finished->store(true);
            l.lock();
            self->ok = ok;
            // A failure without an error number becomes EIO, so a failed reading never carries
            // error 0.
            self->error = ok ? 0 : (error ? error : EIO);
            self->total = total;
            self->free = free;
            self->hasJob = false;
            self->done = true;
            self->wake.notify_all();
            if (self->quit)
                break;
        }
    }
};

SCA_SpaceMonInputWorker::SCA_SpaceMonInputWorker(SCA_SpaceMonCtrl* ctrl, SCA_ULONG workerId)
    : m_ctrl(ctrl), m_workerId(workerId)
{
    m_status = 1;
}

SCA_SpaceMonInputWorker::~SCA_SpaceMonInputWorker()
{
    // The worker's thread has to end first, since it uses m_probe without a lock.
    Unlock("SCA_SpaceMonInputWorker");
    DropProbe();
}

// Lets go of the probe without waiting for a hanging call. An idle thread wakes on quit and is
// joined; a busy one is detached and keeps the state through its own shared_ptr. Without a probe
// it does nothing, so ThreadFunc and the destructor can both call it.
void SCA_SpaceMonInputWorker::DropProbe()
{
    if (!m_probe)
        return;
    {
        std::lock_guard<std::mutex> l(m_probe->lock);
        m_probe->quit = true;
        m_probe->wake.notify_all();
    }
    bool busy;
    {
        std::lock_guard<std::mutex> l(m_probe->lock);
        busy = m_probe->hasJob;
    }
    if (busy)
        m_probe->thread.detach(); // ends with its call; owns its state
    else if (m_probe->thread.joinable())
        m_probe->thread.join();
    m_probe.reset();
}

// Hands the path to the probe thread and waits for the answer, the deadline or a stop. The probe
// is made at first use and kept for later readings; after a time-out the next call makes a new
// one.
void SCA_SpaceMonInputWorker::Read(tagSCA_SPACE_MONITOR* request)
{
    if (!m_probe) {
        m_probe = std::make_shared<Probe>();
        m_probe->func = m_ctrl->GetStatFunction();
        // Calling an empty std::function would throw, hence the default. The function is copied
        // here, so a later SetStatFunction reaches only probes made after it.
        if (!m_probe->func)
            m_probe->func = &SCA_SpaceMonCtrl::ReadDiskSpace;
        try {
            m_probe->thread = std::thread(&Probe::Run, m_probe);
        } catch (...) {
            m_probe.reset();
            request->valid = 0;
            request->error = EAGAIN;
            return;
        }
    }
    // This second reference keeps the mutex alive for l, as DropProbe resets m_probe before the
    // method returns.
    std::shared_ptr<Probe> probe = m_probe;
    std::unique_lock<std::mutex> l(probe->lock);
    std::snprintf(probe->path, sizeof(probe->path), "%s", request->path);
    probe->done = false;
    probe->hasJob = true;
    probe->finished->store(false);
    probe->wake.notify_all();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_ctrl->GetStallTimeout());
    while (!probe->done) {
        if (IsStopRequested() || std::chrono::steady_clock::now() >= deadline)
            break;
        // A stop does not notify this condition, so the wait is cut into 50 ms pieces to look for
        // one.
        probe->wake.wait_for(l, std::chrono::milliseconds(50));
    }
    // Tested before giving up, so an answer that arrives right at the deadline still counts.
    if (probe->done) {
        request->valid = probe->ok;
        request->error = probe->error;
        request->total = probe->total;
        request->free = probe->free;
        return;
    }
    // Not answering: leave the call behind and go on with a new probe.
    request->valid = 0;
    request->error = ETIMEDOUT;
    std::shared_ptr<std::atomic<bool>> finished = probe->finished;
    // Unlocked because DropProbe takes the same lock. The stall is recorded before the caller
    // queues the result: that result clears pending, and from then on only the stall mark holds
    // back another reading.
    l.unlock();
    m_ctrl->MarkStalled(request->monitorId, finished);
    DropProbe();
}

SCA_ULONG SCA_SpaceMonInputWorker::ThreadFunc()
{
    m_processStatus = SCA_STATUS_RUNNING;
    while (!IsStopRequested()) {
        tagSCA_SPACE_MONITOR* request = nullptr;
        // The stop wakes the wait with a null.
        if (!m_ctrl->GetInputQueue()->Get(&request, SCA_INFINITE) || !request)
            continue;
        std::unique_ptr<tagSCA_SPACE_MONITOR> taken(request);
        Read(request);
        if (m_ctrl->GetOutputQueue()->Put(request))
            taken.release();
    }
    DropProbe();
    m_processStatus = SCA_STATUS_COMPLETED;
    return 0;
}

// --- Output worker

SCA_SpaceMonOutputWorker::SCA_SpaceMonOutputWorker(SCA_SpaceMonCtrl* ctrl, SCA_ULONG workerId)
    : m_ctrl(ctrl), m_workerId(workerId)
{
    m_status = 1;
}

SCA_SpaceMonOutputWorker::~SCA_SpaceMonOutputWorker()
{
    // Ended here rather than left to the base class, because the thread runs this class's
    // ThreadFunc and uses its members.
    Unlock("SCA_SpaceMonOutputWorker");
}

SCA_ULONG SCA_SpaceMonOutputWorker::ThreadFunc()
{
    m_processStatus = SCA_STATUS_RUNNING;
    while (!IsStopRequested()) {
        SCA_SpaceMonOutputTask* task = nullptr;
        // The stop wakes the wait with a null.
        if (!m_ctrl->GetOutputTaskQueue()->Get(&task, SCA_INFINITE) || !task)
            continue;
        std::unique_ptr<SCA_SpaceMonOutputTask> taken(task);
        m_ctrl->RunOutputTask(task);
    }
    m_processStatus = SCA_STATUS_COMPLETED;
    return 0;
}

// --- Controller

SCA_SpaceMonCtrl::SCA_SpaceMonCtrl(SPP_Config* config, SPP_ConfigUser* user, SCA_SpaceMonList* monitors)
    : m_config(config), m_user(user), m_monitors(monitors)
{
    m_status = 1;
}

SCA_SpaceMonCtrl::~SCA_SpaceMonCtrl()
{
    StopAll();
}

// With 1000 blocks of 4096 bytes, 300 free and 250 of them available, 700 are used: total is 950
// blocks (3891200 bytes), free is 250 (1024000 bytes), about 26.3 percent. On failure total and
// free are left untouched.
int SCA_SpaceMonCtrl::ReadDiskSpace(const char* path, SCA_UINT64* total, SCA_UINT64* free, int* error)
{
    struct statvfs vfs = {};
    if (!path || ::statvfs(path, &vfs) != 0) {
        if (error)
            *error = path ? errno : EINVAL;
        return 0;
    }
    // As df counts it: the blocks kept for the superuser are neither used
    // nor free to the users, so the whole is what is used plus what is free.
    SCA_UINT64 used = static_cast<SCA_UINT64>(vfs.f_blocks - std::min(vfs.f_bfree, vfs.f_blocks));
    *total = (used + static_cast<SCA_UINT64>(vfs.f_bavail)) * vfs.f_frsize;
    *free = static_cast<SCA_UINT64>(vfs.f_bavail) * vfs.f_frsize;
    return 1;
}

int SCA_SpaceMonCtrl::StartProcess(SCA_ULONG inputWorkers, SCA_ULONG outputWorkers, int readAtStart)
{
    SCA_MutexLock lock(&m_mutex);
    if (m_processStatus.load() == SCA_STATUS_RUNNING) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SpaceMonCtrl::StartProcess: already running");
        return 0;
    }
    if (!m_monitors)
        return 0;
    m_readAtStart = readAtStart;
    // Entries of an earlier run may still be pending for requests that the stop drained; kept,
    // they would block those monitors for good.
    m_schedule.clear();
    // The stop may have drained the queued null too. With the flag still set, WakeOnChange would
    // stay silent.
    m_wakeQueued = false;
    m_monitors->SetChangeHandler([this] { WakeOnChange(); });
    m_handlerSet = true;
    SCA_ULONG err = 0;
    for (SCA_ULONG i = 0; i < (inputWorkers ? inputWorkers : 1); ++i) {
        auto w = std::make_unique<SCA_SpaceMonInputWorker>(this, i);
        // Once added, the worker belongs to the list and StopWorkers deletes it, even if its
        // thread does not start. If adding fails, w deletes it.
        if (!m_inputWorkers.AddItemToTail(w.get())) {
            err = ENOMEM;
            break;
        }
        if (!w.release()->Lock(&err))
            break;
    }
    for (SCA_ULONG i = 0; !err && i < (outputWorkers ? outputWorkers : 1); ++i) {
        auto w = std::make_unique<SCA_SpaceMonOutputWorker>(this, i);
        if (!m_outputWorkers.AddItemToTail(w.get())) {
            err = ENOMEM;
            break;
        }
        if (!w.release()->Lock(&err))
            break;
    }
    if (!err)
        Lock(&err);
    if (err) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SpaceMonCtrl::StartProcess: Cannot start process thread (ERR:" SCA_FMT_UL ")",
                   err);
        Unlock("SCA_SpaceMonCtrl::StartProcess");
        StopWorkers();
        m_monitors->SetChangeHandler(nullptr);
        m_handlerSet = false;
        m_processStatus = SCA_STATUS_FAILED;
        return 0;
    }
    m_processStatus = SCA_STATUS_RUNNING;
    return 1;
}

void SCA_SpaceMonCtrl::StopWorkers()
{
    // Ask all first, then wait: the workers end together. A null per worker
    // wakes the ones asleep on their queue (each takes one at most).
    for (auto& item : m_inputWorkers)
        if (item.element->GetStopEvent())
            item.element->GetStopEvent()->Set();
    for (auto& item : m_outputWorkers)
        if (item.element->GetStopEvent())
            item.element->GetStopEvent()->Set();
    for (SCA_ULONG n = 0; n < m_inputWorkers.Count(); ++n)
        m_inputQueue.Put(nullptr);
    for (SCA_ULONG n = 0; n < m_outputWorkers.Count(); ++n)
        m_outputTaskQueue.Put(nullptr);
    // Deleting a worker ends its thread in the destructor. The queues are drained only afterwards,
    // when no worker can add to them.
    for (auto& item : m_inputWorkers)
        delete item.element;
    m_inputWorkers.Clear();
    for (auto& item : m_outputWorkers)
        delete item.element;
    m_outputWorkers.Clear();
    DrainQueues();
}

// Frees what nobody will take any more. Wake-up nulls left on the queues go the same way, as
// deleting null does nothing.
void SCA_SpaceMonCtrl::DrainQueues()
{
    tagSCA_SPACE_MONITOR* r = nullptr;
    while (m_inputQueue.Get(&r, 0))
        delete r;
    while (m_outputQueue.Get(&r, 0))
        delete r;
    SCA_SpaceMonOutputTask* t = nullptr;
    while (m_outputTaskQueue.Get(&t, 0))
        delete t;
}

// The order matters: first no more wake-ups from the list, then the end of the controller's thread
// so that no new requests or tasks appear, then the workers.
int SCA_SpaceMonCtrl::StopAll()
{
    SCA_MutexLock lock(&m_mutex);
    if (m_handlerSet) {
        m_monitors->SetChangeHandler(nullptr);
        m_handlerSet = false;
    }
    if (IsRunning() && GetStopEvent()) {
        GetStopEvent()->Set();
        m_outputQueue.Put(nullptr); // wakes the thread's wait
    }
    Unlock("SCA_SpaceMonCtrl::StopAll");
    StopWorkers();
    // A failed start keeps its SCA_STATUS_FAILED.
    if (m_processStatus.load() == SCA_STATUS_RUNNING)
        m_processStatus = SCA_STATUS_IDLE;
    return 1;
}

void SCA_SpaceMonCtrl::MarkStalled(SCA_ULONG monitorId, std::shared_ptr<std::atomic<bool>> finished)
{
    std::lock_guard<std::mutex> l(m_stallLock);
    m_stalled[monitorId] = std::move(finished);
}

// Forgets the mark once the call left behind has returned, which lets the monitor be read again.
// The lock is needed because input workers add marks while the controller's thread looks here.
bool SCA_SpaceMonCtrl::IsStalled(SCA_ULONG monitorId)
{
    std::lock_guard<std::mutex> l(m_stallLock);
    auto it = m_stalled.find(monitorId);
    if (it == m_stalled.end())
        return false;
    if (!it->second->load())
        return true;
    m_stalled.erase(it);
    return false;
}

// If Put fails, the flag is cleared again so that a later change can try once more.
void SCA_SpaceMonCtrl::WakeOnChange()
{
    // One null at a time: changes in a burst cannot fill the queue.
    if (!m_wakeQueued.exchange(true) && !m_outputQueue.Put(nullptr))
        m_wakeQueued = false;
}

SCA_UINT64 SCA_SpaceMonCtrl::ScheduleReadings(SCA_UINT64 nowMs, int first)
{
    SCA_UINT64 next = kNever;
    // Held for the whole walk so that monitors stay in place. The path is copied into the request,
    // so the workers never touch a live monitor.
    SCA_MutexLock lock(m_monitors->GetMutex());
    for (auto& item : *m_monitors) {
        SCA_SpaceMon* m = item.element;
        if (!m || !m->IsEnabled())
            continue;
        SCA_UINT64 periodMs = static_cast<SCA_UINT64>(m->GetFrequency() ? m->GetFrequency() : 1) * 1000;
        auto found = m_schedule.find(item.id);
        // Only monitors met on the first pass can be due at once; one added later waits a full
        // period. An entry outlives a disabling, so a monitor enabled again after its due time is
        // read on the next pass.
        if (found == m_schedule.end()) {
            Schedule s;
            s.nextDueMs = first && m_readAtStart ? nowMs : nowMs + periodMs;
            found = m_schedule.emplace(item.id, s).first;
        }
        Schedule& s = found->second;
        if (s.pending)
            continue; // its result wakes the thread
        if (nowMs < s.nextDueMs) {
            next = std::min(next, s.nextDueMs);
            continue;
        }
        // The call left behind wakes nobody when it returns, so the thread has to look again after
        // a tick.
        if (IsStalled(item.id)) {
            next = std::min(next, nowMs + m_tickMs);
            continue;
        }
        auto r = std::make_unique<tagSCA_SPACE_MONITOR>();
        r->monitorId = item.id;
        std::snprintf(r->path, sizeof(r->path), "%s", m->GetPath());
        if (!m_inputQueue.Put(r.get())) {
            next = std::min(next, nowMs + m_tickMs);
            continue;
        }
        r.release();
        // With a 60 s period, a reading due at 100000 ms and queued at 100200 is next due at
        // 160000. Queued at 250000, it is next due at 310000, and the missed ones are not made up.
        s.pending = true;
        // Keep the rhythm; after a long pause start again from now.
        s.nextDueMs = s.nextDueMs + periodMs > nowMs ? s.nextDueMs + periodMs : nowMs + periodMs;
    }
    return next;
}

// Sets the list's ready event as soon as no reading is pending: after the first results when
// reading at start, or on the first pass when nothing was due.
void SCA_SpaceMonCtrl::MarkReadyWhenIdle()
{
    if (m_monitors->GetReady()->IsSet())
        return;
    for (auto& s : m_schedule)
        if (s.second.pending)
            return;
    m_monitors->GetReady()->Set();
}

SCA_ULONG SCA_SpaceMonCtrl::ThreadFunc()
{
    int first = 1;
    while (!IsStopRequested()) {
        SCA_UINT64 now = NowMs();
        SCA_UINT64 next = ScheduleReadings(now, first);
        first = 0;
        MarkReadyWhenIdle();
        // Asleep until the next reading is due, a result, a change or the
        // stop (a null on the output queue).
        SCA_ULONG wait = SCA_INFINITE;
        // With now at 100000 and next at 100250 the thread sleeps 250 ms. The cap keeps the cast
        // in range; waking early only causes another pass.
        if (next != kNever)
            wait = next > now ? static_cast<SCA_ULONG>(std::min<SCA_UINT64>(next - now, 0x7fffffff)) : 0;
        tagSCA_SPACE_MONITOR* r = nullptr;
        while (!IsStopRequested() && m_outputQueue.Get(&r, wait)) {
            if (!r) {
                // Cleared before the next ScheduleReadings walks the list, so a change made during
                // that walk queues a null of its own.
                m_wakeQueued = false; // a change: schedule again
            } else {
                // Cleared even if ApplyReading then drops the result, or a monitor with a changed
                // path would never be read again.
                auto s = m_schedule.find(r->monitorId);
                if (s != m_schedule.end())
                    s->second.pending = false;
                std::unique_ptr<tagSCA_SPACE_MONITOR> taken(r);
                ApplyReading(r);
            }
            r = nullptr;
            // Only the first Get sleeps. The rest of a burst is taken without waiting, followed by
            // a single scheduling pass.
            wait = 0;
        }
        MarkReadyWhenIdle();
    }
    return 0;
}

// A failed reading returns before the actions, so they are neither fired nor re-armed, and the
// last known sizes stay in place.
int SCA_SpaceMonCtrl::ApplyReading(tagSCA_SPACE_MONITOR* reading)
{
    if (!reading)
        return 0;
    ++m_readings;
    SCA_MutexLock lock(m_monitors->GetMutex());
    SCA_SpaceMon* m = nullptr;
    // A monitor deleted or moved to another path meanwhile takes nothing.
    if (!m_monitors->GetMonitor(reading->monitorId, &m) || !m || std::strcmp(m->GetPath(), reading->path) != 0)
        return 0;
    SCA_UINT64 now = SCA_GetAbsTime();
    m->SetUpdateTime(now);
    char text[SCA_NAME_SIZE];
    if (!reading->valid) {
        m->SetStatus(0);
        m->SetRepStatus(5);
        m->AddError();
        if (reading->error == ETIMEDOUT)
            std::snprintf(text, sizeof(text), "Path not responding");
        else
            std::snprintf(text, sizeof(text), "Cannot read disk space - %s", std::strerror(reading->error));
        // A maximum of 0 never disables. The text about disabling replaces the one about the
        // reading.
        if (m->GetAutoDisable() && m->GetMaxErrorCount() && m->GetErrorCount() >= m->GetMaxErrorCount()) {
            m->SetEnabled(0);
            std::snprintf(text, sizeof(text), "Disabled after " SCA_FMT_UL " errors", m->GetErrorCount());
            m_monitors->UpdateMonitorsStatus();
        }
        m->SetStatusString(text);
        return 1;
    }
    SCA_UINT64 total = reading->total;
    // A replaceable stat function could report more free than total; the cap keeps the share at
    // 100 percent or less.
    SCA_UINT64 free = reading->free < total ? reading->free : total;
    double percent = total ? 100.0 * static_cast<double>(free) / static_cast<double>(total) : 0.0;
    m->SetStatus(1);
    // Because a good reading zeroes the count, only failures in a row lead to the disabling above.
    m->SetErrorCount(0);
    m->SetTotalDiskSpace(total);
    m->SetFreeDiskSpace(free);
    m->SetFreeSpacePercent(percent);
    SCA_ULONG errorLevel = m_user ? m_user->GetDiskSpaceError() : 0;
    SCA_ULONG warningLevel = m_user ? m_user->GetDiskSpaceWarning() : 0;
    // The error level is tested first and both tests are strict: with levels 5 and 10, 4.9 percent
    // is an error, 5.0 a warning and 10.0 ready. Without a user configuration both levels are off.
    if (errorLevel && percent < errorLevel) {
        m->SetRepStatus(5);
        std::snprintf(text, sizeof(text), "Free space below " SCA_FMT_UL "%%", errorLevel);
    } else if (warningLevel && percent < warningLevel) {
        m->SetRepStatus(4);
        std::snprintf(text, sizeof(text), "Free space below " SCA_FMT_UL "%%", warningLevel);
    } else {
        m->SetRepStatus(1);
        std::snprintf(text, sizeof(text), "Ready");
    }
    m->SetStatusString(text);

    for (auto& a : *m->GetActionList()) {
        SCA_SpaceMonAction* action = a.element;
        // Update has to see false conditions as well, since those re-arm the action.
        if (!action || !action->Update(action->IsConditionTrue(total, free), now))
            continue;
        // Counts each firing, including actions with neither mail nor command.
        ++m_fired;
        if (!action->GetSendEmail() && !action->GetExecuteCommand())
            continue;
        auto task = std::make_unique<SCA_SpaceMonOutputTask>();
        task->SetTaskId(m_nextTaskId++);
        task->SetActionId(a.id);
        // The task carries its own copy of the monitor, so mail and command can run without
        // holding the list's mutex.
        if (!task->GetMonitor()->SetContent(m) || !m_outputTaskQueue.Put(task.get())) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_SpaceMonCtrl::ApplyReading: cannot queue the action of - %s",
                       m->GetPath());
            continue;
        }
        task.release();
    }
    return 1;
}

// Mail and command are independent: a failed mail does not hold back the command. If both fail,
// the text names the command.
int SCA_SpaceMonCtrl::RunOutputTask(SCA_SpaceMonOutputTask* task)
{
    SCA_SpaceMon* mon = task ? task->GetMonitor() : nullptr;
    SCA_SpaceMonAction* action = nullptr;
    if (!mon || !mon->GetAction(task->GetActionId(), &action) || !action)
        return 0;
    int ok = 1;
    char text[SCA_NAME_SIZE] = "Completed";
    if (action->GetSendEmail() && !SendEmail(mon, action)) {
        ok = 0;
        std::snprintf(text, sizeof(text), "Cannot send e-mail");
    }
    if (action->GetExecuteCommand()) {
        int ran = action->GetCommandType() == SCA_SPACEMON_COMMAND_NAMED ? ExecuteNamedCommand(mon, action)
                                                                         : ExecuteDefaultCommand(mon, action);
        if (!ran) {
            ok = 0;
            std::snprintf(text, sizeof(text), "Cannot start command");
        }
    }
    // Locked only now, so slow mail or commands do not block the list. The monitor or action may
    // have been deleted meanwhile, so both are looked up again by id.
    SCA_MutexLock lock(m_monitors->GetMutex());
    SCA_SpaceMon* live = nullptr;
    SCA_SpaceMonAction* liveAction = nullptr;
    if (m_monitors->GetMonitor(mon->GetMonitorId(), &live) && live &&
        live->GetAction(task->GetActionId(), &liveAction) && liveAction) {
        liveAction->SetRepStatus(ok ? 1 : 5);
        liveAction->SetRepStatusString(text);
    }
    return ok;
}

// The base runs nothing, and its 0 makes RunOutputTask record status 5 with "Cannot start
// command". An override is called on an output worker with the task's copy, so changes to it do
// not reach the live monitor.
int SCA_SpaceMonCtrl::ExecuteDefaultCommand(SCA_SpaceMon*, SCA_SpaceMonAction*)
{
    return 0;
}

// Called instead of the default command when the action's command type is
// SCA_SPACEMON_COMMAND_NAMED; the base result of 0 is recorded in the same way.
int SCA_SpaceMonCtrl::ExecuteNamedCommand(SCA_SpaceMon*, SCA_SpaceMonAction*)
{
    return 0;
}

// Returning 0 has RunOutputTask record "Cannot send e-mail" on the live action, unless a failed
// command replaces that text.
int SCA_SpaceMonCtrl::SendEmail(SCA_SpaceMon* monitor, SCA_SpaceMonAction*)
{
    SCA_REPORT(SCA_LEVEL_WARNING, "SCA_SpaceMonCtrl::SendEmail: no mail sender - %s",
               monitor ? monitor->GetPath() : "");
    return 0;
}
