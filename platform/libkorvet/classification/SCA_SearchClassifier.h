// The classifier of a file search's results: its worker's status and
// progress for a progress dialog, its mode and options, its modules and its
// category table.
#pragma once

#include "SCA_ClsCommand.h"
#include "SCA_ClsModule.h"
#include "SCA_ClsResultsModule.h"
#include "SCA_NameHashTable.h"
#include "SCA_ThreadObj.h"
#include "SCA_ViewClassifier.h"
#include "tagSCA_CLS_CATEGORY.h"

#include <atomic>

// Joins a worker thread object with the interface a progress dialog polls, and holds by value the
// module, command and results module of one classification. The getters for these parts return
// pointers into this object, so they end with it.
class SCA_SearchClassifier : public SCA_ThreadObj, public SCA_ViewClassifier {
public:
    SCA_SearchClassifier(SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params)
        : m_module(config, user, params), m_clsCommand(user), m_resultsModule(user)
    {
        m_status = 1;
    }

    // Both bases declare Destroy, and this one override serves calls through either. It deletes
    // the object, so the classifier must come from new and must not be touched afterwards.
    void Destroy() override { delete this; }
    // Status and progress are separate atomics, so another thread can poll them without a lock,
    // but two calls may see values from different moments.
    SCA_ULONG GetProcessStatus() override { return m_processStatus.load(); }
    SCA_ULONG GetProgress() override { return m_progress.load(); }

    // The text of the classification mode: "Category" for modes without
    // one of their own.
    const char* GetClsModeDescription() const;

    SCA_ULONG GetClsMode() const { return m_clsMode; }
    void SetClsMode(SCA_ULONG mode) { m_clsMode = mode; }
    SCA_RECORD_VALUE(SCA_ULONG, HistoryDays, m_historyDays)
    SCA_RECORD_VALUE(int, FetchUserNames, m_fetchUserNames)
    SCA_RECORD_VALUE(int, BuildShortNames, m_buildShortNames)
    SCA_RECORD_VALUE(int, PreBuildCategories, m_preBuildCategories)
    SCA_RECORD_VALUE(SCA_ULONG, MinYear, m_minYear)
    SCA_RECORD_VALUE(SCA_ULONG, MaxYear, m_maxYear)
    SCA_ULONG GetTotalCategories() const { return m_totalCategories; }
    SCA_ULONG GetTotalFiles() const { return m_totalFiles; }
    // This total and the file count are members of the classifier itself, separate from the totals
    // that the results module keeps in AddFile.
    SCA_UINT64 GetTotalSpace() const { return m_totalSpace; }
    SCA_ClsModule* GetModule() { return &m_module; }
    SCA_ClsCommand* GetClsCommand() { return &m_clsCommand; }
    SCA_ClsResultsModule* GetResultsModule() { return &m_resultsModule; }
    SCA_NameHashTable<tagSCA_CLS_CATEGORY*>* GetCatHash() { return &m_catHash; }

private:
    // Starts as idle, so a dialog that polls before any work sees neither a finished nor a failed
    // pass.
    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    std::atomic<SCA_ULONG> m_progress{0};
    SCA_ULONG m_clsMode = 0;
    SCA_ULONG m_historyDays = 30;
    int m_fetchUserNames = 0;
    int m_buildShortNames = 0;
    int m_preBuildCategories = 0;
    SCA_ULONG m_minYear = SCA_NONE;
    SCA_ULONG m_maxYear = SCA_NONE;
    [[maybe_unused]] SCA_ULONG m_readyResultCount = 0;
    [[maybe_unused]] SCA_ULONG m_updateId = 0;
    SCA_ULONG m_totalCategories = 0;
    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    // Members are built in this order and destroyed in reverse, so the results module goes before
    // the command and the module.
    SCA_ClsModule m_module;
    SCA_ClsCommand m_clsCommand;
    SCA_ClsResultsModule m_resultsModule;
    SCA_NameHashTable<tagSCA_CLS_CATEGORY*> m_catHash;
};
