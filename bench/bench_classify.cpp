// Classification of a duplicate report of a million files (sets of 2 to 4
// files, ten files per directory) by the modes that read only the report:
// time per run and files per second, on the caller's thread and on the
// classifier's own thread.
#include "SCA_DupClassifier.h"
#include "SCA_DupReport.h"
#include "SCA_Time.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// Builds one synthetic report in memory and times the classifier over it. Sets and files are
// derived from running counters, so sizes, paths and extensions repeat from run to run, while the
// dates hang on the current time. One classifier then takes the same report through each mode in
// turn, and its counters are read before the next run starts. A last run goes through Classify,
// whose end is found by polling the process status.
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

const char* const kExtensions[] = {"jpg", "mp3", "txt", "pdf", "tar.gz", "docx", "png", "iso"};

} // namespace

int main(int argc, char** argv)
{
    const SCA_ULONG files = argc > 1 ? static_cast<SCA_ULONG>(std::stoul(argv[1])) : 1000000;

    auto t0 = std::chrono::steady_clock::now();
    SCA_DupReport report(nullptr, nullptr, nullptr);
    report.SetHostName("benchhost");
    SCA_UINT64 now = SCA_GetAbsTime();
    char text[128];
    SCA_ULONG made = 0;
    for (SCA_ULONG setNo = 0; made < files; ++setNo) {
        SCA_DupSet* set = nullptr;
        if (!report.AddSet(&set))
            return 1;
        // The factor spreads sizes over 0 to 19,999,999: set 1 gets 7,919 and set 2,526 wraps
        // round to 3,394. The ull suffix keeps the product from overflowing 32 bits.
        SCA_UINT64 size = (setNo * 7919ull) % 20000000ull;
        set->SetFileSize(size);
        // Sizes cycle through 2, 3 and 4, nine files per three sets. The last set can be cut
        // short: with 1,000,000 files it holds one.
        SCA_ULONG count = 2 + setNo % 3;
        for (SCA_ULONG i = 0; i < count && made < files; ++i, ++made) {
            SCA_DupFile* f = nullptr;
            if (!set->AddFile(SCA_NONE, &f))
                return 1;
            // Ten consecutive files get the same dir number but different share numbers, so each
            // file has a path string of its own: file 27 goes to /data/share1/dir2.
            std::snprintf(text, sizeof(text), "/data/share%u/dir%u", made % 13, made / 10);
            f->SetPathId(report.GetPathHash()->GetPathId(text));
            std::snprintf(text, sizeof(text), "file%u.%s", made, kExtensions[made % 8]);
            f->SetName(text);
            f->SetFileSize(size);
            // Ages step by a third of a day up to 1,333 days. File 3,000 is created 1,000 days
            // back, modified 500 and accessed 250, so the three dates stay in order.
            SCA_UINT64 age = (made % 4000) * SCA_TIME_UNITS_PER_DAY / 3;
            f->SetCreationDate(now - age);
            f->SetModificationDate(now - age / 2);
            f->SetAccessDate(now - age / 4);
            f->SetAttributes(made % 2 ? 0x20 : 0x21);
        }
        set->SetDiskSpace(size * (count - 1));
    }
    std::printf("report of %u files in %u sets built in %.2f s\n", made, report.GetDupSetCount(), Seconds(t0));

    struct Mode {
        SCA_ULONG mode;
        const char* what;
    };
    const Mode modes[] = {{102, "size band"},
                          {104, "creation time band"},
                          {100, "extension"},
                          {115, "attributes"},
                          {116, "top directory"},
                          {110, "creation days"},
                          {118, "modification year"},
                          {122, "modification hour"},
                          {131, "modification week day"},
                          {101, "file type (built-in module)"},
                          {133, "host"}};
    SCA_DupClassifier classifier(nullptr, nullptr, nullptr, nullptr);
    classifier.Init();
    for (const Mode& m : modes) {
        auto t = std::chrono::steady_clock::now();
        // A failed mode prints FAIL and the loop goes on; the exit code stays 0.
        int ok = classifier.DoClassify(&report, m.mode, 1, nullptr);
        double s = Seconds(t);
        std::printf("mode %u %-28s %s %.3f s  %.0f files/s  %u categories\n", m.mode, m.what, ok ? "ok  " : "FAIL", s,
                    classifier.GetTotalFiles() / (s > 0 ? s : 1e-9), classifier.GetCatCount());
    }

    auto t = std::chrono::steady_clock::now();
    classifier.Classify(&report, 102, 0, nullptr);
    // The 1 ms sleep between polls can add slightly to the measured time.
    while (classifier.GetProcessStatus() == SCA_STATUS_RUNNING)
        SCA_Sleep(1);
    double s = Seconds(t);
    std::printf("thread run, mode 102: status %u, %.3f s, %.0f files/s\n", classifier.GetProcessStatus(), s,
                classifier.GetTotalFiles() / s);
    classifier.StopProcess();
    return 0;
}
