#include "collaboration/CapManager.h"

#include "platform/UserDefaults.h"
#include "sync/QXRestManager.h"

namespace {

// The stored switch as the capability reads it: on while absent.
bool collaborationFrom(const QVariant& stored)
{
    return !stored.isValid() || stored.toBool();
}

} // namespace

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
    return collaborationFrom(m_defaults.value(QXRestManager::kCollaborationEnabledKey));
}

QMetaObject::Connection CapManager::whenCollaborationChanges(QObject* receiver, std::function<void()> changed) const
{
    // A value written again, or read back from the file as text, is no change of the capability.
    return QObject::connect(&m_defaults, &UserDefaults::valueChanged, receiver,
                            [changed = std::move(changed)](const QString& key, const QVariant& before, const QVariant& after) {
                                if (key == QXRestManager::kCollaborationEnabledKey
                                    && collaborationFrom(before) != collaborationFrom(after))
                                    changed();
                            });
}
