#include "SCA_NetMessage.h"
#include "SCA_NetServerAgent.h"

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

    // Init names the message and empties its data.
    msg.Init("OK");
    EXPECT_STREQ(msg.GetCommandName(), "OK");
    EXPECT_EQ(msg.GetData()->GetFieldCount(), 0u);

    SCA_NetServerAgent agent;
    EXPECT_EQ(agent.GetId(), SCA_NONE);
    EXPECT_EQ(agent.IsAuthenticated(), 0);
    EXPECT_EQ(agent.GetTransport(), nullptr);
    EXPECT_EQ(agent.GetPeerUid(), SCA_NONE);
}

} // namespace
