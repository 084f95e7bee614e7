// The "about" box of a server: its icon, product name, product type and
// version, as the server gave them at login.
#pragma once

#include "SCA_Types.h"

#include <QDialog>

class SCA_ClientAboutDlg : public QDialog {
    Q_OBJECT
public:
    SCA_ClientAboutDlg(QWidget* parent, const char* iconName, SCA_ULONG productType, const char* productName,
                       const char* version);
};
