/*
 * Lets a test drive a web engine page with plain blocking calls. The engine answers through
 * callbacks and signals, so the methods here start something and then keep the event loop turning
 * until the answer arrives or a deadline passes. load() comes first; after it, scripts, mouse and
 * key events act on the page, and what the page sends back collects in the lists of the recording
 * host and the recording page. Those lists are never cleared here, so they cover the harness's
 * whole life.
 */
#include "PageHarness.h"

#include "support/PageMouseMoves.h"
#include "support/ScriptValue.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QPageLayout>
#include <QPageSize>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <gtest/gtest.h>

namespace webpagestest {

QList<ScriptMessage> RecordingHost::named(const QString& name) const
{
    QList<ScriptMessage> result;
    for (const ScriptMessage& message : messages)
        if (message.name == name)
            result.append(message);
    return result;
}

bool RecordingPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // As the program's host: the page's own load goes through, every other navigation is answered
    // by the program and never followed.
    if (type == NavigationTypeTyped || type == NavigationTypeOther || type == NavigationTypeReload)
        return true;
    navigations.append({url, type, isMainFrame});
    return false;
}

QWebEnginePage* RecordingPage::createWindow(WebWindowType)
{
    // Null refuses the window. Only the number of requests is kept, because no address is passed
    // in.
    ++newWindowRequests;
    return nullptr;
}

void RecordingPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                             const QString& source)
{
    if (level == ErrorMessageLevel)
        errors.append(QStringLiteral("%1:%2: %3").arg(source).arg(line).arg(message));
}

PageHarness::PageHarness(QSize size) : m_view(std::make_unique<QWebEngineView>())
{
    // A profile of its own per page, kept in memory.
    auto* profile = new QWebEngineProfile(m_view.get());
    m_page = new RecordingPage(profile, m_view.get());
    m_view->setPage(m_page);

    // The web channel as the program sets it up: Qt's client script at document creation in the
    // main world, where the page's scripts run.
    QWebEngineScript channelScript;
    channelScript.setName(QStringLiteral("qwebchannel"));
    channelScript.setSourceCode(WebPageFiles::read(QStringLiteral(":/qtwebchannel/qwebchannel.js")));
    channelScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
    channelScript.setWorldId(QWebEngineScript::MainWorld);
    m_page->scripts().insert(channelScript);
    // Registered before load(), so the object is already on the channel when a page script
    // connects. The channel does not own it: m_host is a member, declared before m_view and
    // therefore destroyed after it.
    m_channel.registerObject(QStringLiteral("pageHost"), &m_host);
    m_page->setWebChannel(&m_channel);

    m_view->resize(size);
    m_view->show();
}

PageHarness::~PageHarness()
{
    // The page goes before its profile.
    m_view->setPage(nullptr);
    // Both are children of the view, which deletes children in the order they were created, so the
    // profile would otherwise go first. Deleting the page here also takes it off the view's list
    // of children.
    delete m_page;
}

void PageHarness::setCookie(const QByteArray& name, const QByteArray& value, const QUrl& origin)
{
    QNetworkCookie cookie(name, value);
    cookie.setDomain(origin.host());
    cookie.setPath(QStringLiteral("/"));
    // The store takes the cookie asynchronously; returning from here does not mean that it is
    // already stored.
    m_page->profile()->cookieStore()->setCookie(cookie, origin);
}

bool PageHarness::load(WebPage page, const QUrl& baseUrl)
{
    const WebPageFiles files = WebPageFiles::of(page);
    const QString html = WebPageFiles::read(files.html);
    if (html.isEmpty())
        return false;
    bool finished = false;
    bool ok = false;
    const QMetaObject::Connection connection =
        QObject::connect(m_page, &QWebEnginePage::loadFinished, m_page, [&](bool success) {
            finished = true;
            ok = success;
        });
    // The base address gives the page its origin and resolves its relative links; the HTML itself
    // comes from the string.
    m_page->setHtml(html, baseUrl);
    const bool loaded = testsupport::waitUntil([&] { return finished; }, std::chrono::seconds(20)) && ok;
    // The lambda writes to local variables of this call, so it is cut off on every outcome: after
    // a timeout, a late signal would write to variables that no longer exist.
    QObject::disconnect(connection);
    if (!loaded)
        return false;
    // Run one at a time after the document has loaded, so a script can use what earlier ones
    // defined. Their results are ignored: true means that each was found and run, not that none
    // threw.
    for (const QString& script : files.scripts) {
        const QString source = WebPageFiles::read(script);
        if (source.isEmpty())
            return false;
        run(source);
    }
    return true;
}

QVariant PageHarness::run(const QString& script)
{
    return testsupport::awaitScriptValue(
        script, [&](testsupport::ScriptAnswer answer) { m_page->runJavaScript(script, std::move(answer)); });
}

QVariant PageHarness::call(const QString& function, const QList<QJsonValue>& arguments)
{
    QStringList texts;
    for (const QJsonValue& argument : arguments) {
        // A value alone in an array, written compactly, then unwrapped: the JSON text of the value.
        const QByteArray json = QJsonDocument(QJsonArray{argument}).toJson(QJsonDocument::Compact);
        // Cuts off the array's brackets: the number 12 is written as [12], four bytes, of which
        // the middle two remain. Strings keep their quotes and escapes and so become valid script
        // literals.
        texts.append(QString::fromUtf8(json.mid(1, json.size() - 2)));
    }
    // Both places are filled in one pass, so a "%1" or "%2" inside an argument's text stays as it
    // is.
    return run(QStringLiteral("%1(%2)").arg(function, texts.join(QStringLiteral(", "))));
}

bool PageHarness::waitForMessages(const QString& name, int count)
{
    // Counts from the harness's creation, not from this call: to wait for a second message of the
    // same name, pass 2.
    return testsupport::waitUntil([&] { return m_host.named(name).size() >= count; }, std::chrono::seconds(10));
}

bool PageHarness::waitForScript(const QString& condition)
{
    // The condition is evaluated again at each poll, so it should change nothing in the page. The
    // double negation turns any truthy result into a plain boolean.
    return testsupport::waitUntil([&] { return run(QStringLiteral("!!(%1)").arg(condition)).toBool(); },
                                  std::chrono::seconds(10));
}

QRect PageHarness::elementRect(const QString& selector)
{
    const QString script = QStringLiteral(
        "(() => { const e = document.querySelector(%1); if (!e) return null;"
        " const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()");
    const QByteArray quoted = QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact);
    // A missing element makes the script return null, which becomes an empty list and fails the
    // size check below.
    const QVariantList box = run(script.arg(QString::fromUtf8(quoted.mid(1, quoted.size() - 2)))).toList();
    if (box.size() != 4)
        return {};
    return QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(), box[3].toDouble()).toRect();
}

bool PageHarness::waitForSettled(const QString& selector)
{
    QRect last = elementRect(selector);
    return testsupport::waitUntil(
        [&] {
            // Settled means two equal, non-empty readings in a row, about 150 ms apart: widths of
            // 100, 140 and 140 succeed at the third. An element that never appears has an empty
            // box and runs into the timeout.
            testsupport::spinEventLoop(std::chrono::milliseconds(150));
            const QRect now = elementRect(selector);
            const bool settled = !now.isEmpty() && now == last;
            last = now;
            return settled;
        },
        std::chrono::seconds(10));
}

QStringList PageHarness::texts(const QString& selector)
{
    const QByteArray quoted = QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact);
    // SVG elements have no innerText, so their labels are read through textContent.
    return run(QStringLiteral("[...document.querySelectorAll(%1)].map((e) => e.innerText ?? e.textContent)")
                   .arg(QString::fromUtf8(quoted.mid(1, quoted.size() - 2))))
        .toStringList();
}

QWidget* PageHarness::input()
{
    // The web view passes its focus to an inner widget that takes the input; the view itself
    // serves while there is none.
    return m_view->focusProxy() ? m_view->focusProxy() : m_view.get();
}

void PageHarness::mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QWidget* target = input();
    // Qt's convention: a move names no changed button and reports held ones in `buttons`, while a
    // release names the left button but no longer lists it as held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
}

void PageHarness::press(QPoint at)
{
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
}

void PageHarness::move(QPoint to)
{
    mouse(QEvent::MouseMove, to, Qt::LeftButton);
}

void PageHarness::release(QPoint at)
{
    mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void PageHarness::drag(QPoint from, QPoint to, int steps)
{
    run(testsupport::startRecordingMouseMovesScript());
    mouse(QEvent::MouseMove, from, Qt::NoButton);
    press(from);
    // Multiplying before dividing makes the last step land exactly on `to`: 100 pixels in 12 steps
    // give 8, 17, 25 and so on up to 100, whereas adding a rounded 8 each time would end at 96.
    // `steps` must be at least 1, or no move is sent.
    for (int step = 1; step <= steps; ++step)
        move(from + (to - from) * step / steps);
    // An expectation, not an assertion, so the button is still released when the wait fails and
    // the page is not left in a drag.
    EXPECT_TRUE(waitForScript(testsupport::tookMouseMoveToScript(to))) << "the page never took the drag's last move";
    release(to);
}

void PageHarness::click(QPoint at)
{
    mouse(QEvent::MouseMove, at, Qt::NoButton);
    press(at);
    release(at);
}

void PageHarness::doubleClick(QPoint at)
{
    click(at);
    // Qt sends the double-click event in place of the second press, so the sequence is press,
    // release, double click, release.
    mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    release(at);
}

void PageHarness::type(const QString& text)
{
    // The keys go to whatever has the focus inside the page, so the caller has to focus a field
    // first.
    QTest::keyClicks(input(), text);
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
}

void PageHarness::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(input(), key, modifiers);
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
}

QImage PageHarness::screenshot(const std::function<bool(const QImage&)>& drawn)
{
    // The compositor puts the page's frames on screen some time after the page has drawn them, and a
    // loaded machine takes longer: the background and the grid can show before what is drawn on them.
    QImage image;
    // The result of the wait is dropped, so callers must check the returned picture themselves. It
    // is in device pixels: at a scale factor of 2, an area counts four times as many.
    testsupport::waitUntil(
        [&] {
            testsupport::spinEventLoop(std::chrono::milliseconds(100));
            image = m_view->grab().toImage();
            return drawn(image);
        },
        std::chrono::seconds(20));
    return image;
}

QString PageHarness::printedText()
{
    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("page.pdf"));
    bool done = false;
    bool ok = false;
    const QMetaObject::Connection connection =
        QObject::connect(m_page, &QWebEnginePage::pdfPrintingFinished, m_page, [&](const QString&, bool success) {
            done = true;
            ok = success;
        });
    m_page->printToPdf(pdf, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)));
    const bool printed = testsupport::waitUntil([&] { return done; }, std::chrono::seconds(30)) && ok;
    QObject::disconnect(connection);
    if (!printed)
        return {};
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // This also fails when pdftotext cannot be started. An empty text can therefore mean a failed
    // print, a missing tool or a page without text.
    if (!pdftotext.waitForFinished(30000))
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// The mask drops the alpha byte, so only the colour channels decide.
int nonWhitePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != 0xffffff)
                ++count;
    return count;
}

int pixelsNear(const QImage& image, QColor color, int tolerance)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Each channel is compared on its own, limits included: with a tolerance of 12, a red
            // of 92 accepts 80 to 104.
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) <= tolerance && std::abs(pixel.green() - color.green()) <= tolerance
                && std::abs(pixel.blue() - color.blue()) <= tolerance)
                ++count;
        }
    return count;
}

QString storeDate(const QDateTime& local)
{
    // The text carries no zone mark, so its reader has to know that it is UTC. The date can change
    // as well: 00:30 at two hours ahead of UTC becomes 22:30 of the day before.
    return local.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

} // namespace webpagestest
