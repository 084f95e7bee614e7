/*
 * Turns each operation of the shared table into one blocking exchange with the server. The macros
 * at the end generate a method per operation that packs its arguments into an array and hands it,
 * with the operation's table row, to Call. Call builds the request from that row, sends it, checks
 * the reply and copies results back through the same array. The request, the reply, the last
 * reason and the answered flag are members reused by each exchange, so Connect and Call hold the
 * same lock while they work.
 */
#include "SCA_PelimorClient.h"

#include "SCA_ConfigObj.h"
#include "SCA_NetLimits.h"
#include "SCA_RecordText.h"
#include "SCA_Report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Unlinks this very entry (not merely the first of its name: a plain field of
// the same name may stand before it).
void Unlink(SCA_ConfigObj* parent, SCA_Field* entry)
{
    // The parent is cleared only when the list really gave the entry up. Call refuses an object
    // that still has a parent, so without this step a caller could not pass the same object a
    // second time.
    if (parent->GetFieldList()->RemoveListItem(entry))
        entry->SetParent(nullptr);
}

// The first child object of that name, never a plain field.
SCA_ConfigObj* ChildObject(SCA_ConfigObj* data, const char* name)
{
    SCA_ConfigObj* obj = nullptr;
    return data->GetField(name, &obj) ? obj : nullptr;
}

} // namespace

SCA_PelimorClient::SCA_PelimorClient() : m_transport(nullptr)
{
    // Connect does not touch this value, so it does not tell whether a connection exists.
    m_status = 1;
}

SCA_PelimorClient::~SCA_PelimorClient() = default;

int SCA_PelimorClient::Connect(const char* host, SCA_USHORT port, SCA_ULONG timeoutMs, SCA_ULONG* error)
{
    std::lock_guard<std::recursive_mutex> lk(m_callLock);
    // A null host returns before the transport runs, so *error is not written in that case.
    if (!host)
        return 0;
    if (!m_transport.Connect(host, port, timeoutMs, error))
        return 0;
    m_port = port;
    sca_set_record_text(m_hostName, host);
    std::snprintf(m_fullName, sizeof(m_fullName), "%s:%u", m_hostName, static_cast<unsigned>(port));
    return 1;
}

int SCA_PelimorClient::Call(const SCA_PelimorOperation& op, void* const* args)
{
    // The mutex is recursive, so a thread that already holds GetCallLock() for several steps can
    // still enter here.
    std::lock_guard<std::recursive_mutex> lk(m_callLock);
    m_request.Init(op.name);
    // Starting out as "ERR" makes a call that fails before anything is received take the same
    // failure branch as a refusal.
    m_reply.Init("ERR");
    m_lastReason.clear();
    m_answered = false;
    SCA_ConfigObj* data = m_request.GetData();

    // Object results are handed out only by a call that succeeds.
    for (SCA_ULONG i = 0; i < op.fieldCount; ++i)
        if (op.fields[i].direction == SCA_PELIMOR_OUT && op.fields[i].kind == SCA_PELIMOR_OBJ)
            *static_cast<SCA_ConfigObj**>(args[i]) = nullptr;

    // Remembers which arguments were really linked, so that the end of the call unlinks exactly
    // those. A fifth object argument fails the call.
    SCA_ConfigObj* linked[4] = {};
    SCA_ULONG linkedCount = 0;
    int result = 1;
    for (SCA_ULONG i = 0; i < op.fieldCount && result; ++i) {
        const SCA_PelimorField& f = op.fields[i];
        if (f.direction != SCA_PELIMOR_IN)
            continue;
        switch (f.kind) {
        case SCA_PELIMOR_U32: result = data->AddField(f.name, *static_cast<const SCA_ULONG*>(args[i]), 0); break;
        case SCA_PELIMOR_STR:
        case SCA_PELIMOR_PATH: {
            const char* text = static_cast<const char*>(args[i]);
            result = text && data->AddField(f.name, text, 0);
            break;
        }
        case SCA_PELIMOR_OBJ: {
            // The caller's object, linked under the field's name for this call
            // only. One that sits in another tree is refused, not moved.
            auto* obj = static_cast<SCA_ConfigObj*>(args[i]);
            // The free slot is checked before AddField, because an object linked without a slot
            // would never be unlinked.
            if (!obj || obj->GetParent() || linkedCount == sizeof(linked) / sizeof(linked[0]) ||
                !data->AddField(f.name, obj, 0)) {
                result = 0;
                break;
            }
            linked[linkedCount++] = obj;
            break;
        }
        default: result = 0;
        }
    }

    if (result) {
        // A reply is bounded by what this operation can carry: a whole
        // report only where the operation hands one back, other objects only
        // where it has object results.
        const SCA_NetLimits limits = SCA_GetNetLimits();
        bool objects = false;
        for (SCA_ULONG i = 0; i < op.fieldCount; ++i)
            objects = objects || (op.fields[i].direction == SCA_PELIMOR_OUT && op.fields[i].kind == SCA_PELIMOR_OBJ);
        // op.number is one above the constant that indexes the table, hence the + 1.
        bool report =
            op.number == SCA_PELIMOR_OP_GetReportObj + 1 || op.number == SCA_PELIMOR_OP_GetCommandReportObj + 1;
        m_transport.SetReplyLimit(report    ? limits.frameBytes
                                  : objects ? limits.objectReplyBytes
                                            : limits.plainReplyBytes);
    }
    if (result) {
        // The wait is skipped when the send fails. A refusal still counts as answered, which is
        // why the name is tested separately afterwards.
        m_answered = m_transport.SendMessage(0, &m_request, &m_statusCode) &&
                     m_transport.WaitForMessage(m_replyTimeout, &m_reply, &m_statusCode);
        result = m_answered && std::strcmp(m_reply.GetCommandName(), "ERR") != 0;
    }

    SCA_ConfigObj* reply = m_reply.GetData();
    if (!result && std::strcmp(m_reply.GetCommandName(), "ERR") == 0) {
        std::string reason;
        // A reason over the limit is dropped whole, not cut: 1024 bytes are kept, 1025 leave
        // m_lastReason empty.
        if (reply->GetField("Reason", &reason) && reason.size() <= kMaxReasonBytes)
            m_lastReason = reason;
    }
    for (SCA_ULONG i = 0; i < op.fieldCount && result; ++i) {
        const SCA_PelimorField& f = op.fields[i];
        if (f.direction != SCA_PELIMOR_OUT)
            continue;
        switch (f.kind) {
        // Numbers and texts go straight to the caller's variables in table order, so a call that
        // fails on a later field may already have filled earlier ones.
        case SCA_PELIMOR_U32: result = reply->GetField(f.name, static_cast<SCA_ULONG*>(args[i])); break;
        case SCA_PELIMOR_U64: result = reply->GetField(f.name, static_cast<SCA_UINT64*>(args[i])); break;
        case SCA_PELIMOR_STR:
        case SCA_PELIMOR_PATH: {
            std::string text;
            // One byte is needed for the terminator: a 32-byte buffer takes 31 bytes of text and
            // refuses 32. An embedded null is refused because a reader of the C string would see
            // only the part before it.
            if (!reply->GetField(f.name, &text) || text.size() >= SCA_PelimorOperation::TextSize(f.kind) ||
                text.find('\0') != std::string::npos) {
                result = 0;
                break;
            }
            std::memcpy(args[i], text.c_str(), text.size() + 1);
            break;
        }
        default: break;
        }
    }
    // Every object must be there before any is detached.
    for (SCA_ULONG i = 0; i < op.fieldCount && result; ++i) {
        const SCA_PelimorField& f = op.fields[i];
        if (f.direction == SCA_PELIMOR_OUT && f.kind == SCA_PELIMOR_OBJ && !ChildObject(reply, f.name))
            result = 0;
    }
    for (SCA_ULONG i = 0; i < op.fieldCount && result; ++i) {
        const SCA_PelimorField& f = op.fields[i];
        if (f.direction != SCA_PELIMOR_OUT || f.kind != SCA_PELIMOR_OBJ)
            continue;
        SCA_ConfigObj* obj = ChildObject(reply, f.name);
        Unlink(reply, obj);
        *static_cast<SCA_ConfigObj**>(args[i]) = obj;
    }

    // Runs after failures too: m_request outlives the call and must not keep the caller's objects
    // as its children.
    for (SCA_ULONG i = 0; i < linkedCount; ++i)
        Unlink(data, linked[i]);
    return result ? 1 : 0;
}

// The proxies: each packs its arguments in table order and calls the exchange.
#define SCA_PELIMOR_ARG(dir, kind, name) SCA_PELIMOR_ARG_##dir##_##kind(name)
// Each of these expands with a leading comma, so the list can follow the nullptr that opens the
// args array, even when an operation has no fields.
#define SCA_PELIMOR_ARG_IN_U32(name) , const_cast<SCA_ULONG*>(&name)
#define SCA_PELIMOR_ARG_IN_STR(name) , const_cast<char*>(name)
#define SCA_PELIMOR_ARG_IN_PATH(name) , const_cast<char*>(name)
#define SCA_PELIMOR_ARG_IN_OBJ(name) , static_cast<void*>(name)
#define SCA_PELIMOR_ARG_OUT_U32(name) , static_cast<void*>(name)
#define SCA_PELIMOR_ARG_OUT_U64(name) , static_cast<void*>(name)
#define SCA_PELIMOR_ARG_OUT_STR(name) , static_cast<void*>(name)
#define SCA_PELIMOR_ARG_OUT_PATH(name) , static_cast<void*>(name)
#define SCA_PELIMOR_ARG_OUT_OBJ(name) , static_cast<void*>(name)

// The array opens with a dummy nullptr, so it is never empty; the check and Call both start at
// args + 1. A null text, object or out-parameter returns 0 before anything is sent, while a number
// is passed by address and cannot be null.
#define SCA_PELIMOR_PROXY(number, name, access, ...)                                                                   \
    int SCA_PelimorClient::name(SCA_PELIMOR_PARAMS(__VA_ARGS__))                                                       \
    {                                                                                                                  \
        void* const args[] = {nullptr SCA_PELIMOR_EACH(SCA_PELIMOR_ARG, __VA_ARGS__)};                                 \
        for (void* const* a = args + 1; a != args + sizeof(args) / sizeof(args[0]); ++a)                               \
            if (!*a)                                                                                                   \
                return 0;                                                                                              \
        return Call(SCA_PelimorOperation::GetTable()[SCA_PELIMOR_OP_##name], args + 1);                                \
    }
SCA_PELIMOR_OPERATIONS(SCA_PELIMOR_PROXY)
#undef SCA_PELIMOR_PROXY

std::string SCA_WithServerReason(const SCA_PelimorClient* client, std::string_view what)
{
    return SCA_WithReason(what, client ? std::string_view(client->GetLastReason()) : std::string_view());
}

int SCA_ReportRefusal(const SCA_PelimorClient* client, const char* format, ...)
{
    // Only the caller's own text is cut to this buffer; the server's reason is appended
    // afterwards, outside it.
    char what[SCA_PATH_SIZE * 2];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof(what), format, args);
    va_end(args);
    // The finished text is passed as an argument to "%s", so a percent sign in the server's reason
    // is not read as a format.
    SCA_REPORT(SCA_LEVEL_ERROR, "%s", SCA_WithServerReason(client, what).c_str());
    return 0;
}
