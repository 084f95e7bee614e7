// Whether the data root's key file opens the sealed secrets its
// configuration files hold.
//
// A program that reads a configuration with a key that does not open its
// sealed passwords (the key file left out of a copy or backup, another data
// root's key, a damaged one) would leave those passwords empty and write
// them empty at its next save: they would be lost for good. Such a program
// checks first and does not go on, so that every sealed value stays as it
// is until the right key file is back.
//
// The check reads each file as its loader reads it (the same decoder, then
// the walk of the class that reads that kind of file over the same fields,
// SPP_CfgSealedFinder) and looks at exactly the values the loader opens:
// the password fields and the passwords inside a data source. Text a user
// typed anywhere else (a name, a folder, a label) is never looked at, so a
// start is never refused because of what a user typed.
#pragma once

#include "SCA_Types.h"

#include <functional>
#include <string>
#include <vector>

class SCA_ConfigObj;

// One kind of configuration file that holds sealed values: its file type,
// and the walk of its loader over a file's tree (FindSealed of the class
// that reads it), which hands each sealed value to found until found
// answers false.
struct SPP_SealedFileKind {
    SCA_ULONG fileType;
    std::function<bool(SCA_ConfigObj* root, const std::function<bool(const char* sealed)>& found)> find;
};

class SPP_SealedSecrets {
public:
    // Looks at every configuration file ("*.conf") at the top of the data
    // root that is of one of kinds. 1 when each sealed value there opens
    // with the key file (or none is stored); the program then seals and
    // opens with that key from here on (SCA_DataRootKey::Hold). Else 0, and
    // *problem names the key file, the files, which key opens which (the
    // key file, and kept copies of replaced key files, "secret.key.bad*")
    // where they differ, and what to do. Reads only: no file is changed and
    // no key is made.
    static int CheckDataRoot(const std::vector<SPP_SealedFileKind>& kinds, std::string* problem);
};
