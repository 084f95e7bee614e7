// The report the report benchmarks work on: a given number of files in sets
// of 2 to 4, ten files per directory, names like "IMG_0000123 copy.jpg".
#pragma once

#include "SCA_DupReport.h"

#include <cstddef>
#include <cstdio>

// A new report of that shape (null when a set cannot be added); the bytes of
// the names, terminators included, in *nameBytes.
inline SCA_DupReport* BuildBenchReport(SCA_ULONG files, std::size_t* nameBytes)
{
    char name[64];
    *nameBytes = 0;
    auto* report = new SCA_DupReport(nullptr, nullptr, nullptr);
    report->GetUserList()->AddUser("owner", nullptr);
    SCA_ULONG made = 0;
    for (SCA_ULONG s = 0; made < files; ++s) {
        SCA_DupSet* set = nullptr;
        if (!report->AddSet(&set)) {
            delete report;
            return nullptr;
        }
        SCA_UINT64 size = 4096 + s;
        set->SetFileSize(size);
        char sig[65];
        std::snprintf(sig, sizeof(sig), "%064X", s);
        set->SetSignature(sig);
        SCA_ULONG count = 2 + s % 3;
        for (SCA_ULONG i = 0; i < count && made < files; ++i, ++made) {
            SCA_DupFile* f = nullptr;
            set->AddFile(SCA_NONE, &f);
            int n = std::snprintf(name, sizeof(name), "IMG_%07u copy.jpg", made);
            *nameBytes += static_cast<std::size_t>(n) + 1;
            f->SetName(name);
            f->SetFileSize(size);
            f->SetCreationDate(130000000000000000ull + made);
            f->SetModificationDate(131000000000000000ull + made);
            f->SetAccessDate(132000000000000000ull + made);
            f->SetUserId(0);
            std::snprintf(name, sizeof(name), "/home/user/photos/%04u/album %05u", made / 100000, made / 10);
            f->SetPathId(report->GetPathHash()->GetPathId(name));
            f->SetAttributes(0x20);
            if (i > 0) {
                report->AddDupFiles();
                report->AddDiskSpace(size);
            }
        }
        set->SetDiskSpace(size * set->GetFileCount());
        set->SelectNewestDuplicates();
        report->AddDupSets();
    }
    return report;
}
