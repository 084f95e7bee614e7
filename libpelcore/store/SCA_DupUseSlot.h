// An object that serves one thread at a time, kept in a table by id: the
// report manager's display states and the analysis views of
// SCA_DupReportViewTable. The table holds the slot under shared ownership and
// hands out the object through TakeUse: holding the Ref is holding the use,
// and a second thread asking for the object waits until the first lets go.
// The slot, and so the object, lives while the table or any Ref holds it,
// so an object deleted from its table while held stays whole until let go.
#pragma once

#include <memory>
#include <mutex>

template <class T>
struct SCA_DupUseSlot {
    std::mutex use;
    std::unique_ptr<T> object;

    // Takes the slot's use (waiting for the thread that holds it) and hands
    // out a Ref that gives it back when the last copy goes. Called without
    // the table's lock: waiting for another thread's request must not hold
    // up the others.
    static std::shared_ptr<T> TakeUse(const std::shared_ptr<SCA_DupUseSlot>& slot)
    {
        slot->use.lock();
        return std::shared_ptr<T>(slot->object.get(), [slot](T*) { slot->use.unlock(); });
    }
};
