// The editors of a search command, each opened and accepted as a user
// accepts it (a double click on a row, a click on Ok), over a command whose
// every stored text is one hostile text: its title, save file, mail address
// and subject, inputs, excluded directories, rules (names and values) and
// removal actions (places and their rules). Accepted unchanged, every
// editor gives the command back as it was, byte for byte; with one field
// changed, that field alone. A picture of each editor, for two of the texts,
// goes to the build tree's hostile_names directory.
#include "DupDialogFixture.h"
#include "HostileStoredTexts.h"

#include "ConfigTreeDiff.h"
#include "SCA_DupActionDlg.h"
#include "SCA_DupCommandDlg.h"
#include "SCA_DupCommandTabO.h"
#include "SCA_DupDlg.h"
#include "SCA_SearchRuleText.h"
#include "SCA_SearchRules.h"
#include "SCA_StoredTextEdit.h"

#include <QDir>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <vector>

using gui_test::WindowAnswers;
using pelmr_test::HostileName;
using pelmr_test::HostileStoredTexts;

namespace {

QAbstractButton* ButtonOf(QWidget* window, const QString& text)
{
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

void ClickButton(QWidget* window, const QString& text)
{
    if (QAbstractButton* b = ButtonOf(window, text))
        gui_test::Click(b);
    else
        QTest::qFail(qPrintable("no button " + text), __FILE__, __LINE__);
}

// A double click on each row of the list, as a user opens each entry's
// editor in turn.
void OpenEachRow(QTreeWidget* list)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        list->scrollToItem(row);
        const QPoint at = list->visualItemRect(row).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
}

// The page of the options dialog, shown with a click on its row.
QWidget* ShowPage(SCA_DupCommandDlg* dialog, const char* name)
{
    auto* pages = dialog->findChild<QTreeWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; pages && i < pages->topLevelItemCount(); ++i)
        if (pages->topLevelItem(i)->text(1) == name)
            QTest::mouseClick(pages->viewport(), Qt::LeftButton, {},
                              pages->visualItemRect(pages->topLevelItem(i)).center());
    return dialog->GetTab(name);
}

// A rule of the type whose value is the text, named with the text.
bool AddTextRule(SCA_SearchRuleList* list, SCA_DupConfigUser* user, const std::string& text)
{
    SCA_SearchRuleFactory factory(user, 1);
    SCA_SearchRule* rule = nullptr;
    if (!list->AddRule(&factory, SCA_RULE_FILE_NAME, &rule, SCA_NONE, SCA_NONE) || !rule)
        return false;
    rule->SetRuleName(text.c_str());
    return static_cast<SCA_SearchRuleText*>(rule)->SetValue(text.c_str()) != 0;
}

} // namespace

class UnchangedEditorsTest : public QObject {
    Q_OBJECT

private:
    gui_test::DupDialogFixture m_fx;

    // A command whose every stored text is text.
    SCA_DupCommand* MakeCommand(const std::string& text)
    {
        SCA_DupConfigUser* user = m_fx.User();
        SCA_DupCommand command(user);
        command.SetName("Hostile");
        command.SetReportTitle(text.c_str());
        command.SetSaveReport(1);
        command.SetSaveReportFormat(SPP_REPORT_HTML);
        command.SetSaveReportFile(("/srv/saved/" + text + ".html").c_str());
        command.SetSendReport(1);
        command.SetSendReportAddress(text.c_str());
        command.GetSendReportOptions()->SetSubject(text.c_str());
        command.AddInput(SCA_DUP_INPUT_DIR, ("/srv/in/" + text).c_str());
        command.GetExcludeDirs()->Clear();
        command.GetExcludeDirs()->AddField(("/srv/out/" + text).c_str(), "", 0);
        if (!AddTextRule(command.GetSearchRules(), user, text))
            return nullptr;
        SCA_DupAction* action = nullptr;
        if (!command.AddAction(&action))
            return nullptr;
        action->SetOriginalMode(SCA_DUP_ORIGINAL_LOCATION);
        action->SetOriginalLocation(("/srv/kept/" + text).c_str());
        action->SetActionType(SCA_DUP_ACTION_MOVE);
        action->SetActionValue(("/srv/moved/" + text).c_str());
        if (!AddTextRule(action->GetSelectRules(), user, text))
            return nullptr;
        SCA_ULONG id = 0;
        if (!user->GetCommandList()->AddCommand(&command, &id))
            return nullptr;
        return m_fx.Command("Hostile");
    }

    // The command dialog in save mode, as the client edits a command: its
    // Options opened, every editor under them opened from its row or button
    // and accepted, the options accepted, then Save. edit, when given,
    // changes one field on the way. The answers of the windows, by class.
    QStringList RunEditors(SCA_DupCommand* command, const std::function<void(SCA_DupCommandDlg*)>& edit = {},
                           const QString& shots = {})
    {
        QStringList messages;
        // A picture of the window (or of a page of it), named by its class.
        auto shoot = [shots](QWidget* w, const QString& page = {}) {
            if (shots.isEmpty())
                return;
            QDir().mkpath(QStringLiteral(HOSTILE_NAMES_SHOTS));
            const QString name =
                QString("%1_%2%3.png").arg(w->metaObject()->className(), shots, page.isEmpty() ? "" : "_" + page);
            QVERIFY(w->grab().save(QDir(QStringLiteral(HOSTILE_NAMES_SHOTS)).filePath(name), "PNG"));
        };
        auto ok = [shoot](QWidget* w) {
            shoot(w);
            ClickButton(w, "Ok");
        };
        WindowAnswers answers({
            {"SCA_DupDlg",
             [shoot](QWidget* w) {
                 shoot(w);
                 ClickButton(w, "Options");
                 ClickButton(w, "Save");
             }},
            {"SCA_DupCommandDlg",
             [&edit, shoot](QWidget* w) {
                 auto* d = static_cast<SCA_DupCommandDlg*>(w);
                 auto* general = static_cast<SCA_DupCommandTabO*>(ShowPage(d, "General"));
                 shoot(w, "General");
                 gui_test::Click(general->GetSendOptionsButton());
                 OpenEachRow(ShowPage(d, "Rules")->findChild<QTreeWidget*>());
                 shoot(w, "Rules");
                 OpenEachRow(ShowPage(d, "Exclude")->findChild<QTreeWidget*>());
                 shoot(w, "Exclude");
                 OpenEachRow(ShowPage(d, "Actions")->findChild<QTreeWidget*>());
                 shoot(w, "Actions");
                 if (edit)
                     edit(d);
                 ClickButton(w, "Ok");
             }},
            {"SCA_DupActionDlg",
             [ok](QWidget* w) {
                 OpenEachRow(w->findChild<SCA_SearchRules*>()->findChild<QTreeWidget*>());
                 ok(w);
             }},
            {"SCA_EmailOptionsDlg", ok},
            {"SCA_SearchRuleDlg", ok},
            {"SCA_InputDlg", ok},
            {"QMessageBox",
             [&messages](QWidget* w) {
                 auto* box = static_cast<QMessageBox*>(w);
                 messages << box->text();
                 box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
             }},
        });
        SCA_DupDlg dialog(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), command, 1);
        dialog.FillDialog(command);
        if (dialog.exec() == QDialog::Accepted)
            dialog.UpdateCommand(command);
        else
            messages << "the command dialog was not accepted";
        if (answers.LeftOpen())
            messages << "a window was left open";
        messages << answers.Unexpected();
        const QStringList expected{"SCA_DupDlg",   "SCA_DupCommandDlg", "SCA_EmailOptionsDlg", "SCA_SearchRuleDlg",
                                   "SCA_InputDlg", "SCA_DupActionDlg",  "SCA_SearchRuleDlg"};
        if (answers.Seen() != expected)
            messages << "windows: " + answers.Seen().join(", ");
        return messages;
    }

private slots:
    void init() { QVERIFY(m_fx.Init()); }

    void AcceptedUnchangedGiveBackEveryByte_data()
    {
        QTest::addColumn<QByteArray>("text");
        for (const HostileName& t : HostileStoredTexts())
            QTest::newRow(t.label) << QByteArray::fromStdString(t.bytes);
    }

    void AcceptedUnchangedGiveBackEveryByte()
    {
        QFETCH(QByteArray, text);
        SCA_DupCommand* command = MakeCommand(text.toStdString());
        QVERIFY(command);
        const auto before = gui_test::DupDialogFixture::Keys(command);
        const QString tag = QTest::currentDataTag();
        const QStringList faults =
            RunEditors(command, {}, tag == "Latin1E9" || tag == "RightToLeftMark" ? tag : QString());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
        const auto after = gui_test::DupDialogFixture::Keys(command);
        const std::vector<std::string> changed = pelmr_test::DiffTrees(before.get(), after.get());
        QVERIFY2(changed.empty(), changed.empty() ? "" : changed.front().c_str());
        QVERIFY(before->IsEqualTree(after.get()));
    }

    // One field typed into changes that field alone: the text the field
    // stands for, with what was typed after it.
    void OneChangedFieldChangesItAlone_data()
    {
        QTest::addColumn<QByteArray>("text");
        for (const char* label : {"Latin1E9", "Backslash", "RightToLeftMark", "EscapeWrittenOut"})
            QTest::newRow(label) << QByteArray::fromStdString(pelmr_test::HostileStoredText(label).bytes);
    }

    void OneChangedFieldChangesItAlone()
    {
        QFETCH(QByteArray, text);
        SCA_DupCommand* command = MakeCommand(text.toStdString());
        QVERIFY(command);
        const auto before = gui_test::DupDialogFixture::Keys(command);
        const QStringList faults = RunEditors(command, [](SCA_DupCommandDlg* d) {
            auto* general = static_cast<SCA_DupCommandTabO*>(ShowPage(d, "General"));
            SCA_StoredTextEdit* title = general->GetTitleEdit();
            title->setFocus();
            title->end(false);
            QTest::keyClicks(title, " \\xe8");
        });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
        const auto after = gui_test::DupDialogFixture::Keys(command);
        const std::vector<std::string> changed = pelmr_test::DiffTrees(before.get(), after.get());
        QCOMPARE(changed, std::vector<std::string>{"ReportTitle"});
        QCOMPARE(QByteArray(command->GetReportTitle()), text + " \xe8");
    }
};

PELMR_GUI_TEST_MAIN(UnchangedEditorsTest)
#include "UnchangedEditorsTest.moc"
