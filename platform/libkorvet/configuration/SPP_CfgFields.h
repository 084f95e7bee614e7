// Stored fields of the product platform's records, named once per record.
//
// A record lists its stored fields in a template member Bind(binder); its
// Serialize walks that list with SPP_CfgWriter and its Deserialize with
// SPP_CfgReader, so the two forms cannot drift apart. A field missing from
// the object leaves the record's value as it is, so older files still load.
//
// Secrets (password fields) are written in the form the caller chooses:
// sealed for files, a placeholder towards clients, clear only for copies
// within the process. Reading takes any of the three: a placeholder keeps the
// current value, a sealed value is opened with the data root's key, other
// text is the secret itself. A sealed value that does not open is reported
// (without the value), leaves the secret empty and the rest of the record
// is still read.
//
// A password is whatever was typed, so a clear one may begin as a sealed
// value does. The clear form writes such a value (and one beginning with
// the mark itself) after SPP_SECRET_CLEAR_MARK, which the reader takes off
// and keeps the rest as it stands; the sealed form seals it as any other.
// So the reader takes a value as sealed only where a writer sealed it.
//
// A data source (DataSource) is a text that may hold a secret of its own:
// the password values of a connection string ("PWD=", "PASSWORD=", any
// case, braced or not; SCA_SqlInterface::FindPasswordValues). Each such
// value is written as the form says (sealed, the placeholder, or clear) and
// the rest of the text as it stands; reading opens a sealed value, takes
// the current password for the placeholder where the data source leads to
// the same place (the same text once the passwords are hidden), and any
// other value as it stands, the placeholder elsewhere included (the server
// resolves those first, SCA_KeptSecrets).
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_ConfigSink.h"
#include "SCA_DataRootKey.h"
#include "SCA_RecordText.h"
#include "SCA_Report.h"
#include "SCA_SecretBox.h"
#include "SCA_SqlInterface.h"
#include "SCA_WipeGuard.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How secrets are written (the secretForm argument of Serialize).
constexpr SCA_ULONG SPP_SECRET_SEALED = 0;
constexpr SCA_ULONG SPP_SECRET_PLACEHOLDER = 1;
constexpr SCA_ULONG SPP_SECRET_CLEAR = 2;
// Stands for "a secret is set and stays as it is".
constexpr const char SPP_SECRET_PLACEHOLDER_TEXT[] = "********";
// A data source's password masked in a message reads as the placeholder
// too, so that what a page shows of it is what a client sends back.
static_assert(std::string_view(SPP_SECRET_PLACEHOLDER_TEXT) == std::string_view(SCA_SqlInterface::kHiddenPassword));
// Before a clear secret that would otherwise read as sealed (or as marked).
constexpr const char SPP_SECRET_CLEAR_MARK[] = "PMSC:";

// True when a clear secret must be written after SPP_SECRET_CLEAR_MARK.
inline bool spp_clear_needs_mark(const char* text)
{
    return SCA_SecretBox::IsSealed(text) ||
           std::strncmp(text, SPP_SECRET_CLEAR_MARK, sizeof(SPP_SECRET_CLEAR_MARK) - 1) == 0;
}

// The clear secret a marked text holds, or null when text is not marked.
inline const char* spp_marked_clear(const char* text)
{
    return std::strncmp(text, SPP_SECRET_CLEAR_MARK, sizeof(SPP_SECRET_CLEAR_MARK) - 1) == 0
               ? text + sizeof(SPP_SECRET_CLEAR_MARK) - 1
               : nullptr;
}

class SPP_CfgWriter {
public:
    SPP_CfgWriter(SCA_ConfigObj* obj, SCA_ULONG secretForm = SPP_SECRET_SEALED)
        : m_tree(obj), m_sink(&m_tree), m_form(secretForm), m_ok(obj != nullptr)
    {
    }
    SPP_CfgWriter(SCA_ConfigSink& sink, SCA_ULONG secretForm)
        : m_tree(nullptr), m_sink(&sink), m_form(secretForm), m_ok(true)
    {
    }
    SPP_CfgWriter(const SPP_CfgWriter&) = delete;
    SPP_CfgWriter& operator=(const SPP_CfgWriter&) = delete;

    void U32(const char* name, SCA_ULONG& v)
    {
        if (m_ok)
            Done(m_sink->Ulong(name, v));
    }
    void U16(const char* name, SCA_USHORT& v)
    {
        if (m_ok)
            Done(m_sink->Ulong(name, v));
    }
    void U64(const char* name, SCA_UINT64& v)
    {
        if (m_ok)
            Done(m_sink->Uint64(name, v));
    }
    void Dbl(const char* name, double& v)
    {
        if (m_ok)
            Done(m_sink->Double(name, v));
    }
    void Int(const char* name, int& v)
    {
        if (m_ok)
            Done(m_sink->Long(name, v));
    }
    template <std::size_t N>
    void Text(const char* name, char (&buf)[N])
    {
        if (m_ok)
            Done(m_sink->Text(name, buf));
    }
    template <std::size_t N>
    void Secret(const char* name, char (&buf)[N])
    {
        if (!m_ok)
            return;
        if (!buf[0] || (m_form == SPP_SECRET_CLEAR && !spp_clear_needs_mark(buf))) {
            Done(m_sink->Text(name, buf));
        } else if (m_form == SPP_SECRET_CLEAR) {
            std::string marked = std::string(SPP_SECRET_CLEAR_MARK) + buf;
            SCA_WipeGuard wipeMarked(marked);
            Done(m_sink->Text(name, marked.c_str()));
        } else if (m_form == SPP_SECRET_PLACEHOLDER) {
            Done(m_sink->Text(name, SPP_SECRET_PLACEHOLDER_TEXT));
        } else {
            std::string sealed;
            if (!SCA_DataRootKey::SealField(buf, &sealed, buf, 0))
                m_ok = false; // never fall back to the clear text
            else
                Done(m_sink->Text(name, sealed.c_str()));
        }
    }
    template <std::size_t N>
    void DataSource(const char* name, char (&buf)[N])
    {
        if (!m_ok)
            return;
        std::string text = buf;
        SCA_WipeGuard wipeText(text);
        std::size_t part = 0;
        const int written = SCA_SqlInterface::ReplacePasswordValues(
            &text, [this, &buf, &part](const std::string& value, std::string* by) {
                if (m_form == SPP_SECRET_CLEAR) {
                    *by = spp_clear_needs_mark(value.c_str()) ? SPP_SECRET_CLEAR_MARK + value : value;
                    return 1;
                }
                if (m_form != SPP_SECRET_PLACEHOLDER)
                    return SCA_DataRootKey::SealField(value.c_str(), by, buf, part++);
                *by = SPP_SECRET_PLACEHOLDER_TEXT;
                return 1;
            });
        if (!written)
            m_ok = false; // never fall back to the clear text
        else
            Done(m_sink->Text(name, text.c_str()));
    }
    bool Ok() const { return m_ok; }

private:
    void Done(int stored)
    {
        if (!stored)
            m_ok = false;
    }

    SCA_ConfigTreeSink m_tree;
    SCA_ConfigSink* m_sink;
    SCA_ULONG m_form;
    bool m_ok;
};

// Counts, while it lives, what this thread's readers find of the secrets:
// those taken in clear (a value neither sealed nor the placeholder, as a
// file written before its field was sealed holds it) and sealed ones that
// do not open. A loader that finds some in clear saves the file again at
// once, so no secret stays in clear at rest, unless one did not open: that
// save would lose it for good, while the right key may still open it.
// Scopes nest; the innermost counts.
//
// A file at rest never holds the clear form's mark (files always seal), so
// a loader's scope reads a clear value there as it stands, the mark's text
// included: a password an earlier build kept in clear stays what was typed.
// A copy made within the process while a file loads reads in a scope of its
// own that is not at rest.
class SPP_SecretsRead {
public:
    explicit SPP_SecretsRead(bool atRest = true) : m_outer(Current()), m_atRest(atRest) { Current() = this; }
    ~SPP_SecretsRead() { Current() = m_outer; }
    SPP_SecretsRead(const SPP_SecretsRead&) = delete;
    SPP_SecretsRead& operator=(const SPP_SecretsRead&) = delete;

    SCA_ULONG InClear() const { return m_inClear; }
    SCA_ULONG Unopened() const { return m_unopened; }
    // In clear and nothing lost by saving them sealed.
    bool MustSeal() const { return m_inClear != 0 && m_unopened == 0; }

    // True while this thread's readers read a file at rest.
    static bool AtRest()
    {
        SPP_SecretsRead* c = Current();
        return c && c->m_atRest;
    }

    static void NoteInClear()
    {
        if (SPP_SecretsRead* c = Current())
            ++c->m_inClear;
    }
    static void NoteUnopened()
    {
        if (SPP_SecretsRead* c = Current())
            ++c->m_unopened;
    }

private:
    static SPP_SecretsRead*& Current()
    {
        thread_local SPP_SecretsRead* current = nullptr;
        return current;
    }

    SPP_SecretsRead* m_outer;
    bool m_atRest;
    SCA_ULONG m_inClear = 0;
    SCA_ULONG m_unopened = 0;
};

// Names, while it lives, the fields this thread's readers had to cut to
// their record's bound (a text read whole where it fits), each once in the
// order met, so that a door that reads a whole file can say what it could
// not carry. Scopes nest; the innermost counts.
class SPP_TextsCut {
public:
    SPP_TextsCut() : m_outer(Current()) { Current() = this; }
    ~SPP_TextsCut() { Current() = m_outer; }
    SPP_TextsCut(const SPP_TextsCut&) = delete;
    SPP_TextsCut& operator=(const SPP_TextsCut&) = delete;

    const std::vector<std::string>& Names() const { return m_names; }

    // whole is what the bounded copy answered (1: nothing cut).
    static void Note(const char* name, int whole)
    {
        SPP_TextsCut* c = Current();
        if (whole || !c)
            return;
        for (const std::string& n : c->m_names)
            if (n == name)
                return;
        c->m_names.emplace_back(name);
    }

private:
    static SPP_TextsCut*& Current()
    {
        thread_local SPP_TextsCut* current = nullptr;
        return current;
    }

    SPP_TextsCut* m_outer;
    std::vector<std::string> m_names;
};

class SPP_CfgReader {
public:
    SPP_CfgReader(SCA_ConfigObj* obj, const char* owner) : m_obj(obj), m_owner(owner) {}

    void U32(const char* name, SCA_ULONG& v) { m_obj->GetField(name, &v); }
    void U16(const char* name, SCA_USHORT& v) { m_obj->GetField(name, &v); }
    void U64(const char* name, SCA_UINT64& v) { m_obj->GetField(name, &v); }
    void Dbl(const char* name, double& v) { m_obj->GetField(name, &v); }
    void Int(const char* name, int& v)
    {
        SCA_LONG l = v;
        if (m_obj->GetField(name, &l))
            v = l;
    }
    template <std::size_t N>
    void Text(const char* name, char (&buf)[N])
    {
        if (const char* t = m_obj->GetFieldText(name))
            SPP_TextsCut::Note(name, sca_set_record_text(buf, t));
    }
    template <std::size_t N>
    void Secret(const char* name, char (&buf)[N])
    {
        const char* t = m_obj->GetFieldText(name);
        if (!t || std::strcmp(t, SPP_SECRET_PLACEHOLDER_TEXT) == 0)
            return;
        if (!SCA_SecretBox::IsSealed(t)) {
            if (t[0])
                SPP_SecretsRead::NoteInClear();
            const char* marked = SPP_SecretsRead::AtRest() ? nullptr : spp_marked_clear(t);
            SPP_TextsCut::Note(name, sca_set_secret_text(buf, marked ? marked : t));
            return;
        }
        std::string plain;
        SCA_WipeGuard wipePlain(plain);
        if (SCA_DataRootKey::Open(t, &plain)) {
            SPP_TextsCut::Note(name, sca_set_secret_text(buf, plain.c_str()));
            SCA_DataRootKey::NoteField(t, buf, 0);
        } else {
            SCA_REPORT(SCA_LEVEL_ERROR, "%s: cannot decrypt the stored %s; it is left empty", m_owner, name);
            sca_set_secret_text(buf, "");
            ++m_secretErrors;
            SPP_SecretsRead::NoteUnopened();
        }
    }
    template <std::size_t N>
    void DataSource(const char* name, char (&buf)[N])
    {
        const char* t = m_obj->GetFieldText(name);
        if (!t)
            return;
        std::string text = t;
        SCA_WipeGuard wipeText(text);
        bool lost = false;
        std::size_t part = 0;
        // The sealed values read, by part: noted once the text is in place.
        std::vector<std::pair<std::string, std::size_t>> opened;
        SCA_SqlInterface::ReplacePasswordValues(
            &text, [&lost, &opened, &part](const std::string& value, std::string* by) {
                const std::size_t at = part++;
                if (!SCA_SecretBox::IsSealed(value.c_str())) {
                    if (!value.empty() && value != SPP_SECRET_PLACEHOLDER_TEXT)
                        SPP_SecretsRead::NoteInClear();
                    const char* marked = SPP_SecretsRead::AtRest() ? nullptr : spp_marked_clear(value.c_str());
                    *by = marked ? marked : value;
                } else if (!SCA_DataRootKey::Open(value.c_str(), by)) {
                    by->clear();
                    lost = true;
                } else {
                    opened.emplace_back(value, at);
                }
                return 1;
            });
        if (lost) {
            SCA_REPORT(SCA_LEVEL_ERROR, "%s: cannot decrypt the password in the stored %s; it is left empty", m_owner,
                       name);
            ++m_secretErrors;
            SPP_SecretsRead::NoteUnopened();
        }
        // The placeholder keeps the current password while the data source
        // leads to the same place; elsewhere it stays as sent.
        SCA_SqlInterface::KeepPasswordValues(&text, buf, SPP_SECRET_PLACEHOLDER_TEXT);
        SPP_TextsCut::Note(name, sca_set_secret_text(buf, text.c_str()));
        for (const auto& [sealed, at] : opened)
            SCA_DataRootKey::NoteField(sealed.c_str(), buf, at);
    }
    bool Ok() const { return m_obj != nullptr; }
    SCA_ULONG SecretErrors() const { return m_secretErrors; }

private:
    SCA_ConfigObj* m_obj;
    const char* m_owner;
    SCA_ULONG m_secretErrors = 0;
};

// Takes one sealed value a loader opens; false ends the walk.
using SPP_SealedFound = std::function<bool(const char* sealed)>;

// Walks a record's stored fields (its Bind) as SPP_CfgReader reads them and
// hands each sealed value the reader would open to found: the whole value
// of a password field, and each password value inside a data source, found
// by the same tests the reader makes. Nothing else is looked at, so text a
// user typed into a name, a folder or any other field is never taken for a
// sealed value, whatever it holds.
class SPP_CfgSealedFinder {
public:
    SPP_CfgSealedFinder(SCA_ConfigObj* obj, const SPP_SealedFound& found) : m_obj(obj), m_found(found) {}

    void U32(const char*, SCA_ULONG&) {}
    void U16(const char*, SCA_USHORT&) {}
    void U64(const char*, SCA_UINT64&) {}
    void Dbl(const char*, double&) {}
    void Int(const char*, int&) {}
    template <std::size_t N>
    void Text(const char*, char (&)[N])
    {
    }
    template <std::size_t N>
    void Secret(const char* name, char (&)[N])
    {
        const char* t = m_going ? m_obj->GetFieldText(name) : nullptr;
        if (t && SCA_SecretBox::IsSealed(t))
            m_going = m_found(t);
    }
    template <std::size_t N>
    void DataSource(const char* name, char (&)[N])
    {
        const char* t = m_going ? m_obj->GetFieldText(name) : nullptr;
        if (!t)
            return;
        std::string text = t;
        SCA_SqlInterface::ReplacePasswordValues(&text, [this](const std::string& value, std::string* by) {
            if (m_going && SCA_SecretBox::IsSealed(value.c_str()))
                m_going = m_found(value.c_str());
            *by = value;
            return 1;
        });
    }
    // False once found ended the walk.
    bool Going() const { return m_going; }

private:
    SCA_ConfigObj* m_obj;
    const SPP_SealedFound& m_found;
    bool m_going = true;
};

// The sealed values of a record's stored fields (SPP_CfgSealedFinder); false
// when found ended the walk.
template <class R>
bool spp_find_sealed(R* record, SCA_ConfigObj* obj, const SPP_SealedFound& found)
{
    if (!record || !obj)
        return true;
    SPP_CfgSealedFinder finder(obj, found);
    record->Bind(finder);
    return finder.Going();
}

// Serialize and Deserialize of a record with Bind: 1 or 0.
template <class R>
int spp_write_fields(R* record, SCA_ConfigObj* obj, SCA_ULONG secretForm = SPP_SECRET_SEALED)
{
    SPP_CfgWriter w(obj, secretForm);
    if (w.Ok())
        record->Bind(w);
    return w.Ok() ? 1 : 0;
}

template <class R>
int spp_read_fields(R* record, SCA_ConfigObj* obj, const char* owner)
{
    if (!obj)
        return 0;
    SPP_CfgReader r(obj, owner);
    record->Bind(r);
    return 1;
}

// Copies one record into another through a temporary object, as every copy
// of a stored record is made.
template <class R>
int spp_copy_record(R* to, R* from)
{
    if (!to || !from)
        return 0;
    if (to == from)
        return 1;
    SCA_ConfigObj tmp("Copy");
    if (!from->Serialize(&tmp, SPP_SECRET_CLEAR))
        return 0;
    SPP_SecretsRead inFlight(false);
    return to->Deserialize(&tmp);
}
