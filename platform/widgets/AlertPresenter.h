#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class UserDefaults;

// A question or notice. Buttons are read by position: the first button answers 1000, the second
// 1001 and so on; the first is the default button.
struct Alert
{
    enum class Style { Informational, Warning, Critical };

    Style style = Style::Informational;
    QString message;
    QString informativeText;
    QStringList buttons; // none: a single default button "OK"
    // A one-line text field under the texts, holding this text at first (a new name, say).
    std::optional<QString> accessoryText;
    // An answer that silences the question for good ("Always Yes", "Don't bother me again"): when
    // the user gives `button`, YES is stored in the user default `key`; while that default is YES
    // the alert is not shown and answers `button` at once.
    struct NeverAskAgain
    {
        QString key;
        int button = 0;
    };
    std::optional<NeverAskAgain> neverAskAgain;
};

// The button given and, for an alert with an accessory field, the field's text then.
struct AlertAnswer
{
    int button = 0;
    QString accessoryText;
};

// Shows alerts, application-modal or as a sheet on one window, and tells which button was
// pressed. Every question of the program goes through this, so tests answer it from a script.
class AlertPresenter
{
public:
    static constexpr int kFirstButton = 1000;
    static constexpr int kSecondButton = 1001;
    static constexpr int kThirdButton = 1002;
    static constexpr int kFourthButton = 1003;

    // "Never ask again" answers are kept in `defaults` (the user's defaults when none is given).
    explicit AlertPresenter(UserDefaults* defaults = nullptr);
    virtual ~AlertPresenter() = default;

    // Asks and waits for the answer; nothing else of the program takes input meanwhile.
    int runModal(const Alert& alert) { return ask(alert).button; }
    AlertAnswer ask(const Alert& alert);
    // Attaches the alert to `window` as a sheet and returns at once; `done` runs with the answer
    // when the sheet ends (never when the window went away first). Only that window waits.
    void beginSheet(const Alert& alert, QWidget* window, std::function<void(const AlertAnswer&)> done);

protected:
    virtual AlertAnswer present(const Alert& alert) = 0;
    virtual void presentSheet(const Alert& alert, QWidget* window, std::function<void(const AlertAnswer&)> done) = 0;

private:
    UserDefaults& defaults() const;
    bool silenced(const Alert& alert) const;
    void remember(const Alert& alert, const AlertAnswer& answer);

    UserDefaults* m_defaults;
};
