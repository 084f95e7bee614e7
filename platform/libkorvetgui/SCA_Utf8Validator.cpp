#include "SCA_Utf8Validator.h"

#include <QLineEdit>

SCA_Utf8Validator::SCA_Utf8Validator(SCA_ULONG size, QObject* parent) : QValidator(parent), m_size(size)
{
}

QValidator::State SCA_Utf8Validator::validate(QString& input, int&) const
{
    return static_cast<SCA_UINT64>(input.toUtf8().size()) + 1 <= m_size ? Acceptable : Invalid;
}

void SCA_Utf8Validator::Limit(QLineEdit* edit, SCA_ULONG size)
{
    if (edit && size)
        edit->setValidator(new SCA_Utf8Validator(size, edit));
}
