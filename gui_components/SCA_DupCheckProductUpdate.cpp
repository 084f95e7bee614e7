/*
 * Sorts update records by operation code, calling SPP_CheckProductUpdate for three of them and
 * otherwise returning 1 without using the parent or configuration.
 */
#include "SCA_DupCheckProductUpdate.h"

#include "SPP_CheckProductUpdate.h"
#include "SPP_Update.h"

int SCA_DupCheckProductUpdate(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SPP_Update* update,
                              SCA_PelimorInterface*)
{
    if (!update)
        return 1;
    switch (update->GetOpCode()) {
    case 3:
    case 4:
    case 5: return SPP_CheckProductUpdate(parent, config, user, update);
    default: return 1;
    }
}
