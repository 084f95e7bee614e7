#include "SCA_DataLabelStats.h"

#include "SCA_GuiText.h"

#include <cstdarg>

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
    setText(SCA_FormatQString(format, args));
    va_end(args);
}
