/*
 * Checks the question asked before a project goes away and the title of the delete command, which
 * depend on who created the project and how many owners it has. The table test gives a fresh
 * project and one scripted answer to each row, then compares the returned state with the alert
 * that was recorded. The second test calls the title function directly, including without a
 * project.
 */
#include "model/DocumentFixture.h"
#include "tests/support/ScriptedAlertPresenter.h"

#include "model/TODOList.h"
#include "ui/lists/ProjectDeletion.h"

namespace {

const QString kMe = QStringLiteral("me@example.com");

// Rows are filled by position, so the order of the fields matters. In the rows, state is 0 for
// Cancel or No, 1 for deleting for everybody, and 2 for leaving or for Yes.
struct DeletionCase
{
    const char* name;
    QString creator;
    QString accountURI;
    // Passed to the function as an argument, while collaboratorCount sizes the list stored on the
    // project. The rows keep the two equal.
    int ownerCount;
    int collaboratorCount;
    int answer;
    QString message;
    QStringList buttons;
    int state;
};

class ProjectDeletionTest : public DocumentFixture
{
};

TEST_F(ProjectDeletionTest, AdministratorsDeleteForEverybodyOrLeaveOthersDeleteOrLeaveForThemselves)
{
    const QStringList adminButtons{QStringLiteral("Cancel"), QStringLiteral("Delete for everybody"),
                                   QStringLiteral("Leave project")};
    const QStringList noYes{QStringLiteral("No"), QStringLiteral("Yes")};
    const QString adminQuestion = QStringLiteral("Delete project, or just leave it?");
    const QString other = QStringLiteral("other@example.com");
    // An account URI changes the outcome for the creator: with one owner and one collaborator, the
    // project without a URI gets the No/Yes question, and the one with a URI gets the three
    // buttons. For someone else's project the wording turns from Delete to Leave between one and
    // two members, yet Yes gives 2 in both.
    const QList<DeletionCase> cases{
        {"own local project without members", kMe, {}, 0, 0, AlertPresenter::kSecondButton, adminQuestion, adminButtons, 1},
        {"own project with members, leaving", kMe, {}, 3, 3, AlertPresenter::kThirdButton, adminQuestion, adminButtons, 2},
        {"own project, cancelled", kMe, {}, 3, 3, AlertPresenter::kFirstButton, adminQuestion, adminButtons, 0},
        {"own team project with one member", kMe, QStringLiteral("/api/v1/account/1/"), 1, 1,
         AlertPresenter::kSecondButton, adminQuestion, adminButtons, 1},
        {"own project with only its creator as member", kMe, {}, 1, 1, AlertPresenter::kSecondButton,
         QStringLiteral("Delete project?"), noYes, 2},
        {"someone else's with one collaborator", other, {}, 1, 1, AlertPresenter::kSecondButton,
         QStringLiteral("Delete project?"), noYes, 2},
        {"someone else's with two collaborators", other, {}, 2, 2, AlertPresenter::kSecondButton,
         QStringLiteral("Leave project?"), noYes, 2},
        {"someone else's, No", other, {}, 2, 2, AlertPresenter::kFirstButton, QStringLiteral("Leave project?"), noYes, 0},
    };
    for (const DeletionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TODOList* project = document->newProject();
        project->setName(QStringLiteral("Garden"));
        project->setCreatorUsername(c.creator);
        project->setAccountURI(c.accountURI);
        QVariantList collaborators;
        for (int i = 0; i < c.collaboratorCount; ++i)
            collaborators.append(QStringLiteral("person%1@example.com").arg(i));
        project->setCollaborators(collaborators);
        // A new presenter for each row keeps earlier alerts out of the count below.
        ScriptedAlertPresenter alerts;
        alerts.answers = {c.answer};

        EXPECT_EQ(ProjectDeletion::userConfirmsProjectDeletion(alerts, *project, kMe, c.ownerCount), c.state);
        ASSERT_EQ(alerts.shown.size(), 1);
        EXPECT_EQ(alerts.shown[0].message, c.message);
        EXPECT_EQ(alerts.shown[0].buttons, c.buttons);
        EXPECT_TRUE(alerts.shown[0].informativeText.contains(QStringLiteral("'Garden'")));
        EXPECT_FALSE(alerts.shown[0].informativeText.contains(QStringLiteral("cannot be restored")));
    }
}

TEST_F(ProjectDeletionTest, TheDeleteCommandSaysLeaveOnlyForSomeoneElsesSharedProject)
{
    TODOList* project = document->newProject();
    project->setCreatorUsername(kMe);
    EXPECT_EQ(ProjectDeletion::deleteCommandTitle(project, kMe, 5), QStringLiteral("Delete project"));
    project->setCreatorUsername(QStringLiteral("other@example.com"));
    // One owner is still "Delete project" and two is the first count that says "Leave project";
    // the creator above sees "Delete project" even with five.
    EXPECT_EQ(ProjectDeletion::deleteCommandTitle(project, kMe, 1), QStringLiteral("Delete project"));
    EXPECT_EQ(ProjectDeletion::deleteCommandTitle(project, kMe, 2), QStringLiteral("Leave project"));
    EXPECT_EQ(ProjectDeletion::deleteCommandTitle(nullptr, kMe, 2), QStringLiteral("Delete project"));
}

} // namespace
