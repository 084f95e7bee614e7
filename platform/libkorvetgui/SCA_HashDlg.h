// Asks which content signature to compute: SHA-256, SHA-1, MD5, BLAKE2s,
// BLAKE2b or SHA-512 (codes 0, 1, 2, 5, 6, 7).
#pragma once

#include "SCA_Types.h"

#include <QDialog>

class QComboBox;

class SCA_HashDlg : public QDialog {
    Q_OBJECT
public:
    explicit SCA_HashDlg(QWidget* parent);
    SCA_ULONG GetSignatureType() const;
    // Selects a type; 0 for a code that is not offered.
    int SetSignatureType(SCA_ULONG type);
    QComboBox* GetCombo() const { return m_combo; }

private:
    QComboBox* m_combo;
};
