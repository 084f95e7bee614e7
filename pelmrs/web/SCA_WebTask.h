// A web task: work the web interface runs on a thread of its own (saving a
// report in the background) and whose state a page and its feed show.
//
// The server's task list owns its tasks; a task's id is its list id. The
// status is written by the task's thread and read by the pages: 10 idle,
// 11 running, 1 completed, 0 failed.
#pragma once

#include "SCA_ThreadObj.h"

#include <atomic>
#include <string>

class SCA_ConfigObj;
class SCA_DupConfigUser;
class SPP_Config;

// Task types.
constexpr SCA_ULONG SCA_WEB_TASK_SAVE_FILE = 0;
constexpr SCA_ULONG SCA_WEB_TASK_SAVE_DATABASE = 1;
constexpr SCA_ULONG SCA_WEB_TASK_LOAD_DATABASE = 2;

class SCA_WebTask : public SCA_ThreadObj {
public:
    SCA_WebTask(SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* params, SCA_ULONG type);
    ~SCA_WebTask() override = default;

    using SCA_Object::GetStatus;
    void Destroy() override { delete this; }
    virtual int StartProcess() = 0;
    virtual int StopProcess() = 0;
    virtual bool IsReportTask() const = 0;
    // The page title of the task.
    virtual std::string GetTitle() const = 0;
    // The status text and the link the page shows with it (may be empty).
    virtual void GetStatus(std::string* text, std::string* link) const = 0;
    virtual SCA_ULONG GetButtonCount() const { return 0; }
    // The label and link of a button of the task page; 1, or 0 for none.
    virtual int GetButton(SCA_ULONG /*index*/, std::string* /*label*/, std::string* /*link*/) const { return 0; }

    SCA_ULONG GetWebTaskId() const { return m_webTaskId; }
    void SetWebTaskId(SCA_ULONG id) { m_webTaskId = id; }
    SCA_ULONG GetTaskType() const { return m_type; }
    SCA_ULONG GetTaskStatus() const { return m_taskStatus.load(std::memory_order_acquire); }
    void SetTaskStatus(SCA_ULONG status) { m_taskStatus.store(status, std::memory_order_release); }
    // Idle or running: not to be pruned.
    bool IsActive() const { return GetTaskStatus() == 10 || GetTaskStatus() == 11; }

protected:
    SPP_Config* m_config;
    SCA_DupConfigUser* m_user;
    SCA_ConfigObj* m_params;
    SCA_ULONG m_webTaskId = 0xFFFFFFFF;
    SCA_ULONG m_type;

private:
    std::atomic<SCA_ULONG> m_taskStatus{10};
};
