// A running server for the agent's operations: the task manager's fixture
// (data root, configurations, report store, task manager), the agents'
// factory behind the real protocol server on 127.0.0.1, and clients logged
// in over TLS as users with chosen rights.
#pragma once

#include "SCA_NetLimits.h"
#include "SCA_PelimorFact.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PelimorServer.h"
#include "SCA_SppUserList.h"
#include "TaskManagerFixture.h"

#include <memory>

namespace pelmr_test {

// Every bit of a 32-bit permission mask.
constexpr SCA_ULONG kAllRights = 0xFFFFFFFFu;

class AgentOpsFixture : public TaskManagerFixture {
protected:
    void SetUp() override
    {
        TaskManagerFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so this one has to
        // stop by itself.
        if (HasFatalFailure())
            return;
        SCA_SppUser* u = nullptr;
        ASSERT_TRUE(User()->GetUserList()->AddUser("admin", "admin-secret-1", kAllRights, &u));
        // Has the single right 1, for operations that must be refused to such a user.
        ASSERT_TRUE(User()->GetUserList()->AddUser("viewer", "viewer-secret-2", 1, &u));
        Start();
        m_factory = std::make_unique<SCA_PelimorFact>(m_ctrl->GetConfig(), User(), m_ctrl->GetParams(),
                                                      m_ctrl->GetDebugLog(), m_ctrl->GetParts());
        SCA_ULONG error = 0;
        // Port 0 lets the system pick a free port; Connect() asks the server for it.
        m_server = std::make_unique<SCA_PelimorServer>(m_factory.get(), 0, &error);
        ASSERT_EQ(m_server->GetStatus(), 1u) << error;
        // The server needs the factory when it is made, so the factory learns of the server only
        // afterwards.
        m_factory->SetServer(m_server.get());
    }

    void TearDown() override
    {
        // The server holds a plain pointer to the factory and must go first.
        m_server.reset();
        m_factory.reset();
        SCA_ResetNetLimits();
        TaskManagerFixture::TearDown();
    }

    std::unique_ptr<SCA_PelimorInterface> Connect()
    {
        auto client = std::make_unique<SCA_PelimorInterface>();
        SCA_ULONG error = 0;
        EXPECT_TRUE(client->Connect("127.0.0.1", m_server->GetPort(), 10000, &error)) << error;
        return client;
    }

    // A failed login is only recorded, and the client is returned even so.
    std::unique_ptr<SCA_PelimorInterface> LoggedIn(const char* name = "admin", const char* password = "admin-secret-1")
    {
        auto client = Connect();
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        EXPECT_TRUE(client->Login(name, password, &status, &userId, &permissions));
        EXPECT_EQ(status, 1u);
        return client;
    }

    // Declared before the server, so that implicit destruction also ends the server first.
    std::unique_ptr<SCA_PelimorFact> m_factory;
    std::unique_ptr<SCA_PelimorServer> m_server;
};

} // namespace pelmr_test
