#pragma once

#include <QHashFunctions>

#include <cstddef>
#include <vector>

class ManagedObject;

// One object per 64-bit number, in a single flat array probed linearly: a look-up reads one
// slot in a contiguous block, where a node-based hash reads a bucket and then an entry kept
// elsewhere on the heap. The numbers are hashed with the process's random seed, as QHash does,
// so numbers chosen by a peer cannot pile up in one run of slots.
class ObjectsByNumber
{
public:
    ObjectsByNumber();

    // The object of `number`, or nullptr.
    ManagedObject* value(qint64 number) const
    {
        return m_slots.empty() ? nullptr : m_slots[probe(number)].object;
    }
    // Gives `number` to `object` (not null) unless the number has an object already; false then.
    bool insert(qint64 number, ManagedObject* object);
    // Takes `number` out; false when it had no object.
    bool remove(qint64 number);
    void reserve(std::size_t count);
    std::size_t size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

private:
    struct Slot
    {
        qint64 number = 0;
        ManagedObject* object = nullptr; // nullptr: a free slot
    };
    std::size_t home(qint64 number) const { return qHash(number, m_seed) & m_mask; }
    // The slot that holds `number`, or the free slot where the probe ended.
    std::size_t probe(qint64 number) const
    {
        std::size_t slot = home(number);
        while (m_slots[slot].object && m_slots[slot].number != number)
            slot = (slot + 1) & m_mask;
        return slot;
    }
    void rehash(std::size_t slotCount);

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_size = 0;
    std::size_t m_seed = 0;
};
