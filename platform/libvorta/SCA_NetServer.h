// Command server that hands each request, by its name, to a member function
// of one owner class T.
//
// The table is 256 buckets chosen by the 8-bit sum of the name's bytes, each
// a list in registration order; a request goes to the first handler whose
// name equals its command name byte for byte. An unknown name is reported
// escaped: it comes from outside, before any login. Handlers are registered only
// while T is being built; afterwards the table is only read, so dispatch
// takes no lock, allocates nothing and copies nothing.
//
// T derives from SCA_NetServer<T>, overrides ConnectEvent and
// DisconnectEvent, has GetLoginMode() and may override GetFileTransferRoot.
// The server thread starts only when T's constructor, once its handlers are
// registered, calls StartAccepting(): no request or event can reach a
// half-built owner (connections made before wait in the queue). When the
// thread cannot start, StartAccepting reports it and sets the status word to
// 0. T's destructor should call StopAll() first, so that no handler runs
// while its members go.
#pragma once

#include "SCA_Escape.h"
#include "SCA_NameHashTable.h"
#include "SCA_NetMessage.h"
#include "SCA_NetServerAgent.h"
#include "SCA_Report.h"
#include "SCA_VirtualCmdServer.h"

#include <cstring>

template <class T>
class SCA_NetServer : public SCA_VirtualCmdServer {
public:
    typedef int (T::*Handler)(SCA_NetServerAgent* agent, SCA_NetMessage* request, SCA_NetMessage* reply);

    SCA_NetServer(T* owner, const char* version, SCA_USHORT port, SCA_ULONG* error)
        : SCA_VirtualCmdServer(version, port, error)
    {
        if (m_status == 0)
            return;
        m_status = 0;
        m_owner = owner;
        m_status = 1;
    }

    // Starts the server thread; 1, or 0 with the status word set to 0.
    int StartAccepting()
    {
        if (m_status == 0)
            return 0;
        if (IsRunning())
            return 1;
        SCA_ULONG code = 0;
        if (!Lock(&code)) {
            SCA_REPORT(SCA_LEVEL_ERROR, "SCA_NetServer::SCA_NetServer: Cannot start process thread (ERR:%lu)",
                       static_cast<unsigned long>(code));
            m_status = 0;
            return 0;
        }
        return 1;
    }

    ~SCA_NetServer() override { StopAll(); }

    int RegisterCommand(const char* name, Handler handler)
    {
        if (!handler) {
            SCA_REPORT(SCA_LEVEL_ERROR, "Invalid callback function !!!");
            return 0;
        }
        if (!name)
            return 1;
        // Out of memory: the name stays unregistered and finds no handler.
        m_commands.AddItem(handler, name);
        return 1;
    }

    int DoCommand(SCA_NetServerAgent* agent, SCA_NetMessage* request, SCA_NetMessage* reply) override
    {
        const char* name = request->GetCommandName();
        SCA_List<Handler>* bucket = m_commands.GetBucket(SCA_NameHashTable<Handler>::GetBucketIndex(name));
        if (bucket) {
            for (SCA_ListItem<Handler>& item : *bucket) {
                if (!item.name || item.name[0] != name[0] || std::strcmp(item.name, name) != 0)
                    continue;
                return (m_owner->*(item.element))(agent, request, reply);
            }
        }
        SCA_REPORT(SCA_LEVEL_ERROR, "SCA_NetServer::DoCommand: Invalid command - %s", SCA_ShownText(name).c_str());
        return 0;
    }

    int ConnectEvent(SCA_NetServerAgent* agent) override { return m_owner->ConnectEvent(agent); }
    int DisconnectEvent(SCA_NetServerAgent* agent) override { return m_owner->DisconnectEvent(agent); }
    SCA_ULONG GetServerLoginMode() override { return m_owner->GetLoginMode(); }

    // The command table, for inspection.
    const SCA_NameHashTable<Handler>& GetCommandTable() const { return m_commands; }
    T* GetOwner() const { return m_owner; }

private:
    SCA_NetServer(const SCA_NetServer&) = delete;
    SCA_NetServer& operator=(const SCA_NetServer&) = delete;

    T* m_owner = nullptr;
    SCA_NameHashTable<Handler> m_commands;
};
