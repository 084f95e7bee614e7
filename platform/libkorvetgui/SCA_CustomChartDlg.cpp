/*
 * Lets the user choose a chart mode, a file filter and a description. The constructor leaves both
 * lists empty, so FillDialog must run before the dialog is of use; GetData reads the choice back.
 * Each list entry carries its number as item data, so texts and order can change without changing
 * what GetData returns.
 */
#include "SCA_CustomChartDlg.h"

#include "SCA_CatReport.h"
#include "SCA_DefaultKeyFilter.h"
#include "SCA_GuiText.h"
#include "SCA_ThemeIcon.h"
#include "SCA_Utf8Validator.h"
#include "SPP_FilterKinds.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// The classification modes of the chart menu, in its order.
const SCA_ULONG kModes[] = {101, 100, 115, 116, 102, 117, 118, 119, 121, 122, 123, 103, 124};
// The filter kinds in the order of the filter menus.
const SCA_ULONG kKinds[] = {1, 5, 4, 2, 3, 16, 7, 8, 9, 17, 10, 11, 12, 18, 13, 14, 15, 20, 21, 22, 19};

} // namespace

SCA_CustomChartDlg::SCA_CustomChartDlg(QWidget* parent, SPP_Config*, SPP_ConfigUser*, SCA_ConfigObj*,
                                       SCA_SearchRuleList*)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Custom Disk Space Usage Chart"));
    setModal(true);
    setMinimumWidth(460);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    m_mode = new QComboBox(this);
    m_filter = new QComboBox(this);
    m_description = new QLineEdit(this);
    SCA_Utf8Validator::Limit(m_description, SCA_NAME_SIZE, 260);
    const char* captions[3] = {"Chart Type:", "Files:", "Description:"};
    QWidget* fields[3] = {m_mode, m_filter, m_description};
    // Captions and fields pair up by index, so a further row needs an entry in both arrays and a
    // higher bound.
    for (int row = 0; row < 3; ++row) {
        auto* label = new QLabel(QString::fromUtf8(captions[row]), this);
        label->setMinimumWidth(80);
        label->setFixedHeight(24);
        fields[row]->setFixedHeight(24);
        grid->addWidget(label, row, 0);
        grid->addWidget(fields[row], row, 1);
    }
    layout->addLayout(grid);
    layout->addStretch();
    auto* line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setFixedHeight(10);
    layout->addWidget(line);
    auto* row = new QHBoxLayout();
    row->addStretch();
    auto* ok = new QToolButton(this);
    ok->setText(QStringLiteral("Ok"));
    auto* cancel = new QToolButton(this);
    cancel->setText(QStringLiteral("Cancel"));
    for (QToolButton* b : {ok, cancel}) {
        b->setMinimumWidth(60);
        b->setFixedHeight(24);
        row->addWidget(b);
    }
    layout->addLayout(row);
    connect(ok, &QToolButton::clicked, this, &QDialog::accept);
    connect(cancel, &QToolButton::clicked, this, &QDialog::reject);
    // A QToolButton lacks the default-button support of QPushButton, so this object is given the
    // dialog and the Ok button instead.
    new SCA_DefaultKeyFilter(this, ok);
    cancel->setFocus(Qt::OtherFocusReason);
    // A chosen filter proposes its own text as the description.
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this](int) {
        // An emptied list has no current data, which reads as 0. A change signal sent by clear()
        // in FillDialog thus proposes the same text as the entry without a filter.
        SCA_ULONG kind = m_filter->currentData().value<unsigned long>();
        // Replaces the whole description, including what the user typed, so a text of one's own
        // has to be entered after the filter is chosen.
        m_description->setText(kind ? SCA_ToQString(SPP_GetFilterDescription(kind))
                                    : QStringLiteral("All Duplicate Files"));
    });
}

int SCA_CustomChartDlg::FillDialog()
{
    m_mode->clear();
    // The row is not the mode: row 0 carries 101 and row 1 carries 100.
    for (SCA_ULONG mode : kModes)
        m_mode->addItem(SCA_ToQString(SPP_GetClsModeDescription(mode)), QVariant::fromValue<unsigned long>(mode));
    m_filter->clear();
    // Kind 0 is not in kKinds and is added by hand, ahead of the others.
    m_filter->addItem(QStringLiteral("All Duplicate Files"), QVariant::fromValue<unsigned long>(0));
    for (SCA_ULONG kind : kKinds)
        m_filter->addItem(SCA_ThemeIcon(SCA_ToQString(SPP_GetFilterIconName(kind))),
                          SCA_ToQString(SPP_GetFilterDescription(kind)), QVariant::fromValue<unsigned long>(kind));
    m_filter->setCurrentIndex(0);
    // Row 0 is normally current by now, and setting the same index again sends no signal, so the
    // text is written here and does not depend on the handler.
    m_description->setText(QStringLiteral("All Duplicate Files"));
    return 1;
}

int SCA_CustomChartDlg::GetData(SCA_ULONG* mode, SCA_ULONG* kind, char* description, SCA_ULONG size)
{
    *mode = m_mode->currentData().value<unsigned long>();
    *kind = m_filter->currentData().value<unsigned long>();
    // Mode and kind are already written when the description fails to fit, so a caller must test
    // the result before using them; neither pointer may be null.
    return SCA_FromQString(m_description->text(), description, size);
}
