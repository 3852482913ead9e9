#pragma once

#include <QString>

class AlertPresenter;
class TODOList;

// Who may delete a project for everybody, and the question that deleting or leaving one asks. The
// creator of a team project, or of a project with other than exactly one member, administers it:
// they delete it for everybody or only leave it. Anyone else removes it for themselves alone: the
// question says "leave" when the project's members, as the members panel last listed them, are
// two or more.
class ProjectDeletion
{
public:
    // The states a project takes.
    static constexpr int kKeep = 0;
    static constexpr int kDeletedForEverybody = 1;
    static constexpr int kLeft = 2;

    ProjectDeletion() = delete;

    // `username`: the signed-in user's; `ownerCount`: the project's members as last loaded.
    static bool isAdministrator(const TODOList& project, const QString& username, int ownerCount);
    // Asks the user; the state to give the project (kKeep: leave it alone).
    static int userConfirmsProjectDeletion(AlertPresenter& alerts, const TODOList& project, const QString& username,
                                           int ownerCount);
    // The delete command's title for a project: "Leave project" for a project of someone else's
    // with several members, "Delete project" otherwise.
    static QString deleteCommandTitle(const TODOList* project, const QString& username, int ownerCount);
};
