/*
 * Lets the user pick one history chart from a filtered list and see it drawn, with buttons to
 * copy, print or edit it. The input box, the label box and the checked hosts decide which charts
 * get a row. Each row carries its chart's id, and CurrentChart turns the selected row back into a
 * chart for the picture, the note and the options. A filter change goes through RefreshCharts,
 * which rebuilds the list and selects its first row, while a row or mode change leaves the rows
 * alone. FillDialog has to run after construction, because the boxes' slots do nothing until it
 * has set m_filled.
 */
#include "SCA_DupHistoryDlg.h"

#include "SCA_DupChartOptionsDlg.h"
#include "SCA_DupHistoryChart.h"
#include "SCA_DupHistoryPainter.h"
#include "SCA_DupReportView.h"
#include "SCA_GuiText.h"
#include "SCA_ThemeIcon.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

// Item data of the "All ..." entry in both filter boxes. It is tested before any lookup, so it
// must stay distinct from the ids of real labels and inputs.
const SCA_ULONG kAll = 0xFFFFFFFFu;

} // namespace

void SCA_DupHistoryCharts::contextMenuEvent(QContextMenuEvent* event)
{
    event->ignore();
}

void SCA_DupHistoryHosts::contextMenuEvent(QContextMenuEvent* event)
{
    m_dialog->ShowHostsMenu(event->globalPos());
}

SCA_DupHistoryDlg::SCA_DupHistoryDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser*, SCA_DupReportView* view)
    : SCA_DupChartBaseDlg(parent, config, view, QStringLiteral("Duplicate Files History"))
{
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout();
    MakeChartLabel();
    left->addWidget(m_chart, 1);
    // Under the picture, with the mark the reports list gives such reports.
    m_leftOutBox = new QWidget(this);
    auto* leftOut = new QHBoxLayout(m_leftOutBox);
    leftOut->setContentsMargins(2, 0, 2, 0);
    auto* mark = new QLabel(m_leftOutBox);
    mark->setPixmap(SCA_ThemeIcon(QStringLiteral(":/images/warning_16px.png")).pixmap(16, 16));
    mark->setAlignment(Qt::AlignTop);
    leftOut->addWidget(mark, 0);
    m_leftOut = new QLabel(m_leftOutBox);
    m_leftOut->setObjectName(QStringLiteral("LeftOutNote"));
    m_leftOut->setWordWrap(true);
    // With plain text a "<" in the note is shown as it stands; QLabel's default would guess
    // whether the text is markup.
    m_leftOut->setTextFormat(Qt::PlainText);
    leftOut->addWidget(m_leftOut, 1);
    m_leftOutBox->hide();
    left->addWidget(m_leftOutBox, 0);
    m_charts = new SCA_DupHistoryCharts(this);
    ListSettings(m_charts);
    m_charts->setFixedHeight(114);
    m_charts->setSelectionMode(QAbstractItemView::SingleSelection);
    // Commands and inputs that do not fit keep both ends.
    m_charts->setTextElideMode(Qt::ElideMiddle);
    m_charts->setColumnCount(6);
    m_charts->setHeaderLabels({QString(), QStringLiteral("Command"), QStringLiteral("Host"), QStringLiteral("Reports"),
                               QStringLiteral("Dates"), QStringLiteral("Disks and Directories")});
    // The last column stretches over the room the window leaves it. The
    // dates are never cut: their column holds the longest form they take,
    // two times of one day.
    const int datesWidth =
        std::max(180, m_charts->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00 00:00:00 - 00:00:00")) +
                          2 * m_charts->style()->pixelMetric(QStyle::PM_HeaderMargin) + 12);
    // The icon, command, host, reports and dates columns, in that order. The first four take 302
    // pixels and the dates at least 180, so the five ask for 482 or more.
    const int widths[5] = {22, 140, 70, 70, datesWidth};
    int listWidth = 0;
    for (int i = 0; i < 5; ++i) {
        m_charts->setColumnWidth(i, widths[i]);
        // Counts the header's minimum where it exceeds the width asked for: with a minimum of 30
        // the icon column adds 30 to the sum, not 22.
        listWidth += std::max(widths[i], m_charts->header()->minimumSectionSize());
    }
    m_charts->setColumnWidth(5, 80);
    // The list is wide enough for every header beside its scroll bar, so the
    // smallest window shows them whole without a horizontal scroll bar; the
    // frame and bar are measured as the style draws them.
    m_charts->ensurePolished();
    // The last column is counted by what its header needs, not by the 80 pixels set above, since
    // it stretches anyway. With 482 for the other columns and a header hint of 130, the list needs
    // 612 plus its frame on both sides and the scroll bar.
    listWidth += m_charts->header()->sectionSizeHint(5) + 2 * m_charts->frameWidth() +
                 m_charts->verticalScrollBar()->sizeHint().width();
    m_charts->setMinimumWidth(listWidth);
    left->addWidget(m_charts, 0);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout();
    m_hosts = new SCA_DupHistoryHosts(this);
    CheckListSettings(m_hosts, "Hosts");
    right->addWidget(m_hosts);
    m_inputs = new QComboBox(this);
    m_labels = new QComboBox(this);
    m_mode = new QComboBox(this);
    for (QComboBox* box : {m_inputs, m_labels, m_mode}) {
        box->setFixedHeight(24);
        // The boxes share the right column's width; long directory names
        // are shortened in the middle rather than widening it.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(12);
        right->addWidget(box);
    }
    // The input box always holds "All Disks and Directories": the column is
    // at least as wide as that entry shown whole.
    m_inputs->addItem(QStringLiteral("All Disks and Directories"));
    // The hint is measured while the box fits its contents and holds just this one entry. The
    // policy is then put back, so that long descriptions loaded later cannot widen the column.
    m_inputs->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_inputs->setMinimumWidth(m_inputs->sizeHint().width());
    m_inputs->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The entry served only for measuring; FillInputs adds it again, this time with kAll as its
    // data.
    m_inputs->clear();
    // PaintChart passes the index of the chosen entry to the painter as the mode, so the order of
    // these two entries matters: 0 is disk space, 1 is file count.
    m_mode->addItem(QStringLiteral("Show Disk Space"));
    m_mode->addItem(QStringLiteral("Show File Count"));
    QToolButton* options = ToolButton(this, "Edit Chart Options ...", ":/images/options_16px.png");
    QToolButton* copy = ToolButton(this, "Copy To Clipboard ...", ":/images/image_16px.png");
    QToolButton* print = ToolButton(this, "Print Chart Image ...", ":/images/print_16px.png");
    QToolButton* close = ToolButton(this, "Close History Charts", ":/images/close_16px.png");
    SameWidth({options, copy, print, close});
    right->addWidget(options);
    right->addWidget(copy);
    right->addWidget(print);
    right->addWidget(close);
    layout->addLayout(right, 0);

    connect(m_charts, &QTreeWidget::itemDoubleClicked, this, &SCA_DupHistoryDlg::ChartClicked);
    // A click on the row that is already current does not emit currentItemChanged, so the click
    // needs its own connection to redraw.
    connect(m_charts, &QTreeWidget::itemClicked, this, &SCA_DupHistoryDlg::ChartSelected);
    connect(m_charts, &QTreeWidget::currentItemChanged, this, &SCA_DupHistoryDlg::CurrentChartChanged);
    connect(m_hosts, &QTreeWidget::itemDoubleClicked, this, &SCA_DupChartBaseDlg::HostClicked);
    connect(m_hosts, &QTreeWidget::itemClicked, this, &SCA_DupChartBaseDlg::HostSelected);
    FollowHostBoxes();
    connect(options, &QToolButton::clicked, this, &SCA_DupHistoryDlg::ChartOptions);
    connect(copy, &QToolButton::clicked, this, &SCA_DupChartBaseDlg::CopyToClipboard);
    connect(print, &QToolButton::clicked, this, &SCA_DupChartBaseDlg::PrintChart);
    // Connected while the boxes are still empty, so filling them later emits these signals. The
    // slots check m_filled for that reason.
    connect(m_inputs, &QComboBox::currentIndexChanged, this, &SCA_DupHistoryDlg::InputChanged);
    connect(m_labels, &QComboBox::currentIndexChanged, this, &SCA_DupHistoryDlg::ReportLabelChanged);
    connect(m_mode, &QComboBox::currentIndexChanged, this, &SCA_DupHistoryDlg::ChartModeChanged);
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    // Takes the larger value in each direction: a layout needing 700 by 400 and an earlier minimum
    // of 600 by 450 give 700 by 450.
    const QSize least = layout->totalMinimumSize().expandedTo(minimumSize());
    setMinimumSize(least);
    resize(least);
}

int SCA_DupHistoryDlg::FillDialog()
{
    // The boxes are filled before the charts because FillChartsView reads the current entry of
    // both. m_filled is set last, so on the first call the charts are listed once, by the explicit
    // RefreshCharts, and not again for each box.
    FillHostsView();
    FillLabels();
    FillInputs();
    RefreshCharts();
    m_filled = 1;
    return 1;
}

void SCA_DupHistoryDlg::FillHostsView()
{
    m_hosts->clear();
    QList<QTreeWidgetItem*> rows;
    // The check mark starts from the host's own selected flag, the same flag FillChartsView tests.
    for (auto& item : *m_view->GetHosts())
        rows.append(MakeCheckRow(item.element->GetHostId(), item.element->IsSelected(), item.element->GetHostName()));
    m_hosts->addTopLevelItems(rows);
}

void SCA_DupHistoryDlg::FillLabels()
{
    m_labels->clear();
    // Stored as unsigned long because FillChartsView reads the data back as that type. As the
    // first entry of an emptied box it also becomes the current one, so refilling returns the
    // filter to "All".
    m_labels->addItem(QStringLiteral("All Report Labels"), QVariant::fromValue<unsigned long>(kAll));
    for (auto& item : *m_view->GetLabels())
        m_labels->addItem(QIcon(), SCA_ToShownQString(item.element->Value),
                          QVariant::fromValue<unsigned long>(item.element->Id));
}

void SCA_DupHistoryDlg::FillInputs()
{
    m_inputs->clear();
    m_inputs->addItem(QStringLiteral("All Disks and Directories"), QVariant::fromValue<unsigned long>(kAll));
    for (auto& item : *m_view->GetInputs())
        m_inputs->addItem(QIcon(), SCA_ToShownQString(item.element->Description),
                          QVariant::fromValue<unsigned long>(item.element->Id));
}

QString SCA_DupHistoryDlg::DatesText(SCA_DupHistoryChart* chart)
{
    // The head gives the start and the tail the end, so the reports have to be in date order for
    // the text to read as a range. Reports of one day give "2024/03/05 08:00:00 - 17:30:00", those
    // of several days "2024/03/05 - 2024/04/01". A single report is both head and tail and shows
    // its time twice; no reports give an empty text.
    auto* first = chart->GetReports()->GetHead();
    auto* last = chart->GetReports()->GetTail();
    if (!first || !last)
        return QString();
    char text[SCA_NAME_SIZE] = {};
    if (std::strcmp(first->element->GetDate(), last->element->GetDate()) == 0)
        std::snprintf(text, sizeof(text), "%s %s - %s", first->element->GetDate(), first->element->GetTime(),
                      last->element->GetTime());
    else
        std::snprintf(text, sizeof(text), "%s - %s", first->element->GetDate(), last->element->GetDate());
    return QString::fromUtf8(text);
}

void SCA_DupHistoryDlg::FillChartsView()
{
    // The boxes hold ids, but a chart names its input by signature and its label by text. The ids
    // are therefore resolved to their records once, before the loop over the charts.
    const SCA_ULONG labelId = m_labels->currentData().value<unsigned long>();
    const SCA_ULONG inputId = m_inputs->currentData().value<unsigned long>();
    tagSCA_DUP_INPUT_INFO* input = nullptr;
    tagSCA_DUP_LABEL_INFO* label = nullptr;
    if (inputId != kAll)
        for (auto& item : *m_view->GetInputs())
            if (item.element->Id == inputId) {
                input = item.element;
                break;
            }
    if (labelId != kAll)
        for (auto& item : *m_view->GetLabels())
            if (item.element->Id == labelId) {
                label = item.element;
                break;
            }
    // Each chart names its host: found in a table built once (the first host
    // of a name, as a walk of the list would find it), so a view of many
    // charts and hosts stays linear. The rows share one icon and go into the
    // list in one insertion.
    std::unordered_map<std::string_view, SCA_DupReportHost*> hosts;
    // The keys are views of the hosts' own name strings, not copies, so the table must not outlive
    // this call or a change to those names.
    hosts.reserve(m_view->GetHosts()->Count());
    for (auto& h : *m_view->GetHosts())
        hosts.emplace(h.element->GetHostName(), h.element);
    const QIcon icon = SCA_ThemeIcon(QStringLiteral(":/images/history_16px.png"));
    QList<QTreeWidgetItem*> rows;
    m_charts->clear();
    for (auto& it : *m_view->GetHistoryCharts()) {
        SCA_DupHistoryChart* chart = it.element;
        // When the chosen id is no longer in the view, input stays null and no chart passes; the
        // null test also keeps strcmp from reading through it. The label test below works the same
        // way.
        if (inputId != kAll && (!input || std::strcmp(chart->GetInputSignature(), input->Signature) != 0))
            continue;
        if (labelId != kAll && (!label || std::strcmp(chart->GetReportLabel(), label->Value) != 0))
            continue;
        // A chart whose host is not in the view's host list is left out, just like one whose host
        // is unchecked.
        auto host = hosts.find(chart->GetHostName());
        if (host == hosts.end() || !host->second->IsSelected())
            continue;
        auto* item = new QTreeWidgetItem();
        item->setIcon(0, icon);
        item->setText(1, SCA_ToShownQString(chart->GetName()));
        item->setText(2, SCA_ToShownQString(chart->GetHostName()));
        item->setText(3, QString::number(static_cast<long>(chart->GetReports()->Count())));
        item->setText(4, DatesText(chart));
        item->setText(5, SCA_ToShownQString(chart->GetInputDescription()));
        // A text its column shows cut is read whole in its tooltip.
        for (int column = 1; column <= 5; ++column)
            item->setToolTip(column, item->text(column));
        // The row keeps the id and not a pointer; CurrentChart looks the chart up in the view by
        // the row's id.
        item->setData(0, Qt::UserRole, QVariant::fromValue<unsigned long>(chart->GetChartId()));
        rows.append(item);
    }
    m_charts->addTopLevelItems(rows);
}

SCA_DupHistoryChart* SCA_DupHistoryDlg::CurrentChart() const
{
    // A row can be current without being selected, for instance after a Ctrl-click has deselected
    // it. That counts as no chart, so callers have to expect null.
    QTreeWidgetItem* item = m_charts->currentItem();
    if (!item || !item->isSelected())
        return nullptr;
    SCA_DupHistoryChart* chart = nullptr;
    if (!m_view->GetHistoryCharts()->GetItem(RowId(item), &chart))
        return nullptr;
    return chart;
}

void SCA_DupHistoryDlg::RefreshCharts()
{
    // Clearing the list and setting its current row both emit currentItemChanged. While this is
    // set, CurrentChartChanged ignores them, so nothing is drawn from a half-filled list.
    m_refreshing = 1;
    FillChartsView();
    if (m_view->GetHistoryCharts()->Count() > 0 && m_charts->topLevelItemCount() > 0) {
        QTreeWidgetItem* first = m_charts->topLevelItem(0);
        m_charts->setCurrentItem(first);
        first->setSelected(true);
    }
    m_refreshing = 0;
    // When the filters leave no row there is no title to set, but the note and the picture are
    // still updated, so those of the previous chart do not stay on screen.
    if (SCA_DupHistoryChart* chart = CurrentChart())
        chart->InitTitle();
    UpdateLeftOutNote();
    UpdateChart();
    // Moves the focus off the filter that caused the refresh, so the arrow keys step through the
    // charts at once.
    m_charts->setFocus(Qt::OtherFocusReason);
}

void SCA_DupHistoryDlg::UpdateLeftOutNote()
{
    const std::string note = m_view->HistoryLeftOutNote(CurrentChart());
    m_leftOut->setText(QString::fromUtf8(note.c_str()));
    // Hides the whole box, so the warning mark goes with the text and the picture gets the room.
    m_leftOutBox->setVisible(!note.empty());
}

int SCA_DupHistoryDlg::PaintChart(QPainter* painter, SCA_ULONG width, SCA_ULONG height, const QColor& background)
{
    // The chart may be null here, when no row is selected, and is passed on as such.
    return SCA_DupHistoryPainter::DrawChart(CurrentChart(), static_cast<SCA_ULONG>(m_mode->currentIndex()), painter,
                                            width, height, background);
}

void SCA_DupHistoryDlg::UpdateChart()
{
    PaintLabel(400, 200);
}

void SCA_DupHistoryDlg::resizeEvent(QResizeEvent* event)
{
    // Can run before FillDialog has filled the list; CurrentChart is then null.
    QDialog::resizeEvent(event);
    UpdateChart();
}

void SCA_DupHistoryDlg::ChartClicked(QTreeWidgetItem*, int)
{
    // The arguments are ignored and the selection is asked instead, so clicks, double clicks and
    // key moves share this path. The title is set before the picture is painted.
    if (SCA_DupHistoryChart* chart = CurrentChart())
        chart->InitTitle();
    UpdateLeftOutNote();
    UpdateChart();
}

void SCA_DupHistoryDlg::ChartSelected(QTreeWidgetItem* item, int column)
{
    ChartClicked(item, column);
}

void SCA_DupHistoryDlg::CurrentChartChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    if (!m_refreshing)
        ChartClicked(current, 0);
}

void SCA_DupHistoryDlg::ShowHostsMenu(const QPoint& at)
{
    QMenu menu(this);
    menu.addAction(SCA_ThemeIcon(QStringLiteral(":/images/select_16px.png")), QStringLiteral("Select Hosts"), this,
                   &SCA_DupChartBaseDlg::SelectHosts);
    menu.addAction(QStringLiteral("Unselect Hosts"), this, &SCA_DupChartBaseDlg::UnselectHosts);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Select All Hosts"), this, &SCA_DupChartBaseDlg::SelectAllHosts);
    menu.addAction(QStringLiteral("Unselect All Hosts"), this, &SCA_DupChartBaseDlg::UnselectAllHosts);
    // Blocks until the menu closes, which is why the menu can be a local object. The position is
    // in screen coordinates, as the event's globalPos gives it.
    menu.exec(at);
}

void SCA_DupHistoryDlg::ChartOptions()
{
    // The pointer is held while the options dialog is open and written to afterwards, so the view
    // must keep this chart alive until exec returns.
    SCA_DupHistoryChart* chart = CurrentChart();
    if (!chart)
        return;
    SCA_DupChartOptionsDlg options(this);
    options.FillDialog(chart);
    if (options.exec() == QDialog::Accepted) {
        options.UpdateChartData(chart);
        // Calls UpdateChart and not ChartClicked, which would run InitTitle again after the
        // options have been written to the chart.
        UpdateChart();
    }
}

void SCA_DupHistoryDlg::InputChanged(int)
{
    // A different input changes which charts qualify, so the list is rebuilt and the selection
    // goes back to its first row.
    if (m_filled)
        RefreshCharts();
}

void SCA_DupHistoryDlg::ReportLabelChanged(int)
{
    if (m_filled)
        RefreshCharts();
}

void SCA_DupHistoryDlg::ChartModeChanged(int)
{
    // The mode changes only what is drawn for a chart, so the rows and the selection stay as they
    // are.
    if (m_filled)
        UpdateChart();
}
