#pragma once

#include <QString>
#include <QStringList>

// A modal alert: buttons are added in order; the first is the default button.
struct Alert
{
    enum class Style { Informational, Warning, Critical };

    Style style = Style::Informational;
    QString message;
    QString informativeText;
    QStringList buttons; // none: a single default button
};

// Shows modal alerts and tells which button was pressed: the first button returns 1000, the
// second 1001 and so on. The shell asks every question through this, so it can be answered in tests.
class AlertPresenter
{
public:
    static constexpr int kFirstButton = 1000;
    static constexpr int kSecondButton = 1001;

    virtual ~AlertPresenter() = default;
    virtual int runModal(const Alert& alert) = 0;
};
