// The project inspector in the main window on a store of its own: members and tags loaded again
// only when a merge moved the shown project on, colour themes and project types, the notes' Tab
// key and the team project question.
#include "tests/support/RecordedEvents.h"
#include "tests/ui_main/MainWindowFixture.h"
#include "tests/shell/WindowMenus.h"

#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/Popover.h"
#include "ui/lists/ColorThemeProducer.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectCommands.h"
#include "ui/lists/ProjectTagEditor.h"
#include "ui/lists/ProjectViewController.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// Counts what the inspector asks of the tag editor.
class RecordingTagEditor : public ProjectTagEditor
{
public:
    QWidget* tokenWidget() const override { return field; }
    void setProject(TODOList* shown) override { project = shown; }
    void refreshTokens() override {}
    // Counting is enough, since the merge test asks only whether a reload happened and not what it
    // loaded.
    void reloadTagsForCurrentProject() override { ++reloads; }
    void showTags(const QStringList&) override {}
    void archivedProject(TODOList*) override {}
    void unArchivedProject(TODOList*) override {}

    QWidget* field = new QLineEdit;
    TODOList* project = nullptr;
    int reloads = 0;
};

// Starts the main window with a real project list, commands and inspector, and replaces only the
// tag editor with the recording one. Each test begins with the inspector showing the garden
// project.
class ProjectInspectorTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        defaults.setValue(MainWindowController::kAddedMyProject, true);
        garden = document->newProject();
        garden->setName(QStringLiteral("Garden"));
        garden->setState(0);
        garden->setIndex(1000);

        // These functions are called by the window as it starts, not here. The inspector's
        // function uses the list and commands that the list's function stored, so the list has to
        // be built first; otherwise the inspector would dereference a null list.
        MainWindowParts parts;
        parts.projectList = [this](MainWindowController& owner) {
            list = new NSTableProjects(owner, {});
            commands = new ProjectCommands(owner, *list, {}, list);
            return list;
        };
        parts.projectInspector = [this](MainWindowController& owner) -> ProjectInspector* {
            ProjectViewController::Services services;
            services.commands = commands;
            services.tagEditor = &tags;
            return inspector = new ProjectViewController(owner, *list, services);
        };
        startAndFinish(parts);
        // The inspector exists only once the window has started, so the project cannot be set any
        // earlier.
        inspector->setProject(garden);
    }

    // Plays the part of a finished merge by posting its notification, with the project's object ID
    // as text in a list of one.
    void merged(TODOList* project)
    {
        NotificationCenter::defaultCenter().post(kNotificationProjectUpdaterLooped, nullptr,
                                                 {{ProjectUpdaterLoopObjectIDsKey, QVariantList{project->objectID().toString()}}});
    }

    RecordingTagEditor tags;
    NSTableProjects* list = nullptr;
    ProjectCommands* commands = nullptr;
    ProjectViewController* inspector = nullptr;
    TODOList* garden = nullptr;
};

TEST_F(ProjectInspectorTest, AMergeLoadsTagsAgainOnlyWhenItMovedTheShownProjectOn)
{
    // Setting the values does not count as a merge; the notification makes the inspector compare.
    // The pair goes from 7/5000, which loads, to 7/5000 again, which does not, then 7/5001 and
    // 8/5001, which both load, so either value moving on is enough.
    garden->setVersionID(7);
    garden->setTimestamp(5000);
    merged(garden);
    EXPECT_EQ(tags.reloads, 1);
    merged(garden);
    EXPECT_EQ(tags.reloads, 1) << "same version and timestamp";
    garden->setTimestamp(5001);
    merged(garden);
    EXPECT_EQ(tags.reloads, 2) << "a later timestamp";
    garden->setVersionID(8);
    merged(garden);
    EXPECT_EQ(tags.reloads, 3) << "a new version";

    TODOList* other = document->newProject();
    other->setState(0);
    merged(other);
    EXPECT_EQ(tags.reloads, 3) << "a project that is not shown";
}

TEST_F(ProjectInspectorTest, AThemeRecordsAChangeOfTheProjectAndAProjectTypeOnlyRewritesTheTitles)
{
    RecordedEvents events(folder.file(QStringLiteral("events.log")));
    // Read from the named resource separately from the inspector, to have the expected colours of
    // the fourth theme at hand.
    const std::optional<ColorThemeProducer> producer = ColorThemeProducer::withResourceNamed(QStringLiteral("colorthemes"));
    ASSERT_TRUE(producer && producer->themes().size() >= 4);
    const QList<QAction*> themes = inspector->colorThemeMenu()->actions();
    ASSERT_GE(themes.size(), 4);
    EXPECT_EQ(themes[3]->data().toInt(), 103);

    // Chosen from the inspector's Colours and Project type buttons, as a person does.
    const auto chooseFrom = [this](const char* button, QAction* entry) {
        auto* opener = inspector->widget()->findChild<QToolButton*>(QLatin1String(button));
        ASSERT_NE(opener, nullptr) << button;
        shelltest::chooseFromMenuOpenedBy([opener] { QTest::mouseClick(opener, Qt::LeftButton); },
                                          [entry](QAction* shown) { return shown == entry; }, entry->text());
    };
    chooseFrom("colorThemeButton", themes[3]);
    const ColorTheme& fourth = producer->themes()[3];
    EXPECT_EQ(garden->colorFirstQuadrant(), fourth.quadrantColorText(0));
    EXPECT_EQ(garden->colorFourthQuadrant(), fourth.quadrantColorText(3));
    EXPECT_EQ(events.names(), QStringList{QStringLiteral("Modified Project")});

    const QList<QAction*> types = inspector->projectTypesMenu()->actions();
    ASSERT_GE(types.size(), 2);
    chooseFrom("projectTypeButton", types[1]);
    EXPECT_NE(garden->textFirstQuadrant(), QString());
    EXPECT_EQ(garden->colorFirstQuadrant(), fourth.quadrantColorText(0)) << "the colours stay";
    // Still the one event from the theme, so choosing a project type recorded none.
    EXPECT_EQ(events.names(), QStringList{QStringLiteral("Modified Project")});
}

TEST_F(ProjectInspectorTest, TabInTheNotesMovesTheFocusOn)
{
    // A widget has the keyboard focus only while its window is active, so the test waits for that
    // before it gives the focus to the notes.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QPlainTextEdit* notes = inspector->notesView();
    notes->setFocus();
    ASSERT_TRUE(notes->hasFocus());
    QTest::keyClick(notes, Qt::Key_Tab);
    EXPECT_FALSE(notes->hasFocus());
    // A plain text edit takes Tab as a character by default, so both sides are checked: the focus
    // left, and no tab was typed.
    EXPECT_FALSE(notes->toPlainText().contains(QLatin1Char('\t')));
}

TEST_F(ProjectInspectorTest, TheTeamProjectQuestionChangesNothingOnNo)
{
    // The first button is No and must leave the account URI empty. The same question answered with
    // the second button then fills it, which shows that the first result came from the answer.
    alerts.answers = {AlertPresenter::kFirstButton};
    inspector->convertToTeamProject();
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Convert to Team Project")});
    EXPECT_TRUE(garden->accountURI().isEmpty());

    alerts.answers = {AlertPresenter::kSecondButton};
    inspector->convertToTeamProject();
    EXPECT_FALSE(garden->accountURI().isEmpty());
}

// The statistics follow every change that moves a count, each announced on its own, and only those.
TEST_F(ProjectInspectorTest, TheStatisticsFollowTheChangesThatMoveTheirCounts)
{
    TODOItem* first = document->newItemForProject(garden, QStringLiteral("first"), 0);
    TODOItem* second = document->newItemForProject(garden, QStringLiteral("second"), 1);
    TODOList* shed = document->newProject();
    shed->setState(0);
    // The label is read only after the pending changes have been processed, here and after each
    // step below.
    context->processPendingChanges();
    const QLabel* label = window->findChild<QLabel*>(QStringLiteral("projectStatsLabel"));
    ASSERT_NE(label, nullptr);
    // The label reads completed items, then the total.
    ASSERT_EQ(label->text(), QStringLiteral("0 / 2"));

    struct Step
    {
        const char* what;
        std::function<void()> change;
        const char* label;
    };
    // The steps build on one another, so their order matters. Completing the first item gives 1 /
    // 2, and renaming leaves that alone. A third item makes 1 / 3; trashing the second or moving
    // it to the shed takes one off the total, and bringing it back restores it. Deleting the
    // completed first item lowers both numbers, to 0 / 2. It must stay the last step, as first may
    // not be used afterwards.
    const Step steps[] = {
        {"completed", [&] { first->setState(1); }, "1 / 2"},
        {"renamed", [&] { second->setName(QStringLiteral("renamed")); }, "1 / 2"},
        {"a new item", [&] { document->newItemForProject(garden, QStringLiteral("third"), 2); }, "1 / 3"},
        {"trashed", [&] { second->setState(2); }, "1 / 2"},
        {"put back", [&] { second->setState(0); }, "1 / 3"},
        {"moved to another project", [&] { second->setList(shed); }, "1 / 2"},
        {"moved back", [&] { second->setList(garden); }, "1 / 3"},
        {"deleted", [&] { context->deleteObject(first); }, "0 / 2"},
    };
    for (const Step& step : steps) {
        step.change();
        // Processed inside the loop so that each change is announced by itself; one call after the
        // loop would merge them and hide a step that fails to update the label.
        context->processPendingChanges();
        EXPECT_EQ(label->text(), QString::fromLatin1(step.label)) << step.what;
    }

    // The counts of the quadrants follow a move between them.
    TODOItem* moved = document->newItemForProject(garden, QStringLiteral("moved"), 3);
    moved->setState(1);
    context->processPendingChanges();
    // The widget names count quadrants from 1 while the items count from 0, so q(4) shows quadrant
    // 3.
    const auto q = [this](int quadrant) {
        return window->findChild<QWidget*>(QStringLiteral("projectStatsQ%1").arg(quadrant))->toolTip();
    };
    EXPECT_EQ(q(4), QStringLiteral("1 / 1 completed in Q4"));
    // The only other item in quadrant 0 was deleted above, so the moved one stands alone there: Q4
    // goes from 1 / 1 to empty and Q1 becomes 1 / 1.
    moved->setQuadrant(0);
    context->processPendingChanges();
    EXPECT_EQ(q(4), QStringLiteral("No items in Q4"));
    EXPECT_EQ(q(1), QStringLiteral("1 / 1 completed in Q1"));
}

} // namespace
