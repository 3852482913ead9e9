#include "ui/main/MainWindowController.h"

#include "model/MyDocument.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>

namespace {
QPointer<MainWindowController> g_mainWindow;
}

MainWindowController* MainWindowController::sharedInstance()
{
    return g_mainWindow;
}

MainWindowController* MainWindowController::create(QuitHandling quitHandling)
{
    if (!g_mainWindow)
        g_mainWindow = new MainWindowController(std::move(quitHandling));
    return g_mainWindow;
}

MainWindowController::MainWindowController(QuitHandling quitHandling) : m_quitHandling(std::move(quitHandling))
{
    setWindowTitle(QStringLiteral("Quexel"));
    setObjectName(QStringLiteral("mainWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 600);
    auto* text = new QLabel(QStringLiteral("Your projects will appear here."), this);
    text->setAlignment(Qt::AlignCenter);
    setCentralWidget(text);
    m_menu = menuBar()->addMenu(QStringLiteral("&Quexel"));
}

MainWindowController::~MainWindowController() = default;

void MainWindowController::addMenuCommand(const QString& title, std::function<void()> command,
                                          const QKeySequence& shortcut)
{
    m_menu->addAction(title, shortcut, this, std::move(command));
}

void MainWindowController::addMenuSeparator()
{
    m_menu->addSeparator();
}

bool MainWindowController::shouldTerminate() const
{
    return !m_quitHandling.terminating || m_quitHandling.terminating();
}

void MainWindowController::askTerminate(MyDocument&)
{
    if (m_quitHandling.askTerminate)
        m_quitHandling.askTerminate();
}

void MainWindowController::connectToDocument()
{
    MyDocument::Services& services = MyDocument::services();
    services.shouldTerminate = [] { return !g_mainWindow || g_mainWindow->shouldTerminate(); };
    services.askTerminate = [](MyDocument& document) {
        if (g_mainWindow)
            g_mainWindow->askTerminate(document);
    };
}

void MainWindowController::closeEvent(QCloseEvent* event)
{
    // Closing the window is a quit: it ends the program, keeps it in the status area, or asks.
    if (shouldTerminate()) {
        event->accept();
        return;
    }
    event->ignore();
    if (m_quitHandling.askTerminate)
        m_quitHandling.askTerminate();
}
