// The typed wrappers of the client object with real product objects, the
// command list, directories, and reports fetched by file transfer from the
// private temporary directory, with the server's transfer rules.
#include "DupReportBuilder.h"
#include "PelimorFixture.h"
#include "SCA_DebugLog.h"
#include "SCA_Directory.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportInfo.h"
#include "SCA_DupReportView.h"
#include "SCA_NetErrors.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_ProcessLog.h"
#include "SCA_SppUserList.h"
#include "SCA_System.h"
#include "SCA_TempDir.h"
#include "SPP_Config.h"
#include "TestCaseName.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

using namespace pelmr_test;

// Tests the client's typed wrappers against an agent whose answers are scripted in the factory
// state. A test prepares the answer to one operation, calls the wrapper and compares the result as
// a configuration tree, or looks up the object the agent received. Failure cases check the return
// value, the logged message and what is left in the output object. The derived fixture adds a real
// report file on disk, so that reports also travel by file transfer. An answer serves one call, so
// it is prepared again before each further call.
class PelimorWrappers : public PelimorFixture {
protected:
    void SetUp() override
    {
        PelimorFixture::SetUp();
        SCA_ULONG err = 0;
        // The order matters: the user configuration is built from the initialised product.
        // TearDown releases them the other way round, with the client first.
        product = std::make_unique<SPP_Config>(SPP_PRODUCT_SERVER);
        ASSERT_TRUE(product->Init("pelmr", &err));
        user = std::make_unique<SCA_DupConfigUser>(product.get(), nullptr);
        ASSERT_TRUE(user->Init(product.get(), nullptr));
        client = LoggedIn();
    }
    void TearDown() override
    {
        client.reset();
        user.reset();
        product.reset();
        PelimorFixture::TearDown();
    }

    // The agent answers the next call of op with obj under the field's name.
    void AnswerWith(const char* op, const char* field, SCA_ConfigObj* obj)
    {
        Answer a;
        // The caller gives up the object and must not delete it. A test that needs the content for
        // a later comparison clones it before this call.
        a.obj[field] = obj;
        factory.state.SetAnswer(op, std::move(a));
    }
    // A result of 0 without any fields stands for an operation the server could not carry out. The
    // wrapper is expected to return 0 and log its own message.
    void FailNext(const char* op)
    {
        Answer a;
        a.result = 0;
        factory.state.SetAnswer(op, std::move(a));
    }
    // The object that reached the agent under that field in its last call of op.
    SCA_ConfigObj* Received(const char* op, const char* field)
    {
        // The returned pointer leads into the recorded inputs, so the records are kept in the
        // fixture. The next call replaces them; finish with one object before asking for another.
        keep = factory.state.Calls();
        // Searching from the end finds the latest matching call. Calls of other operations, or
        // without the field, are passed over.
        for (auto it = keep.rbegin(); it != keep.rend(); ++it) {
            SCA_ConfigObj* obj = nullptr;
            if (it->op == op && it->inputs->GetField(field, &obj))
                return obj;
        }
        return nullptr;
    }

    std::unique_ptr<SCA_DupReport> MakeReport(SCA_ULONG sets)
    {
        auto report = std::make_unique<SCA_DupReport>(product.get(), user.get(), nullptr);
        report->SetReportTitle("Protocol report");
        report->SetHostName("host-a");
        AddManySets(*report, sets);
        return report;
    }
    // Turns a report into a tree, which is how the tests compare two reports. The check does not
    // abort, because a function returning a value cannot use a fatal assertion.
    static std::unique_ptr<SCA_ConfigObj> Saved(SCA_DupReport& report)
    {
        auto obj = std::make_unique<SCA_ConfigObj>("Report");
        EXPECT_TRUE(report.Save(obj.get(), nullptr));
        return obj;
    }

    std::unique_ptr<SPP_Config> product;
    std::unique_ptr<SCA_DupConfigUser> user;
    std::unique_ptr<SCA_PelimorInterface> client;
    std::vector<AgentCall> keep;
};

TEST_F(PelimorWrappers, PeriodicJobsFetchedEqualAndEmptyAfterAFailure)
{
    SCA_PeriodicJobs jobs;
    SCA_PeriodicJob* job = nullptr;
    ASSERT_TRUE(jobs.AddJobA("Nightly", &job));
    ASSERT_TRUE(jobs.AddJobA("Weekly", &job));
    auto* sent = new SCA_ConfigObj("x");
    ASSERT_TRUE(jobs.Serialize(sent));
    // The original goes to the agent with the next call, so the expected tree has to be cloned
    // first.
    std::unique_ptr<SCA_ConfigObj> want(sent->CloneObj());
    AnswerWith("GetPeriodicJobsObj", "PeriodicJobs", sent);

    SCA_PeriodicJobs got;
    ASSERT_EQ(client->GetPeriodicJobs(&got), 1);
    // The fetched jobs are serialised again and compared as a tree, which covers their fields
    // without naming each one.
    SCA_ConfigObj again("x");
    ASSERT_TRUE(got.Serialize(&again));
    EXPECT_TRUE(again.IsEqualTree(want.get()));

    LockedCatcher catcher;
    FailNext("GetPeriodicJobsObj");
    EXPECT_EQ(client->GetPeriodicJobs(&got), 0);
    // The object still held the two jobs of the first fetch. A count of zero shows that a failed
    // call clears it instead of leaving old data.
    EXPECT_EQ(got.Count(), 0u);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR,
                            "SCA_PelimorInterface::GetPeriodicJobs: cannot get periodic jobs config object"));
}

TEST_F(PelimorWrappers, SentProductObjectsArriveEqual)
{
    SCA_PeriodicJob job;
    job.SetJobName("Nightly");
    ASSERT_EQ(client->SetPeriodicJob(4, &job), 1);
    SCA_ConfigObj* got = Received("SetPeriodicJobObj", "PeriodicJob");
    ASSERT_NE(got, nullptr);
    SCA_ConfigObj want("w");
    // The expected tree must be written with the same secret mode as the wrapper uses, or secret
    // fields could differ between equal jobs.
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
    // The report was sent as an object, not as a file, so the tree the agent received can be
    // compared directly.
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
    // The tail holds the error added last, so the order survives the transfer as well as the
    // count.
    EXPECT_STREQ(gotLog.GetOperationList()->GetTail()->element->GetDescription(), "Gone");

    SCA_DebugLog debug;
    debug.SetSessionId(12);
    tagSCA_ERROR_DESCR d{};
    d.level = 5;
    d.source = "src";
    d.text = "first";
    debug.AppendCopy(&d, 1);
    // The same descriptor is filled again for the second message. The first one must already have
    // been copied by then.
    d.text = "second";
    debug.AppendCopy(&d, 2);
    obj = new SCA_ConfigObj("x");
    ASSERT_TRUE(debug.Serialize(obj, SCA_NONE, SCA_NONE));
    AnswerWith("GetDebugLog", "DebugLogObj", obj);
    SCA_DebugLog gotDebug;
    SCA_ULONG session = 0;
    ASSERT_EQ(client->GetDebugLog(SCA_NONE, SCA_NONE, &session, &gotDebug), 1);
    EXPECT_EQ(gotDebug.GetSessionId(), 12u);
    ASSERT_EQ(gotDebug.GetMessageList()->Count(), 2u);
    EXPECT_STREQ(gotDebug.GetMessageList()->GetTail()->element->text, "second");
    EXPECT_EQ(gotDebug.GetMessageList()->GetTail()->id, 2u);

    SCA_SppUserList users;
    ASSERT_TRUE(users.AddUser("alice", "", 3, nullptr));
    obj = new SCA_ConfigObj("x");
    // Both sides are serialised with placeholders for secrets, so the comparison does not depend
    // on clear passwords.
    ASSERT_TRUE(users.Serialize(obj, SPP_SECRET_PLACEHOLDER));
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
    // release hands the tree over to the scripted answer, which takes it from here.
    AnswerWith("GetReportObj", "ReportObj", Saved(*report).release());
    SCA_DupReport gotReport(product.get(), user.get(), nullptr);
    ASSERT_EQ(client->GetReport(0, 8, &gotReport), 1);
    EXPECT_TRUE(Saved(gotReport)->IsEqualTree(Saved(*report).get()));

    // An object that is not a report: the conversion's message.
    LockedCatcher catcher;
    // Here the call itself succeeds and delivers an object; reading it as a report is what fails.
    // The message therefore differs from that of a failed call and carries both ids, 0:8.
    AnswerWith("GetReportObj", "ReportObj", new SCA_ConfigObj("junk"));
    EXPECT_EQ(client->GetReport(0, 8, &gotReport), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_PelimorInterface::GetReport: cannot deserialize report - 0:8"));
}

TEST_F(PelimorWrappers, CommandInfoListInOrderSkippingIncompleteChildren)
{
    auto* list = new SCA_ConfigObj("x");
    const char* names[] = {"One", "Two", "Three"};
    for (SCA_ULONG i = 0; i < 3; ++i) {
        // Commands get the ids 10, 11 and 12 along with a name. The fourth child below has only an
        // id and must not appear in the result.
        SCA_ConfigObj* c = list->AddConfigObj("Command");
        c->AddField("Id", i + 10, 0);
        c->AddField("Name", names[i], 0);
    }
    list->AddConfigObj("Command")->AddField("Id", SCA_ULONG(99), 0);  // no name
    AnswerWith("GetCommandInfoList", "CommandListObj", list);
    SCA_List<SCA_ULONG> got;
    // An entry already in the list shows that the wrapper empties it first: three entries are
    // expected afterwards, not four.
    got.AddItemToTail(SCA_ULONG(5), "stale");
    ASSERT_EQ(client->GetCommandInfoList(&got), 1);
    ASSERT_EQ(got.Count(), 3u);
    SCA_ULONG i = 0;
    for (auto* it = got.GetHead(); it; it = it->next, ++i) {
        EXPECT_EQ(it->element, i + 10);
        EXPECT_STREQ(it->name, names[i]);
        // The command id is stored as the element itself, and the id of the list entry stays
        // unset.
        EXPECT_EQ(it->id, SCA_NONE);
    }
    got.AddItemToTail(SCA_ULONG(5), "stale");
    FailNext("GetCommandInfoList");
    EXPECT_EQ(client->GetCommandInfoList(&got), 0);
    // After a failure the list is empty too: the three commands and the stale entry are all gone.
    EXPECT_EQ(got.Count(), 0u);
}

TEST_F(PelimorWrappers, DirectoryStatusAndUndecodableObject)
{
    SCA_Directory dir;
    SCA_ULONG status = 0;
    Answer a;
    a.u32["StatusCode"] = 5;
    // The tracked type counts its living instances. An object that arrives together with an error
    // status is not used but still has to be freed, which the count of zero confirms.
    a.obj["DirectoryObj"] = new TrackedObj;
    factory.state.SetAnswer("GetDirectory", std::move(a));
    EXPECT_EQ(client->GetDirectory("/srv", "*", 0, 1, 0, &status, &dir), 0);
    EXPECT_EQ(status, 5u);
    EXPECT_EQ(TrackedObj::live, 0);

    Answer b;
    b.u32["StatusCode"] = 1;
    auto* junk = new TrackedObj;
    // The status says success, but the entry count is text. The wrapper must return 0, replace the
    // status with its own data error and free the object.
    junk->AddField("Entries", "not a number", 0);
    b.obj["DirectoryObj"] = junk;
    factory.state.SetAnswer("GetDirectory", std::move(b));
    // Cleared so that the value checked next can only come from this call.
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
        auto* info = new SCA_DupReportInfo();
        info->SetReportId(id);
        info->SetHostName("host-a");
        // Report 4 is labelled daily and report 6 weekly. The chart added further down refers to
        // report 6.
        info->SetLabel(id == 4 ? "daily" : "weekly");
        ASSERT_TRUE(view.GetReports()->AddItemToTail(info, id));
    }
    // Zeroed memory gives the fields not set here a defined value, so the serialised tree is the
    // same on every run.
    auto* input = static_cast<tagSCA_DUP_INPUT_INFO*>(std::calloc(1, sizeof(tagSCA_DUP_INPUT_INFO)));
    input->Id = 3;
    input->Reports = 2;
    input->Selected = 0;
    // The two escaped bytes are one accented letter in UTF-8. They check that text beyond ASCII
    // comes back unchanged.
    std::strcpy(input->Signature, "sig-\xC3\xA9");
    std::strcpy(input->Description, "two dirs");
    ASSERT_TRUE(view.GetInputs()->AddItemToTail(input, input->Signature, input->Id));
    auto* label = static_cast<tagSCA_DUP_LABEL_INFO*>(std::calloc(1, sizeof(tagSCA_DUP_LABEL_INFO)));
    label->Id = 5;
    label->Reports = 1;
    label->Selected = 1;
    std::strcpy(label->Value, "weekly");
    ASSERT_TRUE(view.GetLabels()->AddItemToTail(label, label->Value, label->Id));
    auto* obj = new SCA_ConfigObj("x");
    ASSERT_TRUE(view.Serialize(obj));
    SCA_ConfigObj* charts = nullptr;
    // The chart is written straight into the serialised tree, because the view built above has
    // none.
    ASSERT_TRUE(obj->GetField("Charts", &charts));
    SCA_ConfigObj* chart = charts->AddConfigObj("0");
    chart->AddField("ChartId", SCA_ULONG(0), 0);
    chart->AddField("Name", "space", 0);
    chart->AddConfigObj("Reports")->AddField("6", SCA_ULONG(6), 0);
    // Cloned after the chart was added and before the tree is given to the agent.
    std::unique_ptr<SCA_ConfigObj> want(obj->CloneObj());
    AnswerWith("GetReportViewObj", "ViewObj", obj);

    // Built with mode 0, so the mode 2 found later must have come from the received object.
    SCA_DupReportView got(nullptr, 0);
    ASSERT_EQ(client->GetReportView(9, &got), 1);
    SCA_ULONG sentId = 0;
    ASSERT_FALSE(factory.state.Calls().empty());
    // The last recorded call shows that the wrapper passed on the id it was asked for.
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
    // The tree names the report only by its id. Reading the view has to resolve that id to one of
    // the view's own report entries.
    SCA_DupReportInfo* charted = got.GetHistoryCharts()->GetHead()->element->GetReports()->GetHead()->element;
    EXPECT_EQ(charted->GetReportId(), 6u);
    // Everything but the hand-made chart (written back with all its fields)
    // comes back as sent.
    SCA_ConfigObj again("x");
    ASSERT_TRUE(got.Serialize(&again));
    again.DeleteField("Charts");
    want->DeleteField("Charts");
    EXPECT_TRUE(again.IsEqualTree(want.get()));

    LockedCatcher catcher;
    FailNext("GetReportViewObj");
    EXPECT_EQ(client->GetReportView(9, &got), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR, "SCA_PelimorInterface::GetReportView: cannot get report view - 9"));

    // A chart naming a report the view lacks cannot be read back.
    auto* bad = new SCA_ConfigObj("x");
    // Id 42 is in no report list of this object, so the reference cannot be resolved and the whole
    // view is rejected.
    bad->AddConfigObj("Charts")->AddConfigObj("0")->AddConfigObj("Reports")->AddField("42", SCA_ULONG(42), 0);
    AnswerWith("GetReportViewObj", "ViewObj", bad);
    EXPECT_EQ(client->GetReportView(9, &got), 0);
    EXPECT_TRUE(
        catcher.Has(SCA_LEVEL_ERROR, "SCA_PelimorInterface::GetReportView: cannot deserialize report view - 9"));
}

// ----------------------------------------------------- reports by file transfer

class PelimorReportFiles : public PelimorWrappers {
protected:
    void SetUp() override
    {
        PelimorWrappers::SetUp();
        reports = Path("reports");
        fs::create_directories(reports);
        report = MakeReport(4);
        SCA_ULONG error = 0;
        // The file on the server's side has the form of a real report file name, which the
        // transfer rules require.
        ASSERT_TRUE(report->Save((reports / "report_000007.bkr").c_str(), nullptr, &error));
    }
    void HandOut(const char* op, const std::string& path)
    {
        Answer a;
        a.text["ReportFileName"] = path;
        factory.state.SetAnswer(op, std::move(a));
    }
    // Rebuilds the name the client gives its temporary copy, for example 4321_7.bkx for process
    // 4321 and report 7. It has to follow the client's naming, or the checks would look at the
    // wrong file.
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
    EXPECT_FALSE(fs::exists(LocalName(7)));
    // Only the owner may read, write or enter the directory. The mask leaves out special bits such
    // as the sticky bit.
    EXPECT_EQ(fs::status(SCA_GetTempDirPath()).permissions() & fs::perms::all, fs::perms::owner_all);

    // The local name is made new: one already there is neither used nor touched.
    {
        std::ofstream(LocalName(7)) << "mine";
    }
    // The earlier answer was used up by the first fetch, so the path is handed out again.
    HandOut("GetReportFileName", (reports / "report_000007.bkr").string());
    EXPECT_EQ(client->GetLocalReport(7, &got), 0);
    std::ifstream in(LocalName(7));
    std::string content;
    in >> content;
    EXPECT_EQ(content, "mine");
    // Other tests in the same process also fetch report 7 and would fail on a file left under this
    // name.
    fs::remove(LocalName(7));
}

TEST_F(PelimorReportFiles, CommandReportWithoutAReportTransfersNothing)
{
    Answer a;
    // SCA_NONE means the command has produced no report. The wrapper must stop there, before it
    // asks for a file name.
    a.u32["LastReportId"] = SCA_NONE;
    factory.state.SetAnswer("GetCommandStatusEx", std::move(a));
    LockedCatcher catcher;
    SCA_DupReport got(product.get(), user.get(), nullptr);
    EXPECT_EQ(client->GetCommandReport(3, &got), 0);
    EXPECT_TRUE(catcher.Has(SCA_LEVEL_ERROR,
                            "SCA_PelimorInterface::GetCommandReport: there are no reports for command - 3"));
    EXPECT_FALSE(factory.state.Reached("GetReportFileName"));

    Answer b;
    b.u32["LastReportId"] = 7;
    factory.state.SetAnswer("GetCommandStatusEx", std::move(b));
    HandOut("GetReportFileName", (reports / "report_000007.bkr").string());
    ASSERT_EQ(client->GetCommandReport(3, &got), 1);
    // Four sets are what the fixture saved into the file, so the report really came through the
    // transfer.
    EXPECT_EQ(got.GetDupSetCount(), 4u);
}

TEST_F(PelimorReportFiles, TransfersOnlyOfNamesHandedOutOnThatConnection)
{
    std::string file = (reports / "report_000007.bkr").string();
    std::string local = Path("copy.bkr").string();
    SCA_ULONG error = 0;
    SCA_NetTransport* t = client->GetNetTransport();
    // The file exists and the path is correct, but the server has not handed the name out yet, so
    // the download is refused.
    EXPECT_EQ(t->DownloadFile(file.c_str(), local.c_str(), 1, &error, nullptr), 0);

    HandOut("GetReportFileName", file);
    char name[SCA_PATH_SIZE];
    // This call is what entitles the connection to the file; the download that failed above now
    // succeeds.
    ASSERT_EQ(client->GetReportFileName(7, name), 1);
    EXPECT_EQ(t->DownloadFile(name, local.c_str(), 1, &error, nullptr), 1);
    // Another connection was handed nothing.
    auto other = LoggedIn();
    EXPECT_EQ(other->GetNetTransport()->DownloadFile(name, local.c_str(), 1, &error, nullptr), 0);
    // The code separates a refusal by the server from a transfer that broke for another reason.
    EXPECT_EQ(error, SCA_NET_ERR_REFUSED);

    // One upload to a name handed out for it, and no second.
    std::string next = (reports / "report_000008.bkr").string();
    HandOut("GetNextReportFileName", next);
    ASSERT_EQ(client->GetNextReportFileName(name), 1);
    EXPECT_EQ(t->UploadFile(local.c_str(), next.c_str(), 1, &error, nullptr), 1);
    // With the file gone, the second upload cannot fail merely because the target exists, and the
    // check below would notice a newly written one.
    fs::remove(next);
    EXPECT_EQ(t->UploadFile(local.c_str(), next.c_str(), 1, &error, nullptr), 0);
    EXPECT_FALSE(fs::exists(next));

    // A handed-out name that is not a report file name is still refused.
    std::string odd = (reports / "notes.txt").string();
    // Being handed out is not enough: the name must also look like a report file, which notes.txt
    // does not.
    HandOut("GetNextReportFileName", odd);
    ASSERT_EQ(client->GetNextReportFileName(name), 1);
    EXPECT_EQ(t->UploadFile(local.c_str(), odd.c_str(), 1, &error, nullptr), 0);
    EXPECT_FALSE(fs::exists(odd));

    // A new login forgets what the old one was handed.
    SCA_ULONG status = 0, id = 0, perms = 0;
    // The same connection logs in again. The download that worked earlier under the old login must
    // now fail.
    ASSERT_EQ(client->Login("tester", "secret", &status, &id, &perms), 1);
    EXPECT_EQ(t->DownloadFile(file.c_str(), local.c_str(), 1, &error, nullptr), 0);
}

} // namespace
