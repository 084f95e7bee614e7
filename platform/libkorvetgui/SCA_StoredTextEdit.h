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
// buffer, terminator included), never in the characters of its shown form;
// a character limit, where one is given, bounds what is typed, and a stored
// text longer than it is still shown whole.
#pragma once

#include "SCA_Types.h"

#include <QLineEdit>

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
    // or 0 with the field unchanged when it does not fit.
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

    // The field's stored text when edit is such a field, else its text as
    // typed (UTF-8).
    static std::string StoredOf(const QLineEdit* edit, int trim = 0);

private:
    QString m_shown;
    std::string m_stored;
};
