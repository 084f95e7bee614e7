// The operations table against the catalogue fixture, every operation end to
// end through the real client and server, and the login gate.
#include "PelimorFixture.h"
#include "TestCaseName.h"

#include <fstream>
#include <set>
#include <sstream>

namespace {

using namespace pelmr_test;

// Kinds without a case of their own come out as "str", including SCA_PELIMOR_PATH. The fixture
// comparison therefore cannot tell a path from plain text, and the path fields are checked by name
// in a separate test.
const char* KindName(SCA_ULONG kind)
{
    switch (kind) {
    case SCA_PELIMOR_U32: return "u32";
    case SCA_PELIMOR_U64: return "u64";
    case SCA_PELIMOR_OBJ: return "obj";
    default: return "str";
    }
}

// "name:kind ..." of one direction, in wire order.
std::string WireFields(const SCA_PelimorOperation& op, SCA_ULONG dir)
{
    // Stays empty when the operation has no field in this direction, which equals the empty string
    // the fixture parser keeps for a side with no words.
    std::string out;
    for (SCA_ULONG i = 0; i < op.fieldCount; ++i) {
        if (op.fields[i].direction != dir)
            continue;
        if (!out.empty())
            out += ' ';
        out += std::string(op.fields[i].name) + ":" + KindName(op.fields[i].kind);
    }
    return out;
}

TEST(PelimorOperations, TableMatchesTheCatalogueFixture)
{
    std::ifstream in(std::string(PELMR_TESTS_DIR) + "/libpelcore/data/pelimor_operations.txt");
    ASSERT_TRUE(in);
    std::string line;
    SCA_ULONG rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        // A row reads number, name, ">", request fields, "<", reply fields. For example, "7 Foo >
        // a:u32 b:str < c:obj" gives number 7, request "a:u32 b:str" and reply "c:obj".
        SCA_ULONG number = 0;
        std::string name, word, request, reply;
        words >> number >> name >> word;
        ASSERT_EQ(word, ">") << line;
        // Words go to the request until "<" redirects the pointer to the reply. They are rejoined
        // with single spaces, the same form WireFields builds, so extra spacing in the fixture
        // does not matter.
        std::string* into = &request;
        while (words >> word) {
            if (word == "<") {
                into = &reply;
                continue;
            }
            *into += (into->empty() ? "" : " ") + word;
        }
        // Stops a fixture longer than the table from indexing past its end. Rows are matched by
        // position, so the order of the table is under test as well.
        ASSERT_LT(rows, SCA_PelimorOperation::GetCount());
        const SCA_PelimorOperation& op = SCA_PelimorOperation::GetTable()[rows++];
        EXPECT_EQ(op.number, number);
        EXPECT_STREQ(op.name, name.c_str());
        EXPECT_EQ(WireFields(op, SCA_PELIMOR_IN), request) << name;
        EXPECT_EQ(WireFields(op, SCA_PELIMOR_OUT), reply) << name;
    }
    // The bound inside the loop only catches surplus rows; this catches a fixture that ends early.
    EXPECT_EQ(rows, 117u);
}

TEST(PelimorOperations, PathFieldsOpenOperationsAndOrderExceptions)
{
    // Sets fold repeats, so a path field name used by several operations is listed once.
    std::set<std::string> paths, open;
    for (SCA_ULONG i = 0; i < SCA_PelimorOperation::GetCount(); ++i) {
        const SCA_PelimorOperation& op = SCA_PelimorOperation::GetTable()[i];
        if (op.openBeforeLogin)
            open.insert(op.name);
        for (SCA_ULONG f = 0; f < op.fieldCount; ++f)
            if (op.fields[f].kind == SCA_PELIMOR_PATH)
                paths.insert(op.fields[f].name);
    }
    EXPECT_EQ(paths, (std::set<std::string>{"ReportFileName", "FileName", "Path", "RemoteName", "LocalName"}));
    EXPECT_EQ(open,
              (std::set<std::string>{"LoginEx2", "GetStatus", "GetStatusObj", "GetServerInfo", "GetServerInfoEx"}));
    // The interface takes the object out-parameter before its input here.
    const SCA_PelimorOperation* mon = SCA_PelimorOperation::Find("GetSpaceMonitorListObj");
    ASSERT_NE(mon, nullptr);
    EXPECT_EQ(mon->fields[0].direction, SCA_PELIMOR_OUT);
    // Lookup is case-sensitive: GetStatus exists, but its lower-case spelling must not be found.
    EXPECT_EQ(SCA_PelimorOperation::Find("getstatus"), nullptr);
    EXPECT_EQ(SCA_PelimorOperation::Find("GetReportFileName")->access, SCA_PERM_ADD_REPORTS);
}

class PelimorServerTable : public PelimorFixture {};

TEST_F(PelimorServerTable, EveryNameRegisteredOnceInItsBucket)
{
    std::map<std::string, int> seen;
    const auto& table = server->GetCommandTable();
    for (SCA_ULONG b = 0; b < 256; ++b) {
        SCA_List<SCA_PelimorServer::Handler>* bucket = table.GetBucket(b);
        // A bucket may be null when it holds nothing, so both the walk and the count below treat
        // null as empty.
        for (auto* it = bucket ? bucket->GetHead() : nullptr; it; it = it->next) {
            ++seen[it->name];
            EXPECT_EQ(SCA_NameHashTable<SCA_PelimorServer::Handler>::GetBucketIndex(it->name), b);
        }
        // Keeps lookups short: a new operation that puts a fourth name into one bucket fails here.
        EXPECT_LE(bucket ? bucket->Count() : 0, 3u);
    }
    // 117 distinct names, each seen once and each known to Find, together tie the server's
    // handlers to the operations table.
    EXPECT_EQ(seen.size(), 117u);
    for (const auto& [name, count] : seen) {
        EXPECT_EQ(count, 1) << name;
        EXPECT_NE(SCA_PelimorOperation::Find(name.c_str()), nullptr) << name;
    }
}

// ------------------------------------------------- every operation, end to end

class PelimorEveryOperation : public PelimorFixture, public testing::WithParamInterface<SCA_ULONG> {};

TEST_P(PelimorEveryOperation, AgentGetsTheValuesAndClientTheResults)
{
    const SCA_PelimorOperation& op = SCA_PelimorOperation::GetTable()[GetParam()];
    // Operation numbers run one ahead of the enumerators, hence the + 1. LoggedIn already performs
    // the login that every other case needs.
    if (op.number == SCA_PELIMOR_OP_LoginEx2 + 1)
        GTEST_SKIP() << "login has tests of its own";
    auto client = LoggedIn();
    ProxyValues v(op);
    ASSERT_EQ(CallOperation(*client, op.name, v), 1) << client->GetStatusCode();

    std::vector<AgentCall> calls = factory.state.Calls();
    // Exactly one call is expected, so the login made by LoggedIn must not appear among the
    // recorded ones.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].op, op.name);
    // Borrowed from calls, which must stay alive as long as got is used.
    SCA_ConfigObj* got = calls[0].inputs.get();
    // Counts the input fields so that the last check can show the agent received no extra ones.
    SCA_ULONG inputs = 0;
    for (SCA_ULONG i = 0; i < op.fieldCount; ++i) {
        const SCA_PelimorField& f = op.fields[i];
        // Slots run parallel to the operation's fields, so one index serves both.
        ProxyValues::Slot& s = v.slots[i];
        if (f.direction == SCA_PELIMOR_IN) {
            ++inputs;
            if (f.kind == SCA_PELIMOR_U32) {
                SCA_ULONG n = 0;
                EXPECT_TRUE(got->GetField(f.name, &n)) << f.name;
                EXPECT_EQ(n, Expected::U32(op, i)) << f.name;
            } else if (f.kind == SCA_PELIMOR_OBJ) {
                SCA_ConfigObj* obj = nullptr;
                ASSERT_TRUE(got->GetField(f.name, &obj)) << f.name;
                std::unique_ptr<SCA_ConfigObj> want(Expected::Obj(op, i));
                EXPECT_TRUE(obj->IsEqualTree(want.get())) << f.name;
                // The caller's object keeps the field's name and is its own again.
                EXPECT_STREQ(s.in->GetName(), f.name);
                EXPECT_EQ(s.in->GetParent(), nullptr);
            } else {
                // Strings and paths both arrive as text and share this branch.
                const char* text = got->GetFieldText(f.name);
                ASSERT_NE(text, nullptr) << f.name;
                EXPECT_EQ(std::string(text), Expected::Text(op, i));
            }
            continue;
        }
        switch (f.kind) {
        case SCA_PELIMOR_U32: EXPECT_EQ(s.u32, Expected::U32(op, i)) << f.name; break;
        case SCA_PELIMOR_U64: EXPECT_EQ(s.u64, Expected::U64(op, i)) << f.name; break;
        case SCA_PELIMOR_OBJ: {
            // Must stop the test on null, since the checks below dereference the object.
            ASSERT_NE(s.out, nullptr) << f.name;
            std::unique_ptr<SCA_ConfigObj> want(Expected::Obj(op, i));
            EXPECT_TRUE(s.out->IsEqualTree(want.get())) << f.name;
            EXPECT_STREQ(s.out->GetName(), f.name);
            EXPECT_EQ(s.out->GetParent(), nullptr);
            break;
        }
        default: EXPECT_EQ(std::string(s.text.c_str()), Expected::Text(op, i)) << f.name;
        }
    }
    EXPECT_EQ(got->GetFieldCount(), inputs);
}

// The parameter is a table index and the upper end of the range is exclusive.
INSTANTIATE_TEST_SUITE_P(All, PelimorEveryOperation, testing::Range<SCA_ULONG>(0, SCA_PELIMOR_OP_COUNT),
                         [](const testing::TestParamInfo<SCA_ULONG>& info) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores, so operation names must keep to that.
                             return std::string(SCA_PelimorOperation::GetTable()[info.param].name);
                         });

// ------------------------------------------------------------------ the gate

class PelimorGate : public PelimorFixture {
protected:
    // The operations that reached the agent when each was called once.
    std::set<std::string> CallEach(SCA_PelimorClient& client)
    {
        // Drops calls recorded by an earlier sweep, which would otherwise count as having reached
        // the agent.
        factory.state.ClearCalls();
        for (SCA_ULONG i = 0; i < SCA_PelimorOperation::GetCount(); ++i) {
            const SCA_PelimorOperation& op = SCA_PelimorOperation::GetTable()[i];
            // Calling login here could change the very state the sweep measures.
            if (op.number == SCA_PELIMOR_OP_LoginEx2 + 1)
                continue;
            ProxyValues v(op);
            // The result is ignored because refused calls are expected; only what the agent
            // recorded counts.
            CallOperation(client, op.name, v);
        }
        std::set<std::string> reached;
        for (const AgentCall& c : factory.state.Calls())
            reached.insert(c.op);
        return reached;
    }
    static const std::set<std::string>& OpenOnes()
    {
        // The table marks five operations as open; LoginEx2 is left out here because CallEach
        // skips it.
        static const std::set<std::string> open = {"GetStatus", "GetStatusObj", "GetServerInfo", "GetServerInfoEx"};
        return open;
    }
};

TEST_F(PelimorGate, OnlyTheOpenOperationsBeforeLogin)
{
    // Created before connecting so that it is in place when the refusals are logged.
    LockedCatcher catcher;
    auto client = Connect();
    EXPECT_EQ(CallEach(*client), OpenOnes());
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Pelimor Server authentication failed."));
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "Please, login with a valid user name and password."));
    SCA_ULONG status = 0;
    EXPECT_EQ(client->GetCommandCount(&status), 0);
}

TEST_F(PelimorGate, AllAfterLoginAndNoneAfterAFailedSecondLogin)
{
    auto client = LoggedIn();
    // 117 operations less the skipped login.
    EXPECT_EQ(CallEach(*client).size(), 116u);

    factory.state.loginStatus = 0;
    // Status starts at 1 so that the 0 expected below proves the reply was written.
    SCA_ULONG status = 1, userId = 0, permissions = 0;
    // A refused login still returns 1, because the exchange itself worked; the refusal is carried
    // in status. It also ends the earlier successful login on this connection.
    ASSERT_EQ(client->Login("tester", "wrong", &status, &userId, &permissions), 1);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(CallEach(*client), OpenOnes());

    // A login the agent cannot even read also leaves the connection logged out.
    factory.state.loginStatus = 1;
    // A fresh login is needed first, so that the failing one has a logged-in state to take away.
    client = LoggedIn();
    factory.state.loginFails = true;
    EXPECT_EQ(client->Login("tester", "secret", &status, &userId, &permissions), 0);
    EXPECT_EQ(CallEach(*client), OpenOnes());
}

} // namespace
