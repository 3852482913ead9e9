#pragma once

#include "ui/main/ItemCommandHost.h"
#include "ui/main/ItemConfirmations.h"

#include <QObject>

class ArrayController;
class ManualSortingSuggestion;
class TODOItem;

// The window's commands on the selected items of the active list: completing and reopening,
// trashing, starring, moving to the top or bottom of a quadrant, an item from the clipboard's
// text and the links of an item. Each command that changes items is one undo step, and its
// changes are marked for upload like any user edit (tag changes are sent by the tag manager,
// undone and redone ones as well).
class ItemCommands : public QObject
{
    Q_OBJECT
public:
    static constexpr int kReselectAfterCompletionMs = 500;
    static constexpr int kStarFlipDelayMs = 100;

    ItemCommands(const ItemCommandServices& services, ManualSortingSuggestion& suggestion, QObject* parent = nullptr);

    ItemConfirmations& confirmations() { return m_confirmations; }

    // Completes the item at 100 % or more, making the next occurrence of a repeating one, or reopens
    // it below that, as one undo step.
    void markTODOItem(TODOItem* item, int percentage);
    // The check box of row `row` of `list` (the clicked row, else the selected one): completes an
    // open item, reopens a completed one, after the check-box question.
    void markClickedItemAsDone(ArrayController* list, int row);
    // Completes the selected items after confirmation; half a second later the active list selects
    // the row where the first of them was (or its last row).
    void markSelectedItemsAsCompleted();
    // Trashes the selected items after confirmation and selects the row where the first of them
    // was (or the last row); with nothing selected, opens the restore sheet of deleted items.
    void markSelectedItemsAsDeleted();
    // Stars or unstars the items as one undo step (the item panel's star).
    static void markStarred(const QList<TODOItem*>& items, bool starred);
    // Flips the star of every selected item.
    void toggleStarForSelectedItems();
    // The same for star clicks in rows: a tenth of a second later, once for a burst of clicks.
    void flipStarForSelectedItems();
    // Moves the selected items of the active quadrant to its top or bottom, in their order. Outside
    // the manual order the user is offered it first; accepting switches and moves nothing.
    void moveSelectedItemsToFringe(bool toTop);
    // A new item in the selected project (the inbox without one), in the active quadrant (else
    // quadrant 0), titled and described with the text, linked to it when it is a link.
    TODOItem* createTaskFromPasteboard(const QString& text);
    // The selected item's link in the program, or on the web, onto the clipboard.
    void getLinkForItem();
    void getWebLinkForItem();

private:
    QList<TODOItem*> selectedItems() const;
    void copyLink(bool webLink);
    // Selects min(row, last row) of the list when it has rows; -1 (nothing was selected) picks the
    // last row.
    static void selectNear(ArrayController& list, int row);

    ItemCommandServices m_services;
    ManualSortingSuggestion& m_suggestion;
    ItemConfirmations m_confirmations;
    bool m_starFlipPending = false;
};
