// Shows a list of charts one at a time, with Previous and Next. The list
// stays the caller's.
#pragma once

#include "SCA_ChartList.h"

#include <QDialog>

class QLabel;
class SCA_ChartView;
class SCA_ToolButton;
class SPP_Config;
class SPP_ConfigUser;

class SCA_SlidesView : public QDialog {
    Q_OBJECT
public:
    SCA_SlidesView(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ChartList* charts);

    // Shows the first slide; 0 for a null or empty list.
    int Fill();
    int ShowSlide(int index);
    int GetCurrent() const { return m_current; }
    int GetSlideCount() const;
    SCA_ChartView* GetView() const { return m_view; }

private:
    SCA_ChartList* m_charts;
    SCA_ChartView* m_view;
    QLabel* m_position;
    SCA_ToolButton* m_previous;
    SCA_ToolButton* m_next;
    int m_current = -1;
};
