// The field of a stored text shows it in the one shown form and gives back,
// by the exact reverse, the bytes it stands for: a field accepted as shown
// stores the same bytes, a typed escape is its byte, and the record's room
// is counted in those bytes.
#include "GuiTestSupport.h"
#include "HostileStoredTexts.h"

#include "SCA_StoredTextEdit.h"

#include <QKeyEvent>

#include <string>

namespace {

// Types text key by key, as a keyboard with these letters would.
void Type(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace

class StoredTextEditTest : public QObject {
    Q_OBJECT

private slots:
    void GivesBackTheStoredBytesAsShown_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        for (const pelmr_test::HostileName& t : pelmr_test::HostileStoredTexts())
            QTest::newRow(t.label) << QByteArray::fromStdString(t.bytes) << QString::fromStdString(t.shown);
        QTest::newRow("SurroundingBlanks") << QByteArray("  two blanks  ") << QString("  two blanks  ");
    }

    // Shown escaped, from the start; left alone, given back whole (trimmed
    // or not); typed again as it was shown, given back the same.
    void GivesBackTheStoredBytesAsShown()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        SCA_StoredTextEdit edit(nullptr, 4096);
        edit.SetStored(bytes.constData());
        QCOMPARE(edit.text(), shown);
        QCOMPARE(edit.cursorPosition(), 0);
        QCOMPARE(QByteArray::fromStdString(edit.GetStored()), bytes);
        QCOMPARE(QByteArray::fromStdString(edit.GetStored(1)), bytes);
        char buffer[4096];
        QCOMPARE(edit.GetStored(buffer, sizeof(buffer)), 1);
        QCOMPARE(QByteArray(buffer), bytes);
        edit.clear();
        Type(&edit, shown);
        QCOMPARE(edit.text(), shown);
        QCOMPARE(QByteArray::fromStdString(edit.GetStored()), bytes);
    }

    // What a person types reads as the escapes say: a \xE9 is that byte (in
    // either case), a \\ one backslash; anything else as typed.
    void ReadsTypedEscapesAsTheirBytes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("byte") << "caf\\xE9.txt" << QByteArray("caf\xe9.txt");
        QTest::newRow("byte lower case") << "caf\\xe9.txt" << QByteArray("caf\xe9.txt");
        QTest::newRow("backslash") << "back\\\\slash" << QByteArray("back\\slash");
        QTest::newRow("lone backslash") << "a\\b" << QByteArray("a\\b");
        QTest::newRow("direction mark") << "invoice\\u202efdp.exe"
                                        << QByteArray("invoice\xe2\x80\xae"
                                                      "fdp.exe");
        QTest::newRow("plain") << "Photos 2024" << QByteArray("Photos 2024");
        QTest::newRow("marker") << "PMS1:abc" << QByteArray("PMS1:abc");
    }

    void ReadsTypedEscapesAsTheirBytes()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, bytes);
        SCA_StoredTextEdit edit(nullptr, 4096);
        edit.SetStored("before");
        edit.selectAll();
        Type(&edit, typed);
        QCOMPARE(edit.text(), typed);
        QCOMPARE(QByteArray::fromStdString(edit.GetStored()), bytes);
    }

    // The room is the record's, in the bytes the text stands for: eight
    // bytes hold seven \xNN escapes (28 characters) and a terminator. An
    // eighth is taken whole, never cut, and the field says it does not fit
    // (its dialog refuses it on Save); a stored text whose shown form passes
    // the character limit is still shown and given back whole, and the
    // limit still bounds what is typed after it.
    void CountsTheRoomInTheBytesTheTextStandsFor()
    {
        SCA_StoredTextEdit edit(nullptr, 8, 12);
        Type(&edit, "\\xe9\\xe9\\xe9");
        QCOMPARE(edit.text(), QString("\\xe9\\xe9\\xe9"));
        edit.clear();
        edit.SetStored(std::string(7, '\xe9').c_str());
        QCOMPARE(edit.text().size(), 28);
        QCOMPARE(edit.GetStored(), std::string(7, '\xe9'));
        QCOMPARE(edit.Fits(), 1);
        edit.end(false);
        Type(&edit, "x");
        QCOMPARE(edit.text().size(), 28);
        char small[8];
        QCOMPARE(edit.GetStored(small, sizeof(small)), 1);
        QCOMPARE(edit.GetStored(small, 7), 0);
        QCOMPARE(small[0], '\0');

        SCA_StoredTextEdit open(nullptr, 8);
        Type(&open, "\\xe9\\xe9\\xe9\\xe9\\xe9\\xe9\\xe9");
        QCOMPARE(open.Fits(), 1);
        Type(&open, "\\xe9x");
        QCOMPARE(open.text().size(), 33);
        QCOMPARE(open.GetStored(), std::string(8, '\xe9') + "x");
        QCOMPARE(open.Fits(), 0);
        QCOMPARE(open.GetStored(small, sizeof(small)), 0);

        const std::string longest(4095, '\xe8');
        SCA_StoredTextEdit path(nullptr, 4096, 4096);
        path.SetStored(longest.c_str());
        QCOMPARE(path.text().size(), 4 * 4095);
        QCOMPARE(path.GetStored(), longest);
    }

    // A changed text loses its surrounding blanks when asked; a stored one
    // left alone never does.
    void TrimsOnlyWhatWasChanged()
    {
        SCA_StoredTextEdit edit(nullptr, 64);
        edit.SetStored("  kept  ");
        QCOMPARE(edit.GetStored(1), std::string("  kept  "));
        QCOMPARE(edit.IsUnchanged(), 1);
        edit.end(false);
        Type(&edit, "x ");
        QCOMPARE(edit.IsUnchanged(), 0);
        QCOMPARE(edit.GetStored(1), std::string("kept  x"));
        QCOMPARE(edit.GetStored(), std::string("  kept  x "));
    }

    // A chosen directory is put in the shown form, as a stored one is.
    void ShowsAChosenTextInTheShownForm()
    {
        SCA_StoredTextEdit edit(nullptr, 64);
        QCOMPARE(edit.SetChosen("/srv/back\\slash"), 1);
        QCOMPARE(edit.text(), QString("/srv/back\\\\slash"));
        QCOMPARE(edit.GetStored(), std::string("/srv/back\\slash"));
        QCOMPARE(edit.Fits(), 1);
        QCOMPARE(edit.SetChosen(std::string(64, 'x').c_str()), 1);
        QCOMPARE(edit.GetStored(), std::string(64, 'x'));
        QCOMPARE(edit.Fits(), 0);
    }
};

PELMR_GUI_TEST_MAIN(StoredTextEditTest)
#include "StoredTextEditTest.moc"
