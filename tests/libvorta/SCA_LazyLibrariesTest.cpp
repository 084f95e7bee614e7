// The libraries that only network browsing, mail, PDF documents and the
// report database need (libsmbclient, libcurl, cairo with Pango, the ODBC
// driver manager) are not in a process until its first browse, connect or
// document, and that first use still works. Each
// case runs in a fresh copy of this test program, since the cases before it
// in this process may have loaded them already.
#include "LoopbackPort.h"
#include "SCA_ConfigObj.h"
#include "SCA_NetEnum.h"
#include "SCA_PdfDocument.h"
#include "SCA_SmtpClient.h"
#include "SCA_SqlInterface.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

constexpr const char* kChildCase = "PELMR_LAZY_LIBRARY_CASE";

bool Mapped(const char* soname)
{
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(soname) != std::string::npos;
}

struct LazyCase {
    const char* name;
    const char* soname;
    // The first use; true when it did what it should.
    std::function<bool()> firstUse;
};

const LazyCase kCases[] = {
    {"pdf", "libcairo.so.2",
     [] {
         SCA_PdfDocument doc;
         return doc.Init(0, "title", "author", "keywords", "DejaVu Sans 9", "") == 1;
     }},
    {"mail", "libcurl.so.4",
     [] {
         // Refused by the closed port: the error names the connect, not a
         // missing library.
         SCA_SmtpClient client;
         pelmr_test::RefusingLoopbackPort refusing;
         return refusing.Port() && !client.Connect("127.0.0.1", refusing.Port(), nullptr, nullptr, 0, 0, 0) &&
                std::strstr(client.GetErrorText(), "cannot connect") != nullptr;
     }},
    {"database", "libodbc.so.2",
     [] {
         // A data source that is not configured: the driver manager itself
         // says so, not a missing library.
         SCA_SqlInterface sql;
         char error[1024] = "";
         return !sql.Connect("pelmr-no-such-dsn", nullptr, nullptr, error, sizeof(error)) &&
                std::strstr(error, "IM002") != nullptr;
     }},
    {"browse", "libsmbclient.so.0",
     [] {
         // Whether or not something answers there, the library ran: a
         // missing one gives ELIBACC.
         SCA_ConfigObj shares("Shares");
         SCA_ULONG error = 0;
         return SCA_EnumNetworkDrives("127.0.0.1", 0, &shares, &error) == 1 || error != ELIBACC;
     }},
};

} // namespace

// The child's half: runs the case named in the environment, if any.
TEST(LazyLibraries, ChildRunsOneCase)
{
    const char* name = std::getenv(kChildCase);
    if (!name)
        GTEST_SKIP() << "runs in the child of LoadedByTheirFirstUse";
    for (const LazyCase& c : kCases) {
        if (std::strcmp(c.name, name) != 0)
            continue;
        EXPECT_FALSE(Mapped(c.soname)) << c.soname << " is loaded before its first use";
        EXPECT_TRUE(c.firstUse()) << c.name;
        EXPECT_TRUE(Mapped(c.soname)) << c.soname << " is not loaded by its first use";
        return;
    }
    FAIL() << "unknown case " << name;
}

TEST(LazyLibraries, LoadedByTheirFirstUse)
{
    for (const LazyCase& c : kCases) {
        SCOPED_TRACE(c.name);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv(kChildCase, c.name, 1);
            execl("/proc/self/exe", "lazy-child", "--gtest_filter=LazyLibraries.ChildRunsOneCase", nullptr);
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
}
