/*
 * Builds and runs the modal questions that come before items are deleted or completed. Deletion
 * and completion share confirmed(), where the first button is the consent; the check-box question
 * builds its own alert, where the first button is the refusal. The functions only return the
 * answer, and carrying out the change is left to the caller.
 */
#include "ui/main/ItemConfirmations.h"

#include "model/TODOItem.h"
#include "platform/widgets/AlertPresenter.h"

namespace {

QString nameOrUntitled(const TODOItem& item)
{
    return item.name().isEmpty() ? QStringLiteral("Untitled") : item.name();
}

bool confirmed(AlertPresenter& alerts, const QString& message, const QString& informativeText)
{
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.message = message;
    alert.informativeText = informativeText;
    alert.buttons = {QStringLiteral("OK"), QStringLiteral("Cancel")};
    return alerts.runModal(alert) == AlertPresenter::kFirstButton;
}

} // namespace

bool ItemConfirmations::userConfirmsItemsDeletion(const QList<TODOItem*>& items)
{
    // An empty list has no first() to name, so this return must come before the question is built.
    if (items.isEmpty())
        return false;
    // One item is named, more are counted: three items give "Are you sure you want to delete 3
    // items?".
    const QString question =
        items.size() == 1
            ? QStringLiteral("Are you sure you want to delete item named '%1'?").arg(nameOrUntitled(*items.first()))
            : QStringLiteral("Are you sure you want to delete %1 items?").arg(items.size());
    return confirmed(m_alerts, QStringLiteral("Confirm item deletion"),
                     question + QStringLiteral(" Deleted items can be restored by opening the trash bin."));
}

bool ItemConfirmations::userConfirmsItemsCompleted(const QList<TODOItem*>& items)
{
    if (items.isEmpty())
        return false;
    const QString question =
        items.size() == 1
            ? QStringLiteral("Are you sure you want to complete item '%1'?").arg(nameOrUntitled(*items.first()))
            : QStringLiteral("Are you sure you want to complete the selected %1 items?").arg(items.size());
    return confirmed(m_alerts, QStringLiteral("Please confirm completion"), question);
}

bool ItemConfirmations::userWantsToMarkAsDoneFromCheckBox(const TODOItem& item)
{
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.message = QStringLiteral("Please confirm");
    // The parentheses let arg() fill in the name whichever text is chosen; the sentence about
    // finding completed tasks follows both.
    alert.informativeText =
        (item.state() == 1 ? QStringLiteral("Are you sure you want to mark item '%1' as not complete?")
                           : QStringLiteral("Are you sure you want to complete item '%1'?"))
            .arg(item.name())
        + QStringLiteral(" Completed tasks can be found using Ctrl+F.");
    alert.buttons = {QStringLiteral("No"), QStringLiteral("Yes"), QStringLiteral("Always Yes")};
    alert.neverAskAgain = Alert::NeverAskAgain{QString::fromLatin1(kMarkAsDoneFromCheckBoxKey), AlertPresenter::kThirdButton};
    // Yes and Always Yes both consent, so the test is against No, the first button; the == of
    // confirmed() would turn the answer round.
    return m_alerts.runModal(alert) != AlertPresenter::kFirstButton;
}
