// The one comparison of secrets (passwords, signatures, user names checked at
// a login): its time depends neither on where the texts differ nor on their
// lengths, since the SHA-256 digests of both are compared in constant time.
#pragma once

#include <string_view>

// 1 when a and b hold the same bytes.
int SCA_SameSecret(std::string_view a, std::string_view b);
