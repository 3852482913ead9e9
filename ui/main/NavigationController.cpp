/*
 * Keeps the browsing history as a list of object URIs with one current position, and drives the
 * back and forward actions and menus from it. A recorded visit cuts off what follows the position
 * and appends its object. Going back, forward or to a menu entry moves the position first and then
 * has the target show the object, so the visit reported by that showing meets its own entry as
 * current and is ignored. The actions' enabled state derives from the list and the position, so
 * methods that change these call refreshButtons afterwards.
 */
#include "ui/main/NavigationController.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "platform/Analytics.h"
#include "platform/ObjectContext.h"
#include "ui/main/NavigationTarget.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolButton>

namespace {

const QString kArchivedTag = QStringLiteral("archived");

// An item leads to its list, a project to itself; other objects and null give null, which the
// callers test for.
TODOList* projectOf(ManagedObject* object)
{
    if (auto* item = dynamic_cast<TODOItem*>(object))
        return item->list();
    return dynamic_cast<TODOList*>(object);
}

// A menu entry's title: an item indented under the projects, a project in bold.
void styleEntry(QAction* action, ManagedObject* object)
{
    QString name = object->value(QStringLiteral("name")).toString();
    if (name.isEmpty())
        name = QStringLiteral(" ");
    // A single ampersand in an action's text marks a shortcut letter, so it is doubled: "R&D" is
    // set as "R&&D" and shows as "R&D".
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QFont font = QApplication::font("QMenu");
    font.setPointSize(12);
    if (dynamic_cast<TODOItem*>(object)) {
        action->setText(QStringLiteral("   %1").arg(name));
    } else {
        action->setText(name);
        font.setBold(true);
    }
    action->setFont(font);
}

} // namespace

NavigationController::NavigationController(ObjectContext* context, NavigationTarget* target, QObject* parent)
    : QObject(parent), m_context(context), m_target(target), m_backMenu(std::make_unique<QMenu>()),
      m_forwardMenu(std::make_unique<QMenu>()), m_backAction(new QAction(QStringLiteral("Back"), this)),
      m_forwardAction(new QAction(QStringLiteral("Forward"), this))
{
    m_backMenu->setObjectName(QStringLiteral("backMenu"));
    m_forwardMenu->setObjectName(QStringLiteral("forwardMenu"));
    connect(m_backMenu.get(), &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(m_backMenu.get()); });
    connect(m_forwardMenu.get(), &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(m_forwardMenu.get()); });
    m_backAction->setObjectName(QStringLiteral("navigateBack"));
    m_backAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    m_forwardAction->setObjectName(QStringLiteral("navigateForward"));
    m_forwardAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    connect(m_backAction, &QAction::triggered, this, &NavigationController::goToPrevious);
    connect(m_forwardAction, &QAction::triggered, this, &NavigationController::goToNext);
    // The history starts empty, so both actions start disabled.
    refreshButtons();
}

// Defined here because destroying the menus needs the complete QMenu type, which the header only
// declares.
NavigationController::~NavigationController() = default;

ManagedObject* NavigationController::objectAt(qint64 index) const
{
    // An empty history has position -1, which ends here as null.
    if (index < 0 || index >= m_entries.size() || !m_context)
        return nullptr;
    return m_context->objectWithURI(m_entries.at(index));
}

ManagedObject* NavigationController::currentObject() const
{
    return objectAt(m_currentIndex);
}

qint64 NavigationController::indexOf(const ManagedObject* object) const
{
    for (qint64 i = 0; i < m_entries.size(); ++i)
        if (object->isNamedBy(m_entries.at(i)))
            return i;
    return -1;
}

void NavigationController::visit(ManagedObject* object, bool force)
{
    if (!object || object == currentObject())
        return;
    auto* project = dynamic_cast<TODOList*>(object);
    auto* item = dynamic_cast<TODOItem*>(object);
    if (!project && !item)
        return;
    // A project is recorded once and keeps its place.
    if (project && indexOf(project) >= 0)
        return;
    // A project with this tag stays out of the history, and so do its items.
    if (TODOList* concerned = projectOf(object); concerned && TagManager::sharedInstance().list(concerned, kArchivedTag))
        return;
    if (project && !force) {
        auto* currentItem = dynamic_cast<TODOItem*>(currentObject());
        if (currentItem && currentItem->list() == project)
            return;
    }
    // With A, B, C and position 1, the new size is 2 and C goes. In an empty history, -1 + 1 gives
    // size 0.
    m_entries.resize(m_currentIndex + 1); // the forward history is lost
    // An item visited again moves to the end. The list now ends at the position, so the removed
    // entry was not after it and the position drops by one: A, B, C at 2, visiting A, becomes B, C
    // at 1 and then B, C, A at 2.
    if (const qint64 earlier = indexOf(object); earlier >= 0) {
        m_entries.removeAt(earlier);
        --m_currentIndex;
    }
    m_entries.append(object->objectID());
    ++m_currentIndex;
    refreshButtons();
    // Runs after the history is up to date, so the recorder sees the item as the current entry.
    if (item && m_recordRecentItem)
        m_recordRecentItem(item);
}

bool NavigationController::gotoObject(ManagedObject* object)
{
    if (!m_target)
        return false;
    if (auto* project = dynamic_cast<TODOList*>(object))
        return m_target->selectProject(project) != NavigationTarget::kNotFound;
    if (auto* item = dynamic_cast<TODOItem*>(object))
        return m_target->selectItem(item);
    // Null fails both casts and ends here, which lets the callers treat an entry whose object is
    // gone like one that cannot be shown.
    return false;
}

// The position moves before the entry is shown, so that the visits its showing reports find it current.
void NavigationController::goToPrevious()
{
    // Entries that cannot be shown are stepped over but stay in the list.
    while (m_currentIndex > 0) {
        --m_currentIndex;
        if (gotoObject(objectAt(m_currentIndex)))
            break;
    }
    refreshButtons();
    Analytics::recordEvent(QStringLiteral("Previous"));
}

void NavigationController::goToNext()
{
    // For an empty history this compares -1 with -1, so the loop does not run.
    while (m_currentIndex < m_entries.size() - 1) {
        ++m_currentIndex;
        if (gotoObject(objectAt(m_currentIndex)))
            break;
    }
    refreshButtons();
    Analytics::recordEvent(QStringLiteral("Next"));
}

void NavigationController::gotoMenu(qint64 index)
{
    // A menu choice names one entry, so instead of trying its neighbours a failure puts the
    // position back.
    const qint64 remembered = m_currentIndex;
    m_currentIndex = index;
    if (!gotoObject(objectAt(index)))
        m_currentIndex = remembered;
    refreshButtons();
    Analytics::recordEvent(QStringLiteral("Show Navigation"));
}

void NavigationController::clear()
{
    m_entries.clear();
    // The position must be reset with the list: the next visit then resizes to 0 and lands on
    // index 0.
    m_currentIndex = -1;
    refreshButtons();
}

// The entries before the current one, newest first, or those after it, oldest first; trashed
// items, projects in the trash and their items, and entries whose object is gone are left out.
void NavigationController::menuNeedsUpdate(QMenu* menu)
{
    menu->clear();
    if (m_currentIndex < 0 || m_currentIndex >= m_entries.size())
        return;
    // With five entries and position 2, the back menu gets 1, 0 and the forward menu 3, 4.
    QList<qint64> indexes;
    if (menu == m_backMenu.get())
        for (qint64 i = m_currentIndex - 1; i >= 0; --i)
            indexes.append(i);
    else if (menu == m_forwardMenu.get())
        for (qint64 i = m_currentIndex + 1; i < m_entries.size(); ++i)
            indexes.append(i);
    for (const qint64 index : std::as_const(indexes)) {
        ManagedObject* object = objectAt(index);
        if (!object)
            continue;
        // The limits differ: an item in state 1 is still listed, while a project in state 1 is
        // left out with its items.
        if (auto* item = dynamic_cast<TODOItem*>(object); item && item->state() > 1)
            continue;
        if (TODOList* project = projectOf(object); project && project->state() > 0)
            continue;
        QAction* action = menu->addAction(QString());
        styleEntry(action, object);
        action->setData(index);
        // The index is captured by value and refers to the list as it was when the menu opened;
        // the next opening builds new actions.
        connect(action, &QAction::triggered, this, [this, index] { gotoMenu(index); });
    }
}

void NavigationController::refreshButtons()
{
    m_backAction->setEnabled(canGoBack());
    m_forwardAction->setEnabled(canGoForward());
}

void NavigationController::setButtons(QToolButton* back, QToolButton* forward)
{
    // Either button may be null. A click triggers the action and the arrow beside it opens the
    // menu. The button does not take over the menu, so several pairs can share the same two.
    const auto attach = [](QToolButton* button, QAction* action, QMenu* menu) {
        if (!button)
            return;
        button->setDefaultAction(action);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    };
    attach(back, m_backAction, m_backMenu.get());
    attach(forward, m_forwardAction, m_forwardMenu.get());
}
