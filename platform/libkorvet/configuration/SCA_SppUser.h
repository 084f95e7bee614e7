// A user of the server: name, password and permission bits.
//
// The password is a secret: its stored form is sealed (see SPP_CfgFields.h)
// and it is never written to a log or printed.
#pragma once

#include "SCA_Object.h"
#include "SCA_Types.h"

class SCA_ConfigObj;

class SCA_SppUser : public SCA_Object {
public:
    SCA_SppUser() { m_status = 1; }
    SCA_SppUser(const char* name, const char* password, SCA_ULONG permissions);
    ~SCA_SppUser() override;

    SCA_ULONG GetUserId() const { return m_userId; }
    void SetUserId(SCA_ULONG v) { m_userId = v; }
    const char* GetUserNameA() const { return m_userName; }
    void SetUserName(const char* text);
    const char* GetPassword() const { return m_password; }
    void SetPassword(const char* text);
    SCA_ULONG GetPermissions() const { return m_permissions; }
    void SetPermissions(SCA_ULONG v) { m_permissions = v; }

    // 1 when the password matches; the comparison takes the same time
    // wherever the texts differ.
    int CheckPassword(const char* password) const;

    int Serialize(SCA_ConfigObj* obj, SCA_ULONG secretForm = 0);
    int Deserialize(SCA_ConfigObj* obj);
    int SetContent(SCA_SppUser* other);

    template <class B>
    void Bind(B& b)
    {
        b.U32("UserId", m_userId);
        b.Text("UserName", m_userName);
        b.Secret("Password", m_password);
        b.U32("Permissions", m_permissions);
    }

private:
    SCA_ULONG m_userId = SCA_NONE;
    char m_userName[SCA_NAME_SIZE] = {};
    char m_password[SCA_NAME_SIZE] = {};
    SCA_ULONG m_permissions = 0;
};
