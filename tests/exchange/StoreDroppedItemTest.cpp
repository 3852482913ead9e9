#include "ConverterFixture.h"

#include "exchange/DropTypes.h"
#include "exchange/StoreDroppedItem.h"
#include "exchange/TaskDropHandler.h"
#include "model/TagManager.h"

#include <QMimeData>

#include <memory>

namespace {

// A drop target that makes inbox items in the store.
class StoreInbox : public DropTarget
{
public:
    explicit StoreInbox(ObjectContext* context) : m_context(context) {}

    DroppedItemPtr addItem(const std::optional<QString>& title, const QString& icon,
                           const std::optional<QString>& link, const std::optional<QString>& notes) override
    {
        TODOItem* item = m_context->insert<TODOItem>();
        // An item without a title gets an empty name, while a missing link or missing notes leave
        // their fields as the insert made them.
        item->setName(title.value_or(QString()));
        item->setIcon(icon);
        if (link)
            item->setMacResourceURL(*link);
        if (notes)
            item->setDescriptionText(*notes);
        item->setEdited_since(0);
        // The callback captures this, so the inbox must outlive any dropped item that may still
        // add a tag. Names are put in lower case before the lookup, so Home is stored as home.
        return std::make_shared<StoreDroppedItem>(item, [this](const QString& name, TODOItem* tagged) {
            tagged->addTagsObject(TagManager::sharedInstance().getItemTagForName(name.toLower(), m_context));
        });
    }

private:
    ObjectContext* m_context;
};

} // namespace

class StoreDroppedItemTest : public ConverterFixture
{
};

// The task drop exercises every setter: link, notes, the coupled dates and the tags.
TEST_F(StoreDroppedItemTest, DroppedTasksLandInTheStoreItem)
{
    QMimeData drop;
    drop.setText(QStringLiteral("Plan"));
    drop.setData(DropTypes::kRichText, "{\\field{\\*\\fldinst{HYPERLINK \"omnifocus:///task/p1\"}}}");
    // The start lies 16 hours after the due date, which forces the store to move one of them.
    drop.setData(DropTypes::kTaskManagerTasks,
                 "<omnifocus><context><name>Home</name></context><task><name>Plan</name>"
                 "<due>2018-05-04T17:00:00.000Z</due><start>2018-05-05T09:00:00.000Z</start></task></omnifocus>");
    StoreInbox inbox(context);

    // The cast gives null both for a refused drop and for another kind of item; the assertion
    // below catches either.
    const auto made = std::dynamic_pointer_cast<StoreDroppedItem>(TaskDropHandler::handleOmniFocus(drop, &inbox));

    ASSERT_TRUE(made);
    TODOItem* item = made->todoItem();
    EXPECT_EQ(item->name(), QStringLiteral("Plan"));
    EXPECT_EQ(item->icon(), QStringLiteral("green_pen128.png"));
    EXPECT_EQ(item->macResourceURL(), QStringLiteral("omnifocus:///task/p1"));
    // A context name is a tag, not a notes line.
    EXPECT_EQ(item->descriptionText(), QStringLiteral("* Plan\n"));
    // A start after the due date moves the due date to an hour after the start.
    const QDateTime start(QDate(2018, 5, 5), QTime(9, 0), Qt::UTC);
    EXPECT_EQ(item->startDate(), start);
    EXPECT_EQ(item->dueDate(), start.addSecs(3600));
    // The first tag is the context name in lower case, the second is added by the drop handler.
    EXPECT_EQ(item->getTagNames(), (QStringList{QStringLiteral("home"), QStringLiteral("omnifocus")}));
}

TEST_F(StoreDroppedItemTest, DeletedItemNoLongerExists)
{
    TODOItem* todo = item(nullptr, QStringLiteral("Mail"), 0, 77);
    // No tag is added in this test, so the tag callback can stay empty.
    StoreDroppedItem dropped(todo, {});
    EXPECT_TRUE(dropped.exists());
    EXPECT_EQ(dropped.localId(), QStringLiteral("77"));
    dropped.setNotes(QStringLiteral("Text"));
    dropped.markEdited();
    EXPECT_EQ(todo->descriptionText(), QStringLiteral("Text"));
    EXPECT_EQ(todo->edited_since(), 1);

    // The wrapper outlives the item it stands for, and exists() must still give an answer then.
    context->deleteObject(todo);
    EXPECT_FALSE(dropped.exists());
}
