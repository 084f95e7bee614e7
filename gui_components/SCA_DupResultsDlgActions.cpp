// Selecting duplicates, removal actions and the duplicate-set window of the
// results window.
//
// Every change of the report's sets happens with the feed and the
// classifier stopped: both walk the sets' file lists on their own threads,
// and a selection re-sorts those lists. What a change interrupted starts
// again afterwards.
#include "SCA_DupResultsDlg.h"

#include "SCA_DupActionProc.h"
#include "SCA_DupConfigUser.h"
#include "SCA_DupReport.h"
#include "SCA_DupSet.h"
#include "SCA_Report.h"
#include "SPP_PathHash.h"

#include "SCA_DirEntryDlg.h"
#include "SCA_DupPreviewDlg.h"
#include "SCA_DupSetDlg.h"
#include "SCA_DupView.h"
#include "SCA_GuiText.h"
#include "SCA_ProcessDlg.h"
#include "SCA_Prompt.h"

#include <QItemSelectionModel>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <unordered_set>

std::vector<SCA_DupSet*> SCA_DupResultsDlg::GetTargetSets() const
{
    std::vector<SCA_DupSet*> sets;
    QModelIndexList highlighted = m_dupView->selectionModel()->selectedRows(0);
    if (highlighted.isEmpty()) {
        int count = m_dupView->topLevelItemCount();
        sets.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            if (SCA_DupSet* set = SetOf(m_dupView->topLevelItem(i)))
                sets.push_back(set);
        return sets;
    }
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(highlighted.size()));
    for (const QModelIndex& index : highlighted)
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        if (SCA_DupSet* set = SetOf(m_dupView->topLevelItem(row)))
            sets.push_back(set);
    return sets;
}

SCA_DupResultsDlg::HeldWorkers SCA_DupResultsDlg::HoldWorkers()
{
    HeldWorkers held{m_displayRunning, 0};
    if (m_displayRunning) {
        m_display.StopProcess(0);
        m_displayRunning = 0;
    }
    if (m_classifier.GetProcessStatus() == SCA_STATUS_RUNNING) {
        m_classifier.StopProcess();
        held.classifying = 1;
    }
    return held;
}

template <typename Operation>
void SCA_DupResultsDlg::ChangeTargetSets(Operation operation)
{
    if (!m_report)
        return;
    // The rows are read before the rebuild below drops them.
    std::vector<SCA_DupSet*> sets = GetTargetSets();
    HeldWorkers held = HoldWorkers();
    for (SCA_DupSet* set : sets)
        operation(set);
    m_report->UpdateSelectedCounters();
    // A drained tree keeps its rows, their highlight and where it is
    // scrolled to, so that the next operation applies to the same sets; a
    // feed stopped on its way starts over.
    if (held.feeding) {
        ResetDisplay();
    } else {
        for (int i = 0; i < m_dupView->topLevelItemCount(); ++i)
            if (QTreeWidgetItem* row = m_dupView->topLevelItem(i))
                if (SCA_DupSet* set = SetOf(row))
                    RefreshSetRow(row, set);
    }
    UpdateStatusBar();
    if (held.classifying)
        ClassifyDupSets();
}

void SCA_DupResultsDlg::SelectNewestDuplicates()
{
    ChangeTargetSets([](SCA_DupSet* set) { set->SelectNewestDuplicates(); });
}

void SCA_DupResultsDlg::SelectOldestDuplicates()
{
    ChangeTargetSets([](SCA_DupSet* set) { set->SelectOldestDuplicates(); });
}

void SCA_DupResultsDlg::UnselectAllDuplicates()
{
    ChangeTargetSets([](SCA_DupSet* set) { set->UnselectAll(); });
}

int SCA_DupResultsDlg::SetAction(SCA_ULONG actionType, const char* value)
{
    ChangeTargetSets([actionType, value](SCA_DupSet* set) {
        set->SetActionType(actionType);
        set->SetActionValue(value ? value : "");
        if (actionType == SCA_NONE)
            set->UnselectAll();
        else if (set->GetSelectedFileCount() == 0)
            set->SelectNewestDuplicates();
    });
    return 1;
}

void SCA_DupResultsDlg::ClearAllActions()
{
    SetAction(SCA_NONE, "");
}

void SCA_DupResultsDlg::ReplaceWithShortcuts()
{
    SetAction(1, "");
}

void SCA_DupResultsDlg::ReplaceWithHardLinks()
{
    SetAction(6, "");
}

void SCA_DupResultsDlg::CompressDuplicates()
{
    SetAction(4, "");
}

void SCA_DupResultsDlg::DeleteDuplicates()
{
    SetAction(2, "");
}

namespace {

// The directory of a move; 1 with it in buffer, 0 when the user cancelled.
int AskDirectory(QWidget* parent, const char* title, char* buffer, SCA_ULONG size)
{
    SCA_DirEntryDlg dialog(parent, title, "", 1);
    return dialog.exec() == 1 && dialog.GetData(buffer, size) ? 1 : 0;
}

} // namespace

void SCA_DupResultsDlg::MoveDuplicatesTo()
{
    char directory[SCA_DUPSET_ACTION_VALUE_SIZE];
    if (AskDirectory(this, "Move Duplicates To Directory", directory, sizeof(directory)))
        SetAction(3, directory);
}

void SCA_DupResultsDlg::CompressAndMoveTo()
{
    char directory[SCA_DUPSET_ACTION_VALUE_SIZE];
    if (AskDirectory(this, "Move Compressed Duplicates To Directory", directory, sizeof(directory)))
        SetAction(5, directory);
}

int SCA_DupResultsDlg::RemoveSelectedItems()
{
    if (!m_report)
        return 1;
    if (m_actionProc) {
        // A set leaves only when the run finished it; one with a failed
        // action, one the run never reached or one whose actions were all
        // unticked stays with its marks, so a later save keeps it. A set
        // with marked files the run had nothing to do for (no action, no
        // original) leaves, as the window always did.
        std::vector<SCA_ULONG> idle;
        for (SCA_DupReport::SetItem& item : *m_report->GetSetList()) {
            SCA_DupSet* set = item.element;
            if ((!set->GetOriginalFile() || set->GetActionType() == SCA_NONE) && set->GetSelectedFileCount())
                idle.push_back(item.id);
        }
        m_actionProc->RemoveActedSets(m_report);
        for (SCA_ULONG id : idle)
            m_report->DeleteSet(id);
    } else {
        m_report->RemoveSelectedSets();
    }
    m_report->UpdateSelectedCounters();
    UpdateStatusBar();
    return 1;
}

void SCA_DupResultsDlg::PreviewActions()
{
    if (!m_report)
        return;
    if (m_report->GetSelectedFiles() == 0) {
        SCA_Prompt::Information(this, "Message", "No duplicate files selected.");
        return;
    }
    if (!CheckReportValid())
        return;
    HeldWorkers held = HoldWorkers();
    // Until the run changes the report, what was interrupted only resumes.
    auto resume = [this, held] {
        if (held.feeding)
            ResetDisplay();
        if (held.classifying)
            ClassifyDupSets();
    };
    std::unique_ptr<SCA_DupActionProc> proc(new SCA_DupActionProc(m_config, m_user));
    if (!proc->Init(m_report, m_params, 1)) {
        resume();
        return;
    }
    {
        SCA_DupPreviewDlg preview(this, m_config, m_user, m_params, proc->GetPathHash(), proc->GetActionList());
        preview.UpdateDialog();
        if (preview.exec() != 1) {
            resume();
            return;
        }
        proc->SetSelectedFiles(static_cast<SCA_ULONG>(preview.GetSelectedFiles()));
        proc->SetSelectedSpace(preview.GetSelectedSpace());
    }
    if (!proc->StartProcess()) {
        resume();
        return;
    }
    {
        SCA_ProcessDlg dialog(this, Qt::WindowTitleHint | Qt::WindowSystemMenuHint, m_mainWindow, m_config, m_user,
                              m_params, proc.get(), "Remove Duplicate Files", 282);
        // Started above: the dialog only follows it, even when it has
        // already ended.
        dialog.SetProcessStarted(1);
        dialog.StartProcess();
        dialog.exec();
    }
    // The outcome of each action is read only once no worker writes it.
    if (SCA_WorkDlg::IsWorkingStatus(proc->GetProcessStatus()))
        proc->StopProcess(1);

    m_actionProc = proc.get();
    RemoveSelectedItems();
    m_actionProc = nullptr;
    // The categories are counted again from the sets that are left, which
    // ends any category filter: the tree is rebuilt unfiltered to match.
    ResetCls();
    ResetDisplay();
    if (m_report->GetDupSetCount() == 0)
        for (QToolButton* b : {m_saveButton, m_chartsButton, m_selectButton, m_actionsButton, m_executeButton})
            b->setEnabled(false);
    UpdateStatusBar();
    proc.reset();
    ClassifyDupSets();
}

void SCA_DupResultsDlg::RefreshSetRow(QTreeWidgetItem* row, SCA_DupSet* set)
{
    row->setIcon(0, set->GetSelectedFileCount() ? m_setSelectedIcon : m_setIcon);
    row->setIcon(2, ActionIcon(set->GetActionType()));
    SCA_DupFile* shown = set->GetOriginalFile();
    if (!shown)
        set->GetFileList()->GetHeadItem(&shown);
    char path[4096];
    path[0] = '\0';
    SPP_PathHash* paths = m_report->GetPathHash();
    if (shown && paths)
        paths->BuildFullName(shown->GetPathId(), shown->GetName(), path, sizeof(path));
    row->setText(1, SCA_ToShownQString(path));
    char action[sizeof(path) + 64];
    action[0] = '\0';
    set->BuildActionTypeDescr(paths, action, sizeof(action));
    row->setText(3, SCA_ToShownQString(action));
    row->setToolTip(3, row->text(3));
}

void SCA_DupResultsDlg::OpenSet()
{
    QTreeWidgetItem* row = m_dupView->currentItem();
    if (!m_report || !row || !row->isSelected())
        return;
    SCA_DupSet* set = SetOf(row);
    if (!set)
        return;
    HeldWorkers held = HoldWorkers();
    {
        SCA_DupSetDlg dialog(this, m_config, m_user, m_params, m_report, set);
        dialog.FillDialog();
        dialog.exec();
        dialog.UpdateDupSet();
    }
    // A drained tree keeps its rows and only this one changes; a feed that
    // was stopped on its way starts over.
    if (held.feeding)
        ResetDisplay();
    else
        RefreshSetRow(row, set);
    m_report->UpdateSelectedCounters();
    UpdateStatusBar();
    if (held.classifying)
        ClassifyDupSets();
}
