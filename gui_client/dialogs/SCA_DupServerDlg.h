// The server's file system: its disks (the mounted volumes) and, below
// them, one directory at a time, fetched from the server. From here the
// user starts a search over the chosen disks, directories or files, and
// connects or disconnects a network drive of the server.
//
// Paths are the server's: joined with '/', a disk root is a volume's mount
// point ("Up" from it shows the disks again). A location or a joined path
// longer than a path buffer is refused with a message, never cut.
#pragma once

#include "SCA_DiskVolumeList.h"
#include "SCA_InputsHandOff.h"
#include "SCA_List.h"
#include "SCA_Object.h"

#include <QDialog>
#include <QTreeWidget>

#include <functional>
#include <string>

class QLineEdit;
class QToolButton;
class SCA_Directory;
class SCA_ClientSession;
class SCA_DupConfigUser;
class SCA_PelimorInterface;
class SCA_StatusLabel;
class SPP_Config;
class SCA_DupServerDlg;

class SCA_DupServerDirView : public QTreeWidget {
public:
    explicit SCA_DupServerDirView(SCA_DupServerDlg* dialog);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SCA_DupServerDlg* m_dialog;
};

class SCA_DupServerDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    // Search inputs: element 0 directory, 1 file; item name the path.
    using SearchHandler = SCA_InputsHandler;

    SCA_DupServerDlg(QWidget* parent, SCA_ClientSession* session, SPP_Config* config, SCA_DupConfigUser* user);

    // The server's name in the title and the disks; 0 when the server does
    // not answer (the dialog then shows an empty list).
    int FillDialog();
    void SetSearchHandler(SearchHandler handler) { m_searchHandler = std::move(handler); }
    // Connects a network drive on the server after asking for it; 1 when it
    // was connected (the view then goes back to the disks).
    void SetConnectDriveHandler(std::function<int()> handler) { m_connectDrive = std::move(handler); }
    void ShowContextMenu(QContextMenuEvent* event);

    // --- Views.
    int InitHeader(SCA_ULONG mode);
    int UpdateRootView();
    // The disks of the last root view, and their rows (no server call).
    SCA_DiskVolumeList* GetVolumes() { return &m_volumes; }
    void ShowVolumes();
    // The disk list's columns to their texts and the window's width.
    void FitDiskColumns();
    int UpdateDirView(SCA_Directory* dir);
    int OpenDirectory(const char* path);
    const char* GetCurrentPath() const { return m_currentPath.c_str(); }
    SCA_DupServerDirView* GetView() const { return m_view; }
    QLineEdit* GetLocation() const { return m_location; }
    SCA_StatusLabel* GetStatusLabel() const { return m_status; }
    QString GetStatusText() const { return m_statusText; }
    QToolButton* GetHomeButton() const { return m_home; }
    QToolButton* GetUpButton() const { return m_up; }
    // The usage bar of a volume, as the disk list draws it.
    static QPixmap DrawUsageBar(SCA_ULONG type, int readOnly, SCA_UINT64 total, SCA_UINT64 free);

public slots:
    void SearchDuplicates();
    void ItemClicked(QTreeWidgetItem* item, int column);
    void SetLocation();
    void GoHome();
    void GoUp();
    void ConnectNetworkShare();
    void DisconnectNetworkShare();
    void Refresh();

private:
    void CreateDirView();
    void SetStatus(const QString& text);
    // path joined with name by '/', normalised; empty (after a message)
    // when it does not fit a path buffer.
    std::string JoinPath(const std::string& path, const QString& name);
    bool IsDiskRoot(const std::string& path) const;

    SCA_ClientSession* m_session;
    SPP_Config* m_config;
    SCA_DupConfigUser* m_user;
    SCA_PelimorInterface* m_client;
    SCA_StatusLabel* m_status = nullptr;
    SCA_DupServerDirView* m_view = nullptr;
    QLineEdit* m_location = nullptr;
    QToolButton* m_home = nullptr;
    QToolButton* m_up = nullptr;
    std::string m_currentPath;
    std::string m_hostName;
    QString m_statusText;
    SCA_DiskVolumeList m_volumes;
    SearchHandler m_searchHandler;
    std::function<int()> m_connectDrive;
};
