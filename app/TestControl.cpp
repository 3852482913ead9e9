#include "app/TestControl.h"

#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "platform/GlobalHotKey.h"
#include "shell/AppDelegate.h"
#include "shell/InstanceServer.h"
#include "shell/StatusBarItem.h"
#include "sync/QXRestManager.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QUrl>
#include <QWidget>

void TestControl::install(InstanceServer& server, AppDelegate& delegate)
{
    server.setHandler(QStringLiteral("state"), [&delegate](const QString&) {
        const QWidget* window = delegate.mainWindow();
        const QString windowState = !window ? QStringLiteral("none")
                                    : !window->isVisible() ? QStringLiteral("hidden")
                                    : window->isMinimized() ? QStringLiteral("minimized")
                                                            : QStringLiteral("visible");
        const bool tray = delegate.statusPopover() && delegate.statusPopover()->isVisible();
        const bool hotKey = delegate.hotKey() && delegate.hotKey()->isAvailable();
        return QStringLiteral("window=%1 agent=%2 tray=%3 hotkey=%4 initialized=%5 link=%6")
            .arg(windowState)
            .arg(delegate.isAgent() ? 1 : 0)
            .arg(tray ? QStringLiteral("shown") : QStringLiteral("none"))
            .arg(hotKey ? QStringLiteral("grabbed") : QStringLiteral("none"))
            .arg(delegate.initialized() ? 1 : 0)
            .arg(QString::fromUtf8(delegate.invokeURL().toEncoded().toPercentEncoding()));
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
        QScreen* screen = QGuiApplication::primaryScreen();
        const bool saved = screen && screen->grabWindow(0).save(path, "PNG");
        return saved ? QStringLiteral("ok") : QStringLiteral("failed");
    });
}
