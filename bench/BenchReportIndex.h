// The report index the analysis benchmarks work on: entries of 100 hosts x
// 10 inputs x one label (1,000 keys), each key saved ten times in turn, with
// ids from 1.
#pragma once

#include "SCA_DupReportIndex.h"

#include <cstdio>

inline void FillBenchReportIndex(SCA_DupReportIndex* index, SCA_ULONG entries)
{
    char text[64];
    for (SCA_ULONG i = 0; i < entries; ++i) {
        auto* info = new SCA_DupReportInfo();
        const SCA_ULONG key = i % 1000;
        info->SetReportId(i + 1);
        std::snprintf(text, sizeof(text), "host-%03u", key / 10);
        info->SetHostName(text);
        std::snprintf(text, sizeof(text), "%016X", key % 10);
        info->SetInputSignature(text);
        info->SetInputDescription("/srv/data, /home");
        info->SetLabel("nightly");
        info->SetReportTitle("Nightly Scan");
        info->SetCommandName("scan");
        info->SetDate("2025/01/01");
        info->SetTime("10:00:00");
        info->SetDupFiles(1000 + i);
        info->SetDiskSpace(1048576ull * (i % 97 + 1));
        index->AddItemToTail(info, i + 1);
    }
}
