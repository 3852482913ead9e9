// The page host's own rules: which script messages reach the program, how call arguments travel,
// what a page's navigation and new-window requests become, and how links are followed.
#include "PageTestSupport.h"

#include "webapps/JavaScriptCall.h"
#include "webapps/PageLinks.h"

#include <QFile>
#include <QSignalSpy>

using namespace pagetest;

namespace {

// A page path with a leading slash keeps only the scheme and host of this address, so
// /native/api/v1/item/77/ loses the /qxcalendar/ path and the query when it is resolved.
const QUrl kBase(QStringLiteral("https://sync.quexel.test/qxcalendar/?embedded=1&standalone"));

// The shown host widget owns the view, and the base TearDown destroys it while the lists below
// still exist, so the lambdas that append to them do not outlive them.
class PageHostTest : public PageFixture
{
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        // These names are the whole list of messages the view passes on; gotoObject is absent,
        // which makes it the refused message in the first test.
        view = new EmbeddedPageView({QStringLiteral("getModifiedItems"), QStringLiteral("print")});
        show(view);
        // Returning false refuses the navigation after noting it, so a click leaves a record while
        // the loaded page stays in place.
        view->setNavigationPolicy([this](const QUrl& url, WebNavigationType type) {
            navigations.append({url.toString(), type});
            return false;
        });
        // Name and body are joined with a colon, so a message with an empty body is kept as
        // "print:".
        QObject::connect(view, &EmbeddedPageView::scriptMessage, view,
                         [this](const QString& name, const QString& body) { messages.append(name + QStringLiteral(":") + body); });
    }

    void load(const QString& html, const QUrl& base = kBase, bool takesMessages = true)
    {
        // The spy has to be in place before loadPage starts, or an early signal would go
        // unrecorded. A failed ASSERT returns from this helper only, and the calling test carries
        // on.
        QSignalSpy loaded(view, &EmbeddedPageView::pageLoadFinished);
        view->loadPage(html, base, takesMessages);
        ASSERT_TRUE(loaded.wait(20000));
    }

    QString stubHtml() const
    {
        QFile file(writeStubPage(folder.path()).html);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    EmbeddedPageView* view = nullptr;
    QList<std::pair<QString, WebNavigationType>> navigations;
    QStringList messages;
};

TEST_F(PageHostTest, OnlyListedMessagesOfTheLoadedPagesMainFrameReachTheProgram)
{
    // A srcdoc frame shares its parent's origin, so it can leave its view of qt in window.frameSaw
    // for the check further down.
    QString html = stubHtml();
    // A frame inside the page tries the channel too; it has no transport to reach it with.
    html.replace(QStringLiteral("</body>"),
                 QStringLiteral("<iframe srcdoc=\"<script>window.parent.frameSaw = typeof qt;"
                                "try { new QWebChannel(qt.webChannelTransport, c => c.objects.pageHost.print('from frame')); }"
                                " catch (e) {}</script>\"></iframe></body>"));
    load(html);
    ASSERT_TRUE(waitForPage(view));

    sendFromPage(view, QStringLiteral("getModifiedItems"), QStringLiteral("[1]"));
    // The channel answers this call even though the message is dropped, so the helper returns
    // normally. Sending a listed message afterwards shows that a refusal does not block the
    // channel.
    sendFromPage(view, QStringLiteral("gotoObject"), QStringLiteral("not listed for this page"));
    sendFromPage(view, QStringLiteral("print"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return messages.size() >= 2; }));
    // Two messages have arrived by now; the extra time lets a wrongly accepted third one, from the
    // frame or the unlisted name, turn up and break the exact comparison.
    testsupport::spinEventLoop(std::chrono::milliseconds(300));
    EXPECT_EQ(messages, (QStringList{QStringLiteral("getModifiedItems:[1]"), QStringLiteral("print:")}));
    EXPECT_EQ(evaluate(view, QStringLiteral("window.frameSaw")).toString(), QStringLiteral("undefined"));

    // A page shown only as a notice takes no messages.
    messages.clear();
    load(stubHtml(), QUrl(QStringLiteral("about:alert")), false);
    ASSERT_TRUE(waitForPage(view));
    sendFromPage(view, QStringLiteral("print"));
    // A message that must not come gives nothing to wait for, so the loop simply runs for a while
    // before the list is checked.
    testsupport::spinEventLoop(std::chrono::milliseconds(300));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PageHostTest, CallArgumentsArriveAsTheValuesThemselves)
{
    load(stubHtml());
    ASSERT_TRUE(waitForPage(view));
    // Each piece could end or alter a script if pasted in raw: both quotes, the backslash, a
    // closing script tag, the line separator U+2028, and the backtick and ${} of template
    // literals.
    const QString tricky = QStringLiteral("He said \"hi\" \\ </script><script>window.hit=1</script> ' \u2028 ${x} `");
    // This is 9007199254740991, the top of the range in which a JavaScript number, being a double,
    // holds every integer exactly.
    const qint64 big = (qint64(1) << 53) - 1;
    view->call(JavaScriptCall(QStringLiteral("window.updateItems")).arg(tricky).arg(big).arg(QJsonObject{{"a", -5}}));
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("updateItems")));

    const PageCall call = pageCalls(view, QStringLiteral("updateItems")).first();
    EXPECT_EQ(call.args[0].toString(), tricky);
    EXPECT_EQ(call.args[1].toInteger(), big);
    EXPECT_EQ(call.args[2].toObject(), (QJsonObject{{"a", -5}}));
    // window.hit would be 1 if the script tag inside the text had been run instead of passed on as
    // characters.
    EXPECT_FALSE(evaluate(view, QStringLiteral("window.hit === 1")).toBool());
}

TEST_F(PageHostTest, ThePageNeverNavigatesAndNeverOpensAWindow)
{
    load(QStringLiteral("<a id='l' href='https://example.com/page'>x</a><a id='n' target='_blank' "
                        "href='/native/api/v1/item/77/'>n</a>"));
    QSignalSpy windows(view, &EmbeddedPageView::newWindowRequested);

    // evaluate returns once the script has its value, but the resulting navigation or window
    // request may reach the program later, hence the waits below.
    evaluate(view, QStringLiteral("document.getElementById('l').click()"));
    evaluate(view, QStringLiteral("location.href = 'https://elsewhere.example/'"));
    evaluate(view, QStringLiteral("document.getElementById('n').click()"));
    // QSignalSpy::wait only notices signals that arrive after it starts, so a request that is
    // already recorded must be checked for first or the wait would run out.
    ASSERT_TRUE(!windows.isEmpty() || windows.wait(5000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return navigations.size() >= 2; }));

    EXPECT_EQ(navigations[0].first, QStringLiteral("https://example.com/page"));
    EXPECT_EQ(navigations[0].second, WebNavigationType::LinkClicked);
    EXPECT_EQ(navigations[1].first, QStringLiteral("https://elsewhere.example/"));
    EXPECT_EQ(windows.first().first().toUrl(), QUrl(QStringLiteral("https://sync.quexel.test/native/api/v1/item/77/")));
    // Both navigations were refused and the new window was only requested, so the page loaded at
    // the start must still be the one shown.
    EXPECT_TRUE(view->isShowingLoadedPage());
}

// A page's controller goes away with its view (the window closing): scripts still waiting for their
// answer must not call back into what is being torn down.
TEST_F(PageHostTest, ScriptsStillRunningWhenTheViewGoesAwayNeverAnswer)
{
    load(stubHtml());
    int answers = 0;
    view->evaluate(QStringLiteral("1 + 1"), [&answers](const QVariant&) { ++answers; });
    view->evaluateInOrder({QStringLiteral("2"), QStringLiteral("3")}, [&answers] { ++answers; });
    // The view goes before the event loop runs again, with both requests still open. Deleting it
    // also removes it from its parent widget, so TearDown does not delete it twice.
    delete view;
    view = nullptr;
    testsupport::spinEventLoop(std::chrono::milliseconds(300));
    EXPECT_EQ(answers, 0);
}

TEST_F(PageHostTest, LinksBecomeProgramLinksBrowserLinksOrNothing)
{
    struct Case
    {
        const char* link;
        const char* programLink; // empty: none
        bool browser;
    };
    // Only a /native/ path on the sync server becomes a program link: the scheme changes, /native
    // is dropped and a query such as ?x=1 stays. The same path on another host goes to the
    // browser, as do other web and mail links. The remaining schemes lead nowhere, even the
    // program's own when a page supplies it.
    const Case cases[] = {
        {"https://sync.quexel.test/native/api/v1/item/12/", "quexel://sync.quexel.test/api/v1/item/12/", false},
        {"https://sync.quexel.test/native/api/v1/project/3/?x=1", "quexel://sync.quexel.test/api/v1/project/3/?x=1", false},
        {"https://other.example/native/api/v1/item/12/", "", true},
        {"https://sync.quexel.test/reports", "", true},
        {"http://example.com/a", "", true},
        {"mailto:bob@example.com", "", true},
        {"file:///etc/passwd", "", false},
        {"javascript:alert(1)", "", false},
        {"data:text/html,hi", "", false},
        {"ftp://example.com/file", "", false},
        {"quexel://sync.quexel.test/api/v1/item/1/", "", false},
    };
    for (const Case& c : cases) {
        // All cases share one recording window, so leftovers from the previous link would spoil
        // the counts.
        window.programLinks.clear();
        window.browserLinks.clear();
        PageLinks::follow(QUrl(QString::fromLatin1(c.link)), window);
        EXPECT_EQ(window.programLinks, QString::fromLatin1(c.programLink).isEmpty() ? QStringList()
                                                                                    : QStringList{QString::fromLatin1(c.programLink)})
            << c.link;
        EXPECT_EQ(window.browserLinks.size(), c.browser ? 1 : 0) << c.link;
    }
}

} // namespace
