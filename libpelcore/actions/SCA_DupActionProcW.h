// A worker thread of the file-action processor: takes action records from the
// processor's work ring and performs them, one at a time, giving each record
// back as the next free-slot token. Used only by SCA_DupActionProc.
#pragma once

#include "SCA_CopyBuffer.h"
#include "SCA_DupFileStamp.h"
#include "SCA_FastDataQueue.h"
#include "SCA_ThreadObj.h"
#include "tagSCA_DUP_ACTION.h"

#include <string>

class SCA_DupActionProc;
class SCA_ProcessLog;
class SPP_PathHash;
struct SCA_DupActionExpect;
struct SCA_FileInformation;

class SCA_DupActionProcW : public SCA_ThreadObj {
public:
    // Status word 1 only when the copy buffer could be allocated.
    SCA_DupActionProcW(SCA_DupActionProc* proc, SCA_FastDataQueue<tagSCA_DUP_ACTION*>* workRing, SCA_Event* pauseEvent,
                       SCA_Event* stopAllEvent, SPP_PathHash* paths, SCA_ProcessLog* processLog);
    ~SCA_DupActionProcW() override;

    SCA_ULONG ThreadFunc() override;

    SCA_ULONG GetWorkerId() const { return m_workerId; }
    void SetWorkerId(SCA_ULONG id) { m_workerId = id; }
    // 10 idle, 11 running, 1 ended, 0 failed.
    SCA_ULONG GetWorkerStatus() const { return m_workerStatus; }
    SCA_ULONG GetCompletedCount() const { return m_completed; }

    // First free name "<stem> Copy(n).<ext>" (or "<name> Copy(n)") beside the
    // path, n from 1 to 999998. 1, or 0 when every number is taken.
    static int FindCopyName(const std::string& path, std::string* out);

private:
    SCA_DupActionProcW(const SCA_DupActionProcW&) = delete;
    SCA_DupActionProcW& operator=(const SCA_DupActionProcW&) = delete;

    // One action; 1 on success. Failures are logged here.
    int Perform(tagSCA_DUP_ACTION* action);
    int DoShortcut(tagSCA_DUP_ACTION* action, const std::string& dup, const std::string& org);
    int DoDelete(tagSCA_DUP_ACTION* action, const std::string& dup, const std::string& org);
    int DoMove(tagSCA_DUP_ACTION* action, const std::string& dup, const std::string& org);
    int DoCompress(tagSCA_DUP_ACTION* action, const std::string& dup, const std::string& org);
    int DoHardLink(tagSCA_DUP_ACTION* action, const std::string& dup, const std::string& org);
    // Makes a new name of the original beside the duplicate, under a
    // temporary name it puts in *link. 1, or 0 with an errno value in *err.
    int LinkBeside(const std::string& org, const std::string& dup, const SCA_FileInformation& orgInfo,
                   std::string* link, SCA_ULONG* err);

    // The report's view of both files still holds on disk (see the
    // processor); logs and returns 0 otherwise.
    int CheckFiles(tagSCA_DUP_ACTION* action, const std::string& dup, const std::string& org,
                   SCA_FileInformation* orgInfo);
    int CheckDuplicate(const SCA_DupActionExpect* expect, tagSCA_DUP_ACTION* action, const std::string& dup,
                       SCA_FileInformation* info);
    // Takes the stamps the files must still show: the search's, or where it
    // did not read them, those of a comparison of the two files' bytes made
    // now. 0 (logged) when the bytes differ or cannot be read.
    int TakeStamps(const SCA_DupActionExpect* expect, tagSCA_DUP_ACTION* action, const std::string& dup,
                   const std::string& org, const SCA_FileInformation& dupInfo, const SCA_FileInformation& orgInfo);
    int CompareContents(tagSCA_DUP_ACTION* action, const std::string& dup, const std::string& org,
                        const SCA_FileInformation& dupInfo, const SCA_FileInformation& orgInfo);
    // The original was linked by this action: what it shows now is what the
    // rest of the action and of the set expects.
    void TakeOriginalChange(tagSCA_DUP_ACTION* action, const SCA_FileInformation& now);
    // A free target for a move or an archive: path itself, or its first free
    // copy name.
    int FreeTarget(const std::string& path, std::string* out);
    void LogError(const std::string& path, const char* message, SCA_ULONG code, int fatal);
    static int ZipProgress(SCA_UINT64 total, SCA_UINT64 done, SCA_UINT64 delta, void* userData);

    SCA_ULONG m_workerId = SCA_NONE;
    SCA_ULONG m_workerStatus = SCA_STATUS_IDLE;
    SCA_ULONG m_completed = 0;
    SCA_CopyBuffer m_copyBuffer;
    SCA_FastDataQueue<tagSCA_DUP_ACTION*>* m_workRing;
    SCA_DupActionProc* m_proc;
    SPP_PathHash* m_paths;
    SCA_ProcessLog* m_processLog;
    SCA_Event* m_pauseEvent;
    SCA_Event* m_stopAllEvent;
    // The stamps of the action in hand, once taken (reset for each action).
    bool m_stamped = false;
    SCA_DupFileStamp m_dupStamp;
    SCA_DupFileStamp m_orgStamp;
};
