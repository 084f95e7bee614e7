// A pie chart of a PDF document: the label of its values, its margins and
// how many legend items it shows.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

class SCA_PdfPieChart : public SCA_Object {
public:
    SCA_PdfPieChart() { m_status = 1; }

    SCA_RECORD_TEXT(ValueLabel, m_valueLabel)
    SCA_RECORD_VALUE(SCA_ULONG, MarginTop, m_marginTop)
    SCA_RECORD_VALUE(SCA_ULONG, MarginBottom, m_marginBottom)
    SCA_RECORD_VALUE(SCA_ULONG, MaxLegendItems, m_maxLegendItems)

private:
    char m_valueLabel[SCA_NAME_SIZE] = {};
    SCA_ULONG m_marginTop = 0;
    SCA_ULONG m_marginBottom = 0;
    SCA_ULONG m_maxLegendItems = 0;
};
