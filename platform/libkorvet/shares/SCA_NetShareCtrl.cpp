/*
 * Connects and disconnects network shares by looking them up in the mount table and, when needed,
 * running the mount and unmount programs. Each request normalises the share name, splits it into
 * host and share and searches a freshly loaded table, so an existing mount is found before root is
 * asked for. The controller class runs the same connect step for a whole list on its own thread
 * and records the outcome and the disk sizes in each share. Program names, table path and mount
 * root come from one settings object that all of this code reads without a lock.
 */
#include "SCA_NetShareCtrl.h"

#include "SCA_DataRoot.h"
#include "SCA_MountTable.h"
#include "SCA_NetShareInfo.h"
#include "SCA_NetShareList.h"
#include "SCA_Report.h"
#include "SCA_ShellExecute.h"
#include "SCA_WipeGuard.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

SCA_NetShareSettings g_settings;

// Changes ASCII letters only, whatever the locale; bytes of a UTF-8 name stay as they are.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The mount of a share: host compared without case, share exactly.
const SCA_MountEntry* FindShareMount(const SCA_MountTable& table, const std::string& host, const std::string& share)
{
    // The result points into the table's entries, so the table has to outlive it and must not be
    // loaded again meanwhile.
    const SCA_MountEntry* found = nullptr;
    for (const SCA_MountEntry& m : table.GetMounts()) {
        std::string h, s;
        if (!SCA_MountTable::ParseNetworkSource(m.source, &h, &s) || m.source.rfind("//", 0) != 0)
            continue;
        if (Lower(h) == Lower(host) && s == share)
            found = &m; // the last one mounted wins
    }
    return found;
}

// Fills whichever of the two outputs the caller gave and returns 0, so a failing path can end with
// a single return statement.
int SetWhy(std::string* why, SCA_ULONG* error, SCA_ULONG code, const std::string& text)
{
    if (why)
        *why = text;
    if (error)
        *error = code;
    return 0;
}

// The credentials file holds one entry per line, so a line break inside a user name or password
// would begin another entry. Null counts as having none.
bool HasLineBreak(const char* s)
{
    return s && (std::strchr(s, '\n') || std::strchr(s, '\r'));
}

// What the mount program wrote, read back: enough for its error lines.
constexpr std::size_t kMountOutputMax = 4096;
// The longest reason handed on from it.
constexpr std::size_t kReasonMax = 200;

// The line in which the mount program says why it failed ("mount
// error(13): Permission denied", "mount error: cifs filesystem not supported
// by the system"), printable characters only; empty when it said nothing of
// the kind. *number is the system's error number it names, else 0.
std::string MountErrorLine(const std::string& output, int* number)
{
    *number = 0;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(start, end - start);
        start = end + 1;
        // Only a line that begins with these words counts. For "mount error(13): Permission
        // denied" the line is returned and the number is 13.
        if (line.rfind("mount error", 0) != 0)
            continue;
        std::string shown;
        for (char c : line)
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f && shown.size() < kReasonMax)
                shown += c;
        int n = 0;
        // The upper bound keeps SCA_SHARE_MOUNT_ERROR + n below twice that constant, the range
        // SCA_GetShareErrorText decodes. The message about a missing file system carries no
        // number, so ENODEV is put in for it.
        if (std::sscanf(shown.c_str(), "mount error(%d)", &n) == 1 && n > 0 && n < 0x10000)
            *number = n;
        else if (shown.find("filesystem not supported") != std::string::npos)
            *number = ENODEV;
        return shown;
    }
    return std::string();
}

} // namespace

SCA_NetShareSettings* SCA_GetNetShareSettings()
{
    return &g_settings;
}

// Backslashes become slashes first, so both spellings pass the same checks: "\\nas\data\" ends as
// "//nas/data". The output is written only on success.
int SCA_NormalizeShareName(const char* name, std::string* normalized)
{
    if (!name)
        return 0;
    std::string s(name);
    for (char& c : s)
        if (c == '\\')
            c = '/';
    // The shortest name that passes has five characters, as in "//a/b".
    if (s.size() < 5 || s.compare(0, 2, "//") != 0)
        return 0;
    size_t slash = s.find('/', 2);
    if (slash == std::string::npos || slash == 2 || slash + 1 >= s.size())
        return 0;
    if (s[2] == '-' || s[slash + 1] == '-' || s[slash + 1] == '/')
        return 0;
    // Trailing slashes go, but the first character of the share always stays.
    while (s.size() > slash + 2 && s.back() == '/')
        s.pop_back();
    *normalized = s;
    return 1;
}

int SCA_ConnectNetworkDrive(const char* localName, const char* remoteName, const char* userName, const char* password,
                            SCA_ULONG* error, std::string* why)
{
    if (error)
        *error = 0;
    std::string name;
    if (!SCA_NormalizeShareName(remoteName, &name))
        return SetWhy(why, error, EINVAL, std::string("Invalid share name - ") + (remoteName ? remoteName : ""));
    std::string host, share;
    SCA_MountTable::ParseNetworkSource(name, &host, &share);
    SCA_MountTable table;
    table.Load(g_settings.mountInfo.c_str());
    // An existing mount is enough, wherever it is: localName and the login are not looked at then,
    // and no root rights are needed.
    if (FindShareMount(table, host, share))
        return 1;
    if (geteuid() != 0)
        return SetWhy(why, error, EPERM, "Share is not mounted, and mounting it needs root - " + name);
    if (HasLineBreak(userName) || HasLineBreak(password))
        return SetWhy(why, error, EINVAL, "Invalid user name or password - " + name);

    // Where to mount it.
    std::string mountPoint;
    bool madeMountPoint = false;
    if (localName && *localName) {
        if (localName[0] != '/')
            return SetWhy(why, error, EINVAL, std::string("Mount point is not an absolute path - ") + localName);
        mountPoint = localName;
    } else {
        // The result of making the root is not checked here. If the root is missing, making the
        // mount point below it fails and that error is reported.
        std::string root = g_settings.mountRoot.empty() ? SCA_GetDataRootPath() + "/mnt" : g_settings.mountRoot;
        ::mkdir(root.c_str(), 0700);
        // Host and share form one directory name, so "//nas/data" goes to "nas_data" under the
        // root. Slashes inside the share are replaced because only a single level is made.
        std::string leaf = host + "_" + share;
        for (char& c : leaf)
            if (c == '/')
                c = '_';
        mountPoint = root + "/" + leaf;
    }
    // A directory that already exists is used as it is and not marked as made here, so a failed
    // mount leaves it in place.
    if (::mkdir(mountPoint.c_str(), 0700) == 0)
        madeMountPoint = true;
    else if (errno != EEXIST)
        return SetWhy(why, error, static_cast<SCA_ULONG>(errno), "Cannot make the mount point - " + mountPoint);
    // A directory made for this mount goes again when the mount fails (only
    // while it is empty: rmdir removes nothing else).
    auto fail = [&](SCA_ULONG code, const std::string& text) {
        if (madeMountPoint)
            ::rmdir(mountPoint.c_str());
        return SetWhy(why, error, code, text);
    };

    // Credentials in a private file, never on the command line.
    std::string options = "rw";
    std::string credDir, credFile;
    // Without a user name the share is mounted as guest and a given password is not used.
    if (userName && *userName) {
        // mkdtemp replaces the X characters in place and makes the directory with mode 0700, so
        // the array has to be writable.
        char dirTemplate[] = "/tmp/pelmr-cred-XXXXXX";
        if (!mkdtemp(dirTemplate))
            return fail(static_cast<SCA_ULONG>(errno), "Cannot make the credentials file");
        credDir = dirTemplate;
        credFile = credDir + "/credentials";
        // O_EXCL and O_NOFOLLOW make the open fail if anything already has that name, instead of
        // writing into it.
        int fd = ::open(credFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        std::string content = std::string("username=") + userName + "\npassword=" + (password ? password : "") + "\n";
        // A short write counts as a failure too, since the mount program would read a cut-off
        // password.
        bool written = fd >= 0 && ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        if (fd >= 0)
            ::close(fd);
        // The password's copy in memory is wiped as soon as it has been written, whether or not
        // that worked.
        SCA_Wipe(content);
        if (!written) {
            ::unlink(credFile.c_str());
            ::rmdir(credDir.c_str());
            return fail(EIO, "Cannot write the credentials file");
        }
        options += ",credentials=" + credFile;
    } else {
        options += ",guest";
    }
    std::string said;
    int rc = SCA_RunProgramOutput({g_settings.mountProgram, name, mountPoint, "-o", options}, &said, kMountOutputMax);
    // Saved now because unlink and rmdir below may change errno before the message is built.
    int runError = errno;
    // Done before the result is examined, so the credentials go after a failed run as well.
    if (!credFile.empty()) {
        ::unlink(credFile.c_str());
        ::rmdir(credDir.c_str());
    }
    if (rc < 0)
        return fail(ENOEXEC, "Cannot run " + g_settings.mountProgram + " (" + std::strerror(runError) + ")");
    if (rc != 0) {
        int number = 0;
        std::string reason = MountErrorLine(said, &number);
        std::string text = "Cannot mount " + name + " (exit " + std::to_string(rc) + ")";
        if (!reason.empty())
            text += ": " + reason;
        // Error 13 named by the program is returned as 0x10000 + 13 = 65549; without a number the
        // code is EIO.
        return fail(number ? SCA_SHARE_MOUNT_ERROR + static_cast<SCA_ULONG>(number) : EIO, text);
    }
    return 1;
}

// Reverses the coding of SCA_ConnectNetworkDrive: 65549 gives 13 and so the system's text for it.
// Codes outside the named cases and that range are taken as plain errno values, such as those from
// making the mount point.
std::string SCA_GetShareErrorText(SCA_ULONG error)
{
    switch (error) {
    case EPERM: return "the share is not mounted, and mounting it needs root";
    case ENOEXEC: return "cannot run " + g_settings.mountProgram;
    case EIO: return g_settings.mountProgram + " could not mount the share";
    case EINVAL: return "invalid share name, mount point, user name or password";
    default: break;
    }
    if (error > SCA_SHARE_MOUNT_ERROR && error < 2 * SCA_SHARE_MOUNT_ERROR) {
        const int number = static_cast<int>(error - SCA_SHARE_MOUNT_ERROR);
        // mount.cifs's own words for a kernel without the file system.
        const std::string cause =
            number == ENODEV ? std::string("cifs filesystem not supported by the system") : std::strerror(number);
        return g_settings.mountProgram + " could not mount the share: " + cause;
    }
    return std::strerror(static_cast<int>(error));
}

int SCA_DisconnectNetworkDrive(const char* resourceName, int force, SCA_ULONG* error)
{
    if (error)
        *error = 0;
    if (!resourceName || !*resourceName) {
        if (error)
            *error = EINVAL;
        return 0;
    }
    SCA_MountTable table;
    table.Load(g_settings.mountInfo.c_str());
    std::string target;
    std::string name;
    // A name of the form //host/share is looked up by host and share. Anything else that starts
    // with a slash has to equal a mount point exactly, and only mounts whose source begins with
    // "//" are considered, so other file systems are not unmounted here.
    if (SCA_NormalizeShareName(resourceName, &name)) {
        std::string host, share;
        SCA_MountTable::ParseNetworkSource(name, &host, &share);
        if (const SCA_MountEntry* m = FindShareMount(table, host, share))
            target = m->mountPoint;
    } else if (resourceName[0] == '/') {
        for (const SCA_MountEntry& m : table.GetMounts())
            if (m.mountPoint == resourceName && m.source.rfind("//", 0) == 0)
                target = m.mountPoint;
    }
    // Checked before the root test, so a caller without root still learns that the share is not
    // mounted.
    if (target.empty()) {
        if (error)
            *error = ENOENT;
        return 0;
    }
    if (geteuid() != 0) {
        if (error)
            *error = EPERM;
        return 0;
    }
    std::vector<std::string> args = {g_settings.umountProgram};
    if (force)
        args.push_back("-f");
    // Ends the options, so the target can only be read as a path.
    args.push_back("--");
    args.push_back(target);
    int rc = SCA_RunProgram(args);
    if (rc != 0) {
        // A negative result means the program did not run and errno says why; a positive one is
        // its exit code and becomes EIO.
        if (error)
            *error = rc < 0 ? static_cast<SCA_ULONG>(errno) : EIO;
        return 0;
    }
    return 1;
}

SCA_NetShareCtrl::SCA_NetShareCtrl()
{
    m_status = 1;
}

SCA_NetShareCtrl::~SCA_NetShareCtrl()
{
    // The thread uses this object's members, so it has to end before they are destroyed.
    StopAll();
}

int SCA_NetShareCtrl::ConnectShare(SCA_NetShareInfo* share, std::string* why)
{
    if (!share)
        return 0;
    SCA_ULONG err = 0;
    std::string reason;
    // Null login values lead to a guest mount when the share has no login of its own.
    const char* user = share->GetUseCustomLogin() ? share->GetUserNameA() : nullptr;
    const char* password = share->GetUseCustomLogin() ? share->GetPassword() : nullptr;
    if (!SCA_ConnectNetworkDrive(nullptr, share->GetShareName(), user, password, &err, &reason)) {
        share->SetStatus(0);
        SCA_REPORT(SCA_LEVEL_WARNING, "SCA_NetShareCtrl::ConnectShare: %s", reason.c_str());
        if (why)
            *why = reason;
        return 0;
    }
    share->SetStatus(1);
    std::string name;
    SCA_NormalizeShareName(share->GetShareName(), &name);
    std::string host, shareName;
    SCA_MountTable::ParseNetworkSource(name, &host, &shareName);
    SCA_MountTable table;
    // The table is loaded again after connecting, because a mount made just now is not in any
    // earlier copy.
    table.Load(g_settings.mountInfo.c_str());
    if (const SCA_MountEntry* m = FindShareMount(table, host, shareName)) {
        struct statvfs vfs = {};
        if (::statvfs(m->mountPoint.c_str(), &vfs) == 0) {
            // Widened before multiplying so that large volumes do not overflow: 262144 blocks of
            // 4096 bytes give 1073741824. If statvfs fails, the share keeps its old sizes and
            // still counts as connected.
            share->SetTotalDiskSpace(static_cast<SCA_UINT64>(vfs.f_blocks) * vfs.f_frsize);
            share->SetFreeDiskSpace(static_cast<SCA_UINT64>(vfs.f_bavail) * vfs.f_frsize);
        }
    }
    return 1;
}

// The list is kept by pointer, not copied, so it has to live until the pass ends. List and mode
// are set before Lock because the new thread reads them.
int SCA_NetShareCtrl::ConnectNetworkShares(SCA_NetShareList* list, SCA_ULONG mode)
{
    if (!list || IsRunning())
        return 0;
    m_list = list;
    m_processMode = mode;
    SCA_ULONG err = 0;
    if (!Lock(&err)) {
        SCA_REPORT(SCA_LEVEL_ERROR,
                   "SCA_NetShareCtrl::ConnectNetworkShares: Cannot start process thread (ERR:" SCA_FMT_UL ")", err);
        return 0;
    }
    m_processStatus = SCA_STATUS_RUNNING;
    return 1;
}

SCA_ULONG SCA_NetShareCtrl::ThreadFunc()
{
    // A stop request is noticed between two shares, so a mount already under way is finished
    // first. No lock is taken on the list here; its items must stay in place during the pass.
    for (auto* it = m_list->GetHead(); it && !IsStopRequested(); it = it->next) {
        SCA_NetShareInfo* share = it->element;
        if (share && (m_processMode.load() == 1 || share->GetAutoConnect()))
            ConnectShare(share, nullptr);
    }
    m_processStatus = SCA_STATUS_COMPLETED;
    return 0;
}

int SCA_NetShareCtrl::StopAll()
{
    Unlock("SCA_NetShareCtrl::StopAll");
    // A completed status is kept; only one still showing a running pass goes back to idle.
    if (m_processStatus.load() == SCA_STATUS_RUNNING)
        m_processStatus = SCA_STATUS_IDLE;
    return 1;
}
