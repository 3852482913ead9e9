/*
 * Offers the switch to manual item sorting in modal questions and keeps the chosen mode in the
 * user defaults. Both suggestions read the stored mode first and return true only when the user
 * pressed the first button and the mode was changed, so a caller can tell a fresh switch from a
 * mode that was manual already. The hint about starred items informs and changes no setting.
 */
#include "ui/main/ManualSortingSuggestion.h"

#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/AlertPresenter.h"
#include "ui/main/ItemFilter.h"

namespace {

const QString kTitle = QStringLiteral("Switch to Manual Sorting Mode?");

} // namespace

ManualSortingSuggestion::ManualSortingSuggestion(UserDefaults& defaults, AlertPresenter& alerts, Scheduler& scheduler,
                                                 QObject* parent)
    : QObject(parent), m_defaults(defaults), m_alerts(alerts), m_scheduler(scheduler)
{
}

bool ManualSortingSuggestion::isManual() const
{
    // The stored number 0 means manual; switchToManual writes the same number.
    return m_defaults.integerValue(ItemFilter::kItemSortingState) == 0;
}

void ManualSortingSuggestion::switchToManual()
{
    m_defaults.setValue(ItemFilter::kItemSortingState, 0);
}

bool ManualSortingSuggestion::suggestManualSortingForQuickAdd()
{
    const QString neverKey = QString::fromLatin1(kNeverForQuickAddKey);
    if (m_quickAddSuggestionShown || isManual() || m_defaults.boolValue(neverKey))
        return false;
    // Set before the question is asked, so whatever the answer, later quick adds on this object
    // get false without a question.
    m_quickAddSuggestionShown = true;
    Alert alert;
    alert.message = kTitle;
    alert.informativeText = QStringLiteral("In your current sort mode, this item might jump to another position. If "
                                           "you want it to remain in this location, switch to Manual Sorting mode now.");
    alert.buttons = {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Don't bother me again")};
    // The third button is tied to the key tested above, which is how the refusal reaches later
    // calls.
    alert.neverAskAgain = Alert::NeverAskAgain{neverKey, AlertPresenter::kThirdButton};
    if (m_alerts.runModal(alert) != AlertPresenter::kFirstButton)
        return false;
    switchToManual();
    return true;
}

bool ManualSortingSuggestion::suggestManualSortingForDragging()
{
    if (isManual())
        return false;
    Alert alert;
    alert.message = kTitle;
    alert.informativeText = QStringLiteral("Manual sorting is the only mode that allows you to rearrange the items "
                                           "inside a quadrant. You can see all sort modes in the status bar, at the "
                                           "bottom of the app window.");
    alert.buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
    if (m_alerts.runModal(alert) != AlertPresenter::kFirstButton)
        return false;
    switchToManual();
    return true;
}

void ManualSortingSuggestion::helpForStarredItemsOnTop()
{
    // The zero delay lets the current event finish first. Both settings are read inside the
    // callback, so a change made later in the same event still counts.
    m_scheduler.callAfter(std::chrono::milliseconds(0), this, [this] {
        if (!m_defaults.boolValue(ItemFilter::kIsStarredItemsOnTop) || !isManual())
            return;
        Alert alert;
        alert.message = QStringLiteral("To show starred items on top, please choose a sort mode different from 'manual'.");
        alert.informativeText = QStringLiteral("For example, select 'Recently Updated' instead.");
        alert.buttons = {QStringLiteral("Ok")};
        m_alerts.runModal(alert);
    });
}
