/*
 * Keeps a list of input paths as tree rows and tells what each one is. A row holds the path's
 * bytes and its type in item data, and these, not the shown text, are what gets compared,
 * classified and written back. Kinds are worked out from a mount table loaded anew for each pass
 * over the rows, so icons and counts follow the current mounts. FillWidget takes a caller's list
 * in and UpdateInputs writes the rows back, so edits reach the caller only through that second
 * call.
 */
#include "SCA_InputsWidget.h"

#include "SCA_ConfigObj.h"
#include "SCA_DialogButtons.h"
#include "SCA_GuiText.h"
#include "SCA_InputDlg.h"
#include "SCA_Prompt.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Column 0 keeps the path's own bytes beside the shown form a person reads
// (a byte that is not UTF-8 as \xNN), which is written back as it was.
constexpr int kPathRole = Qt::UserRole;
// The input type as the list carries it. The kind in column 1 is derived from it and the path, and
// is never read back.
constexpr int kTypeRole = Qt::UserRole + 1;

// Rows a little taller than the style's, so that the list shows whole rows
// in whatever height its dialog leaves it: a row cut in half reads as a
// broken list. The height is set again whenever the list is resized.
class WholeRows : public QStyledItemDelegate {
public:
    // The tree is the parent and so owns the delegate. The filter sits on the viewport because its
    // height, without header and scroll bar, is the room the rows share.
    explicit WholeRows(QTreeWidget* tree) : QStyledItemDelegate(tree), m_tree(tree)
    {
        tree->setItemDelegate(this);
        tree->viewport()->installEventFilter(this);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // m_height is 0 until the first fit, so the style's own height holds until then.
        // Afterwards the larger of the two wins and a row is never squeezed.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(qMax(size.height(), m_height));
        return size;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == m_tree->viewport())
            Fit();
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    // The style's row: an icon and a line of text.
    int NaturalHeight() const
    {
        // Measures an invented row instead of a real one, so that the height is known while the
        // list is still empty. The icon size falls back to 16 by 16 because a view without a set
        // icon size reports an invalid one.
        QStyleOptionViewItem option;
        option.initFrom(m_tree->viewport());
        option.font = m_tree->font();
        option.fontMetrics = QFontMetrics(option.font);
        option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
        option.decorationSize = m_tree->iconSize().isValid() ? m_tree->iconSize() : QSize(16, 16);
        option.text = "Ag";
        return m_tree->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), m_tree).height();
    }

    // Spreads the height left over by whole rows among them. With 230 pixels of room and a natural
    // height of 24, 230 / 24 gives 9 rows and 230 / 9 gives 25 pixels each, leaving 5 instead of
    // 14. Integer division never brings the result below the natural height.
    void Fit()
    {
        const int natural = NaturalHeight();
        const int room = m_tree->viewport()->height();
        // A room smaller than one row would make room / natural 0 and the next division a division
        // by zero.
        if (natural <= 0 || room < natural)
            return;
        const int height = room / (room / natural);
        // An unchanged height must not signal: the signal makes the view lay out its rows again,
        // and a resize caused by that layout ends here once the height has settled.
        if (height == m_height)
            return;
        m_height = height;
        emit sizeHintChanged(QModelIndex());
    }

    QTreeWidget* m_tree;
    int m_height = 0;
};

// Drops trailing slashes so that "/mnt/data/" and "/mnt/data" compare equal. The first character
// always stays, so "/" remains the root; a null path becomes an empty string.
std::string TrimSlashes(const char* path)
{
    std::string p(path ? path : "");
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

// Recognises a path that starts with two slashes or two backslashes and a host name. For
// "//nas1/media" the search from position 2 stops at 6, which gives the host "nas1"; "//nas1"
// alone also passes. "///x" has an empty host and is refused. host may be null and is written only
// on success.
bool IsSharePath(const std::string& p, std::string* host)
{
    if (p.size() < 3)
        return false;
    bool slashes = p[0] == '/' && p[1] == '/';
    bool backslashes = p[0] == '\\' && p[1] == '\\';
    if (!slashes && !backslashes)
        return false;
    std::size_t end = p.find_first_of("/\\", 2);
    std::string h = p.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    if (h.empty())
        return false;
    if (host)
        *host = h;
    return true;
}

} // namespace

SCA_InputsWidget::SCA_InputsWidget(QWidget* parent, SPP_Config*, SPP_ConfigUser*, SCA_ConfigObj*, const char* title,
                                   SCA_ULONG flags)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(SCA_ToQString(title), this);
    outer->addWidget(box);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 6, 6, 6);
    m_tree = new QTreeWidget(box);
    m_tree->setHeaderLabels({"Path", "Type"});
    m_tree->setRootIsDecorated(false);
    // Lets the view take one row's height for all of them, which holds because WholeRows gives
    // every row the same height.
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->header()->setSectionsMovable(false);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->resizeSection(1, 90);
    new WholeRows(m_tree);
    layout->addWidget(m_tree, 1);
    // Four buttons share the width of the narrowest dialog that holds the
    // widget: close spacing keeps every label whole.
    auto* row = new QHBoxLayout;
    row->setSpacing(3);
    auto makeButton = [box](const char* text, const char* icon) {
        return SCA_DialogButtons::MakeButton(box, text, icon);
    };
    SCA_ToolButton* addDir = makeButton("Add Directory", ":/images/add_dir_16px.png");
    SCA_ToolButton* addShare = makeButton("Add Share", ":/images/network_drive_16px.png");
    SCA_ToolButton* remove = makeButton("Remove", ":/images/del_dir_16px.png");
    connect(addDir, &QToolButton::clicked, this, &SCA_InputsWidget::AddDirectory);
    connect(addShare, &QToolButton::clicked, this, &SCA_InputsWidget::AddShare);
    connect(remove, &QToolButton::clicked, this, [this] { RemoveSelected(); });
    row->addWidget(addDir);
    if (!(flags & 1)) {
        SCA_ToolButton* addFile = makeButton("Add File", ":/images/file_16px.png");
        connect(addFile, &QToolButton::clicked, this, &SCA_InputsWidget::AddFile);
        row->addWidget(addFile);
    }
    row->addWidget(addShare);
    row->addWidget(remove);
    row->addStretch(1);
    layout->addLayout(row);
}

int SCA_InputsWidget::FillWidget(SCA_List<SCA_ULONG>* inputs)
{
    // The old rows go even when the list is null; in that case InputsChanged is not emitted.
    m_tree->clear();
    if (!inputs)
        return 0;
    QList<QTreeWidgetItem*> items;
    for (SCA_ListItem<SCA_ULONG>& it : *inputs) {
        if (!it.name)
            continue;
        auto* item = new QTreeWidgetItem;
        item->setText(0, SCA_ToShownQString(it.name));
        item->setData(0, kPathRole, QByteArray(it.name));
        item->setData(0, kTypeRole, QVariant::fromValue<quint32>(it.element));
        items.append(item);
    }
    // Rows are added in one batch and classified afterwards, so the mount table is loaded once for
    // the whole list. Repeated entries are kept here, unlike in AddInput.
    m_tree->addTopLevelItems(items);
    UpdateRowKinds();
    emit InputsChanged();
    return 1;
}

int SCA_InputsWidget::UpdateInputs(SCA_List<SCA_ULONG>* inputs)
{
    if (!inputs)
        return 0;
    // The list is emptied first, so when an append fails it holds just the rows before the failed
    // one and the caller gets 0.
    inputs->Clear();
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        QByteArray path = item->data(0, kPathRole).toByteArray();
        SCA_ULONG type = item->data(0, kTypeRole).value<quint32>();
        if (!inputs->AddItemToTail(type, path.constData()))
            return 0;
    }
    return 1;
}

int SCA_InputsWidget::HasInputs() const
{
    return m_tree->topLevelItemCount() > 0 ? 1 : 0;
}

SCA_InputsWidget::Kind SCA_InputsWidget::ClassifyInput(const SCA_MountTable& mounts, const char* path, SCA_ULONG type,
                                                       std::string* host)
{
    // The order of the tests decides the kind. A file stays a file even on a share, and a "//host"
    // path needs no mount entry at all.
    if (type == INPUT_FILE)
        return KIND_FILE;
    std::string p = TrimSlashes(path);
    if (IsSharePath(p, host))
        return KIND_SHARE;
    const SCA_MountEntry* mount = mounts.FindMount(p.c_str());
    if (!mount)
        return KIND_DIRECTORY;
    std::string share;
    std::string h;
    // Asked before the mount point is compared, so the mount point of a network file system is a
    // share and not a disk.
    if (SCA_MountTable::ParseNetworkSource(mount->source, &h, &share)) {
        if (host)
            *host = h;
        return KIND_SHARE;
    }
    // Only the mount point itself is a disk: with a local mount at "/mnt/data", "/mnt/data/" is a
    // disk and "/mnt/data/photos" a directory.
    return TrimSlashes(mount->mountPoint.c_str()) == p ? KIND_DISK : KIND_DIRECTORY;
}

int SCA_InputsWidget::AnalyzeInputs(SCA_ConfigObj* servers, SCA_ULONG* disks, SCA_ULONG* shares, SCA_ULONG* dirs,
                                    SCA_ULONG* files)
{
    // All four counters are checked before any is written, so a call that returns 0 leaves them as
    // they were.
    if (!disks || !shares || !dirs || !files)
        return 0;
    *disks = *shares = *dirs = *files = 0;
    SCA_MountTable mounts;
    if (!m_mountFile.empty())
        mounts.Load(m_mountFile.c_str());
    QSet<QByteArray> hosts;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        QByteArray path = item->data(0, kPathRole).toByteArray();
        std::string host;
        switch (ClassifyInput(mounts, path.constData(), item->data(0, kTypeRole).value<quint32>(), &host)) {
        case KIND_DISK: ++*disks; break;
        case KIND_SHARE:
            ++*shares;
            // Each share is counted, but its host is added once: "//nas1/a" and "//nas1/b" make
            // two shares and one "Server" field.
            if (servers && !host.empty() && !hosts.contains(QByteArray(host.c_str()))) {
                hosts.insert(QByteArray(host.c_str()));
                servers->AddField("Server", host.c_str());
            }
            break;
        case KIND_DIRECTORY: ++*dirs; break;
        case KIND_FILE: ++*files; break;
        }
    }
    return 1;
}

const char* SCA_InputsWidget::KindIcon(Kind kind)
{
    switch (kind) {
    case KIND_DISK: return ":/images/hard_disk_16px.png";
    case KIND_SHARE: return ":/images/network_drive_16px.png";
    case KIND_FILE: return ":/images/file_16px.png";
    default: return ":/images/folder_16px.png";
    }
}

const char* SCA_InputsWidget::KindText(Kind kind)
{
    switch (kind) {
    case KIND_DISK: return "Disk";
    case KIND_SHARE: return "Share";
    case KIND_FILE: return "File";
    default: return "Directory";
    }
}

// Goes over every row, not just a new one, because a mount made or removed since the last pass can
// change the kind of older rows too.
void SCA_InputsWidget::UpdateRowKinds()
{
    SCA_MountTable mounts;
    if (!m_mountFile.empty())
        mounts.Load(m_mountFile.c_str());
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        Kind kind = ClassifyInput(mounts, item->data(0, kPathRole).toByteArray().constData(),
                                  item->data(0, kTypeRole).value<quint32>(), nullptr);
        item->setIcon(0, SCA_ThemeIcon(KindIcon(kind)));
        item->setText(1, KindText(kind));
    }
}

int SCA_InputsWidget::AddInput(const char* path, SCA_ULONG type)
{
    if (!path || !*path)
        return 0;
    // A duplicate needs the same type and the same bytes, so "/data" and "/data/" are two rows.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        if (item->data(0, kTypeRole).value<quint32>() == type && item->data(0, kPathRole).toByteArray() == path)
            return 0;
    }
    auto* item = new QTreeWidgetItem(m_tree);
    item->setText(0, SCA_ToShownQString(path));
    item->setData(0, kPathRole, QByteArray(path));
    item->setData(0, kTypeRole, QVariant::fromValue<quint32>(type));
    UpdateRowKinds();
    emit InputsChanged();
    return 1;
}

int SCA_InputsWidget::RemoveSelected()
{
    QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty())
        return 0;
    // Deleting an item takes it out of its tree. The selection is a separate list of pointers and
    // the rows have no children, so no item is deleted twice.
    qDeleteAll(selected);
    emit InputsChanged();
    return 1;
}

void SCA_InputsWidget::AddDirectory()
{
    QString dir = SCA_Prompt::ExistingDirectory(this, "Add Directory", QString());
    if (!dir.isEmpty())
        AddInput(dir.toUtf8().constData(), INPUT_DIRECTORY);
}

void SCA_InputsWidget::AddFile()
{
    QString file = SCA_Prompt::OpenFileName(this, "Add File", QString(), QString());
    if (!file.isEmpty())
        AddInput(file.toUtf8().constData(), INPUT_FILE);
}

void SCA_InputsWidget::AddShare()
{
    SCA_InputDlg dialog(this, "Add Network Share", 0, 1);
    dialog.FillDialog("//");
    char share[SCA_PATH_SIZE];
    // The buffer has the dialog's default maximum size. The share goes in as a directory input;
    // ClassifyInput finds out from the path that it is a share.
    if (dialog.exec() == QDialog::Accepted && dialog.GetInputValue(share, sizeof(share), 1))
        AddInput(share, INPUT_DIRECTORY);
}
