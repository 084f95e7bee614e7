// Sends the custom filters a results window worked on back to the server
// once the window has closed, so that what the user made there is kept.
//
// The window may stay open far longer than the server keeps a silent
// connection (its idle limit), and the server may have restarted meanwhile:
// a connection the server has closed is logged in again in place (the same
// interface object, so every window holding it goes on with it) before the
// filters are sent, and a send that breaks the connection is tried once
// more after such a login. Filters the user changed that still do not reach
// the server are told in a message box, never only in the console.
#pragma once

#include "SCA_ConfigObj.h"
#include "SCA_Types.h"
#include "SCA_WipeGuard.h"

#include <QString>

#include <functional>
#include <string>

class QWidget;
class SCA_PelimorInterface;
class SCA_SearchRuleSet;

class SCA_ClientRulesWriteBack {
public:
    using CallRunner = std::function<int(const std::function<int()>&)>;

    // Where and as whom to log in again; the password is wiped with it.
    struct Login {
        std::string host;
        SCA_USHORT port = 0;
        std::string user;
        std::string password;
        ~Login() { SCA_Wipe(password); }
    };

    // Remembers the rules as the server gave them, to tell later whether the
    // window changed them.
    explicit SCA_ClientRulesWriteBack(SCA_SearchRuleSet* rules);

    // Sends the rules through run over server (logging in again with login
    // where the connection is gone). 1 when the server took them; else 0,
    // and when the window had changed them the user is told over parent.
    int Send(QWidget* parent, SCA_PelimorInterface* server, const CallRunner& run, const Login& login);

    // Logs in again through run, on the same interface, when its connection
    // is gone (closed by a cancelled transfer, or by the server: its idle
    // limit, a restart); 1 when the connection is usable, else 0 with the
    // reason in *why. Every window holding the interface goes on with it.
    static int KeepLoggedIn(SCA_PelimorInterface* server, const CallRunner& run, const Login& login, QString* why);

    // The time a new login may take to connect.
    static constexpr SCA_ULONG kConnectTimeoutMs = 5000;

private:
    int Changed();
    // Logs in again on the same interface; 1, or 0 with the reason in *why.
    static int LogInAgain(SCA_PelimorInterface* server, const CallRunner& run, const Login& login, QString* why);

    SCA_SearchRuleSet* m_rules;
    SCA_ConfigObj m_before{"RuleSetObj"};
    int m_haveBefore = 0;
};
