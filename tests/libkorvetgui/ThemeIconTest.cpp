// Icons from the desktop theme: a theme's own glyph where it has one, the
// shipped image where it has none, and the shipped image for the product's
// own pictures. The theme is a real one on disk, holding a single icon.
#include "GuiTestSupport.h"

#include "SCA_DialogButtons.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"

#include <QDir>
#include <QIcon>
#include <QImage>

namespace {

// Gives the icon as 16 by 16 pixels in one fixed format. Shipped() converts to the same format, so
// comparing two images compares their pixels and not how each happened to be stored.
QImage Picture(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage Shipped(const QString& resource)
{
    return QImage(resource).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The icon theme is a setting of the whole process. initTestCase() puts the test theme in place
// once before the tests, each test relies on it being current, and cleanupTestCase() puts the old
// one back.
class ThemeIconTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_themes;
    QImage m_themed;
    QStringList m_oldPaths;
    QString m_oldName;

private slots:
    void initTestCase()
    {
        // "pelmrtest" holds only "document-save": a plain red square no
        // shipped image looks like.
        QDir root(m_themes.path());
        QVERIFY(root.mkpath("pelmrtest/16x16/actions"));
        QFile index(root.filePath("pelmrtest/index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // Only directories named in the index are searched for icons. The fixed size of 16 matches
        // what Picture() asks for, so the glyph is not scaled.
        index.write("[Icon Theme]\nName=pelmrtest\nDirectories=16x16/actions\n\n"
                    "[16x16/actions]\nSize=16\nType=Fixed\n");
        // Closed first, so that the index is on disk before the theme is looked up.
        index.close();
        m_themed = QImage(16, 16, QImage::Format_ARGB32);
        // The same image is saved and kept for comparing. PNG loses nothing, so an exact match can
        // be asked for.
        m_themed.fill(QColor(255, 0, 0));
        QVERIFY(m_themed.save(root.filePath("pelmrtest/16x16/actions/document-save.png")));
        m_oldPaths = QIcon::themeSearchPaths();
        m_oldName = QIcon::themeName();
        // Replaces the search paths instead of adding to them, so an icon theme installed on the
        // machine cannot supply a glyph.
        QIcon::setThemeSearchPaths({m_themes.path()});
        QIcon::setThemeName("pelmrtest");
    }

    void cleanupTestCase()
    {
        QIcon::setThemeSearchPaths(m_oldPaths);
        QIcon::setThemeName(m_oldName);
    }

    void ThemeGlyphOrShippedImage_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<bool>("themed");
        QTest::newRow("the theme has it") << ":/images/save_16px.png" << true;
        QTest::newRow("the theme lacks it") << ":/images/folder_16px.png" << false;
        QTest::newRow("the product's own") << ":/images/pelmr_16px.png" << false;
    }

    void ThemeGlyphOrShippedImage()
    {
        QFETCH(QString, resource);
        QFETCH(bool, themed);
        QImage shipped = Shipped(resource);
        // Two null images compare equal, so a missing resource could otherwise pass for a match.
        QVERIFY(!shipped.isNull());
        QVERIFY(shipped != m_themed);
        QCOMPARE(Picture(SCA_ThemeIcon(resource)), themed ? m_themed : shipped);
    }

    void ButtonsShowTheThemeGlyph()
    {
        QWidget parent;
        SCA_ToolButton* save = SCA_DialogButtons::MakeButton(&parent, "Save", ":/images/save_16px.png");
        SCA_ToolButton* add = SCA_DialogButtons::MakeButton(&parent, "Add", ":/images/add_dir_16px.png");
        QCOMPARE(Picture(save->icon()), m_themed);
        QCOMPARE(Picture(add->icon()), Shipped(":/images/add_dir_16px.png"));
    }

    void WithoutSuchAThemeTheShippedImageShows()
    {
        QIcon::setThemeName("no-such-theme");
        QImage got = Picture(SCA_ThemeIcon(":/images/save_16px.png"));
        // Put back before the comparison: a failing QCOMPARE returns at once and would leave the
        // tests after it without the theme.
        QIcon::setThemeName("pelmrtest");
        QCOMPARE(got, Shipped(":/images/save_16px.png"));
    }
};

PELMR_GUI_TEST_MAIN(ThemeIconTest)
#include "ThemeIconTest.moc"
