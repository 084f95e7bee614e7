#include "SCA_HashDlg.h"

#include "SCA_DialogButtons.h"
#include "SCA_SignatureName.h"
#include "SCA_StatusLabel.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

struct SignatureChoice {
    SCA_ULONG code;
    const char* text;
};

const SignatureChoice kChoices[] = {
    {0, "SHA-256 (256 bits)"}, {1, "SHA-1 (160 bits)"},   {2, "MD5 (128 bits)"},
    {5, "BLAKE2s (256 bits)"}, {6, "BLAKE2b (512 bits)"}, {7, "SHA-512 (512 bits)"},
};

}  // namespace

SCA_HashDlg::SCA_HashDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Hash Signatures");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* status = new SCA_StatusLabel(this);
    status->setFixedHeight(48);
    status->SetStatusString(3, "Select Signature Type and Press 'Ok'");
    layout->addWidget(status);
    layout->addWidget(new QLabel("Signature Type:", this));
    m_combo = new QComboBox(this);
    for (const SignatureChoice& c : kChoices)
        m_combo->addItem(QString::fromUtf8(c.text), QVariant::fromValue<quint32>(c.code));
    m_combo->setFixedHeight(24);
    layout->addWidget(m_combo);
    layout->addStretch(1);
    SCA_DialogButtons::Add(this, layout, "Ok", "Cancel");
    setFixedSize(340, 180);
}

SCA_ULONG SCA_HashDlg::GetSignatureType() const
{
    return m_combo->currentData().value<quint32>();
}

int SCA_HashDlg::SetSignatureType(SCA_ULONG type)
{
    int index = m_combo->findData(QVariant::fromValue<quint32>(type));
    if (index < 0)
        return 0;
    m_combo->setCurrentIndex(index);
    return 1;
}
