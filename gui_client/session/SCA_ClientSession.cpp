#include "SCA_ClientSession.h"

#include "SCA_GuiText.h"
#include "SCA_NetTransport.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Prompt.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstring>

SCA_ClientSession::~SCA_ClientSession()
{
    Close();
}

SCA_PelimorInterface* SCA_ClientSession::Open()
{
    Close();
    m_interface = new SCA_PelimorInterface();
    m_owned = true;
    m_stoppedByUser = 0;
    return m_interface;
}

void SCA_ClientSession::SetCanceller()
{
    // The connection is never deleted under a call (see Close), so the one
    // the call uses is the one open.
    m_call.SetCanceller(
        [this] {
            if (m_interface)
                m_interface->GetNetTransport()->Interrupt();
        },
        [this] {
            if (!m_interface)
                return;
            // An interrupt that met a wait closed the connection; one that
            // came after the exchange had ended leaves it going on.
            SCA_NetTransport* transport = m_interface->GetNetTransport();
            transport->ClearInterrupt();
            if (!transport->IsConnected()) {
                m_stoppedByUser = 1;
                m_stoppedConnection = transport->GetClientConnectTime();
            }
        });
}

void SCA_ClientSession::Close()
{
    if (m_owned)
        delete m_interface;
    m_interface = nullptr;
    m_stoppedByUser = 0;
}

int SCA_ClientSession::WasStoppedByUser() const
{
    // A window that logs in again on the same connection (the reports
    // window's next request) makes a new one the user asked for: its later
    // loss is not the user's Cancel.
    return m_stoppedByUser && m_interface &&
                   m_interface->GetNetTransport()->GetClientConnectTime() == m_stoppedConnection
               ? 1
               : 0;
}

int SCA_ClientSession::CheckConnected(QWidget* parent, int showMessage) const
{
    if (m_interface)
        return 1;
    if (showMessage)
        SCA_Prompt::Critical(parent ? parent->window() : nullptr, "Error",
                             "Pelimor Client is not connected.\nPress the 'Connect' button to connect to a server.");
    return 0;
}

int SCA_ClientSession::RowName(const QTreeWidgetItem* row, char* name, SCA_ULONG size)
{
    // The row shows the name escaped; the true one is kept beside it.
    const QVariant kept = row->data(1, kNameRole);
    if (!kept.isValid())
        return SCA_FromQString(row->text(1), name, size);
    const QByteArray bytes = kept.toByteArray();
    if (static_cast<SCA_UINT64>(bytes.size()) + 1 > size)
        return 0;
    std::memcpy(name, bytes.constData(), static_cast<std::size_t>(bytes.size()) + 1);
    return 1;
}

SCA_ULONG SCA_ClientSession::GetSelectedCommand(char* name) const
{
    QTreeWidgetItem* row = m_commandList ? m_commandList->currentItem() : nullptr;
    if (!row || !row->isSelected())
        return SCA_NONE;
    if (name && !RowName(row, name, SCA_NAME_SIZE))
        name[0] = 0;
    return row->data(0, Qt::UserRole).toUInt();
}

void SCA_ClientSession::GetSelectedCommands(SCA_List<SCA_ULONG>* list) const
{
    if (!m_commandList)
        return;
    for (QTreeWidgetItemIterator it(m_commandList, QTreeWidgetItemIterator::Selected); *it; ++it) {
        char name[SCA_NAME_SIZE] = {};
        if (!RowName(*it, name, sizeof(name)))
            name[0] = 0;
        list->AddItemToTail((*it)->data(0, Qt::UserRole).toUInt(), name);
    }
}
