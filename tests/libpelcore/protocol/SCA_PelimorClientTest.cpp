// The client's exchange against a server that answers what the test scripts:
// failures, reply names, texts at their limits, object hand-over and the
// caller's object argument.
#include "../../libvorta/NetTestServer.h"
#include "SCA_NetErrors.h"
#include "SCA_PelimorClient.h"
#include "TestCaseName.h"
#include "TestSandbox.h"

#include <thread>

namespace {

using namespace pelmr_test;

// Answers every request of the names it serves with the scripted reply.
class ScriptedServer : public SCA_NetServer<ScriptedServer> {
public:
    // The names are registered only when the base class came up; otherwise the constructor leaves
    // early and the fixture sees it through GetStatus.
    explicit ScriptedServer(SCA_ULONG* error) : SCA_NetServer<ScriptedServer>(this, "18.4.12", 0, error)
    {
        if (!GetStatus())
            return;
        // One handler serves all seven names, so the reply depends on the script alone and not on
        // the command asked for.
        for (const char* name : {"GetCommandStatus", "GetStatusObj", "GetCommandInfo", "GetReportFileName",
                                 "SetCommandObj", "GetStatusEx", "GetServerCounters"})
            RegisterCommand(name, &ScriptedServer::Answer);
        // Accepting begins after the names are registered, so a client that connects at once finds
        // them all.
        StartAccepting();
    }
    // Stopping here, in the derived destructor, means the lock and the scripted data that Answer
    // uses still exist while the server winds down; members are destroyed only after this body.
    ~ScriptedServer() override { StopAll(); }
    int ConnectEvent(SCA_NetServerAgent*) override { return 1; }
    int DisconnectEvent(SCA_NetServerAgent*) override { return 1; }
    SCA_ULONG GetLoginMode() { return 2; }

    // The lock is held through the delay as well, so Script waits until a reply in progress has
    // been filled in, and requests from several callers are answered one after another.
    int Answer(SCA_NetServerAgent*, SCA_NetMessage* request, SCA_NetMessage* reply)
    {
        std::lock_guard<std::mutex> lk(lock);
        // Recorded before the delay and the reply, so the tests can look at the request even when
        // the call fails or times out.
        lastRequest.SetContent(request->GetData());
        if (sleepMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        reply->Init(replyName.c_str());
        // The same script can answer many calls; the two-thread test relies on this for forty of
        // them.
        reply->GetData()->SetContent(&replyData);
        return 1;
    }

    // Guards the reply name, the reply data and the last request between Answer and Script. The
    // delay is atomic instead, since the tests set it without the lock.
    std::mutex lock;
    std::string replyName = "OK";
    SCA_ConfigObj replyData{"Data"};
    SCA_ConfigObj lastRequest{"Request"};
    std::atomic<int> sleepMs{0};
};

class PelimorClient : public Sandbox {
protected:
    // The server must be up before the client connects, as the port comes from it. A failed ASSERT
    // here keeps the test body from running.
    void SetUp() override
    {
        Sandbox::SetUp();
        SCA_ULONG error = 0;
        server = std::make_unique<ScriptedServer>(&error);
        ASSERT_EQ(server->GetStatus(), 1u);
        ASSERT_TRUE(client.Connect("127.0.0.1", server->GetPort(), 5000, &error)) << error;
    }
    // The server stops first, while the client member still exists; the client goes later with the
    // fixture.
    void TearDown() override
    {
        server.reset();
        Sandbox::TearDown();
    }
    // The old data is cleared first, so a second script in one test starts from nothing. The fill
    // function runs under the server's lock and so must not call Script itself.
    void Script(const char* name, std::function<void(SCA_ConfigObj*)> fill)
    {
        std::lock_guard<std::mutex> lk(server->lock);
        server->replyName = name;
        server->replyData.Clear();
        fill(&server->replyData);
    }

    std::unique_ptr<ScriptedServer> server;
    SCA_PelimorClient client;
};

// One scripted reply and the return value it must lead to; a result of 1 also means the values 11
// and 42 that Both writes.
struct ReplyCase {
    const char* name;
    const char* replyName;
    std::function<void(SCA_ConfigObj*)> fill;
    int result;
};

// googletest finds this by the argument's type and prints the case's name instead of the bytes of
// the struct.
void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorClientReply : public PelimorClient, public testing::WithParamInterface<ReplyCase> {};

// "GetCommandStatus" reads "Status" and "TaskId".
TEST_P(PelimorClientReply, GetCommandStatus)
{
    const ReplyCase& c = GetParam();
    Script(c.replyName, c.fill);
    SCA_ULONG status = 0, task = 0;
    EXPECT_EQ(client.GetCommandStatus(5, &status, &task), c.result);
    // The out-parameters are checked on success only; what they hold after a failure is left open.
    if (c.result) {
        EXPECT_EQ(status, 11u);
        EXPECT_EQ(task, 42u);
    }
    // Checked for the failing replies too: whatever the answer, the request must have carried the
    // command id 5.
    SCA_ULONG sent = 0;
    EXPECT_TRUE(server->lastRequest.GetField("CommandId", &sent));
    EXPECT_EQ(sent, 5u);
}

// The full answer to GetCommandStatus. The numbers differ, so swapped fields would show as 42 and
// 11.
void Both(SCA_ConfigObj* d)
{
    d->AddField("Status", SCA_ULONG(11), 0);
    d->AddField("TaskId", SCA_ULONG(42), 0);
}

// With both fields present, "OK" and "Fine" succeed and "ERR" fails, so the reply name counts only
// when it is the error name. The other rows spoil one field under "OK". CaseName is needed because
// googletest takes only letters, digits and underscores in test names.
INSTANTIATE_TEST_SUITE_P(Cases, PelimorClientReply,
                         testing::Values(ReplyCase{"ok with every field", "OK", Both, 1},
                                         ReplyCase{"another reply name succeeds", "Fine", Both, 1},
                                         ReplyCase{"ERR with every field fails", "ERR", Both, 0},
                                         ReplyCase{"last field missing", "OK",
                                                   [](SCA_ConfigObj* d) { d->AddField("Status", SCA_ULONG(11), 0); },
                                                   0},
                                         ReplyCase{"field as object", "OK",
                                                   [](SCA_ConfigObj* d) {
                                                       d->AddField("Status", SCA_ULONG(11), 0);
                                                       // TaskId is present here but as a nested object,
                                                       // which must not be read as a number.
                                                       d->AddConfigObj("TaskId");
                                                   },
                                                   0},
                                         ReplyCase{"not a number", "OK",
                                                   [](SCA_ConfigObj* d) {
                                                       d->AddField("Status", SCA_ULONG(11), 0);
                                                       d->AddField("TaskId", "many", 0);
                                                   },
                                                   0}),
                         [](const testing::TestParamInfo<ReplyCase>& info) { return CaseName(info.param.name); });

struct ObjectCase {
    const char* name;
    std::function<void(SCA_ConfigObj*)> fill;
    int result;
};

void PrintTo(const ObjectCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorClientObject : public PelimorClient, public testing::WithParamInterface<ObjectCase> {};

TEST_P(PelimorClientObject, GetStatusObj)
{
    Script("OK", GetParam().fill);
    // A non-null marker that is not a real object: if a failing call left the pointer alone, the
    // null check below would catch it.
    SCA_ConfigObj* obj = reinterpret_cast<SCA_ConfigObj*>(1);
    int result = client.GetStatusObj(&obj);
    EXPECT_EQ(result, GetParam().result);
    if (!result) {
        EXPECT_EQ(obj, nullptr);
        return;
    }
    ASSERT_NE(obj, nullptr);
    EXPECT_STREQ(obj->GetName(), "StatusObj");
    // Handing over means the object is out of the reply tree, so it has no parent and outlives the
    // reply; the caller then has to delete it.
    EXPECT_EQ(obj->GetParent(), nullptr);
    SCA_ULONG which = 0;
    // Which tells apart several objects of the same name: the first one scripted carries 1, the
    // second 2.
    EXPECT_TRUE(obj->GetField("Which", &which));
    EXPECT_EQ(which, 1u);
    delete obj;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PelimorClientObject,
    testing::Values(
        ObjectCase{"object handed over",
                   [](SCA_ConfigObj* d) { d->AddConfigObj("StatusObj")->AddField("Which", SCA_ULONG(1), 0); }, 1},
        ObjectCase{"two of one name give the first",
                   [](SCA_ConfigObj* d) {
                       d->AddConfigObj("StatusObj")->AddField("Which", SCA_ULONG(1), 0);
                       d->AddConfigObj("StatusObj")->AddField("Which", SCA_ULONG(2), 0);
                   },
                   1},
        ObjectCase{"a plain field of the name before it",
                   [](SCA_ConfigObj* d) {
                       // The search must go past a plain field with the right name and find the
                       // object behind it.
                       d->AddField("StatusObj", "plain", 0);
                       d->AddConfigObj("StatusObj")->AddField("Which", SCA_ULONG(1), 0);
                   },
                   1},
        ObjectCase{"name in other case", [](SCA_ConfigObj* d) { d->AddConfigObj("statusobj"); }, 0},
        ObjectCase{"plain value as object", [](SCA_ConfigObj* d) { d->AddField("StatusObj", "x", 0); }, 0},
        ObjectCase{"no object", [](SCA_ConfigObj*) {}, 0}),
    [](const testing::TestParamInfo<ObjectCase>& info) { return CaseName(info.param.name); });

// The length counts bytes without the terminator, and the two-byte character at the end counts as
// two.
struct TextCase {
    const char* name;
    const char* op; // "GetCommandInfo" (Name, 260) or "GetReportFileName" (ReportFileName, 4096)
    std::size_t length;
    int result;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorClientText : public PelimorClient, public testing::WithParamInterface<TextCase> {};

TEST_P(PelimorClientText, ReplyTextIsTakenWholeOrRefused)
{
    const TextCase& c = GetParam();
    std::string text(c.length, 'n');
    // The last two bytes are replaced, not appended, so the length stays as given: 259 becomes 257
    // letters and one character of two bytes. A text cut by one byte would end in half a
    // character.
    if (c.length > 4)
        text.replace(text.size() - 2, 2, "\xC3\xA9"); // a two-byte character at the end
    bool path = std::string(c.op) == "GetReportFileName";
    Script("OK", [&](SCA_ConfigObj* d) {
        if (!path)
            d->AddField("CommandId", SCA_ULONG(3), 0);
        d->AddField(path ? "ReportFileName" : "Name", text.c_str(), 0);
        if (!path)
            d->AddField("Status", SCA_ULONG(1), 0);
    });
    // The buffer has exactly the size the caller must provide and holds no terminator, so the
    // client has to write one itself for the comparison below to end in the right place.
    std::vector<char> buffer(path ? SCA_PATH_SIZE : SCA_NAME_SIZE, 'x');
    SCA_ULONG id = 0, status = 0;
    int result =
        path ? client.GetReportFileName(1, buffer.data()) : client.GetCommandInfo(0, &id, buffer.data(), &status);
    EXPECT_EQ(result, c.result);
    if (c.result) {
        EXPECT_EQ(std::string(buffer.data()), text);
    }
}

// The terminator needs a byte too: 259 + 1 fills a name buffer of 260 and 4095 + 1 a path buffer
// of 4096. One byte more is refused as a whole, not shortened.
INSTANTIATE_TEST_SUITE_P(Cases, PelimorClientText,
                         testing::Values(TextCase{"name 259", "GetCommandInfo", 259, 1},
                                         TextCase{"name 260", "GetCommandInfo", 260, 0},
                                         TextCase{"path 4095", "GetReportFileName", 4095, 1},
                                         TextCase{"path 4096", "GetReportFileName", 4096, 0}),
                         [](const testing::TestParamInfo<TextCase>& info) { return CaseName(info.param.name); });

TEST_F(PelimorClient, U64AndOrderOfManyObjects)
{
    Script("OK", [](SCA_ConfigObj* d) {
        d->AddField("TotalErrors", SCA_ULONG(1), 0);
        d->AddField("TotalFiles", SCA_ULONG(2), 0);
        // Larger than 4294967295, so a value passed through 32 bits anywhere would come back as
        // 1705032704.
        d->AddField("TotalSpace", SCA_UINT64(6000000000ull), 0);
    });
    SCA_ULONG errors = 0, files = 0;
    SCA_UINT64 space = 0;
    ASSERT_EQ(client.GetServerCounters(&errors, &files, &space), 1);
    EXPECT_EQ(space, 6000000000ull);

    // A missing third object hands out none of the three.
    Script("OK", [](SCA_ConfigObj* d) {
        d->AddConfigObj("ServerStatus");
        d->AddConfigObj("CommandsStatus");
    });
    SCA_ConfigObj *a = nullptr, *b = nullptr, *c = nullptr;
    EXPECT_EQ(client.GetStatusEx(&a, &b, &c), 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

TEST_F(PelimorClient, ObjectArgumentIsRenamedAndGivenBackEitherWay)
{
    for (const char* replyName : {"OK", "ERR"}) {
        Script(replyName, [](SCA_ConfigObj*) {});
        // The object lives on the stack, so the client may only borrow it. If it were still linked
        // into the request after the call, it could be destroyed twice.
        SCA_ConfigObj obj("Temp");
        obj.AddField("Payload", "p", 0);
        EXPECT_EQ(client.SetCommandObj(9, &obj), std::string(replyName) == "OK" ? 1 : 0);
        EXPECT_STREQ(obj.GetName(), "CommandObj");
        EXPECT_EQ(obj.GetParent(), nullptr);
        EXPECT_EQ(obj.GetNext(), nullptr);
        // This points into the server's record of the request and is not ours to delete.
        SCA_ConfigObj* sent = nullptr;
        ASSERT_TRUE(server->lastRequest.GetField("CommandObj", &sent));
        EXPECT_STREQ(sent->GetFieldText("Payload"), "p");
        // The number comes before the object on the wire.
        EXPECT_STREQ(server->lastRequest.GetHead()->GetName(), "CommandId");
    }
    // An object that sits in another tree is not taken from it.
    SCA_ConfigObj owner("Owner");
    // The child belongs to its owner's tree. The call must fail and leave it there, since taking
    // it would change a tree the caller still uses.
    SCA_ConfigObj* child = owner.AddConfigObj("Child");
    EXPECT_EQ(client.SetCommandObj(9, child), 0);
    EXPECT_EQ(child->GetParent(), &owner);
}

TEST_F(PelimorClient, TimeOutAndCallBeforeConnect)
{
    Script("OK", Both);
    // The reply takes 600 ms and the client waits 100 ms, so the call gives up long before the
    // answer is sent.
    server->sleepMs = 600;
    client.SetReplyTimeout(100);
    SCA_ULONG status = 0, task = 0;
    EXPECT_EQ(client.GetCommandStatus(1, &status, &task), 0);
    EXPECT_EQ(client.GetStatusCode(), SCA_NET_ERR_TIMEOUT);
    // The late reply is not taken for the next call's.
    server->sleepMs = 0;
    client.SetReplyTimeout(5000);
    // Together with the 100 ms already waited this is longer than the 600 ms delay, so the late
    // reply has been sent before the next call starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Script("OK", [](SCA_ConfigObj* d) {
        // Other numbers than in the first script: had the late reply been used, the task would be
        // 42 instead of 43.
        d->AddField("Status", SCA_ULONG(12), 0);
        d->AddField("TaskId", SCA_ULONG(43), 0);
    });
    ASSERT_EQ(client.GetCommandStatus(1, &status, &task), 1);
    EXPECT_EQ(task, 43u);

    // A client without a connection refuses the call, has the port 0xFFFF and an empty name, and
    // yet reports a status of 1.
    SCA_PelimorClient fresh;
    EXPECT_EQ(fresh.GetCommandStatus(1, &status, &task), 0);
    EXPECT_EQ(fresh.GetPort(), 0xFFFF);
    EXPECT_STREQ(fresh.GetFullName(), "");
    EXPECT_EQ(fresh.GetStatus(), 1u);
    EXPECT_STREQ(client.GetFullName(), ("127.0.0.1:" + std::to_string(server->GetPort())).c_str());
}

TEST_F(PelimorClient, SecondThreadWaitsForTheFirstCall)
{
    Script("OK", Both);
    // The delay makes the two threads' calls overlap on the one client, so they must take turns
    // with the connection. A mixed-up reply would show as a failed call or a wrong task number.
    server->sleepMs = 20;
    // The threads only count; the check is made on the main thread after both joins.
    std::atomic<int> failures{0};
    auto work = [&] {
        for (int i = 0; i < 20; ++i) {
            SCA_ULONG status = 0, task = 0;
            if (!client.GetCommandStatus(1, &status, &task) || task != 42)
                ++failures;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(failures, 0);
}

} // namespace
