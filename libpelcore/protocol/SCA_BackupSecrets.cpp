#include "SCA_BackupSecrets.h"

#include "SCA_ConfigObj.h"
#include "SCA_DataRootKey.h"
#include "SCA_Escape.h"
#include "SCA_SecretBox.h"
#include "SCA_SqlInterface.h"
#include "SCA_WipeGuard.h"
#include "SPP_CfgFields.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

// Named: the library is built in unity chunks, where an unnamed namespace is
// shared with the other files of the chunk.
namespace backup_secrets {

// The fields that hold a password of their own, and what each is.
struct SecretField {
    const char* field;
    const char* label;
};
const SecretField kSecretFields[] = {
    {"EmailPassword", "e-mail password"},
    {"OdbcPassword", "database password"},
    {"ServerPassword", "server account password"},
    {"ConnectPassword", "connect password"},
    {"NetScanPassword", "network scan password"},
    {"DefaultPassword", "default account password"},
    {"Password", "password"},
};

// A connection text that may hold a password of its own.
constexpr const char* kDataSourceField = "OdbcDataSource";

// What a password is to the server, for one sealed from outside.
enum class SecretUse {
    // A login the server only compares (a user's, the server account's):
    // its change is a change of the users, under the right to manage them.
    Login,
    // Sent to a place the settings name (the mail server, the database, a
    // share or network drive, a server or host a client connects to).
    Sent,
};

// Where the configuration reads a password, and what it is: the field of
// the configuration itself (list null) or of an entry of that list.
struct SecretPlace {
    const char* list;
    const char* field;
    SecretUse use;
};
const SecretPlace kSecretPlaces[] = {
    {nullptr, "ServerPassword", SecretUse::Login}, {"UserList", "Password", SecretUse::Login},
    {nullptr, "EmailPassword", SecretUse::Sent},   {nullptr, "OdbcPassword", SecretUse::Sent},
    {nullptr, "ConnectPassword", SecretUse::Sent}, {nullptr, "NetScanPassword", SecretUse::Sent},
    {"NetShares", "Password", SecretUse::Sent},    {"NetDisks", "Password", SecretUse::Sent},
};

// The lists whose entries are told by a name of theirs, and what an entry
// and its password are.
struct NamedList {
    const char* list;
    const char* nameField;
    const char* entry;
    const char* secret;
};
const NamedList kNamedLists[] = {
    {"UserList", "UserName", "user", "password"},
    {"NetShares", "ShareName", "share", "share password"},
    {"NetDisks", "ShareName", "network drive", "password"},
};

const NamedList* NamedListOf(const char* name)
{
    for (const NamedList& l : kNamedLists)
        if (std::strcmp(l.list, name) == 0)
            return &l;
    return nullptr;
}

const char* SecretLabel(const char* field)
{
    for (const SecretField& s : kSecretFields)
        if (std::strcmp(s.field, field) == 0)
            return s.label;
    return nullptr;
}

const char* TextOf(SCA_Field* f)
{
    const char* v = f->GetValue();
    return v ? v : "";
}

std::string LabelOf(const std::vector<SCA_BackupSecrets::Step>& path, const char* field, bool inDataSource)
{
    if (inDataSource)
        return "password in the data source";
    // An entry of a named list: its password, with its name.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const NamedList* list = NamedListOf(path[i].child.c_str());
        if (!list || path[i + 1].nameField.empty())
            continue;
        return std::string(list->secret) + " of " + list->entry + " " + SCA_ShownName(path[i + 1].name);
    }
    const char* label = SecretLabel(field);
    if (path.empty() && label)
        return label;
    // Anywhere else: the field with its place.
    std::string where;
    for (const SCA_BackupSecrets::Step& s : path)
        where += SCA_ShownText(s.child) + "/";
    return std::string(label ? label : "password") + " (" + where + SCA_ShownText(field) + ")";
}

// The password place a field at path is, or null: any other field is no
// password, whatever it holds.
const SecretPlace* SecretPlaceAt(const std::vector<SCA_BackupSecrets::Step>& path, const char* field)
{
    for (const SecretPlace& p : kSecretPlaces) {
        if (std::strcmp(p.field, field) != 0)
            continue;
        if (p.list ? path.size() == 2 && path[0].child == p.list : path.empty())
            return &p;
    }
    return nullptr;
}

// The configuration's own data source (its text may hold passwords).
bool IsDataSourceAt(const std::vector<SCA_BackupSecrets::Step>& path, const char* field)
{
    return path.empty() && std::strcmp(field, kDataSourceField) == 0;
}

using ObjectVisit = std::function<void(SCA_ConfigObj*, const std::vector<SCA_BackupSecrets::Step>&)>;

// Calls fn(object, path) for obj and every object below it; path leads
// from the tree's root (no step of its own) to obj.
void ForEachObject(SCA_ConfigObj* obj, std::vector<SCA_BackupSecrets::Step>& path, const ObjectVisit& fn)
{
    fn(obj, path);
    const NamedList* list = path.empty() ? nullptr : NamedListOf(obj->GetName());
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
        if (!f->IsConfigObj())
            continue;
        auto* child = static_cast<SCA_ConfigObj*>(f);
        SCA_BackupSecrets::Step step{f->GetName(), "", ""};
        const char* name = list ? child->GetFieldText(list->nameField) : nullptr;
        if (name && *name) {
            step.nameField = list->nameField;
            step.name = name;
        }
        path.push_back(step);
        ForEachObject(child, path, fn);
        path.pop_back();
    }
}

void ForEachObject(SCA_ConfigObj* tree, const ObjectVisit& fn)
{
    std::vector<SCA_BackupSecrets::Step> path;
    ForEachObject(tree, path, fn);
}

// The object a path leads to in tree, or null.
SCA_ConfigObj* Find(SCA_ConfigObj* tree, const std::vector<SCA_BackupSecrets::Step>& path)
{
    SCA_ConfigObj* at = tree;
    for (const SCA_BackupSecrets::Step& s : path) {
        SCA_ConfigObj* next = nullptr;
        for (SCA_Field* f = at->GetHead(); f && !next; f = f->GetNext()) {
            if (!f->IsConfigObj())
                continue;
            auto* child = static_cast<SCA_ConfigObj*>(f);
            if (s.nameField.empty()) {
                if (std::strcmp(f->GetName(), s.child.c_str()) == 0)
                    next = child;
            } else {
                const char* name = child->GetFieldText(s.nameField.c_str());
                if (name && s.name == name)
                    next = child;
            }
        }
        if (!next)
            return nullptr;
        at = next;
    }
    return at;
}

// Where a data source leads: its text without its password values (a
// value taken out leaves none).
const std::string& PlaceOf(std::string* text)
{
    SCA_SqlInterface::ReplacePasswordValues(text, [](const std::string&, std::string* by) {
        by->clear();
        return 1;
    });
    return *text;
}

// Puts in place of each sealed value of tree what with gives for it, the
// values of a data source's text too.
void ReplaceSealed(SCA_ConfigObj* tree, const std::function<void(const std::string& sealed, std::string* by)>& with)
{
    ForEachObject(tree, [&](SCA_ConfigObj* obj, const std::vector<SCA_BackupSecrets::Step>& path) {
        for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
            if (f->IsConfigObj())
                continue;
            const bool dataSource = IsDataSourceAt(path, f->GetName());
            if (!dataSource && !SecretPlaceAt(path, f->GetName()))
                continue;
            std::string value = TextOf(f);
            SCA_WipeGuard wipeValue(value);
            if (dataSource) {
                SCA_SqlInterface::ReplacePasswordValues(&value, [&](const std::string& v, std::string* by) {
                    *by = v;
                    if (SCA_SecretBox::IsSealed(v.c_str()))
                        with(v, by);
                    return 1;
                });
                f->SetValue(value.c_str());
            } else if (SCA_SecretBox::IsSealed(value.c_str())) {
                std::string by = value;
                SCA_WipeGuard wipeBy(by);
                with(value, &by);
                f->SetValue(by.c_str());
            }
        }
    });
}

} // namespace backup_secrets

std::vector<SCA_BackupSecrets::Held> SCA_BackupSecrets::HeldBy(SCA_ConfigObj* tree)
{
    std::vector<Held> held;
    if (!tree)
        return held;
    backup_secrets::ForEachObject(tree, [&](SCA_ConfigObj* obj, const std::vector<Step>& path) {
        const std::size_t before = held.size();
        for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
            if (f->IsConfigObj())
                continue;
            const char* value = backup_secrets::TextOf(f);
            if (std::strcmp(f->GetName(), backup_secrets::kDataSourceField) == 0) {
                const std::size_t values = SCA_SqlInterface::FindPasswordValues(value).size();
                if (values)
                    held.push_back(
                        {path, f->GetName(), backup_secrets::LabelOf(path, f->GetName(), true), true, values});
                continue;
            }
            if (*value && (backup_secrets::SecretLabel(f->GetName()) || SCA_SecretBox::IsSealed(value)))
                held.push_back({path, f->GetName(), backup_secrets::LabelOf(path, f->GetName(), false), false});
        }
        // A user without a password cannot log in: each user of the file
        // counts, whether it holds one or not (a client's backup holds none
        // of a user's).
        const bool user = path.size() == 2 && path[0].child == "UserList" && !path[1].nameField.empty();
        if (user &&
            std::none_of(held.begin() + before, held.end(), [](const Held& h) { return h.field == "Password"; }))
            held.push_back({path, "Password", backup_secrets::LabelOf(path, "Password", false), false});
    });
    return held;
}

std::vector<std::string> SCA_BackupSecrets::Missing(SCA_ConfigObj* served, const std::vector<Held>& held)
{
    std::vector<std::string> missing;
    std::set<std::string> named;
    if (!served)
        return missing;
    for (const Held& h : held) {
        SCA_ConfigObj* obj = backup_secrets::Find(served, h.path);
        if (!obj)
            continue;
        const char* value = obj->GetFieldText(h.field.c_str());
        const bool holds =
            value && (h.inDataSource ? SCA_SqlInterface::FindPasswordValues(value).size() >= h.values : *value);
        if (!holds && named.insert(h.label).second)
            missing.push_back(h.label);
    }
    return missing;
}

std::string SCA_BackupSecrets::Joined(const std::vector<std::string>& labels)
{
    std::string text;
    std::set<std::string> seen;
    for (const std::string& l : labels)
        if (seen.insert(l).second)
            text += (text.empty() ? "" : ", ") + l;
    return text;
}

std::vector<std::string> SCA_BackupSecrets::CutLabels(const std::vector<std::string>& fields)
{
    std::vector<std::string> labels;
    for (const std::string& f : fields) {
        const char* label = backup_secrets::SecretLabel(f.c_str());
        if (f == backup_secrets::kDataSourceField)
            labels.emplace_back("database data source");
        else if (f == "RuleName")
            labels.emplace_back("rule name");
        else
            labels.push_back(label ? std::string(label) : SCA_ShownText(f));
    }
    return labels;
}

std::vector<std::string> SCA_BackupSecrets::OpenSealed(SCA_ConfigObj* tree)
{
    std::vector<std::string> unopened;
    // The key this process seals and opens the data root with, whatever
    // became of the key file meanwhile (taken away or replaced under a
    // running server: the seal below puts it back). Without a key held or a
    // key file nothing opens; the seals stay as they are.
    std::string none;
    if (!tree || !SCA_DataRootKey::HasKey() || !SCA_DataRootKey::Seal("", 0, &none))
        return unopened;
    backup_secrets::ForEachObject(tree, [&](SCA_ConfigObj* obj, const std::vector<Step>& path) {
        for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
            if (f->IsConfigObj())
                continue;
            const bool dataSource = backup_secrets::IsDataSourceAt(path, f->GetName());
            const backup_secrets::SecretPlace* place =
                dataSource ? nullptr : backup_secrets::SecretPlaceAt(path, f->GetName());
            if (!dataSource && !place)
                continue;
            const bool login = place && place->use == backup_secrets::SecretUse::Login;
            std::string value = backup_secrets::TextOf(f);
            SCA_WipeGuard wipeValue(value);
            bool lost = false;
            auto open = [&](const std::string& sealed, std::string* by) {
                std::string plain;
                SCA_WipeGuard wipePlain(plain);
                if (!SCA_DataRootKey::Open(sealed.c_str(), &plain)) {
                    by->assign(none);
                    lost = true;
                } else if (login) {
                    // Clear from here on, as the reader takes clear text.
                    if (spp_clear_needs_mark(plain.c_str()))
                        by->assign(SPP_SECRET_CLEAR_MARK);
                    else
                        by->clear();
                    by->append(plain);
                } else {
                    by->assign(SPP_SECRET_PLACEHOLDER_TEXT);
                }
            };
            if (dataSource) {
                SCA_SqlInterface::ReplacePasswordValues(&value, [&](const std::string& v, std::string* by) {
                    *by = v;
                    if (SCA_SecretBox::IsSealed(v.c_str()))
                        open(v, by);
                    return 1;
                });
            } else if (SCA_SecretBox::IsSealed(value.c_str())) {
                std::string by;
                SCA_WipeGuard wipeBy(by);
                open(value, &by);
                value.swap(by);
            } else {
                continue;
            }
            f->SetValue(value.c_str());
            if (lost)
                unopened.push_back(backup_secrets::LabelOf(path, f->GetName(), dataSource));
        }
    });
    return unopened;
}

void SCA_BackupSecrets::AsClearCopy(SCA_ConfigObj* tree)
{
    if (!tree)
        return;
    auto mark = [](const std::string& value, std::string* by) {
        *by = value;
        if (spp_marked_clear(value.c_str()))
            by->insert(0, SPP_SECRET_CLEAR_MARK);
    };
    backup_secrets::ForEachObject(tree, [&](SCA_ConfigObj* obj, const std::vector<Step>& path) {
        for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
            if (f->IsConfigObj())
                continue;
            const bool dataSource = backup_secrets::IsDataSourceAt(path, f->GetName());
            if (!dataSource && !backup_secrets::SecretPlaceAt(path, f->GetName()))
                continue;
            std::string value = backup_secrets::TextOf(f);
            SCA_WipeGuard wipeValue(value);
            if (dataSource) {
                bool marked = false;
                SCA_SqlInterface::ReplacePasswordValues(&value, [&](const std::string& v, std::string* by) {
                    mark(v, by);
                    marked = marked || by->size() != v.size();
                    return 1;
                });
                if (marked)
                    f->SetValue(value.c_str());
            } else if (spp_marked_clear(value.c_str())) {
                std::string by;
                SCA_WipeGuard wipeBy(by);
                mark(value, &by);
                f->SetValue(by.c_str());
            }
        }
    });
}

void SCA_BackupSecrets::SealedAsKept(SCA_ConfigObj* tree)
{
    if (!tree)
        return;
    backup_secrets::ReplaceSealed(tree, [](const std::string&, std::string* by) { *by = SPP_SECRET_PLACEHOLDER_TEXT; });
}

int SCA_BackupSecrets::Sealed::TakeOut(SCA_ConfigObj* tree)
{
    m_taken.clear();
    if (!tree)
        return 0;
    backup_secrets::ForEachObject(tree, [&](SCA_ConfigObj* obj, const std::vector<Step>& path) {
        for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
            if (f->IsConfigObj())
                continue;
            const bool dataSource = backup_secrets::IsDataSourceAt(path, f->GetName());
            if (!dataSource && !backup_secrets::SecretPlaceAt(path, f->GetName()))
                continue;
            const std::string value = backup_secrets::TextOf(f);
            std::string left = value;
            SCA_WipeGuard wipeLeft(left);
            bool sealed = false;
            if (dataSource) {
                SCA_SqlInterface::ReplacePasswordValues(&left, [&](const std::string& v, std::string* by) {
                    const bool seal = SCA_SecretBox::IsSealed(v.c_str()) != 0;
                    sealed = sealed || seal;
                    *by = seal ? std::string() : v;
                    return 1;
                });
            } else if (SCA_SecretBox::IsSealed(value.c_str())) {
                sealed = true;
                left.clear();
            }
            if (!sealed)
                continue;
            m_taken.push_back(
                {{path, f->GetName(), backup_secrets::LabelOf(path, f->GetName(), dataSource), dataSource}, value});
            f->SetValue(left.c_str());
        }
    });
    return m_taken.empty() ? 0 : 1;
}

void SCA_BackupSecrets::Sealed::PutBack(SCA_ConfigObj* tree) const
{
    if (!tree)
        return;
    for (const Taken& t : m_taken) {
        SCA_ConfigObj* obj = backup_secrets::Find(tree, t.where.path);
        if (!obj)
            continue;
        if (t.where.inDataSource) {
            // The file's text, its seals in it, only where the data source
            // sent still leads to the same place; its values in clear (typed
            // in the file) are the same in both.
            const char* now = obj->GetFieldText(t.where.field.c_str());
            std::string sentPlace = now ? now : "";
            std::string filePlace = t.value;
            SCA_WipeGuard wipeSent(sentPlace);
            SCA_WipeGuard wipeFile(filePlace);
            if (backup_secrets::PlaceOf(&sentPlace) != backup_secrets::PlaceOf(&filePlace))
                continue;
        }
        obj->SetField(t.where.field.c_str(), t.value.c_str());
    }
}

std::vector<std::string> SCA_BackupSecrets::Sealed::Labels() const
{
    std::vector<std::string> labels;
    for (const Taken& t : m_taken)
        labels.push_back(t.where.label);
    return labels;
}
