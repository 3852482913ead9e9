/*
 * Presents a list of sharing requests as a flat table with two text columns and two check box
 * columns. The boxes are not stored: data() derives them from the status of the row's request each
 * time. The model overrides neither flags() nor setData(), so a click changes nothing by itself,
 * and a new status reaches the table through setStatus() or a whole new list.
 */
#include "collaboration/SharingRequestTableModel.h"

QString SharingRequestTableModel::statusOfColumn(int column)
{
    switch (column) {
    case AcceptedColumn:
        return SharingRequest::kStatusAccepted;
    case RejectedColumn:
        return SharingRequest::kStatusRejected;
    default:
        return QString();
    }
}

void SharingRequestTableModel::setRequests(const QList<SharingRequest>& requests)
{
    beginResetModel();
    m_requests = requests;
    endResetModel();
}

void SharingRequestTableModel::setStatus(const SharingRequest& request, const QString& status)
{
    for (int row = 0; row < m_requests.size(); ++row) {
        if (!m_requests.at(row).isEqual(request))
            continue;
        // Writing through operator[] detaches the list from copies that share its data, so the
        // caller's list from setRequests() keeps its old status.
        m_requests[row].status = status;
        Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
        return;
    }
}

int SharingRequestTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells in a flat table have no children.
    return parent.isValid() ? 0 : int(m_requests.size());
}

int SharingRequestTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SharingRequestTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_requests.size())
        return QVariant();
    const SharingRequest& request = m_requests.at(index.row());
    const QString columnStatus = statusOfColumn(index.column());
    if (!columnStatus.isEmpty()) {
        // A row with status "init" shows both boxes off, and "accepted" turns on only the first.
        if (role == Qt::CheckStateRole)
            return request.status == columnStatus ? Qt::Checked : Qt::Unchecked;
        // A box has no text of its own, so the column title serves as its spoken name and tooltip.
        if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return headerData(index.column(), Qt::Horizontal, Qt::DisplayRole);
        return QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    return index.column() == ProjectColumn ? request.projectName : request.sourceUsername;
}

QVariant SharingRequestTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ProjectColumn:
        return tr("Project");
    case SourceColumn:
        return tr("Shared by");
    case AcceptedColumn:
        return tr("Accept");
    case RejectedColumn:
        return tr("Decline");
    default:
        return QVariant();
    }
}
