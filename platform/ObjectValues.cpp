/*
 * Makes and ends texts in raw storage, where m_textsGiven marks the slots holding a live QString.
 */
#include "platform/ObjectValues.h"

#include <bit>
#include <new>

ObjectValues::~ObjectValues()
{
    // Each step drops the lowest set bit: binary 1010 ends slots 1, then 3.
    for (quint64 given = m_textsGiven; given != 0; given &= given - 1)
        texts()[std::countr_zero(given)].~QString();
}

void ObjectValues::setText(int attribute, QString text)
{
    const AttributeDescription& description = m_entity->attribute(attribute);
    Q_ASSERT(description.storage() == ValueStorage::Text);
    const quint64 bit = quint64(1) << description.slot;
    m_textAttributes[description.slot] = qint16(attribute);
    if (m_textsGiven & bit) {
        texts()[description.slot] = std::move(text);
        return;
    }
    // Raw bytes until now: assigning here would read a QString never made.
    new (&texts()[description.slot]) QString(std::move(text));
    m_textsGiven |= bit;
}
