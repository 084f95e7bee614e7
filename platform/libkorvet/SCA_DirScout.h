// Directory size scout: counts the directories, files and bytes under its
// input directories ahead of a search, so that progress can be shown.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_List.h"
#include "SCA_RecordText.h"
#include "SCA_Sync.h"

// Progress receiver: a status code, a text and the user data; the result is
// nonzero to go on.
typedef int (*SCA_DirScoutCallback)(SCA_ULONG status, const char* text, void* userData);

class SCA_DirScout : public SCA_Object {
public:
    SCA_DirScout() : m_readyEvent(1, 0), m_results("Results") { m_status = 1; }

    SCA_RECORD_VALUE(SCA_ULONG, ProcessStatus, m_processStatus)
    SCA_Event* GetReadyEvent() { return &m_readyEvent; }
    SCA_List<SCA_ULONG>* GetInputDirs() { return &m_inputDirs; }
    SCA_RECORD_VALUE(SCA_ULONG, TotalDirectories, m_totalDirectories)
    SCA_RECORD_VALUE(SCA_ULONG, TotalFiles, m_totalFiles)
    SCA_RECORD_VALUE(SCA_UINT64, TotalSpace, m_totalSpace)
    SCA_ConfigObj* GetResults() { return &m_results; }

    void SetProcessCallback(SCA_DirScoutCallback callback, void* userData)
    {
        m_callback = callback;
        m_callbackData = userData;
    }
    SCA_DirScoutCallback GetProcessCallback() const { return m_callback; }
    void* GetProcessCallbackData() const { return m_callbackData; }

private:
    SCA_ULONG m_processStatus = 10;
    SCA_Event m_readyEvent;
    SCA_List<SCA_ULONG> m_inputDirs;
    SCA_ULONG m_totalDirectories = 0;
    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    SCA_ConfigObj m_results;
    SCA_DirScoutCallback m_callback = nullptr;
    void* m_callbackData = nullptr;
};
