// The settings pages with 1,000 commands: a backup against a bare save of
// the configuration, a restore against loading, reading and saving it alone;
// the server's memory around a refused upload of 32 MiB of random bytes; a
// restart from its page until the web server answers again; the message
// console holding 500 messages.
#include "WebBench.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupConfigUser.h"
#include "SPP_Config.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace web_bench {

// The settings pages against what they are made of, with the commands of
// home (its user configuration and key copied to a private root for the
// in-process baselines).
void RunSettings(const fs::path& root, const fs::path& home, const Daemon& daemon)
{
    const int rounds = 5;
    Client client(daemon.webPort, "127.0.0.210");
    if (!client.Login()) {
        std::printf("settings: login refused\n");
        return;
    }
    std::string settings;
    client.Get("settings", &settings);
    std::string linkToken = Find(settings, "backup_configuration\\?token=([0-9a-f]+)");

    // Baselines in this process on a copy of the data root.
    fs::path copy = root / "baseline";
    fs::create_directories(copy);
    for (const char* name : {"pelmr.conf", "user.conf", "secret.key"})
        fs::copy_file(home / name, copy / name, fs::copy_options::overwrite_existing);
    setenv("PELMR_HOME", copy.c_str(), 1);
    SPP_Config config;
    SCA_ULONG error = 0;
    config.Init("pelmr", &error);
    config.LoadConfig(&error);
    std::vector<double> bareSave, bareRestore;
    SCA_ULONG baselineCommands = 0;
    {
        SCA_DupConfigUser user(&config, nullptr);
        user.Init(&config, nullptr);
        user.LoadConfig(&config);
        baselineCommands = user.GetCommandList()->Count();
        for (int i = 0; i < rounds; ++i) {
            auto t0 = Clock::now();
            user.SaveConfig(&error);
            bareSave.push_back(Ms(Clock::now() - t0));
        }
    }
    // What any page costs here: a new TLS connection per request (the server
    // closes after each answer) and the page frame.
    std::vector<double> floor;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        client.Get("settings");
        floor.push_back(Ms(Clock::now() - t0));
    }
    std::vector<double> backup, restore;
    std::string backupBytes;
    for (int i = 0; i < rounds; ++i) {
        std::string page;
        auto t0 = Clock::now();
        int status = client.Get("backup_configuration?token=" + linkToken, &page);
        backup.push_back(Ms(Clock::now() - t0));
        std::string link = Find(page, "<a href='(resources/[^']+\\.bkx)'>");
        if (status != 200 || link.empty()) {
            std::printf("settings: backup failed (HTTP %d)\n", status);
            return;
        }
        backupBytes.clear();
        client.Get(link, &backupBytes);
    }
    fs::path backupFile = copy / "backup.bkx";
    std::ofstream(backupFile, std::ios::binary) << backupBytes;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        SCA_ConfigObj obj("UserConfig");
        obj.Load(backupFile.c_str(), 1011, &error);
        SCA_DupConfigUser user(&config, nullptr);
        user.Init(&config, nullptr);
        user.Deserialize(&config, &obj, SCA_DUP_CFG_ALL);
        user.SaveConfig(&error);
        bareRestore.push_back(Ms(Clock::now() - t0));
    }
    setenv("PELMR_HOME", home.c_str(), 1);
    for (int i = 0; i < rounds; ++i) {
        std::string form;
        client.Get("restore_configuration", &form);
        std::string token = Find(form, "name='token' value='([0-9a-f]+)'");
        auto t0 = Clock::now();
        int status = client.Upload("restore_configuration", token, "backup_file", backupBytes);
        restore.push_back(Ms(Clock::now() - t0));
        if (status != 303) {
            std::printf("settings: restore failed (HTTP %d)\n", status);
            return;
        }
    }
    double base = Median(floor);
    std::printf("1000 commands (" SCA_FMT_UL
                " in the baseline; a page here costs %.1f ms): backup median %.1f ms vs bare save %.1f ms (%.2fx, "
                "%.2fx without the page's cost); restore median %.1f ms vs load, read and save %.1f ms (%.2fx, "
                "%.2fx without the page's cost; the server also reads the file twice and stops its tasks)\n",
                baselineCommands, base, Median(backup), Median(bareSave),
                Median(backup) / std::max(Median(bareSave), 0.001),
                (Median(backup) - base) / std::max(Median(bareSave), 0.001), Median(restore), Median(bareRestore),
                Median(restore) / std::max(Median(bareRestore), 0.001),
                (Median(restore) - base) / std::max(Median(bareRestore), 0.001));
    std::fflush(stdout);

    // A refused upload of random bytes, as large as the core takes.
    {
        std::string random((32u << 20) - (64u << 10), '\0');
        std::ifstream("/dev/urandom", std::ios::binary).read(random.data(), std::streamsize(random.size()));
        std::string form, answer;
        client.Get("restore_configuration", &form);
        std::string token = Find(form, "name='token' value='([0-9a-f]+)'");
        long rssBefore = StatusKb(daemon.pid, "VmRSS");
        ResetPeak(daemon.pid);
        int status = client.Upload("restore_configuration", token, "backup_file", random, &answer);
        long peak = StatusKb(daemon.pid, "VmHWM");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        long rssAfter = StatusKb(daemon.pid, "VmRSS");
        bool refused = answer.find("Error loading configuration file") != std::string::npos;
        std::printf("refused %zu-byte random upload: HTTP %d, %s; RSS %ld kB, peak during %+ld kB, after %+ld kB\n",
                    random.size(), status, refused ? "refused" : "NOT refused", rssBefore, peak - rssBefore,
                    rssAfter - rssBefore);
        std::fflush(stdout);
    }

    // The message console with a full log: every login adds a message.
    for (int i = 0; i < 520; ++i) {
        Client one(daemon.webPort, "127.0.0." + std::to_string(10 + i % 100));
        one.Login();
    }
    // The table keeps the latest sessions: the oldest went with those logins.
    if (!client.Login()) {
        std::printf("settings: login refused\n");
        return;
    }
    std::vector<double> console;
    std::string page;
    for (int i = 0; i < 50; ++i) {
        page.clear();
        auto t0 = Clock::now();
        client.Get("message_console", &page);
        console.push_back(Ms(Clock::now() - t0));
    }
    std::size_t rows = 0;
    for (std::size_t at = page.find("<tr class="); at != std::string::npos; at = page.find("<tr class=", at + 1))
        ++rows;
    std::printf("message console with %zu messages: median %.2f ms, 99th %.2f ms\n", rows, Median(console),
                Percentile(console, 0.99));
    std::fflush(stdout);

    // A restart from its page until the web server answers again.
    std::string restartForm;
    client.Get("restart_server", &restartForm);
    std::string token = Find(restartForm, "name='token' value='([0-9a-f]+)'");
    auto t0 = Clock::now();
    int status = client.Post("restart_server", "token=" + token);
    bool back = false;
    auto limit = Clock::now() + std::chrono::seconds(60);
    while (!back && Clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Client probe(daemon.webPort, "127.0.0.211");
        probe.SetTimeout(5);
        std::string text;
        if (probe.Get("login", &text) != 200)
            continue;
        std::string log;
        if (client.Get("message_console", &log) != 200)
            continue;
        std::size_t restart = log.find("SERVER RESTART COMMAND");
        std::size_t started = log.find("Web server started on port");
        back = restart != std::string::npos && started != std::string::npos && started < restart;
    }
    std::printf("restart_server (HTTP %d): the login page answers again after %.0f ms%s; load average %.1f\n", status,
                Ms(Clock::now() - t0), back ? "" : " (not back in 60 s)", LoadAverage());
    std::fflush(stdout);
}

} // namespace web_bench
