// The server end with the recording agent: requests it refuses before the
// agent is asked, what it does with what an agent hands back, and login over
// TLS in each mode.
#include "PelimorFixture.h"
#include "SCA_Digest.h"
#include "SCA_LogonUser.h"
#include "SCA_Owner.h"
#include "TestCaseName.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace {

using namespace pelmr_test;

// Adds a way past the client's own methods: a test can put together a request by hand, with fields
// missing, misnamed, repeated or too long, and see how the server answers it.
class PelimorServer : public PelimorFixture {
protected:
    // Sends a hand-made request on the client's connection; the reply's name.
    std::string Raw(SCA_PelimorInterface& client, const char* name, std::function<void(SCA_ConfigObj*)> fill,
                    SCA_NetMessage* reply = nullptr)
    {
        SCA_NetMessage request, own;
        // A test that needs the answer's fields passes its own message; otherwise the local one
        // takes the reply and goes away with this call.
        SCA_NetMessage* r = reply ? reply : &own;
        request.Init(name);
        fill(request.GetData());
        SCA_ULONG error = 0;
        // A failed exchange gets its own text, so a lost connection matches neither "OK" nor "ERR"
        // and cannot pass for a refusal.
        if (!Call(client.GetNetTransport(), &request, r, &error))
            return "no reply";
        return r->GetCommandName();
    }
};

// A "SetCommandObj" request for command 1: its object named "Name" with an
// "Inputs" holding one directory field per type given, in order.
SCA_ConfigObj* CommandWithInputs(SCA_ConfigObj* d, std::initializer_list<const char*> types)
{
    d->AddField("CommandId", SCA_ULONG(1), 0);
    SCA_ConfigObj* command = d->AddConfigObj("CommandObj");
    command->AddField("Name", "Name", 0);
    SCA_ConfigObj* inputs = command->AddConfigObj("Inputs");
    // The count runs on over all types, so {"0", "1", "0"} gives /data/input1 under "0",
    // /data/input2 under "1" and /data/input3 under "0". Fields of one name thus still differ in
    // value.
    int n = 0;
    for (const char* type : types)
        inputs->AddField(type, ("/data/input" + std::to_string(++n)).c_str(), 0);
    // The caller gets the command object inside the tree of d, so that a case can add repeats
    // beside "Inputs".
    return command;
}

// One request and its expected fate. The op serves twice: as the name of the message sent and as
// the name looked up in the agent's record.
struct RequestCase {
    const char* name;
    const char* op;
    std::function<void(SCA_ConfigObj*)> fill;
    // Decides both checks of the test: true expects "OK" and a recorded call, false expects "ERR"
    // and no record.
    bool reachesAgent;
};

// GoogleTest finds this overload through the argument's namespace and prints the case by its name;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << c.name;
}

// The parameter comes in through WithParamInterface because the fixture already is a test class;
// TestWithParam would bring in testing::Test a second time and make the base ambiguous.
class PelimorServerRequest : public PelimorServer, public testing::WithParamInterface<RequestCase> {};

TEST_P(PelimorServerRequest, RefusedBeforeTheAgent)
{
    const RequestCase& c = GetParam();
    // The client is logged in first, so that an "ERR" speaks of the request's content and not of a
    // missing login.
    auto client = LoggedIn();
    std::string answer = Raw(*client, c.op, c.fill);
    EXPECT_EQ(answer, c.reachesAgent ? "OK" : "ERR");
    // The reply alone would not tell who refused. The agent's record shows whether the request got
    // as far as the agent.
    EXPECT_EQ(factory.state.Reached(c.op), c.reachesAgent);
}

// GoogleTest allows letters, digits and underscores in the generated names and needs them unique.
// The case names hold spaces, so they go through CaseName, and two cases must not end up with the
// same result.
INSTANTIATE_TEST_SUITE_P(
    Cases, PelimorServerRequest,
    testing::Values(RequestCase{"number present", "GetCommandStatus",
                                [](SCA_ConfigObj* d) { d->AddField("CommandId", SCA_ULONG(1), 0); }, true},
                    RequestCase{"number missing", "GetCommandStatus",
                                [](SCA_ConfigObj* d) { d->AddField("Other", SCA_ULONG(1), 0); }, false},
                    RequestCase{"number as object", "GetCommandStatus",
                                [](SCA_ConfigObj* d) { d->AddConfigObj("CommandId"); }, false},
                    RequestCase{"name in other case", "getcommandstatus",
                                [](SCA_ConfigObj* d) { d->AddField("CommandId", SCA_ULONG(1), 0); }, false},
                    RequestCase{"object present", "SetCommandObj",
                                [](SCA_ConfigObj* d) {
                                    d->AddField("CommandId", SCA_ULONG(1), 0);
                                    // An empty object is enough to be let through: the server asks
                                    // here that the object exists, not what it holds.
                                    d->AddConfigObj("CommandObj");
                                },
                                true},
                    RequestCase{"object name in other case", "SetCommandObj",
                                [](SCA_ConfigObj* d) {
                                    d->AddField("CommandId", SCA_ULONG(1), 0);
                                    // Field names are matched with their case, so "commandobj"
                                    // counts as a missing "CommandObj".
                                    d->AddConfigObj("commandobj");
                                },
                                false},
                    RequestCase{"plain value as object", "SetCommandObj",
                                [](SCA_ConfigObj* d) {
                                    d->AddField("CommandId", SCA_ULONG(1), 0);
                                    // The name is right but the kind is wrong: a text field does
                                    // not stand in for an object.
                                    d->AddField("CommandObj", "x", 0);
                                },
                                false},
                    // A command's inputs are fields named by their type: two or three
                    // directories repeat "0" as the list they are; any other repeat in
                    // or beside them is refused.
                    RequestCase{"two directory inputs", "SetCommandObj",
                                [](SCA_ConfigObj* d) {
                                    CommandWithInputs(d, {"0", "0"});
                                },
                                true},
                    RequestCase{"three inputs of two types", "SetCommandObj",
                                [](SCA_ConfigObj* d) {
                                    // The two "0" fields are parted by a "1", so the permitted
                                    // repeat need not be in neighbouring fields.
                                    CommandWithInputs(d, {"0", "1", "0"});
                                },
                                true},
                    RequestCase{"command name twice beside the inputs", "SetCommandObj",
                                [](SCA_ConfigObj* d) {
                                    SCA_ConfigObj* command = CommandWithInputs(d, {"0", "0"});
                                    // The second "Name" lies in the command itself, beside
                                    // "Inputs". That the inputs may repeat "0" gives the object
                                    // around them no such freedom.
                                    command->AddField("Name", "Other", 0);
                                },
                                false},
                    RequestCase{"object twice among the inputs", "SetCommandObj",
                                [](SCA_ConfigObj* d) {
                                    SCA_ConfigObj* inputs = nullptr;
                                    // Fetches the "Inputs" already in the tree, so that the
                                    // objects below land beside its directory field instead of in
                                    // a second "Inputs".
                                    CommandWithInputs(d, {"0"})->GetField("Inputs", &inputs);
                                    // A field and an object may share a name, so the directory
                                    // field "0" and this object do not clash; the second object is
                                    // what makes the repeat.
                                    inputs->AddConfigObj("0");
                                    inputs->AddConfigObj("0");
                                },
                                false},
                    RequestCase{"inputs twice", "SetCommandObj",
                                [](SCA_ConfigObj* d) {
                                    SCA_ConfigObj* command = CommandWithInputs(d, {"0"});
                                    // The second "Inputs" names another directory, so the two
                                    // lists contradict each other. Either one alone would be
                                    // acceptable.
                                    command->AddConfigObj("Inputs")->AddField("0", "/elsewhere", 0);
                                },
                                false},
                    RequestCase{"command id twice", "GetCommandStatus",
                                [](SCA_ConfigObj* d) {
                                    d->AddField("CommandId", SCA_ULONG(1), 0);
                                    // A repeated number in this request is no ground for refusal,
                                    // even with two different values; compare the repeated text in
                                    // "AddCommand" below.
                                    d->AddField("CommandId", SCA_ULONG(2), 0);
                                },
                                true},
                    RequestCase{"name twice", "AddCommand",
                                [](SCA_ConfigObj* d) {
                                    d->AddField("Name", "one", 0);
                                    d->AddField("Name", "two", 0);
                                },
                                false},
                    RequestCase{"object before its flags", "SetUserConfig",
                                [](SCA_ConfigObj* d) {
                                    // The object is put in ahead of the plain value to show that
                                    // the server finds fields by name and does not depend on their
                                    // order.
                                    d->AddConfigObj("Config");
                                    d->AddField("Flags", SCA_ULONG(3), 0);
                                },
                                true},
                    RequestCase{"text 259", "AddCommand",
                                [](SCA_ConfigObj* d) { d->AddField("Name", std::string(259, 'a').c_str(), 0); }, true},
                    RequestCase{"text 260", "AddCommand",
                                [](SCA_ConfigObj* d) { d->AddField("Name", std::string(260, 'a').c_str(), 0); }, false},
                    RequestCase{"text with a zero byte", "AddCommand",
                                [](SCA_ConfigObj* d) { d->AddField("Name", "a\0b", 3, 0); }, false},
                    RequestCase{"path 4095", "ImportReport",
                                [](SCA_ConfigObj* d) {
                                    // The mode is filled in so that the length of the file name
                                    // alone decides. A file name may have 4095 characters, far
                                    // more than the 259 allowed to the "Name" of a command above.
                                    d->AddField("ReportsMode", SCA_ULONG(0), 0);
                                    d->AddField("FileName", std::string(4095, 'p').c_str(), 0);
                                },
                                true},
                    RequestCase{"path 4096", "ImportReport",
                                [](SCA_ConfigObj* d) {
                                    d->AddField("ReportsMode", SCA_ULONG(0), 0);
                                    // One character more than the case above, with everything else
                                    // the same, which pins the limit from both sides.
                                    d->AddField("FileName", std::string(4096, 'p').c_str(), 0);
                                },
                                false},
                    RequestCase{"directory path of 1000", "GetDirectory",
                                [](SCA_ConfigObj* d) {
                                    // "Path" falls under the longer limit for paths: 1000
                                    // characters would be too many for an ordinary text.
                                    d->AddField("Path", std::string(1000, 'p').c_str(), 0);
                                    d->AddField("Filter", "*", 0);
                                    // The other fields of the request are present as zeros, so
                                    // that a refusal could come from nothing but the text under
                                    // test.
                                    for (const char* n : {"Flags", "Level", "UpdateAttributes"})
                                        d->AddField(n, SCA_ULONG(0), 0);
                                },
                                true},
                    RequestCase{"directory filter of 1000", "GetDirectory",
                                [](SCA_ConfigObj* d) {
                                    d->AddField("Path", "/", 0);
                                    // "Filter" has the same 1000 characters that "Path" may have,
                                    // yet is refused: the length allowed depends on the field, not
                                    // on the operation.
                                    d->AddField("Filter", std::string(1000, 'f').c_str(), 0);
                                    for (const char* n : {"Flags", "Level", "UpdateAttributes"})
                                        d->AddField(n, SCA_ULONG(0), 0);
                                },
                                false}),
    [](const testing::TestParamInfo<RequestCase>& info) { return CaseName(info.param.name); });

// The rights gate itself, for access values no row of the table may hold
// (the build refuses such a row): whatever rights the caller holds, an
// operation whose access the server cannot decide is refused, and said so.
struct AccessCase {
    const char* name;
    // Goes unchanged into the made-up table row, so a case can hold combinations that the real
    // table cannot.
    SCA_ULONG access;
    bool allowed;
};

void PrintTo(const AccessCase& c, std::ostream* os)
{
    *os << c.name;
}

// CheckRights is called directly, with no connection, so this suite does without the server
// fixture.
class PelimorServerAccess : public testing::TestWithParam<AccessCase> {};

TEST_P(PelimorServerAccess, OnlyAnAccessTheServerKnowsLetsACallerThrough)
{
    const AccessCase& c = GetParam();
    // A row that exists in this test alone. Its name "Unlisted" must match the one in the error
    // text expected below.
    const SCA_PelimorOperation row{999, "Unlisted", 0, c.access, nullptr, 0};
    AgentState state;
    // The last two cases pass with this agent, so the refusals in the others come from the access
    // value and not from a right the caller lacks.
    RecordingAgent everyRight(&state, nullptr);
    ReportCatcher catcher;
    EXPECT_EQ(SCA_PelimorServer::CheckRights(row, &everyRight), c.allowed ? 1 : 0);
    // The message is checked in both directions: it must appear with a refusal and must be absent
    // when the caller is let through.
    EXPECT_EQ(catcher.Has(SCA_LEVEL_ERROR, "SCA_PelimorServer::Unlisted: the operation names no access right; refused"),
              !c.allowed);
}

// An access value is accepted in three forms: open to anyone, any user, or bits of known rights.
// Mixing two forms is refused even where each is valid by itself, as with SCA_PELIMOR_ANYONE |
// SCA_PERM_RUN, and so are zero and unknown bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, PelimorServerAccess,
    testing::Values(AccessCase{"no access named", 0, false},
                    AccessCase{"a flag the server does not know", 0x20000000, false},
                    AccessCase{"a bit no right uses", SCA_PERM_ALL_BITS + 1, false},
                    AccessCase{"open to anyone and a right", SCA_PELIMOR_ANYONE | SCA_PERM_RUN, false},
                    AccessCase{"any user and a right", SCA_PELIMOR_ANY_USER | SCA_PERM_RUN, false},
                    AccessCase{"open and any user", SCA_PELIMOR_ANYONE | SCA_PELIMOR_ANY_USER, false},
                    AccessCase{"open to anyone", SCA_PELIMOR_ANYONE, true},
                    AccessCase{"any user", SCA_PELIMOR_ANY_USER, true}, AccessCase{"one right", SCA_PERM_RUN, true},
                    AccessCase{"one of several rights", SCA_PERM_BROWSE, true}),
    [](const testing::TestParamInfo<AccessCase>& info) { return CaseName(info.param.name); });

struct BadAnswerCase {
    const char* name;
    const char* op;
    // A function and not a finished answer, so that the tracked objects are made when the test
    // runs. Made while the cases are listed, they would be counted as live in tests that never
    // hand them over.
    std::function<Answer()> make;
};

void PrintTo(const BadAnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorServerBadAnswer : public PelimorServer, public testing::WithParamInterface<BadAnswerCase> {};

// The request fails ("ERR") and whatever object the agent made is freed.
TEST_P(PelimorServerBadAnswer, FailsAndFreesTheAgentsObjects)
{
    auto client = LoggedIn();
    const BadAnswerCase& c = GetParam();
    // The answer has to be in place before the call, since the agent gives it while the operation
    // runs.
    factory.state.SetAnswer(c.op, c.make());
    // The values are laid out from the operation's table row. The result of Find is used without a
    // test for null, so the op of a case must be in the table.
    ProxyValues v(*SCA_PelimorOperation::Find(c.op));
    EXPECT_EQ(CallOperation(*client, c.op, v), 0);
    // Shows that the failure came after the agent was asked; a request refused earlier would also
    // give 0 and leave no objects.
    EXPECT_TRUE(factory.state.Reached(c.op));
    // The count is shared by all tracked objects in the process, so 0 here covers those of a
    // partly filled answer too.
    EXPECT_EQ(TrackedObj::live, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PelimorServerBadAnswer,
                         testing::Values(BadAnswerCase{"agent says 0 after making its object", "GetCommandStatusFull",
                                                       [] {
                                                           Answer a;
                                                           // Failure together with an object: the result alone
                                                           // must not decide whether there is something to
                                                           // free.
                                                           a.result = 0;
                                                           a.obj["StatusList"] = new TrackedObj;
                                                           return a;
                                                       }},
                                         BadAnswerCase{"agent says 1 without its object", "GetStatusEx",
                                                       [] {
                                                           Answer a;
                                                           a.obj["ServerStatus"] = new TrackedObj;
                                                           a.obj["CommandsStatus"] = new TrackedObj;
                                                           // Two objects are made and the third is missing. The
                                                           // result is left at its default, so the missing
                                                           // object causes the failure, and the two that do
                                                           // exist must still be freed.
                                                           a.obj["MonitorsStatus"] = nullptr;
                                                           return a;
                                                       }},
                                         BadAnswerCase{"text answer fills its whole buffer", "GetCommandInfo",
                                                       [] {
                                                           Answer a;
                                                           // A text as long as the whole buffer leaves no room
                                                           // for the closing zero. The server must fail the
                                                           // call and not pass on an unterminated or shortened
                                                           // name.
                                                           a.text["Name"] = std::string(SCA_NAME_SIZE, 'n');
                                                           return a;
                                                       }}),
                         [](const testing::TestParamInfo<BadAnswerCase>& info) { return CaseName(info.param.name); });

// A failed operation of a logged-in caller answers the errors it reported,
// which the client keeps until its next call; an operation open before
// login says nothing more than "ERR".
TEST_F(PelimorServer, FailedOperationAnswersItsReason)
{
    auto client = LoggedIn();
    Answer a;
    a.result = 0;
    // The last byte, 0xE9, is not valid UTF-8 by itself; the comparison below demands that the
    // text arrives byte for byte.
    a.error = "SCA_Test::GetCommandInfo: the disk is full - /data/caf\xe9";
    factory.state.SetAnswer("GetCommandInfo", a);
    ProxyValues v(*SCA_PelimorOperation::Find("GetCommandInfo"));
    EXPECT_EQ(CallOperation(*client, "GetCommandInfo", v), 0);
    EXPECT_EQ(client->GetLastReason(), a.error);

    // No new answer was set, and yet the call succeeds: an answer serves for one call and is then
    // used up. This success also has to clear the reason kept from the failure before it.
    EXPECT_EQ(CallOperation(*client, "GetCommandInfo", v), 1);
    EXPECT_EQ(client->GetLastReason(), "");

    // The agent fails without reporting any error, so the client has a failure with an empty
    // reason.
    Answer quiet;
    quiet.result = 0;
    factory.state.SetAnswer("GetCommandInfo", quiet);
    EXPECT_EQ(CallOperation(*client, "GetCommandInfo", v), 0);
    EXPECT_EQ(client->GetLastReason(), "");

    // The result in this answer is still 0 from above. Of the 3000 characters the client gets the
    // first SCA_ThreadErrors::kMaxBytes; the rest is cut off without making the call fail
    // differently.
    a.error = std::string(3000, 'r');
    factory.state.SetAnswer("GetCommandInfo", a);
    EXPECT_EQ(CallOperation(*client, "GetCommandInfo", v), 0);
    EXPECT_EQ(client->GetLastReason(), std::string(SCA_ThreadErrors::kMaxBytes, 'r'));

    // Copied to keep the result 0. The client is logged in here, but "GetStatus" is open before
    // login, and that property of the operation is what withholds the text.
    Answer before = a;
    before.error = "SCA_Test::GetStatus: not for strangers";
    factory.state.SetAnswer("GetStatus", before);
    ProxyValues status(*SCA_PelimorOperation::Find("GetStatus"));
    EXPECT_EQ(CallOperation(*client, "GetStatus", status), 0);
    // The call before left a long reason, so an empty one also proves that the old text was
    // dropped.
    EXPECT_EQ(client->GetLastReason(), "");
}

TEST_F(PelimorServer, RequestFieldsItDoesNotReadAreIgnored)
{
    auto client = LoggedIn();
    SCA_NetMessage reply;
    EXPECT_EQ(Raw(
                  *client, "GetCommandCount", [](SCA_ConfigObj* d) { d->AddField("Extra", "x", 0); }, &reply),
              "OK");
    SCA_ULONG count = 0;
    // The reply must carry the count in spite of the extra field; its value does not matter here.
    EXPECT_TRUE(reply.GetData()->GetField("CommandCount", &count));
    // Plain values before objects, in table order.
    EXPECT_EQ(Raw(
                  *client, "GetCommandStatusFull", [](SCA_ConfigObj* d) { d->AddField("CommandId", SCA_ULONG(1), 0); },
                  &reply),
              "OK");
    // The same message object takes this second reply, so the check would also fail if the
    // "CommandCount" of the first were still at its head.
    EXPECT_STREQ(reply.GetData()->GetHead()->GetName(), "Status");
    SCA_Field* last = reply.GetData()->GetFieldList()->GetTail();
    EXPECT_STREQ(last->GetName(), "StatusList");
    EXPECT_TRUE(last->IsConfigObj());
}

// ---------------------------------------------------- the repeated-name check

// A tree and the repeat the check finds in it: the name, and the path of
// the object holding it (each name of both cut to its start).
struct RepeatCase {
    const char* name;
    std::function<void(SCA_ConfigObj*)> fill;
    std::string repeated; // empty: none
    // Object names from the root down, joined by "/", as in "Data/A/B/C". Compared just when a
    // repeat is expected.
    std::string where;
};

void PrintTo(const RepeatCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorRepeatedName : public testing::TestWithParam<RepeatCase> {};

TEST_P(PelimorRepeatedName, IsFoundWhereverItComes)
{
    const RepeatCase& c = GetParam();
    // The root's name opens each expected path, so it must stay "Data" as long as the cases say
    // so.
    SCA_ConfigObj data("Data");
    c.fill(&data);
    // Starting values that no case expects, so a find that reports 1 without filling in both texts
    // is noticed.
    std::string name = "unset", where = "unset";
    EXPECT_EQ(SCA_PelimorServer::FindRepeatedName(&data, &name, &where), c.repeated.empty() ? 0 : 1);
    if (!c.repeated.empty()) {
        EXPECT_EQ(name, c.repeated);
        EXPECT_EQ(where, c.where);
    }
}

const std::string kLongName(1000, 'n');
// A name of 1000 characters is shown as its first 64 and three dots, 67 characters in all.
const std::string kShownLongName = std::string(64, 'n') + "...";

INSTANTIATE_TEST_SUITE_P(
    Trees, PelimorRepeatedName,
    testing::Values(RepeatCase{"lists at every level",
                               [](SCA_ConfigObj* d) {
                                   // "RuleList" ends up with four objects named "Rule", which a
                                   // list may have. Each has its own "FileList" with one "a.txt":
                                   // equal names under different parents are no repeat.
                                   SCA_ConfigObj* rules = d->AddConfigObj("Config")->AddConfigObj("RuleList");
                                   for (int i = 0; i < 3; ++i)
                                       rules->AddConfigObj("Rule")->AddConfigObj("FileList")->AddField("a.txt", "1", 0);
                                   rules->AddConfigObj("Rule")->AddConfigObj("FileList")->AddField("a.txt", "2", 0);
                               },
                               "", ""},
                    RepeatCase{"a field and an object of one name",
                               [](SCA_ConfigObj* d) {
                                   // Fields and objects are compared among their own kind, so one
                                   // of each under the same name passes.
                                   d->AddField("Config", "1", 0);
                                   d->AddConfigObj("Config");
                               },
                               "", ""},
                    RepeatCase{"a field twice three levels down",
                               [](SCA_ConfigObj* d) {
                                   SCA_ConfigObj* c = d->AddConfigObj("A")->AddConfigObj("B")->AddConfigObj("C");
                                   // "Y" stands between the two "X", so comparing each field with
                                   // its neighbour alone would miss the repeat.
                                   c->AddField("X", "1", 0);
                                   c->AddField("Y", "1", 0);
                                   c->AddField("X", "2", 0);
                               },
                               "X", "Data/A/B/C"},
                    RepeatCase{"in the last object beside others",
                               [](SCA_ConfigObj* d) {
                                   // "Inner" occurs under both A and B, and only the one under B
                                   // holds a repeat. The walk must get past all the objects before
                                   // it and still report the right parent, "Data/B/Inner".
                                   SCA_ConfigObj* a = d->AddConfigObj("A");
                                   a->AddConfigObj("Inner")->AddField("Z", "1", 0);
                                   a->AddField("Plain", "1", 0);
                                   a->AddConfigObj("Other");
                                   SCA_ConfigObj* b = d->AddConfigObj("B");
                                   b->AddConfigObj("Quiet");
                                   SCA_ConfigObj* last = b->AddConfigObj("Inner");
                                   last->AddConfigObj("Twice");
                                   last->AddConfigObj("Twice");
                               },
                               "Twice", "Data/B/Inner"},
                    RepeatCase{"an object twice after a file list",
                               [](SCA_ConfigObj* d) {
                                   SCA_ConfigObj* a = d->AddConfigObj("A");
                                   // The children of "FileList" share one name and are accepted as
                                   // list entries. Having met a list, the check must still go on
                                   // to the two "B" beside it.
                                   SCA_ConfigObj* files = a->AddConfigObj("FileList");
                                   for (int i = 0; i < 5; ++i)
                                       files->AddConfigObj("");
                                   a->AddConfigObj("B");
                                   a->AddConfigObj("B");
                               },
                               "B", "Data/A"},
                    RepeatCase{"long names shown by their start",
                               [](SCA_ConfigObj* d) {
                                   // The long name is used for the object and for the fields in
                                   // it, so the cut is tested in the reported name and in the path
                                   // at once.
                                   SCA_ConfigObj* o = d->AddConfigObj(kLongName.c_str());
                                   o->AddField(kLongName.c_str(), "1", 0);
                                   o->AddField(kLongName.c_str(), "2", 0);
                               },
                               kShownLongName, "Data/" + kShownLongName}),
    [](const testing::TestParamInfo<RepeatCase>& info) { return CaseName(info.param.name); });

// One object of a long name over many empty children, the request that once
// multiplied a server's memory before any check of rights: the walk holds a
// pointer per entry and never a copy of a path. It runs where the process
// has little room beyond the tree; a copy of the path per child would take
// some 1.5 GB.
TEST(PelimorRepeatedNameCost, ALongNameOverManyChildrenTakesNoCopyPerChild)
{
#ifdef PELMR_SANITIZED
    GTEST_SKIP() << "the sanitizer's shadow memory needs the address space this test limits";
#endif
    // The tree is built before the fork, so its memory is already part of the size measured in the
    // child and the limit bears on the walk alone.
    SCA_ConfigObj data("Data");
    // The name has 1 << 20 = 1048576 characters, about 1 MB, so 1500 children with a copy of the
    // path each come to the 1.5 GB named above.
    SCA_ConfigObj* files = data.AddConfigObj(std::string(1 << 20, 'n').c_str())->AddConfigObj("FileList");
    for (int i = 0; i < 1500; ++i)
        ASSERT_TRUE(files->AddConfigObj(""));
    // The limit is set in a child process, because it would otherwise stay in force for the tests
    // that follow.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::ifstream in("/proc/self/status");
        std::string key;
        std::size_t vmKb = 0;
        // Reads word by word up to the label; the number after it is the present address space in
        // kB.
        while (in >> key && key != "VmSize:") {}
        in >> vmKb;
        // 64u << 20 is 67108864 bytes. A pointer for each of the 1500 entries takes about 12 kB,
        // while some 64 kept copies of the 1 MB path would use up the room.
        const std::size_t room = 64u << 20;
        // The limit counts bytes, hence the factor 1024, and covers the whole address space, so
        // what is already in use must be added to the room.
        rlimit limit{vmKb * 1024 + room, vmKb * 1024 + room};
        // The child leaves through _exit, so that it does not run the parent's exit handlers or
        // write out buffered test output a second time.
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(2);
        try {
            std::string name, where;
            // A failed expectation in the child would not reach the parent's test result, so the
            // outcome travels as the exit code.
            _exit(SCA_PelimorServer::FindRepeatedName(&data, &name, &where) == 0 ? 0 : 4);
        } catch (const std::bad_alloc&) {
            _exit(3);
        }
    }
    int status = 0;
    // Waiting also collects the child, so it does not remain as a zombie.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child ended by a signal has no exit code to read; the message then gives the signal's
    // number.
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no limit set, 3: out of memory, 4: a repeat found where there is none";
}

// --------------------------------------------------------------------- login

std::string Sha256Upper(const std::string& text)
{
    unsigned char digest[SCA_SHA256_SIZE];
    SCA_Sha256(text.data(), text.size(), digest);
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Each byte gives two digits, the high half first: 0xAF becomes hex[10] and hex[15], "AF". The
    // bytes are unsigned, so the shift cannot produce a negative index.
    for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// Adds the means to look at what the agent received as login data, so the tests can check which
// fields a login mode sends and in what order.
class PelimorLogin : public PelimorServer {
protected:
    // Gives the inputs of the first recorded "LoginEx2", or null if there was none. The pointer is
    // not owned by the caller, so a test copies the calls into keep before asking for it.
    SCA_ConfigObj* LoginData()
    {
        for (const AgentCall& c : factory.state.Calls())
            if (c.op == "LoginEx2")
                return c.inputs.get();
        return nullptr;
    }
    // The names come in list order, so comparing them with a vector checks that nothing is
    // missing, added or moved.
    std::vector<std::string> FieldNames(SCA_ConfigObj* obj)
    {
        std::vector<std::string> names;
        for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext())
            names.push_back(f->GetName());
        return names;
    }
    std::vector<AgentCall> keep; // keeps LoginData() alive
};

TEST_F(PelimorLogin, Mode1SendsThePasswordEnciphered)
{
    factory.loginMode = 1;
    auto client = Connect();
    SCA_ULONG status = 0, userId = 0, permissions = 0;
    ASSERT_EQ(client->Login("tester", "pa ss", &status, &userId, &permissions), 1);
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(userId, 7u);
    EXPECT_EQ(permissions, 0xFFFFu);
    keep = factory.state.Calls();
    SCA_ConfigObj* data = LoginData();
    ASSERT_NE(data, nullptr);
    // The exact list also shows that this mode sends no "AuthSig".
    EXPECT_EQ(FieldNames(data), (std::vector<std::string>{"HostName", "UserName", "Password"}));
    EXPECT_STREQ(data->GetFieldText("UserName"), "tester");
    // The agent gets the password as typed, with its space.
    EXPECT_STREQ(data->GetFieldText("Password"), "pa ss");
    char host[SCA_NAME_SIZE];
    SCA_GetHostName(host, sizeof(host));
    // Client and test run on one machine, so the name looked up here must equal the one the client
    // sent.
    EXPECT_STREQ(data->GetFieldText("HostName"), host);
}

TEST_F(PelimorLogin, Mode2SendsTheSignatureOfNameNumbersAndPassword)
{
    factory.loginMode = 2;
    auto client = Connect();
    SCA_ULONG status = 0, userId = 0, permissions = 0;
    ASSERT_EQ(client->Login("tester", "secret", &status, &userId, &permissions), 1);
    keep = factory.state.Calls();
    SCA_ConfigObj* data = LoginData();
    ASSERT_NE(data, nullptr);
    // The signature takes the place of the password; there must be no "Password" field in this
    // mode.
    EXPECT_EQ(FieldNames(data), (std::vector<std::string>{"HostName", "UserName", "AuthSig"}));
    SCA_NetTransport* t = client->GetNetTransport();
    // The two times are taken from the client's own connection and joined with nothing between
    // them: with 100 and 25 the source would be "tester_10025_secret". A signature therefore fits
    // the connection it was made for.
    std::string source =
        "tester_" + std::to_string(t->GetServerStartTime()) + std::to_string(t->GetServerConnectTime()) + "_secret";
    EXPECT_EQ(std::string(data->GetFieldText("AuthSig")), Sha256Upper(source));
}

struct RefusedCase {
    const char* name;
    SCA_ULONG mode;
    std::string user;
    std::string password;
    // Must match the text the client reports, spelling included, so a change of wording there has
    // to be made here too. The one ending in "(" stops before a part that may vary.
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class PelimorLoginRefused : public PelimorLogin, public testing::WithParamInterface<RefusedCase> {};

TEST_P(PelimorLoginRefused, NothingIsSent)
{
    const RefusedCase& c = GetParam();
    factory.loginMode = c.mode;
    auto client = Connect();
    LockedCatcher catcher;
    // Values that no login here returns, so that a status written in spite of the refusal would
    // show.
    SCA_ULONG status = 9, userId = 9, permissions = 9;
    EXPECT_EQ(client->Login(c.user.c_str(), c.password.c_str(), &status, &userId, &permissions), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, c.message));
    // At most 20 characters are looked for, so a message holding just the start of a long password
    // is caught too; the shorter "s3cr3t-word" is searched for whole.
    EXPECT_FALSE(catcher.HasText(c.password.substr(0, 20))) << "a secret in a message";
    // The refusal has to come before anything goes out: the agent must not have seen a login at
    // all.
    EXPECT_FALSE(factory.state.Reached("LoginEx2"));
    EXPECT_EQ(status, 9u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PelimorLoginRefused,
    testing::Values(
        RefusedCase{"mode 3", 3, "tester", "s3cr3t-word", "SCA_PelimorInterface::Login: invaid server login mode - 3"},
        RefusedCase{"mode 0 logon refused", 0, "no-such-user-pelmr", "s3cr3t-word", "User authentication error ("},
        RefusedCase{"user name too long", 2, std::string(260, 'u'), "s3cr3t-word",
                    "SCA_PelimorInterface::Login: the user name or password is too long"},
        RefusedCase{"password too long", 2, "tester", std::string(260, 'p'),
                    "SCA_PelimorInterface::Login: the user name or password is too long"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return CaseName(info.param.name); });

TEST_F(PelimorLogin, LongestNameAndPasswordPass)
{
    auto client = Connect();
    // 259 characters is the longest name or password that passes; the refused cases above use 260.
    std::string user(259, 'u'), password(259, 'p');
    SCA_ULONG status = 0, userId = 0, permissions = 0;
    ASSERT_EQ(client->Login(user.c_str(), password.c_str(), &status, &userId, &permissions), 1);
    keep = factory.state.Calls();
    EXPECT_EQ(std::string(LoginData()->GetFieldText("UserName")), user);
    std::string tooLong(260, 'u');
    // The same client has just logged in, and still its next name is measured anew.
    EXPECT_EQ(client->Login(tooLong.c_str(), "p", &status, &userId, &permissions), 0);
}

TEST_F(PelimorLogin, ResultsAsTheServerGaveThem)
{
    auto client = Connect();
    // One catcher stays in place for all four logins, so the search for the password at the end
    // covers the messages of each.
    LockedCatcher catcher;
    SCA_ULONG status = 9, userId = 9, permissions = 9;

    factory.state.loginStatus = 0;
    // Login returns 1 because the exchange worked, while the status of 0 is the server's own
    // answer. A caller has to look at both.
    ASSERT_EQ(client->Login("tester", "pw-Xq7-kept", &status, &userId, &permissions), 1);
    EXPECT_EQ(status, 0u);

    factory.state.loginStatus = 1;
    factory.state.omitPermissions = true;
    // Set back to 9 to tell which results the failing login writes.
    status = userId = permissions = 9;
    EXPECT_EQ(client->Login("tester", "pw-Xq7-kept", &status, &userId, &permissions), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_PelimorInterface::Login: cannot get user permissions"));
    // The status and the user id were filled in before the missing permissions were noticed. After
    // a return of 0 the results may thus be partly written and must not be relied on.
    EXPECT_EQ(status, 1u);
    EXPECT_EQ(userId, 7u);
    EXPECT_EQ(permissions, 9u);

    // The earlier fault is taken back before the next one is set, so that each message has a
    // single cause.
    factory.state.omitPermissions = false;
    factory.state.wrongResultsKey = true;
    EXPECT_EQ(client->Login("tester", "pw-Xq7-kept", &status, &userId, &permissions), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_PelimorInterface::Login: login results error"));

    factory.state.wrongResultsKey = false;
    // Here the agent fails the login itself, which the client reports as a failed exchange and not
    // as faulty results.
    factory.state.loginFails = true;
    EXPECT_EQ(client->Login("tester", "pw-Xq7-kept", &status, &userId, &permissions), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_PelimorInterface::Login: cannot communicate with the server"));
    EXPECT_FALSE(catcher.HasText("pw-Xq7-kept"));
}

} // namespace
