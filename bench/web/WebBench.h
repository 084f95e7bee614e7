// What the web benchmarks share: timing and figures, the pelmrs console in a
// child process, one browser's kept-alive HTTPS connection (libcurl), and a
// data root with a given number of commands. The benchmarks themselves are
// declared at the end, one per source file of this folder.
#pragma once

#include "SCA_Types.h"
#include "SPP_Product.h"

#include <curl/curl.h>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace web_bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d);
double LoadAverage();
double Percentile(std::vector<double> v, double p);
double Median(std::vector<double> v);
// The best of runs calls of one.
double Best(int runs, const std::function<double()>& one);

int FreePort();
// A kB figure of /proc/<pid>/status ("VmRSS", "VmHWM"); -1 when absent.
long StatusKb(pid_t pid, const char* field);
// Resets the server's peak resident set, so VmHWM tells the peak of what
// follows.
void ResetPeak(pid_t pid);
// The first group of pattern in text ("" when it does not match).
std::string Find(const std::string& text, const char* pattern);

// The pelmrs console in the data root home, its output in a file.
struct Daemon {
    pid_t pid = -1;
    fs::path out;
    int webPort = 0;

    // Starts it with a free web port (another one, up to retries times, when
    // the port was taken meanwhile); false (and why, on stderr) when it
    // ended or did not start its web server within two minutes.
    bool Start(const fs::path& home, const fs::path& outFile, int retries = 2);
    // SIGTERM, then SIGKILL after 30 s.
    void Stop();
};

// libcurl's write callbacks: count the bytes, or append them to a string.
size_t Discard(char*, size_t size, size_t n, void* counter);
size_t Collect(char* data, size_t size, size_t n, void* text);

// One browser: its own connection, kept alive, from its own source address.
class Client {
public:
    Client(int port, const std::string& source) : m_port(port)
    {
        m_curl = curl_easy_init();
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, 120L);
        if (!source.empty())
            curl_easy_setopt(m_curl, CURLOPT_INTERFACE, ("host!" + source).c_str());
    }
    ~Client() { curl_easy_cleanup(m_curl); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Logs in (as the built-in account unless named); false when no
    // session came back.
    bool Login(const char* userName = SPP_BUILTIN_USER_NAME, const char* userPassword = SPP_BUILTIN_PASSWORD)
    {
        std::string head, body;
        char* user = curl_easy_escape(m_curl, userName, 0);
        char* password = curl_easy_escape(m_curl, userPassword, 0);
        std::string form = std::string("username=") + user + "&password=" + password;
        curl_free(user);
        curl_free(password);
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, form.c_str());
        int status = Request("login", &body, &head);
        curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
        std::smatch m;
        if (status == 0 || !std::regex_search(head, m, std::regex("[Ss]et-[Cc]ookie: sid=([0-9a-f]+)")))
            return false;
        m_cookie = "sid=" + std::string(m[1]);
        return true;
    }

    // A GET with the session; the HTTP status (0 on a transport failure).
    int Get(const std::string& rest, std::string* body = nullptr, long long* bytes = nullptr)
    {
        if (bytes) {
            curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, Discard);
            curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, bytes);
            int status = Perform(rest, nullptr);
            return status;
        }
        return Request(rest, body, nullptr);
    }

    void SetTimeout(long seconds) { curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, seconds); }

    // A url-encoded POST with the session; the status, the body and the
    // header lines.
    int Post(const std::string& rest, const std::string& form, std::string* body = nullptr, std::string* head = nullptr)
    {
        curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, form.c_str());
        int status = Request(rest, body, head);
        curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
        return status;
    }

    // A multipart form: the token and one file part of the given bytes.
    int Upload(const std::string& rest, const std::string& token, const std::string& field, const std::string& bytes,
               std::string* body = nullptr)
    {
        curl_mime* mime = curl_mime_init(m_curl);
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, "token");
        curl_mime_data(part, token.c_str(), CURL_ZERO_TERMINATED);
        part = curl_mime_addpart(mime);
        curl_mime_name(part, field.c_str());
        curl_mime_filename(part, "upload.bkx");
        curl_mime_data(part, bytes.data(), bytes.size());
        curl_easy_setopt(m_curl, CURLOPT_MIMEPOST, mime);
        int status = Request(rest, body, nullptr);
        curl_easy_setopt(m_curl, CURLOPT_MIMEPOST, nullptr);
        curl_mime_free(mime);
        curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
        return status;
    }

private:
    int Request(const std::string& rest, std::string* body, std::string* head)
    {
        std::string sink;
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, body ? body : &sink);
        return Perform(rest, head);
    }

    int Perform(const std::string& rest, std::string* head)
    {
        std::string url = "https://127.0.0.1:" + std::to_string(m_port) + "/" + rest;
        curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_curl, CURLOPT_COOKIE, m_cookie.empty() ? nullptr : m_cookie.c_str());
        std::string ignored;
        curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, Collect);
        curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, head ? head : &ignored);
        if (curl_easy_perform(m_curl) != CURLE_OK)
            return 0;
        long status = 0, connects = 0;
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(m_curl, CURLINFO_NUM_CONNECTS, &connects);
        m_connects += connects;
        return int(status);
    }

public:
    // The connections this client opened (one for a browser kept alive).
    long Connects() const { return m_connects; }
    // The last request's time until the answer's first byte came, in ms.
    double FirstByteMs() const
    {
        curl_off_t us = 0;
        curl_easy_getinfo(m_curl, CURLINFO_STARTTRANSFER_TIME_T, &us);
        return double(us) / 1000.0;
    }

private:
    CURL* m_curl = nullptr;
    long m_connects = 0;
    int m_port = 0;
    std::string m_cookie;
};

// The token of a page's form ("" when none).
std::string FormToken(Client& client, const std::string& page);

// The 1 KiB style sheet among the shipped files of every data root.
constexpr char kStyleSheet[] = "bench.css";

// A data root for one server run: the configuration names the shipped
// files' directory (a 1 KiB style sheet) and the user configuration holds
// the commands. The reports directory is the data root's "reports", which
// the server sets at every load.
bool PrepareHome(const fs::path& root, long commands, fs::path* home);

// The median time of a bare SaveConfig of the data root's user configuration,
// and the medians of its two halves taken apart as the web saves take them:
// the reading (what a save holds the configuration lock for) and writing
// that reading to the file. n saves of each. *keptReadMs: the reading as a
// web save takes it after an edit, its records kept from the reading
// before and one command looked up since.
double BareSaveMs(const fs::path& home, double* readMs = nullptr, double* writeMs = nullptr, int n = 30,
                  double* keptReadMs = nullptr);

// --- The benchmarks, one source file each (main.cpp says what each prints).

// Clients polling the "commands" feed against a style sheet (polls.cpp).
void RunPolls(const Daemon& daemon, long commands, int clients, int seconds);
// A 1 GiB report downloaded with a session (download.cpp).
void RunDownload(const fs::path& home, const Daemon& daemon);
// A feed asked with 200 idle connections open (idle.cpp).
void RunIdle(const Daemon& daemon);
// Backup, restore, a refused upload, the message console, a restart (settings.cpp).
void RunSettings(const fs::path& root, const fs::path& home, const Daemon& daemon);
// The report pages over a 1,000,000-file report; saveFormats: the save_report
// formats to measure, comma-separated ("" for all) (report_pages.cpp).
void RunReportPages(const fs::path& root, const std::string& saveFormats);
// The hosts analysis page over 10,000 index entries (hosts_analysis.cpp).
void RunHostsAnalysis(const fs::path& root);
// Saving edits from 20 clients and the status page meanwhile; the jobs feed
// and a deep rule tree (command_pages.cpp).
void RunEdits(const fs::path& root, int clients, int seconds);
void RunJobsAndRules(const fs::path& root);
// One legitimate client under each lock-out attack (lockout.cpp).
void RunLockout(const fs::path& root, int seconds);
// A known and a fresh client under the attacks on the places, those whose
// name holds only ("" for all; the run without an attack always comes
// first) (lockout_places.cpp).
void RunPlaceAttacks(const fs::path& root, int seconds, const std::string& only = "");
// Part of the lock-out attacks (lockout_logins.cpp): guessing at the web
// login from many hosts, for the given seconds per kind of host.
void RunLoginGuessing(const fs::path& root, int seconds);
// Six floods of 1 MiB form bodies on one server, each for the given seconds,
// and the server's resident size around them (body_floods.cpp).
void RunBodyFloods(const fs::path& root, int seconds);

} // namespace web_bench
