// Shows one value whole, selectable for copying: caption, field name, value.
#pragma once

#include <QDialog>

class QPlainTextEdit;

class SCA_FieldDlg : public QDialog {
    Q_OBJECT
public:
    SCA_FieldDlg(QWidget* parent, const char* caption, const char* fieldName, const char* value);
    QPlainTextEdit* GetValueEdit() const { return m_value; }

private:
    QPlainTextEdit* m_value;
};
