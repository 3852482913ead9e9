#include "exchange/proto/WireWriter.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr qsizetype kFirstRoom = 64 * 1024;
constexpr int kMaxVarintBytes = 10;
constexpr int kMaxTagBytes = 5;

int varintSize(uint64_t value)
{
    int bytes = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++bytes;
    }
    return bytes;
}

char* writeVarint(char* out, uint64_t value)
{
    while (value >= 0x80) {
        *out++ = char(uint8_t(value) | 0x80);
        value >>= 7;
    }
    *out++ = char(value);
    return out;
}

} // namespace

WireWriter::WireWriter() : m_bytes(kFirstRoom, Qt::Uninitialized), m_data(m_bytes.data()), m_room(m_bytes.size()) {}

void WireWriter::grow(qsizetype bytes)
{
    qsizetype room = std::max(m_room * 2, kFirstRoom);
    while (room - m_used < bytes)
        room *= 2;
    m_bytes.resize(room);
    m_data = m_bytes.data();
    m_room = room;
}

void WireWriter::putLongVarint(uint64_t value)
{
    m_used = writeVarint(cursor(), value) - m_data;
}

void WireWriter::int64(int field, int64_t value)
{
    reserve(kMaxTagBytes + kMaxVarintBytes);
    putTag(field, Varint);
    putVarint(uint64_t(value));
}

void WireWriter::sint64(int field, int64_t value)
{
    reserve(kMaxTagBytes + kMaxVarintBytes);
    putTag(field, Varint);
    putVarint((uint64_t(value) << 1) ^ uint64_t(value >> 63));
}

void WireWriter::fixed64(int field, uint64_t value)
{
    reserve(kMaxTagBytes + 8);
    putTag(field, Fixed64);
    char* out = cursor();
    for (int i = 0; i < 8; ++i)
        out[i] = char(uint8_t(value >> (8 * i)));
    m_used += 8;
}

void WireWriter::boolean(int field, bool value)
{
    reserve(kMaxTagBytes + 1);
    putTag(field, Varint);
    *cursor() = value ? 1 : 0;
    ++m_used;
}

void WireWriter::text(int field, const QString& value)
{
    // At most three bytes per UTF-16 unit.
    const qsizetype most = value.size() * 3;
    const int reserved = varintSize(uint64_t(most));
    reserve(kMaxTagBytes + reserved + most);
    putTag(field, LengthDelimited);
    const qsizetype lengthAt = m_used;
    char* body = cursor() + reserved;
    const qsizetype length = m_encoder.appendToBuffer(body, value) - body;
    placeLength(lengthAt, reserved, length);
}

void WireWriter::utf8(int field, const std::string& value)
{
    const qsizetype length = qsizetype(value.size());
    reserve(kMaxTagBytes + kMaxVarintBytes + length);
    putTag(field, LengthDelimited);
    putVarint(uint64_t(length));
    std::memcpy(cursor(), value.data(), size_t(length));
    m_used += length;
}

WireWriter::NestedMessage WireWriter::beginMessage(int field, int expectedLengthBytes)
{
    reserve(kMaxTagBytes + expectedLengthBytes);
    putTag(field, LengthDelimited);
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
        m_used = lengthAt + reserved;
        reserve(length + needed);
        std::memmove(m_data + lengthAt + needed, m_data + lengthAt + reserved, size_t(length));
    }
    writeVarint(m_data + lengthAt, uint64_t(length));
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
