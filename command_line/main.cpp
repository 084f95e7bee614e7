// pelimor: one command per start (see SCA_Pelimor).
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
