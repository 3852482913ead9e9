#pragma once

#include "support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace shelltest {

// The message bus the program's desktop notifications reach. The program connects to the session
// bus once per process and keeps that connection (a later change of the bus address is not
// followed), so the bus outlives each test: a private one made for the process when nothing in it
// has spoken on the session bus yet (the service's name then never meets that of tests running
// beside it), else the session bus that the process already speaks on.
class NotificationBus : public ::testing::Environment
{
public:
    static QString address()
    {
        if (!s_private && !QDBusConnection(QStringLiteral("qt_default_session_bus")).isConnected()) {
            s_private = std::make_unique<testsupport::PrivateSessionBus>();
            // Ends with the test program, while its application object is still there.
            ::testing::AddGlobalTestEnvironment(new NotificationBus);
        }
        return s_private ? s_private->address() : qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    }
    void TearDown() override { s_private.reset(); }

private:
    static inline std::unique_ptr<testsupport::PrivateSessionBus> s_private;
};

} // namespace shelltest
