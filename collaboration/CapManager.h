#pragma once

#include <QString>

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

private:
    UserDefaults& m_defaults;
};
