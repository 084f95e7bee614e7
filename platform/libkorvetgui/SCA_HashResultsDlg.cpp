/*
 * Lists the signatures of a hash report and exports them as checksum lines. UpdateDialog builds
 * the rows and stores in each one the finished line for its file; BuildText, SaveToFile and
 * CopyClicked work from those stored lines and do not go back to the report. UpdateDialog
 * therefore has to run before there is anything to copy or save. The report is only borrowed and
 * may be null.
 */
#include "SCA_HashResultsDlg.h"

#include "SCA_DialogButtons.h"
#include "SCA_Format.h"
#include "SCA_GuiText.h"
#include "SCA_HashReport.h"
#include "SCA_Prompt.h"
#include "SCA_SignatureName.h"
#include "SCA_StatusLabel.h"
#include "SCA_ToolButton.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Item data role for a row's export line, kept as raw bytes apart from the text shown in the
// columns.
constexpr int kLineRole = Qt::UserRole + 1;

// Gives two lowercase hex digits per byte, so a 32-byte signature becomes 64 characters.
QByteArray Hex(const unsigned char* bytes, SCA_ULONG length)
{
    return QByteArray(reinterpret_cast<const char*>(bytes), static_cast<int>(length)).toHex();
}

} // namespace

SCA_HashResultsDlg::SCA_HashResultsDlg(QWidget* parent, SPP_Config*, SPP_ConfigUser*, SCA_ConfigObj*,
                                       SCA_HashReport* report)
    : QDialog(parent), m_report(report)
{
    setWindowTitle("Hash Signatures");
    setModal(true);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    m_status = new SCA_StatusLabel(this);
    m_status->setFixedHeight(48);
    layout->addWidget(m_status);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderLabels({"File Name", "Size", "Signature", "Directory"});
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->header()->setSectionsMovable(true);
    m_tree->header()->resizeSection(0, 180);
    m_tree->header()->resizeSection(1, 80);
    m_tree->header()->resizeSection(2, 260);
    // Sizes line up on their units, as numbers do.
    m_tree->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_tree, 1);
    auto* row = new QHBoxLayout;
    SCA_ToolButton* copy = SCA_DialogButtons::MakeButton(this, "Copy", ":/images/copy_16px.png");
    SCA_ToolButton* save = SCA_DialogButtons::MakeButton(this, "Save", ":/images/save_16px.png");
    connect(copy, &QToolButton::clicked, this, &SCA_HashResultsDlg::CopyClicked);
    connect(save, &QToolButton::clicked, this, &SCA_HashResultsDlg::SaveClicked);
    row->addWidget(copy);
    row->addWidget(save);
    row->addStretch(1);
    layout->addLayout(row);
    SCA_DialogButtons::Add(this, layout, nullptr, "Close");
    resize(900, 440);
}

int SCA_HashResultsDlg::UpdateDialog()
{
    // Emptied before the report is checked, so a report without signatures does not leave old rows
    // on show.
    m_tree->clear();
    if (!m_report || m_report->GetSignatureCount() == 0) {
        m_status->SetStatusString(7, "No Signatures");
        return 0;
    }
    QList<QTreeWidgetItem*> rows;
    SCA_UINT64 total = 0;
    for (SCA_ULONG i = 0; i < m_report->GetSignatureCount(); ++i) {
        tagSCA_HASH_SIGNATURE* sig = nullptr;
        // An entry that cannot be fetched is skipped, which is why the status line counts the rows
        // built and not the report's signatures.
        if (!m_report->GetSignature(i, &sig) || !sig)
            continue;
        const char* dir = m_report->GetPathHash()->GetPath(sig->PathId);
        QByteArray path = QByteArray(dir ? dir : "");
        // Adds a slash only where one is needed: "/etc" and "hosts" give "/etc/hosts", the root
        // "/" gets no second slash, and an empty directory leaves the bare file name.
        if (!path.isEmpty() && !path.endsWith('/'))
            path += '/';
        path += sig->FileName ? sig->FileName : "";
        QByteArray hex = Hex(sig->Signature, sig->SigLength);
        char size[64];
        SCA_FormatSize(sig->FileSize, size, sizeof(size));
        // Created without a parent; the tree takes ownership when all rows are added together
        // after the loop.
        auto* item = new QTreeWidgetItem;
        item->setText(0, SCA_ToQString(sig->FileName));
        item->setText(1, SCA_ToQString(size));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, QString::fromLatin1(hex));
        item->setText(3, SCA_ToQString(dir));
        item->setToolTip(2, QString::fromLatin1(hex));
        // The line keeps the path's own bytes for the file a checker reads;
        // a name with a backslash or a line break is escaped as the
        // checkers expect, behind a leading backslash.
        QByteArray line = hex + "  " + path + "\n";
        if (path.contains('\\') || path.contains('\n')) {
            QByteArray escaped = path;
            // Backslashes are doubled first; in the other order the backslash of each new \n would
            // be doubled too. A name a\b is written as a\\b, and its line starts with one more
            // backslash before the hex.
            escaped.replace("\\", "\\\\").replace("\n", "\\n");
            line = "\\" + hex + "  " + escaped + "\n";
        }
        item->setData(0, kLineRole, line);
        rows.append(item);
        total += sig->FileSize;
    }
    m_tree->addTopLevelItems(rows);
    // The signature is shown whole: it is what a user compares.
    m_tree->resizeColumnToContents(2);
    char totalText[64];
    SCA_FormatSize(total, totalText, sizeof(totalText));
    // The count is cast to unsigned long because the format reads it with %lu.
    m_status->SetStatusStringEx(1, "%lu %s %s, %s", static_cast<unsigned long>(rows.size()),
                                SCA_GetSignatureTitle(m_report->GetSignatureType()),
                                rows.size() == 1 ? "Signature" : "Signatures", totalText);
    // Also 0 when the report had entries but none of them could be fetched.
    return rows.isEmpty() ? 0 : 1;
}

QByteArray SCA_HashResultsDlg::BuildText() const
{
    // Joins the lines in the tree's current row order; each line already ends with its line break.
    QByteArray text;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        text += m_tree->topLevelItem(i)->data(0, kLineRole).toByteArray();
    return text;
}

// error must point to a string, since each failure path writes to it; on success it is left
// untouched.
int SCA_HashResultsDlg::SaveToFile(const QString& path, QString* error) const
{
    // QSaveFile writes a temporary file in the target's directory and
    // renames it over the target on commit; a failed write leaves the old
    // file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return 0;
    }
    QByteArray text = BuildText();
    // A short write counts as a failure just as -1 does, because both differ from the full length.
    if (file.write(text) != text.size()) {
        *error = file.errorString();
        // Drops the temporary file, so the partial text never replaces the target.
        file.cancelWriting();
        return 0;
    }
    // The target changes only here, so success cannot be reported before commit has returned true.
    if (!file.commit()) {
        *error = file.errorString();
        return 0;
    }
    return 1;
}

void SCA_HashResultsDlg::CopyClicked()
{
    QByteArray text;
    // With nothing selected the whole list is copied. Otherwise the tree is walked from the top,
    // because selectedItems does not promise row order and the copied lines should follow the
    // list.
    QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty())
        text = BuildText();
    else
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
            if (m_tree->topLevelItem(i)->isSelected())
                text += m_tree->topLevelItem(i)->data(0, kLineRole).toByteArray();
    // The clipboard takes text, so path bytes that are not UTF-8 become U+FFFD here, while
    // SaveToFile writes the stored bytes unchanged.
    QApplication::clipboard()->setText(QString::fromUtf8(text));
}

void SCA_HashResultsDlg::SaveClicked()
{
    QString path =
        SCA_Prompt::SaveFileName(this, "Save Hash Signatures", QString(), "Signature Files (*.txt);;All Files (*)");
    // An empty path means no file was chosen, so nothing is written and no message appears.
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveToFile(path, &error))
        SCA_Prompt::Critical(this, "Error", QString("Cannot save %1: %2").arg(path, error));
    else
        SCA_Prompt::Information(this, "Message", "Operation Successfully Completed");
}
