#pragma once

#include "ui/main/ItemCommandHost.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

class ArrayController;
class ManualSortingSuggestion;
class MyDocument;
class QXRestManager;
class TODOItem;

// Makes new items. A quick add puts an empty item above the first or below the last row of a
// quadrant of the selected project and opens its title for typing; the item is held back from the
// server until the typing ends, then sent at once, or, left without a title, taken away without a
// trace. In the manual order, Return after a title starts the next quick add in the same quadrant.
// Inbox items are made from a given title. Each addition is one undo step.
class ItemAdder : public QObject
{
    Q_OBJECT
public:
    // New quadrant items go above the first row (true) or below the last row (false).
    static constexpr const char* kAddNewItemsToTopKey = "addNewItemsToTop";

    // How the typing of a title ended.
    enum class EditingEnd { Return, Other };

    ItemAdder(const ItemCommandServices& services, ManualSortingSuggestion& suggestion, QObject* parent = nullptr);

    // A new empty item in quadrant 0-3 of the selected project, made visible (a filter that would
    // hide it is cleared first), placed and selected when its row shows. A quick add (`quickAdd`)
    // opens the row for typing its title, and stays one undo step and held back from the server
    // until its typing ends; otherwise the caller fills the item in. Null when no item was made.
    TODOItem* addTODOItemToQuadrant(int quadrant, bool quickAdd);
    // The add commands' quick add: nothing while the selected project's items are still to come.
    TODOItem* addTODOItemToQuadrant(int quadrant);
    // The typing of a title ended in the table of `list` (null: elsewhere). Acts on the item of
    // the last quick add only.
    void editingItemDidEnd(ArrayController* list, EditingEnd how);
    // The quick-added item whose title is being typed; null when none.
    TODOItem* addingItem() const;

    // A new inbox item, sent at once; null when the title is empty after trimming. Null texts
    // leave the icon, link and notes unset.
    TODOItem* addInboxItemWithTitle(const QString& title, const QString& icon = QString(), const QString& url = QString(),
                                    const QString& notes = QString());
    // The same for whoever has a store but no window yet.
    static TODOItem* addInboxItemWithTitle(MyDocument& document, QXRestManager& rest, const QString& title,
                                           const QString& icon = QString(), const QString& url = QString(),
                                           const QString& notes = QString());

private:
    // Ends the open quick add's hold and undo step without looking at its title.
    void releaseAddingItem();
    // The undo step of a quick add, open from the item's making to the end of its title's typing;
    // discarded, it leaves nothing to undo.
    void openAddingStep();
    void closeAddingStep(bool discard);
    int quadrantOf(const ArrayController* list) const;

    TODOItem* itemNamed(const QUrl& uri) const;

    ItemCommandServices m_services;
    ManualSortingSuggestion& m_suggestion;
    // Kept by their URIs across turns of the event loop: the objects may go meanwhile.
    QUrl m_addingItem;
    QUrl m_previouslySelectedItem; // the last quick-added item that got a title
    bool m_addingStepOpen = false;
};
