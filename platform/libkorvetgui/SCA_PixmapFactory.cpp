/*
 * Chooses a small icon from a file name and hands out its image. GetIconName turns the name into a
 * MIME type and runs it through a chain of tests where the first match wins, so their order is
 * part of the result. CreateFileTypeIconSmall then fetches the chosen resource through the cache.
 */
#include "SCA_PixmapFactory.h"

#include "SCA_GuiText.h"
#include "SCA_Pixmap.h"

#include <QMimeDatabase>

SCA_PixmapFactory::SCA_PixmapFactory(SPP_Config* config) : m_config(config)
{
}

QString SCA_PixmapFactory::GetIconName(const char* path) const
{
    static const QString kPlain = ":/images/file_16px.png";
    if (!path || !*path)
        return QString();
    if (!m_fileSpecificIcons)
        return kPlain;
    // mimeTypesForFileName looks at the name only; mimeTypeForFile would
    // stat the path first.
    static QMimeDatabase mimes;
    QList<QMimeType> types = mimes.mimeTypesForFileName(SCA_ToQString(path));
    if (types.isEmpty())
        return kPlain;
    // Several types can match one name; only the first is used.
    const QMimeType& type = types.first();
    QString name = type.name();
    auto inherits = [&](const char* base) { return type.inherits(QString::fromLatin1(base)); };
    if (name == "application/pdf")
        return ":/images/file_pdf_16px.png";
    if (name == "text/html" || name == "application/xhtml+xml")
        return ":/images/file_html_16px.png";
    if (name == "text/csv")
        return ":/images/file_csv_16px.png";
    if (name == "application/json")
        return ":/images/file_json_16px.png";
    // Inheritance makes this test broad: XHTML is XML as well, so its exact test has to come
    // earlier, and an SVG image ends here before the image test is reached.
    if (inherits("application/xml") || name == "text/xml")
        return ":/images/file_xml_16px.png";
    if (name.contains("spreadsheet") || name.contains("excel"))
        return ":/images/file_excel_16px.png";
    if (name.startsWith("image/"))
        return ":/images/image_16px.png";
    if (name.startsWith("audio/"))
        return ":/images/sound_16px.png";
    if (name.startsWith("video/"))
        return ":/images/display_16px.png";
    if (name == "application/zip" || name == "application/gzip" || name.contains("compressed") ||
        name.contains("archive") || name == "application/x-tar")
        return ":/images/gzip_file_16px.png";
    // Kept last because many types descend from plain text, CSV among them; earlier it would take
    // their icons. Source code such as text/x-csrc ends up here.
    if (inherits("text/plain"))
        return ":/images/file_text_16px.png";
    return kPlain;
}

int SCA_PixmapFactory::CreateFileTypeIconSmall(const char* path, SCA_Pixmap* out)
{
    QString name = GetIconName(path);
    if (name.isEmpty() || !out)
        return 0;
    QPixmap pixmap = m_cache.Get(name);
    // A resource that cannot be loaded gives 0 and leaves out unchanged.
    if (pixmap.isNull())
        return 0;
    out->SetPixmap(pixmap);
    return 1;
}
