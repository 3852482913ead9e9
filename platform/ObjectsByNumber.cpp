#include "platform/ObjectsByNumber.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {
constexpr std::size_t kFirstSlotCount = 16;

// Slots kept for `count` numbers: at most half of them in use, so that probes stay short.
std::size_t slotCountFor(std::size_t count)
{
    return std::bit_ceil(std::max(kFirstSlotCount, count * 2));
}
} // namespace

ObjectsByNumber::ObjectsByNumber() : m_seed(QHashSeed::globalSeed())
{
}

bool ObjectsByNumber::insert(qint64 number, ManagedObject* object)
{
    Q_ASSERT(object);
    if ((m_size + 1) * 2 > m_slots.size())
        rehash(slotCountFor(m_size + 1));
    Slot& slot = m_slots[probe(number)];
    if (slot.object)
        return false;
    slot = {number, object};
    ++m_size;
    return true;
}

bool ObjectsByNumber::remove(qint64 number)
{
    if (m_slots.empty())
        return false;
    std::size_t hole = probe(number);
    if (!m_slots[hole].object)
        return false;
    // Moves back every later slot of the run that may sit in the hole, so that no probe stops
    // early at a free slot that used to be taken.
    for (std::size_t next = (hole + 1) & m_mask; m_slots[next].object; next = (next + 1) & m_mask) {
        const std::size_t wanted = home(m_slots[next].number);
        // `next` stays where it is when its home lies in the part of the run (hole, next].
        const bool homeAfterHole = hole <= next ? (wanted > hole && wanted <= next) : (wanted > hole || wanted <= next);
        if (!homeAfterHole) {
            m_slots[hole] = m_slots[next];
            hole = next;
        }
    }
    m_slots[hole] = Slot();
    --m_size;
    return true;
}

void ObjectsByNumber::reserve(std::size_t count)
{
    if (slotCountFor(count) > m_slots.size())
        rehash(slotCountFor(count));
}

void ObjectsByNumber::rehash(std::size_t slotCount)
{
    const std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(slotCount));
    m_mask = slotCount - 1;
    for (const Slot& slot : old)
        if (slot.object)
            m_slots[probe(slot.number)] = slot;
}
