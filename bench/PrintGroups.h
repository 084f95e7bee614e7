// Prints the duplicate sets of a report as fdupes does: one path per line, a
// blank line after each set. The benchmark driver compares these groups with
// the truth.
#pragma once

#include "SCA_DupReport.h"

#include <cstdio>
#include <string>

inline void PrintGroups(SCA_DupReport* report)
{
    SPP_PathHash* paths = report->GetPathHash();
    std::string line;
    for (SCA_ListItem<SCA_DupSet*>& item : *report->GetSetList()) {
        for (SCA_DupFileItem& f : *item.element->GetFileList()) {
            const char* dir = paths->GetPath(f.element->GetPathId());
            line.assign(dir ? dir : "");
            if (line.empty() || line.back() != '/')
                line += '/';
            line += f.element->GetName() ? f.element->GetName() : "";
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
}
