// Message boxes show names as they are written: a file name holding markup
// is drawn as its characters, never as bold text, an image or a link.
#include "GuiTestSupport.h"

#include "SCA_FilePropDlg.h"
#include "SCA_Prompt.h"

#include <QLabel>

namespace {

// Opens message boxes and checks that they draw markup in a name as plain characters and that
// Return picks the cautious button. A gui_test::ModalAnswer is set up before each box opens,
// because the opening call returns only after the box has been answered. Where the label matters,
// a callback copies its text or format into locals while the box is up and then presses a button.
// The comparisons run on those locals afterwards.
const QString kMarkedUpName = "<b>bold</b><img src=\"x.png\"><a href=\"http://127.0.0.1/\">link</a>";

// The label of the answered message box that carries its text.
QLabel* TextLabel(QWidget* box, const QString& text)
{
    // The whole text must match, so labels that carry anything else, such as an icon, are passed
    // over.
    for (QLabel* label : box->findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

} // namespace

class PromptTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a slot's _data function first, then the slot once per row. The answer is stored
    // as int because that is what the prompts return.
    void EveryBoxDrawsItsTextAsPlainText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("answer");
        QTest::newRow("information") << 0 << int(QMessageBox::Ok);
        QTest::newRow("question") << 1 << int(QMessageBox::No);
        QTest::newRow("critical") << 2 << int(QMessageBox::Ok);
    }

    void EveryBoxDrawsItsTextAsPlainText()
    {
        QFETCH(int, kind);
        QFETCH(int, answer);
        // Qt::AutoText uses this same check to choose rich text, so it proves that the name would
        // be interpreted unless the label asks for plain text.
        QVERIFY(Qt::mightBeRichText(kMarkedUpName));
        const QString text = "Cannot save " + kMarkedUpName;
        // Starts at the wrong format, so a label that was never found cannot pass as plain text.
        Qt::TextFormat shown = Qt::RichText;
        bool labelFound = false;
        gui_test::ModalAnswer box([&](QWidget* w) {
            if (QLabel* label = TextLabel(w, text)) {
                labelFound = true;
                shown = label->textFormat();
            }
            gui_test::ModalAnswer::Press(QMessageBox::StandardButton(answer))(w);
        });
        int pressed = kind == 0   ? SCA_Prompt::Information(nullptr, "Message", text)
                      : kind == 1 ? SCA_Prompt::Question(nullptr, "Warning", text)
                                  : SCA_Prompt::Critical(nullptr, "Error", text);
        QVERIFY(box.Answered());
        QCOMPARE(pressed, answer);
        QVERIFY(labelFound);
        QCOMPARE(shown, Qt::PlainText);
    }

    // Return answers a box that asks with its safe choice, so a reflex
    // Return never deletes or overwrites anything.
    void ReturnAnswersTheSafeChoice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("answer");
        QTest::newRow("question: No") << 0 << int(QMessageBox::No);
        QTest::newRow("question with Yes to All: No") << 1 << int(QMessageBox::No);
        QTest::newRow("Ok or Cancel: Cancel") << 2 << int(QMessageBox::Cancel);
        QTest::newRow("Yes, No or Cancel: Cancel") << 3 << int(QMessageBox::Cancel);
        QTest::newRow("information: Ok") << 4 << int(QMessageBox::Ok);
    }

    void ReturnAnswersTheSafeChoice()
    {
        QFETCH(int, kind);
        QFETCH(int, answer);
        gui_test::ModalAnswer box(gui_test::ModalAnswer::Return());
        const QString text = "Are you sure you want to delete the selected reports?";
        int pressed = 0;
        // The kind numbers belong to this table alone: 0 is a question here, while in the test
        // above 0 is the information box.
        switch (kind) {
        case 0: pressed = SCA_Prompt::Question(nullptr, "Warning", text); break;
        case 1: pressed = SCA_Prompt::Question(nullptr, "Warning", text, true); break;
        case 2:
            pressed = SCA_Prompt::WarningChoice(nullptr, "Warning", text, QMessageBox::Ok | QMessageBox::Cancel,
                                                QMessageBox::Cancel);
            break;
        case 3:
            pressed = SCA_Prompt::WarningChoice(nullptr, "Warning", text,
                                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                QMessageBox::Cancel);
            break;
        default: pressed = SCA_Prompt::Information(nullptr, "Message", text); break;
        }
        QVERIFY(box.Answered());
        QCOMPARE(pressed, answer);
    }

    // The file is never created in the temporary directory, so Init finds nothing at the path,
    // shows its message and returns 0.
    void AMissingFileNamedWithMarkupIsNamedAsWritten()
    {
        QTemporaryDir dir;
        // A file name cannot hold '/', so its markup has no closing tags.
        const QString path = dir.filePath("<b>bold<i>italic<img src=x.png>");
        SCA_FilePropDlg dialog(nullptr, nullptr, nullptr, nullptr);
        Qt::TextFormat shown = Qt::RichText;
        QString labelText;
        gui_test::ModalAnswer box([&](QWidget* w) {
            // The path is only part of the message, so this searches with contains() where
            // TextLabel would need the exact text.
            for (QLabel* label : w->findChildren<QLabel*>())
                if (label->text().contains(path)) {
                    labelText = label->text();
                    shown = label->textFormat();
                }
            gui_test::ModalAnswer::Press(QMessageBox::Ok)(w);
        });
        QCOMPARE(dialog.Init(path.toUtf8().constData(), 0), 0);
        QVERIFY(box.Answered());
        QVERIFY2(labelText.startsWith("Cannot read the properties of "), qPrintable(labelText));
        // Checked on the full message, since words now stand in front of the markup.
        QVERIFY(Qt::mightBeRichText(labelText));
        QCOMPARE(shown, Qt::PlainText);
    }
};

// The moc include has to follow, because the Q_OBJECT class is declared in a .cpp file.
PELMR_GUI_TEST_MAIN(PromptTest)
#include "PromptTest.moc"
