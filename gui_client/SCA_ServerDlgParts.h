// Pieces the client's server management dialogs share: their list look,
// banner, separator line and buttons, and the way they reach the server.
//
// Every server call of these dialogs goes through the main window's call
// helper when one is given (see SCA_ClientCall.h), so the window repaints
// while the call runs. The helper's local loop still delivers timer events:
// a poll that finds a call in flight skips its tick instead of treating the
// refused call as a failure.
#pragma once

#include "SCA_ClientCall.h"
#include "SCA_DialogButtons.h"
#include "SCA_StatusLabel.h"
#include "SCA_ToolButton.h"

#include <QFrame>
#include <QHeaderView>
#include <QTreeWidget>

#include <functional>

namespace sca_server_dlg {

constexpr const char kListStyle[] =
    "QTreeWidget { selection-color: black; selection-background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: "
    "1, stop: 0.0 #b0c8d8, stop: 0.06 #dae8f4, stop: 0.87 #dae8f4, stop: 1.0 #b0c8d8); }";

inline void SetupList(QTreeWidget* list, QAbstractItemView::SelectionMode mode)
{
    list->setStyleSheet(kListStyle);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSortingEnabled(false);
    list->setItemsExpandable(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(mode);
    list->setIconSize(QSize(16, 16));
    list->header()->setSectionsMovable(false);
}

inline SCA_StatusLabel* MakeBanner(QWidget* parent, SCA_ULONG code, const char* text)
{
    auto* banner = new SCA_StatusLabel(parent);
    banner->setFixedHeight(48);
    banner->SetStatusString(code, text);
    return banner;
}

inline QFrame* MakeLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(10);
    return line;
}

inline SCA_ToolButton* MakeButton(QWidget* parent, const char* text, const char* icon, int minWidth)
{
    SCA_ToolButton* button = SCA_DialogButtons::MakeButton(parent, text, icon);
    button->setMinimumWidth(minWidth);
    return button;
}

// Runs one server call through the helper, or directly without one.
inline int Run(SCA_ClientCall* helper, const std::function<int()>& call)
{
    return helper ? helper->Run(call) : call();
}

// 1 while a poll must wait for a call in flight.
inline int PollHeld() { return SCA_ClientCall::InFlight() != 0; }

// The id stored in a row under the user role of column 0.
inline SCA_ULONG RowId(QTreeWidgetItem* row) { return row->data(0, Qt::UserRole).value<quint32>(); }

// The current row when it is selected, else null.
inline QTreeWidgetItem* SelectedCurrent(QTreeWidget* list)
{
    QTreeWidgetItem* row = list->currentItem();
    return row && row->isSelected() ? row : nullptr;
}

// The selected rows in list order.
inline QList<QTreeWidgetItem*> SelectedRows(QTreeWidget* list)
{
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            rows << list->topLevelItem(i);
    return rows;
}

// "s" for any count but 1.
inline const char* Plural(SCA_ULONG count) { return count == 1 ? "" : "s"; }

}  // namespace sca_server_dlg
