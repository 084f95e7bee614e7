/*
 * Lets a callback supply the icon of a cell while its style option is prepared for painting.
 */
#include "SCA_DupIconDelegate.h"

SCA_DupIconDelegate::SCA_DupIconDelegate(QObject* parent, IconFunc icons)
    : QStyledItemDelegate(parent), m_icons(std::move(icons))
{
}

void SCA_DupIconDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // Runs first, since it would overwrite an icon set earlier.
    QStyledItemDelegate::initStyleOption(option, index);
    if (!m_icons)
        return;
    QIcon icon = m_icons(index);
    if (icon.isNull())
        return;
    option->icon = icon;
    // Without this flag the style draws no icon where the model gave none.
    option->features |= QStyleOptionViewItem::HasDecoration;
}
