#pragma once

// A stand-in for the program's page host: one embedded page in an offscreen web view, the web
// channel with a recording object in place of the program's, and a navigation policy that records
// what the page asks for and lets it navigate nowhere.

#include "webapps/pages/WebPageFiles.h"

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>

namespace webpagestest {

struct ScriptMessage
{
    QString name;
    QString body;
};

// The object the program publishes on the page's channel as "pageHost": it keeps every message.
class RecordingHost : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void getModifiedItems(const QString& body) { record(QStringLiteral("getModifiedItems"), body); }
    Q_INVOKABLE void setAccountData(const QString& body) { record(QStringLiteral("setAccountData"), body); }
    Q_INVOKABLE void print(const QString& body) { record(QStringLiteral("print"), body); }
    Q_INVOKABLE void printGantt(const QString& body) { record(QStringLiteral("printGantt"), body); }
    Q_INVOKABLE void setDocumentHeight(const QString& body) { record(QStringLiteral("setDocumentHeight"), body); }
    Q_INVOKABLE void gotoObject(const QString& body) { record(QStringLiteral("gotoObject"), body); }

    QList<ScriptMessage> messages;
    QList<ScriptMessage> named(const QString& name) const;

private:
    void record(const QString& name, const QString& body) { messages.append({name, body}); }
};

struct NavigationRequest
{
    QUrl url;
    QWebEnginePage::NavigationType type;
    bool mainFrame;
};

class RecordingPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

    QList<NavigationRequest> navigations; // refused link, form and history navigations
    int newWindowRequests = 0;
    QStringList errors; // script errors and failed loads the console reported

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;
};

class PageHarness
{
public:
    explicit PageHarness(QSize size = QSize(1000, 700));
    ~PageHarness();

    // A cookie of the page's profile, as the program puts the sync server's session there.
    void setCookie(const QByteArray& name, const QByteArray& value, const QUrl& origin);
    // Loads the page with the given base address and evaluates its scripts in order.
    bool load(WebPage page, const QUrl& baseUrl);

    // Evaluates a script and waits for its result.
    QVariant run(const QString& script);
    // Calls a page function with arguments written by the JSON serializer, as the program does.
    QVariant call(const QString& function, const QList<QJsonValue>& arguments = {});

    // Waits until the host has received `count` messages of the name.
    bool waitForMessages(const QString& name, int count = 1);
    bool waitForScript(const QString& condition);

    // The element's box in the view's coordinates (CSS pixels at zoom 1), or an empty rect.
    QRect elementRect(const QString& selector);
    // Waits until the element has stopped moving (animations and smooth scrolling are over).
    bool waitForSettled(const QString& selector);
    QStringList texts(const QString& selector);

    // Mouse and keys as a person gives them, on the widget that takes the view's input.
    void press(QPoint at);
    void move(QPoint to);
    void release(QPoint at);
    // A press, `steps` moves and the release once the page has taken the last move.
    void drag(QPoint from, QPoint to, int steps = 12);
    void click(QPoint at);
    void doubleClick(QPoint at);
    void type(const QString& text);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // What the view shows once `drawn` holds for it (the screen lags behind the page, the more so on a
    // loaded machine), or after 20 seconds the last picture taken.
    QImage screenshot(const std::function<bool(const QImage&)>& drawn);
    // The page printed to PDF by the web engine, as text (pdftotext).
    QString printedText();

    QWebEngineView& view() { return *m_view; }
    RecordingPage& page() { return *m_page; }
    RecordingHost& host() { return m_host; }

private:
    QWidget* input();
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons);

    RecordingHost m_host;
    QWebChannel m_channel;
    std::unique_ptr<QWebEngineView> m_view;
    RecordingPage* m_page = nullptr;
};

// How many pixels differ from white: a blank page has none.
int nonWhitePixels(const QImage& image);
// How many pixels are close to the colour.
int pixelsNear(const QImage& image, QColor color, int tolerance = 12);

// "yyyy-MM-ddTHH:mm:ss" in UTC, the date form of the program's JSON.
QString storeDate(const QDateTime& local);

} // namespace webpagestest
