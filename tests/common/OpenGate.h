// Holds every open of a file in one directory until the test has looked at
// it (fanotify permission events): a test reaches a point inside another
// process (the server reading a report it stored a moment ago) and changes
// the world there before that open goes on, with no timing involved. Needs
// root and a kernel with permission events; Ready() says whether the gate
// stands, and a test without it skips.
#pragma once

#include <linux/fs.h>
#include <sys/fanotify.h>
#include <sys/ioctl.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <string>
#include <thread>

namespace pelmr_test {

class OpenGate {
public:
    // onOpen gets the opened file's path and a descriptor of it (read-only,
    // valid during the call), on the gate's thread, before the open goes on.
    // Opens made by this process pass at once.
    OpenGate(const std::string& dir, std::function<void(const std::string& path, int fd)> onOpen)
        : m_onOpen(std::move(onOpen))
    {
        m_fd = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC);
        if (m_fd < 0 || pipe2(m_stop, O_CLOEXEC) != 0)
            return;
        if (fanotify_mark(m_fd, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, dir.c_str()) != 0)
            return;
        m_thread = std::thread([this] { Run(); });
        m_ready = true;
    }

    // Lets every open go on and stops the gate.
    ~OpenGate()
    {
        if (m_thread.joinable()) {
            char c = 0;
            (void)!write(m_stop[1], &c, 1);
            m_thread.join();
        }
        for (int fd : {m_fd, m_stop[0], m_stop[1]})
            if (fd >= 0)
                close(fd);
    }

    OpenGate(const OpenGate&) = delete;
    OpenGate& operator=(const OpenGate&) = delete;

    bool Ready() const { return m_ready; }

private:
    void Run()
    {
        for (;;) {
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents)
                return;
            alignas(fanotify_event_metadata) char buffer[4096];
            ssize_t n = read(m_fd, buffer, sizeof(buffer));
            if (n <= 0)
                continue;
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (; FAN_EVENT_OK(event, n); event = FAN_EVENT_NEXT(event, n)) {
                if (event->fd < 0)
                    continue;
                if (event->pid != getpid()) {
                    char link[64];
                    char path[PATH_MAX] = {};
                    std::snprintf(link, sizeof(link), "/proc/self/fd/%d", event->fd);
                    ssize_t length = readlink(link, path, sizeof(path) - 1);
                    if (length > 0)
                        m_onOpen(std::string(path, static_cast<std::size_t>(length)), event->fd);
                }
                fanotify_response answer{event->fd, FAN_ALLOW};
                (void)!write(m_fd, &answer, sizeof(answer));
                close(event->fd);
            }
        }
    }

    std::function<void(const std::string&, int)> m_onOpen;
    int m_fd = -1;
    int m_stop[2] = {-1, -1};
    bool m_ready = false;
    std::thread m_thread;
};

// Sets or clears the immutable flag of an open file (no writer, rename or
// unlink may replace it, also root's); false when the file system or the
// process's rights do not allow it.
inline bool SetImmutableFd(int fd, bool on)
{
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        return false;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    return ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
}

} // namespace pelmr_test
