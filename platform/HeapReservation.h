#pragma once

#include <QtGlobal>

// Room in the process's heap for a load that makes a great many small allocations at once, such
// as the store's objects at the program's start. In a fresh process every 4 KiB page such a load
// first touches is a page fault of its own, and on a virtual machine those faults cost as much as
// the load's own work. While a reservation lives, the heap grows in one step by the bytes asked
// for, in transparent huge pages where the system gives them on request, so the load faults a few
// dozen times instead of some twenty thousand. Elsewhere than with the GNU C library it does
// nothing.
class HeapReservation
{
public:
    explicit HeapReservation(qint64 bytes);
    // The heap grows as usual again; what the load left unused goes back to the system.
    ~HeapReservation();

    HeapReservation(const HeapReservation&) = delete;
    HeapReservation& operator=(const HeapReservation&) = delete;

private:
    bool m_padded = false;
};
