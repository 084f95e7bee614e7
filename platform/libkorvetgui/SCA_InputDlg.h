// Asks for one line of text (a directory or a name).
//
// Construction: parent, title, browse (1: a "..." button picks a
// directory) and required (1: Ok is refused while the text is empty). The
// edit is a stored-text field (SCA_StoredTextEdit): FillDialog shows a
// stored value in its shown form, GetInputValue gives back the bytes the
// text stands for, at most GetMaxSize() - 1 of them (4095 by default).
#pragma once

#include "SCA_StoredTextEdit.h"
#include "SCA_Types.h"

#include <QDialog>

class QAbstractButton;
class QKeyEvent;
class QLineEdit;
class SCA_DialogButtons;

class SCA_InputDlg : public QDialog {
    Q_OBJECT
public:
    SCA_InputDlg(QWidget* parent, const char* title, int browse, int required);

    int FillDialog(const char* text);
    void SetMaxSize(SCA_ULONG size);
    SCA_ULONG GetMaxSize() const { return m_maxSize; }
    // Copies the text into buffer: nonzero with a value; 0 when it is empty
    // or does not fit (the buffer is then empty). trim 1 drops surrounding
    // white space first.
    int GetInputValue(char* buffer, SCA_ULONG size, int trim);
    SCA_StoredTextEdit* GetEdit() const { return m_edit; }

public slots:
    void accept() override;

protected:
    // Return presses Ok, the dialog's default button.
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void Browse();

private:
    SCA_StoredTextEdit* m_edit;
    QAbstractButton* m_ok = nullptr;
    int m_required;
    SCA_ULONG m_maxSize = SCA_PATH_SIZE;
};
