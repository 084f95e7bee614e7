#include "SCA_PelimorServer.h"

#include "SCA_ConfigObj.h"
#include "SCA_DupReport.h"
#include "SCA_Escape.h"
#include "SCA_NetTransport.h"
#include "SCA_PelimorVirtual.h"
#include "SCA_PelimorVirtualFactory.h"
#include "SCA_Report.h"
#include "SCA_Utf8.h"
#include "SPP_Config.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

// The values of one request and its results, one slot per field of the
// operation, found by direction and name.
class SCA_PelimorServerValues {
public:
    explicit SCA_PelimorServerValues(const SCA_PelimorOperation& op) : m_op(op)
    {
        for (SCA_ULONG i = 0; i < op.fieldCount; ++i)
            if (op.fields[i].direction == SCA_PELIMOR_OUT)
                m_slots[i].text.assign(SCA_PelimorOperation::TextSize(op.fields[i].kind), '\0');
    }

    SCA_PelimorServerValues(const SCA_PelimorServerValues&) = delete;
    SCA_PelimorServerValues& operator=(const SCA_PelimorServerValues&) = delete;

    struct Slot {
        SCA_ULONG u32 = 0;
        SCA_UINT64 u64 = 0;
        std::string text;
        // In: the request's object. Out: what the agent handed back, until
        // AdoptObjects moves it into owned.
        SCA_ConfigObj* obj = nullptr;
        std::unique_ptr<SCA_ConfigObj> owned;
    };

    Slot& At(SCA_ULONG direction, const char* name)
    {
        for (SCA_ULONG i = 0; i < m_op.fieldCount; ++i)
            if (m_op.fields[i].direction == direction && std::strcmp(m_op.fields[i].name, name) == 0)
                return m_slots[i];
        return m_slots[kMaxFields - 1]; // unreachable: every name comes from the table
    }
    Slot& At(SCA_ULONG i) { return m_slots[i]; }

    // Inputs and out-parameters as the agent operation takes them.
    SCA_ULONG InU32(const char* name) { return At(SCA_PELIMOR_IN, name).u32; }
    const char* InText(const char* name) { return At(SCA_PELIMOR_IN, name).text.c_str(); }
    SCA_ConfigObj* InObj(const char* name) { return At(SCA_PELIMOR_IN, name).obj; }
    SCA_ULONG* OutU32(const char* name) { return &At(SCA_PELIMOR_OUT, name).u32; }
    SCA_UINT64* OutU64(const char* name) { return &At(SCA_PELIMOR_OUT, name).u64; }
    char* OutText(const char* name) { return At(SCA_PELIMOR_OUT, name).text.data(); }
    SCA_ConfigObj** OutObj(const char* name) { return &At(SCA_PELIMOR_OUT, name).obj; }

    // Takes over the objects the agent handed back, so that those no reply
    // takes are freed with the values. Input objects belong to the request
    // and are never taken.
    void AdoptObjects()
    {
        for (SCA_ULONG i = 0; i < m_op.fieldCount; ++i) {
            Slot& s = m_slots[i];
            if (m_op.fields[i].direction != SCA_PELIMOR_OUT || !s.obj)
                continue;
            // An object still linked elsewhere is not the agent's to give.
            if (!s.obj->GetParent())
                s.owned.reset(s.obj);
            s.obj = nullptr;
        }
    }

private:
    static constexpr SCA_ULONG kMaxFields = 16;
    const SCA_PelimorOperation& m_op;
    Slot m_slots[kMaxFields];
};

namespace {

// Reads a request text whole: missing, over its limit or holding a zero byte
// is refused. The limit is checked before the text is copied: a value may be
// as long as the request.
int ReadText(SCA_ConfigObj* data, const SCA_PelimorField& f, std::string* out)
{
    SCA_Field* e = data->GetHead();
    while (e && (e->GetType() == SCA_FIELD_TYPE_OBJECT || std::strcmp(e->GetName(), f.name) != 0))
        e = e->GetNext();
    return e && e->GetValueLength() < SCA_PelimorOperation::TextSize(f.kind) && data->GetField(f.name, out) &&
           out->find('\0') == std::string::npos;
}

// "report_" and at least six digits, then ".bkr": the names the report store
// gives its files.
bool IsReportFileName(const char* name)
{
    const char prefix[] = "report_";
    const char suffix[] = ".bkr";
    std::size_t len = std::strlen(name);
    if (len < sizeof(prefix) - 1 + 6 + sizeof(suffix) - 1 || std::strncmp(name, prefix, sizeof(prefix) - 1) != 0 ||
        std::strcmp(name + len - (sizeof(suffix) - 1), suffix) != 0)
        return false;
    for (std::size_t i = sizeof(prefix) - 1; i < len - (sizeof(suffix) - 1); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

// Names whose repeats are the items of a list: every entry is read.
bool IsListItemName(const SCA_ConfigObj* parent, const SCA_Field* entry)
{
    static const char* const kItems[] = {"Rule", "RuleList", "Action",  "Shortcut", "Share",
                                         "Item", "Value",    "Message", "Operation"};
    if (std::strcmp(parent->GetName(), "FileList") == 0)
        return true;
    const char* name = entry->GetName();
    if (entry->GetType() != SCA_FIELD_TYPE_OBJECT)
        // A command's inputs are fields named by their type, so two
        // directories are two fields "0".
        return std::strcmp(name, "CommandId") == 0 || std::strcmp(parent->GetName(), "Inputs") == 0;
    for (const char* item : kItems)
        if (std::strcmp(name, item) == 0)
            return true;
    return false;
}

// The first child object at or after f in its list.
SCA_ConfigObj* FirstObjectFrom(SCA_Field* f)
{
    for (; f; f = f->GetNext())
        if (f->GetType() == SCA_FIELD_TYPE_OBJECT)
            return static_cast<SCA_ConfigObj*>(f);
    return nullptr;
}

// An entry of obj whose name another entry of the same kind has, where a
// repeat means nothing; null when there is none. The entries are sorted by
// kind and name in the caller's vector, which keeps its room from one object
// to the next: one pointer per entry of the largest object.
const SCA_Field* FindRepeatIn(SCA_ConfigObj* obj, std::vector<const SCA_Field*>* entries)
{
    entries->clear();
    if (entries->capacity() < obj->GetFieldCount())
        entries->reserve(obj->GetFieldCount());
    for (SCA_Field* f = obj->GetHead(); f; f = f->GetNext())
        if (!IsListItemName(obj, f))
            entries->push_back(f);
    // A field and a child object may share a name: the readers find each by
    // its kind.
    auto before = [](const SCA_Field* a, const SCA_Field* b) {
        if (a->GetType() != b->GetType())
            return a->GetType() < b->GetType();
        if (a->GetNameLength() != b->GetNameLength())
            return a->GetNameLength() < b->GetNameLength();
        return std::memcmp(a->GetName(), b->GetName(), a->GetNameLength()) < 0;
    };
    std::sort(entries->begin(), entries->end(), before);
    auto twice = std::adjacent_find(entries->begin(), entries->end(),
                                    [&](const SCA_Field* a, const SCA_Field* b) { return !before(a, b); });
    return twice == entries->end() ? nullptr : *twice;
}

// A name for the refusal's message: a name from outside may be as long as
// the request, so only its start is shown.
std::string ShownName(const char* name)
{
    constexpr std::size_t kShown = 64;
    std::string_view text(name);
    if (text.size() <= kShown)
        return std::string(text);
    return std::string(text.substr(0, SCA_Utf8CutLength(text, kShown))) + "...";
}

} // namespace

int SCA_PelimorServer::FindRepeatedName(SCA_ConfigObj* obj, std::string* name, std::string* where)
{
    if (!obj)
        return 0;
    // The objects from the root down to the one being checked: the walk
    // keeps only this chain and one object's entries, never a copy of a
    // name, so it costs a pointer per entry whatever the names hold.
    std::vector<SCA_ConfigObj*> chain{obj};
    std::vector<const SCA_Field*> entries;
    while (!chain.empty()) {
        SCA_ConfigObj* at = chain.back();
        if (const SCA_Field* twice = FindRepeatIn(at, &entries)) {
            if (name)
                *name = ShownName(twice->GetName());
            if (where) {
                where->clear();
                for (const SCA_ConfigObj* o : chain)
                    *where += (where->empty() ? "" : "/") + ShownName(o->GetName());
            }
            return 1;
        }
        // Down to the first child object, else on to the next object beside
        // this one or beside one of its parents.
        if (SCA_ConfigObj* child = FirstObjectFrom(at->GetHead())) {
            chain.push_back(child);
            continue;
        }
        while (!chain.empty()) {
            SCA_ConfigObj* done = chain.back();
            chain.pop_back();
            if (chain.empty())
                break;
            if (SCA_ConfigObj* next = FirstObjectFrom(done->GetNext())) {
                chain.push_back(next);
                break;
            }
        }
    }
    return 0;
}

SCA_PelimorServer::SCA_PelimorServer(SCA_PelimorVirtualFactory* factory, SCA_USHORT port, SCA_ULONG* error)
    : SCA_NetServer<SCA_PelimorServer>(this, SPP_PRODUCT_VERSION, port, error)
{
    if (m_status == 0)
        return;
    m_status = 0;
    m_factory = factory;
    if (!factory)
        return;
#define SCA_PELIMOR_REGISTER(number, name, ...)                                                                        \
    if (!RegisterCommand(#name, &SCA_PelimorServer::name))                                                             \
        return;
    SCA_PELIMOR_OPERATIONS(SCA_PELIMOR_REGISTER)
#undef SCA_PELIMOR_REGISTER
    m_status = 1;
    StartAccepting();
}

SCA_PelimorServer::~SCA_PelimorServer()
{
    // No handler may run while the members go.
    StopAll();
}

SCA_ULONG SCA_PelimorServer::GetLoginMode()
{
    return m_factory->GetLoginMode();
}

int SCA_PelimorServer::ConnectEvent(SCA_NetServerAgent* connection)
{
    m_factory->CreateAgent(connection);
    return 1;
}

int SCA_PelimorServer::DisconnectEvent(SCA_NetServerAgent* connection)
{
    RemoveUploaded(connection->GetId(), nullptr);
    {
        std::lock_guard<std::mutex> lk(m_transferLock);
        m_handedOut.erase(connection->GetId());
    }
    m_factory->DeleteAgent(connection->GetId());
    return 1;
}

int SCA_PelimorServer::CheckRights(const SCA_PelimorOperation& op, SCA_PelimorVirtual* agent)
{
    if (!SCA_PelimorOperation::IsKnownAccess(op.access)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorServer::%s: the operation names no access right; refused",
                   SCA_ShownName(op.name ? op.name : "").c_str());
        return 0;
    }
    if (op.access == SCA_PELIMOR_ANYONE || op.access == SCA_PELIMOR_ANY_USER)
        return 1;
    return agent->CheckPermission(op.Rights());
}

int SCA_PelimorServer::Serve(const SCA_PelimorOperation& op, SCA_NetServerAgent* connection, SCA_NetMessage* request,
                             SCA_NetMessage* reply, Invoke invoke)
{
    SCA_ThreadErrors errors;
    if (ServeOperation(op, connection, request, reply, invoke))
        return 1;
    if (op.openBeforeLogin || !connection->IsAuthenticated() || errors.Text().empty())
        return 0;
    reply->Init("ERR");
    reply->SetControlCode(0);
    reply->SetControlFlags(0);
    return reply->GetData()->AddField("Reason", errors.Text().c_str(), 0) ? 1 : 0;
}

int SCA_PelimorServer::ServeOperation(const SCA_PelimorOperation& op, SCA_NetServerAgent* connection,
                                      SCA_NetMessage* request, SCA_NetMessage* reply, Invoke invoke)
{
    if (!op.openBeforeLogin && !connection->IsAuthenticated()) {
        SCA_REPORT(SCA_LEVEL_ERROR, "Pelimor Server authentication failed.");
        SCA_REPORT(SCA_LEVEL_ERROR, "Please, login with a valid user name and password.");
        return 0;
    }
    if (op.number == SCA_PELIMOR_OP_LoginEx2 + 1) {
        // A new login replaces the old one whatever its outcome: until the
        // agent accepts it the connection is logged out, and what was handed
        // out for the old login is forgotten.
        connection->SetAuthenticated(0);
        connection->SetLargeRequests(0);
        ForgetHandedOut(connection->GetId());
    }

    SCA_PelimorServerValues values(op);
    SCA_ConfigObj* data = request->GetData();
    std::string repeated, where;
    if (FindRepeatedName(data, &repeated, &where)) {
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_PelimorServer::%s: the request is refused: %s comes twice in %s", op.name,
                   SCA_ShownName(repeated).c_str(), SCA_ShownText(where).c_str());
        return 0;
    }
    for (SCA_ULONG i = 0; i < op.fieldCount; ++i) {
        const SCA_PelimorField& f = op.fields[i];
        if (f.direction != SCA_PELIMOR_IN)
            continue;
        SCA_PelimorServerValues::Slot& s = values.At(i);
        int ok = 0;
        switch (f.kind) {
        case SCA_PELIMOR_U32: ok = data->GetField(f.name, &s.u32); break;
        case SCA_PELIMOR_STR:
        case SCA_PELIMOR_PATH: ok = ReadText(data, f, &s.text); break;
        case SCA_PELIMOR_OBJ: ok = data->GetField(f.name, &s.obj); break;
        default: break;
        }
        if (!ok)
            return 0;
    }

    SCA_PelimorVirtual* agent = m_factory->GetAgent(connection->GetId());
    int done = agent && CheckRights(op, agent) && invoke(agent, values);
    values.AdoptObjects();
    if (op.number == SCA_PELIMOR_OP_ImportReport + 1) {
        // An upload the store refused is no report: its name goes free. One
        // it took is the store's now.
        std::string file = values.InText("FileName");
        if (done)
            ForgetUploaded(connection->GetId(), file);
        else
            RemoveUploaded(connection->GetId(), &file);
    }
    if (!done)
        return 0;

    SCA_ConfigObj* out = reply->GetData();
    for (SCA_ULONG i = 0; i < op.fieldCount; ++i) {
        const SCA_PelimorField& f = op.fields[i];
        if (f.direction != SCA_PELIMOR_OUT)
            continue;
        SCA_PelimorServerValues::Slot& s = values.At(i);
        int ok = 1;
        switch (f.kind) {
        case SCA_PELIMOR_U32: ok = out->AddField(f.name, s.u32, 0); break;
        case SCA_PELIMOR_U64: ok = out->AddField(f.name, s.u64, 0); break;
        case SCA_PELIMOR_STR:
        case SCA_PELIMOR_PATH:
            // An answer that fills its whole buffer has no terminator: refused.
            ok = std::memchr(s.text.data(), 0, s.text.size()) && out->AddField(f.name, s.text.c_str(), 0);
            break;
        case SCA_PELIMOR_OBJ: ok = s.owned != nullptr; break;
        default: break;
        }
        if (!ok)
            return 0;
    }
    for (SCA_ULONG i = 0; i < op.fieldCount; ++i) {
        const SCA_PelimorField& f = op.fields[i];
        SCA_PelimorServerValues::Slot& s = values.At(i);
        if (f.direction != SCA_PELIMOR_OUT || f.kind != SCA_PELIMOR_OBJ)
            continue;
        if (!out->AddField(f.name, s.owned.get(), 0))
            return 0;
        s.owned.release(); // the reply owns it now
    }
    reply->SetCommandName("OK");
    if (op.number == SCA_PELIMOR_OP_GetReportFileName + 1 || op.number == SCA_PELIMOR_OP_GetNextReportFileName + 1)
        NoteHandedOut(op, connection, values.OutText("ReportFileName"));
    return 1;
}

void SCA_PelimorServer::NoteHandedOut(const SCA_PelimorOperation& op, SCA_NetServerAgent* connection, const char* path)
{
    std::lock_guard<std::mutex> lk(m_transferLock);
    HandedOut& h = m_handedOut[connection->GetId()];
    if (op.number == SCA_PELIMOR_OP_GetReportFileName + 1)
        h.downloads.insert(path);
    else
        h.uploads.insert(path);
}

void SCA_PelimorServer::ForgetHandedOut(SCA_ULONG connectionId)
{
    std::lock_guard<std::mutex> lk(m_transferLock);
    auto it = m_handedOut.find(connectionId);
    if (it == m_handedOut.end())
        return;
    // Uploads not yet imported wait for their import, whoever is logged in.
    std::set<std::string> uploaded;
    uploaded.swap(it->second.uploaded);
    m_handedOut.erase(it);
    if (!uploaded.empty())
        m_handedOut[connectionId].uploaded.swap(uploaded);
}

void SCA_PelimorServer::FileUploaded(SCA_NetServerAgent* connection, const char* path)
{
    std::lock_guard<std::mutex> lk(m_transferLock);
    m_handedOut[connection->GetId()].uploaded.insert(path ? path : "");
}

int SCA_PelimorServer::CheckUpload(SCA_NetServerAgent*, const char*, const char* file)
{
    SCA_DupReport report(nullptr, nullptr, nullptr);
    SCA_ULONG error = 0;
    return report.Load(file, nullptr, 0, &error);
}

void SCA_PelimorServer::ForgetUploaded(SCA_ULONG connectionId, const std::string& path)
{
    std::lock_guard<std::mutex> lk(m_transferLock);
    auto it = m_handedOut.find(connectionId);
    if (it != m_handedOut.end())
        it->second.uploaded.erase(path);
}

void SCA_PelimorServer::RemoveUploaded(SCA_ULONG connectionId, const std::string* path)
{
    std::set<std::string> gone;
    {
        std::lock_guard<std::mutex> lk(m_transferLock);
        auto it = m_handedOut.find(connectionId);
        if (it == m_handedOut.end())
            return;
        std::set<std::string>& uploaded = it->second.uploaded;
        if (!path) {
            gone.swap(uploaded);
        } else if (uploaded.erase(*path)) {
            gone.insert(*path);
        }
    }
    // Only files this server linked in under a name it handed out: the
    // upload never replaces a file, so the name holds what was uploaded.
    for (const std::string& file : gone) {
        if (unlink(file.c_str()) == 0)
            SCA_REPORT(SCA_LEVEL_WARNING, "SCA_PelimorServer: uploaded file %s is no report; removed",
                       SCA_ShownName(file).c_str());
    }
}

int SCA_PelimorServer::GetFileTransferRoot(SCA_NetServerAgent* connection, SCA_ULONG direction, const char* serverPath,
                                           std::string* root)
{
    std::string path = serverPath ? serverPath : "";
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0 || !IsReportFileName(path.c_str() + slash + 1))
        return 0;
    std::lock_guard<std::mutex> lk(m_transferLock);
    auto it = m_handedOut.find(connection->GetId());
    if (it == m_handedOut.end())
        return 0;
    if (direction == SCA_NET_DOWNLOAD) {
        if (!it->second.downloads.count(path))
            return 0;
    } else if (direction == SCA_NET_UPLOAD) {
        // One upload per name handed out.
        if (!it->second.uploads.erase(path))
            return 0;
    } else {
        return 0;
    }
    *root = path.substr(0, slash);
    return 1;
}

// The handlers: each calls its own agent operation with the values read.
#define SCA_PELIMOR_AGENT_ARG(dir, kind, name) SCA_PELIMOR_AGENT_ARG_##dir##_##kind(name)
#define SCA_PELIMOR_AGENT_ARG_IN_U32(name) , v.InU32(#name)
#define SCA_PELIMOR_AGENT_ARG_IN_STR(name) , v.InText(#name)
#define SCA_PELIMOR_AGENT_ARG_IN_PATH(name) , v.InText(#name)
#define SCA_PELIMOR_AGENT_ARG_IN_OBJ(name) , v.InObj(#name)
#define SCA_PELIMOR_AGENT_ARG_OUT_U32(name) , v.OutU32(#name)
#define SCA_PELIMOR_AGENT_ARG_OUT_U64(name) , v.OutU64(#name)
#define SCA_PELIMOR_AGENT_ARG_OUT_STR(name) , v.OutText(#name)
#define SCA_PELIMOR_AGENT_ARG_OUT_PATH(name) , v.OutText(#name)
#define SCA_PELIMOR_AGENT_ARG_OUT_OBJ(name) , v.OutObj(#name)

#define SCA_PELIMOR_HANDLER(number, name, access, ...)                                                                 \
    int SCA_PelimorServer::name(SCA_NetServerAgent* connection, SCA_NetMessage* request, SCA_NetMessage* reply)        \
    {                                                                                                                  \
        return Serve(SCA_PelimorOperation::GetTable()[SCA_PELIMOR_OP_##name], connection, request, reply,              \
                     [](SCA_PelimorVirtual* agent, [[maybe_unused]] SCA_PelimorServerValues& v) {                      \
                         return agent->name(                                                                           \
                             SCA_PELIMOR_DROP_FIRST(SCA_PELIMOR_EACH(SCA_PELIMOR_AGENT_ARG, __VA_ARGS__)));            \
                     });                                                                                               \
    }
SCA_PELIMOR_OPERATIONS(SCA_PELIMOR_HANDLER)
#undef SCA_PELIMOR_HANDLER
