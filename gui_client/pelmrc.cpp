// The desktop client.
#include "SCA_ClnMain.h"

int main(int argc, char** argv) { return SCA_ClnMain(argc, argv); }
