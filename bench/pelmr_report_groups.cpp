// Prints the duplicate sets of a native report file as fdupes does: one path
// per line, a blank line after each set. The benchmark driver uses it to
// check the groups of a report that pelimor saved.
//
//     pelmr_report_groups REPORT.bkr
#include "PrintGroups.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pelmr_report_groups REPORT\n");
        return 2;
    }
    auto report = std::make_unique<SCA_DupReport>(nullptr, nullptr, nullptr);
    SCA_ULONG error = 0;
    if (!report->Load(argv[1], nullptr, 1, &error)) {
        std::fprintf(stderr, "pelmr_report_groups: cannot load %s (%u)\n", argv[1], error);
        return 1;
    }
    PrintGroups(report.get());
    return 0;
}
