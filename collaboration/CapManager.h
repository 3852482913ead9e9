#pragma once

#include <QMetaObject>
#include <QString>

#include <functional>

class QObject;
class UserDefaults;

// Whether a capability of the account is on. The only one is "CollaborationCap", which follows
// the server's collaboration switch as the REST client keeps it in the user defaults.
class CapManager
{
public:
    static const QString kCollaborationCap; // "CollaborationCap"

    explicit CapManager(UserDefaults& defaults) : m_defaults(defaults) {}
    static CapManager& sharedInstance();

    // False for every other name; for collaboration the default "collaboration_enabled", true
    // while it is absent.
    bool hasCapability(const QString& name) const;

    // Runs `changed` each time collaboration turns on or off, for as long as `receiver` lives. The
    // switch arrives with the account's settings some time after the start, and the server may
    // turn it either way while the program runs: what shows the team's features follows it here.
    QMetaObject::Connection whenCollaborationChanges(QObject* receiver, std::function<void()> changed) const;

private:
    UserDefaults& m_defaults;
};
