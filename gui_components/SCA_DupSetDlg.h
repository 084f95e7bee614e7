// "Duplicate Files Set": every file of one duplicate set, for deciding for
// that set alone which files are marked to act on, which one is the
// original that stays, and which removal action and destination the set
// gets. Marks, the original and the action type change on the set at once
// and are not undone by any way of closing; a typed destination is stored
// when it is validated or, at the latest, by UpdateDupSet after the run.
// From here a file can also be opened, its directory opened, its
// properties shown, and chosen files hashed or compared.
#pragma once

// The core's headers come before Qt's: they use "slots" as a name.
#include "SCA_DupSet.h"
#include "SCA_Object.h"
#include "SCA_StoredTextEdit.h"

#include <QBoxLayout>
#include <QDialog>

#include <string>
#include <vector>

class QCloseEvent;
class QComboBox;
class QContextMenuEvent;
class QLineEdit;
class QResizeEvent;
class QToolButton;
class QTreeWidgetItem;
class SCA_ConfigObj;
class SCA_DupFile;
class SCA_DupReport;
class SCA_DupSetFileView;
class SCA_StatusLabel;
class SPP_Config;
class SPP_ConfigUser;

class SCA_DupSetDlg : public QDialog, public SCA_Object {
    Q_OBJECT
public:
    // The report and the set are the caller's and outlive the window.
    SCA_DupSetDlg(QWidget* parent, SPP_Config* config, SPP_ConfigUser* user, SCA_ConfigObj* gui, SCA_DupReport* report,
                  SCA_DupSet* set);
    ~SCA_DupSetDlg() override;

    // Every control from the set. 1.
    int FillDialog();
    // The chosen action type and destination into the set: 1, or 0 when a
    // move's destination is not an existing directory (the set then has no
    // action).
    int UpdateDupSet();
    void ctxEvent(QContextMenuEvent* event);

    // What tests and the gallery read.
    SCA_DupSetFileView* GetFileList() const { return m_fileList; }
    SCA_StatusLabel* GetStatusLabel() const { return m_status; }
    QLineEdit* GetSizeField() const { return m_sizeField; }
    QLineEdit* GetSignatureField() const { return m_signatureField; }
    QComboBox* GetActionCombo() const { return m_actionCombo; }
    SCA_StoredTextEdit* GetValueField() const { return m_valueField; }
    QToolButton* GetBrowseButton() const { return m_browseButton; }
    static SCA_DupFile* FileOf(QTreeWidgetItem* item);
    // The full path of a file of the set, by its real bytes.
    std::string FilePath(const SCA_DupFile* file) const;

public slots:
    void FileClicked(QTreeWidgetItem* item, int column);
    void FileSelected(QTreeWidgetItem* item, int column);
    void ActionTypeChanged(int index);
    void OpenFileWith();
    void FileProperties();
    void OpenFileLocation();
    void HashSignatures();
    void CompareFiles();
    void SelectFile();
    void UnselectFile();
    void SelectOldestDuplicates();
    void SelectNewestDuplicates();
    void SelectAllFiles();
    void UnselectAllFiles();
    void SetOriginalFile();
    void BrowseActionValue();
    void CloseDialog();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    int CreateFileList();
    int UpdateFileList();
    int UpdateActionList();
    int ValidateSelection();

private:
    // The current row's file when the row is highlighted, else null.
    SCA_DupFile* CurrentFile() const;
    // The files of the highlighted rows, in list order.
    std::vector<SCA_DupFile*> HighlightedFiles() const;
    // 1 when marking one more file still leaves one unmarked.
    int CanMarkOneMore() const;
    // The action type the combo shows.
    SCA_ULONG ChosenType() const;
    // The destination the value field names, normalised, into text: the
    // set's stored bytes while the field still shows them unchanged (a
    // stored path that is not UTF-8 cannot come back from the field). 0
    // when the field is empty or the path does not fit.
    int FieldDestination(std::string* text) const;

    int m_updating = 0;
    QBoxLayout m_mainLayout{QBoxLayout::TopToBottom};
    // The set's size and signature above the action row: a signature of
    // up to 128 digits is wider than the action row leaves room for.
    QBoxLayout m_infoRow{QBoxLayout::LeftToRight};
    QBoxLayout m_actionRow{QBoxLayout::LeftToRight};
    SCA_StatusLabel* m_status = nullptr;
    SCA_DupSetFileView* m_fileList = nullptr;
    QLineEdit* m_sizeField = nullptr;
    QLineEdit* m_signatureField = nullptr;
    QComboBox* m_actionCombo = nullptr;
    SCA_StoredTextEdit* m_valueField = nullptr;
    QToolButton* m_browseButton = nullptr;
    SPP_Config* m_config;
    SPP_ConfigUser* m_user;
    SCA_ConfigObj* m_gui;
    SCA_DupReport* m_report;
    SCA_DupSet* m_set;
    // The width of the time columns.
    int m_timeWidth = 124;
    // The height of every row: the original's lock and the others' boxes
    // both fit (0 until the list is made).
    int m_rowHeight = 0;
};
