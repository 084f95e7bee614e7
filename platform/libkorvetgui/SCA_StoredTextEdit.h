// The one-line field of every editor that shows a stored text (a name, a
// path, a title, an address): it shows the text in the one shown form
// (SCA_ToShownQString: a byte that is not UTF-8 as \xNN, a backslash
// doubled, controls, invisible characters and noncharacters as escapes) and
// reads what it holds back by the exact reverse, so that a field accepted as
// it was shown gives back the stored bytes, and a dialog accepted unchanged
// changes nothing. A typed \xE9 is that byte, a typed \\ one backslash; a
// text typed without escapes reads as typed.
//
// The field's room is counted in the bytes it stands for (the record's
// buffer, terminator included), never in the characters of its shown form.
// The field takes a longer text whole, typed or pasted, so that nothing is
// cut behind the person's back: the dialog's Save refuses it with a word
// (RefuseTooLong), the dialog staying open with the text. A character
// limit, where one is given, bounds what is typed, and a stored text longer
// than it is still shown whole.
#pragma once

#include "SCA_Types.h"

#include <QLineEdit>

#include <functional>
#include <string>

class SCA_StoredTextEdit : public QLineEdit {
    Q_OBJECT
public:
    // size: the record's buffer in bytes, terminator included (0: no bound);
    // maxChars: the most characters a person types (0: no limit).
    SCA_StoredTextEdit(QWidget* parent, SCA_ULONG size, int maxChars = 0);

    // Shows the stored text (null: empty), from its start.
    void SetStored(const char* bytes);
    // Puts a chosen text (a directory a chooser gave) in its shown form: 1,
    // or 0 with the field unchanged when it passes the character limit (a
    // text longer than the room is taken, and refused on Save). Left as it
    // shows, it reads back whole, as a stored text does.
    int SetChosen(const char* bytes);
    // The bytes the field stands for. trim: white space around a text the
    // person changed is dropped; a text left as it was shown gives back the
    // stored bytes whole, blanks and all.
    std::string GetStored(int trim = 0) const;
    // The same into buffer (size bytes, terminator included): 1, or 0 with
    // the buffer empty when it does not fit.
    int GetStored(char* buffer, SCA_ULONG size, int trim = 0) const;
    // 1 while the field shows what SetStored gave it.
    int IsUnchanged() const { return text() == m_shown ? 1 : 0; }

    // The record's buffer in bytes, terminator included (0: no bound).
    SCA_ULONG GetRoom() const { return m_size; }
    void SetRoom(SCA_ULONG size) { m_size = size; }
    // Gives a plain field (a password, read as typed) the same rule: it
    // takes a longer text whole, and RefuseTooLong refuses it on Save.
    static void SetRoomOf(QLineEdit* edit, SCA_ULONG size);
    // 1 when the bytes the field stands for fit its room.
    int Fits(int trim = 0) const;

    // The first field of the dialog (a visible one first) whose
    // text does not fit its room: told in a message over the dialog naming
    // the field by its label and the room in bytes (UTF-8, as the server
    // counts them), then focused, after show (when given) has brought its
    // page forward. Null when every field fits; the dialog's Save returns
    // on a field given back. holder names what keeps the text (a chart, a
    // report) where that is not the server.
    static QLineEdit* RefuseTooLong(QWidget* dialog, const std::function<void(QLineEdit*)>& show = nullptr,
                                    const QString& holder = QString());

    // The field's stored text when edit is such a field, else its text as
    // typed (UTF-8).
    static std::string StoredOf(const QLineEdit* edit, int trim = 0);

private:
    SCA_ULONG m_size;
    QString m_shown;
    std::string m_stored;
};
