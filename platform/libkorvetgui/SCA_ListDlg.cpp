/*
 * Lists the plain fields of an object as value and count, and keeps the value the user accepts.
 * UpdateDialog builds the rows, accept copies the chosen row's bytes into m_chosen, and GetData
 * serves that copy without looking at the tree again. A double click takes the same way through
 * accept as the Ok button.
 */
#include "SCA_ListDlg.h"

#include "SCA_ConfigObj.h"
#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_ThemeIcon.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QIcon>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdlib>
#include <cstring>

SCA_ListDlg::SCA_ListDlg(QWidget* parent, const char* title, const char* icon)
    : QDialog(parent), m_icon(QString::fromUtf8(icon ? icon : ""))
{
    setWindowTitle(QString::fromUtf8(title ? title : ""));
    if (!m_icon.isEmpty())
        setWindowIcon(SCA_ThemeIcon(m_icon));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({"Value", "Reports"});
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(m_tree, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SCA_ListDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SCA_ListDlg::reject);
    layout->addWidget(buttons);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &SCA_ListDlg::RowActivated);
    resize(420, 320);
}

int SCA_ListDlg::UpdateDialog(SCA_ConfigObj* values)
{
    m_tree->clear();
    if (!values)
        return 0;
    QIcon icon = SCA_ThemeIcon(m_icon);
    for (SCA_Field* f = values->GetHead(); f; f = f->GetNext()) {
        // Nested objects have no count to show and get no row.
        if (f->IsConfigObj())
            continue;
        auto* row = new QTreeWidgetItem(m_tree);
        // The value's own bytes stay with the row; the row shows the shown
        // form of names.
        const QByteArray value(f->GetName(), static_cast<int>(f->GetNameLength()));
        row->setData(0, Qt::UserRole, value);
        row->setText(0, SCA_ToShownQString(value.constData()));
        row->setIcon(0, icon);
        const char* count = f->GetValue();
        // Reads the leading decimal digits; a missing value or one without digits shows as 0.
        row->setText(1, QString::number(count ? std::strtoul(count, nullptr, 10) : 0UL));
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Making the first row current also selects it, so Ok works without a click.
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    return 1;
}

int SCA_ListDlg::GetData(char* buffer, SCA_ULONG size) const
{
    if (!buffer || !size)
        return 0;
    buffer[0] = 0;
    // The terminating zero needs a byte of its own: a value of 5 bytes fits a buffer of 6, not of
    // 5. m_haveChoice tells an empty chosen value, which returns 1, from no choice.
    if (!m_haveChoice || static_cast<SCA_ULONG>(m_chosen.size()) >= size)
        return 0;
    std::memcpy(buffer, m_chosen.constData(), static_cast<size_t>(m_chosen.size()));
    buffer[m_chosen.size()] = 0;
    return 1;
}

void SCA_ListDlg::accept()
{
    QTreeWidgetItem* row = m_tree->currentItem();
    // A row can stay current after it has been deselected, so being current alone is not a choice.
    if (!row || !row->isSelected()) {
        SCA_Prompt::Information(this, "Message", "Select a value.");
        return;
    }
    m_chosen = row->data(0, Qt::UserRole).toByteArray();
    m_haveChoice = true;
    QDialog::accept();
}

void SCA_ListDlg::RowActivated(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    // accept reads the current and selected row, so the clicked one must be made both first.
    m_tree->setCurrentItem(item);
    item->setSelected(true);
    accept();
}
