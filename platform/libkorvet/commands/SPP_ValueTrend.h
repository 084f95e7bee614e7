// History of a value (for instance the space a command finds, run by run)
// with its status and trend.
#pragma once

#include "SCA_List.h"

class SCA_ConfigObj;

struct tagSCA_TREND_VALUE {
    SCA_UINT64 AbsTime; // when the value was taken
    double Value;
};

class SPP_ValueTrend : public SCA_Object {
public:
    SPP_ValueTrend();
    ~SPP_ValueTrend() override;

    SCA_ULONG GetStatusCode() const { return m_statusCode; }
    void SetStatusCode(SCA_ULONG v) { m_statusCode = v; }
    double GetStatusTrend() const { return m_statusTrend; }
    void SetStatusTrend(double v) { m_statusTrend = v; }
    const char* GetTrendString() const { return m_trendString; }
    void SetTrendString(const char* text);
    tagSCA_TREND_VALUE* GetLastValue() const { return m_lastValue; }
    SCA_List<tagSCA_TREND_VALUE*>* GetValues() { return &m_values; }

    // Appends a value; it becomes the last value.
    int AddValue(SCA_UINT64 absTime, double value);
    int ClearAll();

    // Keys "StatusCode", "StatusTrend", "TrendString" and a child "Values"
    // with one child "Value" ("AbsTime", "Value") per value.
    int Serialize(SCA_ConfigObj* obj);
    int Deserialize(SCA_ConfigObj* obj);

private:
    SCA_ULONG m_statusCode = 0;
    double m_statusTrend = 0;
    char m_trendString[SCA_NAME_SIZE];
    tagSCA_TREND_VALUE* m_lastValue = nullptr;
    SCA_List<tagSCA_TREND_VALUE*> m_values;

    SPP_ValueTrend(const SPP_ValueTrend&) = delete;
    SPP_ValueTrend& operator=(const SPP_ValueTrend&) = delete;
};
