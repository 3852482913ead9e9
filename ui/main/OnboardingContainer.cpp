/*
 * Searches the onboarding window's widgets breadth first for an object name.
 */
#include "ui/main/OnboardingContainer.h"

#include <QWidget>

QWidget* OnboardingContainer::onboardingViewWithIdentifier(const QString& identifier)
{
    QWidget* window = onboardingWindow();
    if (!window || identifier.isEmpty())
        return nullptr;
    // If a name occurs twice, the view nearest the window wins. The window itself is not compared.
    QList<QWidget*> level = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    while (!level.isEmpty()) {
        QList<QWidget*> next;
        for (QWidget* view : std::as_const(level)) {
            // Other windows (dialogs, popups) are not views of this one.
            if (view->isWindow())
                continue;
            if (view->objectName() == identifier)
                return view;
            next += view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        }
        level = next;
    }
    return nullptr;
}
