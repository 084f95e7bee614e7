/*
 * Lets the user pick report sections as a bit mask together with a day count. One table drives the
 * dialog: each entry becomes a check box that carries its bit as a property, and the other methods
 * work from that property rather than from the box's position. UpdateDialog spreads a mask over
 * the boxes, and accept gathers them into a stored mask and day count. GetReportData hands out
 * that stored copy, so it has nothing to give until the dialog has been accepted.
 */
#include "SCA_SummaryReportDlg.h"
#include "SCA_ThemeIcon.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The bits are the summary writers' chart flags; the day sections come last
// beside the day count they use.
const SCA_SummaryReportDlg::Section kSections[] = {
    {0x1, "Disk Space Usage Per Extension"},
    {0x2, "Duplicate Files Per Extension"},
    {0x4, "Disk Space Usage Per Category"},
    {0x8, "Duplicate Files Per Category"},
    {0x400000, "Disk Space Usage Per Top Directory"},
    {0x800000, "Duplicate Files Per Top Directory"},
    {0x100000, "Disk Space Usage Per File Size"},
    {0x200000, "Duplicate Files Per File Size"},
    {0x40000, "Disk Space Usage Per File Attribute"},
    {0x80000, "Duplicate Files Per File Attribute"},
    {0x10, "Disk Space Usage Per Creation Year"},
    {0x20, "Duplicate Files Per Creation Year"},
    {0x40, "Disk Space Usage Per Modification Year"},
    {0x80, "Duplicate Files Per Modification Year"},
    {0x100, "Disk Space Usage Per Last Access Year"},
    {0x200, "Duplicate Files Per Last Access Year"},
    {0x400, "Disk Space Usage Per User"},
    {0x800, "Duplicate Files Per User"},
    {0x1000, "Created Disk Space During Last Days"},
    {0x2000, "Duplicate Files Created During Last Days"},
    {0x4000, "Modified Disk Space During Last Days"},
    {0x8000, "Duplicate Files Modified During Last Days"},
    {0x10000, "Accessed Disk Space During Last Days"},
    {0x20000, "Duplicate Files Accessed During Last Days"},
};

} // namespace

// The table is static, so the pointer stays valid without a dialog and must not be freed. The
// count may be left out by passing null.
const SCA_SummaryReportDlg::Section* SCA_SummaryReportDlg::GetSections(SCA_ULONG* count)
{
    if (count)
        *count = sizeof(kSections) / sizeof(kSections[0]);
    return kSections;
}

SCA_SummaryReportDlg::SCA_SummaryReportDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Summary Report");
    setWindowIcon(SCA_ThemeIcon(":/images/reports_16px.png"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Charts and Tables", this);
    auto* grid = new QGridLayout(group);
    SCA_ULONG count = 0;
    const Section* sections = GetSections(&count);
    // Two columns: bytes on the left, file counts on the right, the pairs
    // of the writers side by side.
    for (SCA_ULONG i = 0; i < count; ++i) {
        auto* box = new QCheckBox(sections[i].text, group);
        box->setProperty("bit", static_cast<qulonglong>(sections[i].bit));
        // Entry 5 lands in row 2 on the right, beside entry 4 on the left. Sections must therefore
        // be added in pairs, disk space first, or all later ones change sides.
        grid->addWidget(box, static_cast<int>(i / 2), static_cast<int>(i % 2));
        m_boxes.push_back(box);
    }
    layout->addWidget(group);

    auto* daysRow = new QHBoxLayout();
    daysRow->addWidget(new QLabel("Number of days for the \"During Last Days\" tables:", this));
    m_days = new QSpinBox(this);
    // The range is set before the value because a spin box clamps a value to the range in force,
    // which is 0 to 99 until changed.
    m_days->setRange(static_cast<int>(MIN_DAYS), static_cast<int>(MAX_DAYS));
    m_days->setValue(static_cast<int>(DEFAULT_DAYS));
    m_days->setMinimumWidth(80);
    daysRow->addWidget(m_days);
    daysRow->addStretch(1);
    layout->addLayout(daysRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The reset role keeps these two buttons from emitting accepted or rejected, so the dialog
    // stays open after a click.
    QPushButton* all = buttons->addButton("Select All", QDialogButtonBox::ResetRole);
    QPushButton* none = buttons->addButton("Clear All", QDialogButtonBox::ResetRole);
    connect(all, &QPushButton::clicked, this, [this] { SetAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { SetAll(false); });
    connect(buttons, &QDialogButtonBox::accepted, this, &SCA_SummaryReportDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SCA_SummaryReportDlg::reject);
    layout->addWidget(buttons);
}

// A mask of 0x5 checks the extension and category disk space boxes and clears all the others. Bits
// that belong to no box are dropped and will be missing from the mask built on accept. The day
// count is left alone.
int SCA_SummaryReportDlg::UpdateDialog(SCA_ULONG mask)
{
    for (QCheckBox* box : m_boxes)
        box->setChecked((mask & box->property("bit").toULongLong()) != 0);
    return 1;
}

// The bit must match exactly: a combination such as 0x3 finds no box and gives null.
QCheckBox* SCA_SummaryReportDlg::GetCheckBox(SCA_ULONG bit) const
{
    for (QCheckBox* box : m_boxes)
        if (box->property("bit").toULongLong() == bit)
            return box;
    return nullptr;
}

// Before acceptance it returns 0 and leaves both outputs untouched. Either pointer may be null
// when the caller needs only the other value.
int SCA_SummaryReportDlg::GetReportData(SCA_ULONG* mask, SCA_ULONG* days) const
{
    if (!m_accepted)
        return 0;
    if (mask)
        *mask = m_mask;
    if (days)
        *days = m_chosenDays;
    return 1;
}

void SCA_SummaryReportDlg::accept()
{
    // The mask is rebuilt from zero so that boxes cleared since an earlier accept leave no bits
    // behind. With boxes 0x1 and 0x20000 checked it becomes 0x20001; with none checked it stays 0
    // and is still accepted.
    m_mask = 0;
    for (QCheckBox* box : m_boxes)
        if (box->isChecked())
            m_mask |= static_cast<SCA_ULONG>(box->property("bit").toULongLong());
    m_chosenDays = static_cast<SCA_ULONG>(m_days->value());
    m_accepted = true;
    // The base call comes last because it emits the accepted and finished signals and ends exec,
    // after which callers may read the result at once.
    QDialog::accept();
}

void SCA_SummaryReportDlg::SetAll(bool checked)
{
    for (QCheckBox* box : m_boxes)
        box->setChecked(checked);
}
