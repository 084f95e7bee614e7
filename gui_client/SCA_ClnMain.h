// The client's entry, kept in the library so that the tests run the same
// start-up as the program.
#pragma once

int SCA_ClnMain(int argc, char** argv);

// The client's heap policy, set once at start-up beside the platform's: each
// thread's heap keeps up to 32 MiB of freed memory for its next use.
void SCA_ClnSetHeapPolicy();
