/*
 * Checks each edit of a line edit against a byte bound and a character bound, both tested in Fits.
 * Typing reaches Fits through validate, while SetWhole calls it directly before changing the text.
 * ShowStored moves the character bound, but the byte bound stays as constructed.
 */
#include "SCA_Utf8Validator.h"

#include "SCA_Escape.h"

#include <QLineEdit>

SCA_Utf8Validator::SCA_Utf8Validator(SCA_ULONG size, QObject* parent, int maxChars, Count count)
    : QValidator(parent), m_size(size), m_count(count), m_baseChars(maxChars), m_maxChars(maxChars)
{
}

int SCA_Utf8Validator::Fits(const QString& text) const
{
    if (m_maxChars > 0 && text.size() > m_maxChars)
        return 0;
    const QByteArray typed = text.toUtf8();
    const SCA_UINT64 bytes = m_count == AS_SHOWN
                                 ? SCA_ReadShownName(std::string_view(typed.constData(), typed.size())).size()
                                 : static_cast<SCA_UINT64>(typed.size());
    // The added 1 is the terminator: with m_size 16, 15 bytes pass and 16 do not.
    return m_size == 0 || bytes + 1 <= m_size ? 1 : 0;
}

QValidator::State SCA_Utf8Validator::validate(QString& input, int&) const
{
    return Fits(input) ? Acceptable : Invalid;
}

void SCA_Utf8Validator::Limit(QLineEdit* edit, SCA_ULONG size)
{
    if (edit && size)
        edit->setValidator(new SCA_Utf8Validator(size, edit));
}

void SCA_Utf8Validator::Limit(QLineEdit* edit, SCA_ULONG size, int maxChars, Count count)
{
    if (edit && size)
        edit->setValidator(new SCA_Utf8Validator(size, edit, maxChars, count));
}

SCA_Utf8Validator* SCA_Utf8Validator::Get(QLineEdit* edit)
{
    return edit ? qobject_cast<SCA_Utf8Validator*>(const_cast<QValidator*>(edit->validator())) : nullptr;
}

void SCA_Utf8Validator::ShowStored(QLineEdit* edit, const QString& text)
{
    if (!edit)
        return;
    SCA_Utf8Validator* v = Get(edit);
    // The limit follows each stored value: with a base of 10, a 14-character text raises it to 14,
    // and a later 4-character one returns it to 10.
    if (v && v->m_baseChars > 0)
        v->m_maxChars = text.size() > v->m_baseChars ? static_cast<int>(text.size()) : v->m_baseChars;
    edit->setText(text);
}

int SCA_Utf8Validator::SetWhole(QLineEdit* edit, const QString& text)
{
    // setText would cut the text at maxLength, so a longer one is refused first.
    if (!edit || text.size() > edit->maxLength())
        return 0;
    SCA_Utf8Validator* v = Get(edit);
    if (v && !v->Fits(text))
        return 0;
    edit->setText(text);
    return 1;
}
