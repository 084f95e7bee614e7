/*
 * Offers a fixed table of signature types in a combo box. Each entry carries its code as item
 * data, and both reading and selecting go through that code, so the order of the table can change
 * without affecting callers.
 */
#include "SCA_HashDlg.h"

#include "SCA_DialogButtons.h"
#include "SCA_SignatureName.h"
#include "SCA_StatusLabel.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The code selects the title and is what callers receive; bits is used only in the label.
struct SignatureChoice {
    SCA_ULONG code;
    int bits;
};

const SignatureChoice kChoices[] = {{0, 256}, {1, 160}, {2, 128}, {5, 256}, {6, 512}, {7, 512}};

} // namespace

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
    // Codes are not positions: code 5 sits at index 3. The first entry added becomes the current
    // one, so code 0 is selected at the start.
    for (const SignatureChoice& c : kChoices)
        m_combo->addItem(QString("%1 (%2 bits)").arg(QString::fromUtf8(SCA_GetSignatureTitle(c.code))).arg(c.bits),
                         QVariant::fromValue<quint32>(c.code));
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
    // The lookup value is wrapped as quint32, the same type the items were stored with, so the two
    // variants compare by value.
    int index = m_combo->findData(QVariant::fromValue<quint32>(type));
    // A code missing from the table, such as 3, leaves the current selection as it was.
    if (index < 0)
        return 0;
    m_combo->setCurrentIndex(index);
    return 1;
}
