// The client's own settings kept at exit.
#include "SCA_PelimorCln.h"
#include "SCA_SideBar.h"

int SCA_PelimorCln::SaveGuiState()
{
    SaveGeometry();
    if (m_clientUser.GetAdvancedOption("Save Last GUI Layout") != 0 && m_currentLayout <= 2)
        m_clientUser.SetLayoutId(m_currentLayout);
    if (m_sideBar)
        m_sideBar->SaveConfig();
    return 1;
}

// The server configuration dialogs come with their own Parts; without a
// connection each says so.
void SCA_PelimorCln::AdvancedOptions() { CheckConnected(1); }
void SCA_PelimorCln::BackupConfiguration() { CheckConnected(1); }
void SCA_PelimorCln::RestoreConfiguration() { CheckConnected(1); }
