// A private directory under /dev/shm: a tree below one of the system
// directories that a new command excludes (/proc, /sys, /dev, /run), where
// a user may still keep files to search (as desktops mount shares under
// /run/user). Removed with everything in it at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace pelmr_test {

class SystemDirTree {
public:
    SystemDirTree()
    {
        std::string tmpl = "/dev/shm/pelmr-test-XXXXXX";
        if (mkdtemp(tmpl.data()))
            m_root = tmpl;
    }
    ~SystemDirTree()
    {
        std::error_code ec;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ec);
    }
    SystemDirTree(const SystemDirTree&) = delete;
    SystemDirTree& operator=(const SystemDirTree&) = delete;

    // False where /dev/shm is missing or not writable: a test then skips.
    bool Made() const { return !m_root.empty(); }
    std::string Path(const std::string& rel = "") const
    {
        return rel.empty() ? m_root.string() : (m_root / rel).string();
    }
    // Writes a file (making its directories); its path.
    std::string WriteFile(const std::string& rel, const std::string& content) const
    {
        std::filesystem::path p = m_root / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

private:
    std::filesystem::path m_root;
};

} // namespace pelmr_test
