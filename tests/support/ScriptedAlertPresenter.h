#pragma once

#include "platform/widgets/AlertPresenter.h"

#include <QList>
#include <QStringList>

#include <functional>

// Answers alerts from a script and keeps every alert that was shown, so no test waits on a dialog.
// An empty script answers the first button; a sheet is answered at once, before beginSheet returns.
// Alerts silenced by a "never ask again" answer are not shown, so they are not kept either. A hook
// may act as the user would before answering (free disk space, close another program).
class ScriptedAlertPresenter : public AlertPresenter
{
public:
    using AlertPresenter::AlertPresenter;

    QStringList messages() const
    {
        QStringList texts;
        for (const Alert& alert : shown)
            texts.append(alert.message);
        return texts;
    }

    QList<Alert> shown;
    QList<Alert> sheets;             // those of `shown` that came as sheets
    QList<QWidget*> sheetWindows;    // the window of each of them
    QList<int> answers;
    QStringList accessoryAnswers;    // the texts typed into accessory fields, in order
    std::function<void(const Alert&)> beforeAnswer;

protected:
    AlertAnswer present(const Alert& alert) override
    {
        shown.append(alert);
        if (beforeAnswer)
            beforeAnswer(alert);
        AlertAnswer answer{answers.isEmpty() ? kFirstButton : answers.takeFirst(), alert.accessoryText.value_or(QString())};
        if (alert.accessoryText && !accessoryAnswers.isEmpty())
            answer.accessoryText = accessoryAnswers.takeFirst();
        return answer;
    }

    void presentSheet(const Alert& alert, QWidget* window, std::function<void(const AlertAnswer&)> done) override
    {
        sheets.append(alert);
        sheetWindows.append(window);
        done(present(alert));
    }
};
