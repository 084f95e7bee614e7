// "Duplicate Files Removal Actions": the file operations a removal run is
// about to perform, one row per file, each ticked or not. The dialog works
// on the action processor's list in place: a tick sets an action's state to
// 1, an untick to 0, and the processor performs only the actions of state
// 1. It performs nothing itself; "Execute" asks for confirmation and
// accepts, and the caller reads the ticked count and bytes. The list is a
// view over a model of the actions (SCA_DupActionModel): the rows are the
// actions themselves, with no copy per row.
#pragma once

// The core's headers come before Qt's: they use "slots" as a name.
#include "SCA_Object.h"
#include "tagSCA_DUP_ACTION.h"

#include <QBoxLayout>
#include <QDialog>
#include <QModelIndex>

#include <string>

class QContextMenuEvent;
class QFrame;
class QToolButton;
class SCA_ConfigObj;
class SCA_DupActionModel;
class SCA_DupActionView;
class SCA_StatusLabel;
class SPP_Config;
class SPP_ConfigUser;
class SPP_PathHash;

class SCA_DupPreviewDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    // The path table and the action list are the processor's and outlive
    // the dialog.
    SCA_DupPreviewDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* settings,
                      SPP_PathHash* paths, tagSCA_DUP_ACTION_LIST* actions);
    ~SCA_DupPreviewDlg() override;

    // Fills the list from the actions. 1.
    int UpdateDialog();
    unsigned long GetSelectedFiles() const { return m_selectedFiles; }
    SCA_UINT64 GetSelectedSpace() const { return m_selectedSpace; }
    void SetSelectedFiles(unsigned long count) { m_selectedFiles = static_cast<SCA_ULONG>(count); }
    void SetSelectedSpace(SCA_UINT64 bytes) { m_selectedSpace = bytes; }
    SCA_ULONG GetTotalFiles() const { return m_totalFiles; }
    SCA_UINT64 GetTotalSpace() const { return m_totalSpace; }
    // The list's context menu; 1 when a menu was shown.
    int ContextMenuEvent(QContextMenuEvent* event);

    // What tests and the gallery read.
    SCA_DupActionView* GetActionView() const { return m_actionView; }
    SCA_DupActionModel* GetActionModel() const { return m_actionModel; }
    SCA_StatusLabel* GetStatusLabel() const { return m_status; }
    QToolButton* GetSelectButton() const { return m_selectButton; }
    QToolButton* GetExecuteButton() const { return m_executeButton; }
    QToolButton* GetCloseButton() const { return m_closeButton; }
    // The action of a row, from any of its cells; null for no row.
    static tagSCA_DUP_ACTION* ActionOf(const QModelIndex& index);
    // The full path of the action's duplicate, by its real bytes.
    std::string DuplicatePath(const tagSCA_DUP_ACTION* action) const;
    // Opens a file or directory with the desktop's handler; a handler that
    // cannot be started is told to the user. 1 when it started.
    static int OpenPath(QWidget* parent, const std::string& path);

public slots:
    void ExecuteActions();
    // The list toggled a row's box (a click on it, the space key): the
    // action and the counters follow. Only column 0 has a box.
    void ActionClicked(const QModelIndex& index, int tick);
    void ActionDoubleClicked(const QModelIndex& index);
    void OpenFileWith();
    void FileProperties();
    void SelectActions();
    void UnselectActions();
    void SelectAllActions();
    void UnselectAllActions();
    void SelectAllDeleteActions();
    void UnselectAllDeleteActions();

protected:
    int CreateDupView();
    int UpdateDupView();
    int UpdateStatus(int updateButtons);

private:
    // Ticks (tick 1) or unticks the rows that pass: all rows, or the
    // highlighted ones, of any type or of one.
    void TickRows(int tick, bool highlightedOnly, SCA_ULONG onlyType);
    // Brings one action and the counters in line with a tick; 1 when the
    // action changed. The caller tells the model.
    int SetActionTicked(tagSCA_DUP_ACTION* action, int tick);
    // The current row (its column 0), when it is highlighted; else invalid.
    QModelIndex CurrentHighlighted() const;

    SCA_ULONG m_selectedFiles = 0;
    SCA_UINT64 m_selectedSpace = 0;
    SCA_ULONG m_totalFiles = 0;
    SCA_UINT64 m_totalSpace = 0;
    QBoxLayout m_mainLayout{QBoxLayout::TopToBottom};
    QBoxLayout m_buttonLayout{QBoxLayout::LeftToRight};
    SPP_Config* m_config;
    SPP_ConfigUser* m_user;
    SCA_ConfigObj* m_settings;
    SPP_PathHash* m_paths;
    tagSCA_DUP_ACTION_LIST* m_actions;
    SCA_StatusLabel* m_status = nullptr;
    SCA_DupActionView* m_actionView = nullptr;
    SCA_DupActionModel* m_actionModel = nullptr;
    QFrame* m_separator = nullptr;
    QToolButton* m_selectButton = nullptr;
    QToolButton* m_executeButton = nullptr;
    QToolButton* m_closeButton = nullptr;
};
