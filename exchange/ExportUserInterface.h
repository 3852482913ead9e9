#pragma once

#include "model/Utils.h"

#include <QString>

// What the exports ask of the main window's interface.
class ExportUserInterface
{
public:
    virtual ~ExportUserInterface() = default;

    virtual void setStatusBarMessage(const QString& message) = 0;
    // A modal alert; the answer as Utils::AlertPresenter gives it.
    virtual int runAlert(const Utils::Alert& alert) = 0;

    struct SavePanel
    {
        QString title;
        QString nameFieldLabel;
        QString proposedName;
        QString fileType; // the one allowed extension, without the dot
    };
    // The chosen file, or an empty text when the user cancelled.
    virtual QString chooseSaveLocation(const SavePanel& panel) = 0;
};
