#include "SCA_LogonUser.h"

#include <pwd.h>
#include <security/pam_appl.h>
#include <shadow.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

namespace {

// Answers every password prompt with the password; other prompts get nothing.
int Converse(int count, const struct pam_message** messages, struct pam_response** responses, void* data)
{
    if (count <= 0)
        return PAM_CONV_ERR;
    auto* answers = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
    if (!answers)
        return PAM_BUF_ERR;
    const char* password = static_cast<const char*>(data);
    for (int i = 0; i < count; ++i) {
        if (messages[i]->msg_style != PAM_PROMPT_ECHO_OFF)
            continue;
        answers[i].resp = strdup(password);
        if (!answers[i].resp) {
            for (int j = 0; j < i; ++j)
                std::free(answers[j].resp);
            std::free(answers);
            return PAM_BUF_ERR;
        }
    }
    *responses = answers;
    return PAM_SUCCESS;
}

// Stands in for the delay the system's modules ask after a failure
// (pam_faildelay, pam_unix): the caller's own throttle makes a failing peer
// wait before its next try is checked, holding no thread, connection or
// place meanwhile.
void NoFailDelay(int, unsigned, void*)
{
}

// A password field that lets no password in: empty, or locked.
bool IsLockedPassword(const char* field)
{
    return !field || !*field || field[0] == '!' || field[0] == '*';
}

std::size_t LookupBufferSize()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    return size > 0 ? static_cast<std::size_t>(size) : 16384;
}

} // namespace

int SCA_CanLogOnByPassword(const char* userName)
{
    if (!userName || !*userName)
        return 0;
    std::vector<char> buf(LookupBufferSize());
    struct passwd pw;
    struct passwd* found = nullptr;
    int rc = 0;
    while ((rc = getpwnam_r(userName, &pw, buf.data(), buf.size(), &found)) == ERANGE && buf.size() < (1u << 20))
        buf.resize(buf.size() * 2);
    if (rc != 0 || !found)
        return 0;
    // "x" defers to the shadow entry; any other field is the password itself.
    if (std::strcmp(pw.pw_passwd, "x") != 0)
        return IsLockedPassword(pw.pw_passwd) ? 0 : 1;
    // getspnam, not getspnam_r: the one every NSS layer answers (nss_wrapper
    // among them); its static entry is read under a lock of its own.
    static std::mutex shadowLock;
    std::lock_guard<std::mutex> lock(shadowLock);
    const struct spwd* shadow = getspnam(userName);
    if (!shadow)
        return 1;
    if (IsLockedPassword(shadow->sp_pwdp))
        return 0;
    // sp_expire counts days since 1970-01-01; -1 is "never".
    const long today = static_cast<long>(std::time(nullptr) / 86400);
    if (shadow->sp_expire >= 0 && today >= shadow->sp_expire)
        return 0;
    // A password that must be changed first (marked for a change at the next
    // logon, or older than its longest life) fails the account check, and
    // the system logon asks for no new one.
    if (shadow->sp_lstchg == 0)
        return 0;
    if (shadow->sp_lstchg > 0 && shadow->sp_max >= 0 && today - shadow->sp_lstchg > shadow->sp_max)
        return 0;
    return 1;
}

int SCA_LogonUser(const char* userName, const char* password, SCA_ULONG, SCA_ULONG* error)
{
    SCA_ULONG dummy = 0;
    SCA_ULONG* err = error ? error : &dummy;
    if (!userName || !*userName || !password) {
        *err = SCA_LOGON_ERR_REFUSED;
        return 0;
    }
    struct pam_conv conv = {&Converse, const_cast<char*>(password)};
    pam_handle_t* handle = nullptr;
    int rc = pam_start(SCA_LOGON_SERVICE, userName, &conv, &handle);
    if (rc != PAM_SUCCESS) {
        *err = errno ? static_cast<SCA_ULONG>(errno) : SCA_LOGON_ERR_REFUSED;
        return 0;
    }
    rc = pam_set_item(handle, PAM_FAIL_DELAY, reinterpret_cast<const void*>(&NoFailDelay));
    if (rc == PAM_SUCCESS)
        rc = pam_authenticate(handle, PAM_DISALLOW_NULL_AUTHTOK);
    if (rc == PAM_SUCCESS)
        rc = pam_acct_mgmt(handle, PAM_DISALLOW_NULL_AUTHTOK);
    pam_end(handle, rc);
    if (rc != PAM_SUCCESS) {
        *err = SCA_LOGON_ERR_REFUSED;
        return 0;
    }
    *err = 0;
    return 1;
}
