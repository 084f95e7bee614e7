// "Custom Disk Space Usage Chart": the classification mode of a chart, the
// predefined filter whose files count (kind 0: no filter, the rule list's
// own rules) and the chart's description.
#pragma once

#include "SCA_Types.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QToolButton;
class SCA_ConfigObj;
class SCA_SearchRuleList;
class SPP_Config;
class SPP_ConfigUser;

class SCA_CustomChartDlg : public QDialog {
public:
    SCA_CustomChartDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* params,
                       SCA_SearchRuleList* rules);

    int FillDialog();
    // The chosen mode and filter kind, and the description (size bytes). 0
    // when the description does not fit.
    int GetData(SCA_ULONG* mode, SCA_ULONG* kind, char* description, SCA_ULONG size);

    QComboBox* GetModeBox() const { return m_mode; }
    QComboBox* GetFilterBox() const { return m_filter; }
    QLineEdit* GetDescriptionEdit() const { return m_description; }

private:
    QComboBox* m_mode = nullptr;
    QComboBox* m_filter = nullptr;
    QLineEdit* m_description = nullptr;
};
