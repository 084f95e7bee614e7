// Asks how to export a batch of reports: format, report type and the
// output directory.
//
// Construction: parent, product configuration, user configuration, title
// and flags (1: Ok is refused while the directory is empty).
#pragma once

#include "SCA_StoredTextEdit.h"
#include "SCA_Types.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class SPP_Config;
class SPP_ConfigUser;

class SCA_SaveReportBatchDlg : public QDialog {
    Q_OBJECT
public:
    SCA_SaveReportBatchDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, const char* title, int flags);

    // Format code, report type and directory (its bytes: the field shows a
    // name escaped and reads typed escapes back): 1, or 0 when the directory
    // is empty or does not fit in dirSize bytes.
    int GetData(SCA_ULONG* format, SCA_ULONG* reportType, char* dir, SCA_ULONG dirSize);
    QComboBox* GetFormatCombo() const { return m_format; }
    QComboBox* GetTypeCombo() const { return m_type; }
    QLineEdit* GetDirEdit() const { return m_dir; }

public slots:
    void accept() override;

private slots:
    void Browse();

private:
    QComboBox* m_format;
    QComboBox* m_type;
    SCA_StoredTextEdit* m_dir;
    int m_flags;
};
