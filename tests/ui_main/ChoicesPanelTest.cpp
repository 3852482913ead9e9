#include "support/TestSupport.h"
#include "support/TextPrinting.h"

#include "collaboration/AttentionNeededArrayController.h"
#include "collaboration/CapManager.h"
#include "platform/UserDefaults.h"
#include "ui/main/AttentionNeededCounterSegmentedCell.h"
#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/ChoicesTableViewDelegate.h"
#include "ui/main/PanelSegmentedControl.h"

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Stands in for the main window: records what the panel asks of it.
class RecordingWindow : public ChoicesTableViewDelegate
{
public:
    void showView(int viewType) override { calls.append(QStringLiteral("show %1").arg(viewType)); }
    void enableCenter() override { calls.append(QStringLiteral("centre")); }
    void enableProjectView() override { calls.append(QStringLiteral("projects")); }
    QStringList calls;
};

class ChoicesPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        choices.setDelegate(&recorder);
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit;
        layout->addWidget(before);
        layout->addWidget(choices.tableView());
        window.resize(240, 400);
    }

    void showWindow()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QString title(int row) const { return choices.tableView()->model()->index(row, 0).data().toString(); }

    int selectedRow() const
    {
        const QModelIndexList selected = choices.tableView()->selectionModel()->selectedIndexes();
        return selected.isEmpty() ? -1 : selected.first().row();
    }

    // A drag of a link hovering over a row, as the platform delivers it.
    Qt::DropAction hoverLinkOver(int row, bool release)
    {
        ChoicesTableView* view = choices.tableView();
        QMimeData data;
        data.setUrls({QUrl(QStringLiteral("https://example.com/page"))});
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        Qt::DropAction answer = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
        if (release) {
            QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &drop);
            if (drop.isAccepted())
                answer = Qt::CopyAction; // a drop the list took
        }
        return answer;
    }

    RecordingWindow recorder;
    ChoicesTableViewController choices;
    QWidget window;
    QLineEdit* before = nullptr;
};

TEST_F(ChoicesPanelTest, TheFiveRowsAndTheInboxCount)
{
    EXPECT_EQ(choices.tableView()->model()->rowCount(), 5);
    EXPECT_EQ(choices.objectValue(1), (QStringList{"UI_icon_mac_choice_master", "Master View"}));
    EXPECT_EQ(choices.objectValue(3), (QStringList{"UI_Icon_mac_gantt", "Gantt"}));
    EXPECT_TRUE(choices.objectValue(5).isEmpty());
    EXPECT_EQ((QStringList{title(0), title(1), title(2), title(3), title(4)}),
              (QStringList{"Inbox", "Master View", "Reports", "Gantt", "Calendar"}));

    QSignalSpy changed(choices.tableView()->model(), &QAbstractItemModel::dataChanged);
    choices.setInboxCount(3);
    EXPECT_EQ(title(0), QStringLiteral("Inbox (3)"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 0);
    choices.setInboxCount(3);
    EXPECT_EQ(changed.size(), 1);
    choices.setInboxCount(0);
    EXPECT_EQ(title(0), QStringLiteral("Inbox"));
}

TEST_F(ChoicesPanelTest, ChoosingARowSwitchesTheCentreAndClearingSendsNothing)
{
    showWindow();
    ChoicesTableView* view = choices.tableView();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 0)).center());
    EXPECT_EQ(recorder.calls, QStringList{"show 2"});
    choices.deselectAll();
    EXPECT_EQ(recorder.calls, QStringList{"show 2"});
    choices.selectRow(1);
    EXPECT_EQ(recorder.calls.last(), QStringLiteral("show 1"));
}

TEST_F(ChoicesPanelTest, TabbingInChoosesTheInboxUnlessARowIsChosen)
{
    showWindow();
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(choices.tableView()->hasFocus());
    ASSERT_TRUE(testsupport::waitUntil([this] { return selectedRow() == 0; }));
    EXPECT_EQ(recorder.calls, QStringList{"show 0"});

    choices.selectRow(3);
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    testsupport::spinEventLoop();
    EXPECT_EQ(selectedRow(), 3);
}

TEST_F(ChoicesPanelTest, ArrowKeysLeaveTheListForTheCentreAndTheProjects)
{
    showWindow();
    ChoicesTableView* view = choices.tableView();
    view->setFocus();
    choices.selectRow(3);
    recorder.calls.clear();
    QTest::keyClick(view, Qt::Key_Down); // Gantt to calendar
    EXPECT_EQ(selectedRow(), 4);
    QTest::keyClick(view, Qt::Key_Down); // past the last row: on to the projects
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(recorder.calls, (QStringList{"show 4", "projects", "centre"}));
    EXPECT_EQ(selectedRow(), 4);
}

TEST_F(ChoicesPanelTest, ALinkHoveringOverARowOpensItsViewAndIsNotDroppedThere)
{
    showWindow();
    EXPECT_EQ(hoverLinkOver(2, true), Qt::IgnoreAction);
    EXPECT_EQ(recorder.calls.first(), QStringLiteral("show 2"));
    EXPECT_EQ(hoverLinkOver(0, false), Qt::MoveAction);
    EXPECT_EQ(recorder.calls.last(), QStringLiteral("show 0"));
    EXPECT_EQ(selectedRow(), -1);
}

TEST_F(ChoicesPanelTest, InboxAndTeamBadgesAreSizedByTheirDigits)
{
    testsupport::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.ini")));
    CapManager capabilities(defaults);
    PanelSegmentedControl control({QStringLiteral("Inbox"), QStringLiteral("Projects"), QStringLiteral("Team")}, capabilities);
    // The control is as high as a segment with its title alone, whatever its badges.
    const int high = control.segment(1)->sizeHint().height();
    EXPECT_EQ(control.imageForCount(7).size(), QSize(high - 10, high));
    EXPECT_EQ(control.imageForCount(42).size(), QSize(high, high));
    EXPECT_EQ(control.imageForCount(120).size(), QSize(high + 10, high));
    // Every digit is drawn whole inside its badge, with clear room on both sides.
    for (const qint64 count : {7, 42, 120}) {
        const QImage badge = control.imageForCount(count);
        int firstInk = badge.width();
        int lastInk = -1;
        for (int x = 0; x < badge.width(); ++x)
            for (int y = 0; y < badge.height(); ++y)
                if (badge.pixelColor(x, y).alpha() > 0) {
                    firstInk = std::min(firstInk, x);
                    lastInk = x;
                }
        EXPECT_GT(firstInk, 0) << count;
        EXPECT_LT(lastInk, badge.width() - 1) << count;
        EXPECT_GE(lastInk, firstInk) << count;
    }

    control.setInboxCount(7);
    EXPECT_FALSE(control.segment(0)->icon().isNull());
    control.setInboxCount(1234);
    EXPECT_EQ(control.imageForCount(5).height(), high) << "a badge shown never makes the next one taller";
    control.setInboxCount(0);
    EXPECT_TRUE(control.segment(0)->icon().isNull());

    defaults.setValue(QStringLiteral("collaboration_enabled"), false);
    control.setTeamCount(5);
    EXPECT_TRUE(control.segment(2)->icon().isNull());
    // The count kept while collaboration was off shows once it comes, and goes with it.
    defaults.setValue(QStringLiteral("collaboration_enabled"), true);
    EXPECT_FALSE(control.segment(2)->icon().isNull());
    defaults.setValue(QStringLiteral("collaboration_enabled"), false);
    EXPECT_TRUE(control.segment(2)->icon().isNull());
    defaults.setValue(QStringLiteral("collaboration_enabled"), true);
    control.setTeamCount(6);
    EXPECT_FALSE(control.segment(2)->icon().isNull());
}

TEST_F(ChoicesPanelTest, TheAttentionCounterFollowsTheList)
{
    AttentionNeededArrayController list;
    AttentionNeededCounterSegmentedCell counter(&list);
    EXPECT_EQ(counter.text(), QStringLiteral("0"));
    const std::pair<qint64, const char*> cases[] = {{99, "99"}, {100, ">99"}, {1234, ">99"}, {1, "1"}};
    for (const auto& [count, text] : cases) {
        counter.setCounter(count);
        EXPECT_EQ(counter.text(), QString::fromLatin1(text)) << count;
    }
    counter.resize(40, 24);
    EXPECT_EQ(counter.grab().toImage().pixelColor(20, 2), QColor(220, 13, 21));
}

} // namespace
