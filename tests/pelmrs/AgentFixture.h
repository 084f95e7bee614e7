// Fixture of the agent tests: the real task manager and controller, the
// agent factory behind a real control server on a free port of 127.0.0.1,
// and the real client that connects to it over TLS. The login waits run on a
// clock the test moves (PassLoginWaits), so a test may fail a login and then
// log in at once.
#pragma once

#include "../libpelcore/PelimorFixture.h"
#include "SCA_Digest.h"
#include "SCA_LoginThrottle.h"
#include "SCA_NetLimits.h"
#include "SCA_NetTransport.h"
#include "SCA_PelimorFact.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PelimorLogin.h"
#include "SCA_PelimorServer.h"
#include "TaskManagerFixture.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace pelmr_test {

class AgentFixture : public TaskManagerFixture {
protected:
    void SetUp() override
    {
        TaskManagerFixture::SetUp();
        if (HasFatalFailure())
            return;
        Start();
        User()->SetEnableOsLogon(0);
        User()->SetServerUserName("pelmrs-account");
        User()->SetServerPassword("AcctSecret-789");
        SCA_ServerParts parts = m_ctrl->GetParts();
        parts.loginThrottle = &m_loginThrottle;
        m_factory = std::make_unique<SCA_PelimorFact>(m_ctrl->GetConfig(), User(), m_ctrl->GetParams(),
                                                      m_ctrl->GetDebugLog(), parts);
        SCA_ULONG error = 0;
        m_server = std::make_unique<SCA_PelimorServer>(m_factory.get(), 0, &error);
        ASSERT_EQ(m_server->GetStatus(), 1u) << error;
        m_factory->SetServer(m_server.get());
    }

    void TearDown() override
    {
        m_server.reset();
        m_factory.reset();
        SCA_ResetNetLimits();
        TaskManagerFixture::TearDown();
    }

    SCA_ULONG AddUser(const char* name, const char* password, SCA_ULONG permissions)
    {
        SCA_SppUser* user = nullptr;
        SCA_MutexLock lock(m_ctrl->GetConfigLock());
        EXPECT_EQ(User()->GetUserList()->AddUser(name, password, permissions, &user), 1);
        return user ? user->GetUserId() : SCA_NONE;
    }

    // Every wait after a failed login is over: the failures are forgotten.
    void PassLoginWaits() { m_loginNow.store(m_loginNow.load() + SCA_LOGIN_FORGET); }

    void SetLoginMode(SCA_ULONG mode)
    {
        User()->SetEnableOsLogon(1);
        User()->SetServerLogonMode(mode);
    }

    std::unique_ptr<SCA_PelimorInterface> Connect()
    {
        auto client = std::make_unique<SCA_PelimorInterface>();
        SCA_ULONG error = 0;
        EXPECT_TRUE(client->Connect("127.0.0.1", m_server->GetPort(), 5000, &error)) << error;
        return client;
    }

    struct LoginResult {
        int exchanged = 0;
        SCA_ULONG status = 0;
        SCA_ULONG userId = 0;
        SCA_ULONG permissions = 0;
    };

    LoginResult Login(SCA_PelimorInterface* client, const char* name, const char* password)
    {
        LoginResult r;
        r.exchanged = client->Login(name, password, &r.status, &r.userId, &r.permissions);
        return r;
    }

    // A logged-in client of a new user with these rights.
    std::unique_ptr<SCA_PelimorInterface> LoggedIn(const char* name, SCA_ULONG permissions)
    {
        AddUser(name, "pw-of-user", permissions);
        auto client = Connect();
        LoginResult r = Login(client.get(), name, "pw-of-user");
        EXPECT_EQ(r.status, 1u) << name;
        return client;
    }

    // Sends login data of our own making: what a client that skips its own
    // checks could claim. The deciphered "LoginStatus", or -1 for "ERR".
    long RawLogin(SCA_PelimorInterface* client, const std::string& name, const char* extraField = nullptr,
                  const char* extraValue = nullptr)
    {
        SCA_ConfigObj data("LoginData");
        data.AddField("HostName", "testhost", 0);
        data.AddField("UserName", name.c_str(), 0);
        if (extraField)
            data.AddField(extraField, extraValue, 0);
        char key[96];
        SCA_NetTransport* t = client->GetNetTransport();
        if (!SCA_PelimorLogin::BuildKeyText(t, SCA_LOGIN_KEY_DATA, key, sizeof(key)) || !data.Encrypt(key, 0, 0))
            return -2;
        SCA_ConfigObj* results = nullptr;
        if (!client->LoginEx2(&data, &results))
            return -1;
        std::unique_ptr<SCA_ConfigObj> owned(results);
        SCA_ULONG status = 0;
        if (!SCA_PelimorLogin::BuildKeyText(t, SCA_LOGIN_KEY_RESULTS, key, sizeof(key)) ||
            !results->Decrypt(key, 0, 0) || !results->GetField("LoginStatus", &status))
            return -3;
        return static_cast<long>(status);
    }

    // Read by the connections' threads.
    std::atomic<std::chrono::steady_clock::time_point> m_loginNow{std::chrono::steady_clock::time_point{} +
                                                                  std::chrono::hours(1)};
    SCA_LoginThrottle m_loginThrottle{[this] { return m_loginNow.load(); }};
    std::unique_ptr<SCA_PelimorFact> m_factory;
    std::unique_ptr<SCA_PelimorServer> m_server;
};

// Every name and value of an object tree, one per line, to look for what
// it must not hold.
inline std::string ObjText(SCA_ConfigObj* obj)
{
    std::string text;
    if (!obj)
        return text;
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
        text.append(f->GetName()).append("=");
        if (f->IsConfigObj())
            text.append("{\n").append(ObjText(static_cast<SCA_ConfigObj*>(f))).append("}");
        else if (f->GetValue())
            text.append(f->GetValue(), f->GetValueLength());
        text.append("\n");
    }
    return text;
}

} // namespace pelmr_test
