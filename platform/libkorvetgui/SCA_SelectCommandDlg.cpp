/*
 * Offers commands as checkable rows and hands back the checked ones. FillDialog copies id and name
 * bytes from the caller's list into the rows, and from then on the rows hold the whole state:
 * accept looks for a checked one, and GetSelected builds its result from them. The command list is
 * kept as a pointer, so it must still exist whenever FillDialog runs.
 */
#include "SCA_SelectCommandDlg.h"

#include "SCA_DialogButtons.h"
#include "SCA_GuiText.h"
#include "SCA_ThemeIcon.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A row keeps the command's name as its own bytes beside the text a person
// reads.
constexpr int kSelectNameRole = Qt::UserRole + 1;

} // namespace

SCA_SelectCommandDlg::SCA_SelectCommandDlg(QWidget* parent, SCA_List<SCA_ULONG>* commands, const char* title,
                                           const char* acceptText)
    : QDialog(parent), m_commands(commands)
{
    setWindowTitle(SCA_ToQString(title));
    setModal(true);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setColumnCount(1);
    m_list->setHeaderLabels(QStringList() << "Duplicate Files Search Commands");
    m_list->header()->setSectionsMovable(false);
    m_list->setIconSize(QSize(16, 16));
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &SCA_SelectCommandDlg::ItemClicked);
    layout->addWidget(m_list, 1);
    m_options = new QComboBox(this);
    // Hidden until AddOption supplies the first entry, so dialogs without options show no empty
    // combo.
    m_options->setVisible(false);
    layout->addWidget(m_options);
    SCA_DialogButtons::Add(this, layout, acceptText ? acceptText : "Ok", "Cancel");
    resize(360, 300);
}

int SCA_SelectCommandDlg::FillDialog(SCA_List<SCA_ULONG>* chosen)
{
    if (!m_commands)
        return 0;
    m_list->clear();
    for (auto& item : *m_commands) {
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(0, SCA_ToShownQString(item.name));
        row->setData(0, kSelectNameRole, QByteArray(item.name));
        row->setIcon(0, SCA_ThemeIcon(":/images/pelmr_16px.png"));
        row->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(item.element));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        bool on = false;
        // Searches chosen by id and stops at the first match. A null chosen skips the loop and
        // leaves the row unchecked.
        for (auto* c = chosen ? chosen->GetHead() : nullptr; c && !on; c = c->next)
            on = c->element == item.element;
        row->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    return 1;
}

void SCA_SelectCommandDlg::AddOption(const char* text)
{
    m_options->addItem(SCA_ToQString(text));
    m_options->setVisible(true);
}

void SCA_SelectCommandDlg::ItemClicked(QTreeWidgetItem* item, int)
{
    // A double click anywhere on the row flips its check, not just one on the box.
    if (item)
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

int SCA_SelectCommandDlg::GetSelected(SCA_List<SCA_ULONG>* chosen) const
{
    // chosen must not be null here. Whatever it held is dropped, even when no row is checked.
    chosen->Clear();
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_list->topLevelItem(i);
        if (row->checkState(0) != Qt::Checked)
            continue;
        // Read back as quint32, the type FillDialog stored. The name comes from its own role
        // because the shown text may differ from the real bytes.
        SCA_ULONG id = row->data(0, Qt::UserRole).value<quint32>();
        chosen->AddItemToTail(id, row->data(0, kSelectNameRole).toByteArray().constData(), id);
    }
    return 1;
}

void SCA_SelectCommandDlg::accept()
{
    // One checked row is enough to close. Otherwise QDialog::accept is not called, so the dialog
    // stays open after the message and the user can go on choosing.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->checkState(0) == Qt::Checked)
            return QDialog::accept();
    QMessageBox box(QMessageBox::Information, "Message", "Select at least one command.", QMessageBox::Ok, this);
    box.exec();
}
