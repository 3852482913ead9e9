#pragma once

#include "platform/EntityDescription.h"

#include <QString>
#include <QtGlobal>

#include <cstring>
#include <new>
#include <optional>

// The values of one object, gathered by attribute and handed to it in one step
// (ManagedObject::fill). Each attribute given here is set to its value, or cleared when given
// none; the object keeps what it holds in the others. A reader of records from outside gathers an
// object's forty values here, so that an object made for them takes them as part of its
// insertion instead of as forty edits, each with its own bookkeeping.
class ObjectValues
{
public:
    explicit ObjectValues(const EntityDescription& entity) : m_entity(&entity) {}
    ~ObjectValues();
    ObjectValues(const ObjectValues&) = delete;
    ObjectValues& operator=(const ObjectValues&) = delete;

    const EntityDescription& entity() const { return *m_entity; }

    // As the object's setters of the same names take them: nothing clears; a date attribute takes
    // its seconds since 1970 as a double.
    void setInteger(int attribute, std::optional<qint64> value)
    {
        const AttributeDescription& description = m_entity->attribute(attribute);
        if (value && description.holdsDoubleBits())
            giveNumber(description, attribute, doubleBits(double(*value)));
        else
            giveNumber(description, attribute, value);
    }
    void setDouble(int attribute, std::optional<double> value)
    {
        const AttributeDescription& description = m_entity->attribute(attribute);
        if (!value)
            giveNumber(description, attribute, std::nullopt);
        else
            giveNumber(description, attribute, description.holdsDoubleBits() ? doubleBits(*value) : qint64(*value));
    }
    void setBool(int attribute, std::optional<bool> value)
    {
        setInteger(attribute, value ? std::optional<qint64>(*value ? 1 : 0) : std::nullopt);
    }
    // A null text clears.
    void setText(int attribute, QString text);

private:
    friend class ManagedObject;
    // An entity has at most this many slots of each kind: their presence is one bit of a mask.
    static constexpr int kSlots = 64;

    static qint64 doubleBits(double value)
    {
        qint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    void giveNumber(const AttributeDescription& description, int attribute, std::optional<qint64> bits)
    {
        Q_ASSERT(description.storage() == ValueStorage::Number);
        const quint64 bit = quint64(1) << description.slot;
        m_numbersGiven |= bit;
        m_numberAttributes[description.slot] = qint16(attribute);
        if (bits) {
            m_numbersPresent |= bit;
            m_numbers[description.slot] = *bits;
        } else {
            m_numbersPresent &= ~bit;
        }
    }
    QString* texts() { return std::launder(reinterpret_cast<QString*>(m_textStorage)); }

    const EntityDescription* m_entity;
    quint64 m_numbersGiven = 0;
    quint64 m_numbersPresent = 0; // the given numbers that have a value
    quint64 m_textsGiven = 0;     // a given text that is null clears
    // By slot, and read only where given: the numbers, and the attribute each slot was given as.
    qint64 m_numbers[kSlots];
    qint16 m_numberAttributes[kSlots];
    qint16 m_textAttributes[kSlots];
    // Texts by slot, made only where given: making and ending sixty-four texts for every object
    // would cost more than the twenty it holds.
    alignas(QString) unsigned char m_textStorage[kSlots * sizeof(QString)];
};
