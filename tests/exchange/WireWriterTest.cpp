#include "exchange/proto/WireWriter.h"

#include "transfer.pb.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <vector>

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

// An envelope of many projects and items, written into whatever room the writer was told to
// expect: none (it grows from its first block many times, with projects' and items' lengths still
// open), too little, about right, or far too much. The bytes are the generated classes' encoding
// every time. Some items' names take more than a two-byte length, so their bodies move after the
// block has grown.
TEST(WireWriterTest, BytesAreTheSameWhateverRoomWasExpected)
{
    using EnvelopeFields = quexel::transfer::Alllists;
    using ProjectFields = quexel::transfer::Todolist;
    using ItemFields = quexel::transfer::Todolist_Todoitems;
    constexpr int kProjectLengthBytes = 3;
    constexpr int kItemLengthBytes = 2;

    struct Item
    {
        int64_t id;
        QString name;
    };
    struct Project
    {
        QString name;
        std::vector<Item> items;
    };
    std::vector<Project> projects;
    std::vector<Item> inbox;
    quexel::transfer::Alllists expected;
    int n = 0;
    const auto makeItem = [&n](quexel::transfer::Todolist_Todoitems& message) {
        ++n;
        // Lengths from empty to past 16 KiB, ASCII and not.
        const int length = n % 97 == 0 ? 20'000 + n : n % 200;
        QString name(length, QLatin1Char(char('a' + n % 26)));
        if (n % 3 == 0 && length > 0)
            name[length / 2] = QChar(0x2713);
        const Item item{n % 2 ? -int64_t(n) * 1'000'003 : int64_t(n), name};
        message.set_idd(item.id);
        message.set_name(name.toStdString());
        return item;
    };
    for (int p = 0; p < 30; ++p) {
        Project project{QStringLiteral("Project %1").arg(p), {}};
        auto& projectMessage = *expected.add_todolist();
        projectMessage.set_name(project.name.toStdString());
        for (int i = 0; i < 50; ++i)
            project.items.push_back(makeItem(*projectMessage.add_todoitems()));
        projects.push_back(std::move(project));
    }
    for (int i = 0; i < 40; ++i)
        inbox.push_back(makeItem(*expected.add_inbox()));
    const std::string expectedBytes = expected.SerializeAsString();
    ASSERT_GT(expectedBytes.size(), size_t(4 * 64 * 1024)); // several times the writer's first block

    const auto writeItem = [](WireWriter& out, int field, const Item& item) {
        const WireWriter::NestedMessage message = out.beginMessage(field, kItemLengthBytes);
        WireWriter::Run run = out.beginRun(WireWriter::kMostNumberBytes + WireWriter::mostBytes(item.name));
        run.sint64(ItemFields::kIddFieldNumber, item.id);
        run.text(ItemFields::kNameFieldNumber, item.name);
        out.endRun(run);
        out.endMessage(message);
    };
    const qsizetype size = qsizetype(expectedBytes.size());
    for (const qsizetype expectedRoom : {qsizetype(0), qsizetype(1), size / 3, size, size * 4}) {
        SCOPED_TRACE(testing::Message() << "room expected: " << expectedRoom);
        WireWriter out(expectedRoom);
        for (const Project& project : projects) {
            const WireWriter::NestedMessage message =
                out.beginMessage(EnvelopeFields::kTodolistFieldNumber, kProjectLengthBytes);
            out.text(ProjectFields::kNameFieldNumber, project.name);
            for (const Item& item : project.items)
                writeItem(out, ProjectFields::kTodoitemsFieldNumber, item);
            out.endMessage(message);
        }
        for (const Item& item : inbox)
            writeItem(out, EnvelopeFields::kInboxFieldNumber, item);
        const QByteArray bytes = out.take();
        EXPECT_EQ(bytes.size(), size);
        EXPECT_TRUE(bytes.toStdString() == expectedBytes);
    }
}
