/*
 * Runs one modal alert per tag and calls back at once for each tag agreed to, before the next
 * question. Removals already made therefore stand when "No to all" ends the run with false.
 */
#include "ui/item/TagRemovalQuestions.h"

#include "platform/widgets/AlertPresenter.h"
#include "ui/item/TagNames.h"

TagRemovalQuestions::TagRemovalQuestions(AlertPresenter& alerts, QString message, QString carrierNoun)
    : m_alerts(alerts), m_message(std::move(message)), m_carrierNoun(std::move(carrierNoun))
{
}

bool TagRemovalQuestions::ask(const QList<Tag>& tags, const std::function<void(int)>& remove) const
{
    const bool several = tags.size() >= 2;
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.message = m_message;
    alert.buttons = several ? QStringList{QStringLiteral("No"), QStringLiteral("No to all"), QStringLiteral("Yes"),
                                          QStringLiteral("Yes to all")}
                            : QStringList{QStringLiteral("No"), QStringLiteral("Yes")};
    // The extra "No to all" moves "Yes" from the second button to the third, so the second button
    // means opposite things in the two layouts.
    const int yes = several ? AlertPresenter::kThirdButton : AlertPresenter::kSecondButton;
    bool yesToAll = false;
    for (int index = 0; index < tags.size(); ++index) {
        if (!yesToAll) {
            const Tag& tag = tags[index];
            // Three projects read "This operation will affect 3 projects"; a tag nothing carries
            // leaves the second line empty.
            const QString affected = tag.carriers == 0 ? QString()
                                                       : QStringLiteral("This operation will affect %1 %2%3")
                                                             .arg(tag.carriers)
                                                             .arg(m_carrierNoun, pluralSuffix(tag.carriers));
            alert.informativeText =
                QStringLiteral("%1\n%2").arg(QStringLiteral("Do you want to remove tag '%1'?").arg(tag.name), affected);
            const int answer = m_alerts.runModal(alert);
            if (several && answer == AlertPresenter::kSecondButton)
                return false;
            // Once set, later rounds skip the alert and go straight to remove().
            yesToAll = several && answer == AlertPresenter::kFourthButton;
            if (answer != yes && !yesToAll)
                continue;
        }
        // The index refers to the list as passed in, so the caller must keep its own matching list
        // unchanged while removing.
        remove(index);
    }
    return true;
}
