/*
 * Runs the shared calendar store contract against the desktop's calendar service, with
 * openDesktopStore as the factory.
 */
#include "platform/CalendarStore.h"
#include "support/CalendarStoreContract.h"

namespace {

std::unique_ptr<CalendarStore> openDesktopStore()
{
    QString error;
    std::unique_ptr<CalendarStore> store = CalendarStore::openSystemStore(&error);
    // A failed opening is recorded, yet the null store is still returned.
    EXPECT_TRUE(store) << "The calendar service is installed but cannot be reached: " << error.toStdString();
    return store;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Desktop, CalendarStoreContract,
                         ::testing::Values(CalendarStoreFactory{"the desktop's calendar service", &openDesktopStore}));
