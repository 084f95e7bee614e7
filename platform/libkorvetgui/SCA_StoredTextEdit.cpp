#include "SCA_StoredTextEdit.h"

#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_Utf8Validator.h"

#include <QLabel>

#include <cstring>

SCA_StoredTextEdit::SCA_StoredTextEdit(QWidget* parent, SCA_ULONG size, int maxChars) : QLineEdit(parent), m_size(size)
{
    // The shown form of a stored text may be several times its bytes, and a
    // text longer than the room is taken whole and refused on Save: Qt's own
    // length, which would cut it, never bounds it, and the validator bounds
    // only the characters typed where a limit is given.
    setMaxLength(32767);
    if (maxChars > 0)
        setValidator(new SCA_Utf8Validator(0, this, maxChars, SCA_Utf8Validator::AS_SHOWN));
}

int SCA_StoredTextEdit::Fits(int trim) const
{
    return m_size == 0 || GetStored(trim).size() + 1 <= m_size ? 1 : 0;
}

namespace {

const char kRoomProperty[] = "storedRoom";

// The room of a field in bytes, terminator included (0: no bound).
SCA_ULONG RoomOf(const QLineEdit* edit)
{
    if (auto* stored = qobject_cast<const SCA_StoredTextEdit*>(edit))
        return stored->GetRoom();
    return static_cast<SCA_ULONG>(edit->property(kRoomProperty).toULongLong());
}

} // namespace

void SCA_StoredTextEdit::SetRoomOf(QLineEdit* edit, SCA_ULONG size)
{
    if (!edit)
        return;
    edit->setMaxLength(32767);
    edit->setProperty(kRoomProperty, QVariant::fromValue<qulonglong>(size));
}

QLineEdit* SCA_StoredTextEdit::RefuseTooLong(QWidget* dialog, const std::function<void(QLineEdit*)>& show,
                                             const QString& holder)
{
    if (!dialog)
        return nullptr;
    QLineEdit* refused = nullptr;
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
        const SCA_ULONG room = RoomOf(edit);
        if (room && StoredOf(edit).size() + 1 > room && (!refused || (edit->isVisible() && !refused->isVisible())))
            refused = edit;
    }
    if (!refused)
        return nullptr;
    // The field's name: its label's text, or the name it was given where a
    // check box stands for its label.
    QString what = refused->accessibleName().isEmpty() ? QString("The text") : "\"" + refused->accessibleName() + "\"";
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->buddy() == refused) {
            what = label->text().remove('&').trimmed();
            if (what.endsWith(':'))
                what.chop(1);
            what = "\"" + what + "\"";
            break;
        }
    const SCA_ULONG bytes = static_cast<SCA_ULONG>(StoredOf(refused).size());
    if (show)
        show(refused);
    SCA_Prompt::Information(dialog, "Message",
                            QString("%1 is longer than %4 holds: at most %2 bytes (counted in UTF-8), "
                                    "and this one has %3 bytes. Shorten it to save.")
                                .arg(what)
                                .arg(RoomOf(refused) - 1)
                                .arg(bytes)
                                .arg(holder.isEmpty() ? QString("the server") : holder));
    refused->setFocus(Qt::OtherFocusReason);
    return refused;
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
    // A chosen text is exact, as a stored one is: left as it shows, it
    // gives back its bytes whole, blanks at its ends included (a directory
    // may end in one), and typing in it reads what is typed.
    const QString shown = SCA_ToShownQString(bytes ? bytes : "");
    if (!SCA_Utf8Validator::SetWhole(this, shown))
        return 0;
    m_stored = bytes ? bytes : "";
    m_shown = text();
    return 1;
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
