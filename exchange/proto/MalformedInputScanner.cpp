#include "exchange/proto/MalformedInputScanner.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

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

struct MessageShape;

// What the walk needs of a declared field, read from its descriptor once per process: an
// envelope of a whole store holds millions of fields, and asking the descriptor each time was
// most of the walk's work.
struct FieldShape
{
    enum Kind : uint8_t { Other, Text, Message };
    int wireType = -1; // -1: no field of that number is declared
    Kind kind = Other;
    const MessageShape* message = nullptr; // the schema of a declared embedded message
};

// A message type's declared fields by number: numbers up to kDirectNumbers are found by
// index, the few above it (a list field numbered 10000) by a search.
struct MessageShape
{
    static constexpr uint32_t kDirectNumbers = 256;
    std::vector<FieldShape> direct;
    std::vector<std::pair<uint32_t, FieldShape>> higher; // ordered by number

    const FieldShape* find(uint32_t number) const
    {
        if (number < direct.size())
            return &direct[number];
        const auto found = std::lower_bound(higher.begin(), higher.end(), number,
                                            [](const auto& entry, uint32_t n) { return entry.first < n; });
        return found != higher.end() && found->first == number ? &found->second : nullptr;
    }
};

// The shapes of every message type met so far. A shape never changes once made, so a walk reads
// it without the lock; the lock guards only the making.
class MessageShapes
{
public:
    static const MessageShape* of(const Descriptor* type)
    {
        if (!type)
            return nullptr;
        static MessageShapes shapes;
        const std::lock_guard lock(shapes.m_mutex);
        return shapes.make(type);
    }

private:
    const MessageShape* make(const Descriptor* type)
    {
        auto& slot = m_shapes[type];
        if (slot)
            return slot.get();
        slot = std::make_unique<MessageShape>();
        MessageShape* shape = slot.get(); // in the table before its fields, for a type that holds itself
        uint32_t directCount = 0;
        for (int f = 0; f < type->field_count(); ++f)
            if (uint32_t(type->field(f)->number()) < MessageShape::kDirectNumbers)
                directCount = std::max(directCount, uint32_t(type->field(f)->number()) + 1);
        shape->direct.resize(directCount);
        for (int f = 0; f < type->field_count(); ++f) {
            const FieldDescriptor* field = type->field(f);
            FieldShape fieldShape;
            fieldShape.wireType = declaredWireType(field);
            if (field->type() == FieldDescriptor::TYPE_STRING)
                fieldShape.kind = FieldShape::Text;
            else if (field->type() == FieldDescriptor::TYPE_MESSAGE) {
                fieldShape.kind = FieldShape::Message;
                fieldShape.message = make(field->message_type());
            }
            const auto number = uint32_t(field->number());
            if (number < MessageShape::kDirectNumbers)
                shape->direct[number] = fieldShape;
            else
                shape->higher.emplace_back(number, fieldShape);
        }
        std::sort(shape->higher.begin(), shape->higher.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        return shape;
    }

    std::mutex m_mutex;
    std::unordered_map<const Descriptor*, std::unique_ptr<MessageShape>> m_shapes;
};

class Scanner
{
public:
    explicit Scanner(const char* begin) : m_pos(begin) {}

    // Walks fields up to `end`. A group (endGroupNumber > 0) ends at its own end tag; a message
    // ends exactly at `end`.
    void scanMessage(const char* end, const MessageShape* type, int depth, uint32_t endGroupNumber)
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
            const FieldShape* field = type ? type->find(number) : nullptr;
            if (field && field->wireType != wireType)
                field = nullptr; // not declared, or declared with another wire type: an unknown field
            if (!field)
                m_unknownField = true;
            switch (wireType) {
            case Varint:
                skipVarint(end);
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
                if (field && field->kind == FieldShape::Message) {
                    enterLevel(depth);
                    scanMessage(m_pos + length, field->message, depth + 1, 0);
                } else {
                    if (field && field->kind == FieldShape::Text && !m_invalidText)
                        m_invalidText = !isAscii(m_pos, length) && !QByteArrayView(m_pos, qsizetype(length)).isValidUtf8();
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
        // Most tags and small numbers take one or two bytes.
        if (m_pos < end && uint8_t(m_pos[0]) < 0x80)
            return uint8_t(*m_pos++);
        if (end - m_pos >= 2 && uint8_t(m_pos[1]) < 0x80) {
            const uint64_t value = (uint8_t(m_pos[0]) & 0x7fu) | (uint64_t(uint8_t(m_pos[1])) << 7);
            m_pos += 2;
            return value;
        }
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

    // The same checks as readVarint, without the value.
    void skipVarint(const char* end)
    {
        for (int i = 0; i < 10; ++i) {
            if (m_pos >= end)
                throw Fault{"truncatedMessage"};
            if (uint8_t(*m_pos++) < 0x80)
                return;
        }
        throw Fault{"malformedVarint"};
    }

    // Most texts are plain ASCII, which is valid UTF-8: told apart eight bytes at a time before
    // the full check.
    static bool isAscii(const char* text, uint64_t length)
    {
        uint64_t bits = 0;
        for (; length >= 8; text += 8, length -= 8) {
            uint64_t word;
            std::memcpy(&word, text, 8);
            bits |= word;
        }
        for (; length > 0; ++text, --length)
            bits |= uint8_t(*text);
        return (bits & 0x8080808080808080ULL) == 0;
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
        scanner.scanMessage(bytes.data() + bytes.size(), MessageShapes::of(type), 0, 0);
        if (invalidText)
            *invalidText = scanner.sawInvalidText();
        if (unknownField)
            *unknownField = scanner.sawUnknownField();
        return std::nullopt;
    } catch (const Fault& fault) {
        return QString::fromLatin1(fault.reason);
    }
}
