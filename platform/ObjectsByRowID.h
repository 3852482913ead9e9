#pragma once

#include <QHash>

#include <cstddef>
#include <vector>

class ManagedObject;

// The objects of one entity by their row number. A store hands out row numbers one after the
// other from 1, so the numbers are the places of an array: a load fills it in order, and a look-up
// reads one slot, where a hash would scatter its writes and reads over a table several times
// larger. A number far beyond the others (a file written elsewhere, a gap after many deletions) is
// kept in a hash instead, so the array never grows past a few times the number of objects.
class ObjectsByRowID
{
public:
    // The object of `row`, or nullptr.
    ManagedObject* value(qint64 row) const
    {
        if (row >= 0 && std::size_t(row) < m_slots.size())
            return m_slots[std::size_t(row)];
        return m_far.isEmpty() ? nullptr : m_far.value(row);
    }
    // Gives `row` to `object` (not null), in place of an object it had.
    void insert(qint64 row, ManagedObject* object);
    // Takes `row` out; false when it had no object.
    bool remove(qint64 row);
    std::size_t size() const { return m_inSlots + std::size_t(m_far.size()); }

private:
    // Every row below the array's size has its place in the array, never in the hash.
    std::vector<ManagedObject*> m_slots;
    std::size_t m_inSlots = 0;
    QHash<qint64, ManagedObject*> m_far;
};
