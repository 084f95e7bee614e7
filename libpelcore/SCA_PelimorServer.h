// The server end of the control protocol: one handler per operation of the
// table, each reading the request's fields, calling the same operation on the
// connection's agent (from the factory) and answering its results "OK".
//
// Before a connection has logged in only the operations the table marks open
// reach the agent; every other request is refused ("ERR") with the login
// gate's two messages. "LoginEx2" first clears the connection's login, so a
// login that fails leaves the connection logged out.
//
// Texts are taken whole: a request text longer than its field's limit, or one
// holding a zero byte, fails the request before the agent is asked, and so
// does an object argument that is not a child object of exactly that name.
// Whatever objects an agent handed back on a failed call are freed.
//
// File transfers on a connection are served only for the report files the
// agent named on it: downloads of "GetReportFileName" answers, and one upload
// to each "GetNextReportFileName" answer; the file must be named
// "report_NNNNNN.bkr" and lie in the directory of that answer.
#pragma once

#include "SCA_NetServer.h"
#include "SCA_PelimorOperation.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

class SCA_PelimorVirtual;
class SCA_PelimorVirtualFactory;
class SCA_PelimorServerValues;

class SCA_PelimorServer : public SCA_NetServer<SCA_PelimorServer> {
public:
    using SCA_Object::GetStatus;

    // Serves the port (0: a free one, see GetPort) with the factory's agents;
    // the status word is 1 when the server runs with every handler
    // registered. The factory is not owned and must outlive the server.
    SCA_PelimorServer(SCA_PelimorVirtualFactory* factory, SCA_USHORT port, SCA_ULONG* error);
    ~SCA_PelimorServer() override;

    SCA_ULONG GetLoginMode();
    int ConnectEvent(SCA_NetServerAgent* connection) override;
    int DisconnectEvent(SCA_NetServerAgent* connection) override;
    int GetFileTransferRoot(SCA_NetServerAgent* connection, SCA_ULONG direction, const char* serverPath,
                            std::string* root) override;

    SCA_PelimorVirtualFactory* GetFactory() const { return m_factory; }

#define SCA_PELIMOR_HANDLER_DECL(number, name, ...) \
    int name(SCA_NetServerAgent* connection, SCA_NetMessage* request, SCA_NetMessage* reply);
    SCA_PELIMOR_OPERATIONS(SCA_PELIMOR_HANDLER_DECL)
#undef SCA_PELIMOR_HANDLER_DECL

private:
    typedef int (*Invoke)(SCA_PelimorVirtual* agent, SCA_PelimorServerValues& values);

    // The steps every handler shares.
    int Serve(const SCA_PelimorOperation& op, SCA_NetServerAgent* connection, SCA_NetMessage* request,
              SCA_NetMessage* reply, Invoke invoke);
    void NoteHandedOut(const SCA_PelimorOperation& op, SCA_NetServerAgent* connection, const char* path);
    void ForgetHandedOut(SCA_ULONG connectionId);

    struct HandedOut {
        std::set<std::string> downloads;
        std::set<std::string> uploads;
    };

    SCA_PelimorVirtualFactory* m_factory = nullptr;
    std::mutex m_transferLock;  // guards m_handedOut
    std::map<SCA_ULONG, HandedOut> m_handedOut;
};
