/*
 * Keeps a time-ordered-by-insertion history of values and stores or restores it with its status
 * fields. The list holds plain pointers to records that AddValue allocates and ClearAll deletes,
 * and m_lastValue points at one of those same records. Deserialize rebuilds the history through
 * AddValue, so the last stored value becomes the last value again.
 */
#include "SPP_ValueTrend.h"

#include "SCA_ConfigObj.h"
#include "SCA_KorvetText.h"

#include <cstring>
#include <new>

SPP_ValueTrend::SPP_ValueTrend()
{
    m_trendString[0] = 0;
    m_status = 1;
}

SPP_ValueTrend::~SPP_ValueTrend()
{
    ClearAll();
}

void SPP_ValueTrend::SetTrendString(const char* text)
{
    sca_set_record_text(m_trendString, sizeof(m_trendString), text);
}

int SPP_ValueTrend::AddValue(SCA_UINT64 absTime, double value)
{
    tagSCA_TREND_VALUE* v = new (std::nothrow) tagSCA_TREND_VALUE{absTime, value};
    if (!v)
        return 0;
    // Until the list accepts the record nothing else refers to it, so a failed append must delete
    // it here.
    if (!m_values.AddItemToTail(v)) {
        delete v;
        return 0;
    }
    m_lastValue = v;
    return 1;
}

int SPP_ValueTrend::ClearAll()
{
    // The records are deleted before the list lets go of their pointers. m_lastValue refers to one
    // of them and must be reset too, or GetLastValue would return freed memory.
    for (SCA_ListItem<tagSCA_TREND_VALUE*>& item : m_values)
        delete item.element;
    m_values.Clear();
    m_lastValue = nullptr;
    return 1;
}

int SPP_ValueTrend::Serialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    obj->AddField("StatusCode", m_statusCode);
    obj->AddField("StatusTrend", m_statusTrend);
    obj->AddField("TrendString", static_cast<const char*>(m_trendString));
    SCA_ConfigObj* values = obj->AddConfigObj("Values");
    if (!values)
        return 0;
    for (SCA_ListItem<tagSCA_TREND_VALUE*>& it : m_values) {
        SCA_ConfigObj* child = values->AddConfigObj("Value");
        if (!child || !child->AddField("AbsTime", it.element->AbsTime) || !child->AddField("Value", it.element->Value))
            return 0;
    }
    return 1;
}

int SPP_ValueTrend::Deserialize(SCA_ConfigObj* obj)
{
    if (!obj)
        return 0;
    obj->GetField("StatusCode", &m_statusCode);
    obj->GetField("StatusTrend", &m_statusTrend);
    if (const char* text = obj->GetFieldText("TrendString"))
        SetTrendString(text);
    SCA_ConfigObj* values = nullptr;
    if (!obj->GetField("Values", &values))
        return 1;
    // The history is dropped only when the object has "Values"; without that key the current one
    // stays and the result is still 1.
    ClearAll();
    for (SCA_Field* field = values->GetHead(); field; field = field->GetNext()) {
        if (!field->IsConfigObj() || std::strcmp(field->GetName(), "Value") != 0)
            continue;
        SCA_ConfigObj* child = static_cast<SCA_ConfigObj*>(field);
        SCA_UINT64 time = 0;
        double value = 0;
        // Both keys are required in each child. The first incomplete one ends the read with 0, and
        // the values added before it remain.
        if (!child->GetField("AbsTime", &time) || !child->GetField("Value", &value) || !AddValue(time, value))
            return 0;
    }
    return 1;
}
