// The calendar sync settings of a project or of the inbox, in a window of their own as the main
// window shows them: what they show, the question before switching sync on, and what Done writes
// into the couples, with the replace question for a calendar that is coupled already.
#include "CalendarSyncFixture.h"
#include "tests/support/TestSupport.h"

#include "tests/support/ScriptedAlertPresenter.h"
#include "webapps/CalendarSyncViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Adds a second calendar, two projects with the IDs 7 and 8, and the settings sheet in a dialog.
// Questions the sheet asks are answered from a script, so no test waits for a user.
class CalendarSyncSettingsTest : public CalendarSyncFixture
{
protected:
    void SetUp() override
    {
        // The base comes first: it makes the document and the controller that the lines below use.
        // It also adds Work calendar, which therefore stands before Family in the list.
        CalendarSyncFixture::SetUp();
        other = store.addCalendar(QStringLiteral("Family"));
        work = newProject(QStringLiteral("Work"), 7);
        home = newProject(QStringLiteral("Home"), 8);
        window = std::make_unique<QDialog>();
        window->setWindowModality(Qt::ApplicationModal);
        // The window is the sheet's parent and deletes it, so the plain pointer is valid only as
        // long as the window.
        sheet = new CalendarSyncViewController(*controller, alerts, window.get());
        (new QVBoxLayout(window.get()))->addWidget(sheet);
    }

    void TearDown() override
    {
        // The sheet refers to the controller, which the base destroys, so the window and its sheet
        // have to go first.
        window.reset();
        CalendarSyncFixture::TearDown();
    }

    // Opens the settings for the project (none: the inbox) as the main window does.
    void open(TODOList* project)
    {
        // The same sheet serves one open() after another, so setting the project has to bring its
        // check, text and selection up to date.
        sheet->setProject(project);
        window->show();
    }
    QVariantMap couples() const { return controller->getSynchronizedCouples().value_or(QVariantMap()); }
    // The click lands near the left edge, on the box itself, however wide the layout makes the
    // widget.
    void clickCheck() { QTest::mouseClick(sheet->calendarSyncCheck(), Qt::LeftButton, {}, QPoint(6, sheet->calendarSyncCheck()->height() / 2)); }
    void choose(const QString& title)
    {
        // Moves through the list with the Down key as a user would. It only goes downwards and
        // stops at the last entry, so a title above the current one is not reached and the
        // assertion fails.
        QComboBox* box = sheet->calendarSelectionComboBox();
        box->setFocus();
        while (box->currentText() != title && box->currentIndex() + 1 < box->count())
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentText(), title);
    }
    void pressDone() { QTest::mouseClick(sheet->doneButton(), Qt::LeftButton); }
    QStringList shownTitles() const
    {
        QStringList titles;
        for (int i = 0; i < sheet->calendarSelectionComboBox()->count(); ++i)
            titles << sheet->calendarSelectionComboBox()->itemText(i);
        return titles;
    }

    // Answers are queued in the order the questions come, and the alerts shown are kept for the
    // checks.
    ScriptedAlertPresenter alerts;
    std::unique_ptr<QDialog> window;
    CalendarSyncViewController* sheet = nullptr;
    CalendarInfo other;
    TODOList* work = nullptr;
    TODOList* home = nullptr;
};

TEST_F(CalendarSyncSettingsTest, TheSettingsShowWhoIsCoupledWithWhichCalendar)
{
    open(nullptr);
    EXPECT_EQ(sheet->calendarSyncCheck()->text(), QStringLiteral("(Beta) Sync Inbox"));
    EXPECT_FALSE(sheet->calendarSyncCheck()->isChecked());
    EXPECT_FALSE(sheet->calendarSelectionComboBox()->isEnabled());
    EXPECT_EQ(shownTitles(), (QStringList{"Work calendar", "Family"}));
    // With no couple the first calendar is preselected, though the box is disabled.
    EXPECT_EQ(sheet->calendarSelectionComboBox()->currentIndex(), 0);

    controller->addSynchronisationBetweenProject(work, other);
    // The sheet was last shown for the inbox; the couple made since then must appear without
    // building a new one.
    open(work);
    EXPECT_EQ(sheet->calendarSyncCheck()->text(), QStringLiteral("(Beta) Sync Project Work"));
    EXPECT_TRUE(sheet->calendarSyncCheck()->isChecked());
    EXPECT_TRUE(sheet->calendarSelectionComboBox()->isEnabled());
    EXPECT_EQ(sheet->calendarSelectionComboBox()->currentText(), QStringLiteral("Family"));

    // Keeps a picture of the window for people to look at. Only the saving is checked, not what
    // the picture shows.
    const QString artifacts = testsupport::artifactsDirectory();
    QDir().mkpath(artifacts);
    EXPECT_TRUE(window->grab().save(artifacts + QStringLiteral("/calendar-sync-settings.png")));
}

TEST_F(CalendarSyncSettingsTest, SwitchingSyncOnAsksFirstAndDoneCouplesAndMerges)
{
    TODOItem* item = newItem(work, QStringLiteral("Quarterly report"), day(4, 9));
    open(work);

    alerts.answers = {AlertPresenter::kFirstButton}; // No
    // The click has already switched the check on when No is answered, so the sheet must take it
    // back and leave the calendar box disabled.
    clickCheck();
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().message, QStringLiteral("Deprecated feature"));
    EXPECT_EQ(alerts.shown.first().buttons, (QStringList{"No", "Yes"}));
    EXPECT_FALSE(sheet->calendarSyncCheck()->isChecked());
    EXPECT_FALSE(sheet->calendarSelectionComboBox()->isEnabled());

    alerts.answers = {AlertPresenter::kSecondButton}; // Yes
    clickCheck();
    EXPECT_TRUE(sheet->calendarSyncCheck()->isChecked());
    EXPECT_TRUE(sheet->calendarSelectionComboBox()->isEnabled());
    choose(QStringLiteral("Family"));
    EXPECT_TRUE(couples().isEmpty()) << "nothing changes before Done";

    pressDone();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(couples(), QVariantMap({{other.identifier, qint64(7)}}));
    EXPECT_TRUE(eventTitled(other, item->name())) << "coupling merges at once";
    // One alert for each of the two clicks on the check. Done added none, because Family was free.
    EXPECT_EQ(alerts.shown.size(), 2);

    // Switched off again: the project's couple goes.
    open(work);
    // The settings reopen with the check on, so a single click switches it off.
    clickCheck();
    EXPECT_FALSE(sheet->calendarSelectionComboBox()->isEnabled());
    pressDone();
    EXPECT_TRUE(couples().isEmpty());
}

TEST_F(CalendarSyncSettingsTest, DoneAsksBeforeTakingACalendarFromAnotherCoupleAndNamesThatCouplesProject)
{
    struct Case
    {
        const char* name;
        std::function<void()> before; // couples the Family calendar, or not
        bool forInbox;                // the settings of the inbox, else of Work
        QString question;             // empty: coupled without asking
        // Zero means no answer is scripted, as no question is expected. In the replace question
        // the first button takes the calendar over and the second cancels, whereas in the question
        // before switching on the second button is Yes.
        int answer;
        QVariantMap after;
    };
    const QString family = other.identifier;
    const QString workCalendar = calendar.identifier;
    // The placeholder takes the name of the project that holds the calendar now, with Inbox for
    // project ID 0.
    const QString question = QStringLiteral("Family Calendar is synchronized with %1 project. Do you want to replace it?");
    const Case cases[] = {
        {"a calendar of the inbox, for a project", [&] { controller->addSynchronisationBetweenProject(nullptr, other); },
         false, question.arg("Inbox"), AlertPresenter::kFirstButton, {{family, qint64(7)}}},
        {"the same, cancelled", [&] { controller->addSynchronisationBetweenProject(nullptr, other); }, false,
         question.arg("Inbox"), AlertPresenter::kSecondButton, {{family, qint64(0)}}},
        {"a calendar of another project", [&] { controller->addSynchronisationBetweenProject(home, other); }, false,
         question.arg("Home"), AlertPresenter::kFirstButton, {{family, qint64(7)}}},
        {"a calendar of the inbox, for the inbox", [&] { controller->addSynchronisationBetweenProject(nullptr, other); },
         true, QString(), 0, {{family, qint64(0)}}},
        {"a calendar whose project was deleted meanwhile",
         [&] {
             // Home is still in the map with ID 8, but its state of 2 makes the calendar count as
             // free, so no question comes and the couple ends as 7.
             controller->addSynchronisationBetweenProject(home, other);
             home->setState(2);
         },
         false, QString(), 0, {{family, qint64(7)}}},
        {"a new calendar for a coupled project replaces its earlier one",
         [&] { controller->addSynchronisationBetweenProject(work, calendar); }, false, QString(), 0,
         {{family, qint64(7)}}},
        {"a free calendar", [] {}, false, QString(), 0, {{family, qint64(7)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share the controller and the projects. Couples are cleared and Home is put back to
        // state 0, because one case leaves it deleted.
        controller->cleanSynchronisation();
        home->setState(0);
        // Runs before the settings open, so that the sheet finds the couple as it would in use.
        c.before();
        alerts.shown.clear();
        // The question about switching on comes when the check is clicked and the one about
        // replacing at Done, so the answers are queued in that order.
        alerts.answers = {AlertPresenter::kSecondButton}; // Yes to switching sync on
        if (c.answer)
            alerts.answers.append(c.answer);
        open(c.forInbox ? nullptr : work);
        // The inbox that already has Family and the Work project that has Work calendar open with
        // the check on. A click there would switch sync off, so it is left out and the scripted
        // Yes stays unused.
        if (!sheet->calendarSyncCheck()->isChecked())
            clickCheck();
        choose(QStringLiteral("Family"));
        pressDone();

        // The alert about switching on is in the same record, so only replace questions are picked
        // out. The comparison then proves both the wording and that no second question came.
        QStringList questions;
        for (const Alert& alert : alerts.shown)
            if (alert.message == QLatin1String("Replace calendar link?"))
                questions << alert.informativeText;
        EXPECT_EQ(questions, c.question.isEmpty() ? QStringList() : QStringList{c.question});
        // After a cancel this is still {Family: 0}: the inbox keeps its calendar although Done was
        // pressed.
        EXPECT_EQ(couples(), c.after);
        EXPECT_FALSE(couples().contains(workCalendar));
    }
}

TEST_F(CalendarSyncSettingsTest, WithoutAWritableCalendarTheProgramsOwnIsMadeAndListed)
{
    store.removeCalendar(calendar.identifier);
    store.removeCalendar(other.identifier);
    // The controller's first list after making a calendar names read-only ones too, yet the sheet
    // offers only the one that can be written.
    store.addCalendar(QStringLiteral("Holidays"), false);
    open(work);
    EXPECT_EQ(shownTitles(), QStringList{"Quexel"});
}

TEST_F(CalendarSyncSettingsTest, CalendarsThatCannotBeReadLeaveTheCouplingAsItIs)
{
    controller->addSynchronisationBetweenProject(work, other);
    // The couple is made first, while the store can still be reached.
    store.setReachable(false);
    open(work);
    auto* problem = sheet->findChild<QLabel*>(QStringLiteral("calendarSyncProblemLabel"));
    ASSERT_NE(problem, nullptr);
    // A widget counts as visible only when its window is shown, so open() has to come before this.
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().startsWith(QStringLiteral("Calendar sync could not read your calendars: ")));
    EXPECT_FALSE(sheet->calendarSyncCheck()->isEnabled());
    // A store that cannot be read says nothing about the couple, so Done must not treat the
    // disabled check as a wish to switch sync off.
    pressDone();
    EXPECT_EQ(couples(), QVariantMap({{other.identifier, qint64(7)}}));
}

} // namespace
