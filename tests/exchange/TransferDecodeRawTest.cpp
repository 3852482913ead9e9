// The encoding, read back by an independent decoder: protoc's schema-less raw decoding.

#include "TransferBytes.h"

#include "exchange/proto/AlllistsBuilder.h"
#include "exchange/proto/ReminderDescriptorBuilder.h"
#include "exchange/proto/TodolistBuilder.h"
#include "exchange/proto/TodolistTodoitemsBuilder.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

TEST(TransferDecodeRaw, protocReadsTheEnvelopeAsWritten)
{
    const QString protoc = QStandardPaths::findExecutable(QStringLiteral("protoc"));
    // The tool may be absent from a machine, and that must not count as an encoding failure.
    if (protoc.isEmpty())
        GTEST_SKIP() << "protoc is not installed";

    ReminderDescriptorBuilder reminder;
    reminder->set_idd(3);
    reminder->set_enabled(true);
    // Set explicitly, so it appears as "4: 0" in the output; a field that was never set would have
    // no line.
    reminder->set_remindallfollowers(false);
    reminder->set_reminderdate(2208988800ULL);
    reminder->set_repeatafter(2);
    TodolistTodoitemsBuilder item;
    // The item gets -1 in two fields that encode it differently. As a zigzag value idd becomes 1,
    // while state is extended to 64 bits and prints as 18446744073709551615.
    item->set_idd(-1);
    item->set_duedate(2208988800ULL);
    item->set_state(-1);
    item->add_tags("starred");
    item.setReminder(reminder.build());
    TodolistBuilder project;
    project->set_name("Work");
    project->set_idd(-5);
    project.addTodoitems(item.build());
    TodolistTodoitemsBuilder inboxItem;
    inboxItem->set_name("Inbox");
    const Alllists envelope = AlllistsBuilder().addTodolist(project.build()).addInbox(inboxItem.build()).build();

    QTemporaryFile input;
    ASSERT_TRUE(input.open());
    input.write(envelope.data());
    // Closing flushes the buffered bytes before protoc reads the file by name. The file stays on
    // disk until the object is destroyed at the end of the test.
    input.close();
    QProcess decoder;
    decoder.setStandardInputFile(input.fileName());
    decoder.start(protoc, {QStringLiteral("--decode_raw")});
    // False means that protoc did not start or ran longer than 30 seconds, so the exit code is
    // read only after a finished run.
    ASSERT_TRUE(decoder.waitForFinished(30000));
    ASSERT_EQ(decoder.exitCode(), 0) << decoder.readAllStandardError().toStdString();

    // Raw decoding prints field numbers in place of names, in the order of the bytes. One
    // comparison thus fixes numbers, wire types, nesting and order: 1000 holds the project and
    // 2000 the inbox item. 2208988800 shows as 83aa7e80 in hexadecimal.
    EXPECT_EQ(decoder.readAllStandardOutput().toStdString(),
              "1000 {\n"
              "  7: \"Work\"\n"
              "  15: 18446744073709551611\n" // int64 -5, shown unsigned
              "  10000 {\n"
              "    1: 18446744073709551615\n" // int32 -1, sign-extended to 64 bits
              "    4: 0x0000000083aa7e80\n"
              "    5: 1\n" // sint64 -1, zigzag
              "    36: \"starred\"\n"
              "    43 {\n"
              "      1: 3\n"
              "      2: 1\n"
              "      4: 0\n"
              "      5: 0x0000000083aa7e80\n"
              "      6: 2\n"
              "    }\n"
              "  }\n"
              "}\n"
              "2000 {\n"
              "  13: \"Inbox\"\n"
              "}\n");
}

} // namespace
