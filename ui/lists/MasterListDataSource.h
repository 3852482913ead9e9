#pragma once

#include "platform/widgets/ArrayController.h"

#include <QStringList>

class Clock;
class MainWindowState;
class ObjectContext;
class UserDefaults;

// The rows of the master list: the items of all projects in one of eight modes, either as one list
// or grouped, each project's items under a header row that is the project itself.
//
// The rows are built from the store at each change of the mode or of the grouping and whenever the
// view asks (setDataForMode): the items of the mode are gathered per project (DataHelper), taken in
// the order the project list shows its projects (a project it hides adds nothing), narrowed by the
// item filter's predicate and put in the item filter's order: each project's items on their own
// when grouped, all items together otherwise. A header row is shown only above at least one item.
// Items that were selected and are still rows stay selected; header rows never are.
//
// A new filter predicate or order is only kept until the next rebuild. In between, a
// rearrangement (rearrangeObjects) applies the kept predicate to the rows there are, header rows
// always passing it.
class MasterListDataSource : public ArrayController
{
    Q_OBJECT
public:
    enum Mode { Overdue, Today, ThisWeek, AllQuadrants, Quadrant1, Quadrant2, Quadrant3, Quadrant4 };
    static constexpr int kModeCount = 8;
    // The modes' titles, by mode.
    static const QStringList& modeTitles();
    // Whether the list starts grouped (a boolean user default).
    static inline const QString kMasterGroupByProject = QStringLiteral("kMasterGroupByProject");

    // The window gives the projects in the project list's order; the clock tells what today is.
    MasterListDataSource(ObjectContext* context, const MainWindowState& window, const UserDefaults& defaults,
                         const Clock& clock, QObject* parent = nullptr);

    int viewMode() const { return m_mode; }
    void setViewMode(int mode);
    bool groupByProject() const { return m_groupByProject; }
    void setGroupByProject(bool group);

    // The item filter's predicate (a null predicate for none) and order, kept for the next rebuild.
    // The kept predicate lets header rows through.
    const Predicate& customFilterPredicate() const { return m_customFilterPredicate; }
    void setCustomFilterPredicate(const Predicate& predicate);
    const QList<SortDescriptor>& customSortDescriptors() const { return m_customSortDescriptors; }
    void setCustomSortDescriptors(const QList<SortDescriptor>& descriptors);

    // Builds the rows of a mode anew.
    void setDataForMode(int mode);
    // The items that pass the kept predicate, in the kept order.
    Objects filteringAndSortingItems(const Objects& items) const;

    // A header row: the project whose items follow it.
    static bool isProjectRow(const ManagedObject* row);

private:
    ObjectContext* m_context;
    const MainWindowState& m_window;
    const Clock& m_clock;
    int m_mode = Overdue;
    bool m_groupByProject = false;
    Predicate m_itemFilterPredicate; // as given, for items
    Predicate m_customFilterPredicate;
    QList<SortDescriptor> m_customSortDescriptors;
};
