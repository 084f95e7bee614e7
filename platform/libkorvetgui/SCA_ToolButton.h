// The platform's push button: a QToolButton that adds no members, so
// buttons with icons beside their text look alike everywhere.
#pragma once

#include <QToolButton>

class SCA_ToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit SCA_ToolButton(QWidget* parent);
};
