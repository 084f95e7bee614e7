/*
 * Lets a program poll for and read single keys. Both calls go through EnterRawMode, which tries
 * the switch once and keeps the result in g_raw, so a failed switch is not tried again.
 */
#include "SCA_Console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace {

std::once_flag g_rawOnce;
bool g_raw = false;
struct termios g_saved;

void RestoreTerminal()
{
    if (g_raw)
        tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
}

// Switches the terminal to key-at-a-time input once per process.
bool EnterRawMode()
{
    if (!isatty(STDIN_FILENO))
        return false;
    std::call_once(g_rawOnce, [] {
        if (tcgetattr(STDIN_FILENO, &g_saved) != 0)
            return;
        struct termios raw = g_saved;
        raw.c_lflag &= ~(ICANON | ECHO);
        // With VMIN 1 and VTIME 0 a read blocks until one byte is there, without a time-out.
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0)
            return;
        g_raw = true;
        std::atexit(RestoreTerminal);
    });
    return g_raw;
}

} // namespace

int SCA_KbHit()
{
    if (!EnterRawMode())
        return 0;
    struct pollfd p {};
    p.fd = STDIN_FILENO;
    p.events = POLLIN;
    // The zero time-out makes poll return at once.
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) ? 1 : 0;
}

int SCA_GetChar()
{
    if (!EnterRawMode())
        return -1;
    unsigned char c;
    return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}
