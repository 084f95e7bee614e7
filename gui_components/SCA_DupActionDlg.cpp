/*
 * Edits one removal action: which file of a duplicate set counts as the original, what happens to
 * the others, and optional rules that limit the action. The constructor builds the controls,
 * FillDialog loads the action into them, and UpdateAction writes them back. Accept only checks the
 * input and closes the dialog, so the action stays unchanged until UpdateAction is called. The
 * combo handlers enable the path fields that the current choices need, and Validate requires text
 * in exactly those fields.
 */
#include "SCA_DupActionDlg.h"

#include "SCA_DefaultKeyFilter.h"
#include "SCA_DialogButtons.h"
#include "SCA_DupAction.h"
#include "SCA_DupControls.h"
#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_SearchRules.h"
#include "SCA_StatusLabel.h"
#include "SCA_StoredTextEdit.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>

namespace {

// Both forms of the editor: without and with the rule panel.
constexpr int kWidth = 480;
// The rule panel and its line share the 106 pixels between the two heights.
constexpr int kCompactHeight = 208;
constexpr int kRulesHeight = 314;

// Makes the label at the start of a row. A text 70 pixels wide gets 82, so the rows line up; one
// 95 pixels wide gets 95.
QLabel* MakeRowLabel(QWidget* parent, const char* text)
{
    auto* label = new QLabel(text, parent);
    // 82 pixels, or the text's own width where the font needs more: a row
    // label is never cut.
    label->setFixedSize(qMax(82, label->sizeHint().width()), 24);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

SCA_StoredTextEdit* MakePathEdit(QWidget* parent)
{
    // 4096 characters, and no more bytes than the action's field holds.
    auto* edit = new SCA_StoredTextEdit(parent, SCA_PATH_SIZE, 4096);
    edit->setFixedHeight(24);
    return edit;
}

// The small "..." button that opens a directory chooser for the path field beside it.
SCA_ToolButton* MakeChooser(QWidget* parent)
{
    auto* button = new SCA_ToolButton(parent);
    button->setText("...");
    button->setFixedSize(24, 24);
    button->setStyleSheet(SCA_DialogButtons::ChooserStyleSheet());
    return button;
}

// Narrows the combo's font, half a point at a time and no lower than 8
// points, until its longest entry fits the width: the dialog's fixed width
// would otherwise cut the match modes.
void FitComboFont(QComboBox* combo, int width)
{
    QFont font = combo->font();
    while (combo->sizeHint().width() > width && font.pointSizeF() > 8.0) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        combo->setFont(font);
    }
}

// Used both for enabling the destination field and for checking it, so the two cannot disagree. A
// new action type that takes a directory must be added here.
bool NeedsDestination(SCA_ULONG type)
{
    return type == SCA_DUP_ACTION_MOVE || type == SCA_DUP_ACTION_COMPRESS_MOVE;
}

} // namespace

// The dialog keeps the action's pointer without owning it, so the action must outlive the dialog.
// A null action is allowed: FillDialog and UpdateAction then do nothing.
SCA_DupActionDlg::SCA_DupActionDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* settings,
                                   SCA_DupAction* action)
    : QDialog(parent), m_config(config), m_user(user), m_action(action)
{
    m_status = 1;
    setModal(true);
    setWindowTitle("Duplicate Files Removal Action");
    // Close rows and narrow margins, so the rule form leaves the rule list
    // room for its rows within the dialog's fixed height.
    m_layout.setSpacing(2);
    m_layout.setContentsMargins(6, 4, 6, 6);
    setLayout(&m_layout);

    m_statusLabel = new SCA_StatusLabel(this);
    m_statusLabel->SetStatusString(3, "Select Duplicate Files Removal Action");
    m_layout.addWidget(m_statusLabel, 1);
    m_layout.addWidget(SCA_DupControls::MakeLine(this, 10));

    auto* originalRow = new QHBoxLayout;
    m_originalLabel = MakeRowLabel(this, "Original File:");
    m_originalMode = new QComboBox(this);
    m_originalMode->setFixedSize(164, 24);
    // The position of each entry is the stored mode: FillDialog sets the index from it and
    // UpdateAction saves the index. New entries must therefore follow the mode constants.
    m_originalMode->addItem(SCA_ThemeIcon(":/images/time_before_16px.png"), "Oldest File in Set");
    m_originalMode->addItem(SCA_ThemeIcon(":/images/time_16px.png"), "Newest File in Set");
    m_originalMode->addItem(SCA_ThemeIcon(":/images/folder_16px.png"), "Located in Directory");
    // Connected after the entries are added. The first entry moves the index from -1 to 0, which
    // would otherwise call the handler before m_location exists.
    connect(m_originalMode, &QComboBox::currentIndexChanged, this, &SCA_DupActionDlg::OriginalModeChanged);
    m_location = MakePathEdit(this);
    m_locationButton = MakeChooser(this);
    connect(m_locationButton, &QToolButton::clicked, this, &SCA_DupActionDlg::BrowseOriginalLocation);
    originalRow->addWidget(m_originalLabel);
    originalRow->addWidget(m_originalMode);
    originalRow->addWidget(m_location, 1);
    originalRow->addWidget(m_locationButton);
    m_layout.addLayout(originalRow);
    m_layout.addWidget(SCA_DupControls::MakeLine(this, 10));

    auto* actionRow = new QHBoxLayout;
    m_actionLabel = MakeRowLabel(this, "Removal Action:");
    m_actionType = new QComboBox(this);
    m_actionType->setFixedSize(164, 24);
    // Each entry carries its action type as item data, so this order is free to change, unlike
    // that of the original-file modes.
    const struct {
        const char* icon;
        const char* text;
        SCA_ULONG type;
    } types[] = {
        {":/images/link_16px.png", "Replace With Shortcuts", SCA_DUP_ACTION_SHORTCUT},
        {":/images/hard_link_16px.png", "Replace With Hard Links", SCA_DUP_ACTION_HARD_LINK},
        {":/images/file_move_16px.png", "Move To Directory", SCA_DUP_ACTION_MOVE},
        {":/images/gzip_file_16px.png", "Compress Duplicates", SCA_DUP_ACTION_COMPRESS},
        {":/images/gzip_move_16px.png", "Compress and Move To", SCA_DUP_ACTION_COMPRESS_MOVE},
        {":/images/file_delete_16px.png", "Delete Duplicates", SCA_DUP_ACTION_DELETE},
    };
    for (const auto& t : types)
        m_actionType->addItem(SCA_ThemeIcon(t.icon), t.text, QVariant::fromValue<quint32>(t.type));
    // The two row combos are one width, 164 pixels or what their longest
    // entry takes in the dialog's font ("Replace With Shortcuts"); the path
    // fields take what is left.
    const int comboWidth = qMax(164, qMax(m_originalMode->sizeHint().width(), m_actionType->sizeHint().width()));
    m_originalMode->setFixedWidth(comboWidth);
    m_actionType->setFixedWidth(comboWidth);
    // Connected once the entries are in, for the same reason as above: the handler uses m_value,
    // which is made just below.
    connect(m_actionType, &QComboBox::currentIndexChanged, this, &SCA_DupActionDlg::ActionTypeChanged);
    m_value = MakePathEdit(this);
    m_valueButton = MakeChooser(this);
    connect(m_valueButton, &QToolButton::clicked, this, &SCA_DupActionDlg::BrowseActionValue);
    actionRow->addWidget(m_actionLabel);
    actionRow->addWidget(m_actionType);
    actionRow->addWidget(m_value, 1);
    actionRow->addWidget(m_valueButton);
    m_layout.addLayout(actionRow);
    // 480 pixels, or what a row needs in the desktop's font: its label,
    // its combo, a path field of 120 pixels and the button.
    const QMargins rowMargins = m_layout.contentsMargins();
    // With a label of 82, combos of 164 and a spacing of 6, the row needs 12 + 82 + 164 + 120 + 24
    // + 18 = 420, so 480 stands. With combos of 260 it needs 516, and the dialog grows to that.
    m_width = qMax(kWidth, rowMargins.left() + rowMargins.right() + m_actionLabel->width() + comboWidth + 120 + 24 +
                               3 * actionRow->spacing());

    m_ruleLine = SCA_DupControls::MakeLine(this, 10);
    m_ruleLine->hide();
    m_layout.addWidget(m_ruleLine);
    // The panel gets the action's own rule set here, which is why later calls to it pass no rules.
    m_rules = new SCA_SearchRules(this, config, user, settings, action ? action->GetSelectRules() : nullptr,
                                  "Apply Action to Files Matching the Specified Rules", SCA_SearchRules::ALLOW_NESTED);
    m_rules->hide();
    m_layout.addWidget(m_rules, 1);
    m_layout.addWidget(SCA_DupControls::MakeLine(this, 10));

    auto* buttons = new QHBoxLayout;
    m_more = SCA_DialogButtons::MakeButton(this, "More Options ...", ":/images/show_more_16px.png");
    m_more->setMinimumWidth(114);
    connect(m_more, &QToolButton::clicked, this, &SCA_DupActionDlg::AdvancedOptions);
    m_matchMode = new QComboBox(this);
    m_matchMode->setFixedHeight(24);
    // The position of each entry is the stored select mode, as with the original-file modes.
    m_matchMode->addItem("Apply action when all files match the specified rules");
    m_matchMode->addItem("Apply action when any file matches the specified rules");
    m_matchMode->hide();
    m_ok = SCA_DupControls::MakeTextButton(this, "Ok", 60);
    connect(m_ok, &QToolButton::clicked, this, &SCA_DupActionDlg::Accept);
    m_cancel = SCA_DupControls::MakeTextButton(this, "Cancel", 60);
    connect(m_cancel, &QToolButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_more);
    buttons->addWidget(m_matchMode);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    m_layout.addLayout(buttons);
    new SCA_DefaultKeyFilter(this, m_ok);
    // The match modes share the row with "Ok" and "Cancel".
    const QMargins margins = m_layout.contentsMargins();
    // The larger of the two, since a button takes at least its minimum width.
    const int okWidth = qMax(m_ok->minimumWidth(), m_ok->sizeHint().width());
    const int cancelWidth = qMax(m_cancel->minimumWidth(), m_cancel->sizeHint().width());
    // Needs the final m_width. At 480 pixels, with both buttons 60 wide, the combo may take 480 -
    // 12 - 120 - 6 = 342.
    FitComboFont(m_matchMode,
                 m_width - margins.left() - margins.right() - okWidth - cancelWidth - 3 * m_layout.spacing());

    setFixedSize(m_width, kCompactHeight);
    m_cancel->setFocus(Qt::OtherFocusReason);
}

SCA_DupActionDlg::~SCA_DupActionDlg() = default;

// Switches to the taller form with the rules. There is no way back, as the button that leads here
// is hidden; its place in the row goes to the match mode combo.
void SCA_DupActionDlg::AdvancedOptions()
{
    setFixedSize(m_width, kRulesHeight);
    m_ruleLine->show();
    m_rules->show();
    m_more->hide();
    m_matchMode->show();
}

int SCA_DupActionDlg::FillDialog()
{
    if (!m_action)
        return 1;
    m_originalMode->setCurrentIndex(SCA_DupControls::ToInt(m_action->GetOriginalMode()));
    m_location->SetStored(m_action->GetOriginalLocation());
    // Looked up by item data. A type that is not in the list gives index -1, which leaves the
    // combo without a selection.
    m_actionType->setCurrentIndex(
        m_actionType->findData(QVariant::fromValue<quint32>(m_action->GetActionType()), Qt::UserRole));
    m_value->SetStored(m_action->GetActionValue());
    m_matchMode->setCurrentIndex(SCA_DupControls::ToInt(m_action->GetSelectMode()));
    m_rules->UpdateWidget();
    // Needed even though the combos have handlers: Qt sends no signal when the index does not
    // change. A mode of 0 on a fresh dialog would otherwise leave the location field enabled.
    UpdateControls();
    // An action that already has rules opens in the taller form, so they are not hidden behind the
    // button.
    if (m_action->GetSelectRules()->GetRuleCount() > 0)
        AdvancedOptions();
    return 1;
}

int SCA_DupActionDlg::UpdateControls()
{
    // The handlers ignore their argument and read the combo itself, so they can be called directly
    // as well as by signal.
    OriginalModeChanged(m_originalMode->currentIndex());
    ActionTypeChanged(m_actionType->currentIndex());
    return 1;
}

void SCA_DupActionDlg::OriginalModeChanged(int)
{
    // Compares a position with a mode constant, which relies on the order of the combo's entries.
    bool located = m_originalMode->currentIndex() == SCA_DUP_ORIGINAL_LOCATION;
    m_location->setEnabled(located);
    m_locationButton->setEnabled(located);
}

void SCA_DupActionDlg::ActionTypeChanged(int)
{
    // Only the enabled state changes. The text stays, so switching to another type and back loses
    // nothing.
    bool destination = NeedsDestination(SCA_DupControls::GetComboValue(m_actionType));
    m_value->setEnabled(destination);
    m_valueButton->setEnabled(destination);
}

void SCA_DupActionDlg::BrowseOriginalLocation()
{
    SCA_DupControls::ChooseDirectory(this, "Select Directory", m_location);
}

void SCA_DupActionDlg::BrowseActionValue()
{
    SCA_DupControls::ChooseDirectory(this, "Select Destination Directory", m_value);
}

// Stops at the first problem, tells the user and returns 0. A field is checked only when the
// current choice uses it, and only for being empty; whether the directory exists is not tested.
int SCA_DupActionDlg::Validate()
{
    if (m_originalMode->currentIndex() == SCA_DUP_ORIGINAL_LOCATION && m_location->text().isEmpty()) {
        SCA_Prompt::Information(this, "Message", "The original files location is empty.");
        return 0;
    }
    if (NeedsDestination(SCA_DupControls::GetComboValue(m_actionType)) && m_value->text().isEmpty()) {
        SCA_Prompt::Information(this, "Message", "The destination directory to move duplicates to is empty.");
        return 0;
    }
    return 1;
}

void SCA_DupActionDlg::Accept()
{
    // Runs before the other checks; when it refuses, the dialog stays open with the text as typed.
    if (SCA_StoredTextEdit::RefuseTooLong(this))
        return;
    if (Validate())
        QDialog::accept();
}

// The counterpart of FillDialog: a setting added to one needs its line in the other. Call it after
// the dialog was accepted, since it checks nothing itself.
int SCA_DupActionDlg::UpdateAction()
{
    if (!m_action)
        return 1;
    m_action->SetOriginalMode(SCA_DupControls::GetComboIndex(m_originalMode));
    // The texts of disabled fields are kept too: an action keeps a location
    // or destination it does not use at the moment.
    m_action->SetOriginalLocation(m_location->GetStored().c_str());
    // Saved from the item data, not the position, to match the lookup in FillDialog.
    m_action->SetActionType(SCA_DupControls::GetComboValue(m_actionType));
    m_action->SetActionValue(m_value->GetStored().c_str());
    m_action->SetSelectMode(SCA_DupControls::GetComboIndex(m_matchMode));
    // Also runs when the rule form was never opened, as the panel exists from the start and is
    // merely hidden.
    m_rules->UpdateSearchOperation();
    return 1;
}
