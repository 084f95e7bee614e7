/*
 * Turns the number of a predefined filter into its description, its icon and a set of search
 * rules. The number is the index of a row in kFilters, and the three public functions go through
 * Find, which turns away unknown numbers and blank rows. SPP_BuildFilterRules picks the recipe
 * named by the row's Build value, sets the logic of the list and adds the rules through Add, which
 * settles who owns them. Inserting a row in the middle of the table therefore renumbers the
 * filters after it.
 */
#include "SPP_FilterKinds.h"

#include "SCA_SearchRuleDate.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleLength.h"
#include "SCA_SearchRuleList.h"
#include "SCA_SearchRuleSize.h"
#include "SCA_Time.h"

#include <cstdio>
#include <memory>

namespace {

// Names the recipe in SPP_BuildFilterRules; it also decides which of the later columns of a row
// are read.
enum class Build { None, All, Extensions, Period, OlderThan, LongNames, LargeOld };

struct Filter {
    const char* description;
    const char* icon;
    Build build;
    SCA_ULONG dateRule; // date rule type of the period and age filters
    // Period rows pass this straight to SetOperator, while OlderThan and LargeOld rows subtract it
    // from the current year.
    SCA_ULONG value; // period operator, or age in years
    // Each of the two texts becomes a rule of its own, so an Extensions row has to fill both.
    const char* extensions[2];
};

// One table serves the texts, the icons and the rules.
// Laid out by hand: a row per filter, its columns in the order of Filter.
// clang-format off
const Filter kFilters[23] = {
    {"", "", Build::None, 0, 0, {nullptr, nullptr}},
    {"All Duplicate Files on the Computer", ":/images/dupset_16px.png", Build::All, 0, 0, {nullptr, nullptr}},
    {"Duplicate Images, Graphics and Picture Files", ":/images/image_16px.png", Build::Extensions, 0, 0,
     {"jpg jpeg png gif bmp tif tiff webp", "svg ico heic raw cr2 nef psd xcf"}},
    {"Duplicate Music, Sound and Audio Files", ":/images/sound_16px.png", Build::Extensions, 0, 0,
     {"mp3 wav flac ogg aac m4a wma aiff", "mid midi opus ape"}},
    {"Duplicate Documents, Presentations and Help Files", ":/images/file_pdf_16px.png", Build::Extensions, 0, 0,
     {"pdf doc docx odt rtf txt xls xlsx", "ods ppt pptx odp chm hlp epub md"}},
    {"Duplicate Archives, Backup and Disk Image Files", ":/images/gzip_file_16px.png", Build::Extensions, 0, 0,
     {"zip rar 7z tar gz bz2 xz tgz", "iso img dmg vhd vmdk bak cab zst"}},
    {"", "", Build::None, 0, 0, {nullptr, nullptr}},
    {"Duplicate Files Created During This Week", ":/images/date_16px.png", Build::Period, SCA_RULE_CREATION_DATE,
     SCA_RULE_OP_WEEK, {nullptr, nullptr}},
    {"Duplicate Files Created During This Month", ":/images/date_16px.png", Build::Period, SCA_RULE_CREATION_DATE,
     SCA_RULE_OP_MONTH, {nullptr, nullptr}},
    {"Duplicate Files Created During This Year", ":/images/date_16px.png", Build::Period, SCA_RULE_CREATION_DATE,
     SCA_RULE_OP_YEAR, {nullptr, nullptr}},
    {"Duplicate Files Modified During This Week", ":/images/time_16px.png", Build::Period,
     SCA_RULE_MODIFICATION_DATE, SCA_RULE_OP_WEEK, {nullptr, nullptr}},
    {"Duplicate Files Modified During This Month", ":/images/time_16px.png", Build::Period,
     SCA_RULE_MODIFICATION_DATE, SCA_RULE_OP_MONTH, {nullptr, nullptr}},
    {"Duplicate Files Modified During This Year", ":/images/time_16px.png", Build::Period,
     SCA_RULE_MODIFICATION_DATE, SCA_RULE_OP_YEAR, {nullptr, nullptr}},
    {"Duplicate Files Accessed More Than 1 Year Ago", ":/images/year_16px.png", Build::OlderThan,
     SCA_RULE_ACCESS_DATE, 1, {nullptr, nullptr}},
    {"Duplicate Files Accessed More Than 3 Years Ago", ":/images/year_16px.png", Build::OlderThan,
     SCA_RULE_ACCESS_DATE, 3, {nullptr, nullptr}},
    {"Duplicate Files Accessed More Than 5 Years Ago", ":/images/year_16px.png", Build::OlderThan,
     SCA_RULE_ACCESS_DATE, 5, {nullptr, nullptr}},
    {"Duplicate Files Created Today", ":/images/date_16px.png", Build::Period, SCA_RULE_CREATION_DATE,
     SCA_RULE_OP_TODAY, {nullptr, nullptr}},
    {"Duplicate Files Modified Today", ":/images/time_16px.png", Build::Period, SCA_RULE_MODIFICATION_DATE,
     SCA_RULE_OP_TODAY, {nullptr, nullptr}},
    {"Duplicate Files Accessed Today", ":/images/year_16px.png", Build::Period, SCA_RULE_ACCESS_DATE,
     SCA_RULE_OP_TODAY, {nullptr, nullptr}},
    {"Duplicate Files With Long File Names", ":/images/top_files_16px.png", Build::LongNames, 0, 0,
     {nullptr, nullptr}},
    {"Large Duplicate Files Created Long Time Ago", ":/images/select_16px.png", Build::LargeOld,
     SCA_RULE_CREATION_DATE, 1, {nullptr, nullptr}},
    {"Large Duplicate Files Modified Long Time Ago", ":/images/select_16px.png", Build::LargeOld,
     SCA_RULE_MODIFICATION_DATE, 1, {nullptr, nullptr}},
    {"Large Duplicate Files Accessed Long Time Ago", ":/images/select_16px.png", Build::LargeOld,
     SCA_RULE_ACCESS_DATE, 1, {nullptr, nullptr}},
};
// clang-format on

// Full names longer than this count as long.
constexpr SCA_ULONG kLongName = 200;
// Large files: 100 MB and more.
constexpr SCA_UINT64 kLargeMegabytes = 100;

// Gives null for a number past the table and for the blank rows 0 and 6, so callers need a single
// test.
const Filter* Find(SCA_ULONG kind)
{
    if (kind >= sizeof(kFilters) / sizeof(kFilters[0]) || kFilters[kind].build == Build::None)
        return nullptr;
    return &kFilters[kind];
}

// Takes over the rule in every case: on success it passes to the list, on failure it is destroyed
// here. The caller must not touch it after a 0.
int Add(SCA_SearchRuleList* list, SCA_SearchRule* rule)
{
    std::unique_ptr<SCA_SearchRule, void (*)(SCA_SearchRule*)> held(rule, [](SCA_SearchRule* r) { r->Destroy(); });
    if (!list->AddRule(rule, SCA_NONE, SCA_NONE))
        return 0;
    // The list holds the rule from now on; without the release it would be destroyed a second time
    // at the end of this function.
    held.release();
    return 1;
}

// A date rule that takes the files before the same day years ago.
int AddOlderThan(SCA_SearchRuleList* list, SCA_ULONG type, SCA_ULONG years)
{
    tagSCA_DATE today{};
    // Without today's date there is nothing to count back from, so no rule is added.
    if (!SCA_GetCurrentDate(&today))
        return 0;
    // 29 February of a leap year goes back to the 28th.
    unsigned day = today.Month == 2 && today.Day == 29 ? 28 : today.Day;
    char date[32];
    // On 15 March 2025 with 3 years this gives 2022/03/15. The LT operator below leaves that day
    // itself out, so 14 March 2022 is the last to match.
    std::snprintf(date, sizeof(date), "%04u/%02u/%02u", static_cast<unsigned>(today.Year - years),
                  static_cast<unsigned>(today.Month), day);
    auto* rule = new SCA_SearchRuleDate(type);
    rule->SetOperator(SCA_RULE_OP_LT);
    rule->SetDate1(date);
    return Add(list, rule);
}

} // namespace

// An unknown number gives an empty text, never null, so the result can be shown as it is.
const char* SPP_GetFilterDescription(SCA_ULONG kind)
{
    const Filter* f = Find(kind);
    return f ? f->description : "";
}

const char* SPP_GetFilterIconName(SCA_ULONG kind)
{
    const Filter* f = Find(kind);
    return f ? f->icon : "";
}

// Adds to whatever the list already holds and does not clear it. After a 0 the list may have its
// logic changed and may keep the first of two rules, so it should not be used as a finished
// filter.
int SPP_BuildFilterRules(SCA_ULONG kind, SCA_SearchRuleList* list)
{
    const Filter* f = Find(kind);
    if (!f || !list)
        return 0;
    switch (f->build) {
    // Succeeds without adding a rule, since this filter restricts nothing; 0 is kept for unknown
    // numbers and failures.
    case Build::All: list->SetRuleLogic(1); return 1;
    case Build::Extensions:
        // The extensions are split over two rules, and no extension stands in both texts. One file
        // cannot satisfy both, so a match of either has to be enough, which is why the logic
        // differs from the other recipes.
        list->SetRuleLogic(0);
        for (const char* extensions : f->extensions) {
            auto* rule = new SCA_SearchRuleExt();
            rule->SetOperator(SCA_RULE_OP_EQ);
            rule->SetExtData(extensions);
            if (!Add(list, rule))
                return 0;
        }
        return 1;
    case Build::Period: {
        list->SetRuleLogic(1);
        auto* rule = new SCA_SearchRuleDate(f->dateRule);
        // The operator itself names the period, such as this week, so no date is set.
        rule->SetOperator(f->value);
        return Add(list, rule);
    }
    case Build::OlderThan: list->SetRuleLogic(1); return AddOlderThan(list, f->dateRule, f->value);
    case Build::LongNames: {
        list->SetRuleLogic(1);
        auto* rule = new SCA_SearchRuleLength();
        // Strictly greater: a full name of 201 counts as long, one of 200 does not.
        rule->SetOperator(SCA_RULE_OP_GT);
        rule->SetValue1(kLongName);
        return Add(list, rule);
    }
    case Build::LargeOld: {
        list->SetRuleLogic(1);
        auto* size = new SCA_SearchRuleSize();
        // A file of exactly 100 MB is included. The unit code has to fit kLargeMegabytes, which
        // counts in megabytes.
        size->SetOperator(SCA_RULE_OP_GE);
        size->SetUnits(2);
        size->SetLowBound(kLargeMegabytes);
        // The age rule is tried only after the size rule is in the list; if either fails, the
        // whole build reports 0.
        return Add(list, size) && AddOlderThan(list, f->dateRule, f->value);
    }
    // Find returns no row of this kind; the case makes the switch cover every enumerator.
    case Build::None: break;
    }
    return 0;
}
