// Edits the subject, format and content flags of an e-mail options object.
// Only the formats and flags the object says its sender supports are
// offered. The mail server settings are not edited here.
#pragma once

#include "SCA_StoredTextEdit.h"
#include "SCA_Types.h"

#include <QDialog>
#include <QVector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class SCA_EmailOptions;

class SCA_EmailOptionsDlg : public QDialog {
    Q_OBJECT
public:
    SCA_EmailOptionsDlg(QWidget* parent, const char* title, SCA_EmailOptions* options);

    // Shows the object's values; 0 for a null object.
    int FillDialog();
    // Writes the dialog's values into the object; 0 when the subject does
    // not fit (the object is then unchanged).
    int GetOptions();

    // The name of a content flag bit.
    static const char* GetFlagName(SCA_ULONG flag);

    SCA_StoredTextEdit* GetSubjectEdit() const { return m_subject; }
    QComboBox* GetFormatCombo() const { return m_format; }
    QCheckBox* GetFlagBox(SCA_ULONG flag) const;

public slots:
    // A subject longer than its room is refused with a word.
    void accept() override;

private:
    SCA_EmailOptions* m_options;
    SCA_StoredTextEdit* m_subject;
    QComboBox* m_format;
    QVector<QCheckBox*> m_flags;
    QVector<SCA_ULONG> m_flagBits;
};
