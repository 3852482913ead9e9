/*
 * Announces tutorial steps with the main window as their sender.
 */
#include "ui/main/ItemCommandHost.h"

#include "model/OnboardingAnnouncement.h"

void ItemCommandServices::onboardingStepAccomplished(const QString& step) const
{
    announceOnboardingStep(step, window);
}
