// Follows a report loader or report worker: a progress dialog with Cancel
// and a progress bar, titled for loading.
#pragma once

#include "SCA_ProgressDlgEx.h"

class SCA_LoaderProgressDlg : public SCA_ProgressDlgEx {
    Q_OBJECT
public:
    SCA_LoaderProgressDlg(QWidget* parent, SCA_ProgressObj* progress);
};
