/*
 * Checks how a web page gets its title, from plain HTML text up to a link dropped on a view. The
 * first tests call the title reader and the page decoder directly, with no network. The later ones
 * run a fetcher against small HTTP servers on the loopback interface, where a helper waits for the
 * asynchronous answer and hands it back as a plain value. The last test sends dropped links
 * through the whole drop handler and looks at the items it leaves in the target, including a
 * target that is released before the page arrives.
 */
#include "ExchangeTestSupport.h"

#include "exchange/DroppedContentHandler.h"
#include "exchange/FileDropHandler.h"
#include "exchange/HtmlTitleReader.h"
#include "exchange/MailDropHandler.h"
#include "exchange/NoMailClientBridge.h"
#include "exchange/WebPageTitleFetcher.h"

#include <QDir>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

// Answers every connection on the loopback interface with one fixed HTTP response.
class OneResponseServer
{
public:
    explicit OneResponseServer(QByteArray response)
        : m_response(std::move(response))
    {
        // No port is given, so the system picks a free one and url() reads it back. Several
        // servers can therefore run side by side in one test.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // Counts answered requests rather than connections, which lets a test tell a
                    // cached page from one that was fetched again.
                    ++m_served;
                    socket->write(m_response);
                    // Closes only after the pending bytes are written, so a response of several
                    // megabytes is still sent in full.
                    socket->disconnectFromHost();
                });
                // Pending sockets are children of the server; without this they would stay until
                // the server itself is destroyed.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url(const QString& path = QStringLiteral("/page")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    int served() const { return m_served; }

private:
    QTcpServer m_server;
    QByteArray m_response;
    int m_served = 0;
};

QByteArray httpResponse(const QByteArray& contentType, const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

// Turns the callback into a return value. An empty result can mean a page without a title or an
// answer that never came; the flag tells them apart, since a timeout of ten seconds fails the test
// here.
std::optional<QString> fetch(WebPageTitleFetcher& fetcher, const QUrl& url)
{
    bool done = false;
    std::optional<QString> title;
    fetcher.fetchTitle(url, [&](std::optional<QString> result) {
        title = std::move(result);
        done = true;
    });
    EXPECT_TRUE(testsupport::waitUntil([&] { return done; }, std::chrono::seconds(10)));
    return title;
}

} // namespace

TEST(WebPageTitle, TitleIsTheFirstTitleElementAsWritten)
{
    // White space around a title is kept, yet a title of nothing but white space counts as none.
    // Entities are decoded, and the first of two titles wins.
    const struct
    {
        const char* html;
        std::optional<QString> title;
    } cases[] = {
        {"<html><head><title> Word \n</title></head></html>", QStringLiteral(" Word \n")},
        {"<title>Fish &amp; Chips</title><title>Second</title>", QStringLiteral("Fish & Chips")},
        {"<html><head><title> \n\t</title></head></html>", std::nullopt},
        {"<html><body><p>No title here</p></body></html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlTitleReader::titleOf(QString::fromUtf8(c.html)), c.title) << c.html;
}

TEST(WebPageTitle, PageIsDecodedByTheCharsetItsResponseNames)
{
    // The literal is split before "e" because a hex escape takes in all hex digits that follow it:
    // "\xdfe" would be read as one number.
    EXPECT_EQ(WebPageTitleFetcher::decodePage("Gr\xfc\xdf" "e", QStringLiteral("text/html; charset=ISO-8859-1"), false),
              QStringLiteral("Grüße"));
    // An unknown charset name is no failure in itself: these bytes are valid UTF-8 and are read as
    // such.
    EXPECT_EQ(WebPageTitleFetcher::decodePage("Gr\xc3\xbc\xc3\x9f" "e", QStringLiteral("text/html; charset=\"no-such\""), false),
              QStringLiteral("Grüße"));
    // With no charset named, bytes that are not valid UTF-8 give no text at all rather than a
    // damaged one.
    EXPECT_EQ(WebPageTitleFetcher::decodePage("Gr\xfc\xdf" "e", QStringLiteral("text/html"), false), std::nullopt);
    // A page cut inside a character keeps everything before it.
    EXPECT_EQ(WebPageTitleFetcher::decodePage("ab\xc3", QStringLiteral("text/html; charset=utf-8"), true), QStringLiteral("ab"));
    // The same bytes as above, but not marked as cut: the lone lead byte c3 now makes the whole
    // page unreadable.
    EXPECT_EQ(WebPageTitleFetcher::decodePage("ab\xc3", QStringLiteral("text/html; charset=utf-8"), false), std::nullopt);
}

TEST(WebPageTitle, FetchedOverLoopback)
{
    // Declared before the fetcher that refers to it, so it is destroyed after it.
    QNetworkAccessManager network;
    WebPageTitleFetcher fetcher(network);

    OneResponseServer latin(httpResponse("text/html; charset=iso-8859-1", "<title>K\xf6ln</title>"));
    EXPECT_EQ(fetch(fetcher, latin.url()), QStringLiteral("Köln"));

    // Only the first part of a huge page is read; its title is at the top.
    QByteArray huge = "<html><head><title>Huge</title></head><body>";
    huge += QByteArray(3 * 1024 * 1024, 'x');
    OneResponseServer big(httpResponse("text/html", huge));
    EXPECT_EQ(fetch(fetcher, big.url()), QStringLiteral("Huge"));

    OneResponseServer broken("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(fetch(fetcher, broken.url()), std::nullopt);
}

TEST(WebPageTitle, PagesGoThroughTheProgramsSharedCache)
{
    testsupport::TempFolder folder;
    UrlCache::install(folder.path());
    WebPageTitleFetcher fetcher;
    // The body is 21 bytes long (7 + 6 + 8), and max-age lets the stored copy be reused for ten
    // minutes, far longer than the test runs.
    OneResponseServer page("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: max-age=600\r\n"
                           "Content-Length: 21\r\nConnection: close\r\n\r\n<title>Cached</title>");
    EXPECT_EQ(fetch(fetcher, page.url()), QStringLiteral("Cached"));
    EXPECT_EQ(fetch(fetcher, page.url()), QStringLiteral("Cached"));
    // Both fetches give the same title, so the server's count is what shows that the second was
    // answered from the cache.
    EXPECT_EQ(page.served(), 1);
    EXPECT_FALSE(QDir(folder.file(QStringLiteral("nsurlcache"))).isEmpty());
}

TEST(WebPageTitle, DroppedPageIsTitledAfterThePageOrTheDrag)
{
    QNetworkAccessManager network;
    WebPageTitleFetcher pages(network);
    ScriptedQuestions questions;
    RecordingUploads uploads;
    testsupport::TempFolder folder;
    FileDropHandler files(questions, uploads);
    MailDropHandler mail(DropFolder(folder.path()), questions, uploads, std::make_shared<NoMailClientBridge>());
    DroppedContentHandler handler(files, mail, pages);
    auto target = std::make_shared<FakeDropTarget>();

    OneResponseServer titled(httpResponse("text/html; charset=utf-8", "<title>Release notes</title>"));
    OneResponseServer untitled(httpResponse("text/html; charset=utf-8", "<p>nothing</p>"));
    const struct
    {
        QUrl url;
        QString text;
        QString title;
    } cases[] = {
        {titled.url(), QStringLiteral("dragged text"), QStringLiteral("Release notes")},
        {untitled.url(), QStringLiteral("dragged text"), QStringLiteral("dragged text")},
    };
    for (const auto& c : cases) {
        QMimeData drop;
        drop.setUrls({c.url});
        drop.setText(c.text);
        DroppedItemPtr made;
        bool done = false;
        // The outcome is returned at once and checked before the wait; the item comes later
        // through the callback, when the title is known.
        const DropOutcome outcome = handler.handleDrop(drop, target, DropTargetKind::Quadrant, {},
                                                       [&](const DroppedItemPtr& item) {
                                                           made = item;
                                                           done = true;
                                                       });
        EXPECT_EQ(outcome.kind, DropKind::WebPage);
        EXPECT_TRUE(outcome.accepted);
        ASSERT_TRUE(testsupport::waitUntil([&] { return done; }, std::chrono::seconds(10)));
        ASSERT_TRUE(made);
        const auto& item = target->items.back();
        EXPECT_EQ(item->title, c.title);
        EXPECT_EQ(item->icon, QStringLiteral("green_world128.png"));
        EXPECT_EQ(item->currentLink, c.url.toString(QUrl::FullyEncoded));
    }

    // A view that went away while the page loaded is not asked.
    QMimeData drop;
    drop.setUrls({titled.url()});
    bool done = false;
    // Starts as a real item, so the null found at the end must have been written by the callback.
    DroppedItemPtr made = std::make_shared<FakeItem>();
    handler.handleDrop(drop, target, DropTargetKind::Inbox, {}, [&](const DroppedItemPtr& item) {
        made = item;
        done = true;
    });
    const size_t before = target->items.size();
    // Gives up the test's own reference before waiting for the page, so the answer finds the view
    // gone. The callback must still run, with a null item.
    target.reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }, std::chrono::seconds(10)));
    EXPECT_EQ(made, nullptr);
    EXPECT_GT(before, 0u);
}
