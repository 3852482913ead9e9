/*
 * Builds a plain window with a centred label and one menu, whose entries call methods of the
 * delegate directly. Closing the window takes the same path as the Quit entry, askTerminate(), so
 * the delegate decides whether the program ends.
 */
#include "app/MainWindowPlaceholder.h"

#include "shell/AppDelegate.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>

MainWindowPlaceholder::MainWindowPlaceholder(AppDelegate& delegate) : m_delegate(delegate)
{
    setWindowTitle(QStringLiteral("Quexel"));
    setObjectName(QStringLiteral("mainWindow"));
    resize(900, 600);
    auto* text = new QLabel(QStringLiteral("Your projects will appear here."), this);
    text->setAlignment(Qt::AlignCenter);
    setCentralWidget(text);

    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Quexel"));
    menu->addAction(QStringLiteral("Check for Updates…"), &delegate, &AppDelegate::updateMain);
    menu->addAction(QStringLiteral("Check for Pre-release Updates…"), &delegate, &AppDelegate::updateAlt);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Export Session Data…"), &delegate, &AppDelegate::supportAssistance);
    menu->addAction(QStringLiteral("Reset Local Data…"), &delegate, &AppDelegate::resetDataModelAndForceRestart);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Quit Quexel"), QKeySequence::Quit, &delegate, &AppDelegate::askTerminate);
}

void MainWindowPlaceholder::closeEvent(QCloseEvent* event)
{
    // Closing the window is a quit: it ends the program, keeps it in the status area, or asks.
    if (m_delegate.terminating()) {
        event->accept();
        return;
    }
    // Refused before asking, so this close leaves the window as it is whatever the delegate then
    // does. A close that comes once terminating() is true takes the branch above and goes through.
    event->ignore();
    m_delegate.askTerminate();
}
