// Hashing throughput of the file signatures per signature type, on a 256 MB
// file read from a warm page cache, so the figures show the digest and read
// path, not the disk. Also the CRC stage (first and last "l" bytes) per file.
#include "SCA_FileSig.h"
#include "SCA_PerfCounter.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Type {
    SCA_ULONG code;
    const char* name;
};

const Type kTypes[] = {
    {SCA_SIGNATURE_SHA256, "SHA-256"},  {SCA_SIGNATURE_SHA1, "SHA-1"},      {SCA_SIGNATURE_MD5, "MD5"},
    {SCA_SIGNATURE_BLAKE2S, "BLAKE2s"}, {SCA_SIGNATURE_BLAKE2B, "BLAKE2b"}, {SCA_SIGNATURE_SHA512, "SHA-512"},
};

// Writes whole 1 MiB blocks, so a size that is not a multiple of that is rounded up; 256 MiB takes
// 256 writes. Returns 0 when the file cannot be opened or a write comes up short.
int MakeFile(const std::string& path, std::size_t size)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    std::vector<unsigned char> block(1 << 20);
    // The fixed seed gives the same bytes in every run. Bits 16 to 23 are used because the low
    // bits of such a generator repeat after a short cycle.
    unsigned v = 12345;
    for (auto& b : block) {
        v = v * 1103515245u + 12345u;
        b = static_cast<unsigned char>(v >> 16);
    }
    for (std::size_t done = 0; done < size; done += block.size()) {
        // Stamps the block's number into its first byte, so the 256 blocks of the test file all
        // differ.
        block[0] = static_cast<unsigned char>(done >> 20);
        if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
            close(fd);
            return 0;
        }
    }
    close(fd);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::size_t size = 256u << 20;
    const char* dir = argc > 1 ? argv[1] : "/tmp";
    std::string path = std::string(dir) + "/bench_filesig.XXXXXX";
    // mkstemp creates the file and writes the chosen name into path itself.
    int fd = mkstemp(path.data());
    // The descriptor is closed at once because MakeFile opens the path again by name. When mkstemp
    // fails, the || skips both steps.
    if (fd < 0 || (close(fd), !MakeFile(path, size))) {
        std::fprintf(stderr, "cannot create %s\n", path.c_str());
        return 1;
    }

    SCA_FileSig sig(nullptr, 1024, 0, 100, 0, 0);
    SCA_FileSigResult r;
    SCA_ULONG err = 0;
    sig.CalcCRCSignature(SCA_SIGNATURE_MD5, path.c_str(), size, &r, &err); // warm the cache

    std::printf("file %s, %zu MB, warm cache\n", path.c_str(), size >> 20);
    std::printf("%-10s %12s %12s\n", "type", "signature", "CRC+sig");
    for (const Type& t : kTypes) {
        // Index 0 holds the signature alone and index 1 the CRC and signature together, matching
        // withCrc. The two alternate within a pass, so a slow spell of the machine is less likely
        // to hit just one of them.
        double best[2] = {1e30, 1e30};
        for (int pass = 0; pass < 3; ++pass) {
            for (int withCrc = 0; withCrc < 2; ++withCrc) {
                SCA_PerfCounter pc;
                int ok = withCrc ? sig.CalcCRCSignature(t.code, path.c_str(), size, &r, &err)
                                 : sig.CalcSignature(t.code, path.c_str(), size, &r, &err);
                double ms = pc.GetTime();
                if (!ok) {
                    std::fprintf(stderr, "%s failed: %u\n", t.name, err);
                    unlink(path.c_str());
                    return 1;
                }
                if (ms < best[withCrc])
                    best[withCrc] = ms;
            }
        }
        // size >> 20 is 256, and the best time is turned from milliseconds into seconds: 128 ms
        // prints 2000 MB/s.
        std::printf("%-10s %8.0f MB/s %8.0f MB/s\n", t.name, (size >> 20) / (best[0] / 1000.0),
                    (size >> 20) / (best[1] / 1000.0));
    }

    // One call is too short to time well, so the total is divided: 200 ms over 20000 rounds prints
    // 10.0 us.
    const int rounds = 20000;
    SCA_PerfCounter pc;
    for (int i = 0; i < rounds; ++i)
        sig.CalcCRC(path.c_str(), size, &r, &err);
    std::printf("CRC stage (first and last 1024 bytes): %.1f us per file\n", pc.GetTime() * 1000.0 / rounds);
    unlink(path.c_str());
    return 0;
}
