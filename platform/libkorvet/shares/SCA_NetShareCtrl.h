// Network shares: reached through where they are mounted.
//
// A share is named "//host/share" (or "\\host\share"). It is connected when
// the process's mount table (/proc/self/mountinfo) holds a mount of it; its
// sizes are then those of that mount. A share that is not mounted is mounted
// only when the process runs as root: mount.cifs is started with an argument
// list (never through a shell), and the user name and password go to it in
// a credentials file of mode 0600 in a private directory, removed after the
// mount; they are never on its command line. Otherwise the share's status is
// 0 and the reason is reported.
#pragma once

#include "SCA_ThreadObj.h"
#include "SCA_Types.h"

#include <atomic>
#include <string>

class SCA_NetShareInfo;
class SCA_NetShareList;

// Settings shared by the connector and the drive functions.
struct SCA_NetShareSettings {
    std::string mountInfo = "/proc/self/mountinfo";
    std::string mountProgram = "mount.cifs"; // found on PATH
    std::string umountProgram = "umount";
    std::string mountRoot; // "" : <data root>/mnt
};

// The settings in use (tests aim them at fixtures); change them only while
// no share is being connected.
SCA_NetShareSettings* SCA_GetNetShareSettings();

// Turns "\\host\share" into "//host/share"; 0 for a name that is not of the
// form //host/share[/...] or whose host or share begins with '-'.
int SCA_NormalizeShareName(const char* name, std::string* normalized);

// Error codes of a mount the mount program refused for a reason it named
// with the system's error number n ("mount error(13): Permission denied", a
// wrong password; "mount error: cifs filesystem not supported by the
// system", ENODEV): SCA_SHARE_MOUNT_ERROR + n.
constexpr SCA_ULONG SCA_SHARE_MOUNT_ERROR = 0x10000;

// Connects a share: 1 when it is mounted (already, or mounted now), else 0
// with an error code in *error (EPERM: not mounted and not root; ENOEXEC:
// the mount program cannot be run; EIO: it ran and did not mount, for a
// reason it did not name; SCA_SHARE_MOUNT_ERROR + n: it gave that reason)
// and the reason in *why when given: the mount program's own words when it
// said why. localName: where to mount it (a directory);
// null or "": under the mount root, where a directory made for a mount that
// failed is removed again. userName and password may be null.
int SCA_ConnectNetworkDrive(const char* localName, const char* remoteName, const char* userName, const char* password,
                            SCA_ULONG* error, std::string* why = nullptr);
// The reason behind an error code of SCA_ConnectNetworkDrive, as a client
// that only got the code tells it to the user ("mount.cifs could not mount
// the share: Permission denied").
std::string SCA_GetShareErrorText(SCA_ULONG error);
// Unmounts a share (by its name or mount point); only as root. 1 or 0 with
// an errno value.
int SCA_DisconnectNetworkDrive(const char* resourceName, int force, SCA_ULONG* error);

class SCA_NetShareCtrl : public SCA_ThreadObj {
public:
    SCA_NetShareCtrl();
    ~SCA_NetShareCtrl() override;

    SCA_ULONG GetProcessStatus() const { return m_processStatus.load(); }
    SCA_ULONG GetProcessMode() const { return m_processMode.load(); }

    // Connects the list's shares that connect automatically on the
    // connector's thread and returns at once; mode 1 connects every share.
    // Each share's status is 1 when connected, else 0. 0 while a connection
    // pass still runs.
    int ConnectNetworkShares(SCA_NetShareList* list, SCA_ULONG mode);
    // Connects one share now (on the caller's thread). 1 or 0.
    static int ConnectShare(SCA_NetShareInfo* share, std::string* why);
    // Waits for the running pass to end. 1.
    int StopAll();

    SCA_ULONG ThreadFunc() override;

private:
    SCA_NetShareList* m_list = nullptr;
    std::atomic<SCA_ULONG> m_processStatus{SCA_STATUS_IDLE};
    std::atomic<SCA_ULONG> m_processMode{0};
};
