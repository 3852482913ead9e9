/*
 * Helpers that order, check and word tag names for the tag lists; they keep no state, and
 * reporting goes through the caller's callback or alert presenter.
 */
#include "ui/item/TagNames.h"

#include "model/TagManager.h"
#include "platform/widgets/AlertPresenter.h"

#include <algorithm>

void sortCaseInsensitively(QStringList& names)
{
    // The stable sort leaves names that differ only in case, such as "Home" and "home", in the
    // order they came.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
    });
}

QStringList lowerCaseSorted(QStringList names)
{
    for (QString& name : names)
        name = name.toLower();
    sortCaseInsensitively(names);
    return names;
}

QStringList validTagNames(const QStringList& tokens, const std::function<void(const QString& token)>& refused)
{
    QStringList valid;
    for (const QString& token : tokens) {
        const QString trimmed = token.trimmed();
        // The trimmed text is judged and kept, but a refusal passes on the token as typed.
        if (TagManager::isValidTagName(trimmed))
            valid.append(trimmed);
        else
            refused(token);
    }
    return valid;
}

void showInvalidTagNameAlert(AlertPresenter& alerts, const QString& name, const QString& advice)
{
    Alert alert;
    alert.message = QStringLiteral("Tag name '%1' is not valid").arg(name);
    alert.informativeText = advice;
    alert.buttons = {QStringLiteral("OK")};
    alerts.runModal(alert);
}

QString pluralSuffix(qsizetype count)
{
    return count < 2 ? QString() : QStringLiteral("s");
}
