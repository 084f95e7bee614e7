#include "SCA_ChartData.h"

#include "SCA_Text.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Largest value first; equal values in their places' order.
bool ChartKeyBefore(const std::pair<SCA_UINT64, std::size_t>& a, const std::pair<SCA_UINT64, std::size_t>& b)
{
    return a.first != b.first ? a.first > b.first : a.second < b.second;
}

}  // namespace

SCA_ChartData::~SCA_ChartData()
{
    ClearAll();
    for (tagSCA_CHART_VALUE* v : m_spare)
        delete v;
}

void SCA_ChartData::ClearValues(SCA_List<tagSCA_CHART_VALUE*>* list)
{
    m_spare.reserve(m_spare.size() + list->Count());
    for (SCA_ListItem<tagSCA_CHART_VALUE*>* it = list->GetHead(); it; it = it->next)
        if (it->element)
            m_spare.push_back(it->element);
    list->Clear();
}

tagSCA_CHART_VALUE* SCA_ChartData::NewValue()
{
    if (m_spare.empty())
        return new (std::nothrow) tagSCA_CHART_VALUE;
    tagSCA_CHART_VALUE* v = m_spare.back();
    m_spare.pop_back();
    // As new, but for the label's bytes after its end, which nothing reads:
    // rewriting the whole entry doubles a large chart's refill.
    v->label[0] = '\0';
    v->value = 0;
    v->percentage = 0;
    v->adjustment = 0;
    v->data = 0;
    return v;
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
    tagSCA_CHART_VALUE* v = NewValue();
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
    values.reserve(m_values.Count());
    for (SCA_ListItem<tagSCA_CHART_VALUE*>* it = m_values.GetHead(); it; it = it->next)
        values.push_back(it->element);
    if (sort) {
        // Ordered on (value, place) pairs side by side rather than through
        // the pointers: largest first, equal values in their order. A chart
        // refilled with the same values in the same places (each tick) keeps
        // its last order, which one pass confirms; only a changed one sorts.
        m_keys.resize(values.size());
        bool lastHolds = m_order.size() == values.size();
        for (std::size_t k = 0; k < values.size(); ++k) {
            const std::size_t i = lastHolds ? m_order[k] : k;
            m_keys[k] = {values[i]->value, i};
            if (lastHolds && k > 0 && !ChartKeyBefore(m_keys[k - 1], m_keys[k]))
                lastHolds = false;
        }
        if (!lastHolds) {
            for (std::size_t i = 0; i < values.size(); ++i)
                m_keys[i] = {values[i]->value, i};
            std::sort(m_keys.begin(), m_keys.end(), ChartKeyBefore);
        }
        m_order.resize(values.size());
        std::vector<tagSCA_CHART_VALUE*> sorted;
        sorted.reserve(values.size());
        for (std::size_t k = 0; k < m_keys.size(); ++k) {
            m_order[k] = m_keys[k].second;
            sorted.push_back(values[m_keys[k].second]);
        }
        values.swap(sorted);
    }
    if (maxValues != SCA_NONE && values.size() > maxValues) {
        tagSCA_CHART_VALUE* other = NewValue();
        if (!other)
            return 0;
        SCA_StrnCpy(other->label, "Other", sizeof(other->label));
        std::size_t keep = maxValues ? maxValues - 1 : 0;
        for (std::size_t i = keep; i < values.size(); ++i) {
            other->value += values[i]->value;
            m_spare.push_back(values[i]);
        }
        values.resize(keep);
        values.push_back(other);
    }
    m_totalValue = 0;
    for (tagSCA_CHART_VALUE* v : values)
        m_totalValue += v->value;
    for (tagSCA_CHART_VALUE* v : values)
        v->percentage = m_totalValue ? 100.0 * static_cast<double>(v->value) / static_cast<double>(m_totalValue) : 0.0;
    // As many values as items: the items take the values in their new order.
    if (values.size() == m_values.Count()) {
        std::size_t i = 0;
        for (SCA_ListItem<tagSCA_CHART_VALUE*>* it = m_values.GetHead(); it; it = it->next)
            it->element = values[i++];
        return 1;
    }
    m_values.Clear();
    int ok = 1;
    for (tagSCA_CHART_VALUE* v : values) {
        if (!m_values.AddItemToTail(v)) {
            delete v;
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
        tagSCA_CHART_VALUE* d = NewValue();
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
