/*
 * Edits a caller-owned job through a schedule row, a command list and a bottom row of options.
 * FillDialog copies the job into the widgets and UpdateJob copies them back, so the caller runs
 * the first before showing the dialog and the second from its saver or after acceptance. The
 * command actions change the job directly and then rebuild the list from it. Cancel therefore
 * doesn't undo command changes in the job object, and a caller that wants them dropped must pass a
 * copy.
 */
#include "SCA_PeriodicJobDlg.h"

#include "SCA_CheckBox.h"
#include "SCA_CommandSelectDlg.h"
#include "SCA_DefaultKeyFilter.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_GuiText.h"
#include "SCA_GuiTheme.h"
#include "SCA_PeriodicJob.h"
#include "SCA_ServerDlgParts.h"
#include "SCA_ThemeIcon.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace sca_server_dlg;

namespace {

SCA_ToolButton* IconButton(QWidget* parent, const char* tip, const char* icon)
{
    // The parent owns the button. The chooser style sheet is applied only when no GUI theme is
    // active.
    auto* button = new SCA_ToolButton(parent);
    button->setIcon(SCA_ThemeIcon(icon));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(24, 24);
    button->setToolTip(tip);
    if (!SCA_IsGuiThemed())
        button->setStyleSheet(SCA_DialogButtons::ChooserStyleSheet());
    return button;
}

// A number of a stored "HH:MM" part; a missing or empty part counts as 0.
int TimePart(const char* text, int part)
{
    // Relies on atoi stopping at the first character that isn't a digit. For "07:45", part 0 reads
    // "07:45" and gives 7, while part 1 moves past the colon and gives 45. A null text is treated
    // as empty, and text without a colon has minute 0.
    const char* p = text ? text : "";
    if (part == 1) {
        p = std::strchr(p, ':');
        if (!p)
            return 0;
        ++p;
    }
    return std::atoi(p);
}

void SelectData(QComboBox* combo, SCA_ULONG value)
{
    // The data is wrapped as quint32 just as the constructor stored it, so that findData can match
    // it. A value with no entry gives -1, which leaves the combo with no selection.
    combo->setCurrentIndex(combo->findData(QVariant::fromValue<quint32>(value)));
}

} // namespace

SCA_PeriodicJobDlg::SCA_PeriodicJobDlg(QWidget* parent, SCA_DupConfigUser* user, SCA_PeriodicJob* job,
                                       const char* title)
    : QDialog(parent), m_user(user), m_job(job)
{
    setModal(true);
    setWindowTitle(SCA_ToQString(title));
    auto* layout = new QVBoxLayout(this);

    auto* schedule = new QHBoxLayout;
    auto* every = new QLabel("Execute Every:", this);
    m_value = new QSpinBox(this);
    m_value->setRange(1, 100);
    m_value->setValue(24);
    m_units = new QComboBox(this);
    const char* units[] = {"Minutes", "Hours", "Days", "Weeks"};
    // The entry data starts at 1, so Minutes is 1 and Weeks is 4. UpdateTimeControls compares
    // these numbers with the SCA_JOB_UNITS constants and UpdateJob stores them in the job, so
    // reordering the texts would change what a saved number means.
    for (SCA_ULONG i = 0; i < 4; ++i)
        m_units->addItem(units[i], QVariant::fromValue<quint32>(i + 1));
    auto* at = new QLabel("At:", this);
    m_time = new QTimeEdit(this);
    m_time->setDisplayFormat("hh:mm AP");
    auto* on = new QLabel("On:", this);
    m_day = new QComboBox(this);
    const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // Days are numbered from 1 as well: Sunday is 1 and Saturday is 7.
    for (SCA_ULONG i = 0; i < 7; ++i)
        m_day->addItem(days[i], QVariant::fromValue<quint32>(i + 1));
    for (QWidget* w : std::initializer_list<QWidget*>{every, m_value, m_units, at, m_time, on, m_day}) {
        w->setFixedHeight(24);
        schedule->addWidget(w);
    }
    // Connected only after the time and day widgets exist and the units are filled. Adding the
    // first unit already changes the current index, and the slot would then use m_time and m_day
    // before they were set.
    connect(m_units, &QComboBox::currentIndexChanged, this, &SCA_PeriodicJobDlg::TimeUnitsChanged);
    layout->addLayout(schedule);
    layout->addWidget(MakeLine(this));

    auto* commandsRow = new QHBoxLayout;
    m_commands = new SCA_JobCommandsView(this, [this](const QPoint& pos) {
        // The dialog is the menu's parent, so without the unique_ptr each right click would leave
        // another menu alive until the dialog is destroyed.
        std::unique_ptr<QMenu> menu(BuildContextMenu());
        menu->exec(pos);
    });
    SetupList(m_commands, QAbstractItemView::SingleSelection);
    m_commands->setColumnCount(2);
    m_commands->setHeaderLabels(QStringList() << ""
                                              << "Add Duplicate Files Search Commands To Execute");
    m_commands->setColumnWidth(0, 24);
    m_commands->setColumnWidth(1, 200);
    connect(m_commands, &QTreeWidget::itemDoubleClicked, this, &SCA_PeriodicJobDlg::CommandClicked);
    commandsRow->addWidget(m_commands, 1);
    auto* side = new QVBoxLayout;
    SCA_ToolButton* add = IconButton(this, "Add Command", ":/images/plus_16px.png");
    SCA_ToolButton* edit = IconButton(this, "Edit Command", ":/images/options_16px.png");
    SCA_ToolButton* del = IconButton(this, "Delete Command", ":/images/close_16px.png");
    side->addWidget(add);
    side->addStretch(1);
    side->addWidget(edit);
    side->addStretch(1);
    side->addWidget(del);
    commandsRow->addLayout(side);
    connect(add, &QToolButton::clicked, this, &SCA_PeriodicJobDlg::AddCommand);
    connect(edit, &QToolButton::clicked, this, &SCA_PeriodicJobDlg::EditCommand);
    connect(del, &QToolButton::clicked, this, &SCA_PeriodicJobDlg::DeleteCommand);
    layout->addLayout(commandsRow, 1);
    layout->addWidget(MakeLine(this));

    auto* bottom = new QHBoxLayout;
    m_enable = new SCA_CheckBox("Enable Job", this);
    m_startMode = new QComboBox(this);
    // The job stores the plain index of this combo as its start mode: 0 for sequential, 1 for
    // parallel. The order of the two entries is thus part of the saved data.
    m_startMode->addItem("Start Commands Sequentially");
    m_startMode->addItem("Start Commands In Parallel");
    m_save = MakeButton(this, "Save", ":/images/save_16px.png", 60);
    m_cancel = MakeButton(this, "Cancel", nullptr, 60);
    m_enable->setFixedHeight(24);
    m_startMode->setFixedHeight(24);
    bottom->addWidget(m_enable);
    bottom->addStretch(1);
    bottom->addWidget(m_startMode);
    bottom->addStretch(1);
    bottom->addWidget(m_save);
    bottom->addWidget(m_cancel);
    layout->addLayout(bottom);
    connect(m_save, &QToolButton::clicked, this, &SCA_PeriodicJobDlg::Accept);
    connect(m_cancel, &QToolButton::clicked, this, &QDialog::reject);
    new SCA_DefaultKeyFilter(this, m_save);
    m_cancel->setFocus();
    // At least 440 by 220, wider when the schedule row's texts need it.
    setFixedSize(std::max(440, sizeHint().width()), 220);
    // Sets the controls for the first unit, Minutes, where neither a time nor a day applies.
    UpdateTimeControls();
}

QMenu* SCA_PeriodicJobDlg::BuildContextMenu()
{
    // The caller should delete the returned menu when done; otherwise it lives as long as the
    // dialog.
    auto* menu = new QMenu(this);
    menu->addAction(SCA_ThemeIcon(":/images/plus_16px.png"), "Add Command ...", this, &SCA_PeriodicJobDlg::AddCommand);
    menu->addSeparator();
    menu->addAction(SCA_ThemeIcon(":/images/options_16px.png"), "Edit Command ...", this,
                    &SCA_PeriodicJobDlg::EditCommand);
    menu->addSeparator();
    menu->addAction(SCA_ThemeIcon(":/images/close_16px.png"), "Delete Command", this,
                    &SCA_PeriodicJobDlg::DeleteCommand);
    menu->addAction("Delete All Commands", this, &SCA_PeriodicJobDlg::DeleteAllCommands);
    return menu;
}

int SCA_PeriodicJobDlg::UpdateTimeControls()
{
    // Minutes and hours need no clock time, days need a time, and weeks need a time and a day.
    // With no unit selected the data reads as 0, which falls to the default and leaves the
    // controls as they were. Disabled controls keep their values, and UpdateJob still stores them.
    switch (m_units->currentData().value<quint32>()) {
    case SCA_JOB_UNITS_MINUTES:
    case SCA_JOB_UNITS_HOURS:
        m_time->setEnabled(false);
        m_day->setEnabled(false);
        break;
    case SCA_JOB_UNITS_DAYS:
        m_time->setEnabled(true);
        m_day->setEnabled(false);
        break;
    case SCA_JOB_UNITS_WEEKS:
        m_time->setEnabled(true);
        m_day->setEnabled(true);
        break;
    default: break;
    }
    return 1;
}

void SCA_PeriodicJobDlg::TimeUnitsChanged(int)
{
    UpdateTimeControls();
}

int SCA_PeriodicJobDlg::FillDialog()
{
    m_enable->setChecked(m_job->IsEnabled() != 0);
    m_startMode->setCurrentIndex(static_cast<int>(m_job->GetStartMode()));
    // Limiting the unsigned value before the cast keeps a huge number from becoming a negative
    // int. The spin box then applies its own range, so 0 shows as 1 and 500 shows as 100.
    m_value->setValue(static_cast<int>(std::min<SCA_ULONG>(m_job->GetTimeValue(), 1000)));
    SelectData(m_units, m_job->GetTimeUnits());
    SelectData(m_day, m_job->GetDayOfWeek());
    // An hour or minute out of range makes an invalid QTime, which QTimeEdit ignores, keeping the
    // time it had.
    m_time->setTime(QTime(TimePart(m_job->GetTimeOfDay(), 0), TimePart(m_job->GetTimeOfDay(), 1), 0));
    // Called directly because selecting the unit that is already current sends no change signal.
    UpdateTimeControls();
    FillCommandsView();
    return 1;
}

int SCA_PeriodicJobDlg::UpdateJob()
{
    m_job->SetEnabled(m_enable->isChecked() ? 1 : 0);
    // A combo without a selection has index -1, which would turn into a huge unsigned number; it
    // is stored as 0 instead.
    m_job->SetStartMode(static_cast<SCA_ULONG>(std::max(m_startMode->currentIndex(), 0)));
    m_job->SetTimeValue(static_cast<SCA_ULONG>(m_value->value()));
    m_job->SetTimeUnits(m_units->currentData().value<quint32>());
    m_job->SetDayOfWeek(m_day->currentData().value<quint32>());
    char text[16];
    QTime t = m_time->time();
    // Writes the 24-hour form that TimePart reads back, although the editor shows AM and PM. For
    // example, 7:05 PM is stored as "19:05".
    std::snprintf(text, sizeof(text), "%.2d:%.2d", t.hour(), t.minute());
    m_job->SetTimeOfDay(text);
    return 1;
}

int SCA_PeriodicJobDlg::FillCommandsView()
{
    m_commands->clear();
    for (auto& item : *m_job->GetScheduledCommands()) {
        SCA_ULONG id = item.element;
        auto* row = new QTreeWidgetItem(m_commands);
        SCA_DupCommand* command = nullptr;
        // An id that no longer names a command, or a missing user configuration, still gets a row.
        // The id is stored on it below like on the others, so the user can replace or delete the
        // dead entry.
        if (m_user && m_user->GetCommandList()->GetCommand(id, &command) && command) {
            row->setIcon(0, SCA_ThemeIcon(":/images/pelmr_16px.png"));
            row->setText(1, SCA_ToShownQString(command->GetName()));
        } else {
            char text[SCA_NAME_SIZE];
            std::snprintf(text, sizeof(text), "Invalid Command ID (%lu) - Command Does Not Exist",
                          static_cast<unsigned long>(id));
            row->setIcon(0, SCA_ThemeIcon(":/images/errors_16px.png"));
            row->setText(1, text);
        }
        row->setData(0, Qt::UserRole, QVariant::fromValue<quint32>(id));
    }
    return 1;
}

void SCA_PeriodicJobDlg::AddCommand()
{
    SCA_CommandSelectDlg dlg(this, m_user);
    dlg.UpdateDialog();
    if (dlg.exec() != QDialog::Accepted)
        return;
    SCA_ULONG id = SCA_NONE;
    char name[SCA_NAME_SIZE];
    // The name is fetched only because GetData asks for a buffer; the job keeps just the id, and
    // the list looks the name up again.
    if (!dlg.GetData(&id, name, sizeof(name)))
        return;
    m_job->AddCommand(id);
    FillCommandsView();
}

void SCA_PeriodicJobDlg::CommandClicked(QTreeWidgetItem*, int)
{
    EditCommand();
}

void SCA_PeriodicJobDlg::EditCommand()
{
    QTreeWidgetItem* row = SelectedCurrent(m_commands);
    if (!row)
        return;
    SCA_ULONG oldId = RowId(row);
    SCA_CommandSelectDlg dlg(this, m_user);
    dlg.UpdateDialog();
    dlg.SelectCommand(oldId);
    if (dlg.exec() != QDialog::Accepted)
        return;
    SCA_ULONG id = SCA_NONE;
    char name[SCA_NAME_SIZE];
    // Choosing the same command again leaves the job alone instead of deleting and adding it back.
    if (!dlg.GetData(&id, name, sizeof(name)) || id == oldId)
        return;
    // A replacement is a delete followed by an add, so nothing here keeps the old command's place
    // in the list.
    m_job->DeleteCommand(oldId);
    m_job->AddCommand(id);
    FillCommandsView();
}

void SCA_PeriodicJobDlg::DeleteCommand()
{
    QTreeWidgetItem* row = SelectedCurrent(m_commands);
    if (!row)
        return;
    // The id is read from the row before the list is rebuilt, since the rebuild destroys the row.
    m_job->DeleteCommand(RowId(row));
    FillCommandsView();
}

void SCA_PeriodicJobDlg::DeleteAllCommands()
{
    m_job->DeleteAllCommands();
    FillCommandsView();
}

void SCA_PeriodicJobDlg::Accept()
{
    // Save needs at least one command. Without a saver the dialog simply accepts and the schedule
    // is not yet in the job, so the caller must then run UpdateJob itself. A saver that returns 0
    // keeps the editor open.
    if (m_job->GetScheduledCommands()->Count() > 0) {
        if (!m_saver || m_saver())
            accept();
        return;
    }
    QMessageBox box(QMessageBox::Information, "Message", "Add at least one command to execute.", QMessageBox::Ok, this);
    box.exec();
}
