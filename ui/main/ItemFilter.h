#pragma once

#include "platform/FetchRequest.h"
#include "platform/Predicate.h"

#include <QList>
#include <QObject>

class QWidget;

// The one item filter and item order that every item list applies. The window narrows each
// quadrant with it and hands it the status bar's area for its pop-up buttons.
class ItemFilter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // What the user's filter lets through (a null predicate lets everything through).
    virtual Predicate userFilterPredicate() const = 0;
    virtual QList<SortDescriptor> sortDescriptors() const = 0;
    // Puts its sort, filter, time and delegated-to controls into the status bar's area.
    virtual void installStatusBarControls(QWidget* area) { Q_UNUSED(area); }
    // Resets every filter to show all items.
    virtual void clearFilters() {}

Q_SIGNALS:
    void filtersChanged();
    void sortDescriptorsChanged();
};
