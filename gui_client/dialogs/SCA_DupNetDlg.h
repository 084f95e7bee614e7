// "Network Servers and NAS Storage Devices": the servers a network scan
// found, with their share counts, disk space and a free-space bar. The user
// picks shares per server or for all, saves the server or share list as a
// report, and starts a search or a batch search over the picked shares.
// The scan objects are the caller's; the scan has been stopped.
#pragma once

#include "SCA_InputsHandOff.h"
#include "SCA_List.h"
#include "SCA_Object.h"

#include <QDialog>
#include <QTreeWidget>

#include <functional>
#include <string>

class QToolButton;
class SCA_BatchCommand;
class SCA_DupNetDlg;
class SCA_NetEnumManager;
class SCA_NetEnumServer;
class SCA_ClientSession;
class SCA_DupConfigUser;
class SCA_PelimorInterface;
class SCA_StatusLabel;
class SPP_Config;

class SCA_DupServersView : public QTreeWidget {
public:
    explicit SCA_DupServersView(SCA_DupNetDlg* dialog);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_DupNetDlg* m_dialog;
};

class SCA_DupNetDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    // Search inputs (item name the path, element 0 a directory).
    using SearchHandler = SCA_InputsHandler;
    // Picks commands of the server's list (element id, name name) into
    // picked and the process mode (0 a report per server, 1 per share); 1
    // when the user confirmed.
    using CommandPicker = std::function<int(QWidget* parent, SCA_List<SCA_ULONG>* commands, SCA_List<SCA_ULONG>* picked,
                                            SCA_ULONG* mode)>;
    // Follows a started batch command by its name.
    using BatchFollower = std::function<void(QWidget* parent, const char* name)>;

    SCA_DupNetDlg(QWidget* parent, SCA_ClientSession* session, SPP_Config* config, SCA_DupConfigUser* user,
                  SCA_NetEnumManager* manager);

    void FillDialog();
    void UpdateView();
    void UpdateStatus();
    void ShowContextMenu(QContextMenuEvent* event);
    void SetSearchHandler(SearchHandler handler) { m_searchHandler = std::move(handler); }
    void SetCommandPicker(CommandPicker picker) { m_picker = std::move(picker); }
    void SetBatchFollower(BatchFollower follower) { m_follower = std::move(follower); }

    SCA_ULONG GetSortMode() const { return m_sortMode; }
    SCA_DupServersView* GetView() const { return m_view; }
    SCA_StatusLabel* GetStatusLabel() const { return m_status; }
    QString GetStatusText() const { return m_statusText; }
    // The name a saved list is proposed under:
    // "<user dir>/<family> <report name> <date time>.<ext>".
    std::string BuildDefaultFileName(const char* reportName, const char* extension) const;
    // The batch command of the chosen servers' selected shares, named name,
    // with the picked commands; 1, or 0 (reported) on a failure.
    int BuildBatchCommand(SCA_List<SCA_NetEnumServer*>* servers, SCA_List<SCA_ULONG>* commands, SCA_ULONG mode,
                          const char* name, SCA_BatchCommand* batch);
    // The free-space bar of a server.
    static QPixmap DrawFreeBar(SCA_NetEnumServer* server);

public slots:
    void SearchDuplicates();
    void BatchSearch();
    void SaveServerListHtml();
    void SaveServerListPdf();
    void SaveServerListExcel();
    void SaveServerListText();
    void SaveServerListCsv();
    void SaveShareListHtml();
    void SaveShareListPdf();
    void SaveShareListExcel();
    void SaveShareListText();
    void SaveShareListCsv();
    void ViewNetworkSearchLog();
    void ServerClicked(QTreeWidgetItem* item, int column);
    void ViewSectionClicked(int section);
    void SelectAllShares();
    void UnselectAllShares();
    void SelectNetworkShares();
    void UnselectNetworkShares();

private:
    int GetSaveFileName(const char* caption, const char* reportName, const char* extension, const char* filter,
                        char* path);
    void SaveList(int shares, const char* caption, const char* extension, const char* filter, SCA_ULONG format);
    QList<QTreeWidgetItem*> ChosenRows() const;
    // The server of a row, by the host name's bytes the row keeps; null
    // (reported for caller) when the scan has no such server.
    SCA_NetEnumServer* ServerOf(QTreeWidgetItem* row, const char* caller) const;
    int GetSelectedServersShares(SCA_List<SCA_ULONG>* list);
    int GetSelectedServers(SCA_List<SCA_NetEnumServer*>* list);
    void SelectSharesOfRows(int selected);

    SCA_ClientSession* m_session;
    SPP_Config* m_config;
    SCA_DupConfigUser* m_user;
    SCA_PelimorInterface* m_client;
    SCA_NetEnumManager* m_manager;
    SCA_ULONG m_sortMode = 7;
    SCA_StatusLabel* m_status = nullptr;
    SCA_DupServersView* m_view = nullptr;
    QString m_statusText;
    SearchHandler m_searchHandler;
    CommandPicker m_picker;
    BatchFollower m_follower;
};
