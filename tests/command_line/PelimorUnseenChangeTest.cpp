// pelimor's actions on files changed between the search and the action in a
// way their size and modification time do not show: a duplicate rewritten in
// place with its time put back, an original swapped for another file of the
// same size and time. Each action type keeps the changed file's bytes,
// leaves the set as it was and ends with exit code 1.
//
// The change is made while pelimor is held between its search and its
// actions: its output goes into a pipe of one page, and the preview of the
// actions is longer than the pipe and the program's output buffer together,
// so once the preview's title has been read the program cannot get past the
// preview until the test reads on.
#include "PelimorFixture.h"
#include "SCA_DupAction.h"
#include "SCA_DupCommand.h"
#include "UnseenChange.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

using pelmr_test::UnseenChange;

constexpr char kPreviewTitle[] = "Duplicate Files Removal Actions Preview:";
// Copies of one more set, each a line of the preview: many pages of it.
constexpr int kFillerCopies = 400;

struct UnseenCase {
    SCA_ULONG actionType;
    UnseenChange change;
};

void PrintTo(const UnseenCase& c, std::ostream* os)
{
    *os << pelmr_test::ActionTypeName(c.actionType) << pelmr_test::UnseenChangeName(c.change);
}

class PelimorUnseenChangeTest : public pelmr_test::PelimorFixture, public testing::WithParamInterface<UnseenCase> {
protected:
    // A saved command over the tree, in select mode (the actions are
    // previewed; -execute_actions then runs them), keeping the copies in
    // "keep".
    void SaveCommand(const std::string& tree, SCA_ULONG actionType, const std::string& target)
    {
        EditUserConfig([&](SCA_DupConfigUser& user) {
            SCA_DupCommand command(&user);
            command.SetName("Cleanup");
            command.AddInputDir(tree.c_str());
            command.SetActionsMode(SCA_DUP_ACTIONS_SELECT);
            SCA_DupAction* action = nullptr;
            ASSERT_TRUE(command.AddAction(&action));
            action->SetOriginalMode(SCA_DUP_ORIGINAL_LOCATION);
            action->SetOriginalLocation((tree + "/keep").c_str());
            action->SetActionType(actionType);
            action->SetActionValue(target.c_str());
            SCA_ULONG id = 0;
            ASSERT_TRUE(user.GetCommandList()->AddCommand(&command, &id));
        });
    }

    // Runs pelimor with its output into a one-page pipe; between is called
    // once the preview's title has come, with the program held there. The
    // exit code (-1 when the title never came) and everything it printed.
    template <class F>
    pelmr_test::RunResult RunHeldAtPreview(const std::vector<std::string>& args, F between)
    {
        pelmr_test::RunResult r;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe2";
            return r;
        }
        EXPECT_GE(fcntl(fds[1], F_SETPIPE_SZ, 4096), 0);
        ProgramExec exec = PrepareExec(PELIMOR_PATH, args);
        pid_t pid = fork();
        if (pid == 0) {
            int in = open("/dev/null", O_RDONLY);
            if (in < 0 || dup2(in, 0) < 0 || dup2(fds[1], 1) < 0 || dup2(fds[1], 2) < 0)
                _exit(126);
            exec.Exec();
        }
        close(fds[1]);
        char buffer[4096];
        bool held = false;
        for (;;) {
            ssize_t n = read(fds[0], buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            r.out.append(buffer, static_cast<std::size_t>(n));
            if (!held && r.out.find(kPreviewTitle) != std::string::npos) {
                held = true;
                between();
            }
        }
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        r.code = held && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
};

TEST_P(PelimorUnseenChangeTest, ChangedFileKeepsItsBytesAndTheExitCodeIsOne)
{
    const UnseenCase c = GetParam();
    std::mt19937 random(7);
    std::string content(20000, '\0');
    for (char& ch : content)
        ch = static_cast<char>(random());
    fs::path org = WriteFile("tree/keep/doc.bin", content);
    fs::path dup = WriteFile("tree/copy/doc.bin", content);
    WriteFile("tree/keep/filler.txt", "filler content\n");
    for (int i = 0; i < kFillerCopies; ++i)
        WriteFile("tree/fill/filler-" + std::to_string(i) + ".txt", "filler content\n");
    fs::create_directories(Path("target"));
    const bool toTarget = c.actionType == SCA_DUP_ACTION_MOVE || c.actionType == SCA_DUP_ACTION_COMPRESS_MOVE;
    SaveCommand(Path("tree").string(), c.actionType, toTarget ? Path("target").string() : "");

    pelmr_test::RunResult r = RunHeldAtPreview({"-execute", "Cleanup", "-execute_actions"},
                                               [&] { pelmr_test::MakeUnseenChange(c.change, org, dup, content); });
    ASSERT_NE(r.code, -1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Removing Duplicate Files ...")) << r.out;
    // The other set was acted on in every case, each copy (a hard link moves
    // the kept file's ctime each time: the run's own change refuses nothing).
    for (int i = 0; i < kFillerCopies; i += kFillerCopies - 1) {
        fs::path copy = Path("tree/fill/filler-" + std::to_string(i) + ".txt");
        struct stat st {};
        if (c.actionType == SCA_DUP_ACTION_SHORTCUT)
            EXPECT_TRUE(fs::is_symlink(copy)) << copy;
        else if (c.actionType == SCA_DUP_ACTION_HARD_LINK)
            EXPECT_TRUE(lstat(copy.c_str(), &st) == 0 && st.st_nlink == static_cast<nlink_t>(kFillerCopies + 1))
                << copy;
        else
            EXPECT_FALSE(fs::exists(copy)) << copy;
    }

    const std::string orgNow = ReadFile(org);
    if (c.change == UnseenChange::None) {
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_TRUE(orgNow == content);
        const bool linked = c.actionType == SCA_DUP_ACTION_SHORTCUT || c.actionType == SCA_DUP_ACTION_HARD_LINK;
        EXPECT_EQ(fs::exists(dup), linked) << r.out;
        return;
    }
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Changed Since Search")) << r.out;
    const std::string changed = pelmr_test::OtherBytes(content);
    const bool dupChanged = c.change == UnseenChange::DuplicateRewrittenTimeKept;
    EXPECT_TRUE(orgNow == (dupChanged ? content : changed)) << "the original lost its bytes";
    ASSERT_TRUE(fs::exists(dup));
    ASSERT_FALSE(fs::is_symlink(dup));
    EXPECT_TRUE(ReadFile(dup) == (dupChanged ? changed : content)) << "the duplicate lost its bytes";
    struct stat st {};
    ASSERT_EQ(lstat(dup.c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    // Nothing of the set anywhere else: no archive, no moved copy.
    EXPECT_FALSE(fs::exists(dup.string() + ".zip"));
    EXPECT_FALSE(fs::exists(Path("target/doc.bin")));
    EXPECT_FALSE(fs::exists(Path("target/doc.bin.zip")));
    EXPECT_FALSE(fs::exists(dup.string() + ".pelimor"));
}

std::vector<UnseenCase> AllUnseenCases()
{
    std::vector<UnseenCase> cases;
    for (SCA_ULONG type : {SCA_DUP_ACTION_SHORTCUT, SCA_DUP_ACTION_DELETE, SCA_DUP_ACTION_MOVE, SCA_DUP_ACTION_COMPRESS,
                           SCA_DUP_ACTION_COMPRESS_MOVE, SCA_DUP_ACTION_HARD_LINK})
        for (UnseenChange change : {UnseenChange::None, UnseenChange::DuplicateRewrittenTimeKept,
                                    UnseenChange::OriginalSwappedSameSizeAndTime})
            cases.push_back({type, change});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryActionType, PelimorUnseenChangeTest, testing::ValuesIn(AllUnseenCases()),
                         [](const testing::TestParamInfo<UnseenCase>& info) {
                             return std::string(pelmr_test::ActionTypeName(info.param.actionType)) +
                                    pelmr_test::UnseenChangeName(info.param.change);
                         });

} // namespace
