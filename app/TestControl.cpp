/*
 * Registers one handler for each request name on the instance server; each takes the request's
 * text and returns the answer as a string. "state" gathers a line of fields from the delegate, the
 * main window and the active alert, while the others act on the program and answer "ok" or
 * "failed". Handlers that need the delegate hold it by reference, so it must be alive whenever one
 * of them runs. For several requests "ok" means that the action was started, not that its effect
 * can be seen yet.
 */
#include "app/TestControl.h"

#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOItem.h"
#include "platform/GlobalHotKey.h"
#include "platform/widgets/AlertDialog.h"
#include "ui/main/MainWindowController.h"
#include "shell/AppDelegate.h"
#include "platform/widgets/Popover.h"
#include "shell/InstanceServer.h"
#include "shell/StatusBarItem.h"
#include "ui/signin/SyncViewController.h"
#include "sync/QXRestManager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPixmap>
#include <QScreen>
#include <QUrl>
#include <QWidget>

namespace {

// Looked up afresh on each request, since no pointer to the sheet is kept here. Null covers both
// no main window and a window without a sheet among its descendants.
SyncViewController* signInSheet(const AppDelegate& delegate)
{
    return delegate.mainWindow() ? delegate.mainWindow()->findChild<SyncViewController*>() : nullptr;
}

// The alert that waits for an answer, if any.
AlertDialog* waitingAlert()
{
    // The active modal widget may be absent or another kind of dialog; the cast turns both cases
    // into null.
    return qobject_cast<AlertDialog*>(QApplication::activeModalWidget());
}

QString alertMessage(const AlertDialog* alert)
{
    // The label is found by its object name, so renaming it in the alert would make this fall back
    // to the window title.
    const QLabel* message = alert->findChild<QLabel*>(QStringLiteral("alertMessage"));
    return message ? message->text() : alert->windowTitle();
}

// A text as a JavaScript string literal.
QString scriptLiteral(const QString& text)
{
    // The text is wrapped in an array to be written as JSON, then the two brackets are cut off.
    // For a"b the array is ["a\"b"], 8 bytes, and the middle 6 are the quoted literal. Quotes,
    // backslashes and line breaks come out escaped, so the text cannot end the literal early.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

void TestControl::install(InstanceServer& server, AppDelegate& delegate)
{
    server.setHandler(QStringLiteral("state"), [&delegate](const QString&) {
        const QWidget* window = delegate.mainWindow();
        // The order matters: a window that is minimized but not visible is reported as hidden.
        const QString windowState = !window ? QStringLiteral("none")
                                    : !window->isVisible() ? QStringLiteral("hidden")
                                    : window->isMinimized() ? QStringLiteral("minimized")
                                                            : QStringLiteral("visible");
        const bool tray = delegate.statusPopover() && delegate.statusPopover()->isVisible();
        const bool hotKey = delegate.hotKey() && delegate.hotKey()->isAvailable();
        const SyncViewController* sheet = signInSheet(delegate);
        const QString signIn = !sheet ? QStringLiteral("none")
                               : sheet->isVisible() ? QStringLiteral("shown")
                                                    : QStringLiteral("hidden");
        const Popover* popover = delegate.statusPopover() ? delegate.statusPopover()->popover() : nullptr;
        const QString quickAdd = !popover ? QStringLiteral("none")
                                 : popover->isShown() ? QStringLiteral("shown")
                                                      : QStringLiteral("hidden");
        const MainWindowController* main = MainWindowController::sharedInstance();
        const TODOItem* item = main ? main->getSelectedItem() : nullptr;
        const AlertDialog* alert = waitingAlert();
        // The last arg() call fills %6 to %10 in one pass. Done one by one, the "%3" in an encoded
        // link such as quexel%3A would be taken for a place marker. Percent-encoding also keeps
        // spaces out of the link and the message, so the line can be split at spaces.
        return QStringLiteral("window=%1 agent=%2 tray=%3 hotkey=%4 initialized=%5 link=%6 signin=%7 popover=%8 item=%9 "
                              "alert=%10")
            .arg(windowState)
            .arg(delegate.isAgent() ? 1 : 0)
            .arg(tray ? QStringLiteral("shown") : QStringLiteral("none"))
            .arg(hotKey ? QStringLiteral("grabbed") : QStringLiteral("none"))
            .arg(delegate.initialized() ? 1 : 0)
            .arg(QString::fromUtf8(delegate.invokeURL().toEncoded().toPercentEncoding()), signIn, quickAdd,
                 item ? QString::number(item->serverID()) : QStringLiteral("none"),
                 alert ? QString::fromUtf8(alertMessage(alert).toUtf8().toPercentEncoding()) : QStringLiteral("none"));
    });
    server.setHandler(QStringLiteral("answer"), [](const QString& title) {
        AlertDialog* alert = waitingAlert();
        if (!alert)
            return QStringLiteral("failed");
        // Stops at the first position without a button. The title must equal the button's text
        // exactly, and the first match wins.
        for (int position = 0; QPushButton* button = alert->button(position); ++position) {
            if (button->text() == title) {
                // After this answer has gone back: the alert's own event loop ends with the click.
                QTimer::singleShot(0, button, &QPushButton::click);
                // The click is only queued at this point, so the alert is still open when the
                // answer is made.
                return QStringLiteral("ok");
            }
        }
        return QStringLiteral("failed");
    });
    server.setHandler(QStringLiteral("sign-in"), [&delegate](const QString& argument) {
        SyncViewController* sheet = signInSheet(delegate);
        // Exactly two parts are accepted: "a\nb" passes, while an argument with no line break, or
        // with a second one, fails.
        const QStringList credentials = argument.split(QLatin1Char('\n'));
        if (!sheet || !sheet->webView() || credentials.size() != 2)
            return QStringLiteral("failed");
        // The answer does not tell whether the form was found: the script returns quietly when a
        // field is missing, and its result is not read. requestSubmit() runs the page's own
        // validation and submit handlers, which submit() would skip. Both literals go in with one
        // arg() call, so a "%2" in the user name stays as typed.
        sheet->webView()->runJavaScript(
            QStringLiteral("(function () { var user = document.getElementById('id_username1');"
                           " var password = document.getElementById('id_password1');"
                           " if (!user || !password || !user.form) return;"
                           " user.value = %1; password.value = %2; user.form.requestSubmit(); })()")
                .arg(scriptLiteral(credentials.at(0)), scriptLiteral(credentials.at(1))),
            WebScriptWorld::Page);
        return QStringLiteral("ok");
    });
    server.setHandler(QStringLiteral("agent"), [&delegate](const QString&) {
        delegate.makeAgent();
        return QStringLiteral("ok");
    });
    server.setHandler(QStringLiteral("dock"), [&delegate](const QString&) {
        delegate.makeDock();
        return QStringLiteral("ok");
    });
    server.setHandler(QStringLiteral("edit"), [](const QString& name) {
        MyDocument* document = MyDocument::sharedInstance();
        if (!document || !document->isOpen())
            return QStringLiteral("failed");
        // As a text field does while the user types: the item stays in the editing hold.
        TODOItem* item = document->newItemForProject(nullptr, name);
        QXRestManager::sharedInstance().setEditingObjects({item}, QStringLiteral("testControlEdit"));
        return QStringLiteral("ok");
    });
    server.setHandler(QStringLiteral("grab"), [](const QString& path) {
        // The picture is of what the windows show now: what the display sent before this request
        // (a window's exposure, the test's keys) is handled, and each shown window has painted.
        QGuiApplication::sync();
        // repaint() paints at once; update() would only queue the painting until after the picture
        // was taken.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                window->repaint();
        QScreen* screen = QGuiApplication::primaryScreen();
        // Window 0 means the whole screen, and only the primary one is taken. A missing screen, an
        // empty picture or a path that cannot be written all answer "failed".
        const bool saved = screen && screen->grabWindow(0).save(path, "PNG");
        return saved ? QStringLiteral("ok") : QStringLiteral("failed");
    });
}
