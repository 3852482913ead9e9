/*
 * Builds drag-and-drop data in memory and checks what becomes of it at three levels. The
 * recognizer only names the kind of a drop for a given target, the factory functions turn a drop
 * of a known kind into an item, and the handler goes from drop to outcome in one call. Items land
 * in a fake target's list, which the checks read by position, so the order of calls within a test
 * matters. The handler tests share one fixture whose questions, uploads and mail folder are test
 * doubles or temporary.
 */
#include "ExchangeTestSupport.h"

#include "exchange/DropItemFactory.h"
#include "exchange/DropTypes.h"
#include "exchange/DroppedContentHandler.h"
#include "exchange/DroppedContentRecognizer.h"
#include "exchange/FileDropHandler.h"
#include "exchange/MailDropHandler.h"
#include "exchange/NoMailClientBridge.h"
#include "exchange/WebPageTitleFetcher.h"

#include <QColor>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace exchangetest;

namespace {

using Fill = std::function<void(QMimeData&)>;

// The string is captured by copy, since the returned function runs later, when the argument may be
// gone.
Fill text(const QString& value)
{
    return [value](QMimeData& drop) { drop.setText(value); };
}
// setUrls replaces the whole list, so using this twice for one drop would keep only the last URL.
Fill url(const QString& value)
{
    return [value](QMimeData& drop) { drop.setUrls({QUrl(value)}); };
}
// Cases that only need a format to be present leave the data at its one-byte default. A test that
// reads the content, such as the one for note links, passes its own.
Fill format(const QString& type, const QByteArray& data = "x")
{
    return [type, data](QMimeData& drop) { drop.setData(type, data); };
}
Fill colour()
{
    return [](QMimeData& drop) { drop.setColorData(QColor(Qt::red)); };
}

// QMimeData is a QObject and cannot be copied, hence the pointer. Where a test writes *dropOf(...)
// inside a call, the drop lives only until that statement ends, so nothing may hold on to it
// afterwards.
std::unique_ptr<QMimeData> dropOf(std::initializer_list<Fill> fills)
{
    auto drop = std::make_unique<QMimeData>();
    for (const Fill& fill : fills)
        fill(*drop);
    return drop;
}

} // namespace

// Each drop carries what the earlier steps look for too, so the first test that succeeds must win.
TEST(DroppedContent, RecognitionFollowsTheTargetsOrder)
{
    const QString address = QStringLiteral("anna@example.org");
    // Each row has one expected kind per target. They differ only in the two rows with a colour: a
    // quadrant takes the colour before anything else, even before the program's own items, while
    // an inbox passes over it and settles on the address or the item.
    const struct
    {
        const char* what;
        std::unique_ptr<QMimeData> drop;
        DropKind quadrant;
        DropKind inbox;
    } cases[] = {
        {"colour with text and URL", dropOf({colour(), text(address), url(QStringLiteral("https://example.org"))}),
         DropKind::Colour, DropKind::EmailAddress},
        {"own items with a colour", dropOf({format(DropTypes::kTodoItem), colour()}), DropKind::Colour,
         DropKind::TodoItem},
        {"own items with a message link", dropOf({format(DropTypes::kTodoItem), url(QStringLiteral("message:%3Cid%3E"))}),
         DropKind::TodoItem, DropKind::TodoItem},
        {"message link with other mail and an address",
         dropOf({url(QStringLiteral("message:%3Cabc@example.org%3E")), format(DropTypes::kOtherMailMessage), text(address)}),
         DropKind::MailMessage, DropKind::MailMessage},
        {"other mail with an address", dropOf({format(DropTypes::kOtherMailMessage), text(address)}),
         DropKind::OtherMailMessage, DropKind::OtherMailMessage},
        {"address with tasks", dropOf({text(address), format(DropTypes::kTaskManagerTasks)}), DropKind::EmailAddress,
         DropKind::EmailAddress},
        {"name and address with a file", dropOf({text(QStringLiteral("Anna B. <anna@example.org>")), url(QStringLiteral("file:///tmp"))}),
         DropKind::RichEmailAddress, DropKind::RichEmailAddress},
        {"note link with tasks", dropOf({text(QStringLiteral("evernote:///view/1/s1/abc/abc/")), format(DropTypes::kTaskManagerTasks)}),
         DropKind::NoteLink, DropKind::NoteLink},
        {"tasks with a file", dropOf({format(DropTypes::kTaskManagerTasks), url(QStringLiteral("file:///tmp/a.txt"))}),
         DropKind::Tasks, DropKind::Tasks},
        {"file", dropOf({url(QStringLiteral("file:///tmp/a.txt")), text(QStringLiteral("a.txt"))}), DropKind::File,
         DropKind::File},
        {"web page", dropOf({url(QStringLiteral("https://example.org/page")), text(QStringLiteral("Example"))}),
         DropKind::WebPage, DropKind::WebPage},
        {"plain text", dropOf({text(QStringLiteral("Buy milk"))}), DropKind::Other, DropKind::Other},
        {"an address with capitals is still an address", dropOf({text(QStringLiteral("Anna@Example.org"))}),
         DropKind::EmailAddress, DropKind::EmailAddress},
        {"other URL", dropOf({url(QStringLiteral("ftp://example.org/file"))}), DropKind::Other, DropKind::Other},
    };
    // The rows own their drops through unique_ptr and so cannot be copied; the loop has to go by
    // reference.
    for (const auto& c : cases) {
        EXPECT_EQ(DroppedContentRecognizer::recognize(*c.drop, DropTargetKind::Quadrant), c.quadrant) << c.what;
        EXPECT_EQ(DroppedContentRecognizer::recognize(*c.drop, DropTargetKind::Inbox), c.inbox) << c.what;
    }
}

// One kind can have two names: a mail message is "Email" by kindName but "Mail" by fromName, so
// the two functions cannot be swapped. The strings are compared literally, and renaming a kind in
// the code must not alter them.
TEST(DroppedContent, UsageEventNamesOfKinds)
{
    EXPECT_EQ(DroppedContentRecognizer::kindName(DropKind::MailMessage), QStringLiteral("Email"));
    EXPECT_EQ(DroppedContentRecognizer::fromName(DropKind::MailMessage), QStringLiteral("Mail"));
    EXPECT_EQ(DroppedContentRecognizer::fromName(DropKind::OtherMailMessage), QStringLiteral("Outlook"));
    EXPECT_EQ(DroppedContentRecognizer::kindName(DropKind::RichEmailAddress), QStringLiteral("Email Address"));
    EXPECT_EQ(DroppedContentRecognizer::kindName(DropKind::Tasks), QStringLiteral("Omnifocus"));
    EXPECT_EQ(DroppedContentRecognizer::kindName(DropKind::Other), QStringLiteral("Other"));
}

TEST(DroppedContent, TitleComesFromTextThenRichTextThenFallback)
{
    FakeDropTarget target;
    DropItemFactory::handleOther(*dropOf({text(QStringLiteral("Buy milk"))}), &target);
    auto rich = std::make_unique<QMimeData>();
    // Only HTML is set, with no plain text. The title is what remains without the tags: "Rich
    // title".
    rich->setHtml(QStringLiteral("<p>Rich <b>title</b></p>"));
    DropItemFactory::handleOther(*rich, &target);
    // Neither text nor HTML is present here, which leads to the fixed title "Dragged item".
    DropItemFactory::handleOther(*dropOf({format(QStringLiteral("application/x-unknown"))}), &target);
    // A given title, even an empty one, is kept.
    DropItemFactory::handleLink(DropSnapshot{QStringLiteral("ignored"), std::nullopt}, &target, QString(),
                                DropIcons::kPen, std::nullopt, std::nullopt);

    // An assertion that stops the test, because the lines below index into the list and would read
    // past its end if an item were missing.
    ASSERT_EQ(target.items.size(), 4u);
    EXPECT_EQ(target.items[0]->title, QStringLiteral("Buy milk"));
    EXPECT_EQ(target.items[0]->icon, QStringLiteral("green_pen128.png"));
    // A drop without a URL leaves the link unset, which is different from an empty string.
    EXPECT_EQ(target.items[0]->currentLink, std::nullopt);
    EXPECT_EQ(target.items[1]->title, QStringLiteral("Rich title"));
    EXPECT_EQ(target.items[2]->title, QStringLiteral("Dragged item"));
    // The snapshot's text "ignored" would have been the title if an empty given title counted as
    // none.
    EXPECT_EQ(target.items[3]->title, QString());
}

TEST(DroppedContent, ItemWithoutLinkTakesTheDraggedUrl)
{
    FakeDropTarget target;
    // The recognizer table classes an ftp URL as Other, so this is the path such a drop takes. No
    // link is passed in, and the item falls back to the URL in the drop, while the text still
    // supplies the title.
    DropItemFactory::handleOther(*dropOf({url(QStringLiteral("ftp://example.org/f")), text(QStringLiteral("F"))}), &target);
    ASSERT_EQ(target.items.size(), 1u);
    EXPECT_EQ(target.items[0]->title, QStringLiteral("F"));
    EXPECT_EQ(target.items[0]->currentLink, QStringLiteral("ftp://example.org/f"));
}

TEST(DroppedContent, AddressesBecomeMailtoItems)
{
    FakeDropTarget target;
    DropItemFactory::handleRichEmailAddress(*dropOf({text(QStringLiteral("Anna Berg <anna@example.org>"))}), &target);
    DropItemFactory::handleEmailAddress(*dropOf({text(QStringLiteral("bob@example.org"))}), &target);
    ASSERT_EQ(target.items.size(), 2u);
    // The title keeps the dragged text whole, but the link takes only the part between the angle
    // brackets, without the name.
    EXPECT_EQ(target.items[0]->title, QStringLiteral("Anna Berg <anna@example.org>"));
    EXPECT_EQ(target.items[0]->currentLink, QStringLiteral("mailto:anna@example.org"));
    EXPECT_EQ(target.items[0]->icon, QStringLiteral("green_envelope128.png"));
    EXPECT_EQ(target.items[1]->currentLink, QStringLiteral("mailto:bob@example.org"));
}

TEST(DroppedContent, NoteLinkIsTitledFromItsHtml)
{
    FakeDropTarget target;
    // The two formats do different jobs: the plain text supplies the link, and the text inside the
    // HTML anchor supplies the title.
    auto drop = dropOf({text(QStringLiteral("evernote:///view/1/s1/abc/abc/")),
                        format(DropTypes::kNoteLinkHtml, "<a href=\"evernote:///view/1/s1/abc/abc/\">Shopping list</a>")});
    DropItemFactory::handleEvernote(*drop, &target);
    ASSERT_EQ(target.items.size(), 1u);
    EXPECT_EQ(target.items[0]->title, QStringLiteral("Shopping list"));
    EXPECT_EQ(target.items[0]->currentLink, QStringLiteral("evernote:///view/1/s1/abc/abc/"));
}

// Members are constructed in the order they are declared, and the later ones take the earlier ones
// as arguments: the mail handler needs the folder's path, the page fetcher needs the network, and
// the dispatcher needs all three handlers. Moving a declaration up past something it uses would
// hand over an object that does not exist yet.
class DropDispatch : public ::testing::Test
{
protected:
    ScriptedQuestions questions;
    RecordingUploads uploads;
    testsupport::TempFolder folder;
    QNetworkAccessManager network;
    FileDropHandler files{questions, uploads};
    MailDropHandler mail{DropFolder(folder.path()), questions, uploads, std::make_shared<NoMailClientBridge>()};
    WebPageTitleFetcher pages{network};
    DroppedContentHandler handler{files, mail, pages};
    // The dispatcher is given a shared pointer, unlike the factory functions above, which take a
    // plain one.
    std::shared_ptr<FakeDropTarget> target = std::make_shared<FakeDropTarget>();
};

TEST_F(DropDispatch, QuadrantRefusesBareAddressAndAcceptsColour)
{
    const auto address = dropOf({text(QStringLiteral("anna@example.org"))});
    const DropOutcome onQuadrant = handler.handleDrop(*address, target, DropTargetKind::Quadrant);
    // The kind is reported even though the drop is refused, so a caller has to look at accepted
    // and not at the kind.
    EXPECT_EQ(onQuadrant.kind, DropKind::EmailAddress);
    EXPECT_FALSE(onQuadrant.accepted);
    EXPECT_TRUE(target->items.empty());

    // The same drop succeeds on the other target, which shows that the refusal came from the
    // quadrant and not from the content.
    const DropOutcome inInbox = handler.handleDrop(*address, target, DropTargetKind::Inbox);
    EXPECT_TRUE(inInbox.accepted);
    ASSERT_EQ(target->items.size(), 1u);
    EXPECT_EQ(target->items[0]->currentLink, QStringLiteral("mailto:anna@example.org"));

    const DropOutcome colourDrop = handler.handleDrop(*dropOf({colour(), text(QStringLiteral("x"))}), target,
                                                      DropTargetKind::Quadrant);
    EXPECT_TRUE(colourDrop.accepted);
    // An accepted drop need not produce an item. A colour on a quadrant has none, so callers must
    // check the pointer even when accepted is true.
    EXPECT_EQ(colourDrop.item, nullptr);
    // Still the one item from the inbox drop: the colour added nothing, and its text "x" was not
    // made into an item.
    EXPECT_EQ(target->items.size(), 1u);
}

TEST_F(DropDispatch, RefusingOrMissingTargetMeansNotAccepted)
{
    target->refuses = true;
    const auto drop = dropOf({text(QStringLiteral("Buy milk"))});
    EXPECT_FALSE(handler.handleDrop(*drop, target, DropTargetKind::Inbox).accepted);
    // A null target is allowed and gives an ordinary refusal, so callers need no check of their
    // own before the call.
    EXPECT_FALSE(handler.handleDrop(*drop, nullptr, DropTargetKind::Inbox).accepted);
    // The program's own items are the views' to move.
    EXPECT_FALSE(handler.handleDrop(*dropOf({format(DropTypes::kTodoItem)}), target, DropTargetKind::Quadrant).accepted);
}
