/*
 * Shows the servers of a network search as a table and turns their selected shares into duplicate
 * searches, batch commands and reports. The manager holds the servers, their order and the share
 * selection; the rows are a copy that UpdateView rebuilds, so a change goes to the manager first
 * and the view is refreshed afterwards. A row leads back to its server by host name through
 * ServerOf. FillDialog has to follow construction, since the constructor only builds empty
 * widgets. Searches work on the rows from ChosenRows, while reports take the manager's whole list.
 */
#include "SCA_DupNetDlg.h"

#include "SCA_BatchCommand.h"
#include "SCA_BatchHost.h"
#include "SCA_ClientSession.h"
#include "SCA_DefaultKeyFilter.h"
#include "SCA_DupConfigUser.h"
#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_GuiText.h"
#include "SCA_NetEnumDlg.h"
#include "SCA_NetEnumManager.h"
#include "SCA_NetEnumReporter.h"
#include "SCA_NetworkServerDlg.h"
#include "SCA_Path.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Prompt.h"
#include "SCA_Report.h"
#include "SCA_SelectCommandDlg.h"
#include "SCA_ServerDlgParts.h"
#include "SCA_ShareBatch.h"
#include "SCA_StatusLabel.h"
#include "SCA_SysDirs.h"
#include "SCA_ThemeIcon.h"
#include "SCA_TimeFormat.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using sca_server_dlg::AddRowButton;
using sca_server_dlg::kListStyle;

namespace {

QString Size(SCA_UINT64 bytes)
{
    char text[64];
    SCA_FormatSize(bytes, text, sizeof(text));
    return QString::fromUtf8(text);
}

// The server's commands with check boxes and the report mode, in the
// platform's command selector.
int PickCommands(QWidget* parent, SCA_List<SCA_ULONG>* commands, SCA_List<SCA_ULONG>* picked, SCA_ULONG* mode)
{
    SCA_SelectCommandDlg dlg(parent, commands, "Select Duplicate Files Search Commands", "Start");
    dlg.setWindowIcon(SCA_ThemeIcon(":/images/play_16px.png"));
    // The mode handed back is the current index of this choice, so the order of the two options is
    // part of its meaning.
    dlg.AddOption("Save Individual Report For Each Network Server");
    dlg.AddOption("Save Individual Report For Each Network Share");
    // On cancel or a failed fill, picked and mode are left untouched.
    if (!dlg.FillDialog(nullptr) || dlg.exec() != QDialog::Accepted)
        return 0;
    dlg.GetSelected(picked);
    *mode = static_cast<SCA_ULONG>(dlg.GetOptionCombo()->currentIndex());
    return 1;
}

} // namespace

SCA_DupServersView::SCA_DupServersView(SCA_DupNetDlg* dialog) : QTreeWidget(dialog), m_dialog(dialog)
{
}

// The menu's actions are slots of the dialog, so the view only passes the event on.
void SCA_DupServersView::contextMenuEvent(QContextMenuEvent* event)
{
    m_dialog->ShowContextMenu(event);
}

// The manager is used without a null check and is not owned here, so it must exist and outlive the
// dialog. A null session is accepted and leaves m_client null. PickCommands is only the initial
// picker; BatchSearch calls whatever m_picker holds.
SCA_DupNetDlg::SCA_DupNetDlg(QWidget* parent, SCA_ClientSession* session, SPP_Config* config, SCA_DupConfigUser* user,
                             SCA_NetEnumManager* manager)
    : QDialog(parent), m_session(session), m_config(config), m_user(user),
      m_client(session ? session->GetInterface() : nullptr), m_manager(manager), m_picker(PickCommands)
{
    setWindowTitle("Network Servers and NAS Storage Devices");
    setSizeGripEnabled(true);
    resize(720, 360);
    setMinimumSize(720, 360);
    auto* layout = new QVBoxLayout(this);
    m_status = new SCA_StatusLabel(this);
    m_status->setFixedHeight(48);
    m_status->SetStatusString(3, "Network Servers and NAS Storage Devices");
    layout->addWidget(m_status);

    m_view = new SCA_DupServersView(this);
    m_view->setStyleSheet(kListStyle);
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setItemsExpandable(false);
    m_view->setAllColumnsShowFocus(true);
    // The manager does the sorting. The tree would compare the shown texts, and as text "10" comes
    // before "9".
    m_view->setSortingEnabled(false);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setHeaderLabels({"", "Server", "Comment", "Shares", "Selected", "Total", "Used", "Free", "Free (%)"});
    const int widths[] = {24, 80, 130, 60, 60, 76, 76, 76, 60};
    for (int i = 0; i < 9; ++i)
        m_view->setColumnWidth(i, widths[i]);
    // Matches the size of the picture from DrawFreeBar, which is shown as the decoration of the
    // last column.
    m_view->setIconSize(QSize(80, 14));
    // With the tree's own sorting off, header clicks have to be enabled explicitly to reach
    // ViewSectionClicked. The sort arrow stays hidden until the first such click.
    m_view->header()->setSectionsClickable(true);
    m_view->header()->setSortIndicatorShown(false);
    connect(m_view, &QTreeWidget::itemDoubleClicked, this, &SCA_DupNetDlg::ServerClicked);
    connect(m_view->header(), &QHeaderView::sectionClicked, this, &SCA_DupNetDlg::ViewSectionClicked);
    layout->addWidget(m_view);

    auto* line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setFixedHeight(10);
    layout->addWidget(line);
    auto* row = new QHBoxLayout;
    connect(AddRowButton(row, this, "Duplicates ...", 60, ":/images/pelmr_16px.png"), &QToolButton::clicked, this,
            &SCA_DupNetDlg::SearchDuplicates);
    connect(AddRowButton(row, this, "Batch ...", 60, ":/images/play_16px.png"), &QToolButton::clicked, this,
            &SCA_DupNetDlg::BatchSearch);
    QToolButton* save = AddRowButton(row, this, "Save", 60, ":/images/save_16px.png");
    auto* menu = new QMenu(save);
    // Pairs a menu line with the slot it calls. The slots take no arguments, which is why each
    // combination of list and format has a small method of its own.
    struct Entry {
        const char* text;
        const char* icon;
        void (SCA_DupNetDlg::*slot)();
    };
    const Entry servers[] = {
        {"Servers to HTML Report ...", ":/images/file_html_16px.png", &SCA_DupNetDlg::SaveServerListHtml},
        {"Servers to PDF Report ...", ":/images/file_pdf_16px.png", &SCA_DupNetDlg::SaveServerListPdf},
        {"Servers to Excel Report ...", ":/images/file_excel_16px.png", &SCA_DupNetDlg::SaveServerListExcel},
        {"Servers to Text Report ...", ":/images/file_text_16px.png", &SCA_DupNetDlg::SaveServerListText},
        {"Servers to CSV Report ...", ":/images/file_csv_16px.png", &SCA_DupNetDlg::SaveServerListCsv}};
    const Entry shares[] = {
        {"Shares to HTML Report ...", ":/images/file_html_16px.png", &SCA_DupNetDlg::SaveShareListHtml},
        {"Shares to PDF Report ...", ":/images/file_pdf_16px.png", &SCA_DupNetDlg::SaveShareListPdf},
        {"Shares to Excel Report ...", ":/images/file_excel_16px.png", &SCA_DupNetDlg::SaveShareListExcel},
        {"Shares to Text Report ...", ":/images/file_text_16px.png", &SCA_DupNetDlg::SaveShareListText},
        {"Shares to CSV Report ...", ":/images/file_csv_16px.png", &SCA_DupNetDlg::SaveShareListCsv}};
    for (const Entry& e : servers)
        menu->addAction(SCA_ThemeIcon(e.icon), e.text, this, e.slot);
    menu->addSeparator();
    for (const Entry& e : shares)
        menu->addAction(SCA_ThemeIcon(e.icon), e.text, this, e.slot);
    save->setMenu(menu);
    // The button has no click handler; pressing it opens the menu at once.
    save->setPopupMode(QToolButton::InstantPopup);
    row->addStretch();
    connect(AddRowButton(row, this, "Select All", 80, ":/images/select_16px.png"), &QToolButton::clicked, this,
            &SCA_DupNetDlg::SelectAllShares);
    connect(AddRowButton(row, this, "Unselect All", 80, nullptr), &QToolButton::clicked, this,
            &SCA_DupNetDlg::UnselectAllShares);
    connect(AddRowButton(row, this, "View Log", 68, nullptr), &QToolButton::clicked, this,
            &SCA_DupNetDlg::ViewNetworkSearchLog);
    row->addStretch();
    QToolButton* close = AddRowButton(row, this, "Close", 60, nullptr);
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    layout->addLayout(row);
    close->setFocus();
    // A window of lists, no form: Return presses the focused tool button.
    new SCA_DefaultKeyFilter(this, nullptr);
}

// Mode 7 is the descending mode of the "Total" column in ViewSectionClicked's table, so the
// servers with the most space come first. A first click on that header therefore switches to mode
// 6, ascending.
void SCA_DupNetDlg::FillDialog()
{
    m_sortMode = 7;
    // Sorting comes before UpdateView, which adds the rows in the manager's order.
    m_manager->SortServers(7);
    UpdateStatus();
    UpdateView();
}

// Draws the free share of a server's disk space as an 80 by 14 picture with the percentage centred
// over the bar.
QPixmap SCA_DupNetDlg::DrawFreeBar(SCA_NetEnumServer* server)
{
    QPixmap picture(80, 14);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QLinearGradient fill(0, 0, 0, 12);
    fill.setColorAt(0, QColor("#E0F0FF"));
    fill.setColorAt(0.6, QColor("#B0D0F0"));
    fill.setColorAt(1, QColor("#E0F0FF"));
    QLinearGradient background(0, 0, 0, 12);
    background.setColorAt(0, QColor("#F0F8FF"));
    background.setColorAt(0.3, QColor("#FDFEFF"));
    background.setColorAt(0.7, QColor("#FDFEFF"));
    background.setColorAt(1, QColor("#F0F8FF"));
    painter.setPen(QColor("#80A0C0"));
    painter.setBrush(background);
    painter.drawRect(0, 0, 78, 12);
    SCA_UINT64 total = server->GetTotalDiskSpace(0), free = server->GetFreeDiskSpace(0);
    // The bar is 78 pixels wide at most: 250 free of 1000 gives 19.5, cut to 19. A server without
    // a known total gets an empty bar instead of a division by zero.
    int w = total ? static_cast<int>(static_cast<double>(free) / static_cast<double>(total) * 78) : 0;
    // QRect built from two points includes both corners, so w is the exact width of the fill,
    // which starts inside the frame.
    if (w >= 1)
        painter.fillRect(QRect(QPoint(1, 1), QPoint(w, 12)), fill);
    QString text = QString::asprintf("%.0f %c", server->GetFreeSpacePercent(), '%');
    painter.setPen(QColor("#204060"));
    // 40 is the middle of the picture and 11 the text's baseline; a text 30 pixels wide starts at
    // 25.
    painter.drawText(40 - painter.fontMetrics().horizontalAdvance(text) / 2, 11, text);
    return picture;
}

// Rebuilds the rows from the manager. Clearing the tree deletes the items and with them the
// selection and the current row, so no row pointer may be used after this call, and ChosenRows
// returns all rows until the user selects again.
void SCA_DupNetDlg::UpdateView()
{
    m_view->clear();
    for (auto& item : *m_manager->GetServerList()) {
        SCA_NetEnumServer* s = item.element;
        auto* row = new QTreeWidgetItem(m_view);
        const char* icon = ":/images/idle_16px.png";
        double lowest = s->GetMinFreeSpacePercent();
        // The stricter limit is tested first, as a value below it would usually pass the warning
        // test too. With limits of 5 and 10, a lowest free space of 3 shows the error icon, 7 the
        // warning and 12 the ready icon. Without a user configuration or a known total both tests
        // are skipped, and only free space decides between ready and idle.
        if (s->GetTotalDiskSpace(0) && m_user && lowest < m_user->GetDiskSpaceError())
            icon = ":/images/error_16px.png";
        else if (s->GetTotalDiskSpace(0) && m_user && lowest < m_user->GetDiskSpaceWarning())
            icon = ":/images/warning_16px.png";
        else if (s->GetFreeDiskSpace(0))
            icon = ":/images/ready_16px.png";
        row->setIcon(0, SCA_ThemeIcon(icon));
        // The host's bytes stay in the row: its shown text escapes what a
        // name may hide, and the server is found again by what it is.
        row->setText(1, SCA_ToShownQString(s->GetHostName()));
        row->setData(1, Qt::UserRole, QByteArray(s->GetHostName()));
        // An empty comment is shown as "NA"; the comment pointer itself must not be null, since
        // its first character is read.
        row->setText(2, *s->GetComment() ? SCA_ToShownQString(s->GetComment()) : QString("NA"));
        row->setText(3, QString::number(s->GetShareCount()));
        row->setText(4, QString::number(s->GetSelectedShareCount()));
        row->setText(5, Size(s->GetTotalDiskSpace(1)));
        row->setText(6, Size(s->GetUsedDiskSpace(1)));
        row->setText(7, Size(s->GetFreeDiskSpace(1)));
        row->setData(8, Qt::DecorationRole, DrawFreeBar(s));
    }
}

void SCA_DupNetDlg::UpdateStatus()
{
    // One server with nothing selected reads "1 Network Server or NAS Storage Device, No Selected
    // Shares"; three servers with one share read "3 Network Servers or NAS Storage Devices, 1
    // Selected Share".
    SCA_ULONG n = m_manager->GetServerCount(), s = m_manager->GetSelectedShares();
    QString selected = s ? QString::number(s) : QString("No");
    m_statusText = QString::asprintf("%lu Network Server%s or NAS Storage Device%s, ", static_cast<unsigned long>(n),
                                     n == 1 ? "" : "s", n == 1 ? "" : "s") +
                   selected + QString::asprintf(" Selected Share%s", s == 1 ? "" : "s");
    m_status->SetStatusString(s ? 3 : 7, m_statusText.toUtf8().constData());
}

void SCA_DupNetDlg::ViewSectionClicked(int section)
{
    // Indexed by column, each entry holds the ascending (even) and the descending (odd) sort mode.
    // Column 0 shows only icons and is turned away below, so its pair is a filler.
    static const SCA_ULONG pairs[9][2] = {{0, 0}, {0, 1}, {14, 15}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {12, 13}};
    if (section <= 0 || section > 8)
        return;
    SCA_ULONG even = pairs[section][0], odd = pairs[section][1];
    // Names sort ascending first, numbers descending first.
    bool text = section == 1 || section == 2;
    // A click on the sorted column flips its direction, and any other click starts with the
    // column's preferred one. From mode 7, "Server" gives 0 and then 1, while "Shares" gives 3 and
    // then 2.
    if (text)
        m_sortMode = m_sortMode == even ? odd : even;
    else
        m_sortMode = m_sortMode == odd ? even : odd;
    m_view->header()->setSortIndicatorShown(true);
    // This only draws the arrow; the order itself comes from the manager in the next step.
    m_view->header()->setSortIndicator(section, m_sortMode % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_manager->SortServers(m_sortMode);
    UpdateView();
}

// The current row decides: if it is selected, the selected rows are returned, otherwise all of
// them. Without a selection a search thus covers the whole table.
QList<QTreeWidgetItem*> SCA_DupNetDlg::ChosenRows() const
{
    QList<QTreeWidgetItem*> rows;
    QTreeWidgetItem* current = m_view->currentItem();
    bool selectedOnly = current && current->isSelected();
    for (int i = 0; i < m_view->topLevelItemCount(); ++i)
        if (!selectedOnly || m_view->topLevelItem(i)->isSelected())
            rows << m_view->topLevelItem(i);
    return rows;
}

// Finds the server by the host name bytes stored in the row, not by the shown text, which may be
// escaped. A failure is reported here under the caller's name, so callers only need to stop on
// null. The server still belongs to the manager.
SCA_NetEnumServer* SCA_DupNetDlg::ServerOf(QTreeWidgetItem* row, const char* caller) const
{
    const QByteArray name = row->data(1, Qt::UserRole).toByteArray();
    SCA_NetEnumServer* server = nullptr;
    if (!m_manager->GetServer(name.constData(), &server)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "%s: invalid server host name - %s", caller,
                   SCA_ShownName(name.constData()).c_str());
        return nullptr;
    }
    return server;
}

// Returns 1 only when at least one share was collected. A failure in the middle leaves the earlier
// shares in the list, so the list counts only together with a result of 1.
int SCA_DupNetDlg::GetSelectedServersShares(SCA_List<SCA_ULONG>* list)
{
    for (QTreeWidgetItem* row : ChosenRows()) {
        SCA_NetEnumServer* server = ServerOf(row, "SCA_DupNetDlg::GetSelectedServersShares");
        if (!server)
            return 0;
        if (!server->GetSelectedShares(list)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupNetDlg::GetSelectedServersShares: cannot get selected shares from - %s",
                       SCA_ShownName(server->GetHostName()).c_str());
            return 0;
        }
    }
    if (!list->Count()) {
        SCA_Prompt::Information(this, "Message", "No accessible network shares in the selected servers.");
        return 0;
    }
    return 1;
}

// Collects the servers themselves, leaving out those without a selected share, so
// BuildBatchCommand does not create hosts with nothing to search. The pointers are borrowed from
// the manager.
int SCA_DupNetDlg::GetSelectedServers(SCA_List<SCA_NetEnumServer*>* list)
{
    for (QTreeWidgetItem* row : ChosenRows()) {
        SCA_NetEnumServer* server = ServerOf(row, "SCA_DupNetDlg::GetSelectedServers");
        if (!server)
            return 0;
        if (server->GetSelectedShareCount())
            list->AddItemToTail(server);
    }
    if (!list->Count()) {
        SCA_Prompt::Information(this, "Message", "Please, select one or more network shares.");
        return 0;
    }
    return 1;
}

// Only the way to collect the inputs is given here; what happens with them is up to
// m_searchHandler.
void SCA_DupNetDlg::SearchDuplicates()
{
    SCA_HandInputs([this](SCA_List<SCA_ULONG>* inputs) { return GetSelectedServersShares(inputs); }, m_searchHandler);
}

// Fills the batch with the search commands, then one host per server with its selected shares. On
// 0 the batch may be half built and must not be submitted.
int SCA_DupNetDlg::BuildBatchCommand(SCA_List<SCA_NetEnumServer*>* servers, SCA_List<SCA_ULONG>* commands,
                                     SCA_ULONG mode, const char* name, SCA_BatchCommand* batch)
{
    if (!SCA_AddBatchCommands(batch, mode, commands,
                              "SCA_DupNetDlg::BatchSearch: Cannot add duplicate files search command to the batch "
                              "command"))
        return 0;
    for (auto& item : *servers) {
        SCA_NetEnumServer* server = item.element;
        SCA_BatchHost* host = nullptr;
        // The new host comes back through the pointer, and the shares below are added to it.
        if (!batch->AddHost(server->GetHostName(), &host)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupNetDlg::BatchSearch: cannot add server to the batch command - %s",
                       SCA_ShownName(server->GetHostName()).c_str());
            return 0;
        }
        for (auto& sh : *server->GetShareList())
            if (sh.element->IsSelected() && !host->AddShare(sh.element->GetName())) {
                SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupNetDlg::BatchSearch: cannot add share to the batch command - %s",
                           SCA_ShownName(sh.element->GetName()).c_str());
                return 0;
            }
    }
    // The name is set last, so a batch that failed on the way does not carry it.
    batch->SetCommandName(name);
    return 1;
}

void SCA_DupNetDlg::BatchSearch()
{
    SCA_List<SCA_NetEnumServer*> servers;
    // The servers are collected before any command is asked for, so a user without selected shares
    // is told at once.
    if (!GetSelectedServers(&servers))
        return;
    SCA_ShareBatchTexts texts{
        .noCommandList = "SCA_DupNetDlg::BatchSearch: cannot get command info list",
        .noCommands = "Pre-configure one or more duplicate files search commands and try again.",
        .title = "Batch Duplicate Files Search",
        .cannotAddBatch = "SCA_DupNetDlg::BatchSearch: Cannot add batch search command",
        .cannotStartBatch = "SCA_DupNetDlg::BatchSearch: Cannot start batch search command",
    };
    // The lambda refers to the local server list, so it must be called before this method returns,
    // not stored for later.
    SCA_RunShareBatch(this, m_session, m_client, m_config, m_user, m_picker, m_follower, 0, texts,
                      [&](SCA_List<SCA_ULONG>* picked, SCA_ULONG mode, const char* name, SCA_BatchCommand* batch) {
                          return BuildBatchCommand(&servers, picked, mode, name, batch);
                      });
}

std::string SCA_DupNetDlg::BuildDefaultFileName(const char* reportName, const char* extension) const
{
    char dir[SCA_PATH_SIZE] = {};
    // Without a user directory the proposal falls back to the system disk.
    if (!SCA_GetUserDir(dir, sizeof(dir)))
        SCA_GetSystemDisk(dir, sizeof(dir));
    char date[SCA_NAME_SIZE] = {};
    SCA_GetDateTimeStringEx(date, sizeof(date), "-", "");
    const char* family = SPP_GetFamilyNameEx(m_config ? m_config->GetProductType() : 0);
    std::string name = dir;
    // Adds the separator only when it is missing. The directory "/data" and a PDF server report
    // give "/data/", the family name, "Network Servers Report", the date and ".pdf", with spaces
    // between the name parts.
    if (name.empty() || name.back() != '/')
        name += '/';
    return name + (family ? family : "") + " " + reportName + " " + date + "." + extension;
}

// The path buffer must hold SCA_PATH_SIZE bytes. An empty answer means that the user canceled and
// gives 0; otherwise the result is that of the normalization, so callers must not use the path
// after 0.
int SCA_DupNetDlg::GetSaveFileName(const char* caption, const char* reportName, const char* extension,
                                   const char* filter, char* path)
{
    std::string proposed = BuildDefaultFileName(reportName, extension);
    QString answer = SCA_Prompt::SaveFileName(this, caption, QString::fromUtf8(proposed.c_str()), filter);
    if (answer.isEmpty())
        return 0;
    return SCA_NormalizePath(answer.toUtf8().constData(), path, SCA_PATH_SIZE, 1);
}

void SCA_DupNetDlg::SaveList(int shares, const char* caption, const char* extension, const char* filter,
                             SCA_ULONG format)
{
    SCA_NetEnumReporter reporter(m_config, m_user);
    char path[SCA_PATH_SIZE] = {};
    if (!GetSaveFileName(caption, shares ? "Network Shares Report" : "Network Servers Report", extension, filter, path))
        return;
    // Both reports cover the manager's complete list in its current sort order, whatever rows are
    // selected.
    int saved = shares ? reporter.SaveShareList(m_manager->GetServerList(), format, path)
                       : reporter.SaveServerList(m_manager->GetServerList(), format, path);
    // The message appears only after a successful save.
    if (saved)
        SCA_Prompt::Information(this, "Message", "Operation Successfully Completed");
}

// This and the following slots only fix the list, the texts and the format for SaveList. The
// extension goes into the proposed file name and the filter into the file dialog, so both have to
// agree with the format constant.
void SCA_DupNetDlg::SaveServerListHtml()
{
    SaveList(0, "Save Servers to HTML Report", "html", "HTML Files (*.html)", SCA_NETENUM_REPORT_HTML);
}
void SCA_DupNetDlg::SaveServerListPdf()
{
    SaveList(0, "Save Servers to PDF Report", "pdf", "PDF Files (*.pdf)", SCA_NETENUM_REPORT_PDF);
}
void SCA_DupNetDlg::SaveServerListExcel()
{
    SaveList(0, "Save Servers to Excel Report", "xlsx", "Excel Files (*.xlsx)", SCA_NETENUM_REPORT_EXCEL);
}
void SCA_DupNetDlg::SaveServerListText()
{
    SaveList(0, "Save Servers to Text Report", "txt", "Text Files (*.txt)", SCA_NETENUM_REPORT_TEXT);
}
void SCA_DupNetDlg::SaveServerListCsv()
{
    SaveList(0, "Save Servers to CSV Report", "csv", "CSV Files (*.csv)", SCA_NETENUM_REPORT_CSV);
}
// A first argument of 1 switches SaveList to the shares, for the report method as well as the
// proposed file name.
void SCA_DupNetDlg::SaveShareListHtml()
{
    SaveList(1, "Save Network Shares to HTML Report", "html", "HTML Files (*.html)", SCA_NETENUM_REPORT_HTML);
}
void SCA_DupNetDlg::SaveShareListPdf()
{
    SaveList(1, "Save Network Shares to PDF Report", "pdf", "PDF Files (*.pdf)", SCA_NETENUM_REPORT_PDF);
}
void SCA_DupNetDlg::SaveShareListExcel()
{
    SaveList(1, "Save Network Shares to Excel Report", "xlsx", "Excel Files (*.xlsx)", SCA_NETENUM_REPORT_EXCEL);
}
void SCA_DupNetDlg::SaveShareListText()
{
    SaveList(1, "Save Network Shares to Text Report", "txt", "Text Files (*.txt)", SCA_NETENUM_REPORT_TEXT);
}
void SCA_DupNetDlg::SaveShareListCsv()
{
    SaveList(1, "Save Network Shares to CSV Report", "csv", "CSV Files (*.csv)", SCA_NETENUM_REPORT_CSV);
}

void SCA_DupNetDlg::ViewNetworkSearchLog()
{
    SCA_NetEnumDlg dlg(this, m_manager, 0, 0);
    // The dialog is filled from the manager before it opens; the server table is not rebuilt
    // afterwards.
    dlg.UpdateDialog();
    dlg.exec();
}

void SCA_DupNetDlg::ServerClicked(QTreeWidgetItem*, int)
{
    QTreeWidgetItem* row = m_view->currentItem();
    // Works on the current row rather than the one passed in, and does nothing if that row is not
    // selected.
    if (!row || !row->isSelected())
        return;
    SCA_NetEnumServer* server = ServerOf(row, "SCA_DupNetDlg::ServerClicked");
    if (!server)
        return;
    SCA_NetworkServerDlg dlg(this, m_config, m_user, server);
    if (dlg.FillDialog() && dlg.exec() == QDialog::Accepted) {
        // The edited selection is written to the server only after OK, and it has to be there
        // before the table and the banner are read again.
        dlg.UpdateServer();
        UpdateView();
        UpdateStatus();
    }
}

void SCA_DupNetDlg::SelectAllShares()
{
    // Applies to all servers of the manager, not just the selected rows; the refresh then drops
    // the row selection.
    m_manager->SelectAllShares(1);
    UpdateView();
    UpdateStatus();
}

void SCA_DupNetDlg::UnselectAllShares()
{
    m_manager->SelectAllShares(0);
    UpdateView();
    UpdateStatus();
}

void SCA_DupNetDlg::SelectSharesOfRows(int selected)
{
    QTreeWidgetItem* current = m_view->currentItem();
    // Unlike ChosenRows this does not fall back to the whole table: without a selected current row
    // the user is asked to choose.
    if (!current || !current->isSelected()) {
        SCA_Prompt::Information(this, "Message", "Select one or more servers or NAS storage devices.");
        return;
    }
    for (int i = 0; i < m_view->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_view->topLevelItem(i);
        if (!row->isSelected())
            continue;
        SCA_NetEnumServer* server = ServerOf(row, "SCA_DupNetDlg::SelectNetworkShares");
        if (!server)
            return;
        server->SelectAllShares(selected);
    }
    // The refresh waits until the loop is done, because UpdateView deletes the very rows the loop
    // walks through.
    UpdateView();
    UpdateStatus();
}

void SCA_DupNetDlg::SelectNetworkShares()
{
    SelectSharesOfRows(1);
}
void SCA_DupNetDlg::UnselectNetworkShares()
{
    SelectSharesOfRows(0);
}

void SCA_DupNetDlg::ShowContextMenu(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(SCA_ThemeIcon(":/images/pelmr_16px.png"), "Search Duplicates ...", this,
                   &SCA_DupNetDlg::SearchDuplicates);
    menu.addAction(SCA_ThemeIcon(":/images/play_16px.png"), "Batch Duplicate Files Search ...", this,
                   &SCA_DupNetDlg::BatchSearch);
    menu.addSeparator();
    menu.addAction(SCA_ThemeIcon(":/images/select_16px.png"), "Select Network Shares", this,
                   &SCA_DupNetDlg::SelectNetworkShares);
    menu.addAction("Unselect Network Shares", this, &SCA_DupNetDlg::UnselectNetworkShares);
    menu.addSeparator();
    menu.addAction(SCA_ThemeIcon(":/images/profile_16px.png"), "Network Search Log ...", this,
                   &SCA_DupNetDlg::ViewNetworkSearchLog);
    // exec blocks until the menu closes, so the menu can live on the stack. It expects screen
    // coordinates, hence the global position.
    menu.exec(event->globalPos());
}
