// File task, scanner and command records: their rules and stored forms.
#include "SCA_ConfigObj.h"
#include "SCA_CopyBuffer.h"
#include "SCA_CopyCommand.h"
#include "SCA_DelCommand.h"
#include "SCA_FileScanner.h"
#include "SCA_FileScannerW.h"
#include "SCA_FileTask.h"
#include "SCA_SearchActionList.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleSize.h"
#include "SPP_ValueTrend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Exercises the records that carry work through scans and commands: file tasks, scanners, copy and
// delete commands, search actions, value trends and copy buffers. One group of tests fills a
// record, resets it or gives it too much data, and checks what is left. The other group stores a
// record in a config object, loads it into a fresh one and compares the two. The tests share no
// state, so each builds what it needs.
TEST(FileTaskTest, ResetKeepsIdsAndClearsTheRest)
{
    auto task = std::make_unique<SCA_FileTask>(1);
    task->SetId(7);
    task->SetSessionId(3);
    task->SetWorkerId(2);
    task->SetCrc(99);
    task->SetUserName("alice");
    task->SetFullName("/a/b.txt");
    // The length is passed along because a signature is binary and may hold zero bytes.
    task->SetSignature("\x01\x02\x03", 3);
    task->SetStatus(1);
    task->SetActionId(4);
    task->SetHardLinks(5);
    // The ids of the task, session and worker survive, so the record can be reused in place. The
    // argument becomes the new task type, which is why the description reads "CRC" afterwards.
    task->Reset(2);
    EXPECT_EQ(task->GetId(), 7u);
    EXPECT_EQ(task->GetSessionId(), 3u);
    EXPECT_EQ(task->GetWorkerId(), 2u);
    EXPECT_EQ(task->GetStatus(), 10u);
    EXPECT_EQ(task->GetStatusCode(), 1u);
    // Not every field goes to zero: the link count returns to 1, the action id to SCA_NONE, and
    // the status to 10 with a status code of 1.
    EXPECT_EQ(task->GetHardLinks(), 1u);
    EXPECT_EQ(task->GetActionId(), SCA_NONE);
    EXPECT_EQ(task->GetCrc(), 0u);
    EXPECT_STREQ(task->GetUserName(), "");
    EXPECT_STREQ(task->GetFullName(), "");
    EXPECT_EQ(task->GetSigLength(), 0u);
    EXPECT_STREQ(task->GetTaskDescr(), "CRC");
    // These task types have no description of their own and fall back to "ERR".
    for (SCA_ULONG type : {4u, 5u, 7u}) {
        task->SetTaskType(type);
        EXPECT_STREQ(task->GetTaskDescr(), "ERR");
    }
}

// Every text field of a used record is empty after a reset, the reference
// file's included.
TEST(FileTaskTest, ResetEmptiesEveryText)
{
    auto task = std::make_unique<SCA_FileTask>(1);
    task->SetFullName("/a/b.txt");
    task->SetFileName("b.txt");
    task->SetDirName("/a");
    task->SetFileExt("txt");
    task->SetScanRoot("/a");
    task->SetDestFileName("/c/b.txt");
    task->SetSourceSignature("00FF");
    task->SetErrorObjectName("/a/b.txt");
    std::strcpy(task->GetErrorDescription(), "denied");
    task->SetUserName("alice");
    task->SetDirUserName("bob");
    // The pointer is taken before the reset and read again after it, so the reset has to clear the
    // reference record in place and not swap in another one.
    tagSPP_FILE_INFO* ref = task->GetRefFileInfo();
    std::strcpy(ref->FullName, "/r/b.txt");
    std::strcpy(ref->FileName, "b.txt");
    std::strcpy(ref->DirName, "/r");
    std::strcpy(ref->FileExt, "txt");
    task->Reset(1);
    const char* texts[] = {task->GetFullName(),
                           task->GetFileName(),
                           task->GetDirName(),
                           task->GetFileExt(),
                           task->GetScanRoot(),
                           task->GetDestFileName(),
                           task->GetSourceSignature(),
                           task->GetErrorObjectName(),
                           task->GetErrorDescription(),
                           task->GetUserName(),
                           task->GetDirUserName(),
                           ref->FullName,
                           ref->FileName,
                           ref->DirName,
                           ref->FileExt};
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_STREQ(texts[i], "") << "text " << i;
}

TEST(FileTaskTest, TextsAndSignaturesNeverOverrun)
{
    auto task = std::make_unique<SCA_FileTask>(1);
    std::string longName(5000, 'x');
    longName += "\xC3\xA9"; // a two-byte character at the very end
    task->SetFullName(longName.c_str());
    // The name is 5002 bytes long; 4095 of them fit beside the terminator in 4096.
    EXPECT_EQ(std::string(task->GetFullName()).size(), 4095u);
    std::string ext(100, 'e');
    task->SetFileExt(ext.c_str());
    // The extension follows the same rule with a smaller limit: 63 bytes of the 100 and a
    // terminator.
    EXPECT_EQ(std::string(task->GetFileExt()).size(), 63u);
    // A cut never leaves half a character.
    std::string utf(62, 'a');
    // The text is now 64 bytes, one over the limit. Cutting at 63 would keep only the first byte
    // of the last character, so that character is dropped whole and 62 bytes remain.
    utf += "\xC3\xA9";
    task->SetFileExt(utf.c_str());
    EXPECT_EQ(std::string(task->GetFileExt()).size(), 62u);
    unsigned char sig[300] = {0};
    task->SetSignature(sig, 300);
    // A signature longer than the record can hold is cut to 260 bytes, and the stored length says
    // so.
    EXPECT_EQ(task->GetSigLength(), 260u);

    struct {
        const char* name;
        // The extension is what follows the last dot, with its case kept. A dot at the very start
        // does not count, and a dot at the end gives an empty text. The rows share one task, so
        // ".profile" must also clear the "gz" left by the row before it.
        const char* ext;
    } table[] = {{"photo.JPG", "JPG"}, {"archive.tar.gz", "gz"}, {".profile", ""}, {"README", ""}, {"a.", ""}};
    for (auto& row : table) {
        task->SetFileName(row.name);
        task->ExtractFileExtension();
        EXPECT_STREQ(task->GetFileExt(), row.ext) << row.name;
    }
}

// A worker with a fixed task count, so that the scanner's sum can be checked without any scan
// running.
class CountingWorker : public SCA_FileScannerW {
public:
    explicit CountingWorker(SCA_ULONG n) : m_n(n) {}
    SCA_ULONG GetTaskCount() override { return m_n; }

private:
    SCA_ULONG m_n;
};

TEST(FileScannerTest, FileDelayAndTaskCount)
{
    SCA_FileScanner scanner;
    // Without a command the delay is 0, and without workers the task count is 0.
    EXPECT_EQ(scanner.GetFileDelay(), 0u);
    EXPECT_EQ(scanner.GetTaskCount(), 0u);
    SCA_CopyCommand command;
    command.SetPerfMode(2);
    scanner.SetCommand(&command);
    // The delay is the command's: mode 2 of the copy command sets 50, and the scanner passes it
    // on.
    EXPECT_EQ(scanner.GetFileDelay(), 50u);
    CountingWorker a(2), b(0), c(5);
    scanner.GetScannerList()->AddItemToTail(&a);
    scanner.GetScannerList()->AddItemToTail(&b);
    scanner.GetScannerList()->AddItemToTail(&c);
    // The scanner adds up its workers: 2, 0 and 5 make 7.
    EXPECT_EQ(scanner.GetTaskCount(), 7u);
    EXPECT_EQ(scanner.GetExcludeDirs()->AddExcludeDir("/proc"), 1);
}

TEST(CopyCommandTest, PerfModeAndMetadataBits)
{
    SCA_CopyCommand command;
    struct {
        SCA_ULONG mode, file, block;
    } table[] = {{0, 0, 0}, {1, 5, 1}, {2, 50, 20}, {3, 0, 0}};
    for (auto& row : table) {
        command.SetPerfMode(row.mode);
        EXPECT_EQ(command.GetPerfMode(), row.mode);
        EXPECT_EQ(command.GetFileDelay(), row.file);
        EXPECT_EQ(command.GetBlockDelay(), row.block);
    }
    command.SetCopyMetaData(0x40 | 0x80 | 0x400 | 0x1);
    EXPECT_EQ(command.AreAdminPrivilegesRequired(), 0);
    // Turning compression off takes 0x400 out of the metadata bits and leaves the other three in
    // place.
    command.SetCompressedCopy(0);
    EXPECT_EQ(command.GetCopyMetaData(), 0x40u | 0x80u | 0x1u);
    // This bit is added to the ones already set, and it is the one that makes admin rights
    // necessary; the earlier set did not.
    command.AddMetaDataFlags(0x8);
    EXPECT_EQ(command.AreAdminPrivilegesRequired(), 1);
    command.AddInputDir("/a");
    command.GetInputs()->AddItemToTail(1u, "/a/file");
    command.AddInputDir("/b");
    SCA_ULONG dirs = 0, others = 0;
    // Inputs with element 0, as AddInputDir makes them, count as directories, and the one with
    // element 1 goes to the others.
    EXPECT_EQ(command.GetInputCounts(&dirs, &others), 1);
    EXPECT_EQ(dirs, 2u);
    EXPECT_EQ(others, 1u);
}

TEST(CommandStoreTest, DeleteCommandRoundTripWithRulesAndExcludes)
{
    SCA_DelCommand command;
    command.SetId(12);
    command.SetName("Clean temp");
    command.SetShortcut("Ctrl+T");
    command.SetDeleteCommandAfterFinish(1);
    command.SetWipe(1);
    command.SetWipeMode(3);
    command.SetPerfMode(2);
    // The delay is set after the mode and differs from the 50 that mode 2 gives elsewhere. Both
    // values must come back, so loading may not let the mode overwrite the stored delay.
    command.SetFileDelay(9);
    command.AddInputDir("/tmp/x");
    command.GetInputs()->AddItemToTail(1u, "/tmp/y.txt");
    command.GetExcludeDirs()->AddField("/tmp/x/keep", "");
    SCA_SearchRuleFactory factory(nullptr, 1);
    SCA_SearchRule* rule = nullptr;
    // The rule is created through the factory and returned by pointer. The ASSERT guards the cast
    // below, which is valid only because a size rule was asked for.
    ASSERT_EQ(command.GetSearchRules()->AddRule(&factory, SCA_RULE_SIZE, &rule, SCA_NONE, SCA_NONE), 1);
    static_cast<SCA_SearchRuleSize*>(rule)->SetLowBound(42);

    SCA_ConfigObj obj("Command");
    ASSERT_EQ(command.Serialize(&obj), 1);
    SCA_DelCommand copy;
    ASSERT_EQ(copy.Deserialize(&obj), 1);
    EXPECT_EQ(copy.GetId(), 12u);
    EXPECT_STREQ(copy.GetName(), "Clean temp");
    EXPECT_STREQ(copy.GetShortcut(), "Ctrl+T");
    EXPECT_EQ(copy.GetDeleteCommandAfterFinish(), 1);
    EXPECT_EQ(copy.GetWipe(), 1);
    EXPECT_EQ(copy.GetWipeMode(), 3u);
    EXPECT_EQ(copy.GetPerfMode(), 2u);
    EXPECT_EQ(copy.GetFileDelay(), 9u);
    EXPECT_EQ(copy.GetSearchRules()->GetRuleCount(), 1u);
    EXPECT_EQ(copy.GetExcludeDirs()->IsFieldExists("/tmp/x/keep"), 1);
    ASSERT_EQ(copy.GetInputs()->Count(), 2u);
    EXPECT_EQ(SPP_Command::IsInputExists(copy.GetInputs(), 1, "/tmp/y.txt"), 1);
    // An input is matched by element and path together, so the same path under element 0 is not
    // found.
    EXPECT_EQ(SPP_Command::IsInputExists(copy.GetInputs(), 0, "/tmp/y.txt"), 0);
    // Storing the copy again and comparing both forms catches a value that was stored but lost on
    // loading, even one with no check of its own above.
    SCA_ConfigObj again("Command");
    ASSERT_EQ(copy.Serialize(&again), 1);
    EXPECT_EQ(obj.IsEqual(&again), 1);
}

TEST(SearchActionTest, TypeNamesListCopyAndStore)
{
    EXPECT_STREQ(SCA_SearchAction::GetActionTypeName(0), "EMAIL-HTML");
    EXPECT_STREQ(SCA_SearchAction::GetActionTypeName(14), "EMAIL-JSON");
    // Type 14 is the last one with a name; from 15 on, the number checked here gives "INV".
    EXPECT_STREQ(SCA_SearchAction::GetActionTypeName(15), "INV");
    SCA_SearchActionList list;
    SCA_SearchAction action;
    action.SetActionId(3);
    action.SetActionType(13);
    action.SetActionValue("/reports/out.json");
    action.SetEnable(0);
    ASSERT_EQ(list.AddAction(&action), 1);
    // The same object is changed and added a second time. The list keeps its own copy of each,
    // since ids 3 and 5 are both found later.
    action.SetActionId(5);
    ASSERT_EQ(list.AddAction(&action), 1);
    SCA_SearchActionList copy;
    copy = list;
    SCA_SearchAction* found = nullptr;
    // The assigned list answers lookups by id for itself; id 4 was not added, so that lookup
    // returns 0.
    ASSERT_EQ(copy.GetAction(5, &found), 1);
    EXPECT_STREQ(found->GetActionValue(), "/reports/out.json");
    EXPECT_EQ(copy.GetAction(4, &found), 0);

    SCA_ConfigObj obj("ActionList");
    ASSERT_EQ(list.Serialize(&obj), 1);
    SCA_SearchActionList back;
    ASSERT_EQ(back.Deserialize(&obj), 1);
    ASSERT_EQ(back.Count(), 2u);
    ASSERT_EQ(back.GetAction(3, &found), 1);
    // The action was stored switched off and has to stay so after loading.
    EXPECT_EQ(found->GetEnable(), 0);
    EXPECT_EQ(found->GetActionType(), 13u);
}

TEST(ValueTrendTest, ValuesRoundTrip)
{
    SPP_ValueTrend trend;
    trend.SetStatusCode(2);
    // The fractions used here are exact in binary, so a difference after loading would come from
    // the storing and not from the numbers themselves.
    trend.SetStatusTrend(-1.25);
    trend.SetTrendString("Falling");
    trend.AddValue(100, 1.5);
    trend.AddValue(200, 2.75);
    ASSERT_NE(trend.GetLastValue(), nullptr);
    EXPECT_EQ(trend.GetLastValue()->AbsTime, 200u);
    SCA_ConfigObj obj("SpaceTrend");
    ASSERT_EQ(trend.Serialize(&obj), 1);
    SPP_ValueTrend back;
    ASSERT_EQ(back.Deserialize(&obj), 1);
    EXPECT_EQ(back.GetStatusCode(), 2u);
    EXPECT_DOUBLE_EQ(back.GetStatusTrend(), -1.25);
    EXPECT_STREQ(back.GetTrendString(), "Falling");
    ASSERT_EQ(back.GetValues()->Count(), 2u);
    // The last value is still 2.75, so the order of the values survives the round trip along with
    // their count.
    EXPECT_DOUBLE_EQ(back.GetLastValue()->Value, 2.75);
}

TEST(CopyBufferTest, ActiveLengthStaysInsideTheBuffer)
{
    SCA_CopyBuffer buffer(4096);
    ASSERT_EQ(buffer.GetStatus(), 1u);
    ASSERT_NE(buffer.GetDataBuffer(), nullptr);
    // A length beyond the 4096 bytes allocated is cut to that size, so code that trusts the active
    // length does not read past the end.
    buffer.SetActiveLength(10000);
    EXPECT_EQ(buffer.GetActiveLength(), 4096u);
    buffer.SetDestFileName("/dest/file");
    EXPECT_STREQ(buffer.GetDestFileName(), "/dest/file");
}

} // namespace
