/*
 * Draws a status as text and an icon whose colour and image come from one table indexed by the
 * look. Both status setters meet in ShowStatus, which stores the code, recolours the text and lets
 * UpdateIcon load the image. An icon side of 0 marks the picture as stale, which carries the first
 * status and a change of look past the checks that skip repeated work. A resize goes to UpdateIcon
 * alone, since only the image depends on the height.
 */
#include "SCA_StatusLabel.h"

#include "SCA_GuiText.h"
#include "SCA_ThemeIcon.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

#include <cstdarg>

namespace {

struct StatusLook {
    const char* icon;
    const char* color;
};

// The look is the index, so the entries must stay in the order of the status codes, and their
// number must match the limit in Clamp and in GetStatusLook.
const StatusLook kLooks[8] = {
    {":/images/info_32px.png", "#1f4f86"},    {":/images/ok_32px.png", "#1f6a2c"},
    {":/images/process_32px.png", "#1f4f86"}, {":/images/action_32px.png", "#204060"},
    {":/images/warning_32px.png", "#8a5a00"}, {":/images/error_32px.png", "#a42218"},
    {":/images/stop_32px.png", "#5a4a30"},    {":/images/idle_32px.png", "#505a64"},
};

SCA_ULONG Clamp(SCA_ULONG code)
{
    return code < 8 ? code : 7;
}

} // namespace

SCA_StatusLabel::SCA_StatusLabel(QWidget* parent) : QFrame(parent)
{
    setObjectName("SCA_StatusLabel");
    setFrameShape(QFrame::StyledPanel);
    // The selector names this object, so the border and gradient stay off the child labels, which
    // are QFrames too.
    setStyleSheet("QFrame#SCA_StatusLabel { border: 1px solid #a8bccc; border-radius: 3px; "
                  "background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #fbfdff, stop: 1 #e4edf5); }");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont font = m_text->font();
    font.setBold(true);
    m_text->setFont(font);
    layout->addWidget(m_icon, 0);
    layout->addWidget(m_text, 1);
    ShowStatus(7, QString());
}

const char* SCA_StatusLabel::GetStatusIconName(SCA_ULONG code)
{
    return kLooks[Clamp(code)].icon;
}

QColor SCA_StatusLabel::GetStatusColor(SCA_ULONG code)
{
    return QColor(kLooks[Clamp(code)].color);
}

void SCA_StatusLabel::SetStatusString(SCA_ULONG code, const char* text)
{
    ShowStatus(code, SCA_ToQString(text));
}

void SCA_StatusLabel::SetStatusStringEx(SCA_ULONG code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    QString text = SCA_FormatQString(format, args);
    va_end(args);
    ShowStatus(code, text);
}

void SCA_StatusLabel::SetFontSize(int pointSize)
{
    QFont font = m_text->font();
    font.setPointSize(pointSize);
    m_text->setFont(font);
}

void SCA_StatusLabel::SetBoldFont(int bold)
{
    QFont font = m_text->font();
    font.setBold(bold != 0);
    m_text->setFont(font);
}

QString SCA_StatusLabel::GetStatusText() const
{
    return m_text->text();
}

void SCA_StatusLabel::ShowStatus(SCA_ULONG code, const QString& text)
{
    // Work dialogs set the same status on every poll: nothing to redo.
    if (m_iconSide > 0 && code == m_code && text == m_text->text())
        return;
    // The code has to be stored before the colour is chosen: GetStatusLook falls back to it when
    // no look is set.
    m_code = code;
    m_text->setText(text);
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::WindowText, GetStatusColor(GetStatusLook()));
    m_text->setPalette(pal);
    UpdateIcon();
}

void SCA_StatusLabel::SetStatusLook(SCA_ULONG look)
{
    if (look == m_look)
        return;
    m_look = look;
    // With code and text unchanged ShowStatus would return at once; a side of 0 forces it through
    // to the new colour and image. The code stays as the caller set it.
    m_iconSide = 0;
    ShowStatus(m_code, m_text->text());
}

// The image side follows the banner's height within 12 to 32: a height of 48 gives 40, cut to 32,
// a height of 26 gives 18, and a height of 15 gives 7, raised to 12.
void SCA_StatusLabel::UpdateIcon()
{
    // A 48-pixel banner shows the 32-pixel image; a thin bar a smaller one.
    int side = qBound(12, height() - 8, 32);
    SCA_ULONG look = GetStatusLook();
    if (side == m_iconSide && look == m_iconCode)
        return;
    m_iconSide = side;
    m_iconCode = look;
    m_icon->setPixmap(SCA_ThemeIcon(GetStatusIconName(look)).pixmap(side, side));
    m_icon->setFixedSize(side, side);
}

void SCA_StatusLabel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    UpdateIcon();
}
