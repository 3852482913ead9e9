// Reading transfer messages: malformed input and its named reasons, required fields, repeated
// occurrences and text that is not UTF-8.

#include "TransferBytes.h"
#include "support/TestNames.h"

#include "exchange/proto/AlllistsBuilder.h"
#include "exchange/proto/FileDescriptorBuilder.h"
#include "exchange/proto/ReminderDescriptorBuilder.h"
#include "exchange/proto/TodolistBuilder.h"
#include "exchange/proto/TodolistTodoitemsBuilder.h"
#include "exchange/proto/ProtobufLog.h"
#include "exchange/proto/TransferMessageError.h"

#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/wire_format_lite.h>

#include <QStringList>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

// The error a parse of the envelope raises, or "no error".
std::string envelopeParseError(const QByteArray& bytes)
{
    try {
        Alllists::parseFromData(bytes);
        return "no error";
    } catch (const TransferMessageError& error) {
        return (error.name() + QLatin1Char('/') + error.reason()).toStdString();
    }
}

QByteArray repeated(const char* hex, int count)
{
    return bytesFromHex(hex).repeated(count);
}

// An envelope with one project holding one item whose complete reminder holds `groups` nested
// unknown groups: the reminder is the third embedded level, so the deepest group is at level
// 3 + groups.
QByteArray envelopeWithGroupsInReminder(int groups)
{
    const QByteArray reminder = bytesFromHex("08 01 10 01 20 00 29 01 00 00 00 00 00 00 00 30 00")
        + repeated("4b", groups) + repeated("4c", groups); // field 9 groups
    const QByteArray item = lengthDelimited("da 02", reminder);
    const QByteArray project = lengthDelimited("82 f1 04", item);
    return lengthDelimited("c2 3e", project);
}

struct MalformedCase
{
    const char* name;
    QByteArray bytes;
    const char* error;
};

void PrintTo(const MalformedCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

const MalformedCase kMalformedCases[] = {
    {"length past the end", bytesFromHex("c2 3e 05 08 01"), "InvalidProtocolBuffer/truncatedMessage"},
    {"ends inside an embedded project", bytesFromHex("c2 3e 03 3a 05 61"), "InvalidProtocolBuffer/truncatedMessage"},
    {"ends inside a tag", bytesFromHex("c2"), "InvalidProtocolBuffer/truncatedMessage"},
    {"ends inside a varint", bytesFromHex("82 7d 02 08 ff"), "InvalidProtocolBuffer/truncatedMessage"},
    {"ends inside a fixed64 date", bytesFromHex("82 7d 03 21 01 02"), "InvalidProtocolBuffer/truncatedMessage"},
    {"varint of eleven bytes", lengthDelimited("82 7d", bytesFromHex("08") + repeated("ff", 10) + bytesFromHex("01")),
     "InvalidProtocolBuffer/malformedVarint"},
    {"zero tag", bytesFromHex("00"), "InvalidProtocolBuffer/Invalid Tag"},
    {"zero tag after a field", bytesFromHex("82 7d 00 00"), "InvalidProtocolBuffer/Invalid Tag"},
    {"field number zero", bytesFromHex("02 00"), "InvalidProtocolBuffer/Invalid Tag"},
    {"end-group tag at the top", bytesFromHex("0c"), "InvalidProtocolBuffer/Invalid End Tag"},
    {"end-group tag inside an embedded item", bytesFromHex("82 7d 01 0c"), "InvalidProtocolBuffer/Invalid End Tag"},
    {"input ends inside a group", bytesFromHex("0b 08 01"), "InvalidProtocolBuffer/Invalid End Tag"},
    {"group closed with another number", bytesFromHex("0b 14"), "InvalidProtocolBuffer/Invalid End Tag"},
    {"length that reads as negative", bytesFromHex("0a ff ff ff ff 0f"), "InvalidProtocolBuffer/negativeSize"},
    {"wire type 6", bytesFromHex("0e"), "InvalidProtocolBuffer/"},
    {"wire type 7 inside an item", bytesFromHex("82 7d 01 0f"), "InvalidProtocolBuffer/"},
    {"groups nested 65 deep", repeated("0b", 65) + repeated("0c", 65), "InvalidProtocolBuffer/Recursion Limit Exceeded"},
    {"embedded messages count toward the limit", envelopeWithGroupsInReminder(62),
     "InvalidProtocolBuffer/Recursion Limit Exceeded"},
};

class MalformedEnvelope : public testing::TestWithParam<MalformedCase>
{
};

TEST_P(MalformedEnvelope, failsWithNamedReason)
{
    EXPECT_EQ(envelopeParseError(GetParam().bytes), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedEnvelope, testing::ValuesIn(kMalformedCases),
                         [](const testing::TestParamInfo<MalformedCase>& info) {
                             return testsupport::testNameOf(info.param.name);
                         });

TEST(TransferParsing, nestingUpToTheLimitIsRead)
{
    EXPECT_EQ(envelopeParseError(repeated("0b", 64) + repeated("0c", 64)), "no error");
    // The reminder's groups reach level 64 exactly; the bytes come back unchanged.
    const QByteArray bytes = envelopeWithGroupsInReminder(61);
    const Alllists envelope = Alllists::parseFromData(bytes);
    EXPECT_EQ(hexOf(envelope.data()), hexOf(bytes));
}

TEST(TransferParsing, zeroBytesAreAnEmptyEnvelope)
{
    const Alllists envelope = Alllists::parseFromData(QByteArray());
    EXPECT_EQ(envelope->todolist_size(), 0);
    EXPECT_EQ(envelope->inbox_size(), 0);
    EXPECT_TRUE(envelope == AlllistsBuilder().build());
}

TEST(TransferParsing, missingRequiredFieldAnywhereRejectsTheWholeEnvelope)
{
    ReminderDescriptorBuilder reminder;
    reminder->set_idd(1);
    reminder->set_enabled(true);
    reminder->set_remindallfollowers(true);
    reminder->set_reminderdate(100); // no repeatAfter
    TodolistTodoitemsBuilder inboxItem;
    inboxItem.setReminder(reminder.buildPartial());
    TodolistBuilder completeProject;
    completeProject->set_name("complete");
    AlllistsBuilder envelope;
    envelope.addTodolist(completeProject.build());
    envelope.addInbox(inboxItem.buildPartial());
    EXPECT_EQ(envelopeParseError(envelope.buildPartial().data()), "UninitializedMessage/");

    FileDescriptorBuilder file;
    file->set_filename("a.pdf"); // no idd
    TodolistTodoitemsBuilder item;
    item.addFileDescriptors(file.buildPartial());
    const QByteArray itemBytes = item.buildPartial().data();
    EXPECT_THROW(TodolistTodoitems::parseFromData(itemBytes), TransferMessageError);
    // Read without the check, the descriptor is there as it came.
    const TodolistTodoitems partial = TodolistTodoitemsBuilder().mergeFromData(itemBytes).buildPartial();
    EXPECT_EQ(partial.fileDescriptorsAtIndex(0)->filename(), "a.pdf");
    EXPECT_FALSE(partial.isInitialized());
}

TEST(TransferParsing, laterScalarWinsAndRepeatedReminderMerges)
{
    // state 1 then state 2; a reminder with notes "n", then one with enabled false.
    // The merged reminder still lacks required fields, so it is read without the check.
    const TodolistTodoitems item =
        TodolistTodoitemsBuilder()
            .mergeFromData(bytesFromHex("08 01 08 02 da 02 03 1a 01 6e da 02 02 10 00 a2 02 01 61 a2 02 01 62"))
            .buildPartial();
    EXPECT_EQ(item->state(), 2);
    ASSERT_TRUE(item->has_reminder());
    EXPECT_EQ(item.reminder()->notes(), "n");
    EXPECT_TRUE(item.reminder()->has_enabled());
    EXPECT_FALSE(item.reminder()->enabled());
    EXPECT_EQ(item->tags_size(), 2);
    EXPECT_EQ(hexOf(item.data()), "08 02 a2 02 01 61 a2 02 01 62 da 02 05 10 00 1a 01 6e");
}

TEST(TransferParsing, nonZeroFlagReadsTrue)
{
    const TodolistTodoitems item = TodolistTodoitems::parseFromData(bytesFromHex("d8 01 02"));
    EXPECT_TRUE(item->allday());
    EXPECT_EQ(hexOf(item.data()), "d8 01 01");
}

TEST(TransferParsing, textThatIsNotUtf8IsPresentAndEmpty)
{
    // name "\xc3(" (broken sequence), tags "\xff" and "b", description "ä".
    const TodolistTodoitems item =
        TodolistTodoitems::parseFromData(bytesFromHex("3a 02 c3 a4 6a 02 c3 28 a2 02 01 ff a2 02 01 62"));
    EXPECT_TRUE(item->has_name());
    EXPECT_EQ(item->name(), "");
    ASSERT_EQ(item->tags_size(), 2);
    EXPECT_EQ(item->tags(0), "");
    EXPECT_EQ(item->tags(1), "b");
    EXPECT_EQ(item->descriptiontext(), "\xc3\xa4");
    EXPECT_EQ(hexOf(item.data()), "3a 02 c3 a4 6a 00 a2 02 00 a2 02 01 62");

    // The same rule holds for texts deep inside the envelope.
    const Alllists envelope = Alllists::parseFromData(bytesFromHex("c2 3e 07 82 f1 04 03 32 01 80"));
    EXPECT_TRUE(envelope->todolist(0).todoitems(0).has_owner());
    EXPECT_EQ(envelope->todolist(0).todoitems(0).owner(), "");
}

// The program's log lines written while `work` runs, and what reached the standard error stream.
struct CapturedLog
{
    QStringList lines;
    QByteArray standardError;
};

template <class Work>
CapturedLog captureLog(Work work)
{
    static QStringList* lines = nullptr;
    CapturedLog captured;
    lines = &captured.lines;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { lines->append(text); });
    QTemporaryFile errors;
    EXPECT_TRUE(errors.open());
    std::fflush(stderr);
    const int savedError = ::dup(STDERR_FILENO);
    ::dup2(errors.handle(), STDERR_FILENO);
    work();
    std::fflush(stderr);
    ::dup2(savedError, STDERR_FILENO);
    ::close(savedError);
    qInstallMessageHandler(previous);
    errors.seek(0);
    captured.standardError = errors.readAll();
    return captured;
}

TEST(TransferParsing, thousandsOfTextsThatAreNotUtf8MakeOneLogLine)
{
    using google::protobuf::internal::WireFormatLite;
    // Where the runtime checks texts (builds with checks), it complains once per text like this.
    const auto complain = [](int times, WireFormatLite::Operation operation) {
        for (int i = 0; i < times; ++i)
            WireFormatLite::VerifyUtf8String("\xff", 1, operation, "quexel.transfer.Todolist.tags");
    };
    const CapturedLog log = captureLog([&] {
        const ProtobufLog::Batch reading("reading");
        complain(5000, WireFormatLite::PARSE);
        // A nested batch (a message written while one is read) adds to the outer one.
        const ProtobufLog::Batch writing("writing");
        complain(1, WireFormatLite::SERIALIZE);
    });
    ASSERT_EQ(log.lines.size(), 1) << log.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.lines.first(), QStringLiteral("Transfer data: 5001 texts were not valid UTF-8 while reading "
                                                "(the first in quexel.transfer.Todolist.tags)"));
    EXPECT_TRUE(log.standardError.isEmpty()) << log.standardError.left(200).constData();

    // The count starts again with the next batch; other lines of the runtime are kept as they come.
    const CapturedLog next = captureLog([&] {
        const ProtobufLog::Batch reading("reading");
        GOOGLE_LOG(WARNING) << "something else";
    });
    ASSERT_EQ(next.lines.size(), 1);
    EXPECT_TRUE(next.lines.first().endsWith(QLatin1String("something else"))) << next.lines.first().toStdString();
    EXPECT_TRUE(next.standardError.isEmpty());
}

TEST(TransferParsing, failedMergeLeavesTheBuilderAsItWas)
{
    TodolistBuilder project;
    project->set_name("kept");
    EXPECT_THROW(project.mergeFromData(bytesFromHex("3a 05 61")), TransferMessageError);
    EXPECT_EQ(hexOf(project.build().data()), "3a 04 6b 65 70 74");
}

} // namespace
