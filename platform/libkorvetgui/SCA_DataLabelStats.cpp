#include "SCA_DataLabelStats.h"

#include "SCA_GuiText.h"

#include <cstdarg>

namespace {

// The line with a no-break space between a number and what follows it, and
// a word joiner after a slash between letters: the places where a line
// breaks are the other blanks.
QString HoldFiguresTogether(const QString& text)
{
    QString shown;
    shown.reserve(text.size() + 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool between = i > 0 && i + 1 < text.size();
        if (c == ' ' && between && text[i - 1].isDigit() && !text[i + 1].isSpace()) {
            shown += QChar(0x00A0);
            continue;
        }
        shown += c;
        if (c == '/' && between && text[i - 1].isLetter() && text[i + 1].isLetter())
            shown += QChar(0x2060);
    }
    return shown;
}

} // namespace

SCA_DataLabelStats::SCA_DataLabelStats(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    // A side-bar tile can be narrower than its line: the line wraps at its
    // blanks instead of losing both ends, and never widens the tile.
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor("#506070"));
    setPalette(pal);
}

void SCA_DataLabelStats::SetStatsString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_text = SCA_FormatQString(format, args);
    va_end(args);
    setText(HoldFiguresTogether(m_text));
}
