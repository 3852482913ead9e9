#pragma once

#include "model/User.h"

#include <QAbstractTableModel>
#include <QList>

// The rows of the project members panel: one person per row, in the order of their full names,
// then of their e-mail addresses (compared without regard to case, as the user's language sorts).
// The first column is the "inviteState" check box, on for members and pending invitees; the
// second shows the avatar and the label the "CollaboratorTransformer" gives the person. The check
// box changes nothing by itself: a click (or the space bar) on it is reported, and the box shows
// the row's `invited` mark again when it is drawn next.
class CollaboratorTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { InviteStateColumn, NameColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    const QList<User>& rows() const { return m_rows; }
    // Replaces the rows, sorted, with one model reset.
    void setRows(QList<User> rows);
    static void sortRows(QList<User>& rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void inviteStateClicked(int row);

private:
    QList<User> m_rows;
};
