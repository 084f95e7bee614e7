/*
 * Lets the user tick records of a list, writing each change straight into the record's Selected
 * flag. ListAccess wraps a typed list in closures, so the shared dialog body works by record id
 * and knows neither record type. The inputs and labels dialogs create their view, pass it to Build
 * and route clicks and menu entries to FlipRow and SetRows. Their constructors do not load any
 * rows, so FillDialog has to be called before the dialog is shown. Record and check box must agree
 * at all times; the itemChanged handler and the order of updates in FlipRow and SetRows keep them
 * so.
 */
#include "SCA_DupSelectorDlg.h"

#include "SCA_DefaultKeyFilter.h"
#include "SCA_List.h"
#include "SCA_ThemeIcon.h"
#include "tagSCA_DUP_INPUT_INFO.h"
#include "tagSCA_DUP_LABEL_INFO.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include <cstdio>

namespace {

const SCA_ULONG kNoId = SCA_NONE;

// The id is kept in column 0 under Qt::UserRole, where FillDialog puts it; row positions are not
// used to find a record.
SCA_ULONG SelectorRowId(QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).value<unsigned long>();
}

// Access to a view list whose records carry Id, Selected and Reports.
template <class T>
SCA_DupSelectorDlg::Access ListAccess(SCA_List<T*>* list, std::function<QString(T*)> text)
{
    // The closures hold the bare list pointer and read through it on each call, so the list must
    // outlive the dialog.
    SCA_DupSelectorDlg::Access a;
    a.count = [list] { return list->Count(); };
    a.row = [list, text](SCA_ULONG pos, SCA_ULONG* id, QString* shown, SCA_ULONG* reports) {
        T* record = nullptr;
        // An empty slot is reported through the id alone, leaving text and report count untouched;
        // FillDialog skips such a position.
        if (!list->GetItemByPos(pos, &record) || !record) {
            *id = kNoId;
            return;
        }
        *id = record->Id;
        *shown = text(record);
        *reports = record->Reports;
    };
    auto find = [list](SCA_ULONG id) -> T* {
        // A linear search in which the first match wins: if two records had the same id, only the
        // first would be read or changed.
        for (auto& item : *list)
            if (item.element && item.element->Id == id)
                return item.element;
        return nullptr;
    };
    a.get = [find](SCA_ULONG id) {
        T* record = find(id);
        return record ? (record->Selected ? 1 : 0) : -1;
    };
    a.set = [find](SCA_ULONG id, int selected) {
        T* record = find(id);
        if (!record)
            return 0;
        // Stored as exactly 0 or 1, whatever non-zero value was passed.
        record->Selected = selected ? 1 : 0;
        return 1;
    };
    a.anySelected = [list] {
        for (auto& item : *list)
            if (item.element && item.element->Selected)
                return 1;
        return 0;
    };
    return a;
}

} // namespace

// Only stores the access; m_list stays null until a derived constructor calls Build, which the
// other methods rely on.
SCA_DupSelectorDlg::SCA_DupSelectorDlg(QWidget* parent, Access access) : QDialog(parent), m_access(std::move(access))
{
}

// icon, countFormat and refusal are kept as pointers, not copied, so they must live as long as the
// dialog. Both callers pass string literals.
void SCA_DupSelectorDlg::Build(const char* title, QTreeWidget* list, const char* icon, const char* header,
                               const char* countFormat, const char* refusal)
{
    m_list = list;
    // The records follow the boxes however a box changed: a click on it,
    // the space key. The click that ticked a box reports itself after it
    // and must not flip the row back; a key reports nothing, so the mark is
    // dropped once the event is done.
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Only column 0 carries a check box, so changes of icon or text elsewhere are none of this
        // handler's concern.
        if (column != 0 || !item || !(item->flags() & Qt::ItemIsUserCheckable))
            return;
        const SCA_ULONG id = SelectorRowId(item);
        const int ticked = item->checkState(0) == Qt::Checked ? 1 : 0;
        const int now = m_access.get(id);
        // FlipRow and SetRows change the record before the box, so their own setCheckState calls
        // arrive here with now equal to ticked and end without leaving a mark. A box ticked by the
        // user still differs from its record: now is 0, ticked is 1, the record is set and the row
        // is marked for FlipRow.
        if (now < 0 || now == ticked || !m_access.set(id, ticked))
            return;
        m_boxClicked = item;
        QMetaObject::invokeMethod(
            this, [this] { m_boxClicked = nullptr; }, Qt::QueuedConnection);
    });
    m_icon = icon;
    m_countFormat = countFormat;
    m_refusal = refusal;
    setWindowTitle(QString::fromUtf8(title));
    setModal(true);
    setFixedSize(440, 222);

    auto* layout = new QVBoxLayout(this);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSortingEnabled(false);
    list->setItemsExpandable(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setIconSize(QSize(16, 16));
    list->setColumnCount(4);
    list->setHeaderLabels({QString(), QString(), QString::fromUtf8(header), QStringLiteral("Reports")});
    list->setColumnWidth(0, 24);
    list->setColumnWidth(1, 24);
    list->setColumnWidth(2, 280);
    list->setColumnWidth(3, 60);
    // The views are created without a parent; adding one to the dialog's layout makes the dialog
    // its parent, and so its owner.
    layout->addWidget(list);

    auto* row = new QHBoxLayout();
    auto* selectAll = new QToolButton(this);
    selectAll->setText(QStringLiteral("Select All"));
    selectAll->setMinimumWidth(80);
    selectAll->setFixedHeight(24);
    selectAll->setIcon(SCA_ThemeIcon(QStringLiteral(":/images/select_16px.png")));
    selectAll->setIconSize(QSize(16, 16));
    selectAll->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* unselectAll = new QToolButton(this);
    unselectAll->setText(QStringLiteral("Unselect All"));
    unselectAll->setMinimumWidth(80);
    unselectAll->setFixedHeight(24);
    m_close = new QToolButton(this);
    m_close->setText(QStringLiteral("Close"));
    m_close->setMinimumWidth(60);
    m_close->setFixedHeight(24);
    row->addWidget(selectAll);
    row->addWidget(unselectAll);
    row->addStretch();
    row->addWidget(m_close);
    layout->addLayout(row);

    connect(selectAll, &QToolButton::clicked, this, [this] { SetRows(1, 1); });
    connect(unselectAll, &QToolButton::clicked, this, [this] { SetRows(0, 1); });
    connect(m_close, &QToolButton::clicked, this, &SCA_DupSelectorDlg::CloseDialog);
    new SCA_DefaultKeyFilter(this, nullptr);
    m_close->setFocus(Qt::OtherFocusReason);
}

int SCA_DupSelectorDlg::FillDialog()
{
    // Rows being built have no id yet: their boxes are not the user's.
    const QSignalBlocker block(m_list);
    m_list->clear();
    SCA_ULONG n = m_access.count();
    for (SCA_ULONG pos = 0; pos < n; ++pos) {
        SCA_ULONG id = kNoId, reports = 0;
        QString text;
        m_access.row(pos, &id, &text, &reports);
        if (id == kNoId)
            continue;
        auto* item = new QTreeWidgetItem(m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, m_access.get(id) == 1 ? Qt::Checked : Qt::Unchecked);
        item->setIcon(1, SCA_ThemeIcon(QString::fromLatin1(m_icon)));
        item->setText(2, text);
        char count[32];
        // The format must take exactly one long argument. 32 bytes hold the 20 digits of the
        // largest 64-bit number.
        std::snprintf(count, sizeof(count), m_countFormat, static_cast<unsigned long>(reports));
        item->setText(3, QString::fromLatin1(count));
        item->setData(0, Qt::UserRole, QVariant::fromValue<unsigned long>(id));
    }
    return 1;
}

int SCA_DupSelectorDlg::CheckSelection()
{
    // An empty list passes, since there would be nothing the user could tick to satisfy the check.
    // The records are asked, not the boxes.
    if (m_list->topLevelItemCount() == 0 || m_access.anySelected())
        return 1;
    QMessageBox::information(this, QStringLiteral("Message"), QString::fromUtf8(m_refusal), QMessageBox::Ok);
    return 0;
}

void SCA_DupSelectorDlg::CloseDialog()
{
    if (CheckSelection())
        accept();
}

// Applies the same check as the Close button; ignoring the event keeps the window open.
void SCA_DupSelectorDlg::closeEvent(QCloseEvent* event)
{
    if (CheckSelection())
        event->accept();
    else
        event->ignore();
}

void SCA_DupSelectorDlg::FlipRow(QTreeWidgetItem* item)
{
    // This click has already changed the box, and the record with it. Taking it as a flip would
    // turn a fresh 1 back into 0, so the mark is used up and nothing else happens.
    if (item && item == m_boxClicked) {
        m_boxClicked = nullptr;
        return;
    }
    // A Ctrl+click that takes the row out of the selection ends here and leaves its flag alone.
    if (!item || !item->isSelected())
        return;
    SCA_ULONG id = SelectorRowId(item);
    int now = m_access.get(id);
    if (now < 0)
        return;
    int flipped = now ? 0 : 1;
    // The record goes first: with the box first, itemChanged would see a difference and mark the
    // row as clicked, and a following click could be swallowed.
    m_access.set(id, flipped);
    item->setCheckState(0, flipped ? Qt::Checked : Qt::Unchecked);
}

// value is the new flag; all picks every row when non-zero and the highlighted rows when 0.
void SCA_DupSelectorDlg::SetRows(int value, int all)
{
    QTreeWidgetItemIterator it(m_list, all ? QTreeWidgetItemIterator::All : QTreeWidgetItemIterator::Selected);
    for (; *it; ++it) {
        // Stops at the first row whose record is gone; rows handled before it keep their new
        // state. Record before box, for the same reason as in FlipRow.
        if (!m_access.set(SelectorRowId(*it), value))
            return;
        (*it)->setCheckState(0, value ? Qt::Checked : Qt::Unchecked);
    }
}

// entries and handlers are paired by index. The first two act on the highlighted rows, the last
// two on the whole list, with the separator between the pairs.
void SCA_DupSelectorDlg::ShowMenu(const QPoint& at, const char* const entries[4], const char* const handlers[4])
{
    QMenu menu(this);
    for (int i = 0; i < 4; ++i) {
        if (i == 2)
            menu.addSeparator();
        QAction* action = menu.addAction(QString::fromUtf8(entries[i]));
        if (i == 0)
            action->setIcon(SCA_ThemeIcon(QStringLiteral(":/images/select_16px.png")));
        // The leading "1" is what Qt's SLOT() macro puts before a signature; the macro itself
        // cannot be used on a name held in a variable. Each handler must be declared as a slot
        // with exactly this signature, and a misspelt one shows only at run time, as a connection
        // that fails.
        QByteArray slot = QByteArray("1") + handlers[i];
        connect(action, SIGNAL(triggered()), this, slot.constData());
    }
    menu.exec(at);
}

SCA_DupInputsDlg::SCA_DupInputsDlg(QWidget* parent, SCA_List<tagSCA_DUP_INPUT_INFO*>* inputs)
    : SCA_DupSelectorDlg(parent, ListAccess<tagSCA_DUP_INPUT_INFO>(inputs, [](tagSCA_DUP_INPUT_INFO* r) {
                             return QString::fromUtf8(r->Description);
                         }))
{
    auto* list = new SCA_DupInputsView(this);
    Build("Select Disks and Directories to Analyze", list, ":/images/folder_16px.png", "Disks and Directories", "%lu",
          "At least one disk or directory should be selected.");
    // A double click on any column flips the row, while a single click does so only in column 0;
    // elsewhere it just moves the selection.
    connect(list, &QTreeWidget::itemDoubleClicked, this, &SCA_DupInputsDlg::InputClicked);
    connect(list, &QTreeWidget::itemClicked, this, &SCA_DupInputsDlg::InputSelected);
}

void SCA_DupInputsDlg::InputClicked(QTreeWidgetItem*, int)
{
    // Works on the current row and ignores the item the signal carries.
    FlipRow(GetList()->currentItem());
}

void SCA_DupInputsDlg::InputSelected(QTreeWidgetItem* item, int column)
{
    if (column == 0)
        FlipRow(item);
}

void SCA_DupInputsDlg::ShowContextMenu(const QPoint& at)
{
    static const char* const entries[4] = {"Select Item", "Unselect Item", "Select All Items", "Unselect All Items"};
    static const char* const handlers[4] = {"SelectInputs()", "UnselectInputs()", "SelectAllInputs()",
                                            "UnselectAllInputs()"};
    ShowMenu(at, entries, handlers);
}

SCA_DupLabelsDlg::SCA_DupLabelsDlg(QWidget* parent, SCA_List<tagSCA_DUP_LABEL_INFO*>* labels)
    : SCA_DupSelectorDlg(parent, ListAccess<tagSCA_DUP_LABEL_INFO>(
                                     labels, [](tagSCA_DUP_LABEL_INFO* r) { return QString::fromUtf8(r->Value); }))
{
    auto* list = new SCA_DupLabelsView(this);
    Build("Select Report Labels to Analyze", list, ":/images/profiles_16px.png", "Report Labels", "%ld",
          "At least one report label should be selected.");
    connect(list, &QTreeWidget::itemDoubleClicked, this, &SCA_DupLabelsDlg::LabelClicked);
    connect(list, &QTreeWidget::itemClicked, this, &SCA_DupLabelsDlg::LabelSelected);
}

void SCA_DupLabelsDlg::LabelClicked(QTreeWidgetItem*, int)
{
    FlipRow(GetList()->currentItem());
}

void SCA_DupLabelsDlg::LabelSelected(QTreeWidgetItem* item, int column)
{
    if (column == 0)
        FlipRow(item);
}

void SCA_DupLabelsDlg::ShowContextMenu(const QPoint& at)
{
    static const char* const entries[4] = {"Select Label", "Unselect Label", "Select All Labels",
                                           "Unselect All Labels"};
    static const char* const handlers[4] = {"SelectLabels()", "UnselectLabels()", "SelectAllLabels()",
                                            "UnselectAllLabels()"};
    ShowMenu(at, entries, handlers);
}

void SCA_DupInputsView::contextMenuEvent(QContextMenuEvent* event)
{
    // QMenu::exec expects screen coordinates, hence the global position.
    m_dialog->ShowContextMenu(event->globalPos());
}

void SCA_DupLabelsView::contextMenuEvent(QContextMenuEvent* event)
{
    m_dialog->ShowContextMenu(event->globalPos());
}
