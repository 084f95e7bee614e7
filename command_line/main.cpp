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
    int ok;
    {
        SCA_Pelimor pelimor;
        ok = pelimor.Process(argc, argv);
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}
