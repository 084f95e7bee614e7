#include "SCA_ThemeIcon.h"

#include <QRegularExpression>

namespace {

// Shipped image stem (the name without the size part) and the icon of the
// freedesktop naming specification that means the same.
struct ThemeName {
    const char* stem;
    const char* name;
};

const ThemeName kThemeNames[] = {
    {"add_blue", "list-add"},
    {"add_dir", "folder-new"},
    {"add_ydir", "folder-new"},
    {"arrow_down", "go-down"},
    {"arrow_left", "go-previous"},
    {"arrow_right", "go-next"},
    {"arrow_up", "go-up"},
    {"ask", "dialog-question"},
    {"bin", "user-trash"},
    {"cdrom_disk", "media-optical"},
    {"clear", "edit-clear"},
    {"close", "window-close"},
    {"copy", "edit-copy"},
    {"delete", "edit-delete"},
    {"dir", "folder"},
    {"email", "mail-send"},
    {"error", "dialog-error"},
    {"file", "text-x-generic"},
    {"file_html", "text-html"},
    {"file_pdf", "application-pdf"},
    {"file_text", "text-x-generic"},
    {"filter", "view-filter"},
    {"folder", "folder"},
    {"hard_disk", "drive-harddisk"},
    {"help", "help-browser"},
    {"home", "go-home"},
    {"info", "dialog-information"},
    {"lock", "system-lock-screen"},
    {"minus", "list-remove"},
    {"move_down", "go-down"},
    {"move_up", "go-up"},
    {"network_drive", "folder-remote"},
    {"ok", "dialog-ok"},
    {"pause", "media-playback-pause"},
    {"play", "media-playback-start"},
    {"plus", "list-add"},
    {"print", "document-print"},
    {"save", "document-save"},
    {"search", "edit-find"},
    {"start", "media-playback-start"},
    {"stop", "media-playback-stop"},
    {"user", "system-users"},
    {"warning", "dialog-warning"},
};

const QRegularExpression& ImageForm()
{
    static const QRegularExpression form("^:/images/([a-z0-9_]+?)_(\\d+)px\\.png$");
    return form;
}

QString Stem(const QString& resource)
{
    QRegularExpressionMatch m = ImageForm().match(resource);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The size the shipped image is drawn at (16 for "..._16px.png"); 0 when
// the name does not say.
int ShippedSize(const QString& resource)
{
    QRegularExpressionMatch m = ImageForm().match(resource);
    return m.hasMatch() ? m.captured(2).toInt() : 0;
}

} // namespace

QString SCA_ThemeIconName(const QString& resource)
{
    const QString stem = Stem(resource);
    for (const ThemeName& t : kThemeNames)
        if (stem == QLatin1String(t.stem))
            return QString::fromLatin1(t.name);
    return QString();
}

QIcon SCA_ThemeIcon(const QString& resource)
{
    const QString name = SCA_ThemeIconName(resource);
    if (name.isEmpty())
        return QIcon(resource);
    // A theme without the image's own size would give a neighbouring size
    // (a 24 px glyph among a toolbar's 32 px ones) or one scaled from it (a
    // 24 px drawing squeezed into 16): the shipped image keeps the row even.
    const QIcon themed = QIcon::fromTheme(name);
    const int size = ShippedSize(resource);
    if (themed.isNull() || (size > 0 && !themed.availableSizes().contains(QSize(size, size))))
        return QIcon(resource);
    return themed;
}
