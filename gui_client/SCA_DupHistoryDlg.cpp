/*
 * Shows how the results of repeated duplicate searches changed over time, as a drawn chart above a
 * list of charts, with hosts, report labels and inputs as filters beside them. FillDialog loads
 * the lists from the report view, which belongs to the caller and has to outlive the dialog. A
 * filter change goes through RefreshCharts, which rebuilds the chart list, selects its first row
 * and draws it; a new drawing mode or size only redraws. Whether a host counts is kept in the
 * view's host objects, and the check boxes merely mirror it. Rows carry ids, by which the objects
 * are looked up again.
 */
#include "SCA_DupHistoryDlg.h"

#include "SCA_DupChartOptionsDlg.h"
#include "SCA_DupHistoryChart.h"
#include "SCA_DupHistoryPainter.h"
#include "SCA_DupReportView.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char* const kListStyle =
    "QTreeWidget { selection-color: black; selection-background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
    "stop: 0.0 #b0c8d8, stop: 0.06 #dae8f4, stop: 0.87 #dae8f4, stop: 1.0 #b0c8d8); }";
// Stands for "no filter" in the label and input boxes, so a real label or input with this id could
// not be told from the "All" entry.
const SCA_ULONG kAll = 0xFFFFFFFFu;

// The id sits in column 0 whichever column was clicked. The rows store it as unsigned long, the
// type read back here.
SCA_ULONG RowId(QTreeWidgetItem* item) { return item->data(0, Qt::UserRole).value<unsigned long>(); }

void ListSettings(QTreeWidget* list)
{
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    // Sorting stays off so that rows keep the order of the report view's lists; RefreshCharts
    // takes the top row as its default chart.
    list->setSortingEnabled(false);
    list->setItemsExpandable(false);
    list->setAllColumnsShowFocus(true);
    list->setStyleSheet(QString::fromLatin1(kListStyle));
}

QToolButton* ToolButton(QWidget* parent, const char* text, const char* icon)
{
    auto* button = new QToolButton(parent);
    button->setText(QString::fromUtf8(text));
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // At least 140 pixels, and never so narrow that the text is cut.
    button->setMinimumWidth(std::max(140, button->sizeHint().width()));
    button->setFixedHeight(24);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

}  // namespace

// Ignoring the event passes it on to the parent widget, so the chart list opens no menu of its
// own.
void SCA_DupHistoryCharts::contextMenuEvent(QContextMenuEvent* event) { event->ignore(); }

void SCA_DupHistoryHosts::contextMenuEvent(QContextMenuEvent* event) { m_dialog->ShowHostsMenu(event->globalPos()); }

// Builds the widgets and connects them but loads no data: the lists and the two filter boxes hold
// nothing useful until FillDialog has run. Every widget gets the dialog as its parent, which
// deletes it.
SCA_DupHistoryDlg::SCA_DupHistoryDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser*, SCA_DupReportView* view)
    : QDialog(parent), m_config(config), m_view(view)
{
    setWindowTitle(QStringLiteral("Duplicate Files History"));
    setModal(true);
    setSizeGripEnabled(true);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(800, 453);
    setMinimumSize(800, 453);

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout();
    m_chart = new QLabel(this);
    m_chart->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_chart->setAlignment(Qt::AlignCenter);
    // Without this a label does not paint its background, and the white set in the palette below
    // would not show.
    m_chart->setAutoFillBackground(true);
    QPalette palette = m_chart->palette();
    palette.setColor(QPalette::All, QPalette::Window, QColor("#FFFFFF"));
    m_chart->setPalette(palette);
    // A label otherwise asks for at least the size of its pixmap, so once a large chart was drawn
    // the dialog could not be made smaller again. With the minimum of 1 and the Ignored policy the
    // layout alone decides the size, and the picture follows it.
    m_chart->setMinimumSize(1, 1);
    m_chart->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    left->addWidget(m_chart, 1);
    m_charts = new SCA_DupHistoryCharts(this);
    ListSettings(m_charts);
    m_charts->setFixedHeight(114);
    m_charts->setSelectionMode(QAbstractItemView::SingleSelection);
    m_charts->setColumnCount(6);
    m_charts->setHeaderLabels({QString(), QStringLiteral("Command"), QStringLiteral("Host"), QStringLiteral("Reports"),
                               QStringLiteral("Dates"), QStringLiteral("Disks and Directories")});
    const int widths[6] = {22, 140, 70, 70, 180, 100};
    for (int i = 0; i < 6; ++i)
        m_charts->setColumnWidth(i, widths[i]);
    left->addWidget(m_charts, 0);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout();
    m_hosts = new SCA_DupHistoryHosts(this);
    ListSettings(m_hosts);
    m_hosts->setFixedWidth(140);
    // Several hosts can be highlighted at once for SetHostsSelected to work on; highlighting a
    // host is separate from checking it.
    m_hosts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_hosts->setColumnCount(2);
    m_hosts->setHeaderLabels({QString(), QStringLiteral("Hosts")});
    m_hosts->setColumnWidth(0, 24);
    m_hosts->setColumnWidth(1, 80);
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
    // The position of these two entries is the mode handed to the painter (0 disk space, 1 file
    // count), so they cannot be reordered or extended without changing DrawChart as well.
    m_mode->addItem(QStringLiteral("Show Disk Space"));
    m_mode->addItem(QStringLiteral("Show File Count"));
    QToolButton* options = ToolButton(this, "Edit Chart Options ...", ":/images/options_16px.png");
    QToolButton* copy = ToolButton(this, "Copy To Clipboard ...", ":/images/image_16px.png");
    QToolButton* print = ToolButton(this, "Print Chart Image ...", ":/images/print_16px.png");
    QToolButton* close = ToolButton(this, "Close History Charts", ":/images/close_16px.png");
    // The four buttons share one width, that of the widest text.
    int width = 0;
    for (QToolButton* b : {options, copy, print, close})
        width = std::max(width, b->minimumWidth());
    for (QToolButton* b : {options, copy, print, close})
        b->setMinimumWidth(width);
    right->addWidget(options);
    right->addWidget(copy);
    right->addWidget(print);
    right->addWidget(close);
    layout->addLayout(right, 0);

    connect(m_charts, &QTreeWidget::itemDoubleClicked, this, &SCA_DupHistoryDlg::ChartClicked);
    connect(m_charts, &QTreeWidget::itemClicked, this, &SCA_DupHistoryDlg::ChartSelected);
    connect(m_hosts, &QTreeWidget::itemDoubleClicked, this, &SCA_DupHistoryDlg::HostClicked);
    connect(m_hosts, &QTreeWidget::itemClicked, this, &SCA_DupHistoryDlg::HostSelected);
    connect(options, &QToolButton::clicked, this, &SCA_DupHistoryDlg::ChartOptions);
    connect(copy, &QToolButton::clicked, this, &SCA_DupHistoryDlg::CopyToClipboard);
    connect(print, &QToolButton::clicked, this, &SCA_DupHistoryDlg::PrintChart);
    connect(m_inputs, &QComboBox::currentIndexChanged, this, &SCA_DupHistoryDlg::InputChanged);
    connect(m_labels, &QComboBox::currentIndexChanged, this, &SCA_DupHistoryDlg::ReportLabelChanged);
    connect(m_mode, &QComboBox::currentIndexChanged, this, &SCA_DupHistoryDlg::ChartModeChanged);
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
}

// RefreshCharts has to come after the three fills, since it reads the current label and input and
// the hosts. Filling the boxes emits currentIndexChanged, and the handlers act only once m_filled
// is set, so setting it last avoids refreshing from half-filled lists.
int SCA_DupHistoryDlg::FillDialog()
{
    FillHostsView();
    FillLabels();
    FillInputs();
    RefreshCharts();
    m_filled = 1;
    return 1;
}

// The check marks are taken from the hosts' own state, so refilling the list keeps an earlier
// choice.
void SCA_DupHistoryDlg::FillHostsView()
{
    m_hosts->clear();
    for (auto* it = m_view->GetHosts()->GetHead(); it; it = it->next) {
        auto* item = new QTreeWidgetItem(m_hosts);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, it->element->IsSelected() ? Qt::Checked : Qt::Unchecked);
        item->setText(1, QString::fromUtf8(it->element->GetHostName()));
        item->setData(0, Qt::UserRole, QVariant::fromValue<unsigned long>(it->element->GetHostId()));
    }
}

void SCA_DupHistoryDlg::FillLabels()
{
    m_labels->clear();
    // The first item added to an empty box becomes its current one, so the dialog starts with no
    // label filter. FillInputs relies on the same.
    m_labels->addItem(QStringLiteral("All Report Labels"), QVariant::fromValue<unsigned long>(kAll));
    for (auto* it = m_view->GetLabels()->GetHead(); it; it = it->next)
        m_labels->addItem(QIcon(), QString::fromUtf8(it->element->Value),
                          QVariant::fromValue<unsigned long>(it->element->Id));
}

void SCA_DupHistoryDlg::FillInputs()
{
    m_inputs->clear();
    m_inputs->addItem(QStringLiteral("All Disks and Directories"), QVariant::fromValue<unsigned long>(kAll));
    for (auto* it = m_view->GetInputs()->GetHead(); it; it = it->next)
        m_inputs->addItem(QIcon(), QString::fromUtf8(it->element->Description),
                          QVariant::fromValue<unsigned long>(it->element->Id));
}

// Takes the head and tail of the list as the earliest and latest report, so the list is expected
// in time order. Reports of one day D at times T1 and T2 give "D T1 - T2"; reports of days D and E
// give "D - E" without times. A single report is both head and tail and gives "D T1 - T1". A chart
// without reports gets an empty text.
QString SCA_DupHistoryDlg::DatesText(SCA_DupHistoryChart* chart)
{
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

// Lists the charts that pass the input, label and host filters together. The boxes supply ids, but
// a chart is compared by input signature and label text, so the chosen ids are first resolved to
// their entries.
void SCA_DupHistoryDlg::FillChartsView()
{
    const SCA_ULONG labelId = m_labels->currentData().value<unsigned long>();
    const SCA_ULONG inputId = m_inputs->currentData().value<unsigned long>();
    tagSCA_DUP_INPUT_INFO* input = nullptr;
    tagSCA_DUP_LABEL_INFO* label = nullptr;
    if (inputId != kAll)
        for (auto* it = m_view->GetInputs()->GetHead(); it; it = it->next)
            if (it->element->Id == inputId) {
                input = it->element;
                break;
            }
    if (labelId != kAll)
        for (auto* it = m_view->GetLabels()->GetHead(); it; it = it->next)
            if (it->element->Id == labelId) {
                label = it->element;
                break;
            }
    m_charts->clear();
    for (auto* it = m_view->GetHistoryCharts()->GetHead(); it; it = it->next) {
        SCA_DupHistoryChart* chart = it->element;
        // If an input is chosen but its id was not found, input is null and every chart is
        // skipped, rather than the filter being dropped. The label test below works the same way.
        if (inputId != kAll && (!input || std::strcmp(chart->GetInputSignature(), input->Signature) != 0))
            continue;
        if (labelId != kAll && (!label || std::strcmp(chart->GetReportLabel(), label->Value) != 0))
            continue;
        // The chart is tied to its host by name. A chart whose host is not in the host list is
        // left out, just like one whose host is unchecked.
        SCA_DupReportHost* host = nullptr;
        for (auto* h = m_view->GetHosts()->GetHead(); h; h = h->next)
            if (std::strcmp(h->element->GetHostName(), chart->GetHostName()) == 0) {
                host = h->element;
                break;
            }
        if (!host || !host->IsSelected())
            continue;
        auto* item = new QTreeWidgetItem(m_charts);
        item->setIcon(0, QIcon(QStringLiteral(":/images/history_16px.png")));
        item->setText(1, QString::fromUtf8(chart->GetName()));
        item->setText(2, QString::fromUtf8(chart->GetHostName()));
        item->setText(3, QString::number(static_cast<long>(chart->GetReports()->Count())));
        item->setText(4, DatesText(chart));
        item->setText(5, QString::fromUtf8(chart->GetInputDescription()));
        item->setData(0, Qt::UserRole, QVariant::fromValue<unsigned long>(chart->GetChartId()));
    }
}

// Returns the chart of the highlighted row, or null. Qt can keep a current item that is not
// selected, and such a row does not count as a choice here.
SCA_DupHistoryChart* SCA_DupHistoryDlg::CurrentChart() const
{
    QTreeWidgetItem* item = m_charts->currentItem();
    if (!item || !item->isSelected())
        return nullptr;
    SCA_DupHistoryChart* chart = nullptr;
    if (!m_view->GetHistoryCharts()->GetItem(RowId(item), &chart))
        return nullptr;
    return chart;
}

// Rebuilding the list drops the earlier selection, so the first row is made both current and
// selected, as CurrentChart requires. With charts A and B listed and B chosen, a filter change
// that keeps both therefore shows A. The drawing step runs even when no chart passes the filters.
void SCA_DupHistoryDlg::RefreshCharts()
{
    FillChartsView();
    if (m_view->GetHistoryCharts()->Count() > 0 && m_charts->topLevelItemCount() > 0) {
        QTreeWidgetItem* first = m_charts->topLevelItem(0);
        m_charts->setCurrentItem(first);
        first->setSelected(true);
    }
    if (SCA_DupHistoryChart* chart = CurrentChart())
        chart->InitTitle();
    UpdateChart();
    m_charts->setFocus(Qt::OtherFocusReason);
}

// Shared by the screen and the printer, which differ only in size and background. The chart passed
// on is null when no row is selected.
int SCA_DupHistoryDlg::PaintChart(QPainter* painter, SCA_ULONG width, SCA_ULONG height, const QColor& background)
{
    return SCA_DupHistoryPainter::DrawChart(CurrentChart(), static_cast<SCA_ULONG>(m_mode->currentIndex()), painter,
                                            width, height, background);
}

void SCA_DupHistoryDlg::UpdateChart()
{
    // The picture is 20 pixels smaller than the label each way, which leaves 10 on each side as
    // the label centres it. A label of 500 by 300 gets a picture of 480 by 280; one 410 wide
    // leaves 390, below the minimum, and the previous picture stays.
    const int width = m_chart->width() - 20;
    const int height = m_chart->height() - 20;
    if (width < 400 || height < 200)
        return;
    QPixmap picture(width, height);
    QPainter painter(&picture);
    PaintChart(&painter, static_cast<SCA_ULONG>(width), static_cast<SCA_ULONG>(height), QColor("#f4f4f4"));
    // Painting has to end before the pixmap is handed to the label, as a pixmap should not be
    // copied while a painter is still active on it.
    painter.end();
    m_chart->setPixmap(picture);
}

// The chart is painted anew for the new size instead of scaling the old picture. The dialog
// receives its first resize event when it is shown, after FillDialog, so the chart is then drawn
// to fit.
void SCA_DupHistoryDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    UpdateChart();
}

// Works on the current row and ignores its arguments, so single and double clicks can share it.
// The list itself is not rebuilt, which would move the selection back to the first row.
void SCA_DupHistoryDlg::ChartClicked(QTreeWidgetItem*, int)
{
    if (SCA_DupHistoryChart* chart = CurrentChart())
        chart->InitTitle();
    UpdateChart();
}

void SCA_DupHistoryDlg::ChartSelected(QTreeWidgetItem* item, int column) { ChartClicked(item, column); }

void SCA_DupHistoryDlg::FlipHost(QTreeWidgetItem* item)
{
    if (!item || !item->isSelected())
        return;
    SCA_DupReportHost* host = nullptr;
    if (!m_view->GetHosts()->GetItem(RowId(item), &host) || !host)
        return;
    // The host is flipped first and the box is then set from it, not flipped as well: a click on
    // the box itself has already made Qt toggle it, and a second toggle would undo that.
    host->SetSelected(host->IsSelected() ? 0 : 1);
    item->setCheckState(0, host->IsSelected() ? Qt::Checked : Qt::Unchecked);
    RefreshCharts();
}

void SCA_DupHistoryDlg::HostClicked(QTreeWidgetItem*, int) { FlipHost(m_hosts->currentItem()); }

void SCA_DupHistoryDlg::HostSelected(QTreeWidgetItem* item, int column)
{
    // Only a click in the check box column changes the host. A click on the name just highlights
    // it, which lets the user gather several hosts before using the menu.
    if (column == 0)
        FlipHost(item);
}

// Sets the hosts to one value instead of flipping them, over all rows or just the highlighted
// ones. The charts are refreshed once after the loop, not for each host.
void SCA_DupHistoryDlg::SetHostsSelected(int value, int all)
{
    QTreeWidgetItemIterator it(m_hosts, all ? QTreeWidgetItemIterator::All : QTreeWidgetItemIterator::Selected);
    for (; *it; ++it) {
        SCA_DupReportHost* host = nullptr;
        if (!m_view->GetHosts()->GetItem(RowId(*it), &host) || !host)
            return;
        host->SetSelected(value);
        (*it)->setCheckState(0, value ? Qt::Checked : Qt::Unchecked);
    }
    m_hosts->clearSelection();
    RefreshCharts();
}

void SCA_DupHistoryDlg::ShowHostsMenu(const QPoint& at)
{
    QMenu menu(this);
    menu.addAction(QIcon(QStringLiteral(":/images/select_16px.png")), QStringLiteral("Select Hosts"), this,
                   &SCA_DupHistoryDlg::SelectHosts);
    menu.addAction(QStringLiteral("Unselect Hosts"), this, &SCA_DupHistoryDlg::UnselectHosts);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Select All Hosts"), this, &SCA_DupHistoryDlg::SelectAllHosts);
    menu.addAction(QStringLiteral("Unselect All Hosts"), this, &SCA_DupHistoryDlg::UnselectAllHosts);
    // exec returns only after the menu has closed, so the menu can live on the stack. It expects
    // screen coordinates, which is why the host list passes the global position.
    menu.exec(at);
}

void SCA_DupHistoryDlg::ChartOptions()
{
    SCA_DupHistoryChart* chart = CurrentChart();
    if (!chart)
        return;
    SCA_DupChartOptionsDlg options(this);
    options.FillDialog(chart);
    // The chart is written to only on acceptance, so cancelling keeps its settings. UpdateChart is
    // called directly because RefreshCharts would jump to the first row and run InitTitle again.
    if (options.exec() == QDialog::Accepted) {
        options.UpdateChartData(chart);
        UpdateChart();
    }
}

void SCA_DupHistoryDlg::CopyToClipboard()
{
    // Copies the picture as last drawn on screen, with its size and grey background, instead of
    // painting one for the clipboard.
    QApplication::clipboard()->setPixmap(m_chart->pixmap(), QClipboard::Clipboard);
    QMessageBox::information(this, QStringLiteral("Message"), QStringLiteral("Chart image copied to the clipboard."),
                             QMessageBox::Ok);
}

// Paints the chart again at the page's own pixel size rather than enlarging the screen picture. In
// landscape it fills the printable area; otherwise its height is 0.6 of the width, so a printable
// width of 1000 pixels gives a chart of 1000 by 600 at the top of the page.
void SCA_DupHistoryDlg::PrintOn(QPrinter* printer)
{
    printer->setDocName(QStringLiteral("Disk Space Usage History"));
    printer->setCreator(QString::fromUtf8(SPP_GetProductName(m_config ? m_config->GetProductType() : 0)));
    QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    int width = page.width();
    int height = printer->pageLayout().orientation() == QPageLayout::Landscape ? page.height()
                                                                                : static_cast<int>(width * 0.6);
    QPainter painter;
    // begin fails when the printer cannot be opened; nothing is painted then.
    if (!painter.begin(printer))
        return;
    PaintChart(&painter, static_cast<SCA_ULONG>(width), static_cast<SCA_ULONG>(height), Qt::white);
    painter.end();
}

void SCA_DupHistoryDlg::PrintChart()
{
    // At screen resolution the page measures about as many pixels as it would on a display, so
    // PaintChart gets sizes of the same order as for the label. HighResolution would yield many
    // times as many. The dialog keeps a pointer to the printer, which is therefore declared first.
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print Chart"));
    if (dialog.exec() == QDialog::Accepted)
        PrintOn(&printer);
}

void SCA_DupHistoryDlg::InputChanged(int)
{
    if (m_filled)
        RefreshCharts();
}

void SCA_DupHistoryDlg::ReportLabelChanged(int)
{
    if (m_filled)
        RefreshCharts();
}

// The mode changes what is drawn but not which charts are listed, so a redraw is enough and the
// selected row is kept.
void SCA_DupHistoryDlg::ChartModeChanged(int)
{
    if (m_filled)
        UpdateChart();
}
