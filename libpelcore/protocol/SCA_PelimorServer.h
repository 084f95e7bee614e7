// The server end of the control protocol: one handler per operation of the
// table, each reading the request's fields, calling the same operation on the
// connection's agent (from the factory) and answering its results "OK".
//
// Rights are checked here, once for every request, from the access column
// of the operations table. Before a connection has logged in only the
// operations open to anyone reach the agent; every other request is refused
// ("ERR") with the login gate's two messages. After login, an operation whose
// row names permission bits reaches its agent operation only when the agent
// finds that the caller holds one of them (SCA_PelimorVirtual::
// CheckPermission, which reports the refusal); the answer is then "ERR".
// "LoginEx2" first clears the connection's login, so a login that fails
// leaves the connection logged out.
//
// Texts are taken whole: a request text longer than its field's limit, or one
// holding a zero byte, fails the request before the agent is asked, and so
// does an object argument that is not a child object of exactly that name.
// Whatever objects an agent handed back on a failed call are freed.
//
// One reader rule for repeated names: in a request (its fields and every
// object it carries, at any depth) a name comes once among the plain fields
// and once among the child objects of one object (a field and a child may
// share a name: the readers find each by its kind). The readers look a name
// up and take its first entry, so a second copy could hide behind the first
// from a check and be read once the first is gone. The format gives a repeat
// a meaning in two places only, and there every entry is read: the items of
// a list (child objects named "Rule", "RuleList", "Action", "Shortcut",
// "Share", "Item", "Value", "Message" or "Operation", a job's "CommandId"
// fields, and a command's inputs: the plain fields of an "Inputs", named by
// their type), and the files of a duplicate set (the fields of a "FileList",
// named after files that often share a name). Any other repeat refuses the
// whole request, with the name and where it came. See FindRepeatedName.
//
// File transfers on a connection are served only for the report files the
// agent named on it: downloads of "GetReportFileName" answers, and one upload
// to each "GetNextReportFileName" answer; the file must be named
// "report_NNNNNN.bkr" and lie in the directory of that answer, and an upload
// that does not read as a report is refused when it ends.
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

    // The first name that comes twice in obj or below it where the rule
    // above gives a repeat no meaning: 1 with the name and the path of the
    // object holding it ("Config/UserList"), else 0. Walks without recursion.
    static int FindRepeatedName(SCA_ConfigObj* obj, std::string* name, std::string* where);

    // The rights gate of a logged-in caller: 1 when the row's access lets
    // the agent's caller through. An access that is neither open, nor any
    // logged-in user, nor permission bits is refused to everybody, reported.
    static int CheckRights(const SCA_PelimorOperation& op, SCA_PelimorVirtual* agent);

    // Files uploaded on a connection and not yet taken into the report store:
    // a failed import, or the connection's end, removes them, so their names
    // are free again.
    void FileUploaded(SCA_NetServerAgent* connection, const char* path) override;
    // An upload is taken only when it reads as a report (its state and user
    // list, the part the store reads before it takes a file): anything else
    // would hold a report name while its connection lives.
    int CheckUpload(SCA_NetServerAgent* connection, const char* path, const char* file) override;

#define SCA_PELIMOR_HANDLER_DECL(number, name, ...)                                                                    \
    int name(SCA_NetServerAgent* connection, SCA_NetMessage* request, SCA_NetMessage* reply);
    SCA_PELIMOR_OPERATIONS(SCA_PELIMOR_HANDLER_DECL)
#undef SCA_PELIMOR_HANDLER_DECL

private:
    typedef int (*Invoke)(SCA_PelimorVirtual* agent, SCA_PelimorServerValues& values);

    // The steps every handler shares. An operation of a logged-in caller
    // that fails answers "ERR" with the errors it reported on the way
    // ("Reason", at most SCA_ThreadErrors::kMaxBytes), so the caller learns
    // why as the log says it; the operations open before login answer
    // nothing more than "ERR".
    int Serve(const SCA_PelimorOperation& op, SCA_NetServerAgent* connection, SCA_NetMessage* request,
              SCA_NetMessage* reply, Invoke invoke);
    int ServeOperation(const SCA_PelimorOperation& op, SCA_NetServerAgent* connection, SCA_NetMessage* request,
                       SCA_NetMessage* reply, Invoke invoke);
    void NoteHandedOut(const SCA_PelimorOperation& op, SCA_NetServerAgent* connection, const char* path);
    void ForgetHandedOut(SCA_ULONG connectionId);

    void ForgetUploaded(SCA_ULONG connectionId, const std::string& path);
    // Removes that uploaded file (nullptr: every one) of the connection.
    void RemoveUploaded(SCA_ULONG connectionId, const std::string* path);

    struct HandedOut {
        std::set<std::string> downloads;
        std::set<std::string> uploads;
        std::set<std::string> uploaded;
    };

    SCA_PelimorVirtualFactory* m_factory = nullptr;
    std::mutex m_transferLock; // guards m_handedOut
    std::map<SCA_ULONG, HandedOut> m_handedOut;
};
