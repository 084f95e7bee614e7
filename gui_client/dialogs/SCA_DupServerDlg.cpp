/*
 * Shows a server's disks in a tree widget used as a flat list, then one directory at a time, each
 * listing fetched through the client session. An empty m_currentPath means the disk list and any
 * other value the open directory; the columns, the enabled buttons and the meaning of each row's
 * Qt::UserRole value follow from it. Clicks, the location field, Up and Refresh lead to
 * OpenDirectory or GoHome, which fetch data, refill the view and then update the buttons. Column 1
 * holds names and paths in shown form, and they are converted back to the server's bytes before
 * use.
 */
#include "SCA_DupServerDlg.h"

#include "SCA_ClientSession.h"
#include "SCA_DefaultKeyFilter.h"
#include "SCA_Directory.h"
#include "SCA_DupConfigUser.h"
#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_GuiText.h"
#include "SCA_Path.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Prompt.h"
#include "SCA_Report.h"
#include "SCA_ServerDlgParts.h"
#include "SCA_StatusLabel.h"
#include "SCA_System.h"
#include "SCA_Text.h"
#include "SCA_ThemeIcon.h"
#include "SCA_TimeFormat.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using sca_server_dlg::AddRowButton;
using sca_server_dlg::FitColumns;
using sca_server_dlg::kListStyle;

namespace {

QString FormatSize(SCA_UINT64 bytes)
{
    char text[64];
    SCA_FormatSize(bytes, text, sizeof(text));
    return QString::fromUtf8(text);
}

// Gives date and time separated by a blank, or an empty string when the value cannot be converted,
// so such a row has a blank time cell.
QString FormatTime(SCA_UINT64 absTime)
{
    tagSCA_DATE date{};
    tagSCA_TIME time{};
    char d[64] = {}, t[64] = {};
    if (!SCA_ConvertAbsTime(absTime, &date, &time))
        return QString();
    SCA_FormatDateString(&date, 3, "-", d, sizeof(d));
    SCA_FormatTimeString(&time, t, sizeof(t));
    return QString::asprintf("%s %s", d, t);
}

} // namespace

SCA_DupServerDirView::SCA_DupServerDirView(SCA_DupServerDlg* dialog) : QTreeWidget(dialog), m_dialog(dialog)
{
}

// The view passes the event on without calling the base class, so one menu serves the rows and the
// empty area alike.
void SCA_DupServerDirView::contextMenuEvent(QContextMenuEvent* event)
{
    m_dialog->ShowContextMenu(event);
}

// Runs the base class's own resize handling first, then divides the new width among the disk
// columns. FitDiskColumns works on the dialog's m_view and does nothing while a directory is
// shown, so no check is needed here.
void SCA_DupServerDirView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    m_dialog->FitDiskColumns();
}

// A null session leaves m_client null; the methods that call the server test m_client first, so
// they fail without touching the session. The widgets are made in an order that matters: SetStatus
// needs m_status, and CreateDirView ends by setting headers on m_view.
SCA_DupServerDlg::SCA_DupServerDlg(QWidget* parent, SCA_ClientSession* session, SPP_Config* config,
                                   SCA_DupConfigUser* user)
    : QDialog(parent), m_session(session), m_config(config), m_user(user),
      m_client(session ? session->GetInterface() : nullptr)
{
    setWindowTitle("Server File System");
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    resize(640, 344);
    setMinimumSize(640, 344);
    auto* layout = new QVBoxLayout(this);
    m_status = new SCA_StatusLabel(this);
    m_status->setFixedHeight(48);
    SetStatus("Server File System");
    layout->addWidget(m_status);
    CreateDirView();
    layout->addWidget(m_view);
    m_location = new QLineEdit(this);
    m_location->setFixedHeight(24);
    // A path in its shown form: up to four characters a byte ("\xe9"). Its
    // bytes are bounded where it is read.
    m_location->setMaxLength(static_cast<int>(4 * SCA_PATH_SIZE));
    connect(m_location, &QLineEdit::returnPressed, this, &SCA_DupServerDlg::SetLocation);
    layout->addWidget(m_location);
    auto* line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setFixedHeight(10);
    layout->addWidget(line);
    auto* row = new QHBoxLayout;
    connect(AddRowButton(row, this, "Search ...", 60, ":/images/pelmr_16px.png"), &QToolButton::clicked, this,
            &SCA_DupServerDlg::SearchDuplicates);
    connect(AddRowButton(row, this, "Refresh", 74, ":/images/sync_16px.png"), &QToolButton::clicked, this,
            &SCA_DupServerDlg::Refresh);
    m_home = AddRowButton(row, this, "Home", 60, ":/images/home_16px.png");
    connect(m_home, &QToolButton::clicked, this, &SCA_DupServerDlg::GoHome);
    m_up = AddRowButton(row, this, "Up", 52, ":/images/gau_16px.png");
    connect(m_up, &QToolButton::clicked, this, &SCA_DupServerDlg::GoUp);
    // The dialog opens on the disk list, where there is nothing above to go to. OpenDirectory
    // enables both buttons and GoHome disables them again.
    m_home->setEnabled(false);
    m_up->setEnabled(false);
    row->addStretch();
    connect(AddRowButton(row, this, "Connect", 76, ":/images/network_drive_16px.png"), &QToolButton::clicked, this,
            &SCA_DupServerDlg::ConnectNetworkShare);
    connect(AddRowButton(row, this, "Disconnect", 74, nullptr), &QToolButton::clicked, this,
            &SCA_DupServerDlg::DisconnectNetworkShare);
    row->addStretch();
    QToolButton* close = AddRowButton(row, this, "Close", 60, nullptr);
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    new SCA_DefaultKeyFilter(this, nullptr);
    layout->addLayout(row);
    close->setFocus();
}

// Builds a flat list: no root decoration and no expansion, since directories are opened by
// replacing all rows. The rows keep the order in which they were added, because sorting is off.
void SCA_DupServerDlg::CreateDirView()
{
    m_view = new SCA_DupServerDirView(this);
    m_view->setStyleSheet(kListStyle);
    m_view->setRootIsDecorated(false);
    m_view->setUniformRowHeights(true);
    m_view->setItemsExpandable(false);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSortingEnabled(false);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A mount point too long for the window keeps both its ends.
    m_view->setTextElideMode(Qt::ElideMiddle);
    // ItemClicked answers a double click; a single click only selects.
    connect(m_view, &QTreeWidget::itemDoubleClicked, this, &SCA_DupServerDlg::ItemClicked);
    InitHeader(0);
}

// Keeps a copy of the text beside the label, which is what GetStatusText returns.
void SCA_DupServerDlg::SetStatus(const QString& text)
{
    m_statusText = text;
    m_status->SetStatusString(3, text.toUtf8().constData());
}

// Sets the columns for mode 0, the disks, or mode 1, a directory; any other mode is reported and
// leaves the header as it was. Column 4 is the total space in one mode and the modification time
// in the other, so its tip is set or cleared on each switch. The rows are not touched, and the
// callers refill them.
int SCA_DupServerDlg::InitHeader(SCA_ULONG mode)
{
    struct Column {
        const char* header;
        int width;
    };
    // The column numbers are used directly by ShowVolumes, FitDiskColumns and UpdateDirView, and
    // the counts 7 and 5 below must match these tables. FitDiskColumns also recognises the disk
    // view by its 7 columns.
    static const Column disks[] = {{"", 22},          {"Disk", 80},         {"Label", 80},
                                   {"Type", 100},     {"Total Space", 100}, {"Free Space", 100},
                                   {"Disk Usage", 50}};
    static const Column dirs[] = {{"", 22}, {"Name", 200}, {"Type", 120}, {"Size", 100}, {"Last Modified", 60}};
    if (mode > 1) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupServerDlg::InitHeader: invalid view mode - %lu",
                   static_cast<unsigned long>(mode));
        return 0;
    }
    const Column* columns = mode == 0 ? disks : dirs;
    int count = mode == 0 ? 7 : 5;
    QStringList headers;
    for (int i = 0; i < count; ++i)
        headers << columns[i].header;
    m_view->setColumnCount(count);
    m_view->setHeaderLabels(headers);
    for (int i = 0; i < count; ++i)
        m_view->setColumnWidth(i, columns[i].width);
    // The disk list shows the file system's whole size; a disk-space
    // monitor shows its usable part (kMonitorUsableTip).
    m_view->headerItem()->setToolTip(4, mode == 0 ? QString("The file system's whole size, the blocks it keeps for "
                                                            "the superuser included (as df's Size). A disk-space "
                                                            "monitor shows the usable part.")
                                                  : QString());
    return 1;
}

// The return value depends on the server info alone; the result of UpdateRootView is not passed
// on. When the info call fails, the title and the view stay as the constructor left them.
int SCA_DupServerDlg::FillDialog()
{
    char version[SCA_NAME_SIZE] = {}, host[SCA_NAME_SIZE] = {};
    SCA_ULONG productType = 0;
    SCA_PelimorInterface* client = m_client;
    if (!client || !m_session->Call([&] { return client->GetServerInfo(&productType, version, host); })) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupServerDlg::FillDialog: cannot get server info");
        return 0;
    }
    // The host as the server names itself, as every other window shows it.
    m_hostName = host;
    setWindowTitle(SCA_ToShownQString(host) + " - Server File System");
    UpdateRootView();
    return 1;
}

// Paints a 100 by 14 picture with a frame, a fill proportional to the used space and a centred
// text. It uses no member of the dialog, so it can be called without one.
QPixmap SCA_DupServerDlg::DrawUsageBar(SCA_ULONG type, int readOnly, SCA_UINT64 total, SCA_UINT64 free)
{
    QPixmap picture(100, 14);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QLinearGradient background(0, 0, 0, 12);
    background.setColorAt(0, QColor("#F0F8FF"));
    background.setColorAt(0.3, QColor("#FDFEFF"));
    background.setColorAt(0.7, QColor("#FDFEFF"));
    background.setColorAt(1, QColor("#F0F8FF"));
    auto drawText = [&](const QString& text, const QColor& color) {
        QFontMetrics fm(painter.font());
        painter.setPen(color);
        // Centres the text on x = 50: a text 40 pixels wide starts at 30.
        painter.drawText(50 - fm.horizontalAdvance(text) / 2, fm.height() / 2 + 4, text);
    };
    // A total of zero must leave here, because the percentage and the fill width below divide by
    // it.
    if (!total || readOnly) {
        painter.setBrush(QColor("#f0f0f0"));
        painter.setPen(QColor("#a0a0a0"));
        painter.drawRect(0, 0, 98, 12);
        const char* text = "Offline";
        // A volume with a size can only be here for being read-only. Without a size the type picks
        // the text: 2, 3 and 6 give "No Media", 4 gives "Disconnected", and the others keep
        // "Offline".
        if (total)
            text = "Read Only";
        else if (type == 2 || type == 3 || type == 6)
            text = "No Media";
        else if (type == 4)
            text = "Disconnected";
        drawText(text, QColor("#404040"));
        return picture;
    }
    // Both values are unsigned, so a free space above the total would wrap to a huge number; it
    // counts as nothing used instead.
    SCA_UINT64 used = free > total ? 0 : total - free;
    double p = static_cast<double>(used) / static_cast<double>(total) * 100.0;
    const char* stops[3];
    QColor textColor, frame;
    // The limits are exclusive. With a total of 200, 10 free is exactly 95.0 percent and stays
    // blue, 9 free is 95.5 percent and turns yellow, and 1 free is 99.5 percent and turns red.
    if (p > 99) {
        stops[0] = "#FFF0F0";
        stops[1] = "#FFC8C8";
        stops[2] = "#FFE0E0";
        textColor = QColor("#D02010");
        frame = QColor("#F04030");
    } else if (p > 95) {
        stops[0] = "#FFF0C0";
        stops[1] = "#F0D830";
        stops[2] = "#F8E8B8";
        textColor = QColor("#804020");
        frame = QColor("#B08020");
    } else {
        stops[0] = "#E0F0FF";
        stops[1] = "#B0D0F0";
        stops[2] = "#E0F0FF";
        textColor = QColor("#204060");
        frame = QColor("#80A0C0");
    }
    painter.setPen(frame);
    painter.setBrush(background);
    painter.drawRect(0, 0, 98, 12);
    QLinearGradient fill(0, 0, 0, 12);
    fill.setColorAt(0, QColor(stops[0]));
    fill.setColorAt(0.6, QColor(stops[1]));
    fill.setColorAt(1, QColor(stops[2]));
    // Scales the used part to 98 pixels and drops the fraction: half full gives 49, and the fill
    // runs from x = 1 to 49 inclusive. At 2 percent the result is 1.96, cut to 1, and no fill is
    // drawn.
    int w = static_cast<int>(static_cast<double>(used) / static_cast<double>(total) * 98);
    if (w > 1)
        painter.fillRect(QRect(QPoint(1, 1), QPoint(w, 12)), fill);
    drawText(QString::asprintf("%.1f %c", p, '%'), textColor);
    return picture;
}

// Empties both the rows and m_volumes before asking the server, so a failed call leaves an empty
// list rather than old disks. The status text is then left unchanged. The path and the header are
// the caller's business; GoHome resets them first.
int SCA_DupServerDlg::UpdateRootView()
{
    m_view->clear();
    SCA_PelimorInterface* client = m_client;
    SCA_DiskVolumeList* volumes = &m_volumes;
    volumes->ClearAll();
    if (!client || !m_session->Call([&] { return client->GetDiskVolumeList(volumes); }))
        return 0;
    ShowVolumes();
    return 1;
}

// Rebuilds the rows from m_volumes alone. It clears the view first, so it may be called again
// without doubling rows.
void SCA_DupServerDlg::ShowVolumes()
{
    m_view->clear();
    for (auto& item : m_volumes) {
        SCA_DiskVolume* v = item.element;
        auto* row = new QTreeWidgetItem(m_view);
        const char* icon = ":/images/hard_disk_16px.png";
        if (v->GetType() == 2)
            icon = ":/images/cdrom_disk_16px.png";
        else if (v->GetType() == 4)
            icon = ":/images/network_drive_16px.png";
        else if (v->GetType() == 6)
            icon = ":/images/save_16px.png";
        row->setIcon(0, SCA_ThemeIcon(icon));
        // This text is more than display: ItemClicked, SearchDuplicates and DisconnectNetworkShare
        // convert it back to the mount point, so it must stay in the form that
        // SCA_FromShownQString reads.
        row->setText(1, SCA_ToShownQString(v->GetPath()));
        row->setToolTip(1, row->text(1));
        row->setText(2, SCA_ToShownQString(v->GetLabel()));
        row->setToolTip(2, row->text(2));
        row->setText(3, QString::fromUtf8(v->GetDescription()));
        row->setText(4, FormatSize(v->GetTotalDiskSpace()));
        row->setText(5, FormatSize(v->GetFreeDiskSpace()));
        // In the disk list this role holds the volume type, which DisconnectNetworkShare compares
        // with 4. In a directory the same role tells directories from files.
        row->setData(0, Qt::UserRole, static_cast<unsigned>(v->GetType()));
        row->setData(6, Qt::DecorationRole,
                     DrawUsageBar(v->GetType(), v->GetReadOnly(), v->GetTotalDiskSpace(), v->GetFreeDiskSpace()));
    }
    // Comes after the loop because the widths are taken from the texts and bars now in the rows.
    FitDiskColumns();
    char text[SCA_NAME_SIZE] = {};
    m_volumes.BuildStatusString(text, sizeof(text));
    SetStatus(QString::fromUtf8(text));
}

void SCA_DupServerDlg::FitDiskColumns()
{
    // Both tests are needed. OpenDirectory switches to the directory columns before it sets
    // m_currentPath, and GoHome clears the path before it restores the disk columns, so for a
    // moment an empty path goes with 5 columns.
    if (!m_currentPath.empty() || m_view->columnCount() != 7)
        return;
    // Mount points are longer than drive letters: every column takes the
    // room its texts and usage bars need; the disk column gives up what the
    // window lacks, down to its least width, then the label column (a label
    // is the mount point's last name where the file system has none, as long
    // as a directory's name may be). Both keep their whole texts as tips.
    FitColumns(m_view, {1, 2, 3, 4, 5, 6});
    int others = 0;
    for (int column : {0, 3, 4, 5, 6})
        others += m_view->columnWidth(column);
    // What is left for the disk and label columns together; it can be negative in a narrow window,
    // and the least widths below still hold then.
    const int room = m_view->viewport()->width() - others;
    constexpr int kLeastDisk = 80, kLeastLabel = 40;
    const int label = m_view->columnWidth(2);
    // With a room of 240, a label of 60 and a disk column of 300, the disk column shrinks to 180
    // and the label keeps its 60. With a label of 200 the disk column stops at 80 and the label
    // gets the remaining 160.
    if (m_view->columnWidth(1) > room - label)
        m_view->setColumnWidth(1, std::max(room - label, kLeastDisk));
    const int labelRoom = room - m_view->columnWidth(1);
    // The inner minimum keeps a label column already narrower than 40 from being widened here.
    if (label > labelRoom)
        m_view->setColumnWidth(2, std::max(labelRoom, std::min(label, kLeastLabel)));
}

// Replaces the rows with the directories followed by the files, each group in the order of its
// list. It expects the header of mode 1 to be in place and always returns 1.
int SCA_DupServerDlg::UpdateDirView(SCA_Directory* dir)
{
    m_view->clear();
    // One icon and one text of each kind, shared by every row: an icon made
    // from its file decodes the image again, and on a directory of 100,000
    // entries that decoding outweighed the listing itself. The rows are
    // filled before they join the view, which takes them in one insertion.
    const QIcon folderIcon = SCA_ThemeIcon(":/images/folder_16px.png");
    const QIcon fileIcon = SCA_ThemeIcon(":/images/attr_16px.png");
    const QString directoryType("Directory"), fileType("File"), noSize("--");
    // The rows have no parent while they are built; addTopLevelItems hands their ownership to the
    // view.
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(dir->GetDirList()->count + dir->GetFileList()->count));
    for (tagSCA_DIR_ITEM* e = dir->GetDirList()->head; e; e = e->next) {
        auto* row = new QTreeWidgetItem;
        row->setIcon(0, folderIcon);
        row->setText(1, SCA_ToShownQString(e->name));
        row->setText(2, directoryType);
        row->setText(3, noSize);
        row->setText(4, FormatTime(e->time));
        // 0 marks a directory and 1, below, a file. ItemClicked uses the mark to ignore files, and
        // SearchDuplicates passes it on as the element of a search input.
        row->setData(0, Qt::UserRole, 0u);
        rows.append(row);
    }
    for (tagSCA_DIR_ITEM* e = dir->GetFileList()->head; e; e = e->next) {
        auto* row = new QTreeWidgetItem;
        row->setIcon(0, fileIcon);
        row->setText(1, SCA_ToShownQString(e->name));
        row->setText(2, fileType);
        row->setText(3, FormatSize(e->size));
        row->setText(4, FormatTime(e->time));
        row->setData(0, Qt::UserRole, 1u);
        rows.append(row);
    }
    m_view->addTopLevelItems(rows);
    return 1;
}

// Fetches the listing into a local object before changing anything. If the call fails, the user
// gets a warning and the rows, m_currentPath and buttons stay as they were, as does whatever was
// typed in the location field.
int SCA_DupServerDlg::OpenDirectory(const char* path)
{
    SCA_Directory dir(nullptr);
    SCA_ULONG status = 0;
    SCA_PelimorInterface* client = m_client;
    if (!client || !m_session->Call([&] { return client->GetDirectory(path, "*", 4, 0, 1, &status, &dir); })) {
        char shortPath[SCA_NAME_SIZE] = {}, error[SCA_NAME_SIZE] = {};
        SCA_BuildShortName(path, 80, shortPath, sizeof(shortPath));
        SCA_GetErrorDescr(status, error, sizeof(error));
        SCA_Prompt::Warning(
            this, "Message",
            QString::asprintf("Cannot open directory (%s) - %s", error, SCA_ShownName(shortPath).c_str()));
        return 0;
    }
    // An empty path means the disk columns are still up; moving between directories keeps the
    // header and any widths the user has set. The test has to come before m_currentPath is
    // assigned below.
    if (m_currentPath.empty())
        InitHeader(1);
    if (!UpdateDirView(&dir))
        return 0;
    SCA_ULONG dirs = dir.GetDirList()->count, files = dir.GetFileList()->count;
    // One directory and three files read "1 Directory, 3 Files" followed by the total size; an
    // empty directory reads "No Directories, No Files" with no size.
    QString text = dirs ? QString::asprintf("%lu Director%s", static_cast<unsigned long>(dirs), dirs == 1 ? "y" : "ies")
                        : QString("No Directories");
    text += ", ";
    text += files ? QString::asprintf("%lu File%s", static_cast<unsigned long>(files), files == 1 ? "" : "s")
                  : QString("No Files");
    if (files)
        text += ", " + FormatSize(dir.GetTotalSize());
    SetStatus(text);
    m_currentPath = path;
    // SetLocation compares the field with this same shown form to tell an untouched path from a
    // typed one.
    m_location->setText(SCA_ToShownQString(path));
    m_home->setEnabled(!m_currentPath.empty());
    m_up->setEnabled(!m_currentPath.empty());
    return 1;
}

// An empty path is joined as "/". The longest accepted result is SCA_PATH_SIZE - 1 bytes, leaving
// room for the terminating zero. Callers take an empty result as a sign to stop, since the user
// has already been told.
std::string SCA_DupServerDlg::JoinPath(const std::string& path, const QString& name)
{
    // The name is one entry of the listing, its bytes as the server gave
    // them: a backslash in it is part of the name, never a separator.
    std::string joined =
        SCA_JoinPath(path.empty() ? std::string_view("/") : std::string_view(path), SCA_FromShownQString(name));
    if (joined.size() >= SCA_PATH_SIZE) {
        SCA_Prompt::Information(this, "Message", "The path is too long.");
        return std::string();
    }
    return joined;
}

// Compares whole paths byte for byte with the volumes last fetched. "/" counts as a root even when
// that list is empty, so going up always has an end.
bool SCA_DupServerDlg::IsDiskRoot(const std::string& path) const
{
    if (path == "/")
        return true;
    for (auto& item : m_volumes)
        if (path == item.element->GetPath())
            return true;
    return false;
}

// The order matters: the path must be empty and the 7 disk columns in place before UpdateRootView,
// or FitDiskColumns would return without fitting the new rows. The disks are fetched from the
// server again each time.
void SCA_DupServerDlg::GoHome()
{
    m_currentPath.clear();
    m_location->clear();
    InitHeader(0);
    UpdateRootView();
    m_home->setEnabled(false);
    m_up->setEnabled(false);
}

// Works on the view's current row, not on the arguments, and ignores it when it is not selected.
void SCA_DupServerDlg::ItemClicked(QTreeWidgetItem*, int)
{
    QTreeWidgetItem* row = m_view->currentItem();
    if (!row || !row->isSelected())
        return;
    std::string target;
    if (!m_currentPath.empty()) {
        // Only checked inside a directory, because in the disk list the same role holds a volume
        // type, where 1 would not mean a file.
        if (row->data(0, Qt::UserRole).toUInt() == 1)
            return;
        target = JoinPath(m_currentPath, row->text(1));
        if (target.empty())
            return;
    } else {
        char normalized[SCA_PATH_SIZE];
        if (!SCA_NormalizeLocalPath(SCA_FromShownQString(row->text(1)).c_str(), normalized, sizeof(normalized), 1))
            return;
        target = normalized;
    }
    OpenDirectory(target.c_str());
}

// A mount point leads back to the disks, not to its parent directory. With a volume at /mnt/data,
// Up from /mnt/data/a opens /mnt/data, and Up from there shows the disks.
void SCA_DupServerDlg::GoUp()
{
    if (m_currentPath.empty())
        return;
    if (IsDiskRoot(m_currentPath)) {
        GoHome();
        return;
    }
    char parent[SCA_PATH_SIZE];
    if (SCA_GetDirName(m_currentPath.c_str(), parent, sizeof(parent)))
        OpenDirectory(parent);
}

// Fetches the current view again. The path is passed as a copy because OpenDirectory assigns
// m_currentPath and reads its argument once more afterwards.
void SCA_DupServerDlg::Refresh()
{
    if (m_currentPath.empty())
        GoHome();
    else
        OpenDirectory(std::string(m_currentPath).c_str());
}

void SCA_DupServerDlg::SetLocation()
{
    // The path in the form the field shows: a typed \xE9 is that byte. The
    // location left as it shows is the open directory's path whole, blanks
    // at its end included; white space around a typed path is dropped.
    const QString shown = m_location->text();
    const std::string text = !m_currentPath.empty() && shown == SCA_ToShownQString(m_currentPath.c_str())
                                 ? m_currentPath
                                 : SCA_FromShownQString(shown.trimmed());
    // Clearing the field, or leaving only blanks in it, is a way back to the disks.
    if (text.empty()) {
        GoHome();
        return;
    }
    char normalized[SCA_PATH_SIZE];
    // A path of the server's own file system: a backslash is part of a name.
    if (text.size() >= SCA_PATH_SIZE || !SCA_NormalizeLocalPath(text.c_str(), normalized, sizeof(normalized), 1)) {
        SCA_Prompt::Information(this, "Message", "The path is too long.");
        return;
    }
    OpenDirectory(normalized);
}

void SCA_DupServerDlg::SearchDuplicates()
{
    // The current row only serves as a check that something is chosen; the loop below then
    // collects every selected row, in the order of the list.
    QTreeWidgetItem* current = m_view->currentItem();
    if (!current || !current->isSelected()) {
        SCA_Prompt::Information(this, "Message", "Select one or more disks or directories.");
        return;
    }
    SCA_HandInputs(
        [this](SCA_List<SCA_ULONG>* inputs) {
            for (int i = 0; i < m_view->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = m_view->topLevelItem(i);
                if (!row->isSelected())
                    continue;
                // Disks are handed over as element 0, like directories. The row's role cannot be
                // used here, since it holds the volume type.
                if (m_currentPath.empty()) {
                    inputs->AddItemToTail(0, SCA_FromShownQString(row->text(1)).c_str());
                    continue;
                }
                // One path that is too long abandons the whole selection rather than leaving that
                // entry out; JoinPath has already shown the message.
                std::string path = JoinPath(m_currentPath, row->text(1));
                if (path.empty())
                    return 0;
                inputs->AddItemToTail(row->data(0, Qt::UserRole).toUInt(), path.c_str());
            }
            return inputs->Count() ? 1 : 0;
        },
        m_searchHandler);
}

// Does nothing without a handler or when the handler returns 0. After a connection it goes to the
// disk list even from inside a directory, so that the disks are fetched again.
void SCA_DupServerDlg::ConnectNetworkShare()
{
    if (m_connectDrive && m_connectDrive())
        GoHome();
}

void SCA_DupServerDlg::DisconnectNetworkShare()
{
    QTreeWidgetItem* row = m_view->currentItem();
    // The path is tested first because the value 4 means a network drive only in the disk list.
    if (!m_currentPath.empty() || !row || !row->isSelected() || row->data(0, Qt::UserRole).toUInt() != 4) {
        SCA_Prompt::Information(this, "Message", "Select a network drive to disconnect and try again.");
        return;
    }
    SCA_DiskVolume* volume = nullptr;
    // The volume found here comes from m_volumes, which GoHome clears and refills; the success
    // branch below therefore returns without using it again.
    if (!m_volumes.GetDiskVolume(SCA_FromShownQString(row->text(1)).c_str(), &volume)) {
        SCA_Prompt::Information(this, "Message", "Cannot access disk volume information.");
        return;
    }
    SCA_ULONG status = 0, error = 0;
    SCA_PelimorInterface* client = m_client;
    const std::string path = volume->GetPath();
    if (!client || !m_session->Call([&] { return client->DisconnectNetworkDrive(path.c_str(), 1, &status, &error); })) {
        SCA_Prompt::Information(this, "Message", "Cannot communicate with the Pelimor Server.");
        return;
    }
    // The call can succeed while the disconnection fails: only status 1 means the drive is gone,
    // and otherwise error holds the reason shown to the user.
    if (status == 1) {
        GoHome();
        return;
    }
    char text[SCA_NAME_SIZE] = {};
    SCA_GetErrorDescr(error, text, sizeof(text));
    SCA_Prompt::Warning(this, "Message",
                        QString::asprintf("Cannot disconnect network drive (%s) - %s", text,
                                          SCA_ShownName(volume->GetRemoteName()).c_str()));
}

// The entries are enabled whatever is selected, because the slots check the selection themselves
// and explain what is needed. The menu lives on the stack, which works because exec returns only
// once it is closed.
void SCA_DupServerDlg::ShowContextMenu(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(SCA_ThemeIcon(":/images/pelmr_16px.png"), "Search Duplicate Files ...", this,
                   &SCA_DupServerDlg::SearchDuplicates);
    menu.addSeparator();
    menu.addAction(SCA_ThemeIcon(":/images/network_drive_16px.png"), "Connect Network Drive ...", this,
                   &SCA_DupServerDlg::ConnectNetworkShare);
    menu.addAction(SCA_ThemeIcon(":/images/close_16px.png"), "Disconnect Network Drive", this,
                   &SCA_DupServerDlg::DisconnectNetworkShare);
    menu.exec(event->globalPos());
}
