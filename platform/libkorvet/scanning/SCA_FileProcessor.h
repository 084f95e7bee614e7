// The hashing worker pool of a search: its workers and the file-task queues
// between the scanner and the engine.
//
// StartProcess starts WorkerCount threads (at least one). Each takes tasks
// from the input queue, calls the task function with its worker id, the task,
// the pool's stop event and the user data, and puts the task into the output
// queue afterwards, whatever the function returned; a task taken is thus
// always given back. Resetting the run event pauses the pool: a task already
// handed to the function runs to its end, and no task a worker takes after
// the reset returned (so none put in after it) is handed to the function
// until the event is set again. StopAll sets the stop event, lets every worker finish
// the task in its hands (a task held by the pause goes to the function with
// the stop event set) and joins the threads.
#pragma once

#include "SCA_FastDataQueue.h"
#include "SCA_FileProcWorker.h"
#include "SCA_List.h"
#include "SCA_RecordText.h"
#include "SCA_Sync.h"

class SCA_FileTask;

// The most tasks a worker takes at once for a batch function.
constexpr SCA_ULONG SCA_FILEPROC_BATCH = 16;

typedef int (*SCA_FileProcFunction)(SCA_ULONG workerId, SCA_FileTask* task, SCA_VirtualEvent* stopEvent,
                                    void* userData);
// The task function over several tasks at once, for work whose system calls
// can be batched; each task is handled as the task function would.
typedef void (*SCA_FileProcBatchFunction)(SCA_ULONG workerId, SCA_FileTask** tasks, SCA_ULONG count,
                                          SCA_VirtualEvent* stopEvent, void* userData);

class SCA_FileProcessor : public SCA_Object {
public:
    SCA_FileProcessor();
    ~SCA_FileProcessor() override;

    SCA_List<SCA_FileProcWorker*>* GetWorkers() { return &m_workers; }
    SCA_FastDataQueue<SCA_FileTask*>* GetInputQueue() const { return m_inputQueue; }
    void SetInputQueue(SCA_FastDataQueue<SCA_FileTask*>* queue) { m_inputQueue = queue; }
    SCA_FastDataQueue<SCA_FileTask*>* GetOutputQueue() const { return m_outputQueue; }
    void SetOutputQueue(SCA_FastDataQueue<SCA_FileTask*>* queue) { m_outputQueue = queue; }
    SCA_RECORD_VALUE(SCA_ULONG, ProcessStatus, m_processStatus)
    SCA_RECORD_VALUE(SCA_ULONG, WorkerCount, m_workerCount)
    SCA_RECORD_VALUE(SCA_ULONG, TaskCount, m_taskCount)

    // One status for the whole pool: 0 when a worker failed; 1, 10 or 11 when
    // every worker is completed, idle or running; SCA_NONE for a mixture or a
    // worker in any other status (reported). An empty pool is completed.
    SCA_ULONG GetWorkersStatus() const;

    // Starts the workers; 1, or 0 when the queues or the function are
    // missing, a run is active, or a thread cannot be started (the workers
    // already started are stopped again). runEvent may be null (no pause).
    int StartProcess(SCA_VirtualEvent* runEvent, SCA_FileProcFunction function, void* userData);
    // Stops and joins every worker and deletes them; process status 1 after
    // a run. Always 1.
    int StopAll();

    SCA_Event* GetStopEvent() { return &m_stopEvent; }
    SCA_VirtualEvent* GetRunEvent() const { return m_runEvent; }
    SCA_FileProcFunction GetFunction() const { return m_function; }
    // With a batch function (set before StartProcess), a worker takes up to
    // SCA_FILEPROC_BATCH tasks at once, no more than its share of those
    // waiting, and hands them to it together; null: one task at a time.
    SCA_FileProcBatchFunction GetBatchFunction() const { return m_batchFunction; }
    void SetBatchFunction(SCA_FileProcBatchFunction function) { m_batchFunction = function; }
    void* GetUserData() const { return m_userData; }

private:
    SCA_FileProcessor(const SCA_FileProcessor&) = delete;
    SCA_FileProcessor& operator=(const SCA_FileProcessor&) = delete;

    SCA_List<SCA_FileProcWorker*> m_workers;
    SCA_FastDataQueue<SCA_FileTask*>* m_inputQueue = nullptr;
    SCA_FastDataQueue<SCA_FileTask*>* m_outputQueue = nullptr;
    SCA_ULONG m_processStatus = 10;
    SCA_ULONG m_workerCount = 0;
    SCA_ULONG m_taskCount = 0;
    SCA_Event m_stopEvent;
    SCA_VirtualEvent* m_runEvent = nullptr;
    SCA_FileProcFunction m_function = nullptr;
    SCA_FileProcBatchFunction m_batchFunction = nullptr;
    void* m_userData = nullptr;
    bool m_started = false;
};
