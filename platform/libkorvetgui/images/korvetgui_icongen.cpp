// Draws the GUI platform's images: one PNG per name of the list, a simple
// glyph chosen by the words of the name, and a Qt resource file naming them
// under the prefix "/images".
//
// Usage: korvetgui_icongen NAMES_FILE OUT_DIR QRC_FILE
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>

namespace {

// Compares whole words between underscores, case-sensitively: "move_up" has "up", but
// "upload_file" does not. This is why callers list "error" and "errors", or "dir" and "ydir",
// separately.
bool Has(const QString& stem, const char* word)
{
    return stem.split('_').contains(QString::fromLatin1(word));
}

// Picks the colour handed to the glyph groups. The first matching set wins, so "clear_errors" is
// red because of "errors" and never reaches the grey of "clear". Several glyphs use fixed colours
// and ignore this one.
QColor Tint(const QString& stem)
{
    if (Has(stem, "error") || Has(stem, "errors") || Has(stem, "delete") || Has(stem, "close") || Has(stem, "del") ||
        Has(stem, "stop") || Has(stem, "bin"))
        return QColor("#c8372d");
    if (Has(stem, "warning") || Has(stem, "pending") || Has(stem, "paused"))
        return QColor("#e0a020");
    if (Has(stem, "ready") || Has(stem, "ok") || Has(stem, "play") || Has(stem, "start") || Has(stem, "add") ||
        Has(stem, "plus"))
        return QColor("#2f9a3c");
    if (Has(stem, "idle") || Has(stem, "minus") || Has(stem, "clear"))
        return QColor("#7a8590");
    // Stems without a colour word are spread over the palette by hash. The 7 in h % 7 must match
    // the number of palette entries, or the index could run past the end or leave colours out.
    uint h = qHash(stem);
    static const char* palette[] = {"#2d6db5", "#3a8fb7", "#5a62b8", "#8250a8", "#2b8a7e", "#b5652d", "#44799c"};
    return QColor(palette[h % 7]);
}

// Coordinates here and in the other glyphs are fractions of the size s, so one drawing serves all
// sizes. At s = 16 the outline is 1 pixel wide and the left edge lies at 1.28. Fill and outline
// are both derived from c, lighter and darker.
void Folder(QPainter& p, double s, QColor c)
{
    QPainterPath path;
    path.moveTo(0.08 * s, 0.25 * s);
    path.lineTo(0.40 * s, 0.25 * s);
    path.lineTo(0.48 * s, 0.35 * s);
    path.lineTo(0.92 * s, 0.35 * s);
    path.lineTo(0.92 * s, 0.85 * s);
    path.lineTo(0.08 * s, 0.85 * s);
    path.closeSubpath();
    p.setBrush(c.lighter(150));
    p.setPen(QPen(c.darker(130), s / 16));
    p.drawPath(path);
}

// A sheet with its top right corner cut off, from 0.62 across to 0.26 down. The paper stays white,
// so c shows only in the outline and the text lines.
void Page(QPainter& p, double s, QColor c)
{
    QPainterPath path;
    path.moveTo(0.2 * s, 0.06 * s);
    path.lineTo(0.62 * s, 0.06 * s);
    path.lineTo(0.82 * s, 0.26 * s);
    path.lineTo(0.82 * s, 0.94 * s);
    path.lineTo(0.2 * s, 0.94 * s);
    path.closeSubpath();
    p.setBrush(Qt::white);
    p.setPen(QPen(c.darker(120), s / 16));
    p.drawPath(path);
    p.setPen(QPen(c, s / 16));
    // The text lines run from 0.3 to 0.72, inside the page sides at 0.2 and 0.82, and start below
    // the cut corner.
    for (double y = 0.4; y < 0.85; y += 0.15)
        p.drawLine(QPointF(0.3 * s, y * s), QPointF(0.72 * s, y * s));
}

// The lamp is the same green whatever c is, and sits at half the height of the body: (0.3 + 0.72)
// / 2 = 0.51.
void Disk(QPainter& p, double s, QColor c)
{
    p.setBrush(c.lighter(160));
    p.setPen(QPen(c.darker(130), s / 16));
    p.drawRoundedRect(QRectF(0.08 * s, 0.3 * s, 0.84 * s, 0.42 * s), s / 10, s / 10);
    p.setBrush(QColor("#40c040"));
    p.drawEllipse(QPointF(0.78 * s, 0.51 * s), s / 14, s / 14);
}

// Paints over the lower right corner, so it must be called after the glyph it marks. The first
// matching branch wins, and a stem with none of these words gets no mark. Only the folder and page
// glyphs call it.
void Badge(QPainter& p, double s, const QString& stem)
{
    // Small corner marks for the verbs of a name.
    QRectF r(0.52 * s, 0.52 * s, 0.46 * s, 0.46 * s);
    // Used for the strokes of the plus and the cross; the other marks are filled shapes with no
    // pen.
    QPen pen(Qt::white, s / 10, Qt::SolidLine, Qt::RoundCap);
    if (Has(stem, "add") || Has(stem, "plus")) {
        p.setBrush(QColor("#2f9a3c"));
        p.setPen(Qt::NoPen);
        p.drawEllipse(r);
        p.setPen(pen);
        // Each bar of the plus spans half the disc: 0.115 s to either side of the centre.
        p.drawLine(QPointF(r.center().x() - r.width() / 4, r.center().y()),
                   QPointF(r.center().x() + r.width() / 4, r.center().y()));
        p.drawLine(QPointF(r.center().x(), r.center().y() - r.height() / 4),
                   QPointF(r.center().x(), r.center().y() + r.height() / 4));
    } else if (Has(stem, "del") || Has(stem, "delete")) {
        p.setBrush(QColor("#c8372d"));
        p.setPen(Qt::NoPen);
        p.drawEllipse(r);
        p.setPen(pen);
        // The cross reaches d = 0.46 s / 4.5, about 0.102 s, along both axes. Its corners are then
        // about 0.145 s from the centre, well inside the disc's radius of 0.23 s.
        double d = r.width() / 4.5;
        p.drawLine(r.center() + QPointF(-d, -d), r.center() + QPointF(d, d));
        p.drawLine(r.center() + QPointF(-d, d), r.center() + QPointF(d, -d));
    } else if (Has(stem, "move")) {
        p.setBrush(QColor("#2d6db5"));
        p.setPen(Qt::NoPen);
        QPolygonF arrow;
        // The shaft runs from 0.5 to 0.75, and the head widens there before narrowing to its tip
        // at 0.98.
        arrow << QPointF(0.5 * s, 0.66 * s) << QPointF(0.75 * s, 0.66 * s) << QPointF(0.75 * s, 0.55 * s)
              << QPointF(0.98 * s, 0.76 * s) << QPointF(0.75 * s, 0.97 * s) << QPointF(0.75 * s, 0.86 * s)
              << QPointF(0.5 * s, 0.86 * s);
        p.drawPolygon(arrow);
    } else if (Has(stem, "action") || Has(stem, "process")) {
        p.setBrush(QColor("#e0a020"));
        p.setPen(Qt::NoPen);
        // At corner size a plain amber dot is the whole mark, with no sign drawn inside it. The
        // two branches below do the same in their own colours.
        p.drawEllipse(r);
    } else if (Has(stem, "ready")) {
        p.setBrush(QColor("#2f9a3c"));
        p.setPen(Qt::NoPen);
        p.drawEllipse(r);
    } else if (Has(stem, "pending")) {
        p.setBrush(QColor("#e0a020"));
        p.setPen(Qt::NoPen);
        p.drawEllipse(r);
    }
}

// Names whose words do not tell what they show, and the name whose glyph
// they take. The command states stay apart: idle a grey dot, running the
// turning arrows.
QString GlyphStem(const QString& stem)
{
    // The whole stem must match, not one of its words: "dup_task" becomes "process", but
    // "dup_task_add" would keep its own words. The result is not looked up again, so a glyph entry
    // must itself hold words that the groups know. "gau", for example, becomes "move_up" and gets
    // the up arrow through "up".
    static const struct {
        const char* name;
        const char* glyph;
    } kAliases[] = {
        {"dup_command", "idle"}, {"dup_task", "process"}, {"gar", "process"},
        {"gau", "move_up"},      {"tolvane", "details"},
    };
    for (const auto& a : kAliases)
        if (stem == QLatin1String(a.name))
            return QString::fromLatin1(a.glyph);
    return stem;
}

// Set when a name matched no glyph: the image list then fails the build
// rather than ship a placeholder.
bool g_noGlyph = false;

// A disc filling the image, in the colour, with a darker rim.
void Circle(QPainter& p, double s, QColor fill)
{
    // Leaves the painter with the fill as brush and the darker rim as pen. Callers therefore set
    // their own pen before drawing a mark on the disc.
    p.setBrush(fill);
    p.setPen(QPen(fill.darker(130), s / 16));
    p.drawEllipse(QRectF(0.08 * s, 0.08 * s, 0.84 * s, 0.84 * s));
}

// The pen of the white marks drawn on a disc.
QPen WhitePen(double s)
{
    // The width is s / 8, so 2 pixels at size 16. The round cap also makes drawPoint() give a
    // round dot, which the question mark and the letter i rely on.
    return QPen(Qt::white, s / 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The glyphs drawn for one name alone. Each glyph group below draws the
// first glyph of its own whose words the stem has; true when it drew one.
bool OwnGlyph(QPainter& p, double s, const QString& stem, QColor c)
{
    // Tested before the options gear, so "advanced_options" gets the sliders.
    if (Has(stem, "advanced")) {
        // Sliders: settings finer than the gear of the plain options.
        p.setPen(QPen(QColor("#607080"), s / 12, Qt::SolidLine, Qt::RoundCap));
        // The horizontal centre of the knob on each of the three sliders, from top to bottom.
        const double knobs[] = {0.32, 0.68, 0.45};
        for (int i = 0; i < 3; ++i) {
            // Gives heights of 0.22, 0.50 and 0.78.
            double y = (0.22 + i * 0.28) * s;
            p.drawLine(QPointF(0.1 * s, y), QPointF(0.9 * s, y));
        }
        // The knobs come after the lines so that they cover them. The first spans 0.24 to 0.40
        // across and 0.12 to 0.32 down, centred on its line.
        p.setPen(QPen(QColor("#1d4d85"), s / 24));
        p.setBrush(QColor("#3a8fb7"));
        for (int i = 0; i < 3; ++i)
            p.drawRoundedRect(QRectF((knobs[i] - 0.08) * s, (0.22 + i * 0.28 - 0.1) * s, 0.16 * s, 0.2 * s), s / 24,
                              s / 24);
        return true;
    }
    if (Has(stem, "pelmr") || Has(stem, "pelimor")) {
        // The product: two copies of a page under a lens.
        for (int i = 0; i < 2; ++i) {
            // The first page starts at (0.06, 0.04) and the second at (0.26, 0.18). The second is
            // drawn later, so it overlaps the first.
            QRectF page((0.06 + i * 0.2) * s, (0.04 + i * 0.14) * s, 0.5 * s, 0.62 * s);
            p.setBrush(i ? QColor("#ffffff") : QColor("#dbe7f3"));
            p.setPen(QPen(QColor("#2d6db5"), s / 16));
            p.drawRect(page);
        }
        // An alpha of 220 out of 255 lets the pages show faintly through the glass.
        p.setBrush(QColor(216, 236, 255, 220));
        p.setPen(QPen(QColor("#1d4d85"), s / 9, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(QRectF(0.42 * s, 0.42 * s, 0.36 * s, 0.36 * s));
        // The handle starts just outside the lens edge, which crosses the diagonal at about 0.73.
        p.drawLine(QPointF(0.74 * s, 0.74 * s), QPointF(0.94 * s, 0.94 * s));
        return true;
    }
    if (Has(stem, "nimbtk")) {
        // The product's own report file: a page with its blue band.
        Page(p, s, QColor("#2d6db5"));
        // Without an outline the band keeps to its rectangle. It ends at 0.5 across, before the
        // cut corner begins, and at 0.28 down, above the first text line.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#2d6db5"));
        p.drawRect(QRectF(0.2 * s, 0.06 * s, 0.3 * s, 0.22 * s));
        return true;
    }
    if (Has(stem, "exclude")) {
        // A folder the search leaves out: a red bar across a no-entry sign.
        Folder(p, s, QColor("#d8a838"));
        // Larger than a Badge() mark, which starts at 0.52. Because this group is tried first,
        // "folder_exclude" is drawn here and not by the plain folder branch.
        QRectF r(0.46 * s, 0.46 * s, 0.52 * s, 0.52 * s);
        p.setBrush(QColor("#c8372d"));
        p.setPen(QPen(Qt::white, s / 24));
        p.drawEllipse(r);
        // Flat caps end the bar exactly at its inset of 0.22 on either side, leaving 56% of the
        // sign's width.
        p.setPen(QPen(Qt::white, s / 10, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(r.left() + r.width() * 0.22, r.center().y()),
                   QPointF(r.right() - r.width() * 0.22, r.center().y()));
        return true;
    }
    if (Has(stem, "more")) {
        // Two chevrons pointing down: the dialog opens further.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor("#2d6db5"), s / 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The first chevron runs from 0.2 down to 0.46 and the second from 0.5 down to 0.76, so
        // their centre lines do not touch.
        for (double y : {0.2, 0.5})
            p.drawPolyline(QPolygonF() << QPointF(0.22 * s, y * s) << QPointF(0.5 * s, (y + 0.26) * s)
                                       << QPointF(0.78 * s, y * s));
        return true;
    }
    if (Has(stem, "bin")) {
        // A waste bin.
        p.setBrush(QColor("#d0d6dc"));
        p.setPen(QPen(QColor("#607080"), s / 16));
        QPolygonF body;
        // The body narrows from 0.56 s at the top to 0.4 s at the bottom. The lid at 0.2 and the
        // handle at 0.1 are separate strokes above it.
        body << QPointF(0.22 * s, 0.3 * s) << QPointF(0.78 * s, 0.3 * s) << QPointF(0.7 * s, 0.92 * s)
             << QPointF(0.3 * s, 0.92 * s);
        p.drawPolygon(body);
        p.drawLine(QPointF(0.12 * s, 0.2 * s), QPointF(0.88 * s, 0.2 * s));
        p.drawLine(QPointF(0.4 * s, 0.1 * s), QPointF(0.6 * s, 0.1 * s));
        return true;
    }
    if (Has(stem, "attr")) {
        // A tag with its hole.
        QPolygonF tag;
        tag << QPointF(0.1 * s, 0.1 * s) << QPointF(0.55 * s, 0.1 * s) << QPointF(0.92 * s, 0.5 * s)
            << QPointF(0.55 * s, 0.9 * s) << QPointF(0.1 * s, 0.55 * s);
        p.setBrush(QColor("#e0a020"));
        p.setPen(QPen(QColor("#a07010"), s / 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolygon(tag);
        // The hole is painted white rather than cut out, so it stays white on any background.
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(0.3 * s, 0.3 * s), s / 12, s / 12);
        return true;
    }
    if (Has(stem, "sound")) {
        // A note.
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // The note head reaches 0.48 across, overlapping the stem that starts at 0.42, so the two
        // read as one shape.
        p.drawEllipse(QPointF(0.32 * s, 0.76 * s), 0.16 * s, 0.13 * s);
        p.drawRect(QRectF(0.42 * s, 0.12 * s, 0.08 * s, 0.64 * s));
        QPolygonF flag;
        flag << QPointF(0.46 * s, 0.12 * s) << QPointF(0.82 * s, 0.26 * s) << QPointF(0.82 * s, 0.42 * s)
             << QPointF(0.46 * s, 0.3 * s);
        p.drawPolygon(flag);
        return true;
    }
    if (Has(stem, "left") || Has(stem, "right")) {
        // Previous and next: the up/down arrow turned on its side.
        bool left = Has(stem, "left");
        QPolygonF a;
        // t is where the tip lies and b where the shaft ends. Swapping them mirrors the arrow:
        // left has its tip at 0.1, right at 0.9. A stem with both words points left.
        double t = left ? 0.1 : 0.9, b = left ? 0.9 : 0.1;
        a << QPointF(t * s, 0.5 * s) << QPointF(0.5 * s, 0.1 * s) << QPointF(0.5 * s, 0.36 * s)
          << QPointF(b * s, 0.36 * s) << QPointF(b * s, 0.64 * s) << QPointF(0.5 * s, 0.64 * s)
          << QPointF(0.5 * s, 0.9 * s);
        p.setBrush(QColor("#2d6db5"));
        p.setPen(Qt::NoPen);
        p.drawPolygon(a);
        return true;
    }
    // Nothing has been painted when a group returns false, so the next group starts on an empty
    // image.
    return false;
}

// Folders, files and the places that hold them.
bool StorageGlyph(QPainter& p, double s, const QString& stem, QColor c)
{
    // Tested before the file words, so "folder_files" is a folder and not a page.
    if (Has(stem, "folder") || Has(stem, "dir") || Has(stem, "ydir")) {
        Folder(p, s, Has(stem, "ydir") ? QColor("#d0a020") : QColor("#d8a838"));
        Badge(p, s, stem);
        return true;
    }
    if (Has(stem, "file") || Has(stem, "dupfile") || Has(stem, "text") || Has(stem, "extension") || Has(stem, "name") ||
        Has(stem, "reports") || Has(stem, "profile") || Has(stem, "profiles") || Has(stem, "files")) {
        // The format words only recolour the page and do not select it: "csv_file" is a green
        // page, while "csv" alone matches no group. A later test overrides an earlier one.
        QColor pc = c;
        if (Has(stem, "csv") || Has(stem, "excel"))
            pc = QColor("#2f8a3c");
        if (Has(stem, "pdf"))
            pc = QColor("#c8372d");
        if (Has(stem, "html") || Has(stem, "xml") || Has(stem, "json"))
            pc = QColor("#2d6db5");
        Page(p, s, pc);
        if (Has(stem, "gzip")) {
            p.setPen(QPen(QColor("#806020"), s / 12));
            // Six dashes, at 0.15 to 0.85 in steps of 0.14, make a zip down the middle of the
            // page.
            for (double y = 0.15; y < 0.9; y += 0.14)
                p.drawLine(QPointF(0.48 * s, y * s), QPointF(0.56 * s, y * s));
        }
        Badge(p, s, stem);
        return true;
    }
    // Reached only without one of the file words above; the page itself then takes the brown of
    // the zip.
    if (Has(stem, "gzip")) {
        Page(p, s, QColor("#806020"));
        p.setPen(QPen(QColor("#806020"), s / 12));
        for (double y = 0.15; y < 0.9; y += 0.14)
            p.drawLine(QPointF(0.48 * s, y * s), QPointF(0.56 * s, y * s));
        Badge(p, s, stem);
        return true;
    }
    if (Has(stem, "disk") || Has(stem, "drive") || Has(stem, "cdrom")) {
        Disk(p, s, Has(stem, "network") ? QColor("#2b8a7e") : QColor("#607080"));
        if (Has(stem, "activity") || Has(stem, "transfer") || Has(stem, "iops") || Has(stem, "space")) {
            // The bar at 0.2 lies above the disk body, which starts at 0.3. Only the bar takes the
            // stem's own colour, since the disk keeps to grey or the network tint.
            p.setPen(QPen(c, s / 10));
            p.drawLine(QPointF(0.2 * s, 0.2 * s), QPointF(0.8 * s, 0.2 * s));
        }
        return true;
    }
    if (Has(stem, "database")) {
        p.setBrush(c.lighter(140));
        p.setPen(QPen(c.darker(130), s / 16));
        p.drawRect(QRectF(0.2 * s, 0.2 * s, 0.6 * s, 0.65 * s));
        // The ellipse spans 0.1 to 0.3, centred on the top edge of the body at 0.2. Drawn second,
        // it hides that edge and gives the cylinder its lid.
        p.drawEllipse(QRectF(0.2 * s, 0.1 * s, 0.6 * s, 0.2 * s));
        return true;
    }
    return false;
}

// States and the controls that change them.
bool StatusGlyph(QPainter& p, double s, const QString& stem, QColor c)
{
    if (Has(stem, "ready") || Has(stem, "ok") || Has(stem, "select")) {
        // The green is fixed here because "select" has no colour of its own in Tint().
        Circle(p, s, QColor("#2f9a3c"));
        p.setPen(WhitePen(s));
        p.drawPolyline(QPolygonF() << QPointF(0.28 * s, 0.52 * s) << QPointF(0.44 * s, 0.68 * s)
                                   << QPointF(0.72 * s, 0.34 * s));
        return true;
    }
    if (Has(stem, "error") || Has(stem, "errors") || Has(stem, "close") || Has(stem, "delete") || Has(stem, "clear")) {
        // The disc takes the tint: red for "error", "close" or "delete", grey for "clear" on its
        // own.
        Circle(p, s, c);
        p.setPen(WhitePen(s));
        p.drawLine(QPointF(0.33 * s, 0.33 * s), QPointF(0.67 * s, 0.67 * s));
        p.drawLine(QPointF(0.33 * s, 0.67 * s), QPointF(0.67 * s, 0.33 * s));
        return true;
    }
    if (Has(stem, "warning")) {
        QPolygonF tri;
        tri << QPointF(0.5 * s, 0.06 * s) << QPointF(0.96 * s, 0.9 * s) << QPointF(0.04 * s, 0.9 * s);
        p.setBrush(QColor("#f0c030"));
        p.setPen(QPen(QColor("#a07010"), s / 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolygon(tri);
        p.setPen(QPen(Qt::black, s / 9, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0.5 * s, 0.36 * s), QPointF(0.5 * s, 0.6 * s));
        // With the round cap this single point becomes a dot as wide as the bar above it.
        p.drawPoint(QPointF(0.5 * s, 0.76 * s));
        return true;
    }
    if (Has(stem, "idle") || Has(stem, "bullet")) {
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        // d is a diameter, halved below into the radius. At size 16 a bullet has a radius of 2.4
        // pixels and an idle dot 4.8.
        double d = Has(stem, "bullet") ? 0.3 : 0.6;
        p.drawEllipse(QPointF(0.5 * s, 0.5 * s), d * s / 2, d * s / 2);
        return true;
    }
    if (Has(stem, "ask") || Has(stem, "help")) {
        Circle(p, s, QColor("#2d6db5"));
        p.setPen(WhitePen(s));
        QPainterPath q;
        q.moveTo(0.36 * s, 0.38 * s);
        // The first curve is the bowl, from the left side over the top to the right. The second
        // bends back to the centre line and stops at 0.6, above the dot at 0.76.
        q.cubicTo(0.36 * s, 0.18 * s, 0.66 * s, 0.18 * s, 0.64 * s, 0.38 * s);
        q.cubicTo(0.62 * s, 0.5 * s, 0.5 * s, 0.5 * s, 0.5 * s, 0.6 * s);
        // drawPath() also fills an open path, closing it for the purpose, so the brush left by
        // Circle() is cleared to keep only the stroke.
        p.setBrush(Qt::NoBrush);
        p.drawPath(q);
        p.drawPoint(QPointF(0.5 * s, 0.76 * s));
        return true;
    }
    if (Has(stem, "info") || Has(stem, "details") || Has(stem, "messages") || Has(stem, "console")) {
        Circle(p, s, QColor("#2d6db5"));
        p.setPen(WhitePen(s));
        // The letter i: the stem runs from 0.44 to 0.74, with its dot above at 0.28.
        p.drawLine(QPointF(0.5 * s, 0.44 * s), QPointF(0.5 * s, 0.74 * s));
        p.drawPoint(QPointF(0.5 * s, 0.28 * s));
        return true;
    }
    if (Has(stem, "play") || Has(stem, "start")) {
        QPolygonF tri;
        tri << QPointF(0.22 * s, 0.1 * s) << QPointF(0.9 * s, 0.5 * s) << QPointF(0.22 * s, 0.9 * s);
        p.setBrush(c);
        p.setPen(QPen(c.darker(130), s / 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolygon(tri);
        return true;
    }
    if (Has(stem, "pause") || Has(stem, "paused")) {
        p.setBrush(QColor("#2d6db5"));
        p.setPen(Qt::NoPen);
        // The bars are 0.22 wide with a gap of 0.16 between them, and leave 0.2 free on both
        // sides. They stay blue although Tint() gives "paused" amber.
        p.drawRect(QRectF(0.2 * s, 0.12 * s, 0.22 * s, 0.76 * s));
        p.drawRect(QRectF(0.58 * s, 0.12 * s, 0.22 * s, 0.76 * s));
        return true;
    }
    if (Has(stem, "stop")) {
        p.setBrush(c);
        p.setPen(QPen(c.darker(130), s / 16));
        p.drawRoundedRect(QRectF(0.14 * s, 0.14 * s, 0.72 * s, 0.72 * s), s / 10, s / 10);
        return true;
    }
    // Here the word is the subject itself. "folder_add" was already drawn as a folder with a
    // badge, so a lone "add" or "plus" gets the full green disc.
    if (Has(stem, "plus") || Has(stem, "add") || Has(stem, "minus")) {
        Circle(p, s, c);
        p.setPen(WhitePen(s));
        p.drawLine(QPointF(0.28 * s, 0.5 * s), QPointF(0.72 * s, 0.5 * s));
        // The horizontal bar serves both signs; the vertical one turns the minus into a plus.
        if (!Has(stem, "minus"))
            p.drawLine(QPointF(0.5 * s, 0.28 * s), QPointF(0.5 * s, 0.72 * s));
        return true;
    }
    if (Has(stem, "up") || Has(stem, "down")) {
        bool up = Has(stem, "up");
        QPolygonF a;
        // t is the height of the tip and b that of the shaft's end, swapped to flip the arrow. The
        // base of the head stays at the middle in both directions.
        double t = up ? 0.1 : 0.9, b = up ? 0.9 : 0.1, m = up ? 0.5 : 0.5;
        a << QPointF(0.5 * s, t * s) << QPointF(0.9 * s, m * s) << QPointF(0.64 * s, m * s) << QPointF(0.64 * s, b * s)
          << QPointF(0.36 * s, b * s) << QPointF(0.36 * s, m * s) << QPointF(0.1 * s, m * s);
        p.setBrush(Has(stem, "menu") ? QColor("#405060") : c);
        p.setPen(Qt::NoPen);
        p.drawPolygon(a);
        return true;
    }
    return false;
}

// Tools, views and the other things a window offers.
// The tools of a task: charts, options, search, print, save, links.
bool TaskToolGlyph(QPainter& p, double s, const QString& stem, QColor c)
{
    if (Has(stem, "chart") || Has(stem, "slides") || Has(stem, "performance")) {
        p.setBrush(QColor("#2d6db5"));
        p.setPen(QPen(Qt::white, s / 16));
        QRectF r(0.06 * s, 0.06 * s, 0.88 * s, 0.88 * s);
        // Qt takes pie angles in sixteenths of a degree, counterclockwise from three o'clock. The
        // slices run from 90 to 290, 290 to 390 (that is 30) and 30 to 90 degrees. 200 + 100 + 60
        // = 360, so a change to one slice needs a matching change in another.
        p.drawPie(r, 90 * 16, 200 * 16);
        p.setBrush(QColor("#e0a020"));
        p.drawPie(r, 290 * 16, 100 * 16);
        p.setBrush(QColor("#2f9a3c"));
        p.drawPie(r, 30 * 16, 60 * 16);
        return true;
    }
    if (Has(stem, "bar") || Has(stem, "top") || Has(stem, "size") || Has(stem, "layouts")) {
        p.setPen(Qt::NoPen);
        // Heights as fractions of s. The bars all stand on the line at 0.92, so the first one
        // starts at 0.92 - 0.5 = 0.42.
        const double h[] = {0.5, 0.8, 0.35, 0.65};
        for (int i = 0; i < 4; ++i) {
            p.setBrush(i % 2 ? QColor("#2d6db5") : QColor("#3a8fb7"));
            // Bars 0.18 wide at steps of 0.22 leave gaps of 0.04, and the fourth ends at 0.92.
            p.drawRect(QRectF((0.08 + i * 0.22) * s, (0.92 - h[i]) * s, 0.18 * s, h[i] * s));
        }
        return true;
    }
    if (Has(stem, "options") || Has(stem, "system") || Has(stem, "plugin")) {
        p.setPen(QPen(c, s / 6, Qt::SolidLine, Qt::FlatCap));
        for (int i = 0; i < 8; ++i) {
            // Saving and restoring around each tooth undoes its shift and turn. Without that, the
            // transforms would add up and the teeth would drift away from the centre.
            p.save();
            p.translate(0.5 * s, 0.5 * s);
            p.rotate(i * 45);
            p.drawLine(QPointF(0, -0.28 * s), QPointF(0, -0.44 * s));
            p.restore();
        }
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        // The hub's radius of 0.3 covers the inner ends of the teeth at 0.28, so they join without
        // a gap. It has to come after them, and the white hole after the hub.
        p.drawEllipse(QPointF(0.5 * s, 0.5 * s), 0.3 * s, 0.3 * s);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(0.5 * s, 0.5 * s), 0.12 * s, 0.12 * s);
        return true;
    }
    if (Has(stem, "search") || Has(stem, "filter")) {
        p.setPen(QPen(QColor("#405060"), s / 7, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(QColor("#d8ecff"));
        p.drawEllipse(QRectF(0.1 * s, 0.1 * s, 0.52 * s, 0.52 * s));
        // The handle starts under the wide stroke of the lens rim, so no gap shows between the
        // two.
        p.drawLine(QPointF(0.58 * s, 0.58 * s), QPointF(0.88 * s, 0.88 * s));
        return true;
    }
    if (Has(stem, "print")) {
        // A printer: a sheet going in at the top, the body, the sheet out.
        p.setBrush(Qt::white);
        p.setPen(QPen(QColor("#607080"), s / 16));
        p.drawRect(QRectF(0.28 * s, 0.06 * s, 0.44 * s, 0.3 * s));
        p.setBrush(QColor("#8090a0"));
        p.setPen(QPen(QColor("#405060"), s / 16));
        // The body overlaps the lower end of the first sheet, which stops at 0.36, so that sheet
        // seems to go in. The second sheet is drawn over the body from 0.6 on and seems to come
        // out.
        p.drawRoundedRect(QRectF(0.06 * s, 0.34 * s, 0.88 * s, 0.36 * s), s / 14, s / 14);
        p.setBrush(Qt::white);
        p.setPen(QPen(QColor("#607080"), s / 16));
        p.drawRect(QRectF(0.24 * s, 0.6 * s, 0.52 * s, 0.32 * s));
        p.setPen(QPen(QColor("#3a8fb7"), s / 20));
        p.drawLine(QPointF(0.32 * s, 0.72 * s), QPointF(0.68 * s, 0.72 * s));
        p.drawLine(QPointF(0.32 * s, 0.82 * s), QPointF(0.6 * s, 0.82 * s));
        return true;
    }
    if (Has(stem, "save")) {
        p.setBrush(QColor("#2d6db5"));
        p.setPen(QPen(QColor("#1d4d85"), s / 16));
        p.drawRoundedRect(QRectF(0.1 * s, 0.1 * s, 0.8 * s, 0.8 * s), s / 14, s / 14);
        p.setBrush(Qt::white);
        // The white label is centred across and keeps the dark blue outline set for the case.
        p.drawRect(QRectF(0.25 * s, 0.12 * s, 0.5 * s, 0.3 * s));
        return true;
    }
    if (Has(stem, "link") || Has(stem, "connect") || Has(stem, "sync") || Has(stem, "web") || Has(stem, "ports")) {
        // With no fill, the second ring does not hide the first where they overlap, between 0.42
        // and 0.58.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c, s / 9));
        p.drawEllipse(QRectF(0.08 * s, 0.3 * s, 0.5 * s, 0.4 * s));
        p.drawEllipse(QRectF(0.42 * s, 0.3 * s, 0.5 * s, 0.4 * s));
        return true;
    }
    return false;
}

// The tools named for what they act on: locks, users, mail, times, copies,
// home, servers, processes and actions.
bool SubjectToolGlyph(QPainter& p, double s, const QString& stem, QColor c)
{
    if (Has(stem, "lock") || Has(stem, "login")) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor("#607080"), s / 9));
        // Angles 0 to 180 give the upper half of the ellipse, ending at 0.35. The pen's default
        // square caps extend the ends to meet the outline of the body below.
        p.drawArc(QRectF(0.28 * s, 0.1 * s, 0.44 * s, 0.5 * s), 0, 180 * 16);
        p.setBrush(QColor("#e0a020"));
        p.setPen(QPen(QColor("#a07010"), s / 16));
        p.drawRect(QRectF(0.18 * s, 0.42 * s, 0.64 * s, 0.48 * s));
        return true;
    }
    if (Has(stem, "user")) {
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(0.5 * s, 0.3 * s), 0.2 * s, 0.2 * s);
        // The ellipse runs down to 1.35, past the image, but only its upper half is drawn:
        // shoulders from 0.55 to a flat edge at 0.95.
        p.drawChord(QRectF(0.12 * s, 0.55 * s, 0.76 * s, 0.8 * s), 0, 180 * 16);
        return true;
    }
    if (Has(stem, "email")) {
        p.setBrush(Qt::white);
        p.setPen(QPen(c, s / 12));
        p.drawRect(QRectF(0.08 * s, 0.22 * s, 0.84 * s, 0.56 * s));
        // The flap starts and ends at the envelope's top corners and dips to 0.55 in the middle.
        p.drawPolyline(QPolygonF() << QPointF(0.08 * s, 0.22 * s) << QPointF(0.5 * s, 0.55 * s)
                                   << QPointF(0.92 * s, 0.22 * s));
        return true;
    }
    if (Has(stem, "time") || Has(stem, "date") || Has(stem, "history") || Has(stem, "year") || Has(stem, "periodic") ||
        Has(stem, "pjobs") || Has(stem, "pending")) {
        // The face is white, so the stem's colour shows only in the hands. Both start at the
        // centre, the longer one pointing straight up.
        Circle(p, s, Qt::white);
        p.setPen(QPen(c, s / 10, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0.5 * s, 0.5 * s), QPointF(0.5 * s, 0.22 * s));
        p.drawLine(QPointF(0.5 * s, 0.5 * s), QPointF(0.72 * s, 0.6 * s));
        return true;
    }
    if (Has(stem, "copy") || Has(stem, "display") || Has(stem, "image")) {
        p.setBrush(c.lighter(170));
        p.setPen(QPen(c, s / 14));
        p.drawRect(QRectF(0.08 * s, 0.08 * s, 0.56 * s, 0.56 * s));
        // Drawn second and filled, so it covers the corner of the first sheet and looks like it
        // lies on top.
        p.drawRect(QRectF(0.36 * s, 0.36 * s, 0.56 * s, 0.56 * s));
        return true;
    }
    if (Has(stem, "home")) {
        QPolygonF h;
        // The roof overhangs the walls: its edges lie at 0.08 and 0.92, the walls at 0.2 and 0.8.
        h << QPointF(0.5 * s, 0.1 * s) << QPointF(0.92 * s, 0.5 * s) << QPointF(0.8 * s, 0.5 * s)
          << QPointF(0.8 * s, 0.9 * s) << QPointF(0.2 * s, 0.9 * s) << QPointF(0.2 * s, 0.5 * s)
          << QPointF(0.08 * s, 0.5 * s);
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawPolygon(h);
        return true;
    }
    if (Has(stem, "server")) {
        p.setBrush(QColor("#607080"));
        p.setPen(QPen(QColor("#405060"), s / 16));
        p.drawRect(QRectF(0.24 * s, 0.06 * s, 0.52 * s, 0.88 * s));
        p.setPen(QPen(QColor("#40c040"), s / 10));
        p.drawLine(QPointF(0.34 * s, 0.2 * s), QPointF(0.66 * s, 0.2 * s));
        return true;
    }
    if (Has(stem, "process") || Has(stem, "action") || Has(stem, "actions")) {
        Circle(p, s, QColor("#2d6db5"));
        p.setPen(WhitePen(s));
        p.setBrush(Qt::NoBrush);
        // A stem with both "process" and "action" gets the turning arrow.
        if (Has(stem, "process")) {
            // Two turning arrows: work under way.
            p.drawArc(QRectF(0.27 * s, 0.27 * s, 0.46 * s, 0.46 * s), 30 * 16, 240 * 16);
            // The arc runs counterclockwise from 30 to 270 degrees, the bottom of the ring. The
            // solid head sits over its start at the upper right, filled without a pen so the wide
            // stroke does not swell it.
            p.setBrush(Qt::white);
            p.setPen(Qt::NoPen);
            QPolygonF head;
            head << QPointF(0.62 * s, 0.2 * s) << QPointF(0.78 * s, 0.4 * s) << QPointF(0.56 * s, 0.42 * s);
            p.drawPolygon(head);
        } else {
            // An arrow: the next step is the user's.
            p.drawLine(QPointF(0.28 * s, 0.5 * s), QPointF(0.7 * s, 0.5 * s));
            // The head bends at (0.7, 0.5), the same point where the shaft ends.
            p.drawPolyline(QPolygonF() << QPointF(0.52 * s, 0.32 * s) << QPointF(0.7 * s, 0.5 * s)
                                       << QPointF(0.52 * s, 0.68 * s));
        }
        return true;
    }
    return false;
}

// Tried in this order, the task's tools before those named for a subject.
bool ToolGlyph(QPainter& p, double s, const QString& stem, QColor c)
{
    // The || stops at the first group that draws, so only one glyph is painted: "search_user" gets
    // the lens and not the person.
    return TaskToolGlyph(p, s, stem, c) || SubjectToolGlyph(p, s, stem, c);
}

void Glyph(QPainter& p, double s, const QString& named)
{
    const QString stem = GlyphStem(named);
    const QColor c = Tint(stem);
    // The groups in this order: a word some groups share draws the glyph of
    // the first group that has it.
    if (OwnGlyph(p, s, stem, c) || StorageGlyph(p, s, stem, c) || StatusGlyph(p, s, stem, c) ||
        ToolGlyph(p, s, stem, c))
        return;
    // The flag is not cleared again, since main() stops at the first name that sets it.
    g_noGlyph = true;
}

} // namespace

// Returns 2 for wrong usage, 1 for a failure on the way and 0 when all is written. It stops at the
// first bad name. Images saved before that stay on disk, but the resource file is opened only
// after the last image, so a failed name leaves an older one untouched.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s NAMES_FILE OUT_DIR QRC_FILE\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    QFile names(QString::fromLocal8Bit(argv[1]));
    if (!names.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "korvetgui_icongen: cannot read %s\n", argv[1]);
        return 1;
    }
    QDir out(QString::fromLocal8Bit(argv[2]));
    // Creates the output directory itself with any missing parents, and succeeds as well when it
    // already exists.
    if (!out.mkpath(".")) {
        std::fprintf(stderr, "korvetgui_icongen: cannot make %s\n", argv[2]);
        return 1;
    }
    QString qrc = "<RCC>\n  <qresource prefix=\"/images\">\n";
    // The size is read from the end of the name: "folder_add_16px.png" gives 16 and the stem
    // "folder_add".
    static const QRegularExpression sizeRe("_(\\d+)px\\.png$");
    QTextStream in(&names);
    while (!in.atEnd()) {
        QString name = in.readLine().trimmed();
        // Blank lines and lines starting with # are passed over, so the list can carry comments.
        if (name.isEmpty() || name.startsWith('#'))
            continue;
        QRegularExpressionMatch m = sizeRe.match(name);
        if (!m.hasMatch()) {
            std::fprintf(stderr, "korvetgui_icongen: no size in %s\n", qPrintable(name));
            return 1;
        }
        int px = m.captured(1).toInt();
        // The match starts at the underscore before the digits, so the stem carries no trailing
        // underscore that would split into an empty word.
        QString stem = name.left(m.capturedStart());
        // A 12 pixel image is made 16 wide and 12 high. The glyph is still drawn at size 12, so it
        // fills the left 12 columns and the other 4 stay transparent.
        QImage image(px == 12 ? 16 : px, px, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so without this the background would be
        // garbage.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is saved, so all drawing is
            // finished by then.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            Glyph(p, px, stem);
        }
        if (g_noGlyph) {
            std::fprintf(stderr, "korvetgui_icongen: no glyph for %s\n", qPrintable(name));
            return 1;
        }
        if (!image.save(out.filePath(name), "PNG")) {
            std::fprintf(stderr, "korvetgui_icongen: cannot write %s\n", qPrintable(out.filePath(name)));
            return 1;
        }
        // The alias makes the image known as ":/images/" plus its listed name. The absolute path
        // lets the resource compiler find the PNG wherever the .qrc file lies. Both values go into
        // a single arg() call, so a percent sign and digit in the name are not taken for a place
        // marker.
        qrc += QString("    <file alias=\"%1\">%2</file>\n").arg(name, out.absoluteFilePath(name));
    }
    qrc += "  </qresource>\n</RCC>\n";
    QFile file(QString::fromLocal8Bit(argv[3]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(qrc.toUtf8()) < 0) {
        std::fprintf(stderr, "korvetgui_icongen: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
