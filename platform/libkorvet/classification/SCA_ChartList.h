// Charts by id, each built from the categories of one classification.
// The list owns its charts.
#pragma once

#include "SCA_ChartData.h"
#include "SCA_List.h"

class SCA_CatReport;

class SCA_ChartList : public SCA_List<SCA_ChartData*> {
public:
    SCA_ChartList() = default;
    ~SCA_ChartList() override { ClearAll(); }

    int GetChart(SCA_ULONG id, SCA_ChartData** out) const { return GetItem(id, out); }

    // Appends a chart under the list's next id: name = title, footer
    // "Date: %s | Time: %s | %s" with date, time and host, title = chart
    // title, mode = the classification mode, chart mode = value kind (0 disk
    // space, 1 file count), one value per category (its disk space or file
    // count) largest first. The mode description is the label of the
    // category column. 1, or 0 when memory is short.
    int AddChart(SCA_ULONG mode, const char* title, const char* date, const char* time, const char* host,
                 const char* chartTitle, SCA_CatReport* categories, const char* modeDescription, SCA_ULONG valueKind,
                 const char* valueName);
    // Deletes every chart. Always 1.
    int ClearAll();

    const char* GetCategoryLabel() const { return m_categoryLabel; }

private:
    char m_categoryLabel[SCA_NAME_SIZE] = {};
};
