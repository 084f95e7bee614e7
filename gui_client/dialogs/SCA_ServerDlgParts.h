// Pieces the client's server management and reports dialogs share: their
// list look, banner, separator line and buttons, and the way they reach the
// server.
//
// Every server call of these dialogs goes through the main window's call
// helper when one is given (see SCA_ClientCall.h), so the window repaints
// while the call runs. The helper's local loop still delivers timer events:
// a poll that finds a call in flight skips its tick instead of treating the
// refused call as a failure.
#pragma once

#include "SCA_ClientCall.h"
#include "SCA_DialogButtons.h"
#include "SCA_PelimorClient.h"
#include "SCA_StatusLabel.h"
#include "SCA_ThemeIcon.h"
#include "SCA_ToolButton.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHeaderView>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <initializer_list>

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

// A button of the network, server and reports windows' rows: 24 pixels
// high, the icon beside the text.
inline QToolButton* AddRowButton(QBoxLayout* row, QWidget* parent, const char* text, int minWidth, const char* icon)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setFixedHeight(24);
    b->setMinimumWidth(minWidth);
    if (icon) {
        b->setIcon(SCA_ThemeIcon(icon));
        b->setIconSize(QSize(16, 16));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    row->addWidget(b);
    return b;
}

// Runs one server call through the helper, or directly without one.
inline int Run(SCA_ClientCall* helper, const std::function<int()>& call)
{
    return helper ? helper->Run(call) : call();
}

// 1 while a poll must wait for a call in flight.
inline int PollHeld()
{
    return SCA_ClientCall::InFlight() != 0;
}

// 1 while a poll must wait for a call in flight, or has no connection to ask
// on: a connection closed under the dialog (the user's Cancel on a wait, the
// server lost) was told once by the call that met it, and a poll each second
// would only tell it again until the dialog is closed.
inline int PollHeld(SCA_PelimorClient* client)
{
    return PollHeld() || !client || !client->GetNetTransport()->IsConnected() ? 1 : 0;
}

// The id stored in a row under the user role of column 0.
inline SCA_ULONG RowId(QTreeWidgetItem* row)
{
    return row->data(0, Qt::UserRole).value<quint32>();
}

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

// The list of a dialog that manages server records: the common look with
// several rows selectable, its headers and column widths.
// Sizes the columns to what their header and their rows need: no text is
// cut at a column's edge, and no column takes room the others need.
inline void FitColumns(QTreeWidget* list, std::initializer_list<int> columns)
{
    QAbstractItemView* view = list;
    for (int column : columns)
        list->setColumnWidth(column,
                             std::max(list->header()->sectionSizeHint(column), view->sizeHintForColumn(column)));
}

// The columns with their headers and least widths; a header wider than its
// width widens its column.
inline void SetupColumns(QTreeWidget* list, const QStringList& headers, std::initializer_list<int> widths)
{
    SetupList(list, QAbstractItemView::ExtendedSelection);
    list->setColumnCount(static_cast<int>(headers.size()));
    list->setHeaderLabels(headers);
    int column = 0;
    for (int width : widths) {
        list->setColumnWidth(column, std::max(width, list->header()->sectionSizeHint(column)));
        ++column;
    }
}

// The buttons under such a list, after a separator line: Add, Edit and
// Delete at the left, the middle buttons (texts without icons) between
// stretches, the closing button at the right with the focus. Buttons are
// made in that order, which is their tab order.
struct ListButtons {
    SCA_ToolButton* add;
    SCA_ToolButton* edit;
    SCA_ToolButton* del;
    QList<SCA_ToolButton*> middle;
    SCA_ToolButton* close;
};

inline ListButtons AddListButtons(QBoxLayout* layout, QWidget* parent, const char* closeText,
                                  std::initializer_list<const char*> middle = {})
{
    layout->addWidget(MakeLine(parent));
    auto* row = new QHBoxLayout;
    ListButtons b{MakeButton(parent, "Add", ":/images/add_blue_16px.png", 60),
                  MakeButton(parent, "Edit", ":/images/options_16px.png", 60),
                  MakeButton(parent, "Delete", ":/images/close_16px.png", 68),
                  {},
                  nullptr};
    row->addWidget(b.add);
    row->addWidget(b.edit);
    row->addWidget(b.del);
    row->addStretch(1);
    if (middle.size()) {
        for (const char* text : middle) {
            b.middle << MakeButton(parent, text, nullptr, 68);
            row->addWidget(b.middle.last());
        }
        row->addStretch(1);
    }
    b.close = MakeButton(parent, closeText, nullptr, 60);
    row->addWidget(b.close);
    layout->addLayout(row);
    b.close->setFocus();
    return b;
}

// The first fill of a polling dialog; its 1 s poll starts only after that
// fill succeeded, and once.
inline int FillThenPoll(QObject* dialog, int* timerId, const std::function<int()>& fill)
{
    if (!fill())
        return 0;
    if (*timerId == -1)
        *timerId = dialog->startTimer(1000);
    return 1;
}

// "s" for any count but 1.
inline const char* Plural(SCA_ULONG count)
{
    return count == 1 ? "" : "s";
}

} // namespace sca_server_dlg
