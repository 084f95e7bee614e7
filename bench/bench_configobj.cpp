// Save and load of a large configuration file (about 50 MB: 330,000 child
// objects with several fields each), and raw line-store throughput.
#include "SCA_ConfigObj.h"
#include "SCA_StringStor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns a double because the results also serve as divisors for the throughput figures.
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Linux reports ru_maxrss in KiB, hence the division by 1024. The value is a high-water mark that
// never falls, so a later reading includes every earlier peak.
long PeakRssMiB()
{
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv)
{
    const SCA_ULONG children = argc > 1 ? static_cast<SCA_ULONG>(std::strtoul(argv[1], nullptr, 10)) : 330000;
    char dir[] = "/tmp/bench-configobj-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::string path = std::string(dir) + "/big.bkx";

    auto t0 = std::chrono::steady_clock::now();
    SCA_ConfigObj root("ClsReportIndex");
    char name[16];
    for (SCA_ULONG i = 0; i < children; ++i) {
        // The running index gives each child its own name: "0", "1", "2" and so on.
        std::snprintf(name, sizeof name, SCA_FMT_UL, i);
        SCA_ConfigObj* c = root.AddConfigObj(name);
        c->AddField("ReportId", i);
        c->AddField("GlobalId", "7f3c2a10-55e1");
        // The line break inside the value makes the round trip cover text that cannot be written
        // unchanged to a line-based file.
        c->AddField("FileName", "/srv/r/report\n1.bkr");
        // The cast selects the 64-bit integer overload, and adding i makes the value differ from
        // child to child.
        c->AddField("AbsTime", static_cast<SCA_UINT64>(133500000000000000ull + i));
        c->AddField("FilesPerSec", 1234.5678 + i);
        c->AddField("HostName", "host");
    }
    double build = Seconds(t0);

    t0 = std::chrono::steady_clock::now();
    SCA_ULONG error = 0;
    // Load below is given the same 1017; keep the two calls in step.
    if (!root.Save(path.c_str(), 1017, 9, &error)) {
        std::fprintf(stderr, "save failed: %u\n", error);
        return 1;
    }
    double save = Seconds(t0);
    struct stat st;
    stat(path.c_str(), &st);
    // Read before the second tree is filled, so this peak covers building and saving only the
    // first.
    long rssAfterSave = PeakRssMiB();

    SCA_ConfigObj loaded("ClsReportIndex");
    t0 = std::chrono::steady_clock::now();
    if (!loaded.Load(path.c_str(), 1017, &error)) {
        std::fprintf(stderr, "load failed: %u\n", error);
        return 1;
    }
    double load = Seconds(t0);
    // Compared after the load time is taken, so the check does not count towards it. The result
    // also decides the exit status.
    bool same = loaded.IsEqualTree(&root);

    std::printf("entries: %u child objects, %u entries in all\n", children, root.GetTotalFieldCount());
    std::printf("file size: %.1f MB\n", st.st_size / 1e6);
    std::printf("build: %.3f s\n", build);
    // Rates use decimal megabytes: 50,000,000 bytes in 0.5 s prints as 100 MB/s.
    std::printf("save: %.3f s (%.0f MB/s)\n", save, st.st_size / 1e6 / save);
    std::printf("load: %.3f s (%.0f MB/s)\n", load, st.st_size / 1e6 / load);
    std::printf("round trip equal: %s\n", same ? "yes" : "NO");
    std::printf("peak RSS after save: %ld MiB, after load: %ld MiB (two trees held)\n", rssAfterSave, PeakRssMiB());

    // Raw store throughput: short strings, as report files write them.
    const int strings = 5000000;
    std::string storePath = std::string(dir) + "/store.txt";
    SCA_StringStor out;
    t0 = std::chrono::steady_clock::now();
    out.Create(storePath.c_str());
    for (int i = 0; i < strings; ++i)
        out.WriteString("%d|%s|%u", i, "/home/user/some/dir/file name.txt", 4096u);
    // Closing inside the timed span counts the cost of finishing the file, and it comes before the
    // reader opens the same path.
    out.Close();
    double write = Seconds(t0);
    SCA_StringStor in;
    t0 = std::chrono::steady_clock::now();
    in.Open(storePath.c_str());
    // Counts the strings read back until GetNextString returns false; the exit status compares
    // this with the number written.
    std::size_t n = 0;
    while (in.GetNextString())
        ++n;
    double read = Seconds(t0);
    std::printf("store: %d strings written in %.3f s (%.1f M/s), %zu read in %.3f s (%.1f M/s)\n", strings, write,
                strings / write / 1e6, n, read, n / read / 1e6);

    // Both files go first because rmdir removes only an empty directory.
    unlink(path.c_str());
    unlink(storePath.c_str());
    rmdir(dir);
    // The conditional applies to the whole && expression: 0 needs both an equal tree and a full
    // string count, otherwise the result is 1.
    return same && n == static_cast<std::size_t>(strings) ? 0 : 1;
}
