// Fixture of the task manager tests: a sandbox data root, a controller with
// its configurations and report store, and helpers that send requests and
// lay out small trees of duplicate files.
#pragma once

#include "SCA_DupCommand.h"
#include "SCA_PelimorCtrl.h"
#include "TestSandbox.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace pelmr_test {

class TaskManagerFixture : public Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        m_ctrl = std::make_unique<SCA_PelimorCtrl>();
        SCA_ULONG err = 0;
        ASSERT_TRUE(m_ctrl->GetConfig()->Init("pelmr", &err));
        ASSERT_TRUE(m_ctrl->GetUserConfig()->Init(m_ctrl->GetConfig(), nullptr));
        ASSERT_TRUE(User()->InitDefConfig(m_ctrl->GetConfig()));
        User()->SetReportsDirectory((Home() / "reports").c_str());
        User()->SetMaxActiveTasks(2);
        User()->SetMaxBatchTasks(4);
        ASSERT_TRUE(m_ctrl->GetReportManager()->Init());
        ASSERT_TRUE(m_ctrl->GetBatchCommandList()->Load());
    }

    void TearDown() override
    {
        // The task manager's thread ends while the controller is still
        // reachable: a test's pass hook may ask it for its parts.
        if (m_ctrl)
            Tm()->ClearAll();
        m_ctrl.reset();
        Sandbox::TearDown();
    }

    SCA_DupTaskManager* Tm() { return m_ctrl->GetTaskManager(); }
    SCA_DupConfigUser* User() { return m_ctrl->GetUserConfig(); }
    void Start() { ASSERT_EQ(Tm()->StartProcess(), 1); }

    // n pairs of identical files (each pair its own content) under rel.
    fs::path DupTree(const std::string& rel, int pairs, const std::string& tag = "")
    {
        for (int i = 0; i < pairs; ++i) {
            std::string content = "content " + tag + std::to_string(i) + std::string(100 + i, 'x');
            WriteFile(rel + "/a/f" + std::to_string(i) + ".dat", content);
            WriteFile(rel + "/b/g" + std::to_string(i) + ".dat", content);
        }
        return Path(rel);
    }

    // A tree that takes the engine a while: many files of one size.
    fs::path BusyTree(const std::string& rel, int files = 3000)
    {
        for (int i = 0; i < files; ++i)
            WriteFile(rel + "/d" + std::to_string(i % 30) + "/f" + std::to_string(i),
                      std::string(4000, char('a' + i % 26)) + std::to_string(i % 700));
        return Path(rel);
    }

    SCA_ULONG AddCommand(const std::string& name, const std::vector<fs::path>& dirs)
    {
        SCA_DupCommand command(User());
        command.SetName(name.c_str());
        for (const fs::path& d : dirs)
            command.AddInputDir(d.c_str());
        SCA_ULONG id = SCA_NONE;
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        EXPECT_EQ(User()->GetCommandList()->AddCommand(&command, &id), 1);
        return id;
    }

    SCA_DupCommand* Command(SCA_ULONG id)
    {
        SCA_DupCommand* c = nullptr;
        User()->GetCommandList()->GetCommand(id, &c);
        return c;
    }

    // Sends a request and waits for its answer; the result (1 or 0) and the
    // record with its outputs.
    int Request(SCA_ULONG code, SCA_ULONG arg, SCA_DupTaskDataRef* out = nullptr, SCA_ULONG startMode = 1,
                std::unique_ptr<SCA_ConfigObj> output = nullptr, SCA_ULONG timeoutMs = 20000)
    {
        SCA_DupTaskDataRef data;
        if (!Tm()->GetAgentTaskData(7, &data))
            return -1;
        data->SetStartMode(startMode);
        if (output)
            data->SetOutput(std::move(output));
        if (!Tm()->SendCommand(code, arg, data))
            return -1;
        int r = data->WaitForAnswer(timeoutMs);
        if (out)
            *out = data;
        return r;
    }

    SCA_ULONG StartCommand(SCA_ULONG commandId, SCA_ULONG startMode = 1)
    {
        SCA_DupTaskDataRef data;
        EXPECT_EQ(Request(SCA_DUP_CMD_START_SCAN, commandId, &data, startMode), 1);
        return data ? data->GetTaskId() : SCA_NONE;
    }

    SCA_ULONG StateOf(SCA_ULONG taskId)
    {
        SCA_ULONG state = SCA_NONE;
        Tm()->VisitTask(taskId, [&](const SCA_DupTask* t) { state = t->GetState(); });
        return state;
    }

    bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    // Waits until the task has left the active states; its final state.
    SCA_ULONG WaitDone(SCA_ULONG taskId, int timeoutMs = 30000)
    {
        WaitFor(
            [&] {
                bool done = false;
                if (!Tm()->VisitTask(taskId, [&](const SCA_DupTask* t) { done = !t->IsActive() && !t->IsFinishing(); }))
                    return true;
                return done;
            },
            timeoutMs);
        return StateOf(taskId);
    }

    std::unique_ptr<SCA_PelimorCtrl> m_ctrl;
};

} // namespace pelmr_test
