#include "PageTestSupport.h"

#include <QFile>
#include <QJsonDocument>

namespace pagetest {

namespace {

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

const char* const kStubScript = "window.calls.push({ name: 'script', args: [] });";

void writeFile(const QString& path, const char* text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

} // namespace

WebPageFiles writeStubPage(const QString& folder)
{
    const QString page = folder + QStringLiteral("/stub.html");
    const QString script = folder + QStringLiteral("/stub.js");
    writeFile(page, kStubPage);
    writeFile(script, kStubScript);
    return {page, {script}};
}

QVariant evaluate(EmbeddedPageView* view, const QString& script)
{
    QVariant result;
    bool done = false;
    view->evaluate(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    testsupport::waitUntil([&] { return done; }, std::chrono::seconds(20));
    return result;
}

QList<PageCall> pageCalls(EmbeddedPageView* view)
{
    QList<PageCall> calls;
    const QJsonArray recorded =
        QJsonDocument::fromJson(evaluate(view, QStringLiteral("JSON.stringify(window.calls || [])")).toString().toUtf8()).array();
    for (const QJsonValue& call : recorded)
        calls.append({call[QStringLiteral("name")].toString(), call[QStringLiteral("args")].toArray()});
    return calls;
}

QList<PageCall> pageCalls(EmbeddedPageView* view, const QString& name)
{
    QList<PageCall> named;
    for (const PageCall& call : pageCalls(view))
        if (call.name == name)
            named.append(call);
    return named;
}

bool waitForCalls(EmbeddedPageView* view, const QString& name, int count)
{
    return testsupport::waitUntil([&] { return pageCalls(view, name).size() >= count; }, std::chrono::seconds(20));
}

bool waitForPage(EmbeddedPageView* view)
{
    return testsupport::waitUntil(
        [&] { return view->isShowingLoadedPage() && evaluate(view, QStringLiteral("!!window.host")).toBool(); },
        std::chrono::seconds(20));
}

void sendFromPage(EmbeddedPageView* view, const QString& name, const QString& body)
{
    const QByteArray quoted = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact);
    evaluate(view, QStringLiteral("window.host.%1(%2)").arg(name, QString::fromUtf8(quoted.mid(1, quoted.size() - 2))));
    // The message crosses the channel asynchronously.
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
}

void PageFixture::SetUp()
{
    MyDocument::services() = MyDocument::Services();
    UserDefaults::standardUserDefaults().setValue(QStringLiteral("sync_server_url"), serverAddress);
    document = std::make_unique<MyDocument>(folder.file(QStringLiteral("store.sqlite")));
    ASSERT_TRUE(document->isOpen()) << document->openError().toStdString();
    context = document->managedObjectContext();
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
    services.uploadQuestions = &uploadQuestions;
    services.defaults = defaults.get();
    services.scheduler = &scheduler;
    if (useStubPages) {
        const WebPageFiles stub = writeStubPage(folder.path());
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

TODOItem* PageFixture::newItem(TODOList* project, const QString& name, const QDateTime& due, qint64 serverID)
{
    TODOItem* item = document->newItemForProject(project, name);
    item->setState(0);
    if (due.isValid())
        item->setDueDate(due);
    if (serverID > 0)
        item->setServerID(serverID);
    return item;
}

} // namespace pagetest
