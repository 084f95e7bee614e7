// Control connection figures on 127.0.0.1: small-request round trips against
// a plain TCP ping-pong of the same bytes, connect time, 50 concurrent
// clients, 1 GiB file transfers each way against a local copy through the
// same write path, and the tree codec at 20 MB and 200 MB.
//
// Usage: bench_net [file MiB, default 1024] [large codec MB, default 200]
//        [directory for the data root and files, default the temporary one]
#include "BenchProcess.h"
#include "SCA_ConfigCodec.h"
#include "SCA_ConfigObj.h"
#include "SCA_Digest.h"
#include "SCA_NetLimits.h"
#include "SCA_NetMessage.h"
#include "SCA_NetServer.h"
#include "SCA_NetServerAgent.h"
#include "SCA_NetTransport.h"

#include <openssl/evp.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;

// Microseconds from a to b, with fractions kept.
double Us(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::micro>(b - a).count();
}

using bench::PeakRss;
using bench::ResetPeak;
using bench::Rss;
using bench::Seconds;
using bench::Status;

// Takes the values by copy, so sorting leaves the caller's order alone. p runs from 0 to 1 and v
// must not be empty. The index is cut down to a whole number: with 50 values, 0.5 gives 0.5 * 49 =
// 24.5, so element 24, and 1.0 gives element 49, the maximum.
double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * (v.size() - 1))];
}

// The server end of the measurements, run in the same process as the clients. It passes itself to
// its base as template argument, which lets it register its own member functions as command
// handlers.
class BenchServer : public SCA_NetServer<BenchServer> {
public:
    BenchServer(SCA_ULONG* error) : SCA_NetServer<BenchServer>(this, "18.4.12", 0, error)
    {
        // A server that did not start is left without commands and does not accept; main sees the
        // same status and gives up.
        if (!GetStatus())
            return;
        // Handlers are registered before accepting begins, so that no client can connect and find
        // a command unknown.
        RegisterCommand("Ping", &BenchServer::Ping);
        RegisterCommand("Login", &BenchServer::Login);
        StartAccepting();
    }
    // Stops the connections while this class's handlers and filesRoot still exist; by the time the
    // base destructor runs they are gone. main has already called StopAll on its normal way out,
    // so a second call has to be harmless.
    ~BenchServer() override { StopAll(); }
    int ConnectEvent(SCA_NetServerAgent*) { return 1; }
    int DisconnectEvent(SCA_NetServerAgent*) { return 1; }
    SCA_ULONG GetLoginMode() { return 1; }
    // Gives the same directory for every agent and request. It is read at call time, so filesRoot
    // may be set after construction but has to be set before the first transfer.
    int GetFileTransferRoot(SCA_NetServerAgent*, SCA_ULONG, const char*, std::string* root) override
    {
        *root = filesRoot;
        return 1;
    }
    // Returns the caller's token, so the client can tell that a reply belongs to its own request.
    int Ping(SCA_NetServerAgent*, SCA_NetMessage* request, SCA_NetMessage* reply)
    {
        SCA_ULONG token = 0;
        request->GetData()->GetField("Token", &token);
        reply->Init("OK");
        reply->GetData()->AddField("Token", token);
        reply->GetData()->AddField("Status", SCA_ULONG(1));
        return 1;
    }
    int Login(SCA_NetServerAgent* agent, SCA_NetMessage*, SCA_NetMessage* reply)
    {
        // Sets up this one connection for the file transfers. The ping cases run before main sends
        // Login and do without it.
        agent->SetLargeRequests(1);
        agent->SetAuthenticated(1);
        reply->Init("OK");
        return 1;
    }
    std::string filesRoot;
};

// One checked round trip: true when the reply is OK and carries the token that was sent, so a late
// or swapped reply counts as a failure just as a timeout after 10 s does. The messages are the
// caller's, so a timed loop can reuse them.
bool Ping(SCA_NetTransport* t, SCA_NetMessage* request, SCA_NetMessage* reply, SCA_ULONG token)
{
    SCA_ULONG error = 0;
    request->Init("Ping");
    request->GetData()->AddField("Token", token);
    if (!t->SendMessage(0, request, &error) || !t->WaitForMessage(10000, reply, &error))
        return false;
    SCA_ULONG back = 0;
    return std::strcmp(reply->GetCommandName(), "OK") == 0 && reply->GetData()->GetField("Token", &back) &&
           back == token;
}

// Plain TCP ping-pong of n bytes each way, same count of round trips.
std::vector<double> PlainPingPong(std::size_t requestBytes, std::size_t replyBytes, int rounds)
{
    int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still zero, so the system picks a free one. getsockname below
    // writes it back into the same struct, which connect then uses.
    bind(l, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(l, 1);
    socklen_t len = sizeof(a);
    getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
    // TCP is a byte stream and one read may return part of a message, so this loops until n bytes
    // are in. End of stream and errors both give false.
    auto readN = [](int fd, char* buf, std::size_t n) {
        std::size_t got = 0;
        while (got < n) {
            ssize_t r = read(fd, buf + got, n - got);
            if (r <= 0)
                return false;
            got += static_cast<std::size_t>(r);
        }
        return true;
    };
    // The listening socket is ready before this thread starts, so the client's connect can be
    // queued even if accept has not been reached.
    std::thread server([&] {
        int s = accept(l, nullptr, nullptr);
        int one = 1;
        // Turned off on both ends, since Nagle's algorithm may hold back small writes and would
        // distort the baseline.
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        std::vector<char> in(requestBytes), out(replyBytes, 'r');
        for (int i = 0; i < rounds; ++i) {
            if (!readN(s, in.data(), in.size()) || write(s, out.data(), out.size()) != static_cast<ssize_t>(out.size()))
                break;
        }
        close(s);
    });
    int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    connect(c, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    std::vector<char> out(requestBytes, 'q'), in(replyBytes);
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(rounds));
    // A failed write or read ends the loop, so the vector returned can hold fewer than rounds
    // entries.
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        if (write(c, out.data(), out.size()) != static_cast<ssize_t>(out.size()) || !readN(c, in.data(), in.size()))
            break;
        times.push_back(Us(t0, Clock::now()));
    }
    // Closed before the join: if the client left its loop early, the end of the stream is what
    // wakes the server thread from its read. Joining first could wait forever.
    close(c);
    server.join();
    close(l);
    return times;
}

// Writes a file of size bytes of varied content.
bool MakeFile(const std::string& path, unsigned long long size)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::vector<char> buf(1 << 20);
    // The product alone repeats every 256 bytes; adding i >> 9 shifts the pattern by one after
    // every 512.
    for (std::size_t i = 0; i < buf.size(); ++i)
        buf[i] = static_cast<char>(i * 131 + (i >> 9));
    for (unsigned long long done = 0; done < size;) {
        // The last block is cut, so the file has exactly the size asked for: 1.5 MiB is one full
        // block and then 524288 bytes.
        std::size_t n = static_cast<std::size_t>(std::min<unsigned long long>(buf.size(), size - done));
        // Puts the block's number into its first byte, so neighbouring blocks differ.
        buf[0] = static_cast<char>(done >> 20);
        if (write(fd, buf.data(), n) != static_cast<ssize_t>(n))
            return false;
        done += n;
    }
    // Gets the data to disk now, so that its write-back does not run into the timed transfers that
    // follow.
    fsync(fd);
    close(fd);
    return true;
}

// The server's write path without the network: read chunks, hash them, write
// them to a new file, sync.
bool LocalCopy(const std::string& from, const std::string& to, std::size_t chunk)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    // O_EXCL makes the open fail if the target exists, so each call needs a new name.
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (in < 0 || out < 0)
        return false;
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    EVP_DigestInit_ex2(md, EVP_sha256(), nullptr);
    std::vector<char> buf(chunk);
    for (;;) {
        ssize_t n = read(in, buf.data(), buf.size());
        if (n <= 0)
            break;
        // The digest is worked out for its cost alone; nothing compares it.
        EVP_DigestUpdate(md, buf.data(), static_cast<std::size_t>(n));
        if (write(out, buf.data(), static_cast<std::size_t>(n)) != n)
            return false;
    }
    unsigned char digest[32];
    unsigned int len = 0;
    EVP_DigestFinal_ex(md, digest, &len);
    EVP_MD_CTX_free(md);
    // Part of the timed work, so the figure covers getting the data to disk and not just into the
    // page cache.
    fsync(out);
    close(in);
    close(out);
    return true;
}

// Builds a tree of about mb encoded megabytes with AddField.
void BuildTree(SCA_ConfigObj* root, std::size_t mb)
{
    char name[32];
    // Counts 146 encoded bytes per child, so 20 MB gives 20000000 / 146 = 136986 children. A
    // change to the fields below changes that size, and the divisor has to follow.
    std::size_t children = mb * 1000000 / 146;
    for (std::size_t i = 0; i < children; ++i) {
        std::snprintf(name, sizeof(name), "Item%zu", i);
        SCA_ConfigObj* c = root->AddConfigObj(name);
        c->AddField("FileName", "/srv/reports/some/longer/path/report-2026-12-12.pdr");
        c->AddField("Size", static_cast<SCA_UINT64>(1234567890123ull + i));
        c->AddField("Owner", "user");
        c->AddField("Id", static_cast<SCA_ULONG>(i));
    }
}

// Times are seconds, per encoded megabyte where the name says so. The overhead and buffer values
// are multiples of the encoded size, not bytes.
struct CodecFigures {
    double encodedMb, encodeSecPerMb, encodeFreshSecPerMb, decodeSec, buildSec, encodeOverhead, encodeBuffer,
        decodeOverhead;
};

// Builds the tree twice, encodes it four times and decodes once. The order of the steps decides
// what memory each one finds, so moving a step changes the figures.
CodecFigures Codec(std::size_t mb)
{
    CodecFigures f{};
    // A first tree warms the allocator, so that building and decoding are
    // timed on the same footing.
    auto* root = new SCA_ConfigObj("Root");
    BuildTree(root, mb);
    std::string bytes;
    // These bytes from the first tree are kept as the input for decoding at the end.
    SCA_EncodeConfigObj(root, &bytes);
    delete root;
    auto t0 = Clock::now();
    root = new SCA_ConfigObj("Root");
    BuildTree(root, mb);
    f.buildSec = Seconds(t0);

    // Encoding: the first run into a new buffer (its pages are fresh), then
    // the best of three into that buffer again, which shows the codec's own
    // time without the system's page faults.
    std::string out;
    ResetPeak();
    // The base is read with the tree already in memory, so the growth is the encoder's own. It
    // includes the output buffer: 1.00x means nothing was needed beyond the result.
    unsigned long long base = Rss();
    t0 = Clock::now();
    SCA_EncodeConfigObj(root, &out);
    double fresh = Seconds(t0);
    f.encodedMb = out.size() / 1e6;
    f.encodeFreshSecPerMb = fresh / f.encodedMb;
    f.encodeOverhead = static_cast<double>(PeakRss() - base) / static_cast<double>(out.size());
    // How much larger the string's buffer is than its content, which shows the slack left by its
    // growth.
    f.encodeBuffer = static_cast<double>(out.capacity()) / static_cast<double>(out.size());
    f.encodeSecPerMb = 1e9;
    for (int i = 0; i < 3; ++i) {
        // clear() empties the string but keeps its buffer, so these runs write into pages that are
        // already mapped.
        out.clear();
        t0 = Clock::now();
        SCA_EncodeConfigObj(root, &out);
        f.encodeSecPerMb = std::min(f.encodeSecPerMb, Seconds(t0) / f.encodedMb);
    }
    // Freed before decoding, so that decoding, like the timed build, finds the memory of a deleted
    // tree in the allocator.
    delete root;

    // Decoding: what it takes beyond the tree it leaves.
    ResetPeak();
    t0 = Clock::now();
    auto* back = new SCA_ConfigObj("Root");
    bool ok = SCA_DecodeConfigObj(bytes.data(), bytes.size(), back, 64);
    f.decodeSec = Seconds(t0);
    // The current size already includes the finished tree, so subtracting it from the peak leaves
    // what decoding needed on top for a while.
    f.decodeOverhead = static_cast<double>(PeakRss() - Rss()) / static_cast<double>(bytes.size());
    if (!ok)
        std::printf("decode FAILED\n");
    delete back;
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long long fileMiB = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    std::size_t largeMb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200;
    std::filesystem::path dir = argc > 3 ? std::filesystem::path(argv[3]) : std::filesystem::temp_directory_path();
    std::string home = dir / "bench-net-XXXXXX";
    // mkdtemp replaces the XXXXXX in home itself, so the paths built from home below are right
    // just after this call.
    if (!mkdtemp(home.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    // Set before the server is constructed, so that it is in place for anything read during
    // startup.
    setenv("PELMR_HOME", home.c_str(), 1);
    std::filesystem::create_directories(home + "/srv");
    std::filesystem::create_directories(home + "/local");

    SCA_ULONG error = 0;
    BenchServer server(&error);
    if (!server.GetStatus()) {
        std::fprintf(stderr, "server did not start: %u\n", error);
        return 1;
    }
    // Set before any client connects, as the handlers read it from the server's side.
    server.filesRoot = home + "/srv";
    SCA_USHORT port = server.GetPort();

    // Connect.
    std::vector<double> connects;
    // A new transport per round makes each a full connect. It is destroyed after the time is
    // taken, so closing is not counted.
    for (int i = 0; i < 50; ++i) {
        SCA_NetTransport t;
        auto t0 = Clock::now();
        if (!t.Connect("127.0.0.1", port, 5000, &error)) {
            std::fprintf(stderr, "connect failed: %u\n", error);
            return 1;
        }
        connects.push_back(Us(t0, Clock::now()) / 1000.0);
    }

    // Small requests.
    SCA_NetTransport client;
    // This connection stays open for the single-client pings and for the file transfers later.
    client.Connect("127.0.0.1", port, 5000, &error);
    SCA_NetMessage request, reply;
    std::string reqBytes, repBytes;
    // Both messages are encoded here just to learn their byte counts for the plain TCP comparison.
    request.Init("Ping");
    request.GetData()->AddField("Token", SCA_ULONG(1234567));
    request.Encode(&reqBytes);
    reply.Init("OK");
    reply.GetData()->AddField("Token", SCA_ULONG(1234567));
    reply.GetData()->AddField("Status", SCA_ULONG(1));
    reply.Encode(&repBytes);
    const int rounds = 10000;
    // Warm-up calls that are left out of the figures.
    for (int i = 0; i < 200; ++i)
        Ping(&client, &request, &reply, static_cast<SCA_ULONG>(i));
    std::vector<double> tls;
    tls.reserve(rounds);
    int failures = 0;
    auto single0 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        // A failed call still has its time recorded, so a timeout shows in the percentiles as well
        // as in the failure count.
        if (!Ping(&client, &request, &reply, static_cast<SCA_ULONG>(i)))
            ++failures;
        tls.push_back(Us(t0, Clock::now()));
    }
    double singleRate = rounds / Seconds(single0);
    // 20 bytes are added in each direction, and the printout below repeats the same sum, so both
    // have to change together.
    std::vector<double> plain = PlainPingPong(reqBytes.size() + 20, repBytes.size() + 20, rounds);
    double tlsMedian = Percentile(tls, 0.5), plainMedian = Percentile(plain, 0.5);
    std::printf("round trip, %d small requests over TLS: median %.1f us, p99 %.1f us (targets <= 150 us, <= 1000 us)\n",
                rounds, tlsMedian, Percentile(tls, 0.99));
    std::printf("plain TCP ping-pong of the same bytes (%zu/%zu): median %.1f us; TLS/plain %.2fx (target <= 3x)\n",
                reqBytes.size() + 20, repBytes.size() + 20, plainMedian, tlsMedian / plainMedian);
    std::printf("connect (TCP, TLS 1.3, pin check, welcome): median %.2f ms, max %.2f ms (target <= 5 ms)\n",
                Percentile(connects, 0.5), Percentile(connects, 1.0));
    std::printf("failed calls: %d\n", failures);

    // 50 concurrent clients, all connected before the clock starts.
    const int clients = 50, perClient = 200;
    std::atomic<int> bad{0};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            SCA_NetTransport t;
            SCA_ULONG e = 0;
            bool connected = t.Connect("127.0.0.1", port, 10000, &e);
            // Counted even when the connect failed, because main waits for all 50 threads and
            // would otherwise hang.
            ++ready;
            while (!go)
                std::this_thread::yield();
            if (!connected) {
                // A client that could not connect counts all of its 200 requests as failed.
                bad += perClient;
                return;
            }
            SCA_NetMessage rq, rp;
            // The token holds the client's number: request 3 of client 7 sends 700003, so a reply
            // that reached the wrong client would not match.
            for (int i = 0; i < perClient; ++i)
                if (!Ping(&t, &rq, &rp, static_cast<SCA_ULONG>(c * 100000 + i)))
                    ++bad;
        });
    }
    while (ready < clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto many0 = Clock::now();
    // Releases the spinning threads together. The clock was started just before, so connects and
    // handshakes stay out of the rate.
    go = true;
    for (auto& t : threads)
        t.join();
    double manyRate = clients * perClient / Seconds(many0);
    std::printf("%d clients x %d requests: %d failed, %.0f requests/s = %.1fx one client's %.0f/s (target >= 4x)\n",
                clients, perClient, bad.load(), manyRate, manyRate / singleRate, singleRate);

    // Files.
    SCA_NetMessage login;
    // Needed before the transfers, since the Login handler enables large requests and marks the
    // connection as authenticated.
    login.Init("Login");
    client.SendMessage(0, &login, &error);
    client.WaitForMessage(5000, &reply, &error);
    std::string source = home + "/local/source.bin";
    if (!MakeFile(source, fileMiB << 20)) {
        std::fprintf(stderr, "cannot write %s\n", source.c_str());
        return 1;
    }
    // Converts to decimal megabytes: 1024 MiB is about 1073.7 MB, and the MB/s figures use this
    // unit.
    double mb = static_cast<double>(fileMiB << 20) / 1e6;
    std::atomic<bool> sampling{true};
    std::atomic<unsigned long long> peak{0};
    // The baseline is taken before the sampler and the transfers begin.
    unsigned long long idle = Rss();
    std::thread sampler([&] {
        while (sampling) {
            unsigned long long r = Rss();
            // Just this thread writes peak, so a separate compare and store is enough. A rise
            // shorter than the 5 ms between samples can be missed.
            if (r > peak)
                peak = r;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // Flushes what earlier steps left unwritten; the sync is repeated before each timing so that
    // one step does not pay for another's writes.
    sync();
    auto t0 = Clock::now();
    // Uses the chunk size from the network limits, so that the copy and the transfers can be
    // compared.
    LocalCopy(source, home + "/local/copy.bin", SCA_GetNetLimits().fileChunkBytes);
    double copySec = Seconds(t0);
    sync();
    t0 = Clock::now();
    bool upOk = client.UploadFile(source.c_str(), "uploaded.bin", 1, &error, nullptr);
    double upSec = Seconds(t0);
    sync();
    t0 = Clock::now();
    // Reads back the file that the upload just stored, so it depends on the upload having worked.
    bool downOk = client.DownloadFile("uploaded.bin", (home + "/local/downloaded.bin").c_str(), 1, &error, nullptr);
    double downSec = Seconds(t0);
    // Cleared before the join, as the sampler loops until it sees this.
    sampling = false;
    sampler.join();
    // The percentages are speed relative to the local copy, so the times are swapped: a 2 s copy
    // and a 4 s upload print 50%.
    std::printf("file of %llu MiB: upload %s %.0f MB/s, download %s %.0f MB/s; local copy through the same write "
                "path %.0f MB/s; upload %.0f%%, download %.0f%% of it (targets >= 250 MB/s, >= 40%%)\n",
                fileMiB, upOk ? "ok" : "FAILED", mb / upSec, downOk ? "ok" : "FAILED", mb / downSec, mb / copySec,
                100.0 * copySec / upSec, 100.0 * copySec / downSec);
    // The sampler also ran during the local copy, so its memory is within this maximum. Both
    // values become doubles before the subtraction, which could otherwise wrap around.
    std::printf("memory during the transfers: %.1f MiB above idle (target <= 32 MiB; client and server in one "
                "process)\n",
                (static_cast<double>(peak.load()) - static_cast<double>(idle)) / 1048576.0);
    std::filesystem::remove(home + "/srv/uploaded.bin");
    std::filesystem::remove(home + "/local/downloaded.bin");
    std::filesystem::remove(home + "/local/copy.bin");
    std::filesystem::remove(source);

    // Codec.
    CodecFigures small = Codec(20), large = Codec(largeMb);
    for (const CodecFigures* f : {&small, &large})
        std::printf("codec, %.0f MB encoded: encode %.2f ms/MB (%.2f ms/MB into fresh memory), "
                    "decode %.2fs = %.2fx building with AddField %.2fs (target <= 1.3x); "
                    "memory beyond the trees: encode %.2fx resident (buffer %.2fx), decode %.2fx the encoded size "
                    "(target <= 1.2x)\n",
                    f->encodedMb, f->encodeSecPerMb * 1000, f->encodeFreshSecPerMb * 1000, f->decodeSec,
                    f->decodeSec / f->buildSec, f->buildSec, f->encodeOverhead, f->encodeBuffer, f->decodeOverhead);
    // Per-megabyte times are compared, so a codec of linear cost prints about 1.00x whatever the
    // two sizes are.
    std::printf("codec, time per MB at %.0f MB is %.2fx that at %.0f MB (target <= 1.25x); into fresh memory %.2fx\n",
                large.encodedMb, large.encodeSecPerMb / small.encodeSecPerMb, small.encodedMb,
                large.encodeFreshSecPerMb / small.encodeFreshSecPerMb);

    // Stopped before the directory is deleted, so the server is not still using files under it.
    server.StopAll();
    std::filesystem::remove_all(home);
    return 0;
}
