/*
 * Keeps two parallel lists, the row texts and their marks, and serves both to a view. The marks
 * live here and not in the view's selection, so they stay when the selection is cleared.
 */
#include "ui/lists/RestoreChecklistModel.h"

#include <QColor>

void RestoreChecklistModel::setRows(const QStringList& texts)
{
    beginResetModel();
    m_texts = texts;
    // One mark for each text: data() and toggle() use the same row number for both lists, so they
    // must stay the same length.
    m_marks = QList<bool>(texts.size(), false);
    endResetModel();
}

void RestoreChecklistModel::toggle(int row)
{
    // A row outside the list, such as the -1 of an invalid index, changes nothing.
    if (row < 0 || row >= m_marks.size())
        return;
    m_marks[row] = !m_marks[row];
    Q_EMIT dataChanged(index(row), index(row));
}

QList<int> RestoreChecklistModel::markedRows() const
{
    // Ascending row order, whatever order the rows were marked in.
    QList<int> rows;
    for (int row = 0; row < m_marks.size(); ++row)
        if (m_marks[row])
            rows.append(row);
    return rows;
}

int RestoreChecklistModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is itself a row and has no children.
    return parent.isValid() ? 0 : int(m_texts.size());
}

QVariant RestoreChecklistModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_texts.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_texts[index.row()];
    case Qt::ForegroundRole:
        return m_marks[index.row()] ? QVariant(QColor(Qt::red)) : QVariant();
    case Qt::AccessibleDescriptionRole:
        return m_marks[index.row()] ? QStringLiteral("marked for restoring") : QString();
    default:
        return {};
    }
}
