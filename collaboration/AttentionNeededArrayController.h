#pragma once

#include "platform/ObjectHandle.h"

#include <QAbstractListModel>
#include <QList>

class TODOItem;

// The attention-needed list as it is shown: the listed items without unnamed, trashed or deleted
// ones, starred items first and then the most recently changed, with the selected row. The rows
// are rearranged only when asked to (rearrangeObjects), so a row stays where it is while it is
// looked at. The dock badge and the main window's counter read count(). A deleted item stays in
// memory while listed and leaves the content at the next rearrange.
class AttentionNeededArrayController : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(qsizetype count READ count NOTIFY countChanged)
public:
    enum Role { ItemRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    // The counter's text: the count, or ">99" from 100 on.
    static QString counterText(qint64 count);

    void addObjects(const QList<TODOItem*>& items);
    // Inserts at a row of the shown list (and in front of the content), until the next rearrange.
    void insertObjectAtArrangedObjectIndex(TODOItem* item, qsizetype index);
    void removeObject(TODOItem* item);
    void removeObjects(const QList<TODOItem*>& items);
    // Applies the filter and the order to the content again.
    void rearrangeObjects();

    QList<TODOItem*> arrangedObjects() const;
    qsizetype count() const { return m_arranged.size(); }

    // The selected items among the shown ones, in their shown order.
    QList<TODOItem*> selectedObjects() const;
    // Selects the row; false, and nothing selected, for a row that is not shown.
    bool setSelectionIndex(qsizetype row);
    bool setSelectedObjects(const QList<TODOItem*>& items);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void countChanged(qsizetype count);
    void selectionChanged();

private:
    static bool isShown(const TODOItem* item);
    void setArranged(const QList<TODOItem*>& arranged);

    QList<ObjectHandle<TODOItem>> m_content;
    QList<ObjectHandle<TODOItem>> m_arranged;
    QList<ObjectHandle<TODOItem>> m_selection;
};
