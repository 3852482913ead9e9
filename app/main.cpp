#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/DialogAlertPresenter.h"
#include "shell/AppDelegate.h"
#include "shell/DocumentStoreOpener.h"
#include "shell/HandOver.h"
#include "shell/InstanceLock.h"
#include "shell/InstanceServer.h"
#include "shell/ShellEnvironment.h"
#include "shell/MainWindowWiring.h"
#include "shell/SingleInstanceGuard.h"
#include "shell/TerminationSignalWatcher.h"

#ifdef QUEXEL_WITH_TEST_CONTROL
#include "app/TestControl.h"
#endif

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QFileInfo>
#include <QIcon>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <csignal>
#include <optional>

namespace {

constexpr int kLongestStartDelaySeconds = 10;
// How long an ending program waits for the keychain to take what it was last given.
constexpr std::chrono::seconds kKeychainWaitAtQuit(5);

// A copy started again after a local data reset waits until the old copy has ended.
void waitWhenRelaunched()
{
    const int seconds = qEnvironmentVariableIntValue("QUEXEL_START_DELAY_SECONDS");
    qunsetenv("QUEXEL_START_DELAY_SECONDS");
    if (seconds > 0)
        QThread::sleep(std::min(seconds, kLongestStartDelaySeconds));
}

} // namespace

int main(int argc, char** argv)
{
    // A copy started again after a reset keeps the output of the copy before it, which may be a
    // pipe that closed with that copy: a log line must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    waitWhenRelaunched();
    QApplication::setOrganizationName(QStringLiteral("Vornhalt"));
    QApplication::setApplicationName(QStringLiteral("Quexel"));
    QApplication::setApplicationVersion(QStringLiteral(QUEXEL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quexel"));
    // The web engine keeps the pages' content (the sign-in fields, the calendar, the conversation) from
    // screen readers on Linux unless asked; it is read only once a screen reader is active.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quexel"));
    app.setQuitOnLastWindowClosed(false);

    qInfo() << "Starting QX-Mac";
    InstanceLock lock(InstanceLock::defaultFolder(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    const std::optional<HandOver> handOver =
        HandOver::fromArguments(QCoreApplication::arguments(), [] { return QGuiApplication::clipboard()->mimeData(); });
    // A start with nothing to hand over is the desktop's way of opening the program again: the
    // running copy shows its window. Only a copy that does not answer leads to the question below.
    const HandOver request = handOver.value_or(HandOver{QStringLiteral("show"), QString()});
    if (lock.findOtherCopy() && lock.handOver(request.command, request.argument))
        return 0;

    DialogAlertPresenter alerts;
    SingleInstanceGuard guard(lock, alerts, [](int seconds) { QThread::sleep(seconds); });
    if (guard.run(QApplication::applicationDisplayName()) == SingleInstanceGuard::Outcome::KeepOtherCopy)
        return 0;
    qInfo() << "Starting main loop in QX-Mac";

    InstanceServer server;
    server.listen(lock.socketPath());
    DocumentStoreOpener store;
    AppDelegate delegate(ShellEnvironment::forCurrentUser(), UserDefaults::standardUserDefaults(), store, alerts);
    app.setWindowIcon(QIcon(QStringLiteral(":/quexel/icons/quexel.png")));
    delegate.serveInstanceRequests(server);
#ifdef QUEXEL_WITH_TEST_CONTROL
    if (qEnvironmentVariable("QUEXEL_TEST_CONTROL") == QLatin1String("1"))
        TestControl::install(server, delegate);
#endif

    TerminationSignalWatcher terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignalWatcher::terminationRequested, &delegate,
                     &AppDelegate::terminate);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::terminate);

    MainWindowWiring mainWindow(delegate, alerts);

    delegate.applicationWillFinishLaunching();
    if (handOver)
        delegate.receive(*handOver);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    const int exitCode = app.exec();
    // A session kept just before the quit is still on its way to the keychain: without it the next
    // start would be signed out. A keychain that does not answer keeps no one from quitting.
    if (!Keychain::system().finishPendingChanges(kKeychainWaitAtQuit))
        qWarning() << "The keychain did not answer in time: the last session or password given to it may not be kept";
    return exitCode;
}
