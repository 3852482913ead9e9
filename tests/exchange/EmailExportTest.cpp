/*
 * Checks the mail that EmailExport makes from an item, a selection, a quadrant or a whole project,
 * and how that mail is handed over. The HTML body goes to the clipboard, while a plain text body
 * and the subject travel in a mailto link. The fixture tests set options, items and the view
 * first, then ask for an exporter and compare whole strings or their ends. The fixture's handOver
 * keeps what was copied and opened in lists, so a test can also see that nothing went out. The
 * last two tests do without the fixture, and one of them uses the application's real clipboard.
 */
#include "PrintExportFixture.h"

#include "exchange/EmailExport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrlQuery>

namespace {

using exporttest::ExportFixture;

class EmailExportTest : public ExportFixture
{
protected:
    // Builds a new exporter on each call from the fixture's present objects, so a test can change
    // options, project or selection between two calls.
    EmailExport exporter() { return EmailExport(view, userInterface, handOver, *defaults); }

    // Reads the newest link, so a send must have succeeded before; last() must not be called on an
    // empty list. FullyDecoded turns %26 back into &, which gives the text a mail program would
    // show. The key is matched with its case: "Subject" here, but "body" below.
    QString sentSubject() const
    {
        return QUrlQuery(handOver.links.last()).queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded);
    }
    QString sentBody() const
    {
        return QUrlQuery(handOver.links.last()).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    }
};

QDateTime berlin(int year, int month, int day, int hour = 9)
{
    // Without a zone argument QDateTime takes the local time of the process.
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

TEST_F(EmailExportTest, CompletionIsShownFromOnePercentUp)
{
    struct Case
    {
        int percentage;
        QString html;
        QString text;
    };
    // 0 and 1 are the two sides of the limit: at 0 the suffix is left out altogether, and from 1
    // on it follows the name, outside the bold tags.
    const Case cases[] = {
        {0, QStringLiteral("<b>Plan</b>"), QStringLiteral("Plan")},
        {1, QStringLiteral("<b>Plan</b> (1% complete)"), QStringLiteral("Plan (1% complete)")},
        {50, QStringLiteral("<b>Plan</b> (50% complete)"), QStringLiteral("Plan (50% complete)")},
        {100, QStringLiteral("<b>Plan</b> (100% complete)"), QStringLiteral("Plan (100% complete)")},
    };
    for (const Case& c : cases) {
        // A new item for each case keeps one percentage from reaching the next.
        TODOItem* item = addItem(QStringLiteral("Plan"));
        item->setCompletionPercentage(c.percentage);
        EXPECT_EQ(exporter().emailBodyFromItem(*item), c.html) << c.percentage;
        EXPECT_EQ(EmailExport::emailTextBodyFromItem(*item), c.text) << c.percentage;
    }
}

TEST_F(EmailExportTest, DetailListFollowsDateAndNotesOptions)
{
    struct Case
    {
        bool dates;
        bool notes;
        QDateTime start;
        QDateTime due;
        QString description;
        QString expected;
    };
    const QDateTime start = berlin(2018, 1, 5);
    const QDateTime due = berlin(2018, 2, 10);
    // The list tags appear only if at least one line goes between them: the third case has dates
    // switched on but none set, so just the name is left. An empty description likewise adds no
    // line. In the last case the start date stays out because dates are off, and the notes are
    // escaped with their line break turned into a br tag.
    const Case cases[] = {
        {false, false, start, due, QStringLiteral("n"), QStringLiteral("<b>A</b>")},
        {true, false, QDateTime(), due, QString(), QStringLiteral("<b>A</b><ul>\n<li>Due Feb 10, 2018\n</ul>\n")},
        {true, false, QDateTime(), QDateTime(), QStringLiteral("n"), QStringLiteral("<b>A</b>")},
        {true, true, start, due, QString(),
         QStringLiteral("<b>A</b><ul>\n<li>Start Jan 5, 2018\n<li>Due Feb 10, 2018\n</ul>\n")},
        {false, true, start, QDateTime(), QStringLiteral("a<b\n&c"),
         QStringLiteral("<b>A</b><ul>\n<li>Description: a&lt;b<br>&amp;c</ul>\n")},
    };
    // Well above the length of the notes below, so no case is cut.
    setOption(PrintOptions::kPrintNotesMaxCharacters, 100);
    for (const Case& c : cases) {
        setOption(PrintOptions::kPrintDates, c.dates);
        setOption(PrintOptions::kPrintNotes, c.notes);
        TODOItem* item = addItem(QStringLiteral("A"));
        item->setStartDate(c.start);
        item->setDueDate(c.due);
        item->setDescriptionText(c.description);
        EXPECT_EQ(exporter().emailBodyFromItem(*item), c.expected) << c.expected.toStdString();
    }
}

TEST_F(EmailExportTest, NotesAreCutInHtmlButWholeInText)
{
    setOption(PrintOptions::kPrintNotes, true);
    // Three of the five characters stay, so "abcde" becomes "abc..." in the HTML.
    setOption(PrintOptions::kPrintNotesMaxCharacters, 3);
    TODOItem* item = addItem(QStringLiteral("A"));
    item->setDescriptionText(QStringLiteral("abcde"));
    item->setDueDate(berlin(2018, 1, 5));

    EXPECT_EQ(exporter().emailBodyFromItem(*item), QStringLiteral("<b>A</b><ul>\n<li>Description: abc...</ul>\n"));
    // The text body is made by a static function that gets no options from the fixture, so it
    // shows the due date and the full notes that the HTML leaves out or cuts. Passing false drops
    // both details.
    EXPECT_EQ(EmailExport::emailTextBodyFromItem(*item),
              QStringLiteral("A   - Due Jan 5, 2018\n   - Description: abcde\n"));
    EXPECT_EQ(EmailExport::emailTextBodyFromItem(*item, false), QStringLiteral("A"));
}

TEST_F(EmailExportTest, QuadrantTextNumbersItemsPaddedToTwoPlaces)
{
    // Ten items are the fewest that reach a two-digit number. The number is right-aligned in two
    // places, so 9 has three spaces before it and 10 has two.
    QList<TODOItem*> items;
    for (int i = 1; i <= 10; ++i)
        items.append(addItem(QStringLiteral("Item %1").arg(i)));
    const QString text = EmailExport::emailTextBodyFromQuadrant(items, QStringLiteral("Do now"), false);
    EXPECT_TRUE(text.startsWith(QStringLiteral("** DO NOW **:\n   1) Item 1\n   2) Item 2\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("   9) Item 9\n  10) Item 10\n\n")));

    // An empty quadrant still gets its heading, in text as in HTML.
    EXPECT_EQ(EmailExport::emailTextBodyFromQuadrant({}, QStringLiteral("Empty")), QStringLiteral("** EMPTY **:\n\n"));
    // The title must be put in capitals before it is escaped. The other way round, "a&b" would end
    // up as "A&AMP;B".
    EXPECT_EQ(exporter().emailBodyFromQuadrant({}, QStringLiteral("a&b")),
              QStringLiteral("<br><b>A&amp;B:</b>\n<ol>\n</ol>\n"));
}

TEST_F(EmailExportTest, ProjectEmailCopiesHtmlAndOpensMailtoLink)
{
    project->setName(QStringLiteral("R&D"));
    // The second argument is the quadrant, counted from 0: 0 comes out under DO NOW and 3 under
    // POSTPONE.
    addItem(QStringLiteral("Prototype"), 0);
    addItem(QStringLiteral("Order parts"), 3);

    ASSERT_TRUE(exporter().emailCurrentList());

    ASSERT_EQ(handOver.clipboard.size(), 1);
    const QString html = handOver.clipboard.first();
    // The three checks on start, middle and end fix the order of the quadrants and show that an
    // empty one is kept with an empty list.
    EXPECT_TRUE(html.startsWith(QStringLiteral("<br><b>DO NOW:</b>\n<ol>\n<li><b>Prototype</b></li>\n</ol>\n")));
    EXPECT_TRUE(html.contains(QStringLiteral("<br><b>DO LATER:</b>\n<ol>\n</ol>\n")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("<br><b>POSTPONE:</b>\n<ol>\n<li><b>Order parts</b></li>\n</ol>\n")));
    EXPECT_EQ(userInterface.statusMessages,
              QStringList{QStringLiteral(
                  "Message copied to the pasteboard. You can paste it in the mail window if it doesn't come up.")});

    ASSERT_EQ(handOver.links.size(), 1);
    EXPECT_EQ(handOver.links.first().scheme(), QStringLiteral("mailto"));
    // An empty path means the link names no recipient; the user fills that in.
    EXPECT_TRUE(handOver.links.first().path().isEmpty());
    // The subject is made escaped for HTML; the mail program gets it as plain text.
    EXPECT_EQ(sentSubject(), QStringLiteral("R&D"));
    EXPECT_TRUE(sentBody().startsWith(QStringLiteral("** DO NOW **:\n   1) Prototype\n\n** DO LATER **:\n\n")))
        << sentBody().toStdString();
    EXPECT_TRUE(sentBody().contains(QStringLiteral("Quexel,")));
}

TEST_F(EmailExportTest, QuadrantEmailSubjectKeepsRawProjectName)
{
    project->setName(QStringLiteral("R&D"));
    addItem(QStringLiteral("Prototype"), 1);
    ASSERT_TRUE(exporter().emailFromQuadrant(1));
    // The subject keeps the quadrant title in mixed case, while the heading in the body has it in
    // capitals.
    EXPECT_EQ(sentSubject(), QStringLiteral("R&D: Do Later"));
    EXPECT_TRUE(sentBody().startsWith(QStringLiteral("** DO LATER **:\n   1) Prototype\n\n")));
}

TEST_F(EmailExportTest, SelectedItemsSubjectCountsItems)
{
    TODOItem* first = addItem(QStringLiteral("First"), 2);
    TODOItem* second = addItem(QStringLiteral("Second"), 2);
    // Both items lie in quadrant 2, so the active quadrant and the index of the selection must be
    // 2 as well.
    view.active = 2;

    // One item is sent like a single item: its name is in the subject and no list surrounds it.
    view.selected[2] = {first};
    ASSERT_TRUE(exporter().emailSelectedItems());
    EXPECT_EQ(sentSubject(), QStringLiteral("Launch: First"));
    EXPECT_EQ(handOver.clipboard.last(), QStringLiteral("<b>First</b>"));

    view.selected[2] = {first, second};
    ASSERT_TRUE(exporter().emailSelectedItems());
    EXPECT_EQ(sentSubject(), QStringLiteral("Launch: 2 items"));
    EXPECT_EQ(handOver.clipboard.last(), QStringLiteral("<ol><li> <b>First</b><li> <b>Second</b></ol>"));
    // This is what the tag replacement makes of the HTML list: each li tag becomes " - ", the
    // space after it stays, and the bold tags become stars.
    EXPECT_TRUE(sentBody().startsWith(QStringLiteral(" -  *First* -  *Second*")));

    view.selected[2] = {};
    EXPECT_FALSE(exporter().emailSelectedItems());
    EXPECT_FALSE(exporter().emailItems({first}, QString()));
    // Still the two links of the successful calls above, so the refused calls opened nothing.
    EXPECT_EQ(handOver.links.size(), 2);
}

TEST_F(EmailExportTest, NothingIsSentWithoutProjectOrItem)
{
    view.project = nullptr;
    EXPECT_FALSE(exporter().emailCurrentList());
    EXPECT_FALSE(exporter().emailFromQuadrant(0));
    EXPECT_FALSE(exporter().emailCurrentItem(nullptr));
    // A refused mail must leave the user's clipboard alone as well as open no link.
    EXPECT_TRUE(handOver.clipboard.isEmpty());
    EXPECT_TRUE(handOver.links.isEmpty());
}

TEST_F(EmailExportTest, HostileItemNameIsEscapedInHtml)
{
    TODOItem* item = addItem(QStringLiteral("<img src=x onerror=alert(1)>"));
    ASSERT_TRUE(exporter().emailCurrentItem(item));
    EXPECT_EQ(handOver.clipboard.last(), QStringLiteral("<b>&lt;img src=x onerror=alert(1)&gt;</b>"));
    // The subject is plain text, so it keeps the angle brackets. It is also the bare item name,
    // without the project name that emailSelectedItems puts in front.
    EXPECT_EQ(sentSubject(), QStringLiteral("<img src=x onerror=alert(1)>"));
}

TEST_F(EmailExportTest, HtmlToAsciiReplacesOnlyTheListedTags)
{
    // This is a replacement of fixed tags, not an HTML parser: the closing li tag and the &amp;
    // entity pass through unchanged. A link turns into its address, a space and its label.
    EXPECT_EQ(EmailExport::htmlToAscii(QStringLiteral(
                  "<b>A</b><br><i>x</i><ol><li>one</li></ol><ul><li>two</ul><p>para<a href=\"http://a\">link</a> &amp;")),
              QStringLiteral("*A*\nx - one</li> - two\n\nparahttp://a link &amp;"));
}

TEST_F(EmailExportTest, MailtoComponentsAreEncodedOnTheirOwn)
{
    // Each part holds characters that would split the query if left as they are: with a bare &,
    // the subject would end after "a".
    const QUrl link = EmailExport::mailtoLink(QStringLiteral("a&b=c?d#e"), QStringLiteral("line 1\nZürich 100%"));
    const QByteArray encoded = link.toEncoded();
    EXPECT_EQ(encoded, QByteArray("mailto:?Subject=a%26b%3Dc%3Fd%23e&body=line%201%0AZ%C3%BCrich%20100%25"));
    const QUrlQuery query(link);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded), QStringLiteral("a&b=c?d#e"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), QStringLiteral("line 1\nZürich 100%"));
}

TEST(DesktopEmailHandOverTest, PutsTheHtmlBodyOnTheClipboard)
{
    // Needs a running QGuiApplication and replaces whatever its clipboard held.
    DesktopEmailHandOver handOver;
    handOver.copyHtmlToClipboard(QStringLiteral("<b>Plan</b> &amp; more"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->html(), QStringLiteral("<b>Plan</b> &amp; more"));
}

TEST(MailtoLinkTest, EncodesEveryByteButUnreservedCharacters)
{
    // Non-ASCII text is encoded byte by byte from UTF-8, so é gives two escapes and € gives three.
    // The plus sign is escaped too, since some readers take a bare one for a space.
    const struct
    {
        QString text;
        QByteArray encoded;
    } cases[] = {
        {QStringLiteral("a b/c"), "a%20b%2Fc"},
        {QStringLiteral("~-._AZaz09"), "~-._AZaz09"},
        {QStringLiteral("caf\u00e9 \u20ac"), "caf%C3%A9%20%E2%82%AC"},
        {QStringLiteral("a+b=c&d?\n"), "a%2Bb%3Dc%26d%3F%0A"},
        {QString(), ""},
    };
    for (const auto& c : cases) {
        // With no text both keys still stand in the link, each with an empty value.
        EXPECT_EQ(EmailExport::mailtoLink(c.text, QString()).toEncoded(), "mailto:?Subject=" + c.encoded + "&body=")
            << c.text.toStdString();
    }
}

} // namespace
