// Pieces of the reports dialog's tests: a server whose store holds reports of
// real searches, a reports dialog on it as the client builds one, and a
// helper that answers every modal window an operation opens, in turn, while
// leaving progress dialogs to run.
#pragma once

#include "ClientTestSupport.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReportIndex.h"
#include "SCA_DupReportsDlg.h"
#include "SCA_WorkDlg.h"
#include "SPP_Config.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace reports_test {

using namespace client_test;

// What one answered window was.
struct Seen {
    QString title;
    QString text;
    QString className;
};

// Answers modal windows one after the other with the given actions while
// op runs; a window beyond the list is rejected and recorded. Progress
// dialogs are left alone, and so is the modal window op starts from (a
// dialog the test shows): it is active again whenever op waits with no
// window of its own up, and is no window op opened.
class Answers : public QObject {
public:
    using Action = std::function<void(QWidget*)>;

    std::vector<Seen> Run(const std::function<void()>& op, std::vector<Action> actions)
    {
        m_actions = std::move(actions);
        m_next = 0;
        m_seen.clear();
        m_done.clear();
        m_done.push_back(QApplication::activeModalWidget());
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { Poll(); });
        timer.start();
        op();
        timer.stop();
        return m_seen;
    }

    static Action Press(QMessageBox::StandardButton button)
    {
        return [button](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                if (QAbstractButton* b = box->button(button))
                    b->click();
        };
    }
    static Action Ok() { return Press(QMessageBox::Ok); }
    static Action Reject()
    {
        return [](QWidget* w) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        };
    }
    static Action Accept()
    {
        return [](QWidget* w) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->accept();
        };
    }
    // A file dialog given a name (or several quoted names) in its directory.
    static Action Choose(const QString& directory, const QString& names)
    {
        return [directory, names](QWidget* w) {
            auto* fd = qobject_cast<QFileDialog*>(w);
            if (!fd)
                return;
            fd->setDirectory(directory);
            if (auto* edit = fd->findChild<QLineEdit*>("fileNameEdit"))
                edit->setText(names);
            QMetaObject::invokeMethod(fd, "accept");
        };
    }
    static Action ChooseDir(const QString& directory)
    {
        return [directory](QWidget* w) {
            auto* fd = qobject_cast<QFileDialog*>(w);
            if (!fd)
                return;
            fd->setDirectory(directory);
            if (auto* edit = fd->findChild<QLineEdit*>("fileNameEdit"))
                edit->setText(directory);
            QMetaObject::invokeMethod(fd, "accept");
        };
    }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A window its answer left open fails the test instead of hanging it.
        if (modal && modal == m_last && m_answered.elapsed() > 15000) {
            QTest::qFail("A modal window stayed open after its answer", __FILE__, __LINE__);
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            return;
        }
        // A window answered before (a dialog active again once the window it
        // opened has closed) is not a new one.
        bool answered = false;
        for (const QPointer<QWidget>& w : m_done)
            answered = answered || (w && w.data() == modal);
        if (!modal || answered || qobject_cast<SCA_WorkDlg*>(modal) || !modal->isVisible())
            return;
        m_done.push_back(modal);
        m_last = modal;
        m_answered.start();
        Seen seen{modal->windowTitle(), QString(), modal->metaObject()->className()};
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            seen.text = box->text();
        m_seen.push_back(seen);
        if (m_next < m_actions.size())
            m_actions[m_next++](modal);
        else if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
    }

    std::vector<Action> m_actions;
    size_t m_next = 0;
    std::vector<Seen> m_seen;
    QPointer<QWidget> m_last;
    QList<QPointer<QWidget>> m_done;
    QElapsedTimer m_answered;
};

// The server's configuration pair and a client profile, as the client holds
// them, and a reports dialog over them.
struct DialogSet {
    explicit DialogSet(SCA_PelimorInterface* server, const char* confName = "pelmr")
        : params("Params"), serverConfig(136), serverUser(&serverConfig, &params), clientConfig(136),
          clientUser(&clientConfig, &params)
    {
        server->GetProductConfig(&serverConfig);
        server->GetUserConfig(&serverConfig, &serverUser);
        dialog = std::make_unique<SCA_DupReportsDlg>(nullptr, &serverConfig, &serverUser, &clientUser, &params,
                                                     confName, server, "fixture-host");
    }
    SCA_ConfigObj params;
    SPP_Config serverConfig;
    SCA_DupConfigUser serverUser;
    SPP_Config clientConfig;
    SCA_DupConfigUser clientUser;
    std::unique_ptr<SCA_DupReportsDlg> dialog;
};

// Runs a saved command to its report; the number of reports the server then
// lists, or -1.
inline int RunSearch(Server& server, SCA_ULONG commandId, int expectedReports)
{
    SCA_PelimorInterface* client = server.Client();
    if (!client)
        return -1;
    // One task per command: the next search starts once the last has ended.
    auto idle = [client, commandId] {
        SCA_ULONG status = 0, task = 0;
        return client->GetCommandStatus(commandId, &status, &task) && status != 11 && status != 12 && status != 14;
    };
    if (!QTest::qWaitFor(idle, 60000))
        return -1;
    SCA_ULONG taskId = 0;
    if (!client->StartCommand(commandId, 0, 0, &taskId))
        return -1;
    SPP_Config config(136);
    SCA_DupConfigUser user(&config, nullptr);
    SCA_DupReportIndex index(&config, &user, nullptr);
    int count = -1;
    (void)QTest::qWaitFor(
        [&] {
            SCA_ULONG status = 0;
            if (client->GetReportIndex(0, &status, &index))
                count = static_cast<int>(index.Count());
            return count >= expectedReports;
        },
        60000);
    (void)QTest::qWaitFor(idle, 60000);
    return count;
}

// The texts of one column of the dialog's rows.
inline QStringList Column(SCA_DupReportsDlg* dialog, int column)
{
    QStringList texts;
    QTreeWidget* view = dialog->GetReportsView();
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        texts << view->topLevelItem(i)->text(column);
    return texts;
}

// Makes the row with the given command label current and selected (others
// cleared unless add).
inline QTreeWidgetItem* SelectRow(SCA_DupReportsDlg* dialog, const QString& label, int nth = 0, bool add = false)
{
    QTreeWidget* view = dialog->GetReportsView();
    if (!add)
        view->clearSelection();
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = view->topLevelItem(i);
        if (row->text(3) == label && nth-- == 0) {
            view->setCurrentItem(row, 0, add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect);
            row->setSelected(true);
            return row;
        }
    }
    return nullptr;
}

// Clicks a button whose menu opens on the press, then the entry of that
// text once the menu shows; what the entry opens has ended when this
// returns. False when the menu did not show or lacks the entry.
inline bool ClickMenuEntry(QToolButton* button, const QString& text)
{
    if (!button || !button->menu())
        return false;
    bool clicked = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&poll, &clicked, text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        QAction* entry = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == text && a->isEnabled())
                entry = a;
        if (!entry) {
            menu->close();
            return;
        }
        clicked = true;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    });
    poll.start();
    QTest::mouseClick(button, Qt::LeftButton);
    return clicked;
}

} // namespace reports_test
