/*
 * Edits the excluded directories in the rows of the list itself. FillTab loads them from the
 * command and UpdateTab replaces the command's whole set with them, so additions, edits and
 * deletions have no effect on the command until UpdateTab runs. MakeItem gives each row a shown
 * text and the path's bytes, and every comparison or store goes through GetItemPath to the bytes.
 * The add and edit slots refuse a path that is already listed, and UpdateTab drops doubles again
 * because FillTab takes the stored fields as they come.
 */
#include "SCA_DupCommandTabE.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupCommand.h"
#include "SCA_DupControls.h"
#include "SCA_DupExcludeView.h"
#include "SCA_GuiText.h"
#include "SCA_InputDlg.h"
#include "SCA_Prompt.h"
#include "SCA_ThemeIcon.h"

#include <QContextMenuEvent>
#include <QIcon>
#include <QMenu>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace {

// Column 1 keeps the path's bytes beside its text.
constexpr int kPathRole = Qt::UserRole;

const char kPlainIcon[] = ":/images/folder_16px.png";
// A path beginning with '$' names a system folder by pattern (a recycle
// bin); it only looks different, it is stored like any other path.
const char kPatternIcon[] = ":/images/folder_action_16px.png";

QToolButton* MakeButton(QWidget* parent, const char* text, const char* icon)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    // The fixed height leaves 58 - 32 = 26 pixels for the caption under the icon and the margins.
    button->setFixedSize(40, 58);
    button->setAutoRaise(true);
    button->setIcon(SCA_ThemeIcon(icon));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

} // namespace

SCA_DupCommandTabE::SCA_DupCommandTabE(QWidget* parent) : SCA_DupCommandTab(parent)
{
    m_layout.setContentsMargins(0, 0, 0, 0);
    setLayout(&m_layout);
    m_view = new SCA_DupExcludeView(this, this);
    m_view->setStyleSheet(SCA_DupControls::ListStyleSheet());
    SCA_DupControls::SetupListView(m_view, "Exclude Directories", 22, 120);
    m_view->setFocus(Qt::OtherFocusReason);
    connect(m_view, &QTreeWidget::itemDoubleClicked, this, &SCA_DupCommandTabE::ExcludeDirClicked);
    m_layout.addWidget(m_view, 1);

    auto* buttons = new QVBoxLayout;
    m_add = MakeButton(this, "Add", ":/images/add_ydir_32px.png");
    connect(m_add, &QToolButton::clicked, this, &SCA_DupCommandTabE::AddExcludeDir);
    m_delete = MakeButton(this, "Del", ":/images/del_ydir_32px.png");
    connect(m_delete, &QToolButton::clicked, this, &SCA_DupCommandTabE::DeleteExcludeDir);
    buttons->addWidget(m_add);
    buttons->addStretch(1);
    buttons->addWidget(m_delete);
    m_layout.addLayout(buttons, 0);
}

SCA_DupCommandTabE::~SCA_DupCommandTabE() = default;

const char* SCA_DupCommandTabE::PathIcon(const QByteArray& path)
{
    // Only the first byte counts: "$Recycle.Bin" gets the pattern icon, "/data/$old" the plain
    // one.
    return path.startsWith('$') ? kPatternIcon : kPlainIcon;
}

// The caller has to add the item to the view, which then owns it. The shown text is not turned
// back into a path, since bytes that were replaced for display could not be recovered from it.
QTreeWidgetItem* SCA_DupCommandTabE::MakeItem(const QByteArray& path, const char* icon)
{
    auto* item = new QTreeWidgetItem;
    item->setIcon(0, SCA_ThemeIcon(icon));
    item->setText(1, SCA_ToShownQString(path.constData()));
    item->setData(1, kPathRole, path);
    return item;
}

QByteArray SCA_DupCommandTabE::GetItemPath(QTreeWidgetItem* item)
{
    // Role and column must match MakeItem. A null item or one without the data gives an empty
    // path, which UpdateTab skips.
    return item ? item->data(1, kPathRole).toByteArray() : QByteArray();
}

// Does not look for doubles; AddExcludeDir calls ExcludeDirExists first, and any other caller that
// wants unique rows must do the same.
int SCA_DupCommandTabE::AddExcludeItem(const char* path)
{
    if (!path || !*path)
        return 0;
    QByteArray bytes(path);
    QTreeWidgetItem* item = MakeItem(bytes, PathIcon(bytes));
    m_view->addTopLevelItem(item);
    m_view->scrollToItem(item);
    return 1;
}

bool SCA_DupCommandTabE::ExcludeDirExists(const char* path)
{
    if (!path)
        return false;
    QByteArray bytes(path);
    // Nothing is normalised before the comparison: "/data" and "/data/" count as two directories,
    // and so do "/data" and "/Data".
    for (int i = 0; i < m_view->topLevelItemCount(); ++i)
        if (GetItemPath(m_view->topLevelItem(i)) == bytes)
            return true;
    return false;
}

int SCA_DupCommandTabE::FillTab(SCA_DupCommand* command)
{
    // Comes before the null test, so a missing command shows an empty list instead of the previous
    // rows.
    m_view->clear();
    if (!command)
        return 1;
    // All rows in one insertion, scrolled once to the last: what adding
    // them one by one shows, without a layout pass per row.
    QList<QTreeWidgetItem*> items;
    for (SCA_Field* f = command->GetExcludeDirs()->GetHead(); f; f = f->GetNext()) {
        QByteArray path(f->GetName());
        // Fields without a name are left out. Doubles are not filtered here: a path stored twice
        // shows as two rows until UpdateTab writes it once.
        if (!path.isEmpty())
            items.append(MakeItem(path, PathIcon(path)));
    }
    m_view->addTopLevelItems(items);
    if (!items.isEmpty())
        m_view->scrollToItem(items.last());
    return 1;
}

int SCA_DupCommandTabE::UpdateTab(SCA_DupCommand* command)
{
    if (!command)
        return 1;
    SCA_ConfigObj* excludes = command->GetExcludeDirs();
    // The set is emptied first, because a deleted row leaves no trace in the view; adding alone
    // would keep its path in the command.
    excludes->Clear();
    // A path already stored is not stored again, as a checked add would do,
    // but found through a set instead of a walk of the object per row.
    QSet<QByteArray> stored;
    stored.reserve(m_view->topLevelItemCount());
    for (int i = 0; i < m_view->topLevelItemCount(); ++i) {
        QByteArray path = GetItemPath(m_view->topLevelItem(i));
        // The first of equal rows wins and the row order is kept: rows "/a", "/b", "/a" are stored
        // as "/a", "/b".
        if (path.isEmpty() || stored.contains(path))
            continue;
        stored.insert(path);
        // The path goes in as the field's name, which is where FillTab reads it back.
        excludes->AddField(path.constData(), "", 0);
    }
    return 1;
}

// On 0 the value is left untouched, so callers must test the result before using it.
int SCA_DupCommandTabE::AskPath(const char* title, const QByteArray& current, QByteArray* value)
{
    SCA_InputDlg dialog(this, title, 1, 1);
    // A null array means there is nothing to start from, as when adding; an empty but non-null one
    // would still be filled in.
    if (!current.isNull())
        dialog.FillDialog(current.constData());
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    std::vector<char> buffer(SCA_PATH_SIZE);
    if (!dialog.GetInputValue(buffer.data(), SCA_PATH_SIZE, 0))
        return 0;
    *value = QByteArray(buffer.data());
    return 1;
}

void SCA_DupCommandTabE::AddExcludeDir()
{
    QByteArray path;
    if (!AskPath("Add Exclude Directory", QByteArray(), &path))
        return;
    if (ExcludeDirExists(path.constData()))
        SCA_Prompt::Information(this, "Message", "The specified exclude directory already exists.");
    else
        AddExcludeItem(path.constData());
}

void SCA_DupCommandTabE::EditExcludeDir()
{
    QTreeWidgetItem* item = m_view->currentItem();
    if (!item || !item->isSelected())
        return;
    QByteArray current = GetItemPath(item);
    QByteArray path;
    // An unchanged path has to leave here: the row being edited is itself in the list, so the
    // check below would find it and report it as a double.
    if (!AskPath("Edit Exclude Directory", current, &path) || path == current)
        return;
    if (ExcludeDirExists(path.constData())) {
        SCA_Prompt::Information(this, "Message", "The specified exclude directory already exists.");
        return;
    }
    item->setText(1, SCA_ToShownQString(path.constData()));
    // Text and bytes change together; with the text alone the row would show the new path while
    // the old one was still compared and stored.
    item->setData(1, kPathRole, path);
}

// Works by rebuilding: the paths of the unselected rows are collected and the view is filled again
// from them. With "/a", "/b", "/c" and "/b" selected, "/a" and "/c" remain in that order. If
// nothing is selected, all paths stay.
void SCA_DupCommandTabE::DeleteExcludeDir()
{
    QList<QByteArray> kept;
    for (int i = 0; i < m_view->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_view->topLevelItem(i);
        if (!item->isSelected())
            kept.append(GetItemPath(item));
    }
    // Deletes the items, so the kept paths had to be copied out as byte arrays before this.
    m_view->clear();
    // The rebuilt rows all show the plain folder.
    QList<QTreeWidgetItem*> items;
    for (const QByteArray& path : kept)
        items.append(MakeItem(path, kPlainIcon));
    m_view->addTopLevelItems(items);
}

void SCA_DupCommandTabE::ExcludeDirClicked(QTreeWidgetItem*, int)
{
    EditExcludeDir();
}

void SCA_DupCommandTabE::ShowContextMenu(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(SCA_ThemeIcon(":/images/add_blue_16px.png"), "Add Exclude Directory ...", this,
                   &SCA_DupCommandTabE::AddExcludeDir);
    menu.addSeparator();
    menu.addAction(SCA_ThemeIcon(":/images/options_16px.png"), "Edit Exclude Directory ...", this,
                   &SCA_DupCommandTabE::EditExcludeDir);
    menu.addSeparator();
    menu.addAction(SCA_ThemeIcon(":/images/close_16px.png"), "Delete Exclude Directory", this,
                   &SCA_DupCommandTabE::DeleteExcludeDir);
    // The slots run while this call blocks, on the row selection the view has at that moment.
    menu.exec(event->globalPos());
}
