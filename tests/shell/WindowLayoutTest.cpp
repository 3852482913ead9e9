// The whole window looked over as a person would see it: at its minimum size, at 1280x800 and at
// 1920x1080, with the smallest and the largest text, every view (the choices, a project with an item
// selected and without) is walked widget by widget. A widget cut by its parent, two siblings on top
// of each other, a side panel that needs a horizontal scroll bar or a label that does not get the
// room its text needs is a fault. Pictures of every view at every size go to the test-artifacts.
#include "tests/shell/WindowProgram.h"
#include "tests/support/PngBytes.h"
#include "tests/support/TestSupport.h"

#include "tests/fakeserver/FakeSyncServer.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/widgets/ArrayController.h"
#include "sync/QXRestManager.h"
#include "ui/lists/ColorTheme.h"
#include "ui/lists/ColorThemeProducer.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectViewController.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/ColorHelpers.h"
#include "ui/main/ElidingLabel.h"
#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/FontTier.h"
#include "ui/main/PanelSegmentedControl.h"
#include "ui/main/ProjectListView.h"
#include "webapps/EmbeddedPageView.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QProgressBar>
#include <QPushButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedLayout>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

namespace {

using shelltest::WindowProgram;

// What is wrong with the layout of `root`'s visible widgets, one line per fault.
QStringList layoutFaults(QWidget& root)
{
    QStringList faults;
    const auto name = [&root](const QWidget* widget) {
        QStringList path;
        for (const QWidget* step = widget; step && step != &root; step = step->parentWidget())
            path.prepend(step->objectName().isEmpty() ? QString::fromLatin1(step->metaObject()->className())
                                                      : step->objectName());
        return path.join(QLatin1Char('/'));
    };
    // Content inside a scroll area's viewport scrolls by design; what matters there is the bar.
    const auto scrolls = [](const QWidget* parent) {
        return parent && qobject_cast<const QAbstractScrollArea*>(parent->parentWidget())
               && static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent;
    };
    const auto inSidePanel = [&root](const QWidget* widget) {
        for (const QWidget* step = widget; step && step != &root; step = step->parentWidget())
            if (step->objectName() == QLatin1String("detailView") || step->objectName() == QLatin1String("projectsView"))
                return true;
        return false;
    };
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(&root) || widget->width() <= 0 || widget->height() <= 0)
            continue;
        QWidget* parent = widget->parentWidget();
        if (parent->width() <= 0 || parent->height() <= 0 || qobject_cast<QSplitter*>(parent))
            continue;
        if (!scrolls(parent) && !parent->rect().contains(widget->geometry()))
            faults << QStringLiteral("%1 is cut by its parent (%2 in %3x%4)")
                          .arg(name(widget))
                          .arg(QStringLiteral("%1,%2 %3x%4").arg(widget->x()).arg(widget->y()).arg(widget->width()).arg(widget->height()))
                          .arg(parent->width())
                          .arg(parent->height());
        if (auto* bar = qobject_cast<QScrollBar*>(widget); bar && bar->orientation() == Qt::Horizontal && inSidePanel(bar))
            faults << QStringLiteral("%1 scrolls sideways").arg(name(parent));
        if (scrolls(parent) && inSidePanel(widget) && widget->x() + widget->width() > parent->width())
            faults << QStringLiteral("%1 is wider than its panel (%2 of %3 pixels)")
                          .arg(name(widget))
                          .arg(widget->x() + widget->width())
                          .arg(parent->width());
        // A label that shortens its text on purpose is looked at by statusTextFaults.
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->wordWrap() && !label->text().isEmpty()
                                                          && label->pixmap().isNull() && !qobject_cast<ElidingLabel*>(label)
                                                          && label->sizeHint().width() > label->width() + 1)
            faults << QStringLiteral("%1 shows \"%2\" cut (%3 of %4 pixels)")
                          .arg(name(label), label->text())
                          .arg(label->width())
                          .arg(label->sizeHint().width());
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->wordWrap() && !label->text().isEmpty()
                                                          && label->heightForWidth(label->width()) > label->height() + 1)
            faults << QStringLiteral("%1 shows \"%2\" cut (%3 of %4 pixels high)")
                          .arg(name(label), label->text())
                          .arg(label->height())
                          .arg(label->heightForWidth(label->width()));
        if (auto* button = qobject_cast<QAbstractButton*>(widget);
            button && !button->text().isEmpty() && button->sizeHint().width() > button->width() + 1)
            faults << QStringLiteral("%1 shows \"%2\" cut (%3 of %4 pixels)")
                          .arg(name(button), button->text())
                          .arg(button->width())
                          .arg(button->sizeHint().width());
        // Siblings side by side: none lies on another (a stack shows one at a time).
        // A handle or a badge placed by hand floats over its neighbours on purpose.
        if (scrolls(parent) || !parent->layout() || parent->layout()->indexOf(widget) < 0
            || qobject_cast<QStackedLayout*>(parent->layout()))
            continue;
        for (QObject* other : parent->children()) {
            auto* sibling = qobject_cast<QWidget*>(other);
            if (!sibling || sibling <= widget || parent->layout()->indexOf(sibling) < 0 || sibling->isWindow() || !sibling->isVisibleTo(&root)
                || sibling->width() <= 0 || sibling->height() <= 0)
                continue;
            if (widget->geometry().intersects(sibling->geometry()))
                faults << QStringLiteral("%1 overlaps %2").arg(name(widget), name(sibling));
        }
    }
    faults.removeDuplicates();
    return faults;
}

// The status text stays on one line, as high as the menus beside it; shortened for want of room, it
// shows whole where a person points at it.
QStringList statusTextFaults(QWidget& window)
{
    auto* status = window.findChild<QLabel*>(QStringLiteral("statusBar"));
    if (!status)
        return {QStringLiteral("no status text")};
    QStringList faults;
    if (status->height() >= 2 * status->fontMetrics().lineSpacing())
        faults << QStringLiteral("the status text \"%1\" takes %2 pixels, more than a line").arg(status->text()).arg(status->height());
    if (status->fontMetrics().horizontalAdvance(status->text()) > status->contentsRect().width()) {
        const QPoint middle = status->rect().center();
        QHelpEvent pointedAt(QEvent::ToolTip, middle, status->mapToGlobal(middle));
        QApplication::sendEvent(status, &pointedAt);
        if (QToolTip::text() != status->text())
            faults << QStringLiteral("the status text \"%1\" is cut and pointing at it shows \"%2\"")
                          .arg(status->text(), QToolTip::text());
        QToolTip::hideText();
    }
    return faults;
}

// A count badge and its segment's title side by side in the segment's middle, neither touching the
// other, read from what the segment draws: the badge's red digits and the title's dark letters.
QStringList badgeFaults(QToolButton& segment)
{
    const QImage drawn = segment.grab().toImage();
    QRect badge;
    QRect title;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor colour = drawn.pixelColor(x, y);
            if (colour.red() > 150 && colour.green() < 110 && colour.blue() < 110)
                badge |= QRect(x, y, 1, 1);
            else if (colour.red() < 110 && colour.green() < 110 && colour.blue() < 110)
                title |= QRect(x, y, 1, 1);
        }
    if (badge.isEmpty() || title.isEmpty())
        return {QStringLiteral("badge %1 or title %2 not drawn").arg(badge.isEmpty()).arg(title.isEmpty())};
    QStringList faults;
    if (title.left() - badge.right() - 1 < 2)
        faults << QStringLiteral("the badge (x %1..%2) touches the title (x %3..%4)")
                      .arg(badge.left()).arg(badge.right()).arg(title.left()).arg(title.right());
    const QRect both = badge | title;
    const int leftRoom = both.left();
    const int rightRoom = drawn.width() - 1 - both.right();
    if (std::abs(leftRoom - rightRoom) > 3)
        faults << QStringLiteral("badge and title are off the segment's middle (%1 pixels left of them, %2 right)")
                      .arg(leftRoom).arg(rightRoom);
    return faults;
}

// The visible widgets inside `pane` that stick out of it sideways (it scrolls only up and down).
QStringList outsideThePaneSideways(QWidget& pane)
{
    QStringList faults;
    for (QWidget* widget : pane.findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(&pane) || widget->width() <= 0)
            continue;
        const int left = widget->mapTo(&pane, QPoint(0, 0)).x();
        if (left < 0 || left + widget->width() > pane.width())
            faults << QStringLiteral("%1 %2 spans %3..%4 of %5")
                          .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                          .arg(left)
                          .arg(left + widget->width())
                          .arg(pane.width());
    }
    return faults;
}

// Whether a page in the window is still loading or drawing (its busy line shows).
bool pageLoading(QWidget& window)
{
    const QList<QProgressBar*> lines = window.findChildren<QProgressBar*>(QStringLiteral("webViewProgressIndicator"));
    return std::any_of(lines.cbegin(), lines.cend(), [](const QProgressBar* line) { return line->isVisible(); });
}

class WindowLayoutTest : public WindowProgram
{
protected:
    void SetUp() override { withoutSyncServer(); }

    static void savePicture(QWidget& window, const QString& name)
    {
        const QString artifacts = testsupport::artifactsDirectory();
        QDir().mkpath(artifacts);
        EXPECT_TRUE(window.grab().save(artifacts + QStringLiteral("/layout-") + name + QStringLiteral(".png")));
    }
};

TEST_F(WindowLayoutTest, EveryViewFitsTheWindowFromItsMinimumSizeUpWithSmallAndLargeText)
{
    MainWindowController& window = startProgram();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() != nullptr; }));
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window.isShowingGrayOverlay(); })); // the first full sync
    // A project with a due, tagged, half-done item, so that the rows and the item panel show it all.
    TODOList* project = window.getSelectedProject();
    TODOItem* item = document().newItemForProject(project, QStringLiteral("Write the quarterly report for the board"), 0, 1);
    item->setDueDate(QDateTime::currentDateTime().addDays(2));
    item->setCompletionPercentage(60);
    document().newTagWithName(QStringLiteral("finance"), item);
    document().newItemForProject(project, QStringLiteral("Call the printer"), 1, 1);
    document().newItemForProject(nullptr, QStringLiteral("Buy stamps"));

    auto* panels = window.findChild<PanelSegmentedControl*>(QStringLiteral("panelSegmentedControl"));
    ASSERT_NE(panels, nullptr);
    ChoicesTableView* choices = window.choicesTableViewController().tableView();
    auto* projects = window.findChild<QAbstractItemView*>(QStringLiteral("projectsTableView"));
    ASSERT_NE(projects, nullptr);
    auto* firstQuadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(firstQuadrant, nullptr);
    auto* inspector = dynamic_cast<ProjectViewController*>(&window.projectInspector());
    ASSERT_NE(inspector, nullptr);
    // The lists show the new items before the views are laid out with them.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return window.choicesTableViewController().inboxCount() >= 1
            && firstQuadrant->itemsArrayController().arrangedObjects().contains(item);
    }, std::chrono::seconds(20))) << "the new items were not listed";

    // A click on a row, then the wait until the window shows what the row stands for.
    const auto clickRow = [](QAbstractItemView* view, int row, const std::function<bool()>& shown) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
        EXPECT_TRUE(testsupport::waitUntil(shown, std::chrono::seconds(20))) << "row " << row << " was not shown";
    };
    const auto showing = [&](MainWindowController::ViewType type) {
        return [&window, type] { return window.viewType() == type; };
    };
    // The inspector follows the project list once the selection has settled (0.2 s).
    const auto showingTheProject = [&] {
        return window.viewType() == MainWindowController::ProjectView && window.getSelectedProject()
            && inspector->project() == window.getSelectedProject();
    };
    struct View
    {
        const char* name;
        std::function<void()> show;
    };
    const QList<View> views{
        {"inbox", [&] { clickRow(choices, 0, showing(MainWindowController::InboxView)); }},
        {"master-list", [&] { clickRow(choices, 1, showing(MainWindowController::MasterListView)); }},
        {"reports", [&] { clickRow(choices, 2, showing(MainWindowController::ReportsView)); }},
        {"gantt", [&] { clickRow(choices, 3, showing(MainWindowController::GlobalGanttView)); }},
        {"calendar", [&] { clickRow(choices, 4, showing(MainWindowController::GlobalCalendarView)); }},
        {"project", [&] { clickRow(projects, 0, showingTheProject); }},
        {"item", [&] {
             clickRow(projects, 0, showingTheProject);
             QTest::mouseClick(firstQuadrant->viewport(), Qt::LeftButton, {},
                               firstQuadrant->visualRect(firstQuadrant->model()->index(0, QuadrantView::kNameAndDescriptionColumn)).center());
             EXPECT_TRUE(testsupport::waitUntil(
                 [&] { return window.shownItem() && window.shownItem() == firstQuadrant->itemsArrayController().objectAt(0); },
                 std::chrono::seconds(20)))
                 << "the clicked item was not shown";
         }},
    };

    window.resize(1, 1); // as small as the window lets itself be made
    QCoreApplication::processEvents();
    const QSize minimum = window.size();
    EXPECT_LE(minimum.width(), 1200);
    EXPECT_LE(minimum.height(), 760);
    for (const int tier : {FontTier::kLowest, FontTier::kHighest}) {
        defaults.setValue(QStringLiteral("FONT_TIER"), tier);
        for (const QSize size : {minimum, QSize(1280, 800), QSize(1920, 1080)}) {
            window.resize(size);
            for (const View& view : views) {
                view.show();
                const QString picture = QStringLiteral("%1-%2x%3-tier%4")
                                            .arg(QString::fromLatin1(view.name))
                                            .arg(size.width())
                                            .arg(size.height())
                                            .arg(tier);
                SCOPED_TRACE(picture.toStdString());
                // A text changed a moment before (the sync's status) is laid out at a later turn of
                // the event loop; a fault that stays is still one.
                testsupport::waitUntil([&] { return layoutFaults(window).isEmpty(); }, std::chrono::seconds(1));
                // A page shown for the first time starts the web engine: the picture waits for the
                // page, and for the engine's next frame with what it drew, rather than showing its
                // empty frame under the busy line.
                if (pageLoading(window)) {
                    testsupport::waitUntil([&] { return !pageLoading(window); }, std::chrono::seconds(20));
                    testsupport::spinEventLoop(std::chrono::milliseconds(300));
                }
                EXPECT_EQ(layoutFaults(window), QStringList());
                // The inbox's count badge fits its button, which stays as high as the other panel buttons.
                EXPECT_FALSE(panels->segment(0)->icon().isNull());
                EXPECT_EQ(panels->segment(0)->height(), panels->segment(1)->height());
                EXPECT_EQ(badgeFaults(*panels->segment(0)), QStringList());
                EXPECT_EQ(statusTextFaults(window), QStringList());
                savePicture(window, picture);
            }
        }
    }
}

// Every colour theme a user can give a project leaves the quadrant titles readable on their bars.
TEST_F(WindowLayoutTest, QuadrantTitlesStayReadableOnEveryColourTheme)
{
    MainWindowController& window = startProgram();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() != nullptr; }));
    const std::optional<ColorThemeProducer> producer = ColorThemeProducer::withResourceNamed(QStringLiteral("colorthemes"));
    ASSERT_TRUE(producer && !producer->themes().isEmpty());
    for (const ColorTheme& theme : producer->themes()) {
        SCOPED_TRACE(theme.name().toStdString());
        theme.applyTo(*window.getSelectedProject());
        testsupport::spinEventLoop(std::chrono::milliseconds(20));
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            auto* title = window.findChild<QLineEdit*>(QStringLiteral("quadrantTitle%1").arg(quadrant));
            ASSERT_NE(title, nullptr);
            const QImage bar = title->grab().toImage();
            const QColor background = bar.pixelColor(bar.width() - 2, bar.height() / 2);
            const QColor text = title->palette().color(QPalette::Text);
            EXPECT_GE(ColorHelpers::contrastRatio(text, background), 4.5)
                << quadrant << " " << text.name().toStdString() << " on " << background.name().toStdString();
        }
    }
}

// An item of a project Bob shares with Ann, as Ann sees it: the item panel shows the owner's
// picture, the followers strip with both of them, Unfollow and, while her request to stop following
// runs, the strip's spinner. All of it stays inside the pane at every window size and text size.
TEST_F(WindowLayoutTest, TheItemPanelOfASharedItemFitsItsPaneAtEveryWindowAndTextSize)
{
    using namespace std::chrono_literals;
    const QString ann = QStringLiteral("ann@example.com");
    const QString bob = QStringLiteral("bob@example.com");
    constexpr qint64 garden = 2002;
    fakeserver::FakeSyncServer server;
    ASSERT_TRUE(server.start());
    server.restConfig().collaborationEnabled = true;
    server.setUser({{"email", ann}, {"full_name", "Ann Lee"}});
    server.setUser({{"email", bob}, {"full_name", "Bob Smith"}});
    server.collaboration().collaborators.insert(ann, {bob});
    server.collaboration().teammates.insert(ann, {bob});
    server.collaboration().avatars.insert(ann, testsupport::pngOf(Qt::green));
    server.collaboration().avatars.insert(bob, testsupport::pngOf(Qt::red));
    shelltest::seedProject(server, garden, QStringLiteral("Garden"), bob);
    server.collaboration().owners.insert(garden, {bob, ann});
    const qint64 roses = server.items()
                             .seed({{"name", "Water the roses"},
                                    {"state", 0},
                                    {"idd", 1},
                                    {"quadrant", 0},
                                    {"owner_username", ann},
                                    {"creator_username", bob},
                                    {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(garden)}}})
                             .value(QStringLiteral("id"))
                             .toInteger();
    server.collaboration().followers.insert(roses, {ann, bob});
    keepSessionOn(server, ann);
    // Ann's store as her last sync left it, with the project and its item.
    saveStore(ann, [&](MyDocument& store) {
        TODOList* project = shelltest::syncedProject(store, garden, QStringLiteral("Garden"), bob);
        project->setEdited_since(0);
        TODOItem* item = shelltest::syncedItem(store, project, QStringLiteral("Water the roses"), 0, 1, roses, 1);
        item->setOwnerUsername(ann);
        item->setCreatorUsername(bob);
    });

    MainWindowController& window = startActiveWindow({1200, 760});
    waitForSyncOn();
    // The team's features come with the account after the connection, and the panel asks for an
    // item's followers only when it shows an item with them there: the item is clicked after that.
    // (The capability is no sign of them: it counts as on until the server says otherwise.)
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().collaborationEnabled(); }, 20s));
    auto* projects = window.findChild<QAbstractItemView*>(QStringLiteral("projectsTableView"));
    ASSERT_NE(projects, nullptr);
    QModelIndex gardenRow;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        QAbstractItemModel* rows = projects->model();
        gardenRow = rows->match(rows->index(0, NSTableProjects::kNameColumn), Qt::DisplayRole, QStringLiteral("Garden"),
                                1, Qt::MatchExactly)
                        .value(0);
        return gardenRow.isValid();
    }, 20s));
    QTest::mouseClick(projects->viewport(), Qt::LeftButton, {}, projects->visualRect(gardenRow).center());
    auto* firstQuadrant = window.findChild<QAbstractItemView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(firstQuadrant, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return firstQuadrant->model()->rowCount() == 1; }, 5s));
    QTest::mouseClick(firstQuadrant->viewport(), Qt::LeftButton, {},
                      firstQuadrant->visualRect(firstQuadrant->model()->index(0, QuadrantView::kNameAndDescriptionColumn)).center());
    // The conversation's page starts the web engine a tenth of a second after the click, which
    // holds the window for seconds on a loaded machine: the steps below come after that.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return window.findChild<EmbeddedPageView*>(QStringLiteral("conversationWebView")) != nullptr; }, 20s));
    auto* followers = window.findChild<QAbstractItemView*>(QStringLiteral("followersCollectionView"));
    auto* follow = window.findChild<QPushButton*>(QStringLiteral("followUnfollowButton"));
    auto* spinner = window.findChild<QProgressBar*>(QStringLiteral("followersProgressIndicator"));
    ASSERT_TRUE(followers && follow && spinner);
    ASSERT_TRUE(testsupport::waitUntil([&] { return followers->model()->rowCount() == 2; }, 10s));
    ASSERT_EQ(follow->text(), QStringLiteral("Unfollow"));
    // Her request to stop following is answered only after the walk: the spinner shows meanwhile.
    server.failures().delayReplyNext("GET", QStringLiteral("item/*/unfollow/*"), 60s);
    QTest::mouseClick(follow, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return spinner->isVisible(); }));

    QWidget* pane = window.findChild<QWidget*>(QStringLiteral("detailView"));
    ASSERT_NE(pane, nullptr);
    window.resize(1, 1);
    QCoreApplication::processEvents();
    const QSize minimum = window.size();
    for (const int tier : {FontTier::kLowest, FontTier::kHighest}) {
        defaults.setValue(QStringLiteral("FONT_TIER"), tier);
        for (const QSize size : {minimum, QSize(1200, 760), QSize(1280, 800), QSize(1920, 1080)}) {
            window.resize(size);
            testsupport::spinEventLoop(50ms);
            const QString picture = QStringLiteral("shared-item-%1x%2-tier%3").arg(size.width()).arg(size.height()).arg(tier);
            SCOPED_TRACE(picture.toStdString());
            // A busy machine may take longer than the pause above to lay the window out again.
            ASSERT_TRUE(testsupport::waitUntil([&] { return spinner->isVisible() && followers->isVisible(); }));
            EXPECT_EQ(outsideThePaneSideways(*pane), QStringList());
            // Only the pane's own faults: the connection banner may be sliding in above the quadrants.
            EXPECT_EQ(layoutFaults(window).filter(QStringLiteral("/detailView/")), QStringList());
            EXPECT_EQ(statusTextFaults(window), QStringList());
            savePicture(window, picture);
        }
    }
}

} // namespace
