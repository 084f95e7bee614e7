/*
 * Answers a row's icon, texts and record pointer from the category record at each request, so a
 * changed count shows at the next repaint without touching the row.
 */
#include "SCA_DupCategoryItem.h"

#include "SCA_Format.h"
#include "tagSCA_CLS_CATEGORY.h"

#include "SCA_GuiText.h"

SCA_DupCategoryItem::SCA_DupCategoryItem(tagSCA_CLS_CATEGORY* category, const QIcon& modeIcon)
    : QTreeWidgetItem(ITEM_TYPE), m_category(category), m_icon(modeIcon)
{
}

QVariant SCA_DupCategoryItem::data(int column, int role) const
{
    if (role == Qt::UserRole && column == 0)
        return QVariant::fromValue(static_cast<void*>(m_category));
    if (role == Qt::DecorationRole && column == 0)
        return m_icon;
    // Without a record the request falls through to the base item, which was given no text, and
    // the cells stay blank.
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && m_category) {
        switch (column) {
        case 1: return SCA_ToShownQString(m_category->name ? m_category->name : "");
        case 2: return QString::number(static_cast<long>(m_category->fileCount));
        case 3: {
            char text[260];
            SCA_FormatSize(m_category->diskSpace, text, sizeof(text));
            return SCA_ToQString(text);
        }
        default: break;
        }
    }
    return QTreeWidgetItem::data(column, role);
}
