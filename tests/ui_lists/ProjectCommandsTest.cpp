// The project commands in the main window on a store of its own: the new-project sheet cancelled
// or accepted, the master copy's count, and what the web and link commands say of a project the
// server does not know yet.
#include "tests/ui_main/MainWindowFixture.h"

#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/widgets/Popover.h"
#include "ui/lists/CreateProjectViewController.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectCommands.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class ProjectCommandsTest : public MainWindowFixture
{
protected:
    // The default has to be stored before startCommands() makes the window. The tests count on the
    // store holding just the projects they make themselves, such as the seven items of the master
    // copy.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        defaults.setValue(MainWindowController::kAddedMyProject, true);
    }

    // The window calls the projectList function while it starts, and only there are the list and
    // the commands made. Both pointers are null before this call, and addMenus() has to come after
    // the start. Projects made before it are there when the list first appears.
    void startCommands()
    {
        MainWindowParts parts;
        parts.projectList = [this](MainWindowController& owner) {
            list = new NSTableProjects(owner, {});
            ProjectCommands::Services services;
            // Records the address and reports success, so no browser opens and a test can check
            // that nothing was to be opened.
            services.openUrl = [this](const QUrl& url) {
                openedUrls.append(url);
                return true;
            };
            commands = new ProjectCommands(owner, *list, services, list);
            return list;
        };
        startAndFinish(parts);
        commands->addMenus();
    }

    // The items run through the states 0, 1 and 2 in turn: five items get 0, 1, 2, 0, 1. A count
    // over them therefore also tells whether completed and trashed items are taken in.
    TODOList* project(const QString& name, int items)
    {
        TODOList* made = document->newProject();
        made->setName(name);
        made->setState(0);
        for (int i = 0; i < items; ++i)
            document->newItemForProject(made, QStringLiteral("%1 %2").arg(name).arg(i))->setState(i % 3);
        return made;
    }

    // Finds the sheet by its object name; null means that none is open.
    CreateProjectViewController* sheet() const
    {
        return window->findChild<CreateProjectViewController*>(QStringLiteral("createProjectSheet"));
    }

    NSTableProjects* list = nullptr;
    ProjectCommands* commands = nullptr;
};

TEST_F(ProjectCommandsTest, ACancelledNewProjectIsDeletedAndTheViewBeforeComesBack)
{
    TODOList* garden = project(QStringLiteral("Garden"), 0);
    startCommands();
    list->selectProject(garden);
    // Taken before the command, because addNewProject() puts a real project into the store at
    // once, before the sheet is accepted. Cancelling has to bring the number back to this one.
    const int liveBefore = int(list->numProjects());

    commands->addNewProject();
    ASSERT_NE(sheet(), nullptr);
    TODOList* made = list->selectedProject();
    ASSERT_NE(made, garden);
    // The click on Cancel asks its question before it returns, so the answer must be ready
    // beforehand.
    alerts.answers = {AlertPresenter::kSecondButton}; // yes, exit without saving
    QTest::mouseClick(sheet()->findChild<QPushButton*>(QStringLiteral("createProjectCancel")), Qt::LeftButton);

    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Exit without Saving?")});
    // The cancelled project is marked as deleted by state 3 and can still be read here, but
    // neither the count nor the displayed projects may include it.
    EXPECT_EQ(made->state(), 3);
    EXPECT_EQ(list->numProjects(), liveBefore);
    EXPECT_FALSE(list->displayedProjects().contains(made));
    EXPECT_EQ(window->getSelectedProject(), garden);
}

TEST_F(ProjectCommandsTest, AnAcceptedNewProjectIsSentAtOnce)
{
    startLoops();
    startCommands();
    commands->addNewProject();
    ASSERT_NE(sheet(), nullptr);
    auto* name = sheet()->findChild<QLineEdit*>(QStringLiteral("projectName"));
    // Selecting everything first makes the typed name replace any text the field already holds.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Kitchen"));
    QTest::mouseClick(sheet()->findChild<QPushButton*>(QStringLiteral("createProjectCreate")), Qt::LeftButton);

    TODOList* made = list->selectedProject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), QStringLiteral("Kitchen"));
    EXPECT_EQ(made->state(), 0);
    // The send timer waits an hour: only the sheet's own send reaches the server.
    EXPECT_TRUE(testsupport::waitUntil([&] { return made->id_() > 0; }));
}

TEST_F(ProjectCommandsTest, TheMasterCopyMarksEveryItemOfTheListedProjects)
{
    project(QStringLiteral("A"), 2);
    project(QStringLiteral("B"), 0);
    project(QStringLiteral("C"), 5);
    startCommands();
    // One answer for the question and one for the closing message, which is an alert too.
    alerts.answers = {AlertPresenter::kFirstButton, AlertPresenter::kFirstButton};

    commands->makeMasterCopy();

    ASSERT_EQ(alerts.messages(), (QStringList{"Make this your master copy?", "Done processing"}));
    // 2 + 0 + 5 items, whatever their state: the five of "C" include a completed and a trashed
    // one, and the empty "B" adds nothing.
    EXPECT_TRUE(alerts.shown[1].informativeText.startsWith(QStringLiteral("Processed 7 items")));
}

TEST_F(ProjectCommandsTest, AProjectTheServerDoesNotKnowHasNoWebPageNorLink)
{
    TODOList* local = project(QStringLiteral("Local"), 0);
    // The server gives ids above 0, so a negative one marks a project it has not yet seen.
    local->setId_(-3);
    startCommands();
    list->selectProject(local);

    commands->qxWebMenu();
    ASSERT_EQ(alerts.messages(), QStringList{QStringLiteral("Unsynced project")});
    EXPECT_TRUE(alerts.shown[0].informativeText.endsWith(QStringLiteral("Then try to open the web view again.")));
    EXPECT_TRUE(openedUrls.isEmpty());

    // Both link commands give the same kind of alert as the web command, with a shorter last
    // sentence. The alerts pile up in one list, so these are numbers 1 and 2 after the web
    // command's 0.
    commands->getLinkForProject();
    commands->getWebLinkForProject();
    ASSERT_EQ(alerts.shown.size(), 3);
    EXPECT_TRUE(alerts.shown[1].informativeText.endsWith(QStringLiteral("Then try again.")));
    EXPECT_TRUE(alerts.shown[2].informativeText.endsWith(QStringLiteral("Then try again.")));
}

} // namespace
