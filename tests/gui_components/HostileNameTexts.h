// What a window shows, gathered as text, and the check of the hostile-name
// walks: every name of the table shows as a person must see it, none raw.
#pragma once

#include "HostileNames.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QChar>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <functional>
#include <string>

namespace hostile_names {

inline void TreeTexts(QTreeWidgetItem* item, int columns, QStringList& texts)
{
    for (int c = 0; c < columns; ++c) {
        texts << item->text(c);
        if (!item->toolTip(c).isEmpty())
            texts << item->toolTip(c);
    }
    for (int i = 0; i < item->childCount(); ++i)
        TreeTexts(item->child(i), columns, texts);
}

// Every text and hover text of the tree's rows.
inline QStringList TreeTexts(QTreeWidget* tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        TreeTexts(tree->topLevelItem(i), tree->columnCount(), texts);
    return texts;
}

// Every text and hover text of the model's cells.
inline QStringList ModelTexts(QAbstractItemModel* model)
{
    QStringList texts;
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c) {
            texts << model->index(r, c).data(Qt::DisplayRole).toString();
            texts << model->index(r, c).data(Qt::ToolTipRole).toString();
        }
    return texts;
}

inline QStringList ComboTexts(QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Every text a window shows, read off its widget tree as a person reads
// the window: its title, each label, button and line, each combo's items,
// each item view's cells (tree rows with their children), and the hover
// texts of widgets and cells. Hidden widgets are left out.
inline QStringList WidgetTexts(QWidget* window)
{
    QStringList texts{window->windowTitle()};
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (!w->toolTip().isEmpty())
            texts << w->toolTip();
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        else if (auto* line = qobject_cast<QLineEdit*>(w))
            texts << line->text();
        else if (auto* box = qobject_cast<QComboBox*>(w))
            texts << ComboTexts(box);
        else if (auto* tree = qobject_cast<QTreeWidget*>(w))
            texts << TreeTexts(tree);
        else if (auto* view = qobject_cast<QAbstractItemView*>(w))
            if (view->model())
                texts << ModelTexts(view->model());
    }
    return texts;
}

inline bool AllNames(const pelmr_test::HostileName&)
{
    return true;
}

// Which names of the table the texts fail to show as a person must see
// them; empty when each of those checked shows escaped and none raw.
inline QString Misshown(const QStringList& texts,
                        const std::function<bool(const pelmr_test::HostileName&)>& checked = AllNames)
{
    QString faults;
    const QString joined = texts.join(QChar('\n'));
    if (joined.contains(QChar(0xfffd)))
        faults += "a replacement character; ";
    if (pelmr_test::HoldsRawHostileName(joined.toStdString()))
        faults += "a raw name; ";
    for (const pelmr_test::HostileName& n : pelmr_test::HostileNames()) {
        if (!checked(n))
            continue;
        if (!joined.contains(QString::fromStdString(n.shown)))
            faults += QString("%1 not shown as %2; ").arg(n.label, QString::fromStdString(n.shown));
        if (n.bytes != n.shown && joined.contains(QString::fromUtf8(n.bytes)))
            faults += QString("%1 shown raw; ").arg(n.label);
    }
    return faults;
}

} // namespace hostile_names
