/*
 * Runs the shared CalendarStoreContract suite against a MemoryCalendarStore made by a factory.
 */
#include "platform/MemoryCalendarStore.h"
#include "support/CalendarStoreContract.h"

INSTANTIATE_TEST_SUITE_P(Memory, CalendarStoreContract,
                         ::testing::Values([] { return std::unique_ptr<CalendarStore>(new MemoryCalendarStore); }));
