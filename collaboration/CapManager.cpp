#include "collaboration/CapManager.h"

#include "platform/UserDefaults.h"
#include "sync/QXRestManager.h"

const QString CapManager::kCollaborationCap = QStringLiteral("CollaborationCap");

CapManager& CapManager::sharedInstance()
{
    static CapManager shared(UserDefaults::standardUserDefaults());
    return shared;
}

bool CapManager::hasCapability(const QString& name) const
{
    if (name != kCollaborationCap)
        return false;
    const QString key = QXRestManager::kCollaborationEnabledKey;
    return !m_defaults.contains(key) || m_defaults.boolValue(key);
}
