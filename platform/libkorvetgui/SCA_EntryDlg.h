// A form of labelled one-line entries.
//
// Construction: parent, title and flags (1: Ok is refused while an entry is
// empty). AddEntry bounds each entry to its maximum length in UTF-8 bytes.
// Each entry is a stored-text field (SCA_StoredTextEdit): a value shows in
// its shown form and GetData gives back the bytes it stands for.
#pragma once

#include "SCA_StoredTextEdit.h"
#include "SCA_Types.h"

#include <QDialog>
#include <QVector>

class QAbstractButton;
class QGridLayout;
class QLineEdit;

class SCA_EntryDlg : public QDialog {
    Q_OBJECT
public:
    SCA_EntryDlg(QWidget* parent, const char* title, int flags);

    // Adds an entry; 1, or 0 for a null label.
    int AddEntry(const char* label, const char* value, SCA_ULONG maxLength);
    // Copies entry index into buffer: 1, or 0 for an unknown index or a
    // text that does not fit (the buffer is then empty).
    int GetData(SCA_ULONG index, char* buffer, SCA_ULONG size);
    int GetEntryCount() const { return m_edits.size(); }
    SCA_StoredTextEdit* GetEdit(int index) const
    {
        return index >= 0 && index < m_edits.size() ? m_edits[index] : nullptr;
    }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    // Return and Enter press Ok, as a click would.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QGridLayout* m_grid;
    QAbstractButton* m_ok = nullptr;
    QVector<SCA_StoredTextEdit*> m_edits;
    int m_flags;
};
