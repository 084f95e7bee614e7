#include "SCA_NetMessage.h"
#include "SCA_NetServerAgent.h"
#include "SCA_VirtualCmdServer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NetRecords, TextMembersAreBoundedOnCharacterBoundaries)
{
    SCA_NetMessage msg;
    // 62 ASCII bytes and a 2-byte character fill 64 bytes with the terminator
    // one byte short: the character must go whole or not at all.
    std::string name(62, 'a');
    name += "\xC3\xA9";
    msg.SetCommandName(name.c_str());
    EXPECT_EQ(std::string(msg.GetCommandName()), std::string(62, 'a'));

    msg.SetCommandName("GetStatusEx");
    EXPECT_STREQ(msg.GetCommandName(), "GetStatusEx");
    EXPECT_STREQ(msg.GetData()->GetName(), "Data");
    ASSERT_TRUE(msg.GetData()->AddField("ReportId", SCA_ULONG(7)));
    SCA_ULONG id = 0;
    EXPECT_TRUE(msg.GetData()->GetField("ReportId", &id));
    EXPECT_EQ(id, 7u);

    SCA_VirtualCmdServer server;
    server.SetServerHostName(std::string(300, 'h').c_str());
    EXPECT_EQ(std::string(server.GetServerHostName()).size(), SCA_NAME_SIZE - 1);

    SCA_NetServerAgent agent;
    EXPECT_EQ(agent.GetId(), SCA_NONE);
    EXPECT_EQ(agent.IsAuthenticated(), 0);
    EXPECT_EQ(agent.GetTransport(), nullptr);
}

} // namespace
