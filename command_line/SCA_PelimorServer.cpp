// The server commands of pelimor: the server's status and debug log, and
// its search commands (list, add, start, pause, resume, stop, run, delete).
#include "SCA_Pelimor.h"

#include "SCA_PelimorInterface.h"

// Gives each server command defined here as a stub that returns the value of NotBuilt(), with no
// server opened, no option read and no state changed. SCA_PelimorServerCommands.cpp defines the
// same member functions with working bodies, so a program links one of the two files: with both,
// the linker would find each function twice. A changed signature has to be changed in both.
int SCA_Pelimor::ServerAbout()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerStatus()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerDebugLog()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerClearDebugLog()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerShowCommands()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerAddCommand()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerCommandStatus()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerCommandDebugStatus()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerStartCommand()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerStartAllCommands()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerPauseCommand()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerResumeCommand()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerStopCommand()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerStopAllCommands()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerExecuteCommand()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerDeleteCommand()
{
    return NotBuilt();
}

int SCA_Pelimor::ServerDeleteAllCommands()
{
    return NotBuilt();
}
