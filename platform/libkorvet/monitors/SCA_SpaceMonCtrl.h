// The disk-space monitoring controller: reads the free space of every
// enabled monitor of a monitor list at the monitor's frequency, keeps each
// monitor's reading and report status, and runs the actions whose condition
// fires (see SCA_SpaceMonAction.h for the conditions and repeat rules).
//
// Threads:
// - the controller's own thread schedules the readings (one request per due
//   monitor on the input queue, never a second one while the first is
//   pending), takes the results from the output queue, applies them to the
//   monitors under the list's mutex and puts fired actions on the output
//   task queue;
// - input workers read the disk space. Each reading runs on a probe thread of
//   its worker; when the path does not answer within the stall time-out (a
//   stalled network mount) the worker counts an error for that monitor
//   ("not responding"), leaves the probe thread behind to end whenever the
//   call returns, and goes on with the others. The monitor is not read again
//   until that call has returned. So a stalled mount never holds other
//   monitors or the stop;
// - output workers send the mail and run the commands of fired actions, on a
//   copy of the monitor. Commands go through ExecuteDefaultCommand and
//   ExecuteNamedCommand, mail through SendEmail, which the program supplies.
//
// Nothing polls while idle: the controller's thread sleeps until the next
// reading is due, a result comes in, the monitor list changes (its change
// handler) or the stop; the workers sleep on their queues. The stop puts an
// empty element (null) on each queue a thread sleeps on, so it ends at once.
#pragma once

#include "SCA_DataQueue.h"
#include "SCA_FastDataQueue.h"
#include "SCA_List.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonList.h"
#include "SCA_ThreadObj.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class SPP_Config;
class SPP_ConfigUser;
class SCA_SpaceMonCtrl;

// One reading request and its result.
struct tagSCA_SPACE_MONITOR {
    SCA_ULONG monitorId;
    int valid; // 1 when total and free were read
    int error; // errno of a failed reading; ETIMEDOUT: not responding
    SCA_UINT64 total; // used plus available (as df counts)
    SCA_UINT64 free; // available to unprivileged users
    char path[SCA_NAME_SIZE];
};

// Reads the sizes of a path: 1, or 0 with an errno value in *error.
typedef std::function<int(const char* path, SCA_UINT64* total, SCA_UINT64* free, int* error)> SCA_SpaceMonStatFunc;

// A fired action on its way to an output worker.
class SCA_SpaceMonOutputTask : public SCA_Object {
public:
    SCA_SpaceMonOutputTask() { m_status = 1; }

    SCA_ULONG GetTaskId() const { return m_taskId; }
    void SetTaskId(SCA_ULONG v) { m_taskId = v; }
    SCA_ULONG GetActionId() const { return m_actionId; }
    void SetActionId(SCA_ULONG v) { m_actionId = v; }
    SCA_SpaceMon* GetMonitor() { return &m_monitor; }

private:
    SCA_ULONG m_taskId = 0;
    SCA_ULONG m_actionId = SCA_NONE;
    SCA_SpaceMon m_monitor;
};

class SCA_SpaceMonInputWorker : public SCA_ThreadObj {
public:
    SCA_SpaceMonInputWorker(SCA_SpaceMonCtrl* ctrl, SCA_ULONG workerId);
    ~SCA_SpaceMonInputWorker() override;

    SCA_ULONG GetWorkerId() const { return m_workerId; }
    void SetWorkerId(SCA_ULONG v) { m_workerId = v; }
    SCA_ULONG GetProcessStatus() const { return m_processStatus.load(); }
    void SetProcessStatus(SCA_ULONG v) { m_processStatus.store(v); }

    SCA_ULONG ThreadFunc() override;

private:
    struct Probe;
    void Read(tagSCA_SPACE_MONITOR* request);
    void DropProbe();

    SCA_SpaceMonCtrl* m_ctrl;
    SCA_ULONG m_workerId;
    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    std::shared_ptr<Probe> m_probe;
};

class SCA_SpaceMonOutputWorker : public SCA_ThreadObj {
public:
    SCA_SpaceMonOutputWorker(SCA_SpaceMonCtrl* ctrl, SCA_ULONG workerId);
    ~SCA_SpaceMonOutputWorker() override;

    SCA_ULONG GetWorkerId() const { return m_workerId; }
    void SetWorkerId(SCA_ULONG v) { m_workerId = v; }
    SCA_ULONG GetProcessStatus() const { return m_processStatus.load(); }
    void SetProcessStatus(SCA_ULONG v) { m_processStatus.store(v); }

    SCA_ULONG ThreadFunc() override;

private:
    SCA_SpaceMonCtrl* m_ctrl;
    SCA_ULONG m_workerId;
    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
};

class SCA_SpaceMonCtrl : public SCA_ThreadObj {
public:
    SCA_SpaceMonCtrl(SPP_Config* config, SPP_ConfigUser* user, SCA_SpaceMonList* monitors);
    ~SCA_SpaceMonCtrl() override;

    SCA_SpaceMonCtrl(const SCA_SpaceMonCtrl&) = delete;
    SCA_SpaceMonCtrl& operator=(const SCA_SpaceMonCtrl&) = delete;

    // Starts the input and output workers (at least one of each) and the
    // controller's thread. readAtStart 1 reads every monitor at once, 0
    // first after its frequency. 1, or 0 (reported) when a thread could not
    // be started (whatever started is stopped again).
    int StartProcess(SCA_ULONG inputWorkers, SCA_ULONG outputWorkers, int readAtStart);
    // Stops the controller and the workers; never waits for a path that does
    // not answer. Harmless when nothing runs. 1.
    int StopAll();
    SCA_ULONG ThreadFunc() override;

    SCA_ULONG GetProcessStatus() const { return m_processStatus.load(); }
    void SetProcessStatus(SCA_ULONG v) { m_processStatus.store(v); }
    SPP_Config* GetConfig() { return m_config; }
    SPP_ConfigUser* GetUserConfig() { return m_user; }
    SCA_SpaceMonList* GetMonitorList() { return m_monitors; }
    SCA_FastDataQueue<tagSCA_SPACE_MONITOR*>* GetInputQueue() { return &m_inputQueue; }
    SCA_FastDataQueue<tagSCA_SPACE_MONITOR*>* GetOutputQueue() { return &m_outputQueue; }
    SCA_DataQueue<SCA_SpaceMonOutputTask*>* GetOutputTaskQueue() { return &m_outputTaskQueue; }
    SCA_List<SCA_SpaceMonInputWorker*>* GetInputWorkers() { return &m_inputWorkers; }
    SCA_List<SCA_SpaceMonOutputWorker*>* GetOutputWorkers() { return &m_outputWorkers; }
    SCA_Mutex* GetMutex() { return &m_mutex; }

    // --- Settings, before the start.
    // How the sizes of a path are read (statvfs by default).
    void SetStatFunction(SCA_SpaceMonStatFunc func) { m_statFunc = std::move(func); }
    const SCA_SpaceMonStatFunc& GetStatFunction() const { return m_statFunc; }
    // How long a reading may take before the path counts as not responding.
    void SetStallTimeout(SCA_ULONG ms) { m_stallTimeoutMs = ms; }
    SCA_ULONG GetStallTimeout() const { return m_stallTimeoutMs; }
    // How often the controller's thread looks again while a stalled path's
    // call is still out or the input queue is full (250 ms).
    void SetTick(SCA_ULONG ms) { m_tickMs = ms ? ms : 1; }

    // statvfs, as df counts: total is the space used plus the space available
    // to unprivileged users (the superuser's reserve left out), free the
    // space available to them; free / total is df's share of free space.
    static int ReadDiskSpace(const char* path, SCA_UINT64* total, SCA_UINT64* free, int* error);

    // --- Figures (any thread).
    SCA_UINT64 GetReadingCount() const { return m_readings.load(); }
    SCA_UINT64 GetFiredCount() const { return m_fired.load(); }

    // --- Actions, on an output worker. Each returns 1 on success.
    // Runs the monitor's default search command, made at first use.
    virtual int ExecuteDefaultCommand(SCA_SpaceMon* monitor, SCA_SpaceMonAction* action);
    // Runs the user's command named by the action.
    virtual int ExecuteNamedCommand(SCA_SpaceMon* monitor, SCA_SpaceMonAction* action);
    // Mails the action's address about the monitor. The base has no mail
    // sender and reports that.
    virtual int SendEmail(SCA_SpaceMon* monitor, SCA_SpaceMonAction* action);

    // --- Used by the workers.
    // Applies a reading to its monitor and queues the actions that fire.
    int ApplyReading(tagSCA_SPACE_MONITOR* reading);
    // Runs one fired action and records its result on the live action.
    int RunOutputTask(SCA_SpaceMonOutputTask* task);
    // Marks a monitor whose reading was left behind: it is not read again
    // until finished is set.
    void MarkStalled(SCA_ULONG monitorId, std::shared_ptr<std::atomic<bool>> finished);

private:
    struct Schedule {
        SCA_UINT64 nextDueMs = 0;
        bool pending = false;
    };
    // Queues the due readings; when the thread must look again (ms on the
    // steady clock), or kNever when only a result or a change can bring work.
    SCA_UINT64 ScheduleReadings(SCA_UINT64 nowMs, int first);
    void MarkReadyWhenIdle();
    void WakeOnChange();
    static constexpr SCA_UINT64 kNever = ~SCA_UINT64{0};
    bool IsStalled(SCA_ULONG monitorId);
    void StopWorkers();
    void DrainQueues();

    SPP_Config* m_config;
    SPP_ConfigUser* m_user;
    SCA_SpaceMonList* m_monitors;
    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    SCA_FastDataQueue<tagSCA_SPACE_MONITOR*> m_inputQueue{1024};
    SCA_FastDataQueue<tagSCA_SPACE_MONITOR*> m_outputQueue{1024};
    SCA_DataQueue<SCA_SpaceMonOutputTask*> m_outputTaskQueue{256};
    SCA_List<SCA_SpaceMonInputWorker*> m_inputWorkers;
    SCA_List<SCA_SpaceMonOutputWorker*> m_outputWorkers;
    SCA_Mutex m_mutex; // start and stop

    SCA_SpaceMonStatFunc m_statFunc;
    SCA_ULONG m_stallTimeoutMs = 5000;
    SCA_ULONG m_tickMs = 250;
    int m_readAtStart = 1;
    std::map<SCA_ULONG, Schedule> m_schedule; // the controller's thread only
    std::mutex m_stallLock;
    std::map<SCA_ULONG, std::shared_ptr<std::atomic<bool>>> m_stalled;
    std::atomic<SCA_ULONG> m_nextTaskId{1};
    std::atomic<SCA_UINT64> m_readings{0};
    std::atomic<SCA_UINT64> m_fired{0};
    std::atomic<bool> m_wakeQueued{false}; // a change's null is on the output queue
    bool m_handlerSet = false; // under m_mutex
};
