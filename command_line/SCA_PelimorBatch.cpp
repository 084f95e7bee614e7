// The batch search of pelimor: a search command of the server run over
// the network shares of several hosts, its reports downloaded as they end.
#include "SCA_Pelimor.h"

#include "SCA_PelimorInterface.h"

int SCA_Pelimor::ServerBatchSearch()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerBatchSearchTest()
{
    return NotBuilt();
}

int SCA_Pelimor::BatchSearch(SCA_PelimorInterface*, int*)
{
    return 0;
}
