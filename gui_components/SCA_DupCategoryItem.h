// A row of the results window's category list. It keeps only its category
// record and the mode's icon and answers its texts from the record when they
// are read: ten thousand categories listed in one tick would otherwise take
// some eight megabytes of fresh heap (texts and per-column value lists of
// every row), whose first touch alone outlasts the tick. The rows are read
// only; the list is cleared before the classifier frees its records.
#pragma once

#include <QIcon>
#include <QTreeWidgetItem>

struct tagSCA_CLS_CATEGORY;

class SCA_DupCategoryItem : public QTreeWidgetItem {
public:
    static constexpr int ITEM_TYPE = 1000;

    SCA_DupCategoryItem(tagSCA_CLS_CATEGORY* category, const QIcon& modeIcon);

    // Column 0: the mode's icon and the record (user role); 1: the name;
    // 2: the file count; 3: the space as a size.
    QVariant data(int column, int role) const override;

private:
    tagSCA_CLS_CATEGORY* m_category;
    QIcon m_icon;
};
