/*
 * Edits the report settings of a search: title, limits, saving to a file or database, and mailing.
 * FillTab loads the controls and then calls the click handlers itself so that the enabled fields
 * match the boxes; ValidateTab checks the save name, and UpdateTab writes all values back. Mail
 * options are edited in m_emailOptions, the page's own object, and reach the command only in
 * UpdateTab. The mail format exists both in the row's combo and in those options; the two filled
 * formats are remembered so that UpdateTab can tell a new choice from an untouched one.
 */
#include "SCA_DupCommandTabO.h"

#include "SCA_CheckBox.h"
#include "SCA_DialogButtons.h"
#include "SCA_DupCommand.h"
#include "SCA_DupControls.h"
#include "SCA_EmailOptionsDlg.h"
#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_StoredTextEdit.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"
#include "SPP_ReportFormat.h"
#include "SPP_ReportSaveName.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>

namespace {

// One fixed combo entry. The value travels as item data, so code must read the data and not the
// position.
struct ComboEntry {
    const char* text;
    SCA_ULONG value;
    const char* icon;
};

// Value and position differ: "Full Report" is at index 2 but stands for 5. The calls that use this
// table pass its length, 3, by hand, so a new entry needs that number changed too.
const ComboEntry kReportTypes[] = {
    {"Summary", 0, ":/images/select_16px.png"},
    {"Compact", 1, ":/images/chart_16px.png"},
    {"Full Report", 5, ":/images/reports_16px.png"},
};

QComboBox* MakeCombo(QWidget* parent, const ComboEntry* entries, int count)
{
    auto* combo = new QComboBox(parent);
    combo->setMaxVisibleItems(20);
    combo->setFixedHeight(24);
    // The data is stored as quint32, the type the options dialog code below reads back from its
    // format combo. A count of 0 never touches the entries pointer, which may then be null.
    for (int i = 0; i < count; ++i)
        combo->addItem(SCA_ThemeIcon(entries[i].icon), entries[i].text, QVariant::fromValue<quint32>(entries[i].value));
    return combo;
}

// The formats a door offers, by their names.
QComboBox* MakeFormatCombo(QWidget* parent, SPP_REPORT_DOOR door)
{
    // Borrows the common setup with no entries; the list comes from the formats registered for the
    // door.
    QComboBox* combo = MakeCombo(parent, nullptr, 0);
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(door))
        combo->addItem(SCA_ThemeIcon(f->icon), f->name, QVariant::fromValue<quint32>(f->code));
    return combo;
}

QLabel* MakeLabel(QWidget* parent, const char* text)
{
    auto* label = new QLabel(text, parent);
    label->setFixedHeight(24);
    return label;
}

QSpinBox* MakeSpin(QWidget* parent, int low, int high, int value)
{
    auto* spin = new QSpinBox(parent);
    // The range has to come before the value: a new QSpinBox ends at 99 and setValue clamps, so a
    // start value of 1000 would become 99.
    spin->setRange(low, high);
    spin->setValue(value);
    spin->setFixedHeight(24);
    // Thousands grouped with ',' as every count of the product is written.
    spin->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    spin->setGroupSeparatorShown(true);
    return spin;
}

SCA_StoredTextEdit* MakeEdit(QWidget* parent, SCA_ULONG bytes, int chars)
{
    auto* edit = new SCA_StoredTextEdit(parent, bytes, chars);
    edit->setFixedHeight(24);
    return edit;
}

} // namespace

SCA_DupCommandTabO::SCA_DupCommandTabO(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user)
    : SCA_DupCommandTab(parent), m_config(config), m_user(user)
{
    m_grid.setContentsMargins(0, 0, 0, 0);
    setLayout(&m_grid);

    m_titleLabel = MakeLabel(this, "Default Report Title:");
    m_title = MakeEdit(this, SCA_NAME_SIZE, 260);
    m_titleLabel->setBuddy(m_title);
    m_maxSetsLabel = MakeLabel(this, "Maximum Dup File Sets:");
    m_maxSets = MakeSpin(this, 1, 1000000, 1000);
    m_displaySetsLabel = MakeLabel(this, "Maximum Display Sets:");
    m_displaySets = MakeSpin(this, 1, 100000, 1000);

    m_save = new SCA_CheckBox("Save", this);
    m_save->setFixedHeight(24);
    // Uses clicked, which setChecked does not emit; that is why FillTab calls the handler itself.
    connect(m_save, &QCheckBox::clicked, this, &SCA_DupCommandTabO::SaveReportClicked);
    m_saveFormat = MakeFormatCombo(this, SPP_DOOR_COMMAND_SAVE);
    // Connected only after the combo is filled. Adding the first entry changes the current index,
    // and the slot would then use the mode, path and browse widgets before they exist.
    connect(m_saveFormat, &QComboBox::currentIndexChanged, this, &SCA_DupCommandTabO::SaveReportFormatChanged);
    m_saveMode = MakeCombo(this, kReportTypes, 3);
    m_savePath = MakeEdit(this, SCA_PATH_SIZE, 2048);
    // This field has no label beside it, unlike the title with its buddy, so screen readers need a
    // name set here.
    m_savePath->setAccessibleName("Save Report File");
    m_browse = SCA_DialogButtons::MakeChooser(this, "Select Destination Directory or File Name");
    m_browse->setText(QString());
    m_browse->setIcon(SCA_ThemeIcon(":/images/dir_16px.png"));
    m_browse->setIconSize(QSize(16, 16));
    m_browse->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_browse, &QToolButton::clicked, this, &SCA_DupCommandTabO::BrowseSaveReportFile);

    m_send = new SCA_CheckBox("Send", this);
    m_send->setFixedHeight(24);
    connect(m_send, &QCheckBox::clicked, this, &SCA_DupCommandTabO::SendReportClicked);
    m_sendFormat = MakeFormatCombo(this, SPP_DOOR_MAIL);
    m_sendMode = MakeCombo(this, kReportTypes, 3);
    m_sendAddress = MakeEdit(this, SCA_NAME_SIZE, 130);
    m_sendAddress->setAccessibleName("Send Report Address");
    m_sendOptions = SCA_DialogButtons::MakeChooser(this, "Send Report Options");
    m_sendOptions->setIcon(SCA_ThemeIcon(":/images/options_16px.png"));
    m_sendOptions->setIconSize(QSize(16, 16));
    m_sendOptions->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_sendOptions, &QToolButton::clicked, this, &SCA_DupCommandTabO::SendReportOptionsClicked);

    m_showUsers = new SCA_CheckBox("Show User Names", this);
    m_showUsers->setFixedHeight(24);

    // The grid has five columns. The first three rows put a label over columns 0 and 1 and a field
    // over 2 to 4; the save and send rows use each column for one widget, so their fields line up.
    m_grid.addWidget(m_titleLabel, 0, 0, 1, 2);
    m_grid.addWidget(m_title, 0, 2, 1, 3);
    m_grid.addWidget(m_maxSetsLabel, 1, 0, 1, 2);
    m_grid.addWidget(m_maxSets, 1, 2, 1, 3);
    m_grid.addWidget(m_displaySetsLabel, 2, 0, 1, 2);
    m_grid.addWidget(m_displaySets, 2, 2, 1, 3);
    m_grid.addWidget(m_save, 3, 0);
    m_grid.addWidget(m_saveFormat, 3, 1);
    m_grid.addWidget(m_saveMode, 3, 2);
    m_grid.addWidget(m_savePath, 3, 3);
    m_grid.addWidget(m_browse, 3, 4);
    m_grid.addWidget(m_send, 4, 0);
    m_grid.addWidget(m_sendFormat, 4, 1);
    m_grid.addWidget(m_sendMode, 4, 2);
    m_grid.addWidget(m_sendAddress, 4, 3);
    m_grid.addWidget(m_sendOptions, 4, 4);
    m_grid.addWidget(m_showUsers, 5, 0, 1, 2);
    // A combo is never narrower than its longest entry ("HTML", "Full
    // Report") in the desktop's font: the path and address give way.
    for (QComboBox* combo : {m_saveFormat, m_saveMode, m_sendFormat, m_sendMode}) {
        combo->setMinimumWidth(combo->sizeHint().width());
        // The open list draws its entries as a menu does, a mark column
        // before the icon: it is as wide as its widest entry needs, wider
        // than the closed combo.
        combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0));
    }
    // The path and address take what the combos leave, and show themselves
    // whole as a tool tip where the field is too short for them.
    m_grid.setHorizontalSpacing(4);
    m_grid.setColumnStretch(3, 1);
    connect(m_savePath, &QLineEdit::textChanged, m_savePath, &QWidget::setToolTip);
    // The save writes the format its name's extension says: the combo shows
    // it as the name is typed.
    connect(m_savePath, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Runs on textEdited, which QLineEdit emits for the user's typing but not for setText, so
        // text set by code does not go through here. A name whose extension matches no format
        // leaves the combo as it is.
        const std::string name = SCA_FromShownQString(text);
        if (const tagSPP_REPORT_FORMAT* f = SPP_FindReportFormatOfSaveName(SPP_DOOR_SAVE_DIALOG, name.c_str()))
            SCA_DupControls::SelectComboValue(m_saveFormat, f->code);
    });
    connect(m_sendAddress, &QLineEdit::textChanged, m_sendAddress, &QWidget::setToolTip);
}

SCA_DupCommandTabO::~SCA_DupCommandTabO() = default;

void SCA_DupCommandTabO::SaveReportClicked()
{
    bool save = m_save->isChecked();
    // The format depends on the box alone; the type, path and browse button depend on the format
    // too, so the next call decides them.
    m_saveFormat->setEnabled(save);
    SaveReportFormatChanged(0);
}

// Ignores the index and reads the box and combo, which lets SaveReportClicked and FillTab call it
// with 0.
void SCA_DupCommandTabO::SaveReportFormatChanged(int)
{
    // Saving into the report database has no report type or file.
    bool toFile = m_save->isChecked() && SCA_DupControls::GetComboValue(m_saveFormat) != SPP_REPORT_SQL;
    m_saveMode->setEnabled(toFile);
    m_savePath->setEnabled(toFile);
    m_browse->setEnabled(toFile);
}

void SCA_DupCommandTabO::BrowseSaveReportFile()
{
    SCA_DupControls::ChooseDirectory(this, "Select Destination Directory", m_savePath);
}

// Unlike saving, mailing has no format that makes the other fields pointless, so all four follow
// the box.
void SCA_DupCommandTabO::SendReportClicked()
{
    bool send = m_send->isChecked();
    m_sendFormat->setEnabled(send);
    m_sendMode->setEnabled(send);
    m_sendAddress->setEnabled(send);
    m_sendOptions->setEnabled(send);
}

void SCA_DupCommandTabO::SendReportOptionsClicked()
{
    // The mail's format is one setting, shown here and in the row's combo:
    // the dialog opens on the combo's and gives its choice back to it.
    m_emailOptions.SetFormat(SCA_DupControls::GetComboValue(m_sendFormat));
    SCA_EmailOptionsDlg dialog(this, "Send Report Options", &m_emailOptions);
    dialog.FillDialog();
    QCheckBox* attach = dialog.GetFlagBox(SCA_EMAIL_ATTACH_REPORT);
    QComboBox* format = dialog.GetFormatCombo();
    // Copied once: the row's combo cannot change while the modal dialog is open, whereas the
    // format can and is read again in each showAttach.
    const SCA_ULONG mode = SCA_DupControls::GetComboValue(m_sendMode);
    // Only a summary in HTML or text can be the mail's text: any other
    // report is attached whatever the box said, so the box shows it ticked
    // and keeps the user's own choice for when it counts again.
    bool attachChosen = (m_emailOptions.GetFlags() & SCA_EMAIL_ATTACH_REPORT) != 0;
    // Holding attachChosen by reference is sound because the dialog is local and exec returns
    // before this function does.
    auto showAttach = [attach, format, mode, &attachChosen] {
        if (!attach)
            return;
        const bool text = SPP_IsMailTextReport(format->currentData().value<quint32>(), mode) != 0;
        // Must come before setChecked, since the toggled handler records the tick only while the
        // box is enabled. Say the user cleared the box for an HTML summary and then picks a format
        // that must be attached: the box is disabled, then ticked, and attachChosen stays false.
        // Switching back enables it and clears it again. In the reverse order the forced tick
        // would be taken as the user's choice.
        attach->setEnabled(text);
        attach->setChecked(!text || attachChosen);
        attach->setToolTip(text ? QString()
                                : QString("Only a Summary in HTML or Text can be the mail's text: this report is "
                                          "attached."));
    };
    if (attach)
        connect(attach, &QCheckBox::toggled, &dialog, [attach, &attachChosen](bool on) {
            if (attach->isEnabled())
                attachChosen = on;
        });
    // The combo signals only later changes, so the state for the opening format is set here.
    showAttach();
    connect(format, &QComboBox::currentIndexChanged, &dialog, showAttach);
    if (dialog.exec() != QDialog::Accepted || !dialog.GetOptions())
        return;
    // The flag may now reflect a forced tick, so it is rewritten from the user's own choice; the
    // other flags pass through unchanged.
    const SCA_ULONG flags = m_emailOptions.GetFlags();
    m_emailOptions.SetFlags(attachChosen ? (flags | SCA_EMAIL_ATTACH_REPORT) : (flags & ~SCA_EMAIL_ATTACH_REPORT));
    SCA_DupControls::SelectComboValue(m_sendFormat, m_emailOptions.GetFormat());
}

int SCA_DupCommandTabO::FillTab(SCA_DupCommand* command)
{
    if (!command)
        return 1;
    m_title->SetStored(command->GetReportTitle());
    // setValue clamps to the spin's range, so a value of 2,000,000 sets shows as 1,000,000 and is
    // stored that way by UpdateTab.
    m_maxSets->setValue(SCA_DupControls::ToInt(command->GetMaxDupFileSet()));
    m_displaySets->setValue(SCA_DupControls::ToInt(command->GetMaxDisplaySet()));
    m_showUsers->setChecked(command->GetShowUsers() != 0);
    m_save->setChecked(command->GetSaveReport() != 0);
    SCA_DupControls::SelectComboValue(m_saveFormat, command->GetSaveReportFormat());
    SCA_DupControls::SelectComboValue(m_saveMode, command->GetSaveReportMode());
    m_savePath->SetStored(command->GetSaveReportFile()); // a long path reads from its root
    // setChecked emits no clicked, and selecting the entry that is already current emits no index
    // change, so the enabled states are brought up to date by hand.
    SaveReportClicked();
    SaveReportFormatChanged(0);
    m_send->setChecked(command->GetSendReport() != 0);
    SCA_DupControls::SelectComboValue(m_sendFormat, command->GetSendReportFormat());
    SCA_DupControls::SelectComboValue(m_sendMode, command->GetSendReportMode());
    m_sendAddress->SetStored(command->GetSendReportAddress());
    m_emailOptions.SetContent(command->GetSendReportOptions());
    // The two stored formats may differ. If the row was filled with 3 and the options with 1, an
    // untouched combo makes UpdateTab put 1 back into the options; choosing 4 gives both 4.
    m_filledSendFormat = command->GetSendReportFormat();
    m_filledOptionsFormat = m_emailOptions.GetFormat();
    SendReportClicked();
    return 1;
}

int SCA_DupCommandTabO::ValidateTab()
{
    // With saving off the name is not used, so a bad one does not keep the dialog open.
    if (!m_save->isChecked())
        return 1;
    std::string reason;
    if (SPP_CheckCommandSaveName(SCA_DupControls::GetComboValue(m_saveFormat), m_savePath->GetStored().c_str(),
                                 &reason))
        return 1;
    // Both values go into one arg call, which replaces the two markers in a single pass; with
    // chained calls, a path containing "%2" would receive the reason in its middle.
    SCA_Prompt::Information(
        this, "Message",
        QString("The report cannot be saved to %1: %2.")
            .arg(SCA_ToShownQString(m_savePath->GetStored().c_str()), SCA_ToQString(reason.c_str())));
    // Puts the user at the field to correct; the 0 then keeps the dialog open.
    m_savePath->setFocus(Qt::OtherFocusReason);
    return 0;
}

int SCA_DupCommandTabO::UpdateTab(SCA_DupCommand* command)
{
    if (!command)
        return 1;
    const std::string title = m_title->GetStored();
    // A cleared title is not stored as empty; the default text takes its place and shows on the
    // next FillTab.
    command->SetReportTitle(title.empty() ? "Pelimor Analysis Report" : title.c_str());
    // The spin's lowest value is 1, so the cast to unsigned cannot wrap.
    command->SetMaxDupFileSet(static_cast<SCA_ULONG>(m_maxSets->value()));
    command->SetMaxDisplaySet(static_cast<SCA_ULONG>(m_displaySets->value()));
    command->SetShowUsers(m_showUsers->isChecked() ? 1 : 0);
    command->SetSaveReport(m_save->isChecked() ? 1 : 0);
    // Stored whether or not the box is ticked: a disabled control keeps its value, so switching
    // saving off does not lose the format, type or path. The mail row below works the same way.
    command->SetSaveReportFormat(SCA_DupControls::GetComboValue(m_saveFormat));
    command->SetSaveReportMode(SCA_DupControls::GetComboValue(m_saveMode));
    command->SetSaveReportFile(m_savePath->GetStored().c_str());
    command->SetSendReport(m_send->isChecked() ? 1 : 0);
    // Has to precede the SetFormat call below, which reads the new format back from the command.
    command->SetSendReportFormat(SCA_DupControls::GetComboValue(m_sendFormat));
    command->SetSendReportMode(SCA_DupControls::GetComboValue(m_sendMode));
    command->SetSendReportAddress(m_sendAddress->GetStored().c_str());
    // The options carry the mail's format too: one value, the combo's, once
    // the user chose one; a format left as it was keeps the options' own.
    m_emailOptions.SetFormat(command->GetSendReportFormat() == m_filledSendFormat ? m_filledOptionsFormat
                                                                                  : command->GetSendReportFormat());
    // Comes last, once the format in the page's options is settled; this is where choices made in
    // the mail options dialog reach the command.
    command->GetSendReportOptions()->SetContent(&m_emailOptions);
    return 1;
}
