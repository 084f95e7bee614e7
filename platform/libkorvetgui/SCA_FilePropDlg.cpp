/*
 * Shows one file's metadata as label and value rows in a tree. Init takes the metadata from
 * SCA_FileStatProbe and adds rows only after a successful read, using the helpers above the class
 * to turn times, types and permission bits into text. The tree is the only place the values are
 * kept, so GetValue looks them up there by label.
 */
#include "SCA_FilePropDlg.h"

#include "SCA_DialogButtons.h"
#include "SCA_FileStatProbe.h"
#include "SCA_Format.h"
#include "SCA_GuiText.h"
#include "SCA_Owner.h"
#include "SCA_Prompt.h"
#include "SCA_StatusLabel.h"
#include "SCA_TimeFormat.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>
#include <sys/stat.h>

namespace {

QString TimeText(SCA_UINT64 absTime)
{
    // Zero stands for a time that is not known, so it gets a word instead of being formatted as a
    // date.
    if (!absTime)
        return "Unknown";
    char text[64];
    SCA_FormatAbsTime(absTime, text, sizeof(text));
    return SCA_ToQString(text);
}

const char* TypeText(SCA_ULONG mode)
{
    // S_IFMT strips the permission bits before the comparison: mode 0100644 leaves 0100000, which
    // is S_IFREG.
    switch (mode & S_IFMT) {
    case S_IFREG: return "Regular File";
    case S_IFDIR: return "Directory";
    case S_IFLNK: return "Symbolic Link";
    case S_IFIFO: return "Named Pipe (FIFO)";
    case S_IFSOCK: return "Socket";
    case S_IFCHR: return "Character Device";
    case S_IFBLK: return "Block Device";
    default: return "Unknown";
    }
}

QString PermissionText(SCA_ULONG mode)
{
    const char bits[] = "rwxrwxrwx";
    QString text;
    // The mask starts at 0400, the owner's read bit, and moves down one bit per letter to 0001, so
    // 0644 gives rw-r--r--.
    for (int i = 0; i < 9; ++i)
        text += (mode & (0400u >> i)) ? QChar(bits[i]) : QChar('-');
    // The octal part also carries the setuid, setgid and sticky bits, which the letters leave out:
    // 04755 reads "rwxr-xr-x (4755)". Shorter values are padded to four digits, as in 0644.
    return QString("%1 (%2)").arg(text).arg(mode & 07777, 4, 8, QChar('0'));
}

} // namespace

SCA_FilePropDlg::SCA_FilePropDlg(QWidget* parent, SPP_Config*, SPP_ConfigUser*, SCA_ConfigObj*) : QDialog(parent)
{
    setWindowTitle("File Properties");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_status = new SCA_StatusLabel(this);
    m_status->setFixedHeight(48);
    layout->addWidget(m_status);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderLabels({"Property", "Value"});
    m_tree->setRootIsDecorated(false);
    m_tree->header()->setSectionsMovable(false);
    m_tree->header()->resizeSection(0, 150);
    layout->addWidget(m_tree, 1);
    SCA_DialogButtons::Add(this, layout, nullptr, "Close");
    resize(520, 420);
}

void SCA_FilePropDlg::AddRow(const QString& label, const QString& value)
{
    // Constructing the item with the tree as parent appends it and gives the tree ownership.
    auto* item = new QTreeWidgetItem(m_tree);
    item->setText(0, label);
    item->setText(1, value);
    item->setToolTip(1, value);
}

QString SCA_FilePropDlg::GetValue(const QString& label) const
{
    // The label must match exactly, and the first matching row wins, so labels have to stay
    // unique.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (m_tree->topLevelItem(i)->text(0) == label)
            return m_tree->topLevelItem(i)->text(1);
    return QString();
}

int SCA_FilePropDlg::Init(const char* path, int)
{
    // Cleared before the read, so a failed read cannot leave the rows of an earlier file behind.
    m_tree->clear();
    SCA_FileInformation info{};
    SCA_ULONG err = 0;
    if (!SCA_FileStatProbe::Read(path, &info, &err)) {
        // Both texts go in through a single arg call, so a path that itself contains %2 is not
        // substituted a second time.
        SCA_Prompt::Information(
            this, "Message",
            QString("Cannot read the properties of %1: %2")
                .arg(SCA_ToQString(path), QString::fromLocal8Bit(std::strerror(static_cast<int>(err)))));
        return 0;
    }
    // "/etc/hosts" splits into the name "hosts" and the directory "/etc"; a path without a slash
    // is all name and has an empty directory. The probe has already refused a null or empty path,
    // so strrchr gets a real string.
    const char* slash = std::strrchr(path, '/');
    QString name = SCA_ToQString(slash ? slash + 1 : path);
    QString dir = slash ? SCA_ToQString(std::string(path, static_cast<std::size_t>(slash - path)).c_str()) : QString();
    // For an entry directly under the root, such as "/etc", the part before the slash is empty, so
    // the root is named here.
    if (slash == path)
        dir = "/";
    m_status->SetStatusString(0, name.toUtf8().constData());
    setWindowTitle(QString("File Properties - %1").arg(name));
    char size[64], bytes[64];
    SCA_FormatSize(info.Size, size, sizeof(size));
    SCA_FormatCount(info.Size, bytes, sizeof(bytes), info.Size == 1 ? " Byte" : " Bytes");
    AddRow("Name", name);
    AddRow("Directory", dir);
    AddRow("Type", TypeText(info.Mode));
    // From 1024 bytes up the scaled size is followed by the exact byte count; below that the size
    // text stands alone.
    AddRow("Size",
           info.Size < 1024 ? SCA_ToQString(size) : QString("%1 (%2)").arg(SCA_ToQString(size), SCA_ToQString(bytes)));
    AddRow("Created", TimeText(info.CreationTime));
    AddRow("Modified", TimeText(info.ModificationTime));
    AddRow("Accessed", TimeText(info.LastAccessTime));
    AddRow("Owner", SCA_ToQString(SCA_GetUserName(info.Uid).c_str()));
    AddRow("Group", SCA_ToQString(SCA_GetGroupName(info.Gid).c_str()));
    AddRow("Permissions", PermissionText(info.Mode));
    QStringList attrs;
    if (info.Attributes & SCA_FILE_ATTRIBUTE_READONLY)
        attrs << "Read Only";
    if (info.Attributes & SCA_FILE_ATTRIBUTE_HIDDEN)
        attrs << "Hidden";
    if (info.Attributes & SCA_FILE_ATTRIBUTE_DIRECTORY)
        attrs << "Directory";
    if (info.Attributes & SCA_FILE_ATTRIBUTE_REPARSE_POINT)
        attrs << "Symbolic Link";
    // The flags are independent, so a hidden read-only file shows "Read Only, Hidden"; "Normal"
    // means none of the four is set.
    AddRow("Attributes", attrs.isEmpty() ? QString("Normal") : attrs.join(", "));
    AddRow("Hard Links", QString::number(info.LinkCount));
    AddRow("Device", QString::number(info.Device));
    AddRow("Inode", QString::number(info.Inode));
    return 1;
}
