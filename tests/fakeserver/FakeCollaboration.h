#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>

namespace fakeserver {

// Who works with whom on the fake server, by e-mail (the users themselves live in the
// SessionRegistry): the collaborators of each account, the members (owners) of each project, the
// followers of each item, and the avatar pictures.
struct FakeCollaboration
{
    QHash<QString, QStringList> collaborators; // account e-mail -> collaborator e-mails, in reply order
    QHash<QString, QSet<QString>> teammates;   // account e-mail -> the collaborators of its team
    QHash<qint64, QStringList> owners;         // project "idd" -> member e-mails
    QHash<qint64, QStringList> followers;      // item "id" -> follower e-mails
    QHash<QString, QByteArray> avatars;        // e-mail -> PNG bytes of "/avatar/<e-mail>/"

    // Members of a project: the listed ones, else its creator when the project names one.
    QStringList ownersOf(qint64 projectId, const QString& creator) const
    {
        const QStringList listed = owners.value(projectId);
        return listed.isEmpty() && !creator.isEmpty() ? QStringList{creator} : listed;
    }
};

} // namespace fakeserver
