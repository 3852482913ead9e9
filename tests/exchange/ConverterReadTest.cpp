// Reading one transfer message into one store object: presence rules, dates, tags, files and
// reminders, and fresh ids for imports.
#include "ConverterFixture.h"

#include "exchange/proto/FileDescriptorBuilder.h"
#include "exchange/proto/ReminderDescriptorBuilder.h"

namespace {

// The date is in seconds since the epoch, and 0 serves as the case without a date. Notes are set
// only when there is text, so by default the field is absent from the message instead of present
// and empty.
ReminderDescriptor reminderMessage(qint64 id, uint64_t date, const std::string& notes = {})
{
    ReminderDescriptorBuilder b;
    b->set_idd(id);
    b->set_enabled(true);
    b->set_remindallfollowers(false);
    b->set_reminderdate(date);
    // ReminderDescriptors expects this 2 back from repeat_after(), so the two values have to
    // change together.
    b->set_repeatafter(2);
    if (!notes.empty())
        b->set_notes(notes);
    return b.build();
}

} // namespace

// The read helpers hand the same lookup maps to the converter on each call within a test.
// GoogleTest builds a new fixture object per test, so the maps begin empty each time, and a test
// that wants existing reminders found must fill the map before it reads.
class ConverterReadTest : public ConverterFixture
{
protected:
    // The item pointer is passed by reference: a caller may start with nullptr and use the item
    // that the converter puts there, or pass an existing item to have it updated. The project may
    // be null too, in which case the item ends up without a list.
    void readItem(TODOItem*& item, TODOList* project, const TodolistTodoitems& message, bool reset = false)
    {
        converter.updateItem(item, project, *message, reset, itemTags, files, reminders);
    }
    void readProject(TODOList*& project, const Todolist& message, bool reset = false)
    {
        converter.updateProject(project, *message, reset, listTags);
    }

    ProtoManager::ItemTagsByName itemTags;
    ProtoManager::ListTagsByName listTags;
    ProtoManager::FilesByID files;
    ProtoManager::RemindersByID reminders;
};

TEST_F(ConverterReadTest, CompletionDateIsKeptOnlyAtExactlyOneHundredPercent)
{
    const uint64_t completed = uint64_t(utc(2024, 3, 1).toSecsSinceEpoch());
    // The date is sent in each round, so only the percentage decides whether it is kept. 99 and
    // 101 sit on either side of the limit: 101 shows that the rule is equality, not "at least
    // 100", and that the percentage itself is stored without clamping.
    for (const int percentage : {0, 99, 100, 101}) {
        // Starting from null in each round keeps a date read at 100 from carrying over into the
        // round for 101.
        TODOItem* i = nullptr;
        readItem(i, nullptr, itemMessage(1, "i", [&](TodolistTodoitemsBuilder& b) {
                     b->set_completionpercentage(percentage);
                     b->set_completiondate(completed);
                 }));
        EXPECT_EQ(i->completionDate().isValid(), percentage == 100) << percentage;
        EXPECT_EQ(i->completionPercentage(), percentage);
    }
}

TEST_F(ConverterReadTest, PresenceRulesOfItemFields)
{
    TODOList* p = project(QStringLiteral("P"), 1);
    // The fields checked below get a value that is neither empty nor zero first. Whatever is
    // missing or 0 afterwards must then come from the read and not from a new item's defaults.
    TODOItem* i = item(p, QStringLiteral("old"), 10, 3);
    i->setPrimitiveDueDate(utc(2020, 1, 1));
    i->setPrimitiveStartDate(utc(2019, 1, 1));
    i->setRequestedTime(55);
    i->setChildID(8);
    i->setParentID(9);
    i->setEffort(4);
    i->setLastCommentID(77);
    i->setAllDay(true);
    i->setFollowing(true);
    i->setEstimatedEffort(3);
    i->setRealizedEffort(2);
    i->setOwnerUsername(QStringLiteral("ann"));
    i->setDelegationTimestamp(1000);
    i->setEdited_since(1);

    // Only the id, a zero due date and a zero delegation time are present.
    readItem(i, p, itemMessage(10, "new", [](TodolistTodoitemsBuilder& b) {
                 b->set_duedate(0);
                 b->set_delegationtimestamp(0);
             }));

    // Two routes lead to an invalid date: the due date was sent as 0, the start date was not sent
    // at all.
    EXPECT_FALSE(i->dueDate().isValid());
    EXPECT_FALSE(i->startDate().isValid());
    EXPECT_FALSE(i->hasValueAt(TODOItem::requestedTimeAttribute));
    // These fields are written as 0 when absent, so hasValueAt stays true. Checking the integer
    // alone would not tell a stored 0 from a missing value.
    for (const int zeroed : {TODOItem::childIDAttribute, TODOItem::parentIDAttribute, TODOItem::effortAttribute,
                             TODOItem::lastCommentIDAttribute}) {
        EXPECT_TRUE(i->hasValueAt(zeroed));
        EXPECT_EQ(i->integerAt(zeroed), 0);
    }
    // These fields lose their value altogether. The delegation time belongs here although it was
    // sent, because a 0 counts as no time.
    for (const int cleared : {TODOItem::allDayAttribute, TODOItem::followingAttribute,
                              TODOItem::estimatedEffortAttribute, TODOItem::realizedEffortAttribute,
                              TODOItem::ownerUsernameAttribute, TODOItem::delegationTimestampAttribute})
        EXPECT_FALSE(i->hasValueAt(cleared)) << i->entity().attribute(cleared).name.toStdString();
    // "Always" fields take their defaults when absent.
    EXPECT_TRUE(i->hasValueAt(TODOItem::ownerAttribute));
    // QString compares null and empty strings as equal, so this line needs the hasValueAt check
    // before it to show that an empty owner was really stored.
    EXPECT_EQ(i->owner(), QStringLiteral(""));
    EXPECT_EQ(i->id_(), 0);
    // It was 1 before the read. A plain read brings it to 0, whereas a read with reset leaves 1,
    // as the last test here shows.
    EXPECT_EQ(i->edited_since(), 0);
    EXPECT_EQ(i->list(), p);
}

TEST_F(ConverterReadTest, DatesAndIdsKeepTheirSixtyFourBits)
{
    // Signed 32-bit seconds run out in January 2038, so a date in 2040 would not survive a
    // narrower type on the way.
    const QDateTime due = utc(2040, 12, 31, 23, 59, 58);
    // This moment is -14182940 seconds. The cast to uint64_t wraps it to 18446744073695368676, and
    // the reader has to turn that back into a signed number to arrive in 1969 again.
    const QDateTime before1970 = utc(1969, 7, 20, 20, 17, 40);
    TODOItem* i = nullptr;
    readItem(i, nullptr, itemMessage(9'000'000'000, "i", [&](TodolistTodoitemsBuilder& b) {
                 // Cut to 32 bits, -3000000000 would come back as 1294967296. The timestamp below
                 // fits 32 bits only when unsigned, and the child id does not fit them at all.
                 b->set_idd(-3'000'000'000);
                 b->set_duedate(uint64_t(due.toSecsSinceEpoch()));
                 b->set_startdate(uint64_t(before1970.toSecsSinceEpoch()));
                 b->set_timestamp(4'102'444'800);
                 b->set_childid(5'000'000'000);
             }));

    EXPECT_EQ(i->serverID(), 9'000'000'000);
    EXPECT_EQ(i->id_(), -3'000'000'000);
    EXPECT_EQ(i->dueDate(), due);
    EXPECT_EQ(i->startDate(), before1970);
    EXPECT_EQ(i->timestamp(), 4'102'444'800);
    EXPECT_EQ(i->childID(), 5'000'000'000);
    EXPECT_EQ(i->list(), nullptr);
}

TEST_F(ConverterReadTest, TagsFollowSendsTags)
{
    TODOList* p = project(QStringLiteral("P"), 1);
    auto* projectTag = document->newTagWithName(QStringLiteral("archived"), p);
    TODOItem* i = item(p, QStringLiteral("i"), 10, 1);
    document->newTagWithName(QStringLiteral("starred"), i);
    // The starred flag follows from the tag of that name. Asserting it here gives the later check
    // that it is gone something to prove.
    ASSERT_TRUE(i->starred());

    // Tags without sendsTags say nothing.
    readProject(p, projectMessage(1, "P", {}, [](TodolistBuilder& b) { b->add_tags("other"); }));
    readItem(i, p, itemMessage(10, "i", [](TodolistTodoitemsBuilder& b) { b->add_tags("other"); }));
    // The comparison is by pointer, so the project must keep the very same tag object, not an
    // equal one made anew. The sent tag "other" is neither added nor put in its place.
    EXPECT_EQ(p->tags(), QList<ListTag*>{projectTag});
    EXPECT_EQ(i->getTagNames(), QStringList{QStringLiteral("starred")});

    // sendsTags with no tags: none are left.
    readProject(p, projectMessage(1, "P", {}, [](TodolistBuilder& b) { b->set_sendstags(true); }));
    readItem(i, p, itemMessage(10, "i", [](TodolistTodoitemsBuilder& b) { b->set_sendstags(true); }));
    EXPECT_TRUE(p->tags().isEmpty());
    EXPECT_TRUE(i->tags().isEmpty());
    EXPECT_FALSE(i->starred());
}

TEST_F(ConverterReadTest, ReminderDescriptors)
{
    TODOList* p = project(QStringLiteral("P"), 1);
    TODOItem* first = item(p, QStringLiteral("first"), 10, 1);
    TODOItem* second = item(p, QStringLiteral("second"), 11, 2);
    ItemReminder* firstReminder = document->newReminderForItem(first);
    firstReminder->setIdentifier(70);
    ItemReminder* secondReminder = document->newReminderForItem(second);
    secondReminder->setIdentifier(71);
    // The map is taken after both identifiers are set, because the messages below refer to the
    // reminders as 70 and 71.
    reminders = converter.getRemindersByID();

    // A reminder without date is ignored whole.
    readItem(first, p, itemMessage(10, "first", [](TodolistTodoitemsBuilder& b) { b.setReminder(reminderMessage(70, 0, "x")); }));
    // The message names this item's own reminder but has date 0. The reminder is neither detached
    // nor given the notes "x", so a missing date stops the other fields as well.
    EXPECT_EQ(first->reminder(), firstReminder);
    EXPECT_FALSE(firstReminder->hasValueAt(ItemReminder::notesAttribute));

    // The reminder of another item moves here; this item's earlier one stays, without item.
    const QDateTime at = utc(2040, 5, 5, 9);
    readItem(first, p, itemMessage(10, "first", [&](TodolistTodoitemsBuilder& b) {
                 b.setReminder(reminderMessage(71, uint64_t(at.toSecsSinceEpoch()), "call"));
             }));
    EXPECT_EQ(first->reminder(), secondReminder);
    EXPECT_EQ(secondReminder->reminder_date(), at);
    EXPECT_EQ(secondReminder->notes(), QStringLiteral("call"));
    EXPECT_EQ(secondReminder->repeat_after(), 2);
    // A reminder belongs to one item at a time, so giving 71 to the first item must clear the link
    // on the second.
    EXPECT_EQ(second->reminder(), nullptr);
    EXPECT_EQ(firstReminder->item(), nullptr);
    EXPECT_FALSE(firstReminder->isDeleted());
}

TEST_F(ConverterReadTest, FileDescriptorsAreAppliedOnlyWhenSent)
{
    TODOList* p = project(QStringLiteral("P"), 1);
    TODOItem* i = item(p, QStringLiteral("i"), 10, 1);
    FileDescriptorBuilder d;
    d->set_idd(5);
    d->set_filename("a.txt");
    // More than 32 bits can hold, so a narrowed size would show in the last check.
    d->set_size(6'000'000'000);
    const FileDescriptor descriptor = d.build();

    readItem(i, p, itemMessage(10, "i", [&](TodolistTodoitemsBuilder& b) { b.addFileDescriptors(descriptor); }));
    // The descriptor was in the message, but without the flag it has no effect. The next read
    // sends the same descriptor with the flag, which leaves the flag as the only difference.
    EXPECT_TRUE(i->files().isEmpty());

    readItem(i, p, itemMessage(10, "i", [&](TodolistTodoitemsBuilder& b) {
                 b.addFileDescriptors(descriptor);
                 b->set_sendsfiledescriptors(true);
             }));
    ASSERT_EQ(i->files().size(), 1);
    EXPECT_EQ(i->files()[0]->filename(), QStringLiteral("a.txt"));
    EXPECT_EQ(i->files()[0]->size(), 6'000'000'000);
}

TEST_F(ConverterReadTest, ProjectReaderLeavesListPlacementAloneAndResetGivesFreshIds)
{
    TODOList* p = project(QStringLiteral("P"), 1);
    // Each value set here differs from the one in the message, so a field that the reader did
    // overwrite would show.
    p->setIndex(4);
    p->setCenterX(100);
    p->setCenterY(200);
    p->setOwner(QStringLiteral("/api/v1/user/1/"));
    p->setRequestedTime(99);
    readProject(p, projectMessage(1, "P", {}, [](TodolistBuilder& b) {
                    b->set_index(9);
                    b->set_centerx(1);
                    b->set_centery(2);
                    b->set_owner("someone else");
                }));
    EXPECT_EQ(p->index(), 4);
    EXPECT_EQ(p->centerX(), 100);
    EXPECT_EQ(p->centerY(), 200);
    EXPECT_EQ(p->owner(), QStringLiteral("/api/v1/user/1/"));
    // An absent requested time becomes a stored 0 on a project, while on an item the same field is
    // left without a value.
    EXPECT_TRUE(p->hasValueAt(TODOList::requestedTimeAttribute));
    EXPECT_EQ(p->requestedTime(), 0);

    TODOList* copy = nullptr;
    readProject(copy, projectMessage(1, "P"), true);
    EXPECT_EQ(copy->id_(), 0);
    EXPECT_EQ(copy->edited_since(), 1);
    QSet<qint64> ids;
    // Each round reads the same message into a null pointer. The set drops duplicates, so a size
    // of 20 means that no two items share an id, even though each message carried the id 1. The
    // server id 10 must not be taken over either.
    for (int n = 0; n < 20; ++n) {
        TODOItem* fresh = nullptr;
        readItem(fresh, copy, itemMessage(10, "same", [](TodolistTodoitemsBuilder& b) { b->set_idd(1); }), true);
        EXPECT_EQ(fresh->serverID(), 0);
        EXPECT_EQ(fresh->edited_since(), 1);
        EXPECT_EQ(fresh->list(), copy);
        ids.insert(fresh->id_());
    }
    EXPECT_EQ(ids.size(), 20);
}
