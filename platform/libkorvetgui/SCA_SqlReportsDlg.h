// The reports of the ODBC reports database of one report type: a list to
// open one from, and the database operations of the SQL reporter over it
// (delete, export, import, backup, restore), each followed in a progress
// dialog. Accepted with a chosen report when the user opens one; the no-open
// flag is set whenever the dialog closes without a report to open.
#pragma once

#include "SCA_Types.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class SCA_ConfigObj;
class SCA_SqlManager;
class SCA_SqlReporter;
class SCA_SqlReportInfo;
class SCA_StatusLabel;
class SCA_ToolButton;
class SPP_Config;
class SPP_ConfigUser;

class SCA_SqlReportsDlg : public QDialog {
    Q_OBJECT
public:
    SCA_SqlReportsDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* userConfig, SCA_ConfigObj* params,
                      SCA_SqlManager* manager, SCA_SqlReporter* reporter, SCA_ULONG reportType);
    ~SCA_SqlReportsDlg() override;

    // Lists the database's reports of the dialog's type; 1, or 0 when the
    // catalogue cannot be read.
    int FillDialog();

    // The report chosen to open (null when none) and the no-open flag.
    SCA_SqlReportInfo* GetSelectedReport() const { return m_selected.get(); }
    int GetNoOpen() const { return m_noOpen; }

    QTreeWidget* GetReportList() const { return m_list; }
    SCA_StatusLabel* GetStatusLabel() const { return m_status; }

    // The operations, for the buttons and for callers that know their
    // targets; each runs the reporter under a progress dialog and fills the
    // list again. 1 when the operation ended with status 1.
    int DeleteReports(const std::vector<SCA_ULONG>& ids);
    int ExportReports(const std::vector<SCA_ULONG>& ids, const QString& directory);
    int ImportReports(const QStringList& files);
    int BackupReports(const QString& directory);
    int RestoreReports(const QString& directory);

public slots:
    void OpenReport();
    void DeleteSelected();
    void ExportSelected();
    void ImportFiles();
    void BackupAll();
    void RestoreAll();
    void reject() override;

private:
    std::vector<SCA_ULONG> SelectedIds() const;
    int RunReporter(int started);
    QString StartDir() const;

    SCA_SqlManager* m_manager;
    SCA_SqlReporter* m_reporter;
    SCA_ULONG m_reportType;
    std::vector<std::unique_ptr<SCA_SqlReportInfo>> m_reports;
    std::unique_ptr<SCA_SqlReportInfo> m_selected;
    int m_noOpen = 1;
    SCA_StatusLabel* m_status;
    QTreeWidget* m_list;
};
