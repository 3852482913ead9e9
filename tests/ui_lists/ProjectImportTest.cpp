/*
 * Checks how a new project gets its titles, colours and centre, and how calendar and CSV files
 * turn into projects. The fixture connects an importer to the document, the project factory, a
 * scripted alert presenter and a scheduler moved by hand. A test writes a file, starts the import
 * and waits for the finished signal, which carries the new project, or null when the file could
 * not be read. An import runs on after importFile returns, so its results may be looked at only
 * after that wait. A successful import must be a single undo step, and a failed one must leave
 * nothing to undo.
 */
#include "model/DocumentFixture.h"

#include "exchange/QuadrantTemplate.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "support/ManualScheduler.h"
#include "support/ScriptedAlertPresenter.h"
#include "ui/lists/FileImporter.h"
#include "ui/lists/NewProjectFactory.h"

#include <QFile>
#include <QProgressDialog>

namespace {

class ProjectImportTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        // The base runs first because the objects below are built on its document and folder.
        DocumentFixture::SetUp();
        defaults = std::make_unique<UserDefaults>(folder.file(QStringLiteral("defaults.ini")));
        alerts = std::make_unique<ScriptedAlertPresenter>(defaults.get());
        // The callback counts how often the factory asks for the filters to be cleared. A count of
        // 0 later serves as proof that no project was requested.
        factory = std::make_unique<NewProjectFactory>(NewProjectFactory::Services{document.get(), [this] { ++filterClears; }});
        importer = std::make_unique<FileImporter>(
            FileImporter::Services{document.get(), factory.get(), alerts.get(), &scheduler, nullptr});
    }

    void TearDown() override
    {
        // The importer holds plain pointers to the document and the scheduler. The scheduler is
        // declared after it and would be destroyed first, so the importer has to go here, before
        // the base takes its own things down.
        importer.reset();
        DocumentFixture::TearDown();
    }

    QString write(const QString& name, const QByteArray& bytes) const
    {
        // Opened without text mode, so the bytes, line endings included, land as given. The local
        // file closes on return, which puts the contents on disk before an importer opens the
        // path.
        QFile file(folder.file(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Runs the import to its end; the project it made, or none.
    TODOList* import(const QString& path, FileImporter::Format format)
    {
        // True means only that the import has started. It is expected for missing and malformed
        // files too, whose failure shows up later as a null project.
        EXPECT_TRUE(importer->importFile(path, format));
        return waitForImport();
    }

    // Listens for the end of an import that is already running. The connection is made after
    // importFile has returned, so this relies on finished being emitted later and not from within
    // that call. On a timeout the expectation fails and the result is null.
    TODOList* waitForImport()
    {
        bool done = false;
        TODOList* made = nullptr;
        const QMetaObject::Connection connection =
            QObject::connect(importer.get(), &FileImporter::finished, [&](TODOList* project) {
                done = true;
                made = project;
            });
        // A long import under the sanitizers on a loaded machine takes well over the usual wait.
        EXPECT_TRUE(testsupport::waitUntil([&] { return done; }, std::chrono::seconds(60)));
        // The lambda refers to locals of this function, so it must be disconnected before they go
        // out of scope; a later import would otherwise write through dangling references.
        QObject::disconnect(connection);
        return made;
    }

    QList<TODOList*> liveProjects() const { return document->getAllProjectsWithFilter(Predicate()); }

    // Sorted, so that a comparison does not depend on the order in which a project hands out its
    // items.
    static QStringList names(const QList<TODOItem*>& items)
    {
        QStringList result;
        for (const TODOItem* item : items)
            result.append(item->name());
        result.sort();
        return result;
    }

    // Declared ahead of the presenter, which keeps a plain pointer to it: members are destroyed in
    // reverse order, so the defaults outlive the presenter.
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ScriptedAlertPresenter> alerts;
    std::unique_ptr<NewProjectFactory> factory;
    std::unique_ptr<FileImporter> importer;
    ManualScheduler scheduler;
    int filterClears = 0;
};

TEST_F(ProjectImportTest, ANewProjectWithoutTemplateGetsTheDefaultTitlesAndColours)
{
    TODOList* project = factory->addNewProject(QStringLiteral("New Project"));
    EXPECT_EQ(filterClears, 1) << "the window's filters are cleared, so the project shows";
    EXPECT_EQ(project->name(), QStringLiteral("New Project"));
    EXPECT_LT(project->id_(), 0) << "a project only this computer knows";
    EXPECT_EQ(project->textFirstQuadrant(), QStringLiteral("Do Now"));
    EXPECT_EQ(project->textSecondQuadrant(), QStringLiteral("Do Later"));
    EXPECT_EQ(project->textThirdQuadrant(), QStringLiteral("Delegate"));
    EXPECT_EQ(project->textFourthQuadrant(), QStringLiteral("Postpone"));
    // Colours are compared as text, so the six decimals and the spacing are part of what is
    // checked. The second and third quadrants share one colour.
    EXPECT_EQ(project->colorFirstQuadrant(), QStringLiteral("{0.360000, 0.644000, 0.751000, 1.000000}"));
    EXPECT_EQ(project->colorSecondQuadrant(), QStringLiteral("{0.636000, 0.778000, 0.833000, 1.000000}"));
    EXPECT_EQ(project->colorThirdQuadrant(), QStringLiteral("{0.636000, 0.778000, 0.833000, 1.000000}"));
    EXPECT_EQ(project->colorFourthQuadrant(), QStringLiteral("{0.854000, 0.927000, 0.919000, 1.000000}"));
}

TEST_F(ProjectImportTest, ATemplateGivesItsTitlesAndCentre)
{
    QuadrantTemplate matrix;
    matrix.title = QStringLiteral("Matrix");
    matrix.textFirstQuadrant = QStringLiteral("A");
    matrix.textSecondQuadrant = QStringLiteral("B");
    matrix.textThirdQuadrant = QStringLiteral("C");
    matrix.textFourthQuadrant = QStringLiteral("D");
    matrix.centerX = 30;
    matrix.centerY = 70;
    TODOList* project = factory->addNewProject(QStringLiteral("From a template"), &matrix);
    EXPECT_EQ(project->textFirstQuadrant(), QStringLiteral("A"));
    EXPECT_EQ(project->textFourthQuadrant(), QStringLiteral("D"));
    EXPECT_EQ(project->centerX(), 30);
    EXPECT_EQ(project->centerY(), 70);
    // The template set no colours, so the default applies. The index counts from zero: 3 is the
    // fourth quadrant.
    EXPECT_EQ(project->colorFourthQuadrant(), NewProjectFactory::defaultQuadrantColor(3));
}

TEST_F(ProjectImportTest, ACalendarBecomesAProjectOfOpenToDosInOneUndoStep)
{
    // Three to-dos go in and two come out, because the completed one is skipped. Priority 1 lands
    // in quadrant 0 and a to-do without a priority in quadrant 3. The first starts at 12:00 but is
    // due at 10:00, so its start becomes 09:00.
    const QString path = write(QStringLiteral("errands.ics"),
                               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n"
                               "BEGIN:VTODO\r\nSUMMARY:Call the bank\r\nPRIORITY:1\r\nDTSTART:20240510T120000Z\r\n"
                               "DUE:20240510T100000Z\r\nEND:VTODO\r\n"
                               "BEGIN:VTODO\r\nSUMMARY:Water the plants\r\nEND:VTODO\r\n"
                               "BEGIN:VTODO\r\nSUMMARY:Done already\r\nSTATUS:COMPLETED\r\nEND:VTODO\r\n"
                               "END:VCALENDAR\r\n");
    TODOList* project = import(path, FileImporter::Format::ICalendar);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->name(), QStringLiteral("errands.ics"));
    EXPECT_EQ(project->textFirstQuadrant(), QStringLiteral("Do Now"));
    EXPECT_EQ(names(project->contains()), QStringList({QStringLiteral("Call the bank"), QStringLiteral("Water the plants")}));
    for (const TODOItem* item : project->contains()) {
        if (item->name() == QStringLiteral("Call the bank")) {
            EXPECT_EQ(item->quadrant(), 0);
            EXPECT_EQ(item->dueDate(), QDateTime(QDate(2024, 5, 10), QTime(10, 0), Qt::UTC));
            EXPECT_EQ(item->startDate(), QDateTime(QDate(2024, 5, 10), QTime(9, 0), Qt::UTC))
                << "a start after the due date moves to an hour before it";
        } else {
            EXPECT_EQ(item->quadrant(), 3);
        }
    }
    EXPECT_FALSE(alerts->shown.size());

    context->undoManager()->undo();
    // The project object can still be read after the undo; it is marked deleted, and neither it
    // nor its items turn up in the lookups below.
    EXPECT_TRUE(project->isDeleted()) << "the whole import is one undo step";
    EXPECT_TRUE(liveProjects().isEmpty());
    EXPECT_TRUE(context->objectsOfEntity(TODOItem::entityName()).empty());
}

TEST_F(ProjectImportTest, ASpreadsheetBecomesItemsInItsOrderWithProgressForALongImport)
{
    // The second record holds a comma and a line break inside quotes, and neither may split it.
    // With the title row that makes two items before the numbered ones. Were a slice 10 items,
    // rows 0 to 29 would follow, giving 32 items and "Row 29" as the last.
    QByteArray rows = "Title,Notes\n\"Quoted, with comma\",\"two\nlines\"\n";
    for (int row = 0; row < 3 * FileImporter::kItemsPerSlice; ++row)
        rows += "Row " + QByteArray::number(row) + ",note\n";
    const QString path = write(QStringLiteral("Tasks.csv"), rows);

    ASSERT_TRUE(importer->importFile(path, FileImporter::Format::Spreadsheet));
    EXPECT_FALSE(importer->importFile(path, FileImporter::Format::Spreadsheet)) << "one import at a time";
    // The dialog has to be looked at before waitForImport, since the end of the import removes it.
    scheduler.advance(std::chrono::seconds(1));
    ASSERT_NE(importer->progressDialog(), nullptr) << "a second in, the import shows its progress";
    EXPECT_EQ(importer->progressDialog()->labelText(), QStringLiteral("Importing \"Tasks.csv\"..."));
    TODOList* project = waitForImport();
    EXPECT_EQ(importer->progressDialog(), nullptr);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->name(), QStringLiteral("Tasks.csv"));
    QList<TODOItem*> items = project->contains();
    ASSERT_EQ(items.size(), 2 + 3 * FileImporter::kItemsPerSlice);
    // The order of contains() is not relied on; the index of the items is what must follow the
    // order of the file.
    std::sort(items.begin(), items.end(), [](const TODOItem* a, const TODOItem* b) { return a->index() < b->index(); });
    EXPECT_EQ(items[0]->name(), QStringLiteral("Title")) << "there is no header row";
    EXPECT_EQ(items[1]->name(), QStringLiteral("Quoted, with comma"));
    EXPECT_EQ(items[1]->descriptionText(), QStringLiteral("two\nlines"));
    EXPECT_EQ(items.last()->name(), QStringLiteral("Row %1").arg(3 * FileImporter::kItemsPerSlice - 1));
    EXPECT_EQ(items.last()->quadrant(), 0);

    context->undoManager()->undo();
    EXPECT_TRUE(project->isDeleted()) << "however many turns it took, the import is one undo step";
}

TEST_F(ProjectImportTest, AFileThatCannotBeReadIsReportedAndChangesNothing)
{
    struct Case
    {
        const char* name;
        QString path;
        FileImporter::Format format;
        QString message;
    };
    const QString missingCsv = folder.file(QStringLiteral("missing.csv"));
    const QString missingIcs = folder.file(QStringLiteral("missing.ics"));
    // This file exists and can be read but holds no calendar, and it must give the same message as
    // a missing one.
    const QString notCalendar = write(QStringLiteral("notes.ics"), "just some text\n");
    const Case cases[] = {
        {"missing spreadsheet", missingCsv, FileImporter::Format::Spreadsheet,
         QStringLiteral("Cannot load spreadsheet data from %1").arg(missingCsv)},
        {"missing calendar", missingIcs, FileImporter::Format::ICalendar,
         QStringLiteral("Cannot load valid ICS data from %1").arg(missingIcs)},
        {"not a calendar", notCalendar, FileImporter::Format::ICalendar,
         QStringLiteral("Cannot load valid ICS data from %1").arg(notCalendar)},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that the single alert expected below belongs to this import.
        alerts->shown.clear();
        EXPECT_EQ(import(c.path, c.format), nullptr) << c.name;
        ASSERT_EQ(alerts->shown.size(), 1) << c.name;
        EXPECT_EQ(alerts->shown[0].message, c.message) << c.name;
        EXPECT_TRUE(liveProjects().isEmpty()) << c.name;
        EXPECT_EQ(filterClears, 0) << c.name;
    }
    // Checked after all three failures: not even an empty undo step may remain.
    EXPECT_FALSE(context->undoManager()->canUndo());
}

} // namespace
