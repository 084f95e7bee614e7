// The built-in account on its default password from another machine: the
// server and pelimor run in a network namespace of the test's own making,
// where 10.200.0.1 is an address of a veth pair, so that a client can reach
// the server from an address that is not the loopback.
#include "PelimorServerFixture.h"
#include "SPP_Product.h"

#include <fstream>

namespace {

using namespace pelmr_test;

class PelimorDefaultAccount : public PelimorServerFixture {
protected:
    static bool CanMakeNamespace()
    {
        return access("/usr/bin/unshare", X_OK) == 0 &&
               std::system("/usr/bin/unshare -rn /bin/sh -c 'ip link add v0 type veth peer name v1' "
                           ">/dev/null 2>&1") == 0;
    }

    std::string Read(const std::string& name) const { return ReadFile(Path(name)); }
};

TEST_F(PelimorDefaultAccount, IsAcceptedOnlyFromTheLoopbackUntilChanged)
{
#ifndef PELMRS_PATH
    GTEST_SKIP() << "the server program is not built";
#else
    if (!CanMakeNamespace())
        GTEST_SKIP() << "no user and network namespace can be made here (unshare -rn with a veth pair)";
    std::string root = ServerHome();
    fs::create_directories(root);
    {
        ServerHomeScope scope(root);
        SPP_Config config;
        ASSERT_TRUE(config.Init("pelmr", nullptr));
        ASSERT_TRUE(config.LoadConfig(nullptr));
        config.SetControlPort(Port());
        ASSERT_TRUE(config.SaveConfig(nullptr));
    }
    const std::string port = std::to_string(Port());
    const std::string out = Path("server.out").string();
    const std::string script =
        "ip link set lo up && ip link add v0 type veth peer name v1 && ip addr add 10.200.0.1/24 dev v0 "
        "&& ip link set v0 up && ip link set v1 up || exit 90\n"
        "PELMR_HOME='" +
        root + "' '" PELMRS_PATH "' -console >'" + out +
        "' 2>&1 </dev/null &\n"
        "server=$!\n"
        "n=0\n"
        "until grep -q 'Initialization Completed' '" +
        out +
        "'; do\n"
        "  n=$((n+1)); [ $n -lt 1200 ] || { kill $server; exit 91; }; sleep 0.1\n"
        "done\n"
        "'" PELIMOR_PATH "' -server_show_users -host 10.200.0.1 -port " +
        port +
        " >far.out 2>&1; echo $? >far.rc\n"
        "'" PELIMOR_PATH "' -server_show_users -host 127.0.0.1 -port " +
        port +
        " >near.out 2>&1; echo $? >near.rc\n"
        "kill $server; wait $server\n";
    RunResult r = RunProgram("/usr/bin/unshare", {"-rn", "/bin/sh", "-c", script});
    ASSERT_EQ(r.code, 0) << r.out << Read("server.out");

    // From 10.200.0.1: refused, and the server says why (without the password).
    EXPECT_NE(Read("work/far.rc"), "0\n") << Read("work/far.out");
    std::string server = Read("server.out");
    EXPECT_NE(server.find("the built-in account with its default password is accepted only from this machine "
                          "(refused from 10.200.0.1)"),
              std::string::npos)
        << server;
    EXPECT_EQ(server.find(SPP_BUILTIN_PASSWORD), std::string::npos) << server;
    // From the loopback of the same namespace: taken.
    EXPECT_EQ(Read("work/near.rc"), "0\n") << Read("work/near.out") << server;
#endif
}

} // namespace
