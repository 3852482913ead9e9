// The project inspector in the main window on a store of its own: members and tags loaded again
// only when a merge moved the shown project on, colour themes and project types, the notes' Tab
// key and the team project question.
#include "tests/support/RecordedEvents.h"
#include "tests/ui_main/MainWindowFixture.h"

#include "model/MyDocument.h"
#include "model/TODOList.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/Popover.h"
#include "ui/lists/ColorThemeProducer.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectCommands.h"
#include "ui/lists/ProjectTagEditor.h"
#include "ui/lists/ProjectViewController.h"

#include <QApplication>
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
    void reloadTagsForCurrentProject() override { ++reloads; }
    void showTags(const QStringList&) override {}
    void archivedProject(TODOList*) override {}
    void unArchivedProject(TODOList*) override {}

    QWidget* field = new QLineEdit;
    TODOList* project = nullptr;
    int reloads = 0;
};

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
        inspector->setProject(garden);
    }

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
    const std::optional<ColorThemeProducer> producer = ColorThemeProducer::withResourceNamed(QStringLiteral("colorthemes"));
    ASSERT_TRUE(producer && producer->themes().size() >= 4);
    const QList<QAction*> themes = inspector->colorThemeMenu()->actions();
    ASSERT_GE(themes.size(), 4);
    EXPECT_EQ(themes[3]->data().toInt(), 103);

    themes[3]->trigger();
    const ColorTheme& fourth = producer->themes()[3];
    EXPECT_EQ(garden->colorFirstQuadrant(), fourth.quadrantColorText(0));
    EXPECT_EQ(garden->colorFourthQuadrant(), fourth.quadrantColorText(3));
    EXPECT_EQ(events.names(), QStringList{QStringLiteral("Modified Project")});

    const QList<QAction*> types = inspector->projectTypesMenu()->actions();
    ASSERT_GE(types.size(), 2);
    types[1]->trigger();
    EXPECT_NE(garden->textFirstQuadrant(), QString());
    EXPECT_EQ(garden->colorFirstQuadrant(), fourth.quadrantColorText(0)) << "the colours stay";
    EXPECT_EQ(events.names(), QStringList{QStringLiteral("Modified Project")});
}

TEST_F(ProjectInspectorTest, TabInTheNotesMovesTheFocusOn)
{
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QPlainTextEdit* notes = inspector->notesView();
    notes->setFocus();
    ASSERT_TRUE(notes->hasFocus());
    QTest::keyClick(notes, Qt::Key_Tab);
    EXPECT_FALSE(notes->hasFocus());
    EXPECT_FALSE(notes->toPlainText().contains(QLatin1Char('\t')));
}

TEST_F(ProjectInspectorTest, TheTeamProjectQuestionChangesNothingOnNo)
{
    alerts.answers = {AlertPresenter::kFirstButton};
    inspector->convertToTeamProject();
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Convert to Team Project")});
    EXPECT_TRUE(garden->accountURI().isEmpty());

    alerts.answers = {AlertPresenter::kSecondButton};
    inspector->convertToTeamProject();
    EXPECT_FALSE(garden->accountURI().isEmpty());
}

} // namespace
