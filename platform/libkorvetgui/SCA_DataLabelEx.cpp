/*
 * Shows a tile with a bold title, a value whose font shrinks to fit, and optional statistics
 * below. The value label is not in the layout: a spacer holds its place, and event() moves the
 * label onto it after a layout pass. New values go through ShowValue, which shortens and colours
 * them, to FitValueFont, which sets the font and the spacer's height.
 */
#include "SCA_DataLabelEx.h"

#include "SCA_DataLabelStats.h"
#include "SCA_GuiText.h"
#include "SCA_StatusLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cstdarg>

namespace data_label_ex {

// Shared by the frame's style sheet and the value's palette: if they differed, the label's square
// would stand out.
const char* const kTileBackground = "#f8fbfe";

} // namespace data_label_ex

using data_label_ex::kTileBackground;

SCA_DataLabelEx::SCA_DataLabelEx(QWidget* parent, const char* title, SCA_ULONG code, SCA_ULONG lines,
                                 SCA_ULONG maxChars)
    : QFrame(parent), m_code(code), m_maxChars(maxChars)
{
    setObjectName("SCA_DataLabelEx");
    setStyleSheet(QString("QFrame#SCA_DataLabelEx { border: 1px solid #b8c8d8; border-radius: 3px; "
                          "background-color: %1; }")
                      .arg(kTileBackground));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(1);
    m_title = new QLabel(SCA_ToQString(title), this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_value = new QLabel(this);
    m_value->setAlignment(Qt::AlignCenter);
    m_value->setTextFormat(Qt::PlainText);
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The value fills its own square with the tile's colour: a new value
    // repaints the label alone, not the tile's rounded frame behind it.
    m_value->setAutoFillBackground(true);
    QPalette valuePalette = m_value->palette();
    valuePalette.setColor(QPalette::Window, QColor(kTileBackground));
    m_value->setPalette(valuePalette);
    // Asks for no width, so a long value never widens the tile; FitValueFont sets the height.
    m_valueSlot = new QSpacerItem(0, 0, QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_stats = new SCA_DataLabelStats(this);
    layout->addWidget(m_title);
    layout->addItem(m_valueSlot);
    // Index 1 is the spacer, between the title and the statistics, so spare height goes to the
    // value.
    layout->setStretch(1, 1);
    layout->addWidget(m_stats);
    m_stats->setVisible((lines & 2) != 0);
    ShowValue(code, QString());
}

void SCA_DataLabelEx::SetValueString(SCA_ULONG code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    QString text = SCA_FormatQString(format, args);
    va_end(args);
    ShowValue(code, text);
}

void SCA_DataLabelEx::SetMaxValueFontSize(double size)
{
    // FitValueFont shrinks only sizes above 7, so a maximum of 5 stays 5.
    m_maxValueFontSize = size > 1 ? size : 1;
    FitValueFont();
}

void SCA_DataLabelEx::ShowValue(SCA_ULONG code, const QString& text)
{
    // Polls set the same value again and again: nothing to redo.
    if (m_shown && code == m_code && text == m_shownText)
        return;
    // Marks that a value was set: the constructor's call passes m_code itself and an empty text,
    // which would otherwise look like a repeat.
    m_shown = true;
    m_shownText = text;
    m_code = code;
    QString shown = text;
    // The ellipsis counts towards the limit: with a limit of 8, ten characters show as seven and
    // the ellipsis. SCA_NONE and 0 set no limit.
    if (m_maxChars != SCA_NONE && static_cast<SCA_ULONG>(text.size()) > m_maxChars && m_maxChars > 0)
        shown = text.left(static_cast<int>(m_maxChars) - 1) + QChar(0x2026);
    m_value->setText(shown);
    m_value->setToolTip(shown == text ? QString() : text);
    QPalette pal = m_value->palette();
    pal.setColor(QPalette::WindowText, SCA_StatusLabel::GetStatusColor(code));
    m_value->setPalette(pal);
    FitValueFont();
}

void SCA_DataLabelEx::FitValueFont()
{
    QFont font = m_value->font();
    font.setBold(true);
    // Starts from the maximum and not the current size, so the font can grow again after a shorter
    // value or a wider tile.
    double size = m_maxValueFontSize;
    int room = m_value->width() - 4;
    font.setPointSizeF(size);
    // From 9 it tries 8.5, 8, 7.5 and 7, then stops even if the text is still too wide.
    while (size > 7 && room > 0 && QFontMetrics(font).horizontalAdvance(m_value->text()) > room) {
        size -= 0.5;
        font.setPointSizeF(size);
    }
    if (font == m_value->font() && m_valueSlot->sizeHint().height() > 0)
        return;
    m_value->setFont(font);
    // Only a new font size changes the room the tile asks for.
    m_valueSlot->changeSize(0, m_value->sizeHint().height(), QSizePolicy::Ignored, QSizePolicy::Preferred);
    // changeSize does not tell the layout, which would go on using the old height without this.
    layout()->invalidate();
}

void SCA_DataLabelEx::PlaceValue()
{
    QRect slot = m_valueSlot->geometry();
    // Before the first layout pass the spacer has no valid place, so the label stays put.
    if (!slot.isValid())
        return;
    m_value->setFixedSize(slot.size());
    m_value->move(slot.topLeft());
}

bool SCA_DataLabelEx::event(QEvent* event)
{
    // The layout has placed its items before the tile sees these events.
    bool done = QFrame::event(event);
    if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
        QSize before = m_value->size();
        PlaceValue();
        // Fitting can invalidate the layout and so bring another LayoutRequest here; refitting
        // only after a real size change lets that end.
        if (m_value->size() != before)
            FitValueFont();
    }
    return done;
}
