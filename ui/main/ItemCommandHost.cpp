#include "ui/main/ItemCommandHost.h"

#include "exchange/InstantiateTemplateWindowController.h"
#include "platform/NotificationCenter.h"

#include <QStringList>

void ItemCommandServices::onboardingStepAccomplished(const QString& step) const
{
    NotificationCenter::defaultCenter().post(InstantiateTemplateWindowController::kOnboardingStepAccomplished, window,
                                             {{QStringLiteral("uniquesID"), QStringList{step}}});
}
