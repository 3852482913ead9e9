#include "support/TextPrinting.h"

#include "model/DocumentFixture.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"
#include "support/WindowStateStandIn.h"
#include "ui/lists/DataHelper.h"
#include "ui/lists/MasterListDataSource.h"

#include <memory>

namespace {

class MasterListDataSourceTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // Thursday 28 March 2024, noon in Berlin; the clocks go forward on Sunday the 31st.
        setNow(QDateTime(QDate(2024, 3, 28), QTime(12, 0)));
        alpha = project(QStringLiteral("Alpha"));
        beta = project(QStringLiteral("Beta"));
    }

    // Moves the clock by the difference in whole seconds. The date and time are taken in the
    // machine's time zone.
    void setNow(const QDateTime& local)
    {
        clock.advanceSeconds(double(local.toSecsSinceEpoch() - clock.now().toSecsSinceEpoch()));
    }

    // Also appends the project to the window's list, without which it would give no rows. The
    // order of the calls is thus the order of the projects, Alpha before Beta.
    TODOList* project(const QString& name)
    {
        TODOList* project = document->newProject();
        project->setName(name);
        window.projects.append(project);
        return project;
    }

    // Quadrants count from 0 here: an item made with 1 turns up in the mode Quadrant2.
    TODOItem* item(TODOList* project, const QString& name, int quadrant = 0)
    {
        return document->newItemForProject(project, name, quadrant);
    }

    // Counts calendar days from the same 28 March that SetUp puts on the clock, so the two dates
    // must change together. The time is a wall-clock time on that day.
    TODOItem* dueItem(TODOList* project, const QString& name, int daysFromToday, QTime at)
    {
        TODOItem* made = item(project, name);
        made->setDueDate(QDateTime(QDate(2024, 3, 28).addDays(daysFromToday), at));
        return made;
    }

    // Has to run before rows() or a use of list, which is null until then. Settings meant to hold
    // from the start go into defaults before the call.
    MasterListDataSource& makeList()
    {
        list = std::make_unique<MasterListDataSource>(context, window, defaults, clock);
        return *list;
    }

    // The rows: item names, header rows as "[project]".
    QStringList rows() const
    {
        QStringList names;
        for (const ManagedObject* row : list->arrangedObjects())
            names.append(MasterListDataSource::isProjectRow(row) ? QStringLiteral("[%1]").arg(row->value(QStringLiteral("name")).toString())
                                                                 : row->value(QStringLiteral("name")).toString());
        return names;
    }

    static SortDescriptor byName()
    {
        SortDescriptor sort;
        sort.key = QStringLiteral("name");
        return sort;
    }

    // The item filter's base condition: neither trashed nor deleted.
    static Predicate notInTrash()
    {
        const Predicate::Key state = Predicate::key(QStringLiteral("state"));
        return state != 2 && state != 3;
    }

    UserDefaults defaults{folder.file(QStringLiteral("defaults.ini"))};
    ManualClock clock;
    WindowStateStandIn window;
    TODOList* alpha = nullptr;
    TODOList* beta = nullptr;
    // Declared last so that it is destroyed before the defaults, clock and window it was built
    // with.
    std::unique_ptr<MasterListDataSource> list;
};

TEST_F(MasterListDataSourceTest, EachModeTakesItsItemsOnCalendarDays)
{
    // The clock stands at noon, so this is overdue after only about twelve hours, because its day
    // is over. The next item's time has passed too, yet it belongs to today.
    dueItem(alpha, QStringLiteral("late last night"), -1, QTime(23, 59));
    dueItem(alpha, QStringLiteral("early today"), 0, QTime(0, 30));
    dueItem(alpha, QStringLiteral("tonight"), 0, QTime(21, 0));
    dueItem(alpha, QStringLiteral("tomorrow"), 1, QTime(0, 0));
    // Past the change to summer time: the sixth day after today is in, the seventh is not.
    dueItem(alpha, QStringLiteral("day six"), 6, QTime(23, 30));
    // This is 00:30 on 4 April. Counting seven times 24 hours from midnight on 28 March would end
    // at 01:00 that day, because the change to summer time skips an hour, and would wrongly let
    // this item in.
    dueItem(alpha, QStringLiteral("day seven"), 7, QTime(0, 30));
    item(alpha, QStringLiteral("undated second quadrant"), 1);
    item(beta, QStringLiteral("undated fourth quadrant"), 3);
    // Completed, but with no predicate set its state does not matter, so it appears among the
    // overdue items.
    TODOItem* completed = dueItem(beta, QStringLiteral("completed last week"), -7, QTime(9, 0));
    completed->setState(1);
    // Due today but without a project, so it is missing from the expected rows of every mode
    // below.
    document->newItemForProject(nullptr, QStringLiteral("inbox, due today"))->setDueDate(clock.now());
    makeList();

    // The dated modes come soonest first within a project, projects in the project list's order;
    // the others in no defined order.
    struct Case
    {
        int mode;
        QStringList names;
        bool ordered;
    };
    // In the first case the item of last week comes second despite its earlier date: it is in
    // Beta, and the projects' order goes before the dates.
    const Case cases[] = {
        {MasterListDataSource::Overdue, {"late last night", "completed last week"}, true},
        {MasterListDataSource::Today, {"early today", "tonight"}, true},
        {MasterListDataSource::ThisWeek, {"early today", "tonight", "tomorrow", "day six"}, true},
        {MasterListDataSource::AllQuadrants,
         {"completed last week", "day seven", "day six", "early today", "late last night", "tomorrow", "tonight",
          "undated fourth quadrant", "undated second quadrant"},
         false},
        {MasterListDataSource::Quadrant2, {"undated second quadrant"}, true},
        {MasterListDataSource::Quadrant4, {"undated fourth quadrant"}, true},
        {MasterListDataSource::Quadrant3, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MasterListDataSource::modeTitles().at(c.mode).toStdString());
        list->setViewMode(c.mode);
        EXPECT_EQ(list->viewMode(), c.mode);
        QStringList shown = rows();
        // Sorting makes the comparison independent of the order, so the expected names of such a
        // case must be written alphabetically.
        if (!c.ordered)
            shown.sort();
        EXPECT_EQ(shown, c.names);
    }
}

TEST_F(MasterListDataSourceTest, OnlyProjectsTheProjectListShowsAndThatAreActiveGiveRows)
{
    TODOList* hidden = project(QStringLiteral("Hidden by the project list"));
    // The project remains in the document; only the window's list no longer has it.
    window.projects.removeAll(hidden);
    TODOList* left = project(QStringLiteral("Left"));
    // Left is still in the window's list, so its state alone must keep it out.
    left->setState(2);
    TODOList* empty = project(QStringLiteral("Nothing in quadrant 1"));
    item(alpha, QStringLiteral("a1"));
    item(beta, QStringLiteral("b1"));
    item(hidden, QStringLiteral("hidden item"));
    item(left, QStringLiteral("item of a left project"));
    // Nothing of this project qualifies for quadrant 1, so it must not get a header row either.
    item(empty, QStringLiteral("second quadrant item"), 1);
    // The project list shows Beta first.
    window.projects.move(window.projects.indexOf(beta), 0);
    // Set before makeList(), since the new list is expected to start with the stored grouping.
    defaults.setValue(MasterListDataSource::kMasterGroupByProject, true);

    makeList().setViewMode(MasterListDataSource::Quadrant1);
    EXPECT_TRUE(list->groupByProject());
    EXPECT_EQ(rows(), (QStringList{"[Beta]", "b1", "[Alpha]", "a1"}));
    list->setGroupByProject(false);
    // Without headers the items still follow the projects' order, so b1 stays first.
    EXPECT_EQ(rows(), (QStringList{"b1", "a1"}));
    // Five projects exist, and the one with state 2 is left out. The hidden one counts, since this
    // query does not go by the window's list.
    EXPECT_EQ(DataHelper::getTODOLists(context).size(), 4); // all but the left project
}

TEST_F(MasterListDataSourceTest, TheFilterAndTheOrderApplyPerProjectWhenGroupedAndToAllOtherwise)
{
    item(alpha, QStringLiteral("delta"));
    item(alpha, QStringLiteral("alpha"));
    item(alpha, QStringLiteral("trashed"))->setState(2);
    item(beta, QStringLiteral("charlie"));
    item(beta, QStringLiteral("bravo"))->setState(1);
    item(beta, QStringLiteral("deleted"))->setState(3);
    TODOList* gone = project(QStringLiteral("Only trash"));
    item(gone, QStringLiteral("trashed too"))->setState(2);
    makeList();
    // Predicate and order are set before the mode, whose rebuild then applies them.
    list->setCustomFilterPredicate(notInTrash());
    list->setCustomSortDescriptors({byName()});
    list->setViewMode(MasterListDataSource::AllQuadrants);

    list->setGroupByProject(true);
    // The third project has nothing but a trashed item, so the filter leaves it without a header.
    // The names are in order within each project, not across them.
    EXPECT_EQ(rows(), (QStringList{"[Alpha]", "alpha", "delta", "[Beta]", "bravo", "charlie"}));
    list->setGroupByProject(false);
    EXPECT_EQ(rows(), (QStringList{"alpha", "bravo", "charlie", "delta"}));

    // A new predicate or order alone changes nothing until the next rebuild.
    list->setCustomFilterPredicate(notInTrash() && Predicate::key(QStringLiteral("state")) != 1);
    SortDescriptor backwards = byName();
    backwards.ascending = false;
    list->setCustomSortDescriptors({backwards});
    EXPECT_EQ(rows(), (QStringList{"alpha", "bravo", "charlie", "delta"}));
    list->setViewMode(MasterListDataSource::Quadrant1);
    // Every item here is in the first quadrant, so the changed rows come from the new predicate,
    // which drops bravo, and from the reversed order.
    EXPECT_EQ(rows(), (QStringList{"delta", "charlie", "alpha"}));

    // Between rebuilds a rearrangement applies the kept predicate to the rows there are; header
    // rows always pass it.
    list->setGroupByProject(true);
    EXPECT_EQ(rows(), (QStringList{"[Alpha]", "delta", "alpha", "[Beta]", "charlie"}));
    // Row 4 is charlie, after two headers and the two items of Alpha. Its new state fails the kept
    // predicate.
    static_cast<TODOItem*>(list->objectAt(4))->setState(1);
    list->rearrangeObjects();
    // Beta keeps its header with no item below it: rearranging filters the existing rows and does
    // not decide anew which projects get one.
    EXPECT_EQ(rows(), (QStringList{"[Alpha]", "delta", "alpha", "[Beta]"}));

    // No predicate: every state shows.
    list->setCustomFilterPredicate(Predicate());
    list->setCustomSortDescriptors({});
    list->setGroupByProject(false);
    // Three items in Alpha, three in Beta and one in the third project; ungrouped, there are no
    // header rows to count.
    EXPECT_EQ(list->count(), 7);
}

TEST_F(MasterListDataSourceTest, SelectedItemsThatStillQualifyStaySelectedAcrossRebuilds)
{
    TODOItem* kept = item(alpha, QStringLiteral("kept"));
    TODOItem* moved = item(alpha, QStringLiteral("moved to quadrant 2"));
    item(beta, QStringLiteral("other"));
    makeList().setCustomSortDescriptors({byName()});
    list->setGroupByProject(true);
    list->setViewMode(MasterListDataSource::Quadrant1);
    ASSERT_EQ(rows(), (QStringList{"[Alpha]", "kept", "moved to quadrant 2", "[Beta]", "other"}));
    // Selects the Alpha header and both of its items.
    list->setSelectionIndexes({0, 1, 2});

    moved->setQuadrant(1);
    // Rebuilds in the same mode. The moved item no longer qualifies and leaves the selection, and
    // the header is not selected again although its row is still there.
    list->setDataForMode(MasterListDataSource::Quadrant1);
    EXPECT_EQ(list->selectedObjects(), QList<ManagedObject*>{kept});
    list->setGroupByProject(false);
    EXPECT_EQ(list->selectedObjects(), QList<ManagedObject*>{kept});
    // The selection follows the object, not the row number: without the header, the kept item has
    // gone from row 1 to row 0.
    EXPECT_EQ(list->selectionIndexes(), QList<int>{0});
}

} // namespace
