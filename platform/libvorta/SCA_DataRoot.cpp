/*
 * Picks the data directory from the environment or the user's home, makes sure it exists and
 * returns its path. The choice is made first, then trailing slashes go, then missing directories
 * are created. An empty string stands for failure all the way through.
 */
#include "SCA_DataRoot.h"

#include "SCA_Report.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string HomeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home && home[0])
        return home;
    // sysconf may answer -1 for no fixed limit, hence the fallback size.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return std::string();
}

// Creates every missing directory of path; the new ones get mode 0700.
bool MakeDirectories(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::size_t slash = path.find_last_of('/');
    // Parents come first: for /a/b/c with only /a present, the recursion makes /a/b before /a/b/c.
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash)))
        return false;
    // EEXIST counts as success because another process may create the directory between stat and
    // mkdir.
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

std::string SCA_GetDataRootPath()
{
    std::string root;
    const char* env = std::getenv("PELMR_HOME");
    if (env && env[0]) {
        root = env;
    } else {
        env = std::getenv("XDG_DATA_HOME");
        // A relative XDG_DATA_HOME is ignored and the home directory used.
        if (env && env[0] == '/') {
            root = std::string(env) + "/pelmr";
        } else {
            std::string home = HomeDirectory();
            if (!home.empty())
                root = home + "/.local/share/pelmr";
        }
    }
    // Stops at one character, so "/" itself survives.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root.empty()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_GetDataRoot: No home directory to keep the data in");
        return root;
    }
    if (!MakeDirectories(root)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_GetDataRoot: Cannot create the data directory %s: %s", root.c_str(),
                   std::strerror(errno));
        return std::string();
    }
    return root;
}

const char* SCA_GetDataRoot()
{
    thread_local std::string root;
    root = SCA_GetDataRootPath();
    return root.c_str();
}
