// The one writer of the server's user configuration: every change, whichever
// door it came through (a control connection, a web page), is put on disk by
// Save, made by one thread of this object.
//
// A save reads the configuration's records under the configuration lock and
// writes them after it is let go. Each reading covers every Save asked before
// it began, so many clients saving at once wait for about two writes, not one
// each. The thread keeps the records' room from one reading to the next and
// each command's records, so a reading writes anew only the commands marked
// changed since the last one (SCA_DupConfigUser::ReadForSave): a caller that
// changes a command in a later hold of the lock than the one it looked the
// command up in names it through Changed.
//
// Save waits for the thread, which takes the configuration lock: it must
// never be called while the caller holds that lock.
#pragma once

#include "SCA_Types.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class SCA_DupCommand;
class SCA_DupConfigUser;
class SCA_VirtualMutex;

class SCA_ConfigSaver {
public:
    // Called under the configuration lock just after a reading took it and
    // just before it lets go (either may be null).
    using ReadingHook = void (*)(SCA_DupConfigUser* user);
    using ReadingEndHook = void (*)();

    SCA_ConfigSaver(SCA_VirtualMutex* configLock, SCA_DupConfigUser* user);
    // Ends the thread once no Save waits for it.
    ~SCA_ConfigSaver();
    SCA_ConfigSaver(const SCA_ConfigSaver&) = delete;
    SCA_ConfigSaver& operator=(const SCA_ConfigSaver&) = delete;

    // Marks the command as changed since the last save (call after the
    // change; under the configuration lock while the command is listed).
    void Changed(const SCA_DupCommand* command);
    // Puts the configuration as it is now on disk: waits until a save whose
    // reading began after this call has finished. 1 when that save
    // succeeded. When it failed, *failedReading (when given) gets the number
    // of the reading that failed (SCA_DupConfigUser numbers its readings):
    // a reading numbered above it may have put the same state on disk.
    // Never under the configuration lock.
    int Save(SCA_UINT64* failedReading = nullptr);
    // The same on the caller's thread, for a caller that must hold the
    // configuration lock across the save (a restore that puts the old state
    // back when the new one cannot be written): reading and writing under
    // the lock, still in reading order with the thread's saves.
    int SaveHeld();
    void SetReadingHooks(ReadingHook begin, ReadingEndHook end);

private:
    void Run();
    // The result of the save that covered ticket (under m_lock, once
    // m_written has reached it).
    int TakeResult(SCA_UINT64 ticket, SCA_UINT64* failedReading);

    SCA_VirtualMutex* m_configLock;
    SCA_DupConfigUser* m_user;
    std::mutex m_lock;
    std::condition_variable m_asked; // a ticket waits, or the thread is to end
    std::condition_variable m_done; // a write finished
    SCA_UINT64 m_tickets = 0; // tickets given out
    SCA_UINT64 m_written = 0; // tickets covered by a finished save
    // Tickets whose save failed, (from, to], kept until each of their
    // waiters has looked: a waiter woken late must not take a later save's
    // result for its own.
    struct Failed {
        SCA_UINT64 from, to, left;
        SCA_UINT64 reading;
    };
    std::vector<Failed> m_failed;
    ReadingHook m_begin = nullptr;
    ReadingEndHook m_end = nullptr;
    bool m_stopping = false;
    bool m_started = false;
    std::thread m_thread;
};
