// A status banner that can also show that work is going on: while active, a
// small ring of dots turns beside the text.
//
// The ring turns on a timer of its own that runs only while the banner is
// active and visible, so an idle banner costs nothing. Each step carries
// the banner's background under the ring: a tick repaints the ring's small
// square alone, never the banner's styled frame behind it.
#pragma once

#include "SCA_StatusLabel.h"

#include <QBasicTimer>
#include <QPixmap>

class SCA_StatusLabelEx : public SCA_StatusLabel {
    Q_OBJECT
public:
    explicit SCA_StatusLabelEx(QWidget* parent);

    void SetActive(bool active);
    bool IsActive() const { return m_active; }
    // The ring's step (0..7); it advances once per tick while active.
    int GetPhase() const { return m_phase; }
    // 1 while the ring's timer runs.
    bool IsTurning() const { return m_timer.isActive(); }
    QLabel* GetActivityLabel() const { return m_activity; }

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdateTimer();
    void DrawRing();
    void RenderFrames(const QColor& color, qreal ratio);

    QLabel* m_activity;
    // The ring's eight steps, drawn once per colour and pixel ratio: a tick
    // only hands the label the next one.
    QPixmap m_frames[8];
    QRgb m_framesColor = 0;
    qreal m_framesRatio = 0;
    // Where the frames' background was taken from: the ring's place and the
    // banner's size.
    QRect m_framesAt;
    QSize m_framesBanner;
    QBasicTimer m_timer;
    bool m_active = false;
    int m_phase = 0;
};
