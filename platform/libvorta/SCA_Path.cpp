/*
 * Builds, normalizes and splits paths as text, and asks the file system a few questions about
 * them. The string forms of join and normalize do the work; their buffer forms copy the result
 * through putText, which delivers the whole text or an empty string. Both normalizers run through
 * NormalizeSlashes, but only one turns backslashes into slashes and keeps a leading double slash.
 * Functions with an error argument set it to an errno value on failure and leave it alone on
 * success.
 */
#include "SCA_Path.h"

#include "SCA_Utf8.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int putText(const std::string& text, char* buffer, SCA_ULONG size)
{
    if (!buffer || size == 0)
        return 0;
    // The terminating zero needs a byte too: four characters fit a size of 5, but a size of 4
    // gives an empty buffer and 0.
    if (text.size() >= size) {
        buffer[0] = '\0';
        return 0;
    }
    std::memmove(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return 1;
}

int fail(SCA_ULONG* error, int code)
{
    if (error)
        *error = static_cast<SCA_ULONG>(code);
    return 0;
}

} // namespace

// Adds a slash only between two non-empty parts, and only if dir does not end in one: "a" or "a/"
// with "b" gives "a/b", and "a" with an empty name stays "a". A leading slash in name is kept, so
// "a" with "/b" gives "a//b".
std::string SCA_JoinPath(std::string_view dir, std::string_view name)
{
    std::string out(dir);
    if (!out.empty() && out.back() != '/' && !name.empty())
        out.push_back('/');
    out.append(name);
    return out;
}

int SCA_JoinPath(const char* dir, const char* name, char* buffer, SCA_ULONG size)
{
    return putText(SCA_JoinPath(dir ? dir : "", name ? name : ""), buffer, size);
}

namespace {

// The normal form of p, whose separators are '/' already; with shares, a
// path beginning with exactly two of them keeps both ("//host/share").
std::string NormalizeSlashes(const std::string& p, int resolveDots, bool shares)
{
    std::string prefix;
    // Three or more leading slashes count as one: "//h/s" keeps its two, while "///h" becomes
    // "/h".
    if (shares && p.size() >= 2 && p[0] == '/' && p[1] == '/' && (p.size() == 2 || p[2] != '/'))
        prefix = "//";
    else if (!p.empty() && p[0] == '/')
        prefix = "/";

    std::vector<std::string_view> parts;
    std::string_view rest(p);
    std::size_t pos = 0;
    // pos may equal the size, which yields an empty part that is skipped: "a/" gives "a", then an
    // empty part, and then pos is 3 and the loop ends.
    while (pos <= rest.size()) {
        std::size_t end = rest.find('/', pos);
        if (end == std::string_view::npos)
            end = rest.size();
        std::string_view part = rest.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty())
            continue;
        // This works on the text alone and does not look at symbolic links, so removing "a/.." can
        // change which place is named if "a" is a link.
        if (resolveDots) {
            if (part == ".")
                continue;
            // Takes back the part before it. With none to take back, it is dropped under a root
            // ("/../a" gives "/a") but kept in a relative path ("a/../../b" gives "../b").
            if (part == "..") {
                if (!parts.empty() && parts.back() != "..")
                    parts.pop_back();
                else if (prefix.empty())
                    parts.push_back(part);
                continue;
            }
        }
        parts.push_back(part);
    }

    // When no part is left, a rooted path becomes "/" (also "//"), a relative one such as "a/.."
    // becomes ".", and only empty input stays empty.
    if (parts.empty()) {
        if (!prefix.empty())
            return "/";
        return p.empty() ? std::string() : std::string(".");
    }
    std::string out = prefix;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out.push_back('/');
        out.append(parts[i]);
    }
    return out;
}

} // namespace

// Each backslash counts as a separator, so a local file name that contains one must go through
// SCA_NormalizeLocalPath instead.
std::string SCA_NormalizePath(std::string_view path, int resolveDots)
{
    std::string p(path);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return NormalizeSlashes(p, resolveDots, true);
}

std::string SCA_NormalizeLocalPath(std::string_view path, int resolveDots)
{
    return NormalizeSlashes(std::string(path), resolveDots, false);
}

int SCA_NormalizeLocalPath(const char* path, char* buffer, SCA_ULONG size, int resolveDots)
{
    if (!path) {
        if (buffer && size)
            buffer[0] = '\0';
        return 0;
    }
    return putText(SCA_NormalizeLocalPath(std::string_view(path), resolveDots), buffer, size);
}

int SCA_NormalizePath(const char* path, char* buffer, SCA_ULONG size, int resolveDots)
{
    if (!path) {
        if (buffer && size)
            buffer[0] = '\0';
        return 0;
    }
    return putText(SCA_NormalizePath(std::string_view(path), resolveDots), buffer, size);
}

int SCA_IsPathExists(const char* path)
{
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still exists here.
    return path && *path && ::lstat(path, &st) == 0 ? 1 : 0;
}

int SCA_IsFileExists(const char* path)
{
    struct stat st;
    // A link to a directory counts as a file here, while SCA_IsDirectory follows it and also
    // returns 1.
    return path && *path && ::lstat(path, &st) == 0 && !S_ISDIR(st.st_mode) ? 1 : 0;
}

int SCA_IsDirectory(const char* path)
{
    struct stat st;
    return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int SCA_CreateDirectory(const char* path, SCA_ULONG* error)
{
    if (!path || !*path)
        return fail(error, ENOENT);
    // resolveDots is 0, so ".." parts stay in the path for the kernel to resolve.
    std::string p = SCA_NormalizePath(std::string_view(path), 0);
    if (SCA_IsDirectory(p.c_str()))
        return 1;
    // Make each missing level from the top down.
    std::size_t pos = p.find_first_not_of('/');
    while (pos != std::string::npos) {
        // For "/a/b" the levels are "/a" and then "/a/b"; at the last one end is npos, and substr
        // takes the whole path.
        std::size_t end = p.find('/', pos);
        std::string level = p.substr(0, end);
        if (::mkdir(level.c_str(), 0777) != 0) {
            // errno is saved before SCA_IsDirectory can change it. EEXIST is fine if a directory
            // is there, perhaps just made by another process; if something else has the name,
            // ENOTDIR is reported.
            int code = errno;
            if (code != EEXIST || !SCA_IsDirectory(level.c_str()))
                return fail(error, code == EEXIST ? ENOTDIR : code);
        }
        if (end == std::string::npos)
            break;
        pos = p.find_first_not_of('/', end);
    }
    return 1;
}

int SCA_GetExeFileName(char* buffer, SCA_ULONG size, SCA_ULONG* error)
{
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return fail(error, errno);
        // readlink adds no terminating zero and does not tell when it cuts, so a result that fills
        // the buffer may be incomplete and is read again with twice the room.
        if (static_cast<std::size_t>(n) < buf.size()) {
            if (!putText(std::string(buf.data(), static_cast<std::size_t>(n)), buffer, size))
                return fail(error, ENAMETOOLONG);
            return 1;
        }
        buf.resize(buf.size() * 2);
    }
}

int SCA_GetUserDir(char* buffer, SCA_ULONG size)
{
    const char* home = std::getenv("HOME");
    // An unset, empty or relative HOME is passed over for the password entry of the effective uid,
    // whose directory must be absolute too.
    if (home && home[0] == '/')
        return putText(home, buffer, size);
    long len = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(len > 0 ? static_cast<std::size_t>(len) : 16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir ||
        found->pw_dir[0] != '/') {
        if (buffer && size)
            buffer[0] = '\0';
        return 0;
    }
    return putText(found->pw_dir, buffer, size);
}

int SCA_GetSystemDisk(char* buffer, SCA_ULONG size)
{
    return putText("/", buffer, size);
}

int SCA_ValidateFileName(const char* name)
{
    if (!name || !*name)
        return 0;
    std::size_t len = std::strlen(name);
    // Counts bytes, not characters, so a name in multi-byte UTF-8 reaches the limit sooner.
    if (len > 255)
        return 0;
    for (std::size_t i = 0; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // The dot is in the set, so "report.txt" is refused while "report" passes. Bytes from 0x80
        // up are accepted, which lets UTF-8 text through.
        if (c < 0x20 || c == 0x7F || std::strchr("\\/.:*?<>\"", c))
            return 0;
    }
    return 1;
}

int SCA_NormalizeFileName(const char* name, char* buffer, SCA_ULONG size)
{
    // Two bytes are the least that hold the fallback "_" and its zero.
    if (!name || !buffer || size < 2)
        return 0;
    std::string clean(name);
    for (char& ch : clean) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c))
            ch = '_';
    }
    // Leaves a byte for the zero. The test for "." and ".." comes after the cut, because cutting a
    // longer name can leave just those dots.
    clean.resize(SCA_Utf8CutLength(clean, size - 1));
    if (clean.empty() || clean == "." || clean == "..") {
        std::memcpy(buffer, "_", 2);
        return 1;
    }
    std::memcpy(buffer, clean.c_str(), clean.size() + 1);
    return 1;
}

namespace {

// A trailing slash is not stripped first: "/a/b/" gives "/a/b", while "/a" gives "/" and "a" gives
// ".".
std::string dirPart(std::string_view path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

// A null buffer means the caller does not want this part and counts as success, where putText
// would return 0.
int putPart(std::string_view text, char* buffer, SCA_ULONG size)
{
    if (!buffer)
        return 1;
    return putText(std::string(text), buffer, size);
}

} // namespace

int SCA_GetDirName(const char* path, char* buffer, SCA_ULONG size)
{
    if (!path || !*path) {
        // Called only to empty the buffer; its result is not needed.
        putText(std::string(), buffer, size);
        return 0;
    }
    return putText(dirPart(path), buffer, size);
}

int SCA_SplitFileName(const char* path, char* dir, SCA_ULONG dirSize, char* name, SCA_ULONG nameSize, char* ext,
                      SCA_ULONG extSize)
{
    std::string_view p = path ? path : "";
    std::size_t slash = p.rfind('/');
    std::string_view base = slash == std::string_view::npos ? p : p.substr(slash + 1);
    std::size_t dot = base.rfind('.');
    std::string_view stem = base, extension;
    // A dot in first place starts no extension: ".profile" is all stem, while "a.tar.gz" splits
    // into "a.tar" and "gz".
    if (dot != std::string_view::npos && dot > 0) {
        stem = base.substr(0, dot);
        extension = base.substr(dot + 1);
    }
    // One part that does not fit makes the result 0, but the others are still written. An empty
    // path gives an empty dir, not the "." of dirPart.
    int ok = 1;
    if (dir && !(p.empty() ? putPart("", dir, dirSize) : putPart(dirPart(p), dir, dirSize)))
        ok = 0;
    if (!putPart(stem, name, nameSize))
        ok = 0;
    if (!putPart(extension, ext, extSize))
        ok = 0;
    return ok;
}
