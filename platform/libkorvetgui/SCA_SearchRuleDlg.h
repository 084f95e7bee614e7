// Edits one rule of any type: its name, operator and the values its type
// exchanges (SCA_SearchRule::ExchangeValues), with units as choices, the
// attribute bits as check boxes and pickers for dates and directories.
//
// The dialog works on a copy; Ok is refused, with the rule's own message,
// while the copy is not valid (IsValid). TakeRule hands the edited copy to
// the caller.
#pragma once

#include "SCA_StoredTextEdit.h"
#include "SCA_Types.h"

#include <QDialog>
#include <QVector>

class QComboBox;
class QLineEdit;
class QWidget;
class SCA_SearchRule;
class SCA_SearchRuleFactory;

class SCA_SearchRuleDlg : public QDialog {
    Q_OBJECT
public:
    // One value the rule exchanges, and the widget that edits it.
    struct Field {
        enum Kind { Ulong, Uint64, Text, HeapText } kind;
        QString key;
        SCA_ULONG size = 0; // text buffer size in bytes (0: no fixed limit)
        QWidget* editor = nullptr;
        QWidget* chooser = nullptr; // the picker button beside the editor, or null
    };

    // The rule is copied; the factory makes the copy and is kept.
    SCA_SearchRuleDlg(QWidget* parent, SCA_SearchRuleFactory* factory, SCA_SearchRule* rule);
    ~SCA_SearchRuleDlg() override;

    // 1 when the copy could be made and the dialog built.
    int IsReady() const { return m_rule != nullptr; }
    // The copy being edited (owned by the dialog).
    SCA_SearchRule* GetRule() const { return m_rule; }
    // The edited copy; the caller owns it afterwards. Null before Ok.
    SCA_SearchRule* TakeRule();
    // Writes the widgets into the copy; 0 with a message when a value cannot
    // be taken.
    int ApplyValues(QString* message);

    QComboBox* GetOperatorCombo() const { return m_operator; }
    SCA_StoredTextEdit* GetNameEdit() const { return m_name; }
    const QVector<Field>& GetFields() const { return m_fields; }
    // The editor of a value key, or null.
    QWidget* GetEditor(const char* key) const;
    // The picker button beside a value key's editor, or null.
    QWidget* GetChooser(const char* key) const;
    // 1 for the keys of a range's upper bound ("HighBound", "Value2",
    // "Date2", "Time2").
    static int IsRangeKey(const QString& key);

public slots:
    void accept() override;

private:
    void BuildValueEditors(class QGridLayout* grid, int firstRow);
    // The upper bound of a range means something only to the range
    // operators; its editors are enabled with them alone.
    void EnableRangeEditors();
    QString LabelFor(const QString& key) const;

    SCA_SearchRuleFactory* m_factory;
    SCA_SearchRule* m_rule = nullptr;
    bool m_accepted = false;
    SCA_StoredTextEdit* m_name = nullptr;
    QComboBox* m_operator = nullptr;
    QVector<Field> m_fields;
};
