// Where a secret a client sends back as the placeholder ("********") or
// empty becomes the stored secret again, for both doors.
//
// A stored secret is kept only for the place it is sent to: the mail
// password for the stored server, port, account, connect mode and secure
// flag; the database password for the stored data source; a share's
// password for its share and user name; a user's password for its name; a
// password inside a data source given as a connection string ("PWD=",
// "PASSWORD=") for that data source with its passwords masked, where a
// client sends it back as the placeholder in the password's place. A
// request that changes that place and does not give the password again
// gets none: whoever may change the settings could otherwise point them at
// a server of theirs and have the stored password sent there by a check,
// the next mail or the next mount.
// Such a secret is dropped (left empty); the caller refuses the request
// where the new place would be sent a password, so that the user is told
// to give it (see Lost::needed).
//
// Every other secret (the server's account, the built-in default) is a login
// credential the server only compares: the placeholder keeps it wherever it
// stands.
#pragma once

#include "SCA_Types.h"

#include <string>
#include <vector>

class SCA_ConfigObj;
class SCA_DupConfigUser;

class SCA_KeptSecrets {
public:
    // A secret that Resolve dropped because the place it goes to changed,
    // or that the request holds as the placeholder where nothing is stored
    // to keep (an entry the stored configuration lacks, a secret it has
    // not set): it arrives empty, to be set again.
    struct Lost {
        // The top-level field of the request it sits under ("EmailPassword",
        // "NetShares"): gone from the request, the stored part stays.
        std::string top;
        // What it is and what it belongs to, for messages ("e-mail
        // password", "server, port, account and connection"). place is
        // null for a secret with nothing stored to keep.
        const char* what;
        const char* place;
        // The changed place would be sent a password (the mail login or a
        // share's own login is on; a database always is).
        bool needed;
        // The list entry it belongs to ("user carol", "share //nas/x"),
        // escaped for messages; empty for a setting of its own.
        std::string entry;

        // "e-mail password", "password of user carol".
        std::string Label() const { return entry.empty() ? what : std::string(what) + " of " + entry; }
    };

    // 1 for a secret sent back as the placeholder or empty (or not sent):
    // the stored secret stays.
    static int IsKept(const char* value);

    // Puts into incoming, at the same places (children matched by name),
    // the stored secret (stored is serialized in clear) wherever incoming
    // holds the placeholder or an empty secret. Where the place a secret
    // goes to changed and it was not given again, the secret in incoming is
    // set empty instead (added when the request left it out) and noted in
    // lost.
    static void Resolve(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, std::vector<Lost>* lost);

    // 1 when the tree (or a child, at any depth) holds a secret that
    // Resolve would take from the stored tree.
    static int HasKept(SCA_ConfigObj* incoming);
    // 1 when a data source holds a password as the placeholder.
    static int HasKeptPassword(const char* dataSource);

    // Mail settings given whole (a check or a store of them) against the
    // stored ones; the caller holds the configuration lock. 1 with
    // *password the one to use: the given one, or the stored one when
    // given is kept and the place is the stored one, or empty when a
    // stored one was dropped for a changed place with the login off. 0 when
    // the login is on and the stored password would go to another place.
    static int MailPassword(SCA_DupConfigUser* user, const char* server, SCA_ULONG port, const char* account,
                            SCA_ULONG connectMode, int secure, int login, const char* given, std::string* password);

    // The same for the database settings: 1 with *password the one to use
    // and *dataSource with the stored passwords in the places where it holds
    // the placeholder; 0 when a stored password (the field's or the data
    // source's own) would go to another data source, or the data source
    // keeps a password where none is stored.
    static int OdbcSettings(SCA_DupConfigUser* user, std::string* dataSource, const char* given, std::string* password);
};
