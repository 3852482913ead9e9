// A project as a user meets it in the quadrants, in the test's process with the whole program's
// wiring: items made through the store in all four quadrants show in their manual order with their
// pictures (due date, tags, completion); the arrow keys walk across the quadrants; dragging the
// centre handle resizes the quadrants, and the split is still there after a restart; the handle
// moves with the arrow keys and goes back to the middle with a double click; a quadrant's + button
// and colour well add an item and take a colour. A picture of the window is kept in the build
// folder's test-artifacts.
#include "tests/shell/OpenedLinks.h"
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"
#include "tests/ui_signin/MemoryKeychain.h"
#include "tests/support/TestSupport.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ValueTransformerRegistry.h"
#include "shell/MainWindowWiring.h"
#include "shell/ProjectsWiring.h"
#include "sync/QXRestManager.h"
#include "ui/lists/ItemCustomCell.h"
#include "ui/lists/MyMovableButton.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectItemIndex.h"
#include "ui/lists/ProjectsTableView.h"
#include "ui/lists/QuadrantTitleTextField.h"
#include "ui/lists/QuadrantView.h"
#include "ui/lists/RestoreChecklistModel.h"
#include "ui/lists/UndeleteViewController.h"
#include "ui/main/ColorHelpers.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/ProjectListView.h"
#include "ui/main/QXSearchField.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolTip>

#include <cstdlib>

namespace {

class QuadrantsJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override { withoutSyncServer(); }

    MainWindowController& startProgram()
    {
        MainWindowController& window = startOnFirstProject();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
    }

    static QuadrantView& table(MainWindowController& window, int quadrant)
    {
        auto* found = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable%1").arg(quadrant));
        EXPECT_NE(found, nullptr) << quadrant;
        return *found;
    }
    static QStringList shownNames(MainWindowController& window, int quadrant)
    {
        QStringList names;
        for (ManagedObject* object : table(window, quadrant).itemsArrayController().arrangedObjects())
            names << static_cast<TODOItem*>(object)->name();
        return names;
    }
    static QList<QList<int>> selections(MainWindowController& window)
    {
        QList<QList<int>> selected;
        for (int quadrant = 0; quadrant < 4; ++quadrant)
            selected << table(window, quadrant).itemsArrayController().selectionIndexes();
        return selected;
    }
    static QRect rowRect(MainWindowController& window, int quadrant, int row)
    {
        QuadrantView& view = table(window, quadrant);
        return view.visualRect(view.model()->index(row, QuadrantView::kNameAndDescriptionColumn));
    }
    // How many pixels of an area of a quadrant's rows differ from the rows' background.
    static int drawnPixels(MainWindowController& window, int quadrant, const QRectF& area)
    {
        const QImage rows = table(window, quadrant).viewport()->grab().toImage();
        const QColor background = rows.pixelColor(rows.width() / 2, rows.height() - 2);
        int drawn = 0;
        const QRect pixels = area.toAlignedRect().intersected(rows.rect());
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                drawn += rows.pixelColor(x, y) != background;
        return drawn;
    }
    static ItemCustomCell::Layout layoutOf(MainWindowController& window, int quadrant, int row)
    {
        QuadrantView& view = table(window, quadrant);
        const auto* item = static_cast<TODOItem*>(view.itemsArrayController().objectAt(row));
        if (!item) {
            ADD_FAILURE() << "no row " << row << " in quadrant " << quadrant;
            return {};
        }
        return view.itemCell().layout(rowRect(window, quadrant, row), view.itemCell().contentForItem(*item));
    }

    // The project's row in the list clicked.
    void showProject(MainWindowController& window, const QString& name)
    {
        NSTableProjects& list = *wiring->projects().projectList();
        int row = -1;
        for (int index = 0; index < list.displayedProjects().size(); ++index)
            if (list.displayedProjects().at(index)->name() == name)
                row = index;
        ASSERT_GE(row, 0) << "no project " << name.toStdString() << " in the list";
        ProjectsTableView& table = *list.tableView();
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                          table.visualRect(table.model()->index(row, NSTableProjects::kNameColumn)).center());
        ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() && window.getSelectedProject()->name() == name; }));
    }

    TODOItem* addItem(TODOList* project, const QString& name, int quadrant, int index)
    {
        return document().newItemForProject(project, name, quadrant, index);
    }

    // The project named, as the store holds it.
    TODOList* projectNamed(const QString& name)
    {
        return document().managedObjectContext()->fetchObjects<TODOList>(
            FetchRequest(TODOList::entityName(), Predicate::key(QStringLiteral("name")) == name)).value(0);
    }

    // Waits until the window's idle time has made the item records of the projects named.
    void waitForRecordsMadeWhileIdle(MainWindowController& window, const QStringList& names)
    {
        auto* index = window.findChild<ProjectItemIndex*>();
        ASSERT_NE(index, nullptr);
        ObjectContext& context = *document().managedObjectContext();
        ASSERT_TRUE(testsupport::waitUntil([&] {
            for (const QString& name : names) {
                TODOList* project = projectNamed(name);
                if (!project || !index->keptRecordsOf(context, *project))
                    return false;
            }
            return true;
        }, std::chrono::seconds(20))) << "the window's idle time made no records of " << names.join(", ").toStdString();
    }

};

TEST_F(QuadrantsJourneyTest, AProjectShowsItsItemsInFourQuadrantsTheKeysWalkThemAndTheSplitIsKept)
{
    MainWindowController& window = startProgram();
    // A new store offers the sign-in after the window's first picture, and that clears the
    // filters: the journey's own filter comes after it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window.statusBarMessage().isEmpty(); }));
    window.resize(1200, 760);
    // A project with items in all four quadrants, made through the store. A new project clears the
    // filters; completed items are hidden until the user asks for all of them.
    TODOList* launch = window.projectList().addNewProject(QStringLiteral("Launch"));
    defaults.setValue(ItemFilter::kItemFilterState, 0);
    addItem(launch, QStringLiteral("Book the venue"), 0, 300)->setDueDate(QDateTime::currentDateTime().addDays(2));
    addItem(launch, QStringLiteral("Print the flyers"), 0, 100);
    addItem(launch, QStringLiteral("Call the caterer"), 0, 200);
    TODOItem* tagged = addItem(launch, QStringLiteral("Buy balloons"), 1, 20);
    document().newTagWithName(QStringLiteral("errand"), tagged);
    addItem(launch, QStringLiteral("Write the speech"), 1, 30)->setCompletionPercentage(50);
    TODOItem* done = addItem(launch, QStringLiteral("Send invitations"), 2, 5);
    done->setCompletionPercentage(100);
    done->setState(1);
    addItem(launch, QStringLiteral("Ask Bo to help"), 2, 9);
    addItem(launch, QStringLiteral("Clean up"), 3, 1);
    addItem(launch, QStringLiteral("Thank everyone"), 3, 2);
    addItem(launch, QStringLiteral("Old idea"), 3, 3)->setState(2); // in the trash

    // The user picks the project in the list.
    auto* projects = window.findChild<QAbstractItemView*>(QStringLiteral("projectsTableView"));
    ASSERT_NE(projects, nullptr);
    const QModelIndex launchRow = projects->model()->index(0, 0).data().toString() == QLatin1String("Launch")
                                      ? projects->model()->index(0, 0)
                                      : projects->model()->index(1, 0);
    QTest::mouseClick(projects->viewport(), Qt::LeftButton, {}, projects->visualRect(launchRow).center());
    ASSERT_EQ(window.getSelectedProject(), launch);

    EXPECT_EQ(shownNames(window, 0), (QStringList{"Book the venue", "Call the caterer", "Print the flyers"}));
    EXPECT_EQ(shownNames(window, 1), (QStringList{"Write the speech", "Buy balloons"}));
    EXPECT_EQ(shownNames(window, 2), (QStringList{"Ask Bo to help", "Send invitations"}));
    EXPECT_EQ(shownNames(window, 3), (QStringList{"Thank everyone", "Clean up"}));
    EXPECT_EQ(table(window, 2).nameTextField()->text(), QStringLiteral("Delegate"));

    // The rows' pictures: the due date's disc, the progress bar, the tag, the struck-through title.
    const auto showsPicture = [&](int quadrant, int row) {
        QuadrantView& view = table(window, quadrant);
        const auto* item = static_cast<TODOItem*>(view.itemsArrayController().objectAt(row));
        return item && view.itemCell().isShowingIcon(view.itemCell().contentForItem(*item));
    };
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return drawnPixels(window, 0, layoutOf(window, 0, 0).icon) > 20 && drawnPixels(window, 1, layoutOf(window, 1, 0).icon) > 5;
    }, std::chrono::seconds(20))) << "the rows' pictures were not drawn";
    EXPECT_TRUE(showsPicture(0, 0));
    EXPECT_GT(drawnPixels(window, 0, layoutOf(window, 0, 0).icon), 20);
    EXPECT_FALSE(showsPicture(0, 1)); // no icon, date or progress: the title starts further left
    EXPECT_TRUE(showsPicture(1, 0));
    EXPECT_GT(drawnPixels(window, 1, layoutOf(window, 1, 0).icon), 5);
    const QRectF tags = layoutOf(window, 1, 1).tags;
    const QImage tagRow = table(window, 1).viewport()->grab().toImage().copy(tags.toAlignedRect());
    EXPECT_TRUE([&] {
        for (int y = 0; y < tagRow.height(); ++y)
            for (int x = 0; x < tagRow.width(); ++x)
                if (tagRow.pixelColor(x, y) == QColor(0xCC, 0xDD, 0xF5))
                    return true;
        return false;
    }()) << "the tag chip";
    QuadrantView& delegate = table(window, 2);
    const auto* sent = static_cast<TODOItem*>(delegate.itemsArrayController().objectAt(1));
    ASSERT_NE(sent, nullptr);
    EXPECT_TRUE(delegate.itemCell().titleFont(delegate.itemCell().contentForItem(*sent)).strikeOut());
    EXPECT_EQ(delegate.model()->index(1, QuadrantView::kStateColumn).data(Qt::CheckStateRole).toInt(), Qt::Checked);

    // The arrow keys walk across the quadrants as the table of keys says.
    QTest::mouseClick(delegate.viewport(), Qt::LeftButton, {}, rowRect(window, 2, 0).center());
    EXPECT_EQ(window.activeQuadrant(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);      // first row of 2: last row of 0
    EXPECT_EQ(selections(window), (QList<QList<int>>{{2}, {}, {}, {}}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);   // row 2 of 0: last row of 1
    EXPECT_EQ(selections(window), (QList<QList<int>>{{}, {1}, {}, {}}));
    EXPECT_EQ(window.activeQuadrant(), 1);
    EXPECT_EQ(ValueTransformerRegistry::shared().transformedValue(QStringLiteral("AddItemToQuadrantMenuTitleValueTransformer"),
                                                                  QVariant::fromValue<ManagedObject*>(launch)),
              QStringLiteral("Add Item to 'Do Later'"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);    // last row of 1: first row of 3
    EXPECT_EQ(selections(window), (QList<QList<int>>{{}, {}, {}, {0}}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);   // nothing to the right of 3
    EXPECT_EQ(window.activeQuadrant(), 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);    // row 0 of 3: row 0 of 2
    EXPECT_EQ(selections(window), (QList<QList<int>>{{}, {}, {0}, {}}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);    // the project list
    EXPECT_EQ(QApplication::focusWidget(), projects);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);   // back in: the first row of 0
    EXPECT_EQ(QApplication::focusWidget(), &table(window, 0));
    EXPECT_EQ(selections(window), (QList<QList<int>>{{0}, {}, {}, {}}));
    EXPECT_EQ(window.activeQuadrant(), 0);

    // Dragging the centre handle towards the bottom right makes the first quadrant larger.
    auto* handle = window.findChild<MyMovableButton*>(QStringLiteral("centreHandle"));
    ASSERT_NE(handle, nullptr);
    QWidget* container = handle->parentWidget();
    const QSize firstBefore = table(window, 0).area()->size();
    const QPoint target = handle->meetingPoint() + QPoint(90, 70);
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    QMouseEvent drag(QEvent::MouseMove, handle->mapFromParent(QPointF(target)), handle->mapToGlobal(QPointF(0, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &drag);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center());
    const QSize firstAfter = table(window, 0).area()->size();
    EXPECT_NEAR(firstAfter.width(), firstBefore.width() + 90, 2);
    EXPECT_NEAR(firstAfter.height(), firstBefore.height() + 70, 2);
    const QSize containerSize = container->size();
    const QPointF shares(double(handle->meetingPoint().x()) / container->width(),
                         double(handle->meetingPoint().y()) / container->height());
    EXPECT_NEAR(launch->centerX(), qRound(shares.x() * 100), 1);
    EXPECT_NEAR(launch->centerY(), qRound((1 - shares.y()) * 100), 1);

    quit();
    EXPECT_EQ(quits, 1);

    // After a restart the project is shown again with the quadrants as the user left them.
    MainWindowController& again = startProgram();
    ASSERT_EQ(again.getSelectedProject()->name(), QStringLiteral("Launch"));
    auto* handleAgain = again.findChild<MyMovableButton*>(QStringLiteral("centreHandle"));
    ASSERT_NE(handleAgain, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return table(again, 0).area()->width() > 100; }));
    QWidget* containerAgain = handleAgain->parentWidget();
    EXPECT_EQ(containerAgain->size(), containerSize);
    EXPECT_NEAR(double(handleAgain->meetingPoint().x()) / containerAgain->width(), shares.x(), 0.011);
    EXPECT_NEAR(double(handleAgain->meetingPoint().y()) / containerAgain->height(), shares.y(), 0.011);
    EXPECT_EQ(shownNames(again, 1), (QStringList{"Write the speech", "Buy balloons"}));

    testsupport::spinEventLoop(std::chrono::milliseconds(300));
    const QString artifacts = testsupport::artifactsDirectory();
    QDir().mkpath(artifacts);
    EXPECT_TRUE(again.grab().save(artifacts + QStringLiteral("/quadrants-journey.png")));

    // A click gives the handle the keys: an arrow moves it a step and the project keeps the new
    // split; a double click puts it back in the middle.
    QTest::mouseClick(handleAgain, Qt::LeftButton, {}, handleAgain->rect().center());
    ASSERT_TRUE(handleAgain->hasFocus());
    const QPoint beforeKey = handleAgain->meetingPoint();
    QTest::keyClick(handleAgain, Qt::Key_Left);
    EXPECT_TRUE(testsupport::waitUntil([&] { return handleAgain->meetingPoint() == beforeKey - QPoint(MyMovableButton::kKeyStep, 0); }));
    TODOList* shown = again.getSelectedProject();
    EXPECT_NEAR(shown->centerX(), qRound(100.0 * handleAgain->meetingPoint().x() / containerAgain->width()), 1);
    QTest::mouseDClick(handleAgain, Qt::LeftButton, {}, handleAgain->rect().center());
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown->centerX() == 50 && shown->centerY() == 50; }));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return std::abs(handleAgain->meetingPoint().x() - containerAgain->width() / 2) <= 1
            && std::abs(handleAgain->meetingPoint().y() - containerAgain->height() / 2) <= 1;
    }));
}

// A row's double click offers its title and the details, or opens the title at once once the
// details show; the quadrant's title is typed or left with Escape; a selected row tells its state
// in a tool tip and a row's star is flipped by a click on it.
TEST_F(QuadrantsJourneyTest, ARowsMenusEditItsTitleTheQuadrantsTitleIsTypedOrLeftAndTheStarIsClicked)
{
    defaults.setValue(QStringLiteral("kIsShowingStar"), true);
    MainWindowController& window = startProgram();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window.statusBarMessage().isEmpty(); }));
    window.resize(1200, 760);
    {
        TODOList* launch = window.projectList().addNewProject(QStringLiteral("Launch"));
        defaults.setValue(ItemFilter::kItemFilterState, 0);
        addItem(launch, QStringLiteral("Book the venue"), 0, 100)->setEdited_since(0);
        addItem(launch, QStringLiteral("Call the caterer"), 0, 200)->setEdited_since(0);
    }
    showProject(window, QStringLiteral("Launch"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0).size() == 2; }));
    QuadrantView& first = table(window, 0);
    const auto itemAt = [&](int row) { return static_cast<TODOItem*>(first.itemsArrayController().objectAt(row)); };

    // Tool tips: a selected row that the server has says so; a row not selected says nothing.
    QTest::mouseClick(first.viewport(), Qt::LeftButton, {}, rowRect(window, 0, 0).center());
    const auto toolTipAt = [&](int row) {
        QToolTip::hideText();
        const QPoint at = rowRect(window, 0, row).center();
        QHelpEvent hover(QEvent::ToolTip, at, first.viewport()->mapToGlobal(at));
        QApplication::sendEvent(first.viewport(), &hover);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(toolTipAt(0), QStringLiteral("Saved to server"));

    // A double click on a row while the details are closed offers them; chosen, they open.
    if (window.isShowingDetail()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !window.isShowingDetail(); }));
    }
    // A desktop gives the activation, and with it the focus, back to the window once a menu has
    // closed; the offscreen platform leaves it with the menu.
    const auto backToTheWindow = [&] {
        window.activateWindow();
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return QGuiApplication::focusWindow() == window.windowHandle() && QApplication::activeWindow() == &window;
        }));
    };
    const auto doubleClickRow = [&](int row) {
        return [&, row] { QTest::mouseDClick(first.viewport(), Qt::LeftButton, {}, rowRect(window, 0, row).center()); };
    };
    // A row with a link offers it in the same menu; chosen, the link goes to the browser.
    shelltest::OpenedLinks opened;
    TODOItem* linked = itemAt(0);
    linked->setMacResourceURL(QStringLiteral("https://example.org/venue"));
    shelltest::chooseFromMenuOpenedBy(doubleClickRow(0), QStringLiteral("Open link"));
    backToTheWindow();
    EXPECT_TRUE(testsupport::waitUntil([&] { return opened.links == QStringList{QStringLiteral("https://example.org/venue")}; }))
        << opened.links.join(QLatin1Char(' ')).toStdString();
    linked->setMacResourceURL(QString());
    EXPECT_FALSE(window.isShowingDetail());
    shelltest::chooseFromMenuOpenedBy(doubleClickRow(0), QStringLiteral("Show details"));
    backToTheWindow();
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.isShowingDetail(); }));
    // With the details open, "Edit title" is the only choice: the double click opens the title at once.
    const auto typingInRow = [&] {
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor && first.isAncestorOf(editor) ? editor : nullptr;
    };
    const auto rowNamed = [&](const QString& name) { return int(shownNames(window, 0).indexOf(name)); };
    const auto namesShown = [&] {
        const QStringList names = shownNames(window, 0);
        return QSet<QString>(names.cbegin(), names.cend());
    };
    doubleClickRow(rowNamed(QStringLiteral("Book the venue")))();
    ASSERT_TRUE(testsupport::waitUntil([&] { return typingInRow() != nullptr; }));
    EXPECT_EQ(typingInRow()->text(), QStringLiteral("Book the venue"));
    QTest::keyClick(typingInRow(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(typingInRow(), QStringLiteral("Book the hall"));
    QTest::keyClick(typingInRow(), Qt::Key_Return);
    EXPECT_TRUE(testsupport::waitUntil([&] { return typingInRow() == nullptr; }));
    EXPECT_EQ(namesShown(), (QSet<QString>{QStringLiteral("Book the hall"), QStringLiteral("Call the caterer")}));

    // Escape leaves a title opened so as it was.
    doubleClickRow(rowNamed(QStringLiteral("Call the caterer")))();
    ASSERT_TRUE(testsupport::waitUntil([&] { return typingInRow() != nullptr; }));
    EXPECT_EQ(typingInRow()->text(), QStringLiteral("Call the caterer"));
    QTest::keyClick(typingInRow(), Qt::Key_End);
    QTest::keyClicks(typingInRow(), QStringLiteral(" soon"));
    QTest::keyClick(typingInRow(), Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitUntil([&] { return typingInRow() == nullptr; }));
    EXPECT_EQ(namesShown(), (QSet<QString>{QStringLiteral("Book the hall"), QStringLiteral("Call the caterer")}));

    // The quadrant's title: Escape gives back the stored one and the rows the focus; Return keeps
    // what was typed.
    QuadrantTitleTextField* title = first.nameTextField();
    const QString stored = window.getSelectedProject()->nameForQuadrant(0);
    QTest::mouseClick(title, Qt::LeftButton);
    QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(title, QStringLiteral("Urgent"));
    EXPECT_EQ(title->text(), QStringLiteral("Urgent"));
    QTest::keyClick(title, Qt::Key_Escape);
    EXPECT_EQ(title->text(), stored);
    EXPECT_EQ(QApplication::focusWidget(), &first);
    EXPECT_EQ(window.getSelectedProject()->nameForQuadrant(0), stored);
    QTest::mouseClick(title, Qt::LeftButton);
    QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(title, QStringLiteral("Right now"));
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_EQ(window.getSelectedProject()->nameForQuadrant(0), QStringLiteral("Right now"));

    // A click on a row's star flips it.
    ASSERT_FALSE(itemAt(1)->starred());
    const QPointF star = layoutOf(window, 0, 1).star.center();
    QTest::mouseClick(first.viewport(), Qt::LeftButton, {}, star.toPoint());
    EXPECT_TRUE(testsupport::waitUntil([&] { return itemAt(1)->starred(); }));
    EXPECT_FALSE(itemAt(0)->starred());

    // A search that none of the rows matches: the quadrant's message offers to reset the filter,
    // and a click on it brings the rows back.
    QXSearchField* search = window.searchField();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("zzz"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0).isEmpty(); }));
    auto* message = first.area()->findChild<QPushButton*>(QStringLiteral("quadrantMessage0"));
    ASSERT_NE(message, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return message->text() == QLatin1String("No items match filter. Click to reset"); }))
        << message->text().toStdString();
    QTest::mouseClick(message, Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0).size() == 2; }));
    EXPECT_FALSE(window.isFiltering());

    // The quadrant's "+" opens a new row for its title.
    auto* add = first.area()->findChild<QToolButton*>(QStringLiteral("quadrantAddButton0"));
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return typingInRow() != nullptr; }));
    QTest::keyClicks(typingInRow(), QStringLiteral("Order drinks"));
    QTest::keyClick(typingInRow(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return namesShown().contains(QStringLiteral("Order drinks")); }));
    // In the manual order Return opens the next row, which Escape takes away again.
    ASSERT_TRUE(testsupport::waitUntil([&] { return typingInRow() && typingInRow()->text().isEmpty(); }));
    QTest::keyClick(typingInRow(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return typingInRow() == nullptr && shownNames(window, 0).size() == 3; }));

    // The colour well opens the colour dialog; the colour typed there is the quadrant's.
    const QString colourBefore = window.getSelectedProject()->colorFirstQuadrant();
    auto* well = first.area()->findChild<QWidget*>(QStringLiteral("quadrantColorWell0"));
    ASSERT_NE(well, nullptr);
    QTest::mouseClick(well, Qt::LeftButton);
    QDialog* colours = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        colours = well->findChild<QDialog*>(QStringLiteral("colorDialog"));
        return colours && colours->isVisible();
    }));
    QLineEdit* html = nullptr;
    for (QLineEdit* field : colours->findChildren<QLineEdit*>())
        if (field->text().startsWith(QLatin1Char('#')))
            html = field;
    ASSERT_NE(html, nullptr);
    html->selectAll();
    QTest::keyClicks(html, QStringLiteral("#aa3311"));
    QTest::keyClick(html, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject()->colorFirstQuadrant() != colourBefore; }));
    const std::optional<QColor> picked = ColorHelpers::colorWithString(window.getSelectedProject()->colorFirstQuadrant());
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->name(), QStringLiteral("#aa3311"));
}

// A title being typed into a new row when the View menu's filter replaces the quadrant's rows
// under it: the typing ends as a click elsewhere ends it, what was typed is the new item's title,
// and the quadrants follow the store's changes again.
TEST_F(QuadrantsJourneyTest, ARowReplacedWhileItsTitleIsTypedEndsItsTypingAndTheQuadrantsFollowTheStoreAgain)
{
    MainWindowController& window = startProgram();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window.statusBarMessage().isEmpty(); }));
    window.resize(1200, 760);
    TODOList* launch = window.projectList().addNewProject(QStringLiteral("Launch"));
    defaults.setValue(ItemFilter::kItemFilterState, 1);
    TODOItem* venue = addItem(launch, QStringLiteral("Book the venue"), 0, 100);
    venue->setEdited_since(0);
    showProject(window, QStringLiteral("Launch"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0) == QStringList{"Book the venue"}; }));
    QuadrantView& first = table(window, 0);
    QTest::mouseClick(first.viewport(), Qt::LeftButton, {}, rowRect(window, 0, 0).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == &first; }));

    QTest::keyClick(&first, Qt::Key_N, Qt::ControlModifier);
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor && first.isAncestorOf(editor);
    }));
    QTest::keyClicks(editor, QStringLiteral("Call the"));
    ASSERT_TRUE(QXRestManager::sharedInstance().hasObjectsBeingEditing());

    shelltest::chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("showFinishedItemsOnlyAction"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !QXRestManager::sharedInstance().hasObjectsBeingEditing(); }));
    QStringList titles;
    for (const TODOItem* item : launch->contains())
        titles << item->name();
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Book the venue", "Call the"})) << "what was typed is lost";

    // Completed in the store (as by the item panel): the finished items now show it.
    venue->setState(1);
    venue->setCompletionPercentage(100);
    document().managedObjectContext()->processPendingChanges();
    EXPECT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0) == QStringList{"Book the venue"}; }));
}

// A new item's title typed with Ctrl+N while the window is maximised, as a window manager does it
// between two keys (before the first key, or in the middle of the title): every key reaches the
// item, which keeps the whole title, here and in its quadrant.
TEST_F(QuadrantsJourneyTest, ANewItemsTitleTypedWhileTheWindowIsMaximisedKeepsEveryKey)
{
    MainWindowController& window = startProgram();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window.statusBarMessage().isEmpty(); }));
    const struct
    {
        const char* project;
        int keysBeforeMaximised;
    } cases[] = {{"Before a key", 0}, {"Midway", 2}};
    for (const auto& [name, keysBefore] : cases) {
        SCOPED_TRACE(name);
        window.showNormal();
        window.resize(1000, 640);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !window.isMaximized(); }));
        const QSize normal = window.size();
        TODOList* project = window.projectList().addNewProject(QString::fromLatin1(name));
        showProject(window, QString::fromLatin1(name));
        QuadrantView& first = table(window, 0);
        QTest::mouseClick(first.viewport(), Qt::LeftButton, {}, first.viewport()->rect().center());
        ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == &first; }));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        ASSERT_TRUE(testsupport::waitUntil([&] {
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return editor && first.isAncestorOf(editor);
        }));
        const QString title = QStringLiteral("Pack");
        for (int key = 0; key < title.size(); ++key) {
            if (key == keysBefore) {
                window.showMaximized();
                QTest::qWait(0);
            }
            QTest::keyClick(QApplication::focusWidget(), title.at(key).toLatin1());
        }
        // Return keeps the title and opens the next row, where Return ends the run.
        const QPointer<QWidget> titled = QApplication::focusWidget();
        QTest::keyClick(titled.data(), Qt::Key_Return);
        EXPECT_TRUE(testsupport::waitUntil([&] {
            auto* next = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return next && next != titled && next->text().isEmpty();
        })) << "no next row";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !QXRestManager::sharedInstance().hasObjectsBeingEditing(); }));
        EXPECT_TRUE(window.isMaximized());
        EXPECT_NE(window.size(), normal);
        QStringList titles;
        for (const TODOItem* item : project->contains())
            titles << item->name();
        EXPECT_EQ(titles, QStringList{title}) << "what was typed is lost";
        EXPECT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0) == QStringList{title}; }));
    }
}

// The sign-in offered to a new store, whose page has not come when the person starts typing a new
// item's title and then fails (a server that takes the connection and never answers, until it
// closes it): the failure leaves the keys in the row, and every key typed before and after it
// reaches the item.
TEST_F(QuadrantsJourneyTest, ASignInPageFailingWhileANewItemsTitleIsTypedLeavesTheKeysInTheRow)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QPointer<QTcpSocket>> held;
    bool closing = false;
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        while (QTcpSocket* connection = silent.nextPendingConnection()) {
            if (closing)
                connection->close();
            else
                held.append(connection);
        }
    });
    defaults.setValue(QStringLiteral("sync_server_url"), QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    const QString connecting = QStringLiteral("Connecting to server...");
    MainWindowController& window = startProgram();
    // The web engine's first page can take a while to be asked for on a loaded machine.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !held.isEmpty(); }, std::chrono::seconds(30)))
        << "the sign-in page was never asked for";
    ASSERT_EQ(window.statusBarMessage(), connecting);

    const ObjectHandle<TODOList> project(window.projectList().addNewProject(QStringLiteral("Party")));
    showProject(window, QStringLiteral("Party"));
    QuadrantView& first = table(window, 0);
    QTest::mouseClick(first.area()->findChild<QToolButton*>(QStringLiteral("quadrantAddButton0")), Qt::LeftButton);
    const auto typingInRow = [&] {
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor && first.isAncestorOf(editor) ? editor : nullptr;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return typingInRow() != nullptr; }));
    const QPointer<QLineEdit> row = typingInRow();
    QTest::keyClicks(row, QStringLiteral("Order"));

    closing = true;
    for (QTcpSocket* connection : std::as_const(held))
        if (connection)
            connection->close();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.statusBarMessage() != connecting; }, std::chrono::seconds(20)))
        << "the sign-in page did not fail";
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    const QWidget* focused = QApplication::focusWidget();
    ASSERT_EQ(focused, row.data()) << "the keys went to "
        << (focused ? focused->metaObject()->className() + (" " + focused->objectName().toStdString()) : std::string("nowhere"));

    QTest::keyClicks(row, QStringLiteral(" drinks"));
    QTest::keyClick(row, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return typingInRow() && typingInRow() != row; })) << "no next row";
    QTest::keyClick(typingInRow(), Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0) == QStringList{QStringLiteral("Order drinks")}; }))
        << shownNames(window, 0).join(QLatin1Char('|')).toStdString();
    QStringList titles;
    for (const TODOItem* item : project->contains())
        if (item->state() != 3)
            titles << item->name();
    EXPECT_EQ(titles, QStringList{QStringLiteral("Order drinks")});
}

// Projects not shown since the start have their items' records made while the window idles: items
// changed meanwhile (moved to the other project or quadrant, reordered, trashed, deleted, new) show
// as they are now when each project is first clicked.
TEST_F(QuadrantsJourneyTest, ProjectsFirstClickedAfterTheWindowIdledListTheirItemsAsTheyAreNow)
{
    {
        MainWindowController& window = startProgram();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !window.statusBarMessage().isEmpty(); }));
        window.projectList().addNewProject(QStringLiteral("Home"));
        TODOList* errands = window.projectList().addNewProject(QStringLiteral("Errands"));
        TODOList* garden = window.projectList().addNewProject(QStringLiteral("Garden"));
        defaults.setValue(ItemFilter::kItemFilterState, 0);
        addItem(errands, QStringLiteral("Buy milk"), 0, 30);
        addItem(errands, QStringLiteral("Post the letter"), 0, 20);
        addItem(errands, QStringLiteral("Return books"), 1, 10);
        addItem(errands, QStringLiteral("Pay the bill"), 2, 5);
        addItem(garden, QStringLiteral("Rake leaves"), 0, 3);
        addItem(garden, QStringLiteral("Water roses"), 1, 2);
        addItem(garden, QStringLiteral("Plant bulbs"), 1, 1);
        // The window starts again on Home.
        showProject(window, QStringLiteral("Home"));
        quit();
    }
    MainWindowController& window = startProgram();
    ASSERT_EQ(window.getSelectedProject()->name(), QStringLiteral("Home"));
    ASSERT_NO_FATAL_FAILURE(waitForRecordsMadeWhileIdle(window, {QStringLiteral("Errands"), QStringLiteral("Garden")}));

    ObjectContext& context = *document().managedObjectContext();
    const auto named = [&context](const QString& name) {
        return context.fetchObjects<TODOItem>(FetchRequest(TODOItem::entityName(), Predicate::key(QStringLiteral("name")) == name)).value(0);
    };
    TODOList* errands = projectNamed(QStringLiteral("Errands"));
    TODOList* garden = projectNamed(QStringLiteral("Garden"));
    ASSERT_TRUE(errands && garden);
    named(QStringLiteral("Buy milk"))->setList(garden);
    named(QStringLiteral("Post the letter"))->setState(2);
    context.deleteObject(named(QStringLiteral("Rake leaves")));
    addItem(errands, QStringLiteral("Fetch the parcel"), 1, 40);
    named(QStringLiteral("Water roses"))->setQuadrant(3);
    named(QStringLiteral("Return books"))->setIndex(50);
    context.processPendingChanges();
    // The window takes the changes into the records it keeps while it idles.
    ASSERT_NO_FATAL_FAILURE(waitForRecordsMadeWhileIdle(window, {QStringLiteral("Errands"), QStringLiteral("Garden")}));

    const auto quadrants = [&window] {
        QList<QStringList> shown;
        for (int quadrant = 0; quadrant < 4; ++quadrant)
            shown << shownNames(window, quadrant);
        return shown;
    };
    showProject(window, QStringLiteral("Garden"));
    EXPECT_EQ(quadrants(), (QList<QStringList>{{"Buy milk"}, {"Plant bulbs"}, {}, {"Water roses"}}));
    showProject(window, QStringLiteral("Errands"));
    EXPECT_EQ(quadrants(), (QList<QStringList>{{}, {"Return books", "Fetch the parcel"}, {"Pay the bill"}, {}}));
}

// Items that the order finds equal (the same place, made at the same moment) keep one order in a
// quadrant: when the project is first clicked, after a click on another item's star has the window
// arrange every quadrant anew from the store, and when the project is clicked again; and, after a
// restart, when the project is first clicked once the window has idled.
TEST_F(QuadrantsJourneyTest, ItemsOfTheSamePlaceKeepOneOrderThroughShowsAndRearrangements)
{
    defaults.setValue(QStringLiteral("kIsShowingStar"), true);
    const auto clickOtherStarAndReshow = [this](MainWindowController& window, const QStringList& order) {
        auto* other = static_cast<TODOItem*>(table(window, 1).itemsArrayController().objectAt(0));
        ASSERT_NE(other, nullptr);
        const bool starred = other->starred();
        // The row is clicked first, as a person picks an item before its star.
        QTest::mouseClick(table(window, 1).viewport(), Qt::LeftButton, {}, rowRect(window, 1, 0).center());
        ASSERT_TRUE(testsupport::waitUntil([&] { return table(window, 1).itemsArrayController().selectionIndexes() == QList<int>{0}; }));
        QTest::mouseClick(table(window, 1).viewport(), Qt::LeftButton, {}, layoutOf(window, 1, 0).star.center().toPoint());
        ASSERT_TRUE(testsupport::waitUntil([&] { return other->starred() != starred; }));
        EXPECT_EQ(shownNames(window, 0), order) << "after a click on a star";
        showProject(window, QStringLiteral("Home"));
        showProject(window, QStringLiteral("Ties"));
        EXPECT_EQ(shownNames(window, 0), order) << "clicked again";
    };
    {
        MainWindowController& window = startProgram();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !window.statusBarMessage().isEmpty(); }));
        window.projectList().addNewProject(QStringLiteral("Home"));
        TODOList* ties = window.projectList().addNewProject(QStringLiteral("Ties"));
        defaults.setValue(ItemFilter::kItemFilterState, 0);
        // Not shown while its items come: new items join a shown list at its end.
        showProject(window, QStringLiteral("Home"));
        const QDateTime made(QDate(2026, 6, 1), QTime(9, 0));
        for (int n = 0; n < 12; ++n)
            addItem(ties, QStringLiteral("Tie %1").arg(n), 0, 5)->setCreationDate(made);
        addItem(ties, QStringLiteral("Other"), 1, 1);
        document().managedObjectContext()->processPendingChanges();

        showProject(window, QStringLiteral("Ties"));
        const QStringList order = shownNames(window, 0);
        ASSERT_EQ(order.size(), 12);
        clickOtherStarAndReshow(window, order);
        // The window starts again on Home.
        showProject(window, QStringLiteral("Home"));
        quit();
    }
    MainWindowController& window = startProgram();
    ASSERT_EQ(window.getSelectedProject()->name(), QStringLiteral("Home"));
    ASSERT_NO_FATAL_FAILURE(waitForRecordsMadeWhileIdle(window, {QStringLiteral("Ties")}));
    showProject(window, QStringLiteral("Ties"));
    const QStringList order = shownNames(window, 0);
    ASSERT_EQ(order.size(), 12);
    clickOtherStarAndReshow(window, order);
}

// Items moved to the trash are listed by the Window menu's restore sheet: a click on a row (or Return
// on the row the arrows reached) marks it for "Restore", which brings that item back; "Clear" ends
// the others for good.
TEST_F(QuadrantsJourneyTest, ItemsInTheTrashAreRestoredByClickingTheirRowsOrCleared)
{
    MainWindowController& window = startProgram();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window.statusBarMessage().isEmpty(); }));
    {
        TODOList* launch = window.projectList().addNewProject(QStringLiteral("Launch"));
        defaults.setValue(ItemFilter::kItemFilterState, 0);
        addItem(launch, QStringLiteral("Book the venue"), 0, 100);
        addItem(launch, QStringLiteral("Call the caterer"), 0, 200);
        addItem(launch, QStringLiteral("Print the flyers"), 0, 300);
    }
    showProject(window, QStringLiteral("Launch"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0).size() == 3; }));
    // The first two go to the trash with the keys.
    for (int turn = 0; turn < 2; ++turn) {
        QTest::mouseClick(table(window, 0).viewport(), Qt::LeftButton, {}, rowRect(window, 0, 0).center());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace, Qt::ControlModifier);
        ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0).size() == 2 - turn; }));
    }
    const QString kept = shownNames(window, 0).value(0);
    QStringList trashed{"Book the venue", "Call the caterer", "Print the flyers"};
    trashed.removeOne(kept);
    ASSERT_EQ(trashed.size(), 2);

    const auto openSheet = [&]() -> UndeleteViewController* {
        shelltest::chooseFromMenuBar(window, QStringLiteral("windowMenu"), QStringLiteral("showUndeleteWindowAction"));
        auto* sheet = window.findChild<UndeleteViewController*>(QStringLiteral("undeleteItemsSheet"));
        EXPECT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet && testsupport::waitUntil([&] { return sheet->isVisible() && sheet->isLoaded(); }));
        return sheet;
    };
    UndeleteViewController* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QListView* rows = sheet->tableView();
    ASSERT_EQ(rows->model()->rowCount(), 2);
    // The rows are in the order of their titles; a click marks one, a second click unmarks it.
    const QRect second = rows->visualRect(rows->model()->index(1, 0));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(sheet->checklist()->markedRows(), QList<int>{1});
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_TRUE(sheet->checklist()->markedRows().isEmpty());
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, second.center());
    // With the keyboard the arrows move along the rows and Return marks or unmarks the row reached;
    // the sheet stays open, and the marks stay as they are, until Restore is pressed.
    QApplication::setActiveWindow(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    rows->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(rows->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    ASSERT_EQ(rows->currentIndex().row(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(sheet->checklist()->markedRows(), (QList<int>{0, 1}));
    ASSERT_TRUE(sheet->isVisible()) << "Return on a row restored at once";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(sheet->checklist()->markedRows(), QList<int>{1});
    ASSERT_TRUE(sheet->isVisible()) << "Return on a row restored at once";
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("undeleteItemsRestore")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet->isVisible() && shownNames(window, 0).size() == 2; }));
    QStringList shown = shownNames(window, 0);
    shown.sort();
    QStringList expected{kept, trashed.at(1)};
    expected.sort();
    EXPECT_EQ(shown, expected);

    // "Clear" ends the one left in the trash: the sheet has nothing to offer afterwards.
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->tableView()->model()->rowCount(), 1);
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("undeleteItemsClear")), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return sheet->tableView()->model()->rowCount() == 0; }));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("undeleteItemsCancel")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet->isVisible(); }));
    EXPECT_EQ(shownNames(window, 0).size(), 2);
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->tableView()->model()->rowCount(), 0);
}

// The item commands as keys and clicks reach them, in a project the user sorts by the latest
// change: Move to Top asks to switch to the manual order (No keeps the sort), a new item asks again
// (Yes switches); the trash key with no row selected opens the trash; a click on a row's icon opens
// the icon picker, whose choice is the item's icon; an item pasted where the search hides it clears
// the filters so that it shows.
TEST_F(QuadrantsJourneyTest, TheItemKeysAskForTheManualOrderOpenTheTrashAndTheIconsAndAPasteClearsTheFilters)
{
    defaults.setValue(ItemFilter::kItemSortingState, 14); // Recently Modified First
    MainWindowController& window = startProgram();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window.statusBarMessage().isEmpty(); }));
    window.resize(1200, 760);
    ObjectHandle<TODOItem> venue;
    {
        TODOList* launch = window.projectList().addNewProject(QStringLiteral("Launch"));
        defaults.setValue(ItemFilter::kItemFilterState, 0);
        venue = addItem(launch, QStringLiteral("Book the venue"), 0, 100);
        venue->setIcon(QStringLiteral("blue_envelope128.png"));
        addItem(launch, QStringLiteral("Call the caterer"), 0, 200);
    }
    showProject(window, QStringLiteral("Launch"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0).size() == 2; }));
    QuadrantView& first = table(window, 0);
    const auto rowNamed = [&](const QString& name) { return int(shownNames(window, 0).indexOf(name)); };
    const auto clickRow = [&](const QString& name) {
        const int row = rowNamed(name);
        ASSERT_GE(row, 0) << name.toStdString();
        QTest::mouseClick(first.viewport(), Qt::LeftButton, {}, rowRect(window, 0, row).center());
    };
    const auto sortingIsManual = [&] { return defaults.integerValue(ItemFilter::kItemSortingState) == 0; };

    // Move to Top while sorted otherwise: the question, and No leaves the sort as it was.
    clickRow(QStringLiteral("Call the caterer"));
    alerts.answers = {AlertPresenter::kSecondButton};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_FALSE(alerts.messages().isEmpty());
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Switch to Manual Sorting Mode?"));
    EXPECT_FALSE(sortingIsManual());
    // A new item typed into the quadrant: the question again once it is added; Yes switches.
    const qsizetype asked = alerts.shown.size();
    alerts.answers = {AlertPresenter::kFirstButton};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_1, Qt::ControlModifier);
    QLineEdit* title = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        title = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return title && first.isAncestorOf(title);
    }));
    QTest::keyClicks(title, QStringLiteral("Order drinks"));
    QTest::keyClick(title, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.shown.size() > asked; }));
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Switch to Manual Sorting Mode?"));
    EXPECT_TRUE(sortingIsManual());
    EXPECT_TRUE(testsupport::waitUntil([&] { return rowNamed(QStringLiteral("Order drinks")) >= 0; }));
    if (auto* typing = qobject_cast<QLineEdit*>(QApplication::focusWidget()); typing && first.isAncestorOf(typing))
        QTest::keyClick(typing, Qt::Key_Escape); // the manual order opens the next row

    // The trash key with no row selected opens the trash.
    first.setFocus(Qt::MouseFocusReason);
    first.clearSelection();
    ASSERT_TRUE(testsupport::waitUntil([&] { return first.itemsArrayController().selectionIndexes().isEmpty(); }));
    QTest::keyClick(&first, Qt::Key_Backspace, Qt::ControlModifier);
    auto* trash = window.findChild<UndeleteViewController*>(QStringLiteral("undeleteItemsSheet"));
    ASSERT_NE(trash, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return trash->isVisible(); }));
    QTest::mouseClick(trash->findChild<QPushButton*>(QStringLiteral("undeleteItemsCancel")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !trash->isVisible(); }));
    EXPECT_EQ(shownNames(window, 0).size(), 3);
    window.activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == &window; }));

    // A click on the venue's icon opens the picker; an icon clicked there is the item's.
    const int venueRow = rowNamed(QStringLiteral("Book the venue"));
    const QPoint venueIcon = layoutOf(window, 0, venueRow).icon.center().toPoint();
    ASSERT_NO_FATAL_FAILURE(shelltest::pickAnotherIcon(window, *first.viewport(), venueIcon, *venue.get()));

    // Copied, then pasted while a search hides every row: the filters go and the copy shows.
    clickRow(QStringLiteral("Call the caterer"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QXSearchField* search = window.searchField();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("zzz"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0).isEmpty(); }));
    QTest::mouseClick(first.viewport(), Qt::LeftButton, {}, QPoint(first.viewport()->width() / 2, first.viewport()->height() - 4));
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == &first; }));
    QTest::keyClick(&first, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0).count(QStringLiteral("Call the caterer")) == 2; }))
        << shownNames(window, 0).join(", ").toStdString();
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_FALSE(window.isFiltering());
}

} // namespace
