// The report the category benchmarks work on: one set of two files per
// extension (".x00000", ".x00001", ...), so that an extension run gives one
// category per set, the sets' sizes growing with their index.
#pragma once

#include "SCA_DupReport.h"
#include "SCA_DupSet.h"

#include <cstdio>

// A new report of that shape with the given number of extensions.
inline SCA_DupReport* BuildCategoryReport(SCA_ULONG categories)
{
    auto* report = new SCA_DupReport(nullptr, nullptr, nullptr);
    char name[64];
    const SCA_ULONG dir = report->GetPathHash()->GetPathId("/data/kinds");
    for (SCA_ULONG i = 0; i < categories; ++i) {
        const SCA_UINT64 size = 1000 + i;
        SCA_DupSet* set = nullptr;
        report->AddSet(&set);
        set->SetFileSize(size);
        set->SetDiskSpace(2 * size);
        for (int k = 0; k < 2; ++k) {
            SCA_DupFile* f = nullptr;
            set->AddFile(SCA_NONE, &f);
            std::snprintf(name, sizeof(name), "file%d.x%05u", k, i);
            f->SetName(name);
            f->SetPathId(dir);
            f->SetFileSize(size);
            report->AddDupFiles();
        }
        report->AddDiskSpace(size);
        report->AddDupSets();
    }
    return report;
}
