// The statistics line under a data label's value.
//
// The line wraps at its blanks when the tile is narrower than it, but never
// inside a figure: a number stays with its unit ("54.6 MB/Sec", "10.0 %"),
// and a unit stays whole. text() is the line as laid out (with the
// characters that hold those parts together); GetText() is the line as set.
#pragma once

#include <QLabel>

class SCA_DataLabelStats : public QLabel {
    Q_OBJECT
public:
    explicit SCA_DataLabelStats(QWidget* parent);
    void SetStatsString(const char* format, ...) __attribute__((format(printf, 2, 3)));
    QString GetText() const { return m_text; }

private:
    QString m_text;
};
