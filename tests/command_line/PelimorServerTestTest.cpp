// End-to-end tests of "pelimor -server_test": the refusals before any
// connection, a server that is not there, and (when the server program is
// built) the whole self-test against a real "pelmrs -console" on 127.0.0.1
// in its own data root.
#include "PelimorServerFixture.h"
#include "SCA_PelimorInterface.h"
#include "SPP_Config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using pelmr_test::RunResult;

// Adds a shared input tree to the server fixture. The tests follow the self-test by how far it
// gets: arguments it refuses, a port where no server was started, then a full run and a second one
// that ends at its third step.
class PelimorServerTest : public pelmr_test::PelimorServerFixture {
protected:
    // A set of three among other files: a server search that finds no
    // duplicate keeps no report to fetch.
    std::string MakeTree()
    {
        // Three files with the same 4000 bytes form the single set that the full run must report
        // as "Validated Sets: 1, Validated Files: 3". The file other.txt and the empty file must
        // stay out of that count, so changing any content here changes the expected figures. The
        // names carry a space, an ampersand and angle brackets, of which XML must escape the
        // ampersand and the opening bracket.
        WriteFile("tree & co/a/one.txt", std::string(4000, 'o'));
        WriteFile("tree & co/b/one.txt", std::string(4000, 'o'));
        WriteFile("tree & co/b/two <copy>.txt", std::string(4000, 'o'));
        WriteFile("tree & co/a/other.txt", "other\n");
        WriteFile("tree & co/a/empty", "");
        return Path("tree & co").string();
    }
};

TEST_F(PelimorServerTest, RefusesMissingDirectoriesBeforeConnecting)
{
    unsigned short port = Port();
    RunResult r = Pelimor({"-server_test", "/nonexistent-pelmr-dir", "-port", std::to_string(port)});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "/nonexistent-pelmr-dir - Test directory does not exist.\n")) << r.out;
    // No server was started, so a run that tried to connect first would print this text; its
    // absence shows that the directory is checked earlier.
    EXPECT_FALSE(Contains(r.out, "Cannot connect")) << r.out;

    r = Pelimor({"-server_test"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "Test directory is missing.\n")) << r.out;
}

TEST_F(PelimorServerTest, NoServerIsCannotConnectBeforeAnyStep)
{
    std::string tree = MakeTree();
    unsigned short port = Port();
    RunResult r = Pelimor({"-server_test", tree, "-host", "127.0.0.1", "-port", std::to_string(port)});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "\nCannot connect to Pelimor Server @ 127.0.0.1:" + std::to_string(port) + "\n"))
        << r.out;
    EXPECT_FALSE(Contains(r.out, "Test Dir Scout")) << r.out;
}

TEST_F(PelimorServerTest, PassesAgainstServerAndStopsAtLeftOverTestCommand)
{
#ifndef PELMRS_PATH
    GTEST_SKIP() << "the server program pelmrs is not built in this tree";
#else
    // The macro only gives a path at compile time; the program may still be absent from it when
    // the test runs.
    if (!ServerBuilt())
        GTEST_SKIP() << "the server program pelmrs is not built: " << PELMRS_PATH;
    std::string tree = MakeTree();
    unsigned short port = Port();
    StartServer();
    // Both runs use these same arguments, so the command added between them accounts for the
    // different result.
    std::vector<std::string> args = {"-server_test", tree, "-host", "127.0.0.1", "-port", std::to_string(port)};
    RunResult r = Pelimor(args);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "003 Test Duplicates 1                            ... Ok --> Validated Sets: 1, "
                                "Validated Files: 3\n"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "016 Test XML Summary ")) << r.out;
    EXPECT_TRUE(Contains(r.out, "017 Test XML Compact ")) << r.out;
    EXPECT_TRUE(Contains(r.out, "028 Test SQL Database                            ... Ok --> SQL Database Test "
                                "Disabled\n"))
        << r.out;
    EXPECT_FALSE(Contains(r.out, "SHA512")) << r.out;

    // A test command left on the server stops the first server search.
    {
        // The block destroys this client before the second run, while the command it added is
        // expected to remain on the server.
        SCA_PelimorInterface client;
        SCA_ULONG error = 0;
        ASSERT_TRUE(client.Connect("127.0.0.1", port, 5000, &error)) << error;
        SCA_ULONG status = 0, userId = 0, permissions = 0;
        ASSERT_TRUE(client.Login("admin", "vetro", &status, &userId, &permissions));
        SCA_ULONG id = 0;
        // The name has to match the one the self-test uses, since the second run reports a clash
        // on exactly this name.
        ASSERT_TRUE(client.AddCommand("Pelimor Test Command", &id));
    }
    r = Pelimor(args);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, "003 Test Duplicates 1                            ... ")) << r.out;
    EXPECT_TRUE(Contains(r.out, "Pelimor Test Command - test command already exists")) << r.out;
    // Step 003 prints its title and then fails; a title for step 004 would mean the run had
    // carried on.
    EXPECT_FALSE(Contains(r.out, "004 Test Duplicates 2")) << r.out;
#endif
}

} // namespace
