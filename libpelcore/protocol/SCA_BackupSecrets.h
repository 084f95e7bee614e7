// The passwords a configuration put in place whole (a restore of a backup,
// an import, a copy of a data root's user.conf) holds, and which of them
// the server ends up holding: what each door of a restore names as not
// carried.
//
// A backup holds the placeholder for a password ("********"); a copy of
// user.conf holds it sealed with the key of the data root it came from,
// which only that data root's key opens. A client does not open such seals
// itself (its key is its own profile's): it takes them out before it reads
// the file (Sealed::TakeOut), so that its reading meets nothing it cannot
// open, and puts them back into what it sends (PutBack). The server opens
// those its key opens (OpenSealed); one it cannot open arrives empty. Which
// passwords arrived is told by the server's configuration after the restore
// (Missing), so that every door names the same ones.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class SCA_ConfigObj;

class SCA_BackupSecrets {
public:
    // One step from an object to a child: by its name, or, for an entry of
    // a list that names its entries (a user, a share), by that name.
    struct Step {
        std::string child;
        std::string nameField;
        std::string name;
    };
    // A password a tree holds: the object it sits in, its field, and what it
    // is for messages ("password of user carol", "e-mail password").
    struct Held {
        std::vector<Step> path;
        std::string field;
        std::string label;
        // A data source whose text holds the passwords ("PWD="), and how
        // many it holds.
        bool inDataSource = false;
        std::size_t values = 1;
    };

    // Every password tree holds set (sealed, in clear or the placeholder),
    // and the password of each user it lists, set or not, in the tree's
    // order.
    static std::vector<Held> HeldBy(SCA_ConfigObj* tree);
    // The labels of those held whose place in served (a configuration as the
    // server sends it: "********" for a password it holds) holds none (a
    // data source: fewer than held); an entry served lacks is not named.
    // Each label once, in held's order.
    static std::vector<std::string> Missing(SCA_ConfigObj* served, const std::vector<Held>& held);
    // The labels joined for a message: "a, b, c".
    static std::string Joined(const std::vector<std::string>& labels);
    // What a message calls the fields a restore could not carry whole
    // (SPP_TextsCut): "database data source", a password's label, else the
    // field's name as the file has it.
    static std::vector<std::string> CutLabels(const std::vector<std::string>& fields);

    // Takes the sealed passwords of tree (sent by a client as a file holds
    // them) as far as this data root's key and their place allow, so that
    // what follows meets no seal it would open unasked:
    // - a user's password or the server account's (a login the server only
    //   compares) becomes its clear text: a change of it is a change of the
    //   users, checked as any other;
    // - a password the server sends somewhere (mail, database, its data
    //   source, a share, a network drive, a connection) becomes the
    //   placeholder: it stands for the one the server holds for that same
    //   place and never brings one of its own, so that no seal copied from
    //   a user.conf makes the server send one of its passwords to a place
    //   of the caller's choosing;
    // - one the key does not open becomes an empty password sealed with
    //   this key: it arrives empty, as the placeholder never would, and is
    //   opened without a report from here on.
    // A seal in any other field is text, never opened. Returns the labels of
    // those the key did not open, in the tree's order. Without a key file
    // the seals stay as they are.
    static std::vector<std::string> OpenSealed(SCA_ConfigObj* tree);
    // A tree read from a file (a backup, a copy of user.conf) made into the
    // clear copy's form, which every restore reads it in: a password the
    // file holds in clear that begins as the clear copy's mark
    // (SPP_SECRET_CLEAR_MARK; a file at rest never holds the mark, so an
    // earlier build's password it is) is written after the mark, so that it
    // comes back as the file holds it. Call once, right after the file is
    // read and before OpenSealed.
    static void AsClearCopy(SCA_ConfigObj* tree);
    // Puts the placeholder in place of every sealed password of tree (at a
    // password's place, as OpenSealed knows them): for a check a client
    // makes before the server sees the tree, a sealed password (only the
    // server may open it) stands for what it keeps.
    static void SealedAsKept(SCA_ConfigObj* tree);

    // The sealed passwords of a tree, taken out and put back.
    class Sealed {
    public:
        // Leaves each of them empty in tree (a data source's sealed values
        // too; a seal in a field that is no password stays, as text) and
        // keeps it. 1 when there was any.
        int TakeOut(SCA_ConfigObj* tree);
        // Puts each back, sealed, at its place in tree (a tree made from the
        // one they were taken out of); a data source that no longer leads
        // where the file's did is left as it is.
        void PutBack(SCA_ConfigObj* tree) const;
        // What they are, in the tree's order.
        std::vector<std::string> Labels() const;
        bool Empty() const { return m_taken.empty(); }

    private:
        struct Taken {
            Held where;
            // The sealed value, or the data source's whole text as read.
            std::string value;
        };
        std::vector<Taken> m_taken;
    };
};
