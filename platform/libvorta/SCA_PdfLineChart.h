// A line chart of a PDF document: legend width, margins, the suffix of its
// Y labels and its value range.
//
// One point per AddValue, in call order, each with its X label; labels are
// thinned to the ones that fit side by side. The value axis runs from
// MinValue to MaxValue, or over the data when that range is empty. Legend
// fields (name and text) are listed in a box of LegendWidth points at the
// right of the plot.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

#include <memory>

class SCA_PdfDocument;
class SCA_PdfLineChartData;

class SCA_PdfLineChart : public SCA_Object {
public:
    // A chart that belongs to no document; every call on it fails.
    SCA_PdfLineChart();
    // A chart of document with a title, taking widthPercent of the page's
    // text width (0 or more than 100 take the whole width).
    SCA_PdfLineChart(SCA_PdfDocument* document, const char* title, SCA_ULONG widthPercent);
    ~SCA_PdfLineChart() override;
    SCA_PdfLineChart(const SCA_PdfLineChart&) = delete;
    SCA_PdfLineChart& operator=(const SCA_PdfLineChart&) = delete;

    int AddLegendField(const char* name, const char* text);
    int AddValue(double value, const char* label);
    int Close();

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
    SCA_PdfDocument* m_document = nullptr;
    std::unique_ptr<SCA_PdfLineChartData> m_data;
};
