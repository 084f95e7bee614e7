/*
 * Builds finished charts from category reports and owns them. AddChart fills a new chart with one
 * value per category, has it sorted and totalled, and only then appends it; ClearAll deletes the
 * charts.
 */
#include "SCA_ChartList.h"

#include "SCA_CatReport.h"
#include "SCA_Text.h"

#include <cstdio>
#include <memory>
#include <new>

int SCA_ChartList::AddChart(SCA_ULONG mode, const char* title, const char* date, const char* time, const char* host,
                            const char* chartTitle, SCA_CatReport* categories, const char* modeDescription,
                            SCA_ULONG valueKind, const char* valueName)
{
    std::unique_ptr<SCA_ChartData> created(new (std::nothrow) SCA_ChartData);
    if (!created)
        return 0;
    SCA_ChartData* chart = created.get();
    chart->SetName(title);
    chart->SetTitle(chartTitle);
    char footer[SCA_NAME_SIZE];
    std::snprintf(footer, sizeof(footer), "Date: %s | Time: %s | %s", date ? date : "", time ? time : "",
                  host ? host : "");
    chart->SetFooter(footer);
    chart->SetClsMode(mode);
    chart->SetChartMode(valueKind);
    chart->SetValueName(valueName);
    // One label serves the whole list, so each call replaces that of the call before.
    SCA_StrnCpy(m_categoryLabel, modeDescription ? modeDescription : "", sizeof(m_categoryLabel));
    int ok = 1;
    if (categories) {
        SCA_NameHashTable<tagSCA_CLS_CATEGORY*>* hash = categories->GetCatHash();
        // The first value that cannot be added ends both loops through ok. A null report gives a
        // chart without values.
        for (SCA_ULONG b = 0; b < SCA_NameHashTable<tagSCA_CLS_CATEGORY*>::BUCKETS && ok; ++b) {
            SCA_List<tagSCA_CLS_CATEGORY*>* bucket = hash->GetBucket(b);
            for (SCA_ListItem<tagSCA_CLS_CATEGORY*>* it = bucket ? bucket->GetHead() : nullptr; it && ok; it = it->next)
                ok = chart->AddValue(it->element->name,
                                     valueKind == 0 ? it->element->diskSpace : it->element->fileCount, 0.0);
        }
    }
    SCA_ULONG id = SCA_NONE;
    // Buckets come in hash order, so the sort here is what puts the largest first. On failure the
    // unique_ptr still owns the chart and deletes it.
    if (!ok || !chart->CalcChartData(SCA_NONE, 1) || !AddItemToTail(chart, &id))
        return 0;
    // The list owns the chart from here on; its id is known only after the append.
    created.release();
    chart->SetChartId(id);
    return 1;
}

int SCA_ChartList::ClearAll()
{
    for (SCA_ListItem<SCA_ChartData*>& item : *this)
        delete item.element;
    Clear();
    return 1;
}
