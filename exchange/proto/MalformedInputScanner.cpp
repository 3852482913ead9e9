#include "exchange/proto/MalformedInputScanner.h"

#include <google/protobuf/descriptor.h>

#include <cstdint>
#include <limits>

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

enum WireType { Varint = 0, Fixed64 = 1, LengthDelimited = 2, StartGroup = 3, EndGroup = 4, Fixed32 = 5 };

// Thrown inside the walk only; fault() turns it into its result.
struct Fault
{
    const char* reason;
};

int declaredWireType(const FieldDescriptor* field)
{
    switch (field->type()) {
    case FieldDescriptor::TYPE_FIXED64:
    case FieldDescriptor::TYPE_SFIXED64:
    case FieldDescriptor::TYPE_DOUBLE:
        return Fixed64;
    case FieldDescriptor::TYPE_FIXED32:
    case FieldDescriptor::TYPE_SFIXED32:
    case FieldDescriptor::TYPE_FLOAT:
        return Fixed32;
    case FieldDescriptor::TYPE_STRING:
    case FieldDescriptor::TYPE_BYTES:
    case FieldDescriptor::TYPE_MESSAGE:
        return LengthDelimited;
    case FieldDescriptor::TYPE_GROUP:
        return StartGroup;
    default:
        return Varint;
    }
}

class Scanner
{
public:
    explicit Scanner(const char* begin) : m_pos(begin) {}

    // Walks fields up to `end`. A group (endGroupNumber > 0) ends at its own end tag; a message
    // ends exactly at `end`.
    void scanMessage(const char* end, const Descriptor* type, int depth, uint32_t endGroupNumber)
    {
        while (m_pos < end) {
            const char* tagStart = m_pos;
            // A tag is a 32-bit varint of at most five bytes (higher bits are dropped); a field
            // number of 0 is never valid.
            const auto tag = uint32_t(readVarint(end));
            if (m_pos - tagStart > 5 || (tag >> 3) == 0)
                throw Fault{"Invalid Tag"};
            const uint32_t number = tag >> 3;
            const int wireType = int(tag & 7);
            const FieldDescriptor* field = type ? type->FindFieldByNumber(int(number)) : nullptr;
            if (field && declaredWireType(field) != wireType)
                field = nullptr; // kept as an unknown field
            if (!field)
                m_unknownField = true;
            switch (wireType) {
            case Varint:
                readVarint(end);
                break;
            case Fixed64:
                skip(8, end);
                break;
            case Fixed32:
                skip(4, end);
                break;
            case LengthDelimited: {
                const uint64_t length = readLength(end);
                if (length > uint64_t(end - m_pos))
                    throw Fault{"truncatedMessage"};
                if (field && field->type() == FieldDescriptor::TYPE_MESSAGE) {
                    enterLevel(depth);
                    scanMessage(m_pos + length, field->message_type(), depth + 1, 0);
                } else {
                    if (field && field->type() == FieldDescriptor::TYPE_STRING && !m_invalidText)
                        m_invalidText = !QByteArrayView(m_pos, qsizetype(length)).isValidUtf8();
                    m_pos += length;
                }
                break;
            }
            case StartGroup:
                enterLevel(depth);
                scanMessage(end, nullptr, depth + 1, number);
                break;
            case EndGroup:
                if (endGroupNumber != number)
                    throw Fault{"Invalid End Tag"};
                return;
            default:
                throw Fault{""};
            }
        }
        if (endGroupNumber != 0)
            throw Fault{"Invalid End Tag"}; // the input ended inside the group
    }

    bool sawInvalidText() const { return m_invalidText; }
    bool sawUnknownField() const { return m_unknownField; }

private:
    uint64_t readVarint(const char* end)
    {
        uint64_t value = 0;
        for (int i = 0; i < 10; ++i) {
            if (m_pos >= end)
                throw Fault{"truncatedMessage"};
            const auto byte = uint8_t(*m_pos++);
            value |= uint64_t(byte & 0x7f) << (7 * i);
            if (byte < 0x80)
                return value;
        }
        throw Fault{"malformedVarint"};
    }

    uint64_t readLength(const char* end)
    {
        const char* start = m_pos;
        const uint64_t length = readVarint(end);
        if (length > uint64_t(std::numeric_limits<int32_t>::max()))
            throw Fault{"negativeSize"};
        // A length is a 32-bit varint: longer encodings are refused by the runtime.
        if (m_pos - start > 5)
            throw Fault{"malformedVarint"};
        return length;
    }

    void skip(int count, const char* end)
    {
        if (end - m_pos < count)
            throw Fault{"truncatedMessage"};
        m_pos += count;
    }

    static void enterLevel(int depth)
    {
        if (depth >= MalformedInputScanner::kRecursionLimit)
            throw Fault{"Recursion Limit Exceeded"};
    }

    const char* m_pos;
    bool m_invalidText = false;
    bool m_unknownField = false;
};

} // namespace

std::optional<QString> MalformedInputScanner::fault(QByteArrayView bytes, const Descriptor* type, bool* invalidText,
                                                    bool* unknownField)
{
    try {
        Scanner scanner(bytes.data());
        scanner.scanMessage(bytes.data() + bytes.size(), type, 0, 0);
        if (invalidText)
            *invalidText = scanner.sawInvalidText();
        if (unknownField)
            *unknownField = scanner.sawUnknownField();
        return std::nullopt;
    } catch (const Fault& fault) {
        return QString::fromLatin1(fault.reason);
    }
}
