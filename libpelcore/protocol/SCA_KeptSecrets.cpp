#include "SCA_KeptSecrets.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupConfigUser.h"
#include "SCA_Escape.h"
#include "SCA_SqlInterface.h"
#include "SCA_WipeGuard.h"
#include "SPP_CfgFields.h"

#include <cstring>
#include <set>

namespace {

const char* const kSecretFields[] = {"Password",        "EmailPassword",   "ServerPassword",
                                     "DefaultPassword", "ConnectPassword", "OdbcPassword"};

bool IsSecretField(const char* name)
{
    for (const char* s : kSecretFields)
        if (std::strcmp(s, name) == 0)
            return true;
    return false;
}

// A secret and the fields that say where it is sent. It applies to a
// record whose stored form holds the secret and every one of those fields
// (a user record has a "Password" but no "ShareName").
struct Place {
    const char* secret;
    const char* fields[6];
    // The flag without which the secret is never sent; null: always sent.
    const char* login;
    const char* what;
    const char* place;
    // A field the record must not hold (a share is no user); null: none.
    const char* unlike = nullptr;
};

const Place kPlaces[] = {
    {"EmailPassword",
     {"EmailServer", "EmailServerPort", "EmailAccount", "EmailConnectMode", "EmailSecureConnect", nullptr},
     "EmailLogin",
     "e-mail password",
     "server, port, account and connection"},
    {"OdbcPassword", {"OdbcDataSource", nullptr}, nullptr, "database password", "data source"},
    {"Password", {"ShareName", "UserName", nullptr}, "UseCustomLogin", "share password", "share and user name"},
    // A user's password belongs to its name: an entry of another
    // configuration under the same id (a backup of another server) is
    // another user, who must not log in with this one's password.
    {"Password", {"UserName", nullptr}, nullptr, "password", "user name", "ShareName"},
};

// Fields that hold a data source: a connection string may carry its own
// password (SCA_SqlInterface::FindPasswordValues), which a client sends
// back as the placeholder.
const char* const kDataSourceFields[] = {"OdbcDataSource"};

bool IsDataSourceField(const char* name)
{
    for (const char* d : kDataSourceFields)
        if (std::strcmp(d, name) == 0)
            return true;
    return false;
}

const char* ValueOf(SCA_Field* f)
{
    const char* v = f->GetValue();
    return v ? v : "";
}

// A data source with its passwords masked: where it leads.
std::string DataSourcePlace(const char* text)
{
    std::string place = text ? text : "";
    SCA_SqlInterface::HidePasswordValues(&place);
    return place;
}

bool HoldsKeptPassword(const std::string& text)
{
    for (const auto& [at, length] : SCA_SqlInterface::FindPasswordValues(text))
        if (text.compare(at, length, SPP_SECRET_PLACEHOLDER_TEXT) == 0)
            return true;
    return false;
}

bool SameValue(SCA_Field* a, SCA_Field* b)
{
    if (!a || !b || a->IsConfigObj() || b->IsConfigObj())
        return false;
    return a->GetValueLength() == b->GetValueLength() &&
           (a->GetValueLength() == 0 || std::memcmp(a->GetValue(), b->GetValue(), a->GetValueLength()) == 0);
}

SCA_Field* FirstNamed(SCA_ConfigObj* obj, const char* name)
{
    SCA_Field* f = nullptr;
    return obj->GetFieldByName(name, &f) ? f : nullptr;
}

bool Applies(const Place& p, SCA_ConfigObj* stored)
{
    if (!FirstNamed(stored, p.secret) || (p.unlike && FirstNamed(stored, p.unlike)))
        return false;
    for (const char* const* f = p.fields; *f; ++f)
        if (!FirstNamed(stored, *f))
            return false;
    return true;
}

// Every copy of an endpoint field the request sends is compared: a
// repeated name cannot slip a second value past the first. A data source
// leads to the same place whatever passwords it holds.
bool PlaceChanged(const Place& p, SCA_ConfigObj* incoming, SCA_ConfigObj* stored)
{
    for (const char* const* name = p.fields; *name; ++name) {
        SCA_Field* before = FirstNamed(stored, *name);
        for (SCA_Field* f = incoming->GetHead(); f; f = f->GetNext()) {
            if (std::strcmp(f->GetName(), *name) != 0)
                continue;
            const bool same = IsDataSourceField(*name) && before && !f->IsConfigObj() && !before->IsConfigObj()
                                  ? DataSourcePlace(ValueOf(f)) == DataSourcePlace(ValueOf(before))
                                  : SameValue(f, before);
            if (!same)
                return true;
        }
    }
    return false;
}

// The passwords a data source of incoming holds as the placeholder take
// the stored ones at the same places while it leads where the stored one
// does; otherwise they are left empty and noted (the data source alone
// says where the password goes, and a database is always sent it).
void KeepDataSourcePasswords(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, const char* top,
                             std::vector<SCA_KeptSecrets::Lost>* lost, const std::string& entry)
{
    for (const char* name : kDataSourceFields) {
        SCA_Field* before = FirstNamed(stored, name);
        std::string storedText = before && !before->IsConfigObj() ? ValueOf(before) : "";
        SCA_WipeGuard wipeStored(storedText);
        for (SCA_Field* f = incoming->GetHead(); f; f = f->GetNext()) {
            if (f->IsConfigObj() || std::strcmp(f->GetName(), name) != 0)
                continue;
            std::string text = ValueOf(f);
            SCA_WipeGuard wipeText(text);
            if (!HoldsKeptPassword(text))
                continue;
            if (!SCA_SqlInterface::KeepPasswordValues(&text, storedText, SPP_SECRET_PLACEHOLDER_TEXT)) {
                SCA_SqlInterface::ReplacePasswordValues(&text, [](const std::string& value, std::string* by) {
                    if (value != SPP_SECRET_PLACEHOLDER_TEXT)
                        *by = value;
                    return 1;
                });
                if (lost)
                    lost->push_back({top ? top : name, "password in the data source",
                                     SCA_SqlInterface::FindPasswordValues(storedText).empty() ? nullptr : "data source",
                                     true, entry});
            }
            f->SetValue(text.c_str());
        }
    }
}

// Whether the changed place is sent the secret: the login flag as the
// request leaves it; a flag that cannot be read counts as on.
bool Needed(const Place& p, SCA_ConfigObj* incoming, SCA_ConfigObj* stored)
{
    if (!p.login)
        return true;
    SCA_LONG on = 1;
    SCA_ConfigObj* from = FirstNamed(incoming, p.login) ? incoming : stored;
    if (!from->GetField(p.login, &on))
        return true;
    return on != 0;
}

// What a secret field is, for messages.
const char* SecretLabel(const char* field)
{
    static const struct {
        const char* field;
        const char* label;
    } kLabels[] = {{"EmailPassword", "e-mail password"},
                   {"OdbcPassword", "database password"},
                   {"ServerPassword", "server account password"},
                   {"ConnectPassword", "connect password"},
                   {"DefaultPassword", "default account password"}};
    for (const auto& l : kLabels)
        if (std::strcmp(l.field, field) == 0)
            return l.label;
    return "password";
}

// The entry an item of a list is, for messages: "user carol", "share
// //nas/x"; empty for anything else.
std::string EntryLabel(const char* top, SCA_ConfigObj* item)
{
    static const struct {
        const char* list;
        const char* what;
        const char* nameField;
    } kLists[] = {{"UserList", "user", "UserName"}, {"NetShares", "share", "ShareName"}};
    for (const auto& l : kLists) {
        if (!top || std::strcmp(top, l.list) != 0)
            continue;
        const char* name = item->GetFieldText(l.nameField);
        return std::string(l.what) + " " + SCA_ShownName(name ? name : item->GetName());
    }
    return "";
}

void Walk(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, const char* top, std::vector<SCA_KeptSecrets::Lost>* lost,
          const std::string& entry = "")
{
    // A user without a password cannot log in: one that arrives without
    // its password is named, whether the request held the placeholder or
    // nothing (a client's backup holds no secret of a user).
    const bool user = top && std::strcmp(top, "UserList") == 0 && !entry.empty();
    KeepDataSourcePasswords(incoming, stored, top, lost, entry);
    std::set<std::string> dropped;
    for (const Place& p : kPlaces) {
        if (!Applies(p, stored))
            continue;
        const char* storedSecret = stored->GetFieldText(p.secret);
        if (!storedSecret || !*storedSecret || !PlaceChanged(p, incoming, stored))
            continue;
        bool sent = false, kept = false;
        for (SCA_Field* f = incoming->GetHead(); f; f = f->GetNext()) {
            if (f->IsConfigObj() || std::strcmp(f->GetName(), p.secret) != 0)
                continue;
            sent = true;
            if (SCA_KeptSecrets::IsKept(ValueOf(f))) {
                kept = true;
                f->SetValue("");
            }
        }
        if (sent && !kept)
            continue;
        if (!sent)
            incoming->AddField(p.secret, "");
        dropped.insert(p.secret);
        if (lost)
            lost->push_back({top ? top : p.secret, p.what, p.place, Needed(p, incoming, stored), entry});
    }
    for (SCA_Field* f = incoming->GetHead(); f; f = f->GetNext()) {
        if (f->IsConfigObj()) {
            auto* child = static_cast<SCA_ConfigObj*>(f);
            const char* childTop = top ? top : f->GetName();
            std::string childEntry = entry.empty() && top ? EntryLabel(top, child) : entry;
            // An entry the stored configuration lacks has no secret to keep.
            SCA_ConfigObj none(f->GetName());
            SCA_ConfigObj* other = nullptr;
            Walk(child, stored->GetField(f->GetName(), &other) && other ? other : &none, childTop, lost, childEntry);
            continue;
        }
        if (!IsSecretField(f->GetName()) || dropped.count(f->GetName()) || !SCA_KeptSecrets::IsKept(ValueOf(f)))
            continue;
        const char* kept = stored->GetFieldText(f->GetName());
        if (kept && *kept) {
            f->SetValue(kept);
            continue;
        }
        // The placeholder says a secret was set where nothing is stored to
        // keep: it arrives empty, and the caller is told to set it again.
        const bool placeholder = std::strcmp(ValueOf(f), SPP_SECRET_PLACEHOLDER_TEXT) == 0;
        f->SetValue("");
        if ((placeholder || user) && lost)
            lost->push_back({top ? top : f->GetName(), SecretLabel(f->GetName()), nullptr, false, entry});
    }
}

// The outcome for settings given whole: 1 with the password to use (and
// the data source, when asked, with its kept passwords in place), 0 when a
// needed stored one would go to another place.
int ResolveGiven(SCA_ConfigObj* given, SCA_ConfigObj* stored, const char* secret, std::string* password,
                 const char* dataSourceField = nullptr, std::string* dataSource = nullptr)
{
    std::vector<SCA_KeptSecrets::Lost> lost;
    Walk(given, stored, nullptr, &lost);
    std::string resolved;
    SCA_WipeGuard wipe(resolved);
    given->GetField(secret, &resolved);
    if (dataSource)
        given->GetField(dataSourceField, dataSource);
    stored->Clear();
    given->Clear();
    for (const SCA_KeptSecrets::Lost& l : lost)
        if (l.needed)
            return 0;
    password->assign(resolved);
    return 1;
}

} // namespace

int SCA_KeptSecrets::IsKept(const char* value)
{
    return !value || !*value || std::strcmp(value, SPP_SECRET_PLACEHOLDER_TEXT) == 0;
}

void SCA_KeptSecrets::Resolve(SCA_ConfigObj* incoming, SCA_ConfigObj* stored, std::vector<Lost>* lost)
{
    if (incoming && stored)
        Walk(incoming, stored, nullptr, lost);
}

int SCA_KeptSecrets::HasKeptPassword(const char* dataSource)
{
    return dataSource && HoldsKeptPassword(dataSource) ? 1 : 0;
}

int SCA_KeptSecrets::HasKept(SCA_ConfigObj* incoming)
{
    if (!incoming)
        return 0;
    for (SCA_Field* f = incoming->GetHead(); f; f = f->GetNext()) {
        if (f->IsConfigObj()) {
            if (HasKept(static_cast<SCA_ConfigObj*>(f)))
                return 1;
            continue;
        }
        if (IsSecretField(f->GetName()) && IsKept(ValueOf(f)))
            return 1;
        if (IsDataSourceField(f->GetName()) && HoldsKeptPassword(ValueOf(f)))
            return 1;
    }
    return 0;
}

int SCA_KeptSecrets::MailPassword(SCA_DupConfigUser* user, const char* server, SCA_ULONG port, const char* account,
                                  SCA_ULONG connectMode, int secure, int login, const char* given,
                                  std::string* password)
{
    auto fill = [](SCA_ConfigObj* obj, const char* server, SCA_ULONG port, const char* account, SCA_ULONG mode,
                   int secure, int login, const char* secret) {
        obj->AddField("EmailServer", server ? server : "");
        obj->AddField("EmailServerPort", port);
        obj->AddField("EmailAccount", account ? account : "");
        obj->AddField("EmailConnectMode", mode);
        obj->AddField("EmailSecureConnect", static_cast<SCA_LONG>(secure ? 1 : 0));
        obj->AddField("EmailLogin", static_cast<SCA_LONG>(login ? 1 : 0));
        obj->AddField("EmailPassword", secret ? secret : "");
    };
    SCA_ConfigObj wanted("Mail"), stored("Mail");
    fill(&wanted, server, port, account, connectMode, secure, login, given);
    fill(&stored, user->GetEmailServer(), user->GetEmailServerPort(), user->GetEmailAccount(),
         user->GetEmailConnectMode(), user->GetEmailSecureConnect(), user->GetEmailLogin(), user->GetEmailPassword());
    return ResolveGiven(&wanted, &stored, "EmailPassword", password);
}

int SCA_KeptSecrets::OdbcSettings(SCA_DupConfigUser* user, std::string* dataSource, const char* given,
                                  std::string* password)
{
    SCA_ConfigObj wanted("Odbc"), stored("Odbc");
    wanted.AddField("OdbcDataSource", dataSource->c_str());
    wanted.AddField("OdbcPassword", given ? given : "");
    stored.AddField("OdbcDataSource", user->GetOdbcDataSource());
    stored.AddField("OdbcPassword", user->GetOdbcPassword());
    std::string resolved;
    SCA_WipeGuard wipe(resolved);
    if (!ResolveGiven(&wanted, &stored, "OdbcPassword", password, "OdbcDataSource", &resolved))
        return 0;
    dataSource->swap(resolved);
    return 1;
}
