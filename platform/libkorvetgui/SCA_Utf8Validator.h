// Bounds an edit by the caller's buffer: the text's UTF-8 form plus its
// terminator must fit in the given number of bytes. Qt's own maximum length
// counts UTF-16 units, which lets multi-byte text overflow a byte buffer.
#pragma once

#include "SCA_Types.h"

#include <QValidator>

class QLineEdit;

class SCA_Utf8Validator : public QValidator {
    Q_OBJECT
public:
    // size: the buffer size in bytes, terminator included.
    SCA_Utf8Validator(SCA_ULONG size, QObject* parent);
    State validate(QString& input, int& pos) const override;
    SCA_ULONG GetSize() const { return m_size; }

    // Installs a validator of that size on the edit (none for size 0).
    static void Limit(QLineEdit* edit, SCA_ULONG size);

private:
    SCA_ULONG m_size;
};
