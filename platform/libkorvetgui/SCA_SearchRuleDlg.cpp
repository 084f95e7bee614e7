/*
 * Edits one search rule with widgets made from the values the rule itself reports. The dialog
 * works on a clone: BuildValueEditors passes a ValueReader to the rule's ExchangeValues to learn
 * keys, kinds and current values, and makes one field for each. On Ok, accept calls ApplyValues,
 * which passes a ValueWriter through the same exchange to write the widgets' values back by key,
 * and then asks the clone whether it is valid. Only after that does TakeRule hand the clone out;
 * otherwise the destructor destroys it.
 */
#include "SCA_SearchRuleDlg.h"

#include "SCA_DialogButtons.h"
#include "SCA_FileInformation.h"
#include "SCA_GuiText.h"
#include "SCA_Prompt.h"
#include "SCA_SearchRuleFactory.h"
#include "SCA_SearchRuleIo.h"
#include "SCA_SearchRuleList.h"
#include "SCA_StatusLabel.h"
#include "SCA_StoredTextEdit.h"
#include "SCA_ToolButton.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Reads the rule's values out, so the dialog knows its keys, kinds and
// current values.
class ValueReader : public SCA_SearchRuleIo {
public:
    // One value as the rule reported it. Numeric kinds fill number and text kinds fill text; size
    // is the rule's buffer size for Text and 0 for the other kinds.
    struct Value {
        SCA_SearchRuleDlg::Field::Kind kind;
        QString key;
        SCA_ULONG size;
        // A text value's stored bytes.
        std::string text;
        SCA_UINT64 number;
    };
    // Kept in the order of the exchange, which becomes the order of the rows in the dialog.
    QVector<Value> values;
    // The reader changes nothing in the rule and answers 0; ValueWriter, which does, answers 1.
    int IsLoading() const override { return 0; }
    int Ulong(const char* key, SCA_ULONG& value) override
    {
        values.append({SCA_SearchRuleDlg::Field::Ulong, key, 0, std::string(), value});
        return 1;
    }
    int Uint64(const char* key, SCA_UINT64& value) override
    {
        values.append({SCA_SearchRuleDlg::Field::Uint64, key, 0, std::string(), value});
        return 1;
    }
    // The text is copied, so the entry does not depend on the rule's buffer; a null pointer is
    // read as empty.
    int Text(const char* key, char* buffer, SCA_ULONG size) override
    {
        values.append({SCA_SearchRuleDlg::Field::Text, key, size, buffer ? buffer : "", 0});
        return 1;
    }
    int HeapText(const char* key, char*& text) override
    {
        values.append({SCA_SearchRuleDlg::Field::HeapText, key, 0, text ? text : "", 0});
        return 1;
    }
};

// Writes the widgets' values into the rule. A value that does not fit is
// refused, never cut.
class ValueWriter : public SCA_SearchRuleIo {
public:
    // Holds the fields by reference, so the list must outlive the writer; ApplyValues keeps the
    // writer local for a single exchange.
    explicit ValueWriter(const QVector<SCA_SearchRuleDlg::Field>& fields) : m_fields(fields) {}
    // The first failure in words, for the user; empty while no value has been refused.
    QString error;
    int IsLoading() const override { return 1; }
    int Ulong(const char* key, SCA_ULONG& value) override
    {
        SCA_UINT64 v = 0;
        // A number above 32 bits is refused, as the cast would wrap it: 4294967296 would become 0.
        if (!Number(key, &v) || v > 0xFFFFFFFFull)
            return Fail(key);
        value = static_cast<SCA_ULONG>(v);
        return 1;
    }
    // Number can write straight into the rule's value because it leaves it untouched when it
    // fails.
    int Uint64(const char* key, SCA_UINT64& value) override { return Number(key, &value) ? 1 : Fail(key); }
    int Text(const char* key, char* buffer, SCA_ULONG size) override
    {
        const SCA_SearchRuleDlg::Field* f = Find(key);
        // A key without a field keeps the rule's text and counts as success.
        if (!f)
            return 1;
        const std::string bytes = EditorBytes(*f);
        // One byte is needed for the terminator: a buffer of 16 takes 15 bytes of text, and 16 are
        // refused.
        if (static_cast<SCA_UINT64>(bytes.size()) + 1 > size)
            return Fail(key);
        std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
        return 1;
    }
    int HeapText(const char* key, char*& text) override
    {
        const SCA_SearchRuleDlg::Field* f = Find(key);
        if (!f)
            return 1;
        const std::string bytes = EditorBytes(*f);
        // An empty text is stored as a null pointer, not as an empty block.
        char* copy = nullptr;
        if (!bytes.empty()) {
            copy = static_cast<char*>(std::malloc(bytes.size() + 1));
            // The old text is still in place here, so running out of memory does not lose it.
            if (!copy)
                return Fail(key);
            std::memcpy(copy, bytes.c_str(), bytes.size() + 1);
        }
        // The old block is freed with free and the new one comes from malloc, so the rule's text
        // has to use the same allocator throughout.
        std::free(text);
        text = copy;
        return 1;
    }

    // A text value's bytes: a stored text's field gives back what it
    // stands for (as it was shown when left alone), trimmed when changed.
    static std::string EditorBytes(const SCA_SearchRuleDlg::Field& f)
    {
        // Tested before the plain line edit, which this class also is: EditorText would return the
        // shown, possibly escaped form.
        if (auto* stored = qobject_cast<SCA_StoredTextEdit*>(f.editor))
            return stored->GetStored(1);
        return EditorText(f).toUtf8().toStdString();
    }

    static QString EditorText(const SCA_SearchRuleDlg::Field& f)
    {
        if (auto* edit = qobject_cast<QLineEdit*>(f.editor))
            return edit->text().trimmed();
        // A combo gives the code of its entry in decimal, not its label; widgets of other kinds
        // give an empty text.
        if (auto* combo = qobject_cast<QComboBox*>(f.editor))
            return QString::number(combo->currentData().value<quint32>());
        return QString();
    }

private:
    const SCA_SearchRuleDlg::Field* Find(const char* key) const
    {
        for (const SCA_SearchRuleDlg::Field& f : m_fields)
            if (f.key == QLatin1String(key))
                return &f;
        return nullptr;
    }
    // Reads a field as a number, by kind of widget: the code of a combo, the combined bits of a
    // check box group, or the digits of a line edit. Returns 0 only for text that is no valid
    // number.
    int Number(const char* key, SCA_UINT64* out)
    {
        const SCA_SearchRuleDlg::Field* f = Find(key);
        if (!f)
            return 1;
        if (auto* combo = qobject_cast<QComboBox*>(f->editor)) {
            *out = combo->currentData().value<quint32>();
            return 1;
        }
        if (auto* box = f->editor) {
            // Attribute bits: one check box per bit below the editor widget.
            QVariant bits = box->property("sca_bits");
            // BuildValueEditors sets this property on the container of the attribute boxes; a line
            // edit does not have it and goes on to the text below.
            if (bits.isValid()) {
                // Built up from 0 out of the ticked boxes: Read Only and Hidden together give both
                // bits, no tick gives 0.
                SCA_UINT64 mask = 0;
                for (QCheckBox* check : box->findChildren<QCheckBox*>())
                    if (check->isChecked())
                        mask |= check->property("sca_bit").value<quint32>();
                *out = mask;
                return 1;
            }
        }
        QString text = EditorText(*f);
        // An empty field means 0 and is not an error.
        if (text.isEmpty()) {
            *out = 0;
            return 1;
        }
        bool ok = false;
        // The validator admits 20 digits, but 99999999999999999999 exceeds the 64-bit maximum of
        // 18446744073709551615; the conversion fails and the value is refused.
        SCA_UINT64 v = text.toULongLong(&ok);
        if (!ok)
            return 0;
        *out = v;
        return 1;
    }
    int Fail(const char* key)
    {
        // Keeps the first message, so the user is told about the value that failed first.
        if (error.isEmpty())
            error = QString("The value of '%1' is too long or not a number.").arg(QString::fromUtf8(key));
        return 0;
    }
    const QVector<SCA_SearchRuleDlg::Field>& m_fields;
};

// A label and the code behind it; the code becomes item data, or the bit of a check box.
struct Choice {
    const char* text;
    SCA_ULONG value;
};

// BuildValueEditors passes the lengths of the two unit tables as plain numbers, 5 and 4, so a new
// entry needs that number changed too.
const Choice kSizeUnits[] = {{"Bytes", 0}, {"KB", 1}, {"MB", 2}, {"GB", 3}, {"TB", 4}};
const Choice kTimeUnits[] = {{"Days", 0}, {"Weeks", 1}, {"Months", 2}, {"Years", 3}};
const Choice kAttributes[] = {{"Read Only", SCA_FILE_ATTRIBUTE_READONLY},
                              {"Hidden", SCA_FILE_ATTRIBUTE_HIDDEN},
                              {"Directory", SCA_FILE_ATTRIBUTE_DIRECTORY},
                              {"Normal", SCA_FILE_ATTRIBUTE_NORMAL},
                              {"Symbolic Link", SCA_FILE_ATTRIBUTE_REPARSE_POINT}};

// The rule types whose "Value3" is a time unit and so gets a combo.
bool IsTimeRule(SCA_ULONG type)
{
    return type == SCA_RULE_ACCESS_TIME || type == SCA_RULE_CREATION_TIME || type == SCA_RULE_MODIFICATION_TIME;
}

// The rule types whose "Value" gets a button for choosing a directory.
bool IsDirectoryRule(SCA_ULONG type)
{
    return type == SCA_RULE_DIRECTORY || type == SCA_RULE_TOP_DIRECTORY || type == SCA_RULE_FILE_PATH;
}

// Selects the entry whose code equals current. A code that is not in the table falls back to the
// first entry: 7 among the size units shows "Bytes".
QComboBox* MakeChoices(QWidget* parent, const Choice* choices, int count, SCA_ULONG current)
{
    auto* combo = new QComboBox(parent);
    for (int i = 0; i < count; ++i)
        combo->addItem(choices[i].text, QVariant::fromValue<quint32>(choices[i].value));
    int index = combo->findData(QVariant::fromValue<quint32>(current));
    combo->setCurrentIndex(index >= 0 ? index : 0);
    return combo;
}

// A small calendar that writes the picked day as "YYYY/MM/DD".
void PickDate(QWidget* parent, QLineEdit* edit)
{
    QDialog dialog(parent);
    dialog.setWindowTitle("Select Date");
    auto* layout = new QVBoxLayout(&dialog);
    auto* calendar = new QCalendarWidget(&dialog);
    // An empty or unreadable date is ignored, and the calendar stays on its own default day.
    QDate current = QDate::fromString(edit->text(), "yyyy/MM/dd");
    if (current.isValid())
        calendar->setSelectedDate(current);
    layout->addWidget(calendar);
    SCA_DialogButtons::Add(&dialog, layout, "Ok", "Cancel");
    // Activating a day, by double click or Return, accepts at once without Ok.
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    if (dialog.exec() == QDialog::Accepted)
        edit->setText(calendar->selectedDate().toString("yyyy/MM/dd"));
}

} // namespace

SCA_SearchRuleDlg::SCA_SearchRuleDlg(QWidget* parent, SCA_SearchRuleFactory* factory, SCA_SearchRule* rule)
    : QDialog(parent), m_factory(factory)
{
    setModal(true);
    // Edits go to a clone, so the caller's rule stays unchanged, also when the user cancels.
    m_rule = rule ? SCA_SearchRuleList::CloneRule(rule, factory) : nullptr;
    // Without a clone no widgets are made; ApplyValues and the destructor test m_rule for this
    // case.
    if (!m_rule)
        return;
    SCA_ULONG type = m_rule->GetRuleType();
    setWindowTitle(QString("%1 Rule").arg(QString::fromUtf8(SCA_SearchRuleFactory::GetRuleTypeCaption(type))));
    auto* layout = new QVBoxLayout(this);
    auto* status = new SCA_StatusLabel(this);
    status->setFixedHeight(48);
    status->SetStatusStringEx(3, "Edit '%s' Rule and Press 'Ok'", SCA_SearchRuleFactory::GetRuleTypeCaption(type));
    layout->addWidget(status);
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    // The same limit as the buffer ApplyValues reads the name into.
    m_name = new SCA_StoredTextEdit(this, SCA_RULE_NAME_SIZE);
    m_name->SetStored(m_rule->GetRuleName());
    m_name->setPlaceholderText("Optional");
    grid->addWidget(new QLabel("Rule Name:", this), 0, 0);
    grid->addWidget(m_name, 0, 1, 1, 2);
    m_operator = new QComboBox(this);
    m_operator->setMaxVisibleItems(20);
    // The operators of the rule's type, as the web's rule form offers them
    // (the rule refuses the others); a rule stored with another keeps it
    // shown, so the dialog holds what the rule holds.
    for (SCA_ULONG op = 0; op < SCA_RULE_OP_COUNT; ++op) {
        const char* text = SCA_SearchRule::GetOpDescriptor(op);
        if (text && *text && (op == m_rule->GetOperator() || m_rule->IsOperatorAllowed(op)))
            m_operator->addItem(QString::fromUtf8(text), QVariant::fromValue<quint32>(op));
    }
    // The rule's operator is missing from the list only when it has no text or lies outside the
    // loop's range; the first entry is then selected.
    int index = m_operator->findData(QVariant::fromValue<quint32>(m_rule->GetOperator()));
    m_operator->setCurrentIndex(index >= 0 ? index : 0);
    grid->addWidget(new QLabel("Operator:", this), 1, 0);
    grid->addWidget(m_operator, 1, 1, 1, 2);
    BuildValueEditors(grid, 2);
    // The first call is made by hand, since the operator was selected before the signal is
    // connected. It needs the fields that BuildValueEditors has just added.
    EnableRangeEditors();
    connect(m_operator, &QComboBox::currentIndexChanged, this, [this] { EnableRangeEditors(); });
    layout->addLayout(grid);
    layout->addStretch(1);
    SCA_DialogButtons::Add(this, layout, "Ok", "Cancel");
    setMinimumWidth(460);
}

SCA_SearchRuleDlg::~SCA_SearchRuleDlg()
{
    // Null after TakeRule, so a rule that was handed out is not destroyed here.
    if (m_rule)
        m_rule->Destroy();
}

// A key listed without a label holds the rule's main value and is named after the rule type;
// "Units" gives "Units:", and a key not in the table is shown as it is, with a colon.
QString SCA_SearchRuleDlg::LabelFor(const QString& key) const
{
    const char* caption = SCA_SearchRuleFactory::GetRuleTypeCaption(m_rule->GetRuleType());
    static const struct {
        const char* key;
        const char* label;
    } kLabels[] = {
        {"LowBound", nullptr},
        {"Value1", nullptr},
        {"Date1", nullptr},
        {"Time1", nullptr},
        {"Value", nullptr},
        {"ExtData", nullptr},
        {"Pattern", nullptr},
        {"Attributes", nullptr},
        {"HighBound", "Upper Value (Range):"},
        {"Value2", "Upper Value (Range):"},
        {"Date2", "End Date (Range):"},
        {"Time2", "End Time (Range):"},
        {"Units", "Units:"},
        {"Value3", "Units:"},
        {"Position", "Offset:"},
        {"TagNumber", "Tag:"},
        {"PluginName", "Plugin:"},
        {"GroupName", "Group:"},
        {"ClassName", "Class:"},
        {"CategoryName", "Category:"},
    };
    for (const auto& l : kLabels)
        if (key == QLatin1String(l.key))
            return l.label ? QString::fromUtf8(l.label) : QString("%1:").arg(QString::fromUtf8(caption));
    return key + ":";
}

// Adds a grid row for each reported value, beginning at row, and records it in m_fields, where
// ValueWriter finds it by key. The key, in some cases with the rule type, selects a special
// widget; what remains becomes a line edit for digits or for stored text.
void SCA_SearchRuleDlg::BuildValueEditors(QGridLayout* grid, int row)
{
    ValueReader reader;
    m_rule->ExchangeValues(reader);
    SCA_ULONG type = m_rule->GetRuleType();
    for (const ValueReader::Value& v : reader.values) {
        Field field{v.kind, v.key, v.size, nullptr, nullptr};
        QWidget* extra = nullptr;
        // The key alone is not enough: "Units" of another rule type falls through to a plain
        // number field.
        if (v.key == "Units" && type == SCA_RULE_SIZE) {
            field.editor = MakeChoices(this, kSizeUnits, 5, static_cast<SCA_ULONG>(v.number));
        } else if (v.key == "Value3" && IsTimeRule(type)) {
            field.editor = MakeChoices(this, kTimeUnits, 4, static_cast<SCA_ULONG>(v.number));
        } else if (v.key == "Attributes") {
            auto* box = new QWidget(this);
            // The mark ValueWriter looks for; without it the group would be read as an empty text,
            // that is 0.
            box->setProperty("sca_bits", 1);
            auto* boxLayout = new QGridLayout(box);
            boxLayout->setContentsMargins(0, 0, 0, 0);
            int n = 0;
            for (const Choice& c : kAttributes) {
                auto* check = new QCheckBox(c.text, box);
                check->setProperty("sca_bit", QVariant::fromValue<quint32>(c.value));
                check->setChecked((v.number & c.value) != 0);
                // Three boxes to a row: the fifth, with n at 4, goes to row 1, column 1.
                boxLayout->addWidget(check, n / 3, n % 3);
                ++n;
            }
            field.editor = box;
        } else {
            QLineEdit* edit = nullptr;
            if (v.kind == Field::Ulong || v.kind == Field::Uint64) {
                edit = new QLineEdit(this);
                edit->setText(QString::number(v.number));
                edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,20}"), edit));
            } else {
                // A heap text has no buffer size to obey, so the path size serves as its limit.
                auto* stored = new SCA_StoredTextEdit(this, v.kind == Field::Text ? v.size : SCA_ULONG(SCA_PATH_SIZE));
                stored->SetStored(v.text.c_str());
                edit = stored;
            }
            // The prefix covers both ends of a range, "Date1" and "Date2".
            if (v.key.startsWith("Date")) {
                edit->setPlaceholderText("YYYY/MM/DD");
                SCA_ToolButton* pick = SCA_DialogButtons::MakeChooser(this, "Select Date");
                connect(pick, &QToolButton::clicked, this, [this, edit] { PickDate(this, edit); });
                extra = pick;
            } else if (v.key.startsWith("Time")) {
                edit->setPlaceholderText("HH:MM:SS");
            } else if (v.key == "Value" && IsDirectoryRule(type)) {
                SCA_ToolButton* pick = SCA_DialogButtons::MakeChooser(this, "Select Directory");
                connect(pick, &QToolButton::clicked, this, [this, edit] {
                    // It opens in the directory the field stands for, not
                    // in its shown form.
                    QString dir = SCA_Prompt::ExistingDirectory(
                        this, "Select Directory", QString::fromStdString(SCA_StoredTextEdit::StoredOf(edit, 1)));
                    if (dir.isEmpty())
                        return;
                    if (auto* stored = qobject_cast<SCA_StoredTextEdit*>(edit))
                        stored->SetChosen(dir.toUtf8().constData());
                    else
                        edit->setText(dir);
                });
                extra = pick;
            } else if (v.key == "ExtData") {
                edit->setPlaceholderText("jpg;png;gif");
            }
            field.editor = edit;
        }
        field.editor->setObjectName(v.key);
        grid->addWidget(new QLabel(LabelFor(v.key), this), row, 0);
        // The editor takes two columns unless a button needs the last one.
        grid->addWidget(field.editor, row, 1, 1, extra ? 1 : 2);
        if (extra)
            grid->addWidget(extra, row, 2);
        // Remembered so that EnableRangeEditors can switch the button together with its editor.
        field.chooser = extra;
        m_fields.append(field);
        ++row;
    }
}

QWidget* SCA_SearchRuleDlg::GetEditor(const char* key) const
{
    for (const Field& f : m_fields)
        if (f.key == QLatin1String(key))
            return f.editor;
    return nullptr;
}

// Null for an unknown key and also for a field that has no button.
QWidget* SCA_SearchRuleDlg::GetChooser(const char* key) const
{
    for (const Field& f : m_fields)
        if (f.key == QLatin1String(key))
            return f.chooser;
    return nullptr;
}

// The keys of a range's upper end, the same four that LabelFor marks with "(Range)".
int SCA_SearchRuleDlg::IsRangeKey(const QString& key)
{
    return key == QLatin1String("HighBound") || key == QLatin1String("Value2") || key == QLatin1String("Date2") ||
                   key == QLatin1String("Time2")
               ? 1
               : 0;
}

void SCA_SearchRuleDlg::EnableRangeEditors()
{
    const SCA_ULONG op = m_operator->currentData().value<quint32>();
    // Only these two operators use the upper end. With the others its editor is greyed out but
    // keeps its value, which ValueWriter still writes.
    const bool range = op == SCA_RULE_OP_IN || op == SCA_RULE_OP_NI;
    for (const Field& f : m_fields) {
        if (!IsRangeKey(f.key))
            continue;
        f.editor->setEnabled(range);
        if (f.chooser)
            f.chooser->setEnabled(range);
    }
}

// Writes name, operator and values into the clone. On 0 part of them may already be set, but this
// touches only the clone, and the next Ok writes them all again.
int SCA_SearchRuleDlg::ApplyValues(QString* message)
{
    if (!m_rule)
        return 0;
    char name[SCA_RULE_NAME_SIZE];
    if (!m_name->GetStored(name, sizeof(name), 1)) {
        *message = "The rule name is too long.";
        return 0;
    }
    m_rule->SetRuleName(name);
    m_rule->SetOperator(m_operator->currentData().value<quint32>());
    ValueWriter writer(m_fields);
    // The rule can refuse the exchange without the writer having noted an error; the general
    // message covers that.
    if (!m_rule->ExchangeValues(writer)) {
        *message = writer.error.isEmpty() ? QString("The rule's values cannot be used.") : writer.error;
        return 0;
    }
    return 1;
}

void SCA_SearchRuleDlg::accept()
{
    // The order matters: lengths first, then the values go into the clone, and only then can
    // IsValid judge what the user entered.
    if (SCA_StoredTextEdit::RefuseTooLong(this))
        return;
    QString message;
    if (!ApplyValues(&message)) {
        SCA_Prompt::Information(this, "Message", message);
        return;
    }
    // Zeroed, so a rule that gives no reason leaves an empty text and the fallback message is
    // shown.
    char text[SCA_PATH_SIZE] = {};
    if (!m_rule->IsValid(text, sizeof(text))) {
        SCA_Prompt::Information(this, "Message", text[0] ? SCA_ToQString(text) : QString("The rule is not complete."));
        return;
    }
    // Set only once all checks have passed; it is what lets TakeRule give the rule away.
    m_accepted = true;
    QDialog::accept();
}

SCA_SearchRule* SCA_SearchRuleDlg::TakeRule()
{
    if (!m_accepted)
        return nullptr;
    SCA_SearchRule* rule = m_rule;
    // Ownership passes to the caller; a second call returns null, and the destructor finds nothing
    // to destroy.
    m_rule = nullptr;
    return rule;
}
