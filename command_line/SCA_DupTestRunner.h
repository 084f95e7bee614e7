// The runner both self-tests share: walks a test table in order, numbering
// and printing every step, stops at the first failure, and honours the
// options "i" (iterations), "single_test", "start_test" and "stop_test".
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_Report.h"
#include "SCA_Sync.h"
#include "tagSCA_DUP_TEST_CTX.h"

#include <cstdio>
#include <cstring>

namespace SCA_DupTestRunner {

// Turns an absent field into an empty text, so callers can test the first character or print the
// result without a null check.
inline const char* OptionText(SCA_ConfigObj* options, const char* name)
{
    const char* text = options->GetFieldText(name);
    return text ? text : "";
}

// Runs one row: fills the context, prints the step line, runs the step and
// prints its outcome. number 0 prints no number.
template <class Row, class Step>
int RunRow(Row* row, long number, SCA_List<SCA_ULONG>* dirs, SCA_ULONG signatureType, Step step)
{
    // The empty braces zero the whole context, so nothing from an earlier row reaches this step,
    // and a step that sets no result prints only its outcome.
    tagSCA_DUP_TEST_CTX ctx{};
    ctx.dirs = dirs;
    std::snprintf(ctx.testName, sizeof(ctx.testName), "%s", row->testName);
    ctx.result[0] = '\0';
    ctx.streams = row->streams;
    ctx.signatureType = signatureType;
    if (number)
        std::printf("%.3ld %-44s ... ", number, row->testName);
    else
        std::printf("%-44s ... ", row->testName);
    // The line has no newline yet, so without the flush the step's name could stay in the buffer
    // until a long step has ended.
    std::fflush(stdout);
    // Only 1 counts as success. Any other answer, negative or above 1 included, prints "Error" and
    // becomes 0 for the caller.
    int result = step(row, &ctx);
    const char* outcome = result == 1 ? "Ok" : "Error";
    if (ctx.result[0])
        std::printf("%s --> %s\n", outcome, ctx.result);
    else
        std::printf("%s\n", outcome);
    std::fflush(stdout);
    return result == 1;
}

// Compares whole names with case and returns the first match from the given item on, or null, also
// when that item is null.
template <class Row>
SCA_ListItem<Row*>* FindRow(SCA_ListItem<Row*>* from, const char* name)
{
    for (SCA_ListItem<Row*>* it = from; it; it = it->next)
        if (std::strcmp(it->element->testName, name) == 0)
            return it;
    return nullptr;
}

// The learning row, then the row the option "single_test" names.
template <class Row, class Signature, class Step>
int RunSingle(const char* name, SCA_List<Row*>* table, SCA_List<SCA_ULONG>* dirs, Signature signature, Step step)
{
    SCA_ListItem<Row*>* learn = FindRow(table->GetHead(), "Test Dir Scout");
    if (!learn) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot access learn data test");
        return 0;
    }
    // The named test needs the learnt data to compare with, so a failed learning row ends the run.
    // Naming the learning row itself runs it twice.
    if (!RunRow(learn->element, 0, dirs, signature(learn->element), step))
        return 0;
    SCA_ListItem<Row*>* row = FindRow(table->GetHead(), name);
    if (!row) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Cannot access test - %s", name);
        return 0;
    }
    return RunRow(row->element, 0, dirs, signature(row->element), step);
}

template <class Row, class Signature, class Step>
int Run(SCA_ConfigObj* options, SCA_List<Row*>* table, SCA_List<SCA_ULONG>* dirs, Signature signature, Step step)
{
    SCA_ULONG iterations = 1;
    if (options->IsFieldExists("i") && !options->GetField("i", &iterations))
        iterations = 1;
    // Decided before the iteration count is used, so a single test runs once whatever "i" says,
    // even 0.
    if (*OptionText(options, "single_test"))
        return RunSingle(OptionText(options, "single_test"), table, dirs, signature, step);
    char startTest[SCA_NAME_SIZE];
    char stopTest[SCA_NAME_SIZE];
    std::snprintf(startTest, sizeof(startTest), "%s", OptionText(options, "start_test"));
    std::snprintf(stopTest, sizeof(stopTest), "%s", OptionText(options, "stop_test"));
    if (iterations == 0)
        return 1;
    for (SCA_ULONG n = 1; n <= iterations; ++n) {
        std::printf("%.3ld -------------------------------------------------------\n\n", static_cast<long>(n));
        long number = 0;
        bool first = true;
        for (SCA_ListItem<Row*>* it = table->GetHead(); it;) {
            if (!RunRow(it->element, ++number, dirs, signature(it->element), step))
                return 0;
            // Tested after the row has run, so the stop row is included. It ends this round only;
            // further iterations still follow.
            if (stopTest[0] && std::strcmp(stopTest, it->element->testName) == 0)
                break;
            // The table's first row always runs, as later rows rely on what it learnt; then the
            // walk jumps to the start row. With rows A, B, C, D and start C, the order is A, C, D.
            // The search begins after the first row, and numbering counts the rows run, so C is
            // 002.
            if (first && startTest[0]) {
                first = false;
                it = FindRow(it->next, startTest);
                if (!it) {
                    std::printf("Invalid start test name - %s\n", startTest);
                    return 0;
                }
                continue;
            }
            first = false;
            it = it->next;
        }
        std::printf("\n");
        std::fflush(stdout);
        // Pauses between rounds but not after the last one.
        if (iterations > 1 && n < iterations)
            SCA_Sleep(2000);
    }
    return 1;
}

} // namespace SCA_DupTestRunner
