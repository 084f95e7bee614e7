/*
 * Shows a Pelimor server's duplicate search reports as a filterable list and opens the chosen one,
 * either in a results dialog here or in a separate viewer process. Requests made here pass through
 * Call, which logs in again where needed before running them, and the answer to the index request
 * lands in m_index. UpdateReportsView draws the rows from m_index alone, so changing a filter
 * costs no server traffic. Rows carry only a report id, which the opening methods use to look up
 * or download the report. FillDialog or RefreshView has to fetch the index before the list can
 * show anything.
 */
#include "SCA_DupReportsDlg.h"

#include "SCA_ClientRulesWriteBack.h"
#include "SCA_DefaultKeyFilter.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportLoader.h"
#include "SCA_DupResultsDlg.h"
#include "SCA_Escape.h"
#include "SCA_FindDialog.h"
#include "SCA_Format.h"
#include "SCA_GuiText.h"
#include "SCA_ListDlg.h"
#include "SCA_NetTransport.h"
#include "SCA_Path.h"
#include "SCA_PelimorInterface.h"
#include "SCA_ProgressDlgEx.h"
#include "SCA_Prompt.h"
#include "SCA_RefusalBox.h"
#include "SCA_Report.h"
#include "SCA_SearchCommand.h"
#include "SCA_SearchReport.h"
#include "SCA_SearchResultsDlg.h"
#include "SCA_SearchRuleSet.h"
#include "SCA_ServerDlgParts.h"
#include "SCA_ShellExecute.h"
#include "SCA_SummaryReportDlg.h"
#include "SCA_ThemeIcon.h"
#include "SCA_TimeFormat.h"
#include "SCA_Utf8Validator.h"
#include "SCA_WipeGuard.h"
#include "SPP_MainWindow.h"
#include "SPP_ReportFormat.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QToolButton>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

using sca_server_dlg::AddRowButton;
using sca_server_dlg::MakeLine;
using sca_server_dlg::SetupList;

namespace {

// Shared by the two small filter buttons beside the value field; the buttons of the lower row come
// from AddRowButton and do not use it.
const char kChooserStyle[] =
    "QToolButton { border: 1px solid #88A4B8; border-radius: 2px; background-color: qlineargradient(x1: 0, y1: 0, "
    "x2: 0, y2: 1, stop: 0.0 #f8fdff, stop: 0.5 #d8dddf, stop: 0.7 #d8dddf, stop: 1.0 #f8fdff); } "
    "QToolButton:hover { background-color: #f4f8fd; } QToolButton:disabled { background-color: #d0d0d0; border: "
    "1px solid #a0a0a0; }";

// Builds one of the two sunken count fields of the button row. The height is fixed but the width
// is not, as the caller adds both with a stretch of 1 and they split the room the buttons leave.
QLabel* CountLabel(QWidget* parent, const char* text)
{
    auto* l = new QLabel(text, parent);
    l->setFixedHeight(22);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

// Fills a menu with one entry per summary format. The prefix lets two menus share the list: the
// Save Summary button passes "To ", while the context menu passes an empty one because its submenu
// title already ends in "To".
void AddSummaryEntries(QMenu* menu, SCA_DupReportsDlg* dialog, const char* prefix)
{
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_SUMMARY)) {
        QAction* a = menu->addAction(SCA_ThemeIcon(f->icon), QString::fromUtf8(prefix) + f->menuText);
        // The code is copied into the lambda by value, so a later click does not depend on the
        // loop's table pointer. Naming the dialog as the connection's context drops the connection
        // when the dialog is destroyed.
        const SCA_ULONG code = f->code;
        QObject::connect(a, &QAction::triggered, dialog, [dialog, code] { dialog->SaveSummaryReport(code); });
    }
}

// Widest the inputs column grows to fit its texts.
constexpr int kInputsMaxWidth = 160;

// The id of a row: column 0's user-role data.
SCA_ULONG RowId(QTreeWidgetItem* row)
{
    // A null row gives SCA_NONE, so callers may pass currentItem() of an empty list. The id is
    // written by UpdateReportsView under the same column and role; the two must change together.
    return row ? row->data(0, Qt::UserRole).toUInt() : SCA_NONE;
}

} // namespace

// ---------------------------------------------------------------------------

SCA_DupReportsView::SCA_DupReportsView(QWidget* parent, SCA_DupReportsDlg* dialog)
    : QTreeWidget(parent), m_dialog(dialog)
{
}

// The view builds no menu itself: it hands the event to its dialog, which owns the commands the
// menu offers. Without a dialog a right click does nothing.
void SCA_DupReportsView::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_dialog)
        m_dialog->ContextMenuEvent(event);
}

// ---------------------------------------------------------------------------

SCA_DupReportsDlg::SCA_DupReportsDlg(QWidget* parent, SPP_Config* config, SCA_DupConfigUser* user,
                                     SCA_DupConfigUser* clientUser, SCA_ConfigObj* params, const char* configName,
                                     SCA_PelimorInterface* server, const char* serverHostName)
    : QDialog(parent), m_parentWindow(parent), m_config(config), m_user(user), m_clientUser(clientUser),
      m_params(params), m_server(server), m_index(config, user, params)
{
    // Kept as a copy because BuildDetachedArgs passes it to a viewer started much later. A null
    // name becomes "pelmr", and a name longer than the array is cut by snprintf, still terminated.
    std::snprintf(m_configName, sizeof(m_configName), "%s", configName ? configName : "pelmr");
    // Call sends its work through m_runner, and this default hands it to m_ownCall. Replacing
    // m_runner changes how the requests are run without touching the methods that make them; an
    // empty one makes Call run them in place.
    m_runner = [this](const std::function<int()>& call) { return m_ownCall.Run(call); };
    // A request that lasts shows the wait window; its Cancel ends the wait,
    // which closes the connection: the next request logs in again.
    m_ownCall.SetCanceller(
        [server] {
            if (server)
                server->GetNetTransport()->Interrupt();
        },
        [server] {
            if (server)
                server->GetNetTransport()->ClearInterrupt();
        });

    // Without a parent the dialog is a window of its own, so it also gets a minimize button; as a
    // child it gets only the maximize button.
    Qt::WindowFlags flags = windowFlags() | Qt::WindowMaximizeButtonHint;
    if (!parent)
        flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
    setModal(true);
    setSizeGripEnabled(true);
    setWindowTitle(QString("Duplicate Files Search Reports @ %1").arg(SCA_ToShownQString(serverHostName)));

    // Has to exist before CreateReportsView, which adds the list to this layout itself. The order
    // of the add calls below is the order on screen: filter bar, line, list, line, buttons.
    m_mainLayout = new QVBoxLayout(this);

    auto* filterBar = new QHBoxLayout();
    m_fieldCombo = new QComboBox(this);
    m_fieldCombo->setFixedSize(153, 24);
    const struct {
        const char* text;
        const char* icon;
        SCA_ULONG code;
    } fields[] = {
        {"Command Name", ":/images/text_16px.png", SCA_DUP_COLUMN_LABEL},
        {"Report Title", ":/images/attr_16px.png", SCA_DUP_COLUMN_TITLE},
        {"Report Date", ":/images/date_16px.png", SCA_DUP_COLUMN_DATE},
        {"Report Time", ":/images/time_16px.png", SCA_DUP_COLUMN_TIME},
        {"Report ID", ":/images/select_16px.png", SCA_DUP_COLUMN_GLOBAL_ID},
        {"Host Name", ":/images/system_16px.png", SCA_DUP_COLUMN_HOST},
        {"Input Dirs", ":/images/folder_16px.png", SCA_DUP_COLUMN_INPUT},
    };
    // Each entry carries its column code as item data, and UpdateReportsView and SelectFilter read
    // that code rather than the index. Entries can therefore be reordered freely, but one added
    // without a code would filter by column 0.
    for (const auto& f : fields)
        m_fieldCombo->addItem(SCA_ThemeIcon(f.icon), f.text, QVariant::fromValue<uint>(f.code));
    m_operatorCombo = new QComboBox(this);
    m_operatorCombo->setFixedSize(134, 24);
    // The match code travels as item data, as with the fields. "Equals" comes first and so is the
    // operator in force when the dialog opens.
    m_operatorCombo->addItem("Equals", QVariant::fromValue<uint>(SCA_DUP_MATCH_EQUALS));
    m_operatorCombo->addItem("Contains", QVariant::fromValue<uint>(SCA_DUP_MATCH_CONTAINS));
    m_operatorCombo->addItem("Begins With", QVariant::fromValue<uint>(SCA_DUP_MATCH_BEGINS));
    m_operatorCombo->addItem("Ends With", QVariant::fromValue<uint>(SCA_DUP_MATCH_ENDS));
    m_valueEdit = new QLineEdit(this);
    m_valueEdit->setFixedHeight(24);
    m_valueEdit->setMaxLength(SCA_REPORTS_FILTER_MAX_CHARS);
    // The value goes whole into a buffer of 260 bytes: a longer UTF-8 form is
    // refused as typed or pasted, never cut.
    SCA_Utf8Validator::Limit(m_valueEdit, SCA_REPORTS_FILTER_MAX_BYTES + 1, SCA_REPORTS_FILTER_MAX_CHARS);
    m_selectButton = new QToolButton(this);
    m_selectButton->setFixedSize(24, 24);
    m_selectButton->setToolTip("Select Report Filter");
    m_selectButton->setIcon(SCA_ThemeIcon(":/images/select_16px.png"));
    m_resetButton = new QToolButton(this);
    m_resetButton->setFixedSize(24, 24);
    m_resetButton->setToolTip("Reset Report Filter");
    m_resetButton->setIcon(SCA_ThemeIcon(":/images/clear_16px.png"));
    for (QToolButton* b : {m_selectButton, m_resetButton}) {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(16, 16));
        b->setStyleSheet(kChooserStyle);
    }
    filterBar->addWidget(m_fieldCombo);
    filterBar->addWidget(m_operatorCombo);
    filterBar->addWidget(m_valueEdit, 1);
    filterBar->addWidget(m_selectButton);
    filterBar->addWidget(m_resetButton);
    m_mainLayout->addLayout(filterBar);
    m_mainLayout->addWidget(MakeLine(this), 1);
    CreateReportsView();
    m_mainLayout->addWidget(MakeLine(this));

    auto* buttonBar = new QHBoxLayout();
    m_searchButton = AddRowButton(buttonBar, this, "Search", 68, ":/images/search_16px.png");
    connect(m_searchButton, &QToolButton::clicked, this, &SCA_DupReportsDlg::SearchFiles);

    m_analyzeButton = AddRowButton(buttonBar, this, "Analyze", 74, ":/images/chart_16px.png");
    auto* analyzeMenu = new QMenu(m_analyzeButton);
    connect(analyzeMenu->addAction(SCA_ThemeIcon(":/images/system_16px.png"), "Duplicate Files Per Host ..."),
            &QAction::triggered, this, &SCA_DupReportsDlg::AnalyzeHosts);
    connect(analyzeMenu->addAction(SCA_ThemeIcon(":/images/user_16px.png"), "Duplicate Files Per User ..."),
            &QAction::triggered, this, &SCA_DupReportsDlg::AnalyzeUsers);
    connect(analyzeMenu->addAction(SCA_ThemeIcon(":/images/history_16px.png"), "Duplicate Files History ..."),
            &QAction::triggered, this, &SCA_DupReportsDlg::AnalyzeHistory);
    analyzeMenu->addSeparator();
    // The same helper fills the chart entries of the context menu, so both places offer the same
    // list.
    FillChartsMenu(analyzeMenu->addMenu(SCA_ThemeIcon(":/images/disk_space_16px.png"), "View Disk Space Usage By"));
    m_analyzeButton->setMenu(analyzeMenu);

    m_summaryButton = AddRowButton(buttonBar, this, "Save Summary", 106, ":/images/reports_16px.png");
    auto* summaryMenu = new QMenu(m_summaryButton);
    AddSummaryEntries(summaryMenu, this, "To ");
    m_summaryButton->setMenu(summaryMenu);

    m_exportButton = AddRowButton(buttonBar, this, "Export", 68, ":/images/save_16px.png");
    auto* exportMenu = new QMenu(m_exportButton);
    FillExportMenu(exportMenu);
    // One connection serves the whole menu: QMenu passes on the triggered action, and
    // ExportReports receives it with the format code FillExportMenu stored in its data. The
    // overload must be named because ExportReports has more than one form.
    connect(exportMenu, &QMenu::triggered, this, qOverload<QAction*>(&SCA_DupReportsDlg::ExportReports));
    m_exportButton->setMenu(exportMenu);

    m_importButton = AddRowButton(buttonBar, this, "Import", 68, ":/images/add_blue_16px.png");
    connect(m_importButton, &QToolButton::clicked, this, &SCA_DupReportsDlg::ImportReports);

    m_deleteButton = AddRowButton(buttonBar, this, "Delete", 60, nullptr);
    auto* deleteMenu = new QMenu(m_deleteButton);
    connect(deleteMenu->addAction(SCA_ThemeIcon(":/images/dir_16px.png"), "Archive Old Reports ..."),
            &QAction::triggered, this, &SCA_DupReportsDlg::ArchiveOldReports);
    deleteMenu->addSeparator();
    connect(deleteMenu->addAction(SCA_ThemeIcon(":/images/clear_16px.png"), "Delete Old Reports"), &QAction::triggered,
            this, &SCA_DupReportsDlg::DeleteOldReports);
    connect(deleteMenu->addAction(SCA_ThemeIcon(":/images/close_16px.png"), "Delete All Reports"), &QAction::triggered,
            this, &SCA_DupReportsDlg::DeleteAllReports);
    m_deleteButton->setMenu(deleteMenu);
    // These four buttons have no clicked handler; InstantPopup opens the menu on a press anywhere
    // on the button, so no press is left without effect.
    for (QToolButton* b : {m_analyzeButton, m_summaryButton, m_exportButton, m_deleteButton})
        b->setPopupMode(QToolButton::InstantPopup);

    m_reportsLabel = CountLabel(this, "Reports:");
    buttonBar->addWidget(m_reportsLabel, 1);
    m_displayedLabel = CountLabel(this, "Displayed:");
    buttonBar->addWidget(m_displayedLabel, 1);
    m_refreshButton = AddRowButton(buttonBar, this, "Refresh", 60, nullptr);
    connect(m_refreshButton, &QToolButton::clicked, this, &SCA_DupReportsDlg::RefreshView);
    m_closeButton = AddRowButton(buttonBar, this, "Close", 60, nullptr);
    connect(m_closeButton, &QToolButton::clicked, this, &SCA_DupReportsDlg::reject);
    new SCA_DefaultKeyFilter(this, nullptr);

    m_mainLayout->addLayout(buttonBar);

    // Connected only after the combos are filled. Adding the first item to an empty QComboBox
    // moves its index from -1 to 0 and emits currentIndexChanged, which would call
    // UpdateReportsView before the view and the count labels exist.
    connect(m_fieldCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &SCA_DupReportsDlg::FilterModeChanged);
    connect(m_operatorCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &SCA_DupReportsDlg::FilterOperatorChanged);
    connect(m_valueEdit, &QLineEdit::returnPressed, this, &SCA_DupReportsDlg::FilterReports);
    connect(m_selectButton, &QToolButton::clicked, this, &SCA_DupReportsDlg::SelectFilter);
    connect(m_resetButton, &QToolButton::clicked, this, &SCA_DupReportsDlg::ResetFilter);

    m_closeButton->setFocus();
    // Wide enough for a row whose results carry a mark beside inputs of
    // some length; a narrower window scrolls its list.
    resize(960, 396);
    setMinimumSize(840, 396);
}

SCA_DupReportsDlg::~SCA_DupReportsDlg()
{
    // A std::string frees its memory without clearing it, so the password has to be wiped before
    // the member is destroyed.
    SCA_Wipe(m_connectPassword);
}

// Gives the dialog its own login data, which from then on takes the place of the client user's in
// ConnectionLogin, BuildDetachedArgs and OpenReportDetached. Null texts are stored as empty ones
// and still count as set: the client user is not asked for a single absent field.
void SCA_DupReportsDlg::SetConnection(const char* host, SCA_ULONG port, const char* user, const char* password)
{
    // The old password is wiped before the assignment below, since assigning may reuse the buffer
    // and leave the tail of a longer old text, or move to a new one and leave it all behind.
    SCA_Wipe(m_connectPassword);
    m_connectHost = host ? host : "";
    m_connectPort = port;
    m_connectUser = user ? user : "";
    m_connectPassword = password ? password : "";
    m_haveConnection = true;
}

// Builds the list once, with no rows. Column 0 has no heading: it shows the report's icon and
// holds its id for RowId.
void SCA_DupReportsDlg::CreateReportsView()
{
    m_view = new SCA_DupReportsView(this, this);
    SetupList(m_view, QAbstractItemView::ExtendedSelection);
    // Commands and inputs that do not fit keep both ends: two inputs under
    // one parent never read alike.
    m_view->setTextElideMode(Qt::ElideMiddle);
    m_view->setColumnCount(8);
    m_view->setHeaderLabels({"", "Date", "Time", "Command", "Host", "Inputs", "Results", "Title"});
    // Starting widths in pixels, one per heading above. For the date, time, inputs and results
    // columns they are also lower bounds, as UpdateReportsView widens those and does not make them
    // narrower.
    const int widths[] = {22, 72, 60, 120, 80, 80, 140, 80};
    for (int i = 0; i < 8; ++i)
        m_view->setColumnWidth(i, widths[i]);
    // A text too long for its column keeps both ends: inputs under one
    // parent differ at their ends, which a cut at the right would hide (the
    // whole text is in the cell's tooltip).
    m_view->setTextElideMode(Qt::ElideMiddle);
    connect(m_view, &QTreeWidget::itemDoubleClicked, this, &SCA_DupReportsDlg::ItemClicked);
    m_mainLayout->addWidget(m_view);
}

// Finds a button by its visible text, searching nested children too. The first match wins, and an
// unknown text gives null. The filter's two icon buttons have no text and cannot be told apart
// this way.
QToolButton* SCA_DupReportsDlg::GetButton(const char* text) const
{
    for (QToolButton* b : findChildren<QToolButton*>())
        if (b->text() == QString::fromUtf8(text))
            return b;
    return nullptr;
}

SCA_ClientRulesWriteBack::Login SCA_DupReportsDlg::ConnectionLogin() const
{
    // The server the dialog shows, as a detached viewer would log in to it.
    SCA_ClientRulesWriteBack::Login login;
    // Each field is chosen in the same order: the data given to SetConnection, then the client
    // user, then an empty text or port 0. All four must follow the same source, or the login would
    // mix the host of one with the password of another.
    login.host = m_haveConnection ? m_connectHost : m_clientUser ? m_clientUser->GetConnectHostName() : "";
    login.port = static_cast<SCA_USHORT>(m_haveConnection ? m_connectPort
                                         : m_clientUser   ? m_clientUser->GetConnectControlPort()
                                                          : 0);
    login.user = m_haveConnection ? m_connectUser : m_clientUser ? m_clientUser->GetConnectUserName() : "";
    login.password = m_haveConnection ? m_connectPassword : m_clientUser ? m_clientUser->GetConnectPassword() : "";
    return login;
}

// Runs one server request and returns its result, or 0 without running it when the login cannot be
// restored. In that case m_loginFailure holds the reason; otherwise it is empty. With no server
// the login step is skipped and the call runs as it is.
int SCA_DupReportsDlg::Call(const std::function<int()>& call)
{
    // A cancelled transfer closes the connection (its wait is interrupted),
    // and the server may have closed it meanwhile (a restart, its idle
    // limit): the next request logs in again first, on the call's thread.
    SCA_PelimorInterface* server = m_server;
    // Collected before the work is handed over, so members and the client user are read on the GUI
    // thread. The lambda below holds references to this local and to the caller's function, so a
    // runner must not return until the lambda has finished.
    const SCA_ClientRulesWriteBack::Login login = ConnectionLogin();
    m_loginFailure.clear();
    // Read on the GUI thread once the call has ended.
    std::string* loginFailure = &m_loginFailure;
    auto loggedIn = [server, &login, &call, loginFailure] {
        QString why;
        // KeepLoggedIn wants a runner for its own steps. This code is already inside m_runner, so
        // the steps are run in place rather than sent through it a second time.
        auto direct = [](const std::function<int()>& step) { return step(); };
        // The reason is stored through the pointer because RefreshView shows it to the user; the
        // log line below carries host and port as well. Returning 0 here looks to the caller just
        // like a failed request, so m_loginFailure is what tells the two apart.
        if (server && !SCA_ClientRulesWriteBack::KeepLoggedIn(server, direct, login, &why)) {
            *loginFailure = "cannot log in again - " + why.toStdString();
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportsDlg::Call: Cannot log in again to Pelimor Server @ %s:%u - %s",
                       SCA_ShownName(login.host.c_str()).c_str(), static_cast<unsigned>(login.port),
                       why.toUtf8().constData());
            return 0;
        }
        return call();
    };
    return m_runner ? m_runner(loggedIn) : loggedIn();
}

int SCA_DupReportsDlg::KeepLoggedIn()
{
    // The request itself does nothing and returns 1, so the result depends only on the login step
    // of Call. LoadReport uses this before it starts a loader, whose download does not go through
    // Call.
    return Call([] { return 1; });
}

// Refills m_index from the server and returns 0 on failure. It does not touch the list: the caller
// decides whether to redraw, so a failed fetch need not cost the user the rows already shown.
int SCA_DupReportsDlg::FetchIndex()
{
    if (!m_server)
        return 0;
    SCA_PelimorInterface* server = m_server;
    SCA_DupReportIndex* index = &m_index;
    // The database's reports come beside the files: "delete old reports"
    // weighs both stores.
    return Call([server, index] {
        SCA_ULONG status = 0;
        return server->GetReportIndexOfBothStores(&status, index);
    });
}

// The first filling of the dialog. A failure is only logged and returned, leaving it to the caller
// to tell the user, whereas RefreshView shows the failure itself.
int SCA_DupReportsDlg::FillDialog()
{
    if (!FetchIndex()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportsDlg::FillDialog: cannot get report index");
        return 0;
    }
    UpdateReportsView();
    return 1;
}

void SCA_DupReportsDlg::RefreshView()
{
    // The rows point at entries by id only, so a failed request leaves the
    // list as it was and still valid. The failure is told at once, over
    // this dialog.
    SCA_RefusalBox refusal(this);
    if (!FetchIndex()) {
        // A failed login is looked at first, because then the request never ran and the server's
        // last reason would belong to something else. Otherwise the text depends on whether the
        // server answered: its own reason if it did, the no-answer text if not.
        std::string why = m_loginFailure;
        if (why.empty() && m_server)
            why = m_server->WasAnswered() ? m_server->GetLastReason() : m_server->NoAnswerText();
        refusal.ShowText(SCA_WithReason("Cannot get the reports of the server", why));
        return;
    }
    UpdateReportsView();
}

// Reads the filter field into a C string and returns 1, or returns 0 with an empty string if the
// value does not fit whole. An empty field is a success and means no filter.
int SCA_DupReportsDlg::GetFilterValue(char* buffer, SCA_ULONG size) const
{
    if (!buffer || !size)
        return 0;
    buffer[0] = 0;
    QString text = m_valueEdit->text();
    // The field holds the shown form of names: a picked value reads back as
    // its bytes, a typed \xE9 as that byte.
    const std::string value = SCA_ReadShownName(text.toUtf8().toStdString());
    // Characters are counted on the shown text and bytes on the value read back from it, as the
    // two lengths differ. The last size test leaves room for the terminator: with a buffer of 8, a
    // value of 7 bytes passes and one of 8 is refused. A NUL inside the value would end the C
    // string early and filter by its front part only, so it is refused as well.
    if (text.size() > SCA_REPORTS_FILTER_MAX_CHARS || value.size() > SCA_REPORTS_FILTER_MAX_BYTES ||
        value.size() >= size || value.find('\0') != std::string::npos)
        return 0;
    std::memcpy(buffer, value.data(), value.size());
    buffer[value.size()] = 0;
    return 1;
}

// Rebuilds the rows from m_index under the current field, operator and value, without a server
// request. All rows are dropped first, so selection and current item are lost and any
// QTreeWidgetItem pointer kept from before is dangling.
int SCA_DupReportsDlg::UpdateReportsView()
{
    SCA_ULONG op = m_operatorCombo->currentData(Qt::UserRole).toUInt();
    SCA_ULONG field = m_fieldCombo->currentData(Qt::UserRole).toUInt();
    m_view->clear();
    char value[SCA_REPORTS_FILTER_MAX_BYTES + 1];
    if (!GetFilterValue(value, sizeof(value))) {
        SCA_Prompt::Information(this, "Message", "The filter value is too long.");
        return 0;
    }
    SCA_List<SCA_DupReportInfo*> shown;
    // The second argument switches the filter on only for a non-empty value. With an empty field
    // every operator therefore shows all reports, instead of "Equals" looking for an empty text.
    if (!m_index.FilterReports(0, value[0] ? 1 : 0, field, op, value, &shown))
        return 0;
    QIcon icon = SCA_ThemeIcon(":/images/pelmr_16px.png");
    // A report that is not complete is told at a glance, its mark beside its
    // results.
    QIcon partial = SCA_ThemeIcon(":/images/warning_16px.png");
    QList<QTreeWidgetItem*> rows;
    char size[64];
    for (auto& item : shown) {
        SCA_DupReportInfo* e = item.element;
        auto* row = new QTreeWidgetItem();
        row->setIcon(0, e->GetPartialMark() ? partial : icon);
        // Only the id is stored, not the entry's pointer. A later fetch may replace the entries in
        // m_index while these rows are still on screen.
        row->setData(0, Qt::UserRole, QVariant::fromValue<uint>(e->GetReportId()));
        row->setText(1, QString::fromLatin1(e->GetDate()));
        row->setText(2, QString::fromLatin1(e->GetTime()));
        row->setText(3, SCA_ToShownQString(e->GetLabel()));
        row->setText(4, SCA_ToShownQString(e->GetHostName()));
        row->setText(5, SCA_ToShownQString(e->GetInputDescription()));
        SCA_FormatSize(e->GetDiskSpace(), size, sizeof(size));
        // Gives texts such as "1 Duplicate, " or "3 Duplicates, " followed by the formatted size;
        // 0 takes the plural too. A partial report gets its mark in brackets at the end, so the
        // mark counts when the column is widened below.
        QString result = QString("%1 Duplicate%2, %3")
                             .arg(e->GetDupFiles())
                             .arg(e->GetDupFiles() == 1 ? "" : "s")
                             .arg(QString::fromUtf8(size));
        if (const char* mark = e->GetPartialMark())
            result += QString(" [%1]").arg(QString::fromLatin1(mark));
        row->setText(6, result);
        row->setText(7, SCA_ToShownQString(e->GetReportTitle()));
        // A text its column shows cut is read whole in its tooltip.
        for (int column : {3, 4, 5, 6, 7})
            row->setToolTip(column, row->text(column));
        if (const char* mark = e->GetPartialMark())
            row->setToolTip(0, QString::fromLatin1(mark));
        rows.push_back(row);
    }
    m_view->addTopLevelItems(rows);
    // Dates, times and results are never shown cut: their columns widen to
    // the longest text. The inputs widen too, up to a bound that leaves the
    // title its room; the others keep their widths and show an ellipsis.
    for (int column : {1, 2, 5, 6}) {
        // The width before the fit is a lower bound, which keeps a column the user dragged wider.
        // For the inputs, a width of 80 with texts needing 300 ends at 160; a column dragged to
        // 220 stays at 220, since the larger of the old width and the limit wins.
        int before = m_view->columnWidth(column);
        m_view->resizeColumnToContents(column);
        if (m_view->columnWidth(column) < before)
            m_view->setColumnWidth(column, before);
        if (column == 5 && m_view->columnWidth(column) > kInputsMaxWidth)
            m_view->setColumnWidth(column, std::max(before, kInputsMaxWidth));
    }
    // The first label counts everything in the index, the second only the rows that passed the
    // filter, so a difference tells the user that a filter is hiding reports.
    m_reportsLabel->setText(QString("Reports: %1").arg(m_index.Count()));
    m_displayedLabel->setText(QString("Displayed: %1").arg(rows.size()));
    return 1;
}

void SCA_DupReportsDlg::FilterModeChanged(int)
{
    // The value belonged to the column chosen before, such as a date that would match nothing
    // among host names, so it is dropped and the full list returns. Clearing the field does not
    // emit returnPressed, hence the explicit update.
    m_valueEdit->clear();
    UpdateReportsView();
}

void SCA_DupReportsDlg::FilterOperatorChanged(int)
{
    m_valueEdit->clear();
    UpdateReportsView();
}

void SCA_DupReportsDlg::FilterReports()
{
    UpdateReportsView();
}

void SCA_DupReportsDlg::ResetFilter()
{
    m_valueEdit->clear();
    UpdateReportsView();
}

// Offers the values that the chosen column holds in m_index and filters by the one picked.
// Cancelling leaves filter and list untouched. The operator is not changed: a value picked while
// "Contains" is set also shows reports that merely contain it.
void SCA_DupReportsDlg::SelectFilter()
{
    SCA_ULONG field = m_fieldCombo->currentData(Qt::UserRole).toUInt();
    SCA_ConfigObj values("FilterValues");
    if (!m_index.FillFilterValues(0, field, &values, 0))
        return;
    const char* title = "Select Filter Value";
    const char* icon = ":/images/profile_16px.png";
    // Only the title and icon of the list depend on the column. The report id has no case of its
    // own and keeps the general title set above.
    switch (field) {
    case SCA_DUP_COLUMN_LABEL: title = "Select Command Name"; break;
    case SCA_DUP_COLUMN_TITLE:
        title = "Select Report Title";
        icon = ":/images/filter_16px.png";
        break;
    case SCA_DUP_COLUMN_HOST:
        title = "Select Host Name";
        icon = ":/images/system_16px.png";
        break;
    case SCA_DUP_COLUMN_DATE:
        title = "Select Report Date";
        icon = ":/images/date_16px.png";
        break;
    case SCA_DUP_COLUMN_TIME:
        title = "Select Report Time";
        icon = ":/images/time_16px.png";
        break;
    case SCA_DUP_COLUMN_INPUT:
        title = "Select Input Dirs";
        icon = ":/images/folder_16px.png";
        break;
    default: break;
    }
    SCA_ListDlg dialog(this, title, icon);
    dialog.UpdateDialog(&values);
    if (dialog.exec() != QDialog::Accepted)
        return;
    char value[SCA_NAME_SIZE];
    if (!dialog.GetData(value, sizeof(value)))
        return;
    // A stored value longer than the edit takes is refused whole.
    if (!SCA_Utf8Validator::SetWhole(m_valueEdit, SCA_ToShownQString(value))) {
        SCA_Prompt::Information(this, "Message", "The filter value is too long.");
        return;
    }
    UpdateReportsView();
}

int SCA_DupReportsDlg::ScreenCount() const
{
    // A positive override replaces the number of screens Qt reports, so the menu for several
    // monitors can be built on a machine with one; 0 or less means the real count.
    return m_screenCountOverride > 0 ? m_screenCountOverride : static_cast<int>(QGuiApplication::screens().size());
}

// Fills the Export button's menu and the context menu's export submenu alike. Entries have no
// connection of their own: the format code sits in the action's data, and the caller must connect
// the menu's triggered signal.
void SCA_DupReportsDlg::FillExportMenu(QMenu* menu)
{
    if (!menu)
        return;
    auto add = [menu](const char* icon, const char* text, SCA_ULONG code) {
        QAction* a = menu->addAction(SCA_ThemeIcon(icon), text);
        a->setData(QVariant::fromValue<uint>(code));
    };
    // The product's own file leads, under the product's name and icon.
    add(":/images/pelmr_16px.png", "Pelimor Format ...", SPP_REPORT_BKR);
    menu->addSeparator();
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_EXPORT))
        add(f->icon, f->menuText, f->code);
}

// Builds a fresh menu on each call, so the monitor entries follow the screens present at that
// moment. It is a child of the dialog, yet the caller should delete it after use, or menus would
// pile up until the dialog closes.
QMenu* SCA_DupReportsDlg::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    connect(menu->addAction(SCA_ThemeIcon(":/images/options_16px.png"), "Open Report ..."), &QAction::triggered, this,
            &SCA_DupReportsDlg::OpenReport);
    int screens = ScreenCount();
    if (screens < 2) {
        connect(menu->addAction(SCA_ThemeIcon(":/images/display_16px.png"), "Open Detached ..."), &QAction::triggered,
                this, qOverload<>(&SCA_DupReportsDlg::OpenReportDetached));
    } else {
        menu->addSeparator();
        auto* group = new QActionGroup(menu);
        // The text counts from 1 while the data counts from 0: "Monitor 2" carries 1, which is
        // what reaches the viewer after "-screen". With fewer than two screens the single entry
        // calls the form without arguments, which passes -1 for no choice.
        for (int i = 0; i < screens; ++i) {
            QAction* a = menu->addAction(SCA_ThemeIcon(":/images/display_16px.png"),
                                         QString("Open Detached on Monitor %1").arg(i + 1));
            a->setData(i);
            group->addAction(a);
        }
        connect(group, &QActionGroup::triggered, this, qOverload<QAction*>(&SCA_DupReportsDlg::OpenReportDetached));
    }
    menu->addSeparator();
    connect(menu->addAction(SCA_ThemeIcon(":/images/search_16px.png"), "Search Files In Reports ..."),
            &QAction::triggered, this, &SCA_DupReportsDlg::SearchFiles);
    menu->addSeparator();
    FillChartsMenu(menu->addMenu(SCA_ThemeIcon(":/images/disk_space_16px.png"), "View Disk Space Usage By"));
    QMenu* perHost = menu->addMenu(SCA_ThemeIcon(":/images/system_16px.png"), "View Disk Space Per Host");
    FillFilterMenu(perHost);
    // The submenu's signal is connected, not its actions, so the same FillFilterMenu entries can
    // serve both the host and the share view; which slot runs tells them apart.
    connect(perHost, &QMenu::triggered, this, &SCA_DupReportsDlg::ViewSpaceByHostMenuTriggered);
    QMenu* perShare = menu->addMenu(SCA_ThemeIcon(":/images/network_drive_16px.png"), "View Disk Space Per Share");
    FillFilterMenu(perShare);
    connect(perShare, &QMenu::triggered, this, &SCA_DupReportsDlg::ViewSpaceByShareMenuTriggered);
    AddSummaryEntries(menu->addMenu(SCA_ThemeIcon(":/images/reports_16px.png"), "Save Summary Report To"), this, "");
    menu->addSeparator();
    QMenu* exportMenu = menu->addMenu(SCA_ThemeIcon(":/images/save_16px.png"), "Export Reports To");
    FillExportMenu(exportMenu);
    connect(exportMenu, &QMenu::triggered, this, qOverload<QAction*>(&SCA_DupReportsDlg::ExportReports));
    connect(menu->addAction(SCA_ThemeIcon(":/images/add_blue_16px.png"), "Import Reports ..."), &QAction::triggered,
            this, &SCA_DupReportsDlg::ImportReports);
    menu->addSeparator();
    connect(menu->addAction(SCA_ThemeIcon(":/images/dir_16px.png"), "Archive Old Reports ..."), &QAction::triggered,
            this, &SCA_DupReportsDlg::ArchiveOldReports);
    connect(menu->addAction(SCA_ThemeIcon(":/images/clear_16px.png"), "Delete Old Reports"), &QAction::triggered, this,
            &SCA_DupReportsDlg::DeleteOldReports);
    connect(menu->addAction(SCA_ThemeIcon(":/images/close_16px.png"), "Delete All Reports"), &QAction::triggered, this,
            &SCA_DupReportsDlg::DeleteAllReports);
    return menu;
}

void SCA_DupReportsDlg::ContextMenuEvent(QContextMenuEvent* event)
{
    // The pointer deletes the menu once exec returns, which also takes it off the dialog's list of
    // children. The slot of a chosen entry runs inside exec, so the menu outlives even a results
    // dialog opened from it. A null event places the menu at the cursor.
    std::unique_ptr<QMenu> menu(BuildContextMenu());
    menu->exec(event ? event->globalPos() : QCursor::pos());
}

// ---------------------------------------------------------------------------
// Opening reports.

int SCA_DupReportsDlg::HasSelectedCurrent() const
{
    // In a list with extended selection the current row need not be selected: a Ctrl+click can
    // take a row out of the selection and leave it current. Both are required, so a command does
    // not act on a row that is not highlighted.
    QTreeWidgetItem* row = m_view->currentItem();
    return row && row->isSelected() ? 1 : 0;
}

void SCA_DupReportsDlg::ItemClicked(QTreeWidgetItem*, int)
{
    OpenReport();
}

// Runs a loader that has already been given its task behind the progress dialog. Returns 1 when it
// completed, 0 when the user cancelled, which has then already been told, and -1 when it failed.
// The error code is set only for a failure after the start; a loader that does not start leaves it
// 0.
int SCA_DupReportsDlg::RunLoader(SCA_DupReportLoader* loader, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    {
        // The inner block destroys the progress dialog before the status is read, so no message
        // appears over a leftover progress window.
        SCA_ProgressDlgEx progress(this, loader, 1, 1);
        if (!progress.StartProcess())
            return -1;
        progress.exec();
    }
    SCA_ULONG status = loader->GetProcessStatus();
    // The dialog has closed while the loader is still at work, which means the user ended the
    // wait. The loader has to be stopped here, because the caller owns it and destroys it soon
    // after.
    if (status == SCA_STATUS_RUNNING) {
        loader->StopAll();
        SCA_Prompt::Information(this, "Message", "Operation Canceled");
        return 0;
    }
    if (status == SCA_STATUS_COMPLETED)
        return 1;
    if (error)
        *error = loader->GetErrorCode();
    return -1;
}

// Builds the tail of an error message. Error 5 with reason "disk full" gives " (ERR:5) - disk
// full"; error 0 with that reason gives " - disk full"; error 0 without a reason gives " (ERR:0)",
// so the text is never empty.
std::string SCA_DupReportsDlg::LoaderFailure(SCA_DupReportLoader* loader, SCA_ULONG error)
{
    const std::string& reason = loader->GetFailureReason();
    std::string text;
    if (error || reason.empty())
        text = " (ERR:" + std::to_string(error) + ")";
    if (!reason.empty())
        text += " - " + reason;
    return text;
}

int SCA_DupReportsDlg::LoadReport(SCA_ULONG reportId, SCA_DupReport* report)
{
    // Every download, a small one too, runs in the loader's thread behind a
    // progress dialog with Cancel: a server that stopped answering costs one
    // wait the user can end, never a window frozen until the time-out.
    SCA_RefusalBox refusal(this);
    // The loader talks to the server by itself, outside Call, so a connection closed by an earlier
    // cancel or by the server must be restored before the download starts.
    if (!KeepLoggedIn())
        return 0;
    SCA_DupReportLoader loader(m_config, m_user, m_params, m_server);
    loader.SetStatusString("%s", "Loading File Search Report ...");
    if (!loader.DownloadReport(reportId, report)) {
        refusal.ShowText("SCA_DupReportsDlg::LoadReport: Cannot start download operation");
        return 0;
    }
    SCA_ULONG error = 0;
    int outcome = RunLoader(&loader, &error);
    // Only a negative outcome is reported here. A cancel gives 0 and RunLoader has already shown
    // its message; both end as 0 for the caller, which simply stops.
    if (outcome < 0) {
        const std::string& reason = loader.GetFailureReason();
        refusal.ShowText("Cannot open report " + std::to_string(reportId) +
                         (reason.empty() ? " (ERR:" + std::to_string(error) + ")" : ": " + reason));
    }
    return outcome == 1 ? 1 : 0;
}

// Opens the selected report in a modal dialog. The steps build on each other: the id must be in
// the index, then the report is downloaded, then the custom rules are fetched, and a failure at
// any of them ends the method before a window appears.
void SCA_DupReportsDlg::OpenReport()
{
    SCA_DupReport report(m_config, m_user, m_params);
    SCA_SearchRuleSet rules(m_user);
    if (!HasSelectedCurrent()) {
        SCA_Prompt::Information(this, "Message", "Select a report to open");
        return;
    }
    SCA_ULONG id = RowId(m_view->currentItem());
    SCA_DupReportInfo* info = nullptr;
    // Checks the id against the local index before any server work, so an id the index does not
    // know costs no download. The entry itself is not used further.
    if (!m_index.GetReportInfo(0, id, &info) || !info) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_DupReportsDlg::OpenReport: Cannot access report info - " SCA_FMT_UL, id);
        return;
    }
    if (!LoadReport(id, &report))
        return;
    SCA_PelimorInterface* server = m_server;
    if (!Call([server, &rules] { return server->GetCustomRules(&rules); }))
        return;
    // Receives the rules as they came from the server, so it has to be built before the results
    // dialog gets the same object. Send runs only after the block below has destroyed that dialog;
    // if UpdateDialog fails, the method returns and nothing is sent.
    SCA_ClientRulesWriteBack writeBack(&rules);
    {
        SCA_DupResultsDlg results(this, qobject_cast<SPP_MainWindow*>(m_parentWindow), m_config, m_user, m_params,
                                  &rules, &report);
        results.SetSettingsUser(m_clientUser);
        if (!results.UpdateDialog())
            return;
        results.exec();
    }
    writeBack.Send(
        this, server, [this](const std::function<int()>& call) { return Call(call); }, ConnectionLogin());
}

std::vector<std::string> SCA_DupReportsDlg::BuildDetachedArgs(const char* program, SCA_ULONG reportId, int passwordFd,
                                                              int screen) const
{
    // Report 42 with pipe end 7 gives "-vdr 42 ... -password_fd 7". The password itself is left
    // out; only the number of the descriptor to read it from is named. Host, port and user are
    // chosen as in ConnectionLogin, so the viewer reaches the same server.
    std::vector<std::string> args{program ? program : "",
                                  "-vdr",
                                  std::to_string(reportId),
                                  "-conf_name",
                                  m_configName,
                                  "-host",
                                  m_haveConnection ? m_connectHost
                                  : m_clientUser   ? m_clientUser->GetConnectHostName()
                                                   : "",
                                  "-port",
                                  std::to_string(m_haveConnection ? m_connectPort
                                                 : m_clientUser   ? m_clientUser->GetConnectControlPort()
                                                                  : 0),
                                  "-user",
                                  m_haveConnection ? m_connectUser
                                  : m_clientUser   ? m_clientUser->GetConnectUserName()
                                                   : "",
                                  "-password_fd",
                                  std::to_string(passwordFd)};
    // -1 stands for no choice of monitor and leaves the option out; 0 is a real screen, the first
    // one, and is passed on.
    if (screen != -1) {
        args.push_back("-screen");
        args.push_back(std::to_string(screen));
    }
    return args;
}

// Starts the program again as a viewer of the selected report and returns 1 once it is started,
// without waiting for it. The viewer is told only the report id and the login, so it has to fetch
// the report itself.
int SCA_DupReportsDlg::OpenReportDetached(int screen)
{
    if (!HasSelectedCurrent()) {
        SCA_Prompt::Information(this, "Message", "Please, select a report to open.");
        return 0;
    }
    SCA_ULONG id = RowId(m_view->currentItem());
    char exe[SCA_PATH_SIZE] = {};
    SCA_ULONG error = 0;
    if (!SCA_GetExeFileName(exe, sizeof(exe), &error)) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_ClientReportsDlg::OpenReportDetached: cannot get the module file name (ERR:" SCA_FMT_UL ")",
                   error);
        return 0;
    }
    // The password never goes on the command line or into the environment,
    // where every local user could read it: the child reads one line from
    // an inherited pipe whose number its command line gives.
    int fds[2] = {-1, -1};
    // O_CLOEXEC closes both ends in any program this process executes, so the password pipe does
    // not leak into an unrelated child. The read end is therefore handed to SCA_ShellExecuteEx
    // explicitly, under the same number the arguments name.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_ClientReportsDlg::OpenReportDetached: cannot execute monitor command (ERR:" SCA_FMT_UL ")",
                   static_cast<SCA_ULONG>(errno));
        return 0;
    }
    // Same choice of source as for host and user in BuildDetachedArgs. The newline marks the end
    // of the password for the reader, and the local copy is wiped as soon as it has been written.
    std::string line = m_haveConnection ? m_connectPassword : m_clientUser ? m_clientUser->GetConnectPassword() : "";
    line += '\n';
    // The line is far below the pipe's buffer, so the write completes before
    // the child runs.
    bool written = write(fds[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
    SCA_Wipe(line);
    ::close(fds[1]);
    // The program is started by its own file name, so that the system names
    // the process after it (as ps shows it); a program file replaced since
    // this process started is still reached through /proc.
    const char* program = access(exe, X_OK) == 0 ? exe : "/proc/self/exe";
    int started = 0;
    // A viewer is started only if the whole line went into the pipe; with a cut password its login
    // could only fail. The write end is closed by now, so the reader meets the end of the data
    // after the line instead of waiting for more.
    if (written)
        started = SCA_ShellExecuteEx(BuildDetachedArgs(program, id, fds[0], screen), nullptr, 0, fds[0], &error);
    else
        error = static_cast<SCA_ULONG>(errno);
    ::close(fds[0]);
    if (!started) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_ClientReportsDlg::OpenReportDetached: cannot execute monitor command (ERR:" SCA_FMT_UL ")",
                   error);
        return 0;
    }
    return 1;
}

void SCA_DupReportsDlg::OpenReportDetached()
{
    // The form for the single menu entry, whose signal brings no monitor number; the result is
    // dropped because failures are already shown or logged.
    OpenReportDetached(-1);
}

void SCA_DupReportsDlg::OpenReportDetached(QAction* action)
{
    // The number is the 0-based screen index that BuildContextMenu stored in the action. An action
    // without data would read as 0 and open on the first monitor.
    if (action)
        OpenReportDetached(action->data().toInt());
}
