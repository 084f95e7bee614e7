/*
 * Edits one monitor action in a modal dialog and turns such actions into short texts for lists.
 * Data makes a round trip: FillDialog copies the action into the controls and remembers the
 * pointer, accept() checks what was typed, and UpdateAction writes it back. accept() itself
 * changes no action, so the caller must run UpdateAction after the dialog was accepted. The combo
 * boxes carry the stored constants as item data, so their texts can change without touching saved
 * values. The two Describe functions need no dialog and read only the action they are given.
 */
#include "SCA_SpaceMonActionDlg.h"

#include "SCA_CheckBox.h"
#include "SCA_DialogButtons.h"
#include "SCA_GuiText.h"
#include "SCA_SpaceMonAction.h"
#include "SCA_StoredTextEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Both tables are indexed by the stored constant, so their order must follow the
// SCA_SPACEMON_UNITS_ and SCA_SPACEMON_REPEAT_ values. A new unit needs its name here and a wider
// loop bound in the constructor.
const char* const kUnitNames[] = {"%", "Bytes", "KB", "MB", "GB", "TB"};
const char* const kRepeatNames[] = {"Seconds", "Minutes", "Hours", "Days"};

// Selects the entry whose data equals the value. A value with no entry gives -1 from findData,
// which would leave the combo blank, so the first entry is taken; saving then stores that entry's
// value. The quint32 here matches the type the items were added with.
void SelectData(QComboBox* combo, SCA_ULONG value)
{
    int index = combo->findData(QVariant::fromValue<quint32>(value));
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

// Reads back the constant stored with the chosen entry; a combo with no current entry yields 0,
// the default of an invalid QVariant.
SCA_ULONG DataOf(QComboBox* combo)
{
    return combo->currentData().value<quint32>();
}

void Inform(QWidget* parent, const char* text)
{
    QMessageBox box(QMessageBox::Information, "Message", text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

SCA_SpaceMonActionDlg::SCA_SpaceMonActionDlg(QWidget* parent, const char* title) : QDialog(parent)
{
    setWindowTitle(SCA_ToQString(title));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* cond = new QGroupBox("Condition", this);
    auto* condRow = new QHBoxLayout(cond);
    condRow->addWidget(new QLabel("Free Space Is", cond));
    m_condType = new QComboBox(cond);
    m_condType->addItem("Below", QVariant::fromValue<quint32>(SCA_SPACEMON_COND_BELOW));
    m_condType->addItem("Above", QVariant::fromValue<quint32>(SCA_SPACEMON_COND_ABOVE));
    condRow->addWidget(m_condType);
    m_condValue = new QSpinBox(cond);
    // FillDialog cuts stored values to this same upper bound, so the two must be changed together.
    // The tighter limit for percentages is left to accept(), since it depends on the chosen unit.
    m_condValue->setRange(0, 1000000);
    condRow->addWidget(m_condValue);
    m_condUnits = new QComboBox(cond);
    for (SCA_ULONG u = SCA_SPACEMON_UNITS_PERCENT; u <= SCA_SPACEMON_UNITS_TB; ++u)
        m_condUnits->addItem(kUnitNames[u], QVariant::fromValue<quint32>(u));
    condRow->addWidget(m_condUnits);
    condRow->addStretch(1);
    layout->addWidget(cond);

    auto* act = new QGroupBox("Actions", this);
    auto* grid = new QGridLayout(act);
    grid->setColumnStretch(2, 1);
    m_sendEmail = new SCA_CheckBox("Send E-mail To:", act);
    m_emailAddress = new SCA_StoredTextEdit(act, SCA_NAME_SIZE);
    grid->addWidget(m_sendEmail, 0, 0);
    grid->addWidget(m_emailAddress, 0, 1, 1, 2);
    m_executeCommand = new SCA_CheckBox("Run Search:", act);
    m_commandType = new QComboBox(act);
    m_commandType->addItem("Default Command", QVariant::fromValue<quint32>(SCA_SPACEMON_COMMAND_DEFAULT));
    m_commandType->addItem("Command Named", QVariant::fromValue<quint32>(SCA_SPACEMON_COMMAND_NAMED));
    m_commandName = new SCA_StoredTextEdit(act, SCA_NAME_SIZE);
    grid->addWidget(m_executeCommand, 1, 0);
    grid->addWidget(m_commandType, 1, 1);
    grid->addWidget(m_commandName, 1, 2);
    m_repeatAction = new SCA_CheckBox("Repeat Every:", act);
    m_repeatValue = new QSpinBox(act);
    m_repeatValue->setRange(0, 100000);
    m_repeatUnits = new QComboBox(act);
    for (SCA_ULONG u = SCA_SPACEMON_REPEAT_SECONDS; u <= SCA_SPACEMON_REPEAT_DAYS; ++u)
        m_repeatUnits->addItem(kRepeatNames[u], QVariant::fromValue<quint32>(u));
    auto* repeatRow = new QHBoxLayout;
    repeatRow->addWidget(m_repeatValue);
    repeatRow->addWidget(m_repeatUnits);
    repeatRow->addStretch(1);
    grid->addWidget(m_repeatAction, 2, 0);
    grid->addLayout(repeatRow, 2, 1, 1, 2);
    layout->addWidget(act);
    layout->addStretch(1);
    SCA_DialogButtons::Add(this, layout, "Ok", "Cancel");

    // Each control that decides whether another is usable reports to the same slot, which works
    // out all enabled states anew, so the order of the signals does not matter.
    connect(m_sendEmail, &QCheckBox::toggled, this, &SCA_SpaceMonActionDlg::UpdateControls);
    connect(m_executeCommand, &QCheckBox::toggled, this, &SCA_SpaceMonActionDlg::UpdateControls);
    connect(m_repeatAction, &QCheckBox::toggled, this, &SCA_SpaceMonActionDlg::UpdateControls);
    connect(m_commandType, &QComboBox::currentIndexChanged, this, &SCA_SpaceMonActionDlg::UpdateControls);
    setMinimumWidth(460);
    // Building the controls sends no signal to the slot, so the first state has to be set by hand.
    UpdateControls();
}

// Enables only the fields that the ticked boxes make meaningful. The command name needs two things
// at once: the command box ticked and "Command Named" chosen. Disabling keeps the contents, so
// unticking and ticking a box again loses nothing.
void SCA_SpaceMonActionDlg::UpdateControls()
{
    m_emailAddress->setEnabled(m_sendEmail->isChecked());
    m_commandType->setEnabled(m_executeCommand->isChecked());
    m_commandName->setEnabled(m_executeCommand->isChecked() && DataOf(m_commandType) == SCA_SPACEMON_COMMAND_NAMED);
    m_repeatValue->setEnabled(m_repeatAction->isChecked());
    m_repeatUnits->setEnabled(m_repeatAction->isChecked());
}

int SCA_SpaceMonActionDlg::FillDialog(SCA_SpaceMonAction* action)
{
    if (!action)
        return 0;
    // Only the pointer is kept and the caller stays the owner; the action must live until
    // UpdateAction has run.
    m_action = action;
    SelectData(m_condType, action->GetCondType());
    SelectData(m_condUnits, action->GetCondUnits());
    // The limit is applied while the value is still unsigned, so a huge one cannot turn negative
    // in the cast: 5000000 shows as 1000000.
    m_condValue->setValue(static_cast<int>(std::min<SCA_ULONG>(action->GetCondValue(), 1000000)));
    m_sendEmail->setChecked(action->GetSendEmail() != 0);
    m_emailAddress->SetStored(action->GetEmailAddress());
    m_executeCommand->setChecked(action->GetExecuteCommand() != 0);
    SelectData(m_commandType, action->GetCommandType());
    m_commandName->SetStored(action->GetCommandName());
    m_repeatAction->setChecked(action->GetRepeatAction() != 0);
    m_repeatValue->setValue(static_cast<int>(std::min<SCA_ULONG>(action->GetRepeatTimeValue(), 100000)));
    SelectData(m_repeatUnits, action->GetRepeatTimeUnits());
    // Setting a control to the value it already has emits no signal, so the states are worked out
    // once more here.
    UpdateControls();
    return 1;
}

// Runs the checks in turn and stops at the first that fails. Every early return skips
// QDialog::accept(), which keeps the dialog open with its contents. As an example, 150 is refused
// with "%" but passes with "MB".
void SCA_SpaceMonActionDlg::accept()
{
    if (SCA_StoredTextEdit::RefuseTooLong(this))
        return;
    // A percentage beyond 100 could never hold, an action with nothing to
    // do never shows, and a mail or command without its name cannot run.
    if (DataOf(m_condUnits) == SCA_SPACEMON_UNITS_PERCENT && m_condValue->value() > 100)
        return Inform(this, "The percentage must be between 0 and 100.");
    if (!m_sendEmail->isChecked() && !m_executeCommand->isChecked())
        return Inform(this, "Choose at least one action.");
    // Trimming makes an address of blanks count as empty. Texts are demanded only for what is
    // ticked, so a leftover or empty text behind an unticked box does not block the dialog.
    if (m_sendEmail->isChecked() && m_emailAddress->text().trimmed().isEmpty())
        return Inform(this, "Enter the e-mail address.");
    if (m_executeCommand->isChecked() && DataOf(m_commandType) == SCA_SPACEMON_COMMAND_NAMED &&
        m_commandName->text().trimmed().isEmpty())
        return Inform(this, "Enter the name of the command to run.");
    QDialog::accept();
}

// Writes all controls into the action, including those that are disabled, so a repeat interval
// survives while repeating is switched off.
int SCA_SpaceMonActionDlg::UpdateAction()
{
    if (!m_action)
        return 0;
    char email[SCA_NAME_SIZE], command[SCA_NAME_SIZE];
    // Both texts are fetched before the first setter runs, so a text that cannot be stored leaves
    // the action unchanged.
    if (!m_emailAddress->GetStored(email, sizeof(email), 1) || !m_commandName->GetStored(command, sizeof(command), 1))
        return 0;
    m_action->SetCondType(DataOf(m_condType));
    m_action->SetCondValue(static_cast<SCA_ULONG>(m_condValue->value()));
    m_action->SetCondUnits(DataOf(m_condUnits));
    m_action->SetSendEmail(m_sendEmail->isChecked() ? 1 : 0);
    m_action->SetEmailAddress(email);
    m_action->SetExecuteCommand(m_executeCommand->isChecked() ? 1 : 0);
    m_action->SetCommandType(DataOf(m_commandType));
    m_action->SetCommandName(command);
    m_action->SetRepeatAction(m_repeatAction->isChecked() ? 1 : 0);
    m_action->SetRepeatTimeValue(static_cast<SCA_ULONG>(m_repeatValue->value()));
    m_action->SetRepeatTimeUnits(DataOf(m_repeatUnits));
    return 1;
}

// Needs a non-null action. Any type other than ABOVE reads as "Below", which agrees with
// SelectData falling back to the first entry. BELOW with 10 and the percent unit gives "Free Space
// Below 10 %".
QString SCA_SpaceMonActionDlg::DescribeCondition(const SCA_SpaceMonAction* action)
{
    SCA_ULONG units = action->GetCondUnits();
    // The bound check keeps an unknown unit from reading past the table; it shows as "?".
    const char* unitName = units <= SCA_SPACEMON_UNITS_TB ? kUnitNames[units] : "?";
    return QString("Free Space %1 %2 %3")
        .arg(action->GetCondType() == SCA_SPACEMON_COND_ABOVE ? "Above" : "Below")
        .arg(action->GetCondValue())
        .arg(unitName);
}

// Collects one part for each enabled action and joins them with "; ". With mail off and a named
// command Photos the result is "Run Command 'Photos'"; with neither it is "None". The repeat
// setting is not part of the text.
QString SCA_SpaceMonActionDlg::DescribeActions(const SCA_SpaceMonAction* action)
{
    QStringList parts;
    if (action->GetSendEmail())
        parts << QString("Send E-mail To %1").arg(SCA_ToShownQString(action->GetEmailAddress()));
    if (action->GetExecuteCommand())
        parts << (action->GetCommandType() == SCA_SPACEMON_COMMAND_NAMED
                      ? QString("Run Command '%1'").arg(SCA_ToShownQString(action->GetCommandName()))
                      : QString("Run Default Command"));
    if (parts.isEmpty())
        parts << "None";
    return parts.join("; ");
}
