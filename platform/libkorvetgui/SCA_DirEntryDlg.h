// Asks for a directory: an edit and a "..." chooser.
//
// Construction: parent, title, initial text and flags (1: Ok is refused
// while the text is empty). The directory is not checked for existence. The
// edit is a stored-text field (SCA_StoredTextEdit): the initial text shows
// in its shown form, GetData gives back the bytes the text stands for.
#pragma once

#include "SCA_StoredTextEdit.h"
#include "SCA_Types.h"

#include <QDialog>

class QLineEdit;

class SCA_DirEntryDlg : public QDialog {
    Q_OBJECT
public:
    SCA_DirEntryDlg(QWidget* parent, const char* title, const char* text, int flags);

    // 1 with the text in buffer; 0 when it is empty or does not fit.
    int GetData(char* buffer, SCA_ULONG size);
    SCA_StoredTextEdit* GetEdit() const { return m_edit; }

public slots:
    void accept() override;

private slots:
    void Browse();

private:
    SCA_StoredTextEdit* m_edit;
    int m_flags;
};
