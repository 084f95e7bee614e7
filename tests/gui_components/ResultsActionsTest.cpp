// Selecting duplicates and running removal actions from the results window
// over real searches of small trees on disk, through the real preview,
// the real process dialog and the real action processor; the
// duplicate-set window over the same reports.
#include "ResultsFixture.h"

#include "SCA_DupActionProc.h"
#include "SCA_Owner.h"
#include "SCA_Path.h"

#include "SCA_DirEntryDlg.h"
#include "SCA_DupActionView.h"
#include "SCA_DupPreviewDlg.h"
#include "SCA_DupSetDlg.h"
#include "SCA_DupSetFileView.h"
#include "SCA_HashDlg.h"
#include "SCA_HashResultsDlg.h"
#include "SCA_ProcessDlg.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

using gui_test::ResultsFixture;
using gui_test::Settled;
using gui_test::ShownSets;

namespace {

constexpr int kWaitMs = 20000;

// Answers the modal windows that open, one step each, in order. A step
// gets the window and returns 1 when it is done with it, 0 to be asked
// again on the next poll (a process dialog that is still working) and -1
// when the window is not its own (the window it waited for closed before
// it was seen): the next step gets the window. A window that closes by
// itself ends its step. Steps never block: whatever
// opens a further modal window is started from the event loop.
class ModalScript : public QObject {
public:
    using Step = std::function<int(QWidget*)>;

    // The last steps beyond required may find no window: a process dialog
    // whose run ends at once closes before it is ever seen.
    explicit ModalScript(std::vector<Step> steps, std::size_t required = SIZE_MAX)
        : m_steps(std::move(steps)), m_required(std::min(required, m_steps.size()))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start(10);
    }

    bool AllDone() const { return m_next >= m_required; }
    // Texts of the message boxes met, in order.
    QStringList Texts() const { return m_texts; }

private:
    bool Handled(QWidget* w) const
    {
        for (const QPointer<QWidget>& h : m_handled)
            if (h == w)
                return true;
        return false;
    }

    void Poll()
    {
        if (m_next == m_steps.size()) {
            m_timer.stop();
            return;
        }
        if (m_target && !m_target->isVisible()) {
            m_handled.push_back(m_target);
            m_target = nullptr;
            ++m_next;
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!m_target) {
            if (!modal || Handled(modal))
                return;
            m_target = modal;
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                m_texts << box->text();
        }
        if (modal != m_target)
            return;
        int done = m_steps[m_next](m_target);
        if (done < 0) {
            m_target = nullptr;
            ++m_next;
        } else if (done > 0) {
            m_handled.push_back(m_target);
            m_target = nullptr;
            ++m_next;
        }
    }

    std::vector<Step> m_steps;
    std::size_t m_required;
    std::size_t m_next = 0;
    QPointer<QWidget> m_target;
    std::vector<QPointer<QWidget>> m_handled;
    QStringList m_texts;
    QTimer m_timer;
};

void Later(std::function<void()> call)
{
    QTimer::singleShot(0, qApp, std::move(call));
}

ModalScript::Step Press(QMessageBox::StandardButton button)
{
    return [button](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->button(button))
            box->button(button)->click();
        else if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        return true;
    };
}

// The preview: looked at, then Execute (and Yes) or Close.
ModalScript::Step Preview(std::function<void(SCA_DupPreviewDlg*)> look, bool execute)
{
    return [look, execute](QWidget* w) {
        auto* preview = qobject_cast<SCA_DupPreviewDlg*>(w);
        if (!preview) {
            qobject_cast<QDialog*>(w)->reject();
            return true;
        }
        if (look)
            look(preview);
        if (execute)
            Later([preview] { preview->GetExecuteButton()->click(); });
        else
            Later([preview] { preview->GetCloseButton()->click(); });
        return true;
    };
}

// The process dialog to its end: closed once its run has ended (it closes
// itself when there is nothing to show).
ModalScript::Step ProcessToEnd(bool stopAtOnce = false)
{
    auto stopped = std::make_shared<bool>(false);
    return [stopAtOnce, stopped](QWidget* w) {
        auto* dialog = qobject_cast<SCA_ProcessDlg*>(w);
        if (!dialog)
            return -1;
        if (stopAtOnce && !*stopped) {
            *stopped = true;
            dialog->GetStopButton()->click();
        }
        if (dialog->GetLogView()->isVisible()) {
            dialog->reject();
            return 1;
        }
        return 0;
    };
}

std::vector<ModalScript::Step> ExecuteAll()
{
    return {Preview(nullptr, true), Press(QMessageBox::Yes), ProcessToEnd()};
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

QAction* MenuEntry(SCA_DupResultsDlg& window, const char* button, const char* text)
{
    for (QAction* a : window.GetButton(button)->menu()->actions())
        if (a->text() == QLatin1String(text))
            return a;
    return nullptr;
}

// The number of marked files and the action of each set, by set.
std::map<SCA_DupSet*, std::pair<SCA_ULONG, SCA_ULONG>> Marks(SCA_DupReport* report)
{
    std::map<SCA_DupSet*, std::pair<SCA_ULONG, SCA_ULONG>> out;
    for (auto& s : *report->GetSetList())
        out[s.element] = {s.element->GetSelectedFileCount(), s.element->GetActionType()};
    return out;
}

// A cell's text in the preview's list.
QString PreviewText(SCA_DupActionView* list, int row, int column)
{
    return list->model()->index(row, column).data().toString();
}

// The set holding a file of that name, or null.
SCA_DupSet* SetWith(SCA_DupReport* report, const char* name)
{
    for (auto& s : *report->GetSetList())
        for (SCA_DupFileItem& f : *s.element->GetFileList())
            if (std::strcmp(f.element->GetName(), name) == 0)
                return s.element;
    return nullptr;
}

} // namespace

class ResultsActionsTest : public QObject {
    Q_OBJECT

private:
    ResultsFixture m_fx;

    std::string Path(const std::string& relative) const { return m_fx.Root() + "/" + relative; }

    std::unique_ptr<SCA_DupResultsDlg> Open(SCA_DupReport* report)
    {
        auto window = std::make_unique<SCA_DupResultsDlg>(nullptr, nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(),
                                                          nullptr, report);
        window->show();
        if (!window->UpdateDialog())
            return nullptr;
        return window;
    }

    // Three sets whose copies have distinct modification times and names
    // with ';', a quote, a line break and bytes that are not UTF-8; the
    // first file of each set is its oldest copy.
    bool WriteTimedTree()
    {
        const std::string a(5000, 'a');
        const std::string b(7000, 'b');
        const std::string c(9000, 'c');
        return m_fx.Write({{"a/keep;1.txt", a, 30, 1},
                           {"a/new'2.txt", a, 20, 1},
                           {"a/newer\n3.txt", a, 10, 1},
                           {"b/old\xff\xfe.bin", b, 50, 1},
                           {"b/new.bin", b, 5, 1},
                           {"c/x.dat", c, 40, 1},
                           {"c/y.dat", c, 2, 1}});
    }

    // The preview of a search over the timed tree, shown, and the action
    // processor whose actions it lists.
    struct ShownPreview {
        std::unique_ptr<SCA_DupActionProc> proc;
        std::unique_ptr<SCA_DupPreviewDlg> dialog;
    };

    // Searches the timed tree, selects each set's newest copies, lets act
    // give the sets their actions and shows the preview of them; no dialog
    // when a step fails.
    ShownPreview ShowPreview(const std::function<void(SCA_DupReport*)>& act)
    {
        ShownPreview shown;
        SCA_DupReport* report = WriteTimedTree() ? m_fx.Search(false) : nullptr;
        if (!report)
            return shown;
        for (auto& s : *report->GetSetList())
            s.element->SelectNewestDuplicates();
        act(report);
        report->UpdateSelectedCounters();
        shown.proc = std::make_unique<SCA_DupActionProc>(m_fx.Product(), m_fx.User());
        if (!shown.proc->Init(report, nullptr, 1))
            return shown;
        shown.dialog = std::make_unique<SCA_DupPreviewDlg>(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(),
                                                           shown.proc->GetPathHash(), shown.proc->GetActionList());
        shown.dialog->UpdateDialog();
        shown.dialog->show();
        if (!QTest::qWaitForWindowExposed(shown.dialog.get()))
            shown.dialog.reset();
        return shown;
    }

    const std::vector<std::string> kOldest{"a/keep;1.txt", "b/old\xff\xfe.bin", "c/x.dat"};
    const std::vector<std::string> kNewer{"a/new'2.txt", "a/newer\n3.txt", "b/new.bin", "c/y.dat"};

private slots:
    void init() { QVERIFY(m_fx.Init()); }

    // The whole way a user frees space: the newest copies marked, all given
    // the delete action, the preview executed and the run followed to its
    // end: only the oldest copy of each set is left and the tree is empty.
    void MainPath_data()
    {
        QTest::addColumn<bool>("reload");
        QTest::newRow("searched") << false;
        QTest::newRow("reloaded") << true;
    }

    void MainPath()
    {
        QFETCH(bool, reload);
        QVERIFY(WriteTimedTree());
        SCA_DupReport* report = m_fx.Search(reload);
        QVERIFY(report);
        QCOMPARE(report->GetDupSetCount(), 3u);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);

        MenuEntry(*window, "Select", "Newest Files as Duplicates")->trigger();
        QCOMPARE(report->GetSelectedFiles(), 4u);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QVERIFY(window->GetSelectedLabel()->text().startsWith("Selected: 4 Files, "));
        MenuEntry(*window, "Actions", "Delete All Duplicate Files")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(window->GetDupView()->topLevelItemCount(), 3, kWaitMs);
        for (QTreeWidgetItem* row : window->GetDupView()->findItems("*", Qt::MatchWildcard, 1))
            QCOMPARE(row->text(3).isEmpty(), false);

        SCA_ULONG ticked = 0;
        ModalScript script({Preview([&](SCA_DupPreviewDlg* p) { ticked = p->GetSelectedFiles(); }, true),
                            Press(QMessageBox::Yes), ProcessToEnd()},
                           2);
        window->GetButton("Execute")->click();
        QVERIFY(script.AllDone());
        QCOMPARE(ticked, 4u);

        for (const std::string& f : kOldest)
            QVERIFY2(Exists(Path(f)), f.c_str());
        for (const std::string& f : kNewer)
            QVERIFY2(!Exists(Path(f)), f.c_str());
        QCOMPARE(report->GetDupSetCount(), 0u);
        QCOMPARE(report->GetSelectedFiles(), 0u);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QCOMPARE(window->GetDupView()->topLevelItemCount(), 0);
        QCOMPARE(window->GetClsView()->topLevelItemCount(), 0);
        for (const char* b : {"Save", "Charts", "Select", "Actions", "Execute"})
            QVERIFY2(!window->GetButton(b)->isEnabled(), b);
        QVERIFY(window->GetSelectedLabel()->text().startsWith("Selected: 0 Files, "));
    }

    // Each action through preview and process dialog: exactly the expected
    // files exist afterwards, links point to the original, the original
    // keeps its bytes, and the finished set leaves the report.
    void EachAction_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("type");
        QTest::newRow("shortcut") << "Replace Duplicate Files With Shortcuts" << 1;
        QTest::newRow("delete") << "Delete All Duplicate Files" << 2;
        QTest::newRow("move") << "Move Duplicate Files to Directory ..." << 3;
        QTest::newRow("compress") << "Compress Duplicate Files" << 4;
        QTest::newRow("compress and move") << "Compress and Move to Directory ..." << 5;
        QTest::newRow("hard link") << "Replace Duplicate Files With Hard Links" << 6;
    }

    void EachAction()
    {
        QFETCH(QString, entry);
        QFETCH(int, type);
        const std::string content(12000, 'z');
        QVERIFY(m_fx.Write({{"keep/o;1.txt", content, 30, 1}, {"dup/d 'x'.txt", content, 3, 1}}));
        const std::string dest = Path("target dir");
        QVERIFY(::mkdir(dest.c_str(), 0755) == 0);
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);

        QAction* action = MenuEntry(*window, "Actions", entry.toUtf8().constData());
        QVERIFY(action);
        if (type == 3 || type == 5) {
            ModalScript ask({[&](QWidget* w) {
                auto* d = qobject_cast<SCA_DirEntryDlg*>(w);
                d->GetEdit()->setText(QString::fromStdString(dest));
                d->accept();
                return true;
            }});
            action->trigger();
            QVERIFY(ask.AllDone());
        } else {
            action->trigger();
        }
        SCA_DupSet* set = report->GetSetList()->GetHead()->element;
        QCOMPARE(set->GetActionType(), static_cast<SCA_ULONG>(type));
        QCOMPARE(QString(set->GetActionValue()), type == 3 || type == 5 ? QString::fromStdString(dest) : QString());

        QString operation;
        ModalScript script(
            {Preview([&](SCA_DupPreviewDlg* p) { operation = PreviewText(p->GetActionView(), 0, 3); }, true),
             Press(QMessageBox::Yes), ProcessToEnd()},
            2);
        window->GetButton("Execute")->click();
        QVERIFY(script.AllDone());

        const std::string original = Path("keep/o;1.txt");
        const std::string duplicate = Path("dup/d 'x'.txt");
        const std::map<int, QString> operations{{1, "Shortcut To: " + QString::fromStdString(original)},
                                                {2, "Delete Duplicate"},
                                                {3, "Move To: " + QString::fromStdString(dest)},
                                                {4, "Compress Duplicate"},
                                                {5, "Compress and Move To: " + QString::fromStdString(dest)},
                                                {6, "Hard Link To: " + QString::fromStdString(original)}};
        QCOMPARE(operation, operations.at(type));
        QCOMPARE(Read(original), content);
        struct stat org, dup;
        QCOMPARE(::lstat(original.c_str(), &org), 0);
        switch (type) {
        case 1: {
            char target[4096] = {};
            QVERIFY(::readlink(duplicate.c_str(), target, sizeof(target) - 1) > 0);
            QCOMPARE(std::string(target), original);
            break;
        }
        case 2: QVERIFY(!Exists(duplicate)); break;
        case 3:
            QVERIFY(!Exists(duplicate));
            QCOMPARE(Read(dest + "/d 'x'.txt"), content);
            break;
        case 4:
        case 5: {
            QVERIFY(!Exists(duplicate));
            std::string zip = (type == 4 ? duplicate : dest + "/d 'x'.txt") + ".zip";
            QProcess unzip;
            unzip.start("unzip", {"-p", QString::fromStdString(zip)});
            QVERIFY(unzip.waitForFinished());
            QCOMPARE(unzip.readAllStandardOutput().toStdString(), content);
            break;
        }
        case 6:
            QCOMPARE(::lstat(duplicate.c_str(), &dup), 0);
            QCOMPARE(dup.st_ino, org.st_ino);
            break;
        }
        // Nothing else appeared or went: the two directories hold what the
        // action leaves.
        std::error_code ec;
        int inDest = 0;
        for (auto& e : std::filesystem::directory_iterator(dest, ec))
            inDest += e.is_regular_file() ? 1 : 0;
        QCOMPARE(inDest, type == 3 || type == 5 ? 1 : 0);
        QCOMPARE(report->GetDupSetCount(), 0u);
    }

    // A duplicate changed after the search: its action fails, the file and
    // its set stay with their marks and action, while the other sets go.
    void ChangedDuplicateStays()
    {
        QVERIFY(WriteTimedTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        window->SelectNewestDuplicates();
        // The targets are the rows on show: the next operation waits for
        // the rebuilt tree.
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        window->DeleteDuplicates();
        {
            std::ofstream out(Path("c/y.dat"), std::ios::binary | std::ios::app);
            out << "changed";
        }
        ModalScript script(ExecuteAll(), 2);
        window->PreviewActions();
        QVERIFY(script.AllDone());

        QVERIFY(Exists(Path("c/y.dat")));
        QCOMPARE(Read(Path("c/y.dat")), std::string(9000, 'c') + "changed");
        QCOMPARE(report->GetDupSetCount(), 1u);
        SCA_DupSet* left = SetWith(report, "y.dat");
        QVERIFY(left);
        QCOMPARE(left->GetActionType(), 2u);
        QCOMPARE(left->GetSelectedFileCount(), 1u);
        QCOMPARE(report->GetSelectedFiles(), 1u);
        QTRY_COMPARE_WITH_TIMEOUT(ShownSets(*window), std::vector<SCA_DupSet*>{left}, kWaitMs);
        QVERIFY(window->GetButton("Execute")->isEnabled());
    }

    // Stop at once in a run of many slow actions: every set the run did not
    // finish stays, with its file on disk; every set that left had its file
    // acted on.
    void StopKeepsSetsNotReached()
    {
        std::vector<ResultsFixture::File> files;
        for (int i = 0; i < 60; ++i) {
            std::string content(1 << 20, '\0');
            for (std::size_t k = 0; k < content.size(); ++k)
                content[k] = static_cast<char>((k * 2654435761u + static_cast<std::size_t>(i) * 97u) >> 13);
            files.push_back({"s/" + std::to_string(i) + "-old", content, 30, 1});
            files.push_back({"s/" + std::to_string(i) + "-new", content, 2, 1});
        }
        QVERIFY(m_fx.Write(files));
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        QCOMPARE(report->GetDupSetCount(), 60u);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        window->SelectNewestDuplicates();
        // The targets are the rows on show: the next operation waits for
        // the rebuilt tree.
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        window->CompressDuplicates();
        ModalScript script({Preview(nullptr, true), Press(QMessageBox::Yes), ProcessToEnd(true)}, 2);
        window->PreviewActions();
        QVERIFY(script.AllDone());

        QVERIFY(report->GetDupSetCount() > 0);
        int removed = 60 - static_cast<int>(report->GetDupSetCount());
        int gone = 0;
        for (int i = 0; i < 60; ++i) {
            std::string name = std::to_string(i) + "-new";
            SCA_DupSet* set = SetWith(report, name.c_str());
            bool onDisk = Exists(Path("s/" + name));
            if (set) {
                QVERIFY2(onDisk, name.c_str());
                QCOMPARE(set->GetActionType(), 4u);
                QCOMPARE(set->GetSelectedFileCount(), 1u);
            } else {
                ++gone;
                QVERIFY2(!onDisk, name.c_str());
            }
        }
        QCOMPARE(gone, removed);
    }

    // Closing the preview changes nothing, on disk or in the report.
    void PreviewCloseChangesNothing()
    {
        QVERIFY(WriteTimedTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        window->SelectNewestDuplicates();
        // The targets are the rows on show: the next operation waits for
        // the rebuilt tree.
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        window->ReplaceWithHardLinks();
        auto before = Marks(report);
        bool disabled = false;
        ModalScript script({Preview(
            [&](SCA_DupPreviewDlg* p) {
                p->UnselectAllActions();
                disabled = !p->GetExecuteButton()->isEnabled() &&
                           p->GetStatusLabel()->GetStatusText() == "No Duplicates Selected For Removal";
            },
            false)});
        window->PreviewActions();
        QVERIFY(script.AllDone());
        QVERIFY(disabled);
        QCOMPARE(Marks(report), before);
        QCOMPARE(report->GetDupSetCount(), 3u);
        for (const std::string& f : kNewer)
            QVERIFY(Exists(Path(f)));
        QTRY_COMPARE_WITH_TIMEOUT(window->GetDupView()->topLevelItemCount(), 3, kWaitMs);
    }

    // Actions unticked in the preview are not performed and their sets
    // stay; a set with marked files but no action leaves.
    void UntickedSetsStayUnactedLeave()
    {
        QVERIFY(WriteTimedTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        window->SelectNewestDuplicates();
        SCA_DupSet* a = SetWith(report, "keep;1.txt");
        SCA_DupSet* b = SetWith(report, "new.bin");
        SCA_DupSet* c = SetWith(report, "x.dat");
        a->SetActionType(2);
        b->SetActionType(2);
        // c keeps its marks without an action.
        ModalScript script({Preview(
                                [&](SCA_DupPreviewDlg* p) {
                                    SCA_DupActionView* list = p->GetActionView();
                                    QCOMPARE(list->model()->rowCount(), 3);
                                    for (int i = 0; i < list->model()->rowCount(); ++i)
                                        if (PreviewText(list, i, 1).endsWith("new.bin"))
                                            list->selectionModel()->select(list->model()->index(i, 0),
                                                                           QItemSelectionModel::Select |
                                                                               QItemSelectionModel::Rows);
                                    p->UnselectActions();
                                    QCOMPARE(p->GetSelectedFiles(), 2ul);
                                },
                                true),
                            Press(QMessageBox::Yes), ProcessToEnd()},
                           2);
        window->PreviewActions();
        QVERIFY(script.AllDone());
        QVERIFY(Exists(Path("b/new.bin")));
        QVERIFY(!Exists(Path("a/new'2.txt")));
        QVERIFY(Exists(Path("c/y.dat")));
        QCOMPARE(report->GetDupSetCount(), 1u);
        QCOMPARE(report->GetSetList()->GetHead()->element, b);
        QCOMPARE(b->GetSelectedFileCount(), 1u);
        Q_UNUSED(c);
    }

    // Highlighted rows are the targets, in any order and whatever the
    // current row; without a highlight every shown row is.
    void TargetsHighlightedOrAll()
    {
        QVERIFY(WriteTimedTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QTreeWidget* tree = window->GetDupView();
        std::vector<SCA_DupSet*> shown = ShownSets(*window);
        tree->setCurrentItem(tree->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
        tree->topLevelItem(2)->setSelected(true);
        tree->topLevelItem(0)->setSelected(true);
        QCOMPARE(window->GetTargetSets(), (std::vector<SCA_DupSet*>{shown[0], shown[2]}));
        window->DeleteDuplicates();
        QCOMPARE(shown[0]->GetActionType(), 2u);
        QCOMPARE(shown[2]->GetActionType(), 2u);
        QCOMPARE(shown[1]->GetActionType(), SCA_NONE);
        QCOMPARE(shown[1]->GetSelectedFileCount(), 0u);
        QVERIFY(shown[0]->GetSelectedFileCount() > 0);

        // Marks made by hand survive an action; Clear All Actions drops
        // both.
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        // The highlight stays after an action; without it every row is a
        // target again.
        QCOMPARE(tree->selectedItems().size(), 2);
        tree->clearSelection();
        SCA_DupFile* first = nullptr;
        shown[1]->GetFileList()->GetHeadItem(&first);
        first->SetSelected(1);
        report->UpdateSelectedCounters();
        window->CompressDuplicates();
        QCOMPARE(shown[1]->GetActionType(), 4u);
        QCOMPARE(shown[1]->GetSelectedFileCount(), 1u);
        QVERIFY(first->GetSelected());
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        window->ClearAllActions();
        for (SCA_DupSet* s : shown) {
            QCOMPARE(s->GetActionType(), SCA_NONE);
            QCOMPARE(s->GetSelectedFileCount(), 0u);
            QCOMPARE(QString(s->GetActionValue()), QString());
        }
        QCOMPARE(report->GetSelectedFiles(), 0u);

        // Actions without a marked file: "Execute" says so and starts
        // nothing.
        shown[0]->SetActionType(2);
        gui_test::ModalAnswer answer(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        window->PreviewActions();
        QVERIFY(answer.Answered());
        QCOMPARE(answer.Text(), QString("No duplicate files selected."));
        QCOMPARE(answer.Title(), QString("Message"));
    }

    // Sets a category filter hides are no targets.
    void FilteredSetsUntouched()
    {
        QVERIFY(WriteTimedTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QTreeWidgetItem* txt = gui_test::CategoryRow(*window, "TXT Files");
        QVERIFY(txt);
        txt->setSelected(true);
        window->ClsSetFilters();
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsDisplayRunning(), kWaitMs);
        QCOMPARE(window->GetDupView()->topLevelItemCount(), 1);
        window->DeleteDuplicates();
        SCA_DupSet* a = SetWith(report, "keep;1.txt");
        QCOMPARE(a->GetActionType(), 2u);
        QCOMPARE(a->GetSelectedFileCount(), 2u);
        for (const char* other : {"new.bin", "x.dat"}) {
            QCOMPARE(SetWith(report, other)->GetActionType(), SCA_NONE);
            QCOMPARE(SetWith(report, other)->GetSelectedFileCount(), 0u);
        }
        QVERIFY(window->IsFilterActive());
        QTRY_COMPARE_WITH_TIMEOUT(window->GetDupView()->topLevelItemCount(), 1, kWaitMs);
    }

    // Selecting and giving actions while the tree still streams and the
    // categories are still counted: both workers are stopped first and
    // start again, and every row shown at the time was changed.
    void SelectWhileStreaming()
    {
        std::vector<ResultsFixture::File> files;
        for (int i = 0; i < 1500; ++i) {
            std::string content = "set " + std::to_string(i) + std::string(64, 'x');
            files.push_back({"m/" + std::to_string(i) + "a", content, 9, 1});
            files.push_back({"m/" + std::to_string(i) + "b", content, 4, 1});
        }
        QVERIFY(m_fx.Write(files));
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        for (int round = 0; round < 4; ++round) {
            QTest::qWait(60);
            std::vector<SCA_DupSet*> shown = ShownSets(*window);
            if (round % 2 == 0)
                window->SelectNewestDuplicates();
            else
                window->DeleteDuplicates();
            for (SCA_DupSet* s : shown)
                QCOMPARE(s->GetSelectedFileCount(), 1u);
        }
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QCOMPARE(window->GetDupView()->topLevelItemCount(), 1500);
        window->SelectOldestDuplicates();
        QCOMPARE(report->GetSelectedFiles(), 1500u);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QVERIFY(window->GetClsView()->topLevelItemCount() > 0);
    }

    // The warning before acting on a report of another computer or day:
    // No stops, Yes goes on, Yes to All goes on and never asks again.
    void OriginWarning_data()
    {
        QTest::addColumn<bool>("otherHost");
        QTest::addColumn<bool>("otherDate");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("start");
        const QString host = "The report was created on a different host computer (elsewhere) and\nthe ";
        const QString date = "The report was created on a different date (01/02/2003) and\nthe ";
        QTest::newRow("host, No") << true << false << int(QMessageBox::No) << host;
        QTest::newRow("host, Yes") << true << false << int(QMessageBox::Yes) << host;
        QTest::newRow("date, Yes to All") << false << true << int(QMessageBox::YesToAll) << date;
        QTest::newRow("host and date show the date") << true << true << int(QMessageBox::No) << date;
    }

    void OriginWarning()
    {
        QFETCH(bool, otherHost);
        QFETCH(bool, otherDate);
        QFETCH(int, answer);
        QFETCH(QString, start);
        QVERIFY(WriteTimedTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        if (otherHost)
            report->SetHostName("elsewhere");
        if (otherDate)
            report->SetDate("01/02/2003");
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        window->SelectNewestDuplicates();
        // The targets are the rows on show: the next operation waits for
        // the rebuilt tree.
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        window->DeleteDuplicates();

        bool previewed = false;
        auto close = Preview([&](SCA_DupPreviewDlg*) { previewed = true; }, false);
        std::vector<ModalScript::Step> steps{Press(static_cast<QMessageBox::StandardButton>(answer))};
        if (answer != QMessageBox::No)
            steps.push_back(close);
        {
            ModalScript script(steps);
            window->PreviewActions();
            QVERIFY(script.AllDone());
            QCOMPARE(script.Texts().size(), 1);
            QCOMPARE(script.Texts().first(), start + "currently displayed files and directories may be not available.\n"
                                                     "Are you sure you want to perform the selected operation?");
        }
        QCOMPARE(previewed, answer != QMessageBox::No);

        // The second time: asked again unless Yes to All was answered.
        previewed = false;
        std::vector<ModalScript::Step> again;
        if (answer != QMessageBox::YesToAll)
            again.push_back(Press(QMessageBox::Yes));
        again.push_back(close);
        ModalScript script(again);
        window->PreviewActions();
        QVERIFY(script.AllDone());
        QCOMPARE(script.Texts().size(), answer == QMessageBox::YesToAll ? 0 : 1);
        QVERIFY(previewed);
        for (const std::string& f : kNewer)
            QVERIFY(Exists(Path(f)));
    }

    // The preview's ticks: all, none, the delete actions only, one.
    void PreviewTicks()
    {
        ShownPreview shown = ShowPreview([](SCA_DupReport* report) {
            SetWith(report, "keep;1.txt")->SetActionType(2);
            SetWith(report, "new.bin")->SetActionType(1);
            SetWith(report, "x.dat")->SetActionType(9);
        });
        QVERIFY(shown.dialog);
        SCA_DupPreviewDlg& preview = *shown.dialog;
        SCA_DupActionView* list = preview.GetActionView();
        QAbstractItemModel* rows = list->model();
        // Any inconsistency of the model (rows, indexes, announced changes)
        // fails the test.
        QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(rows->rowCount(), 4);
        QCOMPARE(rows->columnCount(), 4);
        const QStringList labels{"", "Duplicate File", "", "Operation"};
        for (int c = 0; c < 4; ++c)
            QCOMPARE(rows->headerData(c, Qt::Horizontal).toString(), labels[c]);
        QCOMPARE(preview.GetSelectedFiles(), 4ul);
        QCOMPARE(preview.GetSelectedSpace(), SCA_UINT64(2 * 5000 + 7000 + 9000));
        QVERIFY(preview.GetStatusLabel()->GetStatusText().startsWith("4 Duplicates, "));
        QVERIFY(preview.GetStatusLabel()->GetStatusText().endsWith(" - Selected For Removal"));
        QVERIFY(preview.GetExecuteButton()->isEnabled());
        auto action = [&](int row) { return SCA_DupPreviewDlg::ActionOf(rows->index(row, 2)); };
        int shortcut = -1;
        int invalid = 0;
        for (int i = 0; i < 4; ++i) {
            if (action(i)->actionType == 1)
                shortcut = i;
            invalid += PreviewText(list, i, 3) == "Invalid action type - 9" ? 1 : 0;
            QVERIFY(!rows->index(i, 2).data(Qt::DecorationRole).value<QIcon>().isNull());
            QCOMPARE(rows->index(i, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        }
        QCOMPARE(invalid, 1);
        QVERIFY(shortcut >= 0);
        QVERIFY(PreviewText(list, shortcut, 3).startsWith("Shortcut To: " + QString::fromStdString(Path("b/old"))));
        QCOMPARE(PreviewText(list, shortcut, 1), QString::fromStdString(Path("b/new.bin")));

        // Bulk ticks change the actions and tell the list which rows to
        // repaint.
        QSignalSpy announced(rows, &QAbstractItemModel::dataChanged);
        auto wasAnnounced = [&](int row) {
            for (const QList<QVariant>& change : announced)
                if (change[0].toModelIndex().row() <= row && row <= change[1].toModelIndex().row() &&
                    change[0].toModelIndex().column() == 0)
                    return true;
            return false;
        };
        preview.UnselectAllActions();
        QCOMPARE(preview.GetSelectedFiles(), 0ul);
        QCOMPARE(preview.GetSelectedSpace(), SCA_UINT64(0));
        QVERIFY(!preview.GetExecuteButton()->isEnabled());
        for (int i = 0; i < 4; ++i)
            QVERIFY(wasAnnounced(i));
        announced.clear();
        preview.SelectAllDeleteActions();
        QCOMPARE(preview.GetSelectedFiles(), 2ul);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(action(i)->state, action(i)->actionType == 2 ? 1u : 0u);
            QCOMPARE(rows->index(i, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(),
                     action(i)->state ? Qt::Checked : Qt::Unchecked);
            if (action(i)->actionType == 2)
                QVERIFY(wasAnnounced(i));
        }
        preview.UnselectAllDeleteActions();
        QCOMPARE(preview.GetSelectedFiles(), 0ul);

        // A click on the box of column 0: the list toggles it, the action
        // and the counters follow at once; a click elsewhere on the row
        // changes nothing.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rows->index(shortcut, 0)).center());
        QCOMPARE(action(shortcut)->state, 1u);
        QCOMPARE(rows->index(shortcut, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        QCOMPARE(preview.GetSelectedFiles(), 1ul);
        QCOMPARE(preview.GetSelectedSpace(), SCA_UINT64(7000));
        QCOMPARE(preview.GetStatusLabel()->GetStatusText().section(',', 0, 0), QString("1 Duplicate"));
        QVERIFY(preview.GetExecuteButton()->isEnabled());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rows->index(shortcut, 1)).center());
        QCOMPARE(action(shortcut)->state, 1u);
        QCOMPARE(preview.GetSelectedFiles(), 1ul);
        // The space key toggles the current row's box: the action follows
        // it as for a click, so an action unticked from the keyboard is not
        // performed.
        list->setCurrentIndex(rows->index(shortcut, 0));
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(action(shortcut)->state, 0u);
        QCOMPARE(preview.GetSelectedFiles(), 0ul);
        QVERIFY(!preview.GetExecuteButton()->isEnabled());
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(action(shortcut)->state, 1u);
        QCOMPARE(preview.GetSelectedFiles(), 1ul);

        // No to the warning keeps the dialog open with its ticks.
        gui_test::ModalAnswer no(gui_test::ModalAnswer::Press(QMessageBox::No));
        preview.ExecuteActions();
        QVERIFY(no.Answered());
        QVERIFY(preview.isVisible());
        QCOMPARE(preview.result(), 0);
        QCOMPARE(preview.GetSelectedFiles(), 1ul);
    }

    // The row menu works on the highlighted rows: a current row that is
    // not highlighted gets no menu, "Select Actions" ticks each highlighted
    // row and no other; a double click on a row opens that duplicate's
    // properties.
    void PreviewRowMenu()
    {
        ShownPreview shown = ShowPreview([](SCA_DupReport* report) {
            for (auto& s : *report->GetSetList())
                s.element->SetActionType(2);
        });
        QVERIFY(shown.dialog);
        SCA_DupPreviewDlg& preview = *shown.dialog;
        preview.UnselectAllActions();
        SCA_DupActionView* list = preview.GetActionView();
        QAbstractItemModel* rows = list->model();
        QItemSelectionModel* highlight = list->selectionModel();
        QCOMPARE(rows->rowCount(), 4);
        auto state = [&](int row) { return SCA_DupPreviewDlg::ActionOf(rows->index(row, 0))->state; };

        {
            // A menu shown where none may be is closed, so that the check
            // fails instead of waiting on it.
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [] {
                if (QWidget* popup = QApplication::activePopupWidget())
                    popup->close();
            });
            closer.start(20);
            QContextMenuEvent direct(QContextMenuEvent::Mouse, QPoint(5, 5), list->mapToGlobal(QPoint(5, 5)));
            QCOMPARE(preview.ContextMenuEvent(&direct), 0);
            highlight->setCurrentIndex(rows->index(1, 1), QItemSelectionModel::NoUpdate);
            QCOMPARE(preview.ContextMenuEvent(&direct), 0);
        }

        highlight->select(rows->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        highlight->setCurrentIndex(rows->index(2, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QStringList entries;
        QTimer::singleShot(50, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction* select = nullptr;
            for (QAction* a : menu->actions()) {
                if (!a->isSeparator())
                    entries << a->text();
                if (a->text() == "Select Actions")
                    select = a;
            }
            if (select)
                select->trigger();
            menu->close();
        });
        // A mouse's menu request reaches the list through its viewport.
        const QPoint at = list->visualRect(rows->index(2, 1)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        QCOMPARE(entries, (QStringList{"Open With ...", "Select Actions", "Unselect Actions", "File Properties ..."}));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(state(i), i == 0 || i == 2 ? 1u : 0u);
        QCOMPARE(preview.GetSelectedFiles(), 2ul);
        QCOMPARE(rows->index(2, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);

        QString title;
        ModalScript script({[&](QWidget* w) {
            title = w->windowTitle();
            qobject_cast<QDialog*>(w)->reject();
            return 1;
        }});
        const std::string name = SCA_DupPreviewDlg::ActionOf(rows->index(3, 0))->name;
        // A double click reaches the list as a click, then a press and the
        // double click.
        const QPoint name3 = list->visualRect(rows->index(3, 1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, name3);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, name3);
        QVERIFY(script.AllDone());
        QCOMPARE(title, "File Properties - " + QString::fromUtf8(name.c_str()));
        QCOMPARE(state(3), 0u);
    }

    // "Open With ..." and "Open File Location ..." start the
    // desktop's handler with the path as its one argument: a name made to
    // look like shell commands runs nothing.
    void OpenWithRunsNoShell()
    {
        const std::string content(3000, 'w');
        QVERIFY(m_fx.Write({{"o/a;touch x;.txt", content, 20, 1}, {"o/$(touch y).txt", content, 3, 1}}));
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        QTemporaryDir bin;
        const QString record = bin.filePath("record");
        {
            QFile script(bin.filePath("xdg-open"));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record + ".tmp'\nmv '" + record + ".tmp' '" +
                          record + "'\n")
                             .toUtf8());
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8() + ":" + oldPath);
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QString::fromStdString(m_fx.Root())));
        auto restore = qScopeGuard([&] {
            qputenv("PATH", oldPath);
            QDir::setCurrent(cwd);
        });

        auto expect = [&](const std::string& path) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), kWaitMs);
            QFile f(record);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("1\n") + QByteArray::fromStdString(path) + "\n");
            QFile::remove(record);
        };
        SCA_DupSet* set = report->GetSetList()->GetHead()->element;
        set->SelectNewestDuplicates();
        set->SetActionType(2);
        report->UpdateSelectedCounters();
        SCA_DupSetDlg setWindow(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), report, set);
        setWindow.FillDialog();
        setWindow.show();
        QTreeWidget* files = setWindow.GetFileList();
        for (int i = 0; i < files->topLevelItemCount(); ++i) {
            files->setCurrentItem(files->topLevelItem(i));
            std::string path = setWindow.FilePath(SCA_DupSetDlg::FileOf(files->topLevelItem(i)));
            setWindow.OpenFileWith();
            expect(path);
        }
        setWindow.OpenFileLocation();
        expect(Path("o"));

        SCA_DupActionProc proc(m_fx.Product(), m_fx.User());
        QVERIFY(proc.Init(report, nullptr, 1));
        SCA_DupPreviewDlg preview(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), proc.GetPathHash(),
                                  proc.GetActionList());
        preview.UpdateDialog();
        preview.show();
        preview.GetActionView()->setCurrentIndex(preview.GetActionView()->model()->index(0, 0));
        preview.OpenFileWith();
        expect(Path("o/$(touch y).txt"));

        for (const char* made : {"x", "y", "o/x", "o/y"})
            QVERIFY2(!Exists(Path(made)), made);

        // No handler at all is told, never fatal.
        qputenv("PATH", bin.path().toUtf8() + "/none");
        gui_test::ModalAnswer told(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        preview.OpenFileWith();
        QVERIFY(told.Answered());
        QVERIFY(told.Text().startsWith("Unable to open " + QString::fromStdString(Path("o/$(touch y).txt"))));
    }

    // The set window's marks, clicked on their boxes as a user does: a box
    // takes the first click whether its row is highlighted or not, a click
    // beside it changes no mark, Space toggles it too, and the last-file
    // rule holds with and without an original.
    void SetWindowLastFile_data()
    {
        QTest::addColumn<bool>("withOriginal");
        QTest::newRow("with an original") << true;
        QTest::newRow("without an original") << false;
    }

    void SetWindowLastFile()
    {
        QFETCH(bool, withOriginal);
        QVERIFY(WriteTimedTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        SCA_DupSet* set = SetWith(report, "keep;1.txt");
        set->SelectNewestDuplicates();
        if (!withOriginal) {
            set->SetOriginalFile(nullptr);
            set->UnselectAll();
        }
        // The set of three: every file but the last one marked.
        SCA_DupFile* files[3];
        int n = 0;
        for (SCA_DupFileItem& f : *set->GetFileList())
            files[n++] = f.element;
        if (!withOriginal) {
            files[0]->SetSelected(1);
            files[1]->SetSelected(1);
        }
        SCA_DupSetDlg window(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), report, set);
        window.FillDialog();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeWidget* list = window.GetFileList();
        QCOMPARE(list->topLevelItemCount(), 3);
        QTreeWidgetItem* last = list->topLevelItem(2);
        // A click a few pixels into a cell of the row.
        auto clickCell = [list](QTreeWidgetItem* row, int column) {
            const QPoint at(list->header()->sectionViewportPosition(column) + 8,
                            list->visualItemRect(row).center().y());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        };
        if (withOriginal) {
            files[2]->SetSelected(0);
            window.FillDialog();
            last = list->topLevelItem(2);
            // The original has no box and a click on it does nothing.
            QVERIFY(!list->topLevelItem(0)->data(0, Qt::CheckStateRole).isValid());
            QVERIFY(!list->topLevelItem(0)->icon(0).isNull());
            clickCell(list->topLevelItem(0), 0);
            QVERIFY(!files[0]->GetSelected());
        }
        // A click beside the box, on the file's name: no mark.
        list->clearSelection();
        clickCell(last, 1);
        QVERIFY(last->isSelected());
        QVERIFY(!files[2]->GetSelected());
        QCOMPARE(last->checkState(0), Qt::Unchecked);

        // The first click on the box of a row that is not highlighted, the
        // one that would leave no file unmarked when there is no original.
        list->clearSelection();
        list->setCurrentItem(list->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
        QVERIFY(!last->isSelected());
        gui_test::ModalAnswer answer(gui_test::ModalAnswer::Press(QMessageBox::Ok));
        gui_test::ClickCheckBox(list, last);
        if (withOriginal) {
            // The original stays unmarked: the third file may be marked.
            QVERIFY(!answer.Answered() || answer.TimedOut());
            QVERIFY(files[2]->GetSelected());
            QCOMPARE(last->checkState(0), Qt::Checked);
            // Once more unmarks it; Space on the row marks it again.
            gui_test::ClickCheckBox(list, last);
            QVERIFY(!files[2]->GetSelected());
            QCOMPARE(last->checkState(0), Qt::Unchecked);
            list->setCurrentItem(last);
            QTest::keyClick(list, Qt::Key_Space);
            QVERIFY(files[2]->GetSelected());
            QCOMPARE(last->checkState(0), Qt::Checked);
        } else {
            QTRY_VERIFY(answer.Answered());
            QCOMPARE(answer.Text(), QString("Unable to select the last duplicate file.\n"
                                            "At least one file should be unselected."));
            QCOMPARE(answer.Title(), QString("Message"));
            QVERIFY(!files[2]->GetSelected());
            QCOMPARE(last->checkState(0), Qt::Unchecked);
            // A marked file's box unmarks it at the first click.
            list->clearSelection();
            gui_test::ClickCheckBox(list, list->topLevelItem(0));
            QVERIFY(!files[0]->GetSelected());
            QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
        }
    }

    // Space toggles the box of the current row whichever column became
    // current on the way there: a click on the name or the date, the arrow
    // keys. The original's row has no box and Space leaves it alone.
    void SetWindowSpaceTogglesTheCurrentRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column"); // the cell clicked; -1: reached with Down from the first row's name
        QTest::addColumn<bool>("toggles");
        QTest::newRow("after a click on the name") << 2 << 1 << true;
        QTest::newRow("after a click on the date") << 1 << 4 << true;
        QTest::newRow("after the arrow keys") << 2 << -1 << true;
        QTest::newRow("on the original's row") << 0 << 1 << false;
    }

    void SetWindowSpaceTogglesTheCurrentRow()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, toggles);
        QVERIFY(WriteTimedTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        SCA_DupSet* set = SetWith(report, "keep;1.txt");
        set->SelectNewestDuplicates();
        set->UnselectAll();
        SCA_DupSetDlg window(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), report, set);
        window.FillDialog();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeWidget* list = window.GetFileList();
        QCOMPARE(list->topLevelItemCount(), 3);
        QVERIFY(!list->topLevelItem(0)->data(0, Qt::CheckStateRole).isValid()); // the original
        auto clickCell = [list](QTreeWidgetItem* item, int at) {
            const QPoint point(list->header()->sectionViewportPosition(at) + 8,
                               list->visualItemRect(item).center().y());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        };
        if (column < 0) {
            clickCell(list->topLevelItem(0), 1);
            for (int i = 0; i < row; ++i)
                QTest::keyClick(list, Qt::Key_Down);
        } else {
            clickCell(list->topLevelItem(row), column);
        }
        QTreeWidgetItem* current = list->currentItem();
        QCOMPARE(current, list->topLevelItem(row));
        QVERIFY(list->currentIndex().column() != 0);
        SCA_DupFile* file = SCA_DupSetDlg::FileOf(current);
        QVERIFY(!file->GetSelected());
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(file->GetSelected() != 0, toggles);
        QCOMPARE(set->GetSelectedFileCount(), toggles ? 1u : 0u);
        if (!toggles) {
            QVERIFY(!current->data(0, Qt::CheckStateRole).isValid());
            return;
        }
        QCOMPARE(current->checkState(0), Qt::Checked);
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(!file->GetSelected());
        QCOMPARE(current->checkState(0), Qt::Unchecked);
    }

    // The rows keep their height whichever file is the original, so the
    // lock is drawn whole on its row after "Set as Original File" (chosen
    // from the row's menu) as before it.
    void SetWindowRowsKeepTheirHeightForTheLock()
    {
        QVERIFY(WriteTimedTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        SCA_DupSet* set = SetWith(report, "keep;1.txt");
        set->SelectNewestDuplicates();
        SCA_DupSetDlg window(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), report, set);
        window.FillDialog();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTreeWidget* list = window.GetFileList();
        QCOMPARE(list->topLevelItemCount(), 3);
        auto lockIsWhole = [list](int row) {
            QTreeWidgetItem* item = list->topLevelItem(row);
            QStyleOptionViewItem option;
            option.initFrom(list);
            option.rect = list->visualItemRect(item);
            option.rect.setLeft(list->header()->sectionViewportPosition(0));
            option.rect.setWidth(list->header()->sectionSize(0));
            option.features |= QStyleOptionViewItem::HasDecoration;
            option.decorationSize = QSize(16, 16);
            const QRect lock = list->style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, list);
            return !item->icon(0).isNull() && list->visualItemRect(item).contains(lock) && lock.height() >= 16;
        };
        QVERIFY(lockIsWhole(0));
        const int height = list->visualItemRect(list->topLevelItem(0)).height();
        QTreeWidgetItem* chosen = list->topLevelItem(2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(chosen).center());
        QVERIFY(chosen->isSelected());
        {
            gui_test::MenuEntryPicker pick("Set as Original File");
            QContextMenuEvent event(QContextMenuEvent::Mouse, list->visualItemRect(chosen).center(),
                                    list->viewport()->mapToGlobal(list->visualItemRect(chosen).center()));
            QApplication::sendEvent(list->viewport(), &event);
        }
        QCOMPARE(set->GetOriginalFile(), SCA_DupSetDlg::FileOf(list->topLevelItem(2)));
        QVERIFY(list->topLevelItem(0)->data(0, Qt::CheckStateRole).isValid());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(list->visualItemRect(list->topLevelItem(i)).height(), height);
        QVERIFY(lockIsWhole(2));
    }

    // "Set as Original File", the newest-first reordering, and marks that
    // no way of closing takes back.
    void SetWindowOriginal()
    {
        QVERIFY(WriteTimedTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        SCA_DupSet* set = SetWith(report, "keep;1.txt");
        set->SelectOldestDuplicates();
        SCA_DupSetDlg window(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), report, set);
        window.FillDialog();
        window.show();
        QTreeWidget* list = window.GetFileList();
        // Newest first: the original is the newest file (its line end shown
        // escaped, as every name is shown).
        QVERIFY(list->topLevelItem(0)->text(1).endsWith("newer\\n3.txt"));
        SCA_DupFile* former = set->GetOriginalFile();
        QTreeWidgetItem* row = list->topLevelItem(2);
        SCA_DupFile* chosen = SCA_DupSetDlg::FileOf(row);
        QVERIFY(chosen->GetSelected());
        list->setCurrentItem(row);
        window.SetOriginalFile();
        QCOMPARE(set->GetOriginalFile(), chosen);
        QVERIFY(!chosen->GetSelected());
        QVERIFY(former->GetSelected());

        window.SelectNewestDuplicates();
        QCOMPARE(list->topLevelItemCount(), 3);
        QVERIFY(list->topLevelItem(0)->text(1).endsWith("keep;1.txt"));
        QVERIFY(!list->topLevelItem(0)->icon(0).isNull());
        QVERIFY(!list->topLevelItem(0)->data(0, Qt::CheckStateRole).isValid());
        QCOMPARE(list->topLevelItem(1)->checkState(0), Qt::Checked);
        QVERIFY(list->topLevelItem(1)->text(1).endsWith("new'2.txt"));
        QCOMPARE(set->GetSelectedFileCount(), 2u);

        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.UpdateDupSet(), 1);
        QCOMPARE(set->GetSelectedFileCount(), 2u);
        // Owners are read from the files' metadata: this user's name.
        char me[260];
        QVERIFY(SCA_GetUserName(me, sizeof(me)));
        QCOMPARE(list->topLevelItem(0)->text(2), QString(me));
    }

    // The destination of a move: refused while it is no existing
    // directory (close refused, Escape ends in no action), a browsed or
    // typed existing one stored whole.
    void SetWindowDestination()
    {
        QVERIFY(WriteTimedTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        SCA_DupSet* set = SetWith(report, "x.dat");
        set->SelectNewestDuplicates();
        SCA_DupSetDlg window(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), report, set);
        window.FillDialog();
        window.show();
        QComboBox* combo = window.GetActionCombo();
        QCOMPARE(combo->count(), 7);
        QCOMPARE(combo->currentText(), QString("Select an Action to Perform"));
        QVERIFY(!window.GetValueField()->isEnabled());
        combo->setCurrentIndex(combo->findText("Compress and Move To"));
        QCOMPARE(set->GetActionType(), 5u);
        QVERIFY(window.GetValueField()->isEnabled());
        QVERIFY(window.GetBrowseButton()->isEnabled());

        // The close button with an empty field, then a missing directory.
        const char* kEmpty = "Enter a destination directory to move duplicates to.";
        const char* kMissing = "The specified destination directory does not exist.\n"
                               "Enter an existing destination directory to move duplicates to.";
        for (auto [text, expected] :
             {std::pair<QString, const char*>{"", kEmpty},
              std::pair<QString, const char*>{QString::fromStdString(Path("nowhere")), kMissing},
              std::pair<QString, const char*>{QString::fromStdString(Path("c/x.dat")), kMissing}}) {
            window.GetValueField()->setText(text);
            gui_test::ModalAnswer answer(gui_test::ModalAnswer::Press(QMessageBox::Ok));
            window.close();
            QVERIFY(answer.Answered());
            QCOMPARE(answer.Text(), QString(expected));
            QVERIFY(window.isVisible());
        }
        // Escape closes without the check; the run's end turns the move
        // into no action.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.UpdateDupSet(), 0);
        QCOMPARE(set->GetActionType(), SCA_NONE);
        QCOMPARE(QString(set->GetActionValue()), QString());

        // An existing directory typed with a trailing slash is stored
        // normalised and the close goes through.
        window.show();
        combo->setCurrentIndex(combo->findText("Move Duplicates To Directory"));
        window.GetValueField()->setText(QString::fromStdString(Path("a/")));
        window.close();
        QVERIFY(!window.isVisible());
        QCOMPARE(QString(set->GetActionValue()), QString::fromStdString(Path("a")));
        QCOMPARE(window.UpdateDupSet(), 1);
        QCOMPARE(set->GetActionType(), 3u);

        // Delete needs no destination: the value goes.
        combo->setCurrentIndex(combo->findText("Delete All Duplicate Files"));
        QVERIFY(!window.GetValueField()->isEnabled());
        QCOMPARE(window.UpdateDupSet(), 1);
        QCOMPARE(QString(set->GetActionValue()), QString());
    }

    // A stored destination longer than 260 characters comes back whole;
    // typed text beyond the value's 4095 bytes is refused.
    void SetWindowLongDestination()
    {
        QVERIFY(WriteTimedTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        SCA_DupSet* set = SetWith(report, "x.dat");
        set->SelectNewestDuplicates();
        std::string deep = m_fx.Root();
        while (deep.size() < 1500)
            deep += "/" + std::string(200, 'd');
        QVERIFY(SCA_CreateDirectory(deep.c_str()));
        set->SetActionType(3);
        set->SetActionValue(deep.c_str());
        SCA_DupSetDlg window(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), report, set);
        window.FillDialog();
        window.show();
        QCOMPARE(window.GetValueField()->text(), QString::fromStdString(deep));
        QCOMPARE(window.UpdateDupSet(), 1);
        QCOMPARE(std::string(set->GetActionValue()), deep);

        // Typed past the value's 4095 bytes, the text is taken whole: the
        // close refuses it.
        window.GetValueField()->setText(QString());
        window.GetValueField()->setFocus();
        QTest::keyClicks(window.GetValueField(), QString(4095, 'e'));
        QCOMPARE(window.GetValueField()->text().size(), 4095);
        QTest::keyClicks(window.GetValueField(), "e");
        QCOMPARE(window.GetValueField()->text().size(), 4096);
    }

    void SetWindowRefusesATooLongDestination_data()
    {
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<bool>("fits");
        QTest::newRow("typed at the bound") << false << true;
        QTest::newRow("pasted at the bound") << true << true;
        QTest::newRow("typed one byte over") << false << false;
        QTest::newRow("pasted one byte over") << true << false;
    }

    // A destination of the value's 4095 bytes, in two-byte characters, is
    // stored whole on close. One byte more is taken whole, typed or
    // pasted, and the close refuses it with a message naming the field, its
    // bound and the text's bytes, the window staying open with the text;
    // shortened by one character, the close stores it.
    void SetWindowRefusesATooLongDestination()
    {
        QFETCH(bool, pasted);
        QFETCH(bool, fits);
        QVERIFY(WriteTimedTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        SCA_DupSet* set = SetWith(report, "x.dat");
        set->SelectNewestDuplicates();
        // A directory of 4092 bytes; under it "é" (4095 bytes) and "a".
        const std::string e = "\xC3\xA9";
        std::string base = m_fx.Root();
        while (base.size() + 203 <= 4092) {
            base += "/";
            for (int i = 0; i < 100; ++i)
                base += e;
        }
        base += "/" + std::string(4091 - base.size(), 'd');
        QCOMPARE(base.size(), std::size_t(4092));
        const std::string atBound = base + "/" + e;
        const std::string shortened = base + "/a";
        QVERIFY(SCA_CreateDirectory(atBound.c_str()));
        QVERIFY(SCA_CreateDirectory(shortened.c_str()));
        const std::string text = fits ? atBound : shortened + e;
        QCOMPARE(text.size(), std::size_t(fits ? 4095 : 4096));

        SCA_DupSetDlg window(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), report, set);
        window.FillDialog();
        window.show();
        QComboBox* combo = window.GetActionCombo();
        combo->setCurrentIndex(combo->findText("Move Duplicates To Directory"));
        SCA_StoredTextEdit* field = window.GetValueField();
        field->setFocus();
        const QString typed = QString::fromStdString(text);
        if (pasted) {
            QGuiApplication::clipboard()->setText(typed);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        } else {
            // Key by key, as a keyboard with these letters types them.
            for (QChar c : typed) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(field, &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(field, &release);
            }
        }
        QCOMPARE(field->text(), typed);
        if (!fits) {
            QString heldWhenTold;
            gui_test::ModalAnswer refusal([&](QWidget* box) {
                heldWhenTold = field->text();
                // The refusal over the window, for a person to look at.
                const char* shots = std::getenv("PELGUI_SHOTS");
                box->grab().save((shots ? QString(shots) : QDir::tempPath()) + "/dupset_destination_too_long.png");
                QTest::mouseClick(qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok), Qt::LeftButton);
            });
            window.close();
            QVERIFY(refusal.Answered());
            QVERIFY2(refusal.Text().contains("\"Destination\" is longer than the report holds: at most 4095 bytes") &&
                         refusal.Text().contains("this one has 4096 bytes"),
                     qPrintable(refusal.Text()));
            QCOMPARE(heldWhenTold, typed);
            QVERIFY(window.isVisible());
            QCOMPARE(field->text(), typed);
            QCOMPARE(QString(set->GetActionValue()), QString());
            field->end(false);
            QTest::keyClick(field, Qt::Key_Backspace);
        }
        window.close();
        QVERIFY(!window.isVisible());
        QCOMPARE(std::string(set->GetActionValue()), fits ? atBound : shortened);
        QCOMPARE(window.UpdateDupSet(), 1);
        QCOMPARE(set->GetActionType(), 3u);
    }

    void SetWindowWholeSignature_data()
    {
        QTest::addColumn<uint>("type");
        QTest::addColumn<int>("width");
        QTest::newRow("SHA-256 as the window opens") << 0u << 0;
        QTest::newRow("SHA-512 in a maximized window") << 7u << 1366;
        QTest::newRow("BLAKE2b in a maximized window") << 6u << 1366;
    }

    // The signature shows whole, all its digits in view at once, and the
    // action entries are not cut.
    void SetWindowWholeSignature()
    {
        QFETCH(uint, type);
        QFETCH(int, width);
        QVERIFY(WriteTimedTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        SCA_DupSet* set = SetWith(report, "x.dat");
        report->SetSignatureType(type);
        const int digits = type == 0 ? 64 : 128;
        QString signature;
        for (int i = 0; i < digits; ++i)
            signature += QChar("0123456789ABCDEF"[(i * 7) % 16]);
        set->SetSignature(signature.toUtf8().constData());
        SCA_DupSetDlg window(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), report, set);
        window.FillDialog();
        window.show();
        if (width)
            window.resize(width, window.height());
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible() && (!width || window.width() == width), kWaitMs);
        QLineEdit* field = window.GetSignatureField();
        QCOMPARE(field->text(), signature);
        // The line edit draws its text inside the style's contents
        // rectangle, 2 pixels in from each side.
        QStyleOptionFrame option;
        option.initFrom(field);
        option.rect = field->rect();
        option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        QVERIFY2(
            contents.width() - 4 >= field->fontMetrics().horizontalAdvance(signature),
            qPrintable(
                QString("%1 for %2").arg(contents.width()).arg(field->fontMetrics().horizontalAdvance(signature))));
        QVERIFY(window.GetActionCombo()->width() >= window.GetActionCombo()->sizeHint().width());
    }

    // Hash signatures of the highlighted files agree with sha256sum, and
    // the signature field shows the set's signature.
    void SetWindowHashes()
    {
        QVERIFY(WriteTimedTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        SCA_DupSet* set = SetWith(report, "keep;1.txt");
        // Oldest first: the two rows hashed are the names without a line
        // break, which sha256sum's list form would need escaped.
        set->SelectNewestDuplicates();
        SCA_DupSetDlg window(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), report, set);
        window.FillDialog();
        window.show();
        QCOMPARE(window.GetSignatureField()->text(), QString(set->GetSignature()));
        QVERIFY(!window.GetSignatureField()->text().isEmpty());
        QTreeWidget* list = window.GetFileList();
        list->topLevelItem(0)->setSelected(true);
        list->topLevelItem(1)->setSelected(true);
        list->setCurrentItem(list->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);

        QByteArray text;
        ModalScript script({[](QWidget* w) {
                                auto* d = qobject_cast<SCA_HashDlg*>(w);
                                d->SetSignatureType(0);
                                d->accept();
                                return true;
                            },
                            ProcessToEnd(),
                            [&](QWidget* w) {
                                auto* d = qobject_cast<SCA_HashResultsDlg*>(w);
                                if (d)
                                    text = d->BuildText();
                                qobject_cast<QDialog*>(w)->reject();
                                return true;
                            }});
        window.HashSignatures();
        QVERIFY(script.AllDone());
        QCOMPARE(text.count('\n'), 2);
        QProcess sha;
        sha.start("sha256sum", {"-c", "-"});
        QVERIFY(sha.waitForStarted());
        sha.write(text);
        sha.closeWriteChannel();
        QVERIFY(sha.waitForFinished());
        QCOMPARE(sha.exitCode(), 0);
    }

    // The results window's set window: the row shows the marks and the
    // action after the run, the counters follow, and the marks stay.
    void OpenSetRefreshesRow()
    {
        QVERIFY(WriteTimedTree());
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QTreeWidget* tree = window->GetDupView();
        QTreeWidgetItem* row = tree->topLevelItem(0);
        SCA_DupSet* set = SCA_DupResultsDlg::SetOf(row);
        tree->setCurrentItem(row);
        const QIcon before = row->icon(0);
        ModalScript script({[](QWidget* w) {
            auto* d = qobject_cast<SCA_DupSetDlg*>(w);
            d->SelectNewestDuplicates();
            d->GetActionCombo()->setCurrentIndex(d->GetActionCombo()->findText("Delete All Duplicate Files"));
            d->reject();
            return true;
        }});
        window->OpenSet();
        QVERIFY(script.AllDone());
        QCOMPARE(SCA_DupResultsDlg::SetOf(tree->topLevelItem(0)), set);
        QCOMPARE(set->GetActionType(), 2u);
        QCOMPARE(report->GetSelectedFiles(), set->GetFileCount() - 1);
        QVERIFY(
            window->GetSelectedLabel()->text().startsWith(QString("Selected: %1 File").arg(set->GetFileCount() - 1)));
        QVERIFY(row->icon(0).pixmap(16).toImage() != before.pixmap(16).toImage());
        QCOMPARE(row->icon(2).pixmap(16).toImage(), QIcon(":/images/file_delete_16px.png").pixmap(16).toImage());
        QCOMPARE(row->text(3), QString("Delete"));

        // A set whose files end all unmarked shows the plain set icon.
        ModalScript clear({[](QWidget* w) {
            qobject_cast<SCA_DupSetDlg*>(w)->UnselectAllFiles();
            qobject_cast<QDialog*>(w)->reject();
            return true;
        }});
        window->OpenSet();
        QVERIFY(clear.AllDone());
        QCOMPARE(row->icon(0).pixmap(16).toImage(), before.pixmap(16).toImage());
        QCOMPARE(report->GetSelectedFiles(), 0u);

        // The action taken away in the set window: the text goes with the
        // icon.
        ModalScript none({[](QWidget* w) {
            auto* d = qobject_cast<SCA_DupSetDlg*>(w);
            d->GetActionCombo()->setCurrentIndex(0);
            d->reject();
            return true;
        }});
        window->OpenSet();
        QVERIFY(none.AllDone());
        char text[260] = "";
        set->BuildActionTypeDescr(report->GetPathHash(), text, sizeof(text));
        QCOMPARE(row->text(3), QString::fromUtf8(text));
        QCOMPARE(row->icon(2).pixmap(16).toImage(),
                 QIcon(set->GetActionType() == SCA_NONE ? ":/images/ask_16px.png" : ":/images/file_delete_16px.png")
                     .pixmap(16)
                     .toImage());
    }

    // An action from the toolbar leaves the highlighted rows highlighted
    // and the tree where it was scrolled to, so a second action goes to the
    // same sets; the rows show their new action.
    void ActionsKeepHighlightAndScroll()
    {
        std::vector<ResultsFixture::File> files;
        for (int i = 0; i < 80; ++i) {
            const std::string content(1000 + i, static_cast<char>('a' + i % 26));
            files.push_back({"p/" + std::to_string(i) + ".txt", content, 10, 1});
            files.push_back({"q/" + std::to_string(i) + ".txt", content, 20, 1});
        }
        QVERIFY(m_fx.Write(files));
        SCA_DupReport* report = m_fx.Search(false);
        QVERIFY(report);
        auto window = Open(report);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(*window), kWaitMs);
        QTreeWidget* tree = window->GetDupView();
        QCOMPARE(tree->topLevelItemCount(), 80);
        QTreeWidgetItem* first = tree->topLevelItem(60);
        QTreeWidgetItem* second = tree->topLevelItem(62);
        tree->scrollToItem(first, QAbstractItemView::PositionAtCenter);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(first).center());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, tree->visualItemRect(second).center());
        QCOMPARE(tree->selectedItems().size(), 2);
        const int scrolled = tree->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        SCA_DupSet* sets[2] = {SCA_DupResultsDlg::SetOf(first), SCA_DupResultsDlg::SetOf(second)};

        MenuEntry(*window, "Actions", "Delete All Duplicate Files")->trigger();
        QCOMPARE(tree->verticalScrollBar()->value(), scrolled);
        QList<QTreeWidgetItem*> highlighted = tree->selectedItems();
        QCOMPARE(highlighted.size(), 2);
        QCOMPARE(SCA_DupResultsDlg::SetOf(highlighted.value(0)), sets[0]);
        QCOMPARE(SCA_DupResultsDlg::SetOf(highlighted.value(1)), sets[1]);
        QCOMPARE(highlighted.value(0)->text(3), QString("Delete"));

        MenuEntry(*window, "Actions", "Compress Duplicate Files")->trigger();
        int compressed = 0;
        for (auto& s : *report->GetSetList())
            compressed += s.element->GetActionType() == 4u ? 1 : 0;
        QCOMPARE(compressed, 2);
        QCOMPARE(sets[0]->GetActionType(), 4u);
        QCOMPARE(sets[1]->GetActionType(), 4u);
        QCOMPARE(tree->verticalScrollBar()->value(), scrolled);
    }
};

PELMR_GUI_TEST_MAIN(ResultsActionsTest)
#include "ResultsActionsTest.moc"
