#pragma once

#include "webapps/pages/WebPageFiles.h"

#include <QString>
#include <QStringList>

#include <functional>

class EmbeddedPageView;
class EmbeddedPageWindow;
class MyDocument;
class QBoxLayout;
class QObject;
class QUrl;
class QWidget;
class TODOItem;
struct EmbeddedPageServices;

// What the views of the embedded pages do alike around their web view: the white frame and the
// container the view fills, the progress line, reading a page's files, whether the comment pages
// reach the server, and what the pages' links and windows ask of the main window.
namespace PageFrame {

// White behind the page, as the pages are, so that nothing grey shows while one loads.
void paintWhite(QWidget& view);
// An empty "webViewContainer" added to `layout` whose own layout the web view fills.
QWidget* addWebViewContainer(QWidget& parent, QBoxLayout& layout, int stretch);
// A thin busy line, hidden until a load or a drawing begins.
QWidget* addProgressLine(QWidget& parent, QBoxLayout& layout, const QString& accessibleName);

// Whether the comment pages (the feed, the conversation) can reach the server: the REST client is
// online and the server's collaboration switch is on.
bool commentsReachable(const EmbeddedPageServices& services);
// Calls `changed` with the new state each time the online switch of the REST client or the server's
// collaboration switch changes whether the comment pages can reach the server; `reachable` is the state the caller starts from.
void followCommentsReachability(const EmbeddedPageServices& services, QObject& owner, bool reachable,
                                std::function<void(bool)> changed);

// The page's scripts, in the order they are evaluated.
QStringList readScripts(const EmbeddedPageServices& services, WebPage page);
// The page's file, with the user's session cookie set for `base`: the page asks the server for its
// comments itself. Empty when the program's resources lack the page.
QString readSessionPage(const EmbeddedPageServices& services, WebPage page, const QUrl& base);
// Prints the comments the page shows (the HTML of its "commentsContainer") as "Feed".
void printComments(EmbeddedPageView& view, EmbeddedPageWindow& window, const QUrl& base);

// A page opened a window on an item link: the main window comes to the front with the item.
void selectItemOfNewWindow(const QUrl& url, EmbeddedPageWindow& window);
// Asks the page which item its link stood for ("window.getSelectedItem()"); `select` gets the item
// if the store still has it.
void askSelectedItem(EmbeddedPageView& view, MyDocument* document, std::function<void(TODOItem*)> select);

} // namespace PageFrame
