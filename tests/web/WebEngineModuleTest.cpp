#include "platform/web/WebEngine.h"
#include "support/TestSupport.h"
#include "support/WebViewScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QNetworkCookie>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The object a page reaches over the channel.
class Greeter : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE QString greet(const QString& name) { return QStringLiteral("hello ") + name; }
};

const QUrl kBase(QStringLiteral("https://pages.example.invalid/page"));

const char kPage[] = R"(<html><body style="margin:0;background:#ff0000">
<a id=link href="https://elsewhere.example.invalid/">away</a>
<a id=popup href="https://elsewhere.example.invalid/new" target="_blank">new</a>
<script>
window.answer = 'none';
new QWebChannel(qt.webChannelTransport, function (channel) {
  channel.objects.greeter.greet('page', function (reply) {
    window.answer = reply;
    document.body.style.background = '#00ff00';
  });
});
</script></body></html>)";

class WebEngineModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine = WebEngine::shared(&error);
        ASSERT_NE(engine, nullptr) << error.toStdString();
        profile = engine->createProfile(&owner);
        view = engine->createView(profile, nullptr);
        view->widget()->resize(400, 300);
        view->widget()->show();
    }

    void TearDown() override { delete view; }

    QVariant evaluate(const QString& script, WebScriptWorld world = WebScriptWorld::Page)
    {
        return testsupport::evaluate(*view, script, world, 30s);
    }

    bool loadPage()
    {
        bool succeeded = false;
        view->setLoadHandler([&](const WebLoadChange& change) {
            if (change.status == WebLoadChange::Status::Succeeded)
                succeeded = true;
        });
        view->setHtml(QString::fromUtf8(kPage), kBase);
        return testsupport::waitUntil([&] { return succeeded; }, 60s);
    }

    QString error;
    WebEngine* engine = nullptr;
    QObject owner;
    WebProfile* profile = nullptr;
    WebView* view = nullptr;
    Greeter greeter;
};

} // namespace

// A page shown from the module draws itself, runs its scripts and reaches the program's object over
// the channel; the program's own world sees what the page's world keeps apart.
TEST_F(WebEngineModuleTest, APageDrawsRunsScriptsAndReachesTheProgramOverTheChannel)
{
    view->addChannelObject(QStringLiteral("greeter"), &greeter);
    view->setDocumentScript(QStringLiteral("mark"), QStringLiteral("var programMark = 7;"), WebScriptWorld::Program);
    ASSERT_TRUE(loadPage());
    EXPECT_EQ(view->url(), kBase);

    ASSERT_TRUE(testsupport::waitUntil([&] { return evaluate(QStringLiteral("window.answer")) == QStringLiteral("hello page"); }, 30s));
    EXPECT_EQ(evaluate(QStringLiteral("typeof programMark")).toString(), QStringLiteral("undefined"));
    EXPECT_EQ(evaluate(QStringLiteral("programMark"), WebScriptWorld::Program).toInt(), 7);
    EXPECT_FALSE(evaluate(QStringLiteral("throw new Error('no')")).isValid());

    const QPoint middle(200, 150);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return view->widget()->grab().toImage().pixelColor(middle) == QColor(0, 255, 0); }, 30s))
        << "the page's own drawing reaches the widget";
}

// Every navigation goes to the handler, with its kind, and a refused one leaves the page; a new
// window is never made, only told.
TEST_F(WebEngineModuleTest, NavigationsAskTheHandlerAndNewWindowsAreOnlyTold)
{
    QList<QPair<QUrl, WebNavigationType>> asked;
    view->setNavigationHandler([&](const QUrl& url, WebNavigationType type, bool) {
        // The program's own load comes as a typed address.
        if (type == WebNavigationType::Typed)
            return true;
        asked.append({url, type});
        return false;
    });
    QList<QUrl> windows;
    view->setNewWindowHandler([&](const QUrl& url) { windows.append(url); });
    ASSERT_TRUE(loadPage());

    evaluate(QStringLiteral("document.getElementById('link').click()"));
    evaluate(QStringLiteral("document.getElementById('popup').click()"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !windows.isEmpty(); }, 30s));
    EXPECT_EQ(windows.first(), QUrl(QStringLiteral("https://elsewhere.example.invalid/new")));
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.last().first, QUrl(QStringLiteral("https://elsewhere.example.invalid/")));
    EXPECT_EQ(asked.last().second, WebNavigationType::LinkClicked);
    EXPECT_EQ(view->url(), kBase) << "a refused navigation leaves the page where it was";
}

// Printing: to bytes, and to a file whose handler hears whether it was written.
TEST_F(WebEngineModuleTest, PrintsThePageToPdf)
{
    ASSERT_TRUE(loadPage());
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
    QByteArray bytes;
    view->printToPdf(layout, [&](const QByteArray& pdf) { bytes = pdf; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bytes.isEmpty(); }, 60s));
    EXPECT_TRUE(bytes.startsWith("%PDF"));

    testsupport::TempFolder folder;
    const QString path = folder.file(QStringLiteral("page.pdf"));
    std::optional<bool> written;
    view->printToPdf(path, layout, [&](bool ok) { written = ok; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return written.has_value(); }, 60s));
    EXPECT_TRUE(*written);
    EXPECT_GT(QFileInfo(path).size(), 0);
}

// A cookie set by the program is the profile's, and is told like one a page sets.
TEST_F(WebEngineModuleTest, TheProfileTellsItsCookies)
{
    QStringList added;
    profile->setCookieAddedHandler([&](const QNetworkCookie& cookie) { added.append(QString::fromUtf8(cookie.name())); });
    QNetworkCookie session("session", "abc");
    session.setDomain(kBase.host());
    session.setPath(QStringLiteral("/"));
    profile->setCookie(session, kBase);
    EXPECT_TRUE(testsupport::waitUntil([&] { return added.contains(QStringLiteral("session")); }, 30s));
}

// A view whose widget is deleted with its parent takes nothing of the program with it: the answers
// to its scripts still running go nowhere.
TEST_F(WebEngineModuleTest, AViewDeletedWithItsParentAnswersNoMoreScripts)
{
    auto parent = std::make_unique<QWidget>();
    WebView* child = engine->createView(profile, parent.get());
    bool answered = false;
    child->runJavaScript(QStringLiteral("1 + 1"), WebScriptWorld::Page, [&](const QVariant&) { answered = true; });
    QPointer<QWidget> childWidget = child->widget();
    parent.reset();
    EXPECT_TRUE(childWidget.isNull());
    testsupport::waitUntil([] { return false; }, 300ms);
    EXPECT_FALSE(answered);
}

// A missing module, or a library that is not one, is refused with the reason.
TEST(WebEngineModuleFileTest, AFileThatIsNoModuleIsRefusedWithTheReason)
{
    testsupport::TempFolder folder;
    QFile foreign(folder.file(QStringLiteral("foreign.so")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not a library");
    foreign.close();
    for (const QString& path : {folder.file(QStringLiteral("missing.so")), foreign.fileName()}) {
        QString error;
        EXPECT_EQ(WebEngine::open(path, &error), nullptr) << path.toStdString();
        EXPECT_TRUE(error.startsWith(QStringLiteral("The web page module cannot be loaded: "))) << error.toStdString();
    }
}

// An installed program loads the module from lib/quexel beside its bin folder and from nowhere
// else; only a program run from the build tree that made the module falls back to it.
TEST(WebEngineModuleFileTest, OnlyAProgramInItsBuildTreeLoadsTheModuleItsBuildMade)
{
    const QString built = webEngineModulePath(QCoreApplication::applicationDirPath());
    ASSERT_TRUE(QFileInfo(built).isFile()) << built.toStdString();

    testsupport::TempFolder prefix;
    ASSERT_TRUE(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    const QString bin = prefix.file(QStringLiteral("bin"));
    EXPECT_EQ(webEngineModulePath(bin), QString());

    ASSERT_TRUE(QDir(prefix.path()).mkpath(QStringLiteral("lib/quexel")));
    QFile installed(prefix.file(QStringLiteral("lib/quexel/")) + QFileInfo(built).fileName());
    ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    installed.close();
    EXPECT_EQ(QFileInfo(webEngineModulePath(bin)).canonicalFilePath(), QFileInfo(installed).canonicalFilePath());
}

#include "WebEngineModuleTest.moc"
