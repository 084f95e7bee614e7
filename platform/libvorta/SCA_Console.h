// Keys waiting at the console. Keys are read only when standard input is a
// terminal: then the first call switches it to unbuffered input without echo,
// and the settings it had are restored when the process exits.
#pragma once

#include "SCA_Types.h"

// 1 when a key is waiting; 0 when none is or standard input is no terminal.
int SCA_KbHit();
// The next key (a byte), waiting for it; -1 when standard input is no
// terminal or nothing can be read.
int SCA_GetChar();
