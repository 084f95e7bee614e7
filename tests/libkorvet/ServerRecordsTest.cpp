// Stored forms of the server feature records: every record goes through a
// configuration object and a saved file and comes back with every field
// equal.
#include "SCA_BatchCommand.h"
#include "SCA_DiskVolumeList.h"
#include "SCA_EmailOptions.h"
#include "SCA_KeyCommand.h"
#include "SCA_LogOptions.h"
#include "SCA_NetDiskList.h"
#include "SCA_NetShareList.h"
#include "SCA_PeriodicJobs.h"
#include "SCA_SoundList.h"
#include "SCA_SpaceMonList.h"
#include "SCA_SppUserList.h"
#include "SPP_CfgFields.h"

#include "TestSandbox.h"

#include <cstring>
#include <functional>
#include <string>

using pelmr_test::ReportCatcher;
using pelmr_test::Sandbox;

namespace {

// Gives the tests one shared round trip. A test fills a source and passes three callbacks that
// write the source, read the target and write the target. The tree comparison cannot notice a
// field that Serialize leaves out, because it is then missing on both sides, so tests also check
// chosen values on the target by hand.
class RecordStoreTest : public Sandbox {
protected:
    // Writes with writeSrc (sealed form), saves and loads the file, reads it
    // with readDst; then both sides' clear forms must be the same tree.
    // Returns the saved file's bytes.
    std::string RoundTrip(const std::function<int(SCA_ConfigObj*, SCA_ULONG)>& writeSrc,
                          const std::function<int(SCA_ConfigObj*)>& readDst,
                          const std::function<int(SCA_ConfigObj*, SCA_ULONG)>& writeDst)
    {
        SCA_ConfigObj out("Record");
        // EXPECT is used throughout this helper because the ASSERT macros need a function that
        // returns void, and this one returns the file's bytes. A failed step is recorded and the
        // later steps still run.
        EXPECT_TRUE(writeSrc(&out, SPP_SECRET_SEALED));
        std::string path = Path("record.conf").string();
        EXPECT_TRUE(out.Save(path.c_str(), 77, 1));
        SCA_ConfigObj in("Record");
        EXPECT_TRUE(in.Load(path.c_str()));
        EXPECT_TRUE(readDst(&in));

        // The roots carry different names on purpose: equality is expected from their contents,
        // not from the names. The clear form is used so that the passwords themselves take part in
        // the comparison.
        SCA_ConfigObj a("A");
        SCA_ConfigObj b("B");
        EXPECT_TRUE(writeSrc(&a, SPP_SECRET_CLEAR));
        EXPECT_TRUE(writeDst(&b, SPP_SECRET_CLEAR));
        EXPECT_TRUE(a.IsEqualTree(&b));
        // Two empty trees would also be equal, so a minimum number of fields guards against a
        // comparison that proves nothing.
        EXPECT_GT(a.GetTotalFieldCount(), 3u);
        return ReadFile(path);
    }
};

TEST_F(RecordStoreTest, PeriodicJobsKeepSettingsCommandsIdsAndNextId)
{
    SCA_PeriodicJobs src;
    SCA_PeriodicJob* j = nullptr;
    ASSERT_TRUE(src.AddJobA("Nightly", &j));
    // The same pointer is reused, so the settings below go to "Weekly" and "Nightly" keeps its
    // defaults.
    ASSERT_TRUE(src.AddJobA("Weekly", &j));
    j->SetEnabled(1);
    j->SetRunning(1);
    j->SetStartNow(1);
    j->SetTimeUnits(SCA_JOB_UNITS_WEEKS);
    j->SetTimeValue(2);
    j->SetDayOfWeek(5);
    j->SetTimeOfDay("23:15");
    j->SetStartMode(1);
    j->AddCommand(7);
    j->AddCommand(3);
    // Removing "Nightly", which has id 0, leaves one job with id 1. The count and the next id now
    // differ, so a next id rebuilt from the count would be 1 and collide with "Weekly".
    ASSERT_TRUE(src.DeleteJob(0));

    SCA_PeriodicJobs dst;
    RoundTrip([&](SCA_ConfigObj* o, SCA_ULONG f) { return src.Serialize(o, f); },
              [&](SCA_ConfigObj* o) { return dst.Deserialize(o); },
              [&](SCA_ConfigObj* o, SCA_ULONG f) { return dst.Serialize(o, f); });
    ASSERT_EQ(dst.Count(), 1u);
    SCA_PeriodicJob* got = nullptr;
    ASSERT_TRUE(dst.GetJobA("Weekly", &got));
    EXPECT_EQ(got->GetJobId(), 1u);
    EXPECT_TRUE(got->IsCommandScheduled(7));
    EXPECT_TRUE(got->IsCommandScheduled(3));
    EXPECT_STREQ(got->GetTimeOfDay(), "23:15");
    SCA_PeriodicJob* added = nullptr;
    // Adding a job after the load shows that the counter was restored: the new job gets id 2.
    ASSERT_TRUE(dst.AddJobA("Next", &added));
    EXPECT_EQ(added->GetJobId(), 2u) << "ids are never handed out twice";

    SCA_PeriodicJob copy;
    // SetContent must also carry the scheduled commands, which are a list inside the job and not a
    // plain setting.
    ASSERT_TRUE(copy.SetContent(got));
    EXPECT_TRUE(copy.IsCommandScheduled(3));
    EXPECT_EQ(copy.GetDayOfWeek(), 5u);
}

// The next start is the server's run-time state: the form a client gets
// carries it to the client's copy, the saved form leaves it out so that a
// restart works it out again.
TEST_F(RecordStoreTest, PeriodicJobNextStartGoesToClientsNotToTheFile)
{
    SCA_PeriodicJob job("Weekly");
    job.SetEnabled(1);
    job.SetTimeUnits(SCA_JOB_UNITS_HOURS);
    job.SetTimeValue(2);
    // Reset is given the current time in seconds. Two hours are 7200 seconds, so the start moves
    // from 1'800'000'000 to 1'800'007'200.
    ASSERT_TRUE(job.Reset(1'800'000'000));
    ASSERT_EQ(job.GetNextStart(), 1'800'007'200);
    // The placeholder form stands for what a client gets and the sealed form for what is saved, so
    // one job is written both ways and read into a new object each time.
    for (SCA_ULONG form : {SPP_SECRET_PLACEHOLDER, SPP_SECRET_SEALED}) {
        SCA_ConfigObj obj("PeriodicJob");
        ASSERT_TRUE(job.Serialize(&obj, form));
        SCA_PeriodicJob read("Weekly");
        ASSERT_TRUE(read.Deserialize(&obj));
        const bool sent = form == SPP_SECRET_PLACEHOLDER;
        EXPECT_EQ(read.GetNextStart(), sent ? 1'800'007'200 : 0) << "form " << form;
        char status[260];
        ASSERT_TRUE(read.BuildStatusString(status, sizeof(status)));
        // Searching backwards from position 0 can match at the start of the text only, so this is
        // a prefix test. The rest of the text holds the time and is not compared.
        EXPECT_EQ(std::string(status).rfind(sent ? "Next Start: " : "Not Scheduled", 0), 0u) << status;
    }
}

TEST_F(RecordStoreTest, NetworkSharesRoundTripAndTheirPasswordIsNotInTheFile)
{
    SCA_NetShareList src;
    SCA_NetShareInfo* s = nullptr;
    ASSERT_TRUE(src.AddShare("//nas/photos", &s));
    s->SetStatus(1);
    s->SetTotalDiskSpace(5000000000ull);
    s->SetFreeDiskSpace(123456789ull);
    s->SetAutoConnect(1);
    s->SetAssignDriveLetter(1);
    s->SetDriveLetter("/mnt/photos");
    s->SetUseCustomLogin(1);
    s->SetUserName("backup");
    s->SetPassword("Sh4re-Pa55");
    // The second share keeps its defaults, so the list mixes a fully set record with a nearly
    // empty one. Callers that do not need the new share can pass null for it.
    ASSERT_TRUE(src.AddShare("//nas/music", nullptr));

    SCA_NetShareList dst;
    std::string bytes = RoundTrip([&](SCA_ConfigObj* o, SCA_ULONG f) { return src.Serialize(o, f); },
                                  [&](SCA_ConfigObj* o) { return dst.Deserialize(o); },
                                  [&](SCA_ConfigObj* o, SCA_ULONG f) { return dst.Serialize(o, f); });
    // The saved bytes are searched for the clear password, while the check after the lookup shows
    // that the loaded record can still give it back.
    EXPECT_EQ(bytes.find("Sh4re-Pa55"), std::string::npos);
    SCA_NetShareInfo* got = nullptr;
    ASSERT_TRUE(dst.GetShare("//nas/photos", &got));
    EXPECT_STREQ(got->GetPassword(), "Sh4re-Pa55");
    // Two shares were loaded but just "//nas/photos" asks for automatic connection, so the count
    // is 1.
    EXPECT_EQ(dst.GetAutoConnectShareCount(), 1u);
    dst.SetSharesStatus(10);
    // got points at the share held by the list, so a status set for the whole list is visible
    // through it without another lookup.
    EXPECT_EQ(got->GetStatus(), 10u);
}

TEST_F(RecordStoreTest, SoundsRoundTripAndDefaultsReplaceTheList)
{
    SCA_SoundList src;
    // Init with null fills the list with its three default sounds, so the test edits one of them
    // and adds none of its own.
    ASSERT_TRUE(src.Init(nullptr));
    EXPECT_EQ(src.Count(), 3u);
    SCA_Sound* s = nullptr;
    ASSERT_TRUE(src.GetSound(SCA_SOUND_FAILED, &s));
    s->SetEnabled(1);
    s->SetFileName("/usr/share/sounds/fail.oga");
    EXPECT_FALSE(src.GetSound(99, &s));

    SCA_SoundList dst;
    RoundTrip([&](SCA_ConfigObj* o, SCA_ULONG f) { return src.Serialize(o, f); },
              [&](SCA_ConfigObj* o) { return dst.Deserialize(o); },
              [&](SCA_ConfigObj* o, SCA_ULONG f) { return dst.Serialize(o, f); });
    // s is pointed at the sound in dst before the checks. Until here it referred to the one in
    // src, which would pass whatever had been loaded.
    ASSERT_TRUE(dst.GetSound(SCA_SOUND_FAILED, &s));
    EXPECT_STREQ(s->GetFileName(), "/usr/share/sounds/fail.oga");
    EXPECT_EQ(s->IsEnabled(), 1);
}

TEST_F(RecordStoreTest, SpaceMonitorsKeepActionsAndRunTimeDataOnlyWhenAsked)
{
    SCA_SpaceMonList src;
    // Every group of values is set, both settings such as the frequency and run-time data such as
    // the free space, so that the two kinds can be told apart below.
    auto* m = new SCA_SpaceMon("/srv/data");
    m->SetEnabled(1);
    m->SetFrequency(15);
    m->SetAutoDisable(1);
    m->SetMaxErrorCount(4);
    m->SetStatus(11);
    m->SetRepStatus(1);
    m->SetStatusString("OK");
    m->SetUpdateTime(133000000000000000ull);
    m->SetTotalDiskSpace(1000);
    m->SetFreeDiskSpace(250);
    m->SetFreeSpacePercent(25.5);
    m->AddError();
    m->SetReadOnly(1);
    for (int i = 0; i < 3; ++i) {
        auto* a = new SCA_SpaceMonAction();
        a->SetCondType(1);
        // The condition value is the one setting that differs between the actions: 10, 11 and 12.
        // It shows later that action 1 is really the second one.
        a->SetCondValue(10 + i);
        a->SetCondUnits(2);
        a->SetSendEmail(1);
        a->SetEmailFormat(6);
        a->SetEmailAddress("ops@example.org");
        a->SetExecuteCommand(1);
        a->SetCommandType(2);
        a->SetCommandName("Cleanup");
        a->SetRepeatAction(1);
        a->SetRepeatTimeValue(3);
        a->SetRepeatTimeUnits(2);
        a->SetTriggered(1);
        a->SetTriggerTime(42);
        a->AddTrigger();
        a->SetRepStatus(1);
        a->SetRepStatusString("Sent");
        ASSERT_TRUE(m->AddAction(a));
    }
    ASSERT_TRUE(src.AddMonitor(m));

    SCA_SpaceMonList dst;
    // The second argument of this Serialize chooses whether run-time data is written, not how
    // secrets are stored. The callbacks therefore ignore the form they are given and pass 1, and
    // Deserialize must be asked for the data as well.
    RoundTrip([&](SCA_ConfigObj* o, SCA_ULONG) { return src.Serialize(o, 1); },
              [&](SCA_ConfigObj* o) { return dst.Deserialize(o, 1); },
              [&](SCA_ConfigObj* o, SCA_ULONG) { return dst.Serialize(o, 1); });
    SCA_SpaceMon* got = nullptr;
    ASSERT_TRUE(dst.GetMonitor("/srv/data", &got));
    EXPECT_DOUBLE_EQ(got->GetFreeSpacePercent(), 25.5);
    EXPECT_EQ(got->GetActionCount(), 3u);

    // Without run-time data only the settings travel.
    SCA_ConfigObj settings("S");
    // The monitor is written again with 0. The path must still arrive, while the free space is
    // absent and the error and trigger counts start from zero in the new object, although AddError
    // and AddTrigger were called on the source.
    ASSERT_TRUE(m->Serialize(&settings, 0));
    EXPECT_FALSE(settings.IsFieldExists("FreeSpacePercent"));
    SCA_SpaceMon fresh;
    ASSERT_TRUE(fresh.Deserialize(&settings));
    EXPECT_STREQ(fresh.GetPath(), "/srv/data");
    EXPECT_EQ(fresh.GetErrorCount(), 0u);
    SCA_SpaceMonAction* act = nullptr;
    ASSERT_TRUE(fresh.GetAction(1, &act));
    EXPECT_EQ(act->GetTriggerCount(), 0u);
    EXPECT_EQ(act->GetCondValue(), 11u);
}

TEST_F(RecordStoreTest, ServerUsersRoundTripWithSealedPasswords)
{
    SCA_SppUserList src;
    ASSERT_TRUE(src.AddUser("alice", "Al1ce-secret", 0xFF, nullptr));
    ASSERT_TRUE(src.AddUser("bob", "b0b-secret", 0x40, nullptr));
    // The list must refuse a name it already has, as well as an empty one. Neither attempt may add
    // a user or change the password of the first "alice".
    EXPECT_FALSE(src.AddUser("alice", "other", 0, nullptr)) << "user names are unique";
    EXPECT_FALSE(src.AddUser("", "x", 0, nullptr));

    SCA_SppUserList dst;
    std::string bytes = RoundTrip([&](SCA_ConfigObj* o, SCA_ULONG f) { return src.Serialize(o, f); },
                                  [&](SCA_ConfigObj* o) { return dst.Deserialize(o); },
                                  [&](SCA_ConfigObj* o, SCA_ULONG f) { return dst.Serialize(o, f); });
    EXPECT_EQ(bytes.find("Al1ce-secret"), std::string::npos);
    EXPECT_EQ(bytes.find("b0b-secret"), std::string::npos);
    SCA_SppUser* u = nullptr;
    ASSERT_TRUE(dst.GetUser("bob", &u));
    EXPECT_TRUE(u->CheckPassword("b0b-secret"));
    // The wrong password differs from the right one in the case of its last letter alone, so the
    // comparison must respect case and reach the end of the text.
    EXPECT_FALSE(u->CheckPassword("b0b-secreT"));
    EXPECT_FALSE(u->CheckPassword(""));
    EXPECT_EQ(u->GetPermissions(), 0x40u);
}

TEST_F(RecordStoreTest, PlaceholderFormSendsNoPasswordAndKeepsTheStoredOneWhenReadBack)
{
    SCA_SppUserList server;
    ASSERT_TRUE(server.AddUser("alice", "Al1ce-secret", 1, nullptr));

    SCA_ConfigObj toClient("UserList");
    ASSERT_TRUE(server.Serialize(&toClient, SPP_SECRET_PLACEHOLDER));
    SCA_ConfigObj* user = nullptr;
    // Users are stored as children named by their id, so the first user added is found under "0".
    ASSERT_TRUE(toClient.GetField("0", &user));
    EXPECT_STREQ(user->GetFieldText("Password"), SPP_SECRET_PLACEHOLDER_TEXT);

    // The client changes the permissions and sends the list back: the
    // password stays what it was.
    user->SetField("Permissions", SCA_ULONG{3});
    // The form is read into the list that still holds the user. The placeholder text means "keep
    // the stored password", which works because there is one to keep; a new list would have none.
    ASSERT_TRUE(server.Deserialize(&toClient));
    SCA_SppUser* u = nullptr;
    ASSERT_TRUE(server.GetUser("alice", &u));
    EXPECT_EQ(u->GetPermissions(), 3u);
    EXPECT_TRUE(u->CheckPassword("Al1ce-secret"));
}

TEST_F(RecordStoreTest, TamperedPasswordIsReportedLeftEmptyAndTheRestStillLoads)
{
    SCA_SppUserList src;
    ASSERT_TRUE(src.AddUser("alice", "Al1ce-secret", 5, nullptr));
    SCA_ConfigObj obj("UserList");
    ASSERT_TRUE(src.Serialize(&obj));
    SCA_ConfigObj* user = nullptr;
    ASSERT_TRUE(obj.GetField("0", &user));
    // The text is copied into a string because the field it comes from is overwritten a few lines
    // below.
    std::string sealed = user->GetFieldText("Password");
    char& c = sealed[sealed.size() / 2];
    // The replacement depends on the old character: an 'A' becomes 'B' and anything else becomes
    // 'A'. The stored text is therefore changed in every run, whatever sealing produced.
    c = c == 'A' ? 'B' : 'A';
    user->SetField("Password", sealed.c_str());

    // The catcher has to exist before Deserialize runs, or the error it reports would not be
    // recorded.
    ReportCatcher reports;
    SCA_SppUserList dst;
    ASSERT_TRUE(dst.Deserialize(&obj));
    SCA_SppUser* u = nullptr;
    ASSERT_TRUE(dst.GetUser("alice", &u));
    EXPECT_STREQ(u->GetPassword(), "");
    // A password that cannot be decrypted does not fail the read: the user is still created, with
    // the permissions that were stored beside it.
    EXPECT_EQ(u->GetPermissions(), 5u);
    EXPECT_TRUE(reports.Has(SCA_LEVEL_ERROR, "cannot decrypt the stored Password"));
    // The report names the field but must not contain any recognisable part of the password.
    EXPECT_FALSE(reports.HasText("Al1ce"));
}

TEST_F(RecordStoreTest, VolumesDisksAndBatchCommandsRoundTrip)
{
    SCA_DiskVolumeList vols;
    auto* v = new SCA_DiskVolume();
    v->SetType(3);
    v->SetStatus(1);
    v->SetReadOnly(1);
    v->SetLabel("data");
    v->SetPath("/srv");
    v->SetFileSystem("ext4");
    v->SetDescription("Data volume");
    v->SetRemoteName("//nas/srv");
    v->SetSerialNumber(77);
    v->SetMaxNameLength(255);
    v->SetTotalDiskSpace(2048);
    v->SetFreeDiskSpace(1024);
    ASSERT_TRUE(vols.AddDiskVolume(v));
    SCA_DiskVolumeList vols2;
    RoundTrip([&](SCA_ConfigObj* o, SCA_ULONG f) { return vols.Serialize(o, f); },
              [&](SCA_ConfigObj* o) { return vols2.Deserialize(o); },
              [&](SCA_ConfigObj* o, SCA_ULONG f) { return vols2.Serialize(o, f); });
    char status[SCA_NAME_SIZE];
    ASSERT_TRUE(vols2.BuildStatusString(status, sizeof(status)));
    // The status text counts in units of 1024 bytes, so 2048 and 1024 bytes appear as 2.00 KB and
    // 1.00 KB. A single volume takes the singular word.
    EXPECT_STREQ(status, "1 Volume, 2.00 KB Total, 1.00 KB Free");

    SCA_NetDiskList disks;
    SCA_NetDisk* d = nullptr;
    ASSERT_TRUE(disks.AddDisk("//Server/Share", &d));
    d->SetStatus(11);
    d->SetStatusCode(5);
    d->SetTotalDiskSpace(9);
    d->SetFreeDiskSpace(8);
    d->SetLastConnectTime(7);
    d->SetStatusString("Connected");
    d->SetAssignDriveLetter(1);
    d->SetDriveLetter("/mnt/s");
    d->SetUseCustomLogin(1);
    d->SetUserName("u");
    d->SetPassword("D1sk-pw");
    SCA_NetDiskList disks2;
    std::string bytes = RoundTrip([&](SCA_ConfigObj* o, SCA_ULONG f) { return disks.Serialize(o, f); },
                                  [&](SCA_ConfigObj* o) { return disks2.Deserialize(o); },
                                  [&](SCA_ConfigObj* o, SCA_ULONG f) { return disks2.Serialize(o, f); });
    EXPECT_EQ(bytes.find("D1sk-pw"), std::string::npos);
    // The disk was added as "//Server/Share". The lookup that ignores case finds it under another
    // spelling, while the exact one must not.
    EXPECT_TRUE(disks2.GetDiskNoCase("//server/SHARE", &d));
    EXPECT_FALSE(disks2.GetDisk("//server/SHARE", &d));

    SCA_BatchCommand bc("Weekly Sweep");
    bc.SetCommandId(4);
    bc.SetProcessMode(1);
    bc.AddCommand(9);
    // The command is added twice on purpose. The list keeps one entry per command, so the count
    // after the load is 1.
    bc.AddCommand(9);
    SCA_BatchHost* h = nullptr;
    ASSERT_TRUE(bc.AddHost("alpha", &h));
    h->AddShare("docs");
    h->AddShare("media");
    SCA_BatchTask* t = nullptr;
    // The task uses the id that the host was given when it was added, so the host must exist
    // first.
    ASSERT_TRUE(bc.GetTaskList()->AddTask(1, 4, 9, "Find Dups", h->GetHostId(), "alpha", &t));
    t->AddShare("docs");
    t->SetReportId(12);
    // These calls move the session, status and counters away from their starting values, so that
    // the tree comparison covers them too.
    bc.UpdateSessionId();
    bc.UpdateTasksStatus();
    bc.AddSubmittedTask();
    bc.AddCompletedTask();
    bc.AddErrorTask();
    bc.SetProcessStatus(11);
    SCA_BatchCommand bc2;
    RoundTrip([&](SCA_ConfigObj* o, SCA_ULONG f) { return bc.Serialize(o, f); },
              [&](SCA_ConfigObj* o) { return bc2.Deserialize(o); },
              [&](SCA_ConfigObj* o, SCA_ULONG f) { return bc2.Serialize(o, f); });
    EXPECT_EQ(bc2.GetCommandList()->Count(), 1u);
    // h and t are reused for the loaded copy. From here they point into bc2 and no longer into the
    // source.
    ASSERT_TRUE(bc2.GetHost("alpha", &h));
    EXPECT_EQ(h->GetShareCount(), 2u);
    ASSERT_TRUE(bc2.GetTaskList()->GetTask(1, &t));
    EXPECT_EQ(t->GetProcessTaskId(), SCA_NONE);
    EXPECT_EQ(t->GetShareCount(), 1u);

    SCA_BatchTaskList pending;
    ASSERT_TRUE(pending.AddTasksToTail(bc2.GetTaskList()));
    // The lookup goes through the second list, so it shows that the task moved over under its id
    // together with the name of its parent command.
    ASSERT_TRUE(pending.GetTask(1, &t));
    EXPECT_STREQ(t->GetParentCommandName(), "Find Dups");
}

TEST_F(RecordStoreTest, OptionRecordsRoundTripUnderTheirNames)
{
    SCA_EmailOptions mail;
    // The accented letters are written as UTF-8 bytes. The letter between them is not a
    // hexadecimal digit; one from a to f would be read as part of the escape before it.
    mail.SetSubject("Weekly report \xC3\xA9t\xC3\xA9");
    mail.SetFormat(6);
    mail.SetFlags(3);
    mail.SetSupportedFlags(7);
    mail.SetSupportedFormats(0x43);
    SCA_ConfigObj parent("Command");
    // The options are written as a named child of the parent, so the name used for reading must
    // match. An unknown name makes the read fail.
    ASSERT_TRUE(mail.Serialize(&parent, "SendReport"));
    SCA_EmailOptions mail2;
    ASSERT_TRUE(mail2.Deserialize(&parent, "SendReport"));
    EXPECT_STREQ(mail2.GetSubject(), mail.GetSubject());
    EXPECT_EQ(mail2.GetFormat(), 6u);
    EXPECT_EQ(mail2.GetFlags(), 3u);
    EXPECT_EQ(mail2.GetSupportedFlags(), 7u);
    EXPECT_EQ(mail2.GetSupportedFormats(), 0x43u);
    EXPECT_FALSE(mail2.Deserialize(&parent, "Missing"));

    SCA_LogOptions log;
    log.SetMode(2);
    log.SetFormat(5);
    log.SetHistory(9);
    SCA_LogOptions log2;
    // The log options are checked through SetContent, so this part covers copying between objects
    // and not the stored form.
    ASSERT_TRUE(log2.SetContent(&log));
    EXPECT_EQ(log2.GetMode(), 2u);
    EXPECT_EQ(log2.GetFormat(), 5u);
    EXPECT_EQ(log2.GetHistory(), 9u);

    SCA_KeyCommand key(17, "Ctrl+Shift+O");
    SCA_ConfigObj k("K");
    ASSERT_TRUE(key.Serialize(&k));
    SCA_KeyCommand key2;
    ASSERT_TRUE(key2.Deserialize(&k));
    EXPECT_EQ(key2.GetCmdId(), 17u);
    EXPECT_STREQ(key2.GetKey(), "Ctrl+Shift+O");
    // The test never sets a name, so the text has to be supplied by the record for command 17.
    EXPECT_STREQ(key2.GetName(), "OPTIONS");
}

TEST_F(RecordStoreTest, ABrokenChildFailsTheListRead)
{
    SCA_ConfigObj obj("Jobs");
    // Children of a job list are named by the job's id. A name that is not a number must make the
    // whole read fail and leave no half-read job behind.
    obj.AddConfigObj("not-an-id");
    SCA_PeriodicJobs jobs;
    EXPECT_FALSE(jobs.Deserialize(&obj));
    EXPECT_EQ(jobs.Count(), 0u);
}

// A password changed to a shorter one: the new one is accepted at once, the
// old one and its leftovers are not, and no byte of the old password stays in
// the buffer after the new one.
struct PasswordChangeCase {
    // The name becomes the last part of the test's name, so it may hold letters and digits only
    // and must be unique among the cases.
    const char* name;
    // Gives the user a new password by one particular route, so the same checks run for all of
    // them.
    std::function<void(SCA_SppUser&, const char*)> set;
};

class PasswordChangeTest : public testing::TestWithParam<PasswordChangeCase> {};

TEST_P(PasswordChangeTest, ShorterPasswordIsTheOnlyOneAcceptedAndLeavesNoTail)
{
    SCA_SppUser u("alice", nullptr, 1);
    GetParam().set(u, "a-long-old-password-1234");
    ASSERT_TRUE(u.CheckPassword("a-long-old-password-1234"));
    // The old password has 24 characters and the new one 5. If the buffer were not cleared, 18 old
    // characters would remain behind the new terminator.
    GetParam().set(u, "short");
    EXPECT_TRUE(u.CheckPassword("short"));
    EXPECT_FALSE(u.CheckPassword("a-long-old-password-1234"));
    // One guess is a prefix of the password and the next extends it by a character, so a
    // comparison that stops at the shorter text would wrongly accept one of them.
    EXPECT_FALSE(u.CheckPassword("shor"));
    EXPECT_FALSE(u.CheckPassword("short-"));
    EXPECT_FALSE(u.CheckPassword(""));
    const char* buffer = u.GetPassword();
    // The loop starts at the terminator and reads to the end of the fixed buffer. This relies on
    // GetPassword returning the record's own buffer of SCA_NAME_SIZE bytes.
    for (std::size_t i = std::strlen(buffer); i < SCA_NAME_SIZE; ++i)
        ASSERT_EQ(buffer[i], 0) << "byte " << i;
    // A text longer than the buffer never matches its cut.
    GetParam().set(u, std::string(SCA_NAME_SIZE - 1, 'p').c_str());
    EXPECT_TRUE(u.CheckPassword(std::string(SCA_NAME_SIZE - 1, 'p').c_str()));
    // Cut to the buffer, this text would equal the stored one of SCA_NAME_SIZE - 1 letters. It has
    // to be refused by its full length.
    EXPECT_FALSE(u.CheckPassword(std::string(SCA_NAME_SIZE + 5, 'p').c_str()));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PasswordChangeTest,
    testing::Values(PasswordChangeCase{"Setter", [](SCA_SppUser& u, const char* p) { u.SetPassword(p); }},
                    PasswordChangeCase{"ClearForm",
                                       [](SCA_SppUser& u, const char* p) {
                                           SCA_ConfigObj obj("User");
                                           // The object holds nothing but the password, so this
                                           // case also needs Deserialize to accept a record whose
                                           // other fields are absent.
                                           obj.AddField("Password", p);
                                           // A failed ASSERT inside a lambda leaves just the
                                           // lambda. The test goes on, and its password checks
                                           // then fail as well.
                                           ASSERT_TRUE(u.Deserialize(&obj));
                                       }},
                    PasswordChangeCase{"SealedForm",
                                       [](SCA_SppUser& u, const char* p) {
                                           // A second user seals the password and the tested user
                                           // reads it, so the sealed text must not depend on the
                                           // object that wrote it.
                                           SCA_SppUser other("alice", p, 1);
                                           SCA_ConfigObj obj("User");
                                           ASSERT_TRUE(other.Serialize(&obj, SPP_SECRET_SEALED));
                                           ASSERT_TRUE(u.Deserialize(&obj));
                                       }},
                    PasswordChangeCase{"Copy",
                                       [](SCA_SppUser& u, const char* p) {
                                           SCA_SppUser other("alice", p, 1);
                                           ASSERT_TRUE(u.SetContent(&other));
                                       }}),
    [](const testing::TestParamInfo<PasswordChangeCase>& info) { return std::string(info.param.name); });

// Every other secret of the records is cleared behind a shorter one as well.
TEST(SecretBuffers, ShorterSecretLeavesNoTailOfTheOldOne)
{
    SCA_NetShareInfo share;
    share.SetPassword("a-long-old-password-1234");
    share.SetPassword("short");
    const char* buffer = share.GetPassword();
    EXPECT_STREQ(buffer, "short");
    // Comparing the text alone would stop at the terminator, so the bytes behind it are checked
    // one by one.
    for (std::size_t i = std::strlen(buffer); i < SCA_NAME_SIZE; ++i)
        ASSERT_EQ(buffer[i], 0) << "byte " << i;
}

TEST(RecordTextBuffers, LongTextsAreCutOnACharacterBoundary)
{
    SCA_SppUser u;
    // The text is 258 + 4 = 262 bytes long. A 260-byte buffer has room for 259 and the terminator,
    // which would split the first two-byte character, so the cut must fall back to 258.
    std::string name(258, 'a');
    name += "\xC3\xA9\xC3\xA9"; // crosses the 260-byte limit inside a character
    u.SetUserName(name.c_str());
    EXPECT_EQ(std::string(u.GetUserNameA()), std::string(258, 'a'));
}

} // namespace
