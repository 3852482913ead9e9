// Fields the schema does not know are kept and written back after the known ones, in field-number
// order and, per number, by wire type.

#include "TransferBytes.h"

#include "exchange/proto/AlllistsBuilder.h"
#include "exchange/proto/TodolistBuilder.h"
#include "exchange/proto/TodolistTodoitemsBuilder.h"

#include <gtest/gtest.h>

namespace {

TEST(TransferUnknownFields, envelopeField1000AsVarintIsKeptAndWrittenAfterInbox)
{
    const Alllists envelope = Alllists::parseFromData(bytesFromHex("c0 3e 05 82 7d 02 08 01"));
    EXPECT_EQ(envelope->todolist_size(), 0);
    ASSERT_EQ(envelope->inbox_size(), 1);
    EXPECT_EQ(hexOf(envelope.data()), "82 7d 02 08 01 c0 3e 05");
}

TEST(TransferUnknownFields, projectField10000AsVarintIsNoItem)
{
    const Todolist project = Todolist::parseFromData(bytesFromHex("80 f1 04 07 3a 01 61"));
    EXPECT_EQ(project->todoitems_size(), 0);
    EXPECT_EQ(hexOf(project.data()), "3a 01 61 80 f1 04 07");
}

TEST(TransferUnknownFields, writtenByNumberThenWireType)
{
    // Arrival order: 100 length-delimited, 60 fixed32, 100 varint, 60 varint, 60 fixed64,
    // 100 group (holding 2 varint after 1 varint), 60 varint.
    const QByteArray input = bytesFromHex("a2 06 01 78"
                                          "e5 03 01 00 00 00"
                                          "a0 06 05"
                                          "e0 03 07"
                                          "e1 03 02 00 00 00 00 00 00 00"
                                          "a3 06 10 02 08 01 a4 06"
                                          "e0 03 08");
    const TodolistTodoitems item = TodolistTodoitems::parseFromData(input);
    EXPECT_EQ(hexOf(item.data()), "e0 03 07 e0 03 08"     // 60 varints, in arrival order
                                  " e5 03 01 00 00 00"     // 60 fixed32
                                  " e1 03 02 00 00 00 00 00 00 00" // 60 fixed64
                                  " a0 06 05"              // 100 varint
                                  " a2 06 01 78"           // 100 length-delimited
                                  " a3 06 08 01 10 02 a4 06"); // 100 group, its content in order too
}

TEST(TransferUnknownFields, surviveCopiesChangesAndNesting)
{
    // An envelope whose project and inbox item each carry an unknown field.
    const QByteArray item = bytesFromHex("6a 01 61 b8 06 09");                          // name, field 103
    const QByteArray project = bytesFromHex("3a 01 70") + lengthDelimited("82 f1 04", item) + bytesFromHex("f8 06 01"); // field 111
    const QByteArray input = lengthDelimited("c2 3e", project) + lengthDelimited("82 7d", item);
    const Alllists envelope = Alllists::parseFromData(input);
    EXPECT_EQ(hexOf(envelope.data()), hexOf(input));

    const Alllists copy = envelope.toBuilder().build();
    EXPECT_EQ(hexOf(copy.data()), hexOf(input));
    EXPECT_TRUE(copy == envelope);

    TodolistTodoitemsBuilder changed = envelope.todolistAtIndex(0).todoitemsAtIndex(0).toBuilder();
    changed->set_name("b");
    EXPECT_EQ(hexOf(changed.build().data()), "6a 01 62 b8 06 09");
}

TEST(TransferUnknownFields, mergedMessagesAppendThenWriteInOrder)
{
    const TodolistTodoitems first = TodolistTodoitems::parseFromData(bytesFromHex("b8 06 02 b0 06 01"));
    const TodolistTodoitems second = TodolistTodoitems::parseFromData(bytesFromHex("b0 06 03 08 01"));
    const TodolistTodoitems merged = first.toBuilder().mergeFrom(second).build();
    EXPECT_EQ(hexOf(merged.data()), "08 01 b0 06 01 b0 06 03 b8 06 02");
    EXPECT_FALSE(merged == first);
}

TEST(TransferUnknownFields, aLaterReadWithoutUnknownFieldsStillWritesEarlierOnesInOrder)
{
    TodolistTodoitemsBuilder builder;
    builder.mergeFromData(bytesFromHex("b8 06 02 b0 06 01")); // fields 103, then 102
    builder.mergeFromData(bytesFromHex("08 01"));             // known fields only
    EXPECT_EQ(hexOf(builder.build().data()), "08 01 b0 06 01 b8 06 02");
}

} // namespace
