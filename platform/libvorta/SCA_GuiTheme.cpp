/*
 * Gives a constant answer; no theme or state is consulted.
 */
#include "SCA_GuiTheme.h"

int SCA_IsGuiThemed()
{
    return 0;
}
