// Icons from the desktop's icon theme, with the shipped image as the
// fallback: a themed desktop shows its own glyphs, and one without the name
// (or without any theme) shows the image compiled under ":/images/".
#pragma once

#include <QIcon>
#include <QString>

// The theme's icon of the same meaning as the shipped image (":/images/
// save_16px.png" looks for "document-save"), or that image when the theme
// has no such icon, or has it in other sizes only (no 16 px drawing for a
// 16 px image). An image with no theme counterpart (the product's own) is
// always the shipped one.
QIcon SCA_ThemeIcon(const QString& resource);
inline QIcon SCA_ThemeIcon(const char* resource)
{
    return SCA_ThemeIcon(QString::fromUtf8(resource));
}

// The theme icon name looked up for the image, or an empty text.
QString SCA_ThemeIconName(const QString& resource);
