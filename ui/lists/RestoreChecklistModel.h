#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

// The rows of a restore sheet: one text per candidate and a mark that a click turns on and off.
// Marked rows are drawn in red.
class RestoreChecklistModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // New rows, none marked.
    void setRows(const QStringList& texts);
    void toggle(int row);
    bool isMarked(int row) const { return m_marks.value(row, false); }
    QList<int> markedRows() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QStringList m_texts;
    QList<bool> m_marks;
};
