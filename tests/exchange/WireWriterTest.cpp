#include "exchange/proto/WireWriter.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

QByteArray lengthDelimited(int field, const QByteArray& body)
{
    QByteArray bytes(1, char((field << 3) | 2)); // a length-delimited field
    for (quint64 length = quint64(body.size()); ; length >>= 7) {
        if (length < 0x80) {
            bytes.append(char(length));
            break;
        }
        bytes.append(char((length & 0x7f) | 0x80));
    }
    return bytes + body;
}

} // namespace

// ASCII texts are copied a byte per unit, eight units at a time, and any other text goes to the
// UTF-8 encoder: wherever the first other letter stands (in a full chunk of eight, in the last,
// overlapping chunk, or in a short text) and whatever it is, the field holds the encoder's bytes.
// The encoder writes after room for the longest length the text could take; a text of 60 units
// keeps two bytes for it and needs one, so its bytes move back.
TEST(WireWriterTest, TextIsItsUtf8WhereverTheFirstOtherLetterStands)
{
    const QChar others[] = {QChar(0x80), QChar(0xe9), QChar(0x2713), QChar(0xdc00) /* lone surrogate */};
    for (int length : {0, 1, 7, 8, 9, 15, 16, 17, 60, 200}) {
        for (int at = -1; at < length; ++at) { // -1: only ASCII
            for (QChar other : others) {
                QString text;
                for (int i = 0; i < length; ++i)
                    text.append(QLatin1Char(char('!' + i % 90)));
                if (at >= 0)
                    text[at] = other;
                QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
                const QByteArray expected = lengthDelimited(5, utf8.encode(text));

                WireWriter out;
                out.text(5, text);
                ASSERT_EQ(out.take(), expected) << "length " << length << ", other letter at " << at << ": U+"
                                                << std::hex << int(other.unicode());
                if (at < 0)
                    break;
            }
        }
    }
}
