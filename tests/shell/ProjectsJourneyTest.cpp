// Projects as a user meets them, in the test's process with the whole program's wiring signed in to
// the fake sync server: a project made from the File menu's sheet with its notes and dates and
// renamed in its cell, a colour theme chosen in the inspector, the project dragged to another place
// in the list, a calendar and a spreadsheet imported, the project written to a project file and read
// back as a new project, all projects written to one file and the project to an HTML page, the list
// sorted by name and back, projects deleted and brought back from the restore sheet (one with its
// trashed items) or cleared from it for good; the list's own menu clones, deletes and archives. The counters follow and the server ends
// with the same projects as the window.
#include "tests/shell/WindowProgram.h"
#include "tests/support/TestSupport.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/widgets/ArrayController.h"
#include "shell/MainWindowWiring.h"
#include "shell/ProjectsWiring.h"
#include "platform/web/WebEngine.h"
#include "shell/WebBrowserWindowController.h"
#include "sync/AccountManager.h"
#include "sync/SyncController.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/FullSyncEndpoint.h"
#include "tests/shell/ServerDataSet.h"
#include "tests/shell/WindowMenus.h"
#include "ui/lists/CreateProjectViewController.h"
#include "ui/lists/FileImporter.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectCommands.h"
#include "ui/lists/ProjectExchangeCommands.h"
#include "ui/lists/ProjectCountersTableCellView.h"
#include "ui/lists/ProjectViewController.h"
#include "ui/lists/ProjectsTableView.h"
#include "ui/lists/RestoreChecklistModel.h"
#include "ui/lists/UndeleteProjectViewController.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/ProjectInspector.h"
#include "ui/main/ProjectListView.h"
#include "ui/main/QXSearchField.h"

#include "exchange/InstantiateTemplateDialog.h"
#include "exchange/proto/AlllistsBuilder.h"
#include "exchange/proto/TodolistBuilder.h"
#include "exchange/proto/TodolistTodoitemsBuilder.h"
#include "exchange/ProjectFilePanels.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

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
        // Unchanged on the server for a year: inactive whenever the window merges it.
        shelltest::seedProject(server, kLaunch, QStringLiteral("Launch"), kEmail,
                               {{"index", 5000}, {"timestamp", server.clock().now() - 365.0 * 86400}});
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

    // A click on the row of `project` in the list, which selects it.
    void clickRowOf(TODOList* project)
    {
        ProjectsTableView& table = *list().tableView();
        const int row = int(list().displayedProjects().indexOf(project));
        ASSERT_GE(row, 0);
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                          table.visualRect(table.model()->index(row, NSTableProjects::kNameColumn)).center());
        ASSERT_EQ(list().selectedProject(), project);
    }

    // A desktop gives the activation back to the window once a menu has closed; the offscreen
    // platform leaves it with the menu.
    void backToTheWindow(MainWindowController& window)
    {
        window.activateWindow();
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return QGuiApplication::focusWindow() == window.windowHandle() && QApplication::activeWindow() == &window;
        }));
    }
    // A command of the menu bar clicked with the mouse, the keys back with the window afterwards.
    void choose(MainWindowController& window, const QString& menu, const QString& name)
    {
        shelltest::chooseFromMenuBar(window, menu, name);
        backToTheWindow(window);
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

    // The server has the project `id` as deleted or left, once the deletion has been sent.
    bool deletedOnServer(qint64 id)
    {
        return testsupport::waitUntil(
            [&] {
                const std::optional<QJsonObject> onServer = server.projects().find(id);
                return onServer && onServer->value(QStringLiteral("state")).toInt() != 0;
            },
            20s);
    }

    static void savePicture(QWidget& widget, const QString& name)
    {
        const QString artifacts = testsupport::artifactsDirectory();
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
    ASSERT_NO_FATAL_FAILURE(makeActive(window, {1200, 760}));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames().contains(QStringLiteral("Launch")); }));

    // A new project from the File menu: the sheet names it, takes its notes and dates, and creates
    // it once Return in the name is answered Yes.
    shelltest::chooseFromMenuBar(window, QStringLiteral("fileMenu"), QStringLiteral("newProjectAction"));
    auto* sheet = window.findChild<CreateProjectViewController*>(QStringLiteral("createProjectSheet"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
    sheet->activateWindow(); // the offscreen platform leaves the activation with the closed menu
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == sheet; }));
    auto* name = sheet->findChild<QLineEdit*>(QStringLiteral("projectName"));
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Garden"));
    auto* notes = sheet->findChild<QPlainTextEdit*>(QStringLiteral("projectNotes"));
    QTest::mouseClick(notes->viewport(), Qt::LeftButton);
    QTest::keyClicks(notes, QStringLiteral("Sow in March"));
    TODOList* made = list().selectedProject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->qx_notes(), QStringLiteral("Sow in March"));
    // The end date switched on opens the picker on a week after the start; the day's buttons open
    // it again on their own dates.
    auto* picker = sheet->findChild<QDateTimeEdit*>(QStringLiteral("datePicker"));
    ASSERT_NE(picker, nullptr);
    const auto pickerShowsFor = [&](const char* button, const QDateTime& date) {
        QTest::mouseClick(sheet->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        EXPECT_TRUE(testsupport::waitUntil([&] { return picker->isVisible(); })) << button;
        EXPECT_EQ(picker->date(), date.toLocalTime().date()) << button;
        QTest::keyClick(picker, Qt::Key_Escape);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !picker->isVisible(); })) << button;
    };
    QTest::mouseClick(sheet->findChild<QCheckBox*>(QStringLiteral("projectEndDateCheck")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return picker->isVisible(); }));
    EXPECT_EQ(made->startDate().daysTo(made->endDate()), 7);
    picker->setFocus();
    picker->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClick(picker, Qt::Key_Up);
    EXPECT_EQ(made->startDate().daysTo(made->endDate()), 8);
    QTest::keyClick(picker, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !picker->isVisible(); }));
    pickerShowsFor("projectEndDayButton", made->endDate());
    pickerShowsFor("projectStartDayButton", made->startDate());
    // The start date switched off leaves the end as it was; switched on again, the picker opens on
    // a week before the end.
    auto* startCheck = sheet->findChild<QCheckBox*>(QStringLiteral("projectStartDateCheck"));
    ASSERT_NE(startCheck, nullptr);
    const QDateTime end = made->endDate();
    QTest::mouseClick(startCheck, Qt::LeftButton);
    EXPECT_FALSE(made->startDate().isValid());
    EXPECT_FALSE(picker->isVisible());
    QTest::mouseClick(startCheck, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return picker->isVisible(); }));
    EXPECT_EQ(made->endDate(), end);
    EXPECT_EQ(made->startDate().daysTo(end), 7);
    EXPECT_EQ(picker->date(), made->startDate().toLocalTime().date());
    QTest::keyClick(picker, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !picker->isVisible(); }));
    // "my team" shows the account's page.
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("myTeamButton")), Qt::LeftButton);
    auto* browser = window.findChild<WebBrowserWindowController*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_TRUE(testsupport::waitUntil([&] { return browser->webView()->url().path() == QLatin1String("/manage/account/"); }));
    browser->closeSheet();
    sheet->activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == sheet; }));
    // No keeps the sheet open; Yes creates the project.
    QTest::mouseClick(name, Qt::LeftButton);
    alerts.answers = {AlertPresenter::kSecondButton};
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Create project?"));
    testsupport::spinEventLoop();
    ASSERT_TRUE(sheet->isVisible()) << "the project was created after No";
    alerts.answers = {AlertPresenter::kFirstButton};
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(alerts.shown.last().informativeText, QStringLiteral("Do you want to create project 'Garden' now?"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet->isVisible(); }));
    TODOList* garden = shownProject(QStringLiteral("Garden"));
    ASSERT_EQ(garden, made);
    EXPECT_EQ(garden->qx_notes(), QStringLiteral("Sow in March"));
    EXPECT_EQ(garden->startDate().daysTo(garden->endDate()), 7);
    EXPECT_EQ(list().selectedProject(), garden);
    EXPECT_EQ(garden->textFirstQuadrant(), QStringLiteral("Do Now"));
    EXPECT_EQ(shownNames(), (QStringList{"Launch", "Garden"}));

    // Renamed in its cell.
    list().findAndEditProject(garden);
    const QPointer<QLineEdit> editor = list().tableView()->findChild<QLineEdit*>(QStringLiteral("projectNameEditor"));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Roses"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(garden->name(), QStringLiteral("Roses"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !editor || !editor->isVisible(); }, 20s)) << "the name editor stayed";
    EXPECT_EQ(list().selectedProject(), garden) << "the focus came back to the list";
    EXPECT_EQ(window.viewType(), MainWindowController::ProjectView);

    // A colour theme from the inspector's colours button.
    auto* inspector = dynamic_cast<ProjectViewController*>(&window.projectInspector());
    ASSERT_NE(inspector, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return inspector->project() == garden; }));
    auto* themes = window.projectInspector().widget()->findChild<QMenu*>(QStringLiteral("colorThemeMenu"));
    ASSERT_NE(themes, nullptr);
    ASSERT_GE(themes->actions().size(), 2);
    const QString firstColorBefore = garden->colorFirstQuadrant();
    shelltest::chooseFromButtonMenu(window.projectInspector().widget()->findChild<QToolButton*>(QStringLiteral("colorThemeButton")),
                                    themes->actions().last()->text());
    EXPECT_NE(garden->colorFirstQuadrant(), firstColorBefore);
    backToTheWindow(window);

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
    choose(window, QStringLiteral("fileMenu"), QStringLiteral("importICalendarAction"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownProject(QStringLiteral("errands.ics")) != nullptr; }, 10s));
    TODOList* errands = shownProject(QStringLiteral("errands.ics"));
    EXPECT_TRUE(countersAre(errands, {1, 0, 0, 1}));

    files.open = write(QStringLiteral("Tasks.csv"), "Buy seeds,for the spring\nFix the fence,\n");
    ASSERT_TRUE(testsupport::waitUntil([&] { return !commands().exchange().fileImporter()->isImporting(); }));
    choose(window, QStringLiteral("fileMenu"), QStringLiteral("importCsvAction"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownProject(QStringLiteral("Tasks.csv")) != nullptr; }, 10s));
    TODOList* tasks = shownProject(QStringLiteral("Tasks.csv"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return tasks->contains().size() == 2; }));
    EXPECT_TRUE(countersAre(tasks, {2, 0, 0, 0}));

    // Written to a project file and read back as a new project with the same items.
    window.selectProject(garden);
    files.saveTo = home.file(QStringLiteral("Roses.qxgrid"));
    choose(window, QStringLiteral("fileMenu"), QStringLiteral("exportProjectAction"));
    ASSERT_TRUE(QFile::exists(files.saveTo));
    EXPECT_EQ(files.suggestedNames, QStringList{QStringLiteral("Roses")});
    files.open = files.saveTo;
    choose(window, QStringLiteral("fileMenu"), QStringLiteral("importProjectFileAction"));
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
    // Every project shown written to one project file, and the project written as a page of HTML
    // through the desktop's save dialog.
    files.saveTo = home.file(QStringLiteral("All.qxgrid"));
    choose(window, QStringLiteral("fileMenu"), QStringLiteral("exportAllProjectsAction"));
    EXPECT_EQ(files.suggestedNames.last(), QStringLiteral("All_data"));
    QFile all(files.saveTo);
    ASSERT_TRUE(all.open(QIODevice::ReadOnly));
    const QByteArray allBytes = all.readAll();
    for (const char* name : {"Launch", "Roses", "errands.ics", "Tasks.csv", "Call the bank", "Fix the fence"})
        EXPECT_TRUE(allBytes.contains(name)) << name;
    window.selectProject(garden);
    const QString page = home.file(QStringLiteral("Roses.html"));
    shelltest::answerFileDialog(page);
    choose(window, QStringLiteral("fileMenu"), QStringLiteral("exportHtmlAction"));
    QFile html(page);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly)) << "no page written";
    const QString written = QString::fromUtf8(html.readAll());
    for (const char* text : {"<html", "Roses", "Plant roses", "Mow", "Rake"})
        EXPECT_TRUE(written.contains(QLatin1String(text))) << text;
    // A page to a folder that is not there: the alert says so and names the file.
    const QString nowhere = home.file(QStringLiteral("gone/Roses.html"));
    alerts.shown.clear();
    shelltest::answerFileDialog(nowhere);
    choose(window, QStringLiteral("fileMenu"), QStringLiteral("exportHtmlAction"));
    ASSERT_EQ(alerts.messages(), QStringList{QStringLiteral("The HTML page could not be saved")});
    EXPECT_TRUE(alerts.shown.first().informativeText.startsWith(nowhere + QStringLiteral(": ")))
        << alerts.shown.first().informativeText.toStdString();
    EXPECT_EQ(alerts.shown.first().style, Alert::Style::Warning);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    // The footer under the list counts the five projects and their open items.
    auto* counts = window.findChild<QLabel*>(QStringLiteral("projectCounts"));
    ASSERT_NE(counts, nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return counts->text() == QLatin1String("5 projects, 10 open items"); }, 5s))
        << counts->text().toStdString();
    // The order button sorts the list by name, whatever the case, and back to the user's own order.
    const QStringList manualOrder = shownNames();
    auto* order = list().widget()->findChild<QToolButton*>(QStringLiteral("projectOrderButton"));
    ASSERT_NE(order, nullptr);
    shelltest::chooseFromMenuOpenedBy([&] { QTest::mouseClick(order, Qt::LeftButton); }, QStringLiteral("Alphabetical"));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        const QStringList names = shownNames();
        return names.size() == 5 && names.first() == QLatin1String("errands.ics") && names.last() == QLatin1String("Tasks.csv");
    })) << shownNames().join(", ").toStdString();
    shelltest::chooseFromMenuOpenedBy([&] { QTest::mouseClick(order, Qt::LeftButton); }, QStringLiteral("Manual"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return shownNames() == manualOrder; })) << shownNames().join(", ").toStdString();
    backToTheWindow(window);
    savePicture(window, QStringLiteral("projects-journey.png"));

    // Once on the server the imported project is the user's own: deleted from the Project menu for
    // everybody after the administrator's question, then restored from the restore sheet.
    ASSERT_TRUE(testsupport::waitUntil([&] { return errands->creatorUsername() == kEmail; }, 20s));
    window.selectProject(errands);
    alerts.answers = {AlertPresenter::kSecondButton};
    choose(window, QStringLiteral("projectMenu"), QStringLiteral("deleteProjectMenuAction"));
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Delete project, or just leave it?"));
    EXPECT_EQ(errands->state(), 1);
    EXPECT_EQ(shownProject(QStringLiteral("errands.ics")), nullptr);
    ASSERT_TRUE(deletedOnServer(errands->id_()));

    shelltest::chooseFromMenuBar(window, QStringLiteral("windowMenu"), QStringLiteral("showUndeleteProjectSheetAction"));
    auto* restore = window.findChild<UndeleteProjectViewController*>(QStringLiteral("undeleteProjectsSheet"));
    ASSERT_NE(restore, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return restore->isVisible() && restore->isLoaded(); }));
    const int row = int(restore->projects().indexOf(errands));
    ASSERT_GE(row, 0);
    // A click on the project's row marks it for "Restore".
    QListView* rows = restore->tableView();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(row, 0)).center());
    EXPECT_EQ(restore->checklist()->markedRows(), QList<int>{row});
    alerts.answers = {AlertPresenter::kFirstButton}; // no need to bring back trashed items
    QTest::mouseClick(restore->findChild<QPushButton*>(QStringLiteral("undeleteProjectsRestore")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownProject(QStringLiteral("errands.ics")) != nullptr; }));
    EXPECT_TRUE(countersAre(shownProject(QStringLiteral("errands.ics")), {1, 0, 0, 1}));

    // The restore sheet for each of the next steps, opened from the Window menu, on its rows.
    const auto openRestoreSheet = [&] {
        shelltest::chooseFromMenuBar(window, QStringLiteral("windowMenu"), QStringLiteral("showUndeleteProjectSheetAction"));
        EXPECT_TRUE(testsupport::waitUntil([&] { return restore->isVisible() && restore->isLoaded(); }));
    };
    const auto clickRestoreButton = [&](const char* button) {
        QTest::mouseClick(restore->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    };
    // A project deleted with one of its items in the trash: restored, it brings back its open items
    // and asks about the trashed one, which Yes brings back too.
    ObjectHandle<TODOItem> rake;
    for (TODOItem* item : garden->contains())
        if (item->name() == QLatin1String("Rake"))
            rake = item;
    ASSERT_TRUE(rake);
    rake->setState(2);
    window.selectProject(garden);
    alerts.answers = {AlertPresenter::kSecondButton};
    choose(window, QStringLiteral("projectMenu"), QStringLiteral("deleteProjectMenuAction"));
    ASSERT_NE(garden->state(), 0);
    ASSERT_TRUE(deletedOnServer(garden->id_()));
    ASSERT_FALSE(list().displayedProjects().contains(garden));
    openRestoreSheet();
    const int gardenRow = int(restore->projects().indexOf(garden));
    ASSERT_GE(gardenRow, 0);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(gardenRow, 0)).center());
    alerts.answers = {AlertPresenter::kFirstButton}; // Yes, the trashed items too
    clickRestoreButton("undeleteProjectsRestore");
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("2 items restored in 'Roses'"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return list().displayedProjects().contains(garden); }));
    EXPECT_EQ(rake->state(), 0);
    EXPECT_TRUE(countersAre(garden, {1, 0, 2, 0}));

    // The copy deleted and the list of deleted projects cleared: "Maybe not" keeps it, OK deletes
    // the copy for good and closes the sheet.
    const ObjectHandle<TODOList> deletedCopy(copy);
    ASSERT_TRUE(testsupport::waitUntil([&] { return deletedCopy->id_() > 0 && server.projects().find(deletedCopy->id_()); }, 20s));
    window.selectProject(copy);
    alerts.answers = {AlertPresenter::kSecondButton};
    choose(window, QStringLiteral("projectMenu"), QStringLiteral("deleteProjectMenuAction"));
    ASSERT_NE(deletedCopy->state(), 0);
    ASSERT_TRUE(deletedOnServer(deletedCopy->id_()));
    openRestoreSheet();
    ASSERT_TRUE(restore->projects().contains(deletedCopy.get()));
    alerts.answers = {AlertPresenter::kFirstButton}; // Maybe not
    clickRestoreButton("undeleteProjectsClear");
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Clear projects?"));
    EXPECT_TRUE(restore->isVisible());
    EXPECT_FALSE(deletedCopy->isDeleted());
    alerts.answers = {AlertPresenter::kSecondButton}; // OK
    clickRestoreButton("undeleteProjectsClear");
    EXPECT_TRUE(testsupport::waitUntil([&] { return !restore->isVisible(); }));
    EXPECT_TRUE(deletedCopy->isDeleted());

    // The server ends with the window's projects.
    EXPECT_TRUE(testsupport::waitUntil([&] { return serverHasTheWindowsProjects(); }, 30s)) << lastCompared.toStdString();
    EXPECT_EQ(list().numProjects(), 4);
}

// The list's "Archived" button shows the archived projects in place of the live ones; there the
// Project menu's "Unarchive Project" brings the one selected back, and the button shows the live
// projects again, that one among them.
TEST_F(ProjectsJourneyTest, TheArchivedButtonShowsTheArchivedProjectsAndTheProjectMenuBringsOneBack)
{
    MainWindowController& window = startProgram();
    ASSERT_NO_FATAL_FAILURE(makeActive(window, {1200, 760}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames().contains(QStringLiteral("Launch")); }));
    const ObjectHandle<TODOList> launch(shownProject(QStringLiteral("Launch")));
    const ObjectHandle<TODOList> attic(window.projectList().addNewProject(QStringLiteral("Attic")));
    backToTheWindow(window);
    clickRowOf(attic.get());
    choose(window, QStringLiteral("projectMenu"), QStringLiteral("archiveProjectMenuAction"));
    ASSERT_TRUE(attic->isArchived());
    ASSERT_FALSE(list().displayedProjects().contains(attic.get()));

    auto* archivedButton = list().widget()->findChild<QToolButton*>(QStringLiteral("toggleArchiveButton"));
    ASSERT_NE(archivedButton, nullptr);
    QTest::mouseClick(archivedButton, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return list().displayedProjects().contains(attic.get()); }));
    EXPECT_TRUE(archivedButton->isChecked());
    EXPECT_FALSE(list().displayedProjects().contains(launch.get()));
    clickRowOf(attic.get());
    choose(window, QStringLiteral("projectMenu"), QStringLiteral("unarchiveProjectMenuAction"));
    EXPECT_FALSE(attic->isArchived());
    QTest::mouseClick(archivedButton, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QList<TODOList*> shown = list().displayedProjects();
        return shown.contains(launch.get()) && shown.contains(attic.get());
    }));
    EXPECT_FALSE(archivedButton->isChecked());
}

// The File and Project menus' commands, each clicked in the menu bar with the mouse: the current
// project cloned with and without its items (Escape keeping the clone's name) and archived, its items
// made the master copy, the
// server asked for sharing requests, new projects of a quadrant type, for a team (given up with
// Escape) and from a template.
TEST_F(ProjectsJourneyTest, TheFileAndProjectMenusCommandsWorkWhenClickedInTheMenuBar)
{
    MainWindowController& window = startProgram();
    ASSERT_NO_FATAL_FAILURE(makeActive(window, {1200, 760}));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames().contains(QStringLiteral("Launch")); }));
    const ObjectHandle<TODOList> launch(shownProject(QStringLiteral("Launch")));
    document().newItemForProject(launch.get(), QStringLiteral("Book the hall"), 0, 1);
    document().newItemForProject(launch.get(), QStringLiteral("Print flyers"), 1, 1);

    ProjectsTableView& table = *list().tableView();
    // A new or cloned project opens its name for typing; Return keeps the name.
    const auto keepTheName = [&] {
        QLineEdit* name = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] { return (name = qobject_cast<QLineEdit*>(QApplication::focusWidget())); }));
        QTest::keyClick(name, Qt::Key_Return);
    };
    const auto newProject = [&](const QSet<TODOList*>& before) -> TODOList* {
        for (TODOList* project : list().displayedProjects())
            if (!before.contains(project))
                return project;
        return nullptr;
    };
    const auto shown = [&] {
        const QList<TODOList*> projects = list().displayedProjects();
        return QSet<TODOList*>(projects.begin(), projects.end());
    };

    // Cloned with its items, and the clone cloned without them; each clone is selected.
    clickRowOf(launch.get());
    QSet<TODOList*> before = shown();
    choose(window, QStringLiteral("projectMenu"), QStringLiteral("cloneProjectMenuAction"));
    keepTheName();
    const ObjectHandle<TODOList> fullClone(newProject(before));
    ASSERT_TRUE(fullClone);
    EXPECT_EQ(fullClone->name(), QStringLiteral("Launch"));
    EXPECT_EQ(fullClone->contains().size(), 2);
    EXPECT_EQ(list().selectedProject(), fullClone.get());
    // Escape in the name being typed gives the typing up: the clone keeps the name it came with.
    before = shown();
    choose(window, QStringLiteral("projectMenu"), QStringLiteral("cloneProjectWithoutItemsMenuAction"));
    {
        QLineEdit* name = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] { return (name = qobject_cast<QLineEdit*>(QApplication::focusWidget())); }));
        QTest::keyClicks(name, QStringLiteral("Scratch"));
        QTest::keyClick(name, Qt::Key_Escape);
    }
    const ObjectHandle<TODOList> emptyClone(newProject(before));
    ASSERT_TRUE(emptyClone);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
    EXPECT_EQ(emptyClone->name(), QStringLiteral("Launch"));
    EXPECT_TRUE(emptyClone->contains().isEmpty());
    EXPECT_EQ(fullClone->contains().size(), 2);

    // Archived: the project leaves the list; a live project offers no "Unarchive Project".
    EXPECT_EQ(shelltest::clickMenuBarCommand(window, QStringLiteral("projectMenu"), QStringLiteral("unarchiveProjectMenuAction")),
              QStringLiteral("unarchiveProjectMenuAction cannot be chosen now"));
    backToTheWindow(window);
    clickRowOf(emptyClone.get());
    choose(window, QStringLiteral("projectMenu"), QStringLiteral("archiveProjectMenuAction"));
    EXPECT_TRUE(emptyClone->isArchived());
    EXPECT_FALSE(list().displayedProjects().contains(emptyClone.get()));


    // The list's own menu, opened with a right click: the archived projects shown, the archived
    // clone brought back, the live projects shown again.
    const auto chooseFromListMenu = [&](TODOList* project, const QString& name) {
        // Below the rows for no project.
        const int row = int(list().displayedProjects().indexOf(project));
        ASSERT_TRUE(row >= 0 || !project);
        const QPoint at = project ? table.visualRect(table.model()->index(row, NSTableProjects::kNameColumn)).center()
                                  : QPoint(table.viewport()->width() / 2, table.viewport()->height() - 4);
        ASSERT_TRUE(shelltest::chooseFromContextMenu(&table, at, name, true))
            << name.toStdString() << " is not an enabled entry of the list's menu";
        backToTheWindow(window);
    };
    chooseFromListMenu(launch.get(), QStringLiteral("toggleArchivedAction"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return list().displayedProjects().contains(emptyClone.get()); }));
    chooseFromListMenu(emptyClone.get(), QStringLiteral("unarchiveProjectAction"));
    EXPECT_FALSE(emptyClone->isArchived());
    chooseFromListMenu(nullptr, QStringLiteral("toggleArchivedAction"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown() == QSet<TODOList*>{launch.get(), fullClone.get(), emptyClone.get()}; }));
    // The advice on inactive projects, from the list's menu and from the Project menu, names the
    // project the server has kept unchanged since long ago; No archives nothing.
    const qsizetype asked = alerts.shown.size();
    alerts.answers = {AlertPresenter::kFirstButton, AlertPresenter::kFirstButton}; // "No"
    chooseFromListMenu(launch.get(), QStringLiteral("archiveInactiveProjectsAction"));
    choose(window, QStringLiteral("projectMenu"), QStringLiteral("archiveInactiveProjectsMenuAction"));
    ASSERT_EQ(alerts.messages().mid(asked),
              (QStringList{QStringLiteral("Archive inactive projects?"), QStringLiteral("Archive inactive projects?")}));
    EXPECT_TRUE(alerts.shown.last().informativeText.contains(QStringLiteral("Launch"))) << alerts.shown.last().informativeText.toStdString();
    EXPECT_EQ(shown(), (QSet<TODOList*>{launch.get(), fullClone.get(), emptyClone.get()}));

    // A double click below the projects opens the new project's sheet; Escape gives it up once the
    // user has said yes to leaving without saving.
    before = shown();
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, QPoint(table.viewport()->width() / 2, table.viewport()->height() - 4));
    const QPointer<CreateProjectViewController> plainSheet =
        window.findChild<CreateProjectViewController*>(QStringLiteral("createProjectSheet"));
    ASSERT_NE(plainSheet, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return plainSheet->isVisible() && plainSheet->nameField()->hasFocus(); }));
    alerts.answers = {AlertPresenter::kSecondButton}; // "Yes"
    QTest::keyClick(plainSheet->nameField(), Qt::Key_Escape);
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Exit without Saving?"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !plainSheet->isVisible(); }));
    backToTheWindow(window);
    EXPECT_EQ(shown(), before);

    // The master copy: nothing changes when the question is cancelled; with OK every item of every
    // project is marked for sending, and the count is reported.
    alerts.answers = {AlertPresenter::kSecondButton};
    choose(window, QStringLiteral("projectMenu"), QStringLiteral("makeMasterCopyAction"));
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Make this your master copy?"));
    alerts.answers = {AlertPresenter::kFirstButton, AlertPresenter::kFirstButton};
    choose(window, QStringLiteral("projectMenu"), QStringLiteral("makeMasterCopyAction"));
    ASSERT_EQ(alerts.messages().last(), QStringLiteral("Done processing"));
    EXPECT_TRUE(alerts.shown.last().informativeText.startsWith(QStringLiteral("Processed 4 items")))
        << alerts.shown.last().informativeText.toStdString();

    // No project waits for the user on the server: the check says so.
    choose(window, QStringLiteral("projectMenu"), QStringLiteral("checkForSharingRequestsAction"));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return alerts.messages().contains(QStringLiteral("No new projects are currently shared with you"));
    }, 10s));

    // The help project: a download the server does not answer with a project says so; the one it
    // sends comes into the list with its items and is selected.
    choose(window, QStringLiteral("projectMenu"), QStringLiteral("downloadHelpProjectAction"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.messages().contains(QStringLiteral("Problem downloading project")); }, 20s));
    TodolistTodoitemsBuilder drag;
    drag->set_serverid(9001);
    drag->set_name("Drag me");
    TodolistBuilder welcome;
    welcome->set_idd(2500);
    welcome->set_name("Welcome");
    welcome.addTodoitems(drag.build());
    AlllistsBuilder helpList;
    helpList.addTodolist(welcome.build());
    // Led by an unknown field 1, as the server sends it.
    server.state().helpList = "0801" + helpList.build().data().toHex();
    before = shown();
    choose(window, QStringLiteral("projectMenu"), QStringLiteral("downloadHelpProjectAction"));
    TODOList* help = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (help = newProject(before)) && list().selectedProject() == help; }, 20s));
    EXPECT_EQ(help->name(), QStringLiteral("Welcome"));
    ASSERT_EQ(help->contains().size(), 1);
    EXPECT_EQ(help->contains().first()->name(), QStringLiteral("Drag me"));

    // A project of a quadrant type from the File menu's submenu, named after the type.
    QMenuBar* bar = window.menuBar();
    QMenu* file = commands().fileMenu();
    QMenu* types = file->findChild<QMenu*>(QStringLiteral("newProjectOfTypeMenu"));
    ASSERT_NE(types, nullptr);
    QAction* matrix = nullptr;
    for (QAction* type : types->actions())
        if (type->text() == QLatin1String("Eisenhower Matrix"))
            matrix = type;
    ASSERT_NE(matrix, nullptr);
    before = shown();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return file->isVisible(); }));
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(types->menuAction()).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return types->isVisible(); }));
    QTest::mouseClick(types, Qt::LeftButton, {}, types->actionGeometry(matrix).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !file->isVisible() && !types->isVisible(); }));
    backToTheWindow(window);
    keepTheName();
    TODOList* typed = newProject(before);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->name(), QStringLiteral("Eisenhower Matrix"));
    EXPECT_EQ(typed->textFirstQuadrant(), QStringLiteral("Urgent & Important"));
    EXPECT_EQ(typed->textFourthQuadrant(), QStringLiteral("Not Urgent & Not Important"));

    // A team project's sheet given up with Escape leaves no project behind.
    before = shown();
    shelltest::chooseFromMenuBar(window, QStringLiteral("fileMenu"), QStringLiteral("newTeamProjectAction"));
    // The sheet goes once it has ended.
    const QPointer<CreateProjectViewController> sheet =
        window.findChild<CreateProjectViewController*>(QStringLiteral("createProjectSheet"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
    // The sheet asked for the activation; the offscreen platform leaves it with the closed menu.
    sheet->activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->nameField()->hasFocus(); }));
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("New Team Project"));
    alerts.answers = {AlertPresenter::kSecondButton};
    QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet || !sheet->isVisible(); }));
    EXPECT_EQ(shown(), before);

    // The template sheet opens on the server's templates; Escape closes it.
    backToTheWindow(window);
    shelltest::chooseFromMenuBar(window, QStringLiteral("fileMenu"), QStringLiteral("newProjectFromTemplateAction"));
    auto* templates = window.findChild<InstantiateTemplateDialog*>();
    ASSERT_NE(templates, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return templates->isVisible(); }));
    QTest::keyClick(templates, Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !templates->isVisible(); }));
    EXPECT_EQ(shown(), before);
}

// A project made from one of the server's templates: the sheet lists the templates, the user clicks
// one and New Project; the sheet says it succeeded and goes a moment later, the new project is in
// the list, starting today as the sheet proposed, and a few seconds later it is the one selected.
TEST_F(ProjectsJourneyTest, AProjectMadeFromAServerTemplateJoinsTheListAndIsSelected)
{
    server.state().templates.seed({{"name", "Wedding"}, {"notes", "Guests, venue, music"}, {"content", ""}});
    server.state().templates.seed({{"name", "Move house"}, {"content", ""}});
    MainWindowController& window = startProgram();
    ASSERT_NO_FATAL_FAILURE(makeActive(window, {1200, 760}));
    waitForSyncOn();
    ASSERT_TRUE(testsupport::waitUntil([&] { return list().selectedProject() == shownProject(QStringLiteral("Launch")); }));

    shelltest::chooseFromMenuBar(window, QStringLiteral("fileMenu"), QStringLiteral("newProjectFromTemplateAction"));
    auto* sheet = window.findChild<InstantiateTemplateDialog*>();
    ASSERT_NE(sheet, nullptr);
    auto* rows = sheet->findChild<QListWidget*>();
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible() && rows->count() == 2; }, 10s));
    QListWidgetItem* wedding = rows->findItems(QStringLiteral("Wedding ("), Qt::MatchStartsWith).value(0);
    ASSERT_NE(wedding, nullptr);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(wedding).center());
    QPushButton* create = nullptr;
    for (QPushButton* button : sheet->findChildren<QPushButton*>())
        if (button->text() == QLatin1String("New Project"))
            create = button;
    ASSERT_NE(create, nullptr);
    QTest::mouseClick(create, Qt::LeftButton);

    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->controller().message() == QStringLiteral("Succeeded. Your project should sync soon"); }, 10s))
        << sheet->controller().message().toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !sheet->isVisible(); }, 5s));
    EXPECT_TRUE(testsupport::waitUntil([&] { return shownProject(QStringLiteral("Wedding")) != nullptr; }, 5s))
        << shownNames().join(", ").toStdString();
    const QList<QJsonObject> made = server.projects().objects();
    const auto onServer = std::find_if(made.begin(), made.end(),
                                       [](const QJsonObject& project) { return project.value(QStringLiteral("name")).toString() == QLatin1String("Wedding"); });
    ASSERT_NE(onServer, made.end());
    const QDateTime today(QDate::currentDate(), QTime(0, 0), Qt::LocalTime);
    EXPECT_EQ(onServer->value(QStringLiteral("startDate")).toInteger(), today.toSecsSinceEpoch());
    TODOList* project = shownProject(QStringLiteral("Wedding"));
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->id_(), onServer->value(QStringLiteral("idd")).toInteger());
    EXPECT_EQ(shownProject(QStringLiteral("Move house")), nullptr);
    // The window selects it once the sync has had time to bring its items.
    EXPECT_TRUE(testsupport::waitUntil([&] { return list().selectedProject() == shownProject(QStringLiteral("Wedding")); }, 10s));
    EXPECT_EQ(window.getSelectedProject(), shownProject(QStringLiteral("Wedding")));
}

// The list's own menu, opened with a right click on a project's row: Launch cloned without its items
// and with them, each clone's name opened for typing and kept with Return; the first clone archived,
// the second deleted after its question.
TEST_F(ProjectsJourneyTest, TheListsOwnMenuClonesArchivesAndDeletesProjects)
{
    MainWindowController& window = startProgram();
    ASSERT_NO_FATAL_FAILURE(makeActive(window, {1200, 760}));
    waitForSyncOn();
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames().contains(QStringLiteral("Launch")); }));
    const ObjectHandle<TODOList> launch(shownProject(QStringLiteral("Launch")));
    document().newItemForProject(launch.get(), QStringLiteral("Book the hall"), 0, 1);
    document().newItemForProject(launch.get(), QStringLiteral("Print flyers"), 1, 1);
    ProjectsTableView& table = *list().tableView();
    const auto shown = [&] {
        const QList<TODOList*> projects = list().displayedProjects();
        return QSet<TODOList*>(projects.begin(), projects.end());
    };
    const auto chooseFromListMenu = [&](TODOList* project, const QString& name) {
        const int row = int(list().displayedProjects().indexOf(project));
        ASSERT_GE(row, 0) << "the project is not in the list";
        const QPoint at = table.visualRect(table.model()->index(row, NSTableProjects::kNameColumn)).center();
        ASSERT_TRUE(shelltest::chooseFromContextMenu(&table, at, name, true))
            << name.toStdString() << " is not an enabled entry of the list's menu";
        backToTheWindow(window);
    };
    // The clone the command made, once its name has been kept with Return.
    const auto cloneOfLaunch = [&](const QString& command) -> ObjectHandle<TODOList> {
        const QSet<TODOList*> before = shown();
        chooseFromListMenu(launch.get(), command);
        QLineEdit* name = nullptr;
        EXPECT_TRUE(testsupport::waitUntil([&] {
            name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return name && name->objectName() == QLatin1String("projectNameEditor");
        })) << "the clone's name did not get the focus";
        if (!name || name->objectName() != QLatin1String("projectNameEditor"))
            return {};
        EXPECT_EQ(name->text(), QStringLiteral("Launch"));
        QTest::keyClick(name, Qt::Key_Return);
        for (TODOList* project : list().displayedProjects())
            if (!before.contains(project))
                return project;
        return {};
    };

    const ObjectHandle<TODOList> empty = cloneOfLaunch(QStringLiteral("cloneProjectWithoutItemsAction"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->name(), QStringLiteral("Launch"));
    EXPECT_TRUE(empty->contains().isEmpty());
    EXPECT_EQ(list().selectedProject(), empty.get());
    const ObjectHandle<TODOList> full = cloneOfLaunch(QStringLiteral("cloneProjectAction"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->contains().size(), 2);
    EXPECT_EQ(launch->contains().size(), 2);
    EXPECT_EQ(shown(), (QSet<TODOList*>{launch.get(), empty.get(), full.get()}));

    chooseFromListMenu(empty.get(), QStringLiteral("archiveProjectAction"));
    EXPECT_TRUE(empty->isArchived());
    EXPECT_EQ(shown(), (QSet<TODOList*>{launch.get(), full.get()}));

    alerts.answers = {AlertPresenter::kSecondButton};
    chooseFromListMenu(full.get(), QStringLiteral("deleteProjectAction"));
    EXPECT_TRUE(alerts.answers.isEmpty()) << "no question before the deletion";
    alerts.answers.clear();
    EXPECT_TRUE(alerts.messages().last().startsWith(QStringLiteral("Delete project"))) << alerts.messages().last().toStdString();
    EXPECT_NE(full->state(), 0);
    EXPECT_EQ(shown(), QSet<TODOList*>{launch.get()});
}

// Below the list's rows, a click keeps the selected project and a double click opens the sheet of a
// new project, which Escape leaves after its question.
TEST_F(ProjectsJourneyTest, TheListsEmptySpaceKeepsTheSelectionOnAClickAndMakesAProjectOnADoubleClick)
{
    MainWindowController& window = startProgram();
    ASSERT_NO_FATAL_FAILURE(makeActive(window, {1200, 760}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames().contains(QStringLiteral("Launch")); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() != nullptr; }));
    const ObjectHandle<TODOList> selected(window.getSelectedProject());
    const QStringList before = shownNames();
    ProjectsTableView& table = *list().tableView();
    const int rows = table.model()->rowCount();
    const QRect last = table.visualRect(table.model()->index(rows - 1, 0));
    const QPoint below(table.viewport()->width() / 2, last.bottom() + 20);
    ASSERT_LT(below.y(), table.viewport()->height()) << "no empty space below the rows";

    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, below);
    testsupport::spinEventLoop();
    EXPECT_EQ(window.getSelectedProject(), selected.get());

    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, below);
    auto* sheet = window.findChild<CreateProjectViewController*>(QStringLiteral("createProjectSheet"));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        sheet = window.findChild<CreateProjectViewController*>(QStringLiteral("createProjectSheet"));
        return sheet && sheet->isVisible() && QApplication::focusWidget() == sheet->nameField();
    }));
    alerts.answers = {AlertPresenter::kSecondButton};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(alerts.messages().contains(QStringLiteral("Exit without Saving?")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !sheet->isVisible(); }));
    EXPECT_EQ(shownNames(), before);
}

// A project archived from the list's menu, then a new project's sheet given up with Escape: giving
// up deletes the sheet's project and goes back one step in the history, and the archived project
// stays archived here, on the server and after the next poll of the projects.
TEST_F(ProjectsJourneyTest, AProjectArchivedStaysArchivedWhenANewProjectsSheetIsGivenUp)
{
    constexpr qint64 kGarden = kLaunch + 1;
    shelltest::seedProject(server, kGarden, QStringLiteral("Garden"), kEmail, {{"index", 4000}});
    saveStore(kEmail, [&](MyDocument& store) {
        shelltest::syncedProject(store, kGarden, QStringLiteral("Garden"), kEmail)->setIndex(4000);
    });
    MainWindowController& window = startProgram();
    ASSERT_NO_FATAL_FAILURE(makeActive(window, {1200, 760}));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames() == QStringList({"Launch", "Garden"}); }))
        << shownNames().join(", ").toStdString();
    const ObjectHandle<TODOList> garden(shownProject(QStringLiteral("Garden")));
    const auto archivedOnServer = [&] {
        const std::optional<QJsonObject> project = server.projects().find(kGarden);
        if (!project)
            return false;
        for (const QJsonValue& tag : project->value(QStringLiteral("tags")).toArray())
            if (tag.toObject().value(QStringLiteral("name")).toString() == QLatin1String("archived"))
                return true;
        return false;
    };

    // Garden shown, then archived from the list's menu.
    shelltest::clickProject(window, QStringLiteral("Garden"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() == garden.get(); }));
    ProjectsTableView& table = *list().tableView();
    const QPoint onGarden =
        table.visualRect(table.model()->index(int(list().displayedProjects().indexOf(garden.get())), NSTableProjects::kNameColumn))
            .center();
    ASSERT_TRUE(shelltest::chooseFromContextMenu(&table, onGarden, QStringLiteral("archiveProjectAction")));
    backToTheWindow(window);
    ASSERT_TRUE(garden->isArchived());
    ASSERT_EQ(shownNames(), QStringList{QStringLiteral("Launch")});
    ASSERT_TRUE(testsupport::waitUntil(archivedOnServer, 20s));

    // A new project's sheet from the File menu, given up with Escape once the user says Yes.
    shelltest::chooseFromMenuBar(window, QStringLiteral("fileMenu"), QStringLiteral("newProjectAction"));
    const QPointer<CreateProjectViewController> sheet =
        window.findChild<CreateProjectViewController*>(QStringLiteral("createProjectSheet"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
    sheet->activateWindow(); // the offscreen platform leaves the activation with the closed menu
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->nameField()->hasFocus(); }));
    alerts.answers = {AlertPresenter::kSecondButton}; // "Yes"
    QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Exit without Saving?"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet->isVisible(); }));
    backToTheWindow(window);

    // Back in the history is Garden, shown among the archived projects as any archived project
    // the window is asked to show; it stays archived.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() == garden.get(); }));
    EXPECT_TRUE(garden->isArchived()) << "the store";
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("Garden")});
    EXPECT_TRUE(list().widget()->findChild<QToolButton*>(QStringLiteral("toggleArchiveButton"))->isChecked());
    testsupport::spinEventLoop(500ms);
    EXPECT_TRUE(archivedOnServer()) << "the server";

    // A full sync from F5 leaves it archived on both sides.
    ASSERT_TRUE(shelltest::forceFullSyncWithF5(server, alerts));
    ASSERT_TRUE(garden);
    EXPECT_TRUE(garden->isArchived()) << "the store after a sync";
    EXPECT_TRUE(archivedOnServer()) << "the server after a sync";
    EXPECT_TRUE(testsupport::waitUntil([&] { return !list().displayedProjects().contains(garden.get()) || list().widget()->findChild<QToolButton*>(QStringLiteral("toggleArchiveButton"))->isChecked(); }));
}

} // namespace

// A click on another project only moves the selection: the list keeps its rows, so its scroll
// position and the other tables' state stay, and the window does not rebuild the list for nothing.
TEST_F(ProjectsJourneyTest, AClickOnAnotherProjectSelectsItWithoutRebuildingTheList)
{
    shelltest::seedProject(server, kLaunch + 1, QStringLiteral("Garden"), kEmail, {{"index", 4000}});
    saveStore(kEmail, [&](MyDocument& store) {
        shelltest::syncedProject(store, kLaunch + 1, QStringLiteral("Garden"), kEmail)->setIndex(4000);
    });
    MainWindowController& window = startProgram();
    ASSERT_NO_FATAL_FAILURE(makeActive(window, {1200, 760}));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames() == QStringList({"Launch", "Garden"}); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() != nullptr; }));
    testsupport::spinEventLoop(1500ms);

    ProjectsTableView& table = *list().tableView();
    auto* inspector = dynamic_cast<ProjectViewController*>(&window.projectInspector());
    ASSERT_NE(inspector, nullptr);
    int resets = 0;
    int insertions = 0;
    const QMetaObject::Connection onReset = QObject::connect(table.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    const QMetaObject::Connection onInsert = QObject::connect(table.model(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
    for (const QString& name : {QStringLiteral("Garden"), QStringLiteral("Launch"), QStringLiteral("Garden")}) {
        TODOList* project = shownProject(name);
        const int row = int(list().displayedProjects().indexOf(project));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                          table.visualRect(table.model()->index(row, NSTableProjects::kNameColumn)).center());
        // Until the inspector has the project too: it takes it once the selection has settled, and
        // that may not rebuild the list either.
        EXPECT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() == project && inspector->project() == project; }, 20s))
            << name.toStdString();
    }
    QObject::disconnect(onReset);
    QObject::disconnect(onInsert);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(insertions, 0);
    EXPECT_EQ(shownNames(), (QStringList{"Launch", "Garden"}));

    // The back button's drop-down menu lists the project seen before and shows it again; the
    // forward button's menu then leads to the later one.
    auto* back = window.findChild<QToolButton*>(QStringLiteral("backButton"));
    auto* forward = window.findChild<QToolButton*>(QStringLiteral("forwardButton"));
    ASSERT_TRUE(back && forward);
    shelltest::chooseFromMenuArrowOf(*back, QStringLiteral("Launch"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() == shownProject(QStringLiteral("Launch")); }));
    EXPECT_TRUE(forward->isEnabled());
    shelltest::chooseFromMenuArrowOf(*forward, QStringLiteral("Garden"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() == shownProject(QStringLiteral("Garden")); }));
}

// A project deleted while the connection is down, so that the server still holds it live, then
// restored from the restore sheet before the sync has sent the deletion: the window selects it
// again a second later, and once the connection is back and a full sync has run, the server and
// the window hold one live copy of it, the server's own. Cleared from the sheet instead, the
// deletion still reaches the server: no live copy is left there, nor comes back to the window.
TEST_F(ProjectsJourneyTest, AProjectRestoredOrClearedBeforeItsDeletionIsSentEndsWithTheServersCopy)
{
    shelltest::seedProject(server, kLaunch + 1, QStringLiteral("Garden"), kEmail, {{"index", 4000}});
    saveStore(kEmail, [&](MyDocument& store) {
        shelltest::syncedProject(store, kLaunch + 1, QStringLiteral("Garden"), kEmail)->setIndex(4000);
    });
    MainWindowController& window = startProgram();
    ASSERT_NO_FATAL_FAILURE(makeActive(window, {1200, 760}));
    QXRestManager& rest = QXRestManager::sharedInstance();
    ASSERT_TRUE(testsupport::waitUntil([&] { return rest.isOn(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames() == QStringList({"Launch", "Garden"}); }));

    const auto copiesOnServer = [&](int state) {
        int copies = 0;
        for (const QJsonObject& project : server.projects().objects())
            copies += project.value(QStringLiteral("name")).toString() == QLatin1String("Launch")
                      && (project.value(QStringLiteral("state")).toInt() == 0) == (state == 0);
        return copies;
    };
    const auto liveCopiesHere = [&] {
        int copies = 0;
        for (const TODOList* project : list().allProjects())
            copies += project->name() == QLatin1String("Launch");
        return copies;
    };

    for (const bool restored : {true, false}) {
        SCOPED_TRACE(restored ? "restored" : "cleared");
        const ObjectHandle<TODOList> launch(shownProject(QStringLiteral("Launch")));
        ASSERT_TRUE(launch);
        shelltest::clickProject(window, QStringLiteral("Launch"));
        ASSERT_EQ(list().selectedProject(), launch.get());
        rest.setWorkingOfflineOnly(true); // the connection is down: the deletion waits here
        alerts.answers = {AlertPresenter::kSecondButton};
        choose(window, QStringLiteral("projectMenu"), QStringLiteral("deleteProjectMenuAction"));
        ASSERT_NE(launch->state(), 0);
        EXPECT_EQ(list().selectedProject(), shownProject(QStringLiteral("Garden")));

        shelltest::chooseFromMenuBar(window, QStringLiteral("windowMenu"), QStringLiteral("showUndeleteProjectSheetAction"));
        auto* sheet = window.findChild<UndeleteProjectViewController*>(QStringLiteral("undeleteProjectsSheet"));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible() && sheet->isLoaded(); }));
        ASSERT_EQ(sheet->projects(), QList<TODOList*>{launch.get()});
        if (restored) {
            QListView* rows = sheet->tableView();
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(0, 0)).center());
            QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("undeleteProjectsRestore")), Qt::LeftButton);
            EXPECT_EQ(launch->state(), 0);
            // A second later the window selects the project it has back.
            EXPECT_TRUE(testsupport::waitUntil([&] { return list().selectedProject() == launch.get(); }, 5s));
        } else {
            alerts.answers = {AlertPresenter::kSecondButton}; // OK
            QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("undeleteProjectsClear")), Qt::LeftButton);
            EXPECT_EQ(alerts.messages().last(), QStringLiteral("Clear projects?"));
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet->isVisible(); }));
        backToTheWindow(window);

        // The connection is back: what waited is sent, and a full sync brings the server's data set.
        rest.setWorkingOfflineOnly(false);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                return rest.isOn() && (launch->isDeleted() || launch->edited_since() == 0) && rest.syncingObjectsCount() == 0;
            },
            20s));
        ASSERT_TRUE(shelltest::forceFullSyncWithF5(server, alerts));
        EXPECT_EQ(copiesOnServer(0), restored ? 1 : 0);
        EXPECT_EQ(copiesOnServer(1), restored ? 0 : 1) << "the server's copy is the one deleted";
        EXPECT_EQ(liveCopiesHere(), restored ? 1 : 0);
        if (restored) {
            EXPECT_EQ(launch->id_(), kLaunch) << "the server's copy came back, not a new project";
        }
    }
    EXPECT_TRUE(serverHasTheWindowsProjects()) << lastCompared.toStdString();
}

// With the stored setting that hides empty projects on, a search typed in the toolbar's field
// leaves in the project list only the projects holding a matching item or whose name holds the
// text (in any case); emptying the field brings every project back.
TEST_F(ProjectsJourneyTest, WithEmptyProjectsHiddenASearchListsOnlyProjectsWithMatchingItemsOrNames)
{
    defaults.setValue(NSTableProjects::kHideEmptyProjects, true);
    MainWindowController& window = startProgram();
    ASSERT_NO_FATAL_FAILURE(makeActive(window, {1200, 760}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownProject(QStringLiteral("Launch")) != nullptr; }));
    TODOList* garden = list().addNewProject(QStringLiteral("Garden"));
    document().newItemForProject(garden, QStringLiteral("Plant the tulips"), 0, 0);
    TODOList* taxes = list().addNewProject(QStringLiteral("Taxes"));
    document().newItemForProject(taxes, QStringLiteral("File the return"), 1, 0);
    list().addNewProject(QStringLiteral("Tulip festival"));
    const QStringList every{"Garden", "Launch", "Taxes", "Tulip festival"};
    const auto sortedShown = [&] {
        QStringList names = shownNames();
        names.sort();
        return names;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return sortedShown() == every; })) << sortedShown().join(", ").toStdString();

    QXSearchField* search = window.searchField();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("TULIP"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return sortedShown() == QStringList{"Garden", "Tulip festival"}; }))
        << sortedShown().join(", ").toStdString();

    QTest::keyClick(search, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(search, Qt::Key_Backspace);
    EXPECT_TRUE(testsupport::waitUntil([&] { return sortedShown() == every; })) << sortedShown().join(", ").toStdString();
}
