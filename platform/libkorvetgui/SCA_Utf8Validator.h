// Bounds an edit by the caller's buffer: the text's UTF-8 form plus its
// terminator must fit in the given number of bytes, and, when a character
// limit is given, the text holds at most that many characters (counted as
// Qt counts a maximum length). Qt's own maximum length counts UTF-16 units,
// which lets multi-byte text overflow a byte buffer, and it cuts a pasted
// text to fit; the validator refuses such a change whole instead. An edit
// that shows a stored text in its shown form (SCA_StoredTextEdit) counts the
// bytes that form stands for: "\xe9" is one byte of the buffer, not four.
#pragma once

#include "SCA_Types.h"

#include <QValidator>

class QLineEdit;

class SCA_Utf8Validator : public QValidator {
    Q_OBJECT
public:
    // How the text's bytes are counted: as typed, or as the bytes its shown
    // form stands for (SCA_ReadShownName).
    enum Count { AS_TYPED, AS_SHOWN };
    // size: the buffer size in bytes, terminator included (0: no byte
    // bound); maxChars 0: no character limit.
    SCA_Utf8Validator(SCA_ULONG size, QObject* parent, int maxChars = 0, Count count = AS_TYPED);
    State validate(QString& input, int& pos) const override;
    SCA_ULONG GetSize() const { return m_size; }
    int GetMaxChars() const { return m_maxChars; }
    // 1 when the text passes both limits.
    int Fits(const QString& text) const;

    // Installs a validator of that size on the edit (none for size 0).
    static void Limit(QLineEdit* edit, SCA_ULONG size);
    // Installs a validator of that size and character limit on the edit.
    static void Limit(QLineEdit* edit, SCA_ULONG size, int maxChars, Count count = AS_TYPED);
    // The edit's validator of this kind, or null.
    static SCA_Utf8Validator* Get(QLineEdit* edit);
    // Shows a stored value whole: a value longer than the character limit
    // (written by another client with the field's full room) widens the
    // limit to its length, so filling and storing back never cuts it.
    static void ShowStored(QLineEdit* edit, const QString& text);
    // Puts a chosen value into the edit when it passes the edit's limits; 0
    // (the edit unchanged) when it does not.
    static int SetWhole(QLineEdit* edit, const QString& text);

private:
    SCA_ULONG m_size;
    Count m_count;
    // The limit the edit was given, and the one in force (wider while it
    // shows a longer stored value).
    int m_baseChars;
    int m_maxChars;
};
