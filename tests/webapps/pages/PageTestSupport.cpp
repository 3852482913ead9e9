/*
 * Drives embedded pages from C++ tests and checks what reached them. The fixture builds a store, a
 * REST client, an account and a shown window, and by default hands every page request the same
 * stub page, which logs calls in window.calls. Most helpers go through evaluate, which turns the
 * view's callback into a plain return value; the waiting helpers poll it until a condition holds
 * or time runs out. A test should wait for the page before sending messages, because window.host
 * is filled in asynchronously. Mouse input bypasses scripts and goes as Qt events to the widget
 * that has the view's focus.
 */
#include "PageTestSupport.h"
#include "tests/support/PageMouseMoves.h"
#include "tests/support/ScriptValue.h"
#include "tests/support/TestSupport.h"

#include "platform/UndoManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QProcess>

namespace pagetest {

namespace {

// recorder logs a call before it looks at window.stub.failing, so a call made to throw still shows
// up in window.calls. Answers are read from window.stub at call time, so a test can change them
// after loading. QWebChannel and qt are not defined here and must exist before this script runs.
const char* const kStubPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Stand-in page</title></head>
<body><main id="commentsContainer">Stand-in page</main>
<script>
window.calls = [];
window.stub = { selectedItem: null, acceptComment: true, failing: {} };
function recorder(name, answer) {
  return function () {
    window.calls.push({ name, args: Array.from(arguments) });
    if (window.stub.failing[name]) throw new Error(name + ' refused');
    return answer ? answer() : undefined;
  };
}
for (const name of ['drawItems', 'updateItems', 'deleteItems', 'topbuttons', 'createItem', 'setAccountData',
                    'embeddedStart', 'addNew', 'loadMe', 'reloadComments', 'scrollBottom', 'clearConversation'])
  window[name] = recorder(name);
window.getSelectedItem = recorder('getSelectedItem', () => window.stub.selectedItem);
window.sendComment = recorder('sendComment', () => (window.stub.acceptComment ? true : undefined));
window.getHTML = recorder('getHTML', () => document.documentElement.outerHTML);
document.loadMe = recorder('document.loadMe');
document.loadProjects = recorder('document.loadProjects');
document.loadProject = recorder('document.loadProject');
new QWebChannel(qt.webChannelTransport, (channel) => { window.host = channel.objects.pageHost; });
</script></body></html>
)";

// This relies on window.calls, so it has to run after the page's own script has created the list.
const char* const kStubScript = "window.calls.push({ name: 'script', args: [] });";

void writeFile(const QString& path, const char* text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

} // namespace

// Writing truncates, so a second call for the same folder, as when a test reads the stub's HTML
// after SetUp has written it, puts the same text back.
WebPageFiles writeStubPage(const QString& folder)
{
    const QString page = folder + QStringLiteral("/stub.html");
    const QString script = folder + QStringLiteral("/stub.js");
    writeFile(page, kStubPage);
    writeFile(script, kStubScript);
    return {page, {script}};
}

QWidget* inputTarget(EmbeddedPageView* view)
{
    QWidget* target = view;
    while (target->focusProxy())
        target = target->focusProxy();
    return target;
}

QVariant evaluate(EmbeddedPageView* view, const QString& script)
{
    return testsupport::awaitScriptValue(
        script, [&](testsupport::ScriptAnswer answer) { view->evaluate(script, std::move(answer)); });
}

QList<PageCall> pageCalls(EmbeddedPageView* view)
{
    QList<PageCall> calls;
    // The log crosses as one JSON string and is parsed here. A page without window.calls gives
    // "[]", and a missing value parses to an empty array, so both end as an empty list.
    const QJsonArray recorded =
        QJsonDocument::fromJson(evaluate(view, QStringLiteral("JSON.stringify(window.calls || [])")).toString().toUtf8()).array();
    for (const QJsonValue& call : recorded)
        calls.append({call[QStringLiteral("name")].toString(), call[QStringLiteral("args")].toArray()});
    return calls;
}

QList<PageCall> pageCalls(EmbeddedPageView* view, const QString& name)
{
    // The page's order is kept, so first() on the result is the earliest call of that name.
    QList<PageCall> named;
    for (const PageCall& call : pageCalls(view))
        if (call.name == name)
            named.append(call);
    return named;
}

bool waitForCalls(EmbeddedPageView* view, const QString& name, int count)
{
    // Further calls beyond count also satisfy this, so a test that needs an exact number must
    // compare the size itself.
    return testsupport::waitUntil([&] { return pageCalls(view, name).size() >= count; }, std::chrono::seconds(20));
}

bool waitForPage(EmbeddedPageView* view)
{
    // Both parts are needed: the view can show the page before the channel has delivered pageHost,
    // and until then window.host is undefined and sendFromPage has nothing to call.
    return testsupport::waitUntil(
        [&] { return view->isShowingLoadedPage() && evaluate(view, QStringLiteral("!!window.host")).toBool(); },
        std::chrono::seconds(20));
}

bool waitForScript(EmbeddedPageView* view, const QString& condition)
{
    // The double negation turns any result, such as an element or null, into a plain true or
    // false. The condition is placed inside parentheses, so it must be a single expression and not
    // a statement.
    return testsupport::waitUntil([&] { return evaluate(view, QStringLiteral("!!(%1)").arg(condition)).toBool(); },
                                  std::chrono::seconds(20));
}

QRect elementRect(EmbeddedPageView* view, const QString& selector)
{
    // A JSON document holds an array or object at its top, so the selector is wrapped in an array
    // and the brackets are cut off again. For .a[b="c"] this leaves ".a[b=\"c\"]", a ready
    // JavaScript string with its quotes escaped.
    const QByteArray quoted = QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact);
    const QVariantList box =
        evaluate(view, QStringLiteral("(() => { const e = document.querySelector(%1); if (!e) return null;"
                                      " const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
                           .arg(QString::fromUtf8(quoted.mid(1, quoted.size() - 2))))
            .toList();
    // A selector that matches nothing makes the script return null, which becomes an empty list
    // and so an empty rectangle.
    if (box.size() != 4)
        return {};
    return QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(), box[3].toDouble()).toRect();
}

bool waitForSettled(EmbeddedPageView* view, const QString& selector)
{
    QRect last = elementRect(view, selector);
    return testsupport::waitUntil(
        [&] {
            testsupport::spinEventLoop(std::chrono::milliseconds(150));
            const QRect now = elementRect(view, selector);
            // Two equal readings 150 ms apart count as settled. The emptiness check keeps an
            // element that does not exist yet from passing, since two empty rectangles would be
            // equal too.
            const bool settled = !now.isEmpty() && now == last;
            last = now;
            return settled;
        },
        std::chrono::seconds(10));
}

namespace {

void mouse(EmbeddedPageView* view, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QWidget* target = inputTarget(view);
    // Qt reports no causing button for a move; the buttons held during it travel separately in
    // buttons, which is Left while dragging and none after the release.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    // Running the loop briefly after each event lets it travel on to the page before the next one
    // follows.
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
}

} // namespace

QString ganttBarOf(EmbeddedPageView* view, const QString& title)
{
    // The first wrapper in document order whose text contains the title wins, so the title should
    // be unique in the chart. The result is a selector, which callers can look up afresh after the
    // bar has moved.
    const QString id = evaluate(view, QStringLiteral("[...document.querySelectorAll('.bar-wrapper')]"
                                                     ".find(w => w.textContent.includes('%1')).dataset.id")
                                          .arg(title))
                           .toString();
    return QStringLiteral(".bar-wrapper[data-id=\"%1\"]").arg(id);
}

void drag(EmbeddedPageView* view, QPoint from, QPoint to, int steps)
{
    // Recording has to start before the first move, because the wait before the release asks
    // whether the page saw the last one.
    evaluate(view, testsupport::startRecordingMouseMovesScript());
    mouse(view, QEvent::MouseMove, from, Qt::NoButton);
    mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Multiplying before dividing keeps the points even and lands the last one exactly on the
    // target: from x 100 to 220 in 12 steps gives 110, 120 and so on up to 220.
    for (int step = 1; step <= steps; ++step)
        mouse(view, QEvent::MouseMove, from + (to - from) * step / steps, Qt::LeftButton);
    // EXPECT rather than ASSERT lets the release below go out even on failure, so the button is
    // not left pressed.
    EXPECT_TRUE(waitForScript(view, testsupport::tookMouseMoveToScript(to))) << "the page never took the drag's last move";
    mouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

QString pdfText(const QString& path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // This is false both when the tool cannot be started and when it takes over 30 seconds.
    if (!pdftotext.waitForFinished(30000))
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

int nonWhitePixels(const QImage& image, const QString& artifactName)
{
    QDir().mkpath(testsupport::artifactsDirectory());
    // The picture is saved before counting, so it is there to look at when a test's expectation on
    // the count fails.
    image.save(testsupport::artifactsDirectory() + QStringLiteral("/") + artifactName);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != 0xffffff)
                ++count;
    return count;
}

void sendFromPage(EmbeddedPageView* view, const QString& name, const QString& body)
{
    const QByteArray quoted = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact);
    // The message crosses the channel asynchronously; the channel answers a call once the program's
    // method has run, whether or not the program took the message.
    const int answered = evaluate(view, QStringLiteral("window.hostAnswers || 0")).toInt();
    // The function passed last is the channel's answer callback. Both values go into one arg call,
    // so a body that itself contains %1 or %2 is not substituted again.
    evaluate(view, QStringLiteral("window.host.%1(%2, () => { window.hostAnswers = (window.hostAnswers || 0) + 1; })")
                       .arg(name, QString::fromUtf8(quoted.mid(1, quoted.size() - 2))));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return evaluate(view, QStringLiteral("window.hostAnswers || 0")).toInt() > answered; },
        std::chrono::seconds(20)))
        << "the program never handled the page's message " << name.toStdString();
}

void PageFixture::SetUp()
{
    // The services are shared by the whole process, so each test starts from fresh ones.
    MyDocument::services() = MyDocument::Services();
    UserDefaults::standardUserDefaults().setValue(QStringLiteral("sync_server_url"), serverAddress);
    document = std::make_unique<MyDocument>(folder.file(QStringLiteral("store.sqlite")));
    ASSERT_TRUE(document->isOpen()) << document->openError().toStdString();
    context = document->managedObjectContext();
    // The client and the account refer to each other: the account is built on the client and then
    // handed back to it. Both are set up before the client is given the data model.
    rest = std::make_unique<QXRestManager>(clock);
    rest->setScheduler(scheduler);
    account = std::make_unique<AccountManager>(rest.get());
    rest->setAccountManager(account.get());
    account->setMoc(context);
    account->setUserWithEmail(kMe);
    rest->configureWithDataModel(document.get());
    defaults = std::make_unique<UserDefaults>(folder.file(QStringLiteral("defaults.ini")));

    services.document = document.get();
    services.rest = rest.get();
    services.account = account.get();
    services.window = &window;
    services.alerts = &alerts;
    services.defaults = defaults.get();
    services.scheduler = &scheduler;
    if (useStubPages) {
        const WebPageFiles stub = writeStubPage(folder.path());
        // The file paths are captured by value because the function outlives this block; it
        // ignores which page is asked for.
        services.pageFiles = [stub](WebPage) { return stub; };
    }

    host = std::make_unique<QWidget>();
    host->setObjectName(QStringLiteral("testWindow"));
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    host->resize(1000, 700);
    host->show();
}

void PageFixture::TearDown()
{
    // The window goes first because it owns the controllers, which work with the plain pointers in
    // services. The store goes last of the four, after the client that was configured with it.
    host.reset();
    rest.reset();
    account.reset();
    document.reset();
    MyDocument::services() = MyDocument::Services();
}

TODOList* PageFixture::newProject(const QString& name, qint64 id)
{
    TODOList* project = document->newProject();
    project->setName(name);
    project->setId_(id);
    project->setState(0);
    return project;
}

void PageFixture::deleteForGood(ManagedObject* object)
{
    // Pending changes are processed while registration is still off; turning it back on earlier
    // could let the deletion be recorded as an undo step that keeps the object.
    context->undoManager()->disableUndoRegistration();
    context->deleteObject(object);
    context->processPendingChanges();
    context->undoManager()->enableUndoRegistration();
    ASSERT_TRUE(context->save());
}

TODOItem* PageFixture::newItem(TODOList* project, const QString& name, const QDateTime& due, qint64 serverID)
{
    TODOItem* item = document->newItemForProject(project, name);
    item->setState(0);
    // An invalid date or a server ID of 0, the defaults, leaves the field untouched, which gives
    // an item with no due date or one the server has not numbered.
    if (due.isValid())
        item->setDueDate(due);
    if (serverID > 0)
        item->setServerID(serverID);
    return item;
}

} // namespace pagetest
