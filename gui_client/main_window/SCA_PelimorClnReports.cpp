// The main window's view of all the server's saved reports.
#include "SCA_ClientUpdateLock.h"
#include "SCA_DupReportsDlg.h"
#include "SCA_PelimorCln.h"

void SCA_PelimorCln::ViewAllReports()
{
    // Declared before the dialog, so it outlives it: until this returns, the timer neither polls
    // nor reconnects.
    SCA_ClientUpdateLock lock(&m_session);
    if (!CheckConnected(1))
        return;
    SCA_DupReportsDlg dialog(this, GetServerConfig(), GetServerUserConfig(), GetClientUserConfig(), GetParams(),
                             GetConfigName(), GetInterface(), GetServerHostName());
    // Set before FillDialog, so that server calls made while filling can already go through this
    // window's call helper.
    dialog.SetCallRunner([this](const std::function<int()>& call) { return Call(call); });
    if (dialog.FillDialog())
        dialog.exec();
}
