#include "platform/ObjectsByRowID.h"

#include <algorithm>

namespace {
// Rows up to this far beyond twice the number of objects still go into the array.
constexpr std::size_t kSlack = 1024;
} // namespace

void ObjectsByRowID::insert(qint64 row, ManagedObject* object)
{
    Q_ASSERT(object);
    if (row >= 0 && std::size_t(row) >= m_slots.size() && std::size_t(row) < 2 * (size() + 1) + kSlack) {
        const std::size_t grown = std::max(std::size_t(row) + 1, m_slots.size() + m_slots.size() / 2);
        m_slots.reserve(grown); // no more room than that: a plain resize would double it
        m_slots.resize(grown, nullptr);
        // Rows of the hash that the array now covers move into it.
        for (auto far = m_far.begin(); far != m_far.end();) {
            if (far.key() >= 0 && std::size_t(far.key()) < grown) {
                m_slots[std::size_t(far.key())] = far.value();
                ++m_inSlots;
                far = m_far.erase(far);
            } else {
                ++far;
            }
        }
    }
    if (row >= 0 && std::size_t(row) < m_slots.size()) {
        ManagedObject*& slot = m_slots[std::size_t(row)];
        m_inSlots += slot ? 0 : 1;
        slot = object;
    } else {
        m_far.insert(row, object);
    }
}

bool ObjectsByRowID::remove(qint64 row)
{
    if (row >= 0 && std::size_t(row) < m_slots.size()) {
        ManagedObject*& slot = m_slots[std::size_t(row)];
        if (!slot)
            return false;
        slot = nullptr;
        --m_inSlots;
        return true;
    }
    return m_far.remove(row);
}
