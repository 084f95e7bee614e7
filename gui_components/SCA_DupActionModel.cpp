/*
 * Serves a linked list of actions to a Qt view as a table. Reset flattens the list into an array
 * of pointers, and later queries go from a row number through ActionAt to the record, where texts
 * and icons are made on demand. The records stay the list's own, so Reset must run again before
 * they are freed. A tick goes the other way: setData only emits TickRequested, and the box is
 * repainted once TicksChanged names its row.
 */
#include "SCA_DupActionModel.h"

#include "SCA_ThemeIcon.h"
#include "SPP_PathHash.h"

#include "SCA_GuiText.h"

namespace dup_action_model {

// Icons of the operation column by action type; 0 stands for a type
// outside 1 to 6.
const char* const kOperationIcons[7] = {
    ":/images/errors_16px.png",    ":/images/link_16px.png",      ":/images/file_delete_16px.png",
    ":/images/file_move_16px.png", ":/images/gzip_file_16px.png", ":/images/gzip_move_16px.png",
    ":/images/hard_link_16px.png",
};

// A directory of the table and a name joined whole, however long.
std::string JoinPath(SPP_PathHash* paths, SCA_ULONG id, const char* name)
{
    const char* dir = paths ? paths->GetPath(id) : nullptr;
    std::string path = dir ? dir : "";
    // One slash joins the parts: "/a" or "/a/" with "b" both give "/a/b". A null table or a
    // missing directory leaves "/b".
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name ? name : "";
    return path;
}

} // namespace dup_action_model

SCA_DupActionModel::SCA_DupActionModel(QObject* parent, SPP_PathHash* paths)
    : QAbstractTableModel(parent), m_paths(paths)
{
}

void SCA_DupActionModel::Reset(tagSCA_DUP_ACTION_LIST* actions)
{
    beginResetModel();
    m_rows.clear();
    if (actions) {
        // The count only sizes the array beforehand; the rows come from following the links, so
        // the two need not agree.
        m_rows.reserve(actions->count);
        for (tagSCA_DUP_ACTION* action = actions->head; action; action = action->next)
            m_rows.push_back(action);
    }
    // Clearing keeps the capacity, so without this a short list would go on holding the memory of
    // a long one before it.
    m_rows.shrink_to_fit();
    endResetModel();
}

tagSCA_DUP_ACTION* SCA_DupActionModel::ActionAt(int row) const
{
    // Null for a row outside the array; data and setData depend on it to turn away such an index.
    return row >= 0 && static_cast<size_t>(row) < m_rows.size() ? m_rows[static_cast<size_t>(row)] : nullptr;
}

void SCA_DupActionModel::TicksChanged(int first, int last)
{
    // An empty range, such as first 3 and last 2, is dropped. Only the tick role of column 0 is
    // announced, as nothing else in the row has changed.
    if (first <= last && first >= 0)
        emit dataChanged(index(first, 0), index(last, 0), {Qt::CheckStateRole});
}

std::string SCA_DupActionModel::DuplicatePath(const tagSCA_DUP_ACTION* action) const
{
    return action ? dup_action_model::JoinPath(m_paths, action->pathId, action->name) : std::string();
}

int SCA_DupActionModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children; a tree view asks for them, and an answer other than 0 would nest the
    // table in itself.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SCA_DupActionModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QString SCA_DupActionModel::OperationText(const tagSCA_DUP_ACTION* action) const
{
    const char* value = action->actionValue ? action->actionValue : "";
    switch (action->actionType) {
    case 1:
        return "Shortcut To: " +
               SCA_ToShownQString(dup_action_model::JoinPath(m_paths, action->orgPathId, action->orgName).c_str());
    case 2: return "Delete Duplicate";
    case 3: return "Move To: " + SCA_ToShownQString(value);
    case 4: return "Compress Duplicate";
    case 5: return "Compress and Move To: " + SCA_ToShownQString(value);
    case 6:
        return "Hard Link To: " +
               SCA_ToShownQString(dup_action_model::JoinPath(m_paths, action->orgPathId, action->orgName).c_str());
    default:
        return QString("Invalid action type - %1").arg(static_cast<long>(static_cast<SCA_LONG>(action->actionType)));
    }
}

const QIcon& SCA_DupActionModel::OperationIcon(SCA_ULONG type) const
{
    // Keeps the index inside the seven icons: type 6 uses slot 6, while 0 or 9 falls to the error
    // icon in slot 0.
    SCA_ULONG slot = type >= 1 && type <= 6 ? type : 0;
    if (m_icons[slot].isNull())
        m_icons[slot] = SCA_ThemeIcon(dup_action_model::kOperationIcons[slot]);
    return m_icons[slot];
}

QVariant SCA_DupActionModel::data(const QModelIndex& index, int role) const
{
    tagSCA_DUP_ACTION* action = index.isValid() ? ActionAt(index.row()) : nullptr;
    if (!action)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == 1)
            return SCA_ToShownQString(DuplicatePath(action).c_str());
        if (column == 3)
            return OperationText(action);
        // Columns 0 and 2 carry only a box and an icon.
        return QString();
    case Qt::CheckStateRole:
        if (column == 0)
            return action->state == 1 ? Qt::Checked : Qt::Unchecked;
        break;
    case Qt::DecorationRole:
        if (column == 2)
            return OperationIcon(action->actionType);
        break;
    case Qt::UserRole:
        if (column == 0)
            return QVariant::fromValue(static_cast<void*>(action));
        break;
    default: break;
    }
    return QVariant();
}

bool SCA_DupActionModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 || !ActionAt(index.row()))
        return false;
    // Nothing is stored here: data goes on reading the old state until the receiver of the signal
    // writes it to the action.
    emit TickRequested(index, static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked ? 1 : 0);
    return true;
}

Qt::ItemFlags SCA_DupActionModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every column is flagged checkable, but a box appears only in column 0, the one for which
    // data answers the tick role.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

QVariant SCA_DupActionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 3)
        return QVariant();
    return section == 1 ? QString("Duplicate File") : section == 3 ? QString("Operation") : QString();
}
