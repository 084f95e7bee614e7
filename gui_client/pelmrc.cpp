// pelmrc: the desktop client (Qt) of a pelmrs server, or with "-reports_mode"
// (or "-vdr") a viewer of report files.
//
// main only calls SCA_ClnMain, which lives in the client's library so that the
// tests run the same start-up: it starts the platform library and the Qt
// application, reads the command line, then runs either the reports window or
// the main window (SCA_PelimorCln) until it is closed.
#include "SCA_ClnMain.h"

int main(int argc, char** argv)
{
    return SCA_ClnMain(argc, argv);
}
