/*
 * Shows the facts of one duplicate report in a modal window. The constructor builds the status
 * line and an empty counter grid. InitDialog then fills them, calls CreatePropList, adds the rows
 * through AddProperty and ends with FinishDialog. That order matters: the rows need the list as
 * their parent, and the main layout stacks its parts in the order they are added. A double click
 * on a row leads to PropertyClicked, which opens the row's text in a viewer.
 */
#include "SCA_DupReportInfoDlg.h"

#include "SCA_DefaultKeyFilter.h"
#include "SCA_DupReportInfo.h"
#include "SCA_Escape.h"
#include "SCA_Format.h"
#include "SCA_RepStatus.h"
#include "SCA_Report.h"
#include "SCA_ThemeIcon.h"
#include "SCA_TimeFormat.h"

#include "SCA_DataLabelEx.h"
#include "SCA_FieldDlg.h"
#include "SCA_GuiText.h"
#include "SCA_StatusLabel.h"

#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

const char* const kInfoListStyle =
    "QTreeWidget { selection-color: black; selection-background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
    "stop: 0.0 #b0c8d8, stop: 0.06 #dae8f4, stop: 0.87 #dae8f4, stop: 1.0 #b0c8d8); }";

// printf into a text of any length.
std::string FormatWhole(const char* format, va_list args)
{
    // The first vsnprintf uses up the list it is given, so it gets a copy and args stays fresh for
    // the second pass.
    va_list copy;
    va_copy(copy, args);
    char small[272];
    int n = std::vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    // n is the full length without the terminator, even when the output was cut. 271 characters
    // still fit the 272 bytes; 272 do not and take the second pass.
    if (static_cast<std::size_t>(n) < sizeof(small))
        return std::string(small, static_cast<std::size_t>(n));
    // One byte more than the text, for the terminator vsnprintf writes. A value of 300 characters
    // gets 301 bytes, and the resize below drops the last one again.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

} // namespace

SCA_DupReportInfoDlg::SCA_DupReportInfoDlg(QWidget* parent, const char* title) : QDialog(parent)
{
    setModal(true);
    setWindowTitle(SCA_ToQString(title));
    setSizeGripEnabled(true);
    setLayout(&m_mainLayout);
    m_status = new SCA_StatusLabel(this);
    m_status->setFixedHeight(48);
    m_status->SetStatusString(7, "Report Info");
    m_mainLayout.addWidget(m_status);
    m_counters = new QGridLayout();
    m_mainLayout.addLayout(m_counters, 1);
}

// Members go in reverse order of declaration, so m_buttons leaves m_mainLayout before that is
// destroyed. The other way round, m_mainLayout would delete m_buttons as one of its items although
// it is a member. The child widgets follow later, in the base class.
SCA_DupReportInfoDlg::~SCA_DupReportInfoDlg() = default;

// Meant to run once per window: each call adds another list and another Close button below what is
// there.
int SCA_DupReportInfoDlg::InitDialog(SCA_DupReportInfo* info)
{
    resize(560, 468);
    setMinimumSize(560, 468);
    // Without a report the window keeps the status line of the constructor and gets no counters,
    // list or button; GetPropList and GetCloseButton then return null.
    if (!info)
        return 1;
    // The mark of a report that is not complete, unless its status text
    // says it already ("Operation Completed With Errors").
    const char* mark = info->GetPartialMark();
    if (mark && std::strstr(info->GetStatusString(), mark))
        mark = nullptr;
    // The command's name as every window shows a name.
    const std::string command = SCA_ShownName(info->GetCommandName());
    if (mark)
        m_status->SetStatusStringEx(SCA_GetRepStatus(info->GetProcessStatus()), "%s - %s [%s]", command.c_str(),
                                    info->GetStatusString(), mark);
    else
        m_status->SetStatusStringEx(SCA_GetRepStatus(info->GetProcessStatus()), "%s - %s", command.c_str(),
                                    info->GetStatusString());

    // Shared by all sizes and times below. AddProperty formats into a string of its own, so the
    // buffer is free again after each call.
    char text[260];
    // Puts a captioned label into a grid cell. GetCounter finds it again by the same row and
    // column, so moving a counter changes what its callers get.
    auto counter = [&](int row, int column, const char* caption) {
        auto* label = new SCA_DataLabelEx(this, caption, 0, 1, 64);
        m_counters->addWidget(label, row, column);
        return label;
    };
    m_totalDirs = counter(0, 0, "Total Dirs");
    m_totalDirs->SetValueString(0, "%lu", static_cast<unsigned long>(info->GetTotalDirs()));
    m_totalFiles = counter(0, 1, "Total Files");
    m_totalFiles->SetValueString(0, "%lu", static_cast<unsigned long>(info->GetTotalFiles()));
    m_totalSpace = counter(0, 2, "Total Space");
    SCA_FormatSize(info->GetTotalSpace(), text, sizeof(text));
    m_totalSpace->SetValueString(0, "%s", text);
    m_dupSets = counter(1, 0, "Duplicate Sets");
    m_dupSets->SetValueString(0, "%lu", static_cast<unsigned long>(info->GetDupSets()));
    m_dupFiles = counter(1, 1, "Duplicate Files");
    m_dupFiles->SetValueString(0, "%lu", static_cast<unsigned long>(info->GetDupFiles()));
    m_dupSpace = counter(1, 2, "Duplicate Space");
    SCA_FormatSize(info->GetDiskSpace(), text, sizeof(text));
    m_dupSpace->SetValueString(0, "%s", text);
    m_counters->setRowStretch(0, 1);
    m_counters->setRowStretch(1, 1);

    CreatePropList();
    // Texts from the report go in as arguments of "%s", never as the format itself: a percent sign
    // in a path would otherwise be taken for a conversion.
    AddProperty("folder_16px.png", "Inputs Description", "%s", SCA_ShownName(info->GetInputDescription()).c_str());
    AddProperty("select_16px.png", "Inputs Signature", "%s", SCA_ShownName(info->GetInputSignature()).c_str());
    // A null or empty ID gets no row at all, so the position of the rows after it is not fixed.
    if (info->GetGlobalId() && *info->GetGlobalId())
        AddProperty("select_16px.png", "Report ID", "%s", info->GetGlobalId());
    SCA_FormatAbsTime(info->GetStartTime(), text, sizeof(text));
    AddProperty("time_16px.png", "Start Time", "%s", text);
    SCA_FormatAbsTime(info->GetStopTime(), text, sizeof(text));
    AddProperty("time_16px.png", "Stop Time", "%s", text);
    SCA_FormatTime(info->GetProcessTime(), text, sizeof(text));
    AddProperty("time_16px.png", "Process Time", "%s", text);
    // Rounded to whole files: 1234.6 is shown as "1235 Files/Sec".
    AddProperty("performance_16px.png", "Performance", "%.0f Files/Sec", info->GetFilesPerSec());
    AddProperty("exclude_16px.png", "Excluded Dirs", "%lu", static_cast<unsigned long>(info->GetExcludedDirs()));
    AddProperty("file_16px.png", "Excluded Files", "%lu", static_cast<unsigned long>(info->GetExcludedFiles()));
    SCA_FormatSize(info->GetExcludedSpace(), text, sizeof(text));
    AddProperty("hard_disk_16px.png", "Excluded Space", "%s", text);
    AddProperty("system_16px.png", "Host Name", "%s", SCA_ShownName(info->GetHostName()).c_str());
    AddProperty("user_16px.png", "User Name", "%s", SCA_ShownName(info->GetUserNameA()).c_str());
    AddProperty("action_16px.png", "Errors", "%lu", static_cast<unsigned long>(info->GetErrorCount()));
    FinishDialog();
    return 1;
}

int SCA_DupReportInfoDlg::CreatePropList()
{
    m_propList = new QTreeWidget(this);
    // An input that does not fit keeps both ends.
    m_propList->setTextElideMode(Qt::ElideMiddle);
    m_propList->setStyleSheet(kInfoListStyle);
    m_propList->setRootIsDecorated(false);
    m_propList->setUniformRowHeights(true);
    m_propList->setSortingEnabled(false);
    m_propList->setItemsExpandable(false);
    m_propList->setAllColumnsShowFocus(true);
    m_propList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_propList->setColumnCount(3);
    // Column 0 holds just the icon. AddProperty writes the label to 1 and the value to 2, and
    // PropertyClicked reads them from there.
    m_propList->setHeaderLabels({"", "Property", "Value"});
    m_propList->header()->setSectionsMovable(false);
    m_propList->setColumnWidth(0, 24);
    m_propList->setColumnWidth(1, 152);
    // Only a starting value: a tree view stretches its last column by default, so Value takes the
    // width the first 176 pixels leave.
    m_propList->setColumnWidth(2, 80);
    m_mainLayout.addWidget(m_propList, 1);
    connect(m_propList, &QTreeWidget::itemDoubleClicked, this, &SCA_DupReportInfoDlg::PropertyClicked);
    return 1;
}

int SCA_DupReportInfoDlg::AddProperty(const char* icon, const char* label, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string value = FormatWhole(format, args);
    va_end(args);
    auto* row = new (std::nothrow) QTreeWidgetItem(m_propList);
    // The nothrow form of new gives null instead of throwing. InitDialog does not look at the
    // result, so one missing row does not stop the rest.
    if (!row) {
        SCA_GetReportFunction("SCA_DupReportInfoDlg", __LINE__)(5, "Cannot create QTreeWidgetItem");
        return 0;
    }
    row->setIcon(0, SCA_ThemeIcon(QString(":/images/") + SCA_ToQString(icon)));
    row->setText(1, SCA_ToQString(label));
    row->setText(2, SCA_ToQString(value.c_str()));
    return 1;
}

int SCA_DupReportInfoDlg::FinishDialog()
{
    auto* line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setFixedHeight(10);
    m_mainLayout.addWidget(line);
    m_buttons.addStretch();
    m_close = new QToolButton(this);
    m_close->setText("Close");
    m_close->setMinimumWidth(60);
    m_close->setFixedHeight(24);
    connect(m_close, &QToolButton::clicked, this, &QDialog::accept);
    new SCA_DefaultKeyFilter(this, nullptr);
    m_buttons.addWidget(m_close);
    m_buttons.addStretch();
    m_mainLayout.addLayout(&m_buttons);
    m_close->setFocus();
    return 1;
}

// Null for a cell outside the grid or not yet filled, as before InitDialog, and for a cell that
// holds some other kind of widget.
SCA_DataLabelEx* SCA_DupReportInfoDlg::GetCounter(int row, int column) const
{
    QLayoutItem* item = m_counters ? m_counters->itemAtPosition(row, column) : nullptr;
    return item ? qobject_cast<SCA_DataLabelEx*>(item->widget()) : nullptr;
}

void SCA_DupReportInfoDlg::PropertyClicked(QTreeWidgetItem* item, int)
{
    // The list allows extended selection, where a Ctrl click can take the highlight off a row. A
    // double click that ends on such a row opens nothing.
    if (!item || !item->isSelected())
        return;
    // These arrays own the bytes that constData points to, so they must live until exec returns.
    QByteArray label = item->text(1).toUtf8();
    QByteArray value = item->text(2).toUtf8();
    SCA_FieldDlg viewer(this, label.constData(), label.constData(), value.constData());
    viewer.exec();
}
