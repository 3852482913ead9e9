/*
 * Builds the widgets around an embedded page and does the chores such pages share: reading their
 * files, tracking whether the server is reachable, printing and finding items. The functions keep
 * no state between calls except the last reachability value, which lives in a lambda shared by two
 * signal connections. Printing and the selected-item lookup send a script to the page and go on in
 * its callback, so a window passed by reference must outlive the page's answer.
 */
#include "webapps/PageFrame.h"

#include "exchange/PrintHost.h"
#include "exchange/WebViewForPrinting.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/Utils.h"
#include "sync/QXRestManager.h"
#include "webapps/EmbeddedPageServices.h"
#include "webapps/EmbeddedPageView.h"
#include "webapps/EmbeddedPageWindow.h"
#include "webapps/PageLinks.h"

#include <QBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

#include <memory>

namespace PageFrame {

void paintWhite(QWidget& view)
{
    // A plain child widget does not paint its palette's Window colour by itself; without this the
    // white set below would not show.
    view.setAutoFillBackground(true);
    QPalette background = view.palette();
    background.setColor(QPalette::Window, Qt::white);
    view.setPalette(background);
}

QWidget* addWebViewContainer(QWidget& parent, QBoxLayout& layout, int stretch)
{
    auto* container = new QWidget(&parent);
    container->setObjectName(QStringLiteral("webViewContainer"));
    auto* containerLayout = new QVBoxLayout(container);
    // A layout's default margins would leave a border between the container and the page.
    containerLayout->setContentsMargins(0, 0, 0, 0);
    layout.addWidget(container, stretch);
    return container;
}

QWidget* addProgressLine(QWidget& parent, QBoxLayout& layout, const QString& accessibleName)
{
    auto* progress = new QProgressBar(&parent);
    progress->setObjectName(QStringLiteral("webViewProgressIndicator"));
    progress->setAccessibleName(accessibleName);
    // A range of 0 to 0 makes Qt show a moving busy bar instead of a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumHeight(4);
    progress->hide();
    layout.addWidget(progress);
    return progress;
}

namespace {

bool commentsReachableThrough(const QXRestManager* rest)
{
    return rest && rest->isOnline() && rest->collaborationEnabled();
}

} // namespace

bool commentsReachable(const EmbeddedPageServices& services)
{
    return commentsReachableThrough(services.rest);
}

void followCommentsReachability(const EmbeddedPageServices& services, QObject& owner, bool reachable,
                                std::function<void(bool)> changed)
{
    QXRestManager* rest = services.rest;
    // Without a client nothing is connected and `changed` is never called; commentsReachable() is
    // false in that case too.
    if (!rest)
        return;
    // The server's answer may switch collaboration on after the client went online: either change
    // can make the pages reachable.
    auto follow = [rest, reachable, changed = std::move(changed)](bool) mutable {
        // The signal's own argument is ignored because both switches count. Going online with
        // collaboration off still gives false, which equals the stored false, so `changed` is not
        // called.
        const bool now = commentsReachableThrough(rest);
        if (now == reachable)
            return;
        reachable = now;
        changed(now);
    };
    // Both connections must compare with one last state. With a copy each, the online copy could
    // report true while the other still held false, and switching collaboration off would then
    // look like no change to it.
    auto shared = std::make_shared<decltype(follow)>(std::move(follow));
    // `owner` is the context object, so both connections end with it and `changed` is not called
    // after that.
    QObject::connect(rest, &QXRestManager::isOnlineChanged, &owner, [shared](bool online) { (*shared)(online); });
    QObject::connect(rest, &QXRestManager::collaborationEnabledChanged, &owner,
                     [shared](bool enabled) { (*shared)(enabled); });
}

QStringList readScripts(const EmbeddedPageServices& services, WebPage page)
{
    QStringList scripts;
    for (const QString& file : services.pageFiles(page).scripts)
        scripts.append(WebPageFiles::read(file));
    return scripts;
}

QString readSessionPage(const EmbeddedPageServices& services, WebPage page, const QUrl& base)
{
    const QString html = WebPageFiles::read(services.pageFiles(page).html);
    if (html.isEmpty())
        return {};
    // The cookie is set before the HTML is handed back, so the caller cannot start the load ahead
    // of it. Without a session the page is still returned, just without a cookie.
    if (services.rest && !services.rest->currentSessionID().isEmpty())
        EmbeddedPageView::setCookie(QXRestManager::kSessionCookieName.toUtf8(), services.rest->currentSessionID().toUtf8(),
                                    base);
    return html;
}

void printComments(EmbeddedPageView& view, EmbeddedPageWindow& window, const QUrl& base)
{
    view.evaluate(QStringLiteral("getHTML();"), [&window, base](const QVariant& html) {
        if (!html.isValid())
            return;
        PrintHost& host = window.printHost();
        auto* printing = new WebViewForPrinting();
        printing->setPrintHost(&host);
        printing->setPrintInfo(host.printInfo());
        printing->setTitle(QStringLiteral("Feed"));
        printing->setBaseURL(base);
        printing->setContainerID(QStringLiteral("commentsContainer"));
        printing->setDataHTML(html.toString());
        printing->printDataHTML();
    });
}

void selectItemOfNewWindow(const QUrl& url, EmbeddedPageWindow& window)
{
    const std::optional<qint64> itemID = Utils::itemIDFromURL(url);
    // An address without an item ID leaves the main window where it is; it is not even raised.
    if (!itemID)
        return;
    window.bringToFront();
    window.selectItemWithServerID(*itemID);
}

void askSelectedItem(EmbeddedPageView& view, MyDocument* document, std::function<void(TODOItem*)> select)
{
    view.evaluate(QStringLiteral("window.getSelectedItem();"), [document, select](const QVariant& value) {
        // An answer that is not an object converts to an empty map, so it ends as an empty ID and
        // selects nothing.
        const QString objectID = value.toMap().value(QStringLiteral("objectID")).toString();
        if (objectID.isEmpty() || !document)
            return;
        if (TODOItem* item = TODOItem::findWithObjectID(QUrl(objectID), document->managedObjectContext()))
            select(item);
    });
}

} // namespace PageFrame
