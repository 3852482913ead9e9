/*
 * Manages the block that the inline writes fill, and the lengths that stand before texts and
 * nested messages. beginMessage leaves a gap, the caller writes the body, and endMessage fills the
 * gap through placeLength. Nested messages must be ended innermost first, because a body's length
 * is measured up to m_used. Positions are kept as offsets, since grow may move the block and make
 * earlier pointers into it invalid.
 */
#include "exchange/proto/WireWriter.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr qsizetype kFirstRoom = 64 * 1024;

int varintSize(uint64_t value)
{
    // Each byte carries seven bits: 127 takes one byte, 128 two and 16384 three.
    int bytes = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++bytes;
    }
    return bytes;
}

} // namespace

WireWriter::WireWriter(qsizetype expectedBytes)
    : m_bytes(std::max(expectedBytes, kFirstRoom), Qt::Uninitialized), m_data(m_bytes.data()), m_room(m_bytes.size())
{
}

void WireWriter::grow(qsizetype bytes)
{
    // After take the room is zero, and doubling zero would never reach the wanted size, hence the
    // lower bound.
    qsizetype room = std::max(m_room * 2, kFirstRoom);
    while (room - m_used < bytes)
        room *= 2;
    m_bytes.resize(room);
    m_data = m_bytes.data();
    m_room = room;
}

char* WireWriter::putText(char* at, int field, const QString& value, QStringEncoder& encoder)
{
    const qsizetype units = value.size();
    char* const lengthAt = putTag(at, field, LengthDelimited);
    // An ASCII text has a byte per unit, so its length is known before its body.
    char* body = putVarint(lengthAt, uint64_t(units));
    if (putAscii(body, reinterpret_cast<const char16_t*>(value.constData()), units))
        return body + units;
    // Room for the longest length the text can take (three bytes per UTF-16 unit); the body moves
    // back when its length takes fewer.
    const int reserved = varintSize(uint64_t(units * 3));
    body = lengthAt + reserved;
    const qsizetype length = encoder.appendToBuffer(body, value) - body;
    // Fifty units of two bytes each reserve two length bytes for a possible 150, but the real 100
    // needs one, so the body moves back by one.
    const int needed = varintSize(uint64_t(length));
    if (needed != reserved)
        std::memmove(lengthAt + needed, body, size_t(length));
    return putVarint(lengthAt, uint64_t(length)) + length;
}

WireWriter::NestedMessage WireWriter::beginMessage(int field, int expectedLengthBytes)
{
    reserve(kMaxTagBytes + expectedLengthBytes);
    m_used = putTag(m_data + m_used, field, LengthDelimited) - m_data;
    const NestedMessage message{m_used, expectedLengthBytes};
    m_used += expectedLengthBytes;
    return message;
}

void WireWriter::endMessage(NestedMessage message)
{
    placeLength(message.lengthAt, message.reserved, m_used - message.lengthAt - message.reserved);
}

void WireWriter::placeLength(qsizetype lengthAt, int reserved, qsizetype length)
{
    const int needed = varintSize(uint64_t(length));
    if (needed != reserved) {
        // With m_used back at the body's start, reserving length + needed covers the shifted body.
        // A grow here still keeps the body's bytes, because the array's size is the whole room.
        m_used = lengthAt + reserved;
        reserve(length + needed);
        std::memmove(m_data + lengthAt + needed, m_data + lengthAt + reserved, size_t(length));
    }
    putVarint(m_data + lengthAt, uint64_t(length));
    m_used = lengthAt + needed + length;
}

QByteArray WireWriter::take()
{
    m_bytes.truncate(m_used);
    m_bytes.squeeze();
    m_data = nullptr;
    m_room = 0;
    m_used = 0;
    return std::exchange(m_bytes, QByteArray());
}
