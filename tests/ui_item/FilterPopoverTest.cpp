/*
 * Drives the filter the way a user would, with keys, mouse clicks and pop-up choices, and checks
 * that its popover, the window's own pop-ups, the stored defaults and the resulting predicate
 * agree. Most tests make the filter, show the window, act on a control and then read the outcome
 * from the filter, the defaults or passing(). Timed behaviour moves by advancing the scheduler,
 * and alert answers are queued before the action that asks for them. Recorded event names show
 * which commands counted as used.
 */
#include "FilterFixture.h"
#include "tests/support/TestSupport.h"

#include "collaboration/AvatarManager.h"
#include "collaboration/CollaborationManager.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/DoubleSlider.h"
#include "platform/widgets/Popover.h"
#include "ui/lists/DateRangeSliderView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QMenu>

namespace {

using namespace std::chrono_literals;

// Adds an event recorder to the filter fixture, along with helpers for pop-ups and quick menus.
// The base SetUp() must run first, because it puts the shared services back to their defaults.
class FilterPopoverTest : public FilterFixture
{
protected:
    void SetUp() override
    {
        FilterFixture::SetUp();
        events = std::make_unique<RecordedEvents>(folder.file(QStringLiteral("analytics.log")));
    }

    // Entries without text come out as empty strings, so the gap after the first person is part of
    // the expected lists and takes up an index of its own.
    QStringList itemTexts(QComboBox* popUp) const
    {
        QStringList texts;
        for (int i = 0; i < popUp->count(); ++i)
            texts.append(popUp->itemText(i));
        return texts;
    }

    // Picks the item of a pop-up with the keyboard, as a person would.
    void pick(QComboBox* popUp, const QString& text)
    {
        // findText() gives -1 for a missing text. The assertion stops there, since the loop below
        // could never reach such an index.
        const int target = popUp->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        // The index is read again before each press, so the loop copes with entries the keyboard
        // skips. Key presses also make the combo box emit activated(), which setCurrentIndex()
        // does not.
        while (popUp->currentIndex() != target)
            QTest::keyClick(popUp, popUp->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }

    // The quick menu the filter popped up last.
    QMenu* quickMenu(QWidget* over) const
    {
        // Menus shown earlier may still be children of the widget, so the last one found is taken.
        // The result is null when there is none.
        const auto menus = over->findChildren<QMenu*>(QStringLiteral("filterQuickMenu"));
        return menus.isEmpty() ? nullptr : menus.last();
    }

    std::unique_ptr<RecordedEvents> events;
};

TEST_F(FilterPopoverTest, TypingActsOnTheLastEditOnceTheTypingPauses)
{
    ItemTag* home = tag(QStringLiteral("home"), {item(QStringLiteral("chores"))});
    makeFilter();
    showWindow();
    searchField->setFocus();
    QSignalSpy announced(filter.get(), &ItemFilter::filtersChanged);
    QTest::keyClicks(searchField, QStringLiteral("Foo tag:ho"));
    // Each edit starts the wait again. The check after 150 ms comes 250 ms after the first text
    // but only 150 ms after "me", so nothing has happened yet; 50 ms more makes 200 ms since the
    // last edit, and the filter acts.
    scheduler.advance(100ms);
    QTest::keyClicks(searchField, QStringLiteral("me"));
    scheduler.advance(150ms);
    EXPECT_TRUE(filter->selectedTags().isEmpty());
    EXPECT_EQ(announced.size(), 0);
    scheduler.advance(50ms);
    EXPECT_EQ(filter->selectedTags(), QList<ItemTag*>{home});
    // The field is rewritten in lower case with its tag token kept, while the search string below
    // holds only the words outside the token.
    EXPECT_EQ(searchField->text(), QStringLiteral("foo tag:home"));
    EXPECT_EQ(filter->premadeFilterState(), 1u);
    EXPECT_GE(announced.size(), 1);
    EXPECT_EQ(filter->searchString(), QStringLiteral("foo"));

    // A tag token naming no tag selects nothing.
    searchField->selectAll();
    // Typing replaces the selected text, so the "home" token is gone and its tag must be
    // deselected as well.
    QTest::keyClicks(searchField, QStringLiteral("tag:nowhere"));
    scheduler.advance(200ms);
    EXPECT_TRUE(filter->selectedTags().isEmpty());
}

TEST_F(FilterPopoverTest, TheFindCommandOpensThePopoverUnderTheSearchFieldAndTypingGoesOn)
{
    makeFilter();
    showWindow();
    window.findChildren<QLineEdit*>().last()->setFocus();
    filter->showIn(searchField);
    // Asking again while the popover is open leaves it open, but each call is recorded, hence two
    // events.
    filter->showIn(searchField);
    ASSERT_TRUE(filter->popover().isShown());
    // With whole pixels, greater than the field's bottom edge minus one means at that edge or
    // below it.
    EXPECT_GT(filter->popover().geometry().top(), searchField->mapToGlobal(QPoint(0, searchField->height())).y() - 1);
    EXPECT_EQ(events->names(), (QStringList{"Show Filter", "Show Filter"}));

    // Keys reach the open popover (as the window system delivers them) and go on to the field.
    QWindow* popover = filter->popover().windowHandle();
    for (const char c : {'m', 'i', 'l', 'k'})
        QTest::keyClick(popover, c);
    EXPECT_EQ(searchField->text(), QStringLiteral("milk"));
    QTest::keyClick(popover, Qt::Key_Return);
    EXPECT_FALSE(filter->popover().isShown());
    EXPECT_EQ(searchField->text(), QStringLiteral("milk"));

    filter->showIn(searchField);
    QTest::keyClick(filter->popover().windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(filter->popover().isShown());
    EXPECT_EQ(searchField->text(), QStringLiteral("milk"));
    QApplication::setActiveWindow(&window); // as the window manager does once the popover is gone
    // The focus rests on the window itself and not in the search field, so further typing does not
    // change the search.
    EXPECT_EQ(QApplication::focusWidget(), &window);

    // Return in the field itself gives up the focus, so typing goes back to the lists.
    searchField->setFocus();
    QTest::keyClick(searchField, Qt::Key_Return);
    EXPECT_FALSE(searchField->hasFocus());
    EXPECT_EQ(searchField->text(), QStringLiteral("milk"));
}

TEST_F(FilterPopoverTest, ASenderInNoShownWindowOpensNothing)
{
    makeFilter();
    QLineEdit loose;
    // The line edit has no parent and is never shown, so there is no window to open the popover
    // in. Neither this call nor the null one records an event.
    filter->showIn(&loose);
    filter->showIn(nullptr);
    EXPECT_FALSE(filter->popover().isShown());
    EXPECT_TRUE(events->names().isEmpty());
}

TEST_F(FilterPopoverTest, ThePeoplePopUpsListMeAnybodyAndTheOtherCollaboratorsByName)
{
    makeFilter();
    QComboBox toolbarOwner;
    filter->setQuickDelegatedToPopUpButton(&toolbarOwner);
    // The collaborators were given as Bob, the user, Ann. The user is taken out and put first
    // under a fixed label, and the rest follow by name.
    EXPECT_EQ(itemTexts(filter->view().owner()), (QStringList{"Me", "", "Anybody", "Ann Archer", "Bob Baker"}));
    EXPECT_EQ(itemTexts(&toolbarOwner), (QStringList{"Just my Items", "", "Anybody", "Ann Archer", "Bob Baker"}));
    EXPECT_EQ(toolbarOwner.currentText(), QStringLiteral("Anybody"));
    EXPECT_EQ(filter->view().creator()->toolTip(), QStringLiteral("Filter by creator"));
    // Index 4 is Bob because the blank entry counts: Me 0, blank 1, Anybody 2, Ann 3, Bob 4.
    EXPECT_EQ(filter->view().completer()->itemData(4, Qt::ToolTipRole).toString(), bob.email);

    // A newer list rebuilds them; the same list again changes nothing.
    User cy;
    // Without a full name the address is shown instead. The entry still comes ahead of Ann and
    // Bob, although its text would sort after theirs.
    cy.username = cy.email = QStringLiteral("cy@example.com");
    freshCollaborators({bob, cy, ann});
    EXPECT_EQ(itemTexts(&toolbarOwner), (QStringList{"Just my Items", "", "Anybody", "cy@example.com", "Ann Archer", "Bob Baker"}));
    filter->view().owner()->setCurrentIndex(0);
    // The same three people in another order count as the same list, so the index set by hand
    // stays where it was.
    freshCollaborators({ann, bob, cy});
    EXPECT_EQ(filter->view().owner()->currentIndex(), 0);
}

// Right after signing in the user's record has only an address until the server's arrives: the
// user is still "Just my Items", never listed again as a collaborator, and stays chosen.
TEST_F(FilterPopoverTest, TheUserWithoutAUserNameYetIsStillMe)
{
    // Only the signed-in user changes here. The collaborator list holds a copy made in SetUp()
    // that still has its user name, so the two records can only be matched by address.
    me.username.clear();
    makeFilter();
    QComboBox toolbarOwner;
    filter->setQuickDelegatedToPopUpButton(&toolbarOwner);
    EXPECT_EQ(itemTexts(&toolbarOwner), (QStringList{"Just my Items", "", "Anybody", "Ann Archer", "Bob Baker"}));
    toolbarOwner.setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), so the signal a user's choice would bring is
    // emitted by hand.
    Q_EMIT toolbarOwner.activated(0);
    EXPECT_EQ(toolbarOwner.currentText(), QStringLiteral("Just my Items"));
}

TEST_F(FilterPopoverTest, ChoosingOwnersNarrowsToThemAndAnybodyClearsThem)
{
    TODOItem* mine = item(QStringLiteral("mine"));
    mine->setOwnerUsername(me.email);
    TODOItem* anns = item(QStringLiteral("ann's"));
    anns->setOwnerUsername(ann.email);
    makeFilter();
    QComboBox toolbarOwner;
    window.layout()->addWidget(&toolbarOwner);
    filter->setQuickDelegatedToPopUpButton(&toolbarOwner);
    showWindow();

    pick(filter->view().owner(), QStringLiteral("Ann Archer"));
    EXPECT_EQ(filter->selectedOwners(), QList<User>{ann});
    EXPECT_EQ(toolbarOwner.currentText(), QStringLiteral("Ann Archer"));
    EXPECT_EQ(passing({mine, anns}), QStringList{"ann's"});

    // The shortcut replaces Ann with the user instead of adding a second owner, so only "mine"
    // passes.
    QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(filter->delegatedTo(), std::optional<User>(me));
    EXPECT_EQ(passing({mine, anns}), QStringList{"mine"});

    QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(filter->delegatedTo().has_value());
    EXPECT_TRUE(filter->selectedOwners().isEmpty());
    EXPECT_EQ(passing({mine, anns}).size(), 2);
    // Clearing the owners lets both items through again, but the filter stays custom and does not
    // go back to the state it has when unused.
    EXPECT_EQ(filter->premadeFilterState(), 1u);
}

TEST_F(FilterPopoverTest, ChoosingWhoCompletedShowsCompletedItems)
{
    makeFilter();
    ASSERT_EQ(defaults->integerValue(ItemFilter::kItemFilterState), 0);
    // The stored value is moved away from its default of 0 first, so finding 0 afterwards proves
    // that choosing a completer wrote it. The spy comes after this line and does not count this
    // change.
    defaults->setValue(ItemFilter::kItemFilterState, 1);
    QSignalSpy announced(filter.get(), &ItemFilter::filtersChanged);
    pick(filter->view().completer(), QStringLiteral("Bob Baker"));
    EXPECT_EQ(filter->completedBy(), std::optional<User>(bob));
    EXPECT_EQ(defaults->integerValue(ItemFilter::kItemFilterState), 0);
    EXPECT_GE(announced.size(), 1);
}

TEST_F(FilterPopoverTest, DeletingTagsAsksTagByTagAndStopsAtNoToAll)
{
    TODOItem* a = item(QStringLiteral("a"));
    TODOItem* b = item(QStringLiteral("b"));
    ItemTag* errands = tag(QStringLiteral("errands"), {a, b});
    ItemTag* home = tag(QStringLiteral("home"), {a});
    ItemTag* work = tag(QStringLiteral("work"), {b});
    makeFilter();
    selectTags({errands, home, work});
    // Two answers serve three tags. "Yes" removes "errands" from both items, then "No to all" at
    // "home" ends the round, so "work" is never asked about and both remaining tags keep their
    // item.
    alerts->answers = {AlertPresenter::kThirdButton, AlertPresenter::kSecondButton}; // "Yes", "No to all"
    QTest::keyClick(filter->view().tags(), Qt::Key_Delete);
    ASSERT_EQ(alerts->shown.size(), 2);
    EXPECT_EQ(alerts->shown[0].message, QStringLiteral("Removing item tags"));
    EXPECT_EQ(alerts->shown[0].buttons, (QStringList{"No", "No to all", "Yes", "Yes to all"}));
    EXPECT_EQ(alerts->shown[0].informativeText,
              QStringLiteral("Do you want to remove tag 'errands'?\nThis operation will affect 2 items"));
    EXPECT_EQ(alerts->shown[1].informativeText,
              QStringLiteral("Do you want to remove tag 'home'?\nThis operation will affect 1 item"));
    EXPECT_TRUE(errands->items().isEmpty());
    EXPECT_EQ(home->items().size(), 1);
    EXPECT_EQ(work->items().size(), 1);
    EXPECT_TRUE(events->names().isEmpty());

    // One tag: "No" keeps it, "Yes" takes it off its items.
    filter->setSelectedTags({home});
    // A single tag offers only "No" and "Yes", so the second button now means yes, where with
    // several tags it meant "No to all".
    alerts->answers = {AlertPresenter::kFirstButton};
    filter->deleteSelectedTags();
    EXPECT_EQ(alerts->shown.last().buttons, (QStringList{"No", "Yes"}));
    EXPECT_EQ(home->items().size(), 1);
    alerts->answers = {AlertPresenter::kSecondButton};
    filter->deleteSelectedTags();
    EXPECT_TRUE(home->items().isEmpty());
    EXPECT_EQ(events->names(), (QStringList{"Show Tag Picker", "Show Tag Picker"}));
    // A tag that has lost its last item drops out of the list, which is what happened to "errands"
    // and "home".
    EXPECT_EQ(filter->tagsArrayController().count(), 1); // only "work" is still on an item
}

TEST_F(FilterPopoverTest, TheWindowsPopUpsShowAndWriteTheStoredValuesUntilUnset)
{
    makeFilter();
    QComboBox sort, status, time;
    filter->setUpSortWithPopUpButton(&sort);
    filter->setUpItemFilterWithPopUpButton(&status);
    filter->setUpTimeFilterWithPopUpButton(&time);
    EXPECT_EQ(sort.count(), 17);
    EXPECT_EQ(time.count(), 11);

    QSignalSpy sorted(filter.get(), &ItemFilter::sortDescriptorsChanged);
    pick(&sort, QStringLiteral("Title"));
    EXPECT_EQ(defaults->integerValue(ItemFilter::kItemSortingState), 1);
    EXPECT_EQ(sorted.size(), 1);
    // Choosing a sort order turns the filter custom too, not only choosing what to let through.
    EXPECT_EQ(filter->premadeFilterState(), 1u);

    pick(&status, QStringLiteral("Items with Files"));
    EXPECT_EQ(defaults->integerValue(ItemFilter::kItemFilterState), 4);
    pick(&time, QStringLiteral("Today"));
    // The range starts at local midnight of the manual clock's day, not of the real one.
    EXPECT_EQ(filter->timeRange().minSelectedDate(), clock.now().toLocalTime().date().startOfDay());

    // Another writer: the pop-ups follow.
    filter->reset();
    EXPECT_EQ(status.currentText(), QStringLiteral("Open Items"));
    EXPECT_EQ(time.currentText(), QStringLiteral("Any Time"));

    // Unsetting cuts the link both ways: the pop-up still shows "Title" after 10 is stored, and
    // picking "Owner" leaves that 10 untouched.
    filter->unsetSortWithPopUpButton(&sort);
    defaults->setValue(ItemFilter::kItemSortingState, 10);
    EXPECT_EQ(sort.currentText(), QStringLiteral("Title"));
    pick(&sort, QStringLiteral("Owner"));
    EXPECT_EQ(defaults->integerValue(ItemFilter::kItemSortingState), 10);
}

TEST_F(FilterPopoverTest, ThePopoversSliderSetsTheTimeRangeAndFollowsThePresets)
{
    TODOItem* old = item(QStringLiteral("old"));
    // The two ages lie on either side of one year, so the "-1 year" stop drops the item of 400
    // days and keeps the one of 10 days.
    old->setCreationDate(clock.now().addDays(-400));
    TODOItem* recent = item(QStringLiteral("recent"));
    recent->setCreationDate(clock.now().addDays(-10));
    makeFilter();
    defaults->setValue(ItemFilter::kItemTimeFilterMode, 0); // by creation date
    showWindow();
    filter->showIn(searchField);
    DateRangeSliderView* range = filter->view().dateRangeSlider();
    ASSERT_TRUE(range->isVisible());
    EXPECT_EQ(passing({old, recent}), (QStringList{"old", "recent"}));

    // One step of the low knob from "Past" to "-1 year": the filter turns custom and announces
    // the range it now has.
    QSignalSpy announced(filter.get(), &ItemFilter::filtersChanged);
    range->slider()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(range->slider(), Qt::Key_Right);
    EXPECT_EQ(filter->premadeFilterState(), 1u);
    ASSERT_FALSE(announced.isEmpty());
    EXPECT_EQ(passing({old, recent}), QStringList{"recent"});
    EXPECT_EQ(range->leftLabel()->text(), QStringLiteral("-1 year"));

    // A preset chosen in the popover moves the knobs; the cleared filter puts them back.
    pick(filter->view().timeRange(), QStringLiteral("Today"));
    // Both knobs meet at 15, the middle of the 0 to 30 scale, which stands for today. Items 400
    // and 10 days old both fall outside, so nothing passes.
    EXPECT_EQ(range->slider()->lowValue(), 15);
    EXPECT_EQ(range->slider()->highValue(), 15);
    EXPECT_EQ(range->centreLabel()->text(), QStringLiteral("Today"));
    EXPECT_TRUE(passing({old, recent}).isEmpty());
    QDir().mkpath(testsupport::artifactsDirectory());
    EXPECT_TRUE(filter->popover().grab().save(testsupport::artifactsDirectory() + QStringLiteral("/filter-popover.png")));
    filter->reset();
    EXPECT_EQ(range->slider()->lowValue(), 0);
    EXPECT_EQ(range->slider()->highValue(), 30);
}

// The popover is made when it is first shown: what changed the filter before (a quick menu, the
// window's own pop-ups, a tag link, newer collaborators) is what its controls show.
TEST_F(FilterPopoverTest, ThePopoverShowsWhatChangedTheFilterBeforeItsFirstShowing)
{
    ItemTag* home = tag(QStringLiteral("home"), {item(QStringLiteral("chores"))});
    // A second tag makes the later check meaningful: one selected row out of two, and not simply
    // the only row there is.
    tag(QStringLiteral("work"), {item(QStringLiteral("report"))});
    makeFilter();
    QComboBox time;
    filter->setUpTimeFilterWithPopUpButton(&time);
    showWindow();

    filter->showAdvancedFilterQuickMenu(searchField);
    QMenu* menu = quickMenu(searchField);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return menu->isVisible(); }));
    QAction* delegatedToMe = menu->actions().at(10); // delegated to me yesterday or today
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(delegatedToMe).center());
    ASSERT_EQ(filter->premadeFilterState(), 10u);
    User cy;
    cy.username = cy.email = QStringLiteral("cy@example.com");
    // The newer list arrives while the popover has not been shown yet, so its pop-ups must pick it
    // up when they are made.
    freshCollaborators({bob, cy, ann});
    selectTags({home});

    filter->showIn(searchField);
    ASSERT_TRUE(filter->popover().isShown());
    AdvancedFilterView& view = filter->view();
    EXPECT_EQ(view.premadeFilter()->currentText(), QStringLiteral("Delegated to Me Yesterday or Today"));
    EXPECT_EQ(view.owner()->currentText(), QStringLiteral("Me"));
    EXPECT_EQ(itemTexts(view.creator()), (QStringList{"Me", "", "Anybody", "cy@example.com", "Ann Archer", "Bob Baker"}));
    // This preset looks for items given to the user by others, so the creator is negated while the
    // owner is not.
    EXPECT_TRUE(view.notCreator()->isChecked());
    EXPECT_FALSE(view.notOwner()->isChecked());
    EXPECT_EQ(view.timeMode()->currentData().toInt(), 4); // the date of delegation
    EXPECT_EQ(view.timeRange()->currentText(), time.currentText());
    EXPECT_NE(time.currentText(), QStringLiteral("Any Time"));
    EXPECT_EQ(view.dateRangeSlider()->slider()->lowValue(), filter->timeRange().loStop());
    EXPECT_EQ(view.dateRangeSlider()->slider()->highValue(), filter->timeRange().hiStop());
    const QModelIndexList selectedTags = view.tags()->selectionModel()->selectedRows();
    ASSERT_EQ(selectedTags.size(), 1);
    EXPECT_EQ(selectedTags.first().data().toString(), QStringLiteral("home"));

    // Made, it follows every later change.
    filter->reset();
    EXPECT_EQ(view.premadeFilter()->currentText(), QStringLiteral("No Filter"));
    EXPECT_FALSE(view.notCreator()->isChecked());
    EXPECT_EQ(view.owner()->currentText(), QStringLiteral("Anybody"));
}

TEST_F(FilterPopoverTest, QuickMenusShowTheCurrentValueAndApplyTheChoice)
{
    makeFilter();
    showWindow();
    // The window's spare line edit stands in for the button; the quick menus become children of
    // whatever widget they are shown over.
    QWidget* button = window.findChildren<QLineEdit*>().last();
    // The entry `index` of the quick menu up over the button, clicked with the mouse.
    const auto clickEntry = [&](int index) {
        QMenu* menu = quickMenu(button);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return menu->isVisible(); }));
        const QList<QAction*> entries = menu->actions();
        // A negative index means the last entry, so a test can reach it without knowing how long
        // the menu is.
        QAction* entry = index < 0 ? entries.last() : entries.at(index);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        EXPECT_TRUE(testsupport::waitUntil([&] { return !menu->isVisible(); })) << "the menu goes with the choice";
    };

    filter->showSortQuickMenu(button);
    ASSERT_NE(quickMenu(button), nullptr);
    EXPECT_TRUE(quickMenu(button)->actions().first()->isChecked()); // the manual order
    // The entry's position is also the value stored for it: 10 here, and likewise 1 and 8 in the
    // two menus further down.
    clickEntry(10);                                                 // newest first
    EXPECT_EQ(defaults->integerValue(ItemFilter::kItemSortingState), 10);

    filter->showSortQuickMenu(button);
    EXPECT_TRUE(quickMenu(button)->actions().at(10)->isChecked());
    // This entry sets a default of its own, apart from the sort order.
    clickEntry(-1); // starred items on top
    EXPECT_TRUE(defaults->boolValue(ItemFilter::kIsStarredItemsOnTop));

    filter->showInFilterQuickMenu(button);
    clickEntry(1);
    EXPECT_EQ(defaults->integerValue(ItemFilter::kItemInFilterState), 1);

    filter->showAdvancedFilterQuickMenu(button);
    clickEntry(8);
    EXPECT_EQ(defaults->integerValue(ItemFilter::kPremadeFilterState), 8);
    EXPECT_EQ(events->names(), (QStringList{"Quick Sort", "Quick Sort", "Quick Filter", "Quick Filter"}));
}

TEST_F(FilterPopoverTest, CollaboratorsAreReloadedEveryMinuteAndOnceForABurstOfAvatars)
{
    int asked = 0;
    auto s = services();
    s.collaborators = [&asked, this](std::function<void(const QList<User>&)>) {
        ++asked;
        return collaboratorList;
    };
    // The controller is built directly because makeFilter() would use the fixture's own
    // collaborators function, which does not count its calls.
    filter = std::make_unique<AdvancedFilterViewController>(s);
    EXPECT_EQ(asked, 1);
    scheduler.advance(60s);
    EXPECT_EQ(asked, 2);
    for (int i = 0; i < 3; ++i)
        NotificationCenter::defaultCenter().post(AvatarManager::kAvatarsUpdatedNotification);
    // The three posts lead to a single reload. The clock stands at 62.5 seconds, well short of the
    // next one due at 120, so the third call comes from the avatars.
    scheduler.advance(2500ms);
    EXPECT_EQ(asked, 3);
    // News of the collaborators themselves is not held back: the reload happens without the
    // scheduler moving.
    NotificationCenter::defaultCenter().post(CollaborationManager::kNotificationUpdatedCollaborators);
    EXPECT_EQ(asked, 4);
}

} // namespace
