// The client's entry, kept in the library so that the tests run the same
// start-up as the program.
#pragma once

int SCA_ClnMain(int argc, char** argv);
