// The session check the dispatcher and the file routes call. The session
// table answers it; until one is bound no session is valid, so every page
// and file that needs a session is refused.
#include "SCA_DupWebSrv.h"

bool SCA_DupWebSrv::IsValidSession(tagSCA_HTTP_WEB_DATA*, const char*)
{
    return false;
}
