/*
 * Checks how OmniFocus task XML is read and how a drop of it turns into an item. The parser tests
 * look at the notes text, category names and dates that OmnifocusParser takes from the bytes. The
 * drop tests put such XML into a QMimeData, in one case with a rich text link beside it, let
 * TaskDropHandler work on a FakeDropTarget and compare what the made item recorded.
 */
#include "ExchangeTestSupport.h"

#include "exchange/DropTypes.h"
#include "exchange/OmnifocusParser.h"
#include "exchange/TaskDropHandler.h"

#include <QMimeData>

#include <gtest/gtest.h>

using exchangetest::FakeDropTarget;
using exchangetest::readData;

namespace {

// Fixed to UTC so that the expected dates do not depend on the time zone of the machine.
QDateTime utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

} // namespace

TEST(TaskXML, NamesAndNoteTextsBecomeNotesLines)
{
    const OmnifocusParser tasks = OmnifocusParser::parse(readData(QStringLiteral("tasks.xml")));
    // Context names are tags, not notes.
    EXPECT_EQ(tasks.xmlParseString(), QStringLiteral("* A\n* B\n N\n"));
    EXPECT_EQ(tasks.omniCategories(), (QStringList{QStringLiteral("Home"), QStringLiteral("Errands")}));
    // The last due date in document order wins, not the earliest.
    EXPECT_EQ(tasks.omniDueDate(), utc(2018, 5, 4, 17, 0));
    EXPECT_EQ(tasks.omniStartDate(), utc(2018, 5, 1, 8, 0));
}

TEST(TaskXML, DatesReadOnlyInTheExactForm)
{
    // A date needs three digits of milliseconds and a closing Z. A missing fraction, an offset, 30
    // February, a leading space or an empty text gives an invalid date, which compares equal to
    // the default QDateTime in the table.
    const struct
    {
        const char* text;
        QDateTime date;
    } cases[] = {
        {"2018-05-04T17:00:00.000Z", utc(2018, 5, 4, 17, 0)},
        {"2018-05-04T17:00:00.250Z", utc(2018, 5, 4, 17, 0).addMSecs(250)},
        {"2018-05-04T17:00:00Z", {}},
        {"2018-05-04T17:00:00.000+02:00", {}},
        {"2018-02-30T17:00:00.000Z", {}},
        {" 2018-05-04T17:00:00.000Z", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OmnifocusParser::dateFromText(QString::fromLatin1(c.text)), c.date) << c.text;
}

TEST(TaskXML, LaterDateThatDoesNotReadClearsTheDate)
{
    // The second due date lacks the milliseconds and so does not read. As the last one in the
    // document it still replaces the valid date of task A, leaving no due date at all.
    const OmnifocusParser tasks = OmnifocusParser::parse(
        "<omnifocus><task><name>A</name><due>2018-05-04T17:00:00.000Z</due></task>"
        "<task><name>B</name><due>2018-05-05T17:00:00Z</due></task></omnifocus>");
    EXPECT_FALSE(tasks.omniDueDate().isValid());
}

TEST(TaskXML, BrokenXmlKeepsWhatCameBeforeTheError)
{
    // The input ends inside the second name. Only the start of the result is compared, so the test
    // leaves open what becomes of the half-read "Sec".
    const OmnifocusParser tasks = OmnifocusParser::parse("<omnifocus><task><name>First</name></task><task><name>Sec");
    EXPECT_TRUE(tasks.xmlParseString().startsWith(QStringLiteral("* First\n")));
    EXPECT_EQ(OmnifocusParser::parse("not xml").xmlParseString(), QString());
    // Entities are text, never a way to pull in files.
    const OmnifocusParser entity = OmnifocusParser::parse(
        "<!DOCTYPE omnifocus [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><omnifocus><task><name>&x;</name></task></omnifocus>");
    // On Unix systems the named file has a line beginning with "root:", so finding that text in
    // the notes would mean the entity had been resolved.
    EXPECT_FALSE(entity.xmlParseString().contains(QLatin1String("root:")));
}

TEST(TaskXML, DroppedTasksMakeOneLinkedTaggedItem)
{
    QMimeData drop;
    drop.setData(DropTypes::kTaskManagerTasks, readData(QStringLiteral("tasks.xml")));
    // The handler finds the task link in the HYPERLINK instruction of this rich text.
    drop.setData(DropTypes::kRichText,
                 "{\\rtf1\\ansi {\\field{\\*\\fldinst{HYPERLINK \"omnifocus:///task/aTaskA\"}}{\\fldrslt A}}}");
    drop.setText(QStringLiteral("A"));
    FakeDropTarget target;

    const DroppedItemPtr made = TaskDropHandler::handleOmniFocus(drop, &target);

    ASSERT_EQ(target.items.size(), 1u);
    const auto& item = target.items[0];
    // Compares pointers: the handler must return the very item the target made, not a copy.
    EXPECT_EQ(made, item);
    EXPECT_EQ(item->title, QStringLiteral("A"));
    EXPECT_EQ(item->icon, QStringLiteral("green_pen128.png"));
    EXPECT_EQ(item->currentLink, QStringLiteral("omnifocus:///task/aTaskA"));
    EXPECT_EQ(item->notes, QStringLiteral("* A\n* B\n N\n"));
    // The due date is set before the start date (the store's setters move the other date).
    EXPECT_EQ(item->calls, (QStringList{QStringLiteral("due"), QStringLiteral("start")}));
    EXPECT_EQ(item->dueDate, utc(2018, 5, 4, 17, 0));
    // The handler's own tag comes after the category names. The fake keeps their capitals; lower
    // case is the work of the callback in the store test.
    EXPECT_EQ(item->tags, (QStringList{QStringLiteral("Home"), QStringLiteral("Errands"), QStringLiteral("omnifocus")}));
}

TEST(TaskXML, RefusedItemGetsNoDatesOrTags)
{
    QMimeData drop;
    drop.setData(DropTypes::kTaskManagerTasks, "<omnifocus/>");
    FakeDropTarget target;
    target.refuses = true;
    // The target gives no item here, so the handler has to stop before it sets dates or tags. A
    // null target on the next line ends the same way.
    EXPECT_EQ(TaskDropHandler::handleOmniFocus(drop, &target), nullptr);
    EXPECT_EQ(TaskDropHandler::handleOmniFocus(drop, nullptr), nullptr);
}

TEST(TaskXML, TaskLinkRunsToTheNextQuote)
{
    // The closing quote is not part of the link. Without a quote the link runs to the end of the
    // data, and without an omnifocus address there is no link at all.
    EXPECT_EQ(TaskDropHandler::taskLink("x \"omnifocus:///task/abc\" y"), QStringLiteral("omnifocus:///task/abc"));
    EXPECT_EQ(TaskDropHandler::taskLink("omnifocus:///task/open"), QStringLiteral("omnifocus:///task/open"));
    EXPECT_EQ(TaskDropHandler::taskLink("{\\rtf1 no link}"), std::nullopt);
}
