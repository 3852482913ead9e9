/*
 * Looks the setting up on each call; one made only of spaces counts as none.
 */
#include "model/SupportAddress.h"

#include "platform/UserDefaults.h"

QString SupportAddress::current()
{
    const QString configured =
        UserDefaults::standardUserDefaults().stringValue(QStringLiteral("kSupportEmail")).trimmed();
    return configured.isEmpty() ? kBuiltIn : configured;
}
