// The check every program of this product makes of its data root before it
// reads a configuration (SPP_SealedSecrets): the kinds of file that hold
// sealed values here, each walked as its loader reads it. The product
// configurations ("pelmr.conf", or another name a server is given) hold
// the built-in account's password; the user configurations ("user.conf",
// the client's "user_client.conf") hold the rest.
#pragma once

#include <string>

class SCA_DupSealedSecrets {
public:
    // SPP_SealedSecrets::CheckDataRoot over those kinds. 1, or 0 with the
    // problem to tell.
    static int CheckDataRoot(std::string* problem);
};
