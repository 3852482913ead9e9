#pragma once

#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class PrintHost;
class QPrinter;
class QTemporaryDir;
class WebView;

// The one print path for pages: renders a data dictionary through a print template (or takes
// ready HTML), lays it out in an off-screen web view 800 pixels wide, measures the page's height,
// then prints it to the printer or PDF file the user picks in the print panel.
//
// Made with new; after a start operation the object belongs to itself and is deleted once the
// print has run (or at once when the start returns false). printOperationDidRun is emitted once
// for every start that returned true; receivers that are gone by then are not called.
class WebViewForPrinting : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPageWidth = 800;
    static constexpr int kInitialHeight = 1200;

    explicit WebViewForPrinting(QObject* parent = nullptr);
    ~WebViewForPrinting() override;

    // The main window's overlay, print window, paper and print panel.
    void setPrintHost(PrintHost* host) { m_host = host; }
    void setPrintInfo(const QPageLayout& layout) { m_printInfo = layout; }
    void setTitle(const QString& title) { m_title = title; }
    void setDataDictionary(const QVariantMap& dictionary) { m_dataDictionary = dictionary; }
    void setDataHTML(const QString& html) { m_dataHTML = html; }
    // The element whose height is the page's; none means the page body.
    void setContainerID(const QString& id) { m_containerID = id; }
    // The print template's name; "main" until set.
    void setTemplateName(const QString& name) { m_templateName = name; }
    // Where relative links of the page resolve; none means the print resources.
    void setBaseURL(const QUrl& url) { m_baseURL = url; }

    QString templateName() const { return m_templateName; }
    // The page as laid out for printing: 800 wide, and once loaded as tall as its measured content.
    QSize pageSize() const;

    // The dictionary rendered through the template; a null text when rendering failed.
    QString getHTMLForDataDictionary() const;

    // Start a print. False when there is nothing to print or the template could not be rendered
    // (the grey overlay is hidden then).
    bool printDataDictionary();
    bool printDataHTML();

Q_SIGNALS:
    void printOperationDidRun(bool success);

private:
    enum class State { Idle, Loading, Measuring, WaitingForPrinter, Printing, Done };

    bool startLoading(const QString& html);
    void didFinishLoad(bool ok);
    void didMeasure(const QVariant& height);
    void print();
    void printToPdf(const QString& path);
    void finish(bool success);
    bool abandonStart();

    // Only one page at a time goes through the engine's print machinery.
    static void enqueue(WebViewForPrinting* printing);
    static void releaseEngine(WebViewForPrinting* printing);

    PrintHost* m_host = nullptr;
    QPageLayout m_printInfo;
    QString m_title;
    QVariantMap m_dataDictionary;
    QString m_dataHTML;
    QString m_containerID;
    QString m_templateName = QStringLiteral("main");
    QUrl m_baseURL;

    State m_state = State::Idle;
    std::unique_ptr<WebView> m_view;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QTemporaryDir> m_largePageFolder;
};
