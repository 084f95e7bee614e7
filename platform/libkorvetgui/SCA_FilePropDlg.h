// Shows a file's properties: name, directory, type, size, times, owner,
// group, permissions, links, device and inode, from its metadata only (the
// file is never opened).
#pragma once

#include "SCA_FileInformation.h"

#include <QDialog>

class QTreeWidget;
class SCA_ConfigObj;
class SCA_StatusLabel;
class SPP_Config;
class SPP_ConfigUser;

class SCA_FilePropDlg : public QDialog {
    Q_OBJECT
public:
    SCA_FilePropDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* settings);

    // Reads the file's information and fills the dialog; 0 (after telling
    // the user why) when it cannot be read. flags: unused, 0.
    int Init(const char* path, int flags);

    QTreeWidget* GetTree() const { return m_tree; }
    // The value shown for a property label, or an empty text.
    QString GetValue(const QString& label) const;

private:
    void AddRow(const QString& label, const QString& value);
    SCA_StatusLabel* m_status;
    QTreeWidget* m_tree;
};
