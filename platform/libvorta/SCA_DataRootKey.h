// The one key a process seals and opens its data root's secrets with.
//
// A process takes the data root's key once: at its start, when the check of
// the sealed values has opened them all with the key file (Hold), or else
// at its first seal or open, from the key file (made then where there is
// none and nothing else is held). From then on every value it seals, in
// whichever file, is sealed with that key, and every value it opens is
// opened with it: the data root is never sealed under two keys, whatever
// becomes of the key file while the process runs.
//
// The key file may be taken away or replaced under a running process (a
// sync of a backup that lacks it, a clean-up, another data root's key put
// in its place). Before each seal and each save of a configuration the file
// is compared with the held key (KeepKeyFile); one that is gone, or holds
// anything else, is put back from the held key, and a file found in its
// place is kept aside first as "secret.key.bad" (numbered like the kept
// configuration files, SCA_ConfigObj::KeepAside). Where the key cannot be
// put back the seal fails, so the save that needed it is refused and says
// why; no value is then sealed with a key that is not in the data root.
//
// What this cannot do: a key file changed after a save and before the
// process ends, with no save after it, stays as it was left; the next
// start's check finds it and says which key opens which file.
#pragma once

#include <cstddef>
#include <string>

class SCA_SecretBox;

class SCA_DataRootKey {
public:
    // Takes box's key as the key of the current data root (none when box
    // holds none: the first seal then takes the key file, or makes it).
    static void Hold(const SCA_SecretBox& box);
    // Lets the held key go: the next seal or open reads the key file again,
    // as a process starting on the data root does.
    static void Release();

    // Seals or opens with the held key (taken first when none is held).
    // 1 or 0 (reported without the secret).
    static int Seal(const char* plain, std::size_t length, std::string* sealed);
    static int Open(const char* sealed, std::string* plain);

    // Seal for one stored field: slot is the field's storage in its record,
    // part tells the values one field holds apart (the passwords of a data
    // source). A field sealed again with the text it held when its sealed
    // value was last noted (here, or by NoteField once it was read) gets that
    // sealed value again, so that a save that changes nothing leaves the
    // file's bytes as they were. An empty text stays empty, as with
    // SCA_SealSecret.
    static int SealField(const char* plain, std::string* sealed, const void* slot, std::size_t part);
    // Notes sealed as the value the field at slot was just read from (its
    // text already in place).
    static void NoteField(const char* sealed, const void* slot, std::size_t part);
    // Drops what is noted for the field at slot (every part): its text is
    // being changed. A record made where another was never meets that one's
    // sealed values, since whatever puts its first text in place drops them
    // (sca_set_secret_text); so equal passwords of two records never show as
    // equal sealed values.
    static void ForgetField(const void* slot);

    // 1 when the current data root has a key to open with: one held, or its
    // key file (which the first open then takes). 0 when neither: nothing
    // opens, and no key is made to look.
    static int HasKey();

    // Puts the key file back from the held key when it is gone or holds
    // anything else. 1 when the file holds the held key, or when no key is
    // held for the current data root; 0 when it could not be put back
    // (reported, with the cause).
    static int KeepKeyFile();
};
