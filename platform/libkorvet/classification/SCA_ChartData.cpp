#include "SCA_ChartData.h"

#include "SCA_Text.h"

#include <algorithm>
#include <new>
#include <vector>

void SCA_ChartData::ClearValues(SCA_List<tagSCA_CHART_VALUE*>* list)
{
    for (SCA_ListItem<tagSCA_CHART_VALUE*>* it = list->GetHead(); it; it = it->next)
        delete it->element;
    list->Clear();
}

int SCA_ChartData::ClearAll()
{
    ClearValues(&m_display);
    ClearValues(&m_values);
    m_totalValue = 0;
    return 1;
}

int SCA_ChartData::AddValue(const char* label, SCA_UINT64 value, double data)
{
    auto* v = new (std::nothrow) tagSCA_CHART_VALUE;
    if (!v)
        return 0;
    SCA_StrnCpy(v->label, label ? label : "", sizeof(v->label));
    v->value = value;
    v->data = data;
    if (!m_values.AddItemToTail(v)) {
        delete v;
        return 0;
    }
    return 1;
}

int SCA_ChartData::CalcChartData(SCA_ULONG maxValues, int sort)
{
    std::vector<tagSCA_CHART_VALUE*> values;
    for (SCA_ListItem<tagSCA_CHART_VALUE*>* it = m_values.GetHead(); it; it = it->next)
        values.push_back(it->element);
    if (sort)
        std::stable_sort(values.begin(), values.end(),
                         [](const tagSCA_CHART_VALUE* a, const tagSCA_CHART_VALUE* b) { return a->value > b->value; });
    if (maxValues != SCA_NONE && values.size() > maxValues) {
        auto* other = new (std::nothrow) tagSCA_CHART_VALUE;
        if (!other)
            return 0;
        SCA_StrnCpy(other->label, "Other", sizeof(other->label));
        std::size_t keep = maxValues ? maxValues - 1 : 0;
        for (std::size_t i = keep; i < values.size(); ++i) {
            other->value += values[i]->value;
            delete values[i];
        }
        values.resize(keep);
        values.push_back(other);
    }
    m_values.Clear();
    m_totalValue = 0;
    for (tagSCA_CHART_VALUE* v : values)
        m_totalValue += v->value;
    int ok = 1;
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i]->percentage = m_totalValue ? 100.0 * static_cast<double>(values[i]->value) /
                                                   static_cast<double>(m_totalValue)
                                             : 0.0;
        if (!m_values.AddItemToTail(values[i])) {
            delete values[i];
            ok = 0;
        }
    }
    return ok;
}

int SCA_ChartData::InitDisplayList(SCA_ULONG rows)
{
    ClearValues(&m_display);
    std::vector<const tagSCA_CHART_VALUE*> values;
    SCA_UINT64 total = 0;
    for (SCA_ListItem<tagSCA_CHART_VALUE*>* it = m_values.GetHead(); it; it = it->next) {
        values.push_back(it->element);
        total += it->element->value;
    }
    std::stable_sort(values.begin(), values.end(),
                     [](const tagSCA_CHART_VALUE* a, const tagSCA_CHART_VALUE* b) { return a->value > b->value; });
    if (rows == 0 || values.empty())
        return 1;
    std::size_t shown = values.size() > rows ? rows - 1 : values.size();
    auto add = [&](const char* label, SCA_UINT64 value, double data) {
        auto* d = new (std::nothrow) tagSCA_CHART_VALUE;
        if (!d)
            return 0;
        SCA_StrnCpy(d->label, label, sizeof(d->label));
        d->value = value;
        d->data = data;
        d->percentage = total ? 100.0 * static_cast<double>(value) / static_cast<double>(total) : 0.0;
        if (!m_display.AddItemToTail(d)) {
            delete d;
            return 0;
        }
        return 1;
    };
    for (std::size_t i = 0; i < shown; ++i)
        if (!add(values[i]->label, values[i]->value, values[i]->data))
            return 0;
    if (shown < values.size()) {
        SCA_UINT64 rest = 0;
        for (std::size_t i = shown; i < values.size(); ++i)
            rest += values[i]->value;
        if (!add("Other", rest, 0.0))
            return 0;
    }
    return 1;
}
