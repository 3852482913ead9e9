#pragma once

#include "platform/ManagedObject.h"

#include <bit>
#include <cstring>
#include <optional>

// One object's numbers spread out by slot, copied from its number record in one pass. A reader of
// many numbers of the same object (the transfer envelope reads some twenty of every item) then
// reads each as one load, where a read through the object looks up the attribute, counts the
// numbers held before its slot and checks its type, out of line, once per number.
class NumbersBySlot
{
public:
    explicit NumbersBySlot(const ManagedObject& object)
        : m_attributes(object.entity().attributes().data()), m_present(object.numberRecord().present)
    {
        const qint64* bits = object.numberRecord().bits;
        for (quint64 rest = m_present; rest != 0; rest &= rest - 1)
            m_bits[std::countr_zero(rest)] = *bits++;
    }

    bool has(int attribute) const { return (m_present >> m_attributes[attribute].slot) & 1; }
    // A number attribute's value as ManagedObject::integerAt reads it: 0 when absent.
    qint64 integerAt(int attribute) const
    {
        const AttributeDescription& description = m_attributes[attribute];
        if (!((m_present >> description.slot) & 1))
            return 0;
        const qint64 bits = m_bits[description.slot];
        return description.holdsDoubleBits() ? qint64(asDouble(bits)) : bits;
    }
    // A number attribute's value as ManagedObject::doubleAt reads it, or nothing when absent.
    std::optional<double> doubleAt(int attribute) const
    {
        const AttributeDescription& description = m_attributes[attribute];
        if (!((m_present >> description.slot) & 1))
            return std::nullopt;
        const qint64 bits = m_bits[description.slot];
        return description.holdsDoubleBits() ? asDouble(bits) : double(bits);
    }

private:
    static double asDouble(qint64 bits)
    {
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    const AttributeDescription* m_attributes;
    quint64 m_present;
    qint64 m_bits[64]; // only the present slots are written, and only they are read
};
