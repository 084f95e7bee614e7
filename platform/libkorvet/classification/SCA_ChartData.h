// One chart of a classification or an analysis: labelled values, and the
// display list a painter draws (the largest values and one "Other" entry for
// the rest).
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

struct tagSCA_CHART_VALUE {
    // Held by the chart until its next ClearAll; at most SCA_NAME_SIZE - 1
    // bytes (cut at a character's start).
    const char* label = "";
    SCA_UINT64 value = 0;
    double percentage = 0; // share of the chart's total, 0 to 100
    double adjustment = 0; // percentage points a pie slice is widened by
    double data = 0; // the caller's own figure, kept as given
};

class SCA_ChartData : public SCA_Object {
public:
    SCA_ChartData() { m_status = 1; }
    ~SCA_ChartData() override = default;

    SCA_RECORD_VALUE(SCA_ULONG, ChartId, m_chartId)
    SCA_RECORD_TEXT(Name, m_name)
    SCA_RECORD_TEXT(Title, m_title)
    SCA_RECORD_TEXT(Footer, m_footer)
    // The values in their order (as added, or as CalcChartData left them)
    // and the display entries, side by side; valid until the chart changes.
    std::span<const tagSCA_CHART_VALUE> GetValues() const { return m_values; }
    std::span<const tagSCA_CHART_VALUE> GetDisplay() const { return m_display; }
    // A painter sets the display entries' adjustments.
    std::span<tagSCA_CHART_VALUE> GetDisplay() { return m_display; }
    SCA_ULONG GetValueCount() const { return static_cast<SCA_ULONG>(m_values.size()); }
    // Sum of the values, set by CalcChartData.
    SCA_UINT64 GetTotalValue() const { return m_totalValue; }
    SCA_RECORD_VALUE(SCA_ULONG, ClsMode, m_clsMode)
    // 0 disk space, 1 file count.
    SCA_RECORD_VALUE(SCA_ULONG, ChartMode, m_chartMode)
    // What the values count ("Duplicate Disk Space").
    SCA_RECORD_TEXT(ValueName, m_valueName)

    // Drops every value and display entry; the texts and modes stay.
    int ClearAll();
    // Appends a value; 0 when memory is short.
    int AddValue(const char* label, SCA_UINT64 value, double data);
    // Totals the values and sets each one's percentage. With sort set the
    // values are ordered largest first (equal values keep their order);
    // maxValues SCA_NONE keeps every value, another number keeps that many
    // and adds the rest into one "Other" value. 1, or 0 when memory is short.
    int CalcChartData(SCA_ULONG maxValues, int sort);
    // Builds the display list for at most rows entries from the values,
    // largest first: with more values than rows, the first rows - 1 and an
    // "Other" entry for the remainder. 0 rows leaves it empty. 1, or 0 when
    // memory is short.
    int InitDisplayList(SCA_ULONG rows);
    // Orders the values by their labels, numbers by value (years, hours),
    // and shows every one of them in that order, empty ones too, with no
    // "Other" entry. 1, or 0 when memory is short.
    int InitDisplayInLabelOrder();

private:
    SCA_ChartData(const SCA_ChartData&) = delete;
    SCA_ChartData& operator=(const SCA_ChartData&) = delete;

    // A copy of the label's bytes up to its end (cut as AddValue promises)
    // in the label blocks; null when memory is short.
    const char* KeepLabel(const char* label);

    SCA_ULONG m_chartId = SCA_NONE;
    char m_name[SCA_NAME_SIZE] = {};
    char m_title[SCA_NAME_SIZE] = {};
    char m_footer[SCA_NAME_SIZE] = {};
    // Every array and block is kept from fill to fill: a chart refilled at
    // every tick allocates nothing once it has held as many values.
    std::vector<tagSCA_CHART_VALUE> m_values;
    std::vector<tagSCA_CHART_VALUE> m_display;
    std::vector<tagSCA_CHART_VALUE> m_sorted; // CalcChartData's next order
    std::vector<const tagSCA_CHART_VALUE*> m_byValue; // InitDisplayList's
    // The labels, packed in blocks that never move; ClearAll starts again at
    // the first.
    std::vector<std::unique_ptr<char[]>> m_labelBlocks;
    std::size_t m_labelBlock = 0;
    std::size_t m_labelUsed = 0;
    // CalcChartData's last order (places in the values it sorted) and its keys.
    std::vector<std::size_t> m_order;
    std::vector<std::pair<SCA_UINT64, std::size_t>> m_keys;
    SCA_UINT64 m_totalValue = 0;
    SCA_ULONG m_clsMode = SCA_NONE;
    SCA_ULONG m_chartMode = 0;
    char m_valueName[SCA_NAME_SIZE] = {};
};
