// Shared pieces of the client's tests: a main that gives the client its own
// PELMR_HOME, HOME and XDG_RUNTIME_DIR, a real pelmrs on a loopback port in
// a data root of its own, and a main window started as the program starts
// it, pointed at that server.
#pragma once

#include "GuiTestSupport.h"
#include "SCA_ClientLogView.h"
#include "SCA_ConfigObj.h"
#include "SCA_DupCommand.h"
#include "SCA_PelimorCln.h"
#include "SCA_PelimorInterface.h"
#include "SCA_PeriodicJob.h"
#include "SCA_PeriodicJobs.h"
#include "SPP_Product.h"
#include "ServerProcess.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QToolBar>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace client_test {

namespace fs = std::filesystem;

// The directories of this test program: the client's data root, home and
// runtime directory, and a sandbox for servers and file trees.
struct Dirs {
    fs::path root;
    fs::path clientHome() const { return root / "client"; }
    fs::path runtime() const { return root / "runtime"; }
    fs::path sandbox() const { return root / "sandbox"; }
};

inline Dirs& TestDirs()
{
    static Dirs dirs;
    return dirs;
}

inline void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A console pelmrs, its data root under the sandbox, with options of its own
// (extra) beside the ports. port: where its control port listens; 0: a port
// the kernel chooses; kDrawnPort: a drawn one, for a server the test kills
// and starts again (Start) on the same port (a port the kernel handed out
// may meanwhile be taken as the local end of a connection). env: variables
// of its environment beside PELMR_HOME.
class Server {
public:
    static constexpr int kDrawnPort = -1;

    explicit Server(const std::string& name, int port = 0, std::vector<std::string> extra = {},
                    std::vector<std::string> env = {})
        : m_home(TestDirs().sandbox() / name), m_extra(std::move(extra)), m_env(std::move(env))
    {
        fs::create_directories(m_home);
        if (port > 0) {
            m_port = port;
            Start();
        } else if (port == kDrawnPort) {
            m_port = pelmr_test::StartOnDrawnPort([this](int drawn) {
                m_port = drawn;
                Start();
                return !m_started && pelmr_test::SaysPortTaken(Output(), drawn);
            });
        } else {
            m_port = pelmr_test::StartOnKernelPort([this] {
                m_port = 0;
                Start();
                return m_started ? m_process->StartedPort() : 0;
            });
        }
    }

    // Starts the server (again) on Port().
    void Start()
    {
        m_process.reset();
        std::vector<std::string> args{"-console", "-control_port", std::to_string(m_port), "-web_access_port", "0"};
        args.insert(args.end(), m_extra.begin(), m_extra.end());
        std::vector<std::string> env{"PELMR_HOME=" + m_home.string()};
        env.insert(env.end(), m_env.begin(), m_env.end());
        m_process = std::make_unique<pelmr_test::ServerProcess>(m_home / "out.txt", args, -1, env);
        m_started = m_process->WaitForText("Pelimor Server Initialization Completed");
    }

    void Kill() { m_process.reset(); }
    // Stops the server as its service does (SIGTERM); its exit status.
    int Stop() { return m_process ? m_process->Stop() : -1; }
    bool Started() const { return m_started; }
    int Port() const { return m_port; }
    pid_t Pid() const { return m_process ? m_process->Pid() : -1; }
    std::string Output() const { return m_process ? m_process->Output() : std::string(); }
    const fs::path& Home() const { return m_home; }

    // A logged-in protocol client of the test's own.
    SCA_PelimorInterface* Client()
    {
        if (!m_client) {
            m_client = std::make_unique<SCA_PelimorInterface>();
            SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
            bool ok = m_client->Connect("127.0.0.1", static_cast<SCA_USHORT>(m_port), 30000, &error) &&
                      m_client->Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &status, &userId, &permissions) &&
                      status == 1;
            if (!ok)
                m_client.reset();
        }
        return m_client.get();
    }
    void DropClient() { m_client.reset(); }

    // A stored command of that name searching the inputs, its id. Planted
    // through the whole command list, which carries a configuration's names
    // as it holds them: a name no door takes for a new command (a hostile
    // one) is one a configuration may hold from before.
    SCA_ULONG AddCommand(const std::string& name, const std::vector<std::string>& inputs)
    {
        SCA_PelimorInterface* client = Client();
        if (!client)
            return SCA_NONE;
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        if (!client->GetProductConfig(&config) || !client->GetUserConfig(&config, &user))
            return SCA_NONE;
        SCA_DupCommand command(&user);
        command.SetName(name.c_str());
        for (const std::string& dir : inputs)
            command.AddInputDir(dir.c_str());
        SCA_ULONG id = SCA_NONE, status = 0;
        if (!user.GetCommandList()->AddCommand(&command, &id) || !client->SetUserConfig(&user, SCA_DUP_CFG_COMMANDS) ||
            !client->GetCommandInfoByName(name.c_str(), &id, &status))
            return SCA_NONE;
        return id;
    }
    // A stored periodic job of that name, as above.
    bool AddPeriodicJob(const std::string& name, SCA_PeriodicJob* job)
    {
        SCA_PelimorInterface* client = Client();
        if (!client)
            return false;
        SPP_Config config;
        SCA_DupConfigUser user(&config, nullptr);
        if (!client->GetProductConfig(&config) || !client->GetUserConfig(&config, &user))
            return false;
        SCA_PeriodicJob* added = nullptr;
        if (!user.GetPeriodicJobs()->AddJobA(name.c_str(), &added) || !added)
            return false;
        const SCA_ULONG id = added->GetJobId();
        if (!added->SetContent(job))
            return false;
        added->SetJobId(id);
        added->SetJobName(name.c_str());
        return client->SetUserConfig(&user, SCA_DUP_CFG_COMMANDS) != 0;
    }

private:
    fs::path m_home;
    std::vector<std::string> m_extra;
    std::vector<std::string> m_env;
    int m_port = 0;
    bool m_started = false;
    std::unique_ptr<pelmr_test::ServerProcess> m_process;
    std::unique_ptr<SCA_PelimorInterface> m_client;
};

// A small tree with one pair of duplicates.
inline std::string SmallTree(const std::string& name)
{
    fs::path dir = TestDirs().sandbox() / name;
    WriteFile(dir / "a.txt", "same content\n");
    WriteFile(dir / "b/a-copy.txt", "same content\n");
    WriteFile(dir / "c.txt", "other\n");
    return dir.string();
}

// Arguments as the program gets them.
class Args {
public:
    explicit Args(std::vector<std::string> words) : m_words(std::move(words))
    {
        m_words.insert(m_words.begin(), "pelmrc");
        for (std::string& w : m_words)
            m_argv.push_back(w.data());
        m_argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(m_words.size()); }
    char** argv() { return m_argv.data(); }

private:
    std::vector<std::string> m_words;
    std::vector<char*> m_argv;
};

// A main window through the program's start-up, its remembered server set to
// host and port (admin and its password unless told) before the deferred
// connect.
inline std::unique_ptr<SCA_PelimorCln> StartWindow(const char* confName, int port,
                                                   const char* password = SPP_BUILTIN_PASSWORD,
                                                   std::vector<std::string> extra = {},
                                                   const char* userName = SPP_BUILTIN_USER_NAME)
{
    auto window = std::make_unique<SCA_PelimorCln>();
    std::vector<std::string> words{"-conf_name", confName};
    words.insert(words.end(), extra.begin(), extra.end());
    Args args(words);
    if (!window->ParseParams(args.argc(), args.argv()) || !window->InitConfiguration())
        return nullptr;
    SCA_DupConfigUser* user = window->GetClientUserConfig();
    user->SetConnectHostName("127.0.0.1");
    user->SetConnectControlPort(static_cast<SCA_USHORT>(port));
    user->SetConnectUserName(userName);
    user->SetConnectPassword(password);
    if (!window->StartWindow(qApp))
        return nullptr;
    return window;
}

inline bool WaitConnected(SCA_PelimorCln* window, int ms = 30000)
{
    return QTest::qWaitFor([window] { return window->GetInterface() && window->GetCommandsStatusId() != SCA_NONE; },
                           ms);
}

inline int CountOf(const QString& text, const QString& part)
{
    return text.count(part);
}

// A click on the button: with the mouse where the button is on screen, else
// the button's own click (a window a test never showed).
inline void Click(QAbstractButton* button)
{
    if (button->isVisible())
        QTest::mouseClick(button, Qt::LeftButton);
    else
        button->click();
}

// Clicks the button of a window or dialog whose text is text; false when
// there is none.
inline bool ClickButton(QWidget* window, const QString& text)
{
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->text() == text && b->isEnabled()) {
            Click(b);
            return true;
        }
    return false;
}

// Clicks the main tool bar's button of that text, the tool bar shown.
inline bool ClickToolButton(SCA_PelimorCln* window, const QString& text)
{
    window->GetToolBar()->setVisible(true);
    for (QAction* a : window->GetToolBar()->actions())
        if (a->text() == text) {
            auto* button = qobject_cast<QAbstractButton*>(window->GetToolBar()->widgetForAction(a));
            if (!button)
                return false;
            Click(button);
            return true;
        }
    return false;
}

inline int RunClientTest(int argc, char** argv, QObject* test)
{
    gui_test::UseOffscreenPlatform();
    QTemporaryDir root;
    TestDirs().root = root.path().toStdString();
    fs::create_directories(TestDirs().clientHome());
    fs::create_directories(TestDirs().runtime());
    fs::create_directories(TestDirs().sandbox());
    chmod(TestDirs().runtime().c_str(), 0700);
    qputenv("PELMR_HOME", TestDirs().clientHome().string().c_str());
    qputenv("HOME", TestDirs().clientHome().string().c_str());
    qputenv("XDG_RUNTIME_DIR", TestDirs().runtime().string().c_str());
    return gui_test::ExecInApplication(argc, argv, test);
}

// Stops the process and waits until every thread of it is stopped: the
// signal alone may leave a thread a moment to answer a request already sent.
// No events run meanwhile, so a modal script may call it from a callback.
inline bool StopProcess(pid_t pid)
{
    if (kill(pid, SIGSTOP) != 0)
        return false;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    const auto allStopped = [&tasks] {
        std::error_code ec;
        int seen = 0;
        for (const fs::directory_entry& task : fs::directory_iterator(tasks, ec)) {
            std::ifstream in(task.path() / "stat");
            std::string line;
            std::getline(in, line);
            const std::size_t close = line.rfind(')');
            // A thread that ended meanwhile has no line left.
            if (line.empty())
                continue;
            if (close == std::string::npos || close + 2 >= line.size() ||
                (line[close + 2] != 'T' && line[close + 2] != 't'))
                return false;
            ++seen;
        }
        return !ec && seen > 0;
    };
    for (int waited = 0; waited < 30000; ++waited) {
        if (allStopped())
            return true;
        usleep(1000);
    }
    return false;
}

} // namespace client_test

#define PELMR_CLIENT_TEST_MAIN(TestClass)                                                                              \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        TestClass test;                                                                                                \
        return client_test::RunClientTest(argc, argv, &test);                                                          \
    }
