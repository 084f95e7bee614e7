// The self-test commands: "test" runs the checks of a build on this machine,
// "server_test" the same with the searches run by a server.
#include "SCA_Pelimor.h"

#include "SCA_DupTest.h"
#include "SCA_Path.h"
#include "SCA_PelimorInterface.h"
#include "SCA_ServerTest.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

// Splits the option's text at ';' and adds each directory to dirs as an absolute, normalized path.
// The first entry that fails ends the call with 0, and the entries before it stay in dirs.
int SCA_Pelimor::ReadTestDirs(const char* option, SCA_List<SCA_ULONG>* dirs)
{
    std::string text = OptionText(option);
    if (text.empty()) {
        std::printf("Test directory is missing.\n");
        return 0;
    }
    std::size_t start = 0;
    // For "a;b" (size 3) the pieces start at 0 and 2, then start becomes 4 and the loop ends. A
    // trailing ';', as in "a;", gives one more pass with start equal to the size, where substr
    // yields an empty piece that is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        std::string dir = text.substr(start, end - start);
        start = end + 1;
        if (dir.empty())
            continue;
        // A cut path would name another directory.
        if (dir.size() >= SCA_NAME_SIZE) {
            std::printf("%s - Test directory is too long: at most %lu bytes.\n", ConsoleName(dir.c_str()).c_str(),
                        static_cast<unsigned long>(SCA_NAME_SIZE - 1));
            return 0;
        }
        if (!SCA_IsPathExists(dir.c_str())) {
            std::printf("%s - Test directory does not exist.\n", ConsoleName(dir.c_str()).c_str());
            return 0;
        }
        // The search reports absolute paths in their normal form; the truth
        // is learnt under the same names.
        std::string absolute = dir;
        if (absolute[0] != '/') {
            char cwd[SCA_PATH_SIZE];
            if (!getcwd(cwd, sizeof(cwd))) {
                std::printf("%s - Test directory does not exist.\n", ConsoleName(dir.c_str()).c_str());
                return 0;
            }
            absolute = SCA_JoinPath(cwd, absolute);
        }
        absolute = SCA_NormalizeLocalPath(absolute, 1);
        // Checked again because joining with the working directory can make a short relative path
        // too long.
        if (absolute.size() >= SCA_PATH_SIZE) {
            std::printf("%s - Test directory is too long: at most %lu bytes.\n", ConsoleName(dir.c_str()).c_str(),
                        static_cast<unsigned long>(SCA_PATH_SIZE - 1));
            return 0;
        }
        if (!dirs->AddItemToTail(0u, absolute.c_str()))
            return 0;
    }
    // Reached when the text holds nothing but separators, such as ";;".
    if (dirs->Count() == 0) {
        std::printf("No valid test directories specified.\n");
        return 0;
    }
    return 1;
}

int SCA_Pelimor::Test()
{
    auto test = std::make_unique<SCA_DupTest>(&m_config, &m_configUser, &m_options);
    SCA_List<SCA_ULONG> dirs;
    if (!ReadTestDirs("test", &dirs))
        return 0;
    if (!test->BuildTestTable())
        return 0;
    return test->Run(&dirs);
}

// Directories and table are prepared before the server is opened, so a mistyped directory fails
// without a connection.
int SCA_Pelimor::ServerTest()
{
    auto test = std::make_unique<SCA_ServerTest>(&m_config, &m_configUser, &m_options);
    SCA_List<SCA_ULONG> dirs;
    if (!ReadTestDirs("server_test", &dirs))
        return 0;
    if (!test->BuildTestTable())
        return 0;
    SCA_PelimorClientPtr client = OpenServer();
    if (!client)
        return 0;
    // Has to come before Run, whose searches are started with the debug level.
    test->SetDebugLevel(m_debugLevel);
    return test->Run(client.get(), &dirs);
}
