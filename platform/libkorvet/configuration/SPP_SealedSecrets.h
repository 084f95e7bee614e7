// Whether the data root's key file opens the sealed secrets its
// configuration files hold.
//
// A program that reads a configuration with a key that does not open its
// sealed passwords (the key file left out of a copy or backup, another data
// root's key, a damaged one) would leave those passwords empty and write
// them empty at its next save: they would be lost for good. Such a program
// checks first and does not go on, so that every sealed value stays as it
// is until the right key file is back.
#pragma once

#include <string>

class SCA_SecretBox;

class SPP_SealedSecrets {
public:
    // Looks at every configuration file ("*.conf") at the top of the data
    // root. 1 when each sealed value there opens with the key file (or none
    // is stored); else 0, and *problem names the key file, the files and
    // what to do. Reads only: no file is changed and no key is made.
    static int CheckDataRoot(std::string* problem);

    // Whether every sealed value in text (a configuration file's bytes)
    // opens with box's key; a box without a key opens none. Stops at the
    // first that does not open, so a wrong key is reported once per file.
    static bool OpensAll(const std::string& text, SCA_SecretBox* box);
};
