// Byte-exact encodings of built transfer messages.

#include "TransferBytes.h"
#include "support/TestNames.h"

#include "exchange/proto/AlllistsBuilder.h"
#include "exchange/proto/FileDescriptorBuilder.h"
#include "exchange/proto/ReminderDescriptorBuilder.h"
#include "exchange/proto/TodolistBuilder.h"
#include "exchange/proto/TodolistTodoitemsBuilder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// 2040-01-01 00:00:00 UTC: past the end of signed 32-bit seconds.
constexpr uint64_t kNewYear2040 = 2208988800ULL;

// Has all required fields, two of them false or 0. These are still written, as 20 00 and 30 00 in
// the case that embeds this reminder.
ReminderDescriptor completeReminder()
{
    ReminderDescriptorBuilder reminder;
    reminder->set_idd(3);
    reminder->set_enabled(true);
    reminder->set_remindallfollowers(false);
    reminder->set_reminderdate(kNewYear2040);
    reminder->set_repeatafter(0);
    return reminder.build();
}

// A message is built only when its test calls encode, not while the static table is set up. The
// hex text must match the form hexOf() writes: lower case with single spaces.
struct EncodingCase
{
    const char* name;
    std::function<QByteArray()> encode;
    const char* hex;
};

void PrintTo(const EncodingCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

// A tag is the field number times 8 plus the wire type, written as a varint. Field 1000 with type
// 2 gives 8002: its low seven bits are 42, sent as c2 because more follows, and the rest is 3e.
// The 00 after a tag is the length of an empty message.
const EncodingCase kEncodingCases[] = {
    {"empty envelope is zero bytes", [] { return AlllistsBuilder().build().data(); }, ""},
    {"envelope project tag is c2 3e",
     [] { return AlllistsBuilder().addTodolist(TodolistBuilder().build()).build().data(); }, "c2 3e 00"},
    {"envelope inbox tag is 82 7d",
     [] { return AlllistsBuilder().addInbox(TodolistTodoitemsBuilder().build()).build().data(); }, "82 7d 00"},
    {"projects before inbox whatever the adding order",
     [] {
         // Added in reverse on purpose; field 1000 still comes before field 2000.
         AlllistsBuilder envelope;
         envelope.addInbox(TodolistTodoitemsBuilder().build());
         envelope.addTodolist(TodolistBuilder().build());
         return envelope.build().data();
     },
     "c2 3e 00 82 7d 00"},
    {"project item tag is 82 f1 04",
     [] { return TodolistBuilder().addTodoitems(TodolistTodoitemsBuilder().build()).build().data(); },
     "82 f1 04 00"},
    {"file descriptor with only idd 7",
     [] {
         // 08 is field 1 as a varint and 07 its value. The file name was not set and takes no
         // bytes.
         FileDescriptorBuilder file;
         file->set_idd(7);
         return file.build().data();
     },
     "08 07"},
    {"int32 -1 takes ten bytes",
     [] {
         // A negative int32 is extended to 64 bits. In groups of seven that makes nine bytes of ff
         // and a last 01 for the remaining bit.
         TodolistTodoitemsBuilder item;
         item->set_state(-1);
         return item.build().data();
     },
     "08 ff ff ff ff ff ff ff ff ff 01"},
    {"item idd -1 is zigzag 1",
     [] {
         // Zigzag turns n into 2n, or into -2n - 1 when n is negative. So -1 becomes 1, the 1 of
         // the next case becomes 2, and small negative ids stay one byte long.
         TodolistTodoitemsBuilder item;
         item->set_idd(-1);
         return item.build().data();
     },
     "28 01"},
    {"item idd 1 is zigzag 2",
     [] {
         TodolistTodoitemsBuilder item;
         item->set_idd(1);
         return item.build().data();
     },
     "28 02"},
    {"item parent and child ids are zigzag",
     [] {
         // -2 becomes 3 and 2 becomes 4. The two-byte tags a0 01 and a8 01 are fields 20 and 21.
         TodolistTodoitemsBuilder item;
         item->set_parentid(-2);
         item->set_childid(2);
         return item.build().data();
     },
     "a0 01 03 a8 01 04"},
    {"project idd -5 is a ten-byte varint",
     [] {
         // Unlike the idd of an item, that of a project is not zigzag. -5 is sent as 2^64 - 5,
         // which needs all ten bytes.
         TodolistBuilder project;
         project->set_idd(-5);
         return project.build().data();
     },
     "78 fb ff ff ff ff ff ff ff ff 01"},
    {"fields set to their defaults are written",
     [] {
         // The name is field 7 and the version field 27, so the name comes first although it was
         // set last. 3a 00 is a text of length zero, d8 01 00 a version of 0.
         TodolistBuilder project;
         project->set_versionid(0);
         project->set_name("");
         return project.build().data();
     },
     "3a 00 d8 01 00"},
    {"a cleared field is not written",
     [] {
         // Clearing takes back the presence the setter gave, so not even a zero is written.
         TodolistTodoitemsBuilder item;
         item->set_duedate(kNewYear2040);
         item->clear_duedate();
         return item.build().data();
     },
     ""},
    {"fields in ascending number whatever the setting order",
     [] {
         // 08 01 is the state in field 1; 6a 01 61 is the name in field 13, with a length of one
         // byte.
         TodolistTodoitemsBuilder item;
         item->set_name("a");
         item->set_state(1);
         return item.build().data();
     },
     "08 01 6a 01 61"},
    {"a date in 2040 is eight little-endian bytes",
     [] {
         // Tag 21 is field 4 with wire type 1, a fixed eight bytes. 2208988800 is 83aa7e80 in
         // hexadecimal, and its lowest byte, 80, goes first.
         TodolistTodoitemsBuilder item;
         item->set_duedate(kNewYear2040);
         return item.build().data();
     },
     "21 80 7e aa 83 00 00 00 00"},
    {"sendsTags without tags writes field 33 only",
     [] {
         TodolistBuilder project;
         project->set_sendstags(true);
         return project.build().data();
     },
     "88 02 01"},
    {"tags one element each in list order",
     [] {
         // The tag a2 02, field 36, is repeated before each element. The list is not sorted, so b
         // stays ahead of a.
         TodolistTodoitemsBuilder item;
         item->add_tags("b");
         item->add_tags("a");
         return item.build().data();
     },
     "a2 02 01 62 a2 02 01 61"},
    {"float is four little-endian bytes",
     [] {
         // 1.5 is 3fc00000 as a 32-bit float, sent lowest byte first. f5 01 is field 30 with wire
         // type 5, a fixed four bytes.
         TodolistBuilder project;
         project->set_totaleffort(1.5f);
         return project.build().data();
     },
     "f5 01 00 00 c0 3f"},
    {"reminder embedded at field 43",
     [] {
         // da 02 is field 43 and 11 the length of the reminder in hexadecimal, 17 bytes: four
         // fields of two bytes each and the date with nine.
         TodolistTodoitemsBuilder item;
         item.setReminder(completeReminder());
         return item.build().data();
     },
     "da 02 11 08 03 10 01 20 00 29 80 7e aa 83 00 00 00 00 30 00"},
    {"a cleared reminder is not written",
     [] {
         TodolistTodoitemsBuilder item;
         item.setReminder(completeReminder());
         item->clear_reminder();
         return item.build().data();
     },
     ""},
};

class TransferEncoding : public testing::TestWithParam<EncodingCase>
{
};

TEST_P(TransferEncoding, writesExpectedBytes)
{
    EXPECT_EQ(hexOf(GetParam().encode()), GetParam().hex);
}

INSTANTIATE_TEST_SUITE_P(Cases, TransferEncoding, testing::ValuesIn(kEncodingCases),
                         [](const testing::TestParamInfo<EncodingCase>& info) {
                             // The case names contain spaces and minus signs, which gtest does not
                             // accept in test names.
                             return testsupport::testNameOf(info.param.name);
                         });

TEST(TransferEncoding, serializedSizeMatchesData)
{
    TodolistBuilder project;
    project->set_idd(-5);
    project->set_name("Work");
    // The nested item and reminder make the size depend on inner lengths as well, and the idd of
    // -5 adds a ten-byte varint.
    project.addTodoitems(TodolistTodoitemsBuilder().setReminder(completeReminder()).build());
    const Todolist built = project.build();
    EXPECT_EQ(built.serializedSize(), built.data().size());
}

TEST(TransferEncoding, sixtyFourBitDatesAndIdsSurviveRoundTrip)
{
    TodolistTodoitemsBuilder item;
    item->set_duedate(kNewYear2040);
    // One second apart, so that a mix-up of the two date fields would show.
    item->set_startdate(kNewYear2040 + 1);
    // 2^40 cut to 32 bits would come back as 0. The idd below tests the same size with a minus
    // sign, through zigzag.
    item->set_serverid(int64_t(1) << 40);
    item->set_idd(-(int64_t(1) << 40));
    TodolistBuilder project;
    project->set_idd(int64_t(1) << 33);
    project->set_enddate(kNewYear2040);
    project.addTodoitems(item.build());

    const Alllists read = Alllists::parseFromData(AlllistsBuilder().addTodolist(project.build()).build().data());
    // A reference into the parsed envelope, as is the item below, so read has to stay alive while
    // they are used.
    const auto& readProject = read->todolist(0);
    EXPECT_EQ(readProject.idd(), int64_t(1) << 33);
    EXPECT_EQ(readProject.enddate(), kNewYear2040);
    const auto& readItem = readProject.todoitems(0);
    EXPECT_EQ(readItem.duedate(), kNewYear2040);
    EXPECT_EQ(readItem.startdate(), kNewYear2040 + 1);
    EXPECT_EQ(readItem.serverid(), int64_t(1) << 40);
    EXPECT_EQ(readItem.idd(), -(int64_t(1) << 40));
}

} // namespace
