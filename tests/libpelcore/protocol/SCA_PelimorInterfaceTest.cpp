// The typed wrappers of the client object with real product objects, the
// command list, directories, and reports fetched by file transfer from the
// private temporary directory, with the server's transfer rules.
#include "DupReportBuilder.h"
#include "PelimorFixture.h"
#include "SCA_DebugLog.h"
#include "SCA_Directory.h"
#include "SCA_DiskVolumeList.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportIndex.h"
#include "SCA_DupReportInfo.h"
#include "SCA_DupReportView.h"
#include "SCA_NetErrors.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_ProcessLog.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_SpaceMonList.h"
#include "SCA_SppUserList.h"
#include "SCA_System.h"
#include "SCA_TempDir.h"
#include "SPP_Config.h"
#include "TestCaseName.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

using namespace pelmr_test;

// Holds the client side of these tests: a product, a user configuration built on it and a
// logged-in client. The answers are scripted and the calls recorded through factory.state, which
// comes from the base fixture.
class PelimorWrappers : public PelimorFixture {
protected:
    void SetUp() override
    {
        // The base comes first because LoggedIn needs what it sets up. The user configuration
        // takes a raw pointer to the product, so the product has to exist and be initialised
        // before it.
        PelimorFixture::SetUp();
        SCA_ULONG err = 0;
        product = std::make_unique<SPP_Config>(SPP_PRODUCT_SERVER);
        ASSERT_TRUE(product->Init("pelmr", &err));
        user = std::make_unique<SCA_DupConfigUser>(product.get(), nullptr);
        ASSERT_TRUE(user->Init(product.get(), nullptr));
        client = LoggedIn();
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp: the client before the server side it talks to,
        // and the user configuration before the product it points to.
        client.reset();
        user.reset();
        product.reset();
        PelimorFixture::TearDown();
    }

    // The agent answers the next call of op with obj under the field's name.
    void AnswerWith(const char* op, const char* field, SCA_ConfigObj* obj)
    {
        Answer a;
        // The caller gives up obj here; the tests pass objects made with new or released from a
        // unique_ptr and do not delete them afterwards.
        a.obj[field] = obj;
        factory.state.SetAnswer(op, std::move(a));
    }
    // Scripts a result of 0 and no fields, which is how the agent refuses a call.
    void FailNext(const char* op)
    {
        Answer a;
        a.result = 0;
        factory.state.SetAnswer(op, std::move(a));
    }
    // The object that reached the agent under that field in its last call of op.
    SCA_ConfigObj* Received(const char* op, const char* field)
    {
        // The records are stored in a member so that the returned pointer stays usable after this
        // function ends. The next call of Received replaces them, so do not keep an older pointer
        // across it.
        keep = factory.state.Calls();
        // Searched from the newest call backwards; a call of op without an object under that field
        // is passed over.
        for (auto it = keep.rbegin(); it != keep.rend(); ++it) {
            SCA_ConfigObj* obj = nullptr;
            if (it->op == op && it->inputs->GetField(field, &obj))
                return obj;
        }
        return nullptr;
    }

    // A report with a fixed title and host and the given number of duplicate sets, built on the
    // fixture's product and user, which must outlive it.
    std::unique_ptr<SCA_DupReport> MakeReport(SCA_ULONG sets)
    {
        auto report = std::make_unique<SCA_DupReport>(product.get(), user.get(), nullptr);
        report->SetReportTitle("Protocol report");
        report->SetHostName("host-a");
        AddManySets(*report, sets);
        return report;
    }
    // Reports are compared through their saved trees. The root is named "Report" here and
    // otherwise on the wire, which is fine because the comparison does not look at the root's
    // name.
    static std::unique_ptr<SCA_ConfigObj> Saved(SCA_DupReport& report)
    {
        auto obj = std::make_unique<SCA_ConfigObj>("Report");
        EXPECT_TRUE(report.Save(obj.get(), nullptr));
        return obj;
    }

    // --- Server objects in their wire form, every plain field with a value of
    // its own (MakeDistinct), as a server sends them or a client sends them.
    std::unique_ptr<SCA_ConfigObj> ProductTree()
    {
        SPP_Config config(SPP_PRODUCT_SERVER);
        SCA_ULONG err = 0;
        EXPECT_TRUE(config.Init("pelmr", &err));
        // The signature and the password give two more parts of the configuration something to
        // carry; the password is written in clear so that it can be compared as text.
        config.GetSignatures()->AddField("Scan", "sig-a", 0);
        config.SetDefaultPassword("pw");
        auto obj = std::make_unique<SCA_ConfigObj>("Config");
        EXPECT_TRUE(config.Serialize(obj.get(), SPP_SECRET_CLEAR));
        MakeDistinct(obj.get(), {});
        // A path filling its record's buffer travels uncut.
        obj->SetField("RootDir", ("/" + std::string(SCA_PATH_SIZE - 2, 'r')).c_str());
        return obj;
    }
    std::unique_ptr<SCA_ConfigObj> DiskVolumesTree()
    {
        SCA_DiskVolumeList volumes;
        for (const char* path : {"/", "/srv"}) {
            // The list takes the raw pointer; it is not deleted here.
            auto* v = new SCA_DiskVolume();
            v->SetPath(path);
            EXPECT_TRUE(volumes.AddDiskVolume(v));
        }
        auto obj = std::make_unique<SCA_ConfigObj>("DiskListObj");
        EXPECT_TRUE(volumes.Serialize(obj.get()));
        MakeDistinct(obj.get(), {});
        return obj;
    }
    // Fills a rule set with two named lists of two rules each, so that both the order of the lists
    // and the order within a list can be compared.
    static void AddRuleLists(SCA_SearchRuleSet* rules)
    {
        SCA_SearchRuleFactory factory(nullptr, 1);
        for (const char* name : {"Pictures", "Texts"}) {
            // The list is local and gone after each round, so the rule set has to keep its own
            // copy of what it is given.
            SCA_SearchRuleList list;
            SCA_SearchRule* rule = nullptr;
            EXPECT_TRUE(list.AddRule(&factory, SCA_RULE_EXTENSIONS, &rule, SCA_NONE, SCA_NONE));
            // The cast holds because the rule was just created as SCA_RULE_EXTENSIONS; the list
            // owns it, so the pointer is used only while the list lives.
            static_cast<SCA_SearchRuleExt*>(rule)->SetExtData("jpg png");
            EXPECT_TRUE(list.AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE));
            EXPECT_TRUE(rules->AddRuleList(name, &list));
        }
    }
    std::unique_ptr<SCA_ConfigObj> RulesTree()
    {
        SCA_SearchRuleSet rules(nullptr);
        AddRuleLists(&rules);
        auto obj = std::make_unique<SCA_ConfigObj>("RuleSetObj");
        EXPECT_TRUE(rules.Serialize(obj.get()));
        // RuleType keeps its value, since an invented number would not name a kind of rule that
        // can be read back.
        MakeDistinct(obj.get(), {"RuleType"});
        return obj;
    }
    std::unique_ptr<SCA_ConfigObj> IndexTree()
    {
        auto obj = std::make_unique<SCA_ConfigObj>("ReportsIndexObj");
        for (SCA_ULONG id : {4u, 6u}) {
            SCA_DupReportInfo info;
            info.SetReportId(id);
            // The id supplies the last digit: 4 gives /reports/report_000004.bkr. A two-digit id
            // would make the number one digit too long.
            EXPECT_TRUE(info.SetFileName(("/reports/report_00000" + std::to_string(id) + ".bkr").c_str()));
            EXPECT_TRUE(info.Serialize(obj->AddConfigObj(std::to_string(id).c_str())));
        }
        MakeDistinct(obj.get(), {"ReportId"}); // the entries are named by it
        return obj;
    }
    // A monitor with two actions, so that a lost or doubled action shows. It takes over the
    // actions; the caller owns the monitor and releases it when a list takes it.
    static std::unique_ptr<SCA_SpaceMon> Monitor(const char* path)
    {
        auto mon = std::make_unique<SCA_SpaceMon>(path);
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(mon->AddAction(new SCA_SpaceMonAction()));
        return mon;
    }
    // The runtime flag decides whether the last readings are written too, so the expected tree
    // must be made with the same flag as the one the test compares it with.
    std::unique_ptr<SCA_ConfigObj> MonitorListTree(int runtime)
    {
        SCA_SpaceMonList list;
        for (const char* path : {"/", "/srv"})
            EXPECT_TRUE(list.AddMonitor(Monitor(path).release()));
        auto obj = std::make_unique<SCA_ConfigObj>("SpaceMonListObj");
        EXPECT_TRUE(list.Serialize(obj.get(), runtime));
        MakeDistinct(obj.get(), {});
        return obj;
    }
    std::unique_ptr<SCA_ConfigObj> MonitorTree(int runtime)
    {
        auto obj = std::make_unique<SCA_ConfigObj>("SpaceMonObj");
        EXPECT_TRUE(Monitor("/srv")->Serialize(obj.get(), runtime));
        MakeDistinct(obj.get(), {});
        return obj;
    }
    // A user configuration with something in every section.
    std::unique_ptr<SCA_ConfigObj> UserTree()
    {
        // Built from scratch rather than from the fixture's user, which stays as SetUp left it for
        // the other tests' objects.
        SCA_DupConfigUser full(product.get(), nullptr);
        EXPECT_TRUE(full.Init(product.get(), nullptr));
        AddRuleLists(full.GetCustomRules());
        SCA_PeriodicJob* job = nullptr;
        EXPECT_TRUE(full.GetPeriodicJobs()->AddJobA("Nightly", &job));
        EXPECT_TRUE(full.GetSpaceMonitors()->AddMonitor(Monitor("/srv").release()));
        SCA_NetShareInfo* share = nullptr;
        EXPECT_TRUE(full.GetNetShares()->AddShare("//nas/data", &share));
        full.GetCustomConfigs()->AddConfigObj("Viewer")->AddField("Columns", "name size", 0);
        auto obj = std::make_unique<SCA_ConfigObj>("Config");
        EXPECT_TRUE(full.Serialize(obj.get(), SPP_SECRET_CLEAR));
        // The named fields stay as serialised; everything else gets a value of its own. The rule
        // lists inside need their RuleType here as well.
        MakeDistinct(obj.get(), {"SavedProductVersion", "ProductType", "RuleType"});
        return obj;
    }

    // Gives every plain field below obj a value of its own of the same kind:
    // numbers distinct numbers, texts distinct texts with a two-byte
    // character (a path stays a path), so that a field lost, swapped, cut or
    // read as another kind shows. Item names and the fields in keepAsIs stay.
    void MakeDistinct(SCA_ConfigObj* obj, const std::set<std::string>& keepAsIs)
    {
        // The walk goes depth first with one counter for all levels, so a number used in a nested
        // object does not come back outside it.
        for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
            if (f->IsConfigObj()) {
                MakeDistinct(static_cast<SCA_ConfigObj*>(f), keepAsIs);
                continue;
            }
            if (keepAsIs.count(f->GetName()))
                continue;
            std::string value(f->GetValue() ? f->GetValue() : "", f->GetValueLength());
            // A number is drawn for text fields too, so the tags differ even where field names
            // repeat. Fields that are kept draw none.
            SCA_ULONG n = nextDistinct++;
            char* end = nullptr;
            // A value counts as a number when strtod reads it to its very end. "3" passes, while
            // "name size" stops at its first letter and is treated as text.
            std::strtod(value.c_str(), &end);
            // Upper case: some records keep their texts so (extensions).
            std::string tag = std::string(f->GetName()) + "-" + std::to_string(n) + "-\xC3\x89";
            // The cast to unsigned char is required, because toupper is undefined for negative
            // values and the last two bytes of the tag lie above 127.
            for (char& ch : tag)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            // With the counter at 1001, a field Files = 3 becomes 1001, Path = /data/a.txt becomes
            // /DISTINCT/PATH-1002-É, and an empty Note becomes NOTE-1003-É. The empty text is
            // tested for first because strtod also stops at its end.
            if (!value.empty() && *end == 0)
                f->SetValue(n);
            else if (!value.empty() && value[0] == '/')
                f->SetValue(("/DISTINCT/" + tag).c_str());
            else
                f->SetValue(tag.c_str());
        }
    }
    // The last call reached the agent as op with exactly these numbers (and
    // that many objects besides).
    void ExpectRequest(const std::string& op, const std::map<std::string, SCA_ULONG>& request, SCA_ULONG objects)
    {
        auto calls = factory.state.Calls();
        // ASSERT leaves only this function, not the calling test, but it keeps back() from being
        // used on an empty list.
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().op, op);
        for (const auto& [name, value] : request) {
            SCA_ULONG got = 0;
            EXPECT_TRUE(calls.back().inputs->GetField(name.c_str(), &got)) << name;
            EXPECT_EQ(got, value) << name;
        }
        // The count makes the check exact: a field sent in addition fails. A monitor id with its
        // monitor, for example, must give 1 + 1 = 2 fields.
        EXPECT_EQ(calls.back().inputs->GetFieldCount(), request.size() + objects);
    }
    // "" when the two trees are equal, else where they first differ.
    static std::string Difference(SCA_ConfigObj* got, SCA_ConfigObj* want)
    {
        if (!got || !want)
            return got ? "nothing expected" : "nothing received";
        // Equality of the trees decides; the text dumps below serve only to name the place for the
        // failure message.
        if (got->IsEqualTree(want))
            return "";
        std::istringstream a(Dump(got)), b(Dump(want));
        std::string la, lb;
        for (int line = 1;; ++line) {
            // Both lines are read in every round, so the two dumps stay in step even after one of
            // them has ended.
            bool ma = static_cast<bool>(std::getline(a, la)), mb = static_cast<bool>(std::getline(b, lb));
            // Both dumps ended without a differing line although the trees are unequal, so the
            // difference lies in something the text does not show, such as a number stored as
            // text.
            if (!ma && !mb)
                return "differs in kind or value bytes";
            if (!ma || !mb || la != lb)
                return "line " + std::to_string(line) + ": got '" + (ma ? la : "(end)") + "', want '" +
                       (mb ? lb : "(end)") + "'";
        }
    }
    // One line for each field, nested objects indented by two spaces a level, so that equal trees
    // give equal texts and the line number leads to the field.
    static std::string Dump(SCA_ConfigObj* obj, const std::string& indent = "")
    {
        std::string out;
        for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
            out += indent + f->GetName();
            if (f->IsConfigObj()) {
                out += ":\n" + Dump(static_cast<SCA_ConfigObj*>(f), indent + "  ");
            } else {
                out += " = ";
                // Appended with the stored length, so a zero byte inside a value does not cut the
                // dump short.
                out.append(f->GetValue() ? f->GetValue() : "", f->GetValueLength());
                out += "\n";
            }
        }
        return out;
    }

    std::unique_ptr<SPP_Config> product;
    std::unique_ptr<SCA_DupConfigUser> user;
    std::unique_ptr<SCA_PelimorInterface> client;
    std::vector<AgentCall> keep;
    // Runs on through a whole test, so two trees built one after the other have no number in
    // common. An expected tree must therefore be made once and reused, not built again for the
    // comparison.
    SCA_ULONG nextDistinct = 1001;
};

TEST_F(PelimorWrappers, PeriodicJobsFetchedEqualAndEmptyAfterAFailure)
{
    SCA_PeriodicJobs jobs;
    SCA_PeriodicJob* job = nullptr;
    ASSERT_TRUE(jobs.AddJobA("Nightly", &job));
    ASSERT_TRUE(jobs.AddJobA("Weekly", &job));
    auto* sent = new SCA_ConfigObj("x");
    ASSERT_TRUE(jobs.Serialize(sent));
    // Copied before the object is given to the agent, since sent must not be used afterwards.
    std::unique_ptr<SCA_ConfigObj> want(sent->CloneObj());
    AnswerWith("GetPeriodicJobsObj", "PeriodicJobs", sent);

    SCA_PeriodicJobs got;
    ASSERT_EQ(client->GetPeriodicJobs(&got), 1);
    // The jobs are compared by writing them out again, which covers the reading and the writing of
    // each field at once.
    SCA_ConfigObj again("x");
    ASSERT_TRUE(got.Serialize(&again));
    EXPECT_TRUE(again.IsEqualTree(want.get()));

    LockedCatcher catcher;
    // The list still holds the two jobs fetched above. A failed call must empty it, so the caller
    // cannot take old jobs for new ones.
    FailNext("GetPeriodicJobsObj");
    EXPECT_EQ(client->GetPeriodicJobs(&got), 0);
    EXPECT_EQ(got.Count(), 0u);
    EXPECT_TRUE(
        catcher.Has(SCA_LEVEL_ERROR, "SCA_PelimorInterface::GetPeriodicJobs: cannot get periodic jobs config object"));
}

TEST_F(PelimorWrappers, SentProductObjectsArriveEqual)
{
    SCA_PeriodicJob job;
    job.SetJobName("Nightly");
    ASSERT_EQ(client->SetPeriodicJob(4, &job), 1);
    SCA_ConfigObj* got = Received("SetPeriodicJobObj", "PeriodicJob");
    ASSERT_NE(got, nullptr);
    SCA_ConfigObj want("w");
    // The expected tree is made directly from the same job, with the secrets in clear as on the
    // wire. Its root name "w" does not matter for the comparison.
    ASSERT_TRUE(job.Serialize(&want, SPP_SECRET_CLEAR));
    EXPECT_TRUE(got->IsEqualTree(&want));

    // The user configuration travels before its flags, secrets in clear
    // inside the connection.
    ASSERT_EQ(client->SetUserConfig(user.get(), 5), 1);
    got = Received("SetUserConfig", "Config");
    ASSERT_NE(got, nullptr);
    SCA_ConfigObj wantUser("w");
    ASSERT_TRUE(user->Serialize(&wantUser, SPP_SECRET_CLEAR));
    EXPECT_TRUE(got->IsEqualTree(&wantUser));

    auto report = MakeReport(3);
    SCA_ULONG status = 0, id = 0;
    ASSERT_EQ(client->AddReport(0, report.get(), &status, &id), 1);
    got = Received("AddReportObj", "ReportObj");
    ASSERT_NE(got, nullptr);
    // The report is saved a second time for the comparison; both temporary trees live until the
    // end of this statement.
    EXPECT_TRUE(got->IsEqualTree(Saved(*report).get()));

    LockedCatcher catcher;
    FailNext("SetPeriodicJobObj");
    EXPECT_EQ(client->SetPeriodicJob(4, &job), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_PelimorInterface::SetPeriodicJob: cannot set periodic job - 4"));
}

TEST_F(PelimorWrappers, LogsUsersReportInfoAndReportFetchedEqual)
{
    SCA_ProcessLog log;
    log.AddError("/data/a.txt", "Permission denied");
    log.AddError("/data/b.txt", "Gone");
    auto* obj = new SCA_ConfigObj("x");
    ASSERT_TRUE(log.Serialize(obj));
    AnswerWith("GetCommandErrorsObj", "ErrorsObj", obj);
    SCA_ProcessLog gotLog;
    ASSERT_EQ(client->GetCommandErrors(3, &gotLog), 1);
    EXPECT_EQ(gotLog.GetErrorCount(), 2u);
    ASSERT_EQ(gotLog.GetOperationList()->Count(), 2u);
    // Looking at the last entry also checks the order, which a count of two would not.
    EXPECT_STREQ(gotLog.GetOperationList()->GetTail()->element->GetDescription(), "Gone");

    SCA_DebugLog debug;
    debug.SetSessionId(12);
    tagSCA_ERROR_DESCR d{};
    // One description is reused for both messages. This works because AppendCopy copies it, so
    // changing the text for the second leaves the first as it was.
    d.level = 5;
    d.source = "src";
    d.text = "first";
    debug.AppendCopy(&d, 1);
    d.text = "second";
    debug.AppendCopy(&d, 2);
    obj = new SCA_ConfigObj("x");
    ASSERT_TRUE(debug.Serialize(obj, SCA_NONE, SCA_NONE));
    AnswerWith("GetDebugLog", "DebugLogObj", obj);
    SCA_DebugLog gotDebug;
    SCA_ULONG session = 0;
    ASSERT_EQ(client->GetDebugLog(SCA_NONE, SCA_NONE, &session, &gotDebug), 1);
    // The session number travels inside the log object and must be in the log that was read back.
    EXPECT_EQ(gotDebug.GetSessionId(), 12u);
    ASSERT_EQ(gotDebug.GetMessageList()->Count(), 2u);
    EXPECT_STREQ(gotDebug.GetMessageList()->GetTail()->element->text, "second");
    EXPECT_EQ(gotDebug.GetMessageList()->GetTail()->id, 2u);

    SCA_SppUserList users;
    ASSERT_TRUE(users.AddUser("alice", "", 3, nullptr));
    obj = new SCA_ConfigObj("x");
    // Written with placeholders for the secrets; the list read back is written the same way below,
    // since two trees with different treatment of secrets could not be equal.
    ASSERT_TRUE(users.Serialize(obj, SPP_SECRET_PLACEHOLDER));
    // A copy for the comparison, taken before the object goes to the agent.
    std::unique_ptr<SCA_ConfigObj> wantUsers(obj->CloneObj());
    AnswerWith("GetUserListObj", "UserListObj", obj);
    SCA_SppUserList gotUsers;
    ASSERT_EQ(client->GetUserList(&gotUsers), 1);
    SCA_ConfigObj again("x");
    ASSERT_TRUE(gotUsers.Serialize(&again, SPP_SECRET_PLACEHOLDER));
    EXPECT_TRUE(again.IsEqualTree(wantUsers.get()));

    SCA_DupReportInfo info;
    info.SetReportId(8);
    info.SetHostName("host-b");
    obj = new SCA_ConfigObj("x");
    ASSERT_TRUE(info.Serialize(obj));
    AnswerWith("GetReportInfoObj", "ReportInfoObj", obj);
    SCA_DupReportInfo gotInfo;
    ASSERT_EQ(client->GetReportInfoObj(8, &gotInfo), 1);
    EXPECT_STREQ(gotInfo.GetHostName(), "host-b");

    auto report = MakeReport(5);
    // Saved returns an owned tree; it is released because the scripted answer takes it over.
    AnswerWith("GetReportObj", "ReportObj", Saved(*report).release());
    SCA_DupReport gotReport(product.get(), user.get(), nullptr);
    ASSERT_EQ(client->GetReport(0, 8, &gotReport), 1);
    EXPECT_TRUE(Saved(gotReport)->IsEqualTree(Saved(*report).get()));

    // An object that is not a report: the conversion's message.
    LockedCatcher catcher;
    // The call itself succeeds here and only reading the object fails, so the message speaks of
    // deserializing, and it names both arguments as 0:8.
    AnswerWith("GetReportObj", "ReportObj", new SCA_ConfigObj("junk"));
    EXPECT_EQ(client->GetReport(0, 8, &gotReport), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_PelimorInterface::GetReport: cannot deserialize report - 0:8"));
}

TEST_F(PelimorWrappers, CommandInfoListInOrderSkippingIncompleteChildren)
{
    auto* list = new SCA_ConfigObj("x");
    const char* names[] = {"One", "Two", "Three"};
    for (SCA_ULONG i = 0; i < 3; ++i) {
        SCA_ConfigObj* c = list->AddConfigObj("Command");
        // Ids 10, 11 and 12 in sending order, so the loop below can check order and pairing with
        // one index.
        c->AddField("Id", i + 10, 0);
        c->AddField("Name", names[i], 0);
    }
    list->AddConfigObj("Command")->AddField("Id", SCA_ULONG(99), 0); // no name
    AnswerWith("GetCommandInfoList", "CommandListObj", list);
    SCA_List<SCA_ULONG> got;
    // An entry from before the call: it must be gone afterwards, or the count would be 4.
    got.AddItemToTail(SCA_ULONG(5), "stale");
    // Four children are sent and three arrive. A child without a name is left out without making
    // the whole call fail.
    ASSERT_EQ(client->GetCommandInfoList(&got), 1);
    ASSERT_EQ(got.Count(), 3u);
    SCA_ULONG i = 0;
    for (auto& item : got) {
        EXPECT_EQ(item.element, i + 10);
        EXPECT_STREQ(item.name, names[i]);
        // The command id is the list item's element; the item's own id stays unset.
        EXPECT_EQ(item.id, SCA_NONE);
        ++i;
    }
    got.AddItemToTail(SCA_ULONG(5), "stale");
    // On failure the list is emptied as well, so the stale entry must not survive here either.
    FailNext("GetCommandInfoList");
    EXPECT_EQ(client->GetCommandInfoList(&got), 0);
    EXPECT_EQ(got.Count(), 0u);
}

TEST_F(PelimorWrappers, DirectoryStatusAndUndecodableObject)
{
    SCA_Directory dir;
    SCA_ULONG status = 0;
    Answer a;
    // A status other than 1 makes the call fail even though an object came with it. The status is
    // passed on to the caller, and the object must still be freed, which TrackedObj::live counts.
    a.u32["StatusCode"] = 5;
    a.obj["DirectoryObj"] = new TrackedObj;
    factory.state.SetAnswer("GetDirectory", std::move(a));
    EXPECT_EQ(client->GetDirectory("/srv", "*", 0, 1, 0, &status, &dir), 0);
    EXPECT_EQ(status, 5u);
    EXPECT_EQ(TrackedObj::live, 0);

    Answer b;
    // The server reports success this time, but the object cannot be read. The caller then gets
    // SCA_ERROR_OBJECT_DATA in place of the server's 1, so a good status is not left beside a
    // failed call.
    b.u32["StatusCode"] = 1;
    auto* junk = new TrackedObj;
    junk->AddField("Entries", "not a number", 0);
    b.obj["DirectoryObj"] = junk;
    factory.state.SetAnswer("GetDirectory", std::move(b));
    // Reset so that the 5 from the first call cannot be mistaken for a new value.
    status = 0;
    EXPECT_EQ(client->GetDirectory("/srv", "*", 0, 1, 0, &status, &dir), 0);
    EXPECT_EQ(status, SCA_ERROR_OBJECT_DATA);
    EXPECT_EQ(TrackedObj::live, 0);
}

TEST_F(PelimorWrappers, ReportViewFetchedEqualAndItsMessages)
{
    // A view as a server sends it: reports, an input and a label unselected,
    // and a chart naming one of the reports.
    SCA_DupReportView view(nullptr, 2);
    view.SetViewId(9);
    for (SCA_ULONG id : {4u, 6u}) {
        // The view's list takes the raw pointer, and the report's id becomes the item's id as
        // well.
        auto* info = new SCA_DupReportInfo();
        info->SetReportId(id);
        info->SetHostName("host-a");
        info->SetLabel(id == 4 ? "daily" : "weekly");
        ASSERT_TRUE(view.GetReports()->AddItemToTail(info, id));
    }
    // Zeroed memory, so the members not set below have a definite value when the view is written
    // out and compared.
    auto* input = static_cast<tagSCA_DUP_INPUT_INFO*>(std::calloc(1, sizeof(tagSCA_DUP_INPUT_INFO)));
    input->Id = 3;
    input->Reports = 2;
    input->Selected = 0;
    std::strcpy(input->Signature, "sig-\xC3\xA9");
    std::strcpy(input->Description, "two dirs");
    // The item is named by the signature and carries the input's id, the same pairing that is
    // checked on the view read back.
    ASSERT_TRUE(view.GetInputs()->AddItemToTail(input, input->Signature, input->Id));
    auto* label = static_cast<tagSCA_DUP_LABEL_INFO*>(std::calloc(1, sizeof(tagSCA_DUP_LABEL_INFO)));
    label->Id = 5;
    label->Reports = 1;
    label->Selected = 1;
    std::strcpy(label->Value, "weekly");
    ASSERT_TRUE(view.GetLabels()->AddItemToTail(label, label->Value, label->Id));
    auto* obj = new SCA_ConfigObj("x");
    ASSERT_TRUE(view.Serialize(obj));
    // Points into obj, so the chart added through it becomes part of the answer. It must therefore
    // be added before the copy for the comparison is taken.
    SCA_ConfigObj* charts = nullptr;
    ASSERT_TRUE(obj->GetField("Charts", &charts));
    SCA_ConfigObj* chart = charts->AddConfigObj("0");
    chart->AddField("ChartId", SCA_ULONG(0), 0);
    chart->AddField("Name", "space", 0);
    // The chart refers to its reports by id. Report 6 is one of the two in this view, so the
    // reference can be resolved when the answer is read.
    chart->AddConfigObj("Reports")->AddField("6", SCA_ULONG(6), 0);
    std::unique_ptr<SCA_ConfigObj> want(obj->CloneObj());
    AnswerWith("GetReportViewObj", "ViewObj", obj);

    // Created with mode 0, so the 2 checked below can come only from the answer.
    SCA_DupReportView got(nullptr, 0);
    ASSERT_EQ(client->GetReportView(9, &got), 1);
    SCA_ULONG sentId = 0;
    ASSERT_FALSE(factory.state.Calls().empty());
    EXPECT_TRUE(factory.state.Calls().back().inputs->GetField("ViewId", &sentId));
    EXPECT_EQ(sentId, 9u);
    EXPECT_EQ(got.GetViewId(), 9u);
    EXPECT_EQ(got.GetReportsMode(), 2u);
    ASSERT_EQ(got.GetInputs()->Count(), 1u);
    EXPECT_STREQ(got.GetInputs()->GetHead()->name, "sig-\xC3\xA9");
    EXPECT_EQ(got.GetInputs()->GetHead()->element->Selected, 0u);
    ASSERT_EQ(got.GetLabels()->Count(), 1u);
    EXPECT_EQ(got.GetLabels()->GetHead()->id, 5u);
    ASSERT_EQ(got.GetHistoryCharts()->Count(), 1u);
    // The chart's entry leads to a report object and not just to a number, which shows that the id
    // was looked up.
    SCA_DupReportInfo* charted = got.GetHistoryCharts()->GetHead()->element->GetReports()->GetHead()->element;
    EXPECT_EQ(charted->GetReportId(), 6u);
    // Everything but the hand-made chart (written back with all its fields)
    // comes back as sent.
    SCA_ConfigObj again("x");
    ASSERT_TRUE(got.Serialize(&again));
    // Removed from both trees, because the chart built by hand has fewer fields than one written
    // by the view.
    again.DeleteField("Charts");
    want->DeleteField("Charts");
    EXPECT_TRUE(again.IsEqualTree(want.get()));

    LockedCatcher catcher;
    FailNext("GetReportViewObj");
    EXPECT_EQ(client->GetReportView(9, &got), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_PelimorInterface::GetReportView: cannot get report view - 9"));

    // A chart naming a report the view lacks cannot be read back.
    auto* bad = new SCA_ConfigObj("x");
    // This answer has no reports at all, so the id 42 finds nothing. The call succeeds, the
    // reading fails, and the second of the two messages is logged.
    bad->AddConfigObj("Charts")->AddConfigObj("0")->AddConfigObj("Reports")->AddField("42", SCA_ULONG(42), 0);
    AnswerWith("GetReportViewObj", "ViewObj", bad);
    EXPECT_EQ(client->GetReportView(9, &got), 0);
    EXPECT_TRUE(
        catcher.Has(SCA_LEVEL_ERROR, "SCA_PelimorInterface::GetReportView: cannot deserialize report view - 9"));
}

// The wrappers of the server's own objects, both ways. For each: the values
// the agent gets, the object coming back field for field, and the row's
// messages.

TEST_F(PelimorWrappers, ServerObjectsFetchedFieldForFieldWithTheirMessages)
{
    // One row for each wrapper that fetches an object; the loop at the end runs every row through
    // success, a refused call and, where there is one, an unreadable answer.
    struct Fetch {
        const char* op;
        const char* field;
        // Must list every number the wrapper sends, because the fields are counted too. An empty
        // map means that a request without fields is expected.
        std::map<std::string, SCA_ULONG> request;
        std::function<std::unique_ptr<SCA_ConfigObj>()> answer;
        // The wrapper into a new product object, written back into *back.
        std::function<int(SCA_ConfigObj* back)> call;
        const char* callFailed;
        const char* convertFailed; // null: the row fails silently
        // An answer the conversion refuses; null when there is none.
        std::function<SCA_ConfigObj*()> junk;
        // Points at a variable outside the table that the row's call fills, so the loop can check
        // it without knowing the wrapper.
        const SCA_ULONG* statusOut = nullptr; // a number out-parameter the agent answers 4104
    };
    // Declared before the table because the lambdas refer to it, and it must live as long as they
    // are called.
    SCA_ULONG reportsStatus = 0;
    std::vector<Fetch> cases = {
        {"GetProductConfig",
         "Config",
         {},
         [&] { return ProductTree(); },
         [&](SCA_ConfigObj* back) {
             SPP_Config got;
             int ok = client->GetProductConfig(&got);
             // Written out even when the call failed; the loop then passes a tree it does not look
             // at.
             got.Serialize(back, SPP_SECRET_CLEAR);
             return ok;
         },
         "SCA_PelimorInterface::GetProductConfig: Error receiving product config object.",
         "SCA_PelimorInterface::GetProductConfig: Error deserializing config object.",
         [] {
             auto* o = new SCA_ConfigObj("x");
             // A root directory without a product type: the object arrives but cannot be read as a
             // product configuration.
             o->AddField("RootDir", "/no/product/type", 0);
             return o;
         }},
        {"GetUserConfig",
         "Config",
         {},
         [&] { return UserTree(); },
         [&](SCA_ConfigObj* back) {
             SCA_DupConfigUser got(product.get(), nullptr);
             int ok = client->GetUserConfig(product.get(), &got);
             got.Serialize(back, SPP_SECRET_CLEAR);
             return ok;
         },
         "SCA_PelimorInterface::GetUserConfig: Error receiving config object.",
         "SCA_PelimorInterface::GetUserConfig: Error deserializing config object.",
         [] {
             auto* o = new SCA_ConfigObj("x");
             // An entry whose name is not a number stands where the list needs an id, which is
             // enough for the whole configuration to be refused.
             o->AddConfigObj("SoundList")->AddConfigObj("not-an-id");
             return o;
         }},
        {"GetCustomRulesObj",
         "RuleSetObj",
         {},
         [&] { return RulesTree(); },
         [&](SCA_ConfigObj* back) {
             SCA_SearchRuleSet got(nullptr);
             int ok = client->GetCustomRules(&got);
             got.Serialize(back);
             return ok;
         },
         "SCA_PelimorClient::GetCustomRules: Cannot get custom rules object.",
         "SCA_PelimorClient::GetCustomRules: Cannot deserialize custom rules object.",
         [] {
             auto* o = new SCA_ConfigObj("x");
             o->AddConfigObj("RuleList"); // no ListName
             return o;
         }},
        {"GetDiskVolumeList",
         "DiskListObj",
         {},
         [&] { return DiskVolumesTree(); },
         [&](SCA_ConfigObj* back) {
             SCA_DiskVolumeList got;
             int ok = client->GetDiskVolumeList(&got);
             got.Serialize(back);
             return ok;
         },
         "SCA_PelimorInterface::GetDiskVolumeList: Cannot get disk volume list",
         nullptr,
         [] {
             auto* o = new SCA_ConfigObj("x");
             o->AddConfigObj("not-an-id");
             return o;
         }},
        {"GetCommandResultsObj",
         "ResultsObj",
         {{"CommandId", 4101}},
         [&] {
             auto o = std::make_unique<SCA_ConfigObj>("ResultsObj");
             o->AddField("Files", SCA_ULONG(3), 0);
             SCA_ConfigObj* set = o->AddConfigObj("Set");
             set->AddField("Path", "/data/a.txt", 0);
             set->AddField("Size", SCA_UINT64(1) << 33, 0);
             o->AddField("Note", "", 0);
             MakeDistinct(o.get(), {});
             return o;
         },
         [&](SCA_ConfigObj* back) {
             SCA_ConfigObj got("Mine");
             // The caller's object is not empty beforehand. The old field must be replaced by the
             // results, since one left over would make the trees differ.
             got.AddField("Stale", "old", 0);
             int ok = client->GetCommandResults(4101, &got);
             back->SetContent(&got);
             return ok;
         },
         "SCA_PelimorInterface::GetCommandResults: cannot get results for command - 4101",
         nullptr,
         nullptr},
        {"GetReportIndexObj",
         "ReportsIndexObj",
         {{"ReportsMode", 4102}},
         [&] { return IndexTree(); },
         [&](SCA_ConfigObj* back) {
             SCA_DupReportIndex got(product.get(), user.get(), nullptr);
             int ok = client->GetReportIndex(4102, &reportsStatus, &got);
             got.Serialize(0, back);
             return ok;
         },
         "SCA_PelimorInterface::GetReportIndex: cannot get report index",
         "SCA_PelimorInterface::GetReportIndex: cannot deserialize report index",
         [] {
             auto* o = new SCA_ConfigObj("x");
             // The slash and SCA_PATH_SIZE letters are one byte longer than the buffer even before
             // the terminator, so the index is refused and the name is not cut.
             o->AddConfigObj("4")->AddField("FileName", ("/" + std::string(SCA_PATH_SIZE, 'a')).c_str(), 0);
             return o;
         },
         &reportsStatus},
    };
    // The monitors with and without their last readings: the flag goes out
    // as given and the answer is read whole either way.
    for (int flag : {1, 0}) {
        // The flag is captured by value, because the rows run after this loop has ended and its
        // variable is gone.
        cases.push_back({"GetSpaceMonitorListObj",
                         "SpaceMonListObj",
                         {{"AddRuntimeData", SCA_ULONG(flag)}},
                         [this, flag] { return MonitorListTree(flag); },
                         [this, flag](SCA_ConfigObj* back) {
                             SCA_SpaceMonList got;
                             int ok = client->GetSpaceMonitorList(&got, flag);
                             got.Serialize(back, flag);
                             return ok;
                         },
                         "SCA_PelimorInterface::GetSpaceMonList: cannot get space monitor list",
                         "SCA_PelimorInterface::GetSpaceMonList: cannot deserialize space mon list",
                         [] {
                             auto* o = new SCA_ConfigObj("x");
                             o->AddConfigObj("not-an-id");
                             return o;
                         }});
        cases.push_back({"GetSpaceMonitorObj",
                         "SpaceMonObj",
                         {{"MonitorId", 4103}, {"AddRuntimeData", SCA_ULONG(flag)}},
                         [this, flag] { return MonitorTree(flag); },
                         [this, flag](SCA_ConfigObj* back) {
                             SCA_SpaceMon got;
                             int ok = client->GetSpaceMonitor(4103, flag, &got);
                             got.Serialize(back, flag);
                             return ok;
                         },
                         "SCA_PelimorInterface::GetSpaceMonitor: cannot get space monitor - 4103",
                         "SCA_PelimorInterface::GetSpaceMonitor: cannot deserialize space monitor - 4103",
                         [] {
                             auto* o = new SCA_ConfigObj("x");
                             o->AddConfigObj("ActionList")->AddConfigObj("not-an-id");
                             return o;
                         }});
    }
    for (const Fetch& c : cases) {
        // The row number tells apart rows with the same operation: the monitor list is row 6 with
        // the flag set and row 8 without it.
        SCOPED_TRACE(std::string(c.op) + " " + std::to_string(&c - cases.data()));
        // Made once and kept, as a second call would draw new numbers and no longer match the
        // answer.
        std::unique_ptr<SCA_ConfigObj> want = c.answer();
        Answer a;
        // The agent gets a copy; the original is needed for the comparison after the call.
        a.obj[c.field] = want->CloneObj();
        // Put into every answer to keep the loop simple; the row with statusOut is the one that
        // checks it.
        a.u32["ReportsStatus"] = 4104;
        factory.state.SetAnswer(c.op, std::move(a));
        // Cleared so that the request checked below is the one made by this row.
        factory.state.ClearCalls();
        SCA_ConfigObj back("back");
        ASSERT_EQ(c.call(&back), 1);
        EXPECT_EQ(Difference(&back, want.get()), "");
        ExpectRequest(c.op, c.request, 0);
        if (c.statusOut) {
            EXPECT_EQ(*c.statusOut, 4104u);
        }

        SCA_ConfigObj ignored("back");
        {
            // The block gives this failure a catcher of its own, so the check on the unreadable
            // answer further down does not see its messages.
            LockedCatcher catcher;
            FailNext(c.op);
            EXPECT_EQ(c.call(&ignored), 0);
            EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, c.callFailed));
        }
        if (!c.junk)
            continue;
        LockedCatcher catcher;
        AnswerWith(c.op, c.field, c.junk());
        EXPECT_EQ(c.call(&ignored), 0);
        if (c.convertFailed) {
            EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, c.convertFailed));
        } else {
            // A row without a conversion message must really stay silent: the call returns 0 and
            // nothing is logged under the wrapper's name.
            EXPECT_FALSE(catcher.HasText(std::string("SCA_PelimorInterface::") + c.op));
        }
    }
}

TEST_F(PelimorWrappers, ServerObjectsSentFieldForFieldWithTheirMessages)
{
    // One row for each wrapper that sends an object. The loop checks what arrives, then a refusal
    // by the agent, then a call without a product object.
    struct Send {
        const char* op;
        const char* field;
        // The numbers sent beside the object; the object itself is counted separately in the loop.
        std::map<std::string, SCA_ULONG> request;
        // The object as the row serialises it, values distinct.
        std::function<std::unique_ptr<SCA_ConfigObj>()> make;
        // Reads the tree into a product object and sends it; without a tree
        // the wrapper gets no product object.
        std::function<int(SCA_ConfigObj* tree)> call;
        const char* serializeFailed;
        const char* callFailed;
    };
    const std::vector<Send> cases = {
        {"SetProductConfig",
         "Config",
         {},
         [&] { return ProductTree(); },
         [&](SCA_ConfigObj* tree) {
             // Starts out empty, so everything that reaches the agent has passed through reading
             // the tree and writing it again.
             SPP_Config config;
             EXPECT_TRUE(!tree || config.Deserialize(tree));
             return client->SetProductConfig(tree ? &config : nullptr);
         },
         "SCA_PelimorInterface::SetProductConfig: Unable to serialize product configuration.",
         "SCA_PelimorInterface::SetProductConfig: Error saving product configuration."},
        {"SetUserConfig",
         "Config",
         {{"Flags", 4201}},
         [&] { return UserTree(); },
         [&](SCA_ConfigObj* tree) {
             SCA_DupConfigUser config(product.get(), nullptr);
             // All sections are read; one left out here would be missing from what is sent and
             // show as a difference.
             EXPECT_TRUE(!tree || config.Deserialize(product.get(), tree, SCA_DUP_CFG_ALL));
             return client->SetUserConfig(tree ? &config : nullptr, 4201);
         },
         "SCA_PelimorInterface::SetUserConfig: Unable to serialize configuration.",
         "SCA_PelimorInterface::SetUserConfig: Error saving configuration."},
        {"SetCustomRulesObj",
         "RuleSetObj",
         {},
         [&] { return RulesTree(); },
         [&](SCA_ConfigObj* tree) {
             SCA_SearchRuleSet rules(nullptr);
             EXPECT_TRUE(!tree || rules.Deserialize(tree));
             return client->SetCustomRules(tree ? &rules : nullptr);
         },
         "SCA_PelimorClient::SetCustomRules: Cannot serialize custom rules.",
         "SCA_PelimorClient::SetCustomRules: Cannot set custom rules."},
        // A monitor travels without its last reading and state.
        {"AddSpaceMonitorObj",
         "SpaceMonObj",
         {},
         [&] { return MonitorTree(0); },
         [&](SCA_ConfigObj* tree) {
             SCA_SpaceMon mon;
             EXPECT_TRUE(!tree || mon.Deserialize(tree));
             // Set after reading the tree, so the monitor does have a state and a reading. The
             // expected tree was made without them, and either one on the wire would show as a
             // difference.
             mon.SetStatus(SCA_STATUS_COMPLETED);
             mon.SetFreeDiskSpace(4202);
             return client->AddSpaceMonitor(tree ? &mon : nullptr);
         },
         "SCA_PelimorInterface::AddSpaceMonitor: cannot serialize space monitor",
         "SCA_PelimorInterface::AddSpaceMonitor: cannot add space monitor"},
        {"SetSpaceMonitorObj",
         "SpaceMonObj",
         {{"MonitorId", 4203}},
         [&] { return MonitorTree(0); },
         [&](SCA_ConfigObj* tree) {
             SCA_SpaceMon mon;
             EXPECT_TRUE(!tree || mon.Deserialize(tree));
             // The same check with the other two values, the status text and the total space,
             // which must stay behind as well.
             mon.SetStatusString("reading");
             mon.SetTotalDiskSpace(4204);
             return client->SetSpaceMonitor(4203, tree ? &mon : nullptr);
         },
         "SCA_PelimorInterface::SetSpaceMonitor: cannot serialize space monitor - 4203",
         "SCA_PelimorInterface::SetSpaceMonitor: cannot set space monitor - 4203"},
    };
    for (const Send& c : cases) {
        SCOPED_TRACE(c.op);
        std::unique_ptr<SCA_ConfigObj> want = c.make();
        factory.state.ClearCalls();
        ASSERT_EQ(c.call(want.get()), 1);
        EXPECT_EQ(Difference(Received(c.op, c.field), want.get()), "");
        // The 1 stands for the object itself: SetUserConfig, for example, sends Flags and Config,
        // two fields in all.
        ExpectRequest(c.op, c.request, 1);

        // One catcher serves both failures below, as their messages differ in text.
        LockedCatcher catcher;
        FailNext(c.op);
        EXPECT_EQ(c.call(want.get()), 0);
        EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, c.callFailed));

        // The earlier calls are removed, so the last check can tell whether this one reached the
        // agent.
        factory.state.ClearCalls();
        // Without a product object the wrapper must stop at serializing: it logs that message,
        // returns 0 and sends no request.
        EXPECT_EQ(c.call(nullptr), 0);
        EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, c.serializeFailed));
        EXPECT_FALSE(factory.state.Reached(c.op));
    }
}

// ----------------------------------------------------- reports by file transfer

class PelimorReportFiles : public PelimorWrappers {
protected:
    // Stores a report of four sets on disk as number 7, in a directory of its own in the test's
    // sandbox. It is the file the server side hands out and transfers.
    void SetUp() override
    {
        PelimorWrappers::SetUp();
        reports = Path("reports");
        fs::create_directories(reports);
        report = MakeReport(4);
        SCA_ULONG error = 0;
        ASSERT_TRUE(report->Save((reports / "report_000007.bkr").c_str(), nullptr, &error));
    }
    // Scripts the file name the agent gives out. It serves for names to download and for names to
    // upload to, as both answers use the same field.
    void HandOut(const char* op, const std::string& path)
    {
        Answer a;
        a.text["ReportFileName"] = path;
        factory.state.SetAnswer(op, std::move(a));
    }
    // The name the client is expected to use for its local copy: process 1234 fetching report 7
    // gives 1234_7.bkx in the temporary directory. The test must follow any change to that
    // pattern.
    std::string LocalName(SCA_ULONG id)
    {
        return SCA_GetTempDirPath() + "/" + std::to_string(SCA_GetProcId()) + "_" + std::to_string(id) + ".bkx";
    }

    fs::path reports;
    std::unique_ptr<SCA_DupReport> report;
};

TEST_F(PelimorReportFiles, LocalReportComesThroughThePrivateDirectoryAndGoes)
{
    HandOut("GetReportFileName", (reports / "report_000007.bkr").string());
    SCA_DupReport got(product.get(), user.get(), nullptr);
    ASSERT_EQ(client->GetLocalReport(7, &got), 1);
    EXPECT_TRUE(Saved(got)->IsEqualTree(Saved(*report).get()));
    // The local copy is only a step on the way and must be deleted once the report has been read.
    EXPECT_FALSE(fs::exists(LocalName(7)));
    // The mask leaves the nine permission bits, which must be 0700: the owner may do everything,
    // group and others nothing.
    EXPECT_EQ(fs::status(SCA_GetTempDirPath()).permissions() & fs::perms::all, fs::perms::owner_all);

    // The local name is made new: one already there is neither used nor touched.
    {
        std::ofstream(LocalName(7)) << "mine";
    }
    HandOut("GetReportFileName", (reports / "report_000007.bkr").string());
    // With a file already under the local name the fetch must fail, and the text read back below
    // shows that the file was not overwritten.
    EXPECT_EQ(client->GetLocalReport(7, &got), 0);
    std::ifstream in(LocalName(7));
    std::string content;
    in >> content;
    EXPECT_EQ(content, "mine");
    // Removed by hand, because the client rightly leaves a file alone that it did not create.
    fs::remove(LocalName(7));
}

TEST_F(PelimorReportFiles, CommandReportWithoutAReportTransfersNothing)
{
    Answer a;
    // SCA_NONE as the last report id says that the command has produced no report yet.
    a.u32["LastReportId"] = SCA_NONE;
    factory.state.SetAnswer("GetCommandStatusEx", std::move(a));
    LockedCatcher catcher;
    SCA_DupReport got(product.get(), user.get(), nullptr);
    EXPECT_EQ(client->GetCommandReport(3, &got), 0);
    EXPECT_TRUE(
        catcher.Has(SCA_LEVEL_ERROR, "SCA_PelimorInterface::GetCommandReport: there are no reports for command - 3"));
    // The wrapper must stop after the status, without asking for a file name.
    EXPECT_FALSE(factory.state.Reached("GetReportFileName"));

    Answer b;
    b.u32["LastReportId"] = 7;
    // With a report id present the wrapper needs two answers in turn, the status with the id and
    // then the file name, so both are scripted before the call.
    factory.state.SetAnswer("GetCommandStatusEx", std::move(b));
    HandOut("GetReportFileName", (reports / "report_000007.bkr").string());
    ASSERT_EQ(client->GetCommandReport(3, &got), 1);
    // The four sets SetUp put into the file, so the transferred report is the one from disk.
    EXPECT_EQ(got.GetDupSetCount(), 4u);
}

TEST_F(PelimorReportFiles, TransfersOnlyOfNamesHandedOutOnThatConnection)
{
    std::string file = (reports / "report_000007.bkr").string();
    std::string local = Path("copy.bkr").string();
    SCA_ULONG error = 0;
    SCA_NetTransport* t = client->GetNetTransport();
    // The file exists and the path is right, but the server has not given out this name yet, so
    // the download is refused.
    EXPECT_EQ(t->DownloadFile(file.c_str(), local.c_str(), 1, &error, nullptr), 0);

    HandOut("GetReportFileName", file);
    char name[SCA_PATH_SIZE];
    ASSERT_EQ(client->GetReportFileName(7, name), 1);
    // The same file can now be fetched, because the call before gave its name to this connection.
    // The local copy serves as the source for the uploads below.
    EXPECT_EQ(t->DownloadFile(name, local.c_str(), 1, &error, nullptr), 1);
    // Another connection was handed nothing.
    auto other = LoggedIn();
    EXPECT_EQ(other->GetNetTransport()->DownloadFile(name, local.c_str(), 1, &error, nullptr), 0);
    EXPECT_EQ(error, SCA_NET_ERR_REFUSED);

    // One upload to a name handed out for it, and no second.
    std::string next = (reports / "report_000008.bkr").string();
    HandOut("GetNextReportFileName", next);
    ASSERT_EQ(client->GetNextReportFileName(name), 1);
    EXPECT_EQ(t->UploadFile(local.c_str(), next.c_str(), 1, &error, nullptr), 1);
    // The uploaded file is removed first, so the second upload cannot fail merely because the
    // target exists, and the check after it shows that nothing was written.
    fs::remove(next);
    EXPECT_EQ(t->UploadFile(local.c_str(), next.c_str(), 1, &error, nullptr), 0);
    EXPECT_FALSE(fs::exists(next));

    // A handed-out name that is not a report file name is still refused.
    std::string odd = (reports / "notes.txt").string();
    HandOut("GetNextReportFileName", odd);
    // The name is handed out as before, so the refusal that follows can come only from the form of
    // the file name.
    ASSERT_EQ(client->GetNextReportFileName(name), 1);
    EXPECT_EQ(t->UploadFile(local.c_str(), odd.c_str(), 1, &error, nullptr), 0);
    EXPECT_FALSE(fs::exists(odd));

    // A new login forgets what the old one was handed.
    SCA_ULONG status = 0, id = 0, perms = 0;
    // The login runs on the connection that fetched this very file above. The download after it is
    // refused, so the names belong to the login and not just to the connection.
    ASSERT_EQ(client->Login("tester", "secret", &status, &id, &perms), 1);
    EXPECT_EQ(t->DownloadFile(file.c_str(), local.c_str(), 1, &error, nullptr), 0);
}

} // namespace
