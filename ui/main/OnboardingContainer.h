#pragma once

#include <QString>

class QWidget;

// The window the welcome tutorial guides the user through: the tutorial frames the window's views
// that its steps name and stands beside them. The main window implements it.
class OnboardingContainer
{
public:
    virtual ~OnboardingContainer() = default;

    virtual QWidget* onboardingWindow() = 0;
    // The view a step names, or none. By default the first of the window's views (below its
    // content, level by level) whose object name is the identifier.
    virtual QWidget* onboardingViewWithIdentifier(const QString& identifier);
};
