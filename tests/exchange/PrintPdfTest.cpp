/*
 * Runs whole print jobs, from project data through the HTML template and the web engine to a PDF
 * file, and reads the result back as text. A print is asynchronous: the call that starts it
 * returns a view, the event loop then loads, measures and prints the page, and the view reports
 * once through printOperationDidRun. The tests must therefore attach to that signal before the
 * event loop turns. A finished view deletes itself, which is why tests that keep hold of one use a
 * QPointer.
 */
#include "PrintExportFixture.h"

#include "exchange/PrintCommands.h"
#include "exchange/PrintTemplate.h"
#include "exchange/WebViewForPrinting.h"
#include "platform/web/WebEngine.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

namespace {

using exporttest::ExportFixture;
using exporttest::PdfPrintHost;

// The text of a PDF file as pdftotext reads it.
QString pdfText(const QString& path)
{
    QProcess process;
    // The final "-" makes pdftotext write to standard output instead of to a file next to the PDF.
    process.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
                  {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // A timeout or an error exit gives an empty text, so a caller's search for expected words
    // fails rather than passing on partial output.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class PrintPdfTest : public ExportFixture
{
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a missing tool shows up
        // as this message and not as missing text in each PDF.
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            << "pdftotext (poppler-utils) reads the printed pages";
    }

    void TearDown() override
    {
        // Finished prints delete themselves on the next turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Comes after the pending deletions, so that those views are gone before the base fixture
        // takes down what it set up.
        ExportFixture::TearDown();
    }

    // Waits for the print to report; false when it never did.
    static bool waitForPrint(WebViewForPrinting* printing, bool* success)
    {
        // The return value only says whether a report came. Whether the print worked is in
        // *success, which is left alone when the result is false. A null view, from a command that
        // started nothing or a QPointer whose view is gone, counts as no report.
        if (!printing)
            return false;
        // The spy sees only signals sent after this line, so call this straight after starting the
        // print, before anything else runs the event loop.
        QSignalSpy finished(printing, &WebViewForPrinting::printOperationDidRun);
        if (!finished.wait(60000))
            return false;
        *success = finished.first().first().toBool();
        return true;
    }
};

TEST_F(PrintPdfTest, ProjectPrintsThroughTheWebEngineWithItsItemNames)
{
    setOption(PrintOptions::kPrintQuadrant, true);
    setOption(PrintOptions::kPrintNotes, true);
    setOption(PrintOptions::kPrintNotesMaxCharacters, 200);
    setOption(PrintOptions::kPrintFooter, true);
    // The tags in this note and in the item name below are plain text to the user. If the template
    // did not escape them, the web engine would take them as markup and the search for "<b>" in
    // the PDF would fail.
    addItem(QStringLiteral("Draft the budget"), 0)->setDescriptionText(QStringLiteral("Numbers <b>by</b> Friday"));
    addItem(QStringLiteral("Book the venue"), 1);
    addItem(QStringLiteral("<b>Tagged</b> & \"quoted\""), 3);

    PdfPrintHost host;
    host.pdfPath = folder.file(QStringLiteral("project.pdf"));
    PrintCommands commands(view, host, *defaults);
    bool success = false;
    ASSERT_TRUE(waitForPrint(commands.printProject(), &success));
    ASSERT_TRUE(success);

    EXPECT_EQ(host.jobTitles, QStringList{QStringLiteral("Launch")});
    EXPECT_GE(host.overlayHidden, 1);
    const QString text = pdfText(host.pdfPath);
    // "Delegate" is among the expected words although quadrant 2 got no item: the heading of an
    // empty quadrant is printed as well.
    for (const char* expected : {"Launch", "Do Now", "Do Later", "Delegate", "Postpone", "Draft the budget",
                                 "Book the venue", "Numbers <b>by</b> Friday", "<b>Tagged</b> & \"quoted\"",
                                 "Printed with Quexel"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST_F(PrintPdfTest, TemplateStyleSheetLoadsFromTheResources)
{
    addItem(QStringLiteral("Styled"));
    const std::optional<QString> html = PrintTemplate::render(
        QStringLiteral("main"), PrintData::projectDictionary(view, PrintData::WholeProject, options()).value());
    ASSERT_TRUE(html.has_value());

    WebEngine* engine = WebEngine::shared();
    ASSERT_NE(engine, nullptr);
    QObject owner;
    // Declared after owner, so the view is destroyed before the object that the profile was
    // created with.
    std::unique_ptr<WebView> page(engine->createView(engine->createProfile(&owner), nullptr));
    bool loaded = false;
    page->setLoadHandler([&](const WebLoadChange& change) { loaded = change.status == WebLoadChange::Status::Succeeded; });
    // The template's relative links resolve against the resource folder; without this base the
    // style sheet would not be found.
    page->setHtml(*html, PrintTemplate::resourceFolder());
    ASSERT_TRUE(testsupport::waitUntil([&] { return loaded; }, std::chrono::seconds(30)));
    QVariant fontSize;
    // The script's answer arrives through the callback on a later turn of the event loop. Until
    // then fontSize is an invalid QVariant, which is what the wait below tests for.
    page->runJavaScript(QStringLiteral("getComputedStyle(document.querySelector('footer')).fontSize"), WebScriptWorld::Page,
                        [&fontSize](const QVariant& result) { fontSize = result; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return fontSize.isValid(); }, std::chrono::seconds(30)));
    // Only a loaded style sheet can give this size, as a footer has no font size of its own and
    // would inherit the page's default.
    EXPECT_EQ(fontSize.toString(), QStringLiteral("10px"));
}

TEST_F(PrintPdfTest, CancelledPrintPanelReportsFailureAndHidesTheOverlay)
{
    addItem(QStringLiteral("Never printed"));
    PdfPrintHost host;
    PrintCommands commands(view, host, *defaults);
    // Starts as true so that the false expected below can only come from the signal.
    bool success = true;
    // The host has no pdfPath, which makes its print panel answer as if the user had cancelled.
    ASSERT_TRUE(waitForPrint(commands.printMasterList({{project, nullptr}}, true), &success));
    EXPECT_FALSE(success);
    EXPECT_EQ(host.overlayMessage,
              QStringLiteral("Generating the document. This may take a little while... Please be patient."));
    // Hiding leaves overlayMessage in place, so both the text and the hidden state can be checked
    // after the print is over.
    EXPECT_FALSE(host.overlayShown);
    EXPECT_EQ(host.panelsShown, 1);
    EXPECT_EQ(host.jobTitles, QStringList{QStringLiteral("MasterView")});
}

TEST_F(PrintPdfTest, ReadyHtmlResolvesLinksAgainstItsBaseAddressAlsoWhenLarge)
{
    QFile style(folder.file(QStringLiteral("style.css")));
    ASSERT_TRUE(style.open(QIODevice::WriteOnly));
    // The words come from the style sheet alone and are absent from the HTML, so finding them in
    // the PDF proves that the relative link was followed.
    style.write("#marker::after { content: \" styled from the base folder\"; }\n");
    style.close();

    // One page small enough to be handed over directly and one that has to travel through a file.
    const QString filler = QStringLiteral("<div style=\"display:none\">%1</div>").arg(QString(2 * 1024 * 1024, u'x'));
    // The filler is 2 * 1024 * 1024 = 2,097,152 characters in a hidden div: it makes the page
    // large without adding any printed text.
    for (const bool large : {false, true}) {
        PdfPrintHost host;
        host.pdfPath = folder.file(large ? QStringLiteral("large.pdf") : QStringLiteral("small.pdf"));
        auto* printing = new WebViewForPrinting;
        printing->setPrintHost(&host);
        printing->setTitle(QStringLiteral("Feed"));
        // The closing slash matters: without it, URL resolution would replace the folder's own
        // name with "style.css" and look one level too high.
        printing->setBaseURL(QUrl::fromLocalFile(folder.path() + QLatin1Char('/')));
        // No element of the page has this ID, and its apostrophe would end a single-quoted script
        // string if it were inserted unescaped. The print must succeed all the same.
        printing->setContainerID(QStringLiteral("comments'Container"));
        printing->setDataHTML(QStringLiteral("<!DOCTYPE html><html><head><link rel=\"stylesheet\" href=\"style.css\">"
                                             "</head><body><p id=\"marker\">Comment thread</p>%1</body></html>")
                                  .arg(large ? filler : QString()));
        QPointer<WebViewForPrinting> started = printing;
        ASSERT_TRUE(printing->printDataHTML());
        bool success = false;
        ASSERT_TRUE(waitForPrint(started, &success)) << large;
        ASSERT_TRUE(success) << large;
        EXPECT_TRUE(pdfText(host.pdfPath).contains(QStringLiteral("Comment thread styled from the base folder")))
            << large << pdfText(host.pdfPath).toStdString();
    }
}

TEST_F(PrintPdfTest, PageIsAsTallAsItsContentOrItsContainer)
{
    // The print panel opens once the page has been measured.
    class MeasuringHost : public PdfPrintHost
    {
    public:
        // Takes the size before handing on to the base class, while the view is waiting for the
        // panel's answer and still exists.
        bool runPrintPanel(QPrinter& printer, QWidget* window) override
        {
            measured = printing->pageSize();
            return PdfPrintHost::runPrintPanel(printer, window);
        }
        QPointer<WebViewForPrinting> printing;
        QSize measured;
    };
    struct Case
    {
        QString containerID;
        int height;
    };
    // Without a container the whole page counts: 700 + 2300 = 3000 pixels. With the container
    // named, only its own 700 count and the 2300 below it are left out.
    const Case cases[] = {{QString(), 3000}, {QStringLiteral("commentsContainer"), 700}};
    for (const Case& c : cases) {
        MeasuringHost host;
        host.pdfPath = folder.file(QStringLiteral("measured.pdf"));
        auto* printing = new WebViewForPrinting;
        host.printing = printing;
        // The size before any page has been loaded. Both expected heights differ from 1200, so a
        // print that skipped measuring would be noticed.
        EXPECT_EQ(printing->pageSize(), QSize(800, 1200));
        printing->setPrintHost(&host);
        printing->setContainerID(c.containerID);
        // The zero margin removes the browser's default body margin, which would otherwise add to
        // the 3000.
        printing->setDataHTML(QStringLiteral("<html><body style=\"margin: 0\">"
                                             "<div id=\"commentsContainer\"><div style=\"height: 700px\"></div></div>"
                                             "<div style=\"height: 2300px\"></div></body></html>"));
        ASSERT_TRUE(printing->printDataHTML());
        bool success = false;
        ASSERT_TRUE(waitForPrint(host.printing, &success)) << c.height;
        EXPECT_TRUE(success);
        EXPECT_EQ(host.measured, QSize(800, c.height)) << c.containerID.toStdString();
    }
}

TEST_F(PrintPdfTest, PrintsStartedTogetherRunOneAfterTheOther)
{
    addItem(QStringLiteral("Shared item"));
    PdfPrintHost first;
    PdfPrintHost second;
    first.pdfPath = folder.file(QStringLiteral("first.pdf"));
    second.pdfPath = folder.file(QStringLiteral("second.pdf"));
    PrintCommands firstCommands(view, first, *defaults);
    PrintCommands secondCommands(view, second, *defaults);

    // Both prints are started before the event loop runs again, so the second is requested while
    // the first is still pending.
    QPointer<WebViewForPrinting> one = firstCommands.printProject();
    QPointer<WebViewForPrinting> two = secondCommands.printInbox(view.arranged[0]);
    ASSERT_TRUE(one && two);
    // Both spies are attached before the wait. Waiting for one print first and attaching to the
    // other afterwards could miss a signal already sent.
    QSignalSpy oneDone(one.data(), &WebViewForPrinting::printOperationDidRun);
    QSignalSpy twoDone(two.data(), &WebViewForPrinting::printOperationDidRun);
    ASSERT_TRUE(testsupport::waitUntil([&] { return oneDone.count() == 1 && twoDone.count() == 1; },
                                       std::chrono::seconds(60)));
    EXPECT_TRUE(oneDone.first().first().toBool());
    EXPECT_TRUE(twoDone.first().first().toBool());
    // Each file is searched for words of its own job, so a print that went to the wrong host's
    // path would not go unnoticed.
    EXPECT_TRUE(pdfText(first.pdfPath).contains(QStringLiteral("Shared item")));
    EXPECT_TRUE(pdfText(second.pdfPath).contains(QStringLiteral("Inbox")));
}

} // namespace
