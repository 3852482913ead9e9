// Builders: required-field checks, the reminder operations, handing over a built message,
// copies for change and value equality.

#include "TransferBytes.h"

#include "exchange/proto/AlllistsBuilder.h"
#include "exchange/proto/FileDescriptorBuilder.h"
#include "exchange/proto/ReminderDescriptorBuilder.h"
#include "exchange/proto/TodolistBuilder.h"
#include "exchange/proto/TodolistTodoitemsBuilder.h"
#include "exchange/proto/TransferMessageError.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace {

using Wire = ReminderDescriptor::Wire;

// Sets the five required fields and no others, mostly to zero or false: being present makes them
// count, not their value. Tests clear one of them or merge the result into another reminder.
ReminderDescriptorBuilder completeReminderBuilder()
{
    ReminderDescriptorBuilder reminder;
    reminder->set_idd(9);
    reminder->set_enabled(false);
    reminder->set_remindallfollowers(false);
    reminder->set_reminderdate(0);
    reminder->set_repeatafter(0);
    return reminder;
}

// The error name of `build`, or nothing when it succeeds.
template <class Builder>
std::optional<std::string> buildError(Builder builder)
{
    // Only the error type of the transfer messages is caught, so any other exception still fails
    // the test. The built message itself is dropped.
    try {
        builder.build();
        return std::nullopt;
    } catch (const TransferMessageError& error) {
        return error.name().toStdString();
    }
}

// Pairs a required field with the call that removes it from a complete reminder. The field name
// also ends up in the name of the test.
struct MissingRequiredCase
{
    const char* field;
    std::function<void(Wire*)> clear;
};

// gtest finds this function through the argument type and prints the field name instead of the raw
// bytes of the struct.
void PrintTo(const MissingRequiredCase& testCase, std::ostream* out)
{
    *out << testCase.field;
}

// One row for each field that completeReminderBuilder() sets. A new required field needs a setter
// there and a row here.
const MissingRequiredCase kMissingRequiredCases[] = {
    {"idd", [](Wire* r) { r->clear_idd(); }},
    {"enabled", [](Wire* r) { r->clear_enabled(); }},
    {"remindAllFollowers", [](Wire* r) { r->clear_remindallfollowers(); }},
    {"reminderDate", [](Wire* r) { r->clear_reminderdate(); }},
    {"repeatAfter", [](Wire* r) { r->clear_repeatafter(); }},
};

class MissingReminderField : public testing::TestWithParam<MissingRequiredCase>
{
};

// Carries a reminder that lacks one field up through item, project and envelope. Each build() has
// to look into the messages it holds, while buildPartial() lets the gap through.
TEST_P(MissingReminderField, failsEveryEnclosingBuildButNotBuildPartial)
{
    ReminderDescriptorBuilder reminder = completeReminderBuilder();
    // Dereferencing the builder gives the wire message, whose clear functions the table calls.
    GetParam().clear(&*reminder);
    // Cloned so that the original keeps its fields for the builds below, whatever this build does
    // to its own builder.
    const ReminderDescriptor partialReminder = reminder.clone().buildPartial();
    EXPECT_FALSE(partialReminder.isInitialized());
    EXPECT_EQ(buildError(reminder), "UninitializedMessage");

    TodolistTodoitemsBuilder item;
    // Takes an unfinished reminder without complaint; the check waits for build(). By contrast,
    // setReminderBuilder() throws at once.
    item.setReminder(partialReminder);
    EXPECT_EQ(buildError(item), "UninitializedMessage");
    const TodolistTodoitems partialItem = item.buildPartial();

    TodolistBuilder project;
    // The missing field now lies two levels down, in the reminder of an item of the project.
    project.addTodoitems(partialItem);
    EXPECT_EQ(buildError(project), "UninitializedMessage");
    AlllistsBuilder envelope;
    envelope.addInbox(partialItem);
    EXPECT_EQ(buildError(envelope), "UninitializedMessage");

    // A failed build keeps the message: completing it lets the next build pass.
    EXPECT_THROW(reminder.build(), TransferMessageError);
    // Merging a complete reminder brings the cleared field back and sets the other four to the
    // values they already had.
    reminder.mergeFrom(completeReminderBuilder().build());
    EXPECT_EQ(buildError(reminder), std::nullopt);
}

// gtest allows only letters, digits and underscores in these names, so the field names in the
// table must keep to them.
INSTANTIATE_TEST_SUITE_P(Fields, MissingReminderField, testing::ValuesIn(kMissingRequiredCases),
                         [](const testing::TestParamInfo<MissingRequiredCase>& info) { return info.param.field; });

TEST(TransferBuilder, requiredFlagsCountOnlyWhenPresent)
{
    const ReminderDescriptor complete = completeReminderBuilder().build();
    EXPECT_TRUE(complete.isInitialized()); // enabled false, but present
    EXPECT_FALSE(complete->enabled());

    // A file name alone is not enough, as idd is required. Setting idd to 0 below satisfies the
    // check even though 0 is its default.
    FileDescriptorBuilder file;
    file->set_filename("a.pdf");
    EXPECT_EQ(buildError(file), "UninitializedMessage");
    file->set_idd(0);
    EXPECT_EQ(buildError(file), std::nullopt);

    // Items, projects and envelopes have no required field of their own.
    EXPECT_EQ(buildError(TodolistTodoitemsBuilder()), std::nullopt);
    EXPECT_EQ(buildError(TodolistBuilder()), std::nullopt);
    EXPECT_EQ(buildError(AlllistsBuilder()), std::nullopt);
}

TEST(TransferBuilder, reminderOperations)
{
    ReminderDescriptorBuilder incomplete;
    incomplete->set_notes("call");
    TodolistTodoitemsBuilder item;
    // The builder passed in is built right here, so its missing fields show now and not at
    // item.build(). The item must be left without a reminder.
    EXPECT_THROW(item.setReminderBuilder(incomplete), TransferMessageError);
    EXPECT_FALSE(item->has_reminder());

    ReminderDescriptorBuilder complete = completeReminderBuilder();
    item.setReminderBuilder(complete);
    EXPECT_TRUE(item->has_reminder());
    EXPECT_EQ(item->reminder().idd(), 9);

    // Merging keeps what the present reminder has and adds what the other one has.
    ReminderDescriptorBuilder notes;
    notes->set_notes("call");
    // A reminder with notes alone would not pass build(), so it is merged as a partial message.
    // The result holds idd 9 from the first reminder and the notes from the second.
    item.mergeReminder(notes.buildPartial());
    EXPECT_EQ(item->reminder().idd(), 9);
    EXPECT_EQ(item->reminder().notes(), "call");

    // Merging into an item without a reminder takes it.
    TodolistTodoitemsBuilder other;
    other.mergeReminder(completeReminderBuilder().build());
    EXPECT_TRUE(other->has_reminder());
    EXPECT_TRUE(other.build().isInitialized());

    // A cleared reminder reads back as the empty reminder.
    item->clear_reminder();
    const TodolistTodoitems built = item.build();
    EXPECT_FALSE(built->has_reminder());
    // The getter returns a usable message even when none is set, so only has_reminder() tells an
    // absent reminder from an empty one.
    EXPECT_FALSE(built.reminder()->has_idd());
    EXPECT_TRUE(built.reminder() == ReminderDescriptor::defaultInstance());
}

TEST(TransferBuilder, buildHandsOverOnceAndMessagesDoNotChange)
{
    TodolistBuilder builder;
    builder->set_name("first");
    // A successful build moves the content out of the builder. Setting a second name afterwards
    // therefore cannot reach the message already built.
    const Todolist first = builder.build();
    EXPECT_EQ(builder->has_name(), false); // the builder starts over empty
    builder->set_name("second");
    EXPECT_EQ(first->name(), "first");

    // Works on a copy, so the new name and the tag show up in the changed project only.
    TodolistBuilder changed = first.toBuilder();
    changed->set_name("changed");
    changed->add_tags("archived");
    EXPECT_EQ(first->name(), "first");
    EXPECT_EQ(first->tags_size(), 0);
    EXPECT_EQ(changed.build()->name(), "changed");

    // A clone is independent of its original.
    TodolistBuilder original;
    original->set_index(1);
    TodolistBuilder clone = original.clone();
    clone->set_index(2);
    EXPECT_EQ(original->index(), 1);
    // clear() returns the builder itself, which allows the check to be chained onto it.
    EXPECT_EQ(original.clear()->has_index(), false);
}

TEST(TransferBuilder, copyForChangeIsEqualAndEncodesAlike)
{
    TodolistTodoitemsBuilder item;
    item->set_name("Plan");
    // Above 2147483647, the largest signed 32-bit value, so a narrowed date would show up in the
    // comparison.
    item->set_duedate(2208988800ULL);
    item->add_tags("starred");
    item.setReminder(completeReminderBuilder().build());
    TodolistBuilder project;
    project->set_idd(12);
    project.addTodoitems(item.build());
    const Alllists envelope = AlllistsBuilder().addTodolist(project.build()).build();

    const Alllists copy = envelope.toBuilder().build();
    // Equality compares the messages and the line below compares the bytes they produce, so a copy
    // has to hold up in both.
    EXPECT_TRUE(copy == envelope);
    EXPECT_EQ(hexOf(copy.data()), hexOf(envelope.data()));
    EXPECT_TRUE(Alllists::builderWithPrototype(envelope).build() == envelope);
    EXPECT_TRUE(AlllistsBuilder().build() == AlllistsBuilder().build());
    EXPECT_FALSE(copy == AlllistsBuilder().build());

    // A field set to its default differs from an absent one.
    TodolistBuilder withZeroIndex;
    withZeroIndex->set_index(0);
    EXPECT_FALSE(withZeroIndex.build() == TodolistBuilder().build());
}

TEST(TransferBuilder, heldMessagesOutliveTheirHolderAndCheckTheirIndex)
{
    // Filled inside the block and read after it, when the envelope and its builders are gone. The
    // message taken out must therefore keep its own content alive.
    std::optional<TodolistTodoitems> item;
    {
        TodolistTodoitemsBuilder itemBuilder;
        itemBuilder->set_name("held");
        const Alllists envelope =
            AlllistsBuilder().addTodolist(TodolistBuilder().addTodoitems(itemBuilder.build()).build()).build();
        item = envelope.todolistAtIndex(0).todoitemsAtIndex(0);
        // With one project and an empty inbox, index 1 here and index 0 below are each just past
        // the end. The index is signed, so -1 is tried as well.
        EXPECT_THROW(envelope.todolistAtIndex(1), std::out_of_range);
        EXPECT_THROW(envelope.inboxAtIndex(0), std::out_of_range);
        EXPECT_THROW(envelope.todolistAtIndex(-1), std::out_of_range);
        EXPECT_THROW(item->fileDescriptorsAtIndex(0), std::out_of_range);
    }
    EXPECT_EQ((*item)->name(), "held");
}

TEST(TransferBuilder, descriptionNamesPresentFields)
{
    TodolistBuilder project;
    project->set_name("Work");
    project.addTodoitems(TodolistTodoitemsBuilder().build());
    const QString description = project.build().description();
    EXPECT_TRUE(description.contains(QStringLiteral("name: \"Work\""))) << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("todoitems {"))) << description.toStdString();
}

} // namespace

namespace {

TEST(TransferBuilder, wholeListsReplaceAndEqualMessagesHashAlike)
{
    TodolistTodoitemsBuilder first;
    first->set_name("first");
    TodolistTodoitemsBuilder second;
    second->set_name("second");
    const TodolistTodoitems a = first.build();
    const TodolistTodoitems b = second.build();

    AlllistsBuilder envelope;
    // Adding returns the builder for chaining, and the same message may be added more than once.
    envelope.addInbox(a).addInbox(a).addInbox(a);
    // Replaces the three entries instead of adding to them, and keeps the order of the list: b
    // comes before a.
    envelope.setInboxArray({b, a});
    const Alllists replaced = envelope.build();
    ASSERT_EQ(replaced->inbox_size(), 2);
    EXPECT_EQ(replaced.inboxAtIndex(0)->name(), "second");
    EXPECT_EQ(replaced.inboxAtIndex(1)->name(), "first");

    const Alllists rebuilt = AlllistsBuilder().addInbox(b).addInbox(a).build();
    EXPECT_TRUE(rebuilt == replaced);
    // Equal messages need equal hashes, or a QHash or QSet would fail to find one by the other.
    // The two were put together by different calls on purpose.
    EXPECT_EQ(qHash(rebuilt), qHash(replaced));
    // An empty list leaves nothing to write, so the encoding has no bytes.
    EXPECT_EQ(AlllistsBuilder().setInboxArray({}).build().data().size(), 0);
}

TEST(TransferBuilder, dictionaryHoldsPresentFieldsListsAndHeldMessages)
{
    TodolistTodoitemsBuilder item;
    item->set_name("Call Ann");
    item->set_duedate(2240611200); // a date in 2040 stays whole
    item->add_tags("work");
    item->add_tags("home");
    TodolistBuilder project;
    project->set_name("Work");
    project.setTodoitemsArray({item.build()});

    const QVariantMap dictionary = project.build().dictionary();
    EXPECT_EQ(dictionary.value(QStringLiteral("name")).toString(), QStringLiteral("Work"));
    // Held messages appear as nested maps inside a list, one for each item.
    const QVariantList items = dictionary.value(QStringLiteral("todoitems")).toList();
    ASSERT_EQ(items.size(), 1);
    const QVariantMap first = items.first().toMap();
    EXPECT_EQ(first.value(QStringLiteral("name")).toString(), QStringLiteral("Call Ann"));
    // Keys keep the capitals of the field name, dueDate, although the setter is set_duedate. The
    // value is read as 64 bits because it does not fit a signed int.
    EXPECT_EQ(first.value(QStringLiteral("dueDate")).toLongLong(), 2240611200LL);
    EXPECT_EQ(first.value(QStringLiteral("tags")).toStringList(), (QStringList{QStringLiteral("work"), QStringLiteral("home")}));
    // An absent field has no key at all, not a key with an empty map.
    EXPECT_FALSE(first.contains(QStringLiteral("reminder")));
}

} // namespace
