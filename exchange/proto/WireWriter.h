#pragma once

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <string_view>

// Writes protobuf wire format straight from values, without filling message objects first: a
// whole store's envelope holds millions of fields, and a message object per item costs more than
// the bytes themselves. The caller writes each message's fields in ascending field-number order,
// which makes the bytes the same as the generated classes' serialisation.
//
// A nested message's length comes before its body, but is known only after it: the writer
// reserves room for the length it expects and moves the body only when the guess was wrong.
//
// The writes of numbers are inline: their field numbers are constants where they are called, so
// each tag is folded into the code. A caller that knows how many bytes a run of fields takes at
// most writes them through a Run, which has that room from the start and checks none of it.
//
// The bytes live in one block that doubles when full. A caller that can tell about how many bytes
// it will write gives that at the start: a block that grows may be copied to a new place, and the
// copy writes the bytes so far a second time, into memory the process had not touched (whether
// the C library moves or copies a large block depends on what its heap held before). Room that is
// never written costs no memory, so a generous guess is better than a close one.
class WireWriter
{
    enum WireType { Varint = 0, Fixed64 = 1, LengthDelimited = 2 };
    static constexpr int kMaxVarintBytes = 10;
    static constexpr int kMaxTagBytes = 5;

public:
    // Where a nested message's body starts, and how many bytes were kept for its length.
    struct NestedMessage
    {
        qsizetype lengthAt;
        int reserved;
    };

    // The most bytes one number field takes, and one text or byte-string field.
    static constexpr qsizetype kMostNumberBytes = kMaxTagBytes + kMaxVarintBytes;
    static qsizetype mostBytes(const QString& text) { return kMaxTagBytes + kMaxVarintBytes + text.size() * 3; }
    static qsizetype mostBytes(std::string_view bytes) { return kMaxTagBytes + kMaxVarintBytes + qsizetype(bytes.size()); }

    // Fields written into room reserved for all of them (beginRun); endRun keeps what they wrote.
    // The writes go through a pointer of the run's own, and what is written out of line takes and
    // gives that pointer instead of the run: a byte stored through a char pointer may alias
    // anything whose address is known elsewhere, which would make the compiler read the pointer
    // again after every byte.
    class Run
    {
    public:
        void int32(int field, int32_t value) { int64(field, value); } // negative: sign-extended, ten bytes
        void int64(int field, int64_t value) { m_at = putVarint(putTag(m_at, field, Varint), uint64_t(value)); }
        void sint64(int field, int64_t value)
        {
            m_at = putVarint(putTag(m_at, field, Varint), (uint64_t(value) << 1) ^ uint64_t(value >> 63));
        }
        void fixed64(int field, uint64_t value)
        {
            m_at = putTag(m_at, field, Fixed64);
            qToLittleEndian(value, m_at);
            m_at += 8;
        }
        void boolean(int field, bool value)
        {
            m_at = putTag(m_at, field, Varint);
            *m_at++ = value ? 1 : 0;
        }
        // The text as UTF-8; a lone surrogate becomes U+FFFD. An empty text, which most of a
        // store's optional texts are, is written here; any other goes out of line.
        void text(int field, const QString& value)
        {
            if (value.isEmpty()) {
                m_at = putTag(m_at, field, LengthDelimited);
                *m_at++ = 0;
            } else {
                m_at = putText(m_at, field, value, m_encoder);
            }
        }
        // Bytes that are already UTF-8.
        void utf8(int field, std::string_view value)
        {
            m_at = putVarint(putTag(m_at, field, LengthDelimited), uint64_t(value.size()));
            if (!value.empty()) // an empty view may have no bytes at all to copy from
                std::memcpy(m_at, value.data(), value.size());
            m_at += value.size();
        }

    private:
        friend class WireWriter;
        Run(char* at, QStringEncoder& encoder) : m_at(at), m_encoder(encoder) {}

        char* m_at;
        QStringEncoder& m_encoder;
    };

    // expectedBytes: about how many bytes will be written, or 0 when unknown; any number is written right.
    explicit WireWriter(qsizetype expectedBytes = 0);

    Run beginRun(qsizetype mostBytes)
    {
        reserve(mostBytes);
        return Run(m_data + m_used, m_encoder);
    }
    void endRun(const Run& run) { m_used = run.m_at - m_data; }

    // Single fields, each with its own room.
    void int32(int field, int32_t value) { int64(field, value); }
    void int64(int field, int64_t value) { single(kMostNumberBytes, [&](Run& run) { run.int64(field, value); }); }
    void fixed64(int field, uint64_t value) { single(kMostNumberBytes, [&](Run& run) { run.fixed64(field, value); }); }
    void boolean(int field, bool value) { single(kMostNumberBytes, [&](Run& run) { run.boolean(field, value); }); }
    void text(int field, const QString& value) { single(mostBytes(value), [&](Run& run) { run.text(field, value); }); }
    void utf8(int field, std::string_view value) { single(mostBytes(value), [&](Run& run) { run.utf8(field, value); }); }

    // expectedLengthBytes: the size of the length most bodies of this kind have (1 up to 127
    // bytes, 2 up to 16 KiB, 3 up to 2 MiB); any length is written right.
    NestedMessage beginMessage(int field, int expectedLengthBytes);
    void endMessage(NestedMessage message);

    // The bytes written so far; the writer is empty afterwards.
    QByteArray take();

private:
    // Room for at least this many more bytes at m_used.
    void reserve(qsizetype bytes)
    {
        if (m_room - m_used < bytes)
            grow(bytes);
    }
    void grow(qsizetype bytes);
    template <class Write> void single(qsizetype mostBytes, Write write)
    {
        Run run = beginRun(mostBytes);
        write(run);
        endRun(run);
    }
    static char* putVarint(char* at, uint64_t value)
    {
        while (value >= 0x80) {
            *at++ = char(uint8_t(value) | 0x80);
            value >>= 7;
        }
        *at++ = char(value);
        return at;
    }
    static char* putTag(char* at, int field, WireType type)
    {
        return putVarint(at, (uint64_t(uint32_t(field)) << 3) | type);
    }
    // A text field that is not empty, at `at`; returns where it ends.
    static char* putText(char* at, int field, const QString& value, QStringEncoder& encoder);
    // Writes the body's length at lengthAt, where `reserved` bytes were kept for it, moving the
    // body when its length takes another number of bytes; m_used ends after the body.
    void placeLength(qsizetype lengthAt, int reserved, qsizetype length);

    // Its size is the room; m_used bytes of it are written. Written through a plain pointer, so
    // that no write asks the array whether it is shared.
    QByteArray m_bytes;
    char* m_data = nullptr;
    qsizetype m_room = 0;
    qsizetype m_used = 0;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};
