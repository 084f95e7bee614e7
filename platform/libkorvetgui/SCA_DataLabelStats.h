// The statistics line under a data label's value.
#pragma once

#include <QLabel>

class SCA_DataLabelStats : public QLabel {
    Q_OBJECT
public:
    explicit SCA_DataLabelStats(QWidget* parent);
    void SetStatsString(const char* format, ...) __attribute__((format(printf, 2, 3)));
};
