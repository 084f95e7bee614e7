/*
 * Animates a ring of dots by stepping through eight prepared pixmaps. SetActive and the show and
 * hide events all go through UpdateTimer, which alone starts or stops the timer. Each tick
 * advances the phase and calls DrawRing, which renders the whole set again only when the colour,
 * pixel ratio, ring position or banner size differs from what the set was made for. A new status
 * colour therefore reaches a turning ring with its next tick.
 */
#include "SCA_StatusLabelEx.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimerEvent>

#include <cmath>

namespace {

constexpr int kRingSide = 22;
constexpr int kDots = 8;
// Eight steps a second: visibly alive, a few repaints of a small label.
constexpr int kTickMs = 125;

} // namespace

SCA_StatusLabelEx::SCA_StatusLabelEx(QWidget* parent) : SCA_StatusLabel(parent)
{
    m_activity = new QLabel(this);
    m_activity->setFixedSize(kRingSide, kRingSide);
    // The frames carry their own background, so the label covers its whole square and Qt need not
    // paint the banner beneath it first.
    m_activity->setAttribute(Qt::WA_OpaquePaintEvent);
    m_activity->hide();
    if (auto* row = qobject_cast<QHBoxLayout*>(layout()))
        row->addWidget(m_activity, 0, Qt::AlignVCenter);
}

void SCA_StatusLabelEx::SetActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    m_phase = 0;
    m_activity->setVisible(active);
    // The first frame is drawn here because the timer delivers its first tick only after a full
    // interval, and not at all while the banner is hidden.
    if (active)
        DrawRing();
    UpdateTimer();
}

void SCA_StatusLabelEx::UpdateTimer()
{
    if (m_active && isVisible()) {
        // Starting a running timer again would restart its interval and delay the next step.
        if (!m_timer.isActive())
            m_timer.start(kTickMs, this);
    } else {
        m_timer.stop();
    }
}

void SCA_StatusLabelEx::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        SCA_StatusLabel::timerEvent(event);
        return;
    }
    m_phase = (m_phase + 1) % kDots;
    DrawRing();
}

void SCA_StatusLabelEx::showEvent(QShowEvent* event)
{
    SCA_StatusLabel::showEvent(event);
    UpdateTimer();
}

void SCA_StatusLabelEx::hideEvent(QHideEvent* event)
{
    SCA_StatusLabel::hideEvent(event);
    UpdateTimer();
}

void SCA_StatusLabelEx::DrawRing()
{
    QColor color = GetStatusColor(GetStatusLook());
    qreal ratio = devicePixelRatio();
    if (m_frames[0].isNull() || m_framesColor != color.rgba() || m_framesRatio != ratio ||
        m_framesAt != m_activity->geometry() || m_framesBanner != size())
        RenderFrames(color, ratio);
    m_activity->setPixmap(m_frames[m_phase]);
}

void SCA_StatusLabelEx::RenderFrames(const QColor& color, qreal ratio)
{
    m_framesColor = color.rgba();
    m_framesRatio = ratio;
    m_framesAt = m_activity->geometry();
    m_framesBanner = size();
    // The banner alone (its styled background, no child) under the ring.
    QPixmap background(static_cast<int>(kRingSide * ratio), static_cast<int>(kRingSide * ratio));
    background.setDevicePixelRatio(ratio);
    background.fill(palette().color(QPalette::Window));
    // Only the window background is rendered, without children; otherwise the ring label's current
    // picture would end up under every new frame. The region picks the banner's part behind the
    // ring and places it at the pixmap's corner.
    render(&background, QPoint(), QRegion(m_framesAt), QWidget::DrawWindowBackground);
    const double center = kRingSide / 2.0;
    const double radius = kRingSide / 2.0 - 3.0;
    for (int phase = 0; phase < kDots; ++phase) {
        QPixmap ring = background.copy();
        ring.setDevicePixelRatio(ratio);
        QPainter painter(&ring);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < kDots; ++i) {
            // The dot of the current step is full, the ones behind it fade.
            int age = (phase - i + kDots) % kDots;
            QColor dot = color;
            // At phase 2, dot 2 has age 0 and is opaque, dot 1 has age 1 and alpha 0.89, and dot 3
            // has age 7 and alpha 0.23, so the tail trails behind the leading dot.
            dot.setAlphaF(1.0 - age * 0.11);
            painter.setBrush(dot);
            double angle = 2.0 * M_PI * i / kDots;
            // Dot 0 sits at the top and the index runs clockwise, as y grows downwards. The
            // centres lie 8 from the middle, so with a dot radius of 2.2 they reach 10.2 and stay
            // inside the half side of 11.
            QPointF at(center + radius * std::sin(angle), center - radius * std::cos(angle));
            painter.drawEllipse(at, 2.2, 2.2);
        }
        painter.end();
        m_frames[phase] = ring;
    }
}
