/*
 * Puts the "never ask again" rule around the two ways a subclass shows an alert. A silenced alert
 * is answered from its own data and does not reach the subclass; otherwise the answer is
 * remembered before the caller gets it.
 */
#include "platform/widgets/AlertPresenter.h"

#include "platform/UserDefaults.h"

AlertPresenter::AlertPresenter(UserDefaults* defaults) : m_defaults(defaults) {}

AlertAnswer AlertPresenter::ask(const Alert& alert)
{
    if (silenced(alert))
        return AlertAnswer{alert.neverAskAgain->button, alert.accessoryText.value_or(QString())};
    const AlertAnswer answer = present(alert);
    remember(alert, answer);
    return answer;
}

void AlertPresenter::beginSheet(const Alert& alert, QWidget* window, std::function<void(const AlertAnswer&)> done)
{
    // Here `done` runs before beginSheet() returns.
    if (silenced(alert)) {
        if (done)
            done(AlertAnswer{alert.neverAskAgain->button, alert.accessoryText.value_or(QString())});
        return;
    }
    // The presenter must outlive the sheet, as the handler uses it. The answer is remembered even
    // when the window is gone and `done` is skipped.
    presentSheet(alert, window, [this, alert, window = QPointer<QWidget>(window), done = std::move(done)](const AlertAnswer& answer) {
        remember(alert, answer);
        if (done && window)
            done(answer);
    });
}

UserDefaults& AlertPresenter::defaults() const
{
    return m_defaults ? *m_defaults : UserDefaults::standardUserDefaults();
}

bool AlertPresenter::silenced(const Alert& alert) const
{
    return alert.neverAskAgain && defaults().boolValue(alert.neverAskAgain->key);
}

void AlertPresenter::remember(const Alert& alert, const AlertAnswer& answer)
{
    if (alert.neverAskAgain && answer.button == alert.neverAskAgain->button)
        defaults().setValue(alert.neverAskAgain->key, true);
}
