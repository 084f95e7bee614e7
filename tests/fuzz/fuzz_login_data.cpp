// The opened login data: the input is the plain tree a client seals into
// "LoginEx2" (or a server into its results); it is sealed under a key text
// and opened by SCA_ConfigObj::Decrypt exactly as the server's login does,
// then read by the login's fields. A tree that opens must lie within the
// bounds of the connection: no deeper than its levels, no more entries than
// its bytes allow. A tree that does not open leaves the object sealed.
#include "FuzzSupport.h"
#include "SCA_ConfigObj.h"
#include "SCA_Digest.h"
#include "SCA_NetLimits.h"
#include "SCA_SecretBox.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kKeyText[] = "fuzz login key";

SCA_ULONG Depth(SCA_ConfigObj* obj, SCA_UINT64* entries)
{
    SCA_ULONG deepest = 0;
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext()) {
        ++*entries;
        if (f->IsConfigObj()) {
            SCA_ULONG d = Depth(static_cast<SCA_ConfigObj*>(f), entries);
            deepest = d > deepest ? d : deepest;
        }
    }
    return deepest + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static SCA_SecretBox box;
    static bool keyed = [] {
        unsigned char key[SCA_SHA256_SIZE];
        return SCA_Sha256(kKeyText, std::strlen(kKeyText), key) && box.SetKey(key, sizeof(key));
    }();
    if (!keyed)
        std::abort();
    std::string sealed;
    if (!box.Seal(reinterpret_cast<const char*>(data), size, &sealed))
        std::abort();
    SCA_ConfigObj login("LoginData");
    login.AddField("SCA_Sealed", sealed.c_str(), 0);
    if (!login.Decrypt(kKeyText, 0, 0)) {
        if (login.GetFieldCount() != 1 || !login.IsFieldExists("SCA_Sealed"))
            std::abort();
        return 0;
    }
    SCA_NetLimits limits = SCA_GetNetLimits();
    SCA_UINT64 entries = 0;
    if (Depth(&login, &entries) > limits.maxDepth || entries > SCA_NetEntryBound(limits, size))
        std::abort();
    // What the login reads of it, on either end.
    std::string text;
    SCA_ULONG number = 0;
    for (const char* name : {"HostName", "UserName", "Password", "AuthSig"})
        login.GetField(name, &text);
    login.GetField("LoginStatus", &number);
    login.GetField("UserID", &number);
    return 0;
}
