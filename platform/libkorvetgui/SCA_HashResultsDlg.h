// Lists the signatures of a hash report (signature, size, path) and copies
// or saves them in the "signature  path" form that sha256sum and its kin
// check. A save goes to a temporary file beside the target, renamed over it
// only when the whole list is written.
#pragma once

#include <QDialog>

class QTreeWidget;
class SCA_ConfigObj;
class SCA_HashReport;
class SCA_StatusLabel;
class SPP_Config;
class SPP_ConfigUser;

class SCA_HashResultsDlg : public QDialog {
    Q_OBJECT
public:
    SCA_HashResultsDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* settings,
                       SCA_HashReport* report);

    // Fills the list from the report; 0 for a null report or one without
    // signatures.
    int UpdateDialog();
    // The whole list as text, one "signature  path" line per file.
    QByteArray BuildText() const;
    // Writes the list to path; 0 with a message in *error.
    int SaveToFile(const QString& path, QString* error) const;
    QTreeWidget* GetTree() const { return m_tree; }
    SCA_StatusLabel* GetStatusLabel() const { return m_status; }

public slots:
    void CopyClicked();
    void SaveClicked();

private:
    SCA_HashReport* m_report;
    SCA_StatusLabel* m_status;
    QTreeWidget* m_tree;
};
