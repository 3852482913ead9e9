/*
 * Shows a small busy dialog while a caller's function runs on a worker thread, then runs a second
 * function and closes.
 */
#include "shell/DeleteCacheWindowController.h"

#include <QFutureWatcher>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

DeleteCacheWindowController::DeleteCacheWindowController(QWidget* mainWindow) : QDialog(mainWindow)
{
    setWindowTitle(QStringLiteral("Clearing local data"));
    setWindowModality(Qt::WindowModal);
    auto* text = new QLabel(QStringLiteral("Quexel is clearing your local data and will start again in a moment."), this);
    text->setWordWrap(true);
    auto* levelIndicator = new QProgressBar(this);
    levelIndicator->setRange(0, 0); // moves without telling how far it is
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(levelIndicator);
}

void DeleteCacheWindowController::forceCleanAllandRun(std::function<void()> work, std::function<void()> then,
                                                      bool showSheet)
{
    // Returns at once, unlike exec(), so the work below starts while the sheet is up.
    if (showSheet)
        open();
    auto* watcher = new QFutureWatcher<void>(this);
    // Connected before setFuture so that even very short work cannot finish unnoticed. With this
    // dialog as context, destroying it early means `then` is not called.
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, then = std::move(then)] {
        watcher->deleteLater();
        then();
        done(1);
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}
