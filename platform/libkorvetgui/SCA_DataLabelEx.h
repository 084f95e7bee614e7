// A counter tile: a title, a large value coloured by a status code (the
// codes of SCA_StatusLabel) and, when asked for, a statistics line.
//
// Construction: parent, title, initial status code, lines (1 the value only;
// with bit 2 set also the statistics line) and the longest value in
// characters (SCA_NONE for no limit). A longer value ends in an ellipsis and
// shows whole in the tooltip. The value's font shrinks to fit the width,
// never above the maximum value font size.
//
// The value is a label of a fixed size placed over a slot of the layout:
// a new value repaints the tile only, it never lays out the window again
// (a progress window sets its counters several times a second).
#pragma once

#include "SCA_Types.h"

#include <QFrame>

class QLabel;
class QSpacerItem;
class SCA_DataLabelStats;

class SCA_DataLabelEx : public QFrame {
    Q_OBJECT
public:
    SCA_DataLabelEx(QWidget* parent, const char* title, SCA_ULONG code, SCA_ULONG lines, SCA_ULONG maxChars);

    void SetValueString(SCA_ULONG code, const char* format, ...) __attribute__((format(printf, 3, 4)));

    QLabel* GetTitleLabel() const { return m_title; }
    QLabel* GetValueLabel() const { return m_value; }
    SCA_DataLabelStats* GetStatsLabel() const { return m_stats; }
    double GetMaxValueFontSize() const { return m_maxValueFontSize; }
    void SetMaxValueFontSize(double size);
    SCA_ULONG GetStatusCode() const { return m_code; }

protected:
    bool event(QEvent* event) override;

private:
    void ShowValue(SCA_ULONG code, const QString& text);
    void FitValueFont();
    void PlaceValue();

    QLabel* m_title;
    QLabel* m_value;
    // The room the layout gives the value, as tall as its font needs.
    QSpacerItem* m_valueSlot;
    SCA_DataLabelStats* m_stats;
    SCA_ULONG m_code;
    QString m_shownText;
    bool m_shown = false;
    SCA_ULONG m_maxChars;
    double m_maxValueFontSize = 18.0;
};
