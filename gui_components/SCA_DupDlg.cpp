/*
 * Lets the user pick what one search command searches and change its options. The caller builds
 * the dialog, calls FillDialog to load the inputs, runs it, and calls UpdateCommand once it was
 * accepted. Until then the chosen inputs live in the inputs widget, whose change signal keeps the
 * header's description current. The options take another path: AdvancedOptions writes them
 * straight into the command given to the constructor.
 */
#include "SCA_DupDlg.h"

#include "SCA_ConfigObj.h"
#include "SCA_DefaultKeyFilter.h"
#include "SCA_DupCommand.h"
#include "SCA_DupCommandDlg.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupControls.h"
#include "SCA_GuiText.h"
#include "SCA_InputsWidget.h"
#include "SCA_Prompt.h"
#include "SCA_StatusLabel.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"

#include <QHBoxLayout>
#include <QIcon>

#include <cstdio>
#include <cstring>

namespace {

const char kTitle[] = "Search Duplicate Files";
const char kSelectText[] = "Select Disks or Directories to Search";

} // namespace

SCA_DupDlg::SCA_DupDlg(QWidget* parent, SPP_Config* config, SCA_DupConfigUser* user, SCA_ConfigObj* settings,
                       SCA_DupCommand* command, int saveMode)
    : QDialog(parent), m_config(config), m_user(user), m_settings(settings), m_command(command), m_saveMode(saveMode)
{
    setModal(true);
    setWindowIcon(SCA_ThemeIcon(":/images/pelmr_16px.png"));
    // A missing command and an empty name both fall back to the general title.
    const char* name = command ? command->GetName() : "";
    setWindowTitle(name && *name ? SCA_ToShownQString(name) : QString(kTitle));
    m_layout.setSpacing(8);
    setLayout(&m_layout);

    m_header = new SCA_StatusLabel(this);
    m_header->setFixedHeight(48);
    m_header->SetStatusString(3, kTitle);
    m_layout.addWidget(m_header, 1);
    m_layout.addSpacing(4);
    m_inputs = new SCA_InputsWidget(this, config, user, settings, "Search Disks, Directories and Network Shares", 0);
    connect(m_inputs, &SCA_InputsWidget::InputsChanged, this, &SCA_DupDlg::UpdateInputsDescription);
    m_layout.addWidget(m_inputs, 0);
    m_layout.addWidget(SCA_DupControls::MakeLine(this, 8));

    auto* buttons = new QHBoxLayout;
    m_action = SCA_DupControls::MakeTextButton(this, saveMode ? "Save" : "Search", saveMode ? 60 : 70);
    m_action->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_action->setIconSize(QSize(16, 16));
    m_action->setIcon(SCA_ThemeIcon(saveMode ? ":/images/save_16px.png" : ":/images/pelmr_16px.png"));
    connect(m_action, &QToolButton::clicked, this, &SCA_DupDlg::Accept);
    m_options = SCA_DupControls::MakeTextButton(this, "Options", 64);
    connect(m_options, &QToolButton::clicked, this, &SCA_DupDlg::AdvancedOptions);
    m_cancel = SCA_DupControls::MakeTextButton(this, "Cancel", 60);
    connect(m_cancel, &QToolButton::clicked, this, &QDialog::reject);
    new SCA_DefaultKeyFilter(this, m_action);
    buttons->addStretch(1);
    buttons->addWidget(m_action);
    buttons->addWidget(m_options);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_layout.addLayout(buttons);
    m_cancel->setFocus(Qt::OtherFocusReason);

    setFixedSize(420, 264);
}

SCA_DupDlg::~SCA_DupDlg() = default;

int SCA_DupDlg::FillDialog(SCA_DupCommand* command)
{
    if (command)
        m_inputs->FillWidget(command->GetInputs());
    // Called even without a command, so the header matches whatever the widget holds.
    UpdateInputsDescription();
    return 1;
}

int SCA_DupDlg::UpdateCommand(SCA_DupCommand* command)
{
    if (command)
        m_inputs->UpdateInputs(command->GetInputs());
    return 1;
}

// Builds the line in pieces, each with its own plural. 1 and 3 give "1 Directory, 3 Files Selected
// for Search"; 0 and 1 give "1 File Selected for Search", with no comma because the directory part
// is absent.
QString SCA_DupDlg::BuildInputsDescription(SCA_ULONG dirs, SCA_ULONG files)
{
    if (dirs == 0 && files == 0)
        return kSelectText;
    char text[272] = {};
    std::size_t used = 0;
    if (dirs > 0)
        used = static_cast<std::size_t>(
            std::snprintf(text, sizeof(text), SCA_FMT_UL " Director%s", dirs, dirs == 1 ? "y" : "ies"));
    // snprintf returns the length it wanted to write, which can exceed the buffer. Each later
    // piece therefore checks that used is still inside the array before it forms the pointer and
    // the remaining size.
    if (files > 0 && used < sizeof(text))
        used += static_cast<std::size_t>(std::snprintf(text + used, sizeof(text) - used, "%s" SCA_FMT_UL " File%s",
                                                       dirs > 0 ? ", " : "", files, files == 1 ? "" : "s"));
    if (used < sizeof(text))
        std::snprintf(text + used, sizeof(text) - used, " Selected for Search");
    return SCA_ToQString(text);
}

void SCA_DupDlg::UpdateInputsDescription()
{
    // The counts come from the widget's rows; no input is looked at on disk.
    SCA_ConfigObj servers("Servers");
    SCA_ULONG disks = 0, shares = 0, dirs = 0, files = 0;
    QString text = kSelectText;
    // Disks, shares and directories are shown as one number: 1 disk, 1 share and 2 directories
    // read "4 Directories". When the analysis returns 0, the prompt to select something stays.
    if (m_inputs->AnalyzeInputs(&servers, &disks, &shares, &dirs, &files))
        text = BuildInputsDescription(disks + shares + dirs, files);
    m_header->SetStatusString(m_inputs->HasInputs() ? 3 : 0, text.toUtf8().constData());
}

int SCA_DupDlg::Validate()
{
    if (m_inputs->HasInputs())
        return 1;
    SCA_Prompt::Information(this, "Message", "Select one or more disks, directories or network shares to search.");
    return 0;
}

void SCA_DupDlg::Accept()
{
    // A failed check leaves the dialog open. Accepting does not store the inputs; that is left to
    // the caller's UpdateCommand.
    if (Validate())
        QDialog::accept();
}

void SCA_DupDlg::AdvancedOptions()
{
    SCA_DupCommandDlg options(this, m_config, m_user, m_settings, m_command);
    options.FillDialog(m_command);
    // Confirmed options are in the command at once, so cancelling this dialog afterwards does not
    // take them back. Inputs still being edited here are not part of it.
    if (options.exec() == QDialog::Accepted)
        options.UpdateCommand(m_command);
}
