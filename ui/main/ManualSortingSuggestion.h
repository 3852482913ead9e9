#pragma once

#include <QObject>

class AlertPresenter;
class Scheduler;
class UserDefaults;

// Only the manual sort mode keeps an item where the user put it. Where a quick add or a drag
// would otherwise see its item jump elsewhere, the user is offered the switch to that mode.
class ManualSortingSuggestion : public QObject
{
    Q_OBJECT
public:
    // Set once the user chose never to see the quick-add suggestion again.
    static constexpr const char* kNeverForQuickAddKey = "kNOAlertQuickAddManualSortingEver";

    ManualSortingSuggestion(UserDefaults& defaults, AlertPresenter& alerts, Scheduler& scheduler,
                            QObject* parent = nullptr);

    // After a quick add in a computed sort mode, at most once per run: true when the user just
    // switched to the manual mode.
    bool suggestManualSortingForQuickAdd();
    // Before rearranging within a quadrant: false at once in the manual mode; true when the user
    // just switched to it.
    bool suggestManualSortingForDragging();
    // After the current event: starred items come first only in a computed sort mode.
    void helpForStarredItemsOnTop();

private:
    bool isManual() const;
    void switchToManual();

    UserDefaults& m_defaults;
    AlertPresenter& m_alerts;
    Scheduler& m_scheduler;
    bool m_quickAddSuggestionShown = false;
};
