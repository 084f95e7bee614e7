// Column icons chosen when a row is painted: a list that would ask a slow
// source (the file-type icons of a MIME lookup) for every row at once asks
// only for the rows that come into view, once each.
#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

#include <functional>

class SCA_DupIconDelegate : public QStyledItemDelegate {
public:
    // The icon of an index's row; a null icon keeps the row's own.
    using IconFunc = std::function<QIcon(const QModelIndex& index)>;

    SCA_DupIconDelegate(QObject* parent, IconFunc icons);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    IconFunc m_icons;
};
