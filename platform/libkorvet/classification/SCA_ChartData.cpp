/*
 * Turns labelled values into entries ready to draw. AddValue copies each label into a block and
 * appends the value; CalcChartData then orders the values, folds the tail into "Other" and sets
 * total and percentages; one of the two InitDisplay methods fills the display list last. Display
 * entries share their label pointers with the values, so neither may be used after ClearAll, which
 * rewinds the blocks for the next fill. Running out of memory ends in a return of 0, not an
 * exception.
 */
#include "SCA_ChartData.h"

#include "SCA_Utf8.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace {

// Largest value first; equal values in their places' order.
bool ChartKeyBefore(const std::pair<SCA_UINT64, std::size_t>& a, const std::pair<SCA_UINT64, std::size_t>& b)
{
    // The place breaks ties, so no two entries compare equal: std::sort then gives a stable
    // result, and comparing neighbours is enough to confirm an order.
    return a.first != b.first ? a.first > b.first : a.second < b.second;
}

// Each block holds many labels and always at least one whole.
constexpr std::size_t kChartLabelBlock = 16384;
// KeepLabel moves to a fresh block at most once per label and does not test the fit again, so an
// empty block must take the longest label with its terminator.
static_assert(kChartLabelBlock >= SCA_NAME_SIZE);

const char kChartOther[] = "Other";

} // namespace

int SCA_ChartData::ClearAll()
{
    // Only contents and positions are reset. The blocks stay for reuse, and m_order stays so that
    // the next sort can try it.
    m_values.clear();
    m_display.clear();
    m_labelBlock = 0;
    m_labelUsed = 0;
    m_totalValue = 0;
    return 1;
}

const char* SCA_ChartData::KeepLabel(const char* label)
{
    // A missing label is empty (and never a null source for the copy).
    const std::string_view text(label ? label : "");
    const std::size_t length = SCA_Utf8CutLength(text, SCA_NAME_SIZE - 1);
    // With 16380 bytes used, a 5-byte label needs 6 more, which passes 16384, so it starts the
    // next block and the last 4 bytes stay unused.
    if (m_labelBlock < m_labelBlocks.size() && m_labelUsed + length + 1 > kChartLabelBlock) {
        ++m_labelBlock;
        m_labelUsed = 0;
    }
    // After a rewind the existing blocks are filled again first; an index equal to their count
    // means that a new one is needed.
    if (m_labelBlock == m_labelBlocks.size()) {
        std::unique_ptr<char[]> block(new (std::nothrow) char[kChartLabelBlock]);
        if (!block)
            return nullptr;
        try {
            m_labelBlocks.push_back(std::move(block));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    char* copy = m_labelBlocks[m_labelBlock].get() + m_labelUsed;
    std::memcpy(copy, text.data(), length);
    copy[length] = '\0';
    m_labelUsed += length + 1;
    return copy;
}

int SCA_ChartData::AddValue(const char* label, SCA_UINT64 value, double data)
{
    const char* kept = KeepLabel(label);
    if (!kept)
        return 0;
    try {
        m_values.push_back(tagSCA_CHART_VALUE{kept, value, 0.0, 0.0, data});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int SCA_ChartData::CalcChartData(SCA_ULONG maxValues, int sort)
{
    const std::size_t count = m_values.size();
    try {
        if (sort) {
            // Ordered on (value, place) pairs side by side: largest first,
            // equal values in their order. A chart refilled with the same
            // values in the same places (each tick) keeps its last order,
            // which one pass confirms; only a changed one sorts.
            m_keys.resize(count);
            // An order can only be retried for the same number of values. Values 5, 9 leave the
            // order 1, 0; refilled as 6, 8 it still holds, but refilled as 9, 5 it puts 5 before 9
            // and forces a sort.
            bool lastHolds = m_order.size() == count;
            for (std::size_t k = 0; k < count; ++k) {
                const std::size_t i = lastHolds ? m_order[k] : k;
                m_keys[k] = {m_values[i].value, i};
                if (lastHolds && k > 0 && !ChartKeyBefore(m_keys[k - 1], m_keys[k]))
                    lastHolds = false;
            }
            if (!lastHolds) {
                // A check that failed midway leaves keys partly in the old order and partly by
                // place, so all are rebuilt before sorting.
                for (std::size_t i = 0; i < count; ++i)
                    m_keys[i] = {m_values[i].value, i};
                std::sort(m_keys.begin(), m_keys.end(), ChartKeyBefore);
            }
            m_order.resize(count);
            m_sorted.resize(count);
            for (std::size_t k = 0; k < count; ++k) {
                m_order[k] = m_keys[k].second;
                m_sorted[k] = m_values[m_keys[k].second];
            }
            m_values.swap(m_sorted);
        }
        if (maxValues != SCA_NONE && count > maxValues) {
            // The "Other" entry takes one of the allowed places: a limit of 5 with 8 values keeps
            // four and sums the last four. Limits 0 and 1 both leave "Other" alone. Without sort,
            // the tail is the last added, not the smallest.
            const std::size_t keep = maxValues ? maxValues - 1 : 0;
            tagSCA_CHART_VALUE other;
            other.label = kChartOther;
            for (std::size_t i = keep; i < count; ++i)
                other.value += m_values[i].value;
            m_values.resize(keep);
            m_values.push_back(other);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    m_totalValue = 0;
    for (const tagSCA_CHART_VALUE& v : m_values)
        m_totalValue += v.value;
    // A second pass, since each share needs the finished total; a total of zero gives 0 percent
    // instead of dividing by zero.
    for (tagSCA_CHART_VALUE& v : m_values)
        v.percentage = m_totalValue ? 100.0 * static_cast<double>(v.value) / static_cast<double>(m_totalValue) : 0.0;
    return 1;
}

int SCA_ChartData::InitDisplayList(SCA_ULONG rows)
{
    m_display.clear();
    SCA_UINT64 total = 0;
    try {
        m_byValue.clear();
        // Sorting pointers leaves m_values in its own order. They hold only while m_values is
        // unchanged, so the list is rebuilt on each call.
        for (const tagSCA_CHART_VALUE& v : m_values) {
            m_byValue.push_back(&v);
            total += v.value;
        }
        std::stable_sort(m_byValue.begin(), m_byValue.end(),
                         [](const tagSCA_CHART_VALUE* a, const tagSCA_CHART_VALUE* b) { return a->value > b->value; });
        if (rows == 0 || m_byValue.empty())
            return 1;
        // Six values in 4 rows show three and an "Other" of the last three; four values in 4 rows
        // all show. One row for several values shows only "Other".
        const std::size_t shown = m_byValue.size() > rows ? rows - 1 : m_byValue.size();
        auto add = [&](const char* label, SCA_UINT64 value, double data) {
            const double percentage = total ? 100.0 * static_cast<double>(value) / static_cast<double>(total) : 0.0;
            m_display.push_back(tagSCA_CHART_VALUE{label, value, percentage, 0.0, data});
        };
        for (std::size_t i = 0; i < shown; ++i)
            add(m_byValue[i]->label, m_byValue[i]->value, m_byValue[i]->data);
        if (shown < m_byValue.size()) {
            SCA_UINT64 rest = 0;
            for (std::size_t i = shown; i < m_byValue.size(); ++i)
                rest += m_byValue[i]->value;
            add(kChartOther, rest, 0.0);
        }
    } catch (const std::bad_alloc&) {
        m_display.clear();
        return 0;
    }
    return 1;
}

int SCA_ChartData::InitDisplayInLabelOrder()
{
    auto number = [](const char* label, unsigned long long* value) {
        if (!label || !*label)
            return false;
        unsigned long long v = 0;
        for (const char* c = label; *c; ++c) {
            // The limit is tested before each further digit, so v cannot overflow; a label with
            // too many digits is ordered as text.
            if (*c < '0' || *c > '9' || v > 1000000000000ull)
                return false;
            v = v * 10 + static_cast<unsigned>(*c - '0');
        }
        *value = v;
        return true;
    };
    try {
        std::stable_sort(m_values.begin(), m_values.end(),
                         [&](const tagSCA_CHART_VALUE& a, const tagSCA_CHART_VALUE& b) {
                             unsigned long long x = 0, y = 0;
                             const bool nx = number(a.label, &x);
                             const bool ny = number(b.label, &y);
                             // Numbers compare by value and come before all text, so "9", "10",
                             // "abc" is the order, where plain strcmp would put "10" first.
                             if (nx && ny)
                                 return x < y;
                             if (nx != ny)
                                 return nx;
                             return std::strcmp(a.label ? a.label : "", b.label ? b.label : "") < 0;
                         });
        // The percentages are copied as they stand, so CalcChartData has to run before this.
        m_display.assign(m_values.begin(), m_values.end());
    } catch (const std::bad_alloc&) {
        m_display.clear();
        return 0;
    }
    return 1;
}
