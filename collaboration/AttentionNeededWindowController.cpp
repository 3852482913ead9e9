/*
 * Wraps the attention-needed view in a top-level window that is hidden on closing and reused on
 * the next show. The view controller decides whether there is anything to show, and calls back
 * through its delegate to close.
 */
#include "collaboration/AttentionNeededWindowController.h"

#include "collaboration/QXNotificationManager.h"

#include <QKeySequence>
#include <QListView>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

// m_window has to be initialised before m_ctrl, which takes it as the parent of its view.
AttentionNeededWindowController::AttentionNeededWindowController(QXNotificationManager& manager, const Timing& timing,
                                                                 QObject* parent)
    : QObject(parent), m_window(new QWidget(nullptr, Qt::Window)), m_ctrl(manager, timing, m_window)
{
    m_window->setObjectName(QStringLiteral("attentionNeededWindow"));
    m_window->setWindowTitle(tr("Attention Needed"));
    m_window->setAccessibleName(tr("Attention Needed"));
    m_window->resize(420, 360);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_ctrl.view());
    m_ctrl.setDelegate(this);
    // A window-wide shortcut, so Escape works whichever child has the focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_window);
    connect(escape, &QShortcut::activated, this, [this] { close(); });
}

AttentionNeededWindowController::~AttentionNeededWindowController()
{
    // This deletes the view inside too; m_ctrl is destroyed afterwards and finds its guarded view
    // pointer null.
    delete m_window;
}

AttentionNeededWindowController& AttentionNeededWindowController::sharedInstance()
{
    // Lives until the process ends.
    static auto* shared = new AttentionNeededWindowController(QXNotificationManager::sharedInstance(), Timing::system());
    return *shared;
}

void AttentionNeededWindowController::show()
{
    // An empty list leaves the window as it is, neither opened nor raised.
    if (!m_ctrl.show())
        return;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // Lets Return and the arrow keys work on the list at once.
    m_ctrl.table()->setFocus();
}

void AttentionNeededWindowController::close()
{
    m_window->hide();
}
