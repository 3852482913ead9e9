#pragma once

#include <QList>

class AlertPresenter;
class TODOItem;

// The questions asked before items are deleted or completed, and before a check box click
// completes or reopens an item (which the user may answer once for all).
class ItemConfirmations
{
public:
    // Set once the user answered "Always Yes" to the check-box question.
    static constexpr const char* kMarkAsDoneFromCheckBoxKey = "_userWantsToMarkAsDoneFromCheckBox";

    explicit ItemConfirmations(AlertPresenter& alerts) : m_alerts(alerts) {}

    // Each true only when the user confirmed; false at once, without asking, for no items.
    bool userConfirmsItemsDeletion(const QList<TODOItem*>& items);
    bool userConfirmsItemsCompleted(const QList<TODOItem*>& items);
    // Whether the check-box click on the item is to complete it, or reopen a completed one.
    bool userWantsToMarkAsDoneFromCheckBox(const TODOItem& item);

private:
    AlertPresenter& m_alerts;
};
