#pragma once

#include "platform/NotificationCenter.h"

#include <QStringList>

// Views tell the welcome tutorial that the user did what one of its steps asks: they post
// kOnboardingStepAccomplished with the step ids under kOnboardingStepIDsKey.
inline const QString kOnboardingStepAccomplished = QStringLiteral("OnboardingStepAccomplished");
inline const QString kOnboardingStepIDsKey = QStringLiteral("uniquesID");

// The ids of the steps that ask for an action.
namespace OnboardingStepID {
inline const QString kProjectCreated = QStringLiteral("100");         // new-project sheet or a template
inline const QString kFeedShown = QStringLiteral("200");              // the activity feed was shown
inline const QString kOwnerAdded = QStringLiteral("250");             // the server accepted a project's new owner
inline const QString kItemAddedToQuadrant = QStringLiteral("400");
inline const QString kNotesEditingBegan = QStringLiteral("450");
inline const QString kItemDroppedIntoQuadrant = QStringLiteral("500");
inline const QString kDelegationMenuOpened = QStringLiteral("550");
inline const QString kItemMarkedDone = QStringLiteral("600");        // with the item's check box
} // namespace OnboardingStepID

inline void announceOnboardingStep(const QString& stepID, const QObject* sender = nullptr)
{
    NotificationCenter::defaultCenter().post(kOnboardingStepAccomplished, sender,
                                             {{kOnboardingStepIDsKey, QStringList{stepID}}});
}
