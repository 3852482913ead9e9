/*
 * Drives MailDropHandler with hand-built drag data and checks the items it makes, the questions it
 * asks and the uploads it queues. Item, questions and queued upload are there when the handler's
 * call returns, while the notes arrive later through the event loop, so tests that expect them
 * have to wait. The drop folder, scripted answers, recorded uploads and mail client are shared
 * between handler and test: conditions are set on them before the drop and effects read from them
 * after it. The test about lifetimes builds its own set, because it must decide itself when each
 * owner goes.
 */
#include "ExchangeTestSupport.h"

#include "exchange/DropTypes.h"
#include "exchange/MailDropHandler.h"
#include "exchange/NoMailClientBridge.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSemaphore>
#include <QUrl>

#include <gtest/gtest.h>

using namespace exchangetest;
using namespace std::chrono_literals;

namespace {

// Keeps the delayed notes quick; two tests also spin the event loop for three times this value to
// show that no notes come.
constexpr auto kShortDelay = 20ms;

// The link is stored twice, as a URL and as its plain UTF-8 bytes under kUrl; extractMessageID is
// tested with the bytes alone. With promisesFile false the drop carries no promise data, and
// urlFromEmail then gives nullopt.
std::unique_ptr<QMimeData> systemMailDrop(const QString& link, const QString& title, bool promisesFile)
{
    auto drop = std::make_unique<QMimeData>();
    drop->setUrls({QUrl(link)});
    drop->setData(DropTypes::kUrl, link.toUtf8());
    drop->setText(title);
    if (promisesFile)
        drop->setData(DropTypes::kFilesPromise, readData(QStringLiteral("promise.plist")));
    return drop;
}

} // namespace

class MailDrop : public ::testing::Test
{
protected:
    MailDrop() { handler.setNotesDelay(kShortDelay); }

    testsupport::TempFolder folder;
    ScriptedQuestions questions;
    RecordingUploads uploads;
    // Shared with the handler, so a test can still set knownId and body after the handler was
    // built.
    std::shared_ptr<FakeMailClient> mailClient = std::make_shared<FakeMailClient>();
    // Members are initialised in order of declaration, so this one has to stay below the four it
    // is built from. Destruction runs the other way round, and the handler goes before the objects
    // it was given.
    MailDropHandler handler{DropFolder(folder.path()), questions, uploads, mailClient};
    FakeDropTarget target;
};

// The id is cut out of the link without undoing percent escapes. An empty pair of brackets and a
// link without an opening one both give an empty result; QString's comparison treats null and
// empty alike, so these cases do not tell which of the two it is.
TEST(MailDropLinks, MessageIdSitsBetweenTheEscapedBrackets)
{
    const struct
    {
        const char* link;
        QString id;
    } cases[] = {
        {"message:%3C20180504150000.12345@example.de%3E", QStringLiteral("20180504150000.12345@example.de")},
        // Escapes inside the id stay: the mail client's id comparison then fails.
        {"message:%3Ca%2Bb@example.de%3E", QStringLiteral("a%2Bb@example.de")},
        {"message:%3C%3E", QString()},
        {"message:%3E", QString()},
    };
    for (const auto& c : cases) {
        QMimeData drop;
        drop.setData(DropTypes::kUrl, c.link);
        EXPECT_EQ(MailDropHandler::extractMessageID(drop), c.id) << c.link;
    }
}

// The expected path is the drop folder, then the drag's text with ":" and "/" each turned into
// "_", then the extension taken from the promised type. Left as it is, the "/" in "10/12" would
// name a subfolder.
TEST_F(MailDrop, MessageFileIsExpectedUnderTheDragsTextWithThePromisedType)
{
    const auto drop = systemMailDrop(QStringLiteral("message:%3Cabc@example.org%3E"), QStringLiteral("Re: Budget 10/12"), true);
    EXPECT_EQ(MailDropHandler::extractExtension(*drop), QStringLiteral("eml"));
    const std::optional<QUrl> url = handler.urlFromEmail(*drop);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->toLocalFile(), QDir(folder.path()).canonicalPath() + QStringLiteral("/Re_ Budget 10_12.eml"));

    EXPECT_EQ(handler.urlFromEmail(*systemMailDrop(QStringLiteral("message:%3Cx%3E"), QStringLiteral("x"), false)), std::nullopt);
}

// Covers the full course of a drop: the mail client knows the message, the promised file already
// lies in the folder, and the user agrees to link the uploaded file.
TEST_F(MailDrop, SystemMailMessageGetsNotesLaterAndItsFileUploaded)
{
    mailClient->knownId = QStringLiteral("abc@example.org");
    // 5,000 characters more than the notes may hold, so a cut to 20,000 can be seen.
    mailClient->body = QString(25000, QLatin1Char('m'));
    // The test looks at the file's place and not at its content, so an empty file will do.
    QFile messageFile(folder.file(QStringLiteral("Quarterly report.eml")));
    ASSERT_TRUE(messageFile.open(QIODevice::WriteOnly));
    messageFile.close();
    questions.linkUploaded = true;

    const DroppedItemPtr made = handler.handleEmail(
        *systemMailDrop(QStringLiteral("message:%3Cabc@example.org%3E"), QStringLiteral("Quarterly report"), true), &target);

    ASSERT_EQ(target.items.size(), 1u);
    const auto& item = target.items[0];
    EXPECT_EQ(made, item);
    EXPECT_EQ(item->title, QStringLiteral("Quarterly report"));
    EXPECT_EQ(item->icon, QStringLiteral("green_envelope128.png"));
    EXPECT_EQ(questions.asked, (QStringList{QStringLiteral("upload:Quarterly report.eml"), QStringLiteral("link-uploaded")}));
    // Linking the uploaded file replaces the mail client's link.
    const QString fileUrl = QUrl::fromLocalFile(QDir(folder.path()).canonicalPath() + QStringLiteral("/Quarterly report.eml"))
                                .toString(QUrl::FullyEncoded);
    EXPECT_EQ(item->link(), fileUrl);
    ASSERT_EQ(uploads.queued.size(), 1u);
    EXPECT_EQ(uploads.queued[0].fileUrl, fileUrl);

    // The notes come in a later pass of the event loop. ASSERT ends the test if they do not, as
    // the next line would otherwise read an empty optional.
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->notes.has_value(); }));
    EXPECT_EQ(item->notes->size(), 20000);
    EXPECT_TRUE(item->edited);

    // Stands for the end of the upload; after it the file is expected in the subfolder "1234" of
    // the drop folder.
    uploads.queued[0].uploaded();
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("1234/Quarterly report.eml"))));
}

// The item vanishes between the fetch and the delayed write. The handler has to check for it again
// when the write comes due, and must then leave both the notes and the edited mark alone.
TEST_F(MailDrop, NotesGoOnlyToAnItemThatStillExists)
{
    mailClient->knownId = QStringLiteral("abc@example.org");
    mailClient->body = QStringLiteral("Text");
    // Longer than the fixture's delay, to leave time for marking the item dead after the mail
    // client was asked and before the write comes.
    handler.setNotesDelay(300ms);
    handler.handleEmail(*systemMailDrop(QStringLiteral("message:%3Cabc@example.org%3E"), QStringLiteral("T"), false), &target);
    ASSERT_EQ(target.items.size(), 1u);
    testsupport::waitUntil([&] { return !mailClient->askedFor.isEmpty(); });
    target.items[0]->alive = false;
    // The checks made so far are the baseline. A higher count shows that the delayed write did
    // run; without that proof the last two expectations would also pass if nothing had happened at
    // all.
    const int checks = target.items[0]->existenceChecks;
    EXPECT_TRUE(testsupport::waitUntil([&] { return target.items[0]->existenceChecks > checks; }, 20s))
        << "the notes' delayed write never came";
    EXPECT_EQ(target.items[0]->notes, std::nullopt);
    EXPECT_FALSE(target.items[0]->edited);
}

// With no mail client to ask, the write still takes place. The notes must hold an empty string and
// not be nullopt, since an empty optional does not equal a QString.
TEST_F(MailDrop, WithoutMailClientNotesAreEmptyAndTheItemIsMarked)
{
    MailDropHandler linuxHandler(DropFolder(folder.path()), questions, uploads, std::make_shared<NoMailClientBridge>());
    linuxHandler.setNotesDelay(kShortDelay);
    linuxHandler.handleEmail(*systemMailDrop(QStringLiteral("message:%3Cabc@example.org%3E"), QStringLiteral("T"), false), &target);
    ASSERT_EQ(target.items.size(), 1u);
    ASSERT_TRUE(testsupport::waitUntil([&] { return target.items[0]->edited; }));
    EXPECT_EQ(target.items[0]->notes, QString());
    // No promised file: no question.
    EXPECT_TRUE(questions.asked.isEmpty());
}

namespace {

// A mail client that answers only when the test lets it.
class GatedMailClient : public MailClientBridge
{
public:
    explicit GatedMailClient(std::shared_ptr<QSemaphore> gate) : m_gate(std::move(gate)) {}
    // Signals first and blocks second, so the test knows that a fetch is inside this call before
    // it takes the owners away. The call has to run on another thread than the test's: the test
    // opens the gate later on, and would otherwise wait here for itself.
    std::optional<QString> messageBody(const QString&) override
    {
        asked.release();
        m_gate->acquire();
        return QStringLiteral("Text");
    }
    // Released once per call, which lets the test wait for the start of the fetch with a time
    // limit.
    QSemaphore asked;

private:
    std::shared_ptr<QSemaphore> m_gate;
};

} // namespace

// A running fetch must hold the mail client itself. Once the handler and the local pointer are
// gone, the fetch is the one owner left, so the client lives until the gate opens and the call
// returns. The text it brings back then has no handler to deliver it, and the notes stay unset.
TEST(MailDropLifetime, FetchStillRunningWhenTheHandlerGoesKeepsItsMailClient)
{
    testsupport::TempFolder folder;
    ScriptedQuestions questions;
    RecordingUploads uploads;
    FakeDropTarget target;
    const auto gate = std::make_shared<QSemaphore>();
    auto mailClient = std::make_shared<GatedMailClient>(gate);
    // Observes without owning; a shared pointer here would keep the client alive and hide a fetch
    // that does not.
    const std::weak_ptr<GatedMailClient> watched = mailClient;
    auto handler = std::make_unique<MailDropHandler>(DropFolder(folder.path()), questions, uploads, mailClient);
    handler->setNotesDelay(kShortDelay);
    handler->handleEmail(*systemMailDrop(QStringLiteral("message:%3Cabc@example.org%3E"), QStringLiteral("T"), false),
                         &target);
    // Without this wait the handler could be gone before a fetch had begun, and the test would
    // check nothing.
    ASSERT_TRUE(mailClient->asked.tryAcquire(1, 5000));

    // Handler and every other owner go while the mail client is still being asked.
    handler.reset();
    mailClient.reset();
    EXPECT_FALSE(watched.expired());
    gate->release();
    EXPECT_TRUE(testsupport::waitUntil([&] { return watched.expired(); }));
    testsupport::spinEventLoop(3 * kShortDelay);
    ASSERT_EQ(target.items.size(), 1u);
    EXPECT_EQ(target.items[0]->notes, std::nullopt);
}

// The target's refusal ends the drop: although a file is promised and a message id is present, the
// user is not asked and neither is the mail client.
TEST_F(MailDrop, RefusedItemGetsNoQuestionAndNoFetch)
{
    target.refuses = true;
    EXPECT_EQ(handler.handleEmail(*systemMailDrop(QStringLiteral("message:%3Cabc@x.org%3E"), QStringLiteral("T"), true), &target),
              nullptr);
    // A fetch could start late, so the loop runs past the 20 ms delay before its absence is
    // checked.
    testsupport::spinEventLoop(50ms);
    EXPECT_TRUE(questions.asked.isEmpty());
    EXPECT_TRUE(mailClient->askedFor.isEmpty());
}

// Each file name gives one item titled with the name minus its extension, and the last item made
// is returned. The notes come from the message files themselves and not from the mail client.
TEST_F(MailDrop, OtherMailClientsMessagesBecomeOneItemEach)
{
    QFile::copy(dataPath(QStringLiteral("multipart.eml")), folder.file(QStringLiteral("Quarterly.eml")));
    QFile::copy(dataPath(QStringLiteral("latin1.eml")), folder.file(QStringLiteral("Greetings.eml")));
    QMimeData drop;
    drop.setData(DropTypes::kOtherMailMessage, "x");
    drop.setData(DropTypes::kFilesPromise, readData(QStringLiteral("promise.plist")));

    // Of a name with a folder in front just the last part counts: "../Greetings.eml" is asked
    // about as "Greetings.eml" and read from inside the drop folder.
    const DroppedItemPtr last = handler.handleOutlookEmail(
        drop, &target, {QStringLiteral("Quarterly.eml"), QStringLiteral("../Greetings.eml")});

    ASSERT_EQ(target.items.size(), 2u);
    EXPECT_EQ(last, target.items[1]);
    EXPECT_EQ(target.items[0]->title, QStringLiteral("Quarterly"));
    EXPECT_EQ(target.items[1]->title, QStringLiteral("Greetings"));
    EXPECT_TRUE(target.items[1]->link().startsWith(QLatin1String("file:///")));
    EXPECT_EQ(questions.asked, (QStringList{QStringLiteral("upload:Quarterly.eml"), QStringLiteral("upload:Greetings.eml")}));
    ASSERT_EQ(uploads.queued.size(), 2u);

    ASSERT_TRUE(testsupport::waitUntil([&] { return target.items[1]->notes.has_value(); }));
    EXPECT_TRUE(target.items[0]->notes->startsWith(QStringLiteral("Hallo zusammen,")));
    EXPECT_EQ(*target.items[1]->notes, QStringLiteral("Viele Grüße aus Köln. Bis bald!\n"));
}

// A promised file that is not there costs the notes alone: item and upload question still come,
// and the notes stay nullopt instead of becoming empty.
TEST_F(MailDrop, UnreadableMessageFileStillOffersUploadWithoutNotes)
{
    QMimeData drop;
    drop.setData(DropTypes::kOtherMailMessage, "x");
    drop.setData(DropTypes::kFilesPromise, "<plist/>");
    handler.handleOutlookEmail(drop, &target, {QStringLiteral("Never written.eml")});
    ASSERT_EQ(target.items.size(), 1u);
    EXPECT_EQ(questions.asked, QStringList{QStringLiteral("upload:Never written.eml")});
    testsupport::spinEventLoop(3 * kShortDelay);
    EXPECT_EQ(target.items[0]->notes, std::nullopt);

    // Without promised files there is nothing to make.
    QMimeData bare;
    bare.setData(DropTypes::kOtherMailMessage, "x");
    // A list of file names is not enough; without the promise data the call returns null.
    EXPECT_EQ(handler.handleOutlookEmail(bare, &target, {QStringLiteral("a.eml")}), nullptr);
}
