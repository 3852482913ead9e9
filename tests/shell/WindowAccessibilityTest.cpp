// The window as a screen reader and a keyboard user meet it: every control that can be worked has
// a name in the accessibility tree, every control that shows a value gives it, and Tab from the
// window's start reaches every control that takes the keyboard focus and comes back round.
#include "tests/shell/WindowProgram.h"
#include "tests/shell/WindowMenus.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/Popover.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectViewController.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/ChoicesTableView.h"
#include "shell/SignInCommands.h"
#include "ui/item/ItemViewController.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/signin/SyncViewController.h"
#include "webapps/EmbeddedPageView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QSet>
#include <QTest>

namespace {

using shelltest::WindowProgram;

bool interactive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
    case QAccessible::ProgressBar:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

QString pathOf(const QObject* object)
{
    QStringList path;
    for (; object; object = object->parent())
        path.prepend(object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className()) : object->objectName());
    return path.join(QLatin1Char('/'));
}

// Controls of the tree under `root` that a screen reader could not tell apart or read.
QStringList accessibilityFaults(QAccessibleInterface* root, int* checked = nullptr)
{
    QStringList faults;
    int controls = 0;
    QList<QAccessibleInterface*> open{root};
    while (!open.isEmpty()) {
        QAccessibleInterface* node = open.takeFirst();
        if (!node || !node->isValid())
            continue;
        if (node->state().invisible || node->state().offscreen)
            continue;
        auto* widget = qobject_cast<QWidget*>(node->object());
        const QAccessible::Role role = node->role();
        // Rows, cells and headers of a table or list are read from the table itself.
        const bool partOfView = role == QAccessible::Cell || role == QAccessible::Row || role == QAccessible::ListItem
                                || role == QAccessible::ColumnHeader || role == QAccessible::RowHeader || !widget;
        if (interactive(role) && !partOfView && widget->isVisible()) {
            ++controls;
            if (node->text(QAccessible::Name).trimmed().isEmpty())
                faults << QStringLiteral("%1 (role %2) has no name").arg(pathOf(widget)).arg(int(role));
            const bool showsValue = role == QAccessible::ProgressBar || role == QAccessible::Slider || role == QAccessible::SpinBox
                                    || node->valueInterface();
            if (showsValue && node->text(QAccessible::Value).trimmed().isEmpty()
                && !(node->valueInterface() && node->valueInterface()->currentValue().isValid()))
                faults << QStringLiteral("%1 gives no value").arg(pathOf(widget));
        }
        for (int child = 0; child < node->childCount(); ++child)
            open << node->child(child);
    }
    faults.removeDuplicates();
    if (checked)
        *checked = controls;
    return faults;
}

// What a screen reader reads of the tree under `root`: each node's role and name, depth first.
// The web engine's nodes come from a library built without type information, which the sanitizer's
// check of each virtual call's dynamic type takes for a broken object; that check is off here only.
__attribute__((no_sanitize("vptr"))) QStringList readOut(QAccessibleInterface* root)
{
    // The walk holds the nodes' ids and looks each up when it reads it: the web engine replaces the
    // nodes of a page while it is read, and a node held by its pointer may then be gone.
    QStringList nodes;
    QList<QAccessible::Id> open;
    if (root)
        open << QAccessible::uniqueId(root);
    while (!open.isEmpty() && nodes.size() < 2000) {
        QAccessibleInterface* node = QAccessible::accessibleInterface(open.takeFirst());
        if (!node || !node->isValid())
            continue;
        nodes << QStringLiteral("%1:%2").arg(int(node->role())).arg(node->text(QAccessible::Name).simplified());
        for (int child = node->childCount() - 1; child >= 0; --child) {
            if (QAccessibleInterface* found = node->child(child))
                open.prepend(QAccessible::uniqueId(found));
        }
    }
    return nodes;
}

// The widgets that Tab should reach: shown, enabled and taking the focus by Tab.
QSet<QWidget*> tabStops(QWidget& window)
{
    QSet<QWidget*> stops;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->window() != &window || !widget->isVisible() || !widget->isEnabled() || widget->visibleRegion().isEmpty())
            continue;
        if ((widget->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || widget->focusProxy())
            continue;
        stops.insert(widget);
    }
    return stops;
}

class WindowAccessibilityTest : public WindowProgram
{
protected:
    void SetUp() override { withoutSyncServer(); }

    // The window on a project with a due, half-done and tagged item selected in the last quadrant,
    // whose table the item panel follows in the order of Tab.
    MainWindowController& showItem()
    {
        MainWindowController& window = startOnFirstProject();
        window.resize(1280, 800);
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_TRUE(testsupport::waitUntil([&] { return !window.isShowingGrayOverlay(); }));
        TODOItem* item = document().newItemForProject(window.getSelectedProject(), QStringLiteral("Write the report"), 3, 1);
        item->setDueDate(QDateTime::currentDateTime().addDays(2));
        item->setCompletionPercentage(60);
        document().newTagWithName(QStringLiteral("finance"), item);
        auto* lastQuadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable3"));
        EXPECT_NE(lastQuadrant, nullptr);
        EXPECT_TRUE(testsupport::waitUntil([&] { return lastQuadrant->itemsArrayController().arrangedObjects().indexOf(item) == 0; },
                                           std::chrono::seconds(20)))
            << "the last quadrant did not list the new item";
        QTest::mouseClick(lastQuadrant->viewport(), Qt::LeftButton, {},
                          lastQuadrant->visualRect(lastQuadrant->model()->index(0, QuadrantView::kNameAndDescriptionColumn)).center());
        auto* panel = dynamic_cast<ItemViewController*>(&window.itemPanel());
        EXPECT_NE(panel, nullptr);
        EXPECT_TRUE(testsupport::waitUntil([&] { return panel->getItem() == item && panel->widget()->isVisible(); },
                                           std::chrono::seconds(20)))
            << "the item panel did not show the clicked item";
        return window;
    }
};

TEST_F(WindowAccessibilityTest, EveryControlOfTheWindowHasANameAndEveryValueControlItsValue)
{
    MainWindowController& window = showItem();
    int checked = 0;
    EXPECT_EQ(accessibilityFaults(QAccessible::queryAccessibleInterface(&window), &checked), QStringList());
    EXPECT_GT(checked, 40) << "the walk reaches the window's controls";

    // A popover is named after the button that opened it, and its controls are named too.
    for (const char* opener : {"progressButton", "effortButton", "datesButton", "remindersButton"}) {
        SCOPED_TRACE(opener);
        auto* button = window.findChild<QAbstractButton*>(QString::fromLatin1(opener));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        Popover* popover = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            for (Popover* shown : window.findChildren<Popover*>())
                if (shown->isVisible())
                    popover = shown;
            return popover != nullptr;
        }));
        QAccessibleInterface* popoverNode = QAccessible::queryAccessibleInterface(popover);
        EXPECT_EQ(popoverNode->text(QAccessible::Name), button->accessibleName());
        EXPECT_EQ(accessibilityFaults(popoverNode), QStringList());
        QTest::keyClick(popover, Qt::Key_Escape);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !popover->isVisible(); }));
    }

    // A screen reader reads the completion circle's value, which only its popover changes, and
    // presses the circle through its action, which opens that popover.
    auto* completion = window.findChild<QAbstractButton*>(QStringLiteral("progressButton"));
    ASSERT_NE(completion, nullptr);
    QAccessibleInterface* progressNode = QAccessible::queryAccessibleInterface(completion);
    QAccessibleValueInterface* value = progressNode->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 60.0);
    value->setCurrentValue(10.0);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 60.0);
    EXPECT_EQ(QList<QVariant>({value->minimumValue(), value->maximumValue(), value->minimumStepSize()}),
              QList<QVariant>({0.0, 100.0, 1.0}));
    QAccessibleActionInterface* press = progressNode->actionInterface();
    ASSERT_NE(press, nullptr);
    ASSERT_TRUE(press->actionNames().contains(QAccessibleActionInterface::pressAction()));
    press->doAction(QAccessibleActionInterface::pressAction());
    Popover* progressPopover = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (Popover* shown : window.findChildren<Popover*>())
            if (shown->isVisible())
                progressPopover = shown;
        return progressPopover != nullptr;
    }));
    QTest::keyClick(progressPopover, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !progressPopover->isVisible(); }));

    // The project's side: the inspector, its statistics and their circles.
    auto* projects = window.findChild<QAbstractItemView*>(QStringLiteral("projectsTableView"));
    ASSERT_NE(projects, nullptr);
    auto* inspector = dynamic_cast<ProjectViewController*>(&window.projectInspector());
    ASSERT_NE(inspector, nullptr);
    QTest::mouseClick(projects->viewport(), Qt::LeftButton, {}, projects->visualRect(projects->model()->index(0, 0)).center());
    // The inspector follows the project list once the selection has settled (0.2 s).
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return window.getSelectedProject() && inspector->project() == window.getSelectedProject() && inspector->widget()->isVisible();
    }, std::chrono::seconds(20))) << "the inspector did not show the clicked project";
    EXPECT_EQ(accessibilityFaults(QAccessible::queryAccessibleInterface(&window)), QStringList());

    // A project's counters are read out by quadrant name.
    QStringList counters;
    EXPECT_TRUE(testsupport::waitUntil([&] {
        counters.clear();
        // The offscreen platform has no screen reader bridge, so a table's cached cells never hear of
        // its rows being replaced: read the cells afresh, as a listening screen reader would get them.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(projects)));
        QAccessibleTableInterface* rows = QAccessible::queryAccessibleInterface(projects)->tableInterface();
        for (int row = 0; rows && row < rows->rowCount(); ++row)
            if (QAccessibleInterface* cell = rows->cellAt(row, 0))
                counters << cell->text(QAccessible::Name);
        return counters.contains(QStringLiteral("Do Now: 0, Do Later: 0, Delegate: 0, Postpone: 1"));
    }, std::chrono::seconds(20))) << counters.join(QLatin1Char('|')).toStdString();

    // What the circles and the status text give.
    auto* progress = window.findChild<QWidget*>(QStringLiteral("projectStatsQ1"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(progress)->text(QAccessible::Value), QStringLiteral("0 %"));
    auto* status = window.findChild<QLabel*>(QStringLiteral("statusBar"));
    ASSERT_NE(status, nullptr);
    QAccessibleInterface* statusText = QAccessible::queryAccessibleInterface(status);
    EXPECT_EQ(statusText->text(QAccessible::Name), QStringLiteral("Status"));
    EXPECT_EQ(statusText->text(QAccessible::Value), status->text());

    // A menu that a button pops up is named after the button, or by its own title, and so is each of
    // its entries.
    for (const char* opener : {"colorThemeButton", "addItemPopUpButton", "projectOrderButton", "quickFilterButton"}) {
        SCOPED_TRACE(opener);
        auto* button = window.findChild<QAbstractButton*>(QString::fromLatin1(opener));
        ASSERT_NE(button, nullptr);
        QString menuName;
        QStringList entryFaults;
        // The menu is read once it shows, however long a loaded machine takes to pop it up.
        ASSERT_TRUE(shelltest::readMenuOpenedBy([button] { QTest::mouseClick(button, Qt::LeftButton); }, [&](QMenu& menu) {
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&menu);
            menuName = node->text(QAccessible::Name);
            for (int entry = 0; entry < node->childCount(); ++entry)
                if (QAccessibleInterface* child = node->child(entry);
                    child->role() == QAccessible::MenuItem && child->text(QAccessible::Name).trimmed().isEmpty())
                    entryFaults << QStringLiteral("entry %1 has no name").arg(entry);
        })) << "no menu popped up";
        EXPECT_TRUE(menuName == button->accessibleName() || menuName.compare(button->text(), Qt::CaseInsensitive) == 0)
            << menuName.toStdString();
        EXPECT_EQ(entryFaults, QStringList());
    }

    // The New Project dialog from the "+" below the project list.
    auto* newProject = window.findChild<QAbstractButton*>(QStringLiteral("newProjectButton"));
    ASSERT_NE(newProject, nullptr);
    QTest::mouseClick(newProject, Qt::LeftButton);
    QDialog* dialog = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<QDialog*>(shown); candidate && candidate->isVisible())
                dialog = candidate;
        return dialog != nullptr;
    }));
    QAccessibleInterface* sheet = QAccessible::queryAccessibleInterface(dialog);
    EXPECT_FALSE(sheet->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(accessibilityFaults(sheet), QStringList());
    dialog->reject();
}

TEST_F(WindowAccessibilityTest, TabGoesThroughEveryControlOfTheWindowAndComesBackRound)
{
    // The walk starts in the last quadrant, on the selected item, with the item panel beside it.
    MainWindowController& window = showItem();
    auto* start = window.findChild<QAbstractItemView*>(QStringLiteral("quadrantTable3"));
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == start; }));

    const QSet<QWidget*> stops = tabStops(window);
    QSet<QWidget*> reached;
    QList<QWidget*> order;
    for (int press = 0; press < 400; ++press) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << "the focus left the window after " << order.size() << " presses";
        reached.insert(focused);
        order.append(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
        if (QApplication::focusWidget() == start)
            break;
    }
    EXPECT_EQ(QApplication::focusWidget(), start) << "Tab did not come back round";
    QStringList missed;
    for (QWidget* stop : stops)
        if (!reached.contains(stop))
            missed << pathOf(stop);
    missed.sort();
    EXPECT_EQ(missed, QStringList());
    // The places a person works in are all on the way.
    QStringList names;
    for (QWidget* step : order)
        names << step->objectName();
    for (const char* place : {"projectsTableView", "tokenFieldEditor", "projectTagsButton", "newProjectButton",
                              "quadrantTable0", "quadrantTable3", "quadrantMessage0", "searchField", "starButton", "progressButton", "notesStackedView",
                              "loginStatusButton"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(place))) << place << " in " << names.join(QLatin1Char(' ')).toStdString();
}

TEST_F(WindowAccessibilityTest, TheNotesOpenByTheKeyboardAndTabGoesOnToTheirChecklistButton)
{
    MainWindowController& window = showItem();
    auto* notesSummary = window.findChild<QAbstractButton*>(QStringLiteral("notesStackedView"));
    ASSERT_NE(notesSummary, nullptr);
    ASSERT_TRUE(notesSummary->isVisible());
    notesSummary->setFocus(Qt::TabFocusReason);
    QTest::keyClick(notesSummary, Qt::Key_Space);
    auto* notes = window.findChild<QWidget*>(QStringLiteral("notesTextView"));
    ASSERT_NE(notes, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return notes->isVisible() && QApplication::focusWidget() == notes; }));
    QTest::keyClick(notes, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("addSubtaskButton"));
}

// An embedded page is read as its own content once a screen reader listens: the calendar's commands
// are named buttons, and the sign-in page's fields are text fields a person can find. The reader
// comes while the calendar shows, as for a person who starts it with the program running; the
// sign-in page loads after it came.
//
// The reader's arrival is told to those that listen for it then: the web engine listens from its
// first page on. On a desktop the screen reader's bridge also keeps the answer to whether one
// listens, which an engine opened later asks; the test platform has no bridge and answers no, so
// the reader comes once the engine is open.
TEST_F(WindowAccessibilityTest, EmbeddedPagesAreReadAsTheirContentOnceAScreenReaderListens)
{
    MainWindowController& window = showItem();
    ChoicesTableView* choices = window.choicesTableViewController().tableView();
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {},
                      choices->visualRect(choices->model()->index(MainWindowController::GlobalCalendarView, 0)).center());
    EmbeddedPageView* calendar = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (EmbeddedPageView* view : window.findChildren<EmbeddedPageView*>())
            if (view->isVisible() && view->isShowingLoadedPage())
                calendar = view;
        return calendar != nullptr;
    }, std::chrono::seconds(20)));
    QAccessible::setActive(true); // what a screen reader's arrival does
    const QString button = QString::number(int(QAccessible::Button)) + QLatin1Char(':');
    QStringList nodes;
    EXPECT_TRUE(testsupport::waitUntil([&] {
        nodes = readOut(QAccessible::queryAccessibleInterface(calendar));
        return nodes.contains(button + QStringLiteral("Next month"));
    }, std::chrono::seconds(20))) << nodes.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(nodes.contains(button + QStringLiteral("Previous month")));
    EXPECT_FALSE(nodes.contains(button)) << "every button of the page is named";

    fakeserver::FakeSyncServer server;
    ASSERT_TRUE(server.start());
    UserDefaults::standardUserDefaults().setValue(QStringLiteral("sync_server_url"), server.baseUrl().toString());
    SyncViewController& sheet = wiring->signInCommands()->sheet();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5); // Sync, which asks to sign in first
    const QString field = QString::number(int(QAccessible::EditableText)) + QLatin1Char(':');
    EXPECT_TRUE(testsupport::waitUntil([&] {
        nodes = readOut(QAccessible::queryAccessibleInterface(sheet.webView() ? sheet.webView()->widget() : nullptr));
        return nodes.filter(field).size() >= 2;
    }, std::chrono::seconds(20))) << nodes.join(QLatin1Char(' ')).toStdString();
    sheet.closeSheet();
}

// A screen reader reads a project's row as its quadrants' counts of open items, each quadrant by its
// name, and then the number of its overdue items.
TEST_F(WindowAccessibilityTest, AProjectRowIsReadAsItsQuadrantCountsAndItsOverdueItems)
{
    MainWindowController& window = startOnFirstProject();
    TODOList* project = window.getSelectedProject();
    ASSERT_NE(project, nullptr);
    document().newItemForProject(project, QStringLiteral("Pay the rent"), 0, 1)->setDueDate(QDateTime::currentDateTime().addDays(-2));
    document().newItemForProject(project, QStringLiteral("Plan the week"), 0, 2);
    document().newItemForProject(project, QStringLiteral("Call the bank"), 2, 1);
    auto* projects = window.findChild<QAbstractItemView*>(QStringLiteral("projectsTableView"));
    ASSERT_NE(projects, nullptr);
    const QString expected = QStringLiteral("%1: 2, %2: 0, %3: 1, %4: 0, 1 overdue")
                                 .arg(project->nameForQuadrant(0), project->nameForQuadrant(1), project->nameForQuadrant(2),
                                      project->nameForQuadrant(3));
    // What the table hands a screen reader for the row's first cell.
    const QModelIndex name =
        projects->model()->match(projects->model()->index(0, NSTableProjects::kNameColumn), Qt::DisplayRole, project->name(), 1,
                                 Qt::MatchExactly).value(0);
    ASSERT_TRUE(name.isValid());
    QString read;
    EXPECT_TRUE(testsupport::waitUntil([&] {
        read = name.siblingAtColumn(NSTableProjects::kCounterColumn).data(Qt::AccessibleTextRole).toString();
        return read == expected;
    }, std::chrono::seconds(30))) << read.toStdString() << " is not " << expected.toStdString();
}

} // namespace
