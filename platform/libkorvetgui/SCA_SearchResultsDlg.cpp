/*
 * Shows the results of a search report in a sortable table, with the number of files and their
 * total size in a banner. The constructor prepares an empty table and UpdateDialog fills it,
 * replacing earlier rows when called again. Rows are ResultItem objects, which order sizes by a
 * byte count kept beside the shown text. Each row also carries a pointer to its result in the
 * report, which this dialog does not own, so the report has to outlive the use of the rows.
 */
#include "SCA_SearchResultsDlg.h"

#include "SCA_DialogButtons.h"
#include "SCA_Format.h"
#include "SCA_GuiText.h"
#include "SCA_SearchReport.h"
#include "SCA_SearchResult.h"
#include "SCA_StatusLabel.h"
#include "SCA_ThemeIcon.h"
#include "SCA_TimeFormat.h"
#include "SCA_UserList.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Must match the place of "Size" in the header labels; filling, alignment and sorting all rely on
// it.
constexpr int kSizeColumn = 2;

// A row that sorts its size column by the byte count: the shown texts carry
// units ("900 Bytes" is less than "1.72 MB").
class ResultItem : public QTreeWidgetItem {
public:
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // A row outside a tree has no sort column and is compared by column 0.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (column == kSizeColumn)
            return data(kSizeColumn, Qt::UserRole).toULongLong() < other.data(kSizeColumn, Qt::UserRole).toULongLong();
        return QTreeWidgetItem::operator<(other);
    }
};

} // namespace

SCA_SearchResultsDlg::SCA_SearchResultsDlg(QWidget* parent, SPP_MainWindow*, SPP_Config*, SPP_ConfigUser*,
                                           SCA_ConfigObj*, SCA_SearchReport* report, SCA_SearchRuleSet*)
    : QDialog(parent), m_report(report)
{
    setWindowTitle("Search Results");
    setModal(true);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    m_status = new SCA_StatusLabel(this);
    m_status->setFixedHeight(48);
    layout->addWidget(m_status);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderLabels({"File Name", "Directory", "Size", "Modified", "Owner"});
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    // Paths that do not fit keep both ends: two files in neighbouring
    // directories never read alike.
    m_tree->setTextElideMode(Qt::ElideMiddle);
    m_tree->setSortingEnabled(true);
    // Dragging a section changes only its visual place; the column numbers used for filling and
    // sorting stay the same.
    m_tree->header()->setSectionsMovable(true);
    m_tree->header()->resizeSection(0, 200);
    m_tree->header()->resizeSection(1, 240);
    // Sizes line up on their units, as numbers do.
    m_tree->headerItem()->setTextAlignment(kSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_tree, 1);
    SCA_DialogButtons::Add(this, layout, nullptr, "Close");
    resize(820, 460);
}

int SCA_SearchResultsDlg::UpdateDialog()
{
    m_tree->clear();
    // The null test has to come first, as the count is read through the report.
    if (!m_report || m_report->GetResultList()->Count() == 0) {
        m_status->SetStatusString(7, "No Search Results");
        return 0;
    }
    QList<QTreeWidgetItem*> rows;
    SCA_UINT64 total = 0;
    for (SCA_ListItem<tagSCA_FILE_FIND_RESULT*>& it : *m_report->GetResultList()) {
        tagSCA_FILE_FIND_RESULT* r = it.element;
        auto* item = new ResultItem;
        item->setText(0, SCA_ToShownQString(r->FileName));
        item->setIcon(0, SCA_ThemeIcon(":/images/file_16px.png"));
        item->setText(1, SCA_ToShownQString(m_report->GetPathHash()->GetPath(r->PathId)));
        // One buffer serves size and date in turn, so the size text is set before the date
        // overwrites it.
        char text[64];
        SCA_FormatSize(r->FileSize, text, sizeof(text));
        item->setText(kSizeColumn, SCA_ToQString(text));
        item->setTextAlignment(kSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        // The number ResultItem compares; without it all sizes would read as 0 and sort as equal.
        item->setData(kSizeColumn, Qt::UserRole, QVariant::fromValue<quint64>(r->FileSize));
        // A time of 0, or one that cannot be formatted, leaves the cell empty.
        if (r->FileDate.ModificationTime && SCA_FormatAbsTime(r->FileDate.ModificationTime, text, sizeof(text)))
            item->setText(3, SCA_ToQString(text));
        // Reset for each row, so a failed lookup cannot show the owner of the row before.
        SCA_UserInfo* user = nullptr;
        if (r->UserId != SCA_NONE && m_report->GetUserList()->GetUserInfo(r->UserId, &user) && user)
            item->setText(4, SCA_ToShownQString(user->GetUserName()));
        item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(r));
        rows.append(item);
        total += r->FileSize;
    }
    m_tree->addTopLevelItems(rows);
    // Each fill starts out sorted by file name, whatever column the user had chosen before.
    m_tree->sortByColumn(0, Qt::AscendingOrder);
    // Sizes and times are shown whole.
    m_tree->resizeColumnToContents(kSizeColumn);
    // Widths are measured once the rows are in; earlier only the header would count.
    m_tree->resizeColumnToContents(3);
    char totalText[64];
    SCA_FormatSize(total, totalText, sizeof(totalText));
    m_status->SetStatusStringEx(1, "%lu Files Found, %s", static_cast<unsigned long>(rows.size()), totalText);
    return 1;
}
