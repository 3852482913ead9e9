#pragma once

#include "platform/web/WebEngine.h"

#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <functional>

class JavaScriptCall;

// The one way the program shows its embedded pages: a web view whose page is one of the program's
// page files, loaded as text with a sync-server address as base so that the page's relative
// requests go to the server. The pages share one profile kept in memory.
//
// The page talks to the program over a web channel with one object, "pageHost", whose methods each
// take one text. The channel's script runs in the main frame only, and a message is taken only
// under one of the names the page's controller listed and only while the view shows the page it
// loaded. Every navigation other than the view's own loads goes to the controller's policy (which
// lets none through), and no page ever gets a new window: the request is handed to the controller.
//
// Where the web engine cannot be opened, the view shows why in place of the page, and its loads
// end without a page.
class EmbeddedPageView : public QWidget
{
    Q_OBJECT
public:
    explicit EmbeddedPageView(const QStringList& messageNames, QWidget* parent = nullptr);
    ~EmbeddedPageView() override;

    // True lets the navigation go on. A navigation to the page's own address comes as a reload.
    using NavigationPolicy = std::function<bool(const QUrl& url, WebNavigationType type)>;
    void setNavigationPolicy(NavigationPolicy policy) { m_policy = std::move(policy); }

    // Loads the page text with its base address; pageLoadFinished follows. A page that is only shown
    // (the sign-in notice) takes no messages.
    void loadPage(const QString& html, const QUrl& baseUrl, bool takesMessages = true);
    // The view shows the page that loadPage loaded last, and that page loaded.
    bool isShowingLoadedPage() const;
    QUrl loadedBaseUrl() const { return m_baseUrl; }
    // The widget the engine draws the page into (the notice when there is no engine).
    QWidget* pageWidget() const { return m_pageWidget; }

    // Evaluates a script in the page's main world; `done` gets its value (invalid when the script
    // threw), and is never called once the view is gone.
    void evaluate(const QString& script, std::function<void(const QVariant&)> done = {});
    void call(const JavaScriptCall& call, std::function<void(const QVariant&)> done = {});
    // Evaluates the scripts one after the other, each when the one before has finished, then runs
    // `done`.
    void evaluateInOrder(const QStringList& scripts, std::function<void()> done);
    // Writes the page as a PDF file; pdfPrintingFinished follows. One print of the engine at a time.
    // Without the engine there is no page, and so nothing that asks for its print: nothing happens.
    void printToPdf(const QString& path, const QPageLayout& layout);

    // A cookie of the pages' profile for the server's origin (the session of pages that talk to it).
    static void setCookie(const QByteArray& name, const QByteArray& value, const QUrl& origin);

Q_SIGNALS:
    void pageLoadFinished(bool ok);
    void scriptMessage(const QString& name, const QString& body);
    // A page asked for a new window on the address; none is made.
    void newWindowRequested(const QUrl& url);
    void pdfPrintingFinished(const QString& path, bool written);

private:
    class HostObject;
    friend class HostObject;

    // How long a load told ended without an error waits for its document: 20 questions 0.25 s apart.
    static constexpr int kLoadQuestions = 20;
    static constexpr std::chrono::milliseconds kLoadQuestionInterval{250};

    void loadChanged(const WebLoadChange& change);
    void finishLoad(bool loaded);
    void askWhetherLoaded(quint64 load, int questionsLeft);
    bool acceptNavigation(const QUrl& url, WebNavigationType type, bool mainFrame);
    void deliver(const QString& name, const QString& body);

    QStringList m_messageNames;
    WebView* m_view = nullptr; // a child of this widget; none without the engine
    QWidget* m_pageWidget = nullptr;
    NavigationPolicy m_policy;
    QUrl m_baseUrl;
    bool m_takesMessages = false;
    bool m_loading = false;
    quint64 m_loadNumber = 0;
    bool m_loaded = false;
    bool m_closing = false;
};
