/*
 * Builds the duplicate-files chart dialogs per host and per user, which let the user tick hosts,
 * users, directories and report labels and see the totals drawn as a pie or as bars. Ticks are
 * stored in the report view's own objects; a refill rebuilds the lists from them, sums what is
 * still chosen into m_data, and the painter draws from m_data. The shared base class owns the
 * layout, menus, options and PDF saving, while the two derived dialogs supply the sums. The
 * expensive walk over the reports is done once, at the first fill, and later fills only apply the
 * current flags to it. FillDialog must run after construction and before the dialog is shown.
 */
#include "SCA_DupAnalysisDlg.h"

#include "SCA_ChartOptionsDlg.h"
#include "SCA_DupReportView.h"
#include "SCA_DupSelectorDlg.h"
#include "SCA_EntryDlg.h"
#include "SCA_Escape.h"
#include "SCA_GuiText.h"
#include "SCA_GuiTheme.h"
#include "SCA_Path.h"
#include "SCA_RefusalBox.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ThreadObj.h"
#include "SCA_TimeFormat.h"
#include "SCA_UserInfo.h"
#include "SPP_Config.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kChooserStyle =
    "QToolButton { border: 1px solid #88A4B8; border-radius: 2px; background-color: qlineargradient(x1: 0, y1: 0, "
    "x2: 0, y2: 1, stop: 0.0 #f8fdff, stop: 0.5 #d8dddf, stop: 0.7 #d8dddf, stop: 1.0 #f8fdff); } "
    "QToolButton:hover { background-color: #f4f8fd; } QToolButton:disabled { background-color: #d0d0d0; border: "
    "1px solid #a0a0a0; }";

// The built-in style is applied only when no GUI theme is active, so a theme's own button look is
// left alone.
QToolButton* ChooserButton(QWidget* parent, const char* tip)
{
    auto* button = new QToolButton(parent);
    button->setText(QStringLiteral("..."));
    button->setFixedSize(24, 24);
    button->setToolTip(QString::fromUtf8(tip));
    if (!SCA_IsGuiThemed())
        button->setStyleSheet(QString::fromLatin1(kChooserStyle));
    return button;
}

} // namespace

// The list passes on its own kind, 0 for hosts and 1 for users, so that the one dialog handler can
// pick the right menu.
void SCA_DupAnalysisList::contextMenuEvent(QContextMenuEvent* event)
{
    m_dialog->ShowListMenu(m_kind, event->globalPos());
}

// Kind 1 makes the users dialog and any other value the hosts dialog; it selects the titles, the
// name limits and the report that is saved. The painter keeps the address of m_data, so refilling
// m_data in place is enough for the next paint to show new values.
SCA_DupAnalysisDlg::SCA_DupAnalysisDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user,
                                       SCA_DupReportView* view, int kind)
    : SCA_DupChartBaseDlg(parent, config, view,
                          kind == 1 ? QStringLiteral("Duplicate Files Per User")
                                    : QStringLiteral("Duplicate Files Per Host")),
      m_user(user), m_kind(kind), m_painter(&m_data, kind == 1 ? "SCA_DupUsersDlg" : "SCA_DupHostsDlg")
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    top->addWidget(MakeChartLabel(), 1);

    // The right column is kept in a member because the users dialog later inserts its own list at
    // the top of it.
    m_right = new QVBoxLayout();
    m_hosts = MakeList(0, "Hosts");
    m_right->addWidget(m_hosts);
    m_type = new QComboBox(this);
    // The order of the items in both boxes matters: PaintChart treats type index 1 as bars, and
    // the fills treat mode index 0 as space and anything else as file count.
    m_type->setFixedHeight(24);
    m_type->addItem(QStringLiteral("Show Pie Chart"));
    m_type->addItem(QStringLiteral("Show Bars Chart"));
    m_mode = new QComboBox(this);
    m_mode->setFixedHeight(24);
    m_mode->addItem(QStringLiteral("Show Disk Space"));
    m_mode->addItem(QStringLiteral("Show File Count"));
    m_right->addWidget(m_type);
    m_right->addWidget(m_mode);
    QToolButton* options = ToolButton(this, "Edit Chart Options ...", ":/images/options_16px.png");
    QToolButton* copy = ToolButton(this, "Copy To Clipboard ...", ":/images/image_16px.png");
    QToolButton* print = ToolButton(this, "Print Chart Image ...", ":/images/print_16px.png");
    QToolButton* save = ToolButton(this, "Save PDF Report ...", ":/images/file_pdf_16px.png");
    SameWidth({options, copy, print, save});
    m_right->addWidget(options);
    m_right->addWidget(copy);
    m_right->addWidget(print);
    m_right->addWidget(save);
    top->addLayout(m_right);
    layout->addLayout(top, 1);

    auto* line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setFixedHeight(10);
    layout->addWidget(line);

    auto* bottom = new QHBoxLayout();
    m_inputsEdit = new QLineEdit(QStringLiteral("All Disks and Directories"), this);
    m_inputsEdit->setReadOnly(true);
    m_inputsEdit->setFixedHeight(24);
    QToolButton* inputs = ChooserButton(this, "Select Disks and Directories");
    m_labelsEdit = new QLineEdit(QStringLiteral("All Report Labels"), this);
    m_labelsEdit->setReadOnly(true);
    m_labelsEdit->setFixedHeight(24);
    QToolButton* labels = ChooserButton(this, "Select Report Labels");
    m_close = new QToolButton(this);
    m_close->setText(QStringLiteral("Close"));
    m_close->setMinimumWidth(60);
    m_close->setFixedHeight(24);
    bottom->addWidget(m_inputsEdit, 1);
    bottom->addWidget(inputs);
    bottom->addWidget(m_labelsEdit, 1);
    bottom->addWidget(labels);
    bottom->addWidget(m_close);
    layout->addLayout(bottom);

    connect(m_hosts, &QTreeWidget::itemDoubleClicked, this, &SCA_DupChartBaseDlg::HostClicked);
    connect(m_hosts, &QTreeWidget::itemClicked, this, &SCA_DupChartBaseDlg::HostSelected);
    FollowHostBoxes();
    // Adding the first item to a combo box changes its current index. The boxes are connected
    // after they were filled, so that change does not reach the slots.
    connect(m_type, &QComboBox::currentIndexChanged, this, &SCA_DupAnalysisDlg::ChartTypeChanged);
    connect(m_mode, &QComboBox::currentIndexChanged, this, &SCA_DupAnalysisDlg::ChartModeChanged);
    connect(options, &QToolButton::clicked, this, &SCA_DupAnalysisDlg::ChartOptions);
    connect(copy, &QToolButton::clicked, this, &SCA_DupChartBaseDlg::CopyToClipboard);
    connect(print, &QToolButton::clicked, this, &SCA_DupChartBaseDlg::PrintChart);
    connect(save, &QToolButton::clicked, this, &SCA_DupAnalysisDlg::SaveReport);
    connect(inputs, &QToolButton::clicked, this, &SCA_DupAnalysisDlg::SelectInputs);
    connect(labels, &QToolButton::clicked, this, &SCA_DupAnalysisDlg::SelectLabels);
    connect(m_close, &QToolButton::clicked, this, &QDialog::accept);
}

SCA_DupAnalysisDlg::~SCA_DupAnalysisDlg()
{
    m_data.ClearAll();
}

SCA_DupAnalysisList* SCA_DupAnalysisDlg::MakeList(int kind, const char* header)
{
    auto* list = new SCA_DupAnalysisList(this, kind);
    CheckListSettings(list, header);
    return list;
}

// Does the first fill and then sets m_ready, which lets the two combo box slots act. It is
// separate from the constructor because the fills belong to the derived dialogs, which are not yet
// built while the base constructor runs.
int SCA_DupAnalysisDlg::FillDialog()
{
    UpdateChart(1);
    m_ready = 1;
    m_close->setFocus(Qt::OtherFocusReason);
    return 1;
}

void SCA_DupAnalysisDlg::FillViews()
{
    FillHostsView();
}

// With refill set, the lists and chart values are rebuilt from the view before painting; with 0
// the values already in m_data are painted again. Use 1 after a change of ticks, names or mode,
// and 0 when only the look or the size changed.
int SCA_DupAnalysisDlg::UpdateChart(int refill)
{
    if (refill) {
        FillViews();
        FillChartData();
    }
    return PaintLabel(500, 300);
}

int SCA_DupAnalysisDlg::PaintChart(QPainter* painter, SCA_ULONG width, SCA_ULONG height, const QColor& background)
{
    if (m_type->currentIndex() == 1)
        return m_painter.DrawBarsChart(painter, width, height, background);
    return m_painter.DrawPieChart(painter, width, height, background);
}

// A new size leaves the sums as they are, so the chart is repainted without a refill.
void SCA_DupAnalysisDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    UpdateChart(0);
}

// Clearing the list deletes its rows, so a row pointer taken before this call must not be used
// after it. Each new row carries the host's id, which is how the click and rename handlers find
// the host again.
int SCA_DupAnalysisDlg::FillHostsView()
{
    m_hosts->clear();
    QList<QTreeWidgetItem*> rows;
    for (auto& item : *m_view->GetHosts())
        rows.append(MakeCheckRow(item.id, item.element->IsSelected(), item.element->GetDisplayName()));
    m_hosts->addTopLevelItems(rows);
    return 1;
}

// Starts each fill from empty chart data and sets the name, title, footer and mode afresh. The
// footer ends with the title, as in "Date: ... | Time: ... | Duplicate Disk Space Per Host".
void SCA_DupAnalysisDlg::StartChartData(const char* title)
{
    m_data.ClearAll();
    setWindowTitle(QString::fromUtf8(title));
    m_data.SetName(title);
    m_data.SetTitle(title);
    char date[SCA_NAME_SIZE] = {};
    char time[SCA_NAME_SIZE] = {};
    SCA_GetDateString(date, sizeof(date));
    SCA_GetTimeString(time, sizeof(time));
    char footer[SCA_NAME_SIZE] = {};
    std::snprintf(footer, sizeof(footer), "Date: %s | Time: %s | %s", date, time, title);
    m_data.SetFooter(footer);
    // The box index is used directly as the chart mode: 0 for disk space, 1 for file count.
    m_data.SetChartMode(static_cast<SCA_ULONG>(m_mode->currentIndex()));
}

// Returns 1 only with a non-empty name in the caller's buffer. Cancelling returns 0 silently,
// while an empty name or one that GetData refuses shows the refusal text and returns 0.
int SCA_DupAnalysisDlg::AskDisplayName(const char* title, const char* caption, const char* current, SCA_ULONG maxLength,
                                       const char* refusal, char* name, SCA_ULONG size)
{
    SCA_EntryDlg entry(this, title, 0);
    if (!entry.AddEntry(caption, current, maxLength) || entry.exec() != QDialog::Accepted)
        return 0;
    // A name that does not fit the record is refused whole, never cut.
    if (entry.GetData(0, name, size) && name[0])
        return 1;
    QMessageBox::information(this, QStringLiteral("Message"), QString::fromUtf8(refusal), QMessageBox::Ok);
    return 0;
}

void SCA_DupAnalysisDlg::SetHostDisplayName()
{
    // The current row can stay current after it is deselected, so both conditions are needed
    // before a rename.
    QTreeWidgetItem* item = m_hosts->currentItem();
    if (!item || !item->isSelected())
        return;
    SCA_DupReportHost* host = nullptr;
    if (!m_view->GetHosts()->GetItem(RowId(item), &host) || !host)
        return;
    char name[SCA_NAME_SIZE] = {};
    int users = m_kind == 1;
    // The length allowed for a host name depends on the dialog it is edited in: 130 in the users
    // dialog and 260 in the hosts dialog.
    if (!AskDisplayName("Enter Host Display Name", "Host Display Name", host->GetDisplayName(), users ? 130 : 260,
                        users ? "Please, specify a valid Host display name."
                              : "Please, specify a valid host display name.",
                        name, sizeof(name)))
        return;
    host->SetDisplayName(name);
    // The rebuild deletes the row held in item, so nothing below may use it.
    FillHostsView();
    UpdateChart(1);
}

void SCA_DupAnalysisDlg::ShowListMenu(int kind, const QPoint& at)
{
    // One menu line; a null text stands for a separator and a null icon for a line without a
    // picture.
    struct Entry {
        const char* text;
        const char* slot;
        const char* icon;
    };
    static const Entry hosts[] = {{"Select Hosts", SLOT(SelectHosts()), ":/images/select_16px.png"},
                                  {"Unselect Hosts", SLOT(UnselectHosts()), nullptr},
                                  {nullptr, nullptr, nullptr},
                                  {"Select All Hosts", SLOT(SelectAllHosts()), nullptr},
                                  {"Unselect All Hosts", SLOT(UnselectAllHosts()), nullptr},
                                  {nullptr, nullptr, nullptr},
                                  {"Edit Display Name ...", SLOT(SetHostDisplayName()), ":/images/options_16px.png"}};
    static const Entry users[] = {{"Select Users", SLOT(SelectUsers()), ":/images/select_16px.png"},
                                  {"Unselect Users", SLOT(UnselectUsers()), nullptr},
                                  {nullptr, nullptr, nullptr},
                                  {"Select All Users", SLOT(SelectAllUsers()), nullptr},
                                  {"Unselect All Users", SLOT(UnselectAllUsers()), nullptr},
                                  {nullptr, nullptr, nullptr},
                                  {"Edit Display Name ...", SLOT(SetUserDisplayName()), ":/images/options_16px.png"}};
    // The loop below runs over seven entries for either table, so both tables must keep that
    // length, separators included.
    const Entry* entries = kind == 1 ? users : hosts;
    QMenu menu(this);
    for (int i = 0; i < 7; ++i) {
        if (!entries[i].text) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(entries[i].text));
        if (entries[i].icon)
            action->setIcon(SCA_ThemeIcon(QString::fromLatin1(entries[i].icon)));
        // The slots are connected by name because the user slots are defined in the derived users
        // dialog, and a name is looked up in the receiver's actual class. The compiler does not
        // check these names: a renamed slot still builds, and the connection then fails at run
        // time.
        connect(action, SIGNAL(triggered()), this, entries[i].slot);
    }
    // The call blocks until the menu closes and the chosen slot runs within it, so the menu can
    // live on the stack.
    menu.exec(at);
}

void SCA_DupAnalysisDlg::ChartOptions()
{
    SCA_ChartOptionsDlg options(this);
    options.FillDialog(&m_data);
    if (options.exec() == QDialog::Accepted) {
        // The edited options go into m_data and are only repainted. A refill here would run
        // StartChartData, which sets the name, title, footer and mode again.
        options.UpdateChartData(&m_data);
        UpdateChart(0);
    }
}

// The name is the title given by the latest fill, so it follows the chosen mode.
QString SCA_DupAnalysisDlg::PrintName() const
{
    return QString::fromUtf8(m_data.GetName());
}

void SCA_DupAnalysisDlg::SaveReport()
{
    char dir[SCA_PATH_SIZE] = {};
    // The system disk is proposed when the user's directory cannot be found.
    if (!SCA_GetUserDir(dir, sizeof(dir)))
        SCA_GetSystemDisk(dir, sizeof(dir));
    char stamp[SCA_NAME_SIZE] = {};
    SCA_GetDateTimeStringEx(stamp, sizeof(stamp), "-", "");
    const int users = m_kind == 1;
    // The proposal joins the directory, the report kind and a time stamp, so reports saved at
    // different times get different names.
    QString proposed = QString::fromUtf8(dir) + QStringLiteral("/") +
                       (users ? QStringLiteral("Pelimor Users Report ") : QStringLiteral("Pelimor Hosts Report ")) +
                       QString::fromUtf8(stamp) + QStringLiteral(".pdf");
    // A name typed without an extension is saved with ".pdf", and the dialog
    // asks about replacing the file of that very name.
    QFileDialog chooser(this, QStringLiteral("Save PDF Report"), proposed, QStringLiteral("PDF Files (*.pdf)"));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setDefaultSuffix(QStringLiteral("pdf"));
    chooser.selectFile(proposed);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    const QString answer = chooser.selectedFiles().constFirst();
    if (answer.isEmpty())
        return;
    char path[SCA_PATH_SIZE] = {};
    char chosen[SCA_PATH_SIZE] = {};
    // The path is converted to the program's own character buffer and then normalized; both steps
    // must succeed before anything is written.
    if (!SCA_FromQString(answer, chosen, sizeof(chosen)) || !SCA_NormalizePath(chosen, path, sizeof(path), 1))
        return;
    // A failure is told at once over this window, not after it closes.
    SCA_RefusalBox refusal(this);
    int saved =
        users ? m_view->SaveUsersReport(m_config, m_user, path) : m_view->SaveHostsReport(m_config, m_user, path);
    if (!saved)
        refusal.ShowText(std::string(users ? "Cannot save the users report - " : "Cannot save the hosts report - ") +
                         SCA_ShownName(path));
    else
        QMessageBox::information(this, QStringLiteral("Message"),
                                 users ? QStringLiteral("Pelimor users report saved.")
                                       : QStringLiteral("Pelimor hosts report saved."),
                                 QMessageBox::Ok);
}

// Space and file count are different sums, so a mode change needs a refill. Until FillDialog has
// set m_ready, a change is ignored.
void SCA_DupAnalysisDlg::ChartModeChanged(int)
{
    if (m_ready)
        UpdateChart(1);
}

// Pie and bars draw the same values, so a repaint is enough.
void SCA_DupAnalysisDlg::ChartTypeChanged(int)
{
    if (m_ready)
        UpdateChart(0);
}

void SCA_DupAnalysisDlg::SelectInputs()
{
    SCA_DupInputsDlg selector(this, m_view->GetInputs());
    selector.FillDialog();
    selector.exec();
    // The selector works on the view's own inputs, so the view is told that their flags changed,
    // however the selector was closed. This must come before UpdateChart, whose fill reads the
    // flags as the array from GetInputFlags.
    m_view->InputFlagsChanged();
    SCA_ULONG selected = m_view->GetSelectedInputCount();
    // With five inputs, five chosen gives the "All" text, three give "3 Directories Selected", one
    // gives "1 Directory Selected" and none gives "0 Directories Selected". A view without inputs
    // also shows the "All" text, since 0 equals 0.
    if (selected == m_view->GetInputs()->Count()) {
        m_inputsEdit->setText(QStringLiteral("All Disks and Directories"));
    } else {
        char text[SCA_NAME_SIZE];
        std::snprintf(text, sizeof(text), "%ld Director%s Selected", static_cast<long>(selected),
                      selected == 1 ? "y" : "ies");
        m_inputsEdit->setText(QString::fromUtf8(text));
    }
    UpdateChart(1);
}

void SCA_DupAnalysisDlg::SelectLabels()
{
    // The selector works on the view's own labels. No notice to the view is needed afterwards,
    // unlike for the inputs, because the fills read each label's Selected flag directly.
    SCA_DupLabelsDlg selector(this, m_view->GetLabels());
    selector.FillDialog();
    selector.exec();
    SCA_ULONG selected = m_view->GetSelectedLabelCount();
    // With four labels, four chosen gives the "All" text, one gives "1 Label Selected" and two
    // give "2 Labels Selected".
    if (selected == m_view->GetLabels()->Count()) {
        m_labelsEdit->setText(QStringLiteral("All Report Labels"));
    } else {
        char text[SCA_NAME_SIZE];
        std::snprintf(text, sizeof(text), "%ld Label%s Selected", static_cast<long>(selected),
                      selected == 1 ? "" : "s");
        m_labelsEdit->setText(QString::fromUtf8(text));
    }
    UpdateChart(1);
}

SCA_DupHostsDlg::SCA_DupHostsDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_DupReportView* view)
    : SCA_DupAnalysisDlg(parent, config, user, view, 0)
{
}

// Points m_counted at the per-host counts the fills use. The counts do not depend on ticks, so
// they are prepared once and the flags are applied at each fill.
void SCA_DupHostsDlg::BuildHostReports()
{
    // The note lists every host of the view; one that does not, or a view
    // that was not read back, is counted once here.
    m_counted = m_view->GetHostsNote();
    // A note of three hosts for a view of four, for example, is passed over and the hosts are
    // counted anew. The new count is kept in the member m_walked, because m_counted goes on
    // pointing at it after this method returns.
    if (!m_counted || m_counted->hosts.size() != m_view->GetHosts()->Count()) {
        m_walked = m_view->CountHosts();
        m_counted = &m_walked;
    }
    m_reportsBuilt = true;
}

// Sums the chosen reports of each ticked host and hands one value per host to the chart. A report
// counts when its input is on and its label is selected. Returns 0 as soon as the chart refuses a
// value.
int SCA_DupHostsDlg::FillChartData()
{
    // Qt's drawing leaves the AVX registers' upper halves in use on this
    // thread, and while they are, every SSE instruction of the fill (a copy
    // of 16 bytes or more, each value's label among them) pays for it: a
    // refill of the hosts took three times as long.
    SCA_ResetVectorUpperState();
    const int files = m_mode->currentIndex() != 0;
    StartChartData(files ? "Number of Duplicate Files Per Host" : "Duplicate Disk Space Per Host");
    // The walk over the reports happens at the first fill; later fills reuse its result.
    if (!m_reportsBuilt)
        BuildHostReports();
    const std::vector<SCA_DupReportView::CountedHost>& hosts = m_counted->hosts;
    const std::vector<SCA_DupReportView::CountedInput>& reports = m_counted->inputs;
    // The inputs' flags as one array of bytes: a place past its end (none
    // for an input the view does not list) counts.
    const std::vector<char>& inputOn = m_view->GetInputFlags();
    const std::size_t inputs = inputOn.size();
    // The host flags are read again at every fill, since ticks may have changed since the last
    // one.
    m_hostOn.resize(hosts.size());
    for (std::size_t h = 0; h < hosts.size(); ++h)
        m_hostOn[h] = hosts[h].host->IsSelected() ? 1 : 0;
    for (std::size_t h = 0; h < hosts.size(); ++h) {
        if (!m_hostOn[h])
            continue;
        const SCA_DupReportView::CountedHost& entry = hosts[h];
        SCA_UINT64 sum = 0;
        // Each host owns the half-open range from begin to end in the shared list of reports, so
        // an empty range simply gives the sum 0.
        for (std::size_t k = entry.begin; k < entry.end; ++k) {
            const SCA_DupReportView::CountedInput& report = reports[k];
            if (report.inputPlace < inputs && !inputOn[report.inputPlace])
                continue;
            // A report without a label is left out, whereas an input place past the flags' end
            // counts.
            if (!report.label || !report.label->Selected)
                continue;
            // With two reports of 100 and 50 bytes and the second one's label not selected, the
            // host's sum is 100.
            sum += files ? static_cast<SCA_UINT64>(report.files) : report.space;
        }
        // A ticked host whose sum is 0 is still added, unlike in the users dialog, which leaves
        // such users out.
        if (!m_data.AddValue(entry.host->GetDisplayName(), sum, 0.0))
            return 0;
    }
    // Called once, after the last value has been added.
    m_data.CalcChartData(0xFFFFFFFFu, 1);
    return 1;
}

// Adds the users list above the hosts list that the base class has already built, and ties its
// tick boxes to the users' flags.
SCA_DupUsersDlg::SCA_DupUsersDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_DupReportView* view)
    : SCA_DupAnalysisDlg(parent, config, user, view, 1)
{
    m_users = MakeList(1, "Users");
    RightColumn()->insertWidget(0, m_users);
    connect(m_users, &QTreeWidget::itemDoubleClicked, this, &SCA_DupUsersDlg::UserClicked);
    connect(m_users, &QTreeWidget::itemClicked, this, &SCA_DupUsersDlg::UserSelected);
    FollowBoxes(m_users, [this](QTreeWidgetItem* item, int ticked) {
        SCA_DupReportUser* user = nullptr;
        // A box that already agrees with the user's flag needs no work. The click handlers and
        // SetUsersSelected set the flag before the box, so their own box changes end here and do
        // not queue another rebuild.
        if (!m_view->GetUsers()->GetItem(RowId(item), &user) || !user || user->IsSelected() == ticked)
            return 0;
        // The flag changes at once; only the rebuild waits for the event loop, because it deletes
        // the rows, the clicked one included.
        user->SetSelected(ticked);
        // The lists are built again once the click is done with its row.
        QMetaObject::invokeMethod(
            this, [this] { UpdateChart(1); }, Qt::QueuedConnection);
        return 1;
    });
}

// The users dialog shows both lists, so a refill rebuilds both from the flags in the view.
void SCA_DupUsersDlg::FillViews()
{
    FillUsersView();
    FillHostsView();
}

// As with the hosts, this deletes the old rows, so row pointers held from before are no longer
// valid.
int SCA_DupUsersDlg::FillUsersView()
{
    m_users->clear();
    QList<QTreeWidgetItem*> rows;
    for (auto& item : *m_view->GetUsers())
        rows.append(MakeCheckRow(item.id, item.element->IsSelected(), item.element->GetDisplayName()));
    m_users->addTopLevelItems(rows);
    return 1;
}

// Prepares once what each fill needs: the users and hosts in fixed order, every input's range of
// owner shares, and the sums over all shares. Ticks play no part here; FillChartData applies them.
void SCA_DupUsersDlg::BuildOwnerShares()
{
    SCA_List<SCA_DupReportUser*>* users = m_view->GetUsers();
    m_shareUsers.clear();
    m_shareUsers.reserve(users->Count());
    // A user's position in this list is the index by which the shares and the sums refer to the
    // user, so the order must not change afterwards.
    for (auto& item : *users)
        m_shareUsers.push_back(item.element);
    // A view read back from the wire noted its owners as it read them; one
    // that was not, or whose users or hosts no longer match that note, is
    // counted once here.
    const SCA_DupReportView::OwnersNote* note = m_view->GetOwnersNote();
    SCA_DupReportView::OwnersNote walked;
    // The users are compared one by one and in order, because the shares refer to them by
    // position; for the hosts only the count is compared.
    if (!note || note->users != m_shareUsers || note->hosts != m_view->GetHosts()->Count()) {
        walked = m_view->CountOwners();
        note = &walked;
    }
    m_counted.clear();
    m_counted.reserve(note->inputs.size());
    m_shareHosts.clear();
    for (const SCA_DupReportView::CountedOwners& input : note->inputs) {
        // Inputs of one host that follow each other share one entry: hosts A, A, B give the list
        // A, B and the indexes 0, 0, 1. If a host came up again later it would get a second entry,
        // which does no harm, since each entry's flag is read from the host itself.
        if (m_shareHosts.empty() || m_shareHosts.back() != input.host)
            m_shareHosts.push_back(input.host);
        m_counted.push_back(CountedOwners{static_cast<SCA_ULONG>(m_shareHosts.size() - 1), input.inputPlace,
                                          input.label, input.begin, input.end});
    }
    // The data is copied into members because the note may be the local one, which ends with this
    // method. The order is kept, so the begin and end places taken above still fit.
    m_shares.assign(note->shares.begin(), note->shares.end());
    m_allSums.assign(note->sums.begin(), note->sums.end());
    m_sharedInputs.assign(note->namedInputPlaces.begin(), note->namedInputPlaces.end());
    m_sharedLabels.assign(note->namedLabels.begin(), note->namedLabels.end());
    m_sharesBuilt = true;
}

// Sums the files and space of each ticked user over the entries whose host, input and label are
// chosen, stores the sums in the users and charts those that are not 0. Returns 0 as soon as the
// chart refuses a value.
int SCA_DupUsersDlg::FillChartData()
{
    // As for the hosts: the fill's SSE code runs at full speed only with the
    // AVX upper halves clear.
    SCA_ResetVectorUpperState();
    const int files = m_mode->currentIndex() != 0;
    StartChartData(files ? "Number of Duplicate Files Per User" : "Duplicate Disk Space Per User");
    if (!m_sharesBuilt)
        BuildOwnerShares();
    // The flags are copied into arrays indexed like the shares, so the inner loop tests a byte
    // instead of asking the user object for each share.
    m_userOn.resize(m_shareUsers.size());
    for (std::size_t u = 0; u < m_shareUsers.size(); ++u)
        m_userOn[u] = m_shareUsers[u]->IsSelected() ? 1 : 0;
    m_hostOn.resize(m_shareHosts.size());
    for (std::size_t h = 0; h < m_shareHosts.size(); ++h)
        m_hostOn[h] = m_shareHosts[h]->IsSelected() ? 1 : 0;
    // As for the hosts, the inputs' flags in one array; a place past its
    // end counts.
    const std::vector<char>& inputOn = m_view->GetInputFlags();
    const std::size_t inputs = inputOn.size();
    auto inputCounts = [&](SCA_ULONG place) { return place >= inputs || inputOn[place]; };
    // An entry stands for one input of one host. If its host, input or label is off, or it has no
    // label, its whole range of shares is skipped.
    auto counts = [&](const CountedOwners& counted) {
        return m_hostOn[counted.host] && inputCounts(counted.inputPlace) && counted.label && counted.label->Selected;
    };
    // When every entry counts (each of their hosts, inputs and labels is
    // chosen), the sums over all shares, added in the same order, are the
    // answer and the shares need no walk.
    const bool everyEntry =
        std::all_of(m_hostOn.begin(), m_hostOn.end(), [](char on) { return on != 0; }) &&
        std::all_of(m_sharedInputs.begin(), m_sharedInputs.end(), inputCounts) &&
        std::all_of(m_sharedLabels.begin(), m_sharedLabels.end(), [](auto* label) { return label && label->Selected; });
    if (everyEntry) {
        // The full sums are copied, not changed, so they stay available for the next fill. They
        // must hold one entry per user, as the loop below indexes them by user position.
        m_sums = m_allSums;
        for (std::size_t u = 0; u < m_shareUsers.size(); ++u)
            if (!m_userOn[u])
                m_sums[u] = UserSums{0, 0};
    } else {
        // Starts every user at 0, so sums from an earlier fill do not leak into this one.
        m_sums.assign(m_shareUsers.size(), UserSums{0, 0});
        for (const CountedOwners& counted : m_counted) {
            if (!counts(counted))
                continue;
            // If a user has 3 files in a chosen entry and 2 in one whose label is off, only the
            // first range is walked and the user's sum is 3.
            for (std::size_t k = counted.begin; k < counted.end; ++k) {
                const OwnerShare& share = m_shares[k];
                if (!m_userOn[share.user])
                    continue;
                UserSums& sums = m_sums[share.user];
                // The saturating add stops at the largest value instead of wrapping round to a
                // small one.
                sums.files = SCA_AddSaturated(sums.files, share.files);
                sums.space = SCA_AddSaturated(sums.space, share.space);
            }
        }
    }
    // Held at the largest value like the user's own sums, so one add of
    // the whole gives what adding share by share gave.
    for (std::size_t u = 0; u < m_shareUsers.size(); ++u) {
        // The user objects keep their sums between fills, so the old ones are cleared before the
        // new ones are added.
        m_shareUsers[u]->ClearSelected();
        m_shareUsers[u]->AddSelected(m_sums[u].files, m_sums[u].space);
    }
    for (SCA_DupReportUser* user : m_shareUsers) {
        SCA_UINT64 value = files ? static_cast<SCA_UINT64>(user->GetSelectedFiles()) : user->GetSelectedSpace();
        // Leaves out unticked users, whose sums were set to 0, as well as ticked users with
        // nothing in the chosen entries.
        if (value == 0)
            continue;
        if (!m_data.AddValue(user->GetDisplayName(), value, 0.0))
            return 0;
    }
    m_data.CalcChartData(0xFFFFFFFFu, 1);
    return 1;
}

// Flips the current user's tick on a double click on the row. A click that TakeBoxClick claims is
// left to the box handling, since flipping here as well would undo it.
void SCA_DupUsersDlg::UserClicked(QTreeWidgetItem*, int)
{
    QTreeWidgetItem* item = m_users->currentItem();
    if (TakeBoxClick(item) || !item || !item->isSelected())
        return;
    SCA_DupReportUser* user = nullptr;
    if (!m_view->GetUsers()->GetItem(RowId(item), &user) || !user)
        return;
    // The flag is set before the box, so the handler given to FollowBoxes finds them equal. The
    // rebuild comes last because it deletes the row.
    user->SetSelected(user->IsSelected() ? 0 : 1);
    item->setCheckState(0, user->IsSelected() ? Qt::Checked : Qt::Unchecked);
    UpdateChart(1);
}

// Does for a single click what UserClicked does for a double click, but only for a selected row
// clicked in column 0.
void SCA_DupUsersDlg::UserSelected(QTreeWidgetItem* item, int column)
{
    if (TakeBoxClick(item) || !item || column != 0 || !item->isSelected())
        return;
    SCA_DupReportUser* user = nullptr;
    if (!m_view->GetUsers()->GetItem(RowId(item), &user) || !user)
        return;
    user->SetSelected(user->IsSelected() ? 0 : 1);
    item->setCheckState(0, user->IsSelected() ? Qt::Checked : Qt::Unchecked);
    UpdateChart(1);
}

// Sets the ticks of all users, or of the selected rows only, to one value.
void SCA_DupUsersDlg::SetUsersSelected(int value, int all)
{
    QTreeWidgetItemIterator it(m_users, all ? QTreeWidgetItemIterator::All : QTreeWidgetItemIterator::Selected);
    for (; *it; ++it) {
        SCA_DupReportUser* user = nullptr;
        if (!m_view->GetUsers()->GetItem(RowId(*it), &user) || !user)
            return;
        // As in the click handlers, the flag goes first, so the box change does not queue a
        // rebuild for each row.
        user->SetSelected(value);
        (*it)->setCheckState(0, value ? Qt::Checked : Qt::Unchecked);
    }
    m_users->clearSelection();
    // One refill after the loop serves all rows; a refill inside it would delete the rows the
    // iterator is still walking.
    UpdateChart(1);
}

// Renames the selected user. The name goes into the view's user object, from which both the list
// and the chart take it.
void SCA_DupUsersDlg::SetUserDisplayName()
{
    QTreeWidgetItem* item = m_users->currentItem();
    if (!item || !item->isSelected())
        return;
    SCA_DupReportUser* user = nullptr;
    if (!m_view->GetUsers()->GetItem(RowId(item), &user) || !user)
        return;
    char name[SCA_NAME_SIZE] = {};
    if (!AskDisplayName("Enter User Display Name", "User Display Name", user->GetDisplayName(), 130,
                        "Please, specify a valid user display name.", name, sizeof(name)))
        return;
    user->SetDisplayName(name);
    // Rebuilding the list deletes the row held in item, so the user is looked up and renamed
    // before this point.
    FillUsersView();
    UpdateChart(1);
}
