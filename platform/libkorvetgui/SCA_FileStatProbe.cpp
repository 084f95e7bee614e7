/*
 * Each call creates a Probe shared by the caller and a detached thread. The thread publishes its
 * result under the lock and sets finished; the caller waits on the condition and fills *out only
 * on success.
 */
#include "SCA_FileStatProbe.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

struct Probe {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    int ok = 0;
    SCA_ULONG err = 0;
    SCA_FileInformation info{};
};

} // namespace

int SCA_FileStatProbe::Read(const char* path, SCA_FileInformation* out, SCA_ULONG* err, SCA_ULONG waitMs)
{
    if (!path || !*path || !out) {
        if (err)
            *err = EINVAL;
        return 0;
    }
    auto probe = std::make_shared<Probe>();
    // The thread may outlive this call, so it captures a copy of the path and not the caller's
    // pointer.
    std::string name(path);
    // The thread owns a share of the probe, so a late answer has somewhere
    // to go after this call has given up.
    std::thread([probe, name] {
        // The slow call runs before the lock is taken; holding the lock here would keep the timed
        // wait from returning at its limit.
        SCA_FileInformation info{};
        SCA_ULONG e = 0;
        int ok = SCA_GetFileInformation(name.c_str(), &info, 0, &e);
        std::lock_guard<std::mutex> guard(probe->lock);
        probe->ok = ok;
        probe->err = e;
        probe->info = info;
        probe->finished = true;
        probe->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> guard(probe->lock);
    // Testing finished covers both an answer that arrives before the wait begins and a spurious
    // wakeup.
    if (!probe->done.wait_for(guard, std::chrono::milliseconds(waitMs), [&] { return probe->finished; })) {
        if (err)
            *err = ETIMEDOUT;
        return 0;
    }
    if (!probe->ok) {
        if (err)
            *err = probe->err;
        return 0;
    }
    *out = probe->info;
    return 1;
}
