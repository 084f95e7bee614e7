/*
 * Shows one set of duplicate files and lets the user mark files, choose the original and pick the
 * action for the set. It works directly on the SCA_DupSet, so marks, original and action type
 * change at once and leaving the dialog does not undo them. The constructor builds empty controls;
 * FillDialog must follow to load the set. Most commands change the set and then rebuild the list
 * from it, while a click on a box updates its row in place. The destination text is checked on
 * closing and again, without messages, in UpdateDupSet.
 */
#include "SCA_DupSetDlg.h"

#include "SCA_DefaultKeyFilter.h"
#include "SCA_DupReport.h"
#include "SCA_Format.h"
#include "SCA_HashCommand.h"
#include "SCA_HashManager.h"
#include "SCA_Owner.h"
#include "SCA_Path.h"
#include "SCA_ThemeIcon.h"
#include "SCA_Time.h"
#include "SCA_UserInfo.h"
#include "SCA_UserList.h"
#include "SPP_DateString.h"
#include "SPP_PathHash.h"

#include "SCA_DupPreviewDlg.h"
#include "SCA_DupSetFileView.h"
#include "SCA_FileCompareDlg.h"
#include "SCA_FilePropDlg.h"
#include "SCA_GuiText.h"
#include "SCA_HashDlg.h"
#include "SCA_HashResultsDlg.h"
#include "SCA_ProcessDlg.h"
#include "SCA_Prompt.h"
#include "SCA_StatusLabel.h"
#include "SCA_StoredTextEdit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <QToolButton>

#include <algorithm>
#include <cstring>

namespace {

const char* const kListStyle =
    "QTreeView { selection-color: black; selection-background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
    "stop: 0.0 #b0c8d8, stop: 0.06 #dae8f4, stop: 0.87 #dae8f4, stop: 1.0 #b0c8d8); }";

const char* const kLastFileText = "Unable to select the last duplicate file.\nAt least one file should be unselected.";

// One row of the action box; type is the value stored in the set.
struct ActionEntry {
    const char* icon;
    const char* text;
    SCA_ULONG type;
};

// SCA_NONE comes first on purpose: a set whose action type is not in this table stays on the first
// row and so becomes a set with no action.
const ActionEntry kActions[] = {
    {":/images/ask_16px.png", "Select an Action to Perform", SCA_NONE},
    {":/images/link_16px.png", "Replace Duplicates With Shortcuts", 1},
    {":/images/hard_link_16px.png", "Replace Duplicates With Hard Links", 6},
    {":/images/file_move_16px.png", "Move Duplicates To Directory", 3},
    {":/images/gzip_file_16px.png", "Compress Duplicate Files", 4},
    {":/images/gzip_move_16px.png", "Compress and Move To", 5},
    {":/images/file_delete_16px.png", "Delete All Duplicate Files", 2},
};

// Must agree with the rows of kActions that move files, 3 and 5. It decides whether the
// destination is enabled, checked on closing and kept in the set.
bool TakesDestination(SCA_ULONG type)
{
    return type == 3 || type == 5;
}

// The width a read-only line edit needs to show its whole text.
int SignatureFieldWidth(QLineEdit* field)
{
    // The style works out the frame from this option, so it is filled from the real field: its
    // state, rectangle and frame width.
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QMargins text = field->textMargins();
    // A line edit keeps 2 pixels each side of its text (Qt's own margin).
    const QSize content(field->fontMetrics().horizontalAdvance(field->text()) + text.left() + text.right() + 4,
                        field->height());
    // Adds the frame to the content. A text 300 pixels wide with no text margins gives a content
    // of 304, and the style puts its own frame around that.
    return field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, field).width();
}

// A time that cannot be converted gives an empty text.
QString TimeText(SCA_UINT64 absTime)
{
    tagSCA_DATE date{};
    tagSCA_TIME time{};
    char text[260];
    text[0] = '\0';
    if (SCA_ConvertAbsTime(absTime, &date, &time))
        SPP_BuildDateTimeString(&date, &time, text, sizeof(text));
    return SCA_ToQString(text);
}

} // namespace

SCA_DupSetDlg::SCA_DupSetDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* gui,
                             SCA_DupReport* report, SCA_DupSet* set)
    : QDialog(parent, Qt::WindowMaximizeButtonHint), m_config(config), m_user(user), m_gui(gui), m_report(report),
      m_set(set)
{
    setWindowTitle("Duplicate Files Set");
    setSizeGripEnabled(true);
    setLayout(&m_mainLayout);

    m_status = new SCA_StatusLabel(this);
    m_status->setFixedHeight(48);
    char space[260];
    // The dialog can be built without a set; the line then shows zero files and zero space.
    SCA_FormatSize(set ? set->GetDiskSpace() : 0, space, sizeof(space));
    m_status->SetStatusStringEx(0, "%ld Duplicate Files, %s Disk Space",
                                static_cast<long>(set ? set->GetFileCount() : 0), space);
    m_mainLayout.addWidget(m_status);

    CreateFileList();

    m_sizeField = new QLineEdit(this);
    m_sizeField->setFixedSize(128, 24);
    m_sizeField->setReadOnly(true);
    m_sizeField->setText("File Size:");
    m_infoRow.addWidget(m_sizeField);
    m_signatureField = new QLineEdit(this);
    m_signatureField->setFixedHeight(24);
    m_signatureField->setReadOnly(true);
    m_infoRow.addWidget(m_signatureField, 1);
    m_mainLayout.addLayout(&m_infoRow);
    m_actionCombo = new QComboBox(this);
    m_actionCombo->setFixedWidth(220);
    m_actionCombo->setFixedHeight(24);
    // Connected before the box has rows. UpdateActionList raises m_updating while it fills the
    // box, which keeps the slot from writing to the set.
    connect(m_actionCombo, &QComboBox::currentIndexChanged, this, &SCA_DupSetDlg::ActionTypeChanged);
    m_actionRow.addWidget(m_actionCombo);
    // The destination is the set's action value in its shown form: a text
    // longer than the value holds is taken whole and refused on close,
    // never cut.
    m_valueField = new SCA_StoredTextEdit(this, SCA_DUPSET_ACTION_VALUE_SIZE);
    m_valueField->setFixedHeight(24);
    m_valueField->setAccessibleName("Destination");
    m_actionRow.addWidget(m_valueField, 1);
    m_browseButton = new QToolButton(this);
    m_browseButton->setText("...");
    m_browseButton->setMinimumWidth(24);
    m_browseButton->setFixedHeight(24);
    connect(m_browseButton, &QToolButton::clicked, this, &SCA_DupSetDlg::BrowseActionValue);
    m_actionRow.addWidget(m_browseButton);
    m_mainLayout.addLayout(&m_actionRow);
    new SCA_DefaultKeyFilter(this, nullptr);

    // Wide enough at first for a destination path of some length whole.
    resize(900, 400);
    // The smallest size is also what later widening starts from; FillDialog may make the window
    // wider for a long signature but does not make it narrower.
    setMinimumSize(760, 400);
}

SCA_DupSetDlg::~SCA_DupSetDlg()
{
    // The rows carry plain pointers to file records, so this frees the rows and leaves the records
    // alone.
    if (m_fileList)
        m_fileList->clear();
}

SCA_DupFile* SCA_DupSetDlg::FileOf(QTreeWidgetItem* item)
{
    // Reads the record pointer that UpdateFileList stored in column 0; null for no item.
    return item ? static_cast<SCA_DupFile*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

std::string SCA_DupSetDlg::FilePath(const SCA_DupFile* file) const
{
    if (!file)
        return std::string();
    // A file record holds only the id of its directory; the text comes from the report's path
    // table. Without a report or an entry the path is just "/" and the name.
    SPP_PathHash* paths = m_report ? m_report->GetPathHash() : nullptr;
    const char* dir = paths ? paths->GetPath(file->GetPathId()) : nullptr;
    std::string path = dir ? dir : "";
    // "/home/a" gets a slash before the name, "/" does not get a second one, and an empty
    // directory turns into the root.
    if (path.empty() || path.back() != '/')
        path += '/';
    path += file->GetName() ? file->GetName() : "";
    return path;
}

int SCA_DupSetDlg::CreateFileList()
{
    m_fileList = new SCA_DupSetFileView(this, this);
    m_fileList->setStyleSheet(kListStyle);
    m_fileList->setRootIsDecorated(false);
    m_fileList->setUniformRowHeights(true);
    m_fileList->setSortingEnabled(false);
    m_fileList->setItemsExpandable(false);
    m_fileList->setAllColumnsShowFocus(true);
    m_fileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_fileList->setColumnCount(5);
    m_fileList->setHeaderLabels({"", "Duplicate File", "User Name", "Created", "Last Modified"});
    // The creation column is 124 wide, or as wide as a time takes in the
    // list's font, so a time is never cut.
    SCA_UINT64 sample = 0;
    // A sample with two digits in month, day, hour, minute and second, so that a usual time is not
    // longer than the text measured.
    SCA_CalcAbsTimeEx(2000, 12, 28, 20, 58, 58, &sample);
    // A sample 130 pixels wide gives 146. resizeEvent takes the 22 above 124 off the path column.
    m_timeWidth = std::max(124, m_fileList->fontMetrics().horizontalAdvance(TimeText(sample)) + 16);
    const int widths[4] = {24, 160, 100, m_timeWidth};
    for (int c = 0; c < 4; ++c)
        m_fileList->setColumnWidth(c, widths[c]);
    // The rows are of one height, which the list takes from its first row:
    // the original's row (a 16-pixel lock) and a file's row (a box) would
    // each give another, so every row is as high as both need, wherever the
    // original is.
    QStyleOptionViewItem cell;
    cell.initFrom(m_fileList);
    cell.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration |
                    QStyleOptionViewItem::HasCheckIndicator;
    cell.decorationSize = QSize(16, 16);
    cell.text = QStringLiteral("Xg");
    m_rowHeight = m_fileList->style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), m_fileList).height();
    // A click on a box arrives twice, as itemChanged and as itemClicked. FileSelected acts on the
    // first and finds nothing left to do on the second.
    connect(m_fileList, &QTreeWidget::itemDoubleClicked, this, &SCA_DupSetDlg::FileClicked);
    connect(m_fileList, &QTreeWidget::itemClicked, this, &SCA_DupSetDlg::FileSelected);
    // Space toggles a box without a click.
    connect(m_fileList, &QTreeWidget::itemChanged, this, &SCA_DupSetDlg::FileSelected);
    m_mainLayout.addWidget(m_fileList, 1);
    return 1;
}

void SCA_DupSetDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Gives the path column what the others leave. At a width of 900 and a time column of 124 it
    // gets 488, with a time column of 146 it gets 466.
    if (m_fileList)
        m_fileList->setColumnWidth(1, width() - 412 - (m_timeWidth - 124));
}

// Rebuilds all rows from the set. The highlight and the current row go with the old rows, so
// CurrentFile gives null until the user picks a row again.
int SCA_DupSetDlg::UpdateFileList()
{
    m_fileList->clear();
    if (!m_set)
        return 1;
    SCA_DupFile* original = m_set->GetOriginalFile();
    SCA_UserList* users = m_report ? m_report->GetUserList() : nullptr;
    int showUsers = m_report && m_report->GetShowUsers();
    QIcon lock = SCA_ThemeIcon(":/images/lock_16px.png");
    QList<QTreeWidgetItem*> rows;
    for (SCA_DupFileItem& entry : *m_set->GetFileList()) {
        SCA_DupFile* file = entry.element;
        auto* row = new QTreeWidgetItem();
        // The height is set on the first column of every row, because with uniform heights the
        // first row alone decides for all.
        row->setSizeHint(0, QSize(24, m_rowHeight));
        if (file == original) {
            row->setIcon(0, lock);
            // The original has no box, so it cannot be ticked. FileSelected and SelectFile refuse
            // it as well.
            row->setFlags(row->flags() & ~Qt::ItemIsUserCheckable);
        } else {
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            // The row is not in the list yet, so setting the box sends no itemChanged and
            // FileSelected is not run.
            row->setCheckState(0, file->GetSelected() ? Qt::Checked : Qt::Unchecked);
        }
        std::string path = FilePath(file);
        row->setText(1, SCA_ToShownQString(path.c_str()));
        // The owner the report recorded, else the file's owner now, read
        // from its metadata alone.
        SCA_UserInfo* info = nullptr;
        char owner[260];
        if (showUsers && users && users->GetUserInfo(file->GetUserId(), &info) && info && info->GetUserName())
            row->setText(2, SCA_ToQString(info->GetUserName()));
        else if (SCA_GetFileUser(path.c_str(), owner, sizeof(owner)))
            row->setText(2, SCA_ToQString(owner));
        else
            row->setText(2, "---");
        row->setText(3, TimeText(file->GetCreationDate()));
        row->setText(4, TimeText(file->GetModificationDate()));
        // The row borrows the record and does not own it; FileOf reads it back from this same
        // column and role.
        row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(file)));
        rows.append(row);
    }
    m_fileList->addTopLevelItems(rows);
    return 1;
}

int SCA_DupSetDlg::UpdateActionList()
{
    // clear() and the first addItem both change the current index. Without the flag
    // ActionTypeChanged would store the first row's SCA_NONE in the set before its real type is
    // looked up below.
    m_updating = 1;
    m_actionCombo->clear();
    for (const ActionEntry& entry : kActions)
        m_actionCombo->addItem(SCA_ThemeIcon(entry.icon), entry.text, QVariant::fromValue<quint32>(entry.type));
    // 220 wide, or as wide as the longest entry takes in the window's font.
    m_actionCombo->setFixedWidth(std::max(220, m_actionCombo->sizeHint().width()));
    if (m_set) {
        // The types were added as quint32, so the value looked up is made the same kind for an
        // exact match.
        int index = m_actionCombo->findData(QVariant::fromValue<quint32>(m_set->GetActionType()), Qt::UserRole,
                                            Qt::MatchExactly);
        // If the type is not in the table the box stays on its first row.
        if (index >= 0)
            m_actionCombo->setCurrentIndex(index);
    }
    m_updating = 0;
    return 1;
}

// Loads the set into the controls. The action box has to be filled first, since the step that
// enables the destination field reads the type from it.
int SCA_DupSetDlg::FillDialog()
{
    UpdateActionList();
    UpdateFileList();
    // The slot was held back while the box was filled. Calling it now enables or disables the
    // destination field and button, and the index passed does not matter.
    ActionTypeChanged(0);
    if (!m_set)
        return 1;
    m_valueField->SetStored(m_set->GetActionValue());
    char size[260];
    SCA_FormatSize(m_set->GetFileSize(), size, sizeof(size));
    m_sizeField->setText(QString("File Size: ") + SCA_ToQString(size));
    if (m_report && m_report->GetSignatureType() != SCA_NONE) {
        // Shown from its start; the whole of it in the tool tip.
        m_signatureField->setText(SCA_ToQString(m_set->GetSignature()));
        m_signatureField->setCursorPosition(0);
        m_signatureField->setToolTip(m_signatureField->text());
        // The window opens wide enough for the whole signature, as far as
        // the screen allows.
        const QMargins margins = m_mainLayout.contentsMargins();
        // The info row's needs added up. With margins of 9 on both sides, the size field's 128, a
        // spacing of 6 and a signature of 800, it comes to 952, so a window 900 wide grows to 952.
        const int needed = margins.left() + margins.right() + m_sizeField->width() + m_infoRow.spacing() +
                           SignatureFieldWidth(m_signatureField);
        int room = needed;
        if (QScreen* screen = this->screen())
            room = std::min(needed, screen->availableGeometry().width());
        // Only widens. The height stays, and on a narrow screen the width stops at the available
        // area.
        if (width() < room)
            resize(room, height());
    }
    return 1;
}

SCA_ULONG SCA_DupSetDlg::ChosenType() const
{
    QVariant data = m_actionCombo->currentData(Qt::UserRole);
    // An empty box has no data and counts as no action.
    return data.isValid() ? data.value<quint32>() : SCA_NONE;
}

void SCA_DupSetDlg::ActionTypeChanged(int)
{
    if (m_updating || !m_set)
        return;
    SCA_ULONG type = ChosenType();
    // Written at once when the user picks an action. The destination text is left alone, so
    // switching to another action and back does not lose it.
    m_set->SetActionType(type);
    m_valueField->setEnabled(TakesDestination(type));
    m_browseButton->setEnabled(TakesDestination(type));
}

void SCA_DupSetDlg::BrowseActionValue()
{
    if (!m_set)
        return;
    char start[4096];
    if (!SCA_GetUserDir(start, sizeof(start)))
        SCA_GetSystemDisk(start, sizeof(start));
    QString chosen =
        SCA_Prompt::ExistingDirectory(this, "Select a Directory to Move Duplicate Files To", SCA_ToQString(start));
    if (chosen.isEmpty())
        return;
    char normal[SCA_DUPSET_ACTION_VALUE_SIZE];
    // encodeName gives the bytes the file system uses. If the path cannot be normalised into the
    // value's size, both the set and the field keep what they had.
    if (!SCA_NormalizePath(QFile::encodeName(chosen).constData(), normal, sizeof(normal), 1))
        return;
    // The set and the field get the same bytes, so the check on closing starts from what was
    // stored here.
    m_set->SetActionValue(normal);
    m_valueField->SetStored(normal);
}

SCA_DupFile* SCA_DupSetDlg::CurrentFile() const
{
    QTreeWidgetItem* current = m_fileList->currentItem();
    // The current row need not be highlighted, for instance after a Ctrl-click took the highlight
    // away. Such a row gives null, so no command acts on a file that does not look selected.
    return current && current->isSelected() ? FileOf(current) : nullptr;
}

std::vector<SCA_DupFile*> SCA_DupSetDlg::HighlightedFiles() const
{
    std::vector<SCA_DupFile*> files;
    // Goes through the rows from the top, so files are handed on in the order shown and not in the
    // order they were clicked.
    for (int i = 0; i < m_fileList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_fileList->topLevelItem(i);
        if (row->isSelected())
            if (SCA_DupFile* file = FileOf(row))
                files.push_back(file);
    }
    return files;
}

int SCA_DupSetDlg::CanMarkOneMore() const
{
    // Keeps at least one file unmarked. In a set of 4 with 2 marked, 3 < 4 allows another; with 3
    // marked, 4 < 4 does not.
    return m_set && m_set->GetSelectedFileCount() + 1 < m_set->GetFileCount() ? 1 : 0;
}

void SCA_DupSetDlg::FileSelected(QTreeWidgetItem* item, int column)
{
    SCA_DupFile* file = FileOf(item);
    // Only column 0 has the box, and the original's row has none.
    if (!m_set || !file || column != 0 || file == m_set->GetOriginalFile())
        return;
    // The list has toggled the box already, whether the row was highlighted
    // or not (a click on the box, or Space): a box that differs from the
    // mark asks for the change. A click beside the box toggled nothing.
    const bool ticked = item->checkState(0) == Qt::Checked;
    // This also ends the calls that the setCheckState lines below cause through itemChanged,
    // because by then box and mark agree.
    if (ticked == (file->GetSelected() != 0))
        return;
    if (!ticked) {
        // Taking a mark away needs no check, as it only raises the number of unmarked files.
        file->SetSelected(0);
    } else if (CanMarkOneMore()) {
        file->SetSelected(1);
    } else {
        // The box is cleared before the message opens, so the list does not show a tick that was
        // refused while the message waits.
        item->setCheckState(0, Qt::Unchecked);
        SCA_Prompt::Information(this, "Message", kLastFileText);
    }
    // Makes the box repeat the record's mark whichever way the choice went. If they already agree,
    // nothing changes.
    item->setCheckState(0, file->GetSelected() ? Qt::Checked : Qt::Unchecked);
}

void SCA_DupSetDlg::FileClicked(QTreeWidgetItem*, int)
{
    // The clicked row is not passed on: FileProperties uses the current row, which the
    // double-click has already set.
    FileProperties();
}

void SCA_DupSetDlg::SelectFile()
{
    SCA_DupFile* file = CurrentFile();
    // A file already marked returns here, so asking for it again does not bring up the message
    // about the last file.
    if (!file || file == m_set->GetOriginalFile() || file->GetSelected())
        return;
    if (!CanMarkOneMore()) {
        SCA_Prompt::Critical(this, "Message", kLastFileText);
        return;
    }
    file->SetSelected(1);
    // The menu command has not touched the box, so the list is rebuilt to show the new mark.
    UpdateFileList();
}

void SCA_DupSetDlg::UnselectFile()
{
    SCA_DupFile* file = CurrentFile();
    if (!file || file == m_set->GetOriginalFile())
        return;
    file->SetSelected(0);
    UpdateFileList();
}

void SCA_DupSetDlg::SetOriginalFile()
{
    SCA_DupFile* file = CurrentFile();
    if (!file || file == m_set->GetOriginalFile())
        return;
    // The former original takes over the mark of the file that replaces it, so the number of
    // marked files stays the same. With A as original and B marked, making B the original leaves A
    // marked and B not.
    if (SCA_DupFile* former = m_set->GetOriginalFile())
        former->SetSelected(file->GetSelected());
    m_set->SetOriginalFile(file);
    // The original must not carry a mark. This has to follow the line that copies the mark to the
    // former original, or the mark would be lost.
    file->SetSelected(0);
    UpdateFileList();
}

void SCA_DupSetDlg::SelectNewestDuplicates()
{
    if (!m_set)
        return;
    // The set decides which files to mark; the rebuild then reads the marks back into the boxes.
    // The next three commands work the same way.
    m_set->SelectNewestDuplicates();
    UpdateFileList();
}

void SCA_DupSetDlg::SelectOldestDuplicates()
{
    if (!m_set)
        return;
    m_set->SelectOldestDuplicates();
    UpdateFileList();
}

void SCA_DupSetDlg::SelectAllFiles()
{
    if (!m_set)
        return;
    m_set->SelectAll();
    UpdateFileList();
}

void SCA_DupSetDlg::UnselectAllFiles()
{
    if (!m_set)
        return;
    m_set->UnselectAll();
    UpdateFileList();
}

void SCA_DupSetDlg::ctxEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // Adds one entry and ties it to a slot without arguments. A null icon gives an entry with text
    // alone.
    auto add = [&](const char* icon, const char* text, void (SCA_DupSetDlg::*slot)()) {
        QAction* action = icon ? menu.addAction(SCA_ThemeIcon(icon), text) : menu.addAction(text);
        connect(action, &QAction::triggered, this, slot);
    };
    add(nullptr, "Open With ...", &SCA_DupSetDlg::OpenFileWith);
    add(":/images/folder_16px.png", "Open File Location ...", &SCA_DupSetDlg::OpenFileLocation);
    SCA_DupFile* current = CurrentFile();
    // These entries need a highlighted file that is not the original. Their slots use m_set
    // without testing it, so the test here is what they rely on.
    if (current && m_set && current != m_set->GetOriginalFile()) {
        menu.addSeparator();
        add(":/images/lock_16px.png", "Set as Original File", &SCA_DupSetDlg::SetOriginalFile);
        menu.addSeparator();
        add(":/images/ok_16px.png", "Select File", &SCA_DupSetDlg::SelectFile);
        add(nullptr, "Unselect File", &SCA_DupSetDlg::UnselectFile);
    }
    menu.addSeparator();
    add(":/images/ok_16px.png", "Select All Files", &SCA_DupSetDlg::SelectAllFiles);
    add(nullptr, "Unselect All Files", &SCA_DupSetDlg::UnselectAllFiles);
    menu.addSeparator();
    add(":/images/select_16px.png", "Select Newest Files as Duplicates", &SCA_DupSetDlg::SelectNewestDuplicates);
    add(nullptr, "Select Oldest Files as Duplicates", &SCA_DupSetDlg::SelectOldestDuplicates);
    menu.addSeparator();
    add(":/images/attr_16px.png", "Hash Signatures ...", &SCA_DupSetDlg::HashSignatures);
    add(":/images/copy_16px.png", "Compare Files ...", &SCA_DupSetDlg::CompareFiles);
    add(":/images/options_16px.png", "Properties ...", &SCA_DupSetDlg::FileProperties);
    // Waits until the menu closes, which is why the menu and its actions can be local.
    menu.exec(event->globalPos());
}

void SCA_DupSetDlg::OpenFileWith()
{
    // Paths come from the file records' bytes: the row shows a name that
    // is not UTF-8 with replacement characters.
    if (SCA_DupFile* file = CurrentFile())
        SCA_DupPreviewDlg::OpenPath(this, FilePath(file));
}

void SCA_DupSetDlg::OpenFileLocation()
{
    SCA_DupFile* file = CurrentFile();
    if (!file)
        return;
    // The directory is taken from the full path and opened; if it cannot be worked out, nothing
    // happens.
    char dir[4096];
    if (SCA_GetDirName(FilePath(file).c_str(), dir, sizeof(dir)))
        SCA_DupPreviewDlg::OpenPath(this, dir);
}

void SCA_DupSetDlg::FileProperties()
{
    SCA_DupFile* file = CurrentFile();
    if (!file)
        return;
    SCA_FilePropDlg dialog(this, m_config, m_user, m_gui);
    // The dialog is shown only if it could load the file.
    if (dialog.Init(FilePath(file).c_str(), 0))
        dialog.exec();
}

void SCA_DupSetDlg::HashSignatures()
{
    // Needs a highlighted current row, so the loop below finds at least one file.
    if (!CurrentFile())
        return;
    SCA_HashCommand command(m_user);
    for (SCA_DupFile* file : HighlightedFiles())
        command.GetInputs()->AddItemToTail(1, FilePath(file).c_str());
    SCA_HashDlg typeDialog(this);
    // 1 is QDialog::Accepted; on any other result no hashing is started.
    if (typeDialog.exec() != 1)
        return;
    command.SetSignatureType(typeDialog.GetSignatureType());
    // Declared outside the block below because its report is still needed by the results dialog
    // after the progress dialog is gone.
    SCA_HashManager manager(m_config, m_user, m_gui);
    if (!manager.Init(&command) || !manager.StartProcess())
        return;
    {
        // The process is already running at this point, so the dialog is told so before it starts
        // to follow it.
        SCA_ProcessDlg dialog(this, Qt::WindowTitleHint | Qt::WindowSystemMenuHint, nullptr, m_config, m_user, m_gui,
                              &manager, "Hash Signatures", 282);
        dialog.SetProcessStarted(1);
        dialog.StartProcess();
        dialog.exec();
    }
    // The user can close the progress dialog before the work is done. The process is stopped here,
    // before its report is read.
    if (SCA_WorkDlg::IsWorkingStatus(manager.GetProcessStatus()))
        manager.StopProcess(1);
    SCA_HashResultsDlg results(this, m_config, m_user, m_gui, manager.GetHashReport());
    if (results.UpdateDialog())
        results.exec();
}

void SCA_DupSetDlg::CompareFiles()
{
    // As in HashSignatures, without a highlighted current row there is nothing to compare.
    if (!CurrentFile())
        return;
    SCA_List<SCA_ULONG> files;
    for (SCA_DupFile* file : HighlightedFiles())
        files.AddItemToTail(SCA_NONE, FilePath(file).c_str());
    SCA_FileCompareDlg dialog(this);
    // The result decides whether the window opens; after a failed comparison it stays closed.
    if (dialog.CompareFiles(&files))
        dialog.exec();
}

// Gives the typed destination in normalised form. On 0, for an empty field or a path that cannot
// be normalised, text is left untouched.
int SCA_DupSetDlg::FieldDestination(std::string* text) const
{
    const std::string typed = m_valueField->GetStored();
    if (typed.empty())
        return 0;
    char normal[SCA_DUPSET_ACTION_VALUE_SIZE];
    if (!SCA_NormalizePath(typed.c_str(), normal, sizeof(normal), 1))
        return 0;
    *text = normal;
    return 1;
}

// Decides whether the window may close: 1 to go ahead, 0 after a message that leaves it open. Both
// ways of closing, closeEvent and CloseDialog, go through here.
int SCA_DupSetDlg::ValidateSelection()
{
    // The other actions have no use for the destination, so whatever is left in the disabled field
    // does not hold up closing.
    if (!TakesDestination(ChosenType()))
        return 1;
    if (m_valueField->text().isEmpty()) {
        SCA_Prompt::Information(this, "Message", "Enter a destination directory to move duplicates to.");
        return 0;
    }
    // Comes before the directory test, so a text that is too long gets its own message and not the
    // one about a missing directory.
    if (SCA_StoredTextEdit::RefuseTooLong(this, nullptr, "the report"))
        return 0;
    std::string destination;
    if (FieldDestination(&destination) && SCA_IsDirectory(destination.c_str())) {
        // Stored only once the directory is known to exist, and in its normalised form.
        m_set->SetActionValue(destination.c_str());
        return 1;
    }
    SCA_Prompt::Information(this, "Message",
                            "The specified destination directory does not exist.\n"
                            "Enter an existing destination directory to move duplicates to.");
    return 0;
}

void SCA_DupSetDlg::closeEvent(QCloseEvent* event)
{
    if (ValidateSelection())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void SCA_DupSetDlg::CloseDialog()
{
    // accept() does not pass through closeEvent, so the check has to be made here too.
    if (ValidateSelection())
        accept();
}

// Writes the final action into the set and shows no messages. 1 means the set holds a usable
// action or none at all; 0 means there is no set or the destination was not usable.
int SCA_DupSetDlg::UpdateDupSet()
{
    if (!m_set)
        return 0;
    SCA_ULONG type = ChosenType();
    m_set->SetActionType(type);
    if (!TakesDestination(type)) {
        // A destination left over from an earlier choice is dropped, so a set with an action such
        // as delete does not carry a directory.
        m_set->SetActionValue("");
        return 1;
    }
    std::string destination;
    // Tested again, since the directory may have gone after the window was closed.
    if (FieldDestination(&destination) && SCA_IsDirectory(destination.c_str())) {
        m_set->SetActionValue(destination.c_str());
        return 1;
    }
    // Type and value are reset together, so the set is not left with a move that has nowhere to
    // go.
    m_set->SetActionType(SCA_NONE);
    m_set->SetActionValue("");
    return 0;
}
