#pragma once

#include <QList>
#include <QString>

// One step of the welcome tutorial, as the steps file holds it. Steps that ask for an action
// carry the id that the main window's views announce when the user has done it.
struct OnboardingStep
{
    QString uniqueID;          // decimal digits
    QString title;
    QString body;              // rich text
    bool hasAction = false;    // the step asks the user to do something in the main window
    bool isRequired = false;   // ... and it cannot be skipped
    QString actionDescription; // what the action is, told when the user wants to skip it
    bool hasNext = false;      // another step follows; false marks the last step
    QString nextViewID;        // the object name of the main window's view to frame; empty for none
    bool wasComplete = false;  // left with Next since the tour was last reset (not in the file)

    // The steps of a JSON array of objects with the keys above, in order. Missing flags read as
    // false, missing texts as empty; a file that cannot be read gives no steps.
    static QList<OnboardingStep> load(const QString& path);
};
