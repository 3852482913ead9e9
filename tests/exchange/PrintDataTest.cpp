/*
 * Follows print data from store objects to finished HTML. PrintData turns projects, items or
 * master list rows into nested variant maps, with the print options deciding which keys appear;
 * PrintTemplate renders such a map, and WebViewForPrinting takes one together with a template name
 * and a print host. Document, project, view and options belong to the fixture and are shared by
 * the calls within a test. An option once set therefore holds for the later calls, and several
 * tests read an entry before and after such a change.
 */
#include "PrintExportFixture.h"

#include "exchange/PrintData.h"
#include "exchange/PrintTemplate.h"
#include "exchange/WebViewForPrinting.h"
#include "platform/CrashReporter.h"

#include <QSignalSpy>

namespace {

using exporttest::ExportFixture;

// A sync server with a port and a path, and a file server given as a bare host name. Both the port
// and the path matter below: avatar addresses keep the one and drop the other, and a link without
// the port is not taken for the server's.
const PrintData::Servers kServers = {QUrl(QStringLiteral("https://sync.example.test:8443/api/")),
                                      QStringLiteral("files.example.test")};

class PrintDataTest : public ExportFixture
{
protected:
    // Builds the entry anew on each call, so a test can change the item or an option in between
    // and compare.
    QVariantMap entryOf(TODOItem* item) { return PrintData::refactoringItems({item}, options()).first().toMap(); }

    // Reports a missing dictionary and goes on with an empty map, so callers need not check the
    // optional. Cases that should give no dictionary have to call projectDictionary directly.
    QVariantMap projectPrint(int mode)
    {
        const std::optional<QVariantMap> dictionary = PrintData::projectDictionary(view, mode, options());
        EXPECT_TRUE(dictionary.has_value());
        return dictionary.value_or(QVariantMap());
    }

    // A missing key gives an empty list just as an empty one does, and an entry without a name
    // gives an empty string. Comparing with an empty list therefore does not prove that the key
    // exists.
    static QStringList names(const QVariant& entries)
    {
        QStringList result;
        for (const QVariant& entry : entries.toList())
            result.append(entry.toMap().value(QStringLiteral("name")).toString());
        return result;
    }
};

// The project's values go into its entry under their property names, except for those that are
// unset or held back.
TEST_F(PrintDataTest, ProjectPrintHoldsTheProjectEntryAndFooter)
{
    project->setPassword(QStringLiteral("secret"));
    project->setQx_notes(QStringLiteral("project notes"));
    addItem(QStringLiteral("One"), 0);

    QVariantMap dictionary = projectPrint(PrintData::WholeProject);
    // QVariantMap keeps its keys sorted, so the complete list can be compared and an unexpected
    // key would fail here.
    EXPECT_EQ(dictionary.keys(), (QStringList{QStringLiteral("footer"), QStringLiteral("projects")}));
    // The template puts this value into the footer's CSS display property: "none" hides the footer
    // and "inline" shows it.
    EXPECT_EQ(dictionary.value(QStringLiteral("footer")), QStringLiteral("none"));
    const QVariantList projects = dictionary.value(QStringLiteral("projects")).toList();
    ASSERT_EQ(projects.size(), 1);
    const QVariantMap entry = projects.first().toMap();
    for (const char* key : {"name", "id_", "textFirstQuadrant", "textFourthQuadrant", "qx_notes", "items",
                            "contains", "tags"})
        EXPECT_TRUE(entry.contains(QLatin1String(key))) << key;
    EXPECT_EQ(entry.value(QStringLiteral("name")), QStringLiteral("Launch"));
    EXPECT_FALSE(entry.contains(QStringLiteral("quadrants")));
    // A password was set above, so it is missing because it is held back and not because it is
    // empty.
    EXPECT_FALSE(entry.contains(QStringLiteral("password")));
    EXPECT_FALSE(entry.contains(QStringLiteral("colorFirstQuadrant"))) << "values that are not set are left out";

    setOption(PrintOptions::kPrintFooter, true);
    EXPECT_EQ(projectPrint(PrintData::WholeProject).value(QStringLiteral("footer")), QStringLiteral("inline"));
}

// The second argument of addItem is the quadrant, counted from 0. The items are added out of
// quadrant order; the flat list must still run from the first quadrant to the fourth, with "Q1
// first" ahead of "Q1 second".
TEST_F(PrintDataTest, ItemsOfAllQuadrantsInOneListOrGroupedByQuadrant)
{
    addItem(QStringLiteral("Q4 item"), 3);
    addItem(QStringLiteral("Q1 first"), 0);
    addItem(QStringLiteral("Q1 second"), 0);
    addItem(QStringLiteral("Q2 item"), 1);

    const QVariantMap flat = projectPrint(PrintData::WholeProject)[QStringLiteral("projects")].toList().first().toMap();
    EXPECT_EQ(names(flat.value(QStringLiteral("items"))),
              (QStringList{QStringLiteral("Q1 first"), QStringLiteral("Q1 second"), QStringLiteral("Q2 item"),
                           QStringLiteral("Q4 item")}));

    setOption(PrintOptions::kPrintQuadrant, true);
    const QVariantMap grouped =
        projectPrint(PrintData::WholeProject)[QStringLiteral("projects")].toList().first().toMap();
    // "items" and "quadrants" exclude each other: grouping moves the items down into the quadrant
    // entries.
    EXPECT_FALSE(grouped.contains(QStringLiteral("items")));
    const QVariantList quadrants = grouped.value(QStringLiteral("quadrants")).toList();
    EXPECT_EQ(names(quadrants), (QStringList{QStringLiteral("Do Now"), QStringLiteral("Do Later"),
                                             QStringLiteral("Delegate"), QStringLiteral("Postpone")}));
    // The third quadrant has no items but keeps its entry, so an index in this list still equals
    // the quadrant's number.
    EXPECT_EQ(names(quadrants.at(2).toMap().value(QStringLiteral("items"))), QStringList());
    EXPECT_EQ(names(quadrants.at(3).toMap().value(QStringLiteral("items"))), QStringList{QStringLiteral("Q4 item")});
}

// Both modes print one quadrant, the active one; index 1 is "Do Later". SelectedItems lists the
// selection within it, ActiveQuadrant everything in it, and the item of quadrant 0 appears in
// neither.
TEST_F(PrintDataTest, SelectedItemsAndActiveQuadrantGiveOneQuadrantEntry)
{
    setOption(PrintOptions::kPrintQuadrant, true);
    TODOItem* first = addItem(QStringLiteral("First"), 1);
    addItem(QStringLiteral("Second"), 1);
    addItem(QStringLiteral("Elsewhere"), 0);
    view.active = 1;
    view.selected[1] = {first};

    const QVariantList selected = projectPrint(PrintData::SelectedItems)[QStringLiteral("projects")]
                                      .toList().first().toMap().value(QStringLiteral("quadrants")).toList();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().toMap().value(QStringLiteral("name")), QStringLiteral("Do Later"));
    EXPECT_EQ(names(selected.first().toMap().value(QStringLiteral("items"))), QStringList{QStringLiteral("First")});

    const QVariantList active = projectPrint(PrintData::ActiveQuadrant)[QStringLiteral("projects")]
                                    .toList().first().toMap().value(QStringLiteral("quadrants")).toList();
    ASSERT_EQ(active.size(), 1);
    EXPECT_EQ(names(active.first().toMap().value(QStringLiteral("items"))),
              (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));

    // With -1 there is no active quadrant to print. This and a missing project further down each
    // give nullopt, not a dictionary without entries.
    view.active = -1;
    EXPECT_FALSE(PrintData::projectDictionary(view, PrintData::ActiveQuadrant, options()).has_value());
    view.project = nullptr;
    EXPECT_FALSE(PrintData::projectDictionary(view, PrintData::WholeProject, options()).has_value());
}

// The completion mark switches at exactly 100 percent, so 99 still counts as open. Dates that are
// set stay out of the entry until their option is on.
TEST_F(PrintDataTest, CompletionMarkAndDates)
{
    TODOItem* item = addItem(QStringLiteral("Dated"));
    EXPECT_EQ(entryOf(item).value(QStringLiteral("isCompleted")), QStringLiteral("hidden"));
    item->setCompletionPercentage(99);
    EXPECT_EQ(entryOf(item).value(QStringLiteral("isCompleted")), QStringLiteral("hidden"));
    item->setCompletionPercentage(100);
    EXPECT_EQ(entryOf(item).value(QStringLiteral("isCompleted")), QStringLiteral("visible"));

    // All-day takes the time off the start and due dates alone. The until and completion dates
    // keep theirs, as in "2024-04-01 08:05".
    item->setAllDay(true);
    item->setStartDate(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    item->setDueDate(QDateTime(QDate(2024, 3, 2), QTime(0, 0)));
    item->setUntilDate(QDateTime(QDate(2024, 4, 1), QTime(8, 5)));
    item->setCompletionDate(QDateTime(QDate(2024, 3, 3), QTime(17, 45)));

    EXPECT_FALSE(entryOf(item).contains(QStringLiteral("startDate")));
    EXPECT_FALSE(entryOf(item).contains(QStringLiteral("completionDate")));
    setOption(PrintOptions::kPrintDates, true);
    const QVariantMap entry = entryOf(item);
    EXPECT_EQ(entry.value(QStringLiteral("startDate")), QStringLiteral("2024-03-01"));
    EXPECT_EQ(entry.value(QStringLiteral("dueDate")), QStringLiteral("2024-03-02"));
    EXPECT_EQ(entry.value(QStringLiteral("untilDate")), QStringLiteral("2024-04-01 08:05"));
    EXPECT_EQ(entry.value(QStringLiteral("completionDate")), QStringLiteral("2024-03-03 17:45"));

    item->setAllDay(false);
    // The stored value is the same as before; without all-day its midnight is printed as 00:00.
    EXPECT_EQ(entryOf(item).value(QStringLiteral("startDate")), QStringLiteral("2024-03-01 00:00"));
}

// Owner, icon, effort text and notes each need their option, while the bare "effort" value is
// there without one. Avatar and user name come together under the owner option.
TEST_F(PrintDataTest, OwnerIconEffortNotesAndLinkOptions)
{
    TODOItem* first = addItem(QStringLiteral("First"));
    TODOItem* second = addItem(QStringLiteral("Second"));
    for (TODOItem* item : {first, second})
        item->setOwnerUsername(QStringLiteral("ann@example.com"));
    first->setIcon(QStringLiteral("empty_orange128.png"));
    second->setIcon(QStringLiteral("flag.png"));
    // The two efforts take different ways: 3 has a text, "Half a day", while 12 has none and gives
    // an empty string with its key still present.
    first->setEffort(3);
    second->setEffort(12);
    first->setDescriptionText(QStringLiteral("<b>bold</b> notes"));

    QVariantList entries = PrintData::refactoringItems({first, second}, options(), kServers);
    for (const QVariant& entry : entries) {
        for (const char* key : {"ownerUsername", "avatar", "icon", "stringForEffort", "descriptionText"})
            EXPECT_FALSE(entry.toMap().contains(QLatin1String(key))) << key;
        EXPECT_TRUE(entry.toMap().contains(QStringLiteral("effort")));
    }

    for (const QString& key : {PrintOptions::kPrintOwner, PrintOptions::kPrintIcon, PrintOptions::kPrintEffort,
                               PrintOptions::kPrintNotes})
        setOption(key, true);
    // The limit counts characters of the raw text. The first ten reach up to the letter b of the
    // closing tag; they are then escaped and "..." is added. Escaping first would spend four of
    // the ten on the first bracket alone and could cut an entity in half.
    setOption(PrintOptions::kPrintNotesMaxCharacters, 10);
    entries = PrintData::refactoringItems({first, second}, options(), kServers);
    const QVariantMap one = entries.at(0).toMap();
    const QVariantMap two = entries.at(1).toMap();
    // Scheme, host and port are those of the sync server, while its path "/api/" gives way to
    // "/avatar/" and the user name.
    EXPECT_EQ(one.value(QStringLiteral("avatar")), QStringLiteral("https://sync.example.test:8443/avatar/ann@example.com"));
    EXPECT_EQ(two.value(QStringLiteral("avatar")), one.value(QStringLiteral("avatar")));
    EXPECT_EQ(one.value(QStringLiteral("ownerUsername")), QStringLiteral("ann@example.com"));
    EXPECT_FALSE(one.contains(QStringLiteral("icon"))) << "the default icon is never printed";
    EXPECT_EQ(two.value(QStringLiteral("icon")), QStringLiteral("flag.png"));
    EXPECT_EQ(one.value(QStringLiteral("stringForEffort")), QStringLiteral("Half a day"));
    EXPECT_EQ(two.value(QStringLiteral("stringForEffort")), QString());
    EXPECT_TRUE(two.contains(QStringLiteral("stringForEffort")));
    EXPECT_EQ(one.value(QStringLiteral("descriptionText")), QStringLiteral("&lt;b&gt;bold&lt;/b..."));
    EXPECT_FALSE(two.contains(QStringLiteral("descriptionText")));
    // An empty description counts like a missing one and gives no key.
    second->setDescriptionText(QStringLiteral(""));
    EXPECT_FALSE(PrintData::refactoringItems({second}, options()).first().toMap().contains(QStringLiteral("descriptionText")));
}

// Mail and note links are told by their scheme, files by their server together with the path. The
// file folder on another host does not count, nor does the sync server's file path without port
// 8443; such links, like ordinary ones, are shown as their own text.
TEST(PrintDataLinkTest, LinksAreNamedByKind)
{
    struct Case
    {
        const char* link;
        const char* text;
    };
    const Case cases[] = {
        {"message:%3Cabc@example.com%3E", "Open in Mail"},
        {"evernote:///view/1/s1/abc/", "Open in Evernote"},
        {"https://files.example.test/prod_qx_files/12/report.pdf", "Open file"},
        {"https://sync.example.test:8443/api/v1/file/77/", "Open file"},
        {"https://sync.example.test/api/v1/file/77/", "https://sync.example.test/api/v1/file/77/"},
        {"https://example.com/prod_qx_files/x", "https://example.com/prod_qx_files/x"},
        {"https://example.com/page", "https://example.com/page"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintData::stringForURL(QLatin1String(c.link), kServers), QLatin1String(c.text)) << c.link;
}

// The rows are one flat sequence in which a project row opens a group and the item rows after it
// belong to it. Grouped, an item ahead of the first project row has no group to go into and is
// dropped; ungrouped, the project rows fall away and the three items stay in row order.
TEST_F(PrintDataTest, GroupedMasterListLeavesOutItemsBeforeTheFirstProject)
{
    TODOList* other = document->newProject();
    other->setName(QStringLiteral("Other"));
    // Made the same way as "A"; its place in the rows alone makes it an orphan.
    TODOItem* orphan = addItem(QStringLiteral("Orphan"));
    TODOItem* a = addItem(QStringLiteral("A"));
    TODOItem* b = document->newItemForProject(other, QStringLiteral("B"));
    // Each row carries either a project or an item, and the other pointer is null.
    const QList<PrintData::MasterListRow> rows = {{nullptr, orphan}, {project, nullptr}, {nullptr, a},
                                                  {other, nullptr}, {nullptr, b}};

    const QVariantMap grouped = PrintData::masterListDictionary(rows, true, options());
    EXPECT_EQ(grouped.keys(), (QStringList{QStringLiteral("footer"), QStringLiteral("projects")}));
    const QVariantList projects = grouped.value(QStringLiteral("projects")).toList();
    EXPECT_EQ(names(projects), (QStringList{QStringLiteral("Launch"), QStringLiteral("Other")}));
    EXPECT_EQ(names(projects.at(0).toMap().value(QStringLiteral("items"))), QStringList{QStringLiteral("A")});
    EXPECT_EQ(names(projects.at(1).toMap().value(QStringLiteral("items"))), QStringList{QStringLiteral("B")});

    const QVariantMap flat = PrintData::masterListDictionary(rows, false, options());
    EXPECT_EQ(flat.value(QStringLiteral("title")), QStringLiteral("Master View"));
    EXPECT_EQ(names(flat.value(QStringLiteral("items"))),
              (QStringList{QStringLiteral("Orphan"), QStringLiteral("A"), QStringLiteral("B")}));

    // The inbox has the shape of the ungrouped master list, with title and items at the top level
    // and no "projects".
    const QVariantMap inbox = PrintData::inboxDictionary({orphan}, options());
    EXPECT_EQ(inbox.keys(), (QStringList{QStringLiteral("footer"), QStringLiteral("items"), QStringLiteral("title")}));
    EXPECT_EQ(inbox.value(QStringLiteral("title")), QStringLiteral("Inbox"));
}

// Notes leave PrintData already escaped, so the template has to insert them as they are. A second
// pass would escape the ampersand of every entity again, which the exact comparison of the notes
// element would catch. Names and quadrant texts must also come out escaped exactly once.
TEST_F(PrintDataTest, TemplateEscapesStoreTextsAndInsertsEscapedNotesOnce)
{
    setOption(PrintOptions::kPrintNotes, true);
    // More than the length of the notes, so that nothing is cut.
    setOption(PrintOptions::kPrintNotesMaxCharacters, 100);
    setOption(PrintOptions::kPrintQuadrant, true);
    project->setName(QStringLiteral("<script>alert('p')</script>"));
    project->setTextFirstQuadrant(QStringLiteral("<i>Now</i>"));
    addItem(QStringLiteral("<img src=x onerror=alert(1)>"))->setDescriptionText(QStringLiteral("a < b & \"c\""));

    QString error;
    const std::optional<QString> html =
        PrintTemplate::render(QStringLiteral("main"), projectPrint(PrintData::WholeProject), &error);
    ASSERT_TRUE(html.has_value()) << error.toStdString();
    EXPECT_FALSE(html->contains(QStringLiteral("<script")));
    EXPECT_FALSE(html->contains(QStringLiteral("<img src=x")));
    EXPECT_FALSE(html->contains(QStringLiteral("<i>Now")));
    EXPECT_TRUE(html->contains(QStringLiteral("&lt;script&gt;alert(&apos;p&apos;)&lt;/script&gt;")));
    EXPECT_TRUE(html->contains(QStringLiteral("&lt;i&gt;Now&lt;/i&gt;")));
    EXPECT_TRUE(html->contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt;")));
    EXPECT_TRUE(html->contains(QStringLiteral("<div class=\"notes\">a &lt; b &amp; &quot;c&quot;</div>")));
    EXPECT_TRUE(html->contains(QStringLiteral("<footer style=\"display: none\">")));
}

// With nested template contexts, a key missing from an item could be looked up in the quadrant or
// project around it. Here the project has a start date and a name while the item has neither, so a
// value that leaks down would show in the item's place.
TEST_F(PrintDataTest, ItemsNeverShowTheValuesOfTheirProjectOrQuadrant)
{
    setOption(PrintOptions::kPrintDates, true);
    project->setStartDate(QDateTime(QDate(2030, 7, 7), QTime(7, 7)));
    addItem(QString(), 0)->setDueDate(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));

    // Both layouts are tried because grouping puts a further level with a name of its own, the
    // quadrant, between project and item.
    for (const bool byQuadrant : {false, true}) {
        setOption(PrintOptions::kPrintQuadrant, byQuadrant);
        const std::optional<QString> html =
            PrintTemplate::render(QStringLiteral("main"), projectPrint(PrintData::WholeProject));
        ASSERT_TRUE(html.has_value());
        EXPECT_TRUE(html->contains(QStringLiteral("Due: 2024-05-06 10:00")));
        EXPECT_FALSE(html->contains(QStringLiteral("Start:"))) << "the project's start date is not the item's";
        EXPECT_TRUE(html->contains(QStringLiteral("<span class=\"name\"></span>")))
            << "a nameless item stays nameless";
    }
}

// Checks the failure at two levels. The renderer gives nothing and names the template in its
// error; the print object then has to return false, hide the overlay, show no panel, leave a
// breadcrumb and delete itself, without reporting a print that ran.
TEST_F(PrintDataTest, MissingTemplateIsAFailureAndHidesTheOverlay)
{
    QString error;
    EXPECT_FALSE(PrintTemplate::render(QStringLiteral("no-such-template"), {{QStringLiteral("x"), 1}}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no-such-template")));

    exporttest::PdfPrintHost host;
    // Starts out shown, so that false later on proves that the print object hid it.
    host.overlayShown = true;
    // Must live on the heap and is not deleted here, because it deletes itself after the failed
    // print.
    auto* printing = new WebViewForPrinting;
    QSignalSpy finished(printing, &WebViewForPrinting::printOperationDidRun);
    QSignalSpy destroyed(printing, &QObject::destroyed);
    printing->setPrintHost(&host);
    printing->setTemplateName(QStringLiteral("no-such-template"));
    printing->setDataDictionary(projectPrint(PrintData::WholeProject));
    EXPECT_FALSE(printing->printDataDictionary());
    EXPECT_FALSE(host.overlayShown);
    EXPECT_EQ(host.panelsShown, 0);
    EXPECT_TRUE(CrashReporter::recentBreadcrumbs().last().contains(
        QStringLiteral("An error ocurred in WebViewForPrinting: There is no print template named \"no-such-template\"")));
    // wait() runs the event loop and succeeds just for a signal that arrives meanwhile. It thus
    // also shows that the object was still alive when printDataDictionary returned, which keeps
    // that call from ending in a deleted object.
    EXPECT_TRUE(destroyed.wait(1000));
    // Counted after the object is gone, when no late signal can follow.
    EXPECT_EQ(finished.count(), 0);
}

} // namespace
