// Projects as a user meets them, in the test's process with the whole program's wiring signed in to
// the fake sync server: a project made from the File menu and renamed in its cell, a colour theme
// chosen in the inspector, the project dragged to another place in the list, a calendar and a
// spreadsheet imported, the project written to a project file and read back as a new project, a
// project deleted and brought back from the restore sheet. The counters follow and the server ends
// with the same projects as the window.
#include "tests/shell/WindowProgram.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/widgets/ArrayController.h"
#include "shell/MainWindowWiring.h"
#include "shell/ProjectsWiring.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "ui/lists/CreateProjectViewController.h"
#include "ui/lists/FileImporter.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectCommands.h"
#include "ui/lists/ProjectCountersTableCellView.h"
#include "ui/lists/ProjectViewController.h"
#include "ui/lists/ProjectsTableView.h"
#include "ui/lists/RestoreChecklistModel.h"
#include "ui/lists/UndeleteProjectViewController.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/ProjectInspector.h"

#include "exchange/ProjectFilePanels.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QTest>

namespace {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kLaunch = 2001;

// The files the user picks in the open and save panels.
class ChosenFiles : public ProjectFilePanels
{
public:
    void beginSaveSheet(const SavePanel& panel, std::function<void(std::optional<QUrl>)> completion) override
    {
        suggestedNames.append(panel.nameFieldStringValue);
        completion(QUrl::fromLocalFile(saveTo));
    }
    void beginOpenPanel(const OpenPanel&, std::function<void(QList<QUrl>)> completion) override
    {
        completion({QUrl::fromLocalFile(open)});
    }
    void runAlert(const Utils::Alert& alert) override { alerts.append(alert.messageText); }

    QString open;
    QString saveTo;
    QStringList suggestedNames;
    QStringList alerts;
};

class ProjectsJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.projects().seed({{"idd", kLaunch}, {"name", "Launch"}, {"state", 0}, {"creator_username", kEmail},
                                {"index", 5000}});
        keepSessionOn(server, kEmail);

        saveStore(kEmail, [&](MyDocument& store) {
            shelltest::syncedProject(store, kLaunch, QStringLiteral("Launch"), kEmail)->setIndex(5000);
        });
    }

    MainWindowController& startProgram()
    {
        return WindowProgram::startProgram([this](MainWindowWiring& w) {
            w.projects().setFilePanels(&files);
        });
    }

    NSTableProjects& list() const { return *wiring->projects().projectList(); }
    ProjectCommands& commands() const { return *wiring->projects().commands(); }
    QAction* fileCommand(const QString& name) const { return commands().fileMenu()->findChild<QAction*>(name); }
    QAction* projectCommand(const QString& name) const
    {
        for (QAction* action : commands().projectMenu()->actions())
            if (action->objectName() == name)
                return action;
        return nullptr;
    }

    QStringList shownNames() const
    {
        QStringList names;
        for (const TODOList* project : list().displayedProjects())
            names << project->name();
        return names;
    }
    TODOList* shownProject(const QString& name) const
    {
        for (TODOList* project : list().displayedProjects())
            if (project->name() == name)
                return project;
        return nullptr;
    }
    // The counter cell's numbers of the four quadrants, once its count has come back.
    QList<quint64> counters(TODOList* project)
    {
        ProjectCountersTableCellView* cell = list().counterCell(project);
        QList<quint64> numbers;
        for (int quadrant = 0; quadrant < 4; ++quadrant)
            numbers << cell->quadrantCounter(quadrant);
        return numbers;
    }
    bool countersAre(TODOList* project, const QList<quint64>& expected)
    {
        return testsupport::waitUntil([&] { return counters(project) == expected; }, 10s);
    }

    QString write(const QString& name, const QByteArray& content) const
    {
        const QString path = home.file(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // The names of the live projects on the server and here are the same.
    bool serverHasTheWindowsProjects()
    {
        QStringList onServer;
        for (const QJsonObject& project : server.projects().objects())
            if (project.value(QStringLiteral("state")).toInt() == 0)
                onServer << project.value(QStringLiteral("name")).toString();
        QStringList here;
        for (const TODOList* project : list().allProjects())
            here << project->name();
        onServer.sort();
        here.sort();
        lastCompared = QStringLiteral("server: %1; window: %2").arg(onServer.join(", "), here.join(", "));
        return onServer == here;
    }

    static void savePicture(QWidget& widget, const QString& name)
    {
        const QString artifacts = QStringLiteral(QUEXEL_TEST_ARTIFACTS);
        QDir().mkpath(artifacts);
        EXPECT_TRUE(widget.grab().save(artifacts + QLatin1Char('/') + name));
    }

    fakeserver::FakeSyncServer server;
    ChosenFiles files;
    QString lastCompared;
};

TEST_F(ProjectsJourneyTest, AProjectIsMadeRenamedColouredMovedImportedExportedDeletedAndRestored)
{
    MainWindowController& window = startProgram();
    window.resize(1200, 760);
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames().contains(QStringLiteral("Launch")); }));

    // A new project from the File menu: the sheet names it and creates it.
    fileCommand(QStringLiteral("newProjectAction"))->trigger();
    auto* sheet = window.findChild<CreateProjectViewController*>(QStringLiteral("createProjectSheet"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
    auto* name = sheet->findChild<QLineEdit*>(QStringLiteral("projectName"));
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Garden"));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("createProjectCreate")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet->isVisible(); }));
    TODOList* garden = shownProject(QStringLiteral("Garden"));
    ASSERT_NE(garden, nullptr);
    EXPECT_EQ(list().selectedProject(), garden);
    EXPECT_EQ(garden->textFirstQuadrant(), QStringLiteral("Do Now"));
    EXPECT_EQ(shownNames(), (QStringList{"Launch", "Garden"}));

    // Renamed in its cell.
    list().findAndEditProject(garden);
    auto* editor = list().tableView()->findChild<QLineEdit*>(QStringLiteral("projectNameEditor"));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Roses"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(garden->name(), QStringLiteral("Roses"));
    testsupport::spinEventLoop(300ms);
    EXPECT_EQ(list().selectedProject(), garden) << "the focus came back to the list";
    EXPECT_EQ(window.viewType(), MainWindowController::ProjectView);

    // A colour theme from the inspector.
    auto* inspector = dynamic_cast<ProjectViewController*>(&window.projectInspector());
    ASSERT_NE(inspector, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return inspector->project() == garden; }));
    auto* themes = window.projectInspector().widget()->findChild<QMenu*>(QStringLiteral("colorThemeMenu"));
    ASSERT_NE(themes, nullptr);
    ASSERT_GE(themes->actions().size(), 2);
    const QString firstColorBefore = garden->colorFirstQuadrant();
    themes->actions().last()->trigger();
    EXPECT_NE(garden->colorFirstQuadrant(), firstColorBefore);

    // Dragged onto Launch, above its own row: it goes before Launch in the manual order.
    ProjectsTableView& table = *list().tableView();
    ASSERT_EQ(shownNames(), (QStringList{"Launch", "Roses"}));
    std::unique_ptr<QMimeData> drag(list().dragData({1}));
    const QPoint onLaunch = table.visualRect(table.model()->index(0, NSTableProjects::kNameColumn)).center();
    QDragEnterEvent enter(onLaunch, Qt::MoveAction, drag.get(), Qt::LeftButton, {});
    QApplication::sendEvent(table.viewport(), &enter);
    QDragMoveEvent move(onLaunch, Qt::MoveAction, drag.get(), Qt::LeftButton, {});
    QApplication::sendEvent(table.viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(onLaunch), Qt::MoveAction, drag.get(), Qt::LeftButton, {});
    QApplication::sendEvent(table.viewport(), &drop);
    EXPECT_EQ(shownNames(), (QStringList{"Roses", "Launch"}));
    EXPECT_GT(garden->index(), shownProject(QStringLiteral("Launch"))->index());

    // Items of the project: the counters count them by quadrant.
    window.selectProject(garden);
    document().newItemForProject(garden, QStringLiteral("Plant roses"), 0, 1);
    document().newItemForProject(garden, QStringLiteral("Mow"), 2, 1);
    document().newItemForProject(garden, QStringLiteral("Rake"), 2, 2);
    EXPECT_TRUE(countersAre(garden, {1, 0, 2, 0})) << counters(garden).size();

    // A calendar and a spreadsheet through the File menu's imports.
    files.open = write(QStringLiteral("errands.ics"), "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
                                                      "BEGIN:VTODO\r\nSUMMARY:Call the bank\r\nPRIORITY:1\r\nEND:VTODO\r\n"
                                                      "BEGIN:VTODO\r\nSUMMARY:Water the plants\r\nEND:VTODO\r\n"
                                                      "END:VCALENDAR\r\n");
    fileCommand(QStringLiteral("importICalendarAction"))->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownProject(QStringLiteral("errands.ics")) != nullptr; }, 10s));
    TODOList* errands = shownProject(QStringLiteral("errands.ics"));
    EXPECT_TRUE(countersAre(errands, {1, 0, 0, 1}));

    files.open = write(QStringLiteral("Tasks.csv"), "Buy seeds,for the spring\nFix the fence,\n");
    ASSERT_TRUE(testsupport::waitUntil([&] { return !commands().fileImporter()->isImporting(); }));
    fileCommand(QStringLiteral("importCsvAction"))->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownProject(QStringLiteral("Tasks.csv")) != nullptr; }, 10s));
    TODOList* tasks = shownProject(QStringLiteral("Tasks.csv"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return tasks->contains().size() == 2; }));
    EXPECT_TRUE(countersAre(tasks, {2, 0, 0, 0}));

    // Written to a project file and read back as a new project with the same items.
    window.selectProject(garden);
    files.saveTo = home.file(QStringLiteral("Roses.qxgrid"));
    fileCommand(QStringLiteral("exportProjectAction"))->trigger();
    ASSERT_TRUE(QFile::exists(files.saveTo));
    EXPECT_EQ(files.suggestedNames, QStringList{QStringLiteral("Roses")});
    files.open = files.saveTo;
    fileCommand(QStringLiteral("importProjectFileAction"))->trigger();
    EXPECT_EQ(files.alerts, QStringList{QStringLiteral("Loaded data file")});
    TODOList* copy = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (TODOList* project : list().displayedProjects())
            if (project != garden && project->name().startsWith(QStringLiteral("Roses")))
                copy = project;
        return copy != nullptr;
    }));
    EXPECT_TRUE(countersAre(copy, {1, 0, 2, 0}));
    EXPECT_TRUE(countersAre(garden, {1, 0, 2, 0}));
    savePicture(window, QStringLiteral("projects-journey.png"));

    // Once on the server the imported project is the user's own: deleted from the Project menu for
    // everybody after the administrator's question, then restored from the restore sheet.
    ASSERT_TRUE(testsupport::waitUntil([&] { return errands->creatorUsername() == kEmail; }, 20s));
    window.selectProject(errands);
    alerts.answers = {AlertPresenter::kSecondButton};
    commands().projectMenu()->aboutToShow();
    projectCommand(QStringLiteral("deleteProjectMenuAction"))->trigger();
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Delete project, or just leave it?"));
    EXPECT_EQ(errands->state(), 1);
    EXPECT_EQ(shownProject(QStringLiteral("errands.ics")), nullptr);
    const qint64 deletedID = errands->id_();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            const std::optional<QJsonObject> onServer = server.projects().find(deletedID);
            return onServer && onServer->value(QStringLiteral("state")).toInt() == 1;
        },
        20s));

    window.findChild<QAction*>(QStringLiteral("showUndeleteProjectSheetAction"))->trigger();
    auto* restore = window.findChild<UndeleteProjectViewController*>(QStringLiteral("undeleteProjectsSheet"));
    ASSERT_NE(restore, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return restore->isVisible() && restore->isLoaded(); }));
    const int row = int(restore->projects().indexOf(errands));
    ASSERT_GE(row, 0);
    restore->checklist()->toggle(row);
    alerts.answers = {AlertPresenter::kFirstButton}; // no need to bring back trashed items
    QTest::mouseClick(restore->findChild<QPushButton*>(QStringLiteral("undeleteProjectsRestore")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownProject(QStringLiteral("errands.ics")) != nullptr; }));
    EXPECT_TRUE(countersAre(shownProject(QStringLiteral("errands.ics")), {1, 0, 0, 1}));

    // The server ends with the window's projects.
    EXPECT_TRUE(testsupport::waitUntil([&] { return serverHasTheWindowsProjects(); }, 30s)) << lastCompared.toStdString();
    EXPECT_EQ(list().numProjects(), 5);
}

} // namespace
