/*
 * Logs that no mail client runs and returns no text.
 */
#include "exchange/NoMailClientBridge.h"

#include <QDebug>

std::optional<QString> NoMailClientBridge::messageBody(const QString&)
{
    qInfo() << "Mail app is not running; no messages to select";
    return std::nullopt;
}
