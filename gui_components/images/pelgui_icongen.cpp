// Draws the images of the GUI components library, the two duplicate-set
// icons (a set, and a set with selected files), and a Qt resource file
// naming them under the prefix "/images".
//
// Usage: pelgui_icongen OUT_DIR QRC_FILE
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// Two stacked pages: one set of identical files.
void DrawSet(QPainter& p, double s)
{
    // The back page is drawn first and the front page over it, so the white fill hides the
    // overlapped corner and the two read as a stack. All coordinates are fractions of s: the front
    // page ends at 0.30 + 0.58 = 0.88 across and 0.22 + 0.72 = 0.94 down, which stays inside the
    // image.
    for (int i = 0; i < 2; ++i) {
        double dx = i == 0 ? 0.04 : 0.30;
        double dy = i == 0 ? 0.04 : 0.22;
        QPainterPath page;
        page.moveTo((dx + 0.00) * s, dy * s);
        page.lineTo((dx + 0.42) * s, dy * s);
        page.lineTo((dx + 0.58) * s, (dy + 0.16) * s);
        page.lineTo((dx + 0.58) * s, (dy + 0.72) * s);
        page.lineTo((dx + 0.00) * s, (dy + 0.72) * s);
        page.closeSubpath();
        p.setBrush(i == 0 ? QColor("#dbe7f3") : QColor("#ffffff"));
        p.setPen(QPen(QColor("#2d6db5"), s / 16));
        p.drawPath(page);
        p.setPen(QPen(QColor("#3a8fb7"), s / 16));
        // Gives three text lines per page: for the back page y is 0.36, 0.50 and 0.64, and the
        // next, 0.78, is past the limit of 0.70.
        for (double y = dy + 0.32; y < dy + 0.66; y += 0.14)
            p.drawLine(QPointF((dx + 0.1) * s, y * s), QPointF((dx + 0.48) * s, y * s));
    }
}

// A green tick in the lower left corner: files of the set are selected.
void DrawTick(QPainter& p, double s)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#2f9a3c"));
    // The disc starts at 0.44 and is 0.56 high, so it touches the bottom edge exactly; a larger
    // one would be cut off.
    p.drawEllipse(QRectF(0.0, 0.44 * s, 0.56 * s, 0.56 * s));
    p.setPen(QPen(Qt::white, s / 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF() << QPointF(0.12 * s, 0.72 * s) << QPointF(0.24 * s, 0.84 * s)
                               << QPointF(0.44 * s, 0.60 * s));
}

bool Write(const QDir& out, const char* name, bool selected)
{
    const int px = 16;
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size has undefined pixels, so it must be cleared before the painter
    // blends onto it.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        DrawSet(p, px);
        if (selected)
            DrawTick(p, px);
    }
    if (!image.save(out.filePath(name), "PNG")) {
        std::fprintf(stderr, "pelgui_icongen: cannot write %s\n", qPrintable(out.filePath(name)));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUT_DIR QRC_FILE\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "pelgui_icongen: cannot make %s\n", argv[1]);
        return 1;
    }
    // The first failed image ends the run before the resource file is written.
    if (!Write(out, "dupset_16px.png", false) || !Write(out, "dupset_sel_16px.png", true))
        return 1;
    QString qrc = "<RCC>\n  <qresource prefix=\"/images\">\n";
    // Paths are absolute because rcc would resolve relative ones against the resource file's
    // directory; the alias keeps that path out of the resource name.
    for (const char* name : {"dupset_16px.png", "dupset_sel_16px.png"})
        qrc += QString("    <file alias=\"%1\">%2</file>\n").arg(name, out.absoluteFilePath(name));
    qrc += "  </qresource>\n</RCC>\n";
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(qrc.toUtf8()) < 0) {
        std::fprintf(stderr, "pelgui_icongen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
