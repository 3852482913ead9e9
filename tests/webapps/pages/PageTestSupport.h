#pragma once

// What the page controllers' tests share: a stand-in main window that records what it is asked, a
// stand-in page answering every page's calls and recording them, and a fixture with a store, a
// REST client and an account, a driven scheduler and a shown window to put a controller in.

#include "exchange/PrintHost.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"
#include "support/ManualScheduler.h"
#include "support/ScriptedAlertPresenter.h"
#include "support/TestSupport.h"
#include "support/TextPrinting.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "webapps/EmbeddedPageServices.h"
#include "webapps/EmbeddedPageView.h"
#include "webapps/EmbeddedPageWindow.h"

#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QJsonArray>
#include <QJsonObject>
#include <QPrinter>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace pagetest {

inline const QString kMe = QStringLiteral("ann@example.com");

// A day of this month at a local time: what the calendar shows when it opens.
inline QDateTime thisMonth(int day, int hour, int minute = 0)
{
    const QDate today = QDate::currentDate();
    return QDateTime(QDate(today.year(), today.month(), day), QTime(hour, minute));
}

// The start of an hour some days from today, as the Gantt chart's bars begin and end.
inline QDateTime fromToday(int days, int hour)
{
    return QDateTime(QDate::currentDate().addDays(days), QTime(hour, 0));
}

// The main window as the pages see it: answers as a test sets it up and keeps what it was asked.
class RecordingPageWindow : public EmbeddedPageWindow, public PrintHost
{
public:
    QList<TODOList*> listedProjects() const override { return listed; }
    Predicate userFilterPredicate() const override { return filter; }
    bool selectItem(TODOItem* item) override
    {
        selectedItems.append(item);
        return selectAnswers.isEmpty() || selectAnswers.takeFirst();
    }
    void selectItemWithServerID(qint64 serverID) override { log.append(QStringLiteral("select item %1").arg(serverID)); }
    void selectProjectWithID(qint64 projectID) override { log.append(QStringLiteral("select project %1").arg(projectID)); }
    void bringToFront() override { log.append(QStringLiteral("front")); }
    void openProgramLink(const QUrl& url) override { programLinks.append(url.toString()); }
    bool openExternalURL(const QUrl& url) override
    {
        browserLinks.append(url.toString());
        return browserWorks;
    }
    void openItemFile(ItemFile* file) override { openedFiles.append(file); }
    void uploadFile() override { log.append(QStringLiteral("upload file")); }
    void uploadScreenshot() override { log.append(QStringLiteral("upload screenshot")); }
    void uploadFileURL(const QUrl& file) override { uploads.append(file.toLocalFile()); }
    std::optional<QString> askSaveFile(const QString& proposedName, const QString& fileType) override
    {
        savePanels.append(proposedName + QStringLiteral(".") + fileType);
        return saveAnswer;
    }
    PrintHost& printHost() override { return *this; }

    // PrintHost: printing goes into the PDF file the test names.
    void showGrayOverlay(const QString&, bool) override {}
    void hideGrayOverlay() override {}
    QWidget* windowForPrinting() const override { return nullptr; }
    QPageLayout printInfo() const override
    {
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
    }
    bool runPrintPanel(QPrinter& printer, QWidget*) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printFile);
        return !printFile.isEmpty();
    }

    QList<TODOList*> listed;
    Predicate filter;
    QList<bool> selectAnswers; // what selectItem answers, in order; true once they run out
    QList<TODOItem*> selectedItems;
    QStringList log;
    QStringList programLinks;
    QStringList browserLinks;
    bool browserWorks = true;
    QList<ItemFile*> openedFiles;
    QStringList uploads;
    QStringList savePanels;
    std::optional<QString> saveAnswer;
    QString printFile;
};

// One call the stand-in page received.
struct PageCall
{
    QString name;
    QJsonArray args;
};

// The stand-in page's files: a page that defines every function the program calls in any page,
// records each call with its arguments and answers from window.stub, and a script that records that
// it ran. The page reaches the program's channel as window.host.
WebPageFiles writeStubPage(const QString& folder);

// Runs a script in the page's main world and waits for its value.
// The widget that takes a person's clicks and keys on the page: the end of the view's focus proxies.
QWidget* inputTarget(EmbeddedPageView* view);
QVariant evaluate(EmbeddedPageView* view, const QString& script);
QList<PageCall> pageCalls(EmbeddedPageView* view);
QList<PageCall> pageCalls(EmbeddedPageView* view, const QString& name);
bool waitForCalls(EmbeddedPageView* view, const QString& name, int count = 1);
// Sends a script message from the page as the page would, and returns once the program has handled it.
void sendFromPage(EmbeddedPageView* view, const QString& name, const QString& body = {});
bool waitForPage(EmbeddedPageView* view);
bool waitForScript(EmbeddedPageView* view, const QString& condition);

// An element's box in the view (CSS pixels at zoom 1); empty when there is none.
QRect elementRect(EmbeddedPageView* view, const QString& selector);
// The selector of the Gantt chart's bar (its wrapper) of the item whose title holds the text.
QString ganttBarOf(EmbeddedPageView* view, const QString& title);
// Waits until the element has stopped moving (animations and scrolling are over).
bool waitForSettled(EmbeddedPageView* view, const QString& selector);
// A drag with the mouse as a person makes it, on the widget that takes the view's input; the
// button is let go once the page has taken the last move.
void drag(EmbeddedPageView* view, QPoint from, QPoint to, int steps = 12);
// The text of a PDF file (pdftotext); empty when it cannot be read.
QString pdfText(const QString& path);
// How many pixels differ from white; the picture is kept in the test artefacts under the name.
int nonWhitePixels(const QImage& image, const QString& artifactName);

// A store, a REST client signed in as ann@example.com (offline unless a test says otherwise), a
// driven scheduler, scripted alerts and upload questions, the stand-in window, and a shown window
// that holds the controller under test. The pages are the stand-in page unless a test clears
// useStubPages before SetUp.
class PageFixture : public ::testing::Test
{
protected:
    static inline const QString kServer = QStringLiteral("https://sync.quexel.test");

    void SetUp() override;
    void TearDown() override;

    // Puts the controller into the shown window (the window owns it).
    template <class Controller> Controller* show(Controller* controller)
    {
        host->layout()->addWidget(controller);
        controller->show();
        return controller;
    }

    TODOList* newProject(const QString& name, qint64 id);
    TODOItem* newItem(TODOList* project, const QString& name, const QDateTime& due = {}, qint64 serverID = 0);
    // Lets the store announce its changes.
    void announceChanges() { context->processPendingChanges(); }
    // Deletes as a full sync does, with no undo step, and saves: nothing but a handle keeps it.
    void deleteForGood(ManagedObject* object);

    testsupport::TempFolder folder;
    QString serverAddress = kServer;
    bool useStubPages = true;
    std::unique_ptr<MyDocument> document;
    ObjectContext* context = nullptr;
    ManualClock clock;
    ManualScheduler scheduler;
    std::unique_ptr<QXRestManager> rest;
    std::unique_ptr<AccountManager> account;
    std::unique_ptr<UserDefaults> defaults;
    ScriptedAlertPresenter alerts;
    RecordingPageWindow window;
    EmbeddedPageServices services;
    std::unique_ptr<QWidget> host;
};

} // namespace pagetest
