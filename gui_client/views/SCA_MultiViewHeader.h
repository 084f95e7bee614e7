// The header of a side-bar panel: the kind's icon and title, and a menu
// button to choose the kind.
#pragma once

#include "SCA_Types.h"

#include <QFrame>

class QAction;
class QLabel;
class QToolButton;
class SCA_MultiView;

class SCA_MultiViewHeader : public QFrame {
    Q_OBJECT
public:
    explicit SCA_MultiViewHeader(SCA_MultiView* view);
    int SetViewType(SCA_ULONG kind);
    QLabel* GetTitleLabel() const { return m_title; }
    QToolButton* GetMenuButton() const { return m_button; }

public slots:
    void ViewSelected(QAction* action);

private:
    SCA_MultiView* m_view;
    QLabel* m_icon;
    QLabel* m_title;
    QToolButton* m_button;
};
