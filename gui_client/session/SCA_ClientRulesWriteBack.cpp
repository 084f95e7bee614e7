#include "SCA_ClientRulesWriteBack.h"

#include "SCA_GuiText.h"
#include "SCA_NetErrors.h"
#include "SCA_PelimorInterface.h"
#include "SCA_Prompt.h"
#include "SCA_SearchRuleSet.h"

#include <cstring>

namespace {

QString ErrorText(SCA_ULONG code)
{
    if (const char* text = SCA_GetNetErrorText(code))
        return QString::fromUtf8(text);
    if (code != 0)
        return QString::fromLocal8Bit(std::strerror(static_cast<int>(code)));
    return QStringLiteral("No reason was given");
}

} // namespace

SCA_ClientRulesWriteBack::SCA_ClientRulesWriteBack(SCA_SearchRuleSet* rules) : m_rules(rules)
{
    m_haveBefore = rules && rules->Serialize(&m_before) ? 1 : 0;
}

int SCA_ClientRulesWriteBack::Changed()
{
    SCA_ConfigObj now("RuleSetObj");
    // Rules that cannot be compared count as changed: the user hears of a
    // failure rather than missing one.
    if (!m_haveBefore || !m_rules || !m_rules->Serialize(&now))
        return 1;
    return now.IsEqualTree(&m_before) ? 0 : 1;
}

int SCA_ClientRulesWriteBack::LogInAgain(SCA_PelimorInterface* server, const CallRunner& run, const Login& login,
                                         QString* why)
{
    SCA_ULONG error = 0, status = 0, userId = 0, permissions = 0;
    int connected = run([&] { return server->Connect(login.host.c_str(), login.port, kConnectTimeoutMs, &error); });
    if (!connected) {
        *why = QString("The server cannot be reached (%1)").arg(ErrorText(error));
        return 0;
    }
    int logged =
        run([&] { return server->Login(login.user.c_str(), login.password.c_str(), &status, &userId, &permissions); });
    if (!logged || status != 1) {
        *why = QString("The server no longer accepts the login of %1").arg(SCA_ToShownQString(login.user.c_str()));
        server->GetNetTransport()->Close();
        return 0;
    }
    return 1;
}

int SCA_ClientRulesWriteBack::KeepLoggedIn(SCA_PelimorInterface* server, const CallRunner& run, const Login& login,
                                           QString* why)
{
    if (!server) {
        *why = QStringLiteral("The client is not connected to it");
        return 0;
    }
    SCA_NetTransport* transport = server->GetNetTransport();
    if (transport->IsConnected() && !transport->IsClosedByPeer())
        return 1;
    return LogInAgain(server, run, login, why);
}

int SCA_ClientRulesWriteBack::Send(QWidget* parent, SCA_PelimorInterface* server, const CallRunner& run,
                                   const Login& login)
{
    if (!m_rules || !run)
        return 0;
    QString why = server ? QString() : QStringLiteral("The client is not connected to it");
    SCA_NetTransport* transport = server ? server->GetNetTransport() : nullptr;
    int sent = 0;
    // A connection the server closed while the window was open is logged in
    // again before the send, so that its failure is never reported.
    int connected = transport ? KeepLoggedIn(server, run, login, &why) : 0;
    if (connected) {
        sent = run([&] { return server->SetCustomRules(m_rules); });
        // The connection broke under the send: once more on a new one.
        if (!sent && !transport->IsConnected() && LogInAgain(server, run, login, &why))
            sent = run([&] { return server->SetCustomRules(m_rules); });
        if (!sent && why.isEmpty())
            why = transport->IsConnected() ? QStringLiteral("The server refused them")
                                           : ErrorText(server->GetStatusCode());
    }
    if (sent)
        return 1;
    if (Changed())
        // The server's address stands on a line of its own: a wrap of the
        // long first line would part the host from its port.
        SCA_Prompt::Critical(parent, "Error",
                             QString("The custom filters could not be saved on\nPelimor Server @ %1:%2.\n%3.\n"
                                     "The changes made to them in the results window are lost.")
                                 .arg(SCA_ToShownQString(login.host.c_str()))
                                 .arg(login.port)
                                 .arg(why));
    return 0;
}
