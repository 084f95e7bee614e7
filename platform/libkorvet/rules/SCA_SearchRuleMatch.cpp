/*
 * Holds the comparisons that search rules share: caseless text and wildcard matching, number
 * ranges, time conversion and parsing, and pattern search in files. Times are counted in ticks of
 * 100 nanoseconds from 1601, with 0 for an unknown time, and time windows include their start but
 * not their end. The functions keep no state of their own between calls. The two file searches
 * open their file through OpenRegular and return 1 for a match, 0 for none and -1 with an errno
 * value on failure.
 */
#include "SCA_SearchRuleMatch.h"

#include "SCA_KorvetText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace sca_rule {

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr SCA_INT64 kEpochDelta = 11644473600LL;
constexpr SCA_INT64 kTicksPerSecond = 10000000LL;

inline unsigned char Up(char c)
{
    // Unsigned, so that bytes from 0x80 up sort after ASCII and work in bracket ranges.
    return static_cast<unsigned char>(SCA_KorvetUpper(c));
}

// Length in bytes of the UTF-8 character that begins with this byte.
inline int CharLen(unsigned char c)
{
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0)
        return 2;
    if ((c & 0xF0) == 0xE0)
        return 3;
    if ((c & 0xF8) == 0xF0)
        return 4;
    // A byte that cannot begin a character counts as one, so callers always move forward.
    return 1;
}

// One bracket expression at p (after '['); sets *next past ']'. Returns 1
// when the byte c is in the set; -1 when the bracket is not closed.
int MatchBracket(const char* p, unsigned char c, const char** next)
{
    int negate = 0;
    // The caller passes c already in upper case, and the ends of each range are raised to match.
    if (*p == '!' || *p == '^') {
        negate = 1;
        ++p;
    }
    int found = 0;
    int first = 1;
    // A ']' in first place is a member, not the end: "[]a]" holds ']' and 'a'.
    while (*p && (first || *p != ']')) {
        first = 0;
        unsigned char lo = Up(*p == '\\' && p[1] ? *++p : *p);
        ++p;
        unsigned char hi = lo;
        // A '-' right before the closing ']' is an ordinary member; otherwise it forms a range
        // with the next character, which may be escaped too.
        if (*p == '-' && p[1] && p[1] != ']') {
            ++p;
            hi = Up(*p == '\\' && p[1] ? *++p : *p);
            ++p;
        }
        if (c >= lo && c <= hi)
            found = 1;
    }
    if (*p != ']')
        return -1;
    *next = p + 1;
    return found != negate ? 1 : 0;
}

} // namespace

int CompareCi(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char ca = Up(*a), cb = Up(*b);
        // The second test ends the loop when both texts end together, which gives 0.
        if (ca != cb || !ca)
            return ca < cb ? -1 : (ca > cb ? 1 : 0);
    }
}

int EqualsCi(const char* a, const char* b)
{
    return CompareCi(a, b) == 0;
}

int BeginsCi(const char* text, const char* prefix)
{
    // A text shorter than the prefix fails at its terminator, so nothing past it is read.
    for (; *prefix; ++prefix, ++text)
        if (Up(*text) != Up(*prefix))
            return 0;
    return 1;
}

int EndsCi(const char* text, const char* suffix)
{
    std::size_t lt = std::strlen(text), ls = std::strlen(suffix);
    return ls <= lt && EqualsCi(text + lt - ls, suffix);
}

int ContainsCi(const char* text, const char* part)
{
    // An empty part is found in any text, an empty one included.
    if (!*part)
        return 1;
    for (; *text; ++text)
        if (Up(*text) == Up(*part) && BeginsCi(text, part))
            return 1;
    return 0;
}

// Matches the whole text, without regard to case. For "a*b" and "axxb": 'a' matches, '*' remembers
// "b" and "xxb", two mismatches move the remembered place on to "b", and both texts then end
// together.
int WildcardMatch(const char* p, const char* t)
{
    // Iterative matcher: on a mismatch the last '*' takes one more character.
    const char* starP = nullptr;
    const char* starT = nullptr;
    for (;;) {
        if (*p == '*') {
            while (*p == '*')
                ++p;
            // A '*' at the end of the pattern takes whatever is left.
            if (!*p)
                return 1;
            starP = p;
            starT = t;
            continue;
        }
        if (*t) {
            int ok = 0;
            const char* pNext = p + 1;
            int tLen = 1;
            if (*p == '?') {
                ok = 1;
                // '?' takes a whole UTF-8 character, not just its first byte.
                tLen = CharLen(static_cast<unsigned char>(*t));
            } else if (*p == '[') {
                int r = MatchBracket(p + 1, Up(*t), &pNext);
                if (r < 0) {
                    // An unclosed '[' stands for itself.
                    ok = (*t == '[');
                    pNext = p + 1;
                } else {
                    ok = r;
                }
            } else if (*p == '\\' && p[1]) {
                ok = Up(p[1]) == Up(*t);
                pNext = p + 2;
            } else if (*p) {
                ok = Up(*p) == Up(*t);
            }
            if (ok) {
                p = pNext;
                for (int i = 0; i < tLen && *t; ++i)
                    ++t;
                continue;
            }
        } else if (!*p) {
            return 1;
        }
        // Without an earlier '*', or with no text left for it to take, there is nothing more to
        // try.
        if (!starP || !*starT)
            return 0;
        // Moves by a whole character, so that a new try does not begin inside one.
        int step = CharLen(static_cast<unsigned char>(*starT));
        for (int i = 0; i < step && *starT; ++i)
            ++starT;
        p = starP;
        t = starT;
    }
}

int CompareNumber(SCA_ULONG op, SCA_UINT64 v, SCA_UINT64 a, SCA_UINT64 b)
{
    // The limits of a range may come in either order: with 10 and 5, the value 7 is inside for
    // operator 5 and not outside for operator 6. The other operators use only a, as given.
    SCA_UINT64 lo = a < b ? a : b, hi = a < b ? b : a;
    switch (op) {
    case 0: return v == a;
    case 1: return v < a;
    case 2: return v > a;
    case 3: return v <= a;
    case 4: return v >= a;
    case 5: return v >= lo && v <= hi;
    case 6: return v < lo || v > hi;
    case 7: return v != a;
    default: return -1;
    }
}

SCA_INT64 AbsToUnix(SCA_UINT64 abs)
{
    // Parts of a second are dropped; 116444736000000000 ticks give 0, the start of 1970.
    return static_cast<SCA_INT64>(abs / kTicksPerSecond) - kEpochDelta;
}

SCA_UINT64 UnixToAbs(SCA_INT64 seconds)
{
    // Times before 1601 have no tick value and become 0, the mark for unknown.
    if (seconds < -kEpochDelta)
        return 0;
    return static_cast<SCA_UINT64>(seconds + kEpochDelta) * kTicksPerSecond;
}

SCA_UINT64 Now()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // One tick is 100 nanoseconds, hence the division.
    return UnixToAbs(ts.tv_sec) + static_cast<SCA_UINT64>(ts.tv_nsec / 100);
}

SCA_UINT64 LocalDayStart(int year, int month, int day)
{
    struct tm tmv {};
    tmv.tm_year = year - 1900;
    tmv.tm_mon = month - 1;
    tmv.tm_mday = day;
    // Lets mktime work out whether summer time applies on that day. It also carries values out of
    // range, so day 32 of January gives 1 February; CalendarPeriod counts on this.
    tmv.tm_isdst = -1;
    time_t t = mktime(&tmv);
    return UnixToAbs(static_cast<SCA_INT64>(t));
}

void LocalToday(int* year, int* month, int* day, int* weekDay)
{
    time_t now = time(nullptr);
    struct tm tmv {};
    localtime_r(&now, &tmv);
    *year = tmv.tm_year + 1900;
    *month = tmv.tm_mon + 1;
    *day = tmv.tm_mday;
    if (weekDay)
        *weekDay = tmv.tm_wday;
}

// Gives the window as a start that belongs to it and an end that does not. For other operators it
// returns 0 and leaves both outputs alone.
int CalendarPeriod(SCA_ULONG op, SCA_UINT64* start, SCA_UINT64* end)
{
    int y, m, d, wd;
    LocalToday(&y, &m, &d, &wd);
    switch (op) {
    case 14:
        *start = LocalDayStart(y, m, d);
        *end = LocalDayStart(y, m, d + 1);
        return 1;
    // The number of days back to Monday is (wd + 6) % 7: 0 for Monday (1), 2 for Wednesday (3) and
    // 6 for Sunday (0).
    case 15: {
        // Weeks begin on Monday.
        int back = (wd + 6) % 7;
        *start = LocalDayStart(y, m, d - back);
        *end = LocalDayStart(y, m, d - back + 7);
        return 1;
    }
    case 16:
        *start = LocalDayStart(y, m, 1);
        *end = LocalDayStart(y, m + 1, 1);
        return 1;
    case 17:
        *start = LocalDayStart(y, 1, 1);
        *end = LocalDayStart(y + 1, 1, 1);
        return 1;
    // Begins one tick after the present moment and is open towards the future.
    case 18:
        *start = Now() + 1;
        *end = ~static_cast<SCA_UINT64>(0);
        return 1;
    default: return 0;
    }
}

long LocalSecondOfDay(SCA_UINT64 abs)
{
    if (!abs)
        return -1;
    time_t t = static_cast<time_t>(AbsToUnix(abs));
    struct tm tmv {};
    if (!localtime_r(&t, &tmv))
        return -1;
    // For 13:05:09 this is 46800 + 300 + 9 = 47109.
    return tmv.tm_hour * 3600L + tmv.tm_min * 60L + tmv.tm_sec;
}

int ParseDate(const char* text, int* year, int* month, int* day)
{
    if (!text)
        return 0;
    int y = 0, m = 0, d = 0;
    char s1 = 0, s2 = 0;
    int n = 0;
    // %n stores how far the scan got and is not counted in the 5, so the test on text[n] refuses
    // anything after the day.
    if (std::sscanf(text, "%d%c%d%c%d%n", &y, &s1, &m, &s2, &d, &n) != 5 || text[n] != 0)
        return 0;
    auto sep = [](char c) { return c == '/' || c == '-' || c == '.'; };
    // Month and day may be 0, but a day needs a month: "2024/0/0" and "2024/5/0" pass, "2024/0/5"
    // does not.
    if (!sep(s1) || !sep(s2) || y < 1601 || y > 30827 || m < 0 || m > 12 || d < 0 || d > 31 || (m == 0 && d != 0))
        return 0;
    *year = y;
    *month = m;
    *day = d;
    return 1;
}

int ParseTimeOfDay(const char* text, long* seconds)
{
    if (!text)
        return 0;
    int h = 0, mi = 0, s = 0, n = 0;
    // Tries the form with seconds first, then the one without. s and n are reset in between
    // because the first try may have set them; "12:30" gives 43200 + 1800 = 45000.
    if (std::sscanf(text, "%d:%d:%d%n", &h, &mi, &s, &n) == 3 && text[n] == 0) {
    } else if (s = 0, n = 0, std::sscanf(text, "%d:%d%n", &h, &mi, &n) == 2 && text[n] == 0) {
    } else {
        return 0;
    }
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return 0;
    *seconds = h * 3600L + mi * 60L + s;
    return 1;
}

} // namespace sca_rule

#include "SCA_FileInformation.h"
#include "SCA_FileTask.h"
#include "SCA_SearchRule.h"
#include "SCA_Sync.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sca_rule {

SCA_UINT64 TaskTime(SCA_ULONG type, const SCA_FileTask* task)
{
    const tagSCA_FILE_DATE* d = task->GetFileDate();
    switch (type) {
    case SCA_RULE_ACCESS_TIME:
    case SCA_RULE_ACCESS_DATE:
    case SCA_RULE_ACCESS_HOUR: return d->LastAccessTime;
    case SCA_RULE_CREATION_TIME:
    case SCA_RULE_CREATION_DATE:
    case SCA_RULE_CREATION_HOUR: return d->CreationTime;
    // Any other rule type reads the modification time.
    default: return d->ModificationTime;
    }
}

int MatchTimeWindow(SCA_ULONG ruleType, SCA_ULONG op, const SCA_FileTask* task, SCA_UINT64 from, SCA_UINT64 to,
                    int negate)
{
    SCA_UINT64 t = TaskTime(ruleType, task);
    if (op == SCA_RULE_OP_EMPTY)
        return t == 0;
    if (op == SCA_RULE_OP_NOTEMPTY)
        return t != 0;
    // An unknown time is neither inside nor outside the window, so a negated rule does not match
    // it either.
    if (t == 0)
        return 0;
    int inside = t >= from && t < to;
    // negate has to be exactly 0 or 1, since it is compared with a truth value.
    return inside != negate ? 1 : 0;
}

namespace {

constexpr std::size_t kBlock = 64 * 1024;

// Opens a regular file for reading without following a symbolic link and
// without opening anything else (FIFOs, devices): the look before the open
// keeps a device from being opened at all, the open itself never blocks on a
// name swapped for a FIFO since, and the descriptor must be the file looked
// at. -1 with errno on failure.
int OpenRegular(const char* path, struct stat* st)
{
    struct stat before;
    if (lstat(path, &before) != 0)
        return -1;
    if (!S_ISREG(before.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    int fd = SCA_OpenRegularFile(path, 0, st);
    if (fd < 0)
        return -1;
    if (st->st_ino != before.st_ino || st->st_dev != before.st_dev) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

void UpperBytes(unsigned char* p, std::size_t n)
{
    // Changes ASCII letters only. A caseless search raises just the file's bytes, so the caller
    // must pass a pattern already raised the same way.
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] >= 'a' && p[i] <= 'z')
            p[i] = static_cast<unsigned char>(p[i] - 'a' + 'A');
}

// Takes errno before closing the descriptor, because close may change it. The result is always -1,
// so callers can return it directly.
int Fail(SCA_ULONG* error, int fd)
{
    if (error)
        *error = static_cast<SCA_ULONG>(errno ? errno : EIO);
    if (fd >= 0)
        close(fd);
    return -1;
}

} // namespace

int FileContains(const char* path, const unsigned char* pattern, std::size_t len, int caseless, SCA_Event* stop,
                 SCA_ULONG* error)
{
    // With the pattern at most half the buffer, the kept tail always leaves room to read; a read
    // of size 0 would look like the end of the file.
    if (len == 0 || len > kBlock / 2)
        return 0;
    struct stat st;
    int fd = OpenRegular(path, &st);
    if (fd < 0)
        return Fail(error, -1);
    unsigned char buf[kBlock];
    std::size_t kept = 0;
    for (;;) {
        ssize_t n = read(fd, buf + kept, sizeof(buf) - kept);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(error, fd);
        }
        if (n == 0)
            break;
        // Only the new bytes need raising; the kept ones were done in the round before.
        if (caseless)
            UpperBytes(buf + kept, static_cast<std::size_t>(n));
        std::size_t have = kept + static_cast<std::size_t>(n);
        if (have >= len && memmem(buf, have, pattern, len)) {
            close(fd);
            return 1;
        }
        // Keep the tail that could begin a match completed by the next read.
        kept = have < len - 1 ? have : len - 1;
        // A pattern of 4 bytes keeps the last 3: too few for a whole match, enough to complete one
        // across two reads. The regions can overlap, hence memmove.
        std::memmove(buf, buf + have - kept, kept);
        // Looked at once per block; a stop is reported as the error ECANCELED, not as no match.
        if (stop && stop->IsSet()) {
            errno = ECANCELED;
            return Fail(error, fd);
        }
    }
    close(fd);
    return 0;
}

int FileHasAt(const char* path, const unsigned char* pattern, std::size_t len, SCA_UINT64 offset, int fromEnd,
              int caseless, SCA_ULONG* error)
{
    if (len == 0 || len > 4096)
        return 0;
    struct stat st;
    int fd = OpenRegular(path, &st);
    if (fd < 0)
        return Fail(error, -1);
    SCA_UINT64 size = static_cast<SCA_UINT64>(st.st_size);
    SCA_UINT64 at = offset;
    // From the end, offset counts the bytes that follow the match: in a file of 100 bytes, 4 bytes
    // at offset 0 begin at 96.
    if (fromEnd) {
        if (size < len + offset) {
            close(fd);
            return 0;
        }
        at = size - len - offset;
    }
    // The order matters: the subtraction is unsigned and must not run when at lies past the end.
    if (at > size || size - at < len) {
        close(fd);
        return 0;
    }
    unsigned char buf[4096];
    std::size_t got = 0;
    // pread may return fewer bytes than asked for, so it is repeated until the pattern's length is
    // reached or the file ends.
    while (got < len) {
        ssize_t n = pread(fd, buf + got, len - got, static_cast<off_t>(at + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(error, fd);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    // The file became shorter after its size was taken, so there is no match.
    if (got < len)
        return 0;
    if (caseless)
        UpperBytes(buf, len);
    return std::memcmp(buf, pattern, len) == 0 ? 1 : 0;
}

} // namespace sca_rule
