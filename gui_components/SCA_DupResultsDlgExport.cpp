// Charts, slides, saving, exports and file search of the results window.
// Not built yet: each slot does nothing and the charts menu stays empty.
#include "SCA_DupResultsDlg.h"

int SCA_DupResultsDlg::InitChartsMenu(QMenu*)
{
    return 1;
}

void SCA_DupResultsDlg::ClsCopyToClipboard() {}
void SCA_DupResultsDlg::ClsExportToDatabase() {}
void SCA_DupResultsDlg::ClsExportCategoriesPdf() {}
void SCA_DupResultsDlg::ClsExportCategoriesCsv() {}
void SCA_DupResultsDlg::ClsExportCategoriesText() {}
void SCA_DupResultsDlg::ClsExportCategoriesHtml() {}
void SCA_DupResultsDlg::ClsExportCategoriesXml() {}
void SCA_DupResultsDlg::ClsExportCategoriesExcel() {}
void SCA_DupResultsDlg::ClsExportCategoriesJson() {}
void SCA_DupResultsDlg::ChartsMenuTriggered(QAction*) {}
void SCA_DupResultsDlg::SearchFiles() {}
void SCA_DupResultsDlg::ViewSlides() {}
void SCA_DupResultsDlg::CopyToClipboard() {}
void SCA_DupResultsDlg::ExportToDatabase() {}
void SCA_DupResultsDlg::BatchExportReports() {}
void SCA_DupResultsDlg::SaveReport() {}
