// Overwrites in place the values of password options in a program's argument
// list once its parse has copied them: /proc/<pid>/cmdline, which every local
// user reads (ps), no longer shows them for the life of the process. What the
// shell kept in its history is beyond it.
#pragma once

#include <initializer_list>

// How many words after a secret option are its value: the next one only (a
// parse that takes one word), or every word up to the next option (a parse
// that joins them).
enum class SCA_SecretValue { NextWord, WordsToNextOption };

// Options are named without their dash ("password") and match "-name" and
// "--name". A word that begins with '-' is never a value: it is the next
// option.
void SCA_WipeSecretArguments(int argc, char** argv, std::initializer_list<const char*> options, SCA_SecretValue value);
