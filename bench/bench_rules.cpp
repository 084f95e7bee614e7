// Rule evaluation speed: a rule list of ten rules, two of them regular
// expressions, over a million file records. Prints the time and the number
// of heap allocations (operator new) made while evaluating.
#include "SCA_FileTask.h"
#include "SCA_SearchRuleAttr.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSize.h"
#include "SCA_SearchRuleText.h"
#include "SCA_SearchRuleTime.h"

#include "AllocCounter.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <vector>

namespace {

// Exits the process when the list refuses a rule, so callers use the returned pointer without a
// null check. The base pointer must then be cast to the class that matches the type constant
// passed in.
SCA_SearchRule* Add(SCA_SearchRuleList* list, SCA_SearchRuleFactory* f, SCA_ULONG type, SCA_ULONG op)
{
    SCA_SearchRule* rule = nullptr;
    if (!list->AddRule(f, type, &rule, SCA_NONE, SCA_NONE)) {
        std::fprintf(stderr, "cannot add rule of type %u\n", static_cast<unsigned>(type));
        std::exit(1);
    }
    rule->SetOperator(op);
    return rule;
}

// The cast is unchecked: pass only rules whose type the factory builds as a text rule, otherwise
// the behaviour is undefined.
void SetText(SCA_SearchRule* r, const char* v)
{
    static_cast<SCA_SearchRuleText*>(r)->SetValue(v);
}

} // namespace

int main()
{
    const unsigned long kFiles = 1000000;
    // The million evaluations cycle over these records: 1,000,000 = 976 * 1024 + 576, so the first
    // 576 records are evaluated 977 times and the rest 976 times.
    const unsigned kDistinct = 1024;

    SCA_SearchRuleFactory factory(nullptr, 1);
    SCA_SearchRuleList list;
    list.SetRuleLogic(1);
    SetText(Add(&list, &factory, SCA_RULE_FILE_NAME, SCA_RULE_OP_REGEX), "^(img|dsc)_\\d+\\.(jpe?g|png)$");
    SetText(Add(&list, &factory, SCA_RULE_FULL_NAME, SCA_RULE_OP_REGEX), "/photos/[^/]+/[^/]+$");
    static_cast<SCA_SearchRuleExt*>(Add(&list, &factory, SCA_RULE_EXTENSIONS, SCA_RULE_OP_EQ))
        ->SetExtData("jpg jpeg png");
    auto* size = static_cast<SCA_SearchRuleSize*>(Add(&list, &factory, SCA_RULE_SIZE, SCA_RULE_OP_IN));
    size->SetLowBound(1);
    // 100u << 20 is 104,857,600; the largest size given to a record below is 1000 + 1023 * 4096 =
    // 4,191,208, well inside the range.
    size->SetHighBound(100u << 20);
    static_cast<SCA_SearchRuleTime*>(Add(&list, &factory, SCA_RULE_MODIFICATION_TIME, SCA_RULE_OP_LE))->SetValue1(3650);
    static_cast<SCA_SearchRuleAttr*>(Add(&list, &factory, SCA_RULE_ATTRIBUTES, SCA_RULE_OP_NC))->SetAttributes(0x2);
    SetText(Add(&list, &factory, SCA_RULE_DIRECTORY, SCA_RULE_OP_EQ), "/home/user/photos");
    SetText(Add(&list, &factory, SCA_RULE_FILE_NAME, SCA_RULE_OP_WILDCARD), "*_[0-9]*.*");
    SetText(Add(&list, &factory, SCA_RULE_FILE_NAME, SCA_RULE_OP_NC), "backup");
    SetText(Add(&list, &factory, SCA_RULE_FILE_PATH, SCA_RULE_OP_BW), "/home/");
    if (!list.Init(nullptr, nullptr, nullptr)) {
        std::fprintf(stderr, "rule list init failed\n");
        return 1;
    }

    // Records as the scanner fills them, most passing most rules.
    std::vector<SCA_FileTask> tasks(kDistinct);
    // Turns Unix seconds into 100 ns ticks counted from 1601. The cast comes first so that the
    // arithmetic is done in 64 bits.
    SCA_UINT64 now = (static_cast<SCA_UINT64>(time(nullptr)) + 11644473600ull) * 10000000ull;
    for (unsigned i = 0; i < kDistinct; ++i) {
        char dir[256], name[256], full[512];
        // For i = 7 the full name becomes /home/user/photos/backup7/IMG_0007.jpg: "backup" appears
        // in directories, not in file names.
        std::snprintf(dir, sizeof(dir), "/home/user/photos/%s%u", i % 7 ? "trip" : "backup", i % 50);
        std::snprintf(name, sizeof(name), "%s_%04u.%s", i % 3 ? "IMG" : "dsc", i, i % 5 ? "jpg" : "png");
        std::snprintf(full, sizeof(full), "%s/%s", dir, name);
        SCA_FileTask& t = tasks[i];
        t.Reset(1);
        t.SetFullName(full);
        t.SetDirName(dir);
        t.SetFileName(name);
        // Takes no argument, so it has to follow the setting of the names.
        t.ExtractFileExtension();
        t.SetSize(1000 + i * 4096ull);
        // Each record is one hour older than the one before, so the oldest is 1023 hours, under 43
        // days, back.
        t.SetFileDate(now - i * 10000000ull * 3600, now - i * 10000000ull * 3600, now);
        t.SetAttributes(i % 11 ? 0x80 : 0x2);
    }

    // Warm-up: first evaluation on this thread sets up its match block.
    SCA_ULONG error = 0;
    // Must stay ahead of the counter snapshot, or allocations made by this first call would count
    // against the loop.
    list.Evaluate(&tasks[0], nullptr, 0, &error);

    unsigned long long before = g_allocations.load();
    auto start = std::chrono::steady_clock::now();
    unsigned long matched = 0;
    for (unsigned long i = 0; i < kFiles; ++i)
        matched += static_cast<unsigned long>(list.Evaluate(&tasks[i % kDistinct], nullptr, 0, &error));
    auto stop = std::chrono::steady_clock::now();
    unsigned long long allocations = g_allocations.load() - before;

    double seconds = std::chrono::duration<double>(stop - start).count();
    std::printf("rules: %u rules (2 regular expressions), %lu file records\n", list.GetRuleCount(), kFiles);
    // As an example, 0.5 s for the million files prints as 500 ns per file and 2.00 M files/s.
    std::printf("rules: matched %lu, time %.3f s, %.0f ns per file, %.2f M files/s\n", matched, seconds,
                seconds * 1e9 / kFiles, kFiles / seconds / 1e6);
    std::printf("rules: heap allocations during evaluation: %llu\n", allocations);
    // A single allocation in the loop makes the exit status 1; the timing never affects it.
    return allocations == 0 ? 0 : 1;
}
