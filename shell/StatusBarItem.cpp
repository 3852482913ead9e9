/*
 * Puts an icon with a menu into the system tray and turns clicks into signals or into the popover.
 * The icon starts offline and changes only through setOnline(); the popover is made when its first
 * content arrives, and until then a click shows nothing.
 */
#include "shell/StatusBarItem.h"

#include "platform/widgets/Popover.h"

#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace {

QIcon statusIcon(bool online)
{
    return QIcon(online ? QStringLiteral(":/quexel/icons/statusicon.png")
                        : QStringLiteral(":/quexel/icons/statusiconoffline.png"));
}

} // namespace

bool StatusBarItem::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

// The menu has no parent, since a QMenu accepts only a widget as one, so the destructor deletes
// it.
StatusBarItem::StatusBarItem(QObject* parent)
    : QObject(parent), m_icon(new QSystemTrayIcon(statusIcon(false), this)), m_menu(new QMenu)
{
    m_menu->addAction(QStringLiteral("Show Quexel"), this, &StatusBarItem::showWindowRequested);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quit Quexel"), this, &StatusBarItem::quitRequested);
    m_icon->setContextMenu(m_menu);
    m_icon->setToolTip(QStringLiteral("Quexel"));
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            showPopover();
        else if (reason == QSystemTrayIcon::DoubleClick)
            Q_EMIT showWindowRequested();
    });
    m_icon->show();
}

StatusBarItem::~StatusBarItem()
{
    // The icon is a child object and outlives this body, so it must let go of the menu before the
    // menu is deleted.
    m_icon->setContextMenu(nullptr);
    delete m_menu;
    delete m_popover;
}

void StatusBarItem::setOnline(bool online)
{
    if (m_online == online)
        return;
    m_online = online;
    m_icon->setIcon(statusIcon(online));
}

void StatusBarItem::setBadgeLabel(const QString& label)
{
    m_icon->setToolTip(label.isEmpty() ? QStringLiteral("Quexel") : QStringLiteral("Quexel (%1)").arg(label));
}

bool StatusBarItem::isVisible() const
{
    return m_icon->isVisible();
}

void StatusBarItem::setPopoverContent(QWidget* content)
{
    if (!m_popover) {
        m_popover = new Popover;
        m_popover->setObjectName(QStringLiteral("statusPopover"));
    }
    m_popover->setContentWidget(content);
}

void StatusBarItem::showPopover()
{
    if (!m_popover)
        return;
    // Some desktops report no geometry; a rectangle of one pixel at the pointer then serves as the
    // anchor.
    const QRect icon = m_icon->geometry();
    m_popover->showRelativeTo(icon.isValid() ? icon : QRect(QCursor::pos(), QSize(1, 1)), Qt::BottomEdge);
}
