// Shared pieces of the command dialog tests: a user configuration with real
// commands saved into the private data root and loaded back, the dialogs'
// way of reading it again after they stored into it, and small helpers that
// act on controls as a user does.
#pragma once

#include "GuiTestSupport.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupAction.h"
#include "SCA_DupCommand.h"
#include "SCA_DupConfigUser.h"
#include "SCA_SearchRuleExt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_ToolButton.h"
#include "SPP_Config.h"
#include "SPP_Product.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>

namespace gui_test {

class DupDialogFixture {
public:
    // Saves a configuration with three commands and loads it into User():
    // "Photos" (two directories, a file, two excluded directories, an
    // extension rule, two actions, the second with a rule, a JSON save
    // format), "Music" and "Backups".
    bool Init()
    {
        SCA_ULONG err = 0;
        m_product = std::make_unique<SPP_Config>(SPP_PRODUCT_SERVER);
        if (!m_product->Init("pelmr", &err))
            return false;
        SCA_DupConfigUser original(m_product.get(), nullptr);
        if (!original.Init(m_product.get(), nullptr))
            return false;
        SCA_SearchRuleFactory factory(&original, 1);
        SCA_DupCommand photos(&original);
        photos.SetName("Photos");
        photos.AddInput(SCA_DUP_INPUT_DIR, "/home/user/Pictures");
        photos.AddInput(SCA_DUP_INPUT_DIR, "/mnt/data/photos");
        photos.AddInput(SCA_DUP_INPUT_FILE, "/home/user/cover.jpg");
        photos.GetExcludeDirs()->Clear();
        photos.GetExcludeDirs()->AddField("/home/user/.cache", "", 0);
        photos.GetExcludeDirs()->AddField("$Recycle.Bin", "", 0);
        SCA_SearchRule* rule = nullptr;
        if (!photos.GetSearchRules()->AddRule(&factory, SCA_RULE_EXTENSIONS, &rule, SCA_NONE, SCA_NONE))
            return false;
        static_cast<SCA_SearchRuleExt*>(rule)->SetExtData("jpg;png");
        SCA_DupAction* move = nullptr;
        if (!photos.AddAction(&move))
            return false;
        move->SetActionType(SCA_DUP_ACTION_MOVE);
        move->SetActionValue("/srv/duplicates");
        SCA_DupAction* remove = nullptr;
        if (!photos.AddAction(&remove))
            return false;
        remove->SetOriginalMode(SCA_DUP_ORIGINAL_LOCATION);
        remove->SetOriginalLocation("/home/user/Pictures");
        remove->SetActionType(SCA_DUP_ACTION_DELETE);
        remove->SetSelectMode(1);
        if (!remove->GetSelectRules()->AddRule(&factory, SCA_RULE_EXTENSIONS, &rule, SCA_NONE, SCA_NONE))
            return false;
        static_cast<SCA_SearchRuleExt*>(rule)->SetExtData("png");
        photos.SetSaveReport(1);
        photos.SetSaveReportFormat(14);
        photos.SetSaveReportFile("/home/user/reports");
        photos.SetReportTitle("Holiday photos");
        SCA_ULONG id = 0;
        if (!original.GetCommandList()->AddCommand(&photos, &id))
            return false;
        for (const char* name : {"Music", "Backups"}) {
            SCA_DupCommand other(&original);
            other.SetName(name);
            other.AddInput(SCA_DUP_INPUT_DIR, "/srv/share");
            if (!original.GetCommandList()->AddCommand(&other, &id))
                return false;
        }
        if (!original.SaveConfig(&err))
            return false;
        m_user = Load();
        return m_user != nullptr;
    }

    // A fresh user configuration read from the file.
    std::unique_ptr<SCA_DupConfigUser> Load()
    {
        auto user = std::make_unique<SCA_DupConfigUser>(m_product.get(), nullptr);
        SCA_ULONG err = 0;
        if (!user->Init(m_product.get(), nullptr) || !user->LoadConfig(m_product.get(), &err))
            return nullptr;
        return user;
    }

    // Saves User() and reads it back into a fresh configuration.
    std::unique_ptr<SCA_DupConfigUser> SaveAndReload()
    {
        SCA_ULONG err = 0;
        if (!m_user->SaveConfig(&err))
            return nullptr;
        return Load();
    }

    SCA_DupCommand* Command(const char* name) { return Command(m_user.get(), name); }
    static SCA_DupCommand* Command(SCA_DupConfigUser* user, const char* name)
    {
        SCA_DupCommand* command = nullptr;
        return user && user->GetCommand(name, &command) ? command : nullptr;
    }

    // The stored form of a command.
    static std::unique_ptr<SCA_ConfigObj> Keys(SCA_DupCommand* command)
    {
        auto obj = std::make_unique<SCA_ConfigObj>("Command");
        command->Serialize(obj.get());
        return obj;
    }

    SPP_Config* Product() { return m_product.get(); }
    SCA_DupConfigUser* User() { return m_user.get(); }
    SCA_ConfigObj* Gui() { return &m_gui; }

private:
    std::unique_ptr<SPP_Config> m_product;
    std::unique_ptr<SCA_DupConfigUser> m_user;
    SCA_ConfigObj m_gui{"GuiConfig"};
};

// Answers the modal windows that open one after another (a dialog, then the
// message its answer brings up), each with the next action. Windows that
// were open already when it was made are left to their own answers.
class ModalSequence : public QObject {
public:
    explicit ModalSequence(QList<ModalAnswer::Action> actions, int waitMs = 5000)
        : m_actions(std::move(actions)), m_waitMs(waitMs)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isModal())
                m_open.append(w);
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }

    int Answered() const { return static_cast<int>(m_texts.size()); }
    // The text of each answered window (a message box's text, else empty).
    QString Text(int i) const { return m_texts.value(i); }
    QString Title(int i) const { return m_titles.value(i); }

private:
    void Poll()
    {
        if (m_texts.size() >= m_actions.size()) {
            m_timer.stop();
            return;
        }
        // A window that is up is answered even when the wait is over: a
        // loaded machine may poll late, and an unanswered window would hang.
        QWidget* modal = QApplication::activeModalWidget();
        bool fresh = modal && !(m_last == modal && modal->isVisible());
        for (const QPointer<QWidget>& w : m_open)
            if (w == modal)
                fresh = false;
        if (!fresh) {
            if (m_clock.elapsed() > m_waitMs)
                m_timer.stop();
            return;
        }
        m_last = modal;
        auto* box = qobject_cast<QMessageBox*>(modal);
        m_texts.append(box ? box->text() : QString());
        m_titles.append(modal->windowTitle());
        m_actions[m_texts.size() - 1](modal);
    }

    QList<ModalAnswer::Action> m_actions;
    int m_waitMs;
    QList<QPointer<QWidget>> m_open;
    QPointer<QWidget> m_last;
    QStringList m_texts;
    QStringList m_titles;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// --- Acting on controls as a user does.

inline void Click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// Replaces the edit's text by typing: select all, then the keys.
inline void Type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Picks the entry with that text; false when the combo has none.
inline bool Choose(QComboBox* combo, const QString& text)
{
    int index = combo->findText(text);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}

// Answers the next directory chooser with that directory (empty: cancel).
inline ModalAnswer::Action ChooseDirectory(const QString& dir)
{
    return [dir](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        QVERIFY(d);
        if (dir.isEmpty()) {
            d->reject();
            return;
        }
        if (d->fileMode() == QFileDialog::Directory) {
            // The dialog's own folder is its answer when no name is typed.
            // selectFile would put the name into the name field, but leaves
            // the field as it is once the shown dialog has given it the focus,
            // which depends on when the window manager activates the window.
            d->setDirectory(dir);
            if (auto* name = d->findChild<QLineEdit*>("fileNameEdit"))
                name->clear();
        } else {
            d->selectFile(dir);
        }
        static_cast<QDialog*>(d)->accept();
    };
}

} // namespace gui_test
