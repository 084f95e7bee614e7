// The common body of the input and label selectors: a checkable list of the
// records of one list of an analysis view, whose Selected flags change at
// once with every click. Closing through "Close" or the window's close
// button is refused while nothing is selected; Escape rejects without that
// check.
#pragma once

#include "SCA_Types.h"

#include <QDialog>
#include <QTreeWidget>

#include <functional>

class QToolButton;

class SCA_DupSelectorDlg : public QDialog {
    Q_OBJECT
public:
    // What a selector needs of the list it edits, by record id.
    struct Access {
        // The number of records and, for each position, its id, text and
        // report count.
        std::function<SCA_ULONG()> count;
        std::function<void(SCA_ULONG pos, SCA_ULONG* id, QString* text, SCA_ULONG* reports)> row;
        // Selected of the record with that id: 1, 0, or -1 when there is none.
        std::function<int(SCA_ULONG id)> get;
        // Sets Selected; 0 when there is no record of that id.
        std::function<int(SCA_ULONG id, int selected)> set;
        // 1 when some record is selected.
        std::function<int()> anySelected;
    };

    SCA_DupSelectorDlg(QWidget* parent, Access access);

    int FillDialog();
    int CheckSelection();
    QTreeWidget* GetList() const { return m_list; }
    QToolButton* GetCloseButton() const { return m_close; }

protected:
    // Set up by the twin dialogs.
    void Build(const char* title, QTreeWidget* list, const char* icon, const char* header, const char* countFormat,
               const char* refusal);
    void closeEvent(QCloseEvent* event) override;
    // The current row (flipCurrent) or the given row, when selected.
    void FlipRow(QTreeWidgetItem* item);
    void SetRows(int value, int all);
    void ShowMenu(const QPoint& at, const char* const entries[4], const char* const handlers[4]);

public slots:
    void CloseDialog();

private:
    Access m_access;
    QTreeWidget* m_list = nullptr;
    QToolButton* m_close = nullptr;
    const char* m_icon = "";
    const char* m_countFormat = "%lu";
    const char* m_refusal = "";
    // The row whose box the click being handled has just changed.
    QTreeWidgetItem* m_boxClicked = nullptr;
};

class SCA_DupInputsDlg;
class SCA_DupLabelsDlg;
struct tagSCA_DUP_INPUT_INFO;
struct tagSCA_DUP_LABEL_INFO;
template <class T>
class SCA_List;

class SCA_DupInputsView : public QTreeWidget {
    Q_OBJECT
public:
    explicit SCA_DupInputsView(SCA_DupInputsDlg* dialog) : m_dialog(dialog) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_DupInputsDlg* m_dialog;
};

class SCA_DupLabelsView : public QTreeWidget {
    Q_OBJECT
public:
    explicit SCA_DupLabelsView(SCA_DupLabelsDlg* dialog) : m_dialog(dialog) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SCA_DupLabelsDlg* m_dialog;
};

// "Select Disks and Directories to Analyze" over the view's input list.
class SCA_DupInputsDlg : public SCA_DupSelectorDlg {
    Q_OBJECT
public:
    SCA_DupInputsDlg(QWidget* parent, SCA_List<tagSCA_DUP_INPUT_INFO*>* inputs);
    void ShowContextMenu(const QPoint& at);

public slots:
    void InputClicked(QTreeWidgetItem* item, int column);
    void InputSelected(QTreeWidgetItem* item, int column);
    void SelectInputs() { SetRows(1, 0); }
    void UnselectInputs() { SetRows(0, 0); }
    void SelectAllInputs() { SetRows(1, 1); }
    void UnselectAllInputs() { SetRows(0, 1); }
};

// "Select Report Labels to Analyze" over the view's label list.
class SCA_DupLabelsDlg : public SCA_DupSelectorDlg {
    Q_OBJECT
public:
    SCA_DupLabelsDlg(QWidget* parent, SCA_List<tagSCA_DUP_LABEL_INFO*>* labels);
    void ShowContextMenu(const QPoint& at);

public slots:
    void LabelClicked(QTreeWidgetItem* item, int column);
    void LabelSelected(QTreeWidgetItem* item, int column);
    void SelectLabels() { SetRows(1, 0); }
    void UnselectLabels() { SetRows(0, 0); }
    void SelectAllLabels() { SetRows(1, 1); }
    void UnselectAllLabels() { SetRows(0, 1); }
};
