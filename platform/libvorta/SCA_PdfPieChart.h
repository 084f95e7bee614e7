// A pie chart of a PDF document: the label of its values, its margins and
// how many legend items it shows.
//
// The chart takes any number of values (none, or only zeros, draw an empty
// disc); values of 0 or below get no slice. With more positive values than
// the legend's item limit, the largest keep their own slice and legend line
// and the rest are drawn as one "Others" slice. The kind chooses how values
// are printed: 3 as byte sizes, 1 as file counts, anything else as numbers.
#pragma once

#include "SCA_Object.h"
#include "SCA_RecordText.h"

#include <memory>

class SCA_PdfDocument;
class SCA_PdfPieChartData;

class SCA_PdfPieChart : public SCA_Object {
public:
    static constexpr SCA_ULONG KIND_COUNT = 1;
    static constexpr SCA_ULONG KIND_SIZE = 3;
    static constexpr SCA_ULONG DEFAULT_LEGEND_ITEMS = 12;

    // A chart that belongs to no document; every call on it fails.
    SCA_PdfPieChart();
    // A chart of document with a title, the kind of its values and the room
    // in points kept above and below it.
    SCA_PdfPieChart(SCA_PdfDocument* document, const char* title, SCA_ULONG kind, SCA_ULONG marginTop,
                    SCA_ULONG marginBottom);
    ~SCA_PdfPieChart() override;
    SCA_PdfPieChart(const SCA_PdfPieChart&) = delete;
    SCA_PdfPieChart& operator=(const SCA_PdfPieChart&) = delete;

    // One value with its label; rgb 0x00RRGGBB for the slice, 0 for the
    // chart's own palette.
    int AddValue(const char* label, double value, SCA_ULONG rgb);
    int Close();

    SCA_RECORD_TEXT(ValueLabel, m_valueLabel)
    SCA_RECORD_VALUE(SCA_ULONG, MarginTop, m_marginTop)
    SCA_RECORD_VALUE(SCA_ULONG, MarginBottom, m_marginBottom)
    SCA_RECORD_VALUE(SCA_ULONG, MaxLegendItems, m_maxLegendItems)

private:
    char m_valueLabel[SCA_NAME_SIZE] = {};
    SCA_ULONG m_marginTop = 0;
    SCA_ULONG m_marginBottom = 0;
    SCA_ULONG m_maxLegendItems = 0;
    SCA_PdfDocument* m_document = nullptr;
    std::unique_ptr<SCA_PdfPieChartData> m_data;
};
