/*
 * Keeps a sorted copy of the people in m_rows and answers a view's questions about it cell by
 * cell. setRows sorts before it swaps the list in, so the row numbers that data reads and
 * inviteStateClicked reports refer to the sorted order in rows(), not to the caller's list. A
 * click on a check box arrives through setData, which only passes it on as a signal; a new state
 * shows once setRows brings changed users.
 */
#include "collaboration/CollaboratorTableModel.h"

#include "platform/widgets/ValueTransformerRegistry.h"

#include <algorithm>

namespace {

int compareWithoutCase(const QString& a, const QString& b)
{
    // Both sides are folded first, so "Anna" and "anna" compare as 0 and sortRows goes on to the
    // e-mail.
    return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
}

} // namespace

void CollaboratorTableModel::setRows(QList<User> rows)
{
    sortRows(rows);
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void CollaboratorTableModel::sortRows(QList<User>& rows)
{
    // Stable, so people equal in both name and e-mail keep the order they came in.
    std::stable_sort(rows.begin(), rows.end(), [](const User& a, const User& b) {
        if (const int byName = compareWithoutCase(a.fullName, b.fullName); byName != 0)
            return byName < 0;
        return compareWithoutCase(a.email, b.email) < 0;
    });
}

int CollaboratorTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CollaboratorTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CollaboratorTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const User& user = m_rows.at(index.row());
    if (index.column() == InviteStateColumn) {
        if (role == Qt::CheckStateRole)
            return user.invited ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole)
            return user.invited ? tr("Member or invited") : tr("Not invited");
        // Other roles stay empty here, so no text is drawn beside the box.
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return ValueTransformerRegistry::shared().transformedValue(QStringLiteral("CollaboratorTransformer"),
                                                                   QVariant::fromValue(user));
    case Qt::DecorationRole:
        return ValueTransformerRegistry::shared().transformedValue(QStringLiteral("EmailToAvatarTransformer"), user.email);
    case Qt::ToolTipRole:
        return user.email;
    default:
        return {};
    }
}

Qt::ItemFlags CollaboratorTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Without this flag the standard delegate ignores clicks on the box and setData is not
    // reached.
    if (index.isValid() && index.column() == InviteStateColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool CollaboratorTableModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (role == Qt::CheckStateRole && index.isValid() && index.column() == InviteStateColumn
        && index.row() < m_rows.size())
        Q_EMIT inviteStateClicked(index.row());
    // False tells the view that the model took no value, whatever it offered.
    return false;
}

QVariant CollaboratorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == NameColumn ? tr("Name") : QVariant();
}
