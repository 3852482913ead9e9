// Typing goes on under a menu of the menu bar, as on a desktop, in the test's process with the whole
// program's wiring signed in to the fake sync server: a menu clicked open over a field being typed
// in and put away with Escape or a second click on its title leaves the field with the keys, with
// what was typed and with the cursor where it was, and the store keeps nothing of it until the
// typing ends with Return.
#include "tests/shell/OpenedLinks.h"
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"
#include "tests/support/TestSupport.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/widgets/ArrayController.h"
#include "ui/item/ItemViewController.h"
#include "ui/item/LinkTextField.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/MainWindowController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <functional>

namespace {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kLaunch = 2001;

class TypingUnderMenusJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        shelltest::seedProject(server, kLaunch, QStringLiteral("Launch"), kEmail);
        keepSessionOn(server, kEmail);
        saveStore(kEmail, [](MyDocument& store) {
            TODOList* launch = shelltest::syncedProject(store, kLaunch, QStringLiteral("Launch"), kEmail);
            store.newItemForProject(launch, QStringLiteral("Trip"), 0, 100)->setEdited_since(1);
        });
    }

    TODOList* launch() { return TODOList::findWithID(kLaunch, document().managedObjectContext()); }
    TODOItem* trip()
    {
        for (TODOItem* item : launch()->contains())
            if (item->name() == QLatin1String("Trip"))
                return item;
        return nullptr;
    }

    fakeserver::FakeSyncServer server;
    shelltest::OpenedLinks opened{{QStringLiteral("https")}};
};

// The fields that end their typing themselves (on Return, on the keys going elsewhere) and a new
// quadrant row, each opened as a person opens it; the Edit menu is clicked open over each and put
// away, with Escape and with a second click on its title.
TEST_F(TypingUnderMenusJourneyTest, AMenuPutAwayLeavesTheFieldBeingTypedInWithItsKeysAndItsText)
{
    MainWindowController& window = startActiveWindow({1400, 900}, ItemPanel::Shown);
    waitForSyncOn();
    shelltest::clickProject(window, QStringLiteral("Launch"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() == launch(); }));
    auto* quadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(quadrant, nullptr);
    auto* editMenu = window.findChild<QMenu*>(QStringLiteral("editMenu"));
    ASSERT_NE(editMenu, nullptr);

    // The field that has the keys once `open` has run, if it is a line edit within `within`.
    const auto keysIn = [](QWidget* within) {
        QLineEdit* field = nullptr;
        testsupport::waitUntil([&] {
            field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return field && (field == within || within->isAncestorOf(field));
        });
        return field && (field == within || within->isAncestorOf(field)) ? field : nullptr;
    };
    const auto clickIntoTheNameOf = [&](const QString& objectName) -> QLineEdit* {
        auto* field = window.findChild<QLineEdit*>(objectName);
        if (!field || !testsupport::waitUntil([&] { return field->isVisible() && field->isEnabled(); }))
            return nullptr;
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        return keysIn(field);
    };
    const auto rowOf = [&](TODOItem* item) {
        const int row = int(quadrant->itemsArrayController().arrangedObjects().indexOf(item));
        return quadrant->visualRect(quadrant->model()->index(row, QuadrantView::kNameAndDescriptionColumn));
    };
    const auto itemNames = [&] {
        QStringList names;
        for (const TODOItem* item : launch()->contains())
            names << item->name();
        names.sort();
        return names.join(QStringLiteral(", "));
    };

    // A desktop leaves the activation with the window while its menu is up; the offscreen display
    // hands it to the menu as the menu shows, and keeps it there once the menu has gone. Unless the
    // window takes it back, the next menu would seem to have its own activation before it came.
    const auto backToTheWindow = [&] {
        window.activateWindow();
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return QGuiApplication::focusWindow() == window.windowHandle() && QApplication::activeWindow() == &window;
        }));
    };

    struct Field
    {
        const char* name;
        std::function<QLineEdit*()> open; // gives the field the keys, its text selected
        std::function<QString()> kept;    // what the store holds of it
        QString typed;
        std::function<void()> afterReturn;
    };
    const QList<Field> fields{
        {"the inspector's project name", [&] { return clickIntoTheNameOf(QStringLiteral("projectNameField")); },
         [&] { return launch()->name(); }, QStringLiteral("Launch day"), [] {}},
        {"the project's name in the list",
         [&]() -> QLineEdit* {
             auto* projects = window.findChild<QAbstractItemView*>(QStringLiteral("projectsTableView"));
             const QModelIndex row = projects->model()->match(projects->model()->index(0, NSTableProjects::kNameColumn), Qt::DisplayRole,
                                                              launch()->name(), 1, Qt::MatchExactly).value(0);
             if (!row.isValid())
                 return nullptr;
             QTest::mouseDClick(projects->viewport(), Qt::LeftButton, {}, projects->visualRect(row).center());
             QLineEdit* name = keysIn(projects);
             if (name)
                 QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
             return name;
         },
         [&] { return launch()->name(); }, QStringLiteral("Launch week"), [] {}},
        {"the quadrant's title", [&] { return clickIntoTheNameOf(QStringLiteral("quadrantTitle0")); },
         [&] { return launch()->nameForQuadrant(0); }, QStringLiteral("Right now"), [] {}},
        {"a new row's title",
         [&] {
             QTest::mouseDClick(quadrant->viewport(), Qt::LeftButton, {},
                                QPoint(quadrant->viewport()->width() / 2, quadrant->viewport()->height() - 5));
             return keysIn(quadrant);
         },
         itemNames, QStringLiteral("Tickets"),
         // Return keeps the title and opens the next row, which Escape puts away.
         [&] {
             QLineEdit* next = keysIn(quadrant);
             ASSERT_NE(next, nullptr) << "no next row";
             QTest::keyClick(next, Qt::Key_Escape);
             ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == quadrant; }));
         }},
        {"the item's link",
         [&]() -> QLineEdit* {
             QTest::mouseClick(quadrant->viewport(), Qt::LeftButton, {}, rowOf(trip()).center());
             auto* panel = dynamic_cast<ItemViewController*>(&window.itemPanel());
             if (!panel || !testsupport::waitUntil([&] { return panel->getItem() == trip() && panel->linkTextField()->isVisible(); }))
                 return nullptr;
             LinkTextField* link = panel->linkTextField();
             // A click on an empty link types one; on a link, it opens it, and F2 types it.
             const bool empty = link->text().isEmpty();
             QTest::mouseClick(link, Qt::LeftButton);
             if (!empty)
                 QTest::keyClick(link, Qt::Key_F2);
             return keysIn(link);
         },
         [&] { return trip()->macResourceURL(); }, QStringLiteral("https://example.org/trip"), [] {}},
    };
    const struct
    {
        const char* name;
        std::function<void(const QPoint& title)> putAway;
    } closings[] = {
        {"Escape", [&](const QPoint&) { QTest::keyClick(editMenu, Qt::Key_Escape); }},
        {"a second click on its title", [&](const QPoint& title) { QTest::mouseClick(window.menuBar(), Qt::LeftButton, {}, title); }},
    };

    int round = 0;
    const auto typeUnderTheMenu = [&](const Field& field, const auto& closing) {
        const QPointer<QLineEdit> typing = field.open();
        ASSERT_TRUE(typing) << "the field did not get the keys";
        const QString before = field.kept();
        // Each round types something new over what the last one kept.
        const QString typed = field.typed + QString::number(++round);
        const QString begun = typed.left(typed.size() / 2);
        QTest::keyClicks(typing, begun);
        ASSERT_EQ(typing->text(), begun);

        const QPoint title = window.menuBar()->actionGeometry(editMenu->menuAction()).center();
        ASSERT_EQ(QGuiApplication::focusWindow(), window.windowHandle());
        QTest::mouseClick(window.menuBar(), Qt::LeftButton, {}, title);
        ASSERT_TRUE(testsupport::waitUntil([&] { return editMenu->isVisible() && shelltest::menuHasTheActivation(*editMenu); }));
        closing.putAway(title);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !editMenu->isVisible(); }));
        ASSERT_NO_FATAL_FAILURE(backToTheWindow());
        testsupport::spinEventLoop(std::chrono::milliseconds(50));
        ASSERT_TRUE(typing) << "the field went with the menu";
        EXPECT_EQ(QApplication::focusWidget(), typing.data()) << "the field lost the keys";
        EXPECT_EQ(typing->text(), begun);
        EXPECT_EQ(typing->cursorPosition(), begun.size());
        EXPECT_EQ(field.kept(), before) << "half of the typing was kept";

        QTest::keyClicks(typing, typed.mid(begun.size()));
        EXPECT_EQ(typing->text(), typed);
        QTest::keyClick(typing, Qt::Key_Return);
        EXPECT_TRUE(testsupport::waitUntil([&] { return field.kept().contains(typed); }, 5s)) << field.kept().toStdString();
        field.afterReturn();
    };
    for (const Field& field : fields)
        for (const auto& closing : closings) {
            SCOPED_TRACE(std::string(field.name) + ", the menu put away with " + closing.name);
            typeUnderTheMenu(field, closing);
        }
}

} // namespace
