/*
 * Lists the stored reports of one type and lets the user open, delete, move in or out, back up or
 * restore them. FillDialog loads the report infos into m_reports, which owns them, and gives each
 * row the report's id, the link between the two. Opening moves one info into m_selected and closes
 * the dialog; closing any other way leaves none selected. All database changes take one path: a
 * button slot asks what is needed, a ...Reports method starts the reporter, and RunReporter shows
 * the progress, reloads the list and reports the outcome.
 */
#include "SCA_SqlReportsDlg.h"

#include "SCA_DefaultKeyFilter.h"
#include "SCA_LoaderProgressDlg.h"
#include "SCA_Path.h"
#include "SCA_Prompt.h"
#include "SCA_SqlManager.h"
#include "SCA_SqlReportInfo.h"
#include "SCA_SqlReporter.h"
#include "SCA_StatusLabel.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"

#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const char kListStyle[] =
    "QTreeWidget { selection-color: black; selection-background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
    "stop: 0.0 #b0c8d8, stop: 0.06 #dae8f4, stop: 0.87 #dae8f4, stop: 1.0 #b0c8d8); }";

// Makes a small button with its icon from the images resource and appends it to the row, so the
// order of the calls is the order on screen. The button is returned for the caller to connect.
SCA_ToolButton* AddButton(QWidget* parent, QHBoxLayout* row, const char* text, const char* icon)
{
    auto* b = new SCA_ToolButton(parent);
    b->setText(text);
    b->setIcon(SCA_ThemeIcon(QString(":/images/") + icon));
    b->setIconSize(QSize(16, 16));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setFixedHeight(24);
    row->addWidget(b);
    return b;
}

} // namespace

SCA_SqlReportsDlg::SCA_SqlReportsDlg(QWidget* parent, SPP_Config*, SPP_ConfigUser*, SCA_ConfigObj*,
                                     SCA_SqlManager* manager, SCA_SqlReporter* reporter, SCA_ULONG reportType)
    : QDialog(parent), m_manager(manager), m_reporter(reporter), m_reportType(reportType)
{
    setWindowTitle("Reports Database");
    resize(760, 440);
    auto* layout = new QVBoxLayout(this);
    m_status = new SCA_StatusLabel(this);
    m_status->setFixedHeight(48);
    layout->addWidget(m_status);

    m_list = new QTreeWidget(this);
    m_list->setColumnCount(5);
    m_list->setHeaderLabels({"Report Title", "Date", "Host Name", "Files", "Report Id"});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    // Several rows can be picked for Delete and Export; OpenReport acts on the current row alone.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setStyleSheet(kListStyle);
    m_list->header()->resizeSection(0, 250);
    m_list->header()->resizeSection(1, 150);
    m_list->header()->resizeSection(2, 120);
    layout->addWidget(m_list, 1);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OpenReport(); });

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(10);
    layout->addWidget(line);

    auto* row = new QHBoxLayout;
    connect(AddButton(this, row, "Open", "chart_16px.png"), &QToolButton::clicked, this,
            &SCA_SqlReportsDlg::OpenReport);
    connect(AddButton(this, row, "Delete", "close_16px.png"), &QToolButton::clicked, this,
            &SCA_SqlReportsDlg::DeleteSelected);
    connect(AddButton(this, row, "Export ...", "save_16px.png"), &QToolButton::clicked, this,
            &SCA_SqlReportsDlg::ExportSelected);
    connect(AddButton(this, row, "Import ...", "open_16px.png"), &QToolButton::clicked, this,
            &SCA_SqlReportsDlg::ImportFiles);
    connect(AddButton(this, row, "Backup ...", "save_16px.png"), &QToolButton::clicked, this,
            &SCA_SqlReportsDlg::BackupAll);
    connect(AddButton(this, row, "Restore ...", "open_16px.png"), &QToolButton::clicked, this,
            &SCA_SqlReportsDlg::RestoreAll);
    row->addStretch(1);
    SCA_ToolButton* close = AddButton(this, row, "Close", "exit_16px.png");
    // Connected to this class's own reject(), which also records that no report was chosen.
    connect(close, &QToolButton::clicked, this, &SCA_SqlReportsDlg::reject);
    new SCA_DefaultKeyFilter(this, nullptr);
    layout->addLayout(row);
    close->setFocus();
}

// Defined here, where the full SCA_SqlReportInfo type is included, because destroying the owning
// pointers has to delete such objects.
SCA_SqlReportsDlg::~SCA_SqlReportsDlg() = default;

// Reloads the whole list. Rows and infos are cleared before the query, so a failed read shows an
// empty list with an error rather than old entries. A database without reports is a success and
// shows a count of 0.
int SCA_SqlReportsDlg::FillDialog()
{
    m_list->clear();
    m_reports.clear();
    std::vector<SCA_SqlReportInfo*> got;
    if (!m_manager || !m_manager->GetReportList(m_reportType, &got)) {
        m_status->SetStatusString(5, "Cannot read the reports of the database.");
        return 0;
    }
    for (SCA_SqlReportInfo* info : got) {
        // Takes ownership of each info handed out by the manager as a plain pointer; the row below
        // only copies texts and numbers from it.
        m_reports.emplace_back(info);
        const tagSCA_DATE* d = info->GetDate();
        const tagSCA_TIME* t = info->GetTime();
        // Pads with zeros to a fixed width, so month 3 shows as "03" and the column lines up.
        QString when = QString::asprintf("%04u/%02u/%02u %02u:%02u:%02u", unsigned(d->Year), unsigned(d->Month),
                                         unsigned(d->Day), unsigned(t->Hour), unsigned(t->Minute), unsigned(t->Second));
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, QString::fromUtf8(info->GetReportTitle()));
        item->setText(1, when);
        item->setText(2, QString::fromUtf8(info->GetHostName()));
        item->setText(3, QString::number(info->GetTotalFiles()));
        item->setText(4, QString::number(info->GetReportId()));
        // The id is kept as data on the first column, so finding a report does not depend on the
        // text shown in the last one.
        item->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(info->GetReportId()));
        item->setIcon(0, SCA_ThemeIcon(":/images/chart_16px.png"));
    }
    m_status->SetStatusStringEx(1, "%lu Report(s) in the database.", static_cast<unsigned long>(m_reports.size()));
    if (m_list->topLevelItemCount())
        m_list->setCurrentItem(m_list->topLevelItem(0));
    return 1;
}

// Walks the rows from top to bottom, so the ids come in the order of the list and not in the order
// of the clicks. The result is empty when nothing is selected.
std::vector<SCA_ULONG> SCA_SqlReportsDlg::SelectedIds() const
{
    std::vector<SCA_ULONG> ids;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->isSelected())
            ids.push_back(static_cast<SCA_ULONG>(item->data(0, Qt::UserRole).toULongLong()));
    }
    return ids;
}

// Gives the file dialogs a place to start: the user's directory, or the system disk when that
// cannot be had.
QString SCA_SqlReportsDlg::StartDir() const
{
    char dir[SCA_PATH_SIZE] = {};
    if (!SCA_GetUserDir(dir, sizeof(dir)))
        SCA_GetSystemDisk(dir, sizeof(dir));
    return QString::fromUtf8(dir);
}

// Hands the chosen report over through m_selected and closes the dialog as accepted. Both the
// button and a double click end up here.
void SCA_SqlReportsDlg::OpenReport()
{
    QTreeWidgetItem* item = m_list->currentItem();
    // With extended selection the current row can be deselected, for example by a Ctrl click, so
    // being current is not enough.
    if (!item || !item->isSelected()) {
        SCA_Prompt::Information(this, "Message", "Please, select a report.");
        return;
    }
    SCA_ULONG id = static_cast<SCA_ULONG>(item->data(0, Qt::UserRole).toULongLong());
    for (auto& info : m_reports) {
        if (info->GetReportId() == id) {
            m_selected = std::move(info);
            // Frees the infos not chosen. This also ends the life of the element the loop stands
            // on, so the function must return without another round; the chosen info was moved out
            // before.
            m_reports.clear();
            m_noOpen = 0;
            accept();
            return;
        }
    }
}

// Ends the dialog without a report. m_selected is emptied so that the caller cannot pick up a
// report left from an earlier use of the dialog.
void SCA_SqlReportsDlg::reject()
{
    m_noOpen = 1;
    m_selected.reset();
    QDialog::reject();
}

// Sees a reporter operation through to its end. The argument is the result of the Start call,
// which the callers make while building it, so the operation is already set up on entry. Returns 1
// only for a run that completed with no failed report.
int SCA_SqlReportsDlg::RunReporter(int started)
{
    // A null reporter also arrives here as 0, since the callers test it first, so m_reporter is
    // not used before this return.
    if (!started) {
        m_status->SetStatusString(5, "Cannot start the database operation.");
        return 0;
    }
    SCA_LoaderProgressDlg progress(this, m_reporter);
    progress.setWindowTitle(QString("Reports Database - %1").arg(m_reporter->GetOperationName()));
    if (progress.StartProcess())
        progress.exec();
    // A cancel stops the reporter after the report in hand.
    if (m_reporter->GetProcessStatus() == SCA_STATUS_RUNNING)
        m_reporter->StopAll();
    // Both tests are needed: a run that completes 10 reports with 1 failure gives 0 and the error
    // banner.
    int ok = m_reporter->GetProcessStatus() == SCA_STATUS_COMPLETED && m_reporter->GetFailedCount() == 0;
    // Reloads even after a failure, as part of the reports may have been handled. It must come
    // before the summary, because FillDialog writes its own text into the same banner.
    FillDialog();
    m_status->SetStatusStringEx(ok ? 1 : 5, "%s: %lu of %lu report(s) done, %lu failed.",
                                m_reporter->GetOperationName(), static_cast<unsigned long>(m_reporter->GetDoneCount()),
                                static_cast<unsigned long>(m_reporter->GetTotalCount()),
                                static_cast<unsigned long>(m_reporter->GetFailedCount()));
    return ok;
}

// Deletes without asking; the question to the user is in DeleteSelected. Like its siblings it
// tests the reporter first, so the Start call is skipped for a null one.
int SCA_SqlReportsDlg::DeleteReports(const std::vector<SCA_ULONG>& ids)
{
    return RunReporter(m_reporter && m_reporter->StartDelete(ids));
}

int SCA_SqlReportsDlg::ExportReports(const std::vector<SCA_ULONG>& ids, const QString& directory)
{
    // The UTF-8 copy of the directory is a temporary that lasts until this whole statement ends,
    // so it outlives the run inside RunReporter. Storing the Start result in a separate statement
    // would end it sooner.
    return RunReporter(m_reporter && m_reporter->StartExport(ids, directory.toUtf8().constData()));
}

int SCA_SqlReportsDlg::ImportReports(const QStringList& files)
{
    std::vector<std::string> paths;
    // Brings each name into the form of SCA_NormalizePath before the reporter sees it. The report
    // type passed along is the one FillDialog lists.
    for (const QString& f : files)
        paths.push_back(SCA_NormalizePath(f.toUtf8().toStdString()));
    return RunReporter(m_reporter && m_reporter->StartImport(m_reportType, paths));
}

int SCA_SqlReportsDlg::BackupReports(const QString& directory)
{
    return RunReporter(m_reporter && m_reporter->StartBackup(directory.toUtf8().constData()));
}

int SCA_SqlReportsDlg::RestoreReports(const QString& directory)
{
    return RunReporter(m_reporter && m_reporter->StartRestore(m_reportType, directory.toUtf8().constData()));
}

void SCA_SqlReportsDlg::DeleteSelected()
{
    // The ids are collected before the question is shown, so the answer applies to exactly the
    // rows selected at the click.
    std::vector<SCA_ULONG> ids = SelectedIds();
    if (ids.empty()) {
        SCA_Prompt::Information(this, "Message", "Please, select a report.");
        return;
    }
    // Anything but a clear Yes, such as closing the box, deletes nothing.
    if (SCA_Prompt::Question(this, "Warning", "Are you sure you want to delete the selected reports?") !=
        QMessageBox::Yes)
        return;
    DeleteReports(ids);
}

void SCA_SqlReportsDlg::ExportSelected()
{
    std::vector<SCA_ULONG> ids = SelectedIds();
    if (ids.empty()) {
        SCA_Prompt::Information(this, "Message", "Please, select a report.");
        return;
    }
    QString dir = SCA_Prompt::ExistingDirectory(this, "Export Reports", StartDir());
    // An empty name means that no directory was chosen, and the export is dropped without a
    // message. The backup, restore and import slots treat an empty answer the same way.
    if (!dir.isEmpty())
        ExportReports(ids, dir);
}

void SCA_SqlReportsDlg::ImportFiles()
{
    QString file = SCA_Prompt::OpenFileName(this, "Import Report", StartDir(), "(*.bkr)");
    // The user picks a single file, which is wrapped in a list because ImportReports can take
    // several.
    if (!file.isEmpty())
        ImportReports({file});
}

// Ignores the selection: the reporter gets only a directory, with neither ids nor a report type.
void SCA_SqlReportsDlg::BackupAll()
{
    QString dir = SCA_Prompt::ExistingDirectory(this, "Backup Reports Database", StartDir());
    if (!dir.isEmpty())
        BackupReports(dir);
}

// Starts as soon as a directory is chosen, with no further question. Unlike the backup, the
// restore also passes the report type of this dialog.
void SCA_SqlReportsDlg::RestoreAll()
{
    QString dir = SCA_Prompt::ExistingDirectory(this, "Restore Reports Database", StartDir());
    if (!dir.isEmpty())
        RestoreReports(dir);
}
