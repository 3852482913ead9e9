// Text or a file handed to the program for the inbox: how it becomes an item, how a start of the
// program asks for it, and that it waits for the store.
#include "tests/shell/ProgramInProcess.h"
#include "tests/shell/RecordingInbox.h"

#include "model/TODOItem.h"
#include "platform/ObjectContext.h"
#include "shell/HandOver.h"
#include "shell/InboxEntry.h"

#include <QMimeData>
#include <QUrl>

namespace {

using shelltest::RecordingInbox;

// Every row goes through the static splitter alone, without an inbox. The expected values fix the
// rules: outer blanks go first, so a leading empty line never becomes the title; the title is the
// first line up to 512 code units; the rest, starting with its line break, becomes the notes.
TEST(InboxEntryTest, TextBecomesATitleOfItsFirstLineAndNotesOfWhatFollows)
{
    // The letter changes exactly at the limit, so a cut one place off would leave an n in the
    // title or a t in the notes.
    const QString long600 = QString(512, QLatin1Char('t')) + QString(88, QLatin1Char('n'));
    // A title cut at 512 code units must not split the emoji (two code units) at 511-512.
    const QString emojiAtCut = QString(511, QLatin1Char('a')) + QStringLiteral("\U0001F600") + QStringLiteral("b");
    // The line break in front of the notes counts towards their limit: of the 20005 x after "T\n",
    // 19999 remain, which with the break makes 20000 code units. QString() stands for empty here,
    // since Qt compares null and empty strings as equal.
    const struct
    {
        const char* name;
        QString text;
        QString title;
        QString notes;
    } cases[] = {
        {"two lines ending with a line break", QStringLiteral("Call Bob\nabout the offer\n"), QStringLiteral("Call Bob"),
         QStringLiteral("\nabout the offer")},
        {"blanks around", QStringLiteral("  \n Call Bob \n"), QStringLiteral("Call Bob"), QString()},
        {"one line of 600 characters", long600, QString(512, QLatin1Char('t')), QString(88, QLatin1Char('n'))},
        {"a cut that would split a character", emojiAtCut, QString(511, QLatin1Char('a')),
         QStringLiteral("\U0001F600") + QStringLiteral("b")},
        {"notes past their limit", QStringLiteral("T\n") + QString(20005, QLatin1Char('x')), QStringLiteral("T"),
         QStringLiteral("\n") + QString(19999, QLatin1Char('x'))},
        {"nothing but blanks", QStringLiteral(" \n\t "), QString(), QString()},
    };
    for (const auto& c : cases) {
        const InboxEntry::TitleAndNotes parts = InboxEntry::titleAndNotes(c.text);
        EXPECT_EQ(parts.title, c.title) << c.name;
        EXPECT_EQ(parts.notes, c.notes) << c.name;
    }
}

TEST(InboxEntryTest, AddedTextClearsTheFiltersAndShowsTheInboxOnlyWhenItIsNotShown)
{
    RecordingInbox inbox;
    // Adding text involves neither the upload question nor an upload, so both callbacks are left
    // empty.
    InboxEntry entry(inbox, {}, {});
    entry.addNewItemFromText(QStringLiteral("Call Bob\nabout the offer\n"));
    ASSERT_EQ(inbox.added.size(), 1);
    EXPECT_EQ(inbox.added.first().title, QStringLiteral("Call Bob"));
    EXPECT_EQ(inbox.added.first().notes, QStringLiteral("\nabout the offer"));
    // Comparing the whole list checks the order as well: the item is added before the filter is
    // reset and the inbox shown.
    EXPECT_EQ(inbox.calls, (QStringList{QStringLiteral("add"), QStringLiteral("reset filter"), QStringLiteral("show inbox")}));

    // Clearing the record leaves just the second text's calls to compare. The filter is still
    // reset when the inbox is already showing, because a filter could hide the new item there too.
    inbox.calls.clear();
    inbox.showing = true;
    entry.addNewItemFromText(QStringLiteral("Another"));
    EXPECT_EQ(inbox.calls, (QStringList{QStringLiteral("add"), QStringLiteral("reset filter")}));
}

TEST(InboxEntryTest, OnlyTheFirstFileBecomesAnItemAndIsUploadedWhenTheUserAgrees)
{
    testsupport::TempFolder folder;
    // Two dots show that the title loses just the last suffix: "report.final.pdf" becomes
    // "report.final".
    const QString report = folder.file(QStringLiteral("report.final.pdf"));
    const QString other = folder.file(QStringLiteral("other.txt"));
    // Both files must exist, because a missing one adds nothing. They stay empty, as their content
    // plays no part.
    for (const QString& path : {report, other}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A fresh inbox and fresh counters for each answer. Refusing the upload still leaves the item
    // added, with the same title, link and calls; the upload count alone differs.
    for (const bool agrees : {true, false}) {
        RecordingInbox inbox;
        QStringList asked;
        int uploads = 0;
        InboxEntry entry(
            inbox,
            [&](const QString& title) {
                asked.append(title);
                return agrees;
            },
            [&](TODOItem*) { ++uploads; });
        entry.addNewItemFromFiles({report, other});
        ASSERT_EQ(inbox.added.size(), 1);
        EXPECT_EQ(inbox.added.first().title, QStringLiteral("report.final"));
        EXPECT_EQ(inbox.added.first().url, QUrl::fromLocalFile(report).toString());
        EXPECT_TRUE(inbox.added.first().notes.isEmpty());
        // One question for two files: the second file is neither added nor asked about.
        EXPECT_EQ(asked, QStringList{QStringLiteral("report.final")});
        EXPECT_EQ(uploads, agrees ? 1 : 0);
        EXPECT_EQ(inbox.calls, (QStringList{QStringLiteral("add"), QStringLiteral("reset filter"), QStringLiteral("show inbox")}));
    }

    RecordingInbox inbox;
    InboxEntry entry(inbox, [](const QString&) { return true; }, {});
    // The existing report comes second on purpose: a missing first file is not replaced by the
    // next one in the list.
    entry.addNewItemFromFiles({folder.file(QStringLiteral("missing.txt")), report});
    entry.addNewItemFromFiles({folder.path()});
    entry.addNewItemFromFiles({});
    EXPECT_TRUE(inbox.added.isEmpty()) << "a missing file, a folder or no file adds nothing";
}

TEST(HandOverTest, AStartOfTheProgramAsksForWhatItWasGiven)
{
    testsupport::TempFolder folder;
    const QString file = folder.file(QStringLiteral("plan.qxgrid"));
    {
        QFile created(file);
        ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    }
    QMimeData copiedText;
    copiedText.setText(QStringLiteral("Copied\ntext"));
    QMimeData copiedFiles;
    // The web address comes first, so the row for copied files passes only if addresses that are
    // not local files are skipped.
    copiedFiles.setUrls({QUrl(QStringLiteral("https://example.com/")), QUrl::fromLocalFile(file)});
    QMimeData copiedNothing;

    const QString program = QStringLiteral("quexel");
    // The first argument is the program's own name, as on a command line. An expected nullopt
    // means that the start asks for nothing. The row with text after --add-to-inbox also has
    // copied text at hand, so reading the wrong source would show up as "Copied\ntext".
    const struct
    {
        const char* name;
        QStringList arguments;
        const QMimeData* copied;
        std::optional<HandOver> expected;
    } cases[] = {
        {"nothing", {program}, nullptr, std::nullopt},
        {"a link", {program, QStringLiteral("quexel://h/item/7")}, nullptr, HandOver{QStringLiteral("open"), QStringLiteral("quexel://h/item/7")}},
        {"a web link is no request", {program, QStringLiteral("https://example.com/")}, nullptr, std::nullopt},
        {"a file", {program, file}, nullptr, HandOver{QStringLiteral("file"), file}},
        {"a file address", {program, QUrl::fromLocalFile(file).toString()}, nullptr, HandOver{QStringLiteral("file"), file}},
        {"text for the inbox", {program, QStringLiteral("--add-to-inbox"), QStringLiteral("Call Bob\nabout it")},
         &copiedText, HandOver{QStringLiteral("inbox-text"), QStringLiteral("Call Bob\nabout it")}},
        {"copied text for the inbox", {program, QStringLiteral("--add-to-inbox")}, &copiedText,
         HandOver{QStringLiteral("inbox-text"), QStringLiteral("Copied\ntext")}},
        {"the first copied file for the inbox", {program, QStringLiteral("--add-to-inbox")}, &copiedFiles,
         HandOver{QStringLiteral("inbox-file"), file}},
        {"nothing copied", {program, QStringLiteral("--add-to-inbox")}, &copiedNothing, std::nullopt},
        {"a file for the inbox", {program, QStringLiteral("--add-file-to-inbox"), file}, nullptr,
         HandOver{QStringLiteral("inbox-file"), file}},
    };
    for (const auto& c : cases) {
        int asked = 0;
        // What was copied is handed over as a function, which lets the test count how often it is
        // read.
        const std::optional<HandOver> request = HandOver::fromArguments(c.arguments, [&] {
            ++asked;
            return c.copied;
        });
        // A mismatch ends the test here, so c.expected surely holds a value when it is
        // dereferenced below.
        ASSERT_EQ(request.has_value(), c.expected.has_value()) << c.name;
        if (request) {
            EXPECT_EQ(request->command, c.expected->command) << c.name;
            EXPECT_EQ(request->argument, c.expected->argument) << c.name;
        }
        // Two arguments mean the program name and the bare switch. With a text behind the switch
        // there are three, and the copied data must stay unread.
        const bool readsCopied = c.arguments.size() == 2 && c.arguments.at(1) == QLatin1String("--add-to-inbox");
        EXPECT_EQ(asked, readsCopied ? 1 : 0) << c.name << ": what was copied is read only when it is asked for";
    }
}

class InboxFromOutsideTest : public shelltest::ProgramInProcess
{
};

TEST_F(InboxFromOutsideTest, TextHandedOverBeforeTheStoreIsOpenBecomesAnInboxItemOnceItIs)
{
    // The program is built again by hand, because the request has to arrive between the two launch
    // steps.
    stop();
    // The store comes before the delegate, whose constructor takes a reference to it.
    store = std::make_unique<DocumentStoreOpener>();
    delegate = std::make_unique<AppDelegate>(environment(), defaults, *store, alerts);
    // A request to quit is counted instead of ending the test's process.
    delegate->setQuitApplication([this] { ++quits; });
    delegate->applicationWillFinishLaunching();
    delegate->receive({QStringLiteral("inbox-text"), QStringLiteral("Call Bob\nabout the offer\n")});
    delegate->applicationDidFinishLaunching();

    TODOItem* item = nullptr;
    // Looks through all items by name; item stays null when none matches, which the assertion
    // below catches.
    for (TODOItem* candidate : document().managedObjectContext()->fetchObjects<TODOItem>(FetchRequest(TODOItem::entityName())))
        item = candidate->name() == QLatin1String("Call Bob") ? candidate : item;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->list(), nullptr) << "an inbox item belongs to no project";
    EXPECT_EQ(item->descriptionText(), QStringLiteral("\nabout the offer"));
    EXPECT_EQ(item->edited_since(), 1) << "the item is on its way to the server";

    // Blank text splits into an empty title and empty notes and must add no item, even with the
    // store open. The names read from the store after quitting prove it: Call Bob is there once
    // and alone.
    delegate->receive({QStringLiteral("inbox-text"), QStringLiteral("  \n ")});
    quit();
    EXPECT_EQ(shelltest::itemNamesIn(storePath()), QStringList{QStringLiteral("Call Bob")});
}

} // namespace
