/*
 * Prints an HTML page through an off-screen web view, moving one way through its states: load,
 * measure the content, wait for the printer, print, done. Each asynchronous callback checks the
 * state it belongs to, so late answers are ignored. Loading and measuring can overlap between
 * objects, but printing goes through a process-wide queue that lets one object at a time reach the
 * print panel. An object serves one print and deletes itself afterwards, whether it succeeded or
 * not, so callers must not keep a plain pointer to it.
 */
#include "exchange/WebViewForPrinting.h"

#include "exchange/HtmlText.h"
#include "exchange/PrintHost.h"
#include "exchange/PrintTemplate.h"
#include "platform/CrashReporter.h"
#include "platform/web/WebEngine.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPrinter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// setHtml hands the page to the engine as a data URL, which cannot exceed 2 MB once encoded;
// larger pages are loaded from a private temporary file.
constexpr qsizetype kLargestInlinePage = 1536 * 1024;

// A page read from a file resolves its relative links through a base element instead.
QString withBaseElement(const QString& html, const QUrl& base)
{
    const QString element =
        QStringLiteral("<base href=\"%1\">").arg(HtmlText::makeValidHTML(base.toString(QUrl::FullyEncoded)));
    // The word boundary keeps "<header>" from matching.
    static const QRegularExpression head(QStringLiteral("<head\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression doctype(QStringLiteral("^\\s*<!doctype[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Without a head the element goes after the doctype, since markup in front of a doctype would
    // put the page in quirks mode; without either it goes first. In "<html><head><title>" it is
    // inserted at 12.
    QRegularExpressionMatch match = head.match(html);
    if (!match.hasMatch())
        match = doctype.match(html);
    const qsizetype at = match.hasMatch() ? match.capturedEnd() : 0;
    return html.left(at) + element + html.mid(at);
}

// The printed pages' cookies and caches, kept in memory for the program's run.
WebProfile* printProfile(WebEngine& engine)
{
    // Made from the engine of the first print and reused by the later ones; the application object
    // owns it.
    static WebProfile* profile = engine.createProfile(QCoreApplication::instance());
    return profile;
}

// The object that has the printer now. The pointer clears itself if that object is destroyed.
QPointer<WebViewForPrinting>& activePrint()
{
    static QPointer<WebViewForPrinting> active;
    return active;
}

QList<QPointer<WebViewForPrinting>>& waitingPrints()
{
    static QList<QPointer<WebViewForPrinting>> waiting;
    return waiting;
}

} // namespace

WebViewForPrinting::WebViewForPrinting(QObject* parent)
    : QObject(parent)
    , m_printInfo(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter)
{
}

WebViewForPrinting::~WebViewForPrinting()
{
    // Set first so that callbacks set off by the view's destruction find no state they act on.
    m_state = State::Done;
    releaseEngine(this);
    // The view goes first: it may still be working with the printer.
    m_view.reset();
}

QString WebViewForPrinting::getHTMLForDataDictionary() const
{
    QString error;
    const std::optional<QString> html = PrintTemplate::render(m_templateName, m_dataDictionary, &error);
    if (!html) {
        QX_BREADCRUMB(QStringLiteral("An error ocurred in WebViewForPrinting: %1").arg(error));
        // A null text means failure, which the caller tells apart from a page that is merely
        // empty.
        return QString();
    }
    return *html;
}

QSize WebViewForPrinting::pageSize() const
{
    return m_view ? m_view->widget()->size() : QSize(kPageWidth, kInitialHeight);
}

bool WebViewForPrinting::printDataDictionary()
{
    if (m_state != State::Idle || m_dataDictionary.isEmpty())
        return abandonStart();
    const QString html = getHTMLForDataDictionary();
    if (html.isNull())
        return abandonStart();
    return startLoading(html);
}

bool WebViewForPrinting::printDataHTML()
{
    if (m_state != State::Idle || m_dataHTML.isNull())
        return abandonStart();
    return startLoading(m_dataHTML);
}

// Ends a start that did not succeed. An idle object is used up and deletes itself without emitting
// printOperationDidRun, so the caller learns of it from the false result. If a print is already
// under way, that print goes on.
bool WebViewForPrinting::abandonStart()
{
    if (m_host)
        m_host->hideGrayOverlay();
    if (m_state == State::Idle) {
        m_state = State::Done;
        deleteLater();
    }
    return false;
}

bool WebViewForPrinting::startLoading(const QString& html)
{
    const QUrl base = m_baseURL.isEmpty() ? PrintTemplate::resourceFolder() : m_baseURL;
    QString error;
    WebEngine* engine = WebEngine::shared(&error);
    if (!engine) {
        qWarning().noquote() << "ERROR: Problem printing:" << error;
        return abandonStart();
    }
    m_view.reset(engine->createView(printProfile(*engine), nullptr));
    m_view->widget()->resize(kPageWidth, kInitialHeight);
    // Reports other than Started end the load, and those other than Succeeded count as failure.
    m_view->setLoadHandler([this](const WebLoadChange& change) {
        if (change.status != WebLoadChange::Status::Started)
            didFinishLoad(change.status == WebLoadChange::Status::Succeeded);
    });

    const QByteArray bytes = html.toUtf8();
    if (bytes.size() <= kLargestInlinePage) {
        // The state has to change before the page is handed over, because a load report in any
        // other state is dropped.
        m_state = State::Loading;
        m_view->setHtml(html, base);
        return true;
    }
    // Kept as a member: the folder is removed with its object, and the view still has to read the
    // page from it.
    m_largePageFolder = std::make_unique<QTemporaryDir>();
    QSaveFile page(m_largePageFolder->filePath(QStringLiteral("page.html")));
    const QByteArray pageBytes = withBaseElement(html, base).toUtf8();
    // QSaveFile puts the file under its final name only on commit, so the page can be loaded only
    // after that.
    if (!m_largePageFolder->isValid() || !page.open(QIODevice::WriteOnly) || page.write(pageBytes) != pageBytes.size()
        || !page.commit()) {
        qWarning() << "ERROR: Problem printing: the page could not be written:" << page.errorString();
        return abandonStart();
    }
    m_state = State::Loading;
    m_view->load(QUrl::fromLocalFile(page.fileName()));
    return true;
}

void WebViewForPrinting::didFinishLoad(bool ok)
{
    if (m_state != State::Loading)
        return;
    if (!ok) {
        qWarning() << "ERROR: Problem printing: the page did not load";
        finish(false);
        return;
    }
    m_state = State::Measuring;
    // The container's ID is quoted by writing it as a one-element JSON array and cutting off the
    // brackets: ["main"] becomes "main" with its quotes. Quotes or backslashes in an ID thus stay
    // inside the script's string. An ID that is not found gives null.
    const QString script = m_containerID.isEmpty()
        ? QStringLiteral("document.body.scrollHeight;")
        : QStringLiteral("(function () { const e = document.getElementById(%1); return e ? e.scrollHeight : null; })();")
              .arg(QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{m_containerID}).toJson(QJsonDocument::Compact))
                       .mid(1)
                       .chopped(1));
    m_view->runJavaScript(script, WebScriptWorld::Page, [this](const QVariant& height) {
        if (m_state == State::Measuring)
            didMeasure(height);
    });
}

void WebViewForPrinting::didMeasure(const QVariant& height)
{
    bool ok = false;
    const int pixels = height.toInt(&ok);
    // Without a usable height the view keeps its initial one and printing goes on.
    if (height.isValid() && ok && pixels > 0)
        m_view->widget()->resize(kPageWidth, pixels);
    if (m_host)
        m_host->hideGrayOverlay();
    // Must come before enqueue(), which may call print() directly, and print() does nothing in any
    // other state.
    m_state = State::WaitingForPrinter;
    enqueue(this);
}

void WebViewForPrinting::print()
{
    if (m_state != State::WaitingForPrinter)
        return;
    m_state = State::Printing;
    // The print panel comes from the host. Ending through finish() also passes the printer on to
    // the next in line.
    if (!m_host) {
        finish(false);
        return;
    }
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setPageLayout(m_printInfo);
    m_printer->setDocName(m_title);

    // The panel may run its own event loop, in which this object can be destroyed or finished. The
    // guard is therefore tested before any member is touched.
    const QPointer<WebViewForPrinting> guard(this);
    const bool chosen = m_host->runPrintPanel(*m_printer, m_host->windowForPrinting());
    if (!guard || m_state != State::Printing)
        return;
    if (!chosen) {
        // A cancelled panel is reported like a failed print.
        finish(false);
        return;
    }
    // A PDF file is written by the engine itself, which keeps the text as text.
    if (m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty()) {
        printToPdf(m_printer->outputFileName());
        return;
    }
    // The printer is a member because the view goes on using it after this call returns.
    m_view->print(m_printer.get(), [this](bool success) {
        if (m_state == State::Printing)
            finish(success);
    });
}

void WebViewForPrinting::printToPdf(const QString& path)
{
    m_view->printToPdf(m_printer->pageLayout(), [this, path](const QByteArray& pdf) {
        if (m_state != State::Printing)
            return;
        if (pdf.isEmpty()) {
            qWarning() << "ERROR: Problem printing: no PDF was made";
            finish(false);
            return;
        }
        QSaveFile file(path);
        // The file is replaced only on commit, so a failed write leaves an existing file at this
        // path as it was.
        const bool written = file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size() && file.commit();
        if (!written)
            qWarning() << "ERROR: Problem printing:" << path << file.errorString();
        finish(written);
    });
}

// The single end of a print that got as far as loading. Setting Done first makes a second call
// harmless, and the queue moves on before the signal's receivers run. Deletion is deferred because
// this may be running inside one of the view's callbacks.
void WebViewForPrinting::finish(bool success)
{
    if (m_state == State::Done)
        return;
    m_state = State::Done;
    if (m_host)
        m_host->hideGrayOverlay();
    releaseEngine(this);
    Q_EMIT printOperationDidRun(success);
    deleteLater();
}

// Prints at once when the printer is free, otherwise joins the end of the queue.
void WebViewForPrinting::enqueue(WebViewForPrinting* printing)
{
    if (activePrint()) {
        waitingPrints().append(printing);
        return;
    }
    activePrint() = printing;
    printing->print();
}

// Called by finish() and again by the destructor. The second call usually finds another object
// active, or none, and takes nothing away from it.
void WebViewForPrinting::releaseEngine(WebViewForPrinting* printing)
{
    waitingPrints().removeAll(printing);
    // An object that was only waiting leaves the queue without disturbing the active one.
    if (activePrint() && activePrint() != printing)
        return;
    activePrint() = nullptr;
    while (!waitingPrints().isEmpty()) {
        const QPointer<WebViewForPrinting> next = waitingPrints().takeFirst();
        // Skips objects that were destroyed while they waited.
        if (!next)
            continue;
        // Claimed before the queued call runs, so an object that enqueues in between has to wait
        // its turn.
        activePrint() = next;
        // Queued so that the next panel opens from the event loop, not inside the callback or
        // destructor of the print that is ending.
        QMetaObject::invokeMethod(next, [next] { if (next) next->print(); }, Qt::QueuedConnection);
        return;
    }
}
