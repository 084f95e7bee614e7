// What a poll costs the window: a counter's new value and the working
// banner's ring repaint their own widgets, never the window's layout or the
// banner's styled frame.
#include "GuiTestSupport.h"
#include "SCA_DataLabelEx.h"
#include "SCA_StatusLabelEx.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

namespace poll_repaint_test {

// Counts the events of one type that reach a widget.
class EventCounter : public QObject {
public:
    EventCounter(QObject* target, QEvent::Type type) : m_type(type) { target->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

} // namespace poll_repaint_test

using poll_repaint_test::EventCounter;

class PollRepaintTest : public QObject {
    Q_OBJECT
private slots:
    void CounterValueNeverLaysOutTheWindow();
    void RingTickPaintsTheRingOnlyOverTheBannersBackground();
};

void PollRepaintTest::CounterValueNeverLaysOutTheWindow()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tile = new SCA_DataLabelEx(&window, "Total Files", 7, 1, 64);
    layout->addWidget(tile);
    layout->addWidget(new QLabel("below", &window));
    window.resize(240, 160);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    EventCounter relayouts(&window, QEvent::LayoutRequest);
    EventCounter tilePaints(tile, QEvent::Paint);
    EventCounter valuePaints(tile->GetValueLabel(), QEvent::Paint);
    const char* values[] = {"1", "12", "12", "1,234", "98,765", "98,765"};
    for (const char* value : values) {
        tile->SetValueString(0, "%s", value);
        QCoreApplication::processEvents();
        QCOMPARE(tile->GetValueLabel()->text(), QString(value));
    }
    QCOMPARE(relayouts.count, 0);
    QVERIFY(valuePaints.count > 0);
    QCOMPARE(tilePaints.count, 0);
    QCOMPARE(tile->GetStatusCode(), 0u);

    // The value keeps the room between the title and the tile's bottom, and
    // follows the tile when the window grows.
    auto valueFillsTheTile = [&] {
        QRect value = tile->GetValueLabel()->geometry();
        return value.top() >= tile->GetTitleLabel()->geometry().bottom() && value.bottom() < tile->height() &&
               tile->width() - value.width() <= 12 && value.height() >= tile->GetValueLabel()->sizeHint().height();
    };
    QVERIFY(valueFillsTheTile());
    window.resize(400, 200);
    QTRY_VERIFY(tile->width() > 300);
    QTRY_VERIFY(valueFillsTheTile());
}

void PollRepaintTest::RingTickPaintsTheRingOnlyOverTheBannersBackground()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* banner = new SCA_StatusLabelEx(&window);
    banner->setFixedHeight(48);
    banner->SetStatusString(4, "Please Wait, Search Operation In Progress ...");
    layout->addWidget(banner);
    window.resize(480, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    banner->SetActive(true);
    QTRY_VERIFY(banner->GetActivityLabel()->isVisible());
    QCoreApplication::processEvents();
    QRect ring = banner->GetActivityLabel()->geometry();
    // Rendered without its children, the banner shows no ring.
    QPixmap plain(banner->size());
    plain.fill(Qt::transparent);
    banner->render(&plain, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    QImage bare = plain.toImage();

    EventCounter bannerPaints(banner, QEvent::Paint);
    EventCounter ringPaints(banner->GetActivityLabel(), QEvent::Paint);
    int phase = banner->GetPhase();
    for (int steps = 0; steps < 3; ++steps) {
        QTRY_VERIFY(banner->GetPhase() != phase);
        phase = banner->GetPhase();
    }
    QCoreApplication::processEvents();
    QVERIFY(ringPaints.count > 0);
    QCOMPARE(bannerPaints.count, 0);

    // The ring's corners, away from its dots, are the banner's own gradient.
    QImage shown = banner->grab().toImage();
    for (QPoint corner : {ring.topLeft() + QPoint(1, 1), ring.bottomLeft() + QPoint(1, -1),
                          ring.topRight() + QPoint(-1, 1), ring.bottomRight() + QPoint(-1, -1)})
        QCOMPARE(QColor(shown.pixel(corner)).name(), QColor(bare.pixel(corner)).name());
}

PELMR_GUI_TEST_MAIN(PollRepaintTest)
#include "PollRepaintTest.moc"
