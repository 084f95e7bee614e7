// The removal-actions preview's rows, read straight from the processor's
// action list: one row per action, four columns (tick, duplicate file,
// operation icon, operation). Every text, icon and tick is answered when the
// list asks for it, so a list of 100,000 actions costs one pointer per row
// and the list paints only the rows on show.
//
// The model changes no action: a tick asked for by the list (a click on the
// box, the space key) is handed on through TickRequested, and the dialog
// sets the state, its counters and announces the row back.
#pragma once

// The core's headers come before Qt's: they use "slots" as a name.
#include "tagSCA_DUP_ACTION.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <string>
#include <vector>

class SPP_PathHash;

class SCA_DupActionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    SCA_DupActionModel(QObject* parent, SPP_PathHash* paths);

    // Takes the actions of the list in list order; null empties the model.
    void Reset(tagSCA_DUP_ACTION_LIST* actions);
    tagSCA_DUP_ACTION* ActionAt(int row) const;
    // Tells the list that the ticks of rows first to last were changed.
    void TicksChanged(int first, int last);
    // The full path of the action's duplicate, by its real bytes.
    std::string DuplicatePath(const tagSCA_DUP_ACTION* action) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The list toggled a row's box: tick is 1 for ticked, 0 for unticked.
    void TickRequested(const QModelIndex& index, int tick);

private:
    QString OperationText(const tagSCA_DUP_ACTION* action) const;
    const QIcon& OperationIcon(SCA_ULONG type) const;

    SPP_PathHash* m_paths;
    std::vector<tagSCA_DUP_ACTION*> m_rows;
    // One icon per operation, loaded when first shown and shared by every row.
    mutable QIcon m_icons[7];
};
