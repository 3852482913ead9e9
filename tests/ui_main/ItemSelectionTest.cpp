// Selecting an item: in its quadrant, clearing only the filters that hide it and only when allowed;
// in the inbox; by server id, fetching what the store lacks; and the quadrant operations beside it.
#include "tests/ui_main/ScriptedFilter.h"
#include "tests/ui_main/WindowPartsFixture.h"

#include "model/Utils.h"
#include "ui/main/ItemPanel.h"

using namespace std::chrono_literals;

namespace {

// Takes the place of the item panel and records each overridden call, so a test can compare what
// was opened and in which order. Widget anchors are kept as plain pointers, null included, and
// serve only for comparison.
class CollaboratorMenus : public ItemPanelStandIn
{
public:
    void showMenuWithAllCollaborators(QWidget* anchor) override { anchors.append(anchor); }
    void showImagesWindow(QWidget* anchor) override { iconAnchors.append(anchor); }
    void openResourceURLForItem(TODOItem& item) override { openedLinks.append(item.name()); }
    // Keeps the latest controller only: a test reads it after a quadrant change to see which list
    // the panel follows now.
    void setRepresentedController(ArrayController* controller) override { represented = controller; }
    ArrayController* represented = nullptr;
    QList<QWidget*> anchors;
    QList<QWidget*> iconAnchors;
    QStringList openedLinks; // the names of the items whose links were opened
};

class ItemSelectionTest : public WindowPartsFixture
{
protected:
    // Replaces two factories in a copy of the fixture's parts, then starts the window and runs its
    // queued start work. The lambdas store what they make in the fixture, which is how a test
    // reaches objects the window asked for. The panel's factory does not run during the start, so
    // menus is still null when this returns for the first time.
    MainWindowController& startWithFilter()
    {
        MainWindowParts withFilter = parts();
        // The filter gets the same defaults object as the window, so a status that a test writes
        // there is the one both of them read.
        withFilter.itemFilter = [this](MainWindowController&) { return filter = new ScriptedFilter(defaults); };
        withFilter.itemPanel = [this](MainWindowController&) {
            ++panelsMade;
            return menus = new CollaboratorMenus;
        };
        startAndFinish(withFilter);
        return *window;
    }

    // Which quadrants have a selection, by number.
    QList<int> quadrantsWithSelection() const
    {
        // The numbers come out in ascending order, so one comparison with {2} proves both that
        // quadrant 2 has a selection and that 0, 1 and 3 have none.
        QList<int> selected;
        for (int quadrant = 0; quadrant < 4; ++quadrant)
            if (!window->controllerForQuadrant(quadrant)->selectionIndexes().isEmpty())
                selected.append(quadrant);
        return selected;
    }

    ScriptedFilter* filter = nullptr;
    // Null until the panel's factory first runs. After a restart it keeps the address of the
    // earlier panel until the factory runs again, so check panelsMade before using it.
    CollaboratorMenus* menus = nullptr;
    // Counts over the whole test, across restarts; a test that restarts the window sets it back to
    // zero itself.
    int panelsMade = 0;
};

TEST_F(ItemSelectionTest, AnItemIsSelectedInItsQuadrantAndOnlyFiltersThatHideItAreClearedWhenAllowed)
{
    struct Case
    {
        const char* name;
        int state;
        const char* search;
        // The filter status written to the defaults before the call; statusAfter is what must be
        // there afterwards.
        int storedStatus;
        bool allowed;
        bool selected;
        // The calls the filter must receive during selectItem alone, in order.
        QStringList filterCalls;
        int statusAfter;
        const char* searchAfter;
    };
    // A filter is cleared only if it hides the item. With "zzz" the search goes but status 1
    // stays, since an item in state 0 passes it. The item in state 1 is hidden by status 1, so
    // there the status drops to 0. Both cases cost a single "reset".
    const Case cases[] = {
        {"Listed", 0, "", 1, true, true, {}, 1, ""},
        {"HiddenBySearch", 0, "zzz", 1, true, true, {"reset"}, 1, ""},
        {"CompletedWhileOpenOnly", 1, "", 1, true, true, {"reset"}, 0, ""},
        {"HiddenButNotAllowed", 0, "zzz", 1, false, false, {}, 1, "zzz"},
        // Trashed: shown nowhere, so the user's filters stay as they are.
        {"Trashed", 2, "zzz", 2, true, false, {}, 2, "zzz"},
    };
    TODOList* home = addProject(QStringLiteral("Home"));
    TODOList* work = addProject(QStringLiteral("Work"));
    item(home, QStringLiteral("other"), 0);
    startWithFilter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Items of earlier cases stay in quadrant 2 of the same project, so the row of the wanted
        // item differs from case to case.
        TODOItem* wanted = item(home, QStringLiteral("wanted %1").arg(c.name), 2, c.state);
        // Starting from another project makes selectItem switch projects by itself in every case.
        window->selectProject(work);
        defaults.setValue(ItemFilter::kItemFilterState, c.storedStatus);
        filter->search(QString::fromLatin1(c.search));
        window->enableQuadrant(0, {0}); // something selected elsewhere
        // Drops whatever the preparation above recorded, leaving just the calls that selectItem
        // causes.
        filter->calls.clear();

        EXPECT_EQ(window->selectItem(wanted, c.allowed), c.selected);
        EXPECT_EQ(filter->calls, c.filterCalls);
        EXPECT_EQ(defaults.integerValue(ItemFilter::kItemFilterState), c.statusAfter);
        EXPECT_EQ(filter->searchText, QLatin1String(c.searchAfter));
        // Checked before the refused cases leave the loop: the project changes to the item's own
        // even when the item itself cannot be selected.
        EXPECT_EQ(window->getSelectedProject(), home);
        if (!c.selected)
            continue;
        EXPECT_EQ(window->getSelectedItem(), wanted);
        EXPECT_EQ(window->activeQuadrant(), 2);
        EXPECT_EQ(quadrantsWithSelection(), QList<int>{2});
        EXPECT_EQ(quadrants->scrolledTo.first, 2);
        // The row is compared with the one scrolled to, not with a fixed number, because the
        // quadrant gains an item with each case.
        EXPECT_EQ(window->controllerForQuadrant(2)->selectionIndexes(), QList<int>{quadrants->scrolledTo.second});
    }
    // Refusing a selection is silent; the false result is the sole sign of it.
    EXPECT_EQ(alerts.shown.size(), 0);
    // No item: every quadrant's selection is cleared.
    EXPECT_FALSE(window->selectItem(nullptr, true));
    EXPECT_TRUE(quadrantsWithSelection().isEmpty());
    EXPECT_EQ(window->getSelectedItem(), nullptr);
}

TEST_F(ItemSelectionTest, AnInboxItemShowsTheInboxAndAProjectItemFromTheInboxShowsTheProjectView)
{
    TODOList* home = addProject(QStringLiteral("Home"));
    TODOItem* waiting = item(nullptr, QStringLiteral("waiting"));
    TODOItem* planned = item(home, QStringLiteral("planned"), 3);
    startWithFilter();
    // The cast is unchecked, so it holds only while the inbox slot is filled with a RecordingView.
    auto* inbox = static_cast<RecordingView*>(window->centreView(CentreSlot::Inbox));
    inbox->items = new ArrayController(inbox);
    // The inbox view gets its rows by hand, so the item has to be put here before it can be
    // selected.
    inbox->items->setContent({waiting});

    EXPECT_TRUE(window->selectItem(waiting));
    EXPECT_TRUE(window->isShowingInbox());
    EXPECT_EQ(window->getSelectedItem(), waiting);
    EXPECT_EQ(window->shownItem(), waiting);

    EXPECT_TRUE(window->selectItem(planned));
    EXPECT_TRUE(window->isShowingQuadrants());
    EXPECT_EQ(window->viewType(), MainWindowController::ProjectView);
    EXPECT_EQ(window->getSelectedItem(), planned);
}

TEST_F(ItemSelectionTest, ALinkToAnItemSelectsItFetchingItWhenNeededOrSaysWhyItCannot)
{
    goOnline();
    TODOList* home = addProject(QStringLiteral("Home"));
    // State 3 marks it deleted, yet it is still in the store under id 501. The lookup therefore
    // finds it and reports the deletion instead of asking the server.
    TODOItem* deleted = item(home, QStringLiteral("deleted"), 0, 3);
    deleted->setServerID(501);
    TODOItem* stored = item(home, QStringLiteral("stored"), 1);
    stored->setServerID(502);
    // This item exists on the server alone, and the server picks its id, so the id is read from
    // the seeded object.
    const qint64 onServer = server.items().seed(serverItem(home->id_(), QStringLiteral("fetched"))).value("id").toInteger();
    startWithFilter();

    EXPECT_TRUE(window->selectItemWithServerID(502, true));
    EXPECT_EQ(window->getSelectedItem(), stored);
    EXPECT_FALSE(window->selectItemWithServerID(501, true));
    EXPECT_EQ(alerts.messages(), QStringList{"The item was deleted"});
    // One for each of the two calls so far: the application is brought up for the deleted item as
    // well as for the one that was selected.
    EXPECT_EQ(shownApplication, 2);

    // Not in the store: fetched, then selected two seconds after it arrived.
    alerts.shown.clear();
    // False here means not selected yet: the fetch is still under way when the call returns.
    EXPECT_FALSE(window->selectItemWithServerID(onServer, true));
    EXPECT_EQ(window->statusBarMessage(), QStringLiteral("Syncing and searching for item..."));
    // The reply arrives in real time, while the delay after it passes only when the scheduler is
    // advanced. Waiting for the object first makes the next steps exact: 1900 ms is too early, and
    // 100 ms more completes the two seconds.
    ASSERT_TRUE(testsupport::waitUntil([&] { return TODOItem::findWithID(onServer, context) != nullptr; }));
    scheduler.advance(1900ms);
    EXPECT_NE(window->getSelectedItem(), TODOItem::findWithID(onServer, context));
    scheduler.advance(100ms);
    EXPECT_EQ(window->getSelectedItem(), TODOItem::findWithID(onServer, context));
    EXPECT_TRUE(window->statusBarMessage().isEmpty());
    EXPECT_TRUE(alerts.shown.isEmpty());

    // Refused: said so, and the item's web page opens instead; a missing item is not found.
    server.failures().replyNext("GET", QStringLiteral("item/77/"), 401, QJsonDocument(QJsonObject{{"error", "no"}}));
    window->selectItemWithServerID(77, true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !alerts.shown.isEmpty(); }));
    EXPECT_EQ(alerts.shown.last().message, QStringLiteral("You don't have access to the project"));
    EXPECT_EQ(alerts.shown.last().informativeText, QStringLiteral("Opening in your browser instead..."));
    EXPECT_EQ(openedUrls, QList<QUrl>{Utils::webUrlForItemServerID(77, true)});
    EXPECT_TRUE(window->statusBarMessage().isEmpty());

    window->selectItemWithServerID(78, false);
    // The alert for item 77 was not cleared, so the second one belongs to item 78.
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.shown.size() == 2; }));
    EXPECT_EQ(alerts.shown.last().message, QStringLiteral("Not found"));
    EXPECT_EQ(alerts.shown.last().informativeText,
              QStringLiteral("The item was not found. Maybe you don't own that item, it was already erased or it is "
                             "being filtered by the UI at this moment."));
    // Still the one address from item 77: an item that is not found opens no page.
    EXPECT_EQ(openedUrls.size(), 1);
}

TEST_F(ItemSelectionTest, MaximizingGivesTheQuadrantNineTenthsAndTheCollaboratorMenuOpensOncePerBurst)
{
    startWithFilter();
    // Indexed by the number passed in. Quadrants 0 to 3 put the handle at 0.9 or 0.1 on each axis,
    // and 4, which is no quadrant, puts it at the origin.
    const QPointF points[] = {{0.9, 0.1}, {0.1, 0.1}, {0.9, 0.9}, {0.1, 0.9}, {0, 0}};
    for (int quadrant = 0; quadrant <= 4; ++quadrant) {
        window->maximizeQuadrant(quadrant);
        EXPECT_EQ(quadrants->handle, points[quadrant]) << quadrant;
    }

    QWidget anchor;
    // Two calls with no time between them become one opening after 100 ms. The later call with a
    // null anchor is a burst of its own and passes the null on, so three calls give two entries.
    window->showCollaborators(&anchor);
    window->showCollaborators(&anchor);
    scheduler.advance(100ms);
    window->showCollaborators(nullptr);
    scheduler.advance(100ms);
    EXPECT_EQ(menus->anchors, (QList<QWidget*>{&anchor, nullptr}));
}

// The window starts without the item panel: it is made once, when the first selected item shows or a
// command asks for it before that, and edits the active list from then on.
TEST_F(ItemSelectionTest, TheItemPanelIsMadeAtItsFirstUseAndEditsTheActiveList)
{
    TODOList* home = addProject(QStringLiteral("Home"));
    item(home, QStringLiteral("call"), 1);
    item(home, QStringLiteral("read"), 2);
    startWithFilter();
    window->selectProject(home);
    EXPECT_EQ(panelsMade, 0);

    window->enableQuadrant(2, {0});
    // An assertion that ends the test, because menus is still null if the factory has not run.
    ASSERT_EQ(panelsMade, 1);
    EXPECT_EQ(menus->represented, window->controllerForQuadrant(2));
    EXPECT_TRUE(menus->widget()->isVisibleTo(window));
    EXPECT_EQ(window->shownItem()->name(), QStringLiteral("read"));

    window->enableQuadrant(1, {0});
    // With its selection cleared, quadrant 1 stays the active list: the same panel follows its
    // controller but is hidden.
    window->controllerForQuadrant(1)->clearSelection();
    EXPECT_EQ(panelsMade, 1);
    EXPECT_EQ(menus->represented, window->controllerForQuadrant(1));
    EXPECT_FALSE(menus->widget()->isVisibleTo(window)) << "no item selected: the inspector shows";

    // A command that needs the panel before any item has shown makes it for the active list.
    closeWindow();
    panelsMade = 0;
    startWithFilter();
    window->selectProject(home);
    window->setActiveQuadrant(1);
    QWidget anchor;
    window->showCollaborators(&anchor);
    scheduler.advance(100ms);
    // Must stop the test on failure: menus would otherwise still point to the panel of the closed
    // window.
    ASSERT_EQ(panelsMade, 1);
    EXPECT_EQ(menus->anchors, QList<QWidget*>{&anchor});
    EXPECT_EQ(menus->represented, window->controllerForQuadrant(1));
    EXPECT_FALSE(menus->widget()->isVisibleTo(window));
}

// A row's picture opens the item panel's icon picker at the tables, and a row's "Open link" opens
// the link of the quadrant's selected item through the panel's link opener.
TEST_F(ItemSelectionTest, RowPicturesOpenTheIconPickerAndOpenLinkOpensTheSelectedItemsLink)
{
    TODOList* home = addProject(QStringLiteral("Home"));
    item(home, QStringLiteral("call"), 1);
    item(home, QStringLiteral("read"), 2);
    startWithFilter();
    window->selectProject(home);

    // Nothing is selected, so this request itself causes the panel to be made. The picker is
    // anchored to the widget of the whole quadrants view, not to a row.
    Q_EMIT quadrants->itemRequested(QuadrantsView::ItemRequest::ShowIcons, 1, -1);
    EXPECT_EQ(menus->iconAnchors, (QList<QWidget*>{quadrants->widget()}));

    Q_EMIT quadrants->itemRequested(QuadrantsView::ItemRequest::OpenLink, 1, -1);
    EXPECT_TRUE(menus->openedLinks.isEmpty()) << "nothing selected, nothing opened";
    window->enableQuadrant(2, {0});
    // The row is given as -1, so the item comes from the selection in quadrant 2, which is "read".
    Q_EMIT quadrants->itemRequested(QuadrantsView::ItemRequest::OpenLink, 2, -1);
    EXPECT_EQ(menus->openedLinks, QStringList{QStringLiteral("read")});
}

} // namespace
