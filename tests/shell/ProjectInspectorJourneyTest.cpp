// The project inspector as a user meets it beside the selected project, in the test's process with
// the whole program's wiring signed in to the fake sync server: the name and notes typed, the dates
// switched on, picked and off again, a project type chosen, a tag unticked in the tag picker, the
// project archived and back, and the inspector's command buttons: links copied and opened, the project
// and its selected item e-mailed, exported to a file and opened as a template, its feed shown, a
// person invited by address, the project cloned, shared read-only, turned into a team project and
// deleted.
#include "tests/shell/ShellTestSupport.h"
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"
#include "tests/shell/OpenedLinks.h"
#include "tests/support/PngBytes.h"

#include "collaboration/CollaboratorTableModel.h"
#include "collaboration/SimpleCollaboratorsController.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/widgets/TokenField.h"
#include "shell/ProjectsWiring.h"
#include "ui/item/ProjectTagController.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectDeletion.h"
#include "ui/lists/ProjectViewController.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/AvatarSearchFieldCell.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/TokenCollectionView.h"

#include <QApplication>
#include <QImage>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("tester@example.com");
const QString kMate = QStringLiteral("sam@example.com");
// Longer than the invitation field is wide.
const QString kNewcomer = QStringLiteral("kimberly.alexandra.longfellow-whitaker@example.com");
constexpr qint64 kLaunch = 2001;


class ProjectInspectorJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.restConfig().collaborationEnabled = true; // the team commands show
        shelltest::seedProject(server, kLaunch, QStringLiteral("Launch"), kEmail);
        keepSessionOn(server, kEmail);
        saveStore(kEmail, [](MyDocument& store) {
            TODOList* launch = shelltest::syncedProject(store, kLaunch, QStringLiteral("Launch"), kEmail);
            TODOItem* plan = store.newItemForProject(launch, QStringLiteral("Draft the plan"), 0, 100);
            plan->setEstimatedEffort(120); // minutes
            plan->setCompletionPercentage(50);
        });
    }

    // The window online with Launch selected and its inspector showing it, ready for clicks.
    ProjectViewController& openInspector()
    {
        MainWindowController& window = startActiveWindow({1280, 900}, ItemPanel::AsSaved);
        EXPECT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().collaborationEnabled(); }));
        window.selectProject(launch());
        auto* inspector = dynamic_cast<ProjectViewController*>(&window.projectInspector());
        EXPECT_NE(inspector, nullptr);
        // Disabled until it has taken the selection, as a person would find it.
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return inspector->project() == launch() && inspector->widget()->isVisible() && inspector->widget()->isEnabled(); },
            20s));
        return *inspector;
    }

    MainWindowController& window() const { return *wiring->window(); }
    TODOList* launch() { return TODOList::findWithID(kLaunch, document().managedObjectContext()); }
    QStringList projectNames()
    {
        QStringList names;
        for (const TODOList* project : wiring->projects().projectList()->displayedProjects())
            names << project->name();
        return names;
    }
    template <typename Widget>
    static Widget* part(ProjectViewController& inspector, const char* name)
    {
        auto* found = inspector.widget()->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The template sheet, from the export button's Save as Template… entry, once it has read the
    // project's owners from the server: nothing when it does not open.
    QDialog* openTemplateSheet(ProjectViewController& inspector)
    {
        shelltest::chooseFromButtonMenu(part<QPushButton>(inspector, "exportProjectButton"), QStringLiteral("Save as Template…"));
        QDialog* sheet = nullptr;
        if (!testsupport::waitUntil([&] {
                sheet = window().findChild<QDialog*>(QStringLiteral("saveProjectTemplateSheet"));
                return sheet && sheet->isVisible();
            })) {
            ADD_FAILURE() << "the template sheet did not open";
            return nullptr;
        }
        auto* reading = sheet->findChild<QProgressBar*>();
        if (!reading) {
            ADD_FAILURE() << "the template sheet shows no reading of the owners";
            return nullptr;
        }
        EXPECT_TRUE(testsupport::waitUntil([&] { return !reading->isVisible(); }, 20s));
        return sheet;
    }

    fakeserver::FakeSyncServer server;
    shelltest::OpenedLinks opened{{QStringLiteral("https"), QStringLiteral("mailto")}};
};

TEST_F(ProjectInspectorJourneyTest, TheInspectorEditsTheSelectedProject)
{
    ProjectViewController& inspector = openInspector();
    TODOList* project = launch();

    // The name and the notes, typed.
    auto* name = part<QLineEdit>(inspector, "projectNameField");
    QTest::mouseClick(name, Qt::LeftButton);
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Launch party"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(project->name(), QStringLiteral("Launch party"));
    auto* notes = part<QPlainTextEdit>(inspector, "projectNotesView");
    QTest::mouseClick(notes->viewport(), Qt::LeftButton);
    QTest::keyClicks(notes, QStringLiteral("Book the hall"));
    QTest::keyClick(notes, Qt::Key_Tab);
    EXPECT_EQ(project->qx_notes(), QStringLiteral("Book the hall"));

    // The start date switched on opens its picker; a day picked there is the start.
    auto* startCheck = part<QCheckBox>(inspector, "projectStartDateCheck");
    QTest::mouseClick(startCheck, Qt::LeftButton);
    ASSERT_TRUE(project->startDate().isValid());
    auto* picker = inspector.widget()->findChild<QDateTimeEdit*>(QStringLiteral("datePicker"));
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return picker->isVisible(); }));
    const QDate picked = picker->date().addDays(3);
    picker->setFocus();
    picker->setSelectedSection(QDateTimeEdit::DaySection);
    for (int day = 0; day < 3; ++day)
        QTest::keyClick(picker, Qt::Key_Up);
    EXPECT_EQ(project->startDate().toLocalTime().date(), picked);
    QTest::keyClick(picker, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !picker->isVisible(); }));

    // The end date comes a week after the start; the day button opens the picker again.
    QTest::mouseClick(part<QCheckBox>(inspector, "projectEndDateCheck"), Qt::LeftButton);
    EXPECT_EQ(project->startDate().daysTo(project->endDate()), 7);
    QTest::keyClick(picker, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !picker->isVisible(); }));
    auto* endDay = part<QPushButton>(inspector, "projectEndDayButton");
    ASSERT_TRUE(endDay->isEnabled());
    QTest::mouseClick(endDay, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return picker->isVisible(); }));
    EXPECT_EQ(picker->date(), project->endDate().toLocalTime().date());
    QTest::keyClick(picker, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !picker->isVisible(); }));
    QTest::mouseClick(part<QPushButton>(inspector, "projectStartDayButton"), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return picker->isVisible(); }));
    EXPECT_EQ(picker->date(), picked);
    QTest::keyClick(picker, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !picker->isVisible(); }));
    // Switched off again, the start goes and its button can no longer be pressed.
    QTest::mouseClick(startCheck, Qt::LeftButton);
    EXPECT_FALSE(project->startDate().isValid());
    EXPECT_FALSE(part<QPushButton>(inspector, "projectStartDayButton")->isEnabled());
    EXPECT_TRUE(project->endDate().isValid());

    // A project type names the quadrants anew.
    auto* types = part<QToolButton>(inspector, "projectTypeButton");
    auto* typesMenu = part<QMenu>(inspector, "projectTypesMenu");
    ASSERT_GE(typesMenu->actions().size(), 2);
    const QString lastType = typesMenu->actions().last()->text();
    const QString firstQuadrantBefore = project->textFirstQuadrant();
    shelltest::chooseFromButtonMenu(types, lastType);
    EXPECT_NE(project->textFirstQuadrant(), firstQuadrantBefore) << lastType.toStdString();

    // The tag picker opens below its button on the project's tags; a click unticks one, which the
    // tag field drops at once, and the project loses it when Escape closes the picker.
    TokenField* tagField = part<TokenField>(inspector, "projectTagField");
    QTest::mouseClick(tagField->editor(), Qt::LeftButton);
    QTest::keyClicks(tagField->editor(), QStringLiteral("home"));
    QTest::keyClick(tagField->editor(), Qt::Key_Return);
    // A name with a letter outside ASCII, as a keyboard layout with accents types it, is refused.
    shelltest::typeEndingInEAcute(*tagField->editor(), QStringLiteral("caf"));
    ASSERT_FALSE(alerts.shown.isEmpty());
    EXPECT_EQ(alerts.shown.last().message, QStringLiteral("Tag name 'caf\u00e9' is not valid"));
    EXPECT_EQ(alerts.shown.last().informativeText, QStringLiteral("Please use just letters and numbers."));
    EXPECT_EQ(tagField->tokens(), QStringList{"home"});
    QTest::keyClick(tagField->editor(), Qt::Key_Tab);
    ASSERT_TRUE(testsupport::waitUntil([&] { return project->getTagNames() == QStringList{"home"}; }));
    auto* pickTags = part<QToolButton>(inspector, "projectTagPickerButton");
    QTest::mouseClick(pickTags, Qt::LeftButton);
    QWidget* tagPopover = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        tagPopover = inspector.widget()->findChild<QWidget*>(QStringLiteral("projectTagPickerPopover"));
        return tagPopover && tagPopover->isVisible();
    }));
    auto* tagTokens = tagPopover->findChild<TokenCollectionView*>(QStringLiteral("tagPickerTokens"));
    ASSERT_NE(tagTokens, nullptr);
    const auto tokenRow = [&](const QString& tag) {
        for (int row = 0; row < tagTokens->model()->rowCount(); ++row)
            if (tagTokens->model()->index(row, 0).data().toString() == tag)
                return row;
        return -1;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return tokenRow(QStringLiteral("home")) >= 0; }));
    const QModelIndex home = tagTokens->model()->index(tokenRow(QStringLiteral("home")), 0);
    ASSERT_TRUE(tagTokens->selectionModel()->isSelected(home)) << "the project's tag is ticked";
    // Drawn as a ticked chip: the highlight fills it beside its name.
    const QRect chip = tagTokens->visualRect(home);
    const QImage drawn = tagTokens->viewport()->grab().toImage();
    const QColor fill(drawn.pixel(chip.left() + 4, chip.center().y()));
    EXPECT_TRUE(fill == tagTokens->palette().color(QPalette::Active, QPalette::Highlight)
                || fill == tagTokens->palette().color(QPalette::Inactive, QPalette::Highlight))
        << fill.name().toStdString();
    QTest::mouseClick(tagTokens->viewport(), Qt::LeftButton, {}, tagTokens->visualRect(home).center());
    EXPECT_TRUE(testsupport::waitUntil([&] { return tagField->tokens().isEmpty(); })) << tagField->tokens().join(", ").toStdString();
    QTest::keyClick(tagTokens, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !tagPopover->isVisible(); }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return project->getTagNames().isEmpty(); }))
        << project->getTagNames().join(", ").toStdString();

    // The statistics count the open item, or with the switch its effort: half of two hours done.
    auto* stats = part<QLabel>(inspector, "projectStatsLabel");
    auto* effort = part<QCheckBox>(inspector, "showEffortStatsCheckBox");
    EXPECT_EQ(stats->text(), QStringLiteral("0 / 1"));
    QTest::mouseClick(effort, Qt::LeftButton, {}, QPoint(6, effort->height() / 2));
    EXPECT_EQ(stats->text(), QStringLiteral("1 / 2"));
    EXPECT_EQ(part<QProgressBar>(inspector, "projectStatsBar")->toolTip(), QStringLiteral("1 out of 2 effort hours completed "));
    QTest::mouseClick(effort, Qt::LeftButton, {}, QPoint(6, effort->height() / 2));
    EXPECT_EQ(stats->text(), QStringLiteral("0 / 1"));

    // Archived from its button once the question is answered Yes, and back from the same button,
    // which says what it will do.
    auto* archive = part<QPushButton>(inspector, "archiveProjectButton");
    alerts.answers = {AlertPresenter::kThirdButton};
    QTest::mouseClick(archive, Qt::LeftButton);
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Archive project?"));
    EXPECT_TRUE(project->isArchived());
    EXPECT_EQ(archive->text(), QStringLiteral("Unarchive"));
    QTest::mouseClick(archive, Qt::LeftButton);
    EXPECT_FALSE(project->isArchived());
    EXPECT_EQ(archive->text(), QStringLiteral("Archive"));
}

// A project tag typed into the inspector, then worked on through the menu of its token: the
// project list narrowed to it, a quadrant e-mailed through it (refused for a name no address can
// hold), renamed and deleted for every project.
TEST_F(ProjectInspectorJourneyTest, AProjectTagsMenuNarrowsTheListMailsAQuadrantRenamesAndDeletesIt)
{
    defaults.setValue(ProjectTagController::kShowEmailToTagDialog, true);
    ProjectViewController& inspector = openInspector();
    TODOList* garden = document().newProject();
    garden->setName(QStringLiteral("Garden"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return projectNames().contains(QStringLiteral("Garden")); }))
        << projectNames().join(", ").toStdString();
    TokenField* tags = part<TokenField>(inspector, "projectTagField");
    ASSERT_NE(tags, nullptr);
    const auto type = [&](const QString& text) {
        QTest::mouseClick(tags->editor(), Qt::LeftButton);
        QTest::keyClicks(tags->editor(), text);
        QTest::keyClick(tags->editor(), Qt::Key_Return);
        QTest::keyClick(tags->editor(), Qt::Key_Tab); // the editing ends and the tags are stored
    };
    const auto chipMenu = [&](const QString& token, const QString& entry) { shelltest::chooseFromTokenMenu(*tags, token, entry); };
    type(QStringLiteral("home"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return launch()->getTagNames() == QStringList{"home"}; }))
        << launch()->getTagNames().join(", ").toStdString();

    chipMenu(QStringLiteral("home"), QStringLiteral("Show Projects with This Tag"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return projectNames() == QStringList{"Launch"}; }))
        << projectNames().join(", ").toStdString();

    // The e-mail address of the tag's quadrant goes to the mail program once the question is answered.
    alerts.answers = {AlertPresenter::kFirstButton};
    chipMenu(QStringLiteral("home"), QStringLiteral("Email to Tag in Quadrant 2"));
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Do you want to send an email to tag 'home' on quadrant 2?"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !opened.links.isEmpty(); }));
    EXPECT_EQ(QUrl(opened.links.last()).scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(QUrl(opened.links.last()).path().startsWith(QStringLiteral("p+tag-home-q2@"))) << QUrl(opened.links.last()).toString().toStdString();
    // A tag with a blank or a sign outside letters, digits, dots and dashes makes no address.
    type(QStringLiteral("two words"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return launch()->getTagNames().contains(QStringLiteral("two words")); }));
    const qsizetype mails = opened.links.size();
    chipMenu(QStringLiteral("two words"), QStringLiteral("Email to Tag in Quadrant 1"));
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Error: you cannot email this tag"));
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(opened.links.size(), mails);

    // Renamed with the new name typed into the question; deleted after Delete.
    alerts.answers = {AlertPresenter::kSecondButton};
    alerts.accessoryAnswers = {QStringLiteral("house")};
    chipMenu(QStringLiteral("home"), QStringLiteral("Rename Tag for All Projects..."));
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Renaming tag 'home' will affect 1 project."));
    ASSERT_TRUE(testsupport::waitUntil([&] { return launch()->getTagNames().contains(QStringLiteral("house")); }))
        << launch()->getTagNames().join(", ").toStdString();
    EXPECT_FALSE(launch()->getTagNames().contains(QStringLiteral("home")));
    alerts.answers = {AlertPresenter::kSecondButton};
    chipMenu(QStringLiteral("house"), QStringLiteral("Delete Tag from All Projects..."));
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Do you want to remove tag 'house'?"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return launch()->getTagNames() == QStringList{"two words"}; }))
        << launch()->getTagNames().join(", ").toStdString();
}

TEST_F(ProjectInspectorJourneyTest, TheInspectorsButtonsRunTheProjectCommands)
{
    ProjectViewController& inspector = openInspector();
    TODOList* project = launch();

    // Links: copied as the program's link and as the web page's address, and opened on the web.
    auto* links = part<QPushButton>(inspector, "projectLinksButton");
    shelltest::chooseFromButtonMenu(links, QStringLiteral("Copy Link"));
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("quexel:")))
        << QApplication::clipboard()->text().toStdString();
    shelltest::chooseFromButtonMenu(links, QStringLiteral("Copy Web Link"));
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("http"))) << QApplication::clipboard()->text().toStdString();
    shelltest::chooseFromButtonMenu(links, QStringLiteral("Open on the Web"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !opened.links.isEmpty(); }));
    EXPECT_EQ(QUrl(opened.links.last()).scheme(), QStringLiteral("https"));

    // E-mailed: the mail program gets a message about the project.
    auto* email = part<QPushButton>(inspector, "emailProjectButton");
    shelltest::chooseFromButtonMenu(email, QStringLiteral("E-mail Project"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return QUrl(opened.links.last()).scheme() == QStringLiteral("mailto"); }));
    EXPECT_TRUE(QUrl(opened.links.last()).toString().contains(QStringLiteral("Launch"))) << QUrl(opened.links.last()).toString().toStdString();
    const qsizetype mails = opened.links.size();
    shelltest::chooseFromButtonMenu(email, QStringLiteral("E-mail Quadrant 1"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return opened.links.size() > mails; }));
    EXPECT_EQ(QUrl(opened.links.last()).scheme(), QStringLiteral("mailto"));
    // Only the item selected in the quadrant.
    QuadrantView* first = nullptr;
    for (QuadrantView* quadrant : window().findChildren<QuadrantView*>())
        if (quadrant->quadrant() == 0)
            first = quadrant;
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return first->model()->rowCount() == 1; }));
    QTest::mouseClick(first->viewport(), Qt::LeftButton, {},
                      first->visualRect(first->model()->index(0, QuadrantView::kNameAndDescriptionColumn)).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return window().getSelectedItem() != nullptr; }));
    const qsizetype quadrantMails = opened.links.size();
    shelltest::chooseFromButtonMenu(email, QStringLiteral("E-mail Selected Items"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return opened.links.size() > quadrantMails; }));
    EXPECT_TRUE(QUrl(opened.links.last()).toString().contains(QStringLiteral("Draft the plan")))
        << QUrl(opened.links.last()).toString().toStdString();

    // Exported to a project file through the desktop's save dialog.
    auto* exportButton = part<QPushButton>(inspector, "exportProjectButton");
    const QString grid = home.file(QStringLiteral("Launch.qxgrid"));
    shelltest::answerFileDialog(grid);
    shelltest::chooseFromButtonMenu(exportButton, QStringLiteral("Export as QXGrid File…"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return QFileInfo(grid).size() > 0; }));
    // A spreadsheet chosen in the open panel of the File menu's import becomes a project of its own.
    const QString errands = home.file(QStringLiteral("Errands.csv"));
    {
        QFile file(errands);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Buy stamps,\nPost the parcel,\n");
    }
    shelltest::answerFileDialog(errands);
    shelltest::chooseFromMenuBar(window(), QStringLiteral("fileMenu"), QStringLiteral("importCsvAction"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return projectNames().contains(QStringLiteral("Errands.csv")); }, 20s))
        << projectNames().join(", ").toStdString();
    window().selectProject(project);
    ASSERT_TRUE(testsupport::waitUntil([&] { return inspector.project() == project && inspector.widget()->isEnabled(); }));
    // The template sheet opens on the project and reads its owners from the server.
    const QPointer<QDialog> templateSheet = openTemplateSheet(inspector);
    ASSERT_FALSE(templateSheet.isNull());
    auto* templateName = templateSheet->findChild<QLineEdit*>();
    ASSERT_NE(templateName, nullptr);
    EXPECT_EQ(templateName->text(), QStringLiteral("Launch"));
    QTest::keyClick(templateName, Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !templateSheet || !templateSheet->isVisible(); }));

    // The project's feed opens beside the window.
    QTest::mouseClick(part<QPushButton>(inspector, "projectFeedButton"), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return window().isShowingFeed(); }));

    // An address typed under the members and sent with Return is invited; the field empties. The
    // share button offers to type one.
    auto* invite = part<QLineEdit>(inspector, "addCollaboratorField");
    QTest::mouseClick(invite, Qt::LeftButton);
    QTest::keyClicks(invite, QStringLiteral("pat@example.com"));
    QTest::keyClick(invite, Qt::Key_Return);
    EXPECT_TRUE(testsupport::waitUntil([&] { return invite->text().isEmpty(); }, 20s)) << invite->text().toStdString();
    QStringList invited;
    for (const QJsonObject& request : server.sharingRequests().objects())
        invited << request.value(QStringLiteral("target_username")).toString();
    EXPECT_EQ(invited, QStringList{QStringLiteral("pat@example.com")});
    const QStringList shareEntries =
        shelltest::entriesOfMenuOpenedBy([&] { QTest::mouseClick(part<QToolButton>(inspector, "shareProjectButton"), Qt::LeftButton); });
    EXPECT_TRUE(shareEntries.contains(QStringLiteral("Type Email..."))) << shareEntries.join(" | ").toStdString();

    // Cloned with and without its items.
    auto* clone = part<QPushButton>(inspector, "cloneProjectButton");
    const qsizetype before = projectNames().size();
    shelltest::chooseFromButtonMenu(clone, QStringLiteral("Clone Project"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return projectNames().size() == before + 1; })) << projectNames().join(", ").toStdString();
    window().selectProject(project);
    ASSERT_TRUE(testsupport::waitUntil([&] { return inspector.project() == project && inspector.widget()->isEnabled(); }));
    shelltest::chooseFromButtonMenu(clone, QStringLiteral("Clone Project Without Items"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return projectNames().size() == before + 2; }));

    // Shared read-only: the sheet for the read-only link opens over the window.
    window().selectProject(project);
    ASSERT_TRUE(testsupport::waitUntil([&] { return inspector.project() == project && inspector.widget()->isEnabled(); }));
    shelltest::chooseFromButtonMenu(links, QStringLiteral("Share Read-only Link…"));
    QDialog* sheet = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        return sheet && sheet->isVisible();
    }));
    sheet->reject();

    // A team project, once the question is answered Yes: the inspector then says so.
    auto* convert = part<QPushButton>(inspector, "convertToTeamProjectButton");
    ASSERT_TRUE(convert->isVisible());
    alerts.answers = {AlertPresenter::kSecondButton};
    QTest::mouseClick(convert, Qt::LeftButton);
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Convert to Team Project"));
    EXPECT_FALSE(project->accountURI().isEmpty());
    EXPECT_TRUE(testsupport::waitUntil([&] { return part<QLabel>(inspector, "teamProjectLabel")->isVisible(); }));
    EXPECT_FALSE(convert->isVisible());

    // Deleted from its button. Whether the tester is asked as the project's admin depends on whether
    // the members have loaded by now; either way the second answer takes the project away.
    alerts.answers = {AlertPresenter::kSecondButton};
    QTest::mouseClick(part<QPushButton>(inspector, "deleteProjectButton"), Qt::LeftButton);
    EXPECT_TRUE(alerts.messages().last().startsWith(QStringLiteral("Delete project"))) << alerts.messages().last().toStdString();
    EXPECT_TRUE(project->state() == ProjectDeletion::kLeft || project->state() == ProjectDeletion::kDeletedForEverybody)
        << alerts.messages().join(", ").toStdString();
    EXPECT_EQ(projectNames().size(), before + 1) << projectNames().join(", ").toStdString();
}

// The members panel under the inspector acts on the people selected in it. A member removed there
// is invited back by the address typed under the members, which shows the member's picture.
TEST_F(ProjectInspectorJourneyTest, TheMembersPanelActsOnThePeopleSelectedInIt)
{
    server.setUser({{"email", kMate}, {"full_name", "Sam Reed"}});
    server.collaboration().owners.insert(kLaunch, {kEmail, kMate});
    server.collaboration().avatars.insert(kMate, testsupport::pngOf(Qt::red));
    server.collaboration().avatars.insert(kNewcomer, testsupport::pngOf(Qt::blue));
    ProjectViewController& inspector = openInspector();
    auto* members = window().findChild<SimpleCollaboratorsController*>();
    ASSERT_NE(members, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return members->rows().size() == 2; }, 20s));
    QTest::mouseClick(part<QPushButton>(inspector, "membersRefreshButton"), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return members->rows().size() == 2; }, 20s));

    // The whole team is written to without the tester; then only the person selected.
    auto* email = part<QToolButton>(inspector, "membersEmailButton");
    shelltest::chooseFromButtonMenu(email, QStringLiteral("Email All Team"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !opened.links.isEmpty(); }));
    EXPECT_EQ(QUrl(opened.links.last()).toString(), QStringLiteral("mailto:") + kMate);
    // A reload of the panel (after a refresh, or once avatars arrive) drops the selection, so the
    // row is clicked again until the panel has settled with it selected.
    QTableView* table = members->table();
    auto* loading = part<QProgressBar>(inspector, "membersProgressIndicator");
    const auto selectMate = [&] {
        return testsupport::waitUntil([&] {
            if (loading->isVisible())
                return false;
            for (int row = 0; row < members->rows().size(); ++row) {
                if (members->rows().at(row).username != kMate)
                    continue;
                const QModelIndex mate = table->model()->index(row, CollaboratorTableModel::NameColumn);
                if (table->selectionModel()->isRowSelected(row, {}))
                    return true;
                table->scrollTo(mate);
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(mate).center());
            }
            return false;
        });
    };
    // A reload can also come between the click on the row and the command: the command then has
    // no one to act on, and the row is selected and the command chosen again.
    const auto withMateSelected = [&](const std::function<void()>& command, const std::function<bool()>& done) {
        return testsupport::waitUntil(
            [&] {
                if (!selectMate())
                    return false;
                command();
                return testsupport::waitUntil(done, 2s);
            },
            30s);
    };
    opened.links.clear();
    ASSERT_TRUE(withMateSelected([&] { shelltest::chooseFromButtonMenu(email, QStringLiteral("Email Selected")); },
                                 [&] { return !opened.links.isEmpty(); }));
    EXPECT_EQ(QUrl(opened.links.last()).toString(), QStringLiteral("mailto:") + kMate);

    // Removed once the question is answered Ok: the server no longer counts them among the owners.
    ASSERT_TRUE(withMateSelected(
        [&] {
            alerts.answers = {AlertPresenter::kFirstButton};
            QTest::mouseClick(part<QPushButton>(inspector, "membersRemoveButton"), Qt::LeftButton);
        },
        [&] { return !alerts.messages().isEmpty() && alerts.messages().last() == QStringLiteral("Remove Project Member"); }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !server.collaboration().owners.value(kLaunch).contains(kMate); }, 20s));

    // Addresses typed under the members: the field shows the person's picture in the square at its
    // right end once the address is whole, none for the part typed before. The clear button and the
    // typed text keep out of the square. Kim's picture is not known here: it comes from the server
    // after the typing and shows without another key press. Sam's is known from the panel, and
    // Return invites Sam.
    auto* invite = part<AvatarSearchFieldCell>(inspector, "addCollaboratorField");
    QToolButton* clear = invite->clearButton();
    // What the window shows in the square, as a person sees it: the window's last painting, not the
    // field painted anew for the test.
    const auto pictureShown = [&](const QColor& colour) {
        QWidget* top = invite->window();
        const QRect square = invite->avatarRect().translated(invite->mapTo(top, QPoint()));
        const QImage shown =
            top->screen()->grabWindow(top->winId(), square.x(), square.y(), square.width(), square.height()).toImage();
        int painted = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                painted += shown.pixelColor(x, y) == colour;
        return painted > square.width() * square.height() / 2;
    };
    QTest::mouseClick(invite, Qt::LeftButton);
    QTest::keyClicks(invite, kNewcomer);
    EXPECT_TRUE(testsupport::waitUntil([&] { return pictureShown(Qt::blue); }, 20s)) << "the picture that came later";
    ASSERT_TRUE(clear->isVisible());
    EXPECT_FALSE(clear->geometry().intersects(invite->avatarRect()))
        << "clear button " << clear->geometry().x() << "+" << clear->geometry().width() << ", square "
        << invite->avatarRect().x();
    ASSERT_GT(invite->fontMetrics().horizontalAdvance(kNewcomer), invite->width());
    EXPECT_LT(invite->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(), clear->geometry().left())
        << "the end of the typed text";
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(invite->text().isEmpty());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_TRUE(testsupport::waitUntil([&] { return !pictureShown(Qt::blue); })) << "cleared with the text";

    QTest::keyClicks(invite, kMate.chopped(1));
    testsupport::spinEventLoop(300ms); // the server's answer for the part typed, if it asks
    EXPECT_FALSE(pictureShown(Qt::red));
    QTest::keyClicks(invite, kMate.right(1));
    EXPECT_TRUE(testsupport::waitUntil([&] { return pictureShown(Qt::red); }));
    QTest::keyClick(invite, Qt::Key_Return);
    EXPECT_TRUE(testsupport::waitUntil([&] { return invite->text().isEmpty(); }, 20s)) << invite->text().toStdString();
    QStringList invited;
    for (const QJsonObject& request : server.sharingRequests().objects())
        if (request.value(QStringLiteral("status")).toString() == QLatin1String("init"))
            invited << request.value(QStringLiteral("target_username")).toString();
    EXPECT_EQ(invited, QStringList{kMate});
}

// What the server refuses of the inspector's requests leaves the user's work in place: the template
// sheet opens without the members it could not read (its other choices still there), and an address
// the server did not invite is said and stays in the field, to be sent again.
TEST_F(ProjectInspectorJourneyTest, RequestsTheServerRefusesLeaveTheTemplateSheetAndTheTypedAddressInPlace)
{
    ProjectViewController& inspector = openInspector();
    auto* members = window().findChild<SimpleCollaboratorsController*>();
    ASSERT_NE(members, nullptr);
    auto* loading = part<QProgressBar>(inspector, "membersProgressIndicator");
    ASSERT_TRUE(testsupport::waitUntil([&] { return members->rows().size() == 1 && !loading->isVisible(); }, 20s));

    server.failures().failNext("GET", QStringLiteral("project/*/owners/*"), 500, 3);
    const QPointer<QDialog> templateSheet = openTemplateSheet(inspector);
    ASSERT_FALSE(templateSheet.isNull());
    QStringList choices;
    for (const QCheckBox* choice : templateSheet->findChildren<QCheckBox*>())
        choices << choice->text() + (choice->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
    EXPECT_TRUE(choices.contains(QStringLiteral("Include 0 project members in template"))) << choices.join(" | ").toStdString();
    auto* templateName = templateSheet->findChild<QLineEdit*>();
    ASSERT_NE(templateName, nullptr);
    EXPECT_TRUE(templateName->isEnabled());
    EXPECT_EQ(templateName->text(), QStringLiteral("Launch"));
    QTest::keyClick(templateName, Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !templateSheet || !templateSheet->isVisible(); }));
    server.failures().clear();

    auto* invite = part<QLineEdit>(inspector, "addCollaboratorField");
    server.failures().failNext("POST", QStringLiteral("sharing_request/"), 500);
    QTest::mouseClick(invite, Qt::LeftButton);
    QTest::keyClicks(invite, QStringLiteral("pat@example.com"));
    QTest::keyClick(invite, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return alerts.messages().contains(QStringLiteral("Failure while inviting account. Please try later")); }, 20s))
        << alerts.messages().join(", ").toStdString();
    EXPECT_EQ(invite->text(), QStringLiteral("pat@example.com"));
    EXPECT_TRUE(server.sharingRequests().objects().isEmpty());
    QTest::mouseClick(invite, Qt::LeftButton);
    QTest::keyClick(invite, Qt::Key_Return);
    EXPECT_TRUE(testsupport::waitUntil([&] { return invite->text().isEmpty(); }, 20s)) << invite->text().toStdString();
    EXPECT_EQ(server.sharingRequests().objects().size(), 1);
}

// A project made here whose upload the server has not answered yet has no members on the server to
// read: its template sheet opens ready at once, with no member to include.
TEST_F(ProjectInspectorJourneyTest, ATemplateSheetOfAProjectTheServerDoesNotKnowYetIsReadyAtOnce)
{
    ProjectViewController& inspector = openInspector();
    server.failures().delayNext("POST", QStringLiteral("project/"), 60s);
    TODOList* garden = document().newProject();
    garden->setName(QStringLiteral("Garden"));
    const ObjectHandle<TODOList> kept(garden);
    ASSERT_TRUE(testsupport::waitUntil([&] { return projectNames().contains(QStringLiteral("Garden")); }))
        << projectNames().join(", ").toStdString();
    window().selectProject(kept.get());
    ASSERT_TRUE(testsupport::waitUntil([&] { return inspector.project() == kept.get() && inspector.widget()->isEnabled(); }, 20s));
    ASSERT_FALSE(kept->isValidUniID());

    const QPointer<QDialog> templateSheet = openTemplateSheet(inspector);
    ASSERT_FALSE(templateSheet.isNull());
    QStringList choices;
    for (const QCheckBox* choice : templateSheet->findChildren<QCheckBox*>())
        choices << choice->text();
    EXPECT_TRUE(choices.contains(QStringLiteral("Include 0 project members in template"))) << choices.join(" | ").toStdString();
    auto* templateName = templateSheet->findChild<QLineEdit*>();
    ASSERT_NE(templateName, nullptr);
    EXPECT_TRUE(templateName->isEnabled());
    EXPECT_EQ(templateName->text(), QStringLiteral("Garden"));
    // Saved without a name, the sheet says so, and shows no reading of members still under way.
    QTest::mouseClick(templateName, Qt::LeftButton);
    templateName->selectAll();
    QTest::keyClick(templateName, Qt::Key_Backspace);
    QTest::keyClick(templateName, Qt::Key_Return);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        const QList<QLabel*> labels = templateSheet->findChildren<QLabel*>();
        return std::any_of(labels.cbegin(), labels.cend(), [](const QLabel* label) {
            return label->isVisible() && label->text() == QLatin1String("Name cannot be empty");
        });
    }));
    EXPECT_FALSE(templateSheet->findChild<QProgressBar*>()->isVisible());
    QTest::keyClick(templateName, Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !templateSheet || !templateSheet->isVisible(); }));
    server.failures().clear();
}

} // namespace
