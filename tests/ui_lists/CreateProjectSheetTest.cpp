/*
 * Runs the sheet for a new project with scripted alerts, a hand-set clock and a recording tag
 * editor, and checks what it writes into the project. The sheet is built first and takes the
 * project later through setRepresentedObject(); from then on choices of template, theme, name and
 * dates go straight into the project. Cancelling and creating each ask a question, whose answer
 * must be queued beforehand. Creating alone ends with result 1 and announces the tutorial step.
 */
#include "model/DocumentFixture.h"

#include "exchange/TemplateManager.h"
#include "model/OnboardingAnnouncement.h"
#include "model/TODOList.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/Popover.h"
#include "support/ManualClock.h"
#include "support/ScriptedAlertPresenter.h"
#include "ui/lists/CreateProjectViewController.h"
#include "ui/lists/NewProjectFactory.h"
#include "ui/lists/ProjectTagEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// The tag editor as the sheet sees it.
class RecordingTagEditor : public ProjectTagEditor
{
public:
    // The sheet adopts the field when it shows it; one it never showed is ours to free.
    ~RecordingTagEditor() override { delete field; }

    // Hands out the same field on each call; the sheet may become its parent and then deletes it.
    QWidget* tokenWidget() const override { return field; }
    void setProject(TODOList* shown) override { project = shown; }
    void refreshTokens() override { ++refreshes; }
    void reloadTagsForCurrentProject() override {}
    void showTags(const QStringList&) override {}
    void archivedProject(TODOList*) override {}
    void unArchivedProject(TODOList*) override {}

    // A QPointer turns null when a parent widget deletes the field, so the delete in the
    // destructor then does nothing instead of freeing it twice.
    QPointer<QWidget> field = new QLineEdit;
    TODOList* project = nullptr;
    int refreshes = 0;
};

// Gives every test a sheet without a project, beside a project the sheet has not seen yet. Tests
// call setRepresentedObject() themselves, which lets them look at the state before and after.
class CreateProjectSheetTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // A file in the test's folder keeps these settings apart from the user's own.
        defaults = std::make_unique<UserDefaults>(folder.file(QStringLiteral("defaults.ini")));
        alerts = std::make_unique<ScriptedAlertPresenter>(defaults.get());
        sheet = std::make_unique<CreateProjectViewController>(CreateProjectViewController::Services{
            alerts.get(), &clock, &templates, &tagEditor, [this] { ++accountPageShown; }, {}});
        NewProjectFactory factory({document.get(), {}});
        project = factory.addNewProject(QStringLiteral("New Project"));
        // A value off the middle, so a test can tell whether choosing a template leaves the centre
        // alone.
        project->setCenterX(30);
        host.resize(600, 400);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // The flags are passed along because setParent() with the parent alone drops the window
        // type, which would turn the sheet into a plain child inside the host.
        sheet->setParent(&host, sheet->windowFlags());
    }

    // The sheet goes first, while the project it may still refer to and the host that is its
    // parent exist.
    void TearDown() override
    {
        sheet.reset();
        DocumentFixture::TearDown();
    }

    // The match is exact and case-sensitive. An unknown title gives -1, which would clear the
    // selection instead of choosing a template.
    int indexOfTemplate(const QString& title) const { return sheet->templatesPopUp()->findText(title); }
    // The sheet's date popover and the picker in it.
    Popover* datePopover() const { return sheet->findChild<Popover*>(QStringLiteral("projectDatePopover")); }
    // Found by object name, so renaming the widget makes this return null.
    QDateTimeEdit* datePicker() const { return sheet->findChild<QDateTimeEdit*>(QStringLiteral("datePicker")); }

    ManualClock clock;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ScriptedAlertPresenter> alerts;
    TemplateManager templates;
    RecordingTagEditor tagEditor;
    int accountPageShown = 0;
    QWidget host;
    // Declared after the clock, alerts, templates and tag editor it is given pointers to, and
    // after its parent, so it is destroyed before them.
    std::unique_ptr<CreateProjectViewController> sheet;
    TODOList* project = nullptr;
};

TEST_F(CreateProjectSheetTest, LoadsTemplatesAndThemesAndPreparesTheProject)
{
    QComboBox& popUp = *sheet->templatesPopUp();
    ASSERT_EQ(popUp.count(), templates.getQuadrantTemplates().size());
    EXPECT_EQ(popUp.itemText(0), templates.getQuadrantTemplates().first().title) << "in the file's order";
    EXPECT_EQ(popUp.currentText(), QStringLiteral("Basic Quexel"));
    ASSERT_GT(sheet->colorThemesPopUp()->count(), 0);
    EXPECT_EQ(sheet->colorThemesPopUp()->currentIndex(), 0);
    EXPECT_EQ(tagEditor.project, nullptr);

    // Read before the sheet takes the project, to show that the theme already selected in the menu
    // is not applied by that alone.
    const QString colourBefore = project->colorFirstQuadrant();
    sheet->setRepresentedObject(project);
    EXPECT_EQ(tagEditor.project, project);
    EXPECT_EQ(project->textFirstQuadrant(), QStringLiteral("Do Now"));
    // The clock does not move by itself, so the times can be compared exactly.
    EXPECT_EQ(project->startDate(), clock.now()) << "a project without a start date starts now";
    EXPECT_TRUE(sheet->startCheckBox()->isChecked());
    EXPECT_FALSE(sheet->endCheckBox()->isChecked());
    EXPECT_EQ(project->colorFirstQuadrant(), colourBefore) << "the loaded theme is not written by itself";
    EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("New Project"));
}

TEST_F(CreateProjectSheetTest, ChoicesWriteIntoTheProjectAtOnce)
{
    sheet->setRepresentedObject(project);
    sheet->templatesPopUp()->setCurrentIndex(indexOfTemplate(QStringLiteral("Eisenhower Matrix")));
    EXPECT_EQ(project->textFirstQuadrant(), QStringLiteral("Urgent & Important"));
    EXPECT_EQ(project->textFourthQuadrant(), QStringLiteral("Not Urgent & Not Important"));
    EXPECT_EQ(project->centerX(), 30) << "the centre stays";

    const QList<ColorTheme> themes = sheet->colorThemes();
    // Entry 1 is chosen next because entry 0 is already current, and selecting it again would
    // signal no change.
    ASSERT_GT(themes.size(), 1);
    sheet->colorThemesPopUp()->setCurrentIndex(1);
    EXPECT_EQ(project->colorFirstQuadrant(), themes[1].quadrantColorText(0));
    EXPECT_EQ(project->colorFourthQuadrant(), themes[1].quadrantColorText(3));
    EXPECT_TRUE(project->colorFirstQuadrant().endsWith(QStringLiteral(", 1}")));

    sheet->nameField()->setFocus();
    sheet->nameField()->selectAll();
    // The selected old name is replaced as the keys arrive. No Return follows, so the name must be
    // written during typing.
    QTest::keyClicks(sheet->nameField(), QStringLiteral("Holiday"));
    EXPECT_EQ(project->name(), QStringLiteral("Holiday"));
}

TEST_F(CreateProjectSheetTest, DateTogglesProposeAWeekFromTheOtherDate)
{
    const QDateTime now = clock.now();
    // Ten days away from now, so the proposals, 17 and 3 days from now, cannot be mistaken for now
    // itself.
    const QDateTime day = now.addDays(10);
    struct Case
    {
        const char* name;
        QDateTime start, end;
        bool toggleStart;
        QDateTime expected; // the toggled date afterwards
        bool popover;
    };
    // The proposal keeps a week between the two dates, or is now when the other date is missing.
    // Switching a date off clears it and opens no popover.
    const Case cases[] = {
        {"end on after a start", day, QDateTime(), false, day.addDays(7), true},
        {"start on before an end", QDateTime(), day, true, day.addDays(-7), true},
        {"start on with neither", QDateTime(), QDateTime(), true, now, true},
        {"end on with neither", QDateTime(), QDateTime(), false, now, true},
        {"start off", day, QDateTime(), true, QDateTime(), false},
    };
    sheet->show();
    for (const Case& c : cases) {
        project->setStartDate(c.start);
        project->setEndDate(c.end);
        // Letting go of the project and taking it again makes the sheet read the dates set just
        // above.
        sheet->setRepresentedObject(nullptr);
        sheet->setRepresentedObject(project);
        // Without this, the case with neither date would have a start of now, and switching the
        // end on would propose now plus 7 days instead of now.
        project->setStartDate(c.start); // taking the project sets a missing start date
        // Closes what the previous case left open, so that isShown() below speaks about this
        // click.
        datePopover()->close();
        QTest::mouseClick(c.toggleStart ? sheet->startCheckBox() : sheet->endCheckBox(), Qt::LeftButton);
        EXPECT_EQ(c.toggleStart ? project->startDate() : project->endDate(), c.expected) << c.name;
        EXPECT_EQ(datePopover()->isShown(), c.popover) << c.name;
    }
}

TEST_F(CreateProjectSheetTest, ThePopoverShowsNowForAnEmptyDateAndOpensOnce)
{
    sheet->setRepresentedObject(project);
    sheet->show();
    project->setEndDate(QDateTime());
    sheet->dateControls()->show(ProjectDateControls::Field::End);
    ASSERT_TRUE(datePopover()->isShown());
    EXPECT_EQ(datePicker()->dateTime(), clock.now().toLocalTime());
    EXPECT_FALSE(project->endDate().isValid()) << "showing the placeholder writes nothing";

    // The start is now as well, so the picker's value cannot tell the two fields apart. The pick
    // below does: it lands in the end date, so the popover still serves the field it was opened
    // for.
    sheet->dateControls()->show(ProjectDateControls::Field::Start);
    EXPECT_EQ(datePicker()->dateTime(), clock.now().toLocalTime()) << "an open popover is not opened again";

    const QDateTime picked = clock.now().addDays(3);
    datePicker()->setDateTime(picked.toLocalTime());
    EXPECT_EQ(project->endDate(), picked);
    EXPECT_TRUE(sheet->endCheckBox()->isChecked());
}

TEST_F(CreateProjectSheetTest, CancellingAsksAndOnlyCreatingReportsTheTutorialStep)
{
    QStringList steps;
    QObject observer;
    // Collects the step ids from each notice. The list has to stay empty through both cancel
    // attempts and hold one id after creating.
    NotificationCenter::defaultCenter().addObserver(&observer, kOnboardingStepAccomplished,
                                                    [&](const Notification& notice) {
                                                        steps += notice.userInfo.value(QStringLiteral("uniquesID")).toStringList();
                                                    });
    sheet->setRepresentedObject(project);
    sheet->open();

    alerts->answers = {AlertPresenter::kFirstButton}; // "No"
    // Escape takes the same path as cancel(): it asks first, and the answer decides whether the
    // sheet closes.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    ASSERT_EQ(alerts->messages(), QStringList{QStringLiteral("Exit without Saving?")});
    EXPECT_EQ(alerts->shown[0].buttons, QStringList({QStringLiteral("No"), QStringLiteral("Yes")}));
    EXPECT_TRUE(sheet->isVisible()) << "No keeps the sheet open";
    EXPECT_FALSE(project->isDeleted());

    alerts->answers = {AlertPresenter::kSecondButton}; // "Yes"
    // With the second answer the sheet closes with result 0, the value QDialog uses for a rejected
    // dialog.
    sheet->cancel();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), 0);
    EXPECT_TRUE(steps.isEmpty());

    sheet->open();
    // The first button is Yes in this question but No in the one about leaving, so answers must be
    // queued with the coming question in mind.
    alerts->answers = {AlertPresenter::kFirstButton}; // "Yes"
    sheet->nameField()->setFocus();
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_EQ(alerts->shown.last().message, QStringLiteral("Create project?"));
    EXPECT_EQ(alerts->shown.last().informativeText, QStringLiteral("Do you want to create project 'New Project' now?"));
    EXPECT_EQ(sheet->result(), 1);
    EXPECT_EQ(tagEditor.refreshes, 1) << "the tags typed so far are taken";
    EXPECT_EQ(steps, QStringList{QStringLiteral("100")});

    // The click reaches the callback handed over in SetUp, which does nothing but count.
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("myTeamButton")), Qt::LeftButton);
    EXPECT_EQ(accountPageShown, 1);
}

} // namespace
