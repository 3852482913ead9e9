#include "platform/CalendarStore.h"

#ifdef QUEXEL_HAVE_EDS
#include "platform/eds/EdsCalendarStore.h"
#endif

std::unique_ptr<CalendarStore> CalendarStore::openSystemStore(QString* error)
{
#ifdef QUEXEL_HAVE_EDS
    return EdsCalendarStore::open(error);
#else
    if (error)
        *error = QStringLiteral("This build of Quexel cannot reach the desktop's calendars");
    return nullptr;
#endif
}
