// One chart of a classification or an analysis: labelled values, and the
// display list a painter draws (the largest values and one "Other" entry for
// the rest).
#pragma once

#include "SCA_List.h"
#include "SCA_RecordText.h"

#include <cstddef>
#include <utility>
#include <vector>

struct tagSCA_CHART_VALUE {
    char label[SCA_NAME_SIZE] = {};
    SCA_UINT64 value = 0;
    double percentage = 0;  // share of the chart's total, 0 to 100
    double adjustment = 0;  // percentage points a pie slice is widened by
    double data = 0;        // the caller's own figure, kept as given
};

class SCA_ChartData : public SCA_Object {
public:
    SCA_ChartData() { m_status = 1; }
    ~SCA_ChartData() override;

    SCA_RECORD_VALUE(SCA_ULONG, ChartId, m_chartId)
    SCA_RECORD_TEXT(Name, m_name)
    SCA_RECORD_TEXT(Title, m_title)
    SCA_RECORD_TEXT(Footer, m_footer)
    SCA_List<tagSCA_CHART_VALUE*>* GetValueList() { return &m_values; }
    SCA_List<tagSCA_CHART_VALUE*>* GetDisplayList() { return &m_display; }
    SCA_ULONG GetValueCount() const { return m_values.Count(); }
    // Sum of the values, set by CalcChartData.
    SCA_UINT64 GetTotalValue() const { return m_totalValue; }
    SCA_RECORD_VALUE(SCA_ULONG, ClsMode, m_clsMode)
    // 0 disk space, 1 file count.
    SCA_RECORD_VALUE(SCA_ULONG, ChartMode, m_chartMode)
    // What the values count ("Duplicate Disk Space").
    SCA_RECORD_TEXT(ValueName, m_valueName)

    // Deletes every value and display entry; the texts and modes stay.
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

private:
    SCA_ChartData(const SCA_ChartData&) = delete;
    SCA_ChartData& operator=(const SCA_ChartData&) = delete;

    // Cleared entries are kept for the next ones: a chart refilled at every
    // tick then allocates and frees nothing for its values.
    void ClearValues(SCA_List<tagSCA_CHART_VALUE*>* list);
    tagSCA_CHART_VALUE* NewValue();

    SCA_ULONG m_chartId = SCA_NONE;
    char m_name[SCA_NAME_SIZE] = {};
    char m_title[SCA_NAME_SIZE] = {};
    char m_footer[SCA_NAME_SIZE] = {};
    SCA_List<tagSCA_CHART_VALUE*> m_values;
    SCA_List<tagSCA_CHART_VALUE*> m_display;
    std::vector<tagSCA_CHART_VALUE*> m_spare;
    // CalcChartData's last order (places in the list it sorted) and its keys.
    std::vector<std::size_t> m_order;
    std::vector<std::pair<SCA_UINT64, std::size_t>> m_keys;
    SCA_UINT64 m_totalValue = 0;
    SCA_ULONG m_clsMode = SCA_NONE;
    SCA_ULONG m_chartMode = 0;
    char m_valueName[SCA_NAME_SIZE] = {};
};
