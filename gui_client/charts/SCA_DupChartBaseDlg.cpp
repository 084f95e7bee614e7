/*
 * Runs the chart label, the checkable hosts list and the copy and print commands that the chart
 * windows build on. A tick travels from the list's itemChanged signal through FollowBoxes and
 * FollowHostBox to the host's record in m_view, and then to HostsChanged, where a subclass
 * redraws. A click on a row's name goes through FlipHost instead, and m_boxClicked keeps one click
 * from taking both paths. A subclass has to create the label and the hosts list first, since
 * m_chart and m_hosts start null and are used here without a test.
 */
#include "SCA_DupChartBaseDlg.h"

#include "SCA_DefaultKeyFilter.h"
#include "SCA_DupReportView.h"
#include "SCA_ThemeIcon.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace {

const char* const kListStyle =
    "QTreeWidget { selection-color: black; selection-background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
    "stop: 0.0 #b0c8d8, stop: 0.06 #dae8f4, stop: 0.87 #dae8f4, stop: 1.0 #b0c8d8); }";

} // namespace

SCA_DupChartBaseDlg::SCA_DupChartBaseDlg(QWidget* parent, SPP_Config* config, SCA_DupReportView* view,
                                         const QString& title)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint), m_config(config), m_view(view)
{
    setWindowTitle(title);
    setModal(true);
    setSizeGripEnabled(true);
    resize(800, 453);
    setMinimumSize(800, 453);
    new SCA_DefaultKeyFilter(this, nullptr);
}

QLabel* SCA_DupChartBaseDlg::MakeChartLabel()
{
    m_chart = new QLabel(this);
    m_chart->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_chart->setAlignment(Qt::AlignCenter);
    m_chart->setAutoFillBackground(true);
    QPalette palette = m_chart->palette();
    palette.setColor(QPalette::All, QPalette::Window, QColor("#FFFFFF"));
    m_chart->setPalette(palette);
    // The label's picture follows the label's size, never the other way.
    m_chart->setMinimumSize(1, 1);
    m_chart->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    return m_chart;
}

void SCA_DupChartBaseDlg::ListSettings(QTreeWidget* list)
{
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSortingEnabled(false);
    list->setItemsExpandable(false);
    list->setAllColumnsShowFocus(true);
    list->setStyleSheet(QString::fromLatin1(kListStyle));
}

void SCA_DupChartBaseDlg::CheckListSettings(QTreeWidget* list, const char* header)
{
    ListSettings(list);
    list->setFixedWidth(140);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setColumnCount(2);
    list->setHeaderLabels({QString(), QString::fromUtf8(header)});
    list->setColumnWidth(0, 24);
    list->setColumnWidth(1, 80);
}

void SCA_DupChartBaseDlg::AddCheckRow(QTreeWidget* list, SCA_ULONG id, int selected, const char* name)
{
    list->addTopLevelItem(MakeCheckRow(id, selected, name));
}

// The row is filled before it belongs to a list, so setting its box here raises no itemChanged and
// FollowBoxes does not see it.
QTreeWidgetItem* SCA_DupChartBaseDlg::MakeCheckRow(SCA_ULONG id, int selected, const char* name)
{
    auto* item = new QTreeWidgetItem();
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, selected ? Qt::Checked : Qt::Unchecked);
    item->setText(1, QString::fromUtf8(name));
    // RowId reads the id back as unsigned long, so the type stored here and the type read there
    // have to stay the same.
    item->setData(0, Qt::UserRole, QVariant::fromValue<unsigned long>(id));
    return item;
}

SCA_ULONG SCA_DupChartBaseDlg::RowId(QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).value<unsigned long>();
}

QToolButton* SCA_DupChartBaseDlg::ToolButton(QWidget* parent, const char* text, const char* icon)
{
    auto* button = new QToolButton(parent);
    button->setText(QString::fromUtf8(text));
    button->setIcon(SCA_ThemeIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // At least 140 pixels, and never so narrow that the text is cut.
    button->setMinimumWidth(std::max(140, button->sizeHint().width()));
    button->setFixedHeight(24);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// Works on the minimum widths, which are known before any layout has run: 140, 165 and 140 all
// become 165.
void SCA_DupChartBaseDlg::SameWidth(std::initializer_list<QToolButton*> buttons)
{
    int width = 0;
    for (QToolButton* b : buttons)
        width = std::max(width, b->minimumWidth());
    for (QToolButton* b : buttons)
        b->setMinimumWidth(width);
}

int SCA_DupChartBaseDlg::PaintLabel(int minWidth, int minHeight)
{
    // A label of 800 by 400 gives a picture of 780 by 380. The minimums have to be at least 1,
    // because a negative size would otherwise reach the casts to SCA_ULONG below. On 0 the label
    // keeps its former picture.
    const int width = m_chart->width() - 20;
    const int height = m_chart->height() - 20;
    if (width < minWidth || height < minHeight)
        return 0;
    QPixmap picture(width, height);
    QPainter painter(&picture);
    PaintChart(&painter, static_cast<SCA_ULONG>(width), static_cast<SCA_ULONG>(height), QColor("#f4f4f4"));
    painter.end();
    m_chart->setPixmap(picture);
    return 1;
}

void SCA_DupChartBaseDlg::FollowBoxes(QTreeWidget* list, std::function<int(QTreeWidgetItem*, int)> apply)
{
    // itemChanged reports any change of a row, its text included, so the tests let through only
    // column 0 of a checkable row.
    connect(list, &QTreeWidget::itemChanged, this, [this, apply](QTreeWidgetItem* item, int column) {
        if (column != 0 || !item || !(item->flags() & Qt::ItemIsUserCheckable))
            return;
        if (!apply(item, item->checkState(0) == Qt::Checked ? 1 : 0))
            return;
        // A mouse click reports itself after the box it ticked; a key
        // reports nothing, so the mark is dropped once the event is done.
        m_boxClicked = item;
        QMetaObject::invokeMethod(
            this, [this] { m_boxClicked = nullptr; }, Qt::QueuedConnection);
    });
}

int SCA_DupChartBaseDlg::TakeBoxClick(QTreeWidgetItem* item)
{
    // Only the address is compared, so a row deleted meanwhile is not touched, and a match clears
    // the mark: one tick swallows one click.
    if (!item || item != m_boxClicked)
        return 0;
    m_boxClicked = nullptr;
    return 1;
}

void SCA_DupChartBaseDlg::FollowHostBoxes()
{
    FollowBoxes(m_hosts, [this](QTreeWidgetItem* item, int ticked) { return FollowHostBox(item, ticked); });
}

int SCA_DupChartBaseDlg::FollowHostBox(QTreeWidgetItem* item, int ticked)
{
    SCA_DupReportHost* host = nullptr;
    // The comparison also ends echoes: FlipHost and SetHostsSelected write the record before the
    // box, so the signal their setCheckState raises finds both equal and queues no second
    // HostsChanged.
    if (!m_view->GetHosts()->GetItem(RowId(item), &host) || !host || host->IsSelected() == ticked)
        return 0;
    host->SetSelected(ticked);
    // The lists are built again once the click is done with its row.
    QMetaObject::invokeMethod(
        this, [this] { HostsChanged(); }, Qt::QueuedConnection);
    return 1;
}

void SCA_DupChartBaseDlg::FlipHost(QTreeWidgetItem* item)
{
    // A click on the box has already changed the record through FollowHostBox and stops here. A
    // click on the name finds no mark and flips it, so 1 becomes 0 and the box is cleared. A click
    // that deselected the row changes nothing.
    if (TakeBoxClick(item) || !item || !item->isSelected())
        return;
    SCA_DupReportHost* host = nullptr;
    if (!m_view->GetHosts()->GetItem(RowId(item), &host) || !host)
        return;
    host->SetSelected(host->IsSelected() ? 0 : 1);
    item->setCheckState(0, host->IsSelected() ? Qt::Checked : Qt::Unchecked);
    HostsChanged();
}

void SCA_DupChartBaseDlg::HostClicked(QTreeWidgetItem*, int)
{
    FlipHost(m_hosts->currentItem());
}

void SCA_DupChartBaseDlg::HostSelected(QTreeWidgetItem* item, int column)
{
    if (column == 0)
        FlipHost(item);
}

void SCA_DupChartBaseDlg::SetHostsSelected(int value, int all)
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
    // HostsChanged may replace the rows, so it waits until the iterator is done, and a change of
    // many hosts causes one redraw instead of one per row.
    HostsChanged();
}

void SCA_DupChartBaseDlg::CopyToClipboard()
{
    QApplication::clipboard()->setPixmap(m_chart->pixmap(), QClipboard::Clipboard);
    QMessageBox::information(this, QStringLiteral("Message"), QStringLiteral("Chart image copied to the clipboard."),
                             QMessageBox::Ok);
}

QSize SCA_DupChartBaseDlg::PrintSize(const QSize& page, bool landscape)
{
    if (landscape)
        return page;
    // A portrait page 1001 wide gives 600.6, cut to 600.
    return QSize(page.width(), static_cast<int>(page.width() * 0.6));
}

void SCA_DupChartBaseDlg::PrintOn(QPrinter* printer)
{
    // The name and creator have to be set before begin, since QPrinter ignores them once printing
    // has started.
    printer->setDocName(PrintName());
    printer->setCreator(QString::fromUtf8(SPP_GetProductName(m_config ? m_config->GetProductType() : 0)));
    QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    QSize size = PrintSize(page.size(), printer->pageLayout().orientation() == QPageLayout::Landscape);
    QPainter painter;
    if (!painter.begin(printer))
        return;
    PaintChart(&painter, static_cast<SCA_ULONG>(size.width()), static_cast<SCA_ULONG>(size.height()), Qt::white);
    painter.end();
}

void SCA_DupChartBaseDlg::PrintChart()
{
    // Screen resolution keeps fixed pixel distances, such as the 310-pixel legend column of
    // SCA_DupChartPainter, in proportion to text sized in points; at a high resolution they would
    // shrink against it.
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Print Chart"));
    if (dialog.exec() == QDialog::Accepted)
        PrintOn(&printer);
}
