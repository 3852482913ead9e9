/*
 * Drives a NavigationController over a document store in a temporary folder and checks its
 * history, menus, buttons and analytics events. Tests add entries with visit; going back or
 * forward, or choosing from a menu, makes the controller ask its target window to show the entry.
 * That window reports what it shows back through visit, so the history has to cope with being
 * called again during its own move. Entries are URIs resolved through the document's context,
 * which lets a test change or delete an object behind the history's back. The document must
 * therefore exist before the controller and outlive it.
 */
#include "support/RecordedEvents.h"
#include "support/TestSupport.h"
#include "support/TextPrinting.h"
#include "tests/shell/WindowMenus.h"

#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "platform/ObjectContext.h"
#include "ui/main/NavigationController.h"
#include "ui/main/NavigationTarget.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands in for the main window: shows what it can and, as the project list and the item panel
// do, reports each project and item it shows to the history.
class SelectingWindow : public NavigationTarget
{
public:
    // Refuses any project whose state is above 0 and then reports nothing, so a refused project
    // leaves both the shown list and the history untouched.
    qint64 selectProject(TODOList* project) override
    {
        if (project->state() > 0)
            return kNotFound;
        shown.append(project->name());
        // Runs while goToPrevious or goToNext is still at work. The history must recognise the
        // entry it is moving to and keep what lies ahead, as the expected "[A]", "B", "C" shows
        // after two steps back.
        navigation->visit(project, false);
        return 0;
    }

    bool selectItem(TODOItem* item) override
    {
        // An item in state 1 can still be shown; from 2 on it cannot. The project is selected
        // first, so showing an item in a project reports the project and then the item. The item's
        // own state is tested before that, so a refused item does not switch projects.
        if (item->state() > 1 || (item->list() && selectProject(item->list()) == kNotFound))
            return false;
        shown.append(item->name());
        navigation->visit(item, false);
        return true;
    }

    // Not owned. It is set after the controller is built, since the controller needs this window's
    // address first.
    NavigationController* navigation = nullptr;
    QStringList shown;
};

class NavigationControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The services are reached through a static accessor, so they are reset before and after
        // each test to keep one test's settings out of the next.
        MyDocument::services() = MyDocument::Services();
        document = std::make_unique<MyDocument>(folder.file(QStringLiteral("store.sqlite")));
        ASSERT_TRUE(document->isOpen());
        context = document->managedObjectContext();
        navigation = std::make_unique<NavigationController>(context, &window);
        window.navigation = navigation.get();
        // Notes the items the history passes on as recent, which lets a test tell a fresh visit
        // from a step back.
        navigation->setRecentItemRecorder([this](TODOItem* item) { recent.append(item->name()); });
        events = std::make_unique<RecordedEvents>(folder.file(QStringLiteral("analytics.log")));
    }

    void TearDown() override
    {
        // The order matters: the buttons carry the controller's actions and menus, and the
        // controller works on the document's context, so each goes before what it depends on.
        buttons.reset();
        navigation.reset();
        document.reset();
        MyDocument::services() = MyDocument::Services();
    }

    TODOList* project(const QString& name)
    {
        TODOList* made = document->newProject();
        made->setName(name);
        return made;
    }

    TODOItem* item(const QString& name, TODOList* in = nullptr)
    {
        return document->newItemForProject(in, name);
    }

    // The names of the history's entries, the current one in brackets.
    QStringList history() const
    {
        // Shows position and content in one list: entries A, B, C at index 0 read "[A]", "B", "C".
        // An entry whose object no longer resolves reads "(gone)", so a test can see that it still
        // takes up a place.
        QStringList names;
        const QList<QUrl> entries = navigation->entries();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            ManagedObject* object = context->objectWithURI(entries[i]);
            const QString name = object ? object->value(QStringLiteral("name")).toString() : QStringLiteral("(gone)");
            names.append(i == navigation->currentIndex() ? QStringLiteral("[%1]").arg(name) : name);
        }
        return names;
    }

    enum class Side { Back, Forward };

    // The titles and positions that the drop-down menu of the back or forward button lists when a
    // click on the button's arrow opens it; a disabled button opens nothing.
    QStringList menuEntries(Side side)
    {
        showButtons();
        QToolButton& button = side == Side::Back ? *back : *forward;
        QStringList entries;
        // A disabled button must return here, since the check below treats a click that opens no
        // menu as a failure.
        if (!button.isEnabled())
            return entries;
        // The first function opens the menu and the second reads it while it is up. Each line is
        // the title and the entry's index in the history, such as "B 2".
        const bool opened = shelltest::readMenuOpenedBy([&button] { shelltest::clickMenuArrowOf(button); }, [&](QMenu& menu) {
            for (QAction* action : menu.actions())
                entries.append(QStringLiteral("%1 %2").arg(action->text().trimmed()).arg(action->data().toLongLong()));
        });
        EXPECT_TRUE(opened) << "the arrow of an enabled button opened no menu";
        return entries;
    }

    // The back and forward buttons as the window's toolbar carries them, in a window of their own.
    void showButtons()
    {
        // Several helpers call this, so a second call must keep the existing buttons instead of
        // replacing them.
        if (buttons)
            return;
        buttons = std::make_unique<QWidget>();
        back = new QToolButton;
        forward = new QToolButton;
        auto* layout = new QVBoxLayout(buttons.get());
        // Adding the buttons to the layout of this widget makes it their parent, so resetting
        // buttons deletes them too.
        layout->addWidget(back);
        layout->addWidget(forward);
        // The actions are added to the window itself so that their shortcuts work while it is
        // active, whichever child has the focus.
        buttons->addAction(navigation->backAction());
        buttons->addAction(navigation->forwardAction());
        navigation->setButtons(back, forward);
        buttons->show();
        QApplication::setActiveWindow(buttons.get());
        // Shortcuts need an active window. A failure here ends this helper only, not the test that
        // called it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(buttons.get()));
    }

    // The entry titled `title` of the drop-down menu of `button`, clicked; `beforeClick` runs while
    // the menu is up.
    static void chooseFromHistoryMenu(QToolButton& button, const QString& title, const std::function<void()>& beforeClick = {})
    {
        shelltest::chooseFromMenuOpenedBy([&button] { shelltest::clickMenuArrowOf(button); },
                                          [&](QAction* entry) {
                                              // The title is compared with the action's text,
                                              // where an ampersand is doubled. The callback runs
                                              // after the entry is found and before the click, so
                                              // the menu was built from the state before the
                                              // callback.
                                              if (entry->text().trimmed() != title)
                                                  return false;
                                              if (beforeClick)
                                                  beforeClick();
                                              return true;
                                          },
                                          title);
    }

    void visitAll(const QList<ManagedObject*>& objects)
    {
        for (ManagedObject* object : objects)
            navigation->visit(object, false);
    }

    // Declared first and so destroyed last, after the document and the event log that keep their
    // files in it.
    testsupport::TempFolder folder;
    std::unique_ptr<MyDocument> document;
    ObjectContext* context = nullptr;
    SelectingWindow window;
    std::unique_ptr<NavigationController> navigation;
    std::unique_ptr<RecordedEvents> events;
    QStringList recent;
    std::unique_ptr<QWidget> buttons;
    // Null until showButtons has run; owned by the buttons window from then on.
    QToolButton* back = nullptr;
    QToolButton* forward = nullptr;
};

TEST_F(NavigationControllerTest, AVisitFromTheMiddleDropsTheForwardHistory)
{
    TODOItem *a = item("A"), *b = item("B"), *c = item("C"), *d = item("D");
    visitAll({a, b, c});
    navigation->goToPrevious();
    navigation->goToPrevious();
    EXPECT_EQ(history(), (QStringList{"[A]", "B", "C"}));
    EXPECT_EQ(window.shown, (QStringList{"B", "A"}));
    // The position is 0, so B and C lie ahead and are dropped before D is added at index 1.
    navigation->visit(d, false);
    EXPECT_EQ(history(), (QStringList{"A", "[D]"}));
    // A and B were shown again on the way back but are not listed twice: moving through the
    // history does not count as recent use.
    EXPECT_EQ(recent, (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(events->names(), (QStringList{"Previous", "Previous"}));
}

TEST_F(NavigationControllerTest, AnItemVisitedAgainMovesToTheEnd)
{
    TODOItem *a = item("A"), *b = item("B"), *c = item("C");
    // The second visit takes A out of index 0 and puts it at the end; visiting it once more while
    // it is current changes nothing.
    visitAll({a, b, c, a});
    EXPECT_EQ(history(), (QStringList{"B", "C", "[A]"}));
    navigation->visit(a, false);
    EXPECT_EQ(history(), (QStringList{"B", "C", "[A]"}));
}

TEST_F(NavigationControllerTest, AProjectIsRecordedOnceAndNotAfterItsOwnItemUnlessForced)
{
    TODOList* p = project("P");
    TODOList* q = project("Q");
    TODOItem* i = item("I", p);
    TODOItem* j = item("J", q);
    navigation->visit(i, false);
    // Ignored because the current entry is an item of this very project; forcing it below records
    // it.
    navigation->visit(p, false);
    EXPECT_EQ(history(), (QStringList{"[I]"}));
    navigation->visit(p, true);
    EXPECT_EQ(history(), (QStringList{"I", "[P]"}));
    navigation->visit(j, false);
    // The current item is now in another project, so that rule no longer applies. P is skipped
    // because it already has an entry, and even forcing does not move or repeat it.
    navigation->visit(p, false);
    navigation->visit(p, true);
    EXPECT_EQ(history(), (QStringList{"I", "P", "[J]"}));
}

TEST_F(NavigationControllerTest, ArchivedProjectsAndTheirItemsAreNeverRecorded)
{
    TODOList* archived = project("Old");
    // The tag alone makes the project archived. Forcing the visit does not get round this, and an
    // item is left out because of its project.
    TagManager::sharedInstance().addTagName(QStringLiteral("archived"), archived);
    TODOItem* inArchive = item("Filed", archived);
    navigation->visit(archived, true);
    navigation->visit(inArchive, false);
    EXPECT_TRUE(history().isEmpty());
    EXPECT_EQ(navigation->currentObject(), nullptr);
}

TEST_F(NavigationControllerTest, TheButtonsFollowThePosition)
{
    TODOItem *a = item("A"), *b = item("B"), *c = item("C");
    EXPECT_FALSE(navigation->canGoBack());
    navigation->visit(a, false);
    // A single entry is the current one, so there is nothing on either side.
    EXPECT_FALSE(navigation->canGoBack());
    EXPECT_FALSE(navigation->canGoForward());
    visitAll({b, c});
    EXPECT_TRUE(navigation->canGoBack());
    EXPECT_FALSE(navigation->canGoForward());
    EXPECT_TRUE(navigation->backAction()->isEnabled());
    EXPECT_FALSE(navigation->forwardAction()->isEnabled());
    navigation->goToPrevious();
    EXPECT_TRUE(navigation->canGoForward());
    EXPECT_TRUE(navigation->forwardAction()->isEnabled());
}

TEST_F(NavigationControllerTest, GoingBackSkipsWhatCannotBeShownAndStopsAtTheFirstEntry)
{
    TODOList* kept = project("Kept");
    TODOList* left = project("Left");
    TODOItem* inLeft = item("In left", left);
    TODOItem* last = item("Last");
    visitAll({kept, inLeft, last});
    // From "Last" at index 2, the step back tries "In left" at 1, which the window refuses because
    // of its project, and goes on to "Kept" at 0. The skipped entry stays in the history.
    left->setState(2); // deleted or left since
    navigation->goToPrevious();
    EXPECT_EQ(history(), (QStringList{"[Kept]", "In left", "Last"}));
    EXPECT_EQ(window.shown, QStringList{"Kept"});

    // Nothing before the first entry; the event is recorded all the same.
    navigation->goToPrevious();
    EXPECT_EQ(navigation->currentIndex(), 0);
    EXPECT_EQ(events->names(), (QStringList{"Previous", "Previous"}));

    // Going forward skips the same entry, from index 0 straight to 2.
    navigation->goToNext();
    EXPECT_EQ(history(), (QStringList{"Kept", "In left", "[Last]"}));
    EXPECT_EQ(events->names().last(), QStringLiteral("Next"));
}

// The history keeps no store object: an entry whose object was deleted is passed over and left
// out of the menus.
TEST_F(NavigationControllerTest, EntriesWhoseObjectIsGoneAreSkipped)
{
    TODOItem *a = item("A"), *b = item("B"), *c = item("C");
    visitAll({a, b, c});
    context->deleteObject(b);
    context->processPendingChanges();
    // The deleted B has left the menu, but A keeps its index and B its place, so positions do not
    // shift.
    EXPECT_EQ(menuEntries(Side::Back), QStringList{"A 0"});
    navigation->goToPrevious();
    EXPECT_EQ(history(), (QStringList{"[A]", "(gone)", "C"}));
    EXPECT_EQ(window.shown, QStringList{"A"});
    // Saving makes the deletion final in the store; the step forward must still pass over index 1
    // and reach C.
    ASSERT_TRUE(context->save());
    navigation->goToNext();
    EXPECT_EQ(navigation->currentObject(), c);
}

TEST_F(NavigationControllerTest, TheMenusListTheEntriesEachSideWithTheirPositions)
{
    TODOList* p = project("Plans & Ideas");
    TODOItem *a = item("A", p), *b = item("B"), *c = item("C");
    navigation->visit(p, true);
    visitAll({a, b, c});
    // The nearest entry comes first. The ampersand is doubled because Qt would otherwise take it
    // as the mark of a shortcut letter.
    EXPECT_EQ(menuEntries(Side::Back), (QStringList{"B 2", "A 1", "Plans && Ideas 0"}));
    EXPECT_TRUE(menuEntries(Side::Forward).isEmpty());
    b->setState(2);
    EXPECT_EQ(menuEntries(Side::Back), (QStringList{"A 1", "Plans && Ideas 0"}));
    // Projects are set in bold and items are not: the last action here is the project, the first
    // is item A.
    EXPECT_TRUE(navigation->backMenu()->actions().last()->font().bold());
    EXPECT_FALSE(navigation->backMenu()->actions().first()->font().bold());

    // Choosing an entry from the back button's menu shows it.
    chooseFromHistoryMenu(*back, QStringLiteral("A"));
    EXPECT_EQ(history(), (QStringList{"Plans & Ideas", "[A]", "B", "C"}));
    // B is left out for its state, yet C is still listed as 3: the number is the index in the
    // history, not the row in the menu.
    EXPECT_EQ(menuEntries(Side::Forward), QStringList{"C 3"});
    // A button whose entries are all in the trash stays enabled and opens an empty menu.
    c->setState(3);
    EXPECT_TRUE(forward->isEnabled());
    EXPECT_TRUE(menuEntries(Side::Forward).isEmpty());
    p->setState(1);
    // Being enabled depends on the position in the history, not on whether the menu has anything
    // to list.
    EXPECT_TRUE(back->isEnabled());
    EXPECT_TRUE(menuEntries(Side::Back).isEmpty());
    // Choosing an entry records one event; opening the menus to read them records none.
    EXPECT_EQ(events->names(), QStringList{"Show Navigation"});
}

TEST_F(NavigationControllerTest, ChoosingAnEntryThatCannotBeShownKeepsThePosition)
{
    TODOList* p = project("P");
    TODOItem *a = item("A"), *b = item("B");
    navigation->visit(p, true);
    visitAll({a, b});
    showButtons();
    // The project goes to the trash (a merge, another window) while the menu is up.
    chooseFromHistoryMenu(*back, QStringLiteral("P"), [p] { p->setState(1); });
    // Still at B: the position moves only if the window could show the chosen entry.
    EXPECT_EQ(navigation->currentIndex(), 2);
    EXPECT_TRUE(window.shown.isEmpty());
}

TEST_F(NavigationControllerTest, ClearingEmptiesTheHistoryAndItsMenus)
{
    TODOItem *a = item("A"), *b = item("B"), *c = item("C");
    visitAll({a, b});
    // Leaves an entry on the side ahead, so the clearing is checked with the position away from
    // the end.
    navigation->goToPrevious();
    navigation->clear();
    EXPECT_FALSE(navigation->canGoBack());
    EXPECT_FALSE(navigation->canGoForward());
    EXPECT_TRUE(menuEntries(Side::Back).isEmpty());
    EXPECT_TRUE(menuEntries(Side::Forward).isEmpty());
    navigation->visit(c, false);
    EXPECT_EQ(history(), QStringList{"[C]"});
}

TEST_F(NavigationControllerTest, AltLeftAndAltRightMoveThroughTheHistoryFromTheButtonsWindow)
{
    // The buttons are shown while the history is empty, so they have to become enabled through the
    // visits that follow.
    showButtons();
    TODOItem *a = item("A"), *b = item("B"), *c = item("C");
    visitAll({a, b, c});
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_EQ(back->menu(), navigation->backMenu());
    // The keys go to the window, not to a button. From C at index 2, two steps left and one right
    // lead to 1, 0 and then 1, which is B.
    QTest::keyClick(buttons.get(), Qt::Key_Left, Qt::AltModifier);
    QTest::keyClick(buttons.get(), Qt::Key_Left, Qt::AltModifier);
    QTest::keyClick(buttons.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(history(), (QStringList{"A", "[B]", "C"}));
    EXPECT_TRUE(forward->isEnabled());
    // A plain click on the button moves one step; only its arrow opens the menu.
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(history(), (QStringList{"A", "B", "[C]"}));
}

} // namespace
