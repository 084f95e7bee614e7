// pelimor: the command-line program. Each start runs one command: a local
// search or action on a report, a self-test, or a "-server_*" command sent to
// a server over the control protocol.
//
// main starts the platform library, lets SCA_Pelimor parse the arguments and
// run the command the table in SCA_Pelimor::Process names, and turns its
// result into the exit code (0 done, 1 failed, 3 a search could not read
// everything). The object is destroyed before stdout is flushed.
#include "SCA_Pelimor.h"
#include "SCA_Report.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (!SCA_InitSystem(0xFFFFFFFF)) {
        std::printf("Unable to initialize SCA platform library.\n");
        return 1;
    }
    int code;
    {
        SCA_Pelimor pelimor;
        code = pelimor.GetExitCode(pelimor.Process(argc, argv));
    }
    std::fflush(stdout);
    return code;
}
