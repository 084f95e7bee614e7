// Shared by the fuzz targets (FuzzSupport.cpp holds their common start):
// reports are swallowed (a parser reports every
// refused input, and printing them would slow the run to a crawl), and
// parsers that only read from a path get the input through a file in a
// private temporary directory.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_Report.h"
#include "SCA_StringStor.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class SCA_DupConfigUser;
class SPP_Config;

namespace pelmr_fuzz {

inline int SwallowReport(tagSCA_ERROR_DESCR*, void*)
{
    return 1;
}

// The private directory, made on first use and removed at exit. It is also
// the data root, so code that looks for its configuration stays inside it.
inline const std::string& WorkDir()
{
    // Never destroyed: the exit handler that removes it runs after the
    // destructors of function-local statics.
    static const std::string* dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pelmr-fuzz-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        std::string home = tmpl + "/home";
        std::filesystem::create_directories(home);
        setenv("PELMR_HOME", home.c_str(), 1);
        auto* made = new std::string(tmpl);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(WorkDir(), ec);
        });
        return made;
    }();
    return *dir;
}

// The product configuration and a user configuration on it with the
// defaults, made once at start (FuzzSupport.cpp) for the targets that read
// commands and configurations.
SPP_Config* Product();
SCA_DupConfigUser* User();

// Writes the input to a file of that name in the private directory; its path.
inline std::string WriteInput(const char* name, const std::uint8_t* data, std::size_t size)
{
    std::string path = WorkDir() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
    return path;
}

// Removes what a load may leave beside the input (a damaged file is kept aside).
inline void RemoveInput(const std::string& path)
{
    unlink(path.c_str());
    unlink((path + ".bad").c_str());
}

// A configuration object read from the input as its line-store form (what
// follows the header line of a configuration file). 1 or 0.
inline int ReadTree(const std::uint8_t* data, std::size_t size, SCA_ConfigObj* obj)
{
    SCA_StringStor store;
    if (!store.OpenMemory(reinterpret_cast<const char*>(data), size))
        return 0;
    return obj->Deserialize(&store);
}

} // namespace pelmr_fuzz
