// Saved report files (versions "1.0" to "4.0") and the configuration-tree
// form: round trips with hostile names, old versions written by hand, and
// files that must be refused.
#include "SCA_DupReport.h"
#include "SCA_StringStor.h"
#include "SCA_Time.h"
#include "TestCaseName.h"
#include "TestSandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using pelmr_test::ReportCatcher;
using pelmr_test::Sandbox;

// Names a file system allows that break naive line formats.
const char* const kHostileNames[] = {
    "plain.txt",
    " leading blank",
    "   three leading",
    "trailing blank ",
    "in ner  blanks",
    "\"quoted\" 'name'",
    "line\nfeed",
    "carriage\rreturn",
    "tab\there",
    "back\\slash",
    "\xff\xfe not utf-8 \x80",
    "4294967295",
    "-1",
    "\\n literal",
    "%s %d %lu",
    "\x01\x02\x7f",
};
// Serves as the modulus when BuildReport picks names. With 16 entries, set 15 takes entries 15 and
// 0, so the pick wraps round and cannot run past the table.
constexpr std::size_t kHostileCount = sizeof(kHostileNames) / sizeof(kHostileNames[0]);

// All six are absolute and have no ".." component, because the loader refuses such paths. Their
// blanks, line end, backslash and non-UTF-8 bytes still test how the path table is written.
const char* const kHostileDirs[] = {
    "/", "/data/with blank", "/data/ lead", "/data/new\nline", "/data/\xff\xfe", "/data/back\\slash",
};

// A report shaped like a search result: `sets` sets of 2 to 5 files with
// hostile names (several files of a set share a name), action values with
// blanks and line ends, sets without signature or original.
void BuildReport(SCA_DupReport& r, SCA_ULONG sets)
{
    // The three times differ by one unit, so a loader that mixes up two of them, or passes them
    // through a double, gives a state tree that no longer compares equal.
    r.SetAbsTime(133500000000000001ull);
    r.SetStartTime(133500000000000002ull);
    r.SetStopTime(133500000000000003ull);
    r.SetProcessTime(123456789);
    // The fraction .25 is exact in binary, so a difference after loading comes from the stored
    // text and not from the literal.
    r.SetFilesPerSec(98765.25);
    r.SetProcessStatus(1);
    r.SetStatusString("Operation \"Completed\"\nsecond line");
    r.SetDate("2024/02/29");
    r.SetTime("23:59:59");
    r.SetGlobalId("GID-0123456789");
    r.SetHostName("host name");
    r.SetUserName(" user\xff");
    r.SetReportTitle("Title  with  blanks");
    r.SetCommandName("cmd\nline");
    r.SetSignatureType(6);
    // An empty label next to a 3000 character comment covers both ends of the text lengths that
    // the state has to carry.
    r.SetLabel("");
    r.SetComment(std::string(3000, 'c').c_str());
    r.SetTotalDirs(11);
    r.SetTotalFiles(22);
    // Larger than 4294967295, so a 32-bit step anywhere in saving or loading would cut it.
    r.SetTotalSpace(33000000000ull);
    r.SetExcludedDirs(4);
    r.SetExcludedFiles(5);
    r.SetExcludedSpace(6);
    r.SetMaxDisplaySet(777);
    r.SetShowUsers(1);
    r.SetInputDescription("in desc");
    r.SetInputSignature("in sig");
    // The second input carries a different number from its neighbours and a line end in its path.
    // StateOnlyLoad relies on these three entries and on their order.
    r.GetInputs()->AddItemToTail(SCA_ULONG{0}, "/data/with blank");
    r.GetInputs()->AddItemToTail(SCA_ULONG{1}, "/data/one file\n.txt");
    r.GetInputs()->AddItemToTail(SCA_ULONG{0}, "//server/share");

    // AddUser hands back the new record through its second argument. The first user gets a file of
    // 100 bytes and the second none, so the two records differ in their totals as well as in their
    // names.
    SCA_UserInfo* user = nullptr;
    r.GetUserList()->AddUser("root", &user);
    user->AddFile(100);
    r.GetUserList()->AddUser("user with blank\n", &user);

    // Holds the path ids in the order of kHostileDirs, so the files below can name a directory by
    // index without assuming which ids the path table gives out.
    std::vector<SCA_ULONG> dirs;
    for (const char* d : kHostileDirs)
        dirs.push_back(r.GetPathHash()->GetPathId(d));

    // The variations below repeat with periods 4, 5, 7 and 16, so the loop mixes them. Set 34, for
    // example, has neither a signature nor a selection, since 34 % 5 is 4 and 34 % 7 is 6.
    for (SCA_ULONG s = 0; s < sets; ++s) {
        SCA_DupSet* set = nullptr;
        // A fatal assertion returns from this function only. The calling test goes on with a
        // half-built report, but is already marked as failed.
        ASSERT_EQ(r.AddSet(&set), 1);
        // Gives each set its own size: 1000 for set 0, 8919 for set 1, 79183081 for set 9999. A
        // set that comes back with its neighbour's size is therefore noticed.
        SCA_UINT64 size = 1000 + s * 7919ull;
        set->SetFileSize(size);
        // Sets 4, 9, 14 and so on keep an empty signature, which leaves an empty field in the
        // middle of the saved set line.
        if (s % 5 != 4) {
            char sig[65];
            // 16 hex digits and 48 zeros make 64 characters, which with the terminator fill the
            // buffer exactly. Set 1 starts with 000000009E3779B1. Widening either part needs a
            // larger buffer.
            std::snprintf(sig, sizeof(sig), "%016llX%048d", static_cast<unsigned long long>(s) * 2654435761ull, 0);
            set->SetSignature(sig);
        }
        // Cycles through 2, 3, 4 and 5 files, so four sets in a row hold 14 files.
        SCA_ULONG files = 2 + s % 4;
        for (SCA_ULONG i = 0; i < files; ++i) {
            SCA_DupFile* f = nullptr;
            ASSERT_EQ(set->AddFile(SCA_NONE, &f), 1);
            // Files 0, 2 and 4 of a set share one name and files 1 and 3 share the next one in the
            // table. The loader must therefore not use the name as a key within a set.
            f->SetName(kHostileNames[(s + (i % 2)) % kHostileCount]);
            f->SetFileSize(size);
            f->SetCreationDate(130000000000000000ull + s * 3 + i);
            // Modification times fall with the file index while creation and access times rise, so
            // the order by date depends on the field used. In a set of two files, file 0 gets base
            // + 2 and file 1 base + 1.
            f->SetModificationDate(131000000000000000ull + s * 5 + (files - i));
            f->SetAccessDate(132000000000000000ull + s + i);
            f->SetUserId(i % 2);
            // A set has at most five files and there are six directories, so files that share a
            // name within a set always lie in different directories.
            f->SetPathId(dirs[(s + i) % dirs.size()]);
            f->SetAttributes(0x20u | i);
            r.AddDupFiles();
            r.AddDiskSpace(size);
        }
        // The loop counted all files of the set. One file and its size are taken back, so the
        // report's totals hold just the surplus copies: set 0 with two files of 1000 bytes adds
        // one file and 1000 bytes.
        r.SetDupFiles(r.GetDupFiles() - 1);
        r.SetDiskSpace(r.GetDiskSpace() - size);
        // Unlike the report's total, the set's own disk space covers all its files, 2000 bytes for
        // set 0. The loader works it out as size times file count, so another value here would not
        // survive a file round trip.
        set->SetDiskSpace(size * files);
        r.AddDupSets();
        // Sets 6, 13, 20 and so on skip the selection, so the loader also meets sets whose
        // original file id is the "none" value.
        if (s % 7 != 6)
            set->SelectNewestDuplicates();
        // The four cases give a value with outer blanks and a line end, a type without a value, a
        // value with quotes and a non-UTF-8 byte, and no action at all.
        switch (s % 4) {
        case 0:
            set->SetActionType(3);
            set->SetActionValue("  /move to\nhere ");
            break;
        case 1: set->SetActionType(2); break;
        case 2:
            set->SetActionType(5);
            set->SetActionValue("/dir with \"quotes\" \xff");
            break;
        default: break; // no action
        }
    }
    // Must come after the loop, once the selection flags are set. Loading from a file recounts the
    // selected files from those flags, so the source report needs matching counters to compare
    // equal.
    r.UpdateSelectedCounters();
}

// Every stored field of two reports, compared.
void ExpectSameReport(SCA_DupReport& a, SCA_DupReport& b, bool withSets = true)
{
    SCA_ConfigObj sa("s"), sb("s");
    // The state object holds every stored description field and the inputs.
    SCA_ConfigObj ta("t"), tb("t");
    // Both reports are written to trees in the same way and the State objects are compared, so a
    // field added to the state is covered here without a check of its own.
    ASSERT_EQ(a.Save(&ta, nullptr), 1);
    ASSERT_EQ(b.Save(&tb, nullptr), 1);
    SCA_ConfigObj *stA = nullptr, *stB = nullptr;
    ta.GetField("State", &stA);
    tb.GetField("State", &stB);
    EXPECT_EQ(stA->IsEqualTree(stB), 1);
    // The tree comparison only tells equal from different, and a value that Save leaves out would
    // be absent on both sides. These getters read the reports directly and show which value
    // differs.
    EXPECT_EQ(a.GetInputs()->Count(), b.GetInputs()->Count());
    EXPECT_DOUBLE_EQ(a.GetFilesPerSec(), b.GetFilesPerSec());
    EXPECT_STREQ(a.GetComment(), b.GetComment());

    // The owner lists are compared through their serialized form, which covers what the list
    // itself chooses to store.
    SCA_ConfigObj ua("u"), ub("u");
    a.GetUserList()->Serialize(&ua);
    b.GetUserList()->Serialize(&ub);
    EXPECT_EQ(ua.IsEqualTree(&ub), 1);
    // A state-only load leaves the path table and the sets empty, so for such a load the
    // comparison has to end here although the source report has both.
    if (!withSets)
        return;
    // Equal counts together with the walk below prove the tables equal in both directions. Without
    // the count check, extra paths in b would go unnoticed.
    ASSERT_EQ(a.GetPathHash()->GetPathCount(), b.GetPathHash()->GetPathCount());
    a.GetPathHash()->ForEachPath([&](SCA_ULONG id, const char* path) {
        // Inside the lambda a fatal assertion leaves just this call: the text comparison for that
        // id is skipped and the walk goes on with the next path.
        ASSERT_NE(b.GetPathHash()->GetPath(id), nullptr);
        EXPECT_STREQ(b.GetPathHash()->GetPath(id), path);
    });

    // Has to be fatal, because the loop below moves through both lists in step and tests only the
    // first for its end. A shorter second list would be dereferenced past its tail.
    ASSERT_EQ(a.GetDupSetCount(), b.GetDupSetCount());
    EXPECT_EQ(a.GetSelectedFiles(), b.GetSelectedFiles());
    EXPECT_EQ(a.GetSelectedSpace(), b.GetSelectedSpace());
    auto* sib = b.GetSetList()->GetHead();
    for (auto* sia = a.GetSetList()->GetHead(); sia; sia = sia->next, sib = sib->next) {
        SCA_DupSet* x = sia->element;
        SCA_DupSet* y = sib->element;
        // The id that the list files the set under and the id in the set itself are two values.
        // GetSet looks sets up by id, so both have to agree after loading.
        ASSERT_EQ(sia->id, sib->id);
        ASSERT_EQ(x->GetSetId(), y->GetSetId());
        EXPECT_EQ(x->GetFileSize(), y->GetFileSize());
        EXPECT_EQ(x->GetDiskSpace(), y->GetDiskSpace());
        EXPECT_STREQ(x->GetSignature(), y->GetSignature());
        EXPECT_EQ(x->GetActionType(), y->GetActionType());
        EXPECT_STREQ(x->GetActionValue(), y->GetActionValue());
        // Fatal for the same reason as the set count: the file lists are walked in step and only
        // x's list is tested for its end.
        ASSERT_EQ(x->GetFileCount(), y->GetFileCount());
        // The two originals belong to different reports, so their pointers can never match. First
        // both must be present or both absent, then their file ids are compared.
        EXPECT_EQ(x->GetOriginalFile() == nullptr, y->GetOriginalFile() == nullptr);
        if (x->GetOriginalFile() && y->GetOriginalFile()) {
            EXPECT_EQ(x->GetOriginalFile()->GetFileId(), y->GetOriginalFile()->GetFileId());
        }
        SCA_DupFileItem* fy = y->GetFileList()->GetHead();
        for (SCA_DupFileItem* fx = x->GetFileList()->GetHead(); fx; fx = fx->next, fy = fy->next) {
            SCA_DupFile* f = fx->element;
            SCA_DupFile* g = fy->element;
            ASSERT_EQ(fx->id, fy->id);
            EXPECT_EQ(f->GetFileId(), g->GetFileId());
            // A file without a name returns a null pointer. Replacing null by a fixed text keeps
            // it apart from an empty name and gives a readable message when the two sides differ.
            EXPECT_STREQ(f->GetName() ? f->GetName() : "<none>", g->GetName() ? g->GetName() : "<none>");
            EXPECT_EQ(f->GetSelected(), g->GetSelected());
            EXPECT_EQ(f->GetCreationDate(), g->GetCreationDate());
            EXPECT_EQ(f->GetModificationDate(), g->GetModificationDate());
            EXPECT_EQ(f->GetAccessDate(), g->GetAccessDate());
            EXPECT_EQ(f->GetFileSize(), g->GetFileSize());
            EXPECT_EQ(f->GetUserId(), g->GetUserId());
            EXPECT_EQ(f->GetPathId(), g->GetPathId());
            EXPECT_EQ(f->GetAttributes(), g->GetAttributes());
            // Ends the whole comparison at the first file that differs. A shifted field in a
            // report of 10000 sets would otherwise print several messages for each of its 35000
            // files.
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// Fixture for the file form of a report. Save writes version "4.0", so tests of older versions and
// of malformed content compose their files with WriteHandFile, while the round trips use Save and
// Load on one sandbox path.
class SCA_DupReportStore : public Sandbox {
protected:
    // The default name lets the save and the load of one test meet at the same file without
    // passing the path around.
    std::string File(const char* name = "report_000001.bkr") { return Path(name).string(); }

    // A report file written line by line: the state, the owners and the path
    // table through their own writers, then the given set-list strings.
    std::string WriteHandFile(const std::function<void(SCA_ConfigObj&)>& state,
                              const std::vector<std::string>& setLines)
    {
        // The loader expects four sections in this order: state, owners, path table, set list.
        // Each call uses the same file name, so a test that needs two files must load the first
        // before it writes the second.
        std::string path = File("hand.bkr");
        SCA_StringStor store;
        // The function returns a string, so fatal assertions cannot be used here. A failed step is
        // recorded and the writing goes on.
        EXPECT_EQ(store.Create(path.c_str()), 1);
        SCA_ConfigObj o("DupState");
        state(o);
        EXPECT_EQ(o.Serialize(&store), 1);
        SCA_UserList users;
        // Added in this order, alice is user 0 and bob is user 1. The file lines in the tests
        // refer to owners and paths by these numbers.
        users.AddUser("alice", nullptr);
        users.AddUser("bob", nullptr);
        EXPECT_EQ(users.Serialize(&store), 1);
        SPP_PathHash paths;
        paths.AddPath(0, "/home/alice");
        paths.AddPath(1, "/home/bob/old files");
        EXPECT_EQ(paths.Serialize(&store), 1);
        for (const std::string& line : setLines)
            EXPECT_EQ(store.WriteRaw(line.data(), line.size()), 1);
        // The store is closed before the path is returned, so the test's Load opens a finished
        // file.
        EXPECT_EQ(store.Close(), 1);
        return path;
    }
};

TEST_F(SCA_DupReportStore, HostileReportRoundTripsThroughTheFile)
{
    // 10000 sets of 2 to 5 files give 35000 files, and all variations of BuildReport meet many
    // times over.
    SCA_DupReport a(nullptr, nullptr, nullptr);
    BuildReport(a, 10000);
    SCA_ULONG error = 0;
    ASSERT_EQ(a.Save(File().c_str(), nullptr, &error), 1);
    EXPECT_EQ(a.IsSaved(), 1);

    SCA_DupReport b(nullptr, nullptr, nullptr);
    // The third argument 1 asks for the sets as well; with 0 just the state is read, as
    // StateOnlyLoad shows.
    ASSERT_EQ(b.Load(File().c_str(), nullptr, 1, &error), 1);
    EXPECT_EQ(b.IsLoaded(), 1);
    EXPECT_STREQ(b.GetVersion(), "4.0");
    // After a load the processed counter holds the number of files read, which must equal the
    // number in the source report.
    EXPECT_EQ(b.GetProcessedFiles(), a.CalcCurrentDupFileCount());
    ExpectSameReport(a, b);

    // Loaded sets are found by id and behave like built ones.
    SCA_DupSet* set = nullptr;
    // Set ids count from 0, so 9999 is the last of the 10000 sets.
    ASSERT_EQ(b.GetSet(9999, &set), 1);
    EXPECT_EQ(set->GetSetId(), 9999u);
    EXPECT_EQ(b.DeleteSet(9999), 1);
    SCA_DupSet* added = nullptr;
    ASSERT_EQ(b.AddSet(&added), 1);
    // Looks the new set up under the id it reports for itself. The test leaves open whether the
    // deleted id 9999 is given out again.
    EXPECT_EQ(b.GetSet(added->GetSetId(), &set), 1);
    EXPECT_EQ(set, added);
}

TEST_F(SCA_DupReportStore, HostileReportRoundTripsThroughTheTree)
{
    SCA_DupReport a(nullptr, nullptr, nullptr);
    BuildReport(a, 10000);
    SCA_ConfigObj tree("Report");
    ASSERT_EQ(a.Save(&tree, nullptr), 1);
    // Writing to a tree does not mark the report as saved; only the file form does that.
    EXPECT_EQ(a.IsSaved(), 0);
    // The state has to be the first child of the tree, so the order in which Save adds its parts
    // is checked too and not just their presence.
    SCA_ConfigObj* child = tree.GetHead() ? static_cast<SCA_ConfigObj*>(tree.GetHead()) : nullptr;
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(child->GetName(), "State");

    // Through a configuration file as well, as a client would receive it.
    std::string path = File("tree.cfg");
    ASSERT_EQ(tree.Save(path.c_str(), 1, 1), 1);
    SCA_ConfigObj back("Report");
    ASSERT_EQ(back.Load(path.c_str()), 1);

    SCA_DupReport b(nullptr, nullptr, nullptr);
    ASSERT_EQ(b.Load(&back, nullptr), 1);
    EXPECT_EQ(b.IsLoaded(), 1);
    ExpectSameReport(a, b);
}

TEST_F(SCA_DupReportStore, EmptyReportWritesACountOfZero)
{
    SCA_DupReport a(nullptr, nullptr, nullptr);
    SCA_ULONG error = 0;
    ASSERT_EQ(a.Save(File().c_str(), nullptr, &error), 1);
    std::string text = ReadFile(File());
    // An empty report still ends with a set count line. Without it the loader would refuse the
    // file, as the "missing set count" case shows.
    EXPECT_EQ(text.substr(text.size() - 2), "0\n");
    SCA_DupReport b(nullptr, nullptr, nullptr);
    ASSERT_EQ(b.Load(File().c_str(), nullptr, 1, &error), 1);
    EXPECT_EQ(b.GetDupSetCount(), 0u);
}

TEST_F(SCA_DupReportStore, SetLinesKeepEmptySignaturesAndLeadingBlanks)
{
    SCA_DupReport a(nullptr, nullptr, nullptr);
    SCA_DupSet* set = nullptr;
    a.AddSet(&set);
    set->SetFileSize(10);
    set->SetActionType(3);
    set->SetActionValue("  /spaced target");
    // Disk space is not among the fields of the set line checked below. The value 20 comes back
    // only because the loader multiplies size 10 by two files.
    set->SetDiskSpace(20);
    SCA_DupFile* f = nullptr;
    set->AddFile(SCA_NONE, &f);
    f->SetName("  two leading");
    f->SetFileSize(10);
    set->AddFile(SCA_NONE, &f); // a file without a name
    f->SetFileSize(10);
    ASSERT_EQ(a.Save(File().c_str(), nullptr, nullptr), 1);
    std::string text = ReadFile(File());
    // The fields are id 0, size 10, an empty signature between two blanks, original 4294967295 for
    // none, action type 3, then the value after one separating blank. The value's own two blanks
    // make three in a row. The file count follows on its own line.
    EXPECT_NE(text.find("\n0 10  4294967295 3   /spaced target\n2\n"), std::string::npos);

    SCA_DupReport b(nullptr, nullptr, nullptr);
    ASSERT_EQ(b.Load(File().c_str(), nullptr, 1, nullptr), 1);
    ExpectSameReport(a, b);
    ASSERT_EQ(b.GetSet(0, &set), 1);
    EXPECT_STREQ(set->GetSignature(), "");
    EXPECT_EQ(set->GetOriginalFile(), nullptr);
    EXPECT_STREQ(set->GetFileList()->GetHead()->element->GetName(), "  two leading");
    // A missing name must come back as null and not as an empty string.
    EXPECT_EQ(set->GetFileList()->GetTail()->element->GetName(), nullptr);
}

TEST_F(SCA_DupReportStore, StateOnlyLoad)
{
    SCA_DupReport a(nullptr, nullptr, nullptr);
    BuildReport(a, 20);
    ASSERT_EQ(a.Save(File().c_str(), nullptr, nullptr), 1);
    SCA_DupReport b(nullptr, nullptr, nullptr);
    ASSERT_EQ(b.Load(File().c_str(), nullptr, 0, nullptr), 1);
    EXPECT_EQ(b.IsLoaded(), 1);
    EXPECT_EQ(b.GetDupSetCount(), 0u);
    EXPECT_EQ(b.GetPathHash()->GetPathCount(), 0u);
    // Passes false because b has neither paths nor sets; state, inputs and owners still have to
    // match.
    ExpectSameReport(a, b, false);
    EXPECT_EQ(b.GetInputs()->Count(), 3u);
    // Checks that the number stays with its own path: the second input is the one stored with 1.
    EXPECT_EQ(b.GetInputs()->GetHead()->next->element, 1u);
    EXPECT_STREQ(b.GetInputs()->GetHead()->next->name, "/data/one file\n.txt");
    // The results summary is rebuilt from the state.
    EXPECT_STREQ(b.GetResults()->GetFieldText("Host Name"), "host name");
    EXPECT_STREQ(b.GetResults()->GetFieldText("Report ID"), "GID-0123456789");
}

TEST_F(SCA_DupReportStore, LongCommentComesBackWhole)
{
    SCA_DupReport a(nullptr, nullptr, nullptr);
    // 4095 characters and a terminator make 4096 bytes. The comparison at the end is by content
    // and length, so a comment cut by even one character fails.
    std::string comment(4095, 'k');
    a.SetComment(comment.c_str());
    ASSERT_EQ(a.Save(File().c_str(), nullptr, nullptr), 1);
    SCA_DupReport b(nullptr, nullptr, nullptr);
    ASSERT_EQ(b.Load(File().c_str(), nullptr, 1, nullptr), 1);
    EXPECT_EQ(b.GetComment(), comment);
}

TEST_F(SCA_DupReportStore, HandWrittenVersion1)
{
    // A version "1.0" set line has id, size, original id, action type and value, but no signature.
    // A file line has id, selection flag, three calendar times of six numbers, two ids for owner
    // and path, and the name. Attributes are absent and read as 0.
    std::string path = WriteHandFile(
        [](SCA_ConfigObj& o) {
            o.AddField("FileType", SCA_LONG{201});
            o.AddField("Version", "1.0");
            o.AddField("DupSets", SCA_ULONG{1});
            o.AddField("DupFiles", SCA_ULONG{1});
            o.AddField("InputDir", "/home");
        },
        {"1", "4 2048 1 3 /backup dir", "2", "0 0 2009 3 14 15 9 26 2010 1 2 3 4 5 2011 12 31 23 59 59 0 0 notes.txt",
         "1 5 2009 3 14 15 9 26 2009 3 14 15 9 27 2009 3 14 15 9 28 1 1  spaced name"});
    SCA_DupReport r(nullptr, nullptr, nullptr);
    ASSERT_EQ(r.Load(path.c_str(), nullptr, 1, nullptr), 1);
    EXPECT_STREQ(r.GetVersion(), "1.0");
    ASSERT_EQ(r.GetDupSetCount(), 1u);
    SCA_DupSet* set = nullptr;
    ASSERT_EQ(r.GetSet(4, &set), 1);
    EXPECT_EQ(set->GetFileSize(), 2048u);
    // The file stores no disk space for the set: 2 files of 2048 bytes give 4096.
    EXPECT_EQ(set->GetDiskSpace(), 4096u);
    EXPECT_STREQ(set->GetSignature(), "");
    EXPECT_EQ(set->GetActionType(), 3u);
    EXPECT_STREQ(set->GetActionValue(), "/backup dir");
    SCA_DupFile* f = nullptr;
    ASSERT_EQ(set->GetFile(0, &f), 1);
    SCA_UINT64 want = 0;
    // The expected times come from the library's own calendar conversion, so the test does not
    // depend on the unit or the epoch of absolute times.
    ASSERT_EQ(SCA_CalcAbsTimeEx(2009, 3, 14, 15, 9, 26, &want), 1);
    EXPECT_EQ(f->GetCreationDate(), want);
    ASSERT_EQ(SCA_CalcAbsTimeEx(2010, 1, 2, 3, 4, 5, &want), 1);
    EXPECT_EQ(f->GetModificationDate(), want);
    ASSERT_EQ(SCA_CalcAbsTimeEx(2011, 12, 31, 23, 59, 59, &want), 1);
    EXPECT_EQ(f->GetAccessDate(), want);
    EXPECT_EQ(f->GetAttributes(), 0u);
    EXPECT_STREQ(f->GetName(), "notes.txt");
    EXPECT_EQ(f->GetFileSize(), 2048u);
    EXPECT_EQ(set->GetOriginalFile(), nullptr == f ? nullptr : set->GetOriginalFile());
    SCA_DupFile* second = nullptr;
    ASSERT_EQ(set->GetFile(1, &second), 1);
    EXPECT_EQ(set->GetOriginalFile(), second);
    EXPECT_EQ(second->GetSelected(), 1); // any value other than 0
    EXPECT_EQ(second->GetUserId(), 1u);
    EXPECT_EQ(second->GetPathId(), 1u);
    // One blank separates the name from the field before it. The second blank in the file line
    // belongs to the name and must be kept.
    EXPECT_STREQ(second->GetName(), " spaced name");
    // Recounted from the flags on a file load.
    EXPECT_EQ(r.GetSelectedFiles(), 1u);
    // The single InputDir field of the old state becomes one entry in the input list.
    EXPECT_EQ(r.GetInputs()->Count(), 1u);
    EXPECT_STREQ(r.GetPathHash()->GetPath(1), "/home/bob/old files");
    EXPECT_STREQ(r.GetUserList()->GetUserName(1), "bob");
}

TEST_F(SCA_DupReportStore, HandWrittenVersions2And3)
{
    // "2.0": calendar times with attributes; "3.0": absolute times.
    std::string path = WriteHandFile(
        [](SCA_ConfigObj& o) {
            o.AddField("FileType", SCA_LONG{201});
            o.AddField("Version", "2.0");
        },
        {"1", "0 10 4294967295 4294967295 ", "1", "-1 0 2020 1 1 0 0 0 2020 1 1 0 0 0 2020 1 1 0 0 0 0 0 33 a"});
    SCA_DupReport r(nullptr, nullptr, nullptr);
    ASSERT_EQ(r.Load(path.c_str(), nullptr, 1, nullptr), 1);
    SCA_DupFile* f = nullptr;
    // The file line starts with id -1, which is read into an unsigned id as 4294967295. The file
    // is therefore found under SCA_NONE.
    ASSERT_EQ(r.GetSetList()->GetHead()->element->GetFile(SCA_NONE, &f), 1);
    EXPECT_EQ(f->GetAttributes(), 33u);
    EXPECT_STREQ(f->GetName(), "a");

    // Rewrites the same file and loads it into the same report object. The second load must
    // replace the first, or set 0 and the set count would still show the old content.
    path = WriteHandFile(
        [](SCA_ConfigObj& o) {
            o.AddField("FileType", SCA_LONG{201});
            o.AddField("Version", "3.0");
            o.AddField("AbsTime", SCA_UINT64{132000000000000000ull});
            // Deliberately disagrees with the file lines, of which two have their selection flag
            // set.
            o.AddField("SelectedFiles", SCA_ULONG{9});
        },
        {"2", "0 100 1 6 ", "2", "0 1 11 12 13 0 0 1 first", "1 0 21 22 23 1 1 2 second", "7 5 4294967295 1 /to", "1",
         "3 1 31 32 33 0 1 16 third file"});
    ASSERT_EQ(r.Load(path.c_str(), nullptr, 1, nullptr), 1);
    EXPECT_STREQ(r.GetVersion(), "3.0");
    EXPECT_EQ(r.GetAbsTime(), 132000000000000000ull);
    ASSERT_EQ(r.GetDupSetCount(), 2u);
    SCA_DupSet* set = nullptr;
    ASSERT_EQ(r.GetSet(0, &set), 1);
    EXPECT_EQ(set->GetActionType(), 6u);
    EXPECT_STREQ(set->GetActionValue(), "");
    ASSERT_NE(set->GetOriginalFile(), nullptr);
    // The set line "0 100 1 6 " names file 1 as the original. It ends in a blank because the
    // action value is empty.
    EXPECT_STREQ(set->GetOriginalFile()->GetName(), "second");
    ASSERT_EQ(set->GetFile(0, &f), 1);
    EXPECT_EQ(f->GetCreationDate(), 11u);
    EXPECT_EQ(f->GetModificationDate(), 12u);
    EXPECT_EQ(f->GetAccessDate(), 13u);
    EXPECT_EQ(f->GetAttributes(), 1u);
    ASSERT_EQ(r.GetSet(7, &set), 1);
    EXPECT_EQ(set->GetOriginalFile(), nullptr);
    EXPECT_STREQ(set->GetActionValue(), "/to");
    ASSERT_EQ(set->GetFile(3, &f), 1);
    EXPECT_STREQ(f->GetName(), "third file");
    EXPECT_EQ(f->GetAttributes(), 16u);
    // The stored count gives way to the files' flags.
    EXPECT_EQ(r.GetSelectedFiles(), 2u);
    // File 0 of set 0 adds 100 bytes and file 3 of set 7 adds 5.
    EXPECT_EQ(r.GetSelectedSpace(), 105u);
}

// One file that Load has to refuse. The text in what also becomes the test's name, a null fileType
// or version leaves that field out of the state, and message is text that must appear among the
// reported messages.
struct RefusedReportCase {
    const char* what;
    const char* fileType;
    const char* version;
    std::vector<std::string> lines;
    const char* message;
};

class SCA_DupReportRefused : public SCA_DupReportStore, public testing::WithParamInterface<RefusedReportCase> {};

TEST_P(SCA_DupReportRefused, LoadFailsAndSaysWhy)
{
    const RefusedReportCase& c = GetParam();
    std::string path = WriteHandFile(
        [&](SCA_ConfigObj& o) {
            // The file type is stored as text here, while the tests above store a number. Cases
            // with "201" get past the type check and fail later with another message, so the
            // loader takes both forms.
            if (c.fileType)
                o.AddField("FileType", c.fileType);
            if (c.version)
                o.AddField("Version", c.version);
            o.AddField("InputDir", "/x");
        },
        c.lines);
    SCA_DupReport r(nullptr, nullptr, nullptr);
    // Created after the file is written and before the load, so the messages searched are those of
    // Load.
    ReportCatcher catcher;
    EXPECT_EQ(r.Load(path.c_str(), nullptr, 1, nullptr), 0) << c.what;
    EXPECT_TRUE(catcher.HasText(c.message)) << c.what;
    EXPECT_EQ(r.IsLoaded(), 0);
}

// The set list cases differ from a readable file in one point: a count of 2 with one file line,
// the size "1x", a file name that would lead out of its directory, or id 0 used by two sets. The
// first four cases fail on the state alone.
INSTANTIATE_TEST_SUITE_P(
    Files, SCA_DupReportRefused,
    testing::Values(
        RefusedReportCase{"file type 200", "200", "4.0", {"0"}, "Unable to load results file (Invalid File Type)."},
        RefusedReportCase{"no file type", nullptr, "4.0", {"0"}, "Unable to load results file (Invalid File Type)."},
        RefusedReportCase{"unknown version", "201", "5.0", {"1", "0 1 X 0 0 ", "0"}, "Error loading results file - "},
        RefusedReportCase{"no version", "201", nullptr, {"0"}, "Error loading results file - "},
        RefusedReportCase{"missing set count", "201", "4.0", {}, "cannot read set list descriptor string"},
        RefusedReportCase{"fewer files than counted",
                          "201",
                          "4.0",
                          {"1", "0 1 X 0 0 ", "2", "0 0 1 2 3 0 0 0 a"},
                          "Cannot deserialize dup set"},
        RefusedReportCase{"bad number", "201", "4.0", {"1", "0 1x X 0 0 ", "0"}, "Cannot deserialize dup set"},
        RefusedReportCase{"name with a slash",
                          "201",
                          "4.0",
                          {"1", "0 1 X 0 0 ", "1", "0 0 1 2 3 0 0 0 ../../etc/passwd"},
                          "invalid file name"},
        RefusedReportCase{"name ..", "201", "4.0", {"1", "0 1 X 0 0 ", "1", "0 0 1 2 3 0 0 0 .."}, "invalid file name"},
        RefusedReportCase{
            "same set id twice", "201", "4.0", {"2", "0 1 X 0 0 ", "0", "0 1 Y 0 0 ", "0"}, "duplicate set id"}),
    [](const auto& info) { return pelmr_test::CaseName(info.param.what); });

TEST_F(SCA_DupReportStore, RelativeOrParentPathsAreRefused)
{
    // A path no system call takes would also outgrow the line a report file
    // has for it.
    std::string tooLong = "/" + std::string(SCA_PATH_SIZE - 1, 'd');
    for (const char* bad : {"relative/dir", "/data/../etc", "/data/..", "", tooLong.c_str()}) {
        SCA_DupReport a(nullptr, nullptr, nullptr);
        // The bad path goes second, behind a good one, so a loader that checks just the first
        // entry would not pass.
        a.GetPathHash()->AddPath(0, "/fine");
        a.GetPathHash()->AddPath(1, bad);
        // Saving accepts any path. The check belongs to loading, and the tree form below must
        // apply it as well.
        ASSERT_EQ(a.Save(File().c_str(), nullptr, nullptr), 1);
        SCA_DupReport b(nullptr, nullptr, nullptr);
        ReportCatcher catcher;
        EXPECT_EQ(b.Load(File().c_str(), nullptr, 1, nullptr), 0) << bad;
        EXPECT_TRUE(catcher.HasText("Invalid directory path in report")) << bad;

        SCA_ConfigObj tree("r");
        ASSERT_EQ(a.Save(&tree, nullptr), 1);
        EXPECT_EQ(b.Load(&tree, nullptr), 0) << bad;
    }
    // Dots inside names are fine, and so is the longest path.
    SCA_DupReport a(nullptr, nullptr, nullptr);
    // Only a component that is exactly ".." is refused. Names that merely contain two dots, and a
    // single dot, are allowed.
    a.GetPathHash()->AddPath(0, "/data/..hidden/x..y/.");
    a.GetPathHash()->AddPath(1, ("/" + std::string(SCA_PATH_SIZE - 2, 'd')).c_str());
    // A backslash takes more room wherever it is escaped, so a path of the greatest length made of
    // backslashes needs the longest line the path table can be asked to hold.
    a.GetPathHash()->AddPath(2, ("/" + std::string(SCA_PATH_SIZE - 2, '\\')).c_str());
    ASSERT_EQ(a.Save(File().c_str(), nullptr, nullptr), 1);
    SCA_DupReport b(nullptr, nullptr, nullptr);
    EXPECT_EQ(b.Load(File().c_str(), nullptr, 1, nullptr), 1);
}

TEST_F(SCA_DupReportStore, AnInputLongerThanAPathIsRefused)
{
    // The two lengths lie on either side of the limit: SCA_PATH_SIZE - 1 characters leave room for
    // a terminator, SCA_PATH_SIZE do not.
    for (std::size_t length : {SCA_PATH_SIZE - 1, SCA_PATH_SIZE}) {
        SCA_DupReport a(nullptr, nullptr, nullptr);
        ASSERT_TRUE(a.GetInputs()->AddItemToTail(0, ("/" + std::string(length - 1, 'i')).c_str()));
        ASSERT_EQ(a.Save(File().c_str(), nullptr, nullptr), 1);
        int fits = length < SCA_PATH_SIZE ? 1 : 0;
        SCA_DupReport b(nullptr, nullptr, nullptr);
        EXPECT_EQ(b.Load(File().c_str(), nullptr, 1, nullptr), fits) << length;
        SCA_ConfigObj tree("r");
        ASSERT_EQ(a.Save(&tree, nullptr), 1);
        EXPECT_EQ(b.Load(&tree, nullptr), fits) << length;
    }
}

TEST_F(SCA_DupReportStore, MissingFileReportsTheError)
{
    SCA_DupReport r(nullptr, nullptr, nullptr);
    ReportCatcher catcher;
    SCA_ULONG error = 0;
    EXPECT_EQ(r.Load(File("none.bkr").c_str(), nullptr, 1, &error), 0);
    EXPECT_EQ(error, 2u); // ENOENT
    EXPECT_TRUE(catcher.HasText("SCA_DupReport::Load: Cannot open (ERR:2) report file - "));
    error = 0;
    EXPECT_EQ(r.Save(File("no/such/dir/r.bkr").c_str(), nullptr, &error), 0);
    // The exact code is left open; the caller just has to get something other than 0 back.
    EXPECT_NE(error, 0u);
    EXPECT_TRUE(catcher.HasText("SCA_DupReport::Save: Cannot create (ERR:"));
}

// --- Configuration-tree form specifics.

SCA_ConfigObj* TreeWithOneFile(SCA_ConfigObj& tree, const char* value)
{
    // Starts from a tree written by Save, so everything but the added file entries is valid. The
    // report ends with this function while the callers go on using the tree.
    SCA_DupReport a(nullptr, nullptr, nullptr);
    SCA_DupSet* set = nullptr;
    a.AddSet(&set);
    set->SetFileSize(4);
    a.Save(&tree, nullptr);
    SCA_ConfigObj *sets = nullptr, *setObj = nullptr, *list = nullptr;
    tree.GetField("SetList", &sets);
    sets->GetField("0", &setObj);
    setObj->GetField("FileList", &list);
    // In the tree a file's name is the field name and its other values are the text. Two fields of
    // the same name stand for two files that share a name, so loading must walk the fields and not
    // look them up by name.
    list->AddField("same", value);
    list->AddField("same", value);
    return &tree;
}

TEST(SCA_DupReportTree, SevenTokensGiveNoAttributesSixFail)
{
    SCA_ConfigObj tree("r");
    // The seven tokens are id 3, selection flag 1, three times and two ids for owner and path. The
    // eighth token, the attributes, may be left out and then reads as 0. With six tokens an id is
    // lacking and the load fails.
    TreeWithOneFile(tree, "3 1 10 20 30 0 0");
    SCA_DupReport b(nullptr, nullptr, nullptr);
    ASSERT_EQ(b.Load(&tree, nullptr), 1);
    SCA_DupSet* set = nullptr;
    ASSERT_EQ(b.GetSet(0, &set), 1);
    ASSERT_EQ(set->GetFileCount(), 2u);
    SCA_DupFile* f = set->GetFileList()->GetHead()->element;
    EXPECT_EQ(f->GetAttributes(), 0u);
    // The file entry has no size of its own, so it takes the 4 bytes of its set.
    EXPECT_EQ(f->GetFileSize(), 4u);
    EXPECT_STREQ(f->GetName(), "same");
    EXPECT_STREQ(set->GetFileList()->GetTail()->element->GetName(), "same");

    SCA_ConfigObj six("r");
    TreeWithOneFile(six, "3 1 10 20 30 0");
    EXPECT_EQ(b.Load(&six, nullptr), 0);
}

TEST(SCA_DupReportTree, SelectedCountersComeFromTheState)
{
    SCA_DupReport a(nullptr, nullptr, nullptr);
    SCA_DupSet* set = nullptr;
    a.AddSet(&set);
    SCA_DupFile* f = nullptr;
    set->AddFile(SCA_NONE, &f);
    set->AddFile(SCA_NONE, &f);
    f->SetSelected(1);
    // One file is flagged but the stored count says 5. A tree load keeps the stored 5, whereas a
    // file load would recount the flags and give 1.
    a.SetSelectedFiles(5);
    SCA_ConfigObj tree("r");
    ASSERT_EQ(a.Save(&tree, nullptr), 1);
    SCA_DupReport b(nullptr, nullptr, nullptr);
    ASSERT_EQ(b.Load(&tree, nullptr), 1);
    EXPECT_EQ(b.GetSelectedFiles(), 5u);
}

TEST(SCA_DupReportTree, MissingPartsAreRefused)
{
    SCA_DupReport b(nullptr, nullptr, nullptr);
    ReportCatcher catcher;
    SCA_ConfigObj empty("r");
    EXPECT_EQ(b.Load(&empty, nullptr), 0);
    EXPECT_TRUE(catcher.HasText("SCA_DupReport::Load: Unable to get report state object."));

    SCA_ConfigObj wrongType("r");
    wrongType.AddConfigObj("State")->AddField("FileType", SCA_LONG{200});
    EXPECT_EQ(b.Load(&wrongType, nullptr), 0);
    EXPECT_TRUE(catcher.HasText("Unable to parse report state object (Invalid File Type)."));

    SCA_DupReport a(nullptr, nullptr, nullptr);
    for (const char* part : {"UserList", "PathHash", "SetList"}) {
        // Each round starts from a complete tree that would load, so the one part deleted is the
        // reason for the refusal.
        SCA_ConfigObj tree("r");
        ASSERT_EQ(a.Save(&tree, nullptr), 1);
        tree.DeleteField(part);
        EXPECT_EQ(b.Load(&tree, nullptr), 0) << part;
    }
}

} // namespace
