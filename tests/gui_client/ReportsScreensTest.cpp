// The reports-only window on a chosen screen of a desktop of three: two
// larger than the window, where it is centred, and one smaller, where it
// goes to the top-left corner. The offscreen platform is given the screens
// by a configuration file before the application starts.
#include "ReportsTestSupport.h"
#include "SCA_ClnCommandLine.h"
#include "SCA_DupReportsGui.h"

#include <QScreen>

using namespace reports_test;

namespace {

struct ScreenRect {
    int x, y, width, height;
};

// Side by side, the middle one lower and offset, so that a position taken
// from the wrong screen or axis shows.
const ScreenRect kScreens[] = {{0, 0, 1920, 1200}, {1920, 140, 1600, 1000}, {3520, 0, 640, 480}};

// Where the reports-only window came up on -screen (none when empty), and
// its size.
struct Placement {
    QPoint pos;
    QSize size;
    bool shown = false;
};

Placement RunReportsWindow(int port, const QString& screen)
{
    std::vector<std::string> words{"-reports_mode",       "-conf_name", "ro-screens",         "-host",
                                   "127.0.0.1",           "-port",      std::to_string(port), "-user",
                                   SPP_BUILTIN_USER_NAME, "-password",  SPP_BUILTIN_PASSWORD};
    if (!screen.isEmpty()) {
        words.push_back("-screen");
        words.push_back(screen.toStdString());
    }
    SCA_ConfigObj params("Params");
    Args args(words);
    Placement placed;
    if (ParseCommandLine(&params, args.argc(), args.argv(), "test") != 1)
        return placed;
    SCA_DupReportsGui gui(nullptr, &params);
    // Polled, never waited for: the window comes up inside Run.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* top = gui.GetTopWindow();
        if (placed.shown || !top || !top->isVisible())
            return;
        placed = {top->pos(), top->size(), true};
        top->close();
    });
    poll.start();
    gui.Run();
    return placed;
}

} // namespace

class ReportsScreensTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void WindowGoesToTheChosenScreen_data();
    void WindowGoesToTheChosenScreen();

private:
    std::unique_ptr<Server> m_server;
};

void ReportsScreensTest::initTestCase()
{
    QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(screens[i]->availableGeometry(),
                 QRect(kScreens[i].x, kScreens[i].y, kScreens[i].width, kScreens[i].height));
    m_server = std::make_unique<Server>("screens");
    QVERIFY(m_server->Started());
}

void ReportsScreensTest::WindowGoesToTheChosenScreen_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("where");
    // clang-format off
    QTest::newRow("first screen: centred") << "0" << "centre";
    QTest::newRow("second screen, offset: centred") << "1" << "centre";
    QTest::newRow("third screen, smaller than the window: top-left") << "2" << "corner";
    QTest::newRow("a screen beyond the last: placed as without one") << "3" << "unmoved";
    // clang-format on
}

void ReportsScreensTest::WindowGoesToTheChosenScreen()
{
    QFETCH(QString, screen);
    QFETCH(QString, where);
    Placement placed = RunReportsWindow(m_server->Port(), screen);
    QVERIFY(placed.shown);
    if (where == "unmoved") {
        Placement plain = RunReportsWindow(m_server->Port(), QString());
        QVERIFY(plain.shown);
        QCOMPARE(placed.pos, plain.pos);
        return;
    }
    const ScreenRect& s = kScreens[screen.toInt()];
    const QRect area(s.x, s.y, s.width, s.height);
    const QRect window(placed.pos, placed.size);
    if (where == "corner") {
        QVERIFY(placed.size.width() > area.width() || placed.size.height() > area.height());
        QCOMPARE(placed.pos, area.topLeft());
        return;
    }
    // Wholly on the screen, its centre on the screen's centre (to the pixel
    // that halving an odd size leaves).
    QVERIFY2(
        area.contains(window),
        qPrintable(
            QString("window %1,%2 %3x%4").arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height())));
    QVERIFY(qAbs(window.center().x() - area.center().x()) <= 1);
    QVERIFY(qAbs(window.center().y() - area.center().y()) <= 1);
}

int main(int argc, char** argv)
{
    // The platform reads its screens when the application starts.
    QTemporaryDir dir;
    QString file = dir.filePath("screens.json");
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return 2;
        QString screens;
        for (const ScreenRect& s : kScreens)
            screens += QString("%1{\"name\": \"S%2\", \"x\": %3, \"y\": %4, \"width\": %5, \"height\": %6, "
                               "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}")
                           .arg(screens.isEmpty() ? "" : ", ")
                           .arg(s.x)
                           .arg(s.x)
                           .arg(s.y)
                           .arg(s.width)
                           .arg(s.height);
        out.write(QString("{\"synchronousWindowSystemEvents\": false, \"windowFrameMargins\": false, "
                          "\"screens\": [%1]}")
                      .arg(screens)
                      .toUtf8());
    }
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).toUtf8());
    ReportsScreensTest test;
    return client_test::RunClientTest(argc, argv, &test);
}

#include "ReportsScreensTest.moc"
