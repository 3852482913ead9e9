#pragma once

#include <QtGlobal>

// The readers log what they pass over; at thousands of inputs a second that is only noise.
inline void silenceLogging()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}
