/*
 * Keeps counters as top-level tree items, addressed by the row index that AddStatusRow returns.
 * Sorting is off so that an index keeps pointing at its row. Values are written to and read from
 * column 2, however many value columns were asked for.
 */
#include "SCA_StatusList.h"

#include "SCA_GuiText.h"
#include "SCA_ThemeIcon.h"

#include <QHeaderView>
#include <QIcon>

SCA_StatusList::SCA_StatusList(QWidget* parent, int labelWidth, SCA_ULONG valueColumns, const char* title)
    : QTreeWidget(parent)
{
    // Icon and label take two columns and at least one value column follows, so a request for 0
    // gives three columns, just as 1 does.
    int columns = 2 + static_cast<int>(valueColumns ? valueColumns : 1);
    setColumnCount(columns);
    QStringList headers;
    headers << "" << SCA_ToQString(title);
    for (int i = 2; i < columns; ++i)
        headers << "";
    setHeaderLabels(headers);
    setColumnWidth(0, 22);
    setColumnWidth(1, labelWidth);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(16, 16));
    header()->setStretchLastSection(true);
}

int SCA_StatusList::AddStatusRow(const char* iconName, const char* label)
{
    // Constructing the item with the tree as parent appends it and gives the tree its ownership.
    auto* item = new QTreeWidgetItem(this);
    if (iconName && *iconName)
        item->setIcon(0, SCA_ThemeIcon(QString::fromUtf8(iconName)));
    item->setText(1, SCA_ToQString(label));
    // The label column is at least its given width and never cuts a label.
    int needed = sizeHintForColumn(1);
    if (needed > columnWidth(1))
        setColumnWidth(1, needed);
    return topLevelItemCount() - 1;
}

int SCA_StatusList::SetStatusValue(int row, const QString& value)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item)
        return 0;
    // An unchanged value is not written again, which spares the view an update when counters are
    // polled.
    if (item->text(2) != value)
        item->setText(2, value);
    return 1;
}

QString SCA_StatusList::GetStatusValue(int row) const
{
    QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(2) : QString();
}

// Rows, icons and labels stay, so row indexes held by callers remain valid.
void SCA_StatusList::ClearValues()
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setText(2, QString());
}
