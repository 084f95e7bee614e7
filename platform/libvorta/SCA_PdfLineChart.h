// A line chart of a PDF document: legend width, margins, the suffix of its
// Y labels and its value range.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

class SCA_PdfLineChart : public SCA_Object {
public:
    SCA_PdfLineChart() { m_status = 1; }

    SCA_RECORD_VALUE(SCA_ULONG, LegendWidth, m_legendWidth)
    SCA_RECORD_VALUE(SCA_ULONG, MarginTop, m_marginTop)
    SCA_RECORD_VALUE(SCA_ULONG, MarginBottom, m_marginBottom)
    SCA_RECORD_TEXT(YLabelsSuffix, m_yLabelsSuffix)
    SCA_RECORD_VALUE(double, MinValue, m_minValue)
    SCA_RECORD_VALUE(double, MaxValue, m_maxValue)

private:
    SCA_ULONG m_legendWidth = 0;
    SCA_ULONG m_marginTop = 0;
    SCA_ULONG m_marginBottom = 0;
    char m_yLabelsSuffix[SCA_DATE_SIZE] = {};
    double m_minValue = 0;
    double m_maxValue = 0;
};
