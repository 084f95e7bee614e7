// Checks a user's name and password with the system's logon (PAM): the
// authentication and the account check of the "pelmrs" service.
#pragma once

#include "SCA_Types.h"

// PAM service the logon uses.
constexpr const char SCA_LOGON_SERVICE[] = "pelmrs";

// Error code of a logon the system refused (the name, the password or the
// account); its text says so without telling which.
constexpr SCA_ULONG SCA_LOGON_ERR_REFUSED = 100216;

// 1 when the system accepts the user with that password, else 0 with an
// error code in *error (SCA_LOGON_ERR_REFUSED, or an errno value when PAM
// could not be started). flags is kept for the callers' form (0). The
// password is handed only to PAM's conversation and never logged.
// A refusal is answered at once: the delay the system's modules ask after a
// failure is not taken here, so a wrong password holds no caller's thread or
// connection; the server's doors throttle failed logins themselves.
int SCA_LogonUser(const char* userName, const char* password, SCA_ULONG flags, SCA_ULONG* error);

// 1 when the system knows an account of that name that a password may log
// on, as far as its account database tells: the password entry (the shadow
// one where the passwd one defers to it) is set and not locked (empty, or
// beginning with '!' or '*', lets no password in), need not be changed
// first (marked for a change at the next logon, or older than its longest
// life) and the account has not expired. Where the shadow entry cannot be
// read (the process may not, or a directory service keeps the account) the
// account counts: only the system logon itself could tell, and it needs the
// password. 0 for a name the system does not know.
int SCA_CanLogOnByPassword(const char* userName);
