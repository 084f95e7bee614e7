// Return in the command dialogs, as a user presses it without first
// choosing a button: it presses the button that has the keyboard focus, or
// else the dialog's Ok (its Save, Search or Select), as every dialog of the
// client does. Each row is one dialog opened over the commands of a saved
// configuration; Return is pressed where the focus is put, and the dialog's
// end is checked.
#include "DupDialogFixture.h"

#include "SCA_CommandSelectDlg.h"
#include "SCA_DupAction.h"
#include "SCA_DupActionDlg.h"
#include "SCA_DupCommandDlg.h"
#include "SCA_DupDlg.h"
#include "SCA_DupSaveReportDlg.h"
#include "SCA_InputsWidget.h"
#include "SCA_ToolButton.h"

#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// Where the keyboard focus is put before Return.
enum class Focus { Field, Cancel };

// A dialog of the table: made over the fixture, with the widget that takes
// the focus for a Return meant for Ok and its Cancel button.
struct Made {
    std::unique_ptr<QDialog> dialog;
    QWidget* field = nullptr;
    QAbstractButton* cancel = nullptr;
};

QAbstractButton* ButtonOf(QDialog* dialog, const QString& text)
{
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class ReturnKeyTest : public QObject {
    Q_OBJECT

private:
    gui_test::DupDialogFixture m_fx;
    QTemporaryDir m_dir;

    Made Make(const QString& which)
    {
        Made m;
        SCA_DupCommand* photos = m_fx.Command("Photos");
        if (which == "search options") {
            auto* d = new SCA_DupCommandDlg(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), photos);
            d->FillDialog(photos);
            m.dialog.reset(d);
            m.field = d->findChild<QTreeWidget*>();
        } else if (which == "removal-action editor") {
            SCA_DupAction* action = nullptr;
            photos->GetActionList()->GetItemByPos(0, &action);
            auto* d = new SCA_DupActionDlg(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), action);
            d->FillDialog();
            m.dialog.reset(d);
            m.field = d->GetValueEdit();
        } else if (which == "command picker") {
            auto* d = new SCA_CommandSelectDlg(nullptr, m_fx.User());
            d->UpdateDialog();
            d->SelectCommand(photos->GetId());
            m.dialog.reset(d);
            m.field = d->findChild<QTreeWidget*>();
        } else if (which == "save dialog") {
            auto* d = new SCA_DupSaveReportDlg(nullptr, m_fx.Product(), m_fx.User(), 0);
            d->InitDialog(nullptr);
            gui_test::Choose(d->GetFormatCombo(), "HTML Format");
            d->GetFileName()->setText(m_dir.filePath("saved.html"));
            m.dialog.reset(d);
            m.field = d->GetFileName();
        } else if (which == "search dialog") {
            auto* d = new SCA_DupDlg(nullptr, m_fx.Product(), m_fx.User(), m_fx.Gui(), photos, 1);
            d->FillDialog(photos);
            m.dialog.reset(d);
            m.field = d->findChild<QTreeWidget*>();
        }
        if (m.dialog)
            m.cancel = ButtonOf(m.dialog.get(), "Cancel");
        return m;
    }

private slots:
    void init() { QVERIFY(m_fx.Init()); }

    void ReturnPressesTheFocusedButtonOrOk_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("result");
        for (const char* d :
             {"search options", "removal-action editor", "command picker", "save dialog", "search dialog"}) {
            QTest::newRow(qPrintable(QString("%1, in a field").arg(d)))
                << QString(d) << int(Focus::Field) << int(QDialog::Accepted);
            QTest::newRow(qPrintable(QString("%1, on Cancel").arg(d)))
                << QString(d) << int(Focus::Cancel) << int(QDialog::Rejected);
        }
    }

    void ReturnPressesTheFocusedButtonOrOk()
    {
        QFETCH(QString, dialog);
        QFETCH(int, focus);
        QFETCH(int, result);
        Made m = Make(dialog);
        QVERIFY(m.dialog);
        QVERIFY(m.field);
        QVERIFY(m.cancel);
        QWidget* target = Focus(focus) == Focus::Field ? m.field : static_cast<QWidget*>(m.cancel);
        gui_test::WindowAnswers press({{m.dialog->metaObject()->className(), [target](QWidget*) {
                                            target->setFocus(Qt::OtherFocusReason);
                                            QTest::keyClick(target, Qt::Key_Return);
                                        }}});
        const int ended = m.dialog->exec();
        QCOMPARE(press.Seen().size(), 1);
        QCOMPARE(press.Unexpected(), QStringList());
        QCOMPARE(ended, result);
        // The picker's Return chose the command its row shows.
        if (dialog == "command picker" && ended == QDialog::Accepted) {
            SCA_ULONG id = SCA_NONE;
            char name[SCA_NAME_SIZE] = {};
            QCOMPARE(static_cast<SCA_CommandSelectDlg*>(m.dialog.get())->GetData(&id, name, sizeof(name)), 1);
            QCOMPARE(QString(name), QString("Photos"));
        }
    }
};

PELMR_GUI_TEST_MAIN(ReturnKeyTest)
#include "ReturnKeyTest.moc"
