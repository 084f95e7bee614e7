// The platform's check box; a QCheckBox whose text is given as UTF-8.
#pragma once

#include <QCheckBox>

class SCA_CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit SCA_CheckBox(QWidget* parent);
    SCA_CheckBox(const char* text, QWidget* parent);
};
