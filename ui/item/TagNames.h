#pragma once

#include <QStringList>

#include <functional>

class AlertPresenter;

// The tag lists' texts: names in the order the lists show them, the typed names that can be tags,
// and the alerts' texts.

// Sorts names without regard to case, keeping each name's own case.
void sortCaseInsensitively(QStringList& names);
// The names in lower case, in that order.
QStringList lowerCaseSorted(QStringList names);
// The typed tokens that can be tag names, trimmed; each one that cannot is handed to `refused`,
// which tells the user.
QStringList validTagNames(const QStringList& tokens, const std::function<void(const QString& token)>& refused);
// Tells the user that a name cannot be a tag ("Tag name '...' is not valid"), with the advice the
// asking list gives, and waits for "OK".
void showInvalidTagNameAlert(AlertPresenter& alerts, const QString& name, const QString& advice);
// "" below two, "s" from two on: "1 project", "2 projects".
QString pluralSuffix(qsizetype count);
