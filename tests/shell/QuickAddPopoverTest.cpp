// The status area's quick-add popover: typing a title of several lines, adding it to the inbox,
// and the buttons that hide the popover a moment later.
#include "tests/shell/RecordingInbox.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ManualScheduler.h"
#include "tests/support/TestSupport.h"

#include "platform/Analytics.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/Popover.h"
#include "shell/InboxQuickAddViewController.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using shelltest::RecordingInbox;

namespace {

// Every test starts with the popover already open. Time passes only when a test advances the
// scheduler, so a delayed hide can be checked to the millisecond without real waiting.
class QuickAddPopoverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log lies in this test's own folder and is chosen before the session starts, so
        // createdItemOrigins() counts only what this test recorded.
        Analytics::setLogFile(folder.file(QStringLiteral("analytics.log")));
        UserDefaults::standardUserDefaults().registerDefaults(
            {{QString::fromLatin1(Analytics::kAnalyticsKeyDefault), QStringLiteral("local-key")}});
        Analytics::stopSession();
        Analytics::startSession();
        quickAdd = new InboxQuickAddViewController(scheduler);
        quickAdd->setInboxCommands(&inbox);
        popover.setContentWidget(quickAdd);
        quickAdd->setStatusPopover(&popover);
        open();
    }
    void TearDown() override { Analytics::stopSession(); }

    void open() { popover.showRelativeTo(QRect(200, 10, 22, 22), Qt::BottomEdge); }
    QPlainTextEdit* field() const { return quickAdd->titleTextField(); }
    void press(const char* button) { QTest::mouseClick(quickAdd->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton); }

    // The "Create item" events recorded, each with its origin.
    QStringList createdItemOrigins() const
    {
        QStringList origins;
        QFile log(folder.file(QStringLiteral("analytics.log")));
        if (!log.open(QIODevice::ReadOnly))
            return origins;
        // The log holds one JSON object per line. The empty piece after the last line break parses
        // to an empty object, has no event name and is passed over.
        for (const QByteArray& line : log.readAll().split('\n')) {
            const QJsonObject record = QJsonDocument::fromJson(line).object();
            if (record.value(QStringLiteral("event")).toString() == QLatin1String("Create item"))
                origins.append(record.value(QStringLiteral("attributes")).toObject().value(QStringLiteral("Origin")).toString());
        }
        return origins;
    }

    // Members are destroyed in reverse order: the popover goes before the inbox and the scheduler
    // that the controller was handed, and the folder with the log goes last.
    testsupport::TempFolder folder;
    ManualScheduler scheduler;
    RecordingInbox inbox;
    Popover popover;
    InboxQuickAddViewController* quickAdd = nullptr;
};

// Return puts a line break into the title, so the three typing steps give "Buy milk\nand bread".
// The save button then adds exactly that text, empties the field and leaves the popover up for
// another 100 ms.
TEST_F(QuickAddPopoverTest, ReturnMakesALineBreakAndAnAddKeepsItAndEmptiesTheField)
{
    ASSERT_TRUE(popover.isShown());
    QTest::keyClicks(field(), QStringLiteral("Buy milk"));
    QTest::keyClick(field(), Qt::Key_Return);
    QTest::keyClicks(field(), QStringLiteral("and bread"));
    EXPECT_TRUE(popover.isShown()) << "Return ends nothing";

    // The picture is taken before the add, while both lines are still in the field.
    const QString artifacts = testsupport::artifactsDirectory();
    QDir().mkpath(artifacts);
    EXPECT_TRUE(popover.grab().save(artifacts + QStringLiteral("/quick-add-popover.png")));

    press("saveButton");
    // An assertion rather than an expectation, because first() on the next line needs a non-empty
    // list.
    ASSERT_EQ(inbox.added.size(), 1);
    EXPECT_EQ(inbox.added.first().title, QStringLiteral("Buy milk\nand bread"));
    // The order counts: the item is added before the inbox is shown.
    EXPECT_EQ(inbox.calls, (QStringList{QStringLiteral("add"), QStringLiteral("show inbox")}));
    EXPECT_TRUE(field()->toPlainText().isEmpty());
    EXPECT_EQ(createdItemOrigins(), QStringList{QStringLiteral("InboxQuickAddViewController")});

    EXPECT_TRUE(popover.isShown());
    // 99 ms is the last moment at which the popover must still be there; the one millisecond that
    // follows completes the 100 ms delay.
    scheduler.advance(99ms);
    EXPECT_TRUE(popover.isShown());
    scheduler.advance(1ms);
    EXPECT_FALSE(popover.isShown());
    open();
    EXPECT_EQ(QApplication::focusWidget(), field()) << "the next opening starts in the title field";
}

// The typed text is "  \n", which is not empty but holds nothing except whitespace. The refused
// add leaves it in the field, and as no hide was scheduled the popover stays open however much
// time passes.
TEST_F(QuickAddPopoverTest, ATitleOfBlanksAndLineBreaksAddsAndRecordsNothing)
{
    QTest::keyClicks(field(), QStringLiteral("  "));
    QTest::keyClick(field(), Qt::Key_Return);
    press("saveButton");
    EXPECT_TRUE(inbox.added.isEmpty());
    EXPECT_TRUE(createdItemOrigins().isEmpty());
    EXPECT_FALSE(scheduler.hasPending());
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(field()->toPlainText(), QStringLiteral("  \n"));
}

// Unlike the buttons, Escape hides at once: the scheduler is not advanced before the check.
TEST_F(QuickAddPopoverTest, EscapeHidesThePopoverAndTheTextWaitsForTheNextOpening)
{
    QTest::keyClicks(field(), QStringLiteral("Draft"));
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_FALSE(popover.isShown());
    EXPECT_TRUE(inbox.calls.isEmpty());
    open();
    EXPECT_EQ(quickAdd->name(), QStringLiteral("Draft"));
}

TEST_F(QuickAddPopoverTest, EveryButtonActsAtOnceAndHidesThePopoverALittleLater)
{
    QSignalSpy dock(quickAdd, &InboxQuickAddViewController::makeDockRequested);
    QSignalSpy signIn(quickAdd, &InboxQuickAddViewController::syncWindowRequested);
    const struct
    {
        const char* button;
        QStringList inboxCalls;
        int docks;
        int signIns;
        bool createsItem; // recorded even when the user then cancels the capture or the choice
    } cases[] = {
        {"captureButton", {QStringLiteral("screenshot")}, 0, 0, true},
        {"uploadButton", {QStringLiteral("files")}, 0, 0, true},
        {"inboxButton", {QStringLiteral("show inbox")}, 1, 0, false},
        {"quexelButton", {}, 1, 0, false},
        {"signInButton", {}, 0, 1, false},
    };
    // All rows share one fixture, so each opens the popover again and forgets the calls and
    // signals of the row before.
    for (const auto& c : cases) {
        open();
        QTest::keyClicks(field(), QStringLiteral("Kept"));
        inbox.calls.clear();
        dock.clear();
        signIn.clear();
        // The log is not emptied between rows, so only the growth is compared: the upload row
        // starts at 1 and expects 2, and the last three rows stay at 2.
        const qsizetype created = createdItemOrigins().size();
        press(c.button);
        EXPECT_EQ(inbox.calls, c.inboxCalls) << c.button;
        EXPECT_EQ(dock.size(), c.docks) << c.button;
        EXPECT_EQ(signIn.size(), c.signIns) << c.button;
        EXPECT_EQ(createdItemOrigins().size(), created + (c.createsItem ? 1 : 0)) << c.button;
        EXPECT_TRUE(popover.isShown()) << c.button;
        scheduler.advance(100ms);
        EXPECT_FALSE(popover.isShown()) << c.button;
        EXPECT_TRUE(quickAdd->name().startsWith(QStringLiteral("Kept"))) << c.button << ": only an add empties the field";
        // Hiding kept the text, so it is removed here to let the next row type into an empty
        // field.
        field()->clear();
    }
}

// Two delays follow each other. After 100 ms the popover is hidden but nothing has asked for the
// end; by 200 ms terminateRequested has been emitted once.
TEST_F(QuickAddPopoverTest, QuittingHidesThePopoverFirstAndEndsTheProgramAMomentLater)
{
    QSignalSpy terminate(quickAdd, &InboxQuickAddViewController::terminateRequested);
    press("quitButton");
    scheduler.advance(100ms);
    EXPECT_FALSE(popover.isShown());
    EXPECT_EQ(terminate.size(), 0);
    scheduler.advance(100ms);
    EXPECT_EQ(terminate.size(), 1);
}

} // namespace
