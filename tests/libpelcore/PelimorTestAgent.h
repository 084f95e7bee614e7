// A recording agent behind the real protocol server, its factory, and the
// distinct values the protocol tests send and expect.
//
// Every operation records what reached it (numbers and texts as fields,
// objects as copies) and answers with the values of Expected, unless a test
// has set an answer of its own (Answer). "LoginEx2" deciphers the login data
// with the connection's key, records it, and answers the results the test set
// (enciphered), marking the connection logged in when the status is 1.
// Given a report manager (AgentState::store), "GetReportFileName" and
// "DeleteReport" without a test answer work on that real store.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_DupReportInfo.h"
#include "SCA_DupReportManager.h"
#include "SCA_NetServerAgent.h"
#include "SCA_NetTransport.h"
#include "SCA_PelimorLogin.h"
#include "SCA_PelimorServer.h"
#include "SCA_PelimorVirtual.h"
#include "SCA_PelimorVirtualFactory.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pelmr_test {

// A configuration object that counts the live ones, so a test sees that the
// server freed what an agent handed back.
class TrackedObj : public SCA_ConfigObj {
public:
    explicit TrackedObj(const char* name = "") : SCA_ConfigObj(name) { ++live; }
    ~TrackedObj() override { --live; }
    static inline std::atomic<int> live{0};
};

// The values a test sends and expects for each field of each operation,
// distinct across operations and fields.
struct Expected {
    static SCA_ULONG U32(const SCA_PelimorOperation& op, SCA_ULONG field) { return op.number * 1000 + field + 1; }
    static SCA_UINT64 U64(const SCA_PelimorOperation& op, SCA_ULONG field)
    {
        return 0x100000000ull * 5 + op.number * 1000 + field; // over 4 GiB
    }
    static std::string Text(const SCA_PelimorOperation& op, SCA_ULONG field)
    {
        return std::string(op.name) + "." + op.fields[field].name + ".\xC3\xA9";
    }
    // An object with a marker field and one nested child.
    static SCA_ConfigObj* Obj(const SCA_PelimorOperation& op, SCA_ULONG field, bool tracked = false)
    {
        SCA_ConfigObj* obj = tracked ? new TrackedObj("Made") : new SCA_ConfigObj("Made");
        obj->AddField("Marker", Text(op, field).c_str(), 0);
        obj->AddConfigObj("Inner")->AddField("Value", U32(op, field), 0);
        return obj;
    }
};

// One call that reached the agent: its name and its inputs.
struct AgentCall {
    std::string op;
    std::shared_ptr<SCA_ConfigObj> inputs = std::make_shared<SCA_ConfigObj>("Inputs");
};

// What a test makes the agent answer instead of Expected.
struct Answer {
    int result = 1;
    std::map<std::string, SCA_ULONG> u32;
    std::map<std::string, std::string> text; // written into the out buffer as given (may fill it)
    std::map<std::string, SCA_ConfigObj*> obj; // handed over (the reply takes it)
    bool nullObjects = false;
    std::string error; // reported at level 5 before the answer, when not empty
};

class AgentState {
public:
    ~AgentState()
    {
        for (auto& [op, a] : answers)
            for (auto& [name, obj] : a.obj)
                delete obj;
    }
    void Record(AgentCall call)
    {
        std::lock_guard<std::mutex> lk(lock);
        calls.push_back(std::move(call));
    }
    std::vector<AgentCall> Calls()
    {
        std::lock_guard<std::mutex> lk(lock);
        return calls;
    }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> lk(lock);
        calls.clear();
    }
    bool Reached(const std::string& op)
    {
        std::lock_guard<std::mutex> lk(lock);
        for (const auto& c : calls)
            if (c.op == op)
                return true;
        return false;
    }
    // The next call of op answers a (once).
    void SetAnswer(const std::string& op, Answer a)
    {
        std::lock_guard<std::mutex> lk(lock);
        answers[op] = std::move(a);
    }
    bool TakeAnswer(const std::string& op, Answer* a)
    {
        std::lock_guard<std::mutex> lk(lock);
        auto it = answers.find(op);
        if (it == answers.end())
            return false;
        *a = std::move(it->second);
        answers.erase(it);
        return true;
    }

    // The report store the report operations use when no answer is set.
    std::atomic<SCA_DupReportManager*> store{nullptr};

    // Login results the agent answers.
    std::atomic<SCA_ULONG> loginStatus{1};
    std::atomic<SCA_ULONG> clientUserId{7};
    std::atomic<SCA_ULONG> permissions{0xFFFF};
    std::atomic<bool> omitPermissions{false};
    // "RetryAfter" of the results when not 0 (a login turned away unchecked).
    std::atomic<SCA_ULONG> retryAfter{0};
    std::atomic<bool> wrongResultsKey{false};
    std::atomic<bool> loginFails{false};

private:
    std::mutex lock;
    std::vector<AgentCall> calls;
    std::map<std::string, Answer> answers;
};

class RecordingAgent : public SCA_PelimorVirtual {
public:
    RecordingAgent(AgentState* state, SCA_NetServerAgent* connection) : m_state(state), m_connection(connection)
    {
        m_status = 1;
    }
    int IsServerSide() override { return 1; }
    // Its caller holds every right: the server's own agent decides rights.
    int CheckPermission(SCA_ULONG) override { return 1; }

    // Collects one call's inputs and out-parameters.
    struct Call {
        const SCA_PelimorOperation* op;
        AgentCall record;
        std::vector<std::pair<SCA_ULONG, void*>> outs; // field index, out-parameter
        SCA_ConfigObj* loginData = nullptr;

        explicit Call(const char* name) : op(SCA_PelimorOperation::Find(name)) { record.op = name; }
        SCA_ULONG Index(SCA_ULONG dir, const char* name) const
        {
            for (SCA_ULONG i = 0; i < op->fieldCount; ++i)
                if (op->fields[i].direction == dir && std::strcmp(op->fields[i].name, name) == 0)
                    return i;
            return 0;
        }
        void InU32(const char* name, SCA_ULONG v) { record.inputs->AddField(name, v, 0); }
        void InText(const char* name, const char* v) { record.inputs->AddField(name, v, 0); }
        void InObj(const char* name, SCA_ConfigObj* v)
        {
            if (std::strcmp(name, "LoginData") == 0)
                loginData = v;
            else
                record.inputs->AddField(name, v->CloneObj(), 0);
        }
        void Out(const char* name, void* p) { outs.emplace_back(Index(SCA_PELIMOR_OUT, name), p); }
    };

#define PELMR_AGENT_RECORD(dir, kind, name) PELMR_AGENT_RECORD_##dir##_##kind(name)
#define PELMR_AGENT_RECORD_IN_U32(name) call.InU32(#name, name);
#define PELMR_AGENT_RECORD_IN_STR(name) call.InText(#name, name);
#define PELMR_AGENT_RECORD_IN_PATH(name) call.InText(#name, name);
#define PELMR_AGENT_RECORD_IN_OBJ(name) call.InObj(#name, name);
#define PELMR_AGENT_RECORD_OUT_U32(name) call.Out(#name, name);
#define PELMR_AGENT_RECORD_OUT_U64(name) call.Out(#name, name);
#define PELMR_AGENT_RECORD_OUT_STR(name) call.Out(#name, name);
#define PELMR_AGENT_RECORD_OUT_PATH(name) call.Out(#name, name);
#define PELMR_AGENT_RECORD_OUT_OBJ(name) call.Out(#name, name);
#define PELMR_AGENT_OPERATION(number, name, access, ...)                                                               \
    SCA_PELIMOR_DECLARE(number, name, access, __VA_ARGS__) override                                                    \
    {                                                                                                                  \
        Call call(#name);                                                                                              \
        SCA_PELIMOR_EACH(PELMR_AGENT_RECORD, __VA_ARGS__)                                                              \
        return Finish(call);                                                                                           \
    }
    SCA_PELIMOR_OPERATIONS(PELMR_AGENT_OPERATION)
#undef PELMR_AGENT_OPERATION

    // Answers a call: the test's answer, else the expected values.
    int Finish(Call& call)
    {
        if (call.loginData)
            return Login(call);
        m_state->Record(call.record);
        const SCA_PelimorOperation& op = *call.op;
        Answer a;
        bool scripted = m_state->TakeAnswer(op.name, &a);
        if (scripted && !a.error.empty())
            SCA_REPORT(SCA_LEVEL_ERROR, "%s", a.error.c_str());
        if (!scripted && m_state->store) {
            int handled = 0;
            int result = FromStore(call, &a, &handled);
            if (handled && !result)
                return 0;
            scripted = handled != 0;
        }
        for (auto& [i, p] : call.outs) {
            const SCA_PelimorField& f = op.fields[i];
            switch (f.kind) {
            case SCA_PELIMOR_U32:
                *static_cast<SCA_ULONG*>(p) = scripted && a.u32.count(f.name) ? a.u32[f.name] : Expected::U32(op, i);
                break;
            case SCA_PELIMOR_U64: *static_cast<SCA_UINT64*>(p) = Expected::U64(op, i); break;
            case SCA_PELIMOR_STR:
            case SCA_PELIMOR_PATH: {
                std::string t = scripted && a.text.count(f.name) ? a.text[f.name] : Expected::Text(op, i);
                std::size_t size = SCA_PelimorOperation::TextSize(f.kind);
                std::size_t n = t.size() < size ? t.size() : size;
                std::memcpy(p, t.data(), n);
                if (n < size)
                    static_cast<char*>(p)[n] = 0;
                break;
            }
            case SCA_PELIMOR_OBJ:
                if (scripted && a.nullObjects)
                    *static_cast<SCA_ConfigObj**>(p) = nullptr;
                else if (scripted && a.obj.count(f.name))
                    *static_cast<SCA_ConfigObj**>(p) = a.obj[f.name];
                else
                    *static_cast<SCA_ConfigObj**>(p) = Expected::Obj(op, i);
                break;
            }
        }
        return scripted ? a.result : 1;
    }

    // The report operations on the real store: the answer to fill in, or the
    // operation's result. *handled 0 for the other operations.
    int FromStore(Call& call, Answer* a, int* handled)
    {
        SCA_DupReportManager* store = m_state->store;
        SCA_ULONG id = SCA_NONE;
        call.record.inputs->GetField("ReportId", &id);
        if (call.record.op == "GetReportFileName") {
            *handled = 1;
            SCA_DupReportInfo info;
            if (!store->GetReportInfo(0, id, &info))
                return 0;
            a->text["ReportFileName"] = info.GetFileName();
            return 1;
        }
        if (call.record.op == "DeleteReport") {
            *handled = 1;
            a->result = store->DeleteReport(0, id, 1);
            return a->result;
        }
        return 1;
    }

    int Login(Call& call)
    {
        SCA_NetTransport* t = m_connection->GetTransport();
        char key[96];
        SCA_PelimorLogin::BuildKeyText(t, SCA_LOGIN_KEY_DATA, key, sizeof(key));
        AgentCall record;
        record.op = "LoginEx2";
        if (!call.loginData->Decrypt(key, 0, 0)) {
            record.inputs->AddField("Undecipherable", SCA_ULONG(1), 0);
            m_state->Record(record);
            return 0;
        }
        record.inputs->SetContent(call.loginData);
        m_state->Record(record);
        if (m_state->loginFails)
            return 0;
        auto* results = new SCA_ConfigObj("LoginResults");
        results->AddField("LoginStatus", m_state->loginStatus.load(), 0);
        results->AddField("ClientUserId", m_state->clientUserId.load(), 0);
        if (!m_state->omitPermissions)
            results->AddField("Permissions", m_state->permissions.load(), 0);
        if (m_state->retryAfter)
            results->AddField(SCA_LOGIN_RETRY_AFTER, m_state->retryAfter.load(), 0);
        SCA_PelimorLogin::BuildKeyText(t, m_state->wrongResultsKey ? SCA_LOGIN_KEY_DATA : SCA_LOGIN_KEY_RESULTS, key,
                                       sizeof(key));
        results->Encrypt(key, 0, 0);
        *static_cast<SCA_ConfigObj**>(call.outs[0].second) = results;
        if (m_state->loginStatus == 1) {
            m_connection->SetLargeRequests((m_state->permissions.load() & SCA_PERM_ADD_REPORTS) ? 1 : 0);
            m_connection->SetAuthenticated(1);
        }
        return 1;
    }

private:
    AgentState* m_state;
    SCA_NetServerAgent* m_connection;
};

class TestFactory : public SCA_PelimorVirtualFactory {
public:
    SCA_PelimorVirtual* CreateAgent(SCA_NetServerAgent* connection) override
    {
        std::lock_guard<std::mutex> lk(m_lock);
        auto agent = std::make_unique<RecordingAgent>(&state, connection);
        RecordingAgent* raw = agent.get();
        m_agents[connection->GetId()] = std::move(agent);
        return raw;
    }
    SCA_PelimorVirtual* GetAgent(SCA_ULONG id) override
    {
        std::lock_guard<std::mutex> lk(m_lock);
        auto it = m_agents.find(id);
        return it == m_agents.end() ? nullptr : it->second.get();
    }
    int DeleteAgent(SCA_ULONG id) override
    {
        std::lock_guard<std::mutex> lk(m_lock);
        return m_agents.erase(id) ? 1 : 0;
    }
    SCA_ULONG GetLoginMode() override { return loginMode.load(); }

    AgentState state;
    std::atomic<SCA_ULONG> loginMode{2};

private:
    std::mutex m_lock;
    std::map<SCA_ULONG, std::unique_ptr<RecordingAgent>> m_agents;
};

} // namespace pelmr_test
