// The hashing worker pool of a search: its workers and the file-task queues
// between the scanner and the engine.
#pragma once

#include "SCA_FastDataQueue.h"
#include "SCA_FileProcWorker.h"
#include "SCA_List.h"
#include "SCA_RecordText.h"

class SCA_FileTask;

class SCA_FileProcessor : public SCA_Object {
public:
    SCA_FileProcessor() { m_status = 1; }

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

private:
    SCA_List<SCA_FileProcWorker*> m_workers;
    SCA_FastDataQueue<SCA_FileTask*>* m_inputQueue = nullptr;
    SCA_FastDataQueue<SCA_FileTask*>* m_outputQueue = nullptr;
    SCA_ULONG m_processStatus = 10;
    SCA_ULONG m_workerCount = 0;
    SCA_ULONG m_taskCount = 0;
};
