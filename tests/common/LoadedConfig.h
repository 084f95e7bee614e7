// The product's configuration and the user's, read from the data root
// (PELMR_HOME) the way the server reads them, for a test that looks at or
// changes what a run left there.
#pragma once

#include "SCA_DupConfigUser.h"
#include "SPP_Config.h"

#include <gtest/gtest.h>

#include <functional>

namespace pelmr_test {

// Loads both configurations and hands them to use; with create, a user's
// configuration not there yet is made with its defaults. A step that fails
// fails the test and use is not called.
inline void UseLoadedConfig(const std::function<void(SPP_Config&, SCA_DupConfigUser&)>& use, bool create = false)
{
    SPP_Config config;
    ASSERT_TRUE(config.Init("pelmr", nullptr));
    ASSERT_TRUE(config.LoadConfig(nullptr));
    SCA_DupConfigUser user(&config, nullptr);
    ASSERT_TRUE(user.Init(&config, nullptr));
    ASSERT_TRUE(create ? user.LoadOrCreateConfig(&config) : user.LoadConfig(&config));
    use(config, user);
}

} // namespace pelmr_test
