// Shared pieces of the results window tests: a small tree of duplicates on
// disk (extensions, sizes, modification and access times, names with quotes
// and bytes that are not UTF-8), searched by the real engine, its report
// kept as the search left it or saved and loaded back; and waits on the
// window's feed and classifier.
#pragma once

// The core's headers come before Qt's: they use "slots" as a name.
#include "SCA_DupManager.h"
#include "SCA_DupReport.h"
#include "SCA_DupSet.h"

#include "DupDialogFixture.h"

#include "SCA_DupClsView.h"
#include "SCA_DupResultsDlg.h"
#include "SCA_DupView.h"
#include "SCA_StatusLabel.h"

#include <QComboBox>
#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace gui_test {

class ResultsFixture {
public:
    // One file of the tree: a path below the root (bytes as they are), its
    // content and its modification and access times in days before now.
    struct File {
        std::string path;
        std::string content;
        int modifiedDaysAgo;
        int accessedDaysAgo;
    };

    ~ResultsFixture() { RemoveTree(); }

    bool Init()
    {
        RemoveTree();
        m_tree = std::make_unique<QTemporaryDir>();
        return m_fx.Init() && m_tree->isValid();
    }

    // The tree every test searches: five duplicate sets of different
    // extensions, sizes and times.
    bool WriteStandardTree()
    {
        const std::string text(3000, 't');
        const std::string photo(150000, 'p');
        const std::string song(20000, 's');
        const std::string quoted(700, 'q');
        const std::string odd(900, 'o');
        return Write({{"docs/a.txt", text, 3, 3},
                      {"docs/copy/a.txt", text, 3, 3},
                      {"pics/b.jpg", photo, 400, 40},
                      {"pics/old/b.jpg", photo, 400, 40},
                      {"pics/b-copy.JPG", photo, 400, 40},
                      {"music/c.mp3", song, 20, 1},
                      {"music/c.txt", song, 20, 1},
                      {"quotes/it's \"q\".dat", quoted, 100, 100},
                      {"quotes/q", quoted, 100, 100},
                      {"bad\xff\xfe/x.bin", odd, 10, 10},
                      {"bad\xff\xfe/y.bin", odd, 10, 10}});
    }

    bool Write(const std::vector<File>& files)
    {
        const time_t now = std::time(nullptr);
        for (const File& f : files) {
            std::string full = Root() + "/" + f.path;
            // Made by its bytes: a name that is not UTF-8 has no QString.
            for (std::size_t slash = Root().size() + 1; (slash = full.find('/', slash)) != std::string::npos; ++slash)
                if (::mkdir(full.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST)
                    return false;
            int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0)
                return false;
            bool ok = ::write(fd, f.content.data(), f.content.size()) == static_cast<ssize_t>(f.content.size());
            ::close(fd);
            struct timespec times[2];
            times[0].tv_sec = now - f.accessedDaysAgo * 86400;
            times[0].tv_nsec = 0;
            times[1].tv_sec = now - f.modifiedDaysAgo * 86400;
            times[1].tv_nsec = 0;
            if (!ok || ::utimensat(AT_FDCWD, full.c_str(), times, 0) != 0)
                return false;
        }
        return true;
    }

    std::string Root() const { return m_tree->path().toStdString(); }

    // Removed by its bytes, which QTemporaryDir cannot do for a name that is
    // not UTF-8.
    void RemoveTree()
    {
        if (!m_tree)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(Root()), ignored);
    }

    // Searches the tree (or the directory input below it) by a command of
    // that name; with reload the report is saved to a file and read back
    // into a report of its own.
    SCA_DupReport* Search(bool reload, const std::string& name = "Results tree", const std::string& input = "")
    {
        SCA_DupCommand command(m_fx.User());
        command.SetName(name.c_str());
        command.AddInput(SCA_DUP_INPUT_DIR, (input.empty() ? Root() : Root() + "/" + input).c_str());
        m_engine = std::make_unique<SCA_DupManager>(m_fx.Product(), m_fx.User(), nullptr);
        if (!m_engine->GetStatus() || !m_engine->Init(&command) || !m_engine->StartProcess())
            return nullptr;
        while (m_engine->GetProcessStatus() == SCA_STATUS_RUNNING)
            m_engine->Wait(50);
        m_engine->StopProcess(0);
        SCA_DupReport* found = m_engine->GetDupReport();
        if (!reload)
            return found;
        std::string file = m_tree->filePath("report.dup").toStdString();
        SCA_ULONG error = 0;
        if (!found->Save(file.c_str(), nullptr, &error))
            return nullptr;
        m_loaded = std::make_unique<SCA_DupReport>(m_fx.Product(), m_fx.User(), nullptr);
        if (!m_loaded->Load(file.c_str(), nullptr, 1, &error))
            return nullptr;
        return m_loaded.get();
    }

    DupDialogFixture& Dialogs() { return m_fx; }
    SPP_Config* Product() { return m_fx.Product(); }
    SCA_DupConfigUser* User() { return m_fx.User(); }
    SCA_ConfigObj* Gui() { return m_fx.Gui(); }

private:
    DupDialogFixture m_fx;
    std::unique_ptr<QTemporaryDir> m_tree;
    std::unique_ptr<SCA_DupManager> m_engine;
    std::unique_ptr<SCA_DupReport> m_loaded;
};

// The window's feed has drained and its classifier's run was collected.
inline bool Settled(SCA_DupResultsDlg& window)
{
    return !window.IsDisplayRunning() && window.GetClassifier()->GetProcessStatus() == SCA_STATUS_IDLE &&
           window.GetClsStatus()->GetStatusText() == "File Categories";
}

// The row of the category list with that name, or null.
inline QTreeWidgetItem* CategoryRow(SCA_DupResultsDlg& window, const QString& name)
{
    QTreeWidget* list = window.GetClsView();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(1) == name)
            return list->topLevelItem(i);
    return nullptr;
}

// The sets the tree shows.
inline std::vector<SCA_DupSet*> ShownSets(SCA_DupResultsDlg& window)
{
    std::vector<SCA_DupSet*> sets;
    QTreeWidget* tree = window.GetDupView();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        sets.push_back(SCA_DupResultsDlg::SetOf(tree->topLevelItem(i)));
    return sets;
}

// Picks the mode of that code in the combo, as a user does.
inline bool ChooseMode(SCA_DupResultsDlg& window, SCA_ULONG code)
{
    QComboBox* combo = window.GetModeCombo();
    int index = combo->findData(QVariant::fromValue<quint32>(code));
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}

} // namespace gui_test
