// The reports dialog and the reports-only mode against a real pelmrs whose
// store holds reports of real searches: the list and its filter, the value
// picker, the selection rules of the bulk operations, export, import,
// archive and summaries read back with real parsers, the detached viewer's
// command line, and the main window's road to a report.
#include "FullIconTheme.h"
#include "OpenGate.h"
#include "ReportsTestSupport.h"
#include "SCA_ClnCommandLine.h"
#include "SCA_ClnMain.h"
#include "SCA_DupHistoryDlg.h"
#include "SCA_DupReport.h"
#include "SCA_DupReportsGui.h"
#include "SCA_DupResultsDlg.h"
#include "SCA_DupView.h"
#include "SCA_ListDlg.h"
#include "SCA_ProgressDlgEx.h"
#include "SCA_ShellExecute.h"
#include "SCA_SummaryReportDlg.h"
#include "SCA_ToolButton.h"
#include "SPP_ReportFormat.h"
#include "SourceRelay.h"
#include "TestSandbox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

using namespace reports_test;

namespace {

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

QString ReportFile(const QString& dir, SCA_ULONG id, const char* ext)
{
    return QString("%1/pelimor_report_%2.%3").arg(dir).arg(id, 6, 10, QChar('0')).arg(ext);
}

SCA_ULONG RowReportId(QTreeWidgetItem* row)
{
    return row ? row->data(0, Qt::UserRole).toUInt() : SCA_NONE;
}

int Shell(const std::string& command)
{
    return SCA_RunProgram({"/bin/sh", "-c", command});
}

// The child of this process started as a detached viewer, or -1.
pid_t DetachedChild()
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string stat = ReadAll(entry.path() / "stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == getpid() && ReadAll(entry.path() / "cmdline").find("-vdr") != std::string::npos)
            return static_cast<pid_t>(std::stol(name));
    }
    return -1;
}

// The one report of a stopped server as a removal leaves it when its file
// cannot take the rewrite: a kept copy without the report's first set
// beside the stale file, which stays immutable until the guard goes.
struct HeldRewrite {
    fs::path file;
    int fd = -1;
    HeldRewrite() = default;
    HeldRewrite(const HeldRewrite&) = delete;
    HeldRewrite& operator=(const HeldRewrite&) = delete;
    ~HeldRewrite()
    {
        if (fd >= 0) {
            pelmr_test::SetImmutableFd(fd, false);
            close(fd);
        }
    }
};

// "" once the report (of sets sets) is held so, else what failed; cannot is
// set where this machine cannot make a file immutable.
std::string HoldRewrite(const fs::path& reports, SCA_ULONG sets, HeldRewrite* held, bool* cannot)
{
    for (const auto& e : fs::directory_iterator(reports))
        if (e.path().extension() == ".bkr")
            held->file = e.path();
    if (held->file.empty())
        return "no report file in " + reports.string();
    SCA_DupReport left(nullptr, nullptr, nullptr);
    SCA_ULONG error = 0;
    if (!left.Load(held->file.c_str(), nullptr, 1, &error))
        return "cannot load " + held->file.string();
    if (left.GetDupSetCount() != sets)
        return "the report holds " + std::to_string(left.GetDupSetCount()) + " sets";
    fs::create_directories(reports / "rewritten");
    if (!left.DeleteSet(left.GetSetList()->GetHead()->id) ||
        !left.Save((reports / "rewritten" / held->file.filename()).c_str(), nullptr, &error))
        return "cannot write the kept copy";
    int fd = open(held->file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "cannot open " + held->file.string();
    if (!pelmr_test::SetImmutableFd(fd, true)) {
        close(fd);
        *cannot = true;
        return "a file cannot be made immutable here";
    }
    held->fd = fd;
    return "";
}

// A logged-in protocol client of its own on the server's port: a download
// it cancels closes its connection, never the fixture's.
std::unique_ptr<SCA_PelimorInterface> OwnClient(int port)
{
    auto client = std::make_unique<SCA_PelimorInterface>();
    SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
    if (!client->Connect("127.0.0.1", static_cast<SCA_USHORT>(port), 30000, &error) ||
        !client->Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &status, &userId, &permissions) || status != 1)
        return nullptr;
    return client;
}

// What a Refresh showed: whether the wait window came, each message box's
// text, whether the dialog stood under it and whether the wait window was
// gone by then. cancel: the user clicks the wait window's Cancel.
struct RefreshSeen {
    bool waitWindow = false;
    QStringList boxes;
    bool overDialog = true;
    bool waitGoneAtBox = true;
};

QWidget* ShownWaitWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "ServerWaitWindow" && w->isVisible())
            return w;
    return nullptr;
}

RefreshSeen RefreshAndWatch(SCA_DupReportsDlg* d, bool cancel)
{
    RefreshSeen seen;
    QTimer poll;
    poll.setInterval(20);
    QPointer<QWidget> lastBox;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* wait = ShownWaitWindow()) {
            if (!seen.waitWindow && cancel)
                if (auto* buttons = wait->findChild<QDialogButtonBox*>())
                    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            seen.waitWindow = true;
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && box != lastBox && box->isVisible()) {
            lastBox = box;
            seen.boxes << box->text();
            seen.overDialog = seen.overDialog && box->parentWidget() == d;
            seen.waitGoneAtBox = seen.waitGoneAtBox && !ShownWaitWindow();
            box->button(QMessageBox::Ok)->click();
        }
    });
    poll.start();
    QTest::mouseClick(d->GetButton("Refresh"), Qt::LeftButton);
    poll.stop();
    return seen;
}

// What opening a report by a double-click on its row showed: each message
// box's text and whether the dialog stood under it, and whether a progress
// dialog with Cancel came. cancel: the user clicks that Cancel.
struct OpenSeen {
    QStringList boxes;
    bool overDialog = true;
    bool progress = false;
};

OpenSeen OpenByDoubleClick(SCA_DupReportsDlg* d, QTreeWidgetItem* row, bool cancel)
{
    OpenSeen seen;
    QPointer<QWidget> answered;
    QTimer script;
    script.setInterval(20);
    QObject::connect(&script, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // The dialog itself is active again whenever nothing of its own is up.
        if (!modal || modal == d || modal == answered || !modal->isVisible())
            return;
        if (auto* progress = qobject_cast<SCA_ProgressDlgEx*>(modal)) {
            answered = modal;
            seen.progress = true;
            if (cancel)
                QTest::mouseClick(progress->GetCancelButton(), Qt::LeftButton);
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            answered = modal;
            seen.boxes << box->text();
            seen.overDialog = seen.overDialog && box->parentWidget() == d && d->isVisible();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            return;
        }
        // Anything else (a results window) was not to come.
        answered = modal;
        seen.boxes << QString("window: ") + modal->metaObject()->className();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
    });
    script.start();
    QTreeWidget* view = d->GetReportsView();
    const QRect rect = view->visualItemRect(row);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    script.stop();
    return seen;
}

} // namespace

class ReportsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ListShowsEveryReportWithCounts();
    void InputsUnderOneParentReadApartWhenCut();
    void Filter_data();
    void Filter();
    void FilterWaitsForEnterAndComboChangesClearIt();
    void FilterValueIsBoundedWhole();
    void PickerOffersValuesWithCounts();
    void ContextMenuOffersOneEntryPerMonitor();
    void ThemedDesktopReplacesEveryThemedImage();
    void SelectionRules_data();
    void SelectionRules();
    void OldReportsOnlyForArchiveAndDeleteOld();
    void ExportReadBackAndImportIntoEmptyServer();
    void ExportAndImportNameTheirFilesShown();
    void ImportWhoseServerDiedBeforeItsAnswerIsNotKnownNotRefused();
    void ArchiveKeepsADifferentFileAndTheReport();
    void ArchiveOldTakesWhatCanGoAndNamesWhatStays();
    void DeleteAllThatFailsOnOneListsWhatTheServerKeeps();
    void Summary_data();
    void Summary();
    void SummaryOfNothingSaysSo();
    void MenusOfferTheTablesFormats();
    void PasswordLine_data();
    void PasswordLine();
    void ReportsOnly_data();
    void ReportsOnly();
    void ReportsOnlyWindowAndWorkerReport();
    void DetachedViewerGetsNoPasswordOnItsCommandLine();
    void MainWindowOpensAndArchivesReports();
    void ReportsOnlyKeepsWhatTheMainWindowSaved();
    void DetachedFromReportsOnlyUsesItsServer();
    void ReportsOnlyBoxRaisedDuringACallTakesItsAnswer();
    void ReportWithErrorsIsMarkedAndNeverReplacesACompleteOne();
    void ExportIsTheServedReportAndADeleteThatCannotRemoveKeepsIt();
    void OpenByADoubleClickIsTheServedReport();
    void ReportsOnlyKeepsItsPasswordOutOfTheProcessList();
    void OpeningAReportOfAServerThatStoppedAnsweringIsOneWaitWithCancel();
    void OpeningAReportTheServerNoLongerHoldsSaysSo();
    void RefreshOfAServerThatStoppedAnsweringIsOneWaitWithCancel();
    void RefreshWhoseConnectionIsLostAtAnyRequestSaysSo();
    void RefreshWhoseLoginIsRefusedNamesTheUserShown();
    void cleanupTestCase();

private:
    std::unique_ptr<Server> m_server;
    SCA_ULONG m_alpha = SCA_NONE;
    SCA_ULONG m_abcd = SCA_NONE;
    QTemporaryDir m_out;
};

void ReportsDialogTest::initTestCase()
{
    // On a drawn port: a test kills the server and starts it again there.
    m_server = std::make_unique<Server>("store", Server::kDrawnPort);
    QVERIFY(m_server->Started());
    m_alpha = m_server->AddCommand("Alpha xABCy", {SmallTree("tree-alpha")});
    m_abcd = m_server->AddCommand("abcd", {SmallTree("tree-abcd")});
    QVERIFY(m_alpha != SCA_NONE && m_abcd != SCA_NONE);
    // Alpha twice: its first report is superseded by the second.
    QCOMPARE(RunSearch(*m_server, m_alpha, 1), 1);
    QCOMPARE(RunSearch(*m_server, m_alpha, 2), 2);
    QCOMPARE(RunSearch(*m_server, m_abcd, 3), 3);
}

void ReportsDialogTest::ListShowsEveryReportWithCounts()
{
    DialogSet set(m_server->Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    QCOMPARE(d->windowTitle(), QString("Duplicate Files Search Reports @ fixture-host"));
    QVERIFY(d->FillDialog());
    QCOMPARE(d->GetReportsLabel()->text(), QString("Reports: 3"));
    QCOMPARE(d->GetDisplayedLabel()->text(), QString("Displayed: 3"));
    QStringList labels = Column(d, 3);
    labels.sort();
    QCOMPARE(labels, QStringList({"Alpha xABCy", "Alpha xABCy", "abcd"}));
    // Each tree holds one pair: one duplicate file beyond the first, in the
    // singular.
    for (const QString& results : Column(d, 6))
        QCOMPARE(results, QString("1 Duplicate, 13 Bytes"));
    // Inputs and the other texts a column may cut are read whole in their
    // tooltips.
    for (int i = 0; i < 3; ++i)
        for (int column : {3, 4, 5, 6, 7})
            QCOMPARE(d->GetReportsView()->topLevelItem(i)->toolTip(column),
                     d->GetReportsView()->topLevelItem(i)->text(column));
    // Rows carry the report ids of the index.
    for (int i = 0; i < 3; ++i) {
        SCA_DupReportInfo* info = nullptr;
        QVERIFY(d->GetReportIndex()->GetReportInfo(0, RowReportId(d->GetReportsView()->topLevelItem(i)), &info));
        QCOMPARE(d->GetReportsView()->topLevelItem(i)->text(3), QString::fromUtf8(info->GetLabel()));
    }
}

// The text a cell draws, as a mask of its dark pixels (its letters): two
// cells that draw one mask read alike whatever their row's background.
static QImage InkOf(const QImage& picture, const QRect& cell)
{
    QImage ink(cell.size(), QImage::Format_Mono);
    ink.fill(0);
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            if (qGray(picture.pixel(cell.left() + x, cell.top() + y)) < 128)
                ink.setPixel(x, y, 1);
    return ink;
}

void ReportsDialogTest::InputsUnderOneParentReadApartWhenCut()
{
    DialogSet set(m_server->Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QTreeWidget* view = d->GetReportsView();
    QTreeWidgetItem *alpha = nullptr, *abcd = nullptr;
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = view->topLevelItem(i);
        if (row->text(5).endsWith("/tree-alpha"))
            alpha = row;
        else if (row->text(5).endsWith("/tree-abcd"))
            abcd = row;
    }
    QVERIFY(alpha && abcd);
    // The two trees share their parent, and their inputs are too long for
    // the column: it shows each cut.
    QVERIFY2(view->fontMetrics().horizontalAdvance(alpha->text(5)) > view->columnWidth(5), qPrintable(alpha->text(5)));
    view->clearSelection();
    view->setCurrentItem(nullptr);
    const QImage picture = view->viewport()->grab().toImage();
    if (const char* shots = std::getenv("PELMR_GUI_SHOTS"))
        d->grab().save(QString::fromUtf8(shots) + "/reports_inputs_cut.png");
    auto cell = [&](QTreeWidgetItem* row) {
        const QRect line = view->visualItemRect(row);
        return QRect(view->header()->sectionViewportPosition(5), line.top(), view->columnWidth(5), line.height());
    };
    QVERIFY2(InkOf(picture, cell(alpha)) != InkOf(picture, cell(abcd)), "the two inputs are drawn alike");
    // Whole on hover.
    QCOMPARE(alpha->toolTip(5), alpha->text(5));
}

void ReportsDialogTest::Filter_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("shown");
    const QStringList all{"Alpha xABCy", "Alpha xABCy", "abcd"};
    // clang-format off
    QTest::newRow("contains abc, both cases") << "Command Name" << "Contains" << "abc" << all;
    QTest::newRow("equals abc hides abcd") << "Command Name" << "Equals" << "abc" << QStringList();
    QTest::newRow("equals ignores case") << "Command Name" << "Equals" << "ABCD" << QStringList({"abcd"});
    QTest::newRow("begins with") << "Command Name" << "Begins With" << "alpha" << QStringList(all.mid(0, 2));
    QTest::newRow("ends with") << "Command Name" << "Ends With" << "BCY" << QStringList(all.mid(0, 2));
    QTest::newRow("ends with is not contains") << "Command Name" << "Ends With" << "abc" << QStringList();
    QTest::newRow("inputs of one tree") << "Input Dirs" << "Contains" << "tree-abcd" << QStringList({"abcd"});
    QTest::newRow("host of every report") << "Host Name" << "Equals" << "@host" << all;
    QTest::newRow("report id is the global id") << "Report ID" << "Equals" << "@gid" << QStringList({"abcd"});
    QTest::newRow("report id is not the number") << "Report ID" << "Equals" << "@number" << QStringList();
    // clang-format on
}

void ReportsDialogTest::Filter()
{
    QFETCH(QString, field);
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(QStringList, shown);
    DialogSet set(m_server->Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    // Values taken from the store itself.
    SCA_DupReportInfo* abcd = nullptr;
    for (auto& item : *d->GetReportIndex())
        if (std::strcmp(item.element->GetLabel(), "abcd") == 0)
            abcd = item.element;
    QVERIFY(abcd);
    if (value == "@host")
        value = QString::fromUtf8(abcd->GetHostName()).toLower();
    else if (value == "@gid")
        value = QString::fromUtf8(abcd->GetGlobalId()).toLower();
    else if (value == "@number")
        value = QString::number(abcd->GetReportId());
    d->GetFieldCombo()->setCurrentText(field);
    d->GetOperatorCombo()->setCurrentText(op);
    d->GetValueEdit()->setText(value);
    QTest::keyClick(d->GetValueEdit(), Qt::Key_Return);
    QStringList labels = Column(d, 3);
    labels.sort();
    QCOMPARE(labels, shown);
    QCOMPARE(d->GetDisplayedLabel()->text(), QString("Displayed: %1").arg(shown.size()));
    QCOMPARE(d->GetReportsLabel()->text(), QString("Reports: 3"));
}

void ReportsDialogTest::FilterWaitsForEnterAndComboChangesClearIt()
{
    DialogSet set(m_server->Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    d->GetFieldCombo()->setCurrentText("Command Name");
    QTest::keyClicks(d->GetValueEdit(), "abcd");
    QCOMPARE(d->GetReportsView()->topLevelItemCount(), 3);
    QTest::keyClick(d->GetValueEdit(), Qt::Key_Return);
    QCOMPARE(d->GetReportsView()->topLevelItemCount(), 1);
    d->GetOperatorCombo()->setCurrentText("Contains");
    QCOMPARE(d->GetValueEdit()->text(), QString());
    QCOMPARE(d->GetReportsView()->topLevelItemCount(), 3);
    d->GetValueEdit()->setText("abcd");
    QTest::keyClick(d->GetValueEdit(), Qt::Key_Return);
    QCOMPARE(d->GetReportsView()->topLevelItemCount(), 1);
    d->GetFieldCombo()->setCurrentText("Host Name");
    QCOMPARE(d->GetValueEdit()->text(), QString());
    QCOMPARE(d->GetReportsView()->topLevelItemCount(), 3);
    // Reset empties the value and keeps both choices.
    d->GetValueEdit()->setText("nothing");
    QTest::keyClick(d->GetValueEdit(), Qt::Key_Return);
    QCOMPARE(d->GetReportsView()->topLevelItemCount(), 0);
    d->GetResetButton()->click();
    QCOMPARE(d->GetReportsView()->topLevelItemCount(), 3);
    QCOMPARE(d->GetFieldCombo()->currentText(), QString("Host Name"));
    QCOMPARE(d->GetOperatorCombo()->currentText(), QString("Contains"));
}

void ReportsDialogTest::FilterValueIsBoundedWhole()
{
    DialogSet set(m_server->Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    QTest::keyClicks(d->GetValueEdit(), QString(131, 'a'));
    QCOMPARE(d->GetValueEdit()->text().size(), 130);
    d->GetValueEdit()->clear();
    // Two bytes each: the 130th would pass 259 bytes and is refused whole.
    for (int i = 0; i < 130; ++i) {
        // Typed as a user types it: one key event per character.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0xE9)));
        QApplication::sendEvent(d->GetValueEdit(), &press);
    }
    QCOMPARE(d->GetValueEdit()->text(), QString(129, QChar(0xE9)));
    char buffer[300];
    QVERIFY(d->GetFilterValue(buffer, sizeof(buffer)));
    QCOMPARE(std::strlen(buffer), size_t(258));
    // A value put in past the edit's checks is refused, never cut: the list
    // stays as it was.
    d->GetValueEdit()->setText(QString(130, QChar(0xE9)));
    QVERIFY(!d->GetFilterValue(buffer, sizeof(buffer)));
    QTest::keyClick(d->GetValueEdit(), Qt::Key_Return);
    QCOMPARE(d->GetReportsView()->topLevelItemCount(), 3);
    Answers answers;
    auto seen = answers.Run([d] { d->FilterReports(); }, {Answers::Ok()});
    QCOMPARE(seen.size(), size_t(1));
    QCOMPARE(seen[0].text, QString("The filter value is too long."));
}

void ReportsDialogTest::PickerOffersValuesWithCounts()
{
    DialogSet set(m_server->Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    d->GetFieldCombo()->setCurrentText("Command Name");
    d->GetOperatorCombo()->setCurrentText("Contains");
    QMap<QString, QString> offered;
    Answers answers;
    auto seen = answers.Run([d] { d->GetSelectButton()->click(); }, {[&offered](QWidget* w) {
                                auto* list = qobject_cast<SCA_ListDlg*>(w);
                                if (!list)
                                    return;
                                QTreeWidget* tree = list->GetTree();
                                for (int i = 0; i < tree->topLevelItemCount(); ++i)
                                    offered[tree->topLevelItem(i)->text(0)] = tree->topLevelItem(i)->text(1);
                                QTreeWidgetItem* row = tree->findItems("abcd", Qt::MatchExactly, 0).value(0);
                                if (!row)
                                    return list->reject();
                                emit tree->itemDoubleClicked(row, 0);
                            }});
    QCOMPARE(seen.size(), size_t(1));
    QCOMPARE(seen[0].title, QString("Select Command Name"));
    QCOMPARE(offered, (QMap<QString, QString>{{"Alpha xABCy", "2"}, {"abcd", "1"}}));
    QCOMPARE(d->GetValueEdit()->text(), QString("abcd"));
    // The operator stays as chosen: "Contains abcd".
    QCOMPARE(d->GetOperatorCombo()->currentText(), QString("Contains"));
    QCOMPARE(Column(d, 3), QStringList({"abcd"}));

    // Cancelling the picker changes nothing.
    seen = answers.Run([d] { d->GetSelectButton()->click(); }, {Answers::Reject()});
    QCOMPARE(seen.size(), size_t(1));
    QCOMPARE(d->GetValueEdit()->text(), QString("abcd"));
}

// On a desktop whose theme has every icon the lookup asks for, no menu entry,
// button or list entry of the reports window still shows a shipped image the
// theme replaces.
void ReportsDialogTest::ThemedDesktopReplacesEveryThemedImage()
{
    FullIconTheme theme;
    QVERIFY(theme.ThemedResources().size() > 10);
    QCOMPARE(FullIconTheme::Picture(SCA_ThemeIcon(":/images/save_16px.png")), theme.Glyph());
    DialogSet set(m_server->Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    std::unique_ptr<QMenu> menu(d->BuildContextMenu());
    theme.CheckMenu(menu.get(), "context menu > ");
    theme.CheckWindow(d);
    QVERIFY2(theme.Bypasses().isEmpty(), qPrintable(theme.Bypasses().join("\n")));
}

void ReportsDialogTest::ContextMenuOffersOneEntryPerMonitor()
{
    DialogSet set(m_server->Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    auto texts = [](QMenu* menu) {
        QStringList t;
        for (QAction* a : menu->actions())
            t << a->text();
        return t;
    };
    std::unique_ptr<QMenu> one(d->BuildContextMenu());
    QVERIFY(texts(one.get()).contains("Open Detached ..."));
    QVERIFY(!texts(one.get()).join("|").contains("Monitor"));
    d->SetScreenCountForTest(2);
    std::unique_ptr<QMenu> two(d->BuildContextMenu());
    QVERIFY(!texts(two.get()).contains("Open Detached ..."));
    int found = 0;
    for (QAction* a : two->actions()) {
        if (a->text() == "Open Detached on Monitor 1") {
            QCOMPARE(a->data().toInt(), 0);
            ++found;
        }
        if (a->text() == "Open Detached on Monitor 2") {
            QCOMPARE(a->data().toInt(), 1);
            ++found;
        }
    }
    QCOMPARE(found, 2);
    // The export submenu carries the format codes.
    QMenu* exportMenu = nullptr;
    for (QAction* a : two->actions())
        if (a->text() == "Export Reports To")
            exportMenu = a->menu();
    QVERIFY(exportMenu);
    QList<int> codes;
    for (QAction* a : exportMenu->actions())
        if (!a->isSeparator())
            codes << a->data().toInt();
    QCOMPARE(codes, (QList<int>{3, 0, 6, 9, 1, 14, 2, 5}));
}

void ReportsDialogTest::SelectionRules_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("currentSelected");
    QTest::addColumn<QString>("message");
    const struct {
        const char* op;
        const char* message;
    } ops[] = {
        {"export", "Select one or more reports to export."},
        {"archive", "Select one or more reports to archive."},
        {"deleteOld", "Select one or more old reports to delete."},
        {"deleteAll", "Select one or more reports to delete."},
        {"search", "Select one or more duplicate files reports."},
        {"open", "Select a report to open"},
        {"detached", "Please, select a report to open."},
    };
    for (const auto& o : ops) {
        QTest::addRow("%s, nothing selected", o.op) << o.op << false << o.message;
        // Other rows selected, the current one not: still refused.
        QTest::addRow("%s, current row not selected", o.op) << o.op << true << o.message;
    }
}

void ReportsDialogTest::SelectionRules()
{
    QFETCH(QString, operation);
    QFETCH(bool, currentSelected);
    QFETCH(QString, message);
    DialogSet set(m_server->Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    QTreeWidget* view = d->GetReportsView();
    if (currentSelected) {
        view->topLevelItem(0)->setSelected(true);
        view->topLevelItem(1)->setSelected(true);
        view->setCurrentItem(view->topLevelItem(2), 0, QItemSelectionModel::NoUpdate);
        view->topLevelItem(2)->setSelected(false);
    }
    const QMap<QString, std::function<void()>> run{
        {"export", [d] { d->ExportReports(SCA_ULONG(3)); }},
        {"archive", [d] { d->ArchiveOldReports(); }},
        {"deleteOld", [d] { d->DeleteOldReports(); }},
        {"deleteAll", [d] { d->DeleteAllReports(); }},
        {"search", [d] { d->SearchFiles(); }},
        {"open", [d] { d->OpenReport(); }},
        {"detached", [d] { d->OpenReportDetached(-1); }},
    };
    Answers answers;
    auto seen = answers.Run(run[operation], {Answers::Ok()});
    QCOMPARE(seen.size(), size_t(1));
    QCOMPARE(seen[0].title, QString("Message"));
    QCOMPARE(seen[0].text, message);
}

void ReportsDialogTest::OldReportsOnlyForArchiveAndDeleteOld()
{
    DialogSet set(m_server->Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    QTemporaryDir dir;
    Answers answers;
    // The newest Alpha and abcd: nothing superseded.
    QTreeWidgetItem* newest = SelectRow(d, "Alpha xABCy", 1);
    QVERIFY(newest);
    SelectRow(d, "abcd", 0, true);
    auto seen = answers.Run([d] { d->ArchiveOldReports(); }, {Answers::ChooseDir(dir.path()), Answers::Ok()});
    QCOMPARE(seen.size(), size_t(2));
    QCOMPARE(seen[1].text, QString("No old reports to archive."));
    seen = answers.Run([d] { d->DeleteOldReports(); }, {Answers::Ok()});
    QCOMPARE(seen.size(), size_t(1));
    QCOMPARE(seen[0].text, QString("No old reports to delete."));

    // Every row: Delete Old asks about the one superseded report, naming its
    // command and moment, Delete All about all three; No keeps them.
    QString named;
    for (SCA_ListItem<SCA_DupReportInfo*>& item : *d->GetReportIndex())
        if (d->GetReportIndex()->IsNewerReportExists(item.element))
            named += QString("\n\nAlpha xABCy - %1 %2").arg(item.element->GetDate(), item.element->GetTime());
    QVERIFY(!named.isEmpty());
    d->GetReportsView()->selectAll();
    seen = answers.Run([d] { d->DeleteOldReports(); }, {Answers::Press(QMessageBox::No)});
    QCOMPARE(seen.size(), size_t(1));
    QCOMPARE(seen[0].title, QString("Warning"));
    QCOMPARE(seen[0].text, "Are you sure you want to delete 1 selected report?" + named);
    seen = answers.Run([d] { d->DeleteAllReports(); }, {Answers::Press(QMessageBox::No)});
    QCOMPARE(seen.size(), size_t(1));
    QCOMPARE(seen[0].text, QString("Are you sure you want to delete 3 selected reports?"));
    seen =
        answers.Run([d] { d->ArchiveOldReports(); }, {Answers::ChooseDir(dir.path()), Answers::Press(QMessageBox::No)});
    QCOMPARE(seen.size(), size_t(2));
    QCOMPARE(seen[1].text, "Are you sure you want to archive 1 old report?" + named);
    d->RefreshView();
    QCOMPARE(d->GetReportsView()->topLevelItemCount(), 3);
    QVERIFY(QDir(dir.path()).isEmpty());
}

// A directory whose name reads as another unless shown escaped (a
// direction mark): the files an export would replace and the files an
// import could not bring in are named in the shown form.
void ReportsDialogTest::ExportAndImportNameTheirFilesShown()
{
    DialogSet set(m_server->Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    QTemporaryDir top;
    const QString dir = top.path() + QString::fromUtf8("/exp\xe2\x80\xae"
                                                       "dir");
    const QString shownDir = top.path() + "/exp\\u202edir";
    QVERIFY(QDir().mkpath(dir));
    QTreeWidgetItem* row = SelectRow(d, "Alpha xABCy", 1);
    QVERIFY(row);
    const QString file = QFileInfo(ReportFile(dir, RowReportId(row), "json")).fileName();
    WriteFile((dir + "/" + file).toStdString(), "another server's export\n");
    Answers answers;
    auto seen = answers.Run([d] { d->ExportReports(14); }, {Answers::ChooseDir(dir), Answers::Press(QMessageBox::No)});
    QCOMPARE(seen.size(), size_t(2));
    QCOMPARE(seen[1].text, "1 file of the same name already exists in the directory:\n\n" + shownDir + "/" + file +
                               "\n\nDo you want to replace it?");

    WriteFile((dir + QString::fromUtf8("/no\xe2\x80\xaetes.bkr")).toStdString(), "no report at all\n");
    seen = answers.Run([d] { d->ImportReports(); },
                       {Answers::Choose(dir, QString::fromUtf8("\"no\xe2\x80\xaetes.bkr\"")), Answers::Ok()});
    QCOMPARE(seen.size(), size_t(2));
    QCOMPARE(seen[1].text, "1 of 1 file was not imported:\n\n" + shownDir + "/no\\u202etes.bkr - not a report file");
}

void ReportsDialogTest::ExportReadBackAndImportIntoEmptyServer()
{
    DialogSet set(m_server->Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    QTemporaryDir dir;
    QTreeWidgetItem* a = SelectRow(d, "Alpha xABCy", 1);
    QTreeWidgetItem* b = SelectRow(d, "abcd", 0, true);
    QVERIFY(a && b);
    SCA_ULONG ids[2] = {RowReportId(a), RowReportId(b)};
    Answers answers;
    for (SCA_ULONG format : {SCA_ULONG(14), SCA_ULONG(3)}) {
        auto seen = answers.Run([d, format] { d->ExportReports(format); }, {Answers::ChooseDir(dir.path())});
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0].title, QString("Select a Directory To Export Reports To"));
    }
    // Exported again into that directory: the user is asked before the files
    // of those names are replaced; No leaves them, Yes replaces them.
    const std::string first = ReportFile(dir.path(), ids[0], "json").toStdString();
    WriteFile(first, "another server's export\n");
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        auto seen =
            answers.Run([d] { d->ExportReports(14); }, {Answers::ChooseDir(dir.path()), Answers::Press(answer)});
        QCOMPARE(seen.size(), size_t(2));
        QVERIFY2(seen[1].text.startsWith("2 files of the same name already exist in the directory:\n"),
                 qPrintable(seen[1].text));
        QVERIFY(seen[1].text.contains(QString::fromStdString(first)));
        QCOMPARE(ReadAll(first) == "another server's export\n", answer == QMessageBox::No);
    }
    for (SCA_ULONG id : ids) {
        QString json = ReportFile(dir.path(), id, "json");
        QVERIFY2(QFile::exists(json), qPrintable(json));
        QCOMPARE(Shell("jq -e . '" + json.toStdString() + "' >/dev/null"), 0);
        QString native = ReportFile(dir.path(), id, "bkr");
        SCA_DupReportInfo* info = nullptr;
        QVERIFY(d->GetReportIndex()->GetReportInfo(0, id, &info));
        SCA_DupReport report(&set.serverConfig, &set.serverUser, &set.params);
        SCA_ULONG error = 0;
        QVERIFY2(report.Load(native.toUtf8().constData(), nullptr, 1, &error), qPrintable(native));
        QCOMPARE(report.GetDupFiles(), info->GetDupFiles());
        QCOMPARE(QString::fromUtf8(report.GetLabel()), QString::fromUtf8(info->GetLabel()));
    }
    // Nothing but the report files themselves is left in the directory.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 4);

    // Into an empty server; a second import adds nothing and is no error.
    Server empty("empty-store");
    QVERIFY(empty.Started());
    DialogSet target(empty.Client());
    SCA_DupReportsDlg* t = target.dialog.get();
    QVERIFY(t->FillDialog());
    QCOMPARE(t->GetReportsView()->topLevelItemCount(), 0);
    QCOMPARE(t->GetReportsLabel()->text(), QString("Reports: 0"));
    QString names = QString("\"%1\" \"%2\"")
                        .arg(QFileInfo(ReportFile(dir.path(), ids[0], "bkr")).fileName(),
                             QFileInfo(ReportFile(dir.path(), ids[1], "bkr")).fileName());
    for (int round = 0; round < 2; ++round) {
        auto seen = answers.Run([t] { t->ImportReports(); }, {Answers::Choose(dir.path(), names)});
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0].title, QString("Import Reports"));
        QStringList labels = Column(t, 3);
        labels.sort();
        QCOMPARE(labels, QStringList({"Alpha xABCy", "abcd"}));
    }

    // A file that is no report is named with its reason.
    const QString notes = QDir(dir.path()).filePath("notes.bkr");
    WriteFile(notes.toStdString(), "no report at all\n");
    auto seen = answers.Run([t] { t->ImportReports(); },
                            {Answers::Choose(dir.path(), names + " \"notes.bkr\""), Answers::Ok()});
    QCOMPARE(seen.size(), size_t(2));
    QCOMPARE(seen[1].text, "1 of 3 files were not imported:\n\n" + notes + " - not a report file");

    // The server gone during the import (it stops answering once the files
    // are chosen, and dies while the import waits on it): the run fails,
    // and every file it did not bring in is named.
    const Answers::Action choose = Answers::Choose(dir.path(), names);
    seen = answers.Run([t] { t->ImportReports(); }, {[&](QWidget* w) {
                                                         StopProcess(empty.Pid());
                                                         QTimer::singleShot(300, [&] { empty.Kill(); });
                                                         choose(w);
                                                     },
                                                     Answers::Ok(), Answers::Ok()});
    QStringList texts;
    for (const Seen& s : seen)
        texts << s.text;
    QVERIFY2(texts.filter(QRegularExpression("^2 of 2 files were not imported:\n\n.* - the server did not answer\n"
                                             ".* - the import stopped before it$"))
                     .size() == 1,
             qPrintable(texts.join(" | ")));
}

// The server killed (SIGKILL, by the preloaded hook) right after it stored
// the first of three imported reports, before it answered: the user is told
// that report's fate is not known, never that it was refused; the others
// were not tried. After a restart the stored one is listed.
void ReportsDialogTest::ImportWhoseServerDiedBeforeItsAnswerIsNotKnownNotRefused()
{
#ifndef PELMR_CRASH_HOOK
    QSKIP("built without the crash-point hook");
#else
    QTemporaryDir dir;
    QStringList names;
    for (const auto& entry : fs::directory_iterator(m_server->Home() / "reports")) {
        const std::string base = entry.path().filename().string();
        if (base.rfind("report_", 0) != 0 || entry.path().extension() != ".bkr")
            continue;
        fs::copy_file(entry.path(), fs::path(dir.path().toStdString()) / base);
        names << QString::fromStdString(base);
    }
    names.sort();
    QCOMPARE(names.size(), 3);
    const fs::path home = TestDirs().sandbox() / "import-killed";
    const fs::path arm = TestDirs().sandbox() / "import-killed-armed";
    // The first rename onto the index is made, then the server dies.
    Server target("import-killed", Server::kDrawnPort, {},
                  {"LD_PRELOAD=" PELMR_CRASH_HOOK, "PELMR_CRASH_PATHS=" + (home / "reports/report_index.bkx").string(),
                   "PELMR_CRASH_ARM=" + arm.string(), "PELMR_CRASH_AT=1", "PELMR_CRASH_AFTER=1"});
    QVERIFY(target.Started());
    WriteFile(arm.string(), "armed\n");
    {
        DialogSet set(target.Client());
        SCA_DupReportsDlg* d = set.dialog.get();
        QVERIFY(d->FillDialog());
        QCOMPARE(d->GetReportsView()->topLevelItemCount(), 0);
        QToolButton* import = nullptr;
        for (QToolButton* b : d->findChildren<QToolButton*>())
            if (b->text() == "Import")
                import = b;
        QVERIFY(import);
        QString chosen;
        for (const QString& n : names)
            chosen += QString("\"%1\" ").arg(n);
        Answers answers;
        auto seen = answers.Run([import] { QTest::mouseClick(import, Qt::LeftButton); },
                                {Answers::Choose(dir.path(), chosen.trimmed()), Answers::Ok(), Answers::Ok()});
        QStringList texts;
        for (const Seen& s : seen)
            texts << s.text;
        const QString all = texts.join(" | ");
        QVERIFY2(texts.filter(QRegularExpression("^3 of 3 files were not imported:\n\n.*" + names[0] +
                                                 " - not known: the server stopped answering\n.*" + names[1] +
                                                 " - the import stopped before it\n.*" + names[2] +
                                                 " - the import stopped before it$"))
                         .size() == 1,
                 qPrintable(all));
        QVERIFY2(!all.contains("refused"), qPrintable(all));
    }
    fs::remove(arm);
    target.DropClient();
    target.Start();
    QVERIFY(target.Started());
    DialogSet after(target.Client());
    QVERIFY(after.dialog->FillDialog());
    QCOMPARE(after.dialog->GetReportsView()->topLevelItemCount(), 1);
#endif
}

void ReportsDialogTest::ArchiveKeepsADifferentFileAndTheReport()
{
    DialogSet set(m_server->Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    QTreeWidgetItem* old = SelectRow(d, "Alpha xABCy", 0);
    QVERIFY(old);
    SCA_ULONG id = RowReportId(old);
    QVERIFY(d->GetReportIndex()->IsNewerReportExists(id));
    QTemporaryDir dir;
    QString target = ReportFile(dir.path(), id, "bkr");
    WriteFile(target.toStdString(), "a different file of the user\n");
    Answers answers;
    auto seen = answers.Run([d] { d->ArchiveOldReports(); },
                            {Answers::ChooseDir(dir.path()), Answers::Press(QMessageBox::Yes), Answers::Ok()});
    QCOMPARE(seen.size(), size_t(3));
    QCOMPARE(seen[1].text.section("\n\n", 0, 0), QString("Are you sure you want to archive 1 old report?"));
    // The failure at once, in a box of its own.
    QCOMPARE(seen[2].title, QString("Error"));
    QVERIFY2(seen[2].text.startsWith("SCA_DupReportsDlg::ArchiveOldReports: Cannot archive reports"),
             qPrintable(seen[2].text));
    QCOMPARE(ReadAll(target.toStdString()), std::string("a different file of the user\n"));
    d->RefreshView();
    SCA_DupReportInfo* info = nullptr;
    QVERIFY(d->GetReportIndex()->GetReportInfo(0, id, &info));
    QCOMPARE(d->GetReportsView()->topLevelItemCount(), 3);
}

// Archive Old over two old reports of a command, chosen by clicks and the
// Delete button's menu, the first one's archive name taken by a file of the
// user: the other is archived and leaves the list, the first stays listed,
// and the box names it and why.
void ReportsDialogTest::ArchiveOldTakesWhatCanGoAndNamesWhatStays()
{
    Server server("archive-keeps-going");
    QVERIFY(server.Started());
    const SCA_ULONG command = server.AddCommand("Beta", {SmallTree("tree-beta")});
    QVERIFY(command != SCA_NONE);
    for (int run = 1; run <= 3; ++run)
        QCOMPARE(RunSearch(server, command, run), run);
    DialogSet set(server.Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    d->resize(1200, 600);
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QTreeWidget* view = d->GetReportsView();
    QCOMPARE(view->topLevelItemCount(), 3);
    std::vector<SCA_ULONG> old;
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = view->topLevelItem(i);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, i ? Qt::ControlModifier : Qt::NoModifier,
                          view->visualItemRect(row).center());
        if (d->GetReportIndex()->IsNewerReportExists(RowReportId(row)))
            old.push_back(RowReportId(row));
    }
    QCOMPARE(view->selectedItems().size(), 3);
    QCOMPARE(old.size(), size_t(2));
    std::sort(old.begin(), old.end());
    QTemporaryDir dir;
    const QString blocked = ReportFile(dir.path(), old[0], "bkr");
    WriteFile(blocked.toStdString(), "a file of the user\n");
    Answers answers;
    bool clicked = false;
    auto seen = answers.Run([&] { clicked = ClickMenuEntry(d->GetButton("Delete"), "Archive Old Reports ..."); },
                            {Answers::ChooseDir(dir.path()), Answers::Press(QMessageBox::Yes), Answers::Ok()});
    QVERIFY(clicked);
    QCOMPARE(seen.size(), size_t(3));
    QCOMPARE(seen[2].title, QString("Error"));
    const QString said = QString("1 of 2 reports archived; cannot archive report - %1 (a different file exists - %2)")
                             .arg(old[0])
                             .arg(blocked);
    QVERIFY2(seen[2].text.contains(said), qPrintable(seen[2].text + "\n---\n" + said));
    QCOMPARE(ReadAll(blocked.toStdString()), std::string("a file of the user\n"));
    QVERIFY(QFile::exists(ReportFile(dir.path(), old[1], "bkr")));
    SPP_Config config(136);
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupReportIndex index(&config, &user, nullptr);
    SCA_ULONG status = 0;
    QVERIFY(server.Client()->GetReportIndex(0, &status, &index));
    SCA_DupReportInfo* info = nullptr;
    QVERIFY(index.GetReportInfo(0, old[0], &info));
    QVERIFY(!index.GetReportInfo(0, old[1], &info));
    QCOMPARE(index.Count(), SCA_ULONG(2));
}

// Delete All over two reports chosen by clicks, the second deleted by
// another client meanwhile: the delete of the first goes, the second is
// refused and the box says so, and the list then shows what the server
// holds (the first row is gone at once, not at the next Refresh).
void ReportsDialogTest::DeleteAllThatFailsOnOneListsWhatTheServerKeeps()
{
    Server server("delete-all-partly");
    QVERIFY(server.Started());
    const SCA_ULONG command = server.AddCommand("Gamma", {SmallTree("tree-gamma")});
    QVERIFY(command != SCA_NONE);
    for (int run = 1; run <= 3; ++run)
        QCOMPARE(RunSearch(server, command, run), run);
    DialogSet set(server.Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    d->resize(1200, 600);
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QTreeWidget* view = d->GetReportsView();
    QCOMPARE(view->topLevelItemCount(), 3);
    std::vector<SCA_ULONG> chosen;
    for (int i = 0; i < 2; ++i) {
        QTreeWidgetItem* row = view->topLevelItem(i);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, i ? Qt::ControlModifier : Qt::NoModifier,
                          view->visualItemRect(row).center());
        chosen.push_back(RowReportId(row));
    }
    const SCA_ULONG kept = RowReportId(view->topLevelItem(2));
    QCOMPARE(view->selectedItems().size(), 2);
    // Another client deletes the second one.
    {
        SCA_PelimorInterface other;
        SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
        QVERIFY(other.Connect("127.0.0.1", static_cast<SCA_USHORT>(server.Port()), 30000, &error));
        QVERIFY(other.Login(SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD, &status, &userId, &permissions));
        QVERIFY(other.DeleteReport(0, chosen[1]));
    }
    Answers answers;
    bool clicked = false;
    auto seen = answers.Run([&] { clicked = ClickMenuEntry(d->GetButton("Delete"), "Delete All Reports"); },
                            {Answers::Press(QMessageBox::Yes), Answers::Ok()});
    QVERIFY(clicked);
    QCOMPARE(seen.size(), size_t(2));
    QCOMPARE(seen[1].title, QString("Error"));
    QVERIFY2(seen[1].text.contains(QString::number(chosen[1])), qPrintable(seen[1].text));
    // The server keeps the third only; the list shows just that one.
    SPP_Config config(136);
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupReportIndex index(&config, &user, nullptr);
    SCA_ULONG status = 0;
    QVERIFY(server.Client()->GetReportIndex(0, &status, &index));
    QCOMPARE(index.Count(), SCA_ULONG(1));
    QCOMPARE(view->topLevelItemCount(), 1);
    QCOMPARE(RowReportId(view->topLevelItem(0)), kept);
}

// A Refresh on a server that stopped answering (a stopped process): the
// wait shows a window with Cancel over the dialog; left to run out, it is
// one wait and one message naming the time-out, at once over the dialog;
// cancelled, one message that it was. The rows stay, and a Refresh once the
// server answers again logs in anew and lists them.
void ReportsDialogTest::RefreshOfAServerThatStoppedAnsweringIsOneWaitWithCancel()
{
    auto own = OwnClient(m_server->Port());
    QVERIFY(own);
    DialogSet set(own.get());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    // The next request after a Cancel logs in again, to this server.
    d->SetConnection("127.0.0.1", static_cast<SCA_ULONG>(m_server->Port()), SPP_BUILTIN_USER_NAME,
                     SPP_BUILTIN_PASSWORD);
    const int rows = d->GetReportsView()->topLevelItemCount();
    QVERIFY(rows > 0);
    auto resume = qScopeGuard([this] { kill(m_server->Pid(), SIGCONT); });
    QVERIFY(StopProcess(m_server->Pid()));

    own->SetReplyTimeout(4000);
    RefreshSeen timedOut = RefreshAndWatch(d, false);
    QVERIFY2(timedOut.boxes == QStringList{"Cannot get the reports of the server (the server did not answer in 4 s)"},
             qPrintable(timedOut.boxes.join(" | ")));
    QVERIFY(timedOut.overDialog);
    QVERIFY(timedOut.waitGoneAtBox);
    QCOMPARE(d->GetReportsView()->topLevelItemCount(), rows);

    // No time-out the test could meet: only Cancel ends the wait.
    own->SetReplyTimeout(600000);
    RefreshSeen canceled = RefreshAndWatch(d, true);
    QVERIFY(canceled.waitWindow);
    QVERIFY2(canceled.boxes ==
                 QStringList{"Cannot get the reports of the server (the wait for the server's answer was cancelled)"},
             qPrintable(canceled.boxes.join(" | ")));
    QVERIFY(canceled.overDialog);
    QVERIFY(canceled.waitGoneAtBox);
    QCOMPARE(d->GetReportsView()->topLevelItemCount(), rows);

    QCOMPARE(kill(m_server->Pid(), SIGCONT), 0);
    own->SetReplyTimeout(SCA_PelimorClient::kReplyTimeoutMs);
    RefreshSeen again = RefreshAndWatch(d, false);
    QVERIFY2(again.boxes.isEmpty(), qPrintable(again.boxes.join(" | ")));
    QCOMPARE(d->GetReportsView()->topLevelItemCount(), rows);
}

// A Refresh whose connection is lost at each of its requests in turn (a
// relay on the way cuts it there): one message that the reports could not
// be had, the rows as they were; never a list fetched in part shown as if
// all were well. The walk ends at the Refresh the relay no longer cuts.
void ReportsDialogTest::RefreshWhoseConnectionIsLostAtAnyRequestSaysSo()
{
    pelmr_test::SourceRelay relay(m_server->Port());
    QVERIFY(relay.Port() != 0);
    auto own = OwnClient(relay.Port());
    QVERIFY(own);
    DialogSet set(own.get());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    // A Refresh after a lost connection logs in again, through the relay.
    d->SetConnection("127.0.0.1", static_cast<SCA_ULONG>(relay.Port()), SPP_BUILTIN_USER_NAME, SPP_BUILTIN_PASSWORD);
    const int rows = d->GetReportsView()->topLevelItemCount();
    QVERIFY(rows > 0);
    int lost = 0;
    bool whole = false;
    for (int cut = 1; cut <= 32 && !whole; ++cut) {
        // Logged in again first, so that the cut counts the Refresh's own
        // requests.
        relay.CutAtRequest(0);
        RefreshSeen again = RefreshAndWatch(d, false);
        QVERIFY2(again.boxes.isEmpty(), qPrintable(again.boxes.join(" | ")));
        const int cutsBefore = relay.Cuts();
        relay.CutAtRequest(cut);
        RefreshSeen seen = RefreshAndWatch(d, false);
        QCOMPARE(d->GetReportsView()->topLevelItemCount(), rows);
        whole = relay.Cuts() == cutsBefore;
        if (whole) {
            QVERIFY2(seen.boxes.isEmpty(), qPrintable(seen.boxes.join(" | ")));
            continue;
        }
        QVERIFY2(seen.boxes.size() == 1 && seen.boxes[0].startsWith("Cannot get the reports of the server ("),
                 qPrintable(QString::number(cut) + ": " + seen.boxes.join(" | ")));
        QVERIFY(seen.overDialog);
        ++lost;
    }
    QVERIFY(whole);
    // Lost at least at the file index and at the user configuration.
    QVERIFY2(lost >= 2, qPrintable(QString::number(lost)));
}

// A Refresh after the connection was lost logs in again; a login the server
// refuses names the user as every other window shows a name: a byte that is
// not UTF-8, a direction mark and a backslash escaped, never read as others.
void ReportsDialogTest::RefreshWhoseLoginIsRefusedNamesTheUserShown()
{
    auto own = OwnClient(m_server->Port());
    QVERIFY(own);
    DialogSet set(own.get());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    const int rows = d->GetReportsView()->topLevelItemCount();
    d->SetConnection("127.0.0.1", static_cast<SCA_ULONG>(m_server->Port()),
                     "caf\xe9\xe2\x80\xae"
                     "back\\x41",
                     "not-the-password");
    own->GetNetTransport()->Close();
    RefreshSeen seen = RefreshAndWatch(d, false);
    QVERIFY2(seen.boxes.size() == 1 &&
                 seen.boxes[0].contains("The server no longer accepts the login of caf\\xe9\\u202eback\\\\x41"),
             qPrintable(seen.boxes.join(" | ")));
    QCOMPARE(d->GetReportsView()->topLevelItemCount(), rows);
    // After a failed login the next one from this address waits a second:
    // the tests after this one start once the server takes a login again.
    QVERIFY(QTest::qWaitFor(
        [&] {
            m_server->DropClient();
            return m_server->Client() != nullptr;
        },
        30000));
}

void ReportsDialogTest::Summary_data()
{
    QTest::addColumn<uint>("format");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("check");
    // clang-format off
    QTest::newRow("pdf") << uint(SPP_REPORT_PDF) << "pdf" << "pdfinfo '%1' >/dev/null";
    QTest::newRow("html") << uint(SPP_REPORT_HTML) << "html"
                          << "xmllint --html --noout '%1' 2>/dev/null; grep -q '<html' '%1'";
    QTest::newRow("excel") << uint(SPP_REPORT_XLS) << "xlsx"
                           << "python3 -c \"import zipfile,sys,xml.dom.minidom as m; z=zipfile.ZipFile(sys.argv[1]); "
                              "[m.parseString(z.read(n)) for n in z.namelist() if n.endswith('.xml')]; "
                              "assert 'xl/workbook.xml' in z.namelist()\" '%1'";
    QTest::newRow("text") << uint(SPP_REPORT_TEXT) << "txt" << "grep -q 'Pelimor Summary Report' '%1'";
    QTest::newRow("json") << uint(SPP_REPORT_JSON) << "json" << "jq -e . '%1' >/dev/null";
    QTest::newRow("csv") << uint(SPP_REPORT_CSV) << "csv"
                         << "python3 -c \"import csv,sys; r=list(csv.reader(open(sys.argv[1], newline=''))); "
                            "assert len(r) > 1\" '%1'";
    QTest::newRow("xml") << uint(SPP_REPORT_XML) << "xml" << "xmllint --noout '%1'";
    // clang-format on
}

void ReportsDialogTest::Summary()
{
    QFETCH(uint, format);
    QFETCH(QString, ext);
    QFETCH(QString, check);
    const tagSPP_REPORT_FORMAT* row = SPP_FindReportFormat(SPP_DOOR_SUMMARY, format);
    QVERIFY(row);
    DialogSet set(m_server->Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    QTemporaryDir dir;
    QString name = "summary." + ext;
    SCA_ULONG mask = 0;
    bool clicked = false;
    Answers answers;
    auto seen =
        answers.Run([&] { clicked = ClickMenuEntry(d->GetButton("Save Summary"), QString("To ") + row->menuText); },
                    {[&mask](QWidget* w) {
                         // Started with the first section only; two more chosen.
                         auto* s = qobject_cast<SCA_SummaryReportDlg*>(w);
                         if (!s)
                             return;
                         mask = s->GetCheckBox(0x1)->isChecked() ? 1 : 0;
                         for (SCA_ULONG bit = 2; bit < 0x1000000; bit <<= 1)
                             if (s->GetCheckBox(bit) && s->GetCheckBox(bit)->isChecked())
                                 mask |= bit;
                         s->GetCheckBox(0x8)->setChecked(true);
                         s->GetCheckBox(0x1000)->setChecked(true);
                         s->accept();
                     },
                     Answers::Choose(dir.path(), name)});
    QVERIFY(clicked);
    QCOMPARE(seen.size(), size_t(2));
    QCOMPARE(mask, SCA_ULONG(1));
    QCOMPARE(seen[1].title, QString("Enter Report File Name"));
    QString file = dir.path() + "/" + name;
    QVERIFY2(QFile::exists(file), qPrintable(file));
    QCOMPARE(Shell(check.arg(file).toStdString()), 0);
}

void ReportsDialogTest::SummaryOfNothingSaysSo()
{
    DialogSet set(m_server->Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    d->GetValueEdit()->setText("no such report");
    QTest::keyClick(d->GetValueEdit(), Qt::Key_Return);
    bool clicked = false;
    Answers answers;
    auto seen = answers.Run([&] { clicked = ClickMenuEntry(d->GetButton("Save Summary"), "To Text Format ..."); },
                            {Answers::Ok()});
    QVERIFY(clicked);
    QCOMPARE(seen.size(), size_t(1));
    QCOMPARE(seen[0].text, QString("No data to save a summary report."));
}

// "Save Summary" (button and context menu) and "Export" offer the table's
// formats in their doors' order, the export after the product's own file;
// each summary entry asks for a file of its format.
void ReportsDialogTest::MenusOfferTheTablesFormats()
{
    DialogSet set(m_server->Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    auto entries = [](QMenu* menu) {
        QStringList t;
        for (QAction* a : menu->actions())
            t << (a->isSeparator() ? QString("-") : QString("%1 %2").arg(a->text()).arg(a->data().toUInt()));
        return t;
    };
    auto submenu = [](QMenu* menu, const QString& title) -> QMenu* {
        for (QAction* a : menu->actions())
            if (a->text() == title)
                return a->menu();
        return nullptr;
    };
    QStringList summary, buttonSummary, exports{"Pelimor Format ... 3", "-"};
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_SUMMARY)) {
        summary << QString("%1 0").arg(f->menuText);
        buttonSummary << QString("To %1 0").arg(f->menuText);
    }
    for (const tagSPP_REPORT_FORMAT* f : SPP_GetReportFormats(SPP_DOOR_EXPORT))
        exports << QString("%1 %2").arg(f->menuText).arg(f->code);
    QVERIFY(d->GetButton("Save Summary") && d->GetButton("Save Summary")->menu());
    QCOMPARE(entries(d->GetButton("Save Summary")->menu()), buttonSummary);
    QVERIFY(d->GetButton("Export") && d->GetButton("Export")->menu());
    QCOMPARE(entries(d->GetButton("Export")->menu()), exports);
    std::unique_ptr<QMenu> menu(d->BuildContextMenu());
    QVERIFY(submenu(menu.get(), "Save Summary Report To"));
    QCOMPARE(entries(submenu(menu.get(), "Save Summary Report To")), summary);
    QVERIFY(submenu(menu.get(), "Export Reports To"));
    QCOMPARE(entries(submenu(menu.get(), "Export Reports To")), exports);

    const QList<QAction*> picked = submenu(menu.get(), "Save Summary Report To")->actions();
    const auto door = SPP_GetReportFormats(SPP_DOOR_SUMMARY);
    QCOMPARE(static_cast<std::size_t>(picked.size()), door.size());
    for (std::size_t i = 0; i < door.size(); ++i) {
        QStringList filters;
        QString proposed;
        Answers answers;
        auto seen = answers.Run([&] { picked[static_cast<int>(i)]->trigger(); },
                                {Answers::Accept(), [&](QWidget* w) {
                                     if (auto* fd = qobject_cast<QFileDialog*>(w)) {
                                         filters = fd->nameFilters();
                                         proposed = fd->selectedFiles().value(0);
                                         fd->reject();
                                     }
                                 }});
        QCOMPARE(seen.size(), size_t(2));
        QCOMPARE(seen[1].title, QString("Enter Report File Name"));
        QCOMPARE(filters, QStringList{door[i]->filter});
        QVERIFY2(proposed.endsWith(QString(".") + door[i]->extension), qPrintable(proposed));
    }
}

void ReportsDialogTest::PasswordLine_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("one line") << QByteArray("s3cret\n") << true << QByteArray("s3cret");
    QTest::newRow("only the first line") << QByteArray("first\nsecond\n") << true << QByteArray("first");
    QTest::newRow("end of pipe ends the line") << QByteArray("nolf") << true << QByteArray("nolf");
    QTest::newRow("empty") << QByteArray() << true << QByteArray();
    QTest::newRow("259 bytes") << QByteArray(259, 'p') + "\n" << true << QByteArray(259, 'p');
    QTest::newRow("260 bytes refused, not cut") << QByteArray(260, 'p') + "\n" << false << QByteArray();
}

void ReportsDialogTest::PasswordLine()
{
    QFETCH(QByteArray, written);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, password);
    int fds[2];
    QCOMPARE(pipe(fds), 0);
    QCOMPARE(write(fds[1], written.constData(), size_t(written.size())), ssize_t(written.size()));
    close(fds[1]);
    char buffer[SCA_REPORTS_MAX_PASSWORD + 1];
    QCOMPARE(SCA_DupReportsGui::ReadPasswordLine(fds[0], buffer, sizeof(buffer)) == 1, accepted);
    QCOMPARE(QByteArray(buffer), password);
    // The descriptor is closed either way.
    QVERIFY(fcntl(fds[0], F_GETFD) == -1);
    // The terminal's descriptors are never read.
    QCOMPARE(SCA_DupReportsGui::ReadPasswordLine(0, buffer, sizeof(buffer)), 0);
}

void ReportsDialogTest::ReportsOnly_data()
{
    QTest::addColumn<QString>("conf");
    QTest::addColumn<QByteArray>("loginName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("vdr");
    QTest::addColumn<bool>("corruptProfile");
    QTest::addColumn<QStringList>("boxes");
    const QByteArray admin(SPP_BUILTIN_USER_NAME);
    // clang-format off
    QTest::newRow("wrong password") << "ro-wrong" << admin << "wrong" << "1" << false
                                    << QStringList({"Error|Cannot login to Pelimor Server @ 127.0.0.1 as admin"});
    // A name that reads as another unless shown escaped: a byte that is
    // not UTF-8, a direction mark, a backslash.
    QTest::newRow("refused name shown escaped")
        << "ro-shown" << QByteArray("caf\xe9\xe2\x80\xae" "back\\x41") << "wrong" << "1" << false
        << QStringList({"Error|Cannot login to Pelimor Server @ 127.0.0.1 as caf\\xe9\\u202eback\\\\x41"});
    QTest::newRow("unknown report id")
        << "ro-unknown" << admin << SPP_BUILTIN_PASSWORD << "99999" << false
        << QStringList({"Error|SCA_PelimorInterface::GetReportInfo: cannot get report info - 99999",
                        "Error|SCA_DupReportsGui::DoProcessViewReport: cannot get report info - 99999"});
    QTest::newRow("corrupt profile is reset and the mode goes on")
        << "ro-corrupt" << admin << SPP_BUILTIN_PASSWORD << "99999" << true
        << QStringList({"Error|SCA_ConfigObj::Load: Configuration file *",
                        "Warning|User configuration is corrupted.",
                        "Warning|Reseting the current user profile to the default configuration.",
                        "Error|SCA_PelimorInterface::GetReportInfo: cannot get report info - 99999",
                        "Error|SCA_DupReportsGui::DoProcessViewReport: cannot get report info - 99999"});
    // clang-format on
}

void ReportsDialogTest::ReportsOnly()
{
    QFETCH(QString, conf);
    QFETCH(QByteArray, loginName);
    QFETCH(QString, password);
    QFETCH(QString, vdr);
    QFETCH(bool, corruptProfile);
    QFETCH(QStringList, boxes);
    std::string profile;
    {
        SPP_Config config(136);
        SCA_ULONG error = 0;
        QVERIFY(config.Init(conf.toUtf8().constData(), &error));
        SCA_DupConfigUser user(&config, nullptr);
        QVERIFY(user.Init(&config, "_client"));
        profile = user.GetConfigFileName();
    }
    if (corruptProfile)
        WriteFile(profile, "\x01garbage that is no profile\n");
    SCA_ConfigObj params("Params");
    Args args({"-vdr", vdr.toStdString(), "-conf_name", conf.toStdString(), "-host", "127.0.0.1", "-port",
               std::to_string(m_server->Port()), "-user", loginName.toStdString(), "-password",
               password.toStdString()});
    QVERIFY(ParseCommandLine(&params, args.argc(), args.argv(), "test") == 1);
    Answers answers;
    int result = 1;
    auto seen = answers.Run(
        [&] {
            SCA_DupReportsGui gui(nullptr, &params);
            result = gui.Run();
        },
        std::vector<Answers::Action>(boxes.size(), Answers::Ok()));
    // After a failed login the next one from this address waits a second:
    // the rows after this one start once the server takes a login again.
    if (password == "wrong")
        QVERIFY(QTest::qWaitFor(
            [&] {
                m_server->DropClient();
                return m_server->Client() != nullptr;
            },
            30000));
    // Every report is a box, the platform's own included; "*" ends a text
    // that names a temporary path.
    QStringList shown;
    for (size_t i = 0; i < seen.size(); ++i) {
        QString text = seen[i].title + "|" + seen[i].text;
        if (int(i) < boxes.size() && boxes[int(i)].endsWith('*') && text.startsWith(boxes[int(i)].chopped(1)))
            text = boxes[int(i)];
        shown << text;
    }
    QCOMPARE(shown.join("\n"), boxes.join("\n"));
    QCOMPARE(result, 0);
    // A typed password is read, then gone from the parameters.
    QVERIFY(!params.IsFieldExists("password"));
    // The profile that was reset is the named one, and it reads back.
    SPP_Config config(136);
    SCA_ULONG error = 0;
    QVERIFY(config.Init(conf.toUtf8().constData(), &error) && config.LoadConfig(&error));
    SCA_DupConfigUser user(&config, nullptr);
    QVERIFY(user.Init(&config, "_client"));
    QCOMPARE(std::string(user.GetConfigFileName()), profile);
    QVERIFY(user.LoadConfig(&config, &error));
}

void ReportsDialogTest::ReportsOnlyWindowAndWorkerReport()
{
    // The dialog (840 wide) is larger than the offscreen screen: on a chosen
    // screen it goes to the area's top-left corner; a screen beyond the last
    // is ignored and the window still comes up.
    struct Case {
        const char* screen;
        bool placed;
    };
    QScreen* primary = QGuiApplication::primaryScreen();
    QVERIFY(primary);
    QCOMPARE(QGuiApplication::screens().size(), 1);
    for (Case c : {Case{"0", true}, Case{"1", false}}) {
        SCA_ConfigObj params("Params");
        Args args({"-reports_mode", "-conf_name", "ro-window", "-host", "127.0.0.1", "-port",
                   std::to_string(m_server->Port()), "-user", "admin", "-password", SPP_BUILTIN_PASSWORD, "-screen",
                   c.screen});
        QVERIFY(ParseCommandLine(&params, args.argc(), args.argv(), "test") == 1);
        QString title;
        QPoint pos;
        QSize size;
        int result = 0;
        std::vector<Seen> seen;
        {
            SCA_DupReportsGui gui(nullptr, &params);
            // Polled, never waited for: the window comes up inside Run.
            QTimer poll;
            poll.setInterval(50);
            bool done = false;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QWidget* top = gui.GetTopWindow();
                if (done || !top || !top->isVisible() || QApplication::activeModalWidget())
                    return;
                done = true;
                title = top->windowTitle();
                pos = top->pos();
                size = top->size();
                // A report from another thread, as the loader raises one:
                // shown as a box by the GUI thread.
                std::thread([] { SCA_REPORT(SCA_LEVEL_ERROR, "raised on a worker <b>thread</b>"); }).join();
                Answers answers;
                seen = answers.Run([] { QTest::qWait(300); }, {Answers::Ok()});
                top->close();
            });
            poll.start();
            result = gui.Run();
        }
        QCOMPARE(result, 1);
        QVERIFY(title.startsWith("Duplicate Files Search Reports @ "));
        QCOMPARE(seen.size(), size_t(1));
        QCOMPARE(seen[0].title, QString("Error"));
        QCOMPARE(seen[0].text, QString("raised on a worker <b>thread</b>"));
        QRect area = primary->availableGeometry();
        QVERIFY(size.width() >= area.width());
        if (c.placed)
            QCOMPARE(pos, area.topLeft());
    }
}

void ReportsDialogTest::DetachedViewerGetsNoPasswordOnItsCommandLine()
{
    DialogSet set(m_server->Client(), "detached-conf");
    SCA_DupReportsDlg* d = set.dialog.get();
    // Remembered in memory only: the viewer's own profile holds no password,
    // so it can only log in with the one handed through the pipe.
    set.clientUser.SetConnectHostName("127.0.0.1");
    set.clientUser.SetConnectControlPort(static_cast<SCA_USHORT>(m_server->Port()));
    set.clientUser.SetConnectUserName(SPP_BUILTIN_USER_NAME);
    set.clientUser.SetConnectPassword(SPP_BUILTIN_PASSWORD);
    QVERIFY(d->FillDialog());
    QTreeWidgetItem* row = SelectRow(d, "abcd");
    QVERIFY(row);
    fs::path probe = TestDirs().sandbox() / "detached-probe.txt";
    fs::remove(probe);
    qputenv("REPORTS_TEST_PROBE", probe.string().c_str());
    QVERIFY(d->OpenReportDetached(-1));
    pid_t child = -1;
    QVERIFY(QTest::qWaitFor([&] { return (child = DetachedChild()) > 0; }, 10000));
    std::string cmdline = ReadAll("/proc/" + std::to_string(child) + "/cmdline");
    std::string environ_ = ReadAll("/proc/" + std::to_string(child) + "/environ");
    const std::string comm = ReadAll("/proc/" + std::to_string(child) + "/comm");
    // The viewer is this program by its own name, as ps lists it.
    QCOMPARE(comm, ReadAll("/proc/self/comm"));
    QCOMPARE(cmdline.substr(0, cmdline.find('\0')), fs::read_symlink("/proc/self/exe").string());
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    QVERIFY2(cmdline.find("-vdr " + std::to_string(RowReportId(row)) + " -conf_name detached-conf -host 127.0.0.1") !=
                 std::string::npos,
             cmdline.c_str());
    QVERIFY(cmdline.find("-password_fd ") != std::string::npos);
    QVERIFY(cmdline.find(" -screen") == std::string::npos);
    QVERIFY(cmdline.find(SPP_BUILTIN_PASSWORD) == std::string::npos);
    QVERIFY(environ_.find(SPP_BUILTIN_PASSWORD) == std::string::npos);
    // The viewer logs in, shows the report's sets and closes.
    QVERIFY(QTest::qWaitFor([&] { return fs::exists(probe) && !ReadAll(probe).empty(); }, 30000));
    std::string seen = ReadAll(probe);
    QVERIFY2(seen.rfind("window ", 0) == 0, seen.c_str());
    QVERIFY(QTest::qWaitFor([&] { return kill(child, 0) != 0; }, 10000));
    // It read the profile of the configuration it was given.
    SPP_Config config(136);
    SCA_ULONG error = 0;
    QVERIFY(config.Init("detached-conf", &error));
    SCA_DupConfigUser user(&config, nullptr);
    QVERIFY(user.Init(&config, "_client"));
    QVERIFY(fs::exists(user.GetConfigFileName()));
    qunsetenv("REPORTS_TEST_PROBE");
}

void ReportsDialogTest::MainWindowOpensAndArchivesReports()
{
    auto window = StartWindow("main-path", m_server->Port());
    QVERIFY(window);
    QVERIFY(WaitConnected(window.get()));
    QTemporaryDir dir;
    int sets = 0;
    SCA_ULONG archivedId = SCA_NONE;
    SCA_ULONG remaining = 0;
    QStringList errors;
    Answers answers;
    auto seen = answers.Run([&] { window->ViewAllReports(); },
                            {[&](QWidget* w) {
                                 auto* d = qobject_cast<SCA_DupReportsDlg*>(w);
                                 if (!d)
                                     return;
                                 QTimer::singleShot(0, d, [&, d] {
                                     // A row chosen by clicks, opened by a double click.
                                     QTreeWidget* view = d->GetReportsView();
                                     QTreeWidgetItem* row = view->findItems("abcd", Qt::MatchExactly, 3).value(0);
                                     if (!row)
                                         return d->reject();
                                     QRect rect = view->visualItemRect(row);
                                     QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
                                     QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
                                     // The superseded Alpha report into the directory.
                                     QTreeWidgetItem* old = SelectRow(d, "Alpha xABCy", 0);
                                     archivedId = RowReportId(old);
                                     d->ArchiveOldReports();
                                     remaining = static_cast<SCA_ULONG>(view->topLevelItemCount());
                                     d->reject();
                                 });
                             },
                             [&](QWidget* w) {
                                 auto* results = qobject_cast<SCA_DupResultsDlg*>(w);
                                 if (!results)
                                     return;
                                 QTimer::singleShot(0, results, [&, results] {
                                     (void)QTest::qWaitFor(
                                         [&] { return results->GetDupView()->topLevelItemCount() > 0; }, 10000);
                                     sets = results->GetDupView()->topLevelItemCount();
                                     results->reject();
                                 });
                             },
                             Answers::ChooseDir(dir.path()), Answers::Press(QMessageBox::Yes)});
    QStringList classes;
    for (const Seen& s : seen)
        classes << s.className;
    QCOMPARE(classes, QStringList({"SCA_DupReportsDlg", "SCA_DupResultsDlg", "QFileDialog", "QMessageBox"}));
    QCOMPARE(sets, 1);
    QVERIFY(archivedId != SCA_NONE);
    QCOMPARE(remaining, SCA_ULONG(2));
    // The archived file reads back, and the server no longer lists it.
    QString file = ReportFile(dir.path(), archivedId, "bkr");
    SPP_Config config(136);
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupReport report(&config, &user, nullptr);
    SCA_ULONG error = 0;
    QVERIFY2(report.Load(file.toUtf8().constData(), nullptr, 1, &error), qPrintable(file));
    QCOMPARE(QString::fromUtf8(report.GetLabel()), QString("Alpha xABCy"));
    SCA_DupReportIndex index(&config, &user, nullptr);
    SCA_ULONG status = 0;
    QVERIFY(m_server->Client()->GetReportIndex(0, &status, &index));
    SCA_DupReportInfo* info = nullptr;
    QVERIFY(!index.GetReportInfo(0, archivedId, &info));
    QCOMPARE(index.Count(), SCA_ULONG(2));
}

// Runs the reports-only mode on the test's server with that profile; step
// runs once its window is up, before the window is closed.
static int RunReportsOnly(const char* conf, int port, const std::function<void(SCA_DupReportsDlg*)>& step)
{
    SCA_ConfigObj params("Params");
    Args args({"-reports_mode", "-conf_name", conf, "-host", "127.0.0.1", "-port", std::to_string(port), "-user",
               "admin", "-password", SPP_BUILTIN_PASSWORD});
    if (ParseCommandLine(&params, args.argc(), args.argv(), "test") != 1)
        return -1;
    SCA_DupReportsGui gui(nullptr, &params);
    QTimer poll;
    poll.setInterval(50);
    bool done = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* top = qobject_cast<SCA_DupReportsDlg*>(gui.GetTopWindow());
        if (done || !top || !top->isVisible() || QApplication::activeModalWidget())
            return;
        done = true;
        step(top);
        top->close();
    });
    poll.start();
    return gui.Run();
}

// Remembers a connection in the client profile of that configuration.
static std::string RememberConnection(const char* conf, const char* host, SCA_USHORT port)
{
    SPP_Config config(136);
    SCA_ULONG error = 0;
    if (!config.Init(conf, &error))
        return {};
    SCA_DupConfigUser user(&config, nullptr);
    if (!user.Init(&config, "_client"))
        return {};
    user.LoadConfig(&config, &error);
    user.SetConnectHostName(host);
    user.SetConnectControlPort(port);
    user.SetConnectUserName(SPP_BUILTIN_USER_NAME);
    user.SetConnectPassword(SPP_BUILTIN_PASSWORD);
    if (!user.SaveConfig(&error))
        return {};
    return user.GetConfigFileName();
}

// The main window saves another server into the profile while a reports-only
// window runs; the reports-only window, closed last, changed nothing and
// leaves the file as the main window wrote it.
void ReportsDialogTest::ReportsOnlyKeepsWhatTheMainWindowSaved()
{
    const std::string profile = RememberConnection("ro-keep", "127.0.0.1", 1);
    QVERIFY(!profile.empty());
    std::string written;
    const int result = RunReportsOnly("ro-keep", m_server->Port(), [&](SCA_DupReportsDlg*) {
        QVERIFY(!RememberConnection("ro-keep", "nas-b", 4242).empty());
        written = ReadAll(profile);
    });
    QCOMPARE(result, 1);
    QVERIFY(!written.empty());
    QVERIFY(ReadAll(profile) == written);
    SPP_Config config(136);
    SCA_ULONG error = 0;
    QVERIFY(config.Init("ro-keep", &error));
    SCA_DupConfigUser user(&config, nullptr);
    QVERIFY(user.Init(&config, "_client") && user.LoadConfig(&config, &error));
    QCOMPARE(QString(user.GetConnectHostName()), QString("nas-b"));
    QCOMPARE(int(user.GetConnectControlPort()), 4242);
}

// A reports-only window shows the server of its command line, not the one
// the profile remembers: a report opened detached from it connects there,
// logs in and shows its sets.
void ReportsDialogTest::DetachedFromReportsOnlyUsesItsServer()
{
    QVERIFY(!RememberConnection("ro-detach", "127.0.0.1", 1).empty());
    fs::path probe = TestDirs().sandbox() / "ro-detach-probe.txt";
    fs::remove(probe);
    qputenv("REPORTS_TEST_PROBE", probe.string().c_str());
    std::string cmdline;
    std::string seen;
    const int result = RunReportsOnly("ro-detach", m_server->Port(), [&](SCA_DupReportsDlg* d) {
        QTreeWidgetItem* row = SelectRow(d, "abcd");
        QVERIFY(row);
        QVERIFY(d->OpenReportDetached(-1));
        pid_t child = -1;
        QVERIFY(QTest::qWaitFor([&] { return (child = DetachedChild()) > 0; }, 10000));
        cmdline = ReadAll("/proc/" + std::to_string(child) + "/cmdline");
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        QVERIFY(QTest::qWaitFor([&] { return fs::exists(probe) && !ReadAll(probe).empty(); }, 30000));
        seen = ReadAll(probe);
        QVERIFY(QTest::qWaitFor([&] { return kill(child, 0) != 0; }, 10000));
    });
    qunsetenv("REPORTS_TEST_PROBE");
    QCOMPARE(result, 1);
    QVERIFY2(cmdline.find("-host 127.0.0.1 -port " + std::to_string(m_server->Port()) + " ") != std::string::npos,
             cmdline.c_str());
    QVERIFY2(seen.rfind("window ", 0) == 0, seen.c_str());
}

// Refresh clicked in the reports-only window while the server has stopped
// answering; the server then dies under the busy call and the worker's
// error comes as a box while the call still runs. Each box takes
// the user's answer (the Return key, a click) with the normal cursor over
// it; the server started again, Refresh logs in anew and lists the reports.
void ReportsDialogTest::ReportsOnlyBoxRaisedDuringACallTakesItsAnswer()
{
    QStringList boxes, failures;
    bool killed = false, inCall = false;
    int listed = -1, before = -2;
    const int result = RunReportsOnly("ro-freeze", m_server->Port(), [&](SCA_DupReportsDlg* d) {
        QTreeWidget* view = d->GetReportsView();
        before = view->topLevelItemCount();
        QVERIFY(StopProcess(m_server->Pid()));
        QPointer<QMessageBox> answered;
        QElapsedTimer since;
        QTimer script;
        script.setInterval(20);
        QObject::connect(&script, &QTimer::timeout, [&] {
            QCursor* cursor = QGuiApplication::overrideCursor();
            const bool busy = cursor && cursor->shape() == Qt::BusyCursor;
            if (!killed) {
                // The call has shown its busy sign: the server dies under it.
                if (busy) {
                    m_server->Kill();
                    killed = true;
                }
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box == answered) {
                // An answer that did nothing: the test hides the box itself
                // (a close would be held as well) and fails, rather than
                // hanging.
                if (since.elapsed() > 10000) {
                    failures << "the box took no answer: " + box->text();
                    box->hide();
                }
                return;
            }
            if (!box || !box->isVisible())
                return;
            answered = box;
            since.start();
            boxes << box->text();
            inCall = inCall || SCA_ClientCall::InFlight() > 0;
            if (busy)
                failures << "the busy cursor stands over the box: " + box->text();
            // Answered as a user does: every other one by the Return key.
            if (boxes.size() % 2 == 1)
                QTest::keyClick(box, Qt::Key_Return);
            else
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        script.start();
        QTest::mouseClick(d->GetButton("Refresh"), Qt::LeftButton);
        script.stop();
        m_server->Start();
        m_server->DropClient();
        QVERIFY(m_server->Started());
        // Refresh on the new server: no box, the list back.
        Answers answers;
        auto seen = answers.Run([d] { QTest::mouseClick(d->GetButton("Refresh"), Qt::LeftButton); }, {});
        for (const Seen& s : seen)
            failures << "Refresh said: " + s.text;
        listed = d->GetReportsView()->topLevelItemCount();
    });
    QCOMPARE(result, 1);
    QVERIFY(killed);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join("\n")));
    // The worker's report of the failed request came while its call ran.
    QVERIFY2(inCall, qPrintable(boxes.join("\n")));
    QCOMPARE(listed, before);
}

// A later search of abcd's input that completed with errors (a disk gone
// midway: most of its files unread): the list marks it, Delete Old with both
// rows chosen finds no old report (the complete one never gives way to it),
// and the history leaves it out, so that abcd's one complete report makes no
// chart.
// A report a removal left while its file could not take it: the server
// keeps it beside its reports and serves it. The dialog's export (the
// product's own format, chosen from the Export button's menu) writes that
// report, never the stale file the server's store still holds. Its delete
// fails while that file cannot be removed, and the report stays listed.
void ReportsDialogTest::ExportIsTheServedReportAndADeleteThatCannotRemoveKeepsIt()
{
    Server server("held", Server::kDrawnPort);
    QVERIFY(server.Started());
    SCA_ULONG cid = server.AddCommand("Held Search", {SmallTree("tree-held")});
    QVERIFY(cid != SCA_NONE);
    QCOMPARE(RunSearch(server, cid, 1), 1);
    server.DropClient();
    server.Kill();
    HeldRewrite held;
    bool cannot = false;
    const std::string why = HoldRewrite(server.Home() / "reports", 1, &held, &cannot);
    if (cannot)
        QSKIP(why.c_str());
    QVERIFY2(why.empty(), why.c_str());
    const fs::path& file = held.file;
    server.Start();
    QVERIFY(server.Started());
    DialogSet set(server.Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    QTreeWidgetItem* row = SelectRow(d, "Held Search");
    QVERIFY(row);
    QTemporaryDir dir;
    Answers answers;
    bool clicked = false;
    auto seen = answers.Run([&] { clicked = ClickMenuEntry(d->GetButton("Export"), "Pelimor Format ..."); },
                            {Answers::ChooseDir(dir.path())});
    QVERIFY(clicked);
    QCOMPARE(seen.size(), size_t(1));
    const QString exported = ReportFile(dir.path(), RowReportId(row), "bkr");
    SCA_DupReport got(nullptr, nullptr, nullptr);
    SCA_ULONG error = 0;
    QVERIFY2(got.Load(exported.toUtf8().constData(), nullptr, 1, &error), qPrintable(exported));
    QCOMPARE(got.GetDupSetCount(), SCA_ULONG(0));
    SCA_DupReport stale(nullptr, nullptr, nullptr);
    QVERIFY(stale.Load(file.c_str(), nullptr, 1, &error));
    QCOMPARE(stale.GetDupSetCount(), SCA_ULONG(1));

    // Its delete (Delete All Reports, confirmed) leaves it listed, as its
    // file cannot be removed, and the client's log says which file.
    {
        pelmr_test::ReportCatcher catcher;
        bool deleted = false;
        answers.Run([&] { deleted = ClickMenuEntry(d->GetButton("Delete"), "Delete All Reports"); },
                    {Answers::Press(QMessageBox::Yes)});
        QVERIFY(deleted);
        QVERIFY2(catcher.HasText(file.string() + " cannot be removed (Operation not permitted)"), file.c_str());
    }
    QVERIFY(d->FillDialog());
    QVERIFY(SelectRow(d, "Held Search"));
    QVERIFY(fs::exists(file));
}

// A report the server holds while its file cannot take it (immutable) opens
// by a double click on its row as the server serves it: one set of the two
// its stale file still holds.
void ReportsDialogTest::OpenByADoubleClickIsTheServedReport()
{
    Server server("held-open", Server::kDrawnPort);
    QVERIFY(server.Started());
    const fs::path tree = TestDirs().sandbox() / "tree-held-open";
    WriteFile(tree / "a.txt", "same content\n");
    WriteFile(tree / "b/a-copy.txt", "same content\n");
    WriteFile(tree / "x.txt", "another twin\n");
    WriteFile(tree / "b/x-copy.txt", "another twin\n");
    SCA_ULONG cid = server.AddCommand("Held Open", {tree.string()});
    QVERIFY(cid != SCA_NONE);
    QCOMPARE(RunSearch(server, cid, 1), 1);
    server.DropClient();
    server.Kill();
    HeldRewrite held;
    bool cannot = false;
    const std::string why = HoldRewrite(server.Home() / "reports", 2, &held, &cannot);
    if (cannot)
        QSKIP(why.c_str());
    QVERIFY2(why.empty(), why.c_str());
    const fs::path& file = held.file;
    server.Start();
    QVERIFY(server.Started());
    DialogSet set(server.Client());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QTreeWidgetItem* row = SelectRow(d, "Held Open");
    QVERIFY(row);
    int sets = -1;
    Answers answers;
    answers.Run(
        [&] {
            QTreeWidget* view = d->GetReportsView();
            QRect rect = view->visualItemRect(row);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        },
        {[&](QWidget* w) {
            auto* results = qobject_cast<SCA_DupResultsDlg*>(w);
            if (!results)
                return;
            QTimer::singleShot(0, results, [&, results] {
                (void)QTest::qWaitFor([&] { return results->GetDupView()->topLevelItemCount() > 0; }, 10000);
                sets = results->GetDupView()->topLevelItemCount();
                results->reject();
            });
        }});
    QCOMPARE(sets, 1);
    SCA_DupReport stale(nullptr, nullptr, nullptr);
    SCA_ULONG error = 0;
    QVERIFY(stale.Load(file.c_str(), nullptr, 1, &error));
    QCOMPARE(stale.GetDupSetCount(), SCA_ULONG(2));
}

void ReportsDialogTest::ReportWithErrorsIsMarkedAndNeverReplacesACompleteOne()
{
    SCA_PelimorInterface* client = m_server->Client();
    QVERIFY(client);
    SCA_ULONG abcdId = SCA_NONE;
    {
        DialogSet set(client);
        QVERIFY(set.dialog->FillDialog());
        abcdId = RowReportId(SelectRow(set.dialog.get(), "abcd"));
    }
    QVERIFY(abcdId != SCA_NONE);
    SPP_Config config(136);
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupReport report(&config, &user, nullptr);
    QVERIFY(client->GetReport(0, abcdId, &report));
    report.SetAbsTime(report.GetAbsTime() + 60 * SCA_ULONG(10000000));
    report.SetTime("23:59:59");
    report.SetProcessStatus(SCA_STATUS_COMPLETED_ERRORS);
    SCA_ULONG status = 0, withErrors = SCA_NONE;
    QVERIFY(client->AddReport(0, &report, &status, &withErrors));
    QCOMPARE(status, SCA_ULONG(1));

    DialogSet set(client);
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QStringList marked;
    for (int i = 0; i < d->GetReportsView()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = d->GetReportsView()->topLevelItem(i);
        if (row->text(6).endsWith(" [Completed With Errors]") && row->toolTip(0) == "Completed With Errors")
            marked << QString::number(RowReportId(row));
    }
    QCOMPARE(marked, QStringList{QString::number(withErrors)});
    // Both abcd rows chosen by clicks.
    QTreeWidget* view = d->GetReportsView();
    view->clearSelection();
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->text(3) == "abcd")
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              view->visualItemRect(view->topLevelItem(i)).center());
    QCOMPARE(view->selectedItems().size(), 2);
    Answers answers;
    // A question would be refused (No): nothing is deleted either way.
    auto refuse = [](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->button(QMessageBox::No))
            box->button(QMessageBox::No)->click();
        else if (box)
            box->button(QMessageBox::Ok)->click();
    };
    bool clicked = false;
    auto seen = answers.Run([&] { clicked = ClickMenuEntry(d->GetButton("Delete"), "Delete Old Reports"); }, {refuse});
    QVERIFY(clicked);
    QCOMPARE(seen.size(), size_t(1));
    QCOMPARE(seen[0].text, QString("No old reports to delete."));

    QStringList charts;
    seen = answers.Run([&] { clicked = ClickMenuEntry(d->GetButton("Analyze"), "Duplicate Files History ..."); },
                       {[&](QWidget* w) {
                           if (auto* history = dynamic_cast<SCA_DupHistoryDlg*>(w))
                               for (int i = 0; i < history->GetChartsList()->topLevelItemCount(); ++i)
                                   charts << history->GetChartsList()->topLevelItem(i)->text(1) + ":" +
                                                 history->GetChartsList()->topLevelItem(i)->text(3);
                           static_cast<QDialog*>(w)->accept();
                       }});
    QVERIFY(clicked);
    QCOMPARE(seen.size(), size_t(1));
    QCOMPARE(seen[0].className, QString("SCA_DupHistoryDlg"));
    // abcd's one complete report makes no history (Alpha's may, as the
    // tests before this one left its reports).
    QVERIFY2(charts.filter(QRegularExpression("^abcd:")).isEmpty(), qPrintable(charts.join(", ")));
    d->hide();
    QVERIFY(client->DeleteReport(0, withErrors));
}

// The reports-only window started by hand with "-password": it logs in with
// it, and while its window is up the process list (/proc/<pid>/cmdline, what
// ps shows) no longer holds the password.
void ReportsDialogTest::ReportsOnlyKeepsItsPasswordOutOfTheProcessList()
{
    fs::path probe = TestDirs().sandbox() / "ro-ps-probe.txt";
    fs::remove(probe);
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("REPORTS_TEST_PROBE", QString::fromStdString(probe.string()));
    viewer.setProcessEnvironment(env);
    viewer.setProcessChannelMode(QProcess::ForwardedChannels);
    viewer.start(QCoreApplication::applicationFilePath(), {"-reports_mode", "-conf_name", "ro-ps", "-host", "127.0.0.1",
                                                           "-port", QString::number(m_server->Port()), "-user",
                                                           SPP_BUILTIN_USER_NAME, "-password", SPP_BUILTIN_PASSWORD});
    QVERIFY(viewer.waitForStarted());
    const bool up = QTest::qWaitFor([&] { return fs::exists(probe) && !ReadAll(probe).empty(); }, 30000);
    std::string cmdline = ReadAll("/proc/" + std::to_string(viewer.processId()) + "/cmdline");
    std::string told = ReadAll(probe);
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    fs::remove(probe);
    const bool ended = viewer.waitForFinished(30000);
    if (!ended)
        viewer.kill();
    QVERIFY(up);
    QVERIFY2(told.rfind("reports ", 0) == 0, told.c_str());
    QVERIFY2(cmdline.find("-reports_mode") != std::string::npos, cmdline.c_str());
    QVERIFY2(cmdline.find("-password ") != std::string::npos, cmdline.c_str());
    QVERIFY2(cmdline.find(SPP_BUILTIN_PASSWORD) == std::string::npos, cmdline.c_str());
    QVERIFY(ended);
}

// A server that stopped answering (SIGSTOP) while its report is opened: one
// wait for the reply time-out, then one message that says so; and the
// wait comes with a progress dialog whose Cancel ends it at once.
void ReportsDialogTest::OpeningAReportOfAServerThatStoppedAnsweringIsOneWaitWithCancel()
{
    auto own = OwnClient(m_server->Port());
    QVERIFY(own);
    DialogSet set(own.get());
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QTreeWidgetItem* row = SelectRow(d, "abcd");
    QVERIFY(row);
    const SCA_ULONG id = RowReportId(row);
    QVERIFY(StopProcess(m_server->Pid()));
    auto resume = qScopeGuard([this] { kill(m_server->Pid(), SIGCONT); });

    // Left to run out: the reply time-out, lowered to 10 s, is waited once.
    own->SetReplyTimeout(10000);
    QElapsedTimer clock;
    clock.start();
    OpenSeen timedOut = OpenByDoubleClick(d, row, false);
    const qint64 waited = clock.elapsed();
    QVERIFY(timedOut.progress);
    QVERIFY2(timedOut.boxes == QStringList{QString("Cannot open report %1: the server did not answer in 10 s").arg(id)},
             qPrintable(timedOut.boxes.join(" | ")));
    QVERIFY(timedOut.overDialog);
    // A second request after the first had no answer would wait 10 s more.
    QVERIFY2(waited < 19000, qPrintable(QString::number(waited)));

    // Canceled: no message but that it was, long before any time-out.
    own->SetReplyTimeout(SCA_PelimorClient::kReplyTimeoutMs);
    clock.restart();
    OpenSeen canceled = OpenByDoubleClick(d, row, true);
    QVERIFY(canceled.progress);
    QVERIFY2(canceled.boxes == QStringList{"Operation Canceled"}, qPrintable(canceled.boxes.join(" | ")));
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
}

// A report the server deleted after the list was shown: one message that
// says the server no longer holds it.
void ReportsDialogTest::OpeningAReportTheServerNoLongerHoldsSaysSo()
{
    SCA_PelimorInterface* client = m_server->Client();
    QVERIFY(client);
    // A report of its own, the copy of abcd's two minutes later.
    SCA_ULONG abcdId = SCA_NONE;
    {
        DialogSet set(client);
        QVERIFY(set.dialog->FillDialog());
        abcdId = RowReportId(SelectRow(set.dialog.get(), "abcd"));
    }
    QVERIFY(abcdId != SCA_NONE);
    SPP_Config config(136);
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupReport report(&config, &user, nullptr);
    QVERIFY(client->GetReport(0, abcdId, &report));
    report.SetAbsTime(report.GetAbsTime() + 120 * SCA_ULONG(10000000));
    report.SetTime("23:58:58");
    report.SetLabel("Gone Soon");
    SCA_ULONG status = 0, goneId = SCA_NONE;
    QVERIFY(client->AddReport(0, &report, &status, &goneId));
    QCOMPARE(status, SCA_ULONG(1));

    DialogSet set(client);
    SCA_DupReportsDlg* d = set.dialog.get();
    QVERIFY(d->FillDialog());
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QTreeWidgetItem* row = SelectRow(d, "Gone Soon");
    QVERIFY(row);
    QCOMPARE(RowReportId(row), goneId);
    QVERIFY(client->DeleteReport(0, goneId));
    OpenSeen seen = OpenByDoubleClick(d, row, false);
    QCOMPARE(seen.boxes,
             QStringList{QString("Cannot open report %1: the server no longer holds this report").arg(goneId)});
    QVERIFY(seen.overDialog);
}

void ReportsDialogTest::cleanupTestCase()
{
    m_server.reset();
}

// The detached viewer is this program started again by its own name: it
// then runs the client's reports-only mode, and a probe reports its results
// window to the test and closes it. Started with "-reports_mode", the probe
// reports the reports window and closes it once the test has removed the
// probe's file.
static void ProbeDetachedViewer()
{
    const QStringList arguments = QCoreApplication::arguments();
    if ((!arguments.contains("-vdr") && !arguments.contains("-reports_mode")) ||
        qEnvironmentVariableIsEmpty("REPORTS_TEST_PROBE"))
        return;
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, [] {
        static bool told = false;
        std::string probe = qEnvironmentVariable("REPORTS_TEST_PROBE").toStdString();
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::ofstream(probe) << "box " << box->text().toStdString() << "\n";
            std::_Exit(3);
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* reports = qobject_cast<SCA_DupReportsDlg*>(w);
            if (!reports || !reports->isVisible())
                continue;
            if (!told)
                std::ofstream(probe) << "reports " << reports->GetReportsView()->topLevelItemCount() << "\n";
            else if (!fs::exists(probe))
                reports->close();
            told = true;
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* results = qobject_cast<SCA_DupResultsDlg*>(w);
            if (results && results->isVisible() && results->GetDupView()->topLevelItemCount() > 0) {
                std::ofstream(probe) << "window " << results->GetDupView()->topLevelItemCount() << "\n";
                results->reject();
            }
        }
    });
    timer->start();
}
Q_COREAPP_STARTUP_FUNCTION(ProbeDetachedViewer)

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-vdr") == 0 || std::strcmp(argv[i], "-reports_mode") == 0)
            return SCA_ClnMain(argc, argv);
    ReportsDialogTest test;
    return client_test::RunClientTest(argc, argv, &test);
}

#include "ReportsDialogTest.moc"
