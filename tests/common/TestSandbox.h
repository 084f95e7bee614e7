// Shared test fixture: a private temporary directory per test, used as the
// data root (PELMR_HOME), with helpers to lay out small file trees, and a
// report catcher that records what the code under test reported.
#pragma once

#include "SCA_Report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace pelmr_test {

namespace fs = std::filesystem;

class Sandbox : public testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "pelmr-test-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        ASSERT_NE(made, nullptr);
        m_root = made;
        m_home = m_root / "home";
        fs::create_directories(m_home);
        const char* old = std::getenv("PELMR_HOME");
        m_hadHome = old != nullptr;
        if (old)
            m_oldHome = old;
        setenv("PELMR_HOME", m_home.c_str(), 1);
    }

    void TearDown() override
    {
        if (m_hadHome)
            setenv("PELMR_HOME", m_oldHome.c_str(), 1);
        else
            unsetenv("PELMR_HOME");
        std::error_code ec;
        // Restore permissions that a test may have taken away before removing.
        for (auto it = fs::recursive_directory_iterator(m_root, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(m_root, ec);
    }

    // Path of a name inside the sandbox (not the data root).
    fs::path Path(const std::string& rel) const { return m_root / rel; }

    // Writes a file (creating its directories) and returns its path.
    fs::path WriteFile(const std::string& rel, const std::string& content) const
    {
        fs::path p = m_root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        return p;
    }

    static std::string ReadFile(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    const fs::path& Root() const { return m_root; }
    const fs::path& Home() const { return m_home; }

private:
    fs::path m_root;
    fs::path m_home;
    bool m_hadHome = false;
    std::string m_oldHome;
};

// Records every report made while it lives, instead of printing them.
class ReportCatcher {
public:
    struct Entry {
        SCA_ULONG level;
        std::string text;
    };

    ReportCatcher() { SCA_SetErrorCallback(&ReportCatcher::Receive, this); }
    ~ReportCatcher() { SCA_SetErrorCallback(nullptr, nullptr); }
    ReportCatcher(const ReportCatcher&) = delete;
    ReportCatcher& operator=(const ReportCatcher&) = delete;

    // A copy: threads may still be reporting while the test reads.
    std::vector<Entry> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_entries;
    }

    // 1 when some report at this level contains the text.
    bool Has(SCA_ULONG level, const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const Entry& e : m_entries)
            if (e.level == level && e.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    bool HasText(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const Entry& e : m_entries)
            if (e.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_entries.clear();
    }

private:
    // Reports may come from several threads at once.
    static int Receive(tagSCA_ERROR_DESCR* d, void* ctx)
    {
        auto* self = static_cast<ReportCatcher*>(ctx);
        std::lock_guard<std::mutex> lock(self->m_lock);
        self->m_entries.push_back({d->level, d->text});
        return 1;
    }
    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
};

} // namespace pelmr_test
