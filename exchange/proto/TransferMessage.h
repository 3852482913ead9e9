#pragma once

#include "exchange/proto/ProtobufLog.h"
#include "exchange/proto/TransferDictionary.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>

// What every transfer message offers. A message is built once by its builder and never changes
// afterwards, so copies share it, and a message held inside another (a project's item, an item's
// reminder) is handed out as a view that keeps its holder alive.
//
// Fields are read through the generated class: `item->has_duedate()`, `item->duedate()`,
// `item->tags()`; an absent field reads as its default.
template <class Derived, class WireMessage, class Builder>
class TransferMessage
{
public:
    using Wire = WireMessage;

    // Takes over a finished message (what builders hand out).
    explicit TransferMessage(std::shared_ptr<const Wire> message) : m_message(std::move(message)) {}

    // The shared empty message of the type.
    static Derived defaultInstance() { return Derived(); }
    static Builder builder() { return Builder(); }
    static Builder builderWithPrototype(const Derived& prototype) { return Builder(prototype); }

    // Decodes a whole byte string. Throws TransferMessageError: "InvalidProtocolBuffer" for
    // malformed bytes, "UninitializedMessage" when a required field is missing anywhere inside.
    static Derived parseFromData(QByteArrayView bytes) { return Builder().mergeFromData(bytes).build(); }

    Builder toBuilder() const { return Builder(static_cast<const Derived&>(*this)); }

    const Wire& operator*() const { return *m_message; }
    const Wire* operator->() const { return m_message.get(); }

    // Every required field present, in this message and in every message it holds.
    bool isInitialized() const { return m_message->IsInitialized(); }

    qsizetype serializedSize() const { return qsizetype(m_message->ByteSizeLong()); }

    // The encoding, written in one pass into a buffer of its final size.
    QByteArray data() const
    {
        QByteArray bytes(serializedSize(), Qt::Uninitialized);
        const ProtobufLog::Batch writing("writing");
        m_message->SerializeWithCachedSizesToArray(reinterpret_cast<uint8_t*>(bytes.data()));
        return bytes;
    }

    // One line per present field, for logging.
    QString description() const { return QString::fromStdString(m_message->DebugString()); }

    // The present fields by name, lists as arrays and held messages as maps, for logging.
    QVariantMap dictionary() const { return TransferDictionary::of(*m_message); }

    // Same fields with the same presence and values, same list elements in the same order and the
    // same unknown fields. Unknown fields are kept in writing order, so equal messages encode alike.
    friend bool operator==(const Derived& a, const Derived& b)
    {
        return &*a == &*b || a.data() == b.data();
    }
    // Consistent with ==: equal messages encode alike.
    friend size_t qHash(const Derived& message, size_t seed = 0) { return qHash(message.data(), seed); }

protected:
    TransferMessage() : m_message(&Wire::default_instance(), [](const Wire*) {}) {}

    // A message held by this one, sharing this one's lifetime.
    template <class Part>
    Part part(const typename Part::Wire& held) const
    {
        return Part(std::shared_ptr<const typename Part::Wire>(m_message, &held));
    }

    // An element of a list of messages; an index outside the list is a range error.
    template <class Part, class List>
    Part partAtIndex(const List& list, int index) const
    {
        if (index < 0 || index >= list.size())
            throw std::out_of_range("transfer message list index out of range");
        return part<Part>(list.Get(index));
    }

private:
    std::shared_ptr<const Wire> m_message;
};
