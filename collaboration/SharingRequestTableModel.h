#pragma once

#include "collaboration/SharingRequest.h"

#include <QAbstractTableModel>
#include <QList>

// The rows of the pending sharing requests panel: one invitation per row, in the order the server
// listed them. The columns of the two answers are identified by their status texts ("accepted",
// "rejected"); such a cell is on exactly when its row's status is that text.
class SharingRequestTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ProjectColumn, SourceColumn, AcceptedColumn, RejectedColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // The status text a column stands for; empty for the columns of texts.
    static QString statusOfColumn(int column);

    const QList<SharingRequest>& requests() const { return m_requests; }
    void setRequests(const QList<SharingRequest>& requests);
    void removeAll() { setRequests({}); }
    // Sets the status of the listed request equal to `request`, in place.
    void setStatus(const SharingRequest& request, const QString& status);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<SharingRequest> m_requests;
};
