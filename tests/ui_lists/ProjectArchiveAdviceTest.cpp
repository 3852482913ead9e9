/*
 * Checks the advice to archive projects that have long been left unchanged. Each test fills a
 * store with projects of chosen age and creator, scripts the user's answers, and then runs the
 * advice or the plain search for inactive projects behind it. Time comes from a clock the test
 * holds and alerts go to a presenter that records them. Answers have to be in place before the
 * advice runs, because the question is answered during the call.
 */
#include "model/DocumentFixture.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptedAlertPresenter.h"

#include "model/TODOList.h"
#include "platform/UserDefaults.h"
#include "ui/lists/ProjectArchiveAdvice.h"

namespace {

const QString kMe = QStringLiteral("me@example.com");

class ProjectArchiveAdviceTest : public DocumentFixture
{
protected:
    // A project of `creator`, last changed that many calendar days before the clock's now (in local
    // time, so that a change of summer time between them does not shift the count).
    TODOList* project(const QString& name, std::optional<int> daysUnchanged, const QString& creator = kMe)
    {
        // Without a number of days the timestamp is never set, which is different from a project
        // changed today: the search treats it as the oldest of all.
        TODOList* made = document->newProject();
        made->setName(name);
        made->setState(0);
        made->setCreatorUsername(creator);
        if (daysUnchanged)
            made->setTimestamp(clock.now().toLocalTime().addDays(-*daysUnchanged).toSecsSinceEpoch());
        return made;
    }

    // Each call makes a new object, so whatever one advice must remember for the next has to be in
    // the defaults. The user name is passed as a function that reads signedIn when called, so a
    // test may change it at any time.
    ProjectArchiveAdvice advice()
    {
        return ProjectArchiveAdvice({context, &defaults, &alerts, &clock, [this] { return signedIn; }});
    }

    // Goes round the alerts and asks the search directly, with all projects of the store, so its
    // filter and order can be checked by name.
    QStringList inactiveNames()
    {
        QStringList names;
        for (const TODOList* inactive :
             ProjectArchiveAdvice::inactiveProjects(context->fetchObjects<TODOList>(TODOList::fetchRequest()), kMe,
                                                    clock.now()))
            names.append(inactive->name());
        return names;
    }

    ManualClock clock;
    ScriptedAlertPresenter alerts;
    // Carries the "don't ask again" answer from one advice() object to the next within a test.
    UserDefaults defaults{folder.file(QStringLiteral("defaults.ini"))};
    QString signedIn = kMe;
};

// The limit is inclusive: 29 days is left out, 30 days is listed. Another user's project and an
// archived one stay out although both are 400 days old.
TEST_F(ProjectArchiveAdviceTest, ListsTheUsersOwnProjectsUnchangedForThirtyDaysOldestFirst)
{
    project(QStringLiteral("changed 29 days ago"), 29);
    project(QStringLiteral("changed 30 days ago"), 30);
    project(QStringLiteral("changed 400 days ago"), 400);
    project(QStringLiteral("never stamped"), std::nullopt);
    project(QStringLiteral("someone else's"), 400, QStringLiteral("other@example.com"));
    TODOList* archived = project(QStringLiteral("archived"), 400);
    // A project is archived by carrying a tag named "archived"; its state stays 0.
    document->newTagWithName(QStringLiteral("archived"), archived);

    EXPECT_EQ(inactiveNames(), (QStringList{QStringLiteral("never stamped"), QStringLiteral("changed 400 days ago"),
                                            QStringLiteral("changed 30 days ago")}));
}

TEST_F(ProjectArchiveAdviceTest, ListsAtMostTenProjects)
{
    // Twelve projects, from 40 to 51 days. The cut to ten comes after the sorting, so 51 to 42 are
    // listed and the two most recently changed, 41 and 40, drop out.
    for (int days = 40; days < 52; ++days)
        project(QStringLiteral("%1 days").arg(days), days);

    const QStringList listed = inactiveNames();
    ASSERT_EQ(listed.size(), ProjectArchiveAdvice::kMostListed);
    EXPECT_EQ(listed.first(), QStringLiteral("51 days"));
    EXPECT_EQ(listed.last(), QStringLiteral("42 days"));
}

TEST_F(ProjectArchiveAdviceTest, YesArchivesTheListedProjectsAndNamesThemInTheQuestion)
{
    TODOList* old = project(QStringLiteral("Garden"), 45);
    TODOList* recent = project(QStringLiteral("Kitchen"), 2);
    // The buttons are "No", "Yes" and "No, don't ask again", in this order, so the second one
    // agrees.
    alerts.answers = {AlertPresenter::kSecondButton};

    // false stands for advice the user did not ask for, true for advice asked for; the tests below
    // show where the two differ.
    advice().recommendArchivingProjects(false);

    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].message, QStringLiteral("Archive inactive projects?"));
    EXPECT_EQ(alerts.shown[0].buttons,
              (QStringList{QStringLiteral("No"), QStringLiteral("Yes"), QStringLiteral("No, don't ask again")}));
    // The number is put into the sentence as it is, with no special wording for a single project.
    EXPECT_TRUE(alerts.shown[0].informativeText.contains(QStringLiteral("These are your 1 inactive projects: \n\n\t• Garden")));
    EXPECT_TRUE(alerts.shown[0].informativeText.endsWith(QStringLiteral("\n\nArchive these projects now?")));
    EXPECT_TRUE(old->isArchived());
    EXPECT_FALSE(recent->isArchived());
}

TEST_F(ProjectArchiveAdviceTest, DontAskAgainSilencesOnlyTheUnaskedAdvice)
{
    TODOList* old = project(QStringLiteral("Garden"), 45);
    alerts.answers = {AlertPresenter::kThirdButton};
    advice().recommendArchivingProjects(false);
    EXPECT_TRUE(defaults.boolValue(ProjectArchiveAdvice::kNoRecommendArchiveProjects));
    EXPECT_FALSE(old->isArchived());

    // The advice is a new object, so its silence comes from the stored answer: the count of alerts
    // stays at one.
    advice().recommendArchivingProjects(false);
    EXPECT_EQ(alerts.shown.size(), 1);

    alerts.answers = {AlertPresenter::kFirstButton};
    // Asked for, the advice comes in spite of the stored answer. The first button is a plain "No",
    // so the project is still not archived.
    advice().recommendArchivingProjects(true);
    EXPECT_EQ(alerts.shown.size(), 2);
    EXPECT_FALSE(old->isArchived());
}

TEST_F(ProjectArchiveAdviceTest, WithNothingToArchiveOnlyTheAskedAdviceSaysSo)
{
    project(QStringLiteral("Kitchen"), 2);
    advice().recommendArchivingProjects(false);
    EXPECT_TRUE(alerts.shown.isEmpty());

    advice().recommendArchivingProjects(true);
    ASSERT_EQ(alerts.messages(), QStringList{QStringLiteral("No inactive projects")});
    EXPECT_EQ(alerts.shown[0].informativeText,
              QStringLiteral("You do not have inactive projects. A project becomes inactive once its content has not "
                             "changed in 30 days."));
}

TEST_F(ProjectArchiveAdviceTest, NobodySignedInGetsNoAdvice)
{
    // The project's creator is left blank, just like the name of the signed-in user. A mere
    // comparison of the two would match and offer the project, so a missing user has to stop the
    // advice first, even when it was asked for.
    project(QStringLiteral("Garden"), 45, QString());
    signedIn.clear();
    advice().recommendArchivingProjects(true);
    EXPECT_TRUE(alerts.shown.isEmpty());
}

} // namespace
