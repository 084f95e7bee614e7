// Fixture of the command and configuration tests: a sandbox data root with
// a product configuration and a user configuration bound to its file.
#pragma once

#include "SCA_DupConfigUser.h"
#include "SPP_Config.h"
#include "TestSandbox.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace pelmr_test {

class DupConfigFixture : public Sandbox {
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        SCA_ULONG err = 0;
        m_product = std::make_unique<SPP_Config>(ProductType());
        ASSERT_TRUE(m_product->Init("pelmr", &err));
        m_user = std::make_unique<SCA_DupConfigUser>(m_product.get(), nullptr);
        ASSERT_TRUE(m_user->Init(m_product.get(), nullptr));
    }

    void TearDown() override
    {
        m_user.reset();
        m_product.reset();
        Sandbox::TearDown();
    }

    virtual SCA_ULONG ProductType() const { return SPP_PRODUCT_SERVER; }

    // Field and child names of an object, in order.
    static std::vector<std::string> Names(SCA_ConfigObj* obj)
    {
        std::vector<std::string> names;
        for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext())
            names.push_back(f->GetName());
        return names;
    }

    // Runs xmllint --noout on a file; its exit status (0: well-formed).
    static int XmlLint(const std::string& path)
    {
        pid_t pid = 0;
        std::string tool = "xmllint", flag = "--noout", file = path;
        char* argv[] = {tool.data(), flag.data(), file.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawnp(&pid, "xmllint", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            return -1;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::unique_ptr<SPP_Config> m_product;
    std::unique_ptr<SCA_DupConfigUser> m_user;
};

} // namespace pelmr_test
