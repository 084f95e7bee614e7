// Directory path table: time to add a million distinct directory paths, to
// look each of them up again, and to turn each id back into its path.
#include "SPP_PathHash.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    const SCA_ULONG count = argc > 1 ? static_cast<SCA_ULONG>(std::stoul(argv[1])) : 1000000;

    // Paths shaped like a real tree: shared prefixes, varying depth.
    std::vector<std::string> paths;
    paths.reserve(count);
    for (SCA_ULONG i = 0; i < count; ++i)
        paths.push_back("/srv/share/projects/p" + std::to_string(i % 997) + "/build/" + std::to_string(i / 997) +
                        "/src/module" + std::to_string(i));

    SPP_PathHash table;
    auto t0 = std::chrono::steady_clock::now();
    for (SCA_ULONG i = 0; i < count; ++i)
        if (table.GetPathId(paths[i].c_str()) != i)
            return std::printf("wrong id for new path %u\n", i), 1;
    double add = Seconds(t0);

    t0 = std::chrono::steady_clock::now();
    for (SCA_ULONG i = 0; i < count; ++i)
        if (table.GetPathId(paths[i].c_str()) != i)
            return std::printf("wrong id for known path %u\n", i), 1;
    double lookup = Seconds(t0);

    t0 = std::chrono::steady_clock::now();
    std::size_t bytes = 0;
    for (SCA_ULONG i = 0; i < count; ++i) {
        const char* p = table.GetPath(i);
        if (!p)
            return std::printf("no path for id %u\n", i), 1;
        bytes += p[0] != 0;
    }
    double byId = Seconds(t0);

    std::printf("paths: %u (count %u)\n", count, table.GetPathCount());
    std::printf("add new paths:    %.3f s\n", add);
    std::printf("look up by path:  %.3f s\n", lookup);
    std::printf("look up by id:    %.3f s (%zu)\n", byId, bytes);
    return 0;
}
