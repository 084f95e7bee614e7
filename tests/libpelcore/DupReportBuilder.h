// Builds small duplicate reports in memory for the tests of the viewers'
// classes: sets of files with chosen directories, names, sizes, times,
// attributes and owners, counted as the engine counts them.
#pragma once

#include "SCA_DupReport.h"
#include "SCA_Time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pelmr_test {

struct TestFile {
    std::string dir;
    std::string name;
    SCA_UINT64 created = 0;
    SCA_UINT64 modified = 0;
    SCA_UINT64 accessed = 0;
    SCA_ULONG attributes = 0;
    SCA_ULONG userId = 0;
};

// Absolute time of a local date and time.
inline SCA_UINT64 LocalTime(SCA_ULONG year, SCA_ULONG month, SCA_ULONG day, SCA_ULONG hour = 12, SCA_ULONG minute = 0)
{
    SCA_UINT64 t = 0;
    EXPECT_EQ(SCA_CalcAbsTimeEx(year, month, day, hour, minute, 0, &t), 1);
    return t;
}

// Now moved by a number of whole days (positive: in the past).
inline SCA_UINT64 DaysAgo(SCA_INT64 days, SCA_UINT64 now = SCA_GetAbsTime())
{
    return static_cast<SCA_UINT64>(static_cast<SCA_INT64>(now) - days * static_cast<SCA_INT64>(SCA_TIME_UNITS_PER_DAY));
}

// Appends a set of the files, all of the given size.
inline SCA_DupSet* AddTestSet(SCA_DupReport& report, SCA_UINT64 size, const std::vector<TestFile>& files)
{
    SCA_DupSet* set = nullptr;
    EXPECT_EQ(report.AddSet(&set), 1);
    set->SetFileSize(size);
    for (const TestFile& tf : files) {
        SCA_DupFile* f = nullptr;
        EXPECT_EQ(set->AddFile(SCA_NONE, &f), 1);
        f->SetName(tf.name.c_str());
        f->SetPathId(report.GetPathHash()->GetPathId(tf.dir.c_str()));
        f->SetFileSize(size);
        f->SetCreationDate(tf.created);
        f->SetModificationDate(tf.modified);
        f->SetAccessDate(tf.accessed);
        f->SetAttributes(tf.attributes);
        f->SetUserId(tf.userId);
        report.AddDupFiles();
        report.AddTotalFiles();
        report.AddTotalSpace(size);
    }
    set->SetDiskSpace(size * (files.empty() ? 0 : files.size() - 1));
    report.AddDupSets();
    return set;
}

// A report of count sets of two files each, for the runs that need many.
inline void AddManySets(SCA_DupReport& report, SCA_ULONG count)
{
    char a[32], b[32];
    for (SCA_ULONG i = 0; i < count; ++i) {
        std::snprintf(a, sizeof(a), "a%u.txt", i);
        std::snprintf(b, sizeof(b), "b%u.txt", i);
        AddTestSet(report, 100 + i, {{"/data/many", a}, {"/data/many", b}});
    }
}

} // namespace pelmr_test
