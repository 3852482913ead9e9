#pragma once

#include "exchange/proto/InvalidUtf8Strings.h"
#include "exchange/proto/MalformedInputScanner.h"
#include "exchange/proto/ProtobufLog.h"
#include "exchange/proto/TransferMessageError.h"
#include "exchange/proto/UnknownFieldOrder.h"

#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <QByteArrayView>

#include <limits>
#include <memory>
#include <utility>

// What every builder of a transfer message offers. A builder owns one message under
// construction; `build` hands it over and leaves the builder with a new empty message.
//
// Fields are set through the generated class: `builder->set_duedate(...)`,
// `builder->clear_duedate()`, `builder->add_tags(...)`. Setting a field marks it present even when
// the value is the default.
template <class Derived, class Message>
class TransferMessageBuilder
{
public:
    using Wire = typename Message::Wire;

    TransferMessageBuilder() : m_message(std::make_unique<Wire>()) {}
    // Starts as a copy of the given message, unknown fields included.
    explicit TransferMessageBuilder(const Message& prototype)
        : m_message(std::make_unique<Wire>(*prototype)), m_unknownFieldsInOrder(false)
    {
    }
    TransferMessageBuilder(const TransferMessageBuilder& other)
        : m_message(std::make_unique<Wire>(*other.m_message)), m_unknownFieldsInOrder(other.m_unknownFieldsInOrder)
    {
    }
    TransferMessageBuilder& operator=(const TransferMessageBuilder& other)
    {
        m_message = std::make_unique<Wire>(*other.m_message);
        m_unknownFieldsInOrder = other.m_unknownFieldsInOrder;
        return *this;
    }
    TransferMessageBuilder(TransferMessageBuilder&&) noexcept = default;
    TransferMessageBuilder& operator=(TransferMessageBuilder&&) noexcept = default;

    // Whoever changes the message directly may give it unknown fields in any order.
    Wire& operator*()
    {
        m_unknownFieldsInOrder = false;
        return *m_message;
    }
    Wire* operator->()
    {
        m_unknownFieldsInOrder = false;
        return m_message.get();
    }
    const Wire& operator*() const { return *m_message; }
    const Wire* operator->() const { return m_message.get(); }

    static Message defaultInstance() { return Message::defaultInstance(); }

    // Present singular fields of the other message overwrite, lists are appended, an embedded
    // message is merged field by field, unknown fields are appended.
    Derived& mergeFrom(const Message& other)
    {
        m_message->MergeFrom(*other);
        m_unknownFieldsInOrder = false;
        return self();
    }

    // Merges an encoding read from bytes. A later singular field replaces an earlier one, lists
    // append, a second reminder merges into the first. Throws "InvalidProtocolBuffer" with the
    // reason of the first fault; on failure the builder is left as it was.
    Derived& mergeFromData(QByteArrayView bytes)
    {
        bool invalidText = false;
        bool unknownField = false;
        if (auto fault = MalformedInputScanner::fault(bytes, Wire::descriptor(), &invalidText, &unknownField))
            throw TransferMessageError::invalidProtocolBuffer(*fault);
        if (bytes.size() > std::numeric_limits<int>::max())
            throw TransferMessageError::invalidProtocolBuffer(QString());
        auto merged = std::make_unique<Wire>(*m_message);
        const ProtobufLog::Batch reading("reading");
        google::protobuf::io::ArrayInputStream input(bytes.data(), int(bytes.size()));
        if (!merged->MergePartialFromBoundedZeroCopyStream(&input, int(bytes.size())))
            throw TransferMessageError::invalidProtocolBuffer(QString());
        // The look for invalid texts walks the whole message by reflection: only when the bytes
        // brought one, or the message held texts before.
        if (invalidText || m_message->ByteSizeLong() != 0)
            InvalidUtf8Strings::blank(*merged);
        m_message = std::move(merged);
        if (unknownField)
            m_unknownFieldsInOrder = false;
        return self();
    }

    // Hands the message over after the required-field check; throws "UninitializedMessage" (and
    // keeps the message) when a required field is missing anywhere inside.
    Message build()
    {
        checkInitialized();
        return buildPartial();
    }

    // Hands the message over without the check.
    Message buildPartial() { return Message(std::shared_ptr<const Wire>(takeMessage())); }

    // As build(), the message handed over as the caller's own rather than shared: a reader of a
    // large message can let go of each part once read (a merge of a whole envelope), so what it
    // makes from the next parts takes that memory instead of new memory.
    std::unique_ptr<Wire> buildOwned()
    {
        checkInitialized();
        return takeMessage();
    }

    Derived& clear()
    {
        m_message = std::make_unique<Wire>();
        m_unknownFieldsInOrder = true;
        return self();
    }

    Derived clone() const { return self(); }

protected:
    Derived& self() { return static_cast<Derived&>(*this); }
    const Derived& self() const { return static_cast<const Derived&>(*this); }

private:
    void checkInitialized() const
    {
        if (!m_message->IsInitialized())
            throw TransferMessageError::uninitializedMessage();
    }

    // The message, its unknown fields in order, leaving a new empty one in its place.
    std::unique_ptr<Wire> takeMessage()
    {
        // Putting them in order walks every message inside: only when some may be out of order.
        if (!m_unknownFieldsInOrder)
            UnknownFieldOrder::apply(*m_message);
        m_unknownFieldsInOrder = true;
        return std::exchange(m_message, std::make_unique<Wire>());
    }

    std::unique_ptr<Wire> m_message;
    // No unknown field of the message is out of the order they are written in (an empty message,
    // or one read only from bytes that held none).
    bool m_unknownFieldsInOrder = true;
};
