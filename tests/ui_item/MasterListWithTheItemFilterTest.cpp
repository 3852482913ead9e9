/*
 * Runs the master list's data source against the real item filter and checks the rows it produces.
 * The test connects the two itself: each filter signal hands over a new predicate or order and
 * then rebuilds the rows. Projects and tasks are created first, then the filter, then the list.
 * From there the test drives the search field, slider, defaults and premade pop-up and reads the
 * rows after each step. The steps build on one another, so their order matters.
 */
#include "FilterFixture.h"

#include "model/TODOList.h"
#include "platform/widgets/DoubleSlider.h"
#include "support/WindowStateStandIn.h"
#include "ui/lists/DateRangeSliderView.h"
#include "ui/lists/MasterListDataSource.h"

#include <QComboBox>

namespace {

using namespace std::chrono_literals;

// The master list's rows following the program's item filter as the master list's view has them
// follow it: a new predicate or order is handed over and the rows are built anew.
class MasterListWithTheItemFilterTest : public FilterFixture
{
protected:
    TODOList* project(const QString& name)
    {
        TODOList* made = document->newProject();
        made->setName(name);
        window.projects.append(made);
        return made;
    }

    TODOItem* task(TODOList* in, const QString& name, int lastChangedDaysAgo)
    {
        TODOItem* made = document->newItemForProject(in, name);
        made->setState(0);
        // The filter's time range looks at the last change after a reset, so the age in days
        // decides whether the slider keeps the task.
        made->setLastModifiedTimestamp(double(clock.now().addDays(-lastChangedDaysAgo).toSecsSinceEpoch()));
        return made;
    }

    void followTheFilter()
    {
        list = std::make_unique<MasterListDataSource>(context, window, *defaults, clock);
        // Setting the data for the mode already in use rebuilds the rows without switching the
        // view.
        const auto rebuild = [this] { list->setDataForMode(list->viewMode()); };
        // The list is the context object of both connections, so they end when it is destroyed and
        // the lambdas never use a dead list.
        QObject::connect(filter.get(), &ItemFilter::filtersChanged, list.get(), [this, rebuild] {
            list->setCustomFilterPredicate(filter->userFilterPredicate());
            rebuild();
        });
        QObject::connect(filter.get(), &ItemFilter::sortDescriptorsChanged, list.get(), [this, rebuild] {
            list->setCustomSortDescriptors(filter->sortDescriptors());
            rebuild();
        });
        // The signals report later changes only, so the predicate and order the filter already has
        // are handed over by hand before the view mode is set.
        list->setCustomFilterPredicate(filter->userFilterPredicate());
        list->setCustomSortDescriptors(filter->sortDescriptors());
        list->setViewMode(MasterListDataSource::AllQuadrants);
    }

    QStringList rows() const
    {
        QStringList names;
        for (const ManagedObject* row : list->arrangedObjects()) {
            const QString name = row->value(QStringLiteral("name")).toString();
            // The brackets let a test tell project rows from tasks, so grouping shows in a plain
            // list of names.
            names.append(MasterListDataSource::isProjectRow(row) ? QStringLiteral("[%1]").arg(name) : name);
        }
        return names;
    }

    void pickPremadeFilter(const QString& title)
    {
        QComboBox* popUp = filter->view().premadeFilter();
        const int target = popUp->findText(title);
        ASSERT_GE(target, 0) << title.toStdString();
        // The direction is worked out anew before each key. The loop ends only on reaching the
        // target, and the entries in between are selected on the way.
        while (popUp->currentIndex() != target)
            QTest::keyClick(popUp, popUp->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }

    WindowStateStandIn window;
    std::unique_ptr<MasterListDataSource> list;
};

TEST_F(MasterListWithTheItemFilterTest, TheRowsFollowTheSearchTextTheSliderTheOrderAndThePremadeFilters)
{
    TODOList* home = project(QStringLiteral("Home"));
    TODOList* work = project(QStringLiteral("Work"));
    task(home, QStringLiteral("paint the fence"), 400);
    task(home, QStringLiteral("water the plants"), 2)->setDueDate(clock.now());
    // This task has state 1 and the trashed memo state 2. Neither may appear below, since the
    // reset filter shows open items.
    task(home, QStringLiteral("old chore"), 30)->setState(1);
    task(work, QStringLiteral("write the report"), 0)->setDueDate(clock.now().addDays(1));
    task(work, QStringLiteral("trashed memo"), 0)->setState(2);
    makeFilter();
    filter->reset(); // open items, the time range on the last change
    showWindow();
    followTheFilter();
    defaults->setValue(ItemFilter::kItemSortingState, 1); // by title
    EXPECT_EQ(rows(), (QStringList{"paint the fence", "water the plants", "write the report"}));

    searchField->setFocus();
    QTest::keyClicks(searchField, QStringLiteral("PLANT"));
    // The typed text takes effect after a delay, which passes on the test's scheduler instead of
    // in real time. "PLANT" finds "plants", so case does not matter.
    scheduler.advance(200ms);
    EXPECT_EQ(rows(), QStringList{"water the plants"});
    searchField->clear();
    // Applies the cleared text directly, without waiting for the delay.
    filter->updateSearchField();
    EXPECT_EQ(rows().size(), 3);

    // One stop of the low knob: changed within the last year.
    DoubleSlider* slider = filter->view().dateRangeSlider()->slider();
    slider->setFocus(Qt::TabFocusReason);
    QTest::keyClick(slider, Qt::Key_Right);
    // The fence was last changed 400 days ago and drops out; the other two changed 2 and 0 days
    // ago.
    EXPECT_EQ(rows(), (QStringList{"water the plants", "write the report"}));

    pickPremadeFilter(QStringLiteral("Due Today or Tomorrow"));
    EXPECT_EQ(slider->lowValue(), 15);
    EXPECT_EQ(slider->highValue(), 16);
    list->setGroupByProject(true);
    // The tasks are due now and one day later, which fits the two days the filter names. The fence
    // has no due date and stays hidden.
    EXPECT_EQ(rows(), (QStringList{"[Home]", "water the plants", "[Work]", "write the report"}));

    pickPremadeFilter(QStringLiteral("No Filter"));
    // Grouping and the title order survive the change of filter, because neither belongs to it.
    // The fence returns, while the completed and trashed tasks stay out.
    EXPECT_EQ(rows(), (QStringList{"[Home]", "paint the fence", "water the plants", "[Work]", "write the report"}));
}

} // namespace
