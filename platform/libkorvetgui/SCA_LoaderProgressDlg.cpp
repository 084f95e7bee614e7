/*
 * Builds the base progress dialog first, then gives it its title.
 */
#include "SCA_LoaderProgressDlg.h"

SCA_LoaderProgressDlg::SCA_LoaderProgressDlg(QWidget* parent, SCA_ProgressObj* progress)
    : SCA_ProgressDlgEx(parent, progress, 1, 1)
{
    setWindowTitle("Processing Report");
}
