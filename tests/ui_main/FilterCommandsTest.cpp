// The item filter on the window's lists: each quadrant and the inbox count follow a filter change,
// the other views draw anew; the commands that clear filters, the completion commands, the delayed
// update and the find command. The order is walked in the window's command journeys.
#include "tests/ui_main/ScriptedFilter.h"
#include "tests/ui_main/WindowPartsFixture.h"
#include "tests/shell/WindowMenus.h"

#include <QApplication>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Starts the window with a filter the test drives itself and reads back what the lists then show.
class FilterCommandsTest : public WindowPartsFixture
{
protected:
    // The filter is built by the window's own start through this factory, so `filter` is null
    // until then. Projects, items and stored defaults are added before this call, so that the
    // first drawing already includes them.
    void startWithFilter()
    {
        MainWindowParts withFilter = parts();
        withFilter.itemFilter = [this](MainWindowController&) { return filter = new ScriptedFilter(defaults); };
        startAndFinish(withFilter);
    }

    QStringList listed(int quadrant) const
    {
        QStringList names;
        for (ManagedObject* object : window->controllerForQuadrant(quadrant)->arrangedObjects())
            names.append(static_cast<TODOItem*>(object)->name());
        return names;
    }
    // The inbox is the first row of the choices table. Its text carries the count in brackets, and
    // no brackets at all when nothing is left to count.
    QString inboxRow() const
    {
        return window->choicesTableViewController().tableView()->model()->index(0, 0).data().toString();
    }

    ScriptedFilter* filter = nullptr;
};

TEST_F(FilterCommandsTest, AFilterChangeReachesEachQuadrantTheInboxCountAndTheOtherViews)
{
    // The fourth argument of item() is the state, and 2 is trashed. The trashed inbox item matches
    // "milk" as well, so counting it by mistake would give 3 instead of 2 now and 2 instead of 1
    // after the search.
    TODOList* home = addProject(QStringLiteral("Home"));
    item(home, QStringLiteral("milk"), 2);
    item(home, QStringLiteral("bread"), 0);
    item(nullptr, QStringLiteral("milk the cow"));
    item(nullptr, QStringLiteral("call"));
    item(nullptr, QStringLiteral("milk, trashed"), 0, 2);
    startWithFilter();
    EXPECT_EQ(inboxRow(), QStringLiteral("Inbox (2)"));
    // Two of the views that follow the filter have been shown, which made them; the other two are
    // made when they are first shown, and read the filter then.
    window->showView(MainWindowController::GlobalGanttView);
    // With a project selected, calendar mode shows that project's calendar and not the global one,
    // which therefore stays unmade until the last check.
    window->selectProject(home);
    window->showTotalViewType(MainWindowController::CalendarMode);
    window->showTotalViewType(MainWindowController::QuadrantsMode);
    const CentreSlot made[] = {CentreSlot::GlobalGantt, CentreSlot::ProjectCalendar};
    std::map<CentreSlot, int> refreshed;
    // Showing a view may refresh it too, so the counts up to here are the baseline.
    for (CentreSlot slot : made)
        refreshed[slot] = views.at(slot)->refreshed;

    filter->search(QStringLiteral("milk"));
    EXPECT_EQ(listed(2), QStringList{"milk"});
    EXPECT_TRUE(listed(0).isEmpty());
    EXPECT_EQ(inboxRow(), QStringLiteral("Inbox (1)"));

    filter->search(QStringLiteral("nothing matches"));
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        EXPECT_TRUE(listed(quadrant).isEmpty()) << quadrant;
    EXPECT_EQ(inboxRow(), QStringLiteral("Inbox"));
    // Two searches ran since the baseline, so exactly two more refreshes are due: a change that is
    // missed or handled twice fails here.
    for (CentreSlot slot : made)
        EXPECT_EQ(views.at(slot)->refreshed, refreshed[slot] + 2) << int(slot);
    for (CentreSlot slot : {CentreSlot::ProjectGantt, CentreSlot::GlobalCalendar})
        EXPECT_EQ(views.count(slot), 0u) << int(slot) << " made by a filter change";
}

TEST_F(FilterCommandsTest, TheViewMenuClearsTheFiltersAndStoresTheStatus)
{
    TODOList* home = addProject(QStringLiteral("Home"));
    item(home, QStringLiteral("open"), 1);
    item(home, QStringLiteral("done"), 1, 1);
    item(home, QStringLiteral("trashed"), 1, 2);
    // Status 1, open items only, has to be stored before the start for the filter to begin with
    // it.
    defaults.setValue(ItemFilter::kItemFilterState, 1);
    startWithFilter();
    activate();
    filter->search(QStringLiteral("open"));
    EXPECT_EQ(listed(1), QStringList{"open"});

    shelltest::chooseFromMenuBar(*window, QStringLiteral("viewMenu"), QStringLiteral("clearFiltersAction"));
    EXPECT_EQ(filter->calls, QStringList{"reset"});
    EXPECT_TRUE(filter->searchText.isEmpty());
    EXPECT_EQ(listed(1), QStringList{"open"}); // the cleared filter: open items

    // The stored status and an item's state are different scales: status 2 lists the items in
    // state 1 (done), while the trashed item, in state 2, is not listed.
    shelltest::chooseFromMenuBar(*window, QStringLiteral("viewMenu"), QStringLiteral("showFinishedItemsOnlyAction"));
    EXPECT_EQ(defaults.integerValue(ItemFilter::kItemFilterState), 2);
    EXPECT_EQ(listed(1), QStringList{"done"});
    shelltest::chooseFromMenuBar(*window, QStringLiteral("viewMenu"), QStringLiteral("showUnfinishedItemsOnlyAction"));
    EXPECT_EQ(listed(1), QStringList{"open"});
}

TEST_F(FilterCommandsTest, CtrlFAndTheEditMenusFindOpenTheFilterAtTheSearchField)
{
    startWithFilter();
    activate();
    // The key goes to the widget that has the focus, as a user's would, and reaches the command
    // from there. The assertion stops the test before a click on a null widget.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(filter->calls, QStringList{"show at searchField"});
    // Emptied so that the menu's call is checked alone and not together with the one from the
    // keyboard.
    filter->calls.clear();
    shelltest::chooseFromMenuBar(*window, QStringLiteral("editMenu"), QStringLiteral("findAction"));
    EXPECT_EQ(filter->calls, QStringList{"show at searchField"});
}

} // namespace
