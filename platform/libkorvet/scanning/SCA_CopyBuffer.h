// One data buffer of a file copy on its way from the reader to the writer.
// The buffer owns its data block (allocated at construction).
#pragma once

#include "SCA_Object.h"

class SCA_File;
class SCA_FileTask;

// Carries a block together with what is needed to place it: the task, the destination and the file
// position. Apart from the active length, which is clamped, the numeric and pointer setters store
// what they are given, so keeping the fields consistent is up to the caller.
class SCA_CopyBuffer : public SCA_Object {
public:
    // A buffer of that many bytes; status 0 when it cannot be allocated.
    explicit SCA_CopyBuffer(SCA_ULONG bufferLength);
    ~SCA_CopyBuffer() override;

    SCA_ULONG GetCommand() const { return m_command; }
    void SetCommand(SCA_ULONG v) { m_command = v; }
    unsigned char* GetDataBuffer() const { return m_data; }
    SCA_ULONG GetBufferLength() const { return m_bufferLength; }
    // Changes the reported length only: the block is not reallocated and the limit for the active
    // length stays as it was.
    void SetBufferLength(SCA_ULONG v) { m_bufferLength = v; }
    SCA_ULONG GetActiveLength() const { return m_activeLength; }
    // Never beyond the buffer.
    void SetActiveLength(SCA_ULONG v) { m_activeLength = v < m_capacity ? v : m_capacity; }
    int IsFirstBuffer() const { return m_firstBuffer; }
    void SetFirstBuffer(int v) { m_firstBuffer = v; }
    int IsLastBuffer() const { return m_lastBuffer; }
    void SetLastBuffer(int v) { m_lastBuffer = v; }
    int IsFirstTask() const { return m_firstTask; }
    void SetFirstTask(int v) { m_firstTask = v; }
    int IsLastTask() const { return m_lastTask; }
    void SetLastTask(int v) { m_lastTask = v; }
    SCA_ULONG GetTaskId() const { return m_taskId; }
    void SetTaskId(SCA_ULONG v) { m_taskId = v; }
    SCA_FileTask* GetTask() const { return m_task; }
    void SetTask(SCA_FileTask* v) { m_task = v; }
    const char* GetDestFileName() const { return m_destFileName; }
    void SetDestFileName(const char* text);
    SCA_File* GetBufferedDestFile() const { return m_bufferedDest; }
    void SetBufferedDestFile(SCA_File* v) { m_bufferedDest = v; }
    SCA_File* GetNonBufferedDestFile() const { return m_nonBufferedDest; }
    void SetNonBufferedDestFile(SCA_File* v) { m_nonBufferedDest = v; }
    SCA_UINT64 GetFilePos() const { return m_filePos; }
    void SetFilePos(SCA_UINT64 v) { m_filePos = v; }

private:
    SCA_ULONG m_command = 0;
    // Size of the block as allocated, fixed after construction. It bounds the active length: with
    // a capacity of 4096, SetActiveLength(5000) stores 4096.
    SCA_ULONG m_capacity = 0;
    SCA_UINT64 m_reserved = 0;
    unsigned char* m_data = nullptr;
    SCA_ULONG m_bufferLength = 0;
    SCA_ULONG m_activeLength = 0;
    int m_firstBuffer = 0;
    int m_lastBuffer = 0;
    int m_firstTask = 0;
    int m_lastTask = 0;
    SCA_ULONG m_taskId = 0;
    // Borrowed, like the two destination file pointers below: the destructor frees the data block
    // and nothing else.
    SCA_FileTask* m_task = nullptr;
    // Has no initializer here; the constructor writes the terminator, so the name reads as empty
    // until it is set.
    char m_destFileName[SCA_PATH_SIZE];
    SCA_File* m_bufferedDest = nullptr;
    SCA_File* m_nonBufferedDest = nullptr;
    SCA_UINT64 m_filePos = 0;

    // A copy would hold the same m_data, and both destructors would free it.
    SCA_CopyBuffer(const SCA_CopyBuffer&) = delete;
    SCA_CopyBuffer& operator=(const SCA_CopyBuffer&) = delete;
};
