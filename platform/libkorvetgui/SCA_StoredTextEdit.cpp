#include "SCA_StoredTextEdit.h"

#include "SCA_GuiText.h"
#include "SCA_Utf8Validator.h"

#include <cstring>

SCA_StoredTextEdit::SCA_StoredTextEdit(QWidget* parent, SCA_ULONG size, int maxChars) : QLineEdit(parent)
{
    // The shown form of a stored text may be several times its bytes: the
    // validator bounds it, never Qt's own length, which would cut it.
    setMaxLength(32767);
    if (size)
        setValidator(new SCA_Utf8Validator(size, this, maxChars, SCA_Utf8Validator::AS_SHOWN));
}

void SCA_StoredTextEdit::SetStored(const char* bytes)
{
    m_stored = bytes ? bytes : "";
    m_shown = SCA_ToShownQString(m_stored.c_str());
    SCA_Utf8Validator::ShowStored(this, m_shown);
    setCursorPosition(0);
}

int SCA_StoredTextEdit::SetChosen(const char* bytes)
{
    return SCA_Utf8Validator::SetWhole(this, SCA_ToShownQString(bytes ? bytes : ""));
}

std::string SCA_StoredTextEdit::GetStored(int trim) const
{
    if (IsUnchanged())
        return m_stored;
    return SCA_FromShownQString(trim ? text().trimmed() : text());
}

int SCA_StoredTextEdit::GetStored(char* buffer, SCA_ULONG size, int trim) const
{
    if (!buffer || size == 0)
        return 0;
    const std::string bytes = GetStored(trim);
    if (bytes.size() + 1 > size) {
        buffer[0] = 0;
        return 0;
    }
    std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
    return 1;
}

std::string SCA_StoredTextEdit::StoredOf(const QLineEdit* edit, int trim)
{
    if (!edit)
        return std::string();
    if (auto* stored = qobject_cast<const SCA_StoredTextEdit*>(edit))
        return stored->GetStored(trim);
    return (trim ? edit->text().trimmed() : edit->text()).toUtf8().toStdString();
}
