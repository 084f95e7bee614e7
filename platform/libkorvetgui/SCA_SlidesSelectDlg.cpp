/*
 * Lets the user tick slides and writes the choice back into the same list the rows came from.
 * FillDialog keeps the caller's list pointer and stores each mode code in its row, accept insists
 * on at least one tick, and GetReportData refills the list from the ticked rows. The list must
 * therefore outlive the last call to GetReportData, which the caller makes itself, as accept does
 * not.
 */
#include "SCA_SlidesSelectDlg.h"

#include "SCA_CatReport.h"
#include "SCA_DialogButtons.h"
#include "SCA_Prompt.h"
#include "SCA_StatusLabel.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

SCA_SlidesSelectDlg::SCA_SlidesSelectDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Select Slides");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* status = new SCA_StatusLabel(this);
    status->setFixedHeight(48);
    status->SetStatusString(3, "Select Slides to Display and Press 'Ok'");
    layout->addWidget(status);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderLabels({"Slide"});
    m_tree->setRootIsDecorated(false);
    m_tree->header()->setSectionsMovable(false);
    layout->addWidget(m_tree, 1);
    auto* row = new QHBoxLayout;
    auto* all = new SCA_ToolButton(this);
    all->setText("Select All");
    auto* none = new SCA_ToolButton(this);
    none->setText("Clear All");
    connect(all, &QToolButton::clicked, this, [this] {
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
            m_tree->topLevelItem(i)->setCheckState(0, Qt::Checked);
    });
    connect(none, &QToolButton::clicked, this, [this] {
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
            m_tree->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    });
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch(1);
    layout->addLayout(row);
    SCA_DialogButtons::Add(this, layout, "Ok", "Cancel");
    resize(380, 420);
}

int SCA_SlidesSelectDlg::FillDialog(SCA_List<SCA_ULONG>* modes, int flags)
{
    m_tree->clear();
    // Stored before the check for an empty list, so a failed fill also replaces the earlier
    // pointer. After a null list GetReportData returns 0 and changes nothing.
    m_modes = modes;
    if (!modes || modes->Count() == 0)
        return 0;
    for (SCA_ListItem<SCA_ULONG>& it : *modes) {
        auto* item = new QTreeWidgetItem(m_tree);
        item->setText(0, QString::fromUtf8(SPP_GetClsModeDescription(it.element)));
        item->setIcon(0, SCA_ThemeIcon(":/images/chart_16px.png"));
        item->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(it.element));
        // Only the lowest bit of flags counts: 1 and 3 leave the row unticked, 0 and 2 tick it.
        item->setCheckState(0, (flags & 1) ? Qt::Unchecked : Qt::Checked);
    }
    return 1;
}

int SCA_SlidesSelectDlg::GetReportData()
{
    if (!m_modes)
        return 0;
    // Clearing first loses nothing, because the rows carry their own mode codes. For the same
    // reason a second call can bring back a mode that the first one removed, if it has been ticked
    // since.
    m_modes->Clear();
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            m_modes->AddItemToTail(static_cast<SCA_ULONG>(item->data(0, Qt::UserRole).value<quint32>()));
    }
    return m_modes->Count() > 0 ? 1 : 0;
}

void SCA_SlidesSelectDlg::accept()
{
    // The first ticked row closes the dialog. With none, the message is shown and the dialog stays
    // open.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (m_tree->topLevelItem(i)->checkState(0) == Qt::Checked) {
            QDialog::accept();
            return;
        }
    SCA_Prompt::Information(this, "Message", "Select at least one slide to display.");
}
