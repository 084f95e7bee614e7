#include "SCA_LogonUser.h"

#include <security/pam_appl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

} // namespace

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
