/*
 * Works out the user's standing in a project, words the question to match and turns the pressed
 * button into one of the state constants. Nothing is deleted here: the caller applies the returned
 * state.
 */
#include "ui/lists/ProjectDeletion.h"

#include "model/TODOList.h"
#include "platform/widgets/AlertPresenter.h"

bool ProjectDeletion::isAdministrator(const TODOList& project, const QString& username, int ownerCount)
{
    // For the creator, a project with an account URI always qualifies. Without one, a count of 1
    // does not, while 2 does, and so does 0, since only exactly 1 is excluded.
    return project.creatorUsername() == username && (!project.accountURI().isEmpty() || ownerCount != 1);
}

// Deleted projects come back through the restore sheet, so the questions do not say they cannot.
int ProjectDeletion::userConfirmsProjectDeletion(AlertPresenter& alerts, const TODOList& project,
                                                 const QString& username, int ownerCount)
{
    Alert alert;
    alert.style = Alert::Style::Critical;
    if (isAdministrator(project, username, ownerCount)) {
        alert.message = QStringLiteral("Delete project, or just leave it?");
        alert.informativeText = QStringLiteral("You are the admin for project '%1'. Do you want to delete it for "
                                               "everybody or only for yourself (i.e. leave the project available for "
                                               "other members)?")
                                    .arg(project.name());
        // The order matters: the switch below reads the answer by position, so the second button
        // deletes for everybody and the third leaves.
        alert.buttons = {QStringLiteral("Cancel"), QStringLiteral("Delete for everybody"), QStringLiteral("Leave project")};
        switch (alerts.runModal(alert)) {
        case AlertPresenter::kSecondButton:
            return kDeletedForEverybody;
        case AlertPresenter::kThirdButton:
            return kLeft;
        default:
            return kKeep;
        }
    }
    // Reached by everyone who is not an administrator, including the creator of a project without
    // an account URI whose member count is 1. The wording follows the project's own collaborators,
    // not ownerCount.
    if (project.collaborators().size() < 2) {
        alert.message = QStringLiteral("Delete project?");
        alert.informativeText = QStringLiteral("Do you want to delete project '%1'?").arg(project.name());
    } else {
        alert.message = QStringLiteral("Leave project?");
        alert.informativeText = QStringLiteral("Do you want to leave project '%1'? If you need access later, someone "
                                               "will have to invite you back.")
                                    .arg(project.name());
    }
    alert.buttons = {QStringLiteral("No"), QStringLiteral("Yes")};
    // Both wordings give kLeft on Yes, even the one that says delete; kDeletedForEverybody comes
    // only from the administrator's question.
    return alerts.runModal(alert) == AlertPresenter::kSecondButton ? kLeft : kKeep;
}

QString ProjectDeletion::deleteCommandTitle(const TODOList* project, const QString& username, int ownerCount)
{
    if (!project || project->creatorUsername() == username || ownerCount < 2)
        return QStringLiteral("Delete project");
    return QStringLiteral("Leave project");
}
