#pragma once

#include <QObject>

class AppDelegate;

// Puts collaboration into the program: the REST client's collaboration hooks (start, collaborator
// loads, sign-out) reach the collaboration manager and, after a reconnection, the main window, the account's company logo reaches its holder,
// user records show the avatar manager's pictures, and once the store is open the notification
// manager is made and hears every merge of the sync loops and of the full sync.
class CollaborationWiring : public QObject
{
    Q_OBJECT
public:
    explicit CollaborationWiring(AppDelegate& delegate);
    ~CollaborationWiring() override;

    // What signing out withdraws: the timers of dated items and every delivered notification.
    static void signedOut();
};
