/*
 * Shows the last reading of one disk-space monitor in a read-only window. The constructor only
 * builds empty controls and keeps the monitor pointer; FillDialog then reads the monitor and sets
 * the banner, the sizes, the bar and the action rows in one pass. The sizes and the bar come from
 * the same pair of total and free values, so they cannot disagree. Nothing here follows the
 * monitor by itself, so a newer reading needs another FillDialog call.
 */
#include "SCA_SpaceMonChartDlg.h"

#include "SCA_DialogButtons.h"
#include "SCA_Format.h"
#include "SCA_GuiText.h"
#include "SCA_SpaceMon.h"
#include "SCA_SpaceMonActionDlg.h"
#include "SCA_StatusLabel.h"
#include "SCA_ToolButton.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A horizontal bar: the used part in blue, the free part in green.
class SpaceBar : public QWidget {
public:
    explicit SpaceBar(QWidget* parent) : QWidget(parent) { setFixedHeight(28); }
    // Takes the used share from 0 to 1. Values outside are cut to that range and a NaN or infinity
    // becomes 0, so paintEvent can compute a width without checks of its own.
    void SetFraction(double used)
    {
        m_used = std::isfinite(used) ? std::clamp(used, 0.0, 1.0) : 0.0;
        update();
    }
    double Fraction() const { return m_used; }

protected:
    // Paints the whole bar as free space first, then the used part over it from the left, and the
    // frame last so that neither fill covers it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // drawRect with a thin pen reaches one pixel past the rectangle's width and height, so it
        // is shrunk by one to keep the right and bottom edges visible.
        QRect r = rect().adjusted(0, 0, -1, -1);
        p.fillRect(r, m_valid ? QColor("#8fd18f") : QColor("#f4f4f4"));
        // With a width of 400 and a fraction of 0.25 the used part is 100 pixels wide; a share
        // that rounds to 0 pixels draws nothing.
        int usedWidth = static_cast<int>(std::lround(r.width() * m_used));
        if (usedWidth > 0)
            p.fillRect(QRect(r.left(), r.top(), usedWidth, r.height()), QColor("#4f81bd"));
        p.setPen(QColor("#808080"));
        p.drawRect(r);
    }

public:
    // Chooses green or plain grey as the background. Setting it does not repaint; the update() in
    // SetFraction does, so call that afterwards.
    bool m_valid = false;

private:
    double m_used = 0.0;
};

QString SizeText(SCA_UINT64 bytes)
{
    char text[64] = {};
    SCA_FormatSize(bytes, text, sizeof(text));
    return QString::fromUtf8(text);
}

// One decimal and a blank before the sign: 33.333 gives "33.3 %". A value that is not finite shows
// as 0.0.
QString PercentText(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f %c", std::isfinite(value) ? value : 0.0, '%');
    return QString::fromUtf8(text);
}

// Passes 1, 4 and 5 through to the banner and maps all else to 7, the code the constructor uses
// for "No Data".
SCA_ULONG BannerCode(SCA_ULONG repStatus)
{
    switch (repStatus) {
    case 1: return 1;
    case 4: return 4;
    case 5: return 5;
    default: return 7;
    }
}

} // namespace

// For a total of 200 and 50 free, 150 are used, which is 75.0. Free space above the total counts
// as nothing used, because the unsigned subtraction would otherwise wrap to a huge number.
double SCA_SpaceMonChartDlg::UsedPercent(SCA_UINT64 total, SCA_UINT64 free)
{
    if (total == 0)
        return 0.0;
    SCA_UINT64 used = free < total ? total - free : 0;
    return 100.0 * static_cast<double>(used) / static_cast<double>(total);
}

SCA_SpaceMonChartDlg::SCA_SpaceMonChartDlg(QWidget* parent, SPP_Config* config, SCA_SpaceMon* monitor)
    : QDialog(parent), m_config(config), m_monitor(monitor)
{
    setWindowTitle("Disk Space Monitor");
    setModal(true);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    m_banner = new SCA_StatusLabel(this);
    m_banner->setFixedHeight(48);
    m_banner->SetStatusString(7, "No Data");
    layout->addWidget(m_banner);
    m_path = new QLabel(this);
    m_path->setTextFormat(Qt::PlainText);
    layout->addWidget(m_path);
    m_bar = new SpaceBar(this);
    layout->addWidget(m_bar);
    auto* grid = new QGridLayout;
    m_total = new QLabel(this);
    m_used = new QLabel(this);
    m_free = new QLabel(this);
    grid->addWidget(new QLabel("Total:", this), 0, 0);
    grid->addWidget(m_total, 0, 1);
    grid->addWidget(new QLabel("Used:", this), 0, 2);
    grid->addWidget(m_used, 0, 3);
    grid->addWidget(new QLabel("Free:", this), 0, 4);
    grid->addWidget(m_free, 0, 5);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    layout->addLayout(grid);
    m_actions = new QTreeWidget(this);
    m_actions->setRootIsDecorated(false);
    m_actions->setUniformRowHeights(true);
    m_actions->setColumnCount(3);
    m_actions->setHeaderLabels(QStringList() << "Condition"
                                             << "Action"
                                             << "Fired");
    m_actions->setColumnWidth(0, 170);
    m_actions->setColumnWidth(1, 220);
    m_actions->header()->setSectionsMovable(false);
    layout->addWidget(m_actions, 1);
    SCA_DialogButtons buttons = SCA_DialogButtons::Add(this, layout, nullptr, "Close");
    buttons.reject->setFocus();
    resize(540, 320);
}

double SCA_SpaceMonChartDlg::GetBarFraction() const
{
    // The header knows the bar only as a QWidget, since SpaceBar is local to this file. The cast
    // holds as long as the constructor is the one place that sets m_bar.
    return static_cast<SpaceBar*>(m_bar)->Fraction();
}

// Can be called again to refresh, since each control is overwritten and the action rows are
// rebuilt.
int SCA_SpaceMonChartDlg::FillDialog()
{
    if (!m_monitor)
        return 0;
    setWindowTitle(SCA_ToShownQString(m_monitor->GetPath()));
    m_path->setText(SCA_ToShownQString(m_monitor->GetPath()));
    const char* statusText = m_monitor->GetStatusString();
    m_banner->SetStatusString(BannerCode(m_monitor->GetRepStatus()),
                              *statusText ? statusText : (m_monitor->IsEnabled() ? "No Data" : "Monitor Disabled"));
    auto* bar = static_cast<SpaceBar*>(m_bar);
    bool valid = m_monitor->GetStatus() == 1;
    SCA_UINT64 total = valid ? m_monitor->GetTotalDiskSpace() : 0;
    // Free space is cut to the total, so total - free below cannot wrap. Without a valid reading
    // both are 0 and the bar comes out empty.
    SCA_UINT64 free = valid ? std::min(m_monitor->GetFreeDiskSpace(), total) : 0;
    double used = UsedPercent(total, free);
    // A valid reading with a total of 0 still shows its numbers, but the bar stays grey rather
    // than all green.
    bar->m_valid = valid && total > 0;
    bar->SetFraction(used / 100.0);
    if (valid) {
        m_total->setText(SizeText(total));
        m_used->setText(SizeText(total - free) + " (" + PercentText(used) + ")");
        // The free share is the rest to 100, so 75.0 used gives 25.0 free. A zero total has 0
        // used, which would make the rest 100, hence the separate case.
        m_free->setText(SizeText(free) + " (" + PercentText(total ? 100.0 - used : 0.0) + ")");
    } else {
        m_total->setText("--");
        m_used->setText("--");
        m_free->setText("--");
    }
    m_actions->clear();
    for (auto& item : *m_monitor->GetActionList()) {
        auto* row = new QTreeWidgetItem(m_actions);
        row->setText(0, SCA_SpaceMonActionDlg::DescribeCondition(item.element));
        row->setText(1, SCA_SpaceMonActionDlg::DescribeActions(item.element));
        row->setText(2, QString::number(item.element->GetTriggerCount()));
    }
    return 1;
}
