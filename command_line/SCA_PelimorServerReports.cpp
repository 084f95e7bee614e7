// The server commands of pelimor that look after the server's saved
// reports: export, import, list, archive and delete.
#include "SCA_Pelimor.h"

#include "SCA_PelimorInterface.h"

int SCA_Pelimor::ServerExportReports()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerImportReports()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerShowReports()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerArchiveOldReports()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerArchiveAllReports()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerDeleteOldReports()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerDeleteAllReports()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerDeleteReport()
{
    return NotBuilt();
}
