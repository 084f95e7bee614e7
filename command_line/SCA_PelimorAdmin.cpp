// The server commands of pelimor for analyses across reports, network
// shares, the server's configuration and its users.
#include "SCA_Pelimor.h"

#include "SCA_PelimorInterface.h"

int SCA_Pelimor::ServerAnalyzeHosts()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerAnalyzeUsers()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerMapNetworkShare()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerExportConfig()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerImportConfig()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerShowUsers()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerAddUser()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerDeleteUser()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerDeleteAllUsers()
{
    return NotBuilt();
}
