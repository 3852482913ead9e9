#include "platform/MemoryCalendarStore.h"
#include "support/CalendarStoreContract.h"

#include <cstdlib>

INSTANTIATE_TEST_SUITE_P(Memory, CalendarStoreContract,
                         ::testing::Values(CalendarStoreFactory{"in-memory store", [] {
                             return std::unique_ptr<CalendarStore>(new MemoryCalendarStore);
                         }}));

// Without a session bus there is no calendar service to reach: calendar sync is unavailable and
// the reason says why, at once.
TEST(SystemCalendarStoreTest, WithoutTheCalendarServiceTheStoreIsUnavailableWithAReason)
{
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quexel-test-bus", 1);
    QString error;
    EXPECT_FALSE(CalendarStore::openSystemStore(&error));
    EXPECT_FALSE(error.isEmpty());
}
