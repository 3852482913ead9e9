#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class ManagedObject;
class NavigationTarget;
class ObjectContext;
class QAction;
class QMenu;
class QToolButton;
class TODOItem;

// The back and forward history of the projects and items the user has looked at. Views report
// each project or item they show (visit); the back and forward buttons, their menus and the
// Alt+Left and Alt+Right commands show an earlier or later entry again through the main window.
//
// An entry is kept as the object's store URI and resolved when it is used: an entry whose object
// is gone is passed over by the buttons and left out of the menus, and the history never keeps a
// deleted object alive. A project stands at most once in the history, and so does an item. The
// history lives in memory only and is emptied at sign-out.
class NavigationController : public QObject
{
    Q_OBJECT
public:
    NavigationController(ObjectContext* context, NavigationTarget* target, QObject* parent = nullptr);
    ~NavigationController() override;

    // The entry at the current position; nothing while the history is empty or its object is gone.
    ManagedObject* currentObject() const;
    qint64 currentIndex() const { return m_currentIndex; }
    QList<QUrl> entries() const { return m_entries; }
    bool canGoBack() const { return m_currentIndex > 0; }
    bool canGoForward() const { return m_currentIndex < m_entries.size() - 1; }

    // Records that a project or an item is shown. Unforced, a project whose item is the current
    // entry is not recorded after it (selecting an item also selects its project).
    void visit(ManagedObject* object, bool force);
    // Shows a project or an item again; false when it cannot be shown.
    bool gotoObject(ManagedObject* object);
    void goToPrevious();
    void goToNext();
    // Empties the history.
    void clear();

    // The menus of the back and forward buttons, rebuilt each time they open.
    QMenu* backMenu() const { return m_backMenu.get(); }
    QMenu* forwardMenu() const { return m_forwardMenu.get(); }
    // The back and forward commands (Alt+Left, Alt+Right), enabled while they can move.
    QAction* backAction() const { return m_backAction; }
    QAction* forwardAction() const { return m_forwardAction; }
    // Hangs the menus and the commands on a pair of buttons (the window's, the inbox's).
    void setButtons(QToolButton* back, QToolButton* forward);

    // Told about each item visited, for the recently visited items.
    void setRecentItemRecorder(std::function<void(TODOItem* item)> recorder) { m_recordRecentItem = std::move(recorder); }

private:
    ManagedObject* objectAt(qint64 index) const;
    // The position of the entry that names the object, or -1.
    qint64 indexOf(const ManagedObject* object) const;
    void refreshButtons();
    void menuNeedsUpdate(QMenu* menu);
    void gotoMenu(qint64 index);

    ObjectContext* m_context;
    NavigationTarget* m_target;
    QList<QUrl> m_entries; // oldest first
    qint64 m_currentIndex = -1;
    std::unique_ptr<QMenu> m_backMenu;
    std::unique_ptr<QMenu> m_forwardMenu;
    QAction* m_backAction;
    QAction* m_forwardAction;
    std::function<void(TODOItem*)> m_recordRecentItem;
};
