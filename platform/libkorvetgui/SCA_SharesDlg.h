// The shares a network scan found, one checkable row per share of every
// server; the checks are the shares' selected flags in the scan objects, so
// every action sees the user's latest choice. A product derives from it to
// add its actions: the constructor's texts make the main action button,
// AddControlButton adds more, and the context menu is the derived class's.
#pragma once

#include "SCA_List.h"
#include "SCA_Object.h"

#include <QDialog>
#include <QTreeWidget>

class QContextMenuEvent;
class QHBoxLayout;
class QToolButton;
class SCA_NetEnumManager;
class SCA_NetEnumShare;
class SCA_SharesDlg;
class SCA_StatusLabel;
class SPP_Config;
class SPP_ConfigUser;

class SCA_SharesView : public QTreeWidget {
public:
    explicit SCA_SharesView(SCA_SharesDlg* dialog);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_SharesDlg* m_dialog;
};

class SCA_SharesDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    SCA_SharesDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_NetEnumManager* manager,
                  const char* icon, const char* actionText, const char* actionTip);

    int FillDialog();
    // A button before the stretch of the button row; flag 1 shows the icon
    // beside the text.
    QToolButton* AddControlButton(const char* icon, const char* text, int flag);
    // The selected shares as search inputs (item name the path, element 0)
    // or as the scan's share objects; the count, 0 when none is selected.
    SCA_ULONG GetSelectedShares(SCA_List<SCA_ULONG>* list);
    SCA_ULONG GetSelectedShares(SCA_List<SCA_NetEnumShare*>* list);

    // The main action button's work; 1 when done.
    virtual int SharesAction() { return 0; }
    virtual void ShowContextMenu(QContextMenuEvent* event);

    SCA_SharesView* GetView() const { return m_view; }
    SCA_StatusLabel* GetStatusLabel() const { return m_status; }
    SCA_NetEnumManager* GetManager() const { return m_manager; }

public slots:
    void OpenShare();
    void ExportShareList();
    void ViewNetworkSearchLog();
    void SelectAll();
    void UnselectAll();

protected:
    SPP_Config* m_baseConfig;
    SPP_ConfigUser* m_baseUser;

private:
    void ItemChanged(QTreeWidgetItem* item, int column);
    void UpdateStatus();
    SCA_NetEnumShare* ShareOf(QTreeWidgetItem* row) const;

    SCA_NetEnumManager* m_manager;
    SCA_StatusLabel* m_status = nullptr;
    SCA_SharesView* m_view = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    int m_firstStretch = 0;
    bool m_filling = false;
};
